// KMV video codec.
//
// [SECTION] tables
// [SECTION] bitstream
// [SECTION] blocks and macroblocks
// [SECTION] codec
#include "Source/Common/MovieRcmp/kmv.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/byteorder.h"

namespace RCMP {

// ---------------------------------------------------------------------------
// [SECTION] tables
// ---------------------------------------------------------------------------
const u8 quanttbl[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// The usual zigzag scan, transposed: 8 x column + row.
const u8 zigzag[64] = {0,  8,  1,  2,  9,  16, 24, 17, 10, 3,  4,  11, 18, 25, 32, 40,
                       33, 26, 19, 12, 5,  6,  13, 20, 27, 34, 41, 48, 56, 49, 42, 35,
                       28, 21, 14, 7,  15, 22, 29, 36, 43, 50, 57, 58, 51, 44, 37, 30,
                       23, 31, 38, 45, 52, 59, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};

namespace {

// Each row is written as length, code, run, level, and the macro reorders it to KMV_CODE's fields.
// The code leaves out the sign bit, so 0b011 with length 3 takes four bits in the stream.
#define C(len, bits, run, level) {len, run, level, bits}
// These are prefix codes, and none begins with 10 or 000001: Tables gives those patterns to end of
// block and escape, so a new row must not start with either.
const KMV_CODE kCodes[] = {
    C(2, 0b11, 0, 1), C(3, 0b011, 1, 1), C(4, 0b0100, 0, 2), C(4, 0b0101, 2, 1),
    C(5, 0b00101, 0, 3), C(5, 0b00111, 3, 1), C(5, 0b00110, 4, 1), C(6, 0b000110, 1, 2),
    C(6, 0b000111, 5, 1), C(6, 0b000101, 6, 1), C(6, 0b000100, 7, 1), C(7, 0b0000110, 0, 4),
    C(7, 0b0000100, 2, 2), C(7, 0b0000111, 8, 1), C(7, 0b0000101, 9, 1),
    C(8, 0b00100110, 0, 5), C(8, 0b00100001, 0, 6), C(8, 0b00100101, 1, 3),
    C(8, 0b00100100, 3, 2), C(8, 0b00100111, 10, 1), C(8, 0b00100011, 11, 1),
    C(8, 0b00100010, 12, 1), C(8, 0b00100000, 13, 1),
    C(10, 0b0000001010, 0, 7), C(10, 0b0000001100, 1, 4), C(10, 0b0000001011, 2, 3),
    C(10, 0b0000001111, 4, 2), C(10, 0b0000001001, 5, 2), C(10, 0b0000001110, 14, 1),
    C(10, 0b0000001101, 15, 1), C(10, 0b0000001000, 16, 1),
    C(12, 0b000000011101, 0, 8), C(12, 0b000000011000, 0, 9), C(12, 0b000000010011, 0, 10),
    C(12, 0b000000010000, 0, 11), C(12, 0b000000011011, 1, 5), C(12, 0b000000010100, 2, 4),
    C(12, 0b000000011100, 3, 3), C(12, 0b000000010010, 4, 3), C(12, 0b000000011110, 6, 2),
    C(12, 0b000000010101, 7, 2), C(12, 0b000000010001, 8, 2), C(12, 0b000000011111, 17, 1),
    C(12, 0b000000011010, 18, 1), C(12, 0b000000011001, 19, 1), C(12, 0b000000010111, 20, 1),
    C(12, 0b000000010110, 21, 1),
    C(13, 0b0000000011010, 0, 12), C(13, 0b0000000011001, 0, 13), C(13, 0b0000000011000, 0, 14),
    C(13, 0b0000000010111, 0, 15), C(13, 0b0000000010110, 1, 6), C(13, 0b0000000010101, 1, 7),
    C(13, 0b0000000010100, 2, 5), C(13, 0b0000000010011, 3, 4), C(13, 0b0000000010010, 5, 3),
    C(13, 0b0000000010001, 9, 2), C(13, 0b0000000010000, 10, 2), C(13, 0b0000000011111, 22, 1),
    C(13, 0b0000000011110, 23, 1), C(13, 0b0000000011101, 24, 1), C(13, 0b0000000011100, 25, 1),
    C(13, 0b0000000011011, 26, 1),
    C(14, 0b00000000011111, 0, 16), C(14, 0b00000000011110, 0, 17), C(14, 0b00000000011101, 0, 18),
    C(14, 0b00000000011100, 0, 19), C(14, 0b00000000011011, 0, 20), C(14, 0b00000000011010, 0, 21),
    C(14, 0b00000000011001, 0, 22), C(14, 0b00000000011000, 0, 23), C(14, 0b00000000010111, 0, 24),
    C(14, 0b00000000010110, 0, 25), C(14, 0b00000000010101, 0, 26), C(14, 0b00000000010100, 0, 27),
    C(14, 0b00000000010011, 0, 28), C(14, 0b00000000010010, 0, 29), C(14, 0b00000000010001, 0, 30),
    C(14, 0b00000000010000, 0, 31),
    C(15, 0b000000000011000, 0, 32), C(15, 0b000000000010111, 0, 33), C(15, 0b000000000010110, 0, 34),
    C(15, 0b000000000010101, 0, 35), C(15, 0b000000000010100, 0, 36), C(15, 0b000000000010011, 0, 37),
    C(15, 0b000000000010010, 0, 38), C(15, 0b000000000010001, 0, 39), C(15, 0b000000000010000, 0, 40),
    C(15, 0b000000000011111, 1, 8), C(15, 0b000000000011110, 1, 9), C(15, 0b000000000011101, 1, 10),
    C(15, 0b000000000011100, 1, 11), C(15, 0b000000000011011, 1, 12), C(15, 0b000000000011010, 1, 13),
    C(15, 0b000000000011001, 1, 14),
    C(16, 0b0000000000010011, 1, 15), C(16, 0b0000000000010010, 1, 16), C(16, 0b0000000000010001, 1, 17),
    C(16, 0b0000000000010000, 1, 18), C(16, 0b0000000000010100, 6, 3), C(16, 0b0000000000011010, 11, 2),
    C(16, 0b0000000000011001, 12, 2), C(16, 0b0000000000011000, 13, 2), C(16, 0b0000000000010111, 14, 2),
    C(16, 0b0000000000010110, 15, 2), C(16, 0b0000000000010101, 16, 2), C(16, 0b0000000000011111, 27, 1),
    C(16, 0b0000000000011110, 28, 1), C(16, 0b0000000000011101, 29, 1), C(16, 0b0000000000011100, 30, 1),
    C(16, 0b0000000000011011, 31, 1),
};
#undef C
static_assert(sizeof(kCodes) / sizeof(kCodes[0]) == 111);

// kInvalid has to stay 0, because Tables marks every slot invalid by clearing the memory.
enum : u8 { kInvalid, kCode, kEob, kEscape, kAfter9, kAfter6 };
// One lookup slot. In the second-level tables len counts only the bits after the prefix that was
// already skipped, not the length of the whole code.
struct Vlc {
  s16 level;
  u8 run;
  u8 len;
  u8 kind;
};

// Two-step lookup for the variable-length codes, plus the transform scale factors. Nine peeked
// bits index first; codes too long for it continue in after9 or after6, each indexed by the eight
// bits following the skipped prefix.
struct Tables {
  Vlc first[512];
  Vlc after9[256];
  Vlc after6[256];
  s32 idctprescale[64];

  Tables() {
    std::memset(first, 0, sizeof first);
    std::memset(after9, 0, sizeof after9);
    std::memset(after6, 0, sizeof after6);
    // Nine zero bits lead to after9; six zeros followed by a non-zero group of three lead to
    // after6. With eight more bits, these reach the longest code, 16 bits plus sign.
    first[0].kind = kAfter9;
    for (u32 i = 1; i < 8; ++i) first[i].kind = kAfter6;
    for (u32 i = 8; i < 16; ++i) first[i] = {0, 0, 6, kEscape};
    for (u32 i = 256; i < 384; ++i) first[i] = {0, 0, 2, kEob};
    for (const KMV_CODE& c : kCodes) {
      for (u32 sign = 0; sign < 2; ++sign) {
        u32 len = c.length + 1u;
        u32 code = u32(c.code) << 1 | sign;
        Vlc v{s16(sign ? -c.level : c.level), c.run, 0, kCode};
        Vlc* table;
        u32 skip;
        if (len <= 9) {
          table = first, skip = 0;
          // Each slot whose leading bits equal the code gets the same entry, whatever follows.
          // Code 011 with sign 1 is 0111, shifted by 5 to 224, so slots 224 to 255 all hold run 1,
          // level -1, length 4.
          code <<= 9 - len;
          for (u32 f = 0; f < (1u << (9 - len)); ++f) table[code | f] = {v.level, v.run, u8(len), kCode};
          continue;
        }
        // The choice must match the prefixes set up above. Code 0000001010 with sign 0 has the top
        // nine bits 000000101, not zero, so it goes to after6; the remaining five bits, 10100,
        // shifted by 3 give slots 160 to 167.
        if ((code >> (len - 9)) == 0)
          table = after9, skip = 9;
        else
          table = after6, skip = 6;
        u32 rest = len - skip;
        u32 sub = (code & ((1u << rest) - 1)) << (8 - rest);
        for (u32 f = 0; f < (1u << (8 - rest)); ++f) table[sub | f] = {v.level, v.run, u8(rest), kCode};
      }
    }
    const double kPi = 3.14159265358979323846;
    double s[8];
    s[0] = 1.0;
    // Idct1 leaves input k with an extra gain of s[k]. Dividing by the row and column factors here
    // cancels it in advance, so the transform itself needs few multiplications. Entry 1, for
    // example, is 8192 / 1.38704, rounded to 5906.
    for (int k = 1; k < 8; ++k) s[k] = std::sqrt(2.0) * std::cos(k * kPi / 16.0);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) idctprescale[r * 8 + c] = s32(std::lround(8192.0 / (s[r] * s[c])));
    idctprescale[0] = 8192;
  }
};

// The tables are built on the first call and only read afterwards; the language makes that
// one-time construction thread-safe.
const Tables& GetTables() {
  static const Tables t;
  return t;
}

}  // namespace

const KMV_CODE* KMV_codes(size_t* count) {
  *count = sizeof(kCodes) / sizeof(kCodes[0]);
  return kCodes;
}

// A leading 0 means zero and takes one bit. Otherwise six bits are used: 100000 to 101111 give 1
// to 16, and 110000 to 111111 give -16 to -1, so the long form has no second zero. The caller must
// skip the count left in bits.
s32 KMV_decodedelta(u32 next6, u32* bits) {
  next6 &= 63;
  if (!(next6 & 32)) {
    *bits = 1;
    return 0;
  }
  *bits = 6;
  s32 b = s32(next6 & 15);
  return (next6 & 16) ? b - 16 : b + 1;
}

// Keeps the low nine bits as a signed number, clamps that to a signed byte and moves it to 0..255.
// 200 becomes 255, but 300 wraps to -212 and becomes 0, so this is not a plain clamp for values
// outside -256..255.
u8 KMV_clipbias(s32 v) {
  s32 w = v & 511;
  if (w >= 256) w -= 512;
  return u8(std::clamp(w, -128, 127) + 128);
}

// ---------------------------------------------------------------------------
// [SECTION] bitstream
// ---------------------------------------------------------------------------
namespace {

// Little-endian 16-bit words, most significant bit first; past the end of
// the chunk every bit reads 0.
struct BitReader {
  const u8* p;
  u32 size;
  u32 pos = 0;
  u64 buf = 0;
  // Counts the bits held at the top of buf, including the zeros supplied past the end of the data.
  // Fill keeps it at 49 or more.
  s32 valid = 0;

  BitReader(const u8* data, u32 n) : p(data), size(n) { Fill(); }
  u32 Word() {
    // Each byte is checked separately, so a chunk of odd size still delivers its last byte, with 0
    // as the high half.
    u32 lo = pos < size ? p[pos] : 0;
    u32 hi = pos + 1 < size ? p[pos + 1] : 0;
    if (pos < size) pos += 2;
    return lo | hi << 8;
  }
  void Fill() {
    while (valid <= 48) {
      buf |= u64(Word()) << (48 - valid);
      valid += 16;
    }
  }
  // n must be 1 to 32: a count of 0 would shift a 64-bit value by 64, which is undefined, and the
  // result holds 32 bits.
  u32 Peek(u32 n) const { return u32(buf >> (64 - n)); }
  void Skip(u32 n) {
    buf <<= n;
    valid -= s32(n);
    Fill();
  }
  u32 Read(u32 n) {
    u32 v = Peek(n);
    Skip(n);
    return v;
  }
  // Peeks the longest form but consumes only what was used, so a zero costs one bit.
  s32 Delta() {
    u32 bits;
    s32 d = KMV_decodedelta(Peek(6), &bits);
    Skip(bits);
    return d;
  }
};

// State shared by all blocks of one picture. The blocks have no start markers, so every one must
// consume exactly its own bits or all later ones are misread.
struct Picture {
  BitReader bits;
  s64 quant[64];
  bool intra;
};

// M(a, k) of the transform: 16.16 product, rounded.
inline s64 M(s64 a, s64 k) { return (a * k + 32768) >> 16; }

// One 8-point inverse transform in 16.16 fixed point, reading eight adjacent values and writing
// them step apart. It expects input already multiplied by idctprescale. When only x[0] is
// non-zero, all eight results equal x[0]; the shortcuts in IdctCompute and CodedBlock rely on
// that.
void Idct1(const s64* x, s64* out, size_t step) {
  s64 x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3], x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
  s64 b = M((x1 - x7) + (x5 - x3), 25080);
  s64 e = M(x2 - x6, 46341);
  s64 f = M((x1 + x7) - (x5 + x3), 46341);
  s64 s = x2 + x6 + e;
  s64 t0 = x0 + x4 + s, t3 = x0 + x4 - s, t1 = x0 - x4 + e, t2 = x0 - x4 - e;
  s64 g = M(x1 - x7, 85627) - b;
  s64 h = M(x5 - x3, 35468) + b;
  s64 o0 = (x5 + x3) + (x1 + x7) + g, o1 = g + f, o2 = f + h;
  // Outputs k and 7 - k are the sum and difference of the same even and odd parts.
  out[0 * step] = t0 + o0;
  out[7 * step] = t0 - o0;
  out[1 * step] = t1 + o1;
  out[6 * step] = t1 - o1;
  out[2 * step] = t2 + o2;
  out[5 * step] = t2 - o2;
  out[3 * step] = t3 + h;
  out[4 * step] = t3 - h;
}

// The first pass reads rows and writes columns, the second reads and writes rows, so the result
// comes out transposed. That is why zigzag stores its positions as 8 x column + row; changing one
// without the other would flip pictures about the diagonal.
void IdctCompute(const s64* coef, s64* out) {
  s64 tmp[64];
  for (int r = 0; r < 8; ++r) {
    const s64* x = coef + r * 8;
    if (!(x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7])) {
      for (int k = 0; k < 8; ++k) tmp[k * 8 + r] = x[0];
    } else {
      Idct1(x, tmp + r, 8);
    }
  }
  for (int r = 0; r < 8; ++r) Idct1(tmp + r * 8, out + r * 8, 1);
}

// ---------------------------------------------------------------------------
// [SECTION] blocks and macroblocks
// ---------------------------------------------------------------------------

// Coefficients of a coded block into coef; answers last position + 1.
u32 VlcDecode(Picture& pic, s64* coef) {
  const Tables& t = GetTables();
  BitReader& br = pic.bits;
  std::memset(coef, 0, 64 * sizeof(s64));
  // The first coefficient is a raw signed byte with no run or level code. Its factor is 65536, so
  // it becomes a 16.16 value directly.
  coef[0] = s64(s8(br.Read(8))) * pic.quant[0];
  u32 pos = 1;
  for (;;) {
    Vlc v = t.first[br.Peek(9)];
    s32 level, run;
    if (v.kind == kCode) {
      br.Skip(v.len);
    } else if (v.kind == kEob) {
      br.Skip(2);
      break;
    } else if (v.kind == kEscape) {
      // An escape carries a signed 10-bit level above a 6-bit run. The word 0xFFC3 splits into
      // 1023, read as -1, and run 3.
      br.Skip(6);
      u32 w = br.Read(16);
      s32 lv = s32(w >> 6);
      v.level = s16(lv >= 512 ? lv - 1024 : lv);
      v.run = u8(w & 63);
    } else if (v.kind == kAfter9 || v.kind == kAfter6) {
      br.Skip(v.kind == kAfter9 ? 9 : 6);
      v = (v.kind == kAfter9 ? t.after9 : t.after6)[br.Peek(8)];
      // Only twelve zero bits in a row end up here. Since reads past the end of the chunk give
      // zeros, a truncated chunk also stops here instead of looping.
      if (v.kind != kCode) break;  // no such code: a damaged block ends
      br.Skip(v.len);
    } else {
      break;
    }
    level = v.level;
    run = v.run;
    pos += u32(run);
    if (pos > 63) break;  // damaged: the block ends rather than run past it
    u32 at = zigzag[pos];
    coef[at] = s64(level) * pic.quant[at];
    // After position 63 this becomes 64 and the loop still goes on, because a full block is also
    // followed by its end code, which has to be consumed.
    ++pos;
  }
  return pos;
}

// Drops the 16 fraction bits, rounding down, and adds the bias of 128 through KMV_clipbias.
void OutBlock(const s64* v, u8* dst, u32 stride) {
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = KMV_clipbias(s32(v[r * 8 + c] >> 16));
}

void CodedBlock(Picture& pic, u8* dst, u32 stride) {
  s64 coef[64], out[64];
  u32 n = VlcDecode(pic, coef);
  // With the first coefficient alone the transform would give 64 equal values, so they are filled
  // in directly.
  if (n <= 1) {
    for (int i = 0; i < 64; ++i) out[i] = coef[0];
  } else {
    IdctCompute(coef, out);
  }
  OutBlock(out, dst, stride);
}

void CopiedBlock(Picture& pic, const u8* src, u32 srcStride, u8* dst, u32 stride) {
  // The brightness change is read for every copied block, even when it is zero, to keep the bit
  // stream in step. Doubling makes it an even number from -32 to 32.
  const s32 add = 2 * pic.bits.Delta();
  if (add == 0) {
    for (int r = 0; r < 8; ++r) std::memcpy(dst + r * stride, src + r * srcStride, 8);
    return;
  }
  // Within +-128 the biased value never wraps, so the clip is a plain clamp.
  if (add >= -128 && add <= 128) {
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) dst[r * stride + c] = u8(std::clamp(s32(src[r * srcStride + c]) + add, 0, 255));
    return;
  }
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) dst[r * stride + c] = KMV_clipbias(s32(src[r * srcStride + c]) + add - 128);
}

// A copy source clamped so the whole 8x8 block lies inside the plane.
const u8* Source(const u8* plane, u32 w, u32 h, s32 x, s32 y) {
  x = std::clamp(x, 0, s32(w) - 8);
  y = std::clamp(y, 0, s32(h) - 8);
  return plane + size_t(y) * w + size_t(x);
}

// Decodes a 16x16 area: four luma blocks, then one U and one V block. Intra pictures have no
// macroblock header. Otherwise 1 means all six are copied, 00 all coded without a vector, and 01
// is followed by a 6-bit mask; the vector follows the first and last forms, even if the mask is 0.
void DecodeMacroblock(Picture& pic, const KMV_PLANES& ref, const KMV_PLANES& out, u32 x, u32 y) {
  u32 copied = 0;
  s32 dx = 0, dy = 0;
  if (!pic.intra) {
    BitReader& br = pic.bits;
    bool vector = true;
    if (br.Peek(1)) {
      br.Skip(1);
      copied = 63;
    } else if (br.Peek(2) == 0) {
      br.Skip(2);
      vector = false;
    } else {
      br.Skip(2);
      copied = br.Read(6);
    }
    if (vector) {
      dx = br.Delta();
      dy = br.Delta();
    }
  }
  // The chroma planes have half the luma width and height.
  const u32 w = out.width, h = out.height, cw = w / 2, ch = h / 2;
  for (u32 k = 0; k < 4; ++k) {
    u32 bx = x + (k & 1) * 8, by = y + (k >> 1) * 8;
    u8* dst = out.y + size_t(by) * w + bx;
    // Bit k of the mask belongs to block k. A mask of 001111 copies the luma blocks and codes both
    // chroma blocks.
    if (copied & (1u << k))
      CopiedBlock(pic, Source(ref.y, w, h, s32(bx) + dx, s32(by) + dy), w, dst, w);
    else
      CodedBlock(pic, dst, w);
  }
  u32 cx = x / 2, cy = y / 2;
  for (u32 k = 4; k < 6; ++k) {
    const u8* rp = k == 4 ? ref.u : ref.v;
    u8* dst = (k == 4 ? out.u : out.v) + size_t(cy) * cw + cx;
    if (copied & (1u << k))
      CopiedBlock(pic, Source(rp, cw, ch, s32(cx) + (dx >> 1), s32(cy) + (dy >> 1)), cw, dst, cw);
    else
      CodedBlock(pic, dst, cw);
  }
}

}  // namespace

// Decodes one chunk into out, whose sides must be multiples of 16, since whole macroblocks are
// written. The reference must be a different buffer, because copies read it while out is being
// filled.
void KMV_decodepicture(const u8* chunk, u32 size, const KMV_PLANES* ref, const KMV_PLANES& out) {
  const Tables& t = GetTables();
  // A chunk without a body reads as zeros: each block then gets a first coefficient of 0 and no
  // others, which makes the whole picture 128.
  u32 bodySize = size > kKmvHeaderSize ? size - kKmvHeaderSize : 0;
  Picture pic{BitReader(chunk + std::min(size, kKmvHeaderSize), bodySize), {}, false};
  pic.intra = size >= 4 && ChunkId(chunk) == kKmvKey;
  s32 q = size > 21 ? s8(chunk[21]) : 0;
  pic.quant[0] = s64(t.idctprescale[0]) * 8;
  // Folds the quantiser step and the transform scale into one 16.16 factor. With q 4 at position 1
  // this is 4 x 16 x 8192 x 5906 / 65536 = 47248, about 0.72 per level.
  for (int i = 1; i < 64; ++i) pic.quant[i] = (s64(q) * quanttbl[i] * 8192 * t.idctprescale[i] + 32768) / 65536;

  // Without a reference picture copies read mid-grey.
  static u8 grey[kKmvMaxSize * kKmvMaxSize];
  static const bool greyReady = (std::memset(grey, 128, sizeof grey), true);
  (void)greyReady;
  // One buffer stands in for all three planes, as the chroma planes are smaller than the luma
  // plane. It limits width times height to kKmvMaxSize squared.
  KMV_PLANES g{grey, grey, grey, out.width, out.height};
  const KMV_PLANES& r = ref ? *ref : g;
  for (u32 y = 0; y < out.height; y += 16)
    for (u32 x = 0; x < out.width; x += 16) DecodeMacroblock(pic, r, out, x, y);
}

// ---------------------------------------------------------------------------
// [SECTION] codec
// ---------------------------------------------------------------------------
bool KMV_CODEC_is_chunk_for_codec(u32 id) { return id == kKmvKey || id == kKmvRef || id == kKmvDrop; }

namespace {

// refs counts the holders of the picture, the caller and the codec's own reference. The buffer may
// be overwritten only at 0.
struct KMV_FRAME {
  FRAME base;
  u32 refs;
};

class KMV_CODEC_INTERNAL final : public CODEC {
 public:
  ~KMV_CODEC_INTERNAL() override {
    for (KMV_FRAME& f : m_frames) Free(f.base.shape);
  }
  s32 Init(DECODER* decoder, CHUNK*) override {
    m_decoder = decoder;
    m_reference = nullptr;
    m_frameNumber = 0;
    return 2;
  }
  FRAME* GetFrame(u32 n) override;
  u32 GetCurrentFrameNumber() override { return m_frameNumber; }
  f32 GetFrameRate() override { return m_frameRate; }
  // Used by the caller and by ReleaseReference alike. An unknown pointer or a picture already at 0
  // is ignored, so the count cannot go below zero.
  void ReleaseFrame(FRAME* frame) override {
    for (KMV_FRAME& f : m_frames)
      if (&f.base == frame && f.refs) --f.refs;
  }

 private:
  // A chunk too short for an id counts as a key picture, so it ends the skip loop in GetFrame.
  static u32 GetChunkType(const CHUNK* c) { return c && c->size >= 4 ? ChunkId(c->data) : kKmvKey; }
  // Counts every chunk taken, also those skipped later, so m_frameNumber is one past the index of
  // the chunk in hand.
  CHUNK* Take() {
    CHUNK* c = m_decoder ? m_decoder->GetChunk() : nullptr;
    if (c) ++m_frameNumber;
    return c;
  }
  void Drop(CHUNK* c) { m_decoder->ReleaseChunk(c); }
  void ReleaseReference() {
    if (m_reference) ReleaseFrame(&m_reference->base);
    m_reference = nullptr;
  }
  bool FirstChunk(const CHUNK* c);
  KMV_FRAME* Decode(const CHUNK* c);

  f32 m_frameRate = 0.f;
  u32 m_framePeriod = 0;
  bool m_firstChunk = true;
  // Once set, GetFrame takes no more chunks. This also keeps FirstChunk from running again over
  // buffers it had already allocated before failing.
  bool m_refused = false;
  u32 m_width = 0, m_height = 0;  // padded to whole macroblocks
  KMV_FRAME* m_reference = nullptr;
  u32 m_frameNumber = 0;
  KMV_FRAME m_frames[3] = {};
  DECODER* m_decoder = nullptr;
};

// Sets the timing, picture size and buffers from the first chunk; the sizes in later chunks are
// not read.
bool KMV_CODEC_INTERNAL::FirstChunk(const CHUNK* c) {
  if (c->size < kKmvHeaderSize) return false;
  u32 period = plat::le32(c->data + 12);
  u32 w = plat::le16(c->data + 16), h = plat::le16(c->data + 18);
  if (period == 0 || w == 0 || h == 0 || w > kKmvMaxSize || h > kKmvMaxSize) return false;
  m_framePeriod = period;
  // The period is in milliseconds as 16.16, so 2621440 is 40 ms, or 25 pictures a second.
  m_frameRate = 1000.f / (f32(period) / 65536.f);
  // A 300 x 200 picture becomes 304 x 208, and its three planes take 304 x 208 x 3 / 2 = 94848
  // bytes after the SHAPE header.
  m_width = (w + 15) & ~15u;
  m_height = (h + 15) & ~15u;
  u32 bytes = m_width * m_height * 3 / 2 + u32(sizeof(SHAPE));
  for (KMV_FRAME& f : m_frames) {
    void* mem = Alloc("KMV_FRAME::m_Shape", bytes, 16);
    if (!mem) return false;
    std::memset(mem, 0, bytes);
    f.base.flags = 1;
    f.base.shape = static_cast<SHAPE*>(mem);
    f.base.shape->type = 'l';
    f.base.shape->width = u16(m_width);
    f.base.shape->height = u16(m_height);
    f.refs = 0;
  }
  m_firstChunk = false;
  return true;
}

KMV_FRAME* KMV_CODEC_INTERNAL::Decode(const CHUNK* c) {
  if (m_firstChunk && !FirstChunk(c)) {
    m_refused = true;
    return nullptr;
  }
  u32 type = GetChunkType(c);
  // A key picture needs no reference, so letting go of it first can free a buffer for the search
  // below.
  if (type == kKmvKey) ReleaseReference();
  KMV_FRAME* f = nullptr;
  for (KMV_FRAME& cand : m_frames)
    if (!cand.refs) {
      f = &cand;
      break;
    }
  if (!f) return nullptr;  // the caller holds too many pictures
  // A drop picture belongs to the caller alone; any other is also held as the reference for the
  // next one.
  f->refs = type == kKmvDrop ? 1 : 2;
  // The Y, U and V planes follow the SHAPE header without gaps, U and V each a quarter the size of
  // Y.
  auto planes = [this](KMV_FRAME* fr) {
    u8* y = reinterpret_cast<u8*>(fr->base.shape + 1);
    u8* u = y + m_width * m_height;
    return KMV_PLANES{y, u, u + m_width * m_height / 4, m_width, m_height};
  };
  KMV_PLANES out = planes(f);
  KMV_PLANES ref{};
  if (m_reference) ref = planes(m_reference);
  KMV_decodepicture(c->data, c->size, m_reference ? &ref : nullptr, out);
  // The reference changes only after decoding, which still reads the old one. Its count kept it
  // from being chosen as the output buffer.
  if (type != kKmvDrop) {
    ReleaseReference();
    m_reference = f;
  }
  return f;
}

// Returns the next picture, skipping chunks when the caller's frame n is ahead. The first chunk is
// not skipped, because its header sets up the buffers.
FRAME* KMV_CODEC_INTERNAL::GetFrame(u32 n) {
  if (m_refused) return nullptr;
  CHUNK* c = Take();
  if (!m_firstChunk) {
    // The signed difference is negative when decoding is ahead of n, and then nothing is skipped.
    // After taking chunk 5 the counter is 6, so n = 10 gives 4 and skips to a key picture, while n
    // = 8 gives 2 and passes over at most two drop chunks.
    s32 d = s32(n - m_frameNumber);
    if (d >= 3) {
      while (c && GetChunkType(c) != kKmvKey) {
        Drop(c);
        c = Take();
      }
    } else if (d >= 1) {
      // Only drop pictures can be left out without harming later ones, as they are not used as a
      // reference. At the first other chunk the remaining turns change nothing.
      for (s32 i = 0; i < d && c; ++i)
        if (GetChunkType(c) == kKmvDrop) {
          Drop(c);
          c = Take();
        }
    }
  }
  if (!c) {
    ReleaseReference();
    return nullptr;
  }
  KMV_FRAME* f = Decode(c);
  // The chunk goes back only after decoding has read its data, and also when decoding failed.
  Drop(c);
  return f ? &f->base : nullptr;
}

}  // namespace

// The object is built inside memory from Alloc, so it must be ended by its destructor and Free,
// not by a plain delete.
CODEC* KMV_CODEC_create() {
  void* mem = Alloc("KMV_CODEC_INTERNAL", sizeof(KMV_CODEC_INTERNAL), 16);
  return mem ? new (mem) KMV_CODEC_INTERNAL() : nullptr;
}

}  // namespace RCMP
