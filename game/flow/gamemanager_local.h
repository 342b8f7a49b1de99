// Game manager internals shared by its files: statement calls, the module
// state the files share and the set-up log.
#pragma once
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gamemanager.h"

namespace gm {
// Runs a stored statement; the database's code.
template <class... A>
inline QDbErrorE Run(const char* sql, A... args) {
  return QDbCompilePerformOp(nullptr, sql, args...);
}
// Runs a statement and answers the rows it touched (0 on failure).
template <class... A>
inline u32 RunCount(const char* sql, A... args) {
  QDbReturn_t ret{};
  return QDbCompilePerformOp(&ret, sql, args...) == QDB_ERROR_NONE ? ret.rowsAffected : 0;
}

// A declared cursor, released when it goes out of scope.
class Cursor {
 public:
  template <class... A>
  explicit Cursor(const char* sql, A... args) {
    QDbReturn_t ret{};
    m_eDeclared = QDbCompilePerformOp(&ret, sql, &m_c, args...);
    m_uRows = m_eDeclared == QDB_ERROR_NONE ? ret.rowsAffected : 0;
  }
  ~Cursor() {
    if (m_eDeclared == QDB_ERROR_NONE || m_eDeclared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&m_c);
  }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  bool Ok() const { return m_eDeclared == QDB_ERROR_NONE; }
  u32 Rows() const { return m_uRows; }
  template <class... A>
  bool Fetch(const char* sql, A... args) {
    return Ok() && QDbCompilePerformOp(nullptr, sql, &m_c, args...) == QDB_ERROR_NONE;
  }
  void Rewind() { m_c.CurrentRow = 0; }
  void SetRow(u32 row) { m_c.CurrentRow = row; }

 private:
  QDbExprCursor_t m_c{};
  QDbErrorE m_eDeclared = QDB_ERROR_NONE;
  u32 m_uRows = 0;
};

// One line of the set-up log (through the flow log).
void Log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Qualifying module state.
extern s8 g_qualifyNumSelectedCars;
extern u8 g_qualifyActivelyQualified[4];
// The current track's physical id and type and the difficulty that sizes
// the reference times.
s32 QualifyDifficulty();
}  // namespace gm
