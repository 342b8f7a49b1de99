// User save file.
//
// [SECTION] Record and helpers
// [SECTION] Save and size
// [SECTION] Load and post-load
// [SECTION] Saved/unsaved test and record transitions
// [SECTION] Settings
#include "game/db/userfile.h"

#include <cstring>

#include "game/db/userfile_outside.h"

// ---- [SECTION] Record and helpers ----------------------------------------------
DbUserFileData_t _DbUserFile_Data = {-1, 1, 0, DB_USERFILE_NOSLOT, 0};

namespace {

// Packs the first letter into the top byte, so Id('B', 'A', 'T', 'S') is 0x42415453.
constexpr u32 Id(char a, char b, char c, char d) {
  return (u32(u8(a)) << 24) | (u32(u8(b)) << 16) | (u32(u8(c)) << 8) | u32(u8(d));
}
constexpr u32 kBATS = Id('B', 'A', 'T', 'S'), kMANT = Id('M', 'A', 'N', 'T'), kCRCI = Id('C', 'R', 'C', 'I');
constexpr u32 kSYSC = Id('S', 'Y', 'S', 'C'), kVASA = Id('V', 'A', 'S', 'A');
constexpr u32 kNOCC = Id('N', 'O', 'C', 'C'), kNAHC = Id('N', 'A', 'H', 'C'), kBIVS = Id('B', 'I', 'V', 'S');
constexpr u32 kTDAC = Id('T', 'D', 'A', 'C'), kRVRD = Id('R', 'V', 'R', 'D'), kDIRD = Id('D', 'I', 'R', 'D');
constexpr u32 kMANF = Id('M', 'A', 'N', 'F'), kMANL = Id('M', 'A', 'N', 'L'), kYTIC = Id('Y', 'T', 'I', 'C');

// A table id written as a string, first character in the least significant byte.
u32 _DbUserFileIdFromString(const char* s) {
  // This order is the reverse of Id, so the string "CADT" gives the same value as Id('T', 'D',
  // 'A', 'C'). Strings shorter than four characters leave the upper bytes zero.
  u32 id = 0;
  for (u32 i = 0; i < 4 && s[i]; ++i) id |= u32(u8(s[i])) << (8 * i);
  return id;
}

// Builds the filter "table.col equals value" for a 32-bit unsigned column.
QDbExprNode_t _DbUserFileEq(u32 table, u32 col, u32 value) {
  QDbExprNode_t n{};
  n.leftVal.type = QDB_COLTYPE_TABLECOLREF;
  n.leftVal.d.w[0] = table;
  n.leftVal.d.w[1] = col;
  n.rightVal.type = QDB_COLTYPE_UINT;
  n.rightVal.size = 32;
  n.rightVal.d.uintData = value;
  n.operation = QDB_OPRELAT_EQ;
  return n;
}

// Walks the save-table list, handing each row's table id and CRC flag to fn;
// stops at the first failure of the walk or of fn and returns it.
template <typename Fn>
QDbErrorE _DbUserFileWalkSaveList(Fn fn) {
  QDbJoinExpr_t joins[2] = {{kBATS, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  u32 q = 0;
  QDbErrorE err = _QDbQrySelect(DB_USERFILE_DB, joins, nullptr, nullptr, &q, nullptr);
  // An empty list counts as success, but the query handle still has to be destroyed.
  if (err == QDB_ERROR_NOROWRESOLVE) {
    QDbQryDestroy(q);
    return QDB_ERROR_NONE;  // an empty list
  }
  if (err != QDB_ERROR_NONE) return err;
  char name[8];
  QDbColLiteral_t lits[3] = {};
  lits[0].uData.binaryData = name;
  lits[0].tableRef = kBATS;
  lits[0].colRef = kMANT;
  lits[1].tableRef = kBATS;
  lits[1].colRef = kCRCI;
  lits[2].colRef = QDB_REF_END;
  for (QDbSeekE seek = QDB_SEEK_TOP;; seek = QDB_SEEK_CURRENT) {
    // Cleared for each row, so a short name cannot keep letters of the one before it.
    std::memset(name, 0, sizeof name);
    lits[0].uData.binaryData = name;
    // The first fetch takes the top row with no offset; each later one moves one row on from the
    // current position until the end is reported.
    err = QDbQryRetrieve(q, seek, seek == QDB_SEEK_TOP ? 0 : 1, lits);
    if (err == QDB_ERROR_SEEKEOF) {
      err = QDB_ERROR_NONE;
      break;
    }
    if (err != QDB_ERROR_NONE) break;
    err = fn(_DbUserFileIdFromString(name), lits[1].uData.uintData);
    if (err != QDB_ERROR_NONE) break;
  }
  QDbQryDestroy(q);
  return err;
}

// ---- [SECTION] Save and size -----------------------------------------------------
// Counting backend: the location is the caller's u32 byte counter.
QDbErrorE _SizeOpen(void* state, u32, void* location, u8) {
  if (!state || !location) return QDB_ERROR_IO_FAILED;
  *static_cast<u32**>(state) = static_cast<u32*>(location);
  return QDB_ERROR_NONE;
}
QDbErrorE _SizeClose(void*) { return QDB_ERROR_NONE; }
// The counter holds no data to give back, so reading reports failure.
QDbErrorE _SizeRead(void*, void*, u32, u32* done) {
  *done = 0;
  return QDB_ERROR_IO_FAILED;
}
QDbErrorE _SizeWrite(void* state, void*, u32 length, u32* done) {
  **static_cast<u32**>(state) += length;
  *done = length;
  return QDB_ERROR_NONE;
}
// No padding is added, so the count is the bare image size. MemCardFileSizeForImage adds the CRC
// and the block padding itself.
u32 _SizePadding(u32) { return 0; }
// The state is one pointer to the caller's counter, hence the size given last.
const QDbIOCallback_t _DbUserFileSizeCallback = {_SizeOpen, _SizeClose, _SizeRead, _SizeWrite,
                                                 nullptr,   _SizePadding, sizeof(u32*)};

}  // namespace

// Chooses what is saved through the tables' persistent flags: it remembers each flag, clears them
// all, sets those of the listed tables, saves, and puts the old flags back. It changes shared
// table state while it runs, even when only measuring.
QDbErrorE DbUserFileSave(void* location, const QDbIOCallback_t* backend) {
  u32 tables[DB_USERFILE_MAXTABLES];
  u8 flags[DB_USERFILE_MAXTABLES];
  u32 count = DB_USERFILE_MAXTABLES;
  QDbErrorE err = QDbTblEnum(DB_USERFILE_DB, tables, &count);
  if (err != QDB_ERROR_NONE) return err;
  // A database with more tables than the list holds cannot have its flags
  // restored, so it is not saved at all.
  if (count > DB_USERFILE_MAXTABLES) return QDB_ERROR_EXCEEDED;
  for (u32 i = 0; i < count; ++i) {
    // Gives the restore a defined value if the flag cannot be read.
    flags[i] = 0;
    QDbTblInfoGetPersistent(DB_USERFILE_DB, tables[i], &flags[i]);
    QDbTblInfoSetPersistent(DB_USERFILE_DB, tables[i], 0);
  }
  // Every listed table must exist: a save missing one is not a save.
  err = _DbUserFileWalkSaveList(
      [](u32 table, u32) { return QDbTblInfoSetPersistent(DB_USERFILE_DB, table, 1); });
  if (err == QDB_ERROR_NONE) err = QDbSave(DB_USERFILE_DB, location, backend);
  // Runs after a failed walk or save too, otherwise the database would keep the temporary flags.
  for (u32 i = 0; i < count; ++i) QDbTblInfoSetPersistent(DB_USERFILE_DB, tables[i], flags[i]);
  return err;
}

// Performs a complete save into the counting backend, so it costs a full pass over the listed
// tables on each call. A failure gives 0, which callers cannot tell from an empty image.
u32 DbUserFileGetSize() {
  u32 counter = 0;
  if (DbUserFileSave(&counter, &_DbUserFileSizeCallback) != QDB_ERROR_NONE) return 0;
  return counter;
}

// ---- [SECTION] Load and post-load --------------------------------------------------
QDbErrorE DbUserFileLoad(void* location, const QDbIOCallback_t* backend) {
  return QDbLoad(DB_USERFILE_DB, location, QDB_LOADTYPE_TABLEREPLACE, backend);
}

namespace {
// The created driver's names go into the drivers table row of that driver.
void _DbUserFileApplyCreatedDriver() {
  char first[64] = {}, last[64] = {}, town[64] = {};
  QDbColLiteral_t lits[5] = {};
  lits[0].tableRef = kTDAC;
  lits[0].colRef = kDIRD;
  lits[1] = {{.binaryData = first}, kTDAC, kMANF, 0};
  lits[2] = {{.binaryData = last}, kTDAC, kMANL, 0};
  lits[3] = {{.binaryData = town}, kTDAC, kYTIC, 0};
  lits[4].colRef = QDB_REF_END;
  QDbJoinExpr_t joins[2] = {{kTDAC, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  // With no created driver to read, the drivers table is left as it is.
  if (QDbQryGetSingleRow(DB_USERFILE_DB, joins, nullptr, lits) != QDB_ERROR_NONE) return;
  const u32 driver = lits[0].uData.uintData;
  QDbColLiteral_t set[4] = {};
  set[0] = {{.stringData = first}, kRVRD, kMANF, 0};
  set[1] = {{.stringData = last}, kRVRD, kMANL, 0};
  set[2] = {{.stringData = town}, kRVRD, kYTIC, 0};
  set[3].colRef = QDB_REF_END;
  QDbJoinExpr_t rj[2] = {{kRVRD, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  // Limits the update to the created driver's row; without the filter the names would not be tied
  // to that driver.
  QDbExprNode_t filter = _DbUserFileEq(kRVRD, kDIRD, driver);
  QDbQrySetRow(DB_USERFILE_DB, rj, &filter, set, nullptr, nullptr);
}
}  // namespace

// The CRC is recorded first, from the data as loaded. If a later step changes a table the CRC
// covers, the next DbUserFileCalculateCRC reports the file as unsaved.
void DbUserFilePostLoad(DbUserFileData_t*, u8 slot) {
  DbUserFileFlagSaved(slot);
  DbUserFileRefreshControllerConfig();
  _DbUserFileApplyCreatedDriver();
  UnlockRefresh();
  NSndRefreshSettings();
  PlaylistMgrJukeboxModeEnd();
  DbUtilRestoreData(3, 1);
}

// ---- [SECTION] Saved/unsaved test and record transitions ---------------------------
u32 DbUserFileCalculateCRC(DbUserFileData_t* file, u8 store) {
  u32 ids[DB_USERFILE_MAXTABLES];
  u32 n = 0;
  _DbUserFileWalkSaveList([&](u32 table, u32 crc) {
    // Tables whose flag is not 1 are still saved, but changes to them do not make the file count
    // as unsaved.
    if (crc == 1 && n < DB_USERFILE_MAXTABLES) ids[n++] = table;
    return QDB_ERROR_NONE;
  });
  u32 crc = 0;
  QDbInfoGetDataEquivalenceCRC(DB_USERFILE_DB, ids, n, 0, &crc);
  if (!file) file = &_DbUserFile_Data;
  // Storing before the comparison makes saved come out as 1. Without store, the new CRC is tested
  // against the one from the last save or load.
  if (store) file->dataCRC = crc;
  file->saved = crc == file->dataCRC ? 1 : 0;
  return crc;
}

// Ties the record to the slot just saved or loaded and takes the present data as the reference for
// later comparisons. It also forgets an earlier card removal.
u32 DbUserFileFlagSaved(u8 slot) {
  DbUserFileData_t& f = _DbUserFile_Data;
  f.port = 0;  // the game uses only the first card slot
  f.fileSlot = slot;
  const u32 crc = DbUserFileCalculateCRC(&f, 1);
  f.removed = 0;
  f.saved = 1;
  return crc;
}

void DbUserFileFlagDeleted(u8 slot) {
  // Deleting some other slot's file leaves the current one in place.
  if (_DbUserFile_Data.fileSlot == slot) _DbUserFile_Data.fileSlot = DB_USERFILE_NOSLOT;
}

void DbUserFileDeviceStatusCallback(s32 insertedMask, s32 removedMask) {
  DbUserFileData_t& f = _DbUserFile_Data;
  if (f.fileSlot == DB_USERFILE_NOSLOT) return;
  // Keeps the shift within the 31 value bits of the masks, and leaves out a port of -1.
  if (f.port < 0 || f.port > 30) return;
  // An insertion counts as well as a removal, since the card now present may be a different one.
  // For port 0, a mask of 1 in either argument sets the mark, which stays until it is cleared or
  // the file is flagged as saved.
  if (((insertedMask | removedMask) >> f.port) & 1) f.removed = 1;
}

// Restores the same values the record has at program start.
void DbUserFileInit() { _DbUserFile_Data = {-1, 1, 0, DB_USERFILE_NOSLOT, 0}; }
void DbUserFileShutdown() {}

DbUserFileData_t* DbUserFileGetFile() { return &_DbUserFile_Data; }
u8 DbUserFileSaved() { return _DbUserFile_Data.saved; }
// Relies on DB_USERFILE_NOSLOT being greater than every real slot number.
u8 DbUserFileValidSlot() { return _DbUserFile_Data.fileSlot < DB_USERFILE_NOSLOT ? 1 : 0; }
u8 DbUserFileValidLocation() { return _DbUserFile_Data.removed == 0 ? 1 : 0; }
void DbUserFileClearRemoval() { _DbUserFile_Data.removed = 0; }
void DbUserFileClearSlot() { _DbUserFile_Data.fileSlot = DB_USERFILE_NOSLOT; }

// ---- [SECTION] Settings -------------------------------------------------------------
u8 DbUserFileAutoSaveEnabled() {
  QDbColLiteral_t lits[2] = {};
  lits[0].tableRef = kSYSC;
  lits[0].colRef = kVASA;
  lits[1].colRef = QDB_REF_END;
  QDbJoinExpr_t joins[2] = {{kSYSC, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  // A setting that cannot be read counts as autosave off.
  if (QDbQryGetSingleRow(DB_USERFILE_DB, joins, nullptr, lits) != QDB_ERROR_NONE) return 0;
  return u8(lits[0].uData.uintData);
}

// Writes the same column that DbUserFileAutoSaveEnabled reads, and hands the query's result to the
// caller.
QDbErrorE DbUserFileSetAutoSave(u8 on) {
  QDbColLiteral_t lits[2] = {};
  lits[0].uData.uintData = on;
  lits[0].tableRef = kSYSC;
  lits[0].colRef = kVASA;
  lits[1].colRef = QDB_REF_END;
  QDbJoinExpr_t joins[2] = {{kSYSC, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  return QDbQrySetRow(DB_USERFILE_DB, joins, nullptr, lits, nullptr, nullptr);
}

void DbUserFileRefreshControllerConfig() {
  QDbJoinExpr_t joins[2] = {{kNOCC, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
  for (u32 channel = 0; channel < 5; ++channel) {
    // Zeroed anew for each of the five channels, so one channel's setting cannot carry over to a
    // channel whose row is not found.
    QDbColLiteral_t lits[2] = {};
    lits[0].tableRef = kNOCC;
    lits[0].colRef = kBIVS;
    lits[1].colRef = QDB_REF_END;
    QDbExprNode_t filter = _DbUserFileEq(kNOCC, kNAHC, channel);
    QDbQryGetSingleRow(DB_USERFILE_DB, joins, &filter, lits);
    RumbleEnableByChannel(s32(channel), u8(lits[0].uData.uintData));
  }
}
