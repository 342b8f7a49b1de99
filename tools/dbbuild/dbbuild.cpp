// Database builder: parses the source and writes the image.
#include "dbbuild/dbbuild.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_io_local.h"
#include "platform/memmap.h"

namespace dbbuild {
namespace {
// Turns the text description of a database into the bytes of a saved image. BuildImage reads the
// source line by line and gathers one table at a time; the next table line, or the end of the
// text, sends it to Emit, which creates it in a scratch database and adds its rows and then its
// indexes. The finished database is saved into the caller's vector. These calls need the memory
// and database systems running, which WithEngine arranges around a callback.
constexpr u32 kBuildDb = 0x42494C44;  // BILD

// Packs the first four characters, first one highest, padding with spaces: "PMPS" gives 0x504D5053
// and "AB" gives 0x41422020. Later characters are ignored, so names must differ within their first
// four.
u32 Id(const std::string& s) {
  u32 v = 0;
  for (size_t i = 0; i < 4; ++i) v = (v << 8) | (i < s.size() ? u8(s[i]) : u8(' '));
  return v;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    if (isspace(u8(line[i]))) { ++i; continue; }
    // A # starts a comment only where a word could begin; inside a word or quotes it is kept.
    if (line[i] == '#') break;
    if (line[i] == '"') {
      size_t j = line.find('"', i + 1);
      if (j == std::string::npos) j = line.size();
      // The opening quote stays on the word and the closing one is dropped, so an empty text still
      // yields a word of one character and Emit can look at v[0]. A missing closing quote takes
      // the rest of the line.
      std::string quoted(1, '"');
      quoted.append(line, i + 1, j - i - 1);
      out.push_back(std::move(quoted));
      i = j + 1;
      continue;
    }
    size_t j = i;
    while (j < line.size() && !isspace(u8(line[j]))) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// One table as read from the source. Values stay text until Emit converts them by column type.
struct Table {
  u32 ref = 0;
  u16 rows = 0;
  bool tmpl = false;
  std::vector<QDbColDef_t> cols;
  std::vector<std::vector<std::string>> rowValues;
  // The bool is true for a unique index, and entry k takes its id from indexRefs[k], so the two
  // vectors must grow together.
  std::vector<std::pair<bool, std::vector<u32>>> indexes;
  std::vector<u32> indexRefs;
};

bool Fail(std::string* error, int line, const std::string& what) {
  *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

bool Emit(QDbDatabase_t* db, Table& t, std::string* error) {
  std::vector<QDbColDef_t> defs = t.cols;
  // The column list carries no count; this QDB_REF_END entry marks its end, as similar entries do
  // for the row literals and index columns below.
  defs.push_back({QDB_COLTYPE_INT, 0xFFFFFFFFu, QDB_REF_END, 0});
  if (_QDbTblCreate(db, t.ref, defs.data(), t.rows, 0) != QDB_ERROR_NONE) return Fail(error, 0, "table create");
  QDbTable_t* tb = _QDbTblFindTable(db, t.ref);
  for (auto& vals : t.rowValues) {
    // The literals hold pointers into vals and binaries, so both must live until the insert has
    // run.
    std::vector<QDbColLiteral_t> lits;
    // The insert copies a binary column's full width: each value goes into a
    // zero-filled buffer of that width.
    std::vector<std::vector<u8>> binaries;
    binaries.reserve(t.cols.size());
    for (size_t i = 0; i < t.cols.size(); ++i) {
      QDbColLiteral_t l{};
      l.tableRef = t.ref;
      l.colRef = t.cols[i].ref;
      l._colIdx = _QDbTblResolveColRef(tb, l.colRef);
      const std::string& v = vals[i];
      switch (t.cols[i].eType) {
        case QDB_COLTYPE_STRING: {
          // The table keeps a text's first width bytes only: a longer one
          // would read back cut, so it is refused here.
          const size_t skip = v[0] == '"' ? 1 : 0;
          // Column sizes are in bits: "string 256" holds 32 bytes, so a text of 32 bytes passes
          // and one of 33 is refused.
          const size_t width = t.cols[i].size / 8;
          if (v.size() - skip > width)
            return Fail(error, 0, "text \"" + v.substr(skip) + "\" of " + std::to_string(v.size() - skip) +
                                      " bytes is longer than string column of " + std::to_string(width) + " bytes");
          l.uData.stringData = v.c_str() + skip;
          break;
        }
        case QDB_COLTYPE_BINARY: {
          const size_t skip = v[0] == '"' ? 1 : 0;
          const size_t width = t.cols[i].size / 8;
          if (v.size() - skip > width)
            return Fail(error, 0, "value of " + std::to_string(v.size() - skip) + " bytes is longer than binary column of " +
                                      std::to_string(width) + " bytes");
          // The extra byte keeps a zero after the value even when it fills the whole width.
          std::vector<u8>& b = binaries.emplace_back(width + 1, 0);
          std::memcpy(b.data(), v.data() + skip, v.size() - skip);
          l.uData.binaryData = b.data();
          break;
        }
        case QDB_COLTYPE_FLOAT: l.uData.floatData = std::strtof(v.c_str(), nullptr); break;
        // Base 0 accepts 0x and reads a leading 0 as octal. Going through 64 bits lets a uint
        // column take its full range: 4294967295 is stored as -1, the same 32 bits.
        default: l.uData.intData = s32(std::strtoll(v.c_str(), nullptr, 0)); break;
      }
      lits.push_back(l);
    }
    QDbColLiteral_t end{};
    end.colRef = QDB_REF_END;
    lits.push_back(end);
    QDbErrorE err = _QDbTblInsertRow(tb, lits.data(), nullptr);
    if (err != QDB_ERROR_NONE) {
      // Undoes Id, highest byte first, to name the table in the message.
      const char name[5] = {char(t.ref >> 24), char(t.ref >> 16), char(t.ref >> 8), char(t.ref), 0};
      return Fail(error, 0, std::string("row insert into table ") + name + ", code " + std::to_string(err));
    }
  }
  for (size_t k = 0; k < t.indexes.size(); ++k) {
    std::vector<QDbColSort_t> sort;
    for (u32 c : t.indexes[k].second) sort.push_back({t.ref, c, QDB_SORTORDER_ASCEND, _QDbTblResolveColRef(tb, c)});
    sort.push_back({0, QDB_REF_END, QDB_SORTORDER_ASCEND, 0});
    if (_QDbIndexCreate(tb, t.indexRefs[k], sort.data(), nullptr, t.indexes[k].first) != QDB_ERROR_NONE)
      return Fail(error, 0, "index create");
  }
  if (t.tmpl) {
    tb->tableFlags |= QDB_TBLFLAG_TEMPLATE;
    // Has to follow the inserts, since nextRow tells whether any row went in.
    if (tb->nextRow == 0) _QDbTblRowTruncate(tb);
  }
  return true;
}
}  // namespace

bool BuildImage(const std::string& source, std::vector<u8>* image, std::string* error) {
  // Clears any database left under this id, so the build starts from an empty one.
  QDbDestroy(kBuildDb);
  if (QDbCreate(kBuildDb, 0) != QDB_ERROR_NONE) return Fail(error, 0, "database create");
  QDbDatabase_t* db = _QDbFindDb(kBuildDb);
  std::istringstream in(source);
  std::string line;
  int no = 0;
  Table cur;
  bool open = false, ok = true;
  while (ok && std::getline(in, line)) {
    ++no;
    std::vector<std::string> w = Split(line);
    if (w.empty()) continue;
    if (w[0] == "table" && w.size() >= 3) {
      // A table is complete only when the next one begins, so it is emitted before cur is
      // replaced.
      if (open) ok = Emit(db, cur, error);
      cur = Table{};
      cur.ref = Id(w[1]);
      cur.rows = u16(std::atoi(w[2].c_str()));
      cur.tmpl = w.size() > 3 && w[3] == "template";
      open = true;
    } else if (w[0] == "col" && w.size() == 4 && open) {
      static const struct { const char* name; QDbColTypeE type; } kTypes[] = {
          {"int", QDB_COLTYPE_INT}, {"uint", QDB_COLTYPE_UINT}, {"float", QDB_COLTYPE_FLOAT},
          {"string", QDB_COLTYPE_STRING}, {"binary", QDB_COLTYPE_BINARY}};
      QDbColTypeE type = QDB_COLTYPE_INVALID;
      for (auto& k : kTypes) if (w[2] == k.name) type = k.type;
      if (type == QDB_COLTYPE_INVALID) ok = Fail(error, no, "unknown column type " + w[2]);
      cur.cols.push_back({type, 0xFFFFFFFFu, Id(w[1]), u32(std::atoi(w[3].c_str()))});
    } else if (w[0] == "index" && w.size() >= 3 && open) {
      bool unique = w[2] == "unique";
      std::vector<u32> cols;
      // "index X unique A B" takes its columns from the fourth word on, "index X A B" from the
      // third.
      for (size_t i = unique ? 3 : 2; i < w.size(); ++i) cols.push_back(Id(w[i]));
      cur.indexes.push_back({unique, cols});
      cur.indexRefs.push_back(Id(w[1]));
    } else if (w[0] == "row" && open) {
      // Counted against the columns seen so far, so a table's col lines must come before its rows.
      if (w.size() - 1 != cur.cols.size()) ok = Fail(error, no, "row has " + std::to_string(w.size() - 1) + " values");
      else cur.rowValues.push_back(std::vector<std::string>(w.begin() + 1, w.end()));
    } else {
      // Also reached by col, index or row lines ahead of the first table.
      ok = Fail(error, no, "cannot read: " + line);
    }
  }
  // No table line follows the last table, so it is emitted here.
  if (ok && open) ok = Emit(db, cur, error);
  if (ok) {
    u32 n = 0;
    for (QDbTable_t* t = db->pTables; t; t = t->pNextTable) ++n;
    // The buffer is sized before the save, which gets a fixed length. The extra room grows with
    // the table count: 3 tables add 28 + 24 = 52 bytes.
    image->assign(_QDbIODatabaseSaveSize(db, nullptr) + 28 + 8 * n, 0);
    QDbIOMemSpecT where{image->data(), 0, u32(image->size()), 0};
    QDbErrorE err = QDbSave(kBuildDb, &where, &qdbiomemCallback);
    if (err != QDB_ERROR_NONE) ok = Fail(error, 0, "save, code " + std::to_string(err));
  }
  QDbDestroy(kBuildDb);
  return ok;
}

bool WithEngine(const std::function<bool()>& build) {
  MemInitParms_t mp{};
  MemInit(&mp);
  // The database heap must exist before QDbExtInit receives it, and shutdown runs in reverse, with
  // memory last. A false from build still passes through the shutdown.
  MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, plat::kDbHeapSize, 0, 0};
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInit(nullptr);
  bool ok = build();
  QDbShutdown();
  QDbExtShutdown();
  if (GCmpIsActive()) GCmpShutdown();  // the resource writer starts it on this heap
  MemShutdown();
  return ok;
}
}  // namespace dbbuild
