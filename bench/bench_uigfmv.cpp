// Interface videos: tiling a 320x240 frame into the 32-bit texture layout
// against a memcpy of its 307,200 bytes (goal: at least 0.25x as fast, a
// ratio ours/memcpy of at most 4); and one video frame end to end (decode,
// conversion to 32-bit pixels, tiling) against the movie player's
// full-screen path (decode, frame-buffer write) on the same stream (goal: at
// least 0.8x as fast, a ratio of at most 1.25).
#include <cstring>
#include <vector>

#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/stream/stream.h"
#include "bench_ratio.h"
#include "kmvenc/kmvenc.h"
#include "kmvplay/kmvplay.h"
#include "ui/host/uiglibrary.h"

namespace {
constexpr u32 kW = kUIGFmvWidth, kH = kUIGFmvHeight, kFrames = 30;

void BM_Tile320x240(benchmark::State& state) {
  std::vector<u8> in(kUIGFmvFrameBytes), out(LLUIGFMVTiledSize(kW, kH));
  for (size_t i = 0; i < in.size(); ++i) in[i] = u8(i * 7);
  for (auto _ : state) {
    LLUIGFMVTile32(kW, kH, in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Tile320x240)->Unit(benchmark::kMicrosecond);

void BM_Memcpy307200(benchmark::State& state) {
  std::vector<u8> in(kUIGFmvFrameBytes, 0x5A), out(kUIGFmvFrameBytes);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy307200)->Unit(benchmark::kMicrosecond);

const std::vector<u8>& Stream() {
  static const std::vector<u8> bytes = [] {
    kmvenc::Options o;
    o.searchRange = 0;
    std::vector<kmvenc::Picture> p;
    for (u32 t = 0; t < kFrames; ++t) p.push_back(kmvenc::TestPicture(kW, kH, t * 3, s32(t)));
    return kmvenc::EncodeMovie(p, o, 0);
  }();
  return bytes;
}

// Plays the stream's frames one per iteration through show, restarting at
// its end.
template <class Show>
void PlayFrames(benchmark::State& state, Show show) {
  static bool up = [] {
    kmvplay::StartMovieServices();
    return true;
  }();
  (void)up;
  const std::vector<u8>& bytes = Stream();
  std::vector<u8> buf(1 << 19);
  STREAMHANDLE s = nullptr;
  MovieRcmpInfo_t info{};
  u32 next = 0;
  auto open = [&] {
    s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
    STREAM_queuemem(s, bytes.data(), 0, 0);
    info = MovieRcmpInfo_t{};
    MovieRcmpInitVideo(&info, s);
    next = 0;
  };
  auto close = [&] {
    MovieRcmpShutdownVideo(&info);
    STREAM_destroy(s);
  };
  open();
  for (auto _ : state) {
    RCMP::FRAME* f = MovieRcmpGetFrame(info.video, next);
    if (!f) {
      state.PauseTiming();
      close();
      open();
      state.ResumeTiming();
      f = MovieRcmpGetFrame(info.video, next);
    }
    show(f);
    MovieRcmpReleaseFrame(info.video, f);
    next = MovieRcmpGetCurFrame(info.video);
  }
  close();
}

void BM_InterfaceVideoFrame(benchmark::State& state) {
  std::vector<u8> frame(kUIGFmvFrameBytes), scratch(kUIGFmvFrameBytes);
  PlayFrames(state, [&](RCMP::FRAME* f) {
    u8 *y, *u, *v;
    MovieRcmpGetDataFromFrame(f, &y, &u, &v);
    YUV_convert_RGBA(y, u, v, kW, kW, kH, frame.data(), kW * 4, 0);
    LLUIGFMVTile32(kW, kH, frame.data(), scratch.data());
    std::memcpy(frame.data(), scratch.data(), frame.size());
    benchmark::DoNotOptimize(frame.data());
  });
}
BENCHMARK(BM_InterfaceVideoFrame)->Unit(benchmark::kMicrosecond);

void BM_FullScreenFrame(benchmark::State& state) {
  std::vector<u8> xfb(640 * 2 * 448);
  PlayFrames(state, [&](RCMP::FRAME* f) {
    MovieRcmpWriteXFB(f->shape, xfb.data(), 640, 448, 0, 0);
    benchmark::DoNotOptimize(xfb.data());
  });
}
BENCHMARK(BM_FullScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("memcpy / full-screen playback");
  benchratio::PrintRatio("320x240 tiling vs memcpy (goal <= 4)", reporter.Best("BM_Tile320x240"),
                         reporter.Best("BM_Memcpy307200"), "memcpy");
  benchratio::PrintRatio("video frame vs full-screen frame (goal <= 1.25)", reporter.Best("BM_InterfaceVideoFrame"),
                         reporter.Best("BM_FullScreenFrame"), "full screen");
  benchmark::Shutdown();
  return 0;
}
