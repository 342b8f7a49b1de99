// The image validator.
#include "ui/runtime/IvoxValidate.h"

#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxOpcodes.h"

using namespace ivoximg;

// A movie image and its constant table are checked here for layout, references and nesting, and
// the words that the loader must treat are listed in a load plan. IvoxValidateImage runs a
// Validator, whose Run checks the headers first, then claims the character records, then follows
// imports, exports, timelines and the remaining characters. Claim marks bytes in a map shared by
// the whole run, which is how overlapping records show up. Stream walks the opcodes and adds plan
// entries, while timelines and buttons collect edges for Loops, which comes last. The first
// failure writes its message and passes false up to the top, where the plan is cleared.
void IvoxLoadPlan::Clear() {
  if (m_p) m_s.free(m_p, m_cap * 4);
  m_p = nullptr;
  m_n = m_cap = m_labelSlots = 0;
}

// Fills a plan; the validator's only way in. Entries go through a cursor
// held here; the plan's count is set when the writer goes.
class IvoxPlanWriter {
 public:
  // The room is at least 64 words, so doubling it in Put makes progress even for a tiny movie.
  IvoxPlanWriter(IvoxLoadPlan& plan, u32 movieSize) : m_plan(plan) {
    m_plan.Clear();
    Reserve(movieSize / 64 + 64);
  }
  // Until this runs the plan's count is not up to date, so the writer must be gone before the plan
  // is read or cleared.
  ~IvoxPlanWriter() { m_plan.m_n = u32(m_at - m_plan.m_p); }
  __attribute__((always_inline)) void Put(u32 word) {
    if (m_at == m_end) Reserve(m_plan.m_cap * 2);
    *m_at++ = word;
  }
  void AddLabelSlots(u32 n) { m_plan.m_labelSlots += n; }

 private:
  void Reserve(u32 cap) {
    // The count comes from the cursor and the old block, so it must be taken before either is
    // replaced. The first call has no block and copies nothing.
    const u32 n = m_plan.m_p ? u32(m_at - m_plan.m_p) : 0;
    u32* p = static_cast<u32*>(m_plan.m_s.alloc(cap * 4));
    if (n) std::memcpy(p, m_plan.m_p, n * 4);
    if (m_plan.m_p) m_plan.m_s.free(m_plan.m_p, m_plan.m_cap * 4);
    m_plan.m_p = p;
    m_plan.m_cap = cap;
    m_at = p + n;
    m_end = p + cap;
  }
  IvoxLoadPlan& m_plan;
  u32* m_at = nullptr;
  u32* m_end = nullptr;
};

namespace {

// Claims of image bytes: read-only data (texts, vertices, glyph runs) may be
// shared; anything the loader rewrites or walks belongs to one owner. Two
// bits a byte, 32 bytes a word: free 00, shared 01, owned 10, and 11 for a
// byte of a text already found whole (a text starting there ends inside it),
// so names that movies share are checked once.
enum : u8 { kShared = 1, kOwned = 2 };
// Short claims address the map by bytes and long ones by 64-bit words, and both must meet the same
// bits. Image byte 5 has bits 10 and 11 of word 0, which are bits 2 and 3 of map byte 1; that
// holds when the low byte comes first.
static_assert(std::endian::native == std::endian::little, "the claim map is read as bytes and as words");
// One bit of each pair: kLow picks the shared bits of a word and kHigh the owned bits.
constexpr u64 kLow = 0x5555555555555555ull, kHigh = 0xAAAAAAAAAAAAAAAAull;
// The bits of bytes [a, b) of one word, 0 <= a < b <= 32.
inline u64 Bits(u32 a, u32 b) { return (~0ull >> (64 - 2 * (b - a))) << (2 * a); }

// A growing array over the caller's scratch memory. Items are moved with memcpy and no destructor
// runs for them, so T must be plain data. The scratch object is held by reference and must outlive
// the array.
template <class T>
class ScratchVec {
 public:
  explicit ScratchVec(const IvoxValidateScratch& s) : m_s(s) {}
  ~ScratchVec() {
    if (m_p) m_s.free(m_p, m_cap * u32(sizeof(T)));
  }
  void push(const T& v) {
    if (m_n == m_cap) grow();
    m_p[m_n++] = v;
  }
  // Twice the room, the first size() items kept.
  void grow() {
    const u32 cap = m_cap ? m_cap * 2 : 64;
    T* p = static_cast<T*>(m_s.alloc(cap * u32(sizeof(T))));
    if (m_n) std::memcpy(static_cast<void*>(p), m_p, m_n * sizeof(T));
    if (m_p) m_s.free(m_p, m_cap * u32(sizeof(T)));
    m_p = p;
    m_cap = cap;
  }
  u32 size() const { return m_n; }
  u32 capacity() const { return m_cap; }
  T* data() { return m_p; }
  // Sets the count without touching items. Stream writes through data() and uses this to tell the
  // array how many items are there before it grows.
  void resize(u32 n) { m_n = n; }  // n <= capacity()
  void pop() { --m_n; }
  T& operator[](u32 i) { return m_p[i]; }
  void clear() { m_n = 0; }

 private:
  const IvoxValidateScratch& m_s;
  T* m_p = nullptr;
  u32 m_n = 0, m_cap = 0;
};

// Targets are checked after the walk, when the opcode offsets of the stream are known. A high of 0
// means that the limit is the end of the stream, not yet known when the branch is met.
struct Branch {
  u32 at, target, low, high;  // the opcode, where it goes, the range it may reach
};
// One character that holds or places another, by character index.
struct Edge {
  u32 from, to;
};

class Validator {
 public:
  Validator(const u8* m, u32 ms, const u8* c, u32 cs, const IvoxValidateScratch& s, char* why, u32 whySize,
            IvoxLoadPlan& plan)
      : m_m(m), m_ms(ms), m_c(c), m_cs(cs), m_s(s), m_why(why), m_whySize(whySize), m_plan(plan, ms),
        m_branches(s), m_edges(s), m_ops(s) {}
  ~Validator() {
    // The size must repeat the one used for the allocation in Run.
    if (m_block) m_s.free(m_block, MapBytes() + 24);
    if (m_kinds) m_s.free(m_kinds, m_count);
  }
  bool Run();
  // Cleared where the image differs from the expected stored form. Such a difference does not make
  // the image fail.
  bool m_canonical = true;
  // The constant index that the next push item has if items use the constants in order. It runs on
  // from one stream to the next.
  u32 m_counter = 0;

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  bool Claim(u32 off, u64 size, u8 how, const char* what, bool aligned = true);
  bool Text(u32 off, const char* what, bool zeroOk = true);
  bool NewText(u32 off, const char* what, bool zeroOk);
  bool Word(u32 off, u32* out, const char* what);
  u32 At(u32 off) const { return W(m_m + off); }
  // A block of n items of size bytes at a pointer word; n 0 takes any pointer.
  bool Table(u32 ptr, u64 n, u32 size, u8 how, const char* what);
  bool CharIndex(u32 index, const char* what);
  bool LocalOfType(u32 index, u32 type, const char* what);
  bool Constant(u32 index);
  bool Stream(u32 ptr, const char* what);
  bool Overlap(const char* what, u32 endOfStream);
  bool Movie(u32 owner, u32 movie);
  bool Character(u32 index, u32 rec);
  bool Loops();

  const u8* m_m;
  u32 m_ms;
  const u8* m_c;
  u32 m_cs;
  const IvoxValidateScratch& m_s;
  char* m_why;
  u32 m_whySize;
  IvoxPlanWriter m_plan;
  // A 4-aligned pointer word of a stream, for resolve.
  void Pointer(u32 off) { m_plan.Put(off | IvoxPlan_Pointer); }
  // Two bits for each image byte, rounded up to whole 64-bit words: 100 bytes need 4 words, so 32
  // bytes.
  u32 MapBytes() const { return (m_ms + 31) / 32 * 8; }
  void* m_block = nullptr;  // the map's scratch, which need not be 8-aligned
  u64* m_map = nullptr;
  u8* m_kinds = nullptr;  // per character: type, or 0xFF for an import slot
  u32 m_count = 0, m_table = 0, m_root = 0, m_items = 0, m_numConstants = 0;
  ScratchVec<Branch> m_branches;
  ScratchVec<Edge> m_edges;
  ScratchVec<u32> m_ops;  // opcode offsets of the stream being walked
  u32 m_textsSeen[64] = {};  // constant-table text offsets + 1
};

// Returns false so that a check can report and leave in one expression. A later call replaces the
// message, which lets a caller name the place more exactly. With no room for a message none is
// written.
bool Validator::Fail(const char* format, ...) {
  if (m_whySize) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_why, m_whySize, format, args);
    va_end(args);
  }
  return false;
}

// how 3 claims a text: shared bytes that become text bytes.
__attribute__((always_inline)) inline bool Validator::Claim(u32 off, u64 size, u8 how, const char* what, bool aligned) {
  if (off & 3 && how == kOwned && aligned) return Fail("%s at 0x%x is not aligned", what, off);
  // The sum is formed in 64 bits, so an offset near the top of the 32-bit range cannot wrap round
  // and pass.
  if (u64(off) + size > m_ms) return Fail("%s at 0x%x (%llu bytes) past the block", what, off, (unsigned long long)size);
  if (size == 0) return true;
  // At most 64 bytes counted from a multiple of 4, so the claim fits in two 8-byte words read from
  // that point.
  if (how == kOwned && size + (off & 3) <= 64) {
    // Read as bytes, the map puts byte off at bit 2 * (off & 3) of map byte
    // off / 4: one or two unaligned words hold the claim wherever it starts.
    // An overlap leaves the map alone and takes the path below, which names it.
    u8* const p = reinterpret_cast<u8*>(m_map) + (off >> 2);
    // For offset 6 and size 4, p is map byte 1, sh is 4 and bits is 12. The mask then covers bits
    // 4 to 11, two for each of the four bytes.
    const u32 sh = 2 * (off & 3), bits = 2 * u32(size) + sh;
    u64 w0;
    std::memcpy(&w0, p, 8);
    if (bits <= 64) {
      const u64 mask = (~0ull >> (64 - bits)) & (~0ull << sh);
      // Owned bytes may not meet a claim of any kind, so shared and text bits block them as well.
      if (!(w0 & mask)) {
        w0 |= mask & kHigh;
        std::memcpy(p, &w0, 8);
        return true;
      }
    } else {
      u64 w1;
      std::memcpy(&w1, p + 8, 8);
      const u64 m0 = ~0ull << sh, m1 = ~0ull >> (128 - bits);
      // Both words are tested before either is written, so an overlap in the second leaves the
      // first unchanged.
      if (!((w0 & m0) | (w1 & m1))) {
        w0 |= m0 & kHigh;
        w1 |= m1 & kHigh;
        std::memcpy(p, &w0, 8);
        std::memcpy(p + 8, &w1, 8);
        return true;
      }
    }
  }
  const u64 last = u64(off) + size - 1;
  // The bits from off on in its word, and up to last in its.
  const u64 lo = ~0ull << (2 * (off & 31)), hi = ~0ull >> (62 - 2 * (last & 31));
  u64* const map = m_map;
  const u64 a = off >> 5, b = last >> 5;
  if (how == kOwned) {
    if (a == b) {
      const u64 mask = lo & hi, w = map[a];
      if (w & mask) return Fail("%s at 0x%x overlaps another record", what, off);
      map[a] = w | (mask & kHigh);
      return true;
    }
    // The middle words are covered completely, so any bit set in one of them is an overlap.
    bool taken = map[a] & lo;
    for (u64 i = a + 1; i < b; ++i) taken |= map[i] != 0;
    if (!taken && !(map[b] & hi)) {
      map[a] |= lo & kHigh;
      for (u64 i = a + 1; i < b; ++i) map[i] = kHigh;
      map[b] |= hi & kHigh;
      return true;
    }
    // Word by word up to the overlap: the words before it stay claimed, as
    // the stream's overlap report expects.
  }
  for (u64 i = a; i <= b; ++i) {
    const u64 mask = (i == a ? lo : ~0ull) & (i == b ? hi : ~0ull);
    const u64 w = map[i];
    if (how == kOwned) {
      if (w & mask) return Fail("%s at 0x%x overlaps another record", what, off);
      map[i] = w | (mask & kHigh);
      continue;
    }
    // Shifting left puts each shared bit over its owned bit. What remains is the pair 10, owned
    // bytes; a text byte, 11, drops out. Shared data may therefore lie over other shared data and
    // over texts, but not over owned records.
    if (w & kHigh & ~(w << 1) & mask) return Fail("%s at 0x%x overlaps another record", what, off);
    // A shared claim adds the low bit, so a byte already marked as text keeps its mark. A text
    // claim sets both bits.
    map[i] = w | (how == kShared ? mask & kLow : mask);
  }
  return true;
}

inline bool Validator::Text(u32 off, const char* what, bool zeroOk) {
  // Offset 0 goes to NewText, because there it means a missing text and the caller decides whether
  // that is allowed.
  if (off && off < m_ms && ((m_map[off >> 5] >> (2 * (off & 31))) & 3) == 3) return true;
  return NewText(off, what, zeroOk);
}

bool Validator::NewText(u32 off, const char* what, bool zeroOk) {
  if (off == 0) return zeroOk || Fail("%s missing", what);
  if (off >= m_ms) return Fail("%s at 0x%x past the block", what, off);
  // Most texts are short names: a plain loop before the library's.
  const u8* p = m_m + off;
  const u32 left = m_ms - off;
  u32 len = 0;
  while (len < left && len < 32 && p[len]) ++len;
  // The short loop stopped without a NUL, either at the end of the block or after 32 bytes, so
  // memchr searches the whole rest. The first test also keeps p[len] inside the block.
  if (len == left || (len == 32 && p[len])) {
    const void* nul = std::memchr(p, 0, left);
    if (!nul) return Fail("%s at 0x%x has no NUL", what, off);
    len = u32(static_cast<const u8*>(nul) - p);
  }
  // The NUL is part of the claim, so an owned record cannot lie over it and cut the text open.
  return Claim(off, u64(len) + 1, 3, what);
}

__attribute__((always_inline)) inline bool Validator::Table(u32 ptr, u64 n, u32 size, u8 how, const char* what) {
  // An empty table is not read, so its pointer need not be aligned or free, but it may not point
  // past the block.
  if (n == 0) return ptr == 0 || ptr <= m_ms || Fail("%s at 0x%x past the block", what, ptr);
  if (ptr == 0) return Fail("%s missing", what);
  // An item takes at least one byte, so a larger count cannot fit. The test also keeps the product
  // below small enough for 64 bits.
  if (n > m_ms) return Fail("%s: count %llu past the block", what, (unsigned long long)n);
  return Claim(ptr, n * size, how, what);
}

inline bool Validator::CharIndex(u32 index, const char* what) {
  if (index >= m_count) return Fail("%s: character index %u out of range (%u characters)", what, index, m_count);
  return true;
}

bool Validator::LocalOfType(u32 index, u32 type, const char* what) {
  if (!CharIndex(index, what)) return false;
  // An import slot is marked 0xFF and so does not pass as a local shape, font or sound.
  if (m_kinds[index] != type) return Fail("%s: character %u is no %s", what, index,
                                          type == kShape ? "shape" : type == kFont ? "font" : "sound");
  return true;
}

// Out of line: the push-item loop answers the common kinds itself.
__attribute__((noinline)) bool Validator::Constant(u32 index) {
  if (index >= m_numConstants) return Fail("constant index %u out of range (%u constants)", index, m_numConstants);
  const u8* item = m_c + m_items + index * kConstItemSize;
  const u32 kind = W(item), value = W(item + 4);
  // Kinds 3 and 5 to 8 carry their value in the word.
  if ((1u << (kind & 31)) & 0x1E8u && kind < 32) return true;
  if (kind == 1) {
    // Items share their texts: a small memory of texts already found whole.
    u32& seen = m_textsSeen[(value >> 2) & 63];
    if (seen == value + 1) return true;
    if (value >= m_cs) return Fail("constant %u: text at 0x%x past the table", index, value);
    if (!std::memchr(m_c + value, 0, m_cs - value)) return Fail("constant %u: text without NUL", index);
    seen = value + 1;
    return true;
  }
  if (kind == 4) return value <= 3 || Fail("constant %u: register %u", index, value);
  return Fail("constant %u: kind %u", index, kind);
}

// One stream: every opcode known, every operand inside the block, branches
// and With blocks onto opcodes of the same stream (or function body). The
// stream's bytes, opcodes to its End, are claimed in one piece afterwards:
// they lie back to back, so that is the same claim as byte by byte.
bool Validator::Stream(u32 ptr, const char* what) {
  if (ptr == 0) return Fail("%s: no stream", what);
  if (ptr >= m_ms) return Fail("%s: stream at 0x%x past the block", what, ptr);
  struct Body {
    u32 start, end;
  };
  Body bodies[64];
  int depth = 0;
  m_branches.clear();
  // Opcode offsets, kept in locals while the walk runs.
  m_ops.clear();
  u32* ops = m_ops.data();
  u32 nOps = 0, opsCap = m_ops.capacity();
  const u8* const m = m_m;
  const u32 ms = m_ms;
  u32 pc = ptr;
  // Below limit no test but this one is due: the block, the innermost
  // function body and the room for opcode offsets (an opcode takes a byte at
  // least) all end at or past it.
  u32 limit = 0;
  for (;;) {
    if (pc >= limit) {
      if (depth > 0) {
        while (depth > 0 && pc == bodies[depth - 1].end) --depth;
        // Bodies that end exactly here are already closed, and several may end at one point. Being
        // past an end means that the last operand of the body crossed it.
        if (depth > 0 && pc > bodies[depth - 1].end)
          return Fail("%s: function body at 0x%x ends inside an operand", what, bodies[depth - 1].start);
      }
      if (pc >= ms) return Fail("%s: stream runs past the block", what);
      if (nOps == opsCap) {
        // grow keeps the counted items, and the offsets were written through the local pointer, so
        // the count must be brought up to date first. The local pointer must then be fetched
        // again.
        m_ops.resize(nOps);
        m_ops.grow();
        ops = m_ops.data();
        opsCap = m_ops.capacity();
      }
      const u32 room = opsCap - nOps;
      // The room for offsets serves as a byte distance, because that many bytes hold at most that
      // many opcodes.
      limit = room < ms - pc ? pc + room : ms;
      if (depth > 0 && bodies[depth - 1].end < limit) limit = bodies[depth - 1].end;
    }
    const u8 op = m[pc];
    const u8 kind = kIvoxOperandOf[op];
    if (kind == IvoxOperand_None) {
      ops[nOps++] = pc;
      if (op == 0) {
        // Opcode 0 ends the whole stream, so it may not come while a function body is open.
        if (depth > 0) return Fail("%s: function body at 0x%x runs past its stream", what, bodies[depth - 1].start);
        break;
      }
      ++pc;
      continue;
    }
    if (kind == kIvoxNoOpcode) return Fail("%s: opcode 0x%02x at 0x%x", what, op, pc);
    ops[nOps++] = pc;
    const bool aligned = IvoxOperandAligned(IvoxOperand(kind));
    // An aligned operand starts at the next multiple of 4 after the opcode: offsets 4 to 7 lead to
    // 8, and 8 leads to 12.
    const u32 start = aligned ? (pc + 4) & ~3u : pc + 1;
    const u32 end = start + IvoxOperandSize(IvoxOperand(kind));
    // The operand words are read below, so this test must come first.
    if (end > ms) return Fail("%s: operand of 0x%02x at 0x%x past the block", what, op, pc);
    const u8* o = m + start;
    switch (kind) {
      case IvoxOperand_S32:
        if (op == 0x87 && W(o) > 3) return Fail("%s: register %u at 0x%x", what, W(o), pc);
        break;
      case IvoxOperand_Branch: {
        // Inside a function body a branch must stay within that body; outside, it may reach the
        // whole stream.
        const u32 low = depth ? bodies[depth - 1].start : ptr, high = depth ? bodies[depth - 1].end : 0;
        // The distance counts from the end of the operand, and unsigned wrapping serves backward
        // branches: end 0x20 and distance -0x10 give 0x10.
        m_branches.push({pc, u32(end + s32(W(o))), low, high});
        break;
      }
      case IvoxOperand_BlockEnd:
        // Unlike a branch, the operand is an offset in the image, which is why it goes into the
        // plan as a pointer. It may not lead backwards.
        if (W(o) < end) return Fail("%s: With at 0x%x ends before itself", what, pc);
        m_branches.push({pc, W(o), end, depth ? bodies[depth - 1].end : 0});
        Pointer(start);
        break;
      case IvoxOperand_Text:
        if (!Text(W(o), what)) return false;
        Pointer(start);
        break;
      case IvoxOperand_Text2:
        if (!Text(W(o), what) || !Text(W(o + 4), what)) return false;
        Pointer(start);
        Pointer(start + 4);
        break;
      case IvoxOperand_Items: {
        const u32 n = W(o), items = W(o + 4);
        if (!Table(items, n, 4, kOwned, "push items")) return false;
        m_plan.Put(start | IvoxPlan_Items);
        const u8* item = m + items;
        const u8* const table = m_c + m_items;
        const u32 nConstants = m_numConstants;
        u32 counter = m_counter;
        bool inOrder = true;
        for (u32 i = 0; i < n; ++i) {
          const u32 index = W(item + 4 * i);
          // The indices must continue from the previous list, even across streams. Lists 0, 1 and
          // then 2 keep the image canonical; 0 followed by 2 does not. The counter steps for every
          // item, matching or not.
          inOrder &= index == counter++;
          if (index < nConstants) {
            // Kinds 3 and 5 to 8 carry their value in the word: nothing more
            // to see; a text found whole before and registers 0 to 3 are sound.
            const u8* c = table + index * kConstItemSize;
            const u32 kind = W(c);
            if (kind < 32 && ((0x1E8u >> kind) & 1)) continue;
            if (kind == 1 && m_textsSeen[(W(c + 4) >> 2) & 63] == W(c + 4) + 1) continue;
            if (kind == 4 && W(c + 4) <= 3) continue;
          }
          if (!Constant(index)) return false;
        }
        m_counter = counter;
        if (!inOrder) m_canonical = false;
        break;
      }
      case IvoxOperand_Function: {
        const u32 params = W(o + 8), n = W(o + 4), len = W(o + 12);
        if (!Text(W(o), "function name", false)) return false;
        // The list is claimed before its names are read, which puts every word read below inside
        // the block.
        if (!Table(params, n, 4, kOwned, "parameter list")) return false;
        Pointer(start);
        Pointer(start + 8);
        for (u32 i = 0; i < n; ++i) {
          if (!Text(At(params + 4 * i), "parameter name", false)) return false;
          Pointer(params + 4 * i);
        }
        if (u64(end) + len > ms) return Fail("%s: function body at 0x%x past the block", what, end);
        if (W(o + 16) != kIvoxStoredDictCount || W(o + 20) != kIvoxStoredDict) m_canonical = false;
        // A nested body must end within the body around it, so the innermost end is the nearest
        // one and the stack can close bodies in order.
        if (depth > 0 && end + len > bodies[depth - 1].end)
          return Fail("%s: function body at 0x%x runs past its stream", what, end);
        if (depth == 64) return Fail("%s: functions nested too deep", what);
        // The walk goes on behind the operand, so the body's opcodes are read by this same loop.
        // An empty body has nothing to read and is not opened.
        if (len) {
          bodies[depth++] = {end, end + len};
          limit = 0;  // the body's end is the new limit
        }
        break;
      }
      default: break;
    }
    pc = end;
  }
  const u32 endOfStream = pc;
  m_ops.resize(nOps);
  // The size includes the End opcode. Streams may start at any byte, so the alignment test is
  // switched off.
  if (!Claim(ptr, u64(endOfStream) + 1 - ptr, kOwned, what, false)) return Overlap(what, endOfStream);
  // Targets lie inside the stream, whose opcodes ops holds in order.
  for (u32 i = 0; i < m_branches.size(); ++i) {
    const Branch& b = m_branches[i];
    // Now that the end is known, it replaces the 0 kept for branches outside function bodies.
    const u32 high = b.high ? b.high : endOfStream;
    if (b.target < b.low || b.target > high) return Fail("%s: branch at 0x%x out of its stream", what, b.at);
    u32 lo = 0, hi = nOps;
    // Finds the first opcode at or after the target. With opcodes at 16, 17 and 24, target 17
    // matches, while 20 finds 24 and is refused as the inside of an operand.
    while (lo < hi) {
      const u32 mid = (lo + hi) / 2;
      if (ops[mid] < b.target) lo = mid + 1; else hi = mid;
    }
    if (lo == nOps || ops[lo] != b.target) return Fail("%s: branch at 0x%x into an operand", what, b.at);
  }
  // Closes this stream's entries in the plan, and is written once its branches have passed.
  m_plan.Put(IvoxPlan_StreamEnd);
  return true;
}

// Names the first opcode or operand of the stream just walked (m_ops) that
// overlaps another record, as a claim opcode by opcode would.
bool Validator::Overlap(const char* what, u32 endOfStream) {
  auto taken = [&](u32 at) { return (m_map[at >> 5] >> (2 * (at & 31))) & 3; };
  for (u32 i = 0; i < m_ops.size(); ++i) {
    const u32 pc = m_ops[i], next = i + 1 < m_ops.size() ? m_ops[i + 1] : endOfStream + 1;
    if (taken(pc)) return Fail("%s: opcode at 0x%x overlaps another record", what, pc);
    for (u32 at = pc + 1; at < next; ++at)
      if (taken(at)) return Fail("%s at 0x%x overlaps another record", what, pc + 1);
  }
  return false;  // the claim's own message stands
}

// Serves the root and the sprites alike. owner is the character index that the edges start from,
// and movie is the offset of the timeline's fields within the record.
bool Validator::Movie(u32 owner, u32 movie) {
  if (At(movie + kMovieLabels)) m_canonical = false;
  const u32 frames = At(movie + kMovieFrames), nFrames = At(movie + kMovieFrameCount);
  if (!Table(frames, nFrames, kFrameSize, kOwned, "frame list")) return false;
  u32 nLabels = 0;
  for (u32 f = 0; f < nFrames; ++f) {
    const u32 frame = frames + f * kFrameSize;
    const u32 nCtl = At(frame + kFrameControlCount), ctls = At(frame + kFrameControls);
    if (!Table(ctls, nCtl, 4, kOwned, "control list")) return false;
    for (u32 k = 0; k < nCtl; ++k) {
      const u32 ctl = At(ctls + 4 * k);
      // Four bytes are enough to read the type. The size follows from the type, and the whole
      // control is then claimed before its other fields are read.
      if (ctl == 0 || u64(ctl) + 4 > m_ms || (ctl & 3)) return Fail("frame %u: control at 0x%x past the block", f, ctl);
      const u32 type = At(ctl);
      const u32 size = ControlSize(type);
      if (!size) return Fail("frame %u: control type %u", f, type);
      if (!Claim(ctl, size, kOwned, "frame control")) return false;
      switch (type) {
        case kCtlAction:
          if (!Stream(At(ctl + kCtlStream), "frame actions")) return false;
          break;
        case kCtlLabel:
          if (!Text(At(ctl + kCtlStream), "frame label", false)) return false;
          ++nLabels;
          break;
        case kCtlPlace: {
          const u32 flags = At(ctl + kPlaceFlags), depth = At(ctl + kPlaceDepth);
          // The depth is compared unsigned, so a negative one is refused as a very large number.
          if (depth >= kMaxTimelineDepth) return Fail("frame %u: timeline depth %d", f, s32(depth));
          // The character word counts when this flag is set; otherwise it is neither checked nor
          // made an edge.
          if (flags & kPlaceHasChar) {
            const u32 c = At(ctl + kPlaceChar);
            if (!CharIndex(c, "place")) return false;
            m_edges.push({owner, c});
          }
          if (!Text(At(ctl + kPlaceName), "instance name")) return false;
          if (const u32 clip = At(ctl + kPlaceClipActions)) {
            if (!Claim(clip, 8, kOwned, "clip actions")) return false;
            const u32 n = At(clip + kClipCount), entries = At(clip + kClipEntries);
            if (!Table(entries, n, kClipEntrySize, kOwned, "clip actions")) return false;
            for (u32 i = 0; i < n; ++i) {
              if (!Stream(At(entries + i * kClipEntrySize + kClipEntryStream), "clip actions")) return false;
            }
          }
          break;
        }
        case kCtlRemove:
          if (At(ctl + kRemoveDepth) >= kMaxTimelineDepth)
            return Fail("frame %u: timeline depth %d", f, s32(At(ctl + kRemoveDepth)));
          break;
        case kCtlSound:
          if (!CharIndex(At(ctl + kSoundChar), "start sound")) return false;
          break;
        case kCtlInitActions:
          // 0xFFFFFFFF means that no sprite is named, so the range test is skipped for it.
          if (At(ctl + kInitSprite) != 0xFFFFFFFFu && !CharIndex(At(ctl + kInitSprite), "initialisation actions"))
            return false;
          if (!Stream(At(ctl + kInitStream), "initialisation actions")) return false;
          break;
        default: break;
      }
    }
  }
  // The plan adds up the label table room of the timelines, so the total is known before the
  // tables are built. A timeline without labels adds nothing.
  if (nLabels) m_plan.AddLabelSlots(IvoxLabelTableCapacity(nLabels));
  return true;
}

bool Validator::Character(u32 index, u32 rec) {
  const u8 kind = m_kinds[index];
  if (kind == kSprite) return Movie(index, rec + kMovie);
  if (kind != kEditText && kind != kFont && kind != kButton && kind != kMorph && kind != kStaticText) return true;
  // The name in messages, without a printf per character.
  char what[24] = "character ";
  {
    // The digits come out last first and are turned round below: 42 gives '2', '4' and then
    // "character 42". A 32-bit index has at most 10 digits, which fits both arrays.
    char digits[12];
    int n = 0;
    u32 v = index;
    do digits[n++] = char('0' + v % 10); while ((v /= 10) && n < 11);
    for (int k = 0; k < n; ++k) what[10 + k] = digits[n - 1 - k];
    what[10 + n] = 0;
  }
  switch (kind) {
    case kEditText: {
      const u32 font = At(rec + kTextFont);
      if (font != 0xFFFFFFFFu && !LocalOfType(font, kFont, what)) return false;
      return Text(At(rec + kTextInitial), what) && Text(At(rec + kTextVariable), what);
    }
    case kFont: {
      const u32 n = At(rec + kFontGlyphCount), glyphs = At(rec + kFontGlyphs);
      if (!Text(At(rec + kFontName), what) || !Table(glyphs, n, 4, kOwned, what)) return false;
      // The glyphs of a font must be shapes of this same image; an imported character does not
      // pass.
      for (u32 i = 0; i < n; ++i)
        if (!LocalOfType(At(glyphs + 4 * i), kShape, what)) return false;
      return true;
    }
    case kButton: {
      const u32 nTri = At(rec + kButtonTriCount), nVert = At(rec + kButtonVertCount);
      const u32 tris = At(rec + kButtonTris);
      if (!Table(At(rec + kButtonVerts), nVert, 8, kShared, what) || !Table(tris, nTri, 6, kShared, what))
        return false;
      // Vertex numbers are signed 16-bit values, three to a triangle. Widening a negative one and
      // comparing it unsigned makes it too large, so one test covers both ends.
      for (u32 i = 0; i < nTri * 3; ++i)
        if (u32(s32(s16(plat::be16(m_m + tris + 2 * i)))) >= nVert)
          return Fail("%s: hit triangle vertex out of range", what);
      const u32 nRec = At(rec + kButtonRecordCount), recs = At(rec + kButtonRecords);
      if (!Table(recs, nRec, kButtonRecordSize, kOwned, what)) return false;
      for (u32 i = 0; i < nRec; ++i) {
        const u32 c = At(recs + i * kButtonRecordSize + kButtonRecordChar);
        if (!CharIndex(c, what)) return false;
        m_edges.push({index, c});
      }
      const u32 nAct = At(rec + kButtonActionCount), acts = At(rec + kButtonActions);
      if (!Table(acts, nAct, kButtonActionSize, kOwned, what)) return false;
      for (u32 i = 0; i < nAct; ++i) {
        if (!Stream(At(acts + i * kButtonActionSize + kButtonActionStream), "button actions")) return false;
      }
      if (const u32 sounds = At(rec + kButtonSounds)) {
        if (!Claim(sounds, 16, kOwned, what)) return false;
        for (u32 i = 0; i < kButtonSoundSlots; ++i) {
          const u32 s = At(sounds + 4 * i);
          // 0 means no sound in the slot. An imported character is accepted because its type is
          // not known here.
          if (s && !(CharIndex(s, what) && (m_kinds[s] == 0xFF || LocalOfType(s, kSound, what)))) return false;
        }
      }
      return true;
    }
    case kMorph:
      return LocalOfType(At(rec + kMorphStart), kShape, what) && LocalOfType(At(rec + kMorphEnd), kShape, what);
    case kStaticText: {
      const u32 n = At(rec + kStaticRecordCount), recs = At(rec + kStaticRecords);
      if (!Table(recs, n, kStaticRecordSize, kOwned, what)) return false;
      for (u32 i = 0; i < n; ++i) {
        const u32 r = recs + i * kStaticRecordSize;
        const u32 font = At(r + kStaticRecFont);
        if (!CharIndex(font, what)) return false;
        // The font must be local, since its glyph count is read from its record below. Run has
        // claimed that record already.
        if (m_kinds[font] != kFont) return Fail("%s: static-text font %u is no font", what, font);
        const u32 fontRec = At(m_table + 4 * font);
        const u32 nGlyphs = At(fontRec + kFontGlyphCount);
        const u32 g = At(r + kStaticRecGlyphCount), entries = At(r + kStaticRecGlyphs);
        if (!Table(entries, g, 4, kShared, what)) return false;
        for (u32 k = 0; k < g; ++k) {
          // An entry takes 4 bytes and its first two hold the glyph number, which must lie below
          // the font's glyph count.
          const s32 glyph = s16(plat::be16(m_m + entries + 4 * k));
          if (glyph < 0 || u32(glyph) >= nGlyphs) return Fail("%s: glyph %d past its font", what, glyph);
        }
      }
      return true;
    }
    default: return true;
  }
}

// Depth-first over buttons and timelines: a cycle, or nesting past the clip
// stack, is refused.
bool Validator::Loops() {
  const u32 n = m_count, e = m_edges.size();
  if (!e) return true;
  // One block serves five arrays: the starts, the targets, a cursor and a height for each
  // character, and a state byte. The bytes come last so that the 32-bit arrays stay aligned.
  const u32 bytes = (n + 1) * 4 + e * 4 + n * 4 * 2 + n;
  u8* block = static_cast<u8*>(m_s.alloc(bytes));
  std::memset(block, 0, bytes);
  u32* start = reinterpret_cast<u32*>(block);
  u32* to = start + n + 1;
  u32* cursor = to + e;
  u32* height = cursor + n;
  u8* state = reinterpret_cast<u8*>(height + n);
  // Sorts the edges by source: count, add up, then fill. For four characters and the edges 0 to 2,
  // 0 to 3 and 2 to 3, start becomes 0, 2, 2, 3, 3 and to becomes 2, 3, 3.
  for (u32 i = 0; i < e; ++i) ++start[m_edges[i].from + 1];
  for (u32 i = 0; i < n; ++i) start[i + 1] += start[i];
  for (u32 i = 0; i < n; ++i) cursor[i] = start[i];
  for (u32 i = 0; i < e; ++i) to[cursor[m_edges[i].from]++] = m_edges[i].to;
  // Filling moved the cursors to the end of their runs, so they go back to the start for the walk.
  for (u32 i = 0; i < n; ++i) cursor[i] = start[i];
  bool ok = true;
  ScratchVec<u32> stack(m_s);
  // State 0 is not seen, 1 is on the present path and 2 is finished. The path is kept in an array,
  // so deep nesting in an image does not use up the call stack.
  for (u32 s = 0; s < n && ok; ++s) {
    if (state[s]) continue;
    stack.push(s);
    state[s] = 1;
    while (stack.size() && ok) {
      const u32 v = stack[stack.size() - 1];
      if (cursor[v] < start[v + 1]) {
        const u32 w = to[cursor[v]++];
        // Reaching a character on the present path closes a cycle. A finished one may be reached
        // again from elsewhere, and then its known height is used.
        if (state[w] == 1) {
          ok = Fail("character %u holds or places itself", w);
        } else if (state[w] == 0) {
          state[w] = 1;
          stack.push(w);
        } else if (height[w] + 1 > height[v]) {
          height[v] = height[w] + 1;
        }
      } else {
        state[v] = 2;
        stack.pop();
        // A character's height is its longest chain of held characters: a sprite that holds
        // nothing has 0, a button holding it 1, and a root placing that button 2.
        if (height[v] >= u32(kIvoxMaxTimelineNesting)) ok = Fail("characters nest deeper than %d", kIvoxMaxTimelineNesting);
        if (stack.size()) {
          u32& up = height[stack[stack.size() - 1]];
          if (height[v] + 1 > up) up = height[v] + 1;
        }
      }
    }
    stack.clear();
  }
  m_s.free(block, bytes);
  return ok;
}

bool Validator::Run() {
  if (!m_m || !m_c) return Fail("no image");
  if (m_cs < kConstHeaderSize) return Fail("constant table of %u bytes", m_cs);
  m_root = W(m_c + kConstRoot);
  m_items = W(m_c + kConstItems);
  // Items must lie behind the header and start on a 4-byte boundary; the item count below is the
  // whole items that fit in the rest.
  if (m_items < kConstHeaderSize || m_items > m_cs || (m_items & 3))
    return Fail("constant items at 0x%x outside the table", m_items);
  m_numConstants = (m_cs - m_items) / kConstItemSize;
  if ((m_root & 3) || u64(m_root) + RecordSize(kAnimation) > m_ms || m_root == 0)
    return Fail("root record at 0x%x past the block", m_root);
  if (W(m_m + m_root) != kAnimation) return Fail("root record of type %u", W(m_m + m_root));
  if (W(m_m + m_root + kRootFrameMs) == 0) return Fail("frame duration 0");
  if (W(m_m + m_root + kRootCounter) != 0) m_canonical = false;
  m_count = W(m_m + m_root + kRootCharCount);
  m_table = W(m_m + m_root + kRootCharTable);
  // Each character needs a 4-byte table entry, so a larger count cannot fit. This also limits the
  // allocation of m_kinds before the table itself is checked.
  if (m_count == 0 || m_count > m_ms / 4) return Fail("character count %u", m_count);
  // 16 bytes more for the unaligned words of claims near the end.
  m_block = m_s.alloc(MapBytes() + 24);
  // Rounding up can use 7 of the 24 extra bytes. The 16 cleared after the map let a short claim at
  // the very end read its two words.
  m_map = reinterpret_cast<u64*>((reinterpret_cast<uintptr_t>(m_block) + 7) & ~uintptr_t(7));
  std::memset(m_map, 0, MapBytes() + 16);
  m_kinds = static_cast<u8*>(m_s.alloc(m_count));
  std::memset(m_kinds, 0, m_count);
  if (!Table(m_table, m_count, 4, kOwned, "character table")) return false;
  if (At(m_table) != m_root) return Fail("character 0 is not the root record");
  // Types and extents first, so references can be checked in any order.
  for (u32 i = 0; i < m_count; ++i) {
    const u32 rec = At(m_table + 4 * i);
    if (!rec) continue;
    if ((rec & 3) || u64(rec) + 8 > m_ms) return Fail("character %u: record at 0x%x past the block", i, rec);
    const u32 type = At(rec);
    if (!RecordSize(type)) return Fail("character %u: type %u", i, type);
    if (type == kAnimation && i != 0) return Fail("character %u: a second root record", i);
    // A record listed twice fails here on its second claim. The new message replaces the one from
    // Claim, because the character's index says more.
    if (!Claim(rec, RecordSize(type), kOwned, "record")) return Fail("character %u: record at 0x%x overlaps another record", i, rec);
    m_kinds[i] = u8(type);
    if (At(rec + kRoot) != kRootAfterUnresolve) m_canonical = false;
    if ((type == kShape && At(rec + kShapeHandle) != i) || ((type == kSound || type == kImage) && At(rec + kHandle) != i))
      m_canonical = false;
  }
  const u32 nImports = At(m_root + kRootImportCount), imports = At(m_root + kRootImports);
  if (!Table(imports, nImports, kImportSize, kOwned, "import table")) return false;
  for (u32 i = 0; i < nImports; ++i) {
    const u32 imp = imports + i * kImportSize;
    if (!Text(At(imp + kImportFile), "import file name", false) || !Text(At(imp + kImportName), "import name", false))
      return false;
    const u32 slot = At(imp + kImportIndex);
    // Slot 0 is the root record, so an import may not take it.
    if (slot == 0 || slot >= m_count) return Fail("import slot %u out of range (%u characters)", slot, m_count);
    if (At(m_table + 4 * slot)) return Fail("import slot %u holds a character", slot);
    if (At(imp + kImportRef)) return Fail("import %u: file reference not 0", i);
    // Set before exports, timelines and characters are followed, because their checks look at the
    // kinds.
    m_kinds[slot] = 0xFF;
  }
  const u32 nExports = At(m_root + kRootExportCount), exports = At(m_root + kRootExports);
  if (!Table(exports, nExports, kExportSize, kOwned, "export table")) return false;
  for (u32 i = 0; i < nExports; ++i) {
    if (!Text(At(exports + i * kExportSize + kExportName), "export name", false)) return false;
    if (!CharIndex(At(exports + i * kExportSize + kExportIndex), "export")) return false;
  }
  if (!Movie(0, m_root + kMovie)) return false;
  // Starts at 1 because the root's timeline was checked just above. Empty and import slots have no
  // record to follow.
  for (u32 i = 1; i < m_count; ++i) {
    if (m_kinds[i] == 0 || m_kinds[i] == 0xFF) continue;
    if (!Character(i, At(m_table + 4 * i))) return false;
  }
  // Needs the edges of every timeline and button, so it must stay last.
  return Loops();
}

}  // namespace

bool IvoxValidateImage(const u8* movie, u32 movieSize, const u8* constants, u32 constantSize,
                       const IvoxValidateScratch& scratch, char* why, u32 whySize, bool* canonical,
                       IvoxLoadPlan* plan) {
  if (whySize) why[0] = 0;
  IvoxLoadPlan own(scratch);
  // The validator writes a plan in any case; without one from the caller it fills a local one.
  IvoxLoadPlan& out = plan ? *plan : own;
  bool ok;
  {
    // The inner block ends the validator, and with it the plan writer, before the plan is used. If
    // Clear ran first, the writer would afterwards compute its count from a block that is gone.
    Validator v(movie, movieSize, constants, constantSize, scratch, why, whySize, out);
    ok = v.Run();
    // An image that fails is reported as not canonical, whatever the checks had found up to then.
    if (canonical) *canonical = ok && v.m_canonical;
  }
  if (!ok) out.Clear();
  return ok;
}
