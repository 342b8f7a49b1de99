// KivStringC: representation, copy on write, the name hash and UTF-8.
//
// [SECTION] representation and sharing
// [SECTION] reading
// [SECTION] changing
// [SECTION] UTF-8
#include "ui/runtime/KivString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ui/runtime/Ivox_local.h"

// ---------------------------------------------------------------------------
// [SECTION] representation and sharing
// ---------------------------------------------------------------------------
namespace {
// Implements a reference-counted, copy-on-write byte string whose header and text share one host
// block. Copies share a representation; before a change, ChangeBuffer either keeps the block, when
// this string alone holds it and it is large enough, or moves to a new one. Empty strings share
// one static representation that needs no host memory. Sizes pass through Cap, which cuts at
// kMaxSize, and each change resets the stored hash to 0. The UTF-8 methods turn character
// positions into byte offsets and then use the byte methods.
struct EmptyRepT {
  KivStringC::StringDataC d;
  char text[4];
};
EmptyRepT s_empty = {{257, 0, 0, 0}, {0, 0, 0, 0}};
bool s_cutReported = false;
constexpr u32 kHeaderSize = sizeof(KivStringC::StringDataC);
static_assert(kHeaderSize == 16);

// Bytes for a representation of n text bytes: header, text and NUL, in words.
u32 AllocSizeFor(u64 n) { return u32((kHeaderSize + n + 1 + 3) & ~u64(3)); }
}  // namespace

// Null while the runtime is down: Allocate then stops the program, while Release falls back to
// gIvoxFuncs. Empty strings can still be made, as they allocate nothing.
const IvoxUserFunctions* KivStringC::sIvoxCallbacks = nullptr;
KivStringC::StringDataC& KivStringC::s_EmptyInternalData = s_empty.d;

void KivStringC::ResetCutReport() { s_cutReported = false; }

// Takes a 64-bit length so that a sum such as old size plus appended length cannot wrap before it
// is compared. Only the first cut is reported until ResetCutReport runs.
u32 KivStringC::Cap(u64 n) {
  if (n <= kMaxSize) return u32(n);
  if (!s_cutReported) {
    s_cutReported = true;
    IvoxReport("text of %llu bytes cut to %u", static_cast<unsigned long long>(n), kMaxSize);
  }
  return kMaxSize;
}

KivStringC::StringDataC* KivStringC::Allocate(u32 allocSize) {
  if (!sIvoxCallbacks) IvoxFatal("a text was made while the runtime is down");
  auto* d = static_cast<StringDataC*>(IvoxHostAlloc(sIvoxCallbacks, allocSize));
  d->m_uRefCount = 1;
  d->m_uSize = 0;
  // Rounding up to whole words leaves usable room: 5 text bytes need 16 + 5 + 1 = 22, the block is
  // 24, and m_uMaxSize becomes 24 - 16 - 1 = 7.
  d->m_uMaxSize = std::min(allocSize - kHeaderSize - 1, kMaxSize);  // never room past the limit
  d->m_uHash = 0;
  d->Text()[0] = 0;
  return d;
}

void KivStringC::Release(StringDataC* d) {
  // The shared empty representation is static, so it is only counted down and never reaches
  // pfnMemFree.
  if (d == &s_empty.d) {
    --d->m_uRefCount;
    return;
  }
  if (--d->m_uRefCount == 0) {
    // A text that outlives the runtime (a file record the host still held)
    // goes back through the same host table.
    const IvoxUserFunctions* table = sIvoxCallbacks ? sIvoxCallbacks : &gIvoxFuncs;
    if (!table->pfnMemFree) IvoxFatal("a text outlived the host's memory");
    table->pfnMemFree(d);
  }
}

KivStringC::KivStringC() : m_pData(&s_empty.d) { ++m_pData->m_uRefCount; }
KivStringC::KivStringC(EmptyString) : KivStringC() {}
KivStringC::KivStringC(const char* text) : m_pData(&s_empty.d) {
  ++m_pData->m_uRefCount;
  if (text && *text) InitFromBuffer(text, Cap(std::strlen(text)));
}
KivStringC::KivStringC(const KivStringC& other) : m_pData(other.m_pData) { ++m_pData->m_uRefCount; }
// Gives room but no text: the size stays 0, yet the representation is its own, so IsEmpty, which
// compares against the shared empty one, answers false.
KivStringC::KivStringC(unsigned int capacity) : m_pData(&s_empty.d) {
  ++m_pData->m_uRefCount;
  if (capacity == 0) return;
  Release(m_pData);
  m_pData = Allocate(AllocSizeFor(Cap(capacity)));
}
// Repeats one byte count times. A byte of 0 is stored like any other, so the size can exceed what
// strlen would find.
KivStringC::KivStringC(unsigned int byte, unsigned int count) : m_pData(&s_empty.d) {
  ++m_pData->m_uRefCount;
  if (count == 0) return;
  const u32 n = Cap(count);
  Release(m_pData);
  m_pData = Allocate(AllocSizeFor(n));
  std::memset(m_pData->Text(), int(byte & 0xFF), n);
  m_pData->Text()[n] = 0;
  m_pData->m_uSize = n;
}
KivStringC::~KivStringC() { Release(m_pData); }

KivStringC& KivStringC::operator=(const KivStringC& other) {
  // Counting up before releasing keeps the representation alive when a string is assigned to
  // itself.
  ++other.m_pData->m_uRefCount;
  Release(m_pData);
  m_pData = other.m_pData;
  return *this;
}
// A representation this string alone holds is refilled in place when the
// text fits: names assigned over and over (the interpreter's temporary name)
// then cost no allocation.
KivStringC& KivStringC::operator=(const char* text) {
  const size_t len = text ? std::strlen(text) : 0;
  if (len != 0 && m_pData != &s_empty.d && m_pData->m_uRefCount == 1 && len <= m_pData->m_uMaxSize) {
    // The text may lie inside this very buffer, as in assigning c_str() + 2, so the move must
    // allow overlap.
    std::memmove(m_pData->Text(), text, len);
    m_pData->Text()[len] = 0;
    m_pData->m_uSize = u32(len);
    m_pData->m_uHash = 0;
    return *this;
  }
  // The temporary copies the text before the old representation is released, so a source inside it
  // is still read in time. Null and empty text end up on the shared empty representation.
  return *this = KivStringC(text);
}

void KivStringC::Clear() {
  Release(m_pData);
  m_pData = &s_empty.d;
  ++m_pData->m_uRefCount;
}

// The old representation is released last, since text may point into it. The caller must have
// capped len already.
void KivStringC::InitFromBuffer(const char* text, u32 len) {
  StringDataC* d = Allocate(AllocSizeFor(len));
  std::memcpy(d->Text(), text, len);
  d->Text()[len] = 0;
  d->m_uSize = len;
  Release(m_pData);
  m_pData = d;
}

// ---------------------------------------------------------------------------
// [SECTION] reading
// ---------------------------------------------------------------------------
bool KivStringC::IsEmpty() const { return m_pData == &s_empty.d; }

bool KivStringC::operator==(const KivStringC& other) const {
  // Compares by size and bytes, so embedded zeros count; the overload for a plain C string stops
  // at the first zero.
  if (m_pData->m_uSize != other.m_pData->m_uSize) return false;
  return m_pData == other.m_pData || std::memcmp(c_str(), other.c_str(), m_pData->m_uSize) == 0;
}
bool KivStringC::operator==(const char* text) const { return std::strcmp(c_str(), text ? text : "") == 0; }

int KivStringC::Find(const char* text, int start) const {
  // A start at or past the end finds nothing, not even an empty text; a negative start counts as
  // 0.
  if (start >= int(Size())) return -1;
  const char* base = c_str();
  const char* hit = std::strstr(base + std::max(start, 0), text);
  return hit ? int(hit - base) : -1;
}
int KivStringC::Find(char c, int start) const {
  if (start >= int(Size())) return -1;
  const char* base = c_str();
  const char* hit = std::strchr(base + std::max(start, 0), c);
  // strchr also matches the terminator, so a search for the zero character is turned down here.
  return hit && c ? int(hit - base) : -1;
}

KivStringC KivStringC::Left(int n) const {
  if (n <= 0) return KivStringC();
  if (u32(n) >= Size()) return *this;
  // The copy shares the representation, so its count is at least 2 and ChangeBuffer has to make a
  // new block; this string stays untouched.
  KivStringC r(*this);
  r.ChangeBuffer(u32(n), 0, u32(n), CB_PUSH_ZERO, u32(n));
  return r;
}
KivStringC KivStringC::Mid(int start) const {
  if (start <= 0) return *this;
  if (u32(start) >= Size()) return KivStringC();
  const u32 n = Size() - u32(start);
  KivStringC r(*this);
  r.ChangeBuffer(n, u32(start), n, CB_PUSH_ZERO, n);
  return r;
}
KivStringC KivStringC::Mid(int start, int count) const {
  if (start < 0) {
    // The part before the text uses up count: start -2 with count 5 gives the first 3 bytes. The
    // 64-bit sum keeps extreme values from overflowing.
    count = int(std::max<s64>(s64(count) + start, -1));
    start = 0;
  }
  if (count <= 0 || u32(start) >= Size()) return KivStringC();
  const u32 n = std::min<u32>(u32(count), Size() - u32(start));
  if (start == 0 && n == Size()) return *this;
  KivStringC r(*this);
  r.ChangeBuffer(n, u32(start), n, CB_PUSH_ZERO, n);
  return r;
}

// Hashes names without regard to ASCII case by folding A to Z before mixing each byte in. The
// result is never 0, because a stored hash of 0 is what every change leaves behind; a computed 0
// becomes 17767 instead.
u16 KivStringC::HashOf(const char* text) {
  u32 h = 0x811C9DC5u;
  for (const char* p = text; *p; ++p) {
    s32 c = static_cast<s8>(*p);  // bytes 0x80 and above count as negative
    if (c >= 'A' && c <= 'Z') c += 32;
    h = (h ^ u32(c)) * 16777619u;
  }
  const u16 r = u16(h & 0xFFFF);
  return r ? r : 17767;
}
void KivStringC::CalculateHashValue() const { m_pData->m_uHash = HashOf(c_str()); }

// ---------------------------------------------------------------------------
// [SECTION] changing
// ---------------------------------------------------------------------------
void KivStringC::ChangeBuffer(unsigned int capacity, unsigned int sourceOffset, unsigned int copyLength,
                              CBPushZero push, unsigned int newSize) {
  capacity = Cap(capacity);
  newSize = std::min(newSize, capacity);
  copyLength = std::min(copyLength, capacity);
  StringDataC* old = m_pData;
  // In place only when no other string shares the block and the capacity fits. The kept bytes are
  // moved to the front first, as source and target can overlap.
  if (old != &s_empty.d && old->m_uRefCount == 1 && capacity <= old->m_uMaxSize) {
    if (sourceOffset) std::memmove(old->Text(), old->Text() + sourceOffset, copyLength);
    old->m_uSize = newSize;
    old->m_uHash = 0;
    if (push == CB_PUSH_ZERO) old->Text()[newSize] = 0;
    return;
  }
  if (capacity == 0) {
    m_pData = &s_empty.d;
    ++m_pData->m_uRefCount;
    Release(old);
    return;
  }
  // An eighth of spare room makes repeated appends cheaper: a capacity of 80 asks for 90, and
  // rounding the block to 108 bytes gives room for 91.
  StringDataC* d = Allocate(AllocSizeFor(std::min<u64>(u64(capacity) + capacity / 8, kMaxSize)));
  // Never reads past the old text. If newSize is larger than what was copied, the caller must fill
  // the rest, and with CB_NO_PUSH_ZERO also write the terminator.
  const u32 avail = old->m_uSize > sourceOffset ? old->m_uSize - sourceOffset : 0;
  std::memcpy(d->Text(), old->Text() + sourceOffset, std::min(copyLength, avail));
  d->m_uSize = newSize;
  if (push == CB_PUSH_ZERO) d->Text()[newSize] = 0;
  m_pData = d;
  Release(old);
}

void KivStringC::AppendBytesSlow(const char* bytes, u32 len) {
  if (len == 0) return;
  const u32 old = Size();
  const u32 size = Cap(u64(old) + len);
  // Already at the limit, so nothing more fits; otherwise len is reduced to the part that does.
  if (size == old) return;
  len = size - old;
  // A source inside our own text would go with the old representation.
  const char* base = c_str();
  if (bytes >= base && bytes <= base + old) {
    // The second holder also forces ChangeBuffer to allocate, so the source bytes stay unchanged
    // at the same offset in copy.
    KivStringC copy(*this);  // keeps the old representation alive
    ChangeBuffer(size, 0, old, CB_NO_PUSH_ZERO, size);
    std::memcpy(m_pData->Text() + old, copy.c_str() + (bytes - base), len);
  } else {
    ChangeBuffer(size, 0, old, CB_NO_PUSH_ZERO, size);
    std::memcpy(m_pData->Text() + old, bytes, len);
  }
  m_pData->Text()[size] = 0;
}

KivStringC& KivStringC::operator+=(const KivStringC& other) {
  // Appending to nothing shares the other representation instead of copying its bytes.
  if (Size() == 0) return *this = other;
  if (other.Size() == 0) return *this;
  KivStringC keep(other);  // other may be this string
  AppendBytes(keep.c_str(), keep.Size());
  return *this;
}
KivStringC& KivStringC::AppendToEmpty(const char* text) {
  if (text) *this = KivStringC(text);
  return *this;
}
KivStringC operator+(const char* text, const KivStringC& s) {
  if (s.Size() == 0) return KivStringC(text);
  if (!text || !*text) return s;
  KivStringC r(text);
  r.AppendBytes(s.c_str(), s.Size());
  return r;
}
void KivStringC::Append(const char* text, unsigned int max) {
  if (!text) return;
  // max also bounds the scan, so text needs no terminator within that range. One byte past
  // kMaxSize is allowed so that an overlong text still counts as over the limit.
  AppendBytes(text, u32(strnlen(text, std::min<u32>(max, kMaxSize + 1u))));
}

void KivStringC::ReserveSize(unsigned int n) {
  // A value below the current size cuts the text to n bytes.
  const u32 keep = std::min<u32>(n, Size());
  ChangeBuffer(n, 0, keep, CB_PUSH_ZERO, keep);
}

int KivStringC::Delete(int start, int count) {
  if (count <= 0 || s64(start) + count <= 0) {
    Clear();
    return 0;
  }
  if (start < 0) start = 0;
  const u32 size = Size();
  if (u32(start) >= size) return int(size);
  const u32 end = u32(std::min<s64>(s64(start) + count, size));
  // Holds the old bytes and makes ChangeBuffer allocate, so the tail can be taken from the copy.
  // Deleting 2 bytes at 1 from "abcdef" keeps "a", then moves the 3 bytes from offset 3 to offset
  // 1: "adef".
  KivStringC copy(*this);
  const u32 newSize = size - (end - u32(start));
  ChangeBuffer(newSize, 0, u32(start), CB_NO_PUSH_ZERO, newSize);
  std::memmove(m_pData->Text() + start, copy.c_str() + end, size - end);
  m_pData->Text()[newSize] = 0;
  return int(newSize);
}

int KivStringC::EndWithRemove(const char* suffix) {
  // The comparison is exact in case, and one occurrence at most is removed.
  const size_t n = std::strlen(suffix);
  if (n > Size() || std::memcmp(c_str() + Size() - n, suffix, n) != 0) return 0;
  const u32 size = Size() - u32(n);
  ChangeBuffer(size, 0, size, CB_PUSH_ZERO, size);
  return 1;
}

void KivStringC::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}
void KivStringC::FormatV(const char* format, va_list args) {
  u32 capacity = std::max<u32>(u32(std::min<size_t>(4 * std::strlen(format), kMaxSize)), 16);
  for (;;) {
    // The old text is given up before formatting, so no argument may point into this string.
    ChangeBuffer(capacity, 0, 0, CB_NO_PUSH_ZERO, 0);
    va_list again;
    // vsnprintf uses up its argument list, so every attempt needs a fresh copy.
    va_copy(again, args);
    const int need = std::vsnprintf(m_pData->Text(), size_t(m_pData->m_uMaxSize) + 1, format, again);
    va_end(again);
    if (need < 0) {
      m_pData->Text()[0] = 0;
      m_pData->m_uSize = 0;
      return;
    }
    if (u32(need) <= m_pData->m_uMaxSize) {
      m_pData->m_uSize = u32(need);
      m_pData->m_uHash = 0;
      return;
    }
    if (capacity >= kMaxSize) {  // cut at the limit
      // Called only for its report; the text is already cut to the room there is.
      Cap(u64(need));
      m_pData->m_uSize = m_pData->m_uMaxSize;
      m_pData->Text()[m_pData->m_uSize] = 0;
      m_pData->m_uHash = 0;
      return;
    }
    // Uses the length vsnprintf asked for. For "%s" with 100 bytes, a fresh buffer starts at
    // capacity 16, the next is max(32, 100) = 100, and the second pass fits.
    capacity = u32(std::min<u64>(std::max<u64>(u64(capacity) * 2, u64(need)), kMaxSize));
  }
}

// ---------------------------------------------------------------------------
// [SECTION] UTF-8
// ---------------------------------------------------------------------------
const char* KivStringC::UTF8_ReadCharacter(const char* p, int* out) {
  // Decodes one character and returns where the next begins. A result of 0 means the end, and
  // callers must then stop, since at a terminator the returned pointer lies past it. The bytes C3
  // A9 give 3, then (3 << 6) | 0x29 = 0xE9. A lead of 0x80 or more that matches neither the two-
  // nor the three-byte pattern takes three more bytes.
  const u8 lead = u8(p[0]);
  if (lead < 0x80) {
    *out = lead;
    return p + 1;
  }
  int extra;
  u32 v;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    v = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    v = lead & 0x0F;
  } else {
    extra = 3;
    v = lead & 0x07;
  }
  for (int i = 1; i <= extra; ++i) {
    const u8 b = u8(p[i]);
    if (b == 0) {  // the text ends inside the character
      *out = 0;
      return p + i;
    }
    v = (v << 6) | (b & 0x3F);
  }
  *out = int(v);
  return p + extra + 1;
}

int KivStringC::UTF8_Size() const {
  int n = 0;
  int c;
  for (const char* p = UTF8_ReadCharacter(c_str(), &c); c; p = UTF8_ReadCharacter(p, &c)) ++n;
  return n;
}

// Returns null when fewer than n characters exist; n equal to the character count gives the end of
// the text. The pointer is good only until the string changes.
const char* KivStringC::UTF8_GetBuffer(int n) const {
  const char* p = c_str();
  for (int i = 0; i < n; ++i) {
    int c;
    const char* next = UTF8_ReadCharacter(p, &c);
    if (!c) return nullptr;
    p = next;
  }
  return p;
}
char* KivStringC::UTF8_GetBuffer(int n) { return const_cast<char*>(std::as_const(*this).UTF8_GetBuffer(n)); }

KivStringC KivStringC::UTF8_Mid(int start) const {
  const char* p = UTF8_GetBuffer(std::max(start, 0));
  if (!p) return KivStringC();
  return Mid(int(p - c_str()));
}

KivStringC KivStringC::UTF8_Mid(int start, int count) const {
  if (start < 0) {
    count = int(std::min<s64>(s64(count) - start, 0x7FFFFFFF));
    start = 0;
  }
  if (count <= 0) return KivStringC();
  const char* p = UTF8_GetBuffer(start);
  if (!p) return KivStringC();
  const char* q = p;
  for (int i = 0; i < count; ++i) {
    int c;
    const char* next = UTF8_ReadCharacter(q, &c);
    // Fewer than count characters are left, so everything from p to the end of the bytes is taken.
    if (!c) return Mid(int(p - c_str()));
    q = next;
  }
  return Mid(int(p - c_str()), int(q - p));
}

void KivStringC::UTF8_Append(const char* text, int n) {
  if (n <= 0 || !text) return;
  const char* q = text;
  for (int i = 0; i < n; ++i) {
    int c;
    const char* next = UTF8_ReadCharacter(q, &c);
    if (!c) break;
    q = next;
  }
  // n counts characters, but the append works on the bytes the loop passed over.
  AppendBytes(text, u32(std::min<size_t>(size_t(q - text), kMaxSize + 1u)));
}

int KivStringC::UTF8_Find(const char* text, int start) const {
  if (start < 0) start = 0;
  const char* p = UTF8_GetBuffer(start);
  if (!p) return -1;
  const int at = Find(text, int(p - c_str()));
  if (at < 0) return -1;
  const char* target = c_str() + at;
  int index = start;
  // Turns the byte offset back into a character index by stepping from the start. Finding "b" in
  // "éab" hits byte 3; the steps land on bytes 2 and 3, so the index is 2.
  while (p < target) {
    int c;
    p = UTF8_ReadCharacter(p, &c);
    ++index;
  }
  return index;
}

namespace {
// Encodes v in 1 to 4 bytes; returns the number written.
int EncodeUtf8(u32 v, char* out) {
  // The smallest form that fits is chosen: 0xE9 is above 0x7F, so it becomes 0xC0 | 3 and 0x80 |
  // 0x29, the bytes C3 A9.
  if (v < 0x80) {
    out[0] = char(v);
    return 1;
  }
  if (v <= 0x7FF) {
    out[0] = char(0xC0 | (v >> 6));
    out[1] = char(0x80 | (v & 0x3F));
    return 2;
  }
  if (v <= 0xFFFF) {
    out[0] = char(0xE0 | (v >> 12));
    out[1] = char(0x80 | ((v >> 6) & 0x3F));
    out[2] = char(0x80 | (v & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | ((v >> 18) & 0x07));
  out[1] = char(0x80 | ((v >> 12) & 0x3F));
  out[2] = char(0x80 | ((v >> 6) & 0x3F));
  out[3] = char(0x80 | (v & 0x3F));
  return 4;
}
}  // namespace

// Rewrites every character in place; a character never encodes longer than
// it was read, so the writer stays behind the reader. Bytes after a decoded 0
// (a NUL or a character cut by the terminator) are kept as they are.
void KivStringC::UTF8_Rewrite(bool upper) {
  if (Size() == 0) return;
  // Asks for the same size only to get a representation no other string shares before writing into
  // it.
  ChangeBuffer(Size(), 0, Size(), CB_PUSH_ZERO, Size());
  char* text = m_pData->Text();
  const char* r = text;
  char* w = text;
  for (;;) {
    int c;
    const char* next = UTF8_ReadCharacter(r, &c);
    if (!c) break;
    u32 v = u32(c);
    if (upper && v >= 'a' && v <= 'z') v -= 32;
    if (!upper && v >= 'A' && v <= 'Z') v += 32;
    // The writer can fall behind the reader: C1 81 decodes to 0x41 and is written back as one
    // byte. The tail is therefore moved down and the size computed anew after the loop.
    w += EncodeUtf8(v, w);
    r = next;
  }
  const u32 tail = Size() - u32(r - text);
  std::memmove(w, r, tail);
  m_pData->m_uSize = u32(w - text) + tail;
  text[m_pData->m_uSize] = 0;
  m_pData->m_uHash = 0;
}
void KivStringC::UTF8_MakeLower() { UTF8_Rewrite(false); }
void KivStringC::UTF8_MakeUpper() { UTF8_Rewrite(true); }

// Replaces the text with a single character. Code point 0 gives a string of size 1 that holds a
// zero byte.
void KivStringC::UTF8_Initialize(int codePoint) {
  char buf[4];
  const int n = EncodeUtf8(u32(codePoint), buf);
  ChangeBuffer(u32(n), 0, 0, CB_NO_PUSH_ZERO, u32(n));
  std::memcpy(m_pData->Text(), buf, size_t(n));
  m_pData->Text()[n] = 0;
}
