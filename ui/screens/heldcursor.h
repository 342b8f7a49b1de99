// A statement cursor a screen keeps from its init message to its shutdown,
// with its row count. It knows whether it is open: a second release, or one
// without an open, releases nothing.
#pragma once
#include "Source/Common/q7db/q7db_sql.h"

struct HeldCursorT {
  QDbExprCursor_t c{};
  QDbErrorE declared = QDB_ERROR_QUERYNOTEXISTS;
  s32 rows = 0;
  // Releases what was open, then declares the cursor.
  template <typename... Args>
  void Open(const char* sql, Args... args) {
    Release();
    QDbReturn_t ret{};
    declared = QDbCompilePerformOp(&ret, sql, &c, args...);
    rows = declared == QDB_ERROR_NONE ? s32(ret.rowsAffected) : 0;
  }
  // The next fetch reads row r; false for a row past the count.
  bool Seek(s32 r) {
    if (r < 0 || r >= rows) return false;
    c.CurrentRow = u16(r);
    return true;
  }
  void Release() {
    if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
    *this = HeldCursorT{};
  }
};
