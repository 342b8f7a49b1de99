/*
 * Turns 4:2:0 pictures into movie chunks, then builds the sample movies and interface videos from
 * drawn test pictures and a synthesised chime. Each picture is padded to whole 16x16 macroblocks,
 * and each macroblock's six 8x8 blocks are either transform-coded or copied from the reference
 * picture. The encoder then decodes its own chunk and keeps that result as the next reference, so
 * frames must be encoded in display order with one Encoder per movie. The movie builders hand the
 * chunks to a chunk writer, close with an end chunk and pack the finished movies into a resource
 * file.
 */
#include "kmvenc/kmvenc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Source/Common/MovieRcmp/kmv.h"
#include "chunkstream/chunkstream.h"
#include "resfile/resfile.h"
#include "platform/byteorder.h"

namespace kmvenc {
namespace {

// Bits go in from the most significant end and collect in a 16-bit accumulator. Each full word is
// stored low byte first, so the byte order differs from the bit order.
class BitWriter {
 public:
  void Put(u32 value, u32 n) {
    for (u32 i = n; i-- > 0;) {
      m_acc = u16(m_acc << 1 | ((value >> i) & 1));
      if (++m_n == 16) Flush();
    }
  }
  // Pads the last word with zero bits, since only full words reach m_out. With m_n at 0 no padding
  // is added.
  std::vector<u8> Finish() {
    while (m_n) Put(0, 1);
    // Two spare words keep the decoder's look-ahead inside the chunk.
    for (int i = 0; i < 4; ++i) m_out.push_back(0);
    return m_out;
  }

 private:
  void Flush() {
    m_out.push_back(u8(m_acc));
    m_out.push_back(u8(m_acc >> 8));
    m_acc = 0;
    m_n = 0;
  }
  std::vector<u8> m_out;
  u16 m_acc = 0;
  u32 m_n = 0;
};

// Codes a vector component or brightness step in -16..16: one bit for zero, otherwise two prefix
// bits and four value bits. 3 becomes 10 0010 and -1 becomes 11 1111. Values outside the range
// would spill into the prefix, so callers clamp first.
void PutDelta(BitWriter& bw, s32 d) {
  if (d == 0)
    bw.Put(0, 1);
  else if (d > 0)
    bw.Put(0b10u << 4 | u32(d - 1), 6);
  else
    bw.Put(0b11u << 4 | u32(d + 16), 6);
}

// Reverses the decoder's code list so a run and level can be looked up directly. Indexes are
// stored plus one, which leaves 0 to mean that the pair has no short code.
struct CodeTable {
  // (run, |level|) -> code index + 1
  u16 index[64][41] = {};
  CodeTable() {
    size_t n;
    const RCMP::KMV_CODE* c = RCMP::KMV_codes(&n);
    for (size_t i = 0; i < n; ++i) index[c[i].run][c[i].level] = u16(i + 1);
  }
};
const CodeTable& Codes() {
  static const CodeTable t;
  return t;
}

// Writes one nonzero coefficient preceded by run zeros. The short codes cover magnitudes only, so
// a sign bit follows them. The magnitude test also keeps the lookup inside the table's 41 columns.
void PutCoef(BitWriter& bw, u32 run, s32 level) {
  size_t n;
  const RCMP::KMV_CODE* codes = RCMP::KMV_codes(&n);
  u32 mag = u32(std::abs(level));
  u16 at = mag <= 40 ? Codes().index[run][mag] : 0;
  if (at) {
    const RCMP::KMV_CODE& c = codes[at - 1];
    bw.Put(c.code, c.length);
    bw.Put(level < 0 ? 1 : 0, 1);
  } else {
    // Escape form: a 6-bit marker, then the level as 10-bit two's complement above a 6-bit run.
    // Run 2 with level -50 gives 974 << 6 | 2 = 62338. CodeBlock's clamp to -511..511 keeps the
    // level within ten bits.
    bw.Put(0b000001, 6);
    bw.Put((u32(level) & 1023) << 6 | run, 16);
  }
}

constexpr f64 kPi = 3.14159265358979323846;

// Codes one 8x8 block (pixels at src, stride) as the decoder reads it.
void CodeBlock(BitWriter& bw, const u8* src, u32 stride, s32 q) {
  f64 f[64];
  for (int i = 0; i < 64; ++i) f[i] = f64(src[(i / 8) * stride + (i % 8)]) - 128.0;
  // G(u, v) = F(u, v) / 8 of the usual 2-D DCT; stored at 8u + v (u across).
  static const struct Basis {
    f64 c[8][8];  // c[k][n] = C(k) cos((2n + 1) k pi / 16) / 2
    Basis() {
      for (int k = 0; k < 8; ++k)
        for (int n = 0; n < 8; ++n) c[k][n] = (k ? 1.0 : std::sqrt(0.5)) * std::cos((2 * n + 1) * k * kPi / 16) / 2;
    }
  } basis;
  // The transform is separable: rows are transformed first, then the columns of that result, which
  // takes far fewer multiplications than a direct 2-D sum.
  f64 rows[64];  // rows[y * 8 + u]
  for (int y = 0; y < 8; ++y)
    for (int u = 0; u < 8; ++u) {
      f64 s = 0;
      for (int x = 0; x < 8; ++x) s += f[y * 8 + x] * basis.c[u][x];
      rows[y * 8 + u] = s;
    }
  s32 levels[64] = {};
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v) {
      f64 s = 0;
      for (int y = 0; y < 8; ++y) s += rows[y * 8 + u] * basis.c[v][y];
      f64 g = s / 8.0;
      int at = u * 8 + v;
      // The first coefficient ignores the quantiser. After the division by 8 it equals the block's
      // mean minus 128, so a flat block of 200 stores 72, and it always fits the signed byte
      // written below.
      if (at == 0)
        levels[0] = std::clamp(s32(std::lround(g)), -128, 127);
      else
        levels[at] = std::clamp(s32(std::lround(64.0 * g / (q * RCMP::quanttbl[at]))), -511, 511);
    }
  bw.Put(u32(levels[0]) & 255, 8);
  u32 run = 0;
  for (int pos = 1; pos < 64; ++pos) {
    s32 l = levels[RCMP::zigzag[pos]];
    // Zeros are only counted, and the count goes out with the next nonzero level. Zeros after the
    // last nonzero level are never written; the end code stands for them.
    if (!l) {
      ++run;
      continue;
    }
    PutCoef(bw, run, l);
    run = 0;
  }
  bw.Put(0b10, 2);
}

// Extends the picture to pw x ph by repeating its last row and column, which avoids a hard edge in
// the border blocks that would cost extra coefficients. Width and height must be at least 2, or
// the chroma planes have no last sample to repeat.
Picture Padded(const Picture& p, u32 pw, u32 ph) {
  Picture o = MakePicture(pw, ph);
  for (u32 y = 0; y < ph; ++y)
    for (u32 x = 0; x < pw; ++x) o.y[y * pw + x] = p.y[std::min(y, p.height - 1) * p.width + std::min(x, p.width - 1)];
  u32 cw = p.width / 2, ch = p.height / 2;
  for (u32 y = 0; y < ph / 2; ++y)
    for (u32 x = 0; x < pw / 2; ++x) {
      size_t s = std::min(y, ch - 1) * cw + std::min(x, cw - 1);
      o.u[y * pw / 2 + x] = p.u[s];
      o.v[y * pw / 2 + x] = p.v[s];
    }
  return o;
}

const u8* Plane(const Picture& p, int k) { return k == 0 ? p.y.data() : k == 1 ? p.u.data() : p.v.data(); }

// Sum of absolute differences over an n x n square. One stride serves both blocks, so their planes
// must be equally wide.
s64 Sad(const u8* a, const u8* b, u32 stride, u32 n) {
  s64 s = 0;
  for (u32 r = 0; r < n; ++r)
    for (u32 c = 0; c < n; ++c) s += std::abs(int(a[r * stride + c]) - int(b[r * stride + c]));
  return s;
}

}  // namespace

// The fill values are black in studio range: luma 16 and neutral chroma 128. Odd sizes would lose
// a chroma column or row to the halving.
Picture MakePicture(u32 width, u32 height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.y.assign(size_t(width) * height, 16);
  p.u.assign(size_t(width / 2) * (height / 2), 128);
  p.v.assign(size_t(width / 2) * (height / 2), 128);
  return p;
}

namespace {
// 3x5 digits, one row per 3 bits.
const u8 kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
                           {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
// Converts to studio range, so white (255, 255, 255) gives luma 56228 / 256 + 16 = 235.
void PutYuv(Picture& p, u32 x, u32 y, int r, int g, int b) {
  int yy = (66 * r + 129 * g + 25 * b + 128) / 256 + 16;
  p.y[size_t(y) * p.width + x] = u8(std::clamp(yy, 0, 255));
  // Chroma is taken from the even-even pixel of each 2x2 block alone, not averaged. Callers must
  // therefore draw that pixel for a colour to show.
  if ((x | y) & 1) return;
  int u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
  int v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
  size_t c = size_t(y / 2) * (p.width / 2) + x / 2;
  p.u[c] = u8(std::clamp(u, 0, 255));
  p.v[c] = u8(std::clamp(v, 0, 255));
}
}  // namespace

Picture TestPicture(u32 width, u32 height, u32 t, s32 caption) {
  static const int kBars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                  {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  Picture p = MakePicture(width, height);
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      if (y < height / 3) {
        const int* c = kBars[x * 7 / width];
        PutYuv(p, x, y, c[0], c[1], c[2]);
      } else {
        // The ramp wraps at the picture's width and shifts left by four pixels for each step of t.
        int a = int((x + 4 * t) % width * 255 / width);
        int b = int(y * 255 / height);
        PutYuv(p, x, y, a, (a + b) / 2, 255 - b);
      }
    }
  if (caption >= 0) {
    std::string text = std::to_string(caption);
    u32 cell = std::max(1u, height / 16);
    // Each digit takes four cells, three drawn and one as a gap. At 640x224 a cell is 14 pixels,
    // so a single digit is 56 wide and starts at 320 - 28 = 292. Text too wide to centre starts at
    // 0 and is clipped by the bounds test below.
    u32 x0 = width / 2 > text.size() * 4 * cell / 2 ? u32(width / 2 - text.size() * 4 * cell / 2) : 0;
    u32 y0 = height * 2 / 3;
    for (size_t i = 0; i < text.size(); ++i)
      for (u32 r = 0; r < 5; ++r)
        for (u32 c = 0; c < 3; ++c) {
          if (!(kDigits[text[i] - '0'][r] >> (2 - c) & 1)) continue;
          for (u32 yy = 0; yy < cell; ++yy)
            for (u32 xx = 0; xx < cell; ++xx) {
              u32 px = x0 + u32(i) * 4 * cell + c * cell + xx, py = y0 + r * cell + yy;
              if (px < width && py < height) PutYuv(p, px, py, 255, 255, 255);
            }
        }
  }
  return p;
}

// Storing big-endian and reading back little-endian reverses the bytes, giving the same value
// EncodeMovie reads from the start of a chunk.
u32 StreamType(u32 id) {
  u8 b[4];
  plat::put_be32(b, id);
  return plat::le32(b);
}

Encoder::Encoder(u32 width, u32 height, const Options& options)
    : m_width(width), m_height(height), m_pw((width + 15) & ~15u), m_ph((height + 15) & ~15u), m_opt(options) {
  // PutDelta can carry no vector component beyond 16 either way, and the quantiser has to fit the
  // signed header byte that Encode writes.
  m_opt.searchRange = std::clamp(m_opt.searchRange, 0, 16);
  m_opt.quant = std::clamp(m_opt.quant, 1, 127);
}

// Positions count from the last key frame. With an interval of 30 and dropEvery 2, frame 0 is a
// key, odd frames are references and the other even frames are droppable. An interval of 0 makes
// every frame a key.
Kind Encoder::KindOf(u32 index) const {
  if (m_opt.keyInterval == 0 || index % m_opt.keyInterval == 0) return Kind::Key;
  u32 inter = index % m_opt.keyInterval;
  if (m_opt.dropEvery && inter % m_opt.dropEvery == 0) return Kind::Droppable;
  return Kind::Reference;
}

std::vector<u8> Encoder::Encode(const Picture& picture, Kind kind) {
  const Picture cur = Padded(picture, m_pw, m_ph);
  // Without a reference there is nothing to copy from, so the first frame becomes a key whatever
  // the caller asked for.
  if (!m_haveRef) kind = Kind::Key;
  BitWriter bw;
  const s32 q = m_opt.quant;
  const u32 w = m_pw, cw = m_pw / 2;
  for (u32 my = 0; my < m_ph; my += 16)
    for (u32 mx = 0; mx < m_pw; mx += 16) {
      // Block order is the four luma blocks, left to right and top to bottom, then U and V. The
      // bits of the copy mask and the order of the coded data both follow it.
      const u8* blocks[6];
      u32 strides[6], offs[6];
      for (u32 k = 0; k < 4; ++k) {
        offs[k] = (my + (k >> 1) * 8) * w + mx + (k & 1) * 8;
        blocks[k] = cur.y.data() + offs[k];
        strides[k] = w;
      }
      offs[4] = offs[5] = (my / 2) * cw + mx / 2;
      blocks[4] = cur.u.data() + offs[4];
      blocks[5] = cur.v.data() + offs[5];
      strides[4] = strides[5] = cw;
      if (kind == Kind::Key) {
        for (u32 k = 0; k < 6; ++k) CodeBlock(bw, blocks[k], strides[k], q);
        continue;
      }
      // Block matching on the macroblock's luma, vectors inside the picture.
      s32 bestX = 0, bestY = 0;
      // -1 means no candidate yet. The zero vector always lies inside the picture, so the search
      // ends with a valid match even when the range is 0.
      s64 best = -1;
      for (s32 dy = -m_opt.searchRange; dy <= m_opt.searchRange; ++dy)
        for (s32 dx = -m_opt.searchRange; dx <= m_opt.searchRange; ++dx) {
          s32 sx = s32(mx) + dx, sy = s32(my) + dy;
          if (sx < 0 || sy < 0 || sx + 16 > s32(m_pw) || sy + 16 > s32(m_ph)) continue;
          s64 s = Sad(cur.y.data() + my * w + mx, m_ref.y.data() + size_t(sy) * w + size_t(sx), w, 16);
          // On equal differences the shorter vector wins, because a zero component costs one bit
          // instead of six.
          if (best < 0 || s < best || (s == best && std::abs(dx) + std::abs(dy) < std::abs(bestX) + std::abs(bestY)))
            best = s, bestX = dx, bestY = dy;
        }
      s32 deltas[6] = {};
      u32 copied = 0;
      for (u32 k = 0; k < 6; ++k) {
        const u8* ref;
        if (k < 4) {
          ref = m_ref.y.data() + size_t(s32(my + (k >> 1) * 8) + bestY) * w + size_t(s32(mx + (k & 1) * 8) + bestX);
        } else {
          // Chroma planes are half size, so the vector is halved, rounding down: -3 becomes -2.
          s32 cx = s32(mx / 2) + (bestX >> 1), cy = s32(my / 2) + (bestY >> 1);
          cx = std::clamp(cx, 0, s32(cw) - 8);
          cy = std::clamp(cy, 0, s32(m_ph / 2) - 8);
          ref = Plane(m_ref, int(k - 3)) + size_t(cy) * cw + size_t(cx);
        }
        s64 diff = 0;
        for (u32 r = 0; r < 8; ++r)
          for (u32 c = 0; c < 8; ++c) diff += int(blocks[k][r * strides[k] + c]) - int(ref[r * strides[k] + c]);
        // The step is half the mean difference over 64 pixels, hence 128. A block brighter than
        // its reference by 10 on average sums to 640 and gives step 5, which is applied as 2 * 5.
        // Steps reach 16, so a copy can shift brightness by at most 32.
        s32 d = std::clamp(s32(std::lround(f64(diff) / 128.0)), -16, 16);
        f64 err = 0;
        for (u32 r = 0; r < 8; ++r)
          for (u32 c = 0; c < 8; ++c) {
            int p = std::clamp(int(ref[r * strides[k] + c]) + 2 * d, 0, 255);
            f64 e = p - int(blocks[k][r * strides[k] + c]);
            err += e * e;
          }
        deltas[k] = d;
        if (err / 64.0 <= m_opt.copyError) copied |= 1u << k;
      }
      // The commonest cheap case, all six blocks copied, takes a single bit. A mixed macroblock
      // sends the 6-bit mask, in which bit k stands for block k.
      if (copied == 63) {
        bw.Put(1, 1);
      } else if (copied == 0) {
        bw.Put(0b00, 2);
      } else {
        bw.Put(0b01, 2);
        bw.Put(copied, 6);
      }
      // One vector serves all copied blocks. It is left out when nothing is copied, as the mask
      // has already told the decoder.
      if (copied) {
        PutDelta(bw, bestX);
        PutDelta(bw, bestY);
      }
      for (u32 k = 0; k < 6; ++k) {
        if (copied & (1u << k))
          PutDelta(bw, deltas[k]);
        else
          CodeBlock(bw, blocks[k], strides[k], q);
      }
    }
  std::vector<u8> bits = bw.Finish();
  u32 id = kind == Kind::Key ? RCMP::kKmvKey : kind == Kind::Reference ? RCMP::kKmvRef : RCMP::kKmvDrop;
  std::vector<u8> chunk(RCMP::kKmvHeaderSize + bits.size(), 0);
  plat::put_be32(&chunk[0], id);
  plat::put_le32(&chunk[4], u32(chunk.size()));
  // Frame duration in milliseconds as 16.16 fixed point: 29.97 frames a second gives 2186720,
  // about 33.37 ms. The frame rate must not be zero.
  plat::put_le32(&chunk[12], u32(std::lround(65536.0 * 1000.0 / m_opt.frameRate)));
  // The header holds the unpadded size, while the coded blocks cover the padded one.
  plat::put_le16(&chunk[16], u16(m_width));
  plat::put_le16(&chunk[18], u16(m_height));
  chunk[21] = u8(s8(q));
  std::copy(bits.begin(), bits.end(), chunk.begin() + RCMP::kKmvHeaderSize);

  // Follow the decoder exactly so later copies match what it shows.
  Picture out = MakePicture(m_pw, m_ph);
  RCMP::KMV_PLANES o{out.y.data(), out.u.data(), out.v.data(), m_pw, m_ph};
  RCMP::KMV_PLANES r{m_ref.y.data(), m_ref.u.data(), m_ref.v.data(), m_pw, m_ph};
  RCMP::KMV_decodepicture(chunk.data(), u32(chunk.size()), m_haveRef ? &r : nullptr, o);
  // A droppable frame never becomes the reference, so a player can skip it without harming later
  // frames. The copy into m_ref must come before out is moved into m_last.
  if (kind != Kind::Droppable) {
    m_ref = out;
    m_haveRef = true;
  }
  m_last = std::move(out);
  return chunk;
}

// The first picture sets the size for the whole movie. An empty list yields just the end chunk.
std::vector<u8> EncodeMovie(const std::vector<Picture>& pictures, const Options& options, u32 endType) {
  chunkstream::Writer w;
  if (!pictures.empty()) {
    Encoder enc(pictures[0].width, pictures[0].height, options);
    for (u32 i = 0; i < pictures.size(); ++i) {
      std::vector<u8> c = enc.Encode(pictures[i], enc.KindOf(i));
      // The chunk's own id and size, eight bytes, are cut off because the writer receives the type
      // and payload length as arguments.
      w.Add(plat::le32(c.data()), c.data() + 8, c.size() - 8);
    }
  }
  w.Add(endType, nullptr, 0);
  return w.Bytes();
}

}  // namespace kmvenc

namespace kmvenc {

// The error pointer must be valid, since a failed write stores its message through it.
bool WriteMoviesDat(const std::string& dir, std::string* error, u32 frames) {
  Options o;
  o.quant = 6;
  o.searchRange = 0;  // keeps the disc build quick; the bars copy in place
  std::vector<std::vector<u8>> movies;
  for (s32 m = 0; m < 6; ++m) {
    std::vector<Picture> pictures;
    // Starting each movie seven steps further on gives every one a different gradient as well as
    // its own number.
    for (u32 t = 0; t < frames; ++t) pictures.push_back(TestPicture(640, 224, t + u32(m) * 7, m));
    movies.push_back(EncodeMovie(pictures, o, 0));
  }
  std::vector<resfile::Entry> entries;
  for (size_t i = 0; i < movies.size(); ++i) entries.push_back({"movie" + std::to_string(i), std::move(movies[i]), 0});
  resfile::Options ro;
  ro.Compress = false;  // streamed straight from the disc
  std::vector<u8> image;
  if (!resfile::Build(entries, ro, image, error)) return false;
  if (!chunkstream::WriteFile(dir + "/movies.dat", image)) {
    *error = "cannot write movies.dat";
    return false;
  }
  return true;
}

}  // namespace kmvenc

#include "sndstream/sndstream.h"

namespace kmvenc {

namespace {
// An alpha picture: a soft-edged disc, opaque inside (luma 235), clear
// outside (16), its grey carrying the alpha.
Picture AlphaDisc(u32 width, u32 height, u32 t) {
  Picture p = MakePicture(width, height);
  // The centre moves from 35% to about 63% of the width over 16 pictures, then jumps back.
  const f32 cx = f32(width) * (0.35f + 0.3f * f32(t % 16) / 16.0f), cy = f32(height) * 0.5f;
  const f32 r = f32(std::min(width, height)) * 0.4f;
  for (u32 y = 0; y < height; ++y)
    for (u32 x = 0; x < width; ++x) {
      const f32 d = std::sqrt((f32(x) - cx) * (f32(x) - cx) + (f32(y) - cy) * (f32(y) - cy));
      // Alpha falls from 1 to 0 over the outer 8 pixels of the radius; 4 pixels inside the edge it
      // is 0.5.
      const f32 a = std::clamp((r - d) / 8.0f, 0.0f, 1.0f);
      p.y[size_t(y) * width + x] = u8(16 + a * 219.0f);
    }
  std::fill(p.u.begin(), p.u.end(), u8(128));
  std::fill(p.v.begin(), p.v.end(), u8(128));
  return p;
}

// A soft two-note chime over the video's length, 24 kHz mono.
std::vector<s16> Chime(u32 samples) {
  std::vector<s16> out(samples);
  for (u32 i = 0; i < samples; ++i) {
    const f64 t = f64(i) / 24000.0;
    const f64 f = (i * 2 < samples) ? 523.25 : 659.25;
    // The decay restarts after half the samples, exactly where the pitch changes, so both notes
    // are struck afresh. The peak of 6000 stays well inside 16 bits.
    const f64 env = std::exp(-3.0 * std::fmod(t, f64(samples) / 48000.0));
    out[i] = s16(6000.0 * env * std::sin(2.0 * 3.14159265358979 * f * t));
  }
  return out;
}

Options InterfaceOptions() {
  Options o;
  o.quant = 6;
  o.searchRange = 0;  // keeps the disc build quick
  o.keyInterval = 8;
  return o;
}
}  // namespace

std::vector<u8> EncodeAlphaMovie(u32 width, u32 height, u32 pairs) {
  // Alpha and colour frames alternate, alpha first; both are key frames so
  // that skipping one never breaks the other's references.
  Options o = InterfaceOptions();
  // An interval of 1 makes KindOf return a key for every index.
  o.keyInterval = 1;
  std::vector<Picture> pictures;
  for (u32 t = 0; t < pairs; ++t) {
    pictures.push_back(AlphaDisc(width, height, t));
    pictures.push_back(TestPicture(width, height, t * 3, s32(t)));
  }
  return EncodeMovie(pictures, o, 0);
}

std::vector<u8> EncodeMovieWithSound(u32 width, u32 height, u32 frames) {
  Options o = InterfaceOptions();
  Encoder enc(width, height, o);
  sndstream::Spec spec;
  spec.rate = 24000;
  // The sound lasts as long as the pictures: 8 frames at 29.97 a second give 6406 samples.
  const u32 samples = u32(f64(frames) / o.frameRate * 24000.0);
  std::vector<chunkstream::Chunk> audio = chunkstream::Split(sndstream::Encode({Chime(samples)}, spec), 0);
  chunkstream::Writer w;
  // The sound header first, then each frame followed by its share of sound.
  size_t a = 0;
  for (u32 i = 0; i < frames; ++i) {
    // The count of sound chunks that must be out before frame i is written. With 9 chunks and 8
    // frames, two precede frame 0 and one precedes each later frame. The last frame takes whatever
    // remains, so no sound is lost to rounding.
    const size_t due = (i + 1 == frames) ? audio.size() : std::min(audio.size(), size_t(1 + (audio.size() - 1) * (i + 1) / frames));
    for (; a < due; ++a) w.Add(audio[a].type, audio[a].payload);
    std::vector<u8> c = enc.Encode(TestPicture(width, height, i * 2, 9), enc.KindOf(i));
    w.Add(plat::le32(c.data()), c.data() + 8, c.size() - 8);
  }
  w.Add(0, nullptr, 0);
  return w.Bytes();
}

// The order of the items matters: WriteInterfaceVideos names them by position.
std::vector<std::vector<u8>> InterfaceVideos(u32 frames) {
  std::vector<std::vector<u8>> items;
  std::vector<Picture> loop;
  for (u32 t = 0; t < frames; ++t) loop.push_back(TestPicture(kInterfaceWidth, kInterfaceHeight, t * 4, s32(t)));
  items.push_back(EncodeMovie(loop, InterfaceOptions(), 0));
  // Each pair is two frames, so halving keeps this video about as long as the others, with at
  // least one pair.
  items.push_back(EncodeAlphaMovie(kInterfaceWidth, kInterfaceHeight, frames / 2 ? frames / 2 : 1));
  items.push_back(EncodeMovieWithSound(kInterfaceWidth, kInterfaceHeight, frames));
  return items;
}

bool WriteInterfaceVideos(const std::string& dir, std::string* error, u32 frames) {
  std::vector<std::vector<u8>> items = InterfaceVideos(frames);
  // Needs one name for each item InterfaceVideos returns, in the same order; the loop below
  // indexes it without a bounds check.
  static const char* const kNames[] = {"loop", "alphapair", "withsound"};
  std::vector<resfile::Entry> entries;
  for (size_t i = 0; i < items.size(); ++i) entries.push_back({kNames[i], std::move(items[i]), 0});
  resfile::Options ro;
  ro.Compress = false;  // streamed straight from the disc
  std::vector<u8> image;
  if (!resfile::Build(entries, ro, image, error)) return false;
  if (!chunkstream::WriteFile(dir + "/UIFMV.DAT", image)) {
    *error = "cannot write UIFMV.DAT";
    return false;
  }
  return true;
}

}  // namespace kmvenc
