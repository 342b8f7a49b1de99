// Statement writer: keywords and markers become token bytes.
#include "qdbstmt/qdbstmt.h"

#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"

namespace {
// Compiles a statement in one pass from left to right, choosing a branch by the character at hand.
// Markers and words are looked up in tables of these pairs and replaced by the byte that Byte
// makes of the token; other text is copied as it stands. An unknown marker is the one error, while
// an unknown word simply stays text.
struct Name {
  const char* text;
  Q7DB_TOKEN_TYPE token;
};

constexpr Name kMarkers[] = {
    {"i8", TOKEN_INT8_PARAM},     {"i16", TOKEN_INT16_PARAM},      {"i32", TOKEN_INT32_PARAM},
    {"u8", TOKEN_UINT8_PARAM},    {"u16", TOKEN_UINT16_PARAM},     {"u32", TOKEN_UINT32_PARAM},
    {"f32", TOKEN_FLOAT32_PARAM}, {"f64", TOKEN_FLOAT64_PARAM},    {"str", TOKEN_STRING_PARAM},
    {"bin", TOKEN_BINARY_PARAM},  {"cursor", TOKEN_CURSOR_PARAM},  {"index", TOKEN_INDEX_PARAM},
    {"ref", TOKEN_REF32_PARAM},   {"ref64", TOKEN_REF64_PARAM},    {"order", TOKEN_ORDER_PARAM},
    {"expr", TOKEN_EXPRESSION_PARAM}, {"op", TOKEN_VAROPERATOR_PARAM},
};

// Keywords and word operators of the compact range; the rest stays text.
constexpr Name kWords[] = {
    {"select", TOKEN_SELECT}, {"insert", TOKEN_INSERT}, {"fetch", TOKEN_FETCH},   {"where", TOKEN_WHERE},
    {"delete", TOKEN_DELETE}, {"from", TOKEN_FROM},     {"into", TOKEN_INTO},     {"inner", TOKEN_INNER},
    {"join", TOKEN_JOIN},     {"left", TOKEN_LEFT},     {"outer", TOKEN_OUTER},   {"update", TOKEN_UPDATE},
    {"on", TOKEN_ON},         {"set", TOKEN_SET},       {"use", TOKEN_USES},      {"order", TOKEN_ORDER},
    {"by", TOKEN_BY},         {"asc", TOKEN_ASCENDING}, {"desc", TOKEN_DESCENDING}, {"declare", TOKEN_DECLARE},
    {"create", TOKEN_CREATE}, {"index", TOKEN_INDEX},   {"cursor", TOKEN_CURSOR}, {"fastcursor", TOKEN_FASTCURSOR},
    {"for", TOKEN_FOR},       {"unique", TOKEN_UNIQUE}, {"count", TOKEN_COUNT},   {"min", TOKEN_MIN},
    {"max", TOKEN_MAX},       {"sum", TOKEN_SUM},       {"and", TOKEN_AND_OP},    {"or", TOKEN_OR_OP},
};

bool WordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// The token number has to stay below 0x80 for the result to fit one byte.
char Byte(Q7DB_TOKEN_TYPE t) { return char(0x80 + int(t)); }
}  // namespace

// On failure *out keeps what was compiled before the bad marker. error may be null.
bool QDbStmtCompile(const std::string& in, std::string* out, std::string* error) {
  out->clear();
  size_t i = 0;
  while (i < in.size()) {
    char c = in[i];
    if (c == '[') {
      size_t j = i + 1;
      while (j < in.size() && in[j] != ']') j += in[j] == '\\' ? 2 : 1;
      // A backslash skips the character after it, so "\]" does not end the literal. That step can
      // carry j past the end, and a literal may lack its closing bracket; in both cases the rest
      // of the input is copied.
      j = j < in.size() ? j + 1 : in.size();
      out->append(in, i, j - i);
      i = j;
    } else if (c == '\'') {
      // Six is the two apostrophes and the four characters between them, cut short at the end of
      // the input.
      size_t n = std::min<size_t>(6, in.size() - i);
      out->append(in, i, n);
      i += n;
    } else if (c == ':') {
      size_t j = i + 1;
      while (j < in.size() && WordChar(in[j])) ++j;
      std::string name = in.substr(i + 1, j - i - 1);
      bool found = false;
      // The whole name must match, so ":i81" is an error and not :i8 followed by "1". A lone colon
      // gives an empty name and fails too.
      for (const Name& m : kMarkers) {
        if (name == m.text) {
          out->push_back(Byte(m.token));
          found = true;
        }
      }
      if (!found) {
        if (error) *error = "unknown marker :" + name;
        return false;
      }
      i = j;
    } else if (WordChar(c) && !(c >= '0' && c <= '9')) {
      size_t j = i;
      while (j < in.size() && WordChar(in[j])) ++j;
      std::string w = in.substr(i, j - i);
      bool kw = false;
      // Matching is by whole word and exact case: "order" becomes a token, while "order_id" and
      // "ORDER" stay text.
      for (const Name& k : kWords) {
        if (w == k.text) {
          out->push_back(Byte(k.token));
          kw = true;
        }
      }
      if (!kw) out->append(w);
      i = j;
    } else if (c >= '0' && c <= '9') {
      // Numbers stay text, "0x1F" and "2.5f" included.
      size_t j = i;
      while (j < in.size() && (WordChar(in[j]) || in[j] == '.')) ++j;
      out->append(in, i, j - i);
      i = j;
    } else {
      out->push_back(c);
      ++i;
    }
  }
  return true;
}

// The message is dropped, so a caller that needs to know about an error has to use QDbStmtCompile.
std::string QDbStmt(const std::string& readable) {
  std::string out;
  std::string err;
  return QDbStmtCompile(readable, &out, &err) ? out : readable;
}
