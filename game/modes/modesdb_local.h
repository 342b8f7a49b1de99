// The season modules' own statement helpers: one call per statement, cursors
// released when they go out of scope, and the flow-group test that works
// before the flow manager is up.
#pragma once
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"

namespace modesdb {
template <class... A>
inline QDbErrorE Run(const char* sql, A... args) {
  return QDbCompilePerformOp(nullptr, sql, args...);
}
// The rows a statement touched; 0 on failure.
template <class... A>
inline u32 RunCount(const char* sql, A... args) {
  QDbReturn_t ret{};
  return QDbCompilePerformOp(&ret, sql, args...) == QDB_ERROR_NONE ? ret.rowsAffected : 0;
}

class Cursor {
 public:
  template <class... A>
  explicit Cursor(const char* sql, A... args) {
    QDbReturn_t ret{};
    m_eDeclared = QDbCompilePerformOp(&ret, sql, &m_c, args...);
  }
  ~Cursor() {
    if (m_eDeclared == QDB_ERROR_NONE || m_eDeclared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&m_c);
  }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  bool Ok() const { return m_eDeclared == QDB_ERROR_NONE; }
  template <class... A>
  bool Fetch(const char* sql, A... args) {
    return Ok() && QDbCompilePerformOp(nullptr, sql, &m_c, args...) == QDB_ERROR_NONE;
  }

 private:
  QDbExprCursor_t m_c{};
  QDbErrorE m_eDeclared = QDB_ERROR_NONE;
};

// Whether a flow group runs: the flow manager's answer, or a test's.
bool GroupStarted(int group);
}  // namespace modesdb
