// Codec speed: decode and encode MB/s of every codec on the same inputs
// (text-like, binary records, already compressed) next to zlib's inflate and
// deflate at level 6, and each codec's ratio to zlib (>1: faster than zlib).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <ctime>
#include <cstdio>
#include <vector>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "gcmp/gcmptool.h"

namespace {
using Bytes = std::vector<u8>;
// 1048576 bytes of each kind, the same for our codecs and zlib.
constexpr size_t kInputSize = 1 << 20;
// Indexed by the kind number 0 to 2 that Input and gcmptool::Sample also take, so the order must
// match the samples.
const char* const kKindNames[] = {"text", "binary", "compressed"};

struct Codec {
  const char* name;
  u32 type;
};
const Codec kCodecs[] = {{"rle", GCMP_RLE}, {"huff", GCMP_HUFFMAN}, {"lzm", GCMP_LZM}, {"lzh", GCMP_LZH}};

// Makes each sample on first use and keeps it, so all codecs work on the same bytes. The seed is
// fixed per kind (1234, 1235, 1236), which makes runs repeatable. kind must be 0 to 2.
const Bytes& Input(int kind) {
  static Bytes inputs[3];
  if (inputs[kind].empty()) inputs[kind] = gcmptool::Sample(kind, kInputSize, 1234 + u32(kind));
  return inputs[kind];
}

Bytes ZDeflate(const Bytes& in) {
  // compressBound gives the worst-case size, so the buffer is large enough even for input that
  // does not shrink. compress2 then sets len to the real size, and the buffer is cut to it.
  uLongf len = compressBound(uLong(in.size()));
  Bytes out(len);
  compress2(out.data(), &len, in.data(), uLong(in.size()), 6);
  out.resize(len);
  return out;
}

// Whole-buffer decode into a caller's buffer of the known size, the way the
// resource loader decodes.
void DecodeInto(u32 type, const Bytes& packed, Bytes& out) {
  GCmpBlock_t ib{const_cast<u8*>(packed.data()), u32(packed.size()), 0, 0, 0, 0, 0, 0, 0};
  GCmpBlock_t ob{out.data(), u32(out.size()), 0, 0, 0, 0, 0, 0, 0};
  GCmpDecompress(type, &ib, &ob);
}

// The output block starts empty and the compressor supplies its buffer, which is freed here on
// every call; otherwise each iteration would leak one.
void EncodeOnce(u32 type, const Bytes& in) {
  GCmpBlock_t ib{const_cast<u8*>(in.data()), u32(in.size()), 0, 0, 0, 0, 0, 0, 0};
  GCmpBlock_t ob{};
  GCmpCompress(type, &ib, &ob);
  MemFree(ob.pData);
}

void BM_Decode(benchmark::State& st, u32 type, int kind) {
  gcmptool::SetUp();
  const Bytes& in = Input(kind);
  Bytes packed, out(in.size());
  gcmptool::Compress(type, in, packed);
  // Only decoding is timed; the packing above is done once.
  for (auto _ : st) DecodeInto(type, packed, out);
  // Speed is counted in unpacked bytes for decoding and encoding alike, so codecs with different
  // packed sizes can be compared.
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in.size()));
  // Packed size over original size: below 1 means the data shrank.
  st.counters["ratio_size"] = double(packed.size()) / double(in.size());
}
void BM_Encode(benchmark::State& st, u32 type, int kind) {
  gcmptool::SetUp();
  const Bytes& in = Input(kind);
  for (auto _ : st) EncodeOnce(type, in);
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in.size()));
}
void BM_ZlibInflate(benchmark::State& st, int kind) {
  const Bytes& in = Input(kind);
  Bytes packed = ZDeflate(in), out(in.size());
  for (auto _ : st) {
    // uncompress reads len as the room available and overwrites it with the size produced, so it
    // is set again for each call.
    uLongf len = uLongf(out.size());
    uncompress(out.data(), &len, packed.data(), uLong(packed.size()));
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in.size()));
  st.counters["ratio_size"] = double(packed.size()) / double(in.size());
}
void BM_ZlibDeflate(benchmark::State& st, int kind) {
  const Bytes& in = Input(kind);
  for (auto _ : st) benchmark::DoNotOptimize(ZDeflate(in));
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(in.size()));
}

// CPU time of the whole process, so time spent waiting for other programs does not count.
double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Best CPU time of a few runs (each at least 20 ms of work), in MB/s, for the
// ratio table; zlib gets the same treatment.
template <typename F>
double Speed(F f, size_t bytes) {
  // Larger than any real time per call, so the first run replaces it.
  double best = 1e30;
  for (int r = 0; r < 5; ++r) {
    int n = 0;
    double t0 = CpuSeconds(), s = 0;
    // Repeats the work until 20 ms have passed, so that short calls are not lost in the clock's
    // resolution, then divides by the count. At 6 ms a call it stops after the fourth, at 24 ms;
    // 1048576 bytes in 6 ms come out as about 174.8 MB/s, with a megabyte of 1000000 bytes.
    do {
      f();
      ++n;
      s = CpuSeconds() - t0;
    } while (s < 0.02);
    if (s / n < best) best = s / n;
  }
  return double(bytes) / best / 1e6;
}

void PrintRatios() {
  gcmptool::SetUp();
  std::printf("\nBest CPU time of 5 runs as MB/s; ratio = ours / zlib speed (above 1: ours faster)\n");
  std::printf("%-6s %-10s %10s %10s %10s | %10s %10s %10s\n", "codec", "input", "dec MB/s", "inflate", "ratio",
              "enc MB/s", "deflate6", "ratio");
  for (int kind = 0; kind < 3; ++kind) {
    const Bytes& in = Input(kind);
    Bytes zpacked = ZDeflate(in), out(in.size());
    // zlib is measured once for each input, and the two speeds serve all four codec rows below.
    double zdec = Speed(
        [&] {
          uLongf len = uLongf(out.size());
          uncompress(out.data(), &len, zpacked.data(), uLong(zpacked.size()));
        },
        in.size());
    double zenc = Speed([&] { ZDeflate(in); }, in.size());
    for (const Codec& c : kCodecs) {
      Bytes packed;
      gcmptool::Compress(c.type, in, packed);
      double dec = Speed([&] { DecodeInto(c.type, packed, out); }, in.size());
      double enc = Speed([&] { EncodeOnce(c.type, in); }, in.size());
      std::printf("%-6s %-10s %10.1f %10.1f %10.2f | %10.1f %10.1f %10.2f\n", c.name, kKindNames[kind], dec, zdec,
                  dec / zdec, enc, zenc, enc / zenc);
    }
  }
}
}  // namespace

int main(int argc, char** argv) {
  // Registers 30 benchmarks: for each of 3 inputs, 4 codecs and zlib, each decoding and encoding.
  // This must come before the run, and names such as decode/rle/text let a filter pick out a
  // group.
  for (int kind = 0; kind < 3; ++kind) {
    for (const Codec& c : kCodecs) {
      benchmark::RegisterBenchmark((std::string("decode/") + c.name + "/" + kKindNames[kind]).c_str(), BM_Decode,
                                   c.type, kind);
      benchmark::RegisterBenchmark((std::string("encode/") + c.name + "/" + kKindNames[kind]).c_str(), BM_Encode,
                                   c.type, kind);
    }
    benchmark::RegisterBenchmark((std::string("decode/zlib/") + kKindNames[kind]).c_str(), BM_ZlibInflate, kind);
    benchmark::RegisterBenchmark((std::string("encode/zlib6/") + kKindNames[kind]).c_str(), BM_ZlibDeflate, kind);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The table takes its own measurements with Speed, so it is complete even when a filter left
  // some benchmarks out.
  PrintRatios();
  return 0;
}
