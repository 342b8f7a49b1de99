// Fuzzes the runtime's shared strings: byte-driven string and UTF-8
// operations on a few KivStringC, each checked against a std::string model
// written from the same rules. Copies must never see another string's change,
// and every representation must go back to the host when the strings go.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_ivox_host.h"
#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"

namespace {
using fuzzivox::g_live;

// ---------------------------------------------------------------------------
// The model: texts end at their first NUL, as the C text does.
// ---------------------------------------------------------------------------
std::string CText(const std::string& s) { return s.substr(0, std::min(s.size(), std::strlen(s.c_str()))); }

// One character from byte i: its code and the index after it; a NUL inside a
// character, or a decoded 0, ends the text (code 0).
size_t ModelRead(const std::string& s, size_t i, int* cp) {
  // Reads past the end give 0, so the end of the std::string and a stored NUL look the same to the
  // model and no index needs its own bounds check.
  auto at = [&](size_t k) -> uint8_t { return k < s.size() ? uint8_t(s[k]) : 0; };
  const uint8_t lead = at(i);
  if (lead < 0x80) {
    *cp = lead;
    return i + 1;
  }
  // Any lead that is neither a two- nor a three-byte one counts as a four-byte lead, stray
  // continuation bytes such as 0x80 included.
  const int extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : 3;
  uint32_t v = lead & (extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07);
  // Continuation bytes are not checked for their top bits; only the low six count. C3 A9 gives (3
  // << 6) | 0x29 = 0xE9, and C3 29 gives the same.
  for (int k = 1; k <= extra; ++k) {
    if (at(i + k) == 0) {
      *cp = 0;
      return i + k;
    }
    v = (v << 6) | (at(i + k) & 0x3F);
  }
  *cp = int(v);
  return i + extra + 1;
}
// Byte offset of character n, or npos when the text ends before.
size_t ModelOffset(const std::string& s, int n) {
  // A count of zero or less gives offset 0, and a count equal to the number of characters gives
  // the offset where the text ends, not npos. Only going beyond that gives npos.
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    int cp;
    const size_t next = ModelRead(s, i, &cp);
    if (!cp) return std::string::npos;
    i = next;
  }
  return i;
}
int ModelSize(const std::string& s) {
  int n = 0;
  size_t i = 0;
  for (int cp;; ++n) {
    i = ModelRead(s, i, &cp);
    if (!cp) return n;
  }
}
// Values above 0x1FFFFF lose their upper bits in the four-byte form, and 0 becomes one stored NUL
// byte rather than an empty string.
std::string Encode(uint32_t v) {
  std::string o;
  if (v < 0x80) {
    o += char(v);
  } else if (v <= 0x7FF) {
    o += char(0xC0 | (v >> 6));
    o += char(0x80 | (v & 0x3F));
  } else if (v <= 0xFFFF) {
    o += char(0xE0 | (v >> 12));
    o += char(0x80 | ((v >> 6) & 0x3F));
    o += char(0x80 | (v & 0x3F));
  } else {
    o += char(0xF0 | ((v >> 18) & 7));
    o += char(0x80 | ((v >> 12) & 0x3F));
    o += char(0x80 | ((v >> 6) & 0x3F));
    o += char(0x80 | (v & 0x3F));
  }
  return o;
}
// Only ASCII letters change case, but each character is decoded and written again, so an overlong
// form gets shorter: C1 81 decodes to 0x41 and comes back as one byte.
std::string ModelCase(const std::string& s, bool upper) {
  std::string o;
  size_t i = 0;
  for (;;) {
    int cp;
    const size_t next = ModelRead(s, i, &cp);
    if (!cp) break;
    uint32_t v = uint32_t(cp);
    if (upper && v >= 'a' && v <= 'z') v -= 32;
    if (!upper && v >= 'A' && v <= 'Z') v += 32;
    o += Encode(v);
    i = next;
  }
  // When the loop breaks, i still stands at the character that ended the text, so a cut-off
  // character, or a NUL and what follows it, is kept byte for byte.
  return o + s.substr(std::min(i, s.size()));
}
// A 32-bit FNV-1a hash over the C text with A to Z folded to lower case, cut to its low 16 bits.
// Bytes are sign-extended first, so 0xE9 enters as 0xFFFFFFE9. A result of 0 is replaced, so 0 is
// never returned.
uint16_t ModelHash(const std::string& s) {
  uint32_t h = 0x811C9DC5u;
  for (char ch : CText(s)) {
    int32_t c = int8_t(ch);
    if (c >= 'A' && c <= 'Z') c += 32;
    h = (h ^ uint32_t(c)) * 16777619u;
  }
  return uint16_t(h) ? uint16_t(h) : 17767;
}

// Once the input runs out each read gives 0, so an operation that has begun can still finish with
// defined operands.
struct Reader {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int Small() { return int(int8_t(Byte())) / 4; }  // -32..31
  // At most 11 bytes, with zero bytes dropped, so c_str() always shows the whole text and model
  // and runtime get the same operand.
  std::string Text() {
    std::string t;
    for (int len = Byte() % 12; len > 0 && n; --len) {
      const uint8_t b = Byte();
      if (b) t += char(b);
    }
    return t;
  }
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}
// The sizes are compared first because memcmp then reads that many bytes from both sides; the last
// test wants a terminator right after the text.
void Same(const KivStringC& k, const std::string& m) {
  Check(k.Size() == m.size());
  Check(std::memcmp(k.c_str(), m.data(), m.size()) == 0 && k.c_str()[m.size()] == 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZSTR");
  (void)up;
  // The strings live in the inner block, so their destructors have run by the time this count is
  // compared again.
  const long live = g_live;
  {
    constexpr int kSlots = 3;
    KivStringC k[kSlots];
    std::string m[kSlots];
    Reader r{data, size};
    while (r.n) {
      const int op = r.Byte() % 20;
      // Both picks may name the same slot, which covers appending a string to itself and assigning
      // it to itself.
      const int a = r.Byte() % kSlots;
      const int b = r.Byte() % kSlots;
      KivStringC& s = k[a];
      std::string& t = m[a];
      switch (op) {
        case 0: {
          const std::string x = r.Text();
          s = KivStringC(x.c_str());
          t = x;
          break;
        }
        case 1: {
          const std::string x = r.Text();
          s += x.c_str();
          t += x;
          break;
        }
        case 2:
          s += k[b];
          t += m[b];
          break;
        case 3: {
          const std::string x = r.Text();
          const unsigned max = r.Byte() % 16;
          s.Append(x.c_str(), max);
          t += x.substr(0, max);
          break;
        }
        case 4: {
          const int start = r.Small(), count = r.Small();
          const int got = s.Delete(start, count);
          // A range that is empty or ends at or before the start clears the whole string.
          // Otherwise a negative start becomes 0 with count unshortened: start -2, count 5 on
          // "abcdefg" leaves "fg". A start past the end removes nothing.
          if (count <= 0 || start + count <= 0) {
            t.clear();
          } else {
            const size_t st = size_t(std::max(start, 0));
            if (st < t.size()) t.erase(st, std::min(t.size(), st + size_t(count)) - st);
          }
          Check(got == int(t.size()));
          break;
        }
        case 5: {
          const int n = r.Small();
          Same(s.Left(n), n <= 0 ? "" : t.substr(0, size_t(n)));
          break;
        }
        case 6: {
          const int st = r.Small();
          Same(s.Mid(st), st <= 0 ? t : size_t(st) >= t.size() ? "" : t.substr(size_t(st)));
          break;
        }
        case 7: {
          int st = r.Small(), count = r.Small();
          const KivStringC got = s.Mid(st, count);
          // Here a negative start uses up part of the count: start -2, count 5 yields the first
          // three bytes.
          if (st < 0) {
            count += st;
            st = 0;
          }
          Same(got, count <= 0 || size_t(st) >= t.size() ? "" : t.substr(size_t(st), size_t(count)));
          break;
        }
        case 8: {
          const unsigned n = r.Byte() % 24;
          s.ReserveSize(n);
          // Reserving fewer bytes than the text holds cuts the text; reserving more leaves it as
          // it is.
          t = t.substr(0, n);
          break;
        }
        case 9: {
          const std::string x = r.Text();
          // The size test must come first, or the subtraction would wrap. An empty suffix always
          // matches and removes nothing.
          const bool ends = x.size() <= t.size() && t.compare(t.size() - x.size(), x.size(), x) == 0;
          Check(s.EndWithRemove(x.c_str()) == int(ends));
          if (ends) t.resize(t.size() - x.size());
          break;
        }
        case 10: {
          const int st = r.Small();
          const size_t off = ModelOffset(t, std::max(st, 0));
          Same(s.UTF8_Mid(st), off == std::string::npos ? "" : t.substr(off));
          break;
        }
        case 11: {
          int st = r.Small(), count = r.Small();
          const KivStringC got = s.UTF8_Mid(st, count);
          // Unlike the byte version in case 7, a negative start lengthens the count: start -2,
          // count 5 asks for seven characters.
          if (st < 0) {
            count -= st;
            st = 0;
          }
          std::string want;
          const size_t from = ModelOffset(t, st);
          if (count > 0 && from != std::string::npos) {
            const size_t to = ModelOffset(t.substr(from), count);
            want = to == std::string::npos ? t.substr(from) : t.substr(from, to);
          }
          Same(got, want);
          break;
        }
        case 12: {
          const std::string x = r.Text();
          const int n = r.Small();
          s.UTF8_Append(x.c_str(), n);
          if (n > 0) {
            const size_t to = ModelOffset(x, n);
            // If x has fewer than n characters, only its complete ones are added: "a" followed by
            // a lone C3 adds just "a". UTF8_Mid above keeps such a tail.
            t += to == std::string::npos ? x.substr(0, ModelOffset(x, ModelSize(x))) : x.substr(0, to);
          }
          break;
        }
        case 13: {
          const bool upper = r.Byte() & 1;
          if (upper)
            s.UTF8_MakeUpper();
          else
            s.UTF8_MakeLower();
          t = ModelCase(t, upper);
          break;
        }
        case 14: {
          Check(s.UTF8_Size() == ModelSize(t));
          const int n = r.Small();
          const char* p = s.UTF8_GetBuffer(n);
          const size_t off = ModelOffset(t, std::max(n, 0));
          // Asking for the position just after the last character gives a pointer into the buffer;
          // null is expected only beyond that.
          Check(off == std::string::npos ? p == nullptr : p == s.c_str() + off);
          break;
        }
        case 15: {
          const std::string x = r.Text();
          const int st = r.Small();
          // A byte search runs over the C text from start, when start lies
          // inside the stored bytes.
          auto find = [&](int from) -> int {
            // This test precedes the clamp, so a start at or past the end fails even for an empty
            // x, and an empty string never matches.
            if (from >= int(t.size())) return -1;
            from = std::max(from, 0);
            const size_t hit = std::string(t.c_str() + from).find(x);
            return hit == std::string::npos ? -1 : from + int(hit);
          };
          Check(s.Find(x.c_str(), st) == find(st));
          const size_t coff = ModelOffset(t, std::max(st, 0));
          int want = -1;
          if (coff != std::string::npos) {
            const int h2 = find(int(coff));
            if (h2 >= 0) {
              want = std::max(st, 0);
              // Turns the byte hit into a character index by stepping from the start character.
              // With C3 A9 62 and x = "b" from 0, the byte hit is 2 and the answer 1. A hit inside
              // a character counts as the next one.
              for (size_t i = coff; i < size_t(h2); ++want) {
                int cp;
                i = ModelRead(t, i, &cp);
              }
            }
          }
          Check(s.UTF8_Find(x.c_str(), st) == want);
          break;
        }
        case 16: {
          // A copy shares; changing it leaves the original alone.
          KivStringC copy(s);
          // The append has to detach the copy from s; the next check would show the "!" in s if
          // both still used one buffer.
          copy += "!";
          Same(s, t);
          k[b] = copy;
          m[b] = t + "!";
          break;
        }
        case 17: {
          // The shift reaches all four encoded lengths: 0xE9 takes two bytes, 0xFF << 8 three, and
          // 0xFF << 15 four, with its top bits dropped. A zero leaves a NUL inside the stored
          // size, which later operations then meet.
          const uint32_t cp = uint32_t(r.Byte()) << (r.Byte() % 16);
          s.UTF8_Initialize(int(cp));
          t = Encode(cp);
          break;
        }
        case 18:
          Check(s.Hash() == ModelHash(t));
          break;
        default:
          k[a] = k[b];
          m[a] = m[b];
          break;
      }
      // All slots are compared, not just the one changed, so a write that leaks through shared
      // storage shows at once.
      for (int i = 0; i < kSlots; ++i) {
        Same(k[i], m[i]);
        // Self-appends double a string each time, so without this limit a short input could grow
        // one without bound. Both sides are cleared to stay in step.
        if (m[i].size() > 4096) {  // keep inputs fast
          k[i].Clear();
          m[i].clear();
        }
      }
    }
  }
  Check(g_live == live);
  return 0;
}
