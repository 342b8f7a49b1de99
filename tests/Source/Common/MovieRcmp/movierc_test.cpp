#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/MovieRcmp/kmv.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "chunkstream/chunkstream.h"
#include "kmvenc/kmvenc.h"
#include "platform/byteorder.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {

// Virtual time in sixtieths of a second.
s64 g_sixtieths = 0;
s64 FakeTicks() { return g_sixtieths * s64(OS_TIMER_CLOCK / 60); }
u32 g_audioMs = 0;
s32 FakeStatus(s32, SNDREQUESTSTATUS* st) {
  st->state = 2;
  st->currenttime = g_audioMs;
  return 0;
}

void StreamEnv();

struct Clock : ::testing::Test {
  MovieRcmpInfo_t info{};
  void SetUp() override {
    g_sixtieths = 600;
    g_audioMs = 0;
    MovieRcmpSetTimeSource(FakeTicks);
    MovieRcmpSetAudioStatusSource(FakeStatus);
    StreamEnv();  // the player's records come from the default heap
    MovieRcmpInitVideo(&info, 0);
  }
  void TearDown() override {
    MovieRcmpShutdownVideo(&info);
    MovieRcmpSetTimeSource(nullptr);
    MovieRcmpSetAudioStatusSource(nullptr);
  }
};

TEST(MovieRcmp, ChunkClassification) {
  struct { const char* id; s32 type; } cases[] = {{"KMVk", 2}, {"KMVm", 2}, {"KMVe", 2}, {"MVhd", 4},
                                                  {"MV0K", 5}, {"MV0F", 5}, {"SCDl", -1}, {"kmvk", -1}};
  for (auto& c : cases) EXPECT_EQ(MovieRcmpClassifyChunk(RCMP::ChunkId(reinterpret_cast<const u8*>(c.id))), c.type) << c.id;
}

TEST_F(Clock, GoalFollowsTheSystemClockAt2997) {
  // 0 ms: frame 0 is due only after frame 0 (goal = cur + 1 wanted).
  EXPECT_EQ(MovieRcmpGetTime(&info), 0u);
  g_sixtieths += 6;  // 100 ms
  EXPECT_EQ(MovieRcmpGetTime(&info), 3u);  // (100 + 33) x 0.02997
  g_sixtieths += 54;  // 1000 ms
  EXPECT_EQ(MovieRcmpGetTime(&info), 30u);
}

TEST_F(Clock, SilentMovieNeverFallsMoreThanTwoBehind) {
  info.video->curFrame = 1;
  for (int step : {1, 2, 60, 600, 3}) {
    g_sixtieths += step;
    MovieRcmpIsDecodeTime(&info);
    EXPECT_LE(MovieRcmpGetGoalFrame(info.video), info.video->curFrame + 2) << step;
    // Decoding catches up one frame at a time.
    if (MovieRcmpGetGoalFrame(info.video) >= info.video->curFrame + 1) info.video->curFrame = MovieRcmpGetGoalFrame(info.video);
  }
  // In step: after a long stall the next call asks for one or two frames only.
  u32 cur = info.video->curFrame;
  g_sixtieths += 6000;
  EXPECT_EQ(MovieRcmpIsDecodeTime(&info), 1u);
  EXPECT_EQ(MovieRcmpGetGoalFrame(info.video), cur + 2);
}

TEST_F(Clock, AudioDriftIsCorrectedInEighthsPast264) {
  info.audio->request = 7;
  MovieRcmpResetTime(&info);
  ASSERT_EQ(info.audio->clockedByAudio, 1);
  const s64 start = info.audio->clockStart;
  struct Step { s64 sixtieths; u32 audio; s64 drift; s64 startShift; } steps[] = {
      {6, 100, 0, 0},        // in step with the clock
      {6, 400, 200, 0},      // 200 ahead: below the limit, kept
      {6, 500, 375 - 375, -(375 / 8)},  // 200 - 25 + 200 = 375 > 264: start moves back by 46
      {0, 400, 0, -(375 / 8)},          // audio going back is ignored
  };
  for (auto& s : steps) {
    g_sixtieths += s.sixtieths;
    g_audioMs = s.audio;
    MovieRcmpGetTime(&info);
    EXPECT_EQ(info.audio->drift, s.drift) << s.audio;
    EXPECT_EQ(info.audio->clockStart - start, s.startShift) << s.audio;
  }
  // Far behind the audio, the clock jumps to the audio position.
  info.video->curFrame = 1;
  g_audioMs = 5000;
  g_sixtieths += 6;
  MovieRcmpIsDecodeTime(&info);
  EXPECT_LE(MovieRcmpGetGoalFrame(info.video), u32((5000 + 33) * 0.02997f) + 1);
  EXPECT_GE(MovieRcmpGetGoalFrame(info.video), u32((5000 + 33) * 0.02997f) - 1);
}

// Every luma and chroma value through the conversion, in all three modes,
// against the BT.601 terms rounded half away from zero and summed.
TEST(MovieRcmp, ConvertRgbaMatchesTheRoundedTermsForEveryValue) {
  auto rnd = [](double x) { return x < 0 ? -int(-x + 0.5) : int(x + 0.5); };
  auto clamp8 = [](int v) { return u8(std::clamp(v, 0, 255)); };
  constexpr u32 W = 512, H = 64;
  std::vector<u8> Y(W * H), U(W / 2 * H / 2), V(W / 2 * H / 2);
  for (u32 r = 0; r < H; ++r)
    for (u32 x = 0; x < W; ++x) Y[r * W + x] = u8(x + 3 * r);
  for (u32 r = 0; r < H / 2; ++r)
    for (u32 j = 0; j < W / 2; ++j) U[r * W / 2 + j] = u8(j + 5 * r), V[r * W / 2 + j] = u8(j * 37 + r * 11);
  for (u32 mode = 0; mode < 3; ++mode) {
    std::vector<u8> out(W * 4 * H, 7);
    ASSERT_EQ(YUV_convert_RGBA(Y.data(), U.data(), V.data(), W, W, H, out.data(), W * 4, mode), 0);
    u32 bad = 0;
    for (u32 r = 0; r < H; ++r)
      for (u32 x = 0; x < W; ++x) {
        const int y = Y[r * W + x] - 16, u = U[r / 2 * W / 2 + x / 2] - 128, v = V[r / 2 * W / 2 + x / 2] - 128;
        const int l = rnd(1.164 * y);
        const u8 R = clamp8(l + rnd(1.596 * v)), G = clamp8(l + rnd(-0.813 * v) + rnd(-0.391 * u)),
                 B = clamp8(l + rnd(2.018 * u));
        const u8* px = &out[(r * W + x) * 4];
        const u8 want[3][4] = {{B, G, R, 255}, {B, G, R, 7}, {7, 7, 7, R}};
        bad += std::memcmp(px, want[mode], 4) != 0;
      }
    EXPECT_EQ(bad, 0u) << "mode " << mode;
  }
}

TEST(MovieRcmp, ConvertRgbaColoursModesAndRefusals) {
  struct { u8 y, u, v, r, g, b; } colours[] = {
      {235, 128, 128, 255, 255, 255}, {16, 128, 128, 0, 0, 0}, {81, 90, 240, 255, 0, 0},
      {145, 54, 34, 0, 255, 1}, {41, 240, 110, 0, 0, 255}, {126, 128, 128, 128, 128, 128}};
  for (auto& c : colours) {
    u8 Y[8], U[4], V[4];
    std::memset(Y, c.y, 8), std::memset(U, c.u, 4), std::memset(V, c.v, 4);
    alignas(8) u8 out[2 * 16];
    std::memset(out, 7, sizeof out);
    ASSERT_EQ(YUV_convert_RGBA(Y, U, V, 4, 4, 2, out, 16, 0), 0);
    EXPECT_NEAR(out[0], c.b, 2) << int(c.y);
    EXPECT_NEAR(out[1], c.g, 2) << int(c.y);
    EXPECT_NEAR(out[2], c.r, 2) << int(c.y);
    EXPECT_EQ(out[3], 255);
    EXPECT_EQ(out[16 + 12 + 3], 255);  // second row, last pixel
    // Mode 1 keeps alpha; mode 2 writes alpha only, from red.
    std::memset(out, 7, sizeof out);
    YUV_convert_RGBA(Y, U, V, 4, 4, 1, out, 16, 1);
    EXPECT_EQ(out[3], 7);
    EXPECT_NEAR(out[2], c.r, 2);
    std::memset(out, 7, sizeof out);
    YUV_convert_RGBA(Y, U, V, 4, 4, 1, out, 16, 2);
    EXPECT_EQ(out[0], 7);
    EXPECT_NEAR(out[3], c.r, 2);
  }
  alignas(8) u8 buf[64];
  std::memset(buf, 9, sizeof buf);
  u8 Y[16] = {}, U[4] = {}, V[4] = {};
  EXPECT_EQ(YUV_convert_RGBA(Y, U, V, 3, 4, 1, buf, 16, 0), 2);
  EXPECT_EQ(YUV_convert_RGBA(Y, U, V, 4, 4, 1, buf, 12, 0), 3);
  EXPECT_EQ(YUV_convert_RGBA(Y, U, V, 4, 4, 1, buf + 2, 16, 0), 4);
  for (u8 b : buf) ASSERT_EQ(b, 9);
  // Only 4-byte aligned: starts 4 bytes later with one pixel fewer, made even.
  EXPECT_EQ(YUV_convert_RGBA(Y, U, V, 4, 4, 1, buf + 4, 16, 0), 0);
  EXPECT_EQ(buf[4], 9);
  EXPECT_EQ(buf[8 + 3], 255);
  EXPECT_EQ(buf[16 + 3], 9);
  // A narrower destination clips the picture.
  std::memset(buf, 9, sizeof buf);
  EXPECT_EQ(YUV_convert_RGBA(Y, U, V, 8, 2, 2, buf, 8, 0), 0);
  EXPECT_EQ(buf[7], 255);
  EXPECT_EQ(buf[15], 255);
  EXPECT_EQ(buf[16], 9);
}

void NoWait() {}

void StreamEnv() {
  MovieRcmpSetIdleWait(NoWait);
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x800000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    StreamInit();
    return true;
  }();
  (void)done;
}

// Plays a chunk stream frame by frame the way an interface video does.
struct Played {
  u32 frames = 0;
  s32 codecType = 0;
  std::vector<u8> lastLuma;
};
Played PlayStream(const std::vector<u8>& bytes, u32 askAhead) {
  StreamEnv();
  std::vector<u8> buf(1 << 18);
  STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  EXPECT_TRUE(s);
  STREAM_queuemem(s, bytes.data(), 0, 0);
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
  MovieRcmpInfo_t info{};
  MovieRcmpInitVideo(&info, s);
  Played out;
  u32 want = 0;
  while (RCMP::FRAME* f = MovieRcmpGetFrame(info.video, want)) {
    ++out.frames;
    u8 *y, *u, *v;
    u32 w, h;
    MovieRcmpGetDataFromFrame(f, &y, &u, &v);
    MovieRcmpGetSizeFromFrame(f, &w, &h);
    out.lastLuma.assign(y, y + w * h);
    MovieRcmpReleaseFrame(info.video, f);
    want = MovieRcmpGetCurFrame(info.video) + askAhead;
  }
  out.codecType = info.codecType;
  MovieRcmpShutdownVideo(&info);
  STREAM_destroy(s);
  return out;
}

std::vector<u8> Movie(u32 frames, bool withJunk) {
  kmvenc::Options o;
  o.keyInterval = 4;
  kmvenc::Encoder enc(32, 32, o);
  chunkstream::Writer w;
  for (u32 t = 0; t < frames; ++t) {
    std::vector<u8> c = enc.Encode(kmvenc::TestPicture(32, 32, t, s32(t)), enc.KindOf(t));
    w.Add(plat::le32(c.data()), c.data() + 8, c.size() - 8);
    if (withJunk) w.Add(kmvenc::StreamType(RCMP::MakeId('S', 'C', 'D', 'l')), std::vector<u8>(40, 1));
  }
  w.Add(0, nullptr, 0);
  return w.Bytes();
}

TEST(MovieRcmp, PlaysEveryFrameOfAStreamAndSkipsOtherChunks) {
  Played p = PlayStream(Movie(9, true), 1);
  EXPECT_EQ(p.frames, 9u);
  EXPECT_EQ(p.codecType, 2);
  // Three past the next frame jumps from key frame to key frame (0, 4, 8);
  // two past it skips the droppable frames only (0, 1, 3, 4, 5, 7, 8).
  EXPECT_EQ(PlayStream(Movie(9, false), 4).frames, 3u);
  EXPECT_EQ(PlayStream(Movie(9, false), 3).frames, 7u);
}

// A chunk too small to hold its own header ends the movie there.
TEST(MovieRcmp, ChunkSmallerThanItsHeaderEndsTheMovie) {
  kmvenc::Options o;
  o.keyInterval = 4;
  kmvenc::Encoder enc(32, 32, o);
  chunkstream::Writer w;
  for (u32 t = 0; t < 6; ++t) {
    if (t == 3) w.AddRawHeader(kmvenc::StreamType(RCMP::MakeId('K', 'M', 'V', 'e')), 4);
    std::vector<u8> c = enc.Encode(kmvenc::TestPicture(32, 32, t, s32(t)), enc.KindOf(t));
    w.Add(plat::le32(c.data()), c.data() + 8, c.size() - 8);
  }
  w.Add(0, nullptr, 0);
  EXPECT_EQ(PlayStream(w.Bytes(), 1).frames, 3u);
}

TEST(MovieRcmp, StreamWithoutVideoDecodesNothing) {
  chunkstream::Writer w;
  w.Add(kmvenc::StreamType(RCMP::MakeId('M', 'V', 'h', 'd')), std::vector<u8>(16, 0));
  w.Add(kmvenc::StreamType(RCMP::MakeId('S', 'C', 'D', 'l')), std::vector<u8>(16, 0));
  w.Add(0, nullptr, 0);
  Played p = PlayStream(w.Bytes(), 1);
  EXPECT_EQ(p.frames, 0u);
  EXPECT_EQ(p.codecType, 4);
}

// The player's blocks, the codec and its pictures live on the engine's
// default heap, not in host memory.
TEST(MovieRcmp, DecoderMemoryComesFromTheDefaultHeap) {
  StreamEnv();
  std::vector<u8> bytes = Movie(2, false);
  std::vector<u8> buf(1 << 18);
  STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  ASSERT_TRUE(s);
  STREAM_queuemem(s, bytes.data(), 0, 0);
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
  MovieRcmpInfo_t info{};
  MovieRcmpInitVideo(&info, s);
  ASSERT_TRUE(info.video);
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_DEFAULT, info.video), sizeof(MovieRcmpVideoInfo_t));
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_DEFAULT, info.audio), sizeof(MovieRcmpAudioInfo_t));
  RCMP::FRAME* f = MovieRcmpGetFrame(info.video, 0);
  ASSERT_TRUE(f);
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_DEFAULT, f->shape), 32u * 32u * 3 / 2 + 16);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(f->shape) % 16, 0u);
  MovieRcmpReleaseFrame(info.video, f);
  MovieRcmpShutdownVideo(&info);
  STREAM_destroy(s);
}

}  // namespace

namespace {

std::vector<u8> Shape(u32 w, u32 h) {
  std::vector<u8> s(sizeof(SHAPE) + w * h * 3 / 2);
  SHAPE* sh = reinterpret_cast<SHAPE*>(s.data());
  sh->type = 'l';
  sh->width = u16(w);
  sh->height = u16(h);
  u8* p = s.data() + sizeof(SHAPE);
  for (u32 i = 0; i < w * h; ++i) p[i] = u8(10 + i);                   // Y
  for (u32 i = 0; i < w * h / 4; ++i) p[w * h + i] = u8(100 + i);       // U
  for (u32 i = 0; i < w * h / 4; ++i) p[w * h * 5 / 4 + i] = u8(200 + i);  // V
  return s;
}

TEST(MovieRcmp, FullScreenWritesDoubledPixelPairs) {
  // 4x4 picture at (2, 2) in a 16x12 buffer: rows r fill lines 2 + 2r and 3 + 2r.
  std::vector<u8> s = Shape(4, 4);
  const SHAPE* sh = reinterpret_cast<const SHAPE*>(s.data());
  alignas(32) u8 buf[16 * 2 * 12];
  std::memset(buf, 0, sizeof buf);
  MovieRcmpWriteXFB(sh, buf, 16, 12, 2, 2);
  for (u32 line = 0; line < 12; ++line)
    for (u32 px = 0; px < 16; px += 2) {
      const u8* at = buf + line * 32 + px * 2;
      bool inside = line >= 2 && line < 10 && px >= 2 && px < 6;
      if (!inside) {
        ASSERT_EQ(plat::be32(at), 0u) << line << "," << px;
        continue;
      }
      u32 r = (line - 2) / 2, i = (px - 2) / 2;
      EXPECT_EQ(at[0], 10 + r * 4 + 2 * i);
      EXPECT_EQ(at[1], 100 + (r / 2) * 2 + i);
      EXPECT_EQ(at[2], 10 + r * 4 + 2 * i + 1);
      EXPECT_EQ(at[3], 200 + (r / 2) * 2 + i);
    }
  // A picture whose pixels lie at the offset in the word after its header
  // (flags bit 28) is written the same.
  std::vector<u8> moved(32 + s.size() - sizeof(SHAPE), 0);
  std::memcpy(moved.data(), s.data(), sizeof(SHAPE));
  std::memcpy(moved.data() + 32, s.data() + sizeof(SHAPE), s.size() - sizeof(SHAPE));
  reinterpret_cast<SHAPE*>(moved.data())->flags |= 1u << 28;
  const u32 offset = 32;
  std::memcpy(moved.data() + sizeof(SHAPE), &offset, 4);
  alignas(32) u8 again[sizeof buf];
  std::memset(again, 0, sizeof again);
  MovieRcmpWriteXFB(reinterpret_cast<const SHAPE*>(moved.data()), again, 16, 12, 2, 2);
  EXPECT_EQ(std::memcmp(again, buf, sizeof buf), 0);
  // Wider pictures (40 pixels, so the 32-byte bursts run) are clipped to the buffer.
  std::vector<u8> wide = Shape(40, 8);
  std::vector<u8> small(16 * 2 * 6 + 64, 0xEE);
  MovieRcmpWriteXFB(reinterpret_cast<const SHAPE*>(wide.data()), small.data(), 16, 6, -4, -2);
  for (size_t i = 16 * 2 * 6; i < small.size(); ++i) ASSERT_EQ(small[i], 0xEE);
  // Picture row 1 lands on buffer line 0 (top -2), pixel 4 at the left edge.
  EXPECT_EQ(small[0], u8(10 + 40 + 4));
  EXPECT_EQ(small[16 * 2 - 2], u8(10 + 40 + 4 + 15));
}

u32 g_polls = 0;
u8 PollAdvances(u8 arg) {
  ++g_polls;
  g_sixtieths += 1;
  return arg;
}

TEST(MovieRcmp, PlayPacesASilentMovieAt2997) {
  StreamEnv();
  g_sixtieths = 600;
  MovieRcmpSetTimeSource(FakeTicks);
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
  std::vector<u8> bytes = Movie(30, false);
  std::vector<u8> buf(1 << 18);
  STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  STREAM_queuemem(s, bytes.data(), 0, 0);
  g_polls = 0;
  MovieRcmpPlay(s, STREAM_taphandle(s, 2), -1, PollAdvances, 1);
  // 30 frames at 29.97 a second take about 60 sixtieths.
  EXPECT_GE(g_polls, 57u);
  EXPECT_LE(g_polls, 63u);
  STREAM_destroy(s);
  // An abort from the first poll ends playback at once.
  s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  STREAM_queuemem(s, bytes.data(), 0, 0);
  g_polls = 0;
  MovieRcmpPlay(s, STREAM_taphandle(s, 2), -1, PollAdvances, 0);
  EXPECT_EQ(g_polls, 1u);
  STREAM_destroy(s);
  MovieRcmpSetTimeSource(nullptr);
}

}  // namespace

#include <cstdlib>

#include "resfile/resfile.h"

namespace {

u8 PollCounts(u8) {
  g_sixtieths += 1;
  ++g_polls;
  return 1;
}

TEST(MovieRcmp, SampleDiscBrandingMoviePlaysPaced) {
  const char* disc = std::getenv("VELTRA_DISC");
  if (!disc) GTEST_SKIP() << "VELTRA_DISC not set";
  std::vector<u8> image, movie;
  ASSERT_TRUE(resfile::ReadFile(std::string(disc) + "/movies.dat", image));
  resfile::Listing list;
  ASSERT_TRUE(resfile::List(image, list));
  ASSERT_TRUE(resfile::Extract(image, 0, movie));
  // Movie 0: 640x224, its frames counted through the codec directly.
  std::vector<chunkstream::Chunk> chunks = chunkstream::Split(movie, 0);
  ASSERT_GT(chunks.size(), 1u);
  const u32 frames = u32(chunks.size() - 1);
  EXPECT_EQ(plat::le16(chunks[0].payload.data() + 8), 640);
  EXPECT_EQ(plat::le16(chunks[0].payload.data() + 10), 224);

  StreamEnv();
  g_sixtieths = 600;
  MovieRcmpSetTimeSource(FakeTicks);
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
  std::vector<u8> buf(1 << 20);
  STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  STREAM_setfilter(s, 1, 0xFFFF, 0x4353, 2);
  STREAM_queuemem(s, movie.data(), 0, 0);
  g_polls = 0;
  MovieRcmpPlay(s, STREAM_taphandle(s, 2), -1, PollCounts, 1);
  // Every frame at 29.97 a second: about two retraces a frame.
  EXPECT_GE(g_polls, frames * 2 - 3);
  EXPECT_LE(g_polls, frames * 2 + 3);
  STREAM_destroy(s);
  MovieRcmpSetTimeSource(nullptr);
}

}  // namespace

#include "platform/vipresent.h"

namespace {

// Golden: a movie frame written full screen and shown by the display matches
// the texture conversion of the same frame within 2 on every channel.
TEST(MovieRcmp, FullScreenFrameMatchesTextureConversion) {
  constexpr u32 W = 640, H = 224;
  kmvenc::Encoder enc(W, H, kmvenc::Options{});
  chunkstream::Writer w;
  std::vector<u8> c = enc.Encode(kmvenc::TestPicture(W, H, 7, 3), enc.KindOf(0));
  w.Add(plat::le32(c.data()), c.data() + 8, c.size() - 8);
  w.Add(0, nullptr, 0);
  const std::vector<u8> bytes = w.Bytes();

  StreamEnv();
  std::vector<u8> buf(1 << 18);
  STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
  ASSERT_TRUE(s);
  STREAM_queuemem(s, bytes.data(), 0, 0);
  MovieRcmpInstallKMVCodec(RCMP::KMV_CODEC_create);
  MovieRcmpInfo_t info{};
  MovieRcmpInitVideo(&info, s);
  RCMP::FRAME* f = MovieRcmpGetFrame(info.video, 0);
  ASSERT_TRUE(f);
  u8 *y, *u, *v;
  u32 fw, fh;
  MovieRcmpGetDataFromFrame(f, &y, &u, &v);
  MovieRcmpGetSizeFromFrame(f, &fw, &fh);
  ASSERT_EQ(fw, W);
  ASSERT_EQ(fh, H);
  std::vector<u8> shape(sizeof(SHAPE) + W * H * 3 / 2);
  SHAPE* sh = reinterpret_cast<SHAPE*>(shape.data());
  sh->type = 'l';
  sh->width = u16(W);
  sh->height = u16(H);
  std::memcpy(shape.data() + sizeof(SHAPE), y, W * H);
  std::memcpy(shape.data() + sizeof(SHAPE) + W * H, u, W * H / 4);
  std::memcpy(shape.data() + sizeof(SHAPE) + W * H * 5 / 4, v, W * H / 4);
  std::vector<u8> bgra(W * H * 4);
  ASSERT_EQ(YUV_convert_RGBA(y, u, v, W, W, H, bgra.data(), W * 4, 0), 0);
  MovieRcmpReleaseFrame(info.video, f);
  MovieRcmpShutdownVideo(&info);
  STREAM_destroy(s);

  // The display's own frame buffer in emulated memory, as the player fills it.
  const VIRenderMode& mode = VIRenderModeNtsc480Int;
  const u32 top = (mode.xfbHeight / 2 - H) & ~1u;
  u8* xfb = static_cast<u8*>(MemAllocMem(u32(mode.fbWidth) * mode.xfbHeight * 2, 0, 0));
  ASSERT_TRUE(xfb);
  for (size_t i = 0; i < size_t(mode.fbWidth) * mode.xfbHeight * 2; i += 2) {
    xfb[i] = 16;  // black
    xfb[i + 1] = 128;
  }
  MovieRcmpWriteXFB(sh, xfb, mode.fbWidth, mode.xfbHeight, 0, s32(top));
  std::vector<u8> rgb(size_t(kPresentWidth) * kPresentHeight * 3);
  PlatVideoPicture(&mode, xfb, false, rgb.data());
  MemFree(xfb);

  int worst = 0;
  for (u32 line = 0; line < 2 * H; ++line)
    for (u32 x = 0; x < W; ++x) {
      const u8* shown = rgb.data() + (size_t(top + line) * kPresentWidth + x) * 3;
      const u8* tex = bgra.data() + (size_t(line / 2) * W + x) * 4;
      for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int(shown[k]) - int(tex[2 - k])));
      ASSERT_LE(worst, 2) << "line " << line << " pixel " << x;
    }
  // Above and below the picture the buffer stays as it was (black).
  for (u32 x = 0; x < W * 3; ++x) {
    ASSERT_EQ(rgb[size_t(top - 1) * kPresentWidth * 3 + x], 0) << x;
    ASSERT_EQ(rgb[size_t(top + 2 * H) * kPresentWidth * 3 + x], 0) << x;
  }
}

}  // namespace
