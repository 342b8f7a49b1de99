// Graphics front-end speed: a display list turned into lit window vertices
// next to a plain loop applying one 3x4 matrix to float positions, and
// texture decoding (the decoder, without the cache around it) next to a
// memcpy of the RGBA8 it produces. Each ratio is
// the reference's CPU time over ours (>1: faster than the reference).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/byteorder.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/memmap.h"

namespace {

// Everything works on emulated main RAM and on global GX state that ListScene sets up once, on its
// first use. Each workload runs under Google Benchmark for per-item figures, then again through
// Best, whose lowest per-call CPU times feed the ratio table. The vertex formats, matrices and
// light stay loaded between calls, so RunList only replays the list. ListScene also maps the
// memory, so it must run before anything else calls Ram.
constexpr u32 kVerts = 3 * 4096;
constexpr u32 kTexSize = 256;

u8* Ram(u32 offset) { return static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + offset)); }

// The list points into emulated RAM and is not owned here. The two vectors serve only the
// reference loop and hold kVerts * 3 floats each.
struct Scene {
  u8* list;
  u32 listSize;
  std::vector<f32> posF;
  std::vector<f32> out;
};

// A model-like list: s16 positions (8 fraction bits), s8 normals and s16
// coordinates, all 16-bit indexed; one diffuse light and one generator.
Scene& ListScene() {
  static Scene* s = [] {
    plat::MemMapInit();
    GXInit(Ram(0), 0x10000);
    auto* sc = new Scene();
    s16* pos = reinterpret_cast<s16*>(Ram(0x100000));
    s8* nrm = reinterpret_cast<s8*>(Ram(0x200000));
    s16* tex = reinterpret_cast<s16*>(Ram(0x300000));
    for (u32 i = 0; i < kVerts; ++i) {
      // Values run from -1000 to 999, about -3.9 to 3.9 after the 8 fraction bits. For i = 0, k =
      // 1 the result is 13 - 1000 = -987, or -3.86.
      for (u32 k = 0; k < 3; ++k) pos[i * 3 + k] = s16((i * 7 + k * 13) % 2000 - 1000);
      // GX reads s8 normals with six fraction bits whatever shift the format gives, so 64 is a
      // unit normal along z.
      nrm[i * 3] = 0, nrm[i * 3 + 1] = 0, nrm[i * 3 + 2] = 64;
      tex[i * 2] = s16(i % 256), tex[i * 2 + 1] = s16(i / 256);
      for (u32 k = 0; k < 3; ++k) sc->posF.push_back(pos[i * 3 + k] / 256.0f);
    }
    sc->out.resize(kVerts * 3);
    // The list is an opcode byte, a big-endian count and three indices per vertex: 3 + 12288 * 6 =
    // 73731 bytes. Zero bytes, which GX treats as no-ops, pad it to 73760, since list sizes must
    // be multiples of 32.
    u8* l = Ram(0x400000);
    u32 n = 0;
    l[n++] = GX_TRIANGLES;
    plat::put_be16(l + n, kVerts);
    n += 2;
    for (u32 i = 0; i < kVerts; ++i)
      for (u32 k = 0; k < 3; ++k) plat::put_be16(l + n, u16(i)), n += 2;
    while (n % 32) l[n++] = 0;
    sc->list = l;
    sc->listSize = n;
    GXClearVtxDesc();
    // Each vertex carries its three indices in the order position, normal, coordinate. All three
    // are the same i, so the arrays advance together.
    GXSetVtxDesc(GX_VA_POS, GX_INDEX16);
    GXSetVtxDesc(GX_VA_NRM, GX_INDEX16);
    GXSetVtxDesc(GX_VA_TEX0, GX_INDEX16);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_S16, 8);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_NRM, GX_NRM_XYZ, GX_S8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_S16, 8);
    // The last argument is the byte stride: three s16, three s8 and two s16. It must follow any
    // change to the element types above.
    GXSetArray(GX_VA_POS, pos, 6);
    GXSetArray(GX_VA_NRM, nrm, 3);
    GXSetArray(GX_VA_TEX0, tex, 4);
    f32 proj[4][4] = {{1.5f, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, -0.01f, -1.01f}, {0, 0, -1, 0}};
    GXSetProjection(proj, GX_PERSPECTIVE);
    GXSetViewport(0, 0, 640, 448, 0, 1);
    // Moving the model back 20 units puts z between about -23.9 and -16.1, so w = -z stays
    // positive for every vertex.
    const f32 cam[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -20}};
    GXLoadPosMtxImm(cam, GX_PNMTX0);
    GXLoadNrmMtxImm(cam, GX_PNMTX0);
    GXLightObj lt{};
    GXInitLightPos(&lt, 100, 100, 100);
    GXInitLightColor(&lt, GXColor{200, 200, 200, 255});
    GXInitLightAttn(&lt, 1, 0, 0, 1, 0, 0);
    GXLoadLightObjImm(&lt, GX_LIGHT0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, GX_ENABLE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, GXColor{64, 64, 64, 255});
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    return sc;
  }();
  return *s;
}

void RunList() {
  Scene& s = ListScene();
  GXCallDisplayList(s.list, s.listSize);
}

void RunMatrixLoop() {
  Scene& s = ListScene();
  // This is the same transform as the scene's camera matrix, applied to positions alone, without
  // normals, lighting or coordinates.
  static const f32 m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, -20}};
  const f32* p = s.posF.data();
  f32* o = s.out.data();
  for (u32 i = 0; i < kVerts; ++i, p += 3, o += 3)
    for (u32 r = 0; r < 3; ++r) o[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
  benchmark::DoNotOptimize(s.out.data());
}

struct TexCase {
  const char* name;
  u32 format;
};
const TexCase kTexCases[] = {{"I8", GX_TF_I8},         {"RGB565", GX_TF_RGB565}, {"RGB5A3", GX_TF_RGB5A3},
                             {"RGBA8", GX_TF_RGBA8},   {"C8", GX_TF_C8},         {"CMPR", GX_TF_CMPR}};

u8* TexData(u32 format) {
  ListScene();
  // Formats sit 0x40000 bytes apart, exactly the 256 * 256 * 4 bytes of the largest case, RGBA8,
  // so their data never overlaps.
  u8* t = Ram(0x800000 + format * 0x40000);
  u32 size = GXGetTexBufferSize(kTexSize, kTexSize, format, GX_FALSE, 0);
  // The product wraps at 32 bits and its top byte is kept, giving repeatable, varied data: i = 1
  // gives 0x9E, i = 2 gives 0x3C.
  for (u32 i = 0; i < size; ++i) t[i] = u8(i * 2654435761u >> 24);
  return t;
}

// The decoder alone, into a buffer that is already there.
void DecodeOnce(u32 format, u8* tex) {
  static std::vector<u8> out(kTexSize * kTexSize * 4);
  static u16 lut[256];
  // The static initializer fills the palette once, before the first decode. Entry 1 becomes 0x0101
  // ^ 0x8421 = 0x8520.
  static bool lutReady = [] {
    for (u32 i = 0; i < 256; ++i) lut[i] = u16(i * 0x0101 ^ 0x8421);
    return true;
  }();
  (void)lutReady;
  plat::gx::DecodeTexels(tex, GXGetTexBufferSize(kTexSize, kTexSize, format, GX_FALSE, 0), kTexSize, kTexSize, format,
                         lut, GX_TL_RGB5A3, out.data());
  benchmark::DoNotOptimize(out.data());
}

void BM_List(benchmark::State& st) {
  for (auto _ : st) RunList();
  st.SetItemsProcessed(int64_t(st.iterations()) * kVerts);
}
void BM_MatrixLoop(benchmark::State& st) {
  for (auto _ : st) RunMatrixLoop();
  st.SetItemsProcessed(int64_t(st.iterations()) * kVerts);
}
void BM_Decode(benchmark::State& st, u32 format) {
  u8* tex = TexData(format);
  for (auto _ : st) DecodeOnce(format, tex);
  st.SetItemsProcessed(int64_t(st.iterations()) * kTexSize * kTexSize);
}
void BM_Memcpy(benchmark::State& st) {
  // Both buffers are written on construction, so their pages are already touched when the timed
  // copies start.
  std::vector<u8> a(kTexSize * kTexSize * 4, 1), b(a.size());
  for (auto _ : st) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
}

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Best CPU time of several repetitions of n calls.
template <typename F>
double Best(F f, int n) {
  // Each repetition averages n calls and the smallest average wins, which drops repetitions slowed
  // by first-use setup or cold caches.
  double best = 1e30;
  for (int r = 0; r < 7; ++r) {
    double t0 = CpuSeconds();
    for (int i = 0; i < n; ++i) f();
    double t = (CpuSeconds() - t0) / n;
    if (t < best) best = t;
  }
  return best;
}

void PrintRatios() {
  double list = Best(RunList, 20);
  double loop = Best(RunMatrixLoop, 200);
  std::printf("\n%-28s %12s %12s %8s %6s\n", "", "ours us", "ref us", "ratio", "goal");
  std::printf("%-28s %12.1f %12.1f %8.3f %6.2f\n", "list to lit vertices", list * 1e6, loop * 1e6, loop / list, 0.25);
  std::vector<u8> a(kTexSize * kTexSize * 4, 1), b(a.size());
  double copy = Best(
      [&] {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
      },
      200);
  for (const TexCase& c : kTexCases) {
    u8* tex = TexData(c.format);
    double dec = Best([&] { DecodeOnce(c.format, tex); }, 20);
    std::printf("%-28s %12.1f %12.1f %8.3f %6.2f\n", (std::string("decode ") + c.name).c_str(), dec * 1e6, copy * 1e6,
                copy / dec, 0.15);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("gx/list_to_lit_vertices", BM_List);
  benchmark::RegisterBenchmark("gx/reference_matrix_loop", BM_MatrixLoop);
  for (const TexCase& c : kTexCases)
    benchmark::RegisterBenchmark((std::string("gx/decode/") + c.name).c_str(), BM_Decode, c.format);
  benchmark::RegisterBenchmark("gx/reference_memcpy_rgba8", BM_Memcpy);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The table does its own timing, so it is printed in full even when command-line flags filter
  // the benchmarks above.
  PrintRatios();
  return 0;
}
