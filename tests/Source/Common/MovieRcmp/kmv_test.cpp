/*
 * Tests the KMV video codec with hand-packed bit streams and with the output of the kmvenc
 * encoder. Bits packs the codes and Chunk puts a 24-byte header in front; the result goes either
 * straight to KMV_decodepicture with planes the test owns, or through Feed, which hands chunks to
 * a codec and counts those given back. Planes lie in the order Y, U, V without gaps, so a 16x16
 * picture takes 256 + 64 + 64 = 384 bytes. A frame got from GetFrame is handed back with
 * ReleaseFrame before its Feed is destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Source/Common/MovieRcmp/kmv.h"
#include "kmvenc/kmvenc.h"
#include "platform/byteorder.h"

namespace {

using namespace RCMP;

// Packs codes highest bit first into 16-bit words and stores each word low byte first. A lone
// Put(0b10, 2) followed by Done makes the word 0x8000, stored as 00 80. Between calls n stays
// below 16.
struct Bits {
  std::vector<u8> out;
  u32 acc = 0, n = 0;
  void Put(u32 v, u32 len) {
    // Counts from len - 1 down to 0 without the unsigned index wrapping. Bits of v above len are
    // ignored.
    for (u32 i = len; i-- > 0;) {
      acc = (acc << 1) | ((v >> i) & 1);
      if (++n == 16) {
        out.push_back(u8(acc));
        out.push_back(u8(acc >> 8));
        acc = n = 0;
      }
    }
  }
  // Fills the last word with zero bits, since only whole words reach out; with nothing pending it
  // adds nothing.
  std::vector<u8> Done() {
    while (n) Put(0, 1);
    return out;
  }
};

// The id is big-endian and the other multi-byte fields little-endian; the size at offset 4
// includes the header. Header bytes not set here stay 0. The rate test expects the default period
// to read back as about 29.97 frames a second.
std::vector<u8> Chunk(u32 id, const std::vector<u8>& bits, u32 w = 16, u32 h = 16, s8 q = 1, u32 period = 2186889) {
  std::vector<u8> c(24 + bits.size(), 0);
  plat::put_be32(&c[0], id);
  plat::put_le32(&c[4], u32(c.size()));
  plat::put_le32(&c[12], period);
  plat::put_le16(&c[16], u16(w));
  plat::put_le16(&c[18], u16(h));
  c[21] = u8(q);
  std::copy(bits.begin(), bits.end(), c.begin() + 24);
  return c;
}

// A 16x16 picture whose six blocks are all DC value dc (pixel dc + 128).
std::vector<u8> FlatKey(s8 dc) {
  Bits b;
  // Each block is an 8-bit two's complement DC and the end-of-block code 10, so six blocks take 60
  // bits, padded to 8 bytes.
  for (int k = 0; k < 6; ++k) b.Put(u8(dc), 8), b.Put(0b10, 2);
  return Chunk(kKmvKey, b.Done());
}
// After the leading 00 the macroblock carries the same six blocks as a key frame, so the picture
// is flat dc + 128 whatever the reference frame holds.
std::vector<u8> FlatInter(u32 id, s8 dc) {
  Bits b;
  b.Put(0b00, 2);
  for (int k = 0; k < 6; ++k) b.Put(u8(dc), 8), b.Put(0b10, 2);
  return Chunk(id, b.Done());
}

// Feeds a codec from a list of chunks, recording what it released.
struct Feed {
  std::vector<std::vector<u8>> chunks;
  size_t next = 0;
  // Sized once in the constructor and not resized afterwards, so the CHUNK pointers given out by
  // Get stay valid.
  std::vector<CHUNK> wrappers;
  size_t released = 0;
  DECODER* dec = nullptr;
  CODEC* codec = nullptr;

  // The codec pulls chunks through this callback; the Feed itself travels in idata.streamer. Null
  // tells the codec that the list has run out.
  static CHUNK* Get(DECODER* d) {
    Feed* f = static_cast<Feed*>(d->idata.streamer);
    if (f->next >= f->chunks.size()) return nullptr;
    auto& c = f->chunks[f->next];
    CHUNK* w = &f->wrappers[f->next++];
    *w = {nullptr, c.data(), u32(c.size())};
    return w;
  }
  // Only counts, because the bytes stay owned by chunks until the Feed goes away.
  static void Release(DECODER* d, CHUNK*) { ++static_cast<Feed*>(d->idata.streamer)->released; }

  // chunks is declared before wrappers and so is initialised first; wrappers(chunks.size()) relies
  // on that order.
  explicit Feed(std::vector<std::vector<u8>> list) : chunks(std::move(list)), wrappers(chunks.size()) {
    dec = DECODER_create(CODEC_IDATA{this, Get, Release, 2});
    codec = KMV_CODEC_create();
    dec->codec = codec;
    EXPECT_EQ(codec->Init(dec, nullptr), 2);
  }
  ~Feed() { DECODER_destroy(dec); }
};

// Pixels start right behind the SHAPE header, and adding 1 to the pointer steps over one whole
// SHAPE.
const u8* Luma(FRAME* f) { return reinterpret_cast<const u8*>(f->shape + 1); }

TEST(Kmv, CodeTableIsPrefixFreeAndComplete) {
  size_t n;
  const KMV_CODE* c = KMV_codes(&n);
  ASSERT_EQ(n, 111u);
  struct P { u32 code, len; };
  // The end-of-block code 10 and the escape 000001 share the code space with the table, so they
  // join the comparison.
  std::vector<P> all{{0b10, 2}, {0b000001, 6}};
  for (size_t i = 0; i < n; ++i) all.push_back({c[i].code, c[i].length});
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = 0; j < all.size(); ++j) {
      // Only a code of equal or shorter length can be a prefix. Equal lengths are compared too,
      // which catches duplicates.
      if (i == j || all[i].len > all[j].len) continue;
      // Cuts the longer code to the shorter one's length: 000001 against 10 is shifted right by 4
      // and leaves 00, which differs.
      EXPECT_NE(all[j].code >> (all[j].len - all[i].len), all[i].code) << i << " prefixes " << j;
    }
}

TEST(Kmv, EveryCodeDecodesToItsCoefficient) {
  // One coefficient per block through every code, both signs, plus escapes;
  // the decoded DC-free block must equal the same level sent by escape.
  size_t n;
  const KMV_CODE* codes = KMV_codes(&n);
  for (size_t i = 0; i < n; ++i)
    for (int sign = 0; sign < 2; ++sign) {
      Bits a, b;
      for (int k = 0; k < 6; ++k) {
        a.Put(0, 8);
        b.Put(0, 8);
        if (k == 0) {
          // A table code is followed by one sign bit, 1 for negative.
          a.Put(codes[i].code, codes[i].length), a.Put(u32(sign), 1);
          s32 level = sign ? -codes[i].level : codes[i].level;
          // The escape carries a 10-bit two's complement level above a 6-bit run: level -3 with
          // run 2 is 1021 * 64 + 2 = 65346.
          b.Put(0b000001, 6), b.Put((u32(level) & 1023) << 6 | codes[i].run, 16);
        }
        a.Put(0b10, 2);
        b.Put(0b10, 2);
      }
      std::vector<u8> ca = Chunk(kKmvKey, a.Done(), 16, 16, 8), cb = Chunk(kKmvKey, b.Done(), 16, 16, 8);
      std::vector<u8> pa(384), pb(384);
      KMV_PLANES oa{pa.data(), pa.data() + 256, pa.data() + 320, 16, 16};
      KMV_PLANES ob{pb.data(), pb.data() + 256, pb.data() + 320, 16, 16};
      KMV_decodepicture(ca.data(), u32(ca.size()), nullptr, oa);
      KMV_decodepicture(cb.data(), u32(cb.size()), nullptr, ob);
      ASSERT_EQ(pa, pb) << "code " << i << " sign " << sign;
      // A non-zero level leaves a non-flat block, and the rest stays grey.
      EXPECT_EQ(pa[383], 128);
    }
}

TEST(Kmv, EndOfBlockFirstGivesTheDcEverywhere) {
  // -40 + 128 = 88; the buffer starts at 0, so a sample left unwritten fails.
  std::vector<u8> c = FlatKey(-40);
  std::vector<u8> p(384, 0);
  KMV_PLANES o{p.data(), p.data() + 256, p.data() + 320, 16, 16};
  KMV_decodepicture(c.data(), u32(c.size()), nullptr, o);
  for (u8 v : p) ASSERT_EQ(v, 88);
}

TEST(Kmv, ClipBiasAndDeltaCodes) {
  // The results match wrapping the input to signed 9 bits, adding 128 and clamping to 0..255: 511
  // wraps to -1 and gives 127, 256 wraps to -256 and gives 0.
  struct { s32 in; u8 out; } clip[] = {{255, 255}, {127, 255}, {126, 254}, {0, 128}, {-128, 0},
                                       {-256, 0}, {-129, 0}, {256, 0}, {383 - 128, 255}, {511, 127}};
  for (auto& c : clip) EXPECT_EQ(KMV_clipbias(c.in), c.out) << c.in;
  // A leading 0 is the whole code for 0. After a leading 1 come five two's complement bits, with 1
  // added when not negative, as 0 has its own code: 01111 is 15 + 1 = 16, 10000 is -16.
  struct { u32 bits6; s32 value; u32 len; } delta[] = {
      {0b011111, 0, 1}, {0b101111, 16, 6}, {0b110000, -16, 6}, {0b100000, 1, 6}, {0b111111, -1, 6}};
  for (auto& d : delta) {
    u32 len = 0;
    EXPECT_EQ(KMV_decodedelta(d.bits6, &len), d.value) << d.bits6;
    EXPECT_EQ(len, d.len);
  }
}

TEST(Kmv, SkippingAheadDropsOnlyWhatTheRulesAllow) {
  // Frames tell themselves apart by their flat DC value (pixel 100 + index).
  auto key = [](int i) { return FlatKey(s8(100 + i - 128)); };
  auto ref = [](int i) { return FlatInter(kKmvRef, s8(100 + i - 128)); };
  auto drop = [](int i) { return FlatInter(kKmvDrop, s8(100 + i - 128)); };
  struct Case {
    const char* name;
    std::vector<std::vector<u8>> chunks;
    u32 ask;        // after frame 0; asking for n is in step when n chunks have been taken
    u8 shows;       // 100 + index of the picture decoded
    // Counts chunks taken, skipped ones included: in the first case key 0, drop 1 and ref 2 make
    // 3.
    u32 frameNumber;
  } cases[] = {
      {"1 ahead skips a droppable", {key(0), drop(1), ref(2), ref(3)}, 3, 102, 3},
      {"1 ahead keeps a reference", {key(0), ref(1), drop(2), ref(3)}, 3, 101, 2},
      {"2 ahead skips two droppables", {key(0), drop(1), drop(2), ref(3)}, 4, 103, 4},
      {"3 ahead finds the key frame", {key(0), ref(1), ref(2), ref(3), key(4), ref(5)}, 5, 104, 5},
      {"3 ahead keeps a key in hand", {key(0), key(1), ref(2), ref(3)}, 5, 101, 2},
      {"in step decodes the next", {key(0), drop(1), ref(2)}, 2, 101, 2},
  };
  for (auto& c : cases) {
    Feed f(c.chunks);
    FRAME* first = f.codec->GetFrame(0);
    ASSERT_TRUE(first) << c.name;
    EXPECT_EQ(Luma(first)[0], 100) << c.name;
    f.codec->ReleaseFrame(first);
    FRAME* fr = f.codec->GetFrame(c.ask);
    ASSERT_TRUE(fr) << c.name;
    EXPECT_EQ(Luma(fr)[0], c.shows) << c.name;
    EXPECT_EQ(f.codec->GetCurrentFrameNumber(), c.frameNumber) << c.name;
    f.codec->ReleaseFrame(fr);
  }
  // Running out while looking for a key frame ends the movie.
  Feed f({key(0), ref(1), ref(2)});
  f.codec->ReleaseFrame(f.codec->GetFrame(0));
  EXPECT_EQ(f.codec->GetFrame(5), nullptr);
  // Frame 0 used one chunk and the search passed over two; those must go back to the streamer as
  // well.
  EXPECT_EQ(f.released, 3u);
}

TEST(Kmv, HeaderSetsRateAndRefusesBadSizes) {
  Feed ok({FlatKey(0)});
  FRAME* fr = ok.codec->GetFrame(0);
  ASSERT_TRUE(fr);
  EXPECT_NEAR(ok.codec->GetFrameRate(), 29.97f, 0.01f);
  EXPECT_EQ(fr->shape->type, 'l');
  EXPECT_EQ(fr->shape->width, 16);
  ok.codec->ReleaseFrame(fr);
  Bits b;
  std::vector<u8> bits = b.Done();
  struct { u32 w, h, period; } bad[] = {{0, 16, 2186889}, {16, 0, 2186889}, {1025, 16, 2186889},
                                        {16, 1025, 2186889}, {16, 16, 0}};
  for (auto& c : bad) {
    Feed f({Chunk(kKmvKey, bits, c.w, c.h, 1, c.period), FlatKey(0)});
    EXPECT_EQ(f.codec->GetFrame(0), nullptr) << c.w << "x" << c.h << " " << c.period;
    // The second chunk is good, yet the codec must stay refused after a bad first header.
    EXPECT_EQ(f.codec->GetFrame(1), nullptr);
  }
  // A header cut short is refused too.
  std::vector<u8> cut = FlatKey(0);
  // The header's own size field still says 32, so only the CHUNK's size of 20 shows that the
  // 24-byte header is incomplete.
  cut.resize(20);
  Feed f({cut});
  EXPECT_EQ(f.codec->GetFrame(0), nullptr);
}

TEST(Kmv, OddSizesArePaddedToWholeMacroblocks) {
  kmvenc::Options o;
  kmvenc::Encoder enc(20, 10, o);
  kmvenc::Picture p = kmvenc::MakePicture(20, 10);
  std::fill(p.y.begin(), p.y.end(), 200);
  std::vector<u8> c = enc.Encode(p, kmvenc::Kind::Key);
  Feed f({c});
  FRAME* fr = f.codec->GetFrame(0);
  ASSERT_TRUE(fr);
  EXPECT_EQ(fr->shape->width, 32);
  EXPECT_EQ(fr->shape->height, 16);
  // The last pixel of the padded 32x16 picture lies outside the 20x10 source, so the padding must
  // carry on the source's brightness.
  EXPECT_NEAR(Luma(fr)[31 + 15 * 32], 200, 3);
  f.codec->ReleaseFrame(fr);
}

TEST(Kmv, DamagedStreamsStayInsideTheirPictures) {
  // Runs past position 63 end the block; the next block still decodes.
  Bits b;
  // From the DC at 0, a run of 63 passes positions 1 to 63 and would put level 5 at 64.
  b.Put(0, 8), b.Put(0b000001, 6), b.Put((5u << 6) | 63, 16), b.Put(0b000001, 6), b.Put((5u << 6) | 63, 16);
  std::vector<u8> c = Chunk(kKmvKey, b.Done());
  std::vector<u8> p(384, 7);
  KMV_PLANES o{p.data(), p.data() + 256, p.data() + 320, 16, 16};
  KMV_decodepicture(c.data(), u32(c.size()), nullptr, o);

  // Inter frame with no key frame before it copies from mid-grey, and its
  // vector of (-16, 16) off the corner is clamped onto the plane.
  Bits g;
  // The leading 1 announces a vector of two delta codes, -16 and 16; each of the six 0 bits after
  // it leaves one block as copied.
  g.Put(1, 1), g.Put(0b110000, 6), g.Put(0b101111, 6);
  for (int k = 0; k < 6; ++k) g.Put(0, 1);
  Feed f({Chunk(kKmvRef, g.Done())});
  FRAME* fr = f.codec->GetFrame(0);
  ASSERT_TRUE(fr);
  for (int i = 0; i < 384; ++i) ASSERT_EQ(Luma(fr)[i], 128) << i;
  f.codec->ReleaseFrame(fr);

  // A chunk cut after its header decodes as all-zero bits: DC 0 blocks.
  std::vector<u8> empty = Chunk(kKmvKey, {});
  KMV_decodepicture(empty.data(), u32(empty.size()), nullptr, o);
  for (u8 v : p) ASSERT_EQ(v, 128);
}

TEST(Kmv, NoFreeFrameAnswersNone) {
  Feed f({FlatKey(0), FlatInter(kKmvDrop, 1), FlatInter(kKmvDrop, 2), FlatInter(kKmvDrop, 3)});
  FRAME* a = f.codec->GetFrame(0);   // held by us and as the reference
  FRAME* b = f.codec->GetFrame(1);   // held
  FRAME* c = f.codec->GetFrame(2);   // held: all three frames taken
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(f.codec->GetFrame(3), nullptr);
  f.codec->ReleaseFrame(a);
  f.codec->ReleaseFrame(b);
  f.codec->ReleaseFrame(c);
}

// A moving gradient with a bright box, for the round trip.
kmvenc::Picture Scene(u32 w, u32 h, u32 t) {
  kmvenc::Picture p = kmvenc::MakePicture(w, h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) {
      // The gradient stays within 40..219, so it fits a byte and the box at 230 is brighter
      // everywhere.
      u32 v = 40 + ((x + 2 * t) * 150 / w + y * 40 / h) % 180;
      if (x >= 20 + 3 * t && x < 52 + 3 * t && y >= 16 && y < 40) v = 230;
      p.y[y * w + x] = u8(v);
    }
  for (u32 y = 0; y < h / 2; ++y)
    for (u32 x = 0; x < w / 2; ++x) {
      p.u[y * (w / 2) + x] = u8(90 + (x + t) % 60);
      p.v[y * (w / 2) + x] = u8(160 - y % 50);
    }
  return p;
}

f64 Psnr(const u8* a, const u8* b, size_t n) {
  f64 e = 0;
  for (size_t i = 0; i < n; ++i) e += f64(int(a[i]) - int(b[i])) * f64(int(a[i]) - int(b[i]));
  // Equal planes have no error to divide by, so a fixed high value stands in. The 30 dB asked for
  // below allows a mean squared error of about 65.
  if (e == 0) return 99.0;
  return 10.0 * std::log10(255.0 * 255.0 / (e / f64(n)));
}

TEST(Kmv, EncodeDecodeRoundTrip) {
  const u32 w = 96, h = 64, count = 12;
  kmvenc::Options o;
  o.quant = 2;
  // Puts key frames at 0 and 6, so the second half restarts from a fresh picture.
  o.keyInterval = 6;
  kmvenc::Encoder enc(w, h, o);
  std::vector<std::vector<u8>> chunks;
  std::vector<kmvenc::Picture> src;
  for (u32 t = 0; t < count; ++t) {
    src.push_back(Scene(w, h, t));
    chunks.push_back(enc.Encode(src.back(), enc.KindOf(t)));
  }
  // Key, reference and droppable frames all occur, with copied blocks.
  EXPECT_EQ(ChunkId(chunks[0].data()), kKmvKey);
  EXPECT_EQ(ChunkId(chunks[1].data()), kKmvRef);
  EXPECT_EQ(ChunkId(chunks[2].data()), kKmvDrop);
  EXPECT_EQ(ChunkId(chunks[6].data()), kKmvKey);
  Feed f(chunks);
  for (u32 t = 0; t < count; ++t) {
    // Asking for t + 1 after t chunks keeps the codec in step, so droppable frames are decoded too
    // and frame t matches src[t].
    FRAME* fr = f.codec->GetFrame(t + 1);
    ASSERT_TRUE(fr) << t;
    EXPECT_GT(Psnr(Luma(fr), src[t].y.data(), w * h), 30.0) << t;
    const u8* u = Luma(fr) + w * h;
    EXPECT_GT(Psnr(u, src[t].u.data(), w * h / 4), 30.0) << t;
    f.codec->ReleaseFrame(fr);
  }
  EXPECT_EQ(f.codec->GetFrame(count + 1), nullptr);
}

}  // namespace
