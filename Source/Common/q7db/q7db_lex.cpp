// Statement lexer: turns a statement text (plain words mixed with
// pre-tokenised bytes) into a window of two tokens, the current one and one
// of look-ahead. It never reads past the text's terminating NUL.
#include <cstring>
#include <string>

#include "Source/Common/q7db/q7db_sql_local.h"

namespace {
struct Keyword {
  const char* text;
  Q7DB_TOKEN_TYPE token;
  size_t len = std::char_traits<char>::length(text);
};

// Only these lowercase words are keywords; any other word is an identifier.
constexpr Keyword kKeywords[] = {
    {"or", TOKEN_OR_OP},       {"on", TOKEN_ON},           {"by", TOKEN_BY},
    {"asc", TOKEN_ASCENDING},  {"set", TOKEN_SET},         {"and", TOKEN_AND_OP},
    {"use", TOKEN_USES},       {"for", TOKEN_FOR},         {"min", TOKEN_MIN},
    {"max", TOKEN_MAX},        {"sum", TOKEN_SUM},         {"from", TOKEN_FROM},
    {"into", TOKEN_INTO},      {"desc", TOKEN_DESCENDING}, {"join", TOKEN_JOIN},
    {"left", TOKEN_LEFT},      {"where", TOKEN_WHERE},     {"fetch", TOKEN_FETCH},
    {"order", TOKEN_ORDER},    {"index", TOKEN_INDEX},     {"inner", TOKEN_INNER},
    {"count", TOKEN_COUNT},    {"outer", TOKEN_OUTER},     {"select", TOKEN_SELECT},
    {"insert", TOKEN_INSERT},  {"update", TOKEN_UPDATE},   {"delete", TOKEN_DELETE},
    {"cursor", TOKEN_CURSOR},  {"create", TOKEN_CREATE},   {"unique", TOKEN_UNIQUE},
    {"declare", TOKEN_DECLARE}, {"fastcursor", TOKEN_FASTCURSOR},
};

bool IsAlpha(u8 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(u8 c) { return c >= '0' && c <= '9'; }
int HexDigit(u8 c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Q7DB_Token_t* Slot(Q7DB_Lexer_t* l) { return &l->TokenList[l->nTokens++]; }

void Emit(Q7DB_Lexer_t* l, Q7DB_TOKEN_TYPE type, const char* src) {
  Q7DB_Token_t* t = Slot(l);
  t->Type = type;
  t->pSource = src;
}
}  // namespace

void Q7DB_Compiler_InitLexer(Q7DB_Lexer_t* l, const char* text) {
  l->pSourceText = text;
  l->nStrOffset = 0;
  l->bOverflow = 0;
}

const char* Q7DB_Lexer_Identifier(Q7DB_Lexer_t* l, const char* p) {
  const char* start = p;
  while (IsAlpha(u8(*p)) || IsDigit(u8(*p))) ++p;
  size_t len = size_t(p - start);
  if (len > Q7DB_MAX_WORD) l->bOverflow = 1;
  Q7DB_Token_t* t = Slot(l);
  t->Type = TOKEN_IDENTIFIER;
  t->pSource = start;
  // The first letter rules out nearly every keyword before a comparison.
  for (const Keyword& k : kKeywords) {
    if (k.len == len && k.text[0] == start[0] && std::memcmp(k.text, start, len) == 0) {
      t->Type = k.token;
      return p;
    }
  }
  t->Data.nStringSize = int(len);
  return p;
}

const char* Q7DB_Lexer_Number(Q7DB_Lexer_t* l, const char* p) {
  Q7DB_Token_t* t = Slot(l);
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    u32 v = 0;
    for (int d; (d = HexDigit(u8(*p))) >= 0; ++p) v = v * 16u + u32(d);
    t->Type = TOKEN_INTCONSTANT;
    t->Data.intData = int(v);
    t->pSource = p;
    return p;
  }
  bool neg = false;
  if (*p == '-') {
    neg = true;
    ++p;
  }
  u32 v = 0;
  for (; IsDigit(u8(*p)); ++p) v = v * 10u + u32(*p - '0');
  if (*p == '.') {
    ++p;
    double d = double(s32(v));
    u32 div = 10;
    // Digits past the ninth would overflow the 32-bit divisor; they are read
    // and add nothing.
    for (u32 i = 1; IsDigit(u8(*p)); ++p, ++i) {
      if (i <= 9) {
        d += double(*p - '0') / double(div);
        div *= 10u;
      }
    }
    if (*p == 'f') ++p;
    if (neg) d = -d;
    t->Type = TOKEN_FLOATCONSTANT;
    t->Data.floatData = float(d);
    t->pSource = p;
    return p;
  }
  t->Type = TOKEN_INTCONSTANT;
  t->Data.intData = int(neg ? 0u - v : v);
  t->pSource = p;
  return p;
}

const char* Q7DB_Lexer_StringLiteral(Q7DB_Lexer_t* l, const char* p) {
  ++p;  // the opening bracket
  Q7DB_Token_t* t = Slot(l);
  int start = l->nStrOffset;
  int o = start;
  bool fits = true;
  auto put = [&](char c) {
    if (o < int(Q7DB_STRINGS_SIZE)) l->strings[o] = c;
    else fits = false;
    ++o;
  };
  for (;;) {
    char c = *p;
    if (c == 0) {
      // Unterminated: the read position stays on the NUL.
      t->Type = TOKEN_ERROR;
      t->pSource = p;
      return p;
    }
    if (c == '\\') {
      if (p[1] == 0) {
        t->Type = TOKEN_ERROR;
        t->pSource = p + 1;
        return p + 1;
      }
      put(c);
      put(p[1]);
      p += 2;
      continue;
    }
    put(c);
    ++p;
    if (c == ']') break;
  }
  // The closing bracket becomes the NUL; the used length is padded to 4.
  int end = (o + 3) & ~3;
  if (!fits || end > int(Q7DB_STRINGS_SIZE)) {
    l->bOverflow = 1;
    t->Type = TOKEN_ERROR;
    t->pSource = p;
    return p;
  }
  l->strings[o - 1] = 0;
  for (int i = o; i < end; ++i) l->strings[i] = 0;
  l->nStrOffset = end;
  t->Type = TOKEN_STRING_LITERAL;
  t->Data.stringData = &l->strings[start];
  t->pSource = p;
  return p;
}

void Q7DB_Lexer_GetTokens(Q7DB_Lexer_t* l, u32 firstOffset) {
  l->TokenList[1].Type = TOKEN_EOF;
  l->TokenList[1].pSource = l->pSourceText;
  l->nTokens = firstOffset;
  const char* p = l->pSourceText;
  while (p && l->nTokens <= 1) {
    u8 c = u8(*p);
    // Stored statements are mostly token bytes and single spaces: those come first.
    while (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') c = u8(*++p);
    if (c == 0) break;
    if (c >= 0x80) {
      Emit(l, Q7DB_TOKEN_TYPE(c - 0x80), p);
      // A byte of a value-carrying kind has no value of its own: it gets a
      // neutral one rather than whatever the slot held.
      Q7DB_Token_t& t = l->TokenList[l->nTokens - 1];
      switch (t.Type) {
        case TOKEN_STRING_LITERAL: t.Data.stringData = ""; break;
        case TOKEN_STRING_IDENTIFIER:
          t.Data.nStringSize = 4;
          t.pSource = "\xFF\xFF\xFF\xFF";
          break;
        case TOKEN_IDENTIFIER:
        case TOKEN_INTCONSTANT:
        case TOKEN_FLOATCONSTANT: t.Data.intData = 0; break;
        default: break;
      }
      ++p;
    } else if (IsAlpha(c)) {
      p = Q7DB_Lexer_Identifier(l, p);
    } else if (IsDigit(c) || (c == '-' && IsDigit(u8(p[1])))) {
      p = Q7DB_Lexer_Number(l, p);
    } else if (c == '\'') {
      // Four id bytes and one closing byte; a text that ends inside stops at its NUL.
      u32 n = 1;
      while (n < 6 && p[n]) ++n;
      if (n < 6) {
        Emit(l, TOKEN_ERROR, p);
        p += n;
      } else {
        Q7DB_Token_t* t = Slot(l);
        t->Type = TOKEN_STRING_IDENTIFIER;
        t->Data.nStringSize = 4;
        t->pSource = p + 1;
        p += 6;
      }
    } else if (c == '%') {
      Emit(l, TOKEN_MOD, p++);
    } else if (c == '[') {
      p = Q7DB_Lexer_StringLiteral(l, p);
    } else if (c == '>' || c == '<') {
      bool eq = p[1] == '=';
      Emit(l, c == '>' ? (eq ? TOKEN_GE_OP : TOKEN_GT) : (eq ? TOKEN_LE_OP : TOKEN_LT), p);
      p += eq ? 2 : 1;
    } else if (c == '*') {
      Emit(l, TOKEN_MUL, p++);
    } else if (c == '&' || c == '|') {
      bool twice = u8(p[1]) == c;
      Emit(l, c == '&' ? (twice ? TOKEN_AND_OP : TOKEN_BITWISE_AND) : (twice ? TOKEN_OR_OP : TOKEN_BITWISE_OR), p);
      p += twice ? 2 : 1;
    } else if (c == '^') {
      Emit(l, TOKEN_XOR, p++);
    } else if (c == '=') {
      Emit(l, TOKEN_EQ_OP, p);
      p += p[1] == '=' ? 2 : 1;
    } else if (c == '!') {
      bool eq = p[1] == '=';
      Emit(l, eq ? TOKEN_NE_OP : TOKEN_BOOLEAN_NOT, p);
      p += eq ? 2 : 1;
    } else if (c == '(') {
      Emit(l, TOKEN_LPAREN, p++);
    } else if (c == ')') {
      Emit(l, TOKEN_RPAREN, p++);
    } else if (c == '.') {
      Emit(l, TOKEN_FIELD, p++);
    } else if (c == '+') {
      Emit(l, TOKEN_ADD, p++);
    } else if (c == '-') {
      Emit(l, TOKEN_SUB, p++);
    } else if (c == '~') {
      Emit(l, TOKEN_BITWISE_NOT, p++);
    } else {
      Emit(l, TOKEN_ERROR, p++);
    }
  }
  if (l->nTokens == 0) {
    l->TokenList[0].Type = TOKEN_EOF;
    l->TokenList[0].pSource = p;
  }
  l->pSourceText = p;
}

void Q7DB_Compiler_GetNextToken(Q7DB_Lexer_t* l) {
  l->TokenList[0].Type = l->TokenList[1].Type;
  l->TokenList[0].Data = l->TokenList[1].Data;
  l->TokenList[0].pSource = l->TokenList[1].pSource;
  Q7DB_Lexer_GetTokens(l, 1);
}
