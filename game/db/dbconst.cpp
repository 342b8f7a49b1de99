// Database constants buffer: the numbers of the constant tables flattened
// into 176 big-endian slots that physics and AI read by fixed offset.
//
// Layout: tables in catalogue (TSNC) order; rows by the table's order column
// (or unsorted); in a row, the columns other than the order column by
// ascending id; only INT, UINT and FLOAT columns take a 4-byte slot.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sort/sort.h"
#include "game/db/dbutil.h"
#include "platform/byteorder.h"

u8* DBC_Buffer = nullptr;

namespace {
constexpr u32 kSlots = DBC_BUFFER_BYTES / 4;

// declare :cursor cursor for select * from 'TSNC'
constexpr char kSqlCatalogue[] = "\xA4 \x8A \xA7 \xA9 \x91 * \x96 'TSNC'";
// fetch next :cursor 'MANT' into :str and 'BDRO' into :str
constexpr char kSqlCatalogueFetch[] = "\x93 next \x8A 'MANT' \x97 \x88 \xB8 'BDRO' \x97 \x88";

// A catalogue string holds an id with its first character in the lowest byte.
u32 IdFromString(const char* s) {
  u32 id = 0;
  for (u32 i = 0; i < 4 && s[i]; ++i) id |= u32(u8(s[i])) << (8 * i);
  return id;
}

s32 CompareDefs(void* a, void* b) {
  return DbUtilCompareRefs(&static_cast<const QDbColDef_t*>(a)->ref, &static_cast<const QDbColDef_t*>(b)->ref);
}

bool TakesSlot(QDbColTypeE t) { return t == QDB_COLTYPE_INT || t == QDB_COLTYPE_UINT || t == QDB_COLTYPE_FLOAT; }

struct Entry {
  u32 table;
  u32 order;
};

// Appends one table's rows at *slot; stops filling at the buffer's end.
QDbErrorE FlattenTable(const Entry& e, u32* slot) {
  QDbColDef_t defs[DBC_MAX_COLUMNS];
  u32 n = DBC_MAX_COLUMNS;
  QDbErrorE err = QDbTblColEnum(DB_VRDB, e.table, defs, &n);
  if (err != QDB_ERROR_NONE) return err;
  if (n > DBC_MAX_COLUMNS) n = DBC_MAX_COLUMNS;
  if (e.order != 0) {
    for (u32 i = 0; i < n; ++i) {
      if (defs[i].ref != e.order) continue;
      defs[i] = defs[n - 1];
      --n;
      break;
    }
  }
  // The compare is reversed (b - a), so the descending call sorts ids upward.
  SortArray(SORT_TYPE_BUBBLE, defs, n, sizeof defs[0], CompareDefs, nullptr, nullptr, 0);

  QDbColLiteral_t lits[DBC_MAX_COLUMNS + 1] = {};
  for (u32 i = 0; i < n; ++i) {
    lits[i].tableRef = e.table;
    lits[i].colRef = defs[i].ref;
  }
  lits[n].tableRef = QDB_REF_END;
  lits[n].colRef = QDB_REF_END;

  QDbJoinExpr_t joins[2] = {{e.table, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  QDbColSort_t sort[2] = {{e.table, e.order, QDB_SORTORDER_ASCEND, 0},
                          {QDB_REF_END, QDB_REF_END, QDB_SORTORDER_ASCEND, 0}};
  u32 q = 0;
  err = _QDbQrySelect(DB_VRDB, joins, nullptr, e.order != 0 ? sort : nullptr, &q, nullptr);
  if (err == QDB_ERROR_NOROWRESOLVE) {
    QDbQryDestroy(q);  // an empty table adds nothing
    return QDB_ERROR_NONE;
  }
  if (err != QDB_ERROR_NONE) return err;
  // Strings and binaries are read into scratch so the retrieval never
  // writes through a stale pointer.
  static char scratch[DBC_MAX_COLUMNS][64];
  for (int row = 0;; ++row) {
    for (u32 i = 0; i < n; ++i)
      if (!TakesSlot(defs[i].eType)) lits[i].uData.binaryData = scratch[i];
    if (QDbQryRetrieve(q, QDB_SEEK_TOP, row, lits) != QDB_ERROR_NONE) break;
    for (u32 i = 0; i < n; ++i) {
      if (!TakesSlot(defs[i].eType)) continue;
      if (*slot >= kSlots) break;
      plat::put_be32(DBC_Buffer + 4 * *slot, lits[i].uData.uintData);
      ++*slot;
    }
  }
  QDbQryDestroy(q);
  return QDB_ERROR_NONE;
}
}  // namespace

int DbUtilCompareRefs(const void* a, const void* b) {
  return int(s32(*static_cast<const u32*>(b) - *static_cast<const u32*>(a)));
}

int DBCInit() { return DBCRefresh(); }

int DBCRefresh() {
  if (!DBC_Buffer) {
    DBC_Buffer = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, DBC_BUFFER_BYTES, 0, 0));
    if (!DBC_Buffer) return QDB_ERROR_NOMEM;
    // Readers take a 0 slot for a constant the disc lacks; the heap's block
    // holds whatever lay there before (a freed loading picture, say).
    std::memset(DBC_Buffer, 0, DBC_BUFFER_BYTES);
  }
  QDbExprCursor_t cursor{};
  QDbReturn_t ret{};
  QDbErrorE err = QDbCompilePerformOp(&ret, kSqlCatalogue, &cursor);
  if (err != QDB_ERROR_NONE) {
    if (err == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&cursor);
    return int(err);
  }
  static Entry entries[DBC_MAX_TABLES];
  u32 count = 0;
  while (count < DBC_MAX_TABLES) {
    char name[64] = {}, order[64] = {};
    if (QDbCompilePerformOp(&ret, kSqlCatalogueFetch, &cursor, name, order) != QDB_ERROR_NONE) break;
    entries[count++] = {IdFromString(name), IdFromString(order)};
  }
  QDbSQLDestroyCursor(&cursor);

  int result = 0;
  u32 slot = 0;
  for (u32 i = 0; i < count; ++i) {
    QDbErrorE e = FlattenTable(entries[i], &slot);
    if (e != QDB_ERROR_NONE) result = int(e);
  }
  // Slots no table reaches any more read 0, not what an earlier refresh left.
  if (slot < kSlots) std::memset(DBC_Buffer + 4 * slot, 0, 4 * (kSlots - slot));
  return result;
}

int DBCShutdown() {
  if (!DBC_Buffer) return 0;
  const int r = int(MemFree(DBC_Buffer));
  DBC_Buffer = nullptr;
  return r;
}
