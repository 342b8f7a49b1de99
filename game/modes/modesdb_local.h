// The season modules' statement helpers: the game manager's (one call per
// statement, cursors released when they go out of scope), and the flow-group
// test that works before the flow manager is up.
#pragma once
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"

#include <cstddef>

namespace modesdb {
// A statement with its keywords turned into their token bytes when the
// program is built, so the database's lexer reads one byte for each word
// instead of matching it against its keyword list on every call. Quoted
// ids, bracketed texts, numbers and other words stay as written.
template <size_t N>
struct Stmt {
  char text[N]{};
  constexpr operator const char*() const { return text; }
};

namespace stmt_detail {
struct Word {
  const char* text;
  unsigned char byte;
};
// The lexer's keywords and their token numbers (0x80 + token).
constexpr Word kWords[] = {
    {"or", 0x80 + TOKEN_OR_OP},       {"on", 0x80 + TOKEN_ON},          {"by", 0x80 + TOKEN_BY},
    {"asc", 0x80 + TOKEN_ASCENDING},  {"set", 0x80 + TOKEN_SET},        {"and", 0x80 + TOKEN_AND_OP},
    {"use", 0x80 + TOKEN_USES},       {"for", 0x80 + TOKEN_FOR},        {"min", 0x80 + TOKEN_MIN},
    {"max", 0x80 + TOKEN_MAX},        {"sum", 0x80 + TOKEN_SUM},        {"from", 0x80 + TOKEN_FROM},
    {"into", 0x80 + TOKEN_INTO},      {"desc", 0x80 + TOKEN_DESCENDING}, {"join", 0x80 + TOKEN_JOIN},
    {"left", 0x80 + TOKEN_LEFT},      {"where", 0x80 + TOKEN_WHERE},    {"fetch", 0x80 + TOKEN_FETCH},
    {"order", 0x80 + TOKEN_ORDER},    {"index", 0x80 + TOKEN_INDEX},    {"inner", 0x80 + TOKEN_INNER},
    {"count", 0x80 + TOKEN_COUNT},    {"outer", 0x80 + TOKEN_OUTER},    {"select", 0x80 + TOKEN_SELECT},
    {"insert", 0x80 + TOKEN_INSERT},  {"update", 0x80 + TOKEN_UPDATE},  {"delete", 0x80 + TOKEN_DELETE},
    {"cursor", 0x80 + TOKEN_CURSOR},  {"create", 0x80 + TOKEN_CREATE},  {"unique", 0x80 + TOKEN_UNIQUE},
    {"declare", 0x80 + TOKEN_DECLARE}, {"fastcursor", 0x80 + TOKEN_FASTCURSOR},
};
constexpr bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
constexpr bool Digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace stmt_detail

template <size_t N>
consteval Stmt<N> Tokenise(const char (&in)[N]) {
  using namespace stmt_detail;
  Stmt<N> out{};
  size_t o = 0;
  for (size_t i = 0; i < N - 1 && in[i];) {
    const char c = in[i];
    if (c == '\'') {
      // A quoted id: four bytes and the closing quote, as the lexer takes it.
      for (size_t k = 0; k < 6 && i < N - 1 && in[i]; ++k) out.text[o++] = in[i++];
    } else if (c == '[') {
      while (i < N - 1 && in[i] && in[i] != ']') out.text[o++] = in[i++];
    } else if (Letter(c)) {
      size_t j = i;
      while (j < N - 1 && (Letter(in[j]) || Digit(in[j]))) ++j;
      unsigned char byte = 0;
      for (const Word& w : kWords) {
        size_t k = 0;
        while (w.text[k] && i + k < j && w.text[k] == in[i + k]) ++k;
        if (!w.text[k] && i + k == j) byte = w.byte;
      }
      if (byte) {
        out.text[o++] = char(byte);
        i = j;
      } else {
        while (i < j) out.text[o++] = in[i++];
      }
    } else if (Digit(c)) {
      while (i < N - 1 && (Letter(in[i]) || Digit(in[i]) || in[i] == '.')) out.text[o++] = in[i++];
    } else {
      out.text[o++] = in[i++];
    }
  }
  return out;
}

// A cursor whose columns and targets are named once, in its declaration
// ("declare <cursor> fastcursor for select 'A' into <target> ... from ..."):
// each Next reads the following row into those targets without compiling a
// column list again. Released when it goes out of scope.
class FastCursor {
 public:
  template <class... A>
  explicit FastCursor(const char* sql, A... args) {
    m_eDeclared = QDbCompilePerformOp(nullptr, sql, &m_c, args...);
  }
  ~FastCursor() {
    if (m_eDeclared == QDB_ERROR_NONE || m_eDeclared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&m_c);
  }
  FastCursor(const FastCursor&) = delete;
  FastCursor& operator=(const FastCursor&) = delete;
  bool Next() {
    static constexpr char kFetch[] = {char(0x80 + TOKEN_FETCH), ' ', 'n', 'e', 'x', 't', ' ',
                                      char(0x80 + TOKEN_CURSOR_PARAM), 0};
    return m_eDeclared == QDB_ERROR_NONE && QDbCompilePerformOp(nullptr, kFetch, &m_c) == QDB_ERROR_NONE;
  }

 private:
  QDbExprCursor_t m_c{};
  QDbErrorE m_eDeclared = QDB_ERROR_NONE;
};

using gm::Cursor;
using gm::Run;
using gm::RunCount;

// Whether a flow group runs: the flow manager's answer, or a test's.
bool GroupStarted(int group);
}  // namespace modesdb
