// Movie decoding: a 640x224 KMV stream decoded through the player's frame
// requests against the MPEG-1 decoder of libavcodec on a stream of the same
// pictures at about the same bit rate (goal: ours at least 0.3x as fast, that
// is a ratio ours/mpeg1 of at most 3.3). Without libavcodec only ours runs.
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/MovieRcmp/kmv.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "Source/Common/stream/stream.h"
#include "bench_ratio.h"
#include "chunkstream/chunkstream.h"
#include "kmvenc/kmvenc.h"
#include "kmvplay/kmvplay.h"
#include "platform/byteorder.h"
#include "platform/memmap.h"

#if VELTRA_HAVE_AVCODEC
extern "C" {
#include <libavcodec/avcodec.h>
}
#endif

namespace {
// Both benchmarks draw on one set of 60 pictures, built once and kept in function statics, so that
// generating and encoding them stays outside the timed loops. The KMV stream is encoded first,
// because the MPEG-1 encoder derives its bit rate from that stream's size. Each timed pass then
// opens a decoder, decodes the whole stream, reads one luma byte per frame and closes the decoder.
// A pass that does not yield exactly 60 frames is reported as an error, and main prints the ratio
// of the best times.
constexpr u32 kW = 640, kH = 224, kFrames = 60;

std::vector<kmvenc::Picture>& Pictures() {
  static std::vector<kmvenc::Picture> pics = [] {
    std::vector<kmvenc::Picture> v;
    // The last argument is 0 for frames 0 to 29 and 1 for frames 30 to 59, so it changes where the
    // MPEG-1 encoder's 30-picture group ends.
    for (u32 t = 0; t < kFrames; ++t) v.push_back(kmvenc::TestPicture(kW, kH, t, s32(t / 30)));
    return v;
  }();
  return pics;
}

const std::vector<u8>& KmvStream() {
  static std::vector<u8> bytes = [] {
    kmvenc::Encoder enc(kW, kH, kmvenc::Options{});
    chunkstream::Writer w;
    for (u32 t = 0; t < kFrames; ++t) {
      std::vector<u8> c = enc.Encode(Pictures()[t], enc.KindOf(t));
      // An encoded chunk starts with 8 bytes of header. Its first word is passed on as the chunk's
      // type and the payload follows without the header, since the writer takes type, data and
      // size separately.
      w.Add(plat::le32(c.data()), c.data() + 8, c.size() - 8);
    }
    // An empty chunk of type 0 closes the stream after the last picture.
    w.Add(0, nullptr, 0);
    return w.Bytes();
  }();
  return bytes;
}

void Env() {
  // The static's initializer starts the services once per process, however often the library calls
  // the benchmark.
  static bool done = [] {
    kmvplay::StartMovieServices();
    return true;
  }();
  (void)done;
}

void BM_KmvDecode(benchmark::State& state) {
  Env();
  const std::vector<u8>& bytes = KmvStream();
  std::vector<u8> buf(1 << 20);
  u64 sum = 0;
  for (auto _ : state) {
    STREAMHANDLE s = STREAM_create(2, 2, 2, buf.data(), s32(buf.size()));
    STREAM_queuemem(s, bytes.data(), 0, 0);
    MovieRcmpInfo_t info{};
    MovieRcmpInitVideo(&info, s);
    u32 frames = 0;
    while (RCMP::FRAME* f = MovieRcmpGetFrame(info.video, frames)) {
      u8 *y, *u, *v;
      MovieRcmpGetDataFromFrame(f, &y, &u, &v);
      // The index moves with the frame number and stays below 60, well inside the first 640-pixel
      // row.
      sum += y[frames];
      // Each frame goes back to the player before the next one is requested.
      MovieRcmpReleaseFrame(info.video, f);
      ++frames;
    }
    // The video was set up on this stream, so it is shut down before the stream is destroyed.
    MovieRcmpShutdownVideo(&info);
    STREAM_destroy(s);
    if (frames != kFrames) state.SkipWithError("frames lost");
  }
  benchmark::DoNotOptimize(sum);
  state.counters["stream_bytes"] = double(bytes.size());
  state.counters["frames"] = kFrames;
}
BENCHMARK(BM_KmvDecode)->Unit(benchmark::kMillisecond);

#if VELTRA_HAVE_AVCODEC
// The same pictures as MPEG-1 packets at the KMV stream's bit rate.
struct Mpeg1 {
  std::vector<std::vector<u8>> packets;
  size_t bytes = 0;
  // Any early return leaves packets empty, which the benchmark takes as "no codec".
  Mpeg1() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
    if (!codec) return;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = int(kW);
    c->height = int(kH);
    c->time_base = AVRational{1001, 30000};
    c->framerate = AVRational{30000, 1001};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->gop_size = 30;
    c->max_b_frames = 0;
    // Stream bits divided by the playing time of 60 / 29.97 s: a 300,000-byte stream would give
    // 2,400,000 * 29.97 / 60 = 1,198,800 bits per second.
    c->bit_rate = int64_t(double(KmvStream().size()) * 8 * 29.97 / kFrames);
    if (avcodec_open2(c, codec, nullptr) < 0) {
      avcodec_free_context(&c);
      return;
    }
    AVFrame* f = av_frame_alloc();
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    av_frame_get_buffer(f, 0);
    AVPacket* p = av_packet_alloc();
    // One sent frame may yield no packet or several, so this takes packets until the encoder has
    // none ready.
    auto drain = [&] {
      while (avcodec_receive_packet(c, p) == 0) {
        packets.emplace_back(p->data, p->data + p->size);
        bytes += size_t(p->size);
        av_packet_unref(p);
      }
    };
    for (u32 t = 0; t < kFrames; ++t) {
      // The encoder may still hold a reference to the previous picture's buffer; this gives the
      // frame a buffer of its own before it is overwritten.
      av_frame_make_writable(f);
      const kmvenc::Picture& pic = Pictures()[t];
      // Rows are copied one at a time because linesize may be larger than the picture width.
      for (u32 r = 0; r < kH; ++r) std::memcpy(f->data[0] + r * f->linesize[0], pic.y.data() + r * kW, kW);
      for (u32 r = 0; r < kH / 2; ++r) {
        std::memcpy(f->data[1] + r * f->linesize[1], pic.u.data() + r * kW / 2, kW / 2);
        std::memcpy(f->data[2] + r * f->linesize[2], pic.v.data() + r * kW / 2, kW / 2);
      }
      f->pts = t;
      avcodec_send_frame(c, f);
      drain();
    }
    // A null frame ends the input and makes the encoder give up any packets it still holds.
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&c);
  }
};

void BM_Mpeg1Decode(benchmark::State& state) {
  static Mpeg1 m;
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!codec || m.packets.empty()) {
    state.SkipWithError("no MPEG-1 codec");
    return;
  }
  AVPacket* p = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  u64 sum = 0;
  for (auto _ : state) {
    AVCodecContext* c = avcodec_alloc_context3(codec);
    // A single thread keeps the decoding on the thread whose time is measured.
    c->thread_count = 1;
    avcodec_open2(c, codec, nullptr);
    u32 frames = 0;
    auto drain = [&] {
      while (avcodec_receive_frame(c, f) == 0) {
        sum += f->data[0][frames];
        ++frames;
        av_frame_unref(f);
      }
    };
    for (const std::vector<u8>& pk : m.packets) {
      // av_new_packet adds the zeroed padding the decoder requires after the data, which the
      // stored vectors lack.
      av_new_packet(p, int(pk.size()));
      std::memcpy(p->data, pk.data(), pk.size());
      avcodec_send_packet(c, p);
      av_packet_unref(p);
      drain();
    }
    // The decoder may hold back a picture until the input ends; without this flush the frame count
    // could fall short.
    avcodec_send_packet(c, nullptr);
    drain();
    avcodec_free_context(&c);
    if (frames != kFrames) state.SkipWithError("frames lost");
  }
  av_frame_free(&f);
  av_packet_free(&p);
  benchmark::DoNotOptimize(sum);
  state.counters["stream_bytes"] = double(m.bytes);
  state.counters["frames"] = kFrames;
}
BENCHMARK(BM_Mpeg1Decode)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("mpeg1");
  benchratio::PrintRatio("60 frames 640x224 (goal <= 3.3)", reporter.Best("BM_KmvDecode"),
                         reporter.Best("BM_Mpeg1Decode"), "mpeg1");
  benchmark::Shutdown();
  return 0;
}
