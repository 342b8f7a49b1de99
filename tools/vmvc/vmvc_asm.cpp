// The stream assembler and disassembler.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/byteorder.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "vmvc/vmvc.h"
#include "vmvc/vmvc_text.h"

namespace vmvc {

// Cuts the source into tokens for both the assembler and the scene reader. Newlines and ';' become
// End tokens, commas count as blanks, and a comment runs up to its newline, so the newline still
// ends the statement. The list closes with an End token, so on success it is never empty and
// callers can report a line from its last token.
bool Tokenize(const std::string& src, std::vector<Token>* out, std::string* error, int line) {
  size_t i = 0;
  while (i < src.size()) {
    const char c = src[i];
    if (c == '\n') {
      // The End token carries the line it closes, and the counter moves on afterwards, so an error
      // found at the end of a statement names that statement's line.
      out->push_back({Token::kEnd, "", line++});
      ++i;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      ++i;
    } else if (c == ';') {
      out->push_back({Token::kEnd, "", line});
      ++i;
    } else if (c == '{' || c == '}') {
      out->push_back({c == '{' ? Token::kOpen : Token::kClose, std::string(1, c), line});
      ++i;
    } else if (c == '"') {
      std::string s;
      ++i;
      for (;;) {
        if (i >= src.size() || src[i] == '\n') {
          if (error) *error = "line " + std::to_string(line) + ": unterminated text";
          return false;
        }
        if (src[i] == '"') break;
        // A backslash takes the next character literally, except that n and t become newline and
        // tab. So \" puts a quote in the text instead of ending it.
        if (src[i] == '\\' && i + 1 < src.size()) {
          const char e = src[++i];
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          s += src[i];
        }
        ++i;
      }
      ++i;
      out->push_back({Token::kString, s, line});
    } else if (static_cast<unsigned char>(c) < 0x20) {
      if (error) *error = "line " + std::to_string(line) + ": control character in the text";
      return false;
    } else {
      // A word runs to the next blank, comma, ';', brace or quote. That keeps "next:", "up+hit",
      // "0:240" and "#3060C0" in one piece for the code that takes them apart later.
      size_t j = i;
      while (j < src.size() && static_cast<unsigned char>(src[j]) >= 0x20 && !std::strchr(" \t\r\n;{},\"", src[j])) ++j;
      out->push_back({Token::kWord, src.substr(i, j - i), line});
      i = j;
    }
  }
  out->push_back({Token::kEnd, "", line});
  return true;
}

namespace {

// Base 0 lets the prefix choose the base: 0x10 is 16 and 010 is octal 8. An empty string is
// refused first, because strtoll would stop at its terminator and look like a full match.
bool ParseInt(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtoll(s.c_str(), &end, 0);
  return *end == 0;
}
// One trailing 'f' is dropped before parsing, so 1f and 1.5f are floats. A lone "f" leaves nothing
// to parse and is refused.
bool ParseFloat(const std::string& s, float* v) {
  if (s.empty()) return false;
  std::string t = s;
  if (t.back() == 'f') t.pop_back();
  char* end = nullptr;
  *v = std::strtof(t.c_str(), &end);
  return !t.empty() && *end == 0;
}
u32 Bits(float f) {
  u32 v;
  std::memcpy(&v, &f, 4);
  return v;
}

class Assembler {
 public:
  Assembler(const std::vector<Token>& t, Code* out) : m_t(t), m_out(out) {}
  bool Run(std::string* error);

 private:
  bool Fail(const std::string& why) {
    m_error = "line " + std::to_string(m_t[m_i < m_t.size() ? m_i : m_t.size() - 1].line) + ": " + why;
    return false;
  }
  bool Block(bool body);
  bool Instruction();
  bool Constant(const Token& t, Const* c);
  void Byte(u8 b) { m_out->bytes.push_back(b); }
  u32 Here() const { return u32(m_out->bytes.size()); }
  void Align() {
    while (Here() & 3) Byte(0);
  }
  void Word(u32 v) {
    u8 b[4];
    plat::put_be32(b, v);
    m_out->bytes.insert(m_out->bytes.end(), b, b + 4);
  }
  bool Operand(long long lo, long long hi, long long* v) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kWord || !ParseInt(m_t[m_i].text, v) || *v < lo || *v > hi)
      return Fail("number expected");
    ++m_i;
    return true;
  }
  bool Label(std::string* name) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kWord) return Fail("label expected");
    *name = m_t[m_i++].text;
    return true;
  }
  bool Str(std::string* s) {
    if (m_i >= m_t.size() || m_t[m_i].kind != Token::kString) return Fail("text expected");
    *s = m_t[m_i++].text;
    return true;
  }

  const std::vector<Token>& m_t;
  Code* m_out;
  size_t m_i = 0;
  int m_depth = 0;
  std::map<std::string, u32> m_labels;
  struct Fixup {
    u32 at;
    std::string label;
    bool local;  // a pointer (With) rather than a branch offset
    int line;
  };
  std::vector<Fixup> m_fixups;

 public:
  std::string m_error;
};

// Classifies one push operand by trying the forms in order: text, undefined, booleans, r or d with
// a number, integer, then float. Integers come before floats, so 2 becomes kind 7, while 2.5 and
// 2f fail ParseInt and become kind 6 with the float's bits as the value.
bool Assembler::Constant(const Token& t, Const* c) {
  long long i;
  float f;
  if (t.kind == Token::kString) {
    c->kind = 1;
    c->text = t.text;
  } else if (t.text == "undefined") {
    c->kind = 3;
  } else if (t.text == "true" || t.text == "false") {
    c->kind = 5;
    c->value = t.text == "true";
  } else if (t.text.size() > 1 && t.text[0] == 'r' && ParseInt(t.text.substr(1), &i)) {
    c->kind = 4;
    c->value = u32(i);
  } else if (t.text.size() > 1 && t.text[0] == 'd' && ParseInt(t.text.substr(1), &i)) {
    c->kind = 8;
    c->value = u32(i);
  } else if (ParseInt(t.text, &i) && t.text.find_first_of(".eE") == std::string::npos) {
    c->kind = 7;
    c->value = u32(s32(i));
  } else if (ParseFloat(t.text, &f)) {
    c->kind = 6;
    c->value = Bits(f);
  } else {
    return Fail("constant expected, found '" + t.text + "'");
  }
  return true;
}

// Assembles one label or one instruction at the cursor. Operands known now are written straight
// away. Branch and With targets go to m_fixups, and pointers into the final image go to the refs,
// both with a zero word in their place.
bool Assembler::Instruction() {
  const Token& name = m_t[m_i++];
  if (name.kind != Token::kWord) return Fail("instruction expected");
  if (name.text.size() > 1 && name.text.back() == ':') {
    const std::string l = name.text.substr(0, name.text.size() - 1);
    if (m_labels.count(l)) return Fail("label " + l + " defined twice");
    // A label is the byte offset reached so far, before any padding that the next instruction's
    // operand adds. The label map covers the whole stream, function bodies included, so a name can
    // be defined once in it.
    m_labels[l] = Here();
    return true;
  }
  const int op = IvoxOpcodeByName(name.text.c_str());
  if (op < 0) {
    // Raw bytes, for tests of damaged streams.
    if (name.text == "byte") {
      long long v;
      if (!Operand(0, 255, &v)) return false;
      Byte(u8(v));
      return true;
    }
    return Fail("unknown instruction '" + name.text + "'");
  }
  // Run appends the one End byte after the last instruction, so the source may not write its own.
  if (op == 0) return Fail("End is written by the assembler");
  const IvoxOperand k = IvoxOpcode(u8(op)).operand;
  Byte(u8(op));
  // Operand kinds listed before IvoxOperand_U8 in the enum are made of 32-bit words and start at a
  // multiple of four. The later kinds follow the opcode byte directly. Adding a kind on the wrong
  // side of U8 would change its layout.
  if (k != IvoxOperand_None && k < IvoxOperand_U8) Align();
  long long v;
  std::string s;
  switch (k) {
    case IvoxOperand_None: break;
    case IvoxOperand_S32:
      if (!Operand(-0x80000000LL, 0xFFFFFFFFLL, &v)) return false;
      Word(u32(v));
      break;
    case IvoxOperand_Branch:
    case IvoxOperand_BlockEnd:
      if (!Label(&s)) return false;
      // The fixup keeps the offset of the placeholder word and the instruction's own line, since
      // an unknown label is noticed only after the whole source has been read.
      m_fixups.push_back({Here(), s, k == IvoxOperand_BlockEnd, name.line});
      Word(0);
      break;
    case IvoxOperand_Text:
    case IvoxOperand_Text2:
      for (int n = k == IvoxOperand_Text ? 1 : 2; n > 0; --n) {
        if (!Str(&s)) return false;
        m_out->refs.push_back({Code::kText, Here(), s, {}, {}, 0});
        Word(0);
      }
      break;
    case IvoxOperand_Items: {
      // The ref points at the count word, and the array pointer is the word after it.
      // Writer::Stream relies on this and stores the pointer at r.at + 4.
      Code::Ref r{Code::kItems, Here(), "", {}, {}, 0};
      while (m_i < m_t.size() && (m_t[m_i].kind == Token::kWord || m_t[m_i].kind == Token::kString)) {
        Const c;
        if (!Constant(m_t[m_i++], &c)) return false;
        r.items.push_back(c);
      }
      Word(u32(r.items.size()));
      Word(0);
      m_out->refs.push_back(std::move(r));
      break;
    }
    case IvoxOperand_Function: {
      std::string fname;
      if (!Str(&fname)) return false;
      std::vector<std::string> params;
      while (m_i < m_t.size() && m_t[m_i].kind == Token::kString) params.push_back(m_t[m_i++].text);
      // The record is remembered as an offset because the bytes may move as the body grows. Its
      // words are name, parameter count, parameter list, body size, and the two stored dictionary
      // values. The body size at rec + 12 stays 0 until the body has been assembled.
      const u32 rec = Here();
      m_out->refs.push_back({Code::kText, rec, fname, {}, {}, 0});
      m_out->refs.push_back({Code::kParams, rec + 8, "", {}, params, 0});
      Word(0);
      Word(u32(params.size()));
      Word(0);
      Word(0);
      Word(kIvoxStoredDictCount);
      Word(kIvoxStoredDict);
      while (m_i < m_t.size() && m_t[m_i].kind == Token::kEnd) ++m_i;
      if (m_i >= m_t.size() || m_t[m_i].kind != Token::kOpen) return Fail("'{' expected after DefineFunction");
      ++m_i;
      // Block and Instruction call each other for nested functions, so this limit bounds the
      // recursion. The 65th level is refused.
      if (++m_depth > 64) return Fail("functions nested too deep");
      if (!Block(true)) return false;
      --m_depth;
      // The body size runs from the end of the record to the current offset. No End byte is added
      // at the closing brace, so the size covers just the body's instructions.
      plat::put_be32(&m_out->bytes[rec + 12], Here() - (rec + kIvoxFunctionRecordSize));
      return true;
    }
    case IvoxOperand_U8:
    case IvoxOperand_S8:
      // Signed and unsigned spellings share one range, because just the low byte is kept: -3 and
      // 253 both give 0xFD.
      if (!Operand(-128, 255, &v)) return false;
      Byte(u8(v));
      break;
    case IvoxOperand_U16:
    case IvoxOperand_S16:
      if (!Operand(-32768, 65535, &v)) return false;
      Byte(u8(v >> 8));
      Byte(u8(v));
      break;
    case IvoxOperand_U32: {
      if (m_i >= m_t.size()) return Fail("operand expected");
      const std::string& t = m_t[m_i].text;
      u32 w;
      float f;
      // Opcode 0xB4 holds a float's bits, the other opcodes of this kind an integer. Disassemble
      // makes the same distinction. The bytes are written one by one because this operand is not
      // aligned.
      if (op == 0xB4) {
        if (!ParseFloat(t, &f)) return Fail("float expected");
        w = Bits(f);
      } else {
        if (!ParseInt(t, &v)) return Fail("number expected");
        w = u32(v);
      }
      ++m_i;
      for (int sh = 24; sh >= 0; sh -= 8) Byte(u8(w >> sh));
      break;
    }
  }
  return true;
}

// Reads statements until the tokens run out, or for a function body until its closing brace. The
// brace is consumed here, and the caller then fills in the body size.
bool Assembler::Block(bool body) {
  while (m_i < m_t.size()) {
    const Token& t = m_t[m_i];
    if (t.kind == Token::kEnd) {
      ++m_i;
      continue;
    }
    if (t.kind == Token::kClose) {
      if (!body) return Fail("unmatched '}'");
      ++m_i;
      return true;
    }
    // Worked out before Instruction moves the cursor. A label may be followed by an instruction on
    // the same line, but an instruction must be followed by a separator or a closing brace.
    const bool label = t.kind == Token::kWord && t.text.size() > 1 && t.text.back() == ':';
    if (!Instruction()) return false;
    if (!label && m_i < m_t.size() && m_t[m_i].kind != Token::kEnd && m_t[m_i].kind != Token::kClose)
      return Fail("unexpected '" + m_t[m_i].text + "'");
  }
  return body ? Fail("'}' missing") : true;
}

bool Assembler::Run(std::string* error) {
  m_out->bytes.clear();
  m_out->refs.clear();
  bool ok = Block(false);
  if (ok) {
    Byte(0);
    for (const Fixup& f : m_fixups) {
      auto it = m_labels.find(f.label);
      if (it == m_labels.end()) {
        m_error = "line " + std::to_string(f.line) + ": unknown label " + f.label;
        ok = false;
        break;
      }
      // A With target becomes a kLocal ref, since its image address is unknown until the stream is
      // placed. A branch is relative to the byte after its operand: with the operand word at 4, a
      // label at 8 gives 0 and a label at 0 gives -8.
      if (f.local) {
        m_out->refs.push_back({Code::kLocal, f.at, "", {}, {}, it->second});
      } else {
        plat::put_be32(&m_out->bytes[f.at], u32(s32(it->second) - s32(f.at + 4)));
      }
    }
    // The kLocal refs were appended last, so sorting by offset restores the byte order that Code
    // promises. Writer::Stream numbers constants in that order.
    std::stable_sort(m_out->refs.begin(), m_out->refs.end(), [](const Code::Ref& a, const Code::Ref& b) { return a.at < b.at; });
  }
  if (!ok && error) *error = m_error;
  return ok;
}

}  // namespace

bool Assemble(const std::string& source, Code* out, std::string* error) {
  std::vector<Token> t;
  if (!Tokenize(source, &t, error)) return false;
  return AssembleTokens(t, out, error);
}
bool AssembleTokens(const std::vector<Token>& tokens, Code* out, std::string* error) {
  Assembler a(tokens, out);
  return a.Run(error);
}

namespace {
// Prints the text at an image offset, escaped so that it can be read back as an operand. Offset 0
// stands for no text, and a text without a terminator inside the image is reported instead of
// being read past the end.
std::string Quote(const u8* image, u32 size, u32 off) {
  if (off == 0) return "none";
  if (off >= size || !std::memchr(image + off, 0, size - off)) return "<bad text>";
  std::string s = "\"";
  for (const u8* p = image + off; *p; ++p) {
    if (*p == '"' || *p == '\\') s += '\\';
    if (*p == '\n') {
      s += "\\n";
      continue;
    }
    s += char(*p);
  }
  return s + "\"";
}
std::string ConstText(const u8* c, u32 cs, u32 index) {
  // Word 28 of the table header holds the offset of the items, each of them 8 bytes: kind, then
  // value. The sum is taken in 64 bits so that a huge index cannot wrap around and pass the bounds
  // check.
  const u32 items = cs >= 32 ? plat::be32(c + 28) : 0;
  if (u64(items) + u64(index) * 8 + 8 > cs) return "<bad constant>";
  const u32 kind = plat::be32(c + items + index * 8), v = plat::be32(c + items + index * 8 + 4);
  char b[48];
  switch (kind) {
    case 1: return Quote(c, cs, v);
    case 3: return "undefined";
    case 4: std::snprintf(b, sizeof b, "r%u", v); return b;
    case 5: return v ? "true" : "false";
    case 6: {
      float f;
      std::memcpy(&f, &v, 4);
      // Nine significant digits bring back the same float, and the 'f' keeps a whole value such as
      // 1f from being read back as integer 1.
      std::snprintf(b, sizeof b, "%.9gf", double(f));
      return b;
    }
    case 7: return std::to_string(s32(v));
    case 8: std::snprintf(b, sizeof b, "d%u", v); return b;
    default: return "<kind " + std::to_string(kind) + ">";
  }
}
}  // namespace

std::string Disassemble(const u8* stream, u32 size, const u8* image, u32 imageSize, const u8* c, u32 cs) {
  std::string out;
  u32 pc = 0;
  // Operand alignment is worked out from image offsets, so base is added before asking for an
  // operand's start and end and taken off again afterwards.
  const u32 base = u32(stream - image);  // streams are placed at 4-aligned offsets
  char b[64];
  while (pc < size) {
    const u8 op = stream[pc];
    const IvoxOpcodeInfo& info = IvoxOpcode(op);
    std::snprintf(b, sizeof b, "%5u  ", pc);
    out += b;
    if (!info.name) {
      std::snprintf(b, sizeof b, "byte 0x%02x\n", op);
      out += b;
      break;
    }
    if (op == 0) {
      out += "End\n";
      break;
    }
    const u32 start = IvoxOperandStart(op, base + pc) - base, end = IvoxOperandEnd(op, base + pc) - base;
    // Checked before the operand is read, so a cut-off stream ends the listing instead of running
    // past the block.
    if (end > size) {
      out += std::string(info.name) + " <operand past the block>\n";
      break;
    }
    const u8* o = stream + start;
    out += info.name;
    switch (info.operand) {
      case IvoxOperand_S32: out += " " + std::to_string(s32(plat::be32(o))); break;
      // The addition wraps in 32 bits, which makes backward jumps work: an end of 8 with operand
      // 0xFFFFFFF8 gives target 0.
      case IvoxOperand_Branch: out += " ->" + std::to_string(s32(end + plat::be32(o))); break;
      // This operand is an image offset, not a relative one, so base is subtracted to print a
      // position in the stream.
      case IvoxOperand_BlockEnd: out += " ->" + std::to_string(s64(plat::be32(o)) - base); break;
      case IvoxOperand_Text: out += " " + Quote(image, imageSize, plat::be32(o)); break;
      case IvoxOperand_Text2:
        out += " " + Quote(image, imageSize, plat::be32(o)) + " " + Quote(image, imageSize, plat::be32(o + 4));
        break;
      case IvoxOperand_Items: {
        const u32 n = plat::be32(o), items = plat::be32(o + 4);
        for (u32 i = 0; i < n && u64(items) + 4 * i + 4 <= imageSize; ++i)
        {
          out += ' ';  // not " " + text: GCC 12 warns falsely about the temporary
          out += ConstText(c, cs, plat::be32(image + items + 4 * i));
        }
        break;
      }
      case IvoxOperand_Function: {
        out += " " + Quote(image, imageSize, plat::be32(o));
        const u32 n = plat::be32(o + 4), params = plat::be32(o + 8);
        for (u32 i = 0; i < n && u64(params) + 4 * i + 4 <= imageSize; ++i)
        {
          out += ' ';
          out += Quote(image, imageSize, plat::be32(image + params + 4 * i));
        }
        out += " (" + std::to_string(plat::be32(o + 12)) + " bytes)";
        break;
      }
      case IvoxOperand_U8: out += " " + std::to_string(o[0]); break;
      case IvoxOperand_S8: out += " " + std::to_string(s8(o[0])); break;
      case IvoxOperand_U16: out += " " + std::to_string(plat::be16(o)); break;
      case IvoxOperand_S16: out += " " + std::to_string(s16(plat::be16(o))); break;
      case IvoxOperand_U32:
        if (op == 0xB4) {
          std::snprintf(b, sizeof b, " %.9g", double(plat::bef32(o)));
          out += b;
        } else {
          out += " " + std::to_string(s32(plat::be32(o)));
        }
        break;
      default: break;
    }
    out += "\n";
    pc = end;
  }
  return out;
}

}  // namespace vmvc
