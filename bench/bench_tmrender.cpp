// Model renderer: drawing 200 geometries with 20 materials through the
// render state, next to resubmitting the same arrays and lists with no state
// changes (goal: resubmit/render >= 0.5); blending four targets into two
// channels, next to a float loop of the same weighted sums (goal >= 0.5);
// clipping boxes, next to eight plain 3x4 transforms per box (goal >= 0.6).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "bench_render_setup.h"
#include "gcmp/gcmptool.h"
#include "platform/mtx.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace {

// Takes 32-byte aligned memory from the main heap. The blocks are not released in this benchmark,
// so they last as long as the scenes that point at them.
u8* Heap(size_t n) { return static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0)); }

// ---- drawing ------------------------------------------------------------------------------
struct Scene {
  TMModel_T model{};
  TMMaterialList_t list{};
  TMTexLib_t lib{};
};

Scene& GetScene() {
  static Scene s = [] {
    Scene sc;
    gcmptool::SetUp();
    TMModelInit(17);
    GXInit(Heap(0x10000), 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    benchsetup::MaterialsStart();
    std::vector<texfile::Texture> tex(20);
    for (int i = 0; i < 20; ++i) {
      char name[8];
      std::snprintf(name, sizeof name, "t%d", i);
      tex[i].Name = name;
      tex[i].Pixels.Width = tex[i].Pixels.Height = 8;
      // 8 x 8 pixels of 4 bytes make the 256 bytes. Each texture is one flat value: t3 is filled
      // with 30, and t19 with 190, which still fits a byte.
      tex[i].Pixels.Rgba.assign(256, u8(i * 10));
    }
    std::vector<u8> file;
    texfile::BuildMaterialFile(tex, {}, &file, nullptr);
    // The vector is freed when this lambda ends, so the library is loaded from a heap copy that
    // stays.
    u8* f = Heap(file.size());
    std::memcpy(f, file.data(), file.size());
    TMTexLibLoad(&sc.lib, f, u32(file.size()));
    TMTexLibRegister("b", &sc.lib);
    tmodel::Model m;
    for (int i = 0; i < 20; ++i) {
      char name[8], path[8];
      std::snprintf(name, sizeof name, "m%d", i);
      // The path joins the name the library was registered under, "b", with the texture's own
      // name, as in "b/t3". Changing either name breaks the match.
      std::snprintf(path, sizeof path, "b/t%d", i);
      m.Materials.push_back({name, "stock/OnePass", {path}, {}});
    }
    for (int i = 0; i < 200; ++i) {
      tmodel::Geometry g;
      tmodel::Channel pos, uv;
      pos.Attr = GX_VA_POS, pos.Type = GX_F32;
      uv.Attr = GX_VA_TEX0, uv.Type = GX_F32;
      for (int v = 0; v < 4; ++v) {
        // Bit 0 of v is x and bit 1 is y, so the corners are (0,0), (1,0), (0,1) and (1,1) at z =
        // -5. Corners 0 1 2 and 1 3 2 below then split the square into two triangles of the same
        // winding.
        pos.Values.insert(pos.Values.end(), {f32(v & 1), f32(v >> 1), -5.0f});
        uv.Values.insert(uv.Values.end(), {f32(v & 1), f32(v >> 1)});
      }
      g.Channels = {pos, uv};
      g.Corners = {0, 1, 2, 1, 3, 2};
      // Ten neighbouring geometries share a material: 0 to 9 use material 0 and 190 to 199 use
      // material 19. In geometry order the material therefore changes only every tenth draw.
      g.Material = s16(i / 10);
      m.Geoms.push_back(g);
    }
    std::vector<u8> img;
    tmodel::Build(m, &img, nullptr);
    benchsetup::BindModelImage(img, &sc.model, &sc.list);
    return sc;
  }();
  return s;
}

// The frame start and both bindings stay outside the loop, so only the drawing call is timed.
void BM_RenderGeomAll(benchmark::State& state) {
  Scene& s = GetScene();
  TMRenderBeginFrame();
  TMRenderBindModel(&s.model);
  TMRenderBindMaterialList(&s.list);
  for (auto _ : state) TMRenderGeomAll();
}

void BM_ResubmitLists(benchmark::State& state) {
  Scene& s = GetScene();
  TMRenderBeginFrame();
  const TMGeometry_t* g = s.model.pGeometry;
  const TMChannel_T* ch = g->pChannels.get();
  // The first geometry's description stands for all: one format.
  TMChannelList_T l;
  // Sending one format once is enough because each geometry was built with the same two channels,
  // float positions and float texture coordinates. Geometries with differing formats would need
  // this inside the loop.
  TMChannelListBuild(&l, &g->pGeom.get()[0], ch, nullptr);
  TMChannelListSubmit_DFA(&l);
  for (auto _ : state)
    for (u32 i = 0; i < g->nGeom; ++i) {
      const TMGeom_T& G = g->pGeom.get()[i];
      for (u32 k = 0; k < G.nChannels; ++k) {
        // Channels of all geometries lie in one array, and iChannel is where this geometry's run
        // of nChannels starts.
        const TMChannel_T& c = ch[G.iChannel + k];
        GXSetArray(GXAttr(c.Attr), c.pData.get(), c.Stride);
      }
      // dlSize counts blocks of 32 bytes, so a size of 4 stands for 128 bytes.
      GXCallDisplayList(G.pDisplayList.get(), G.dlSize * 32u);
    }
}

// ---- blending -----------------------------------------------------------------------------
constexpr u32 kVectors = 300, kTargets = 4;
// Holds the same data twice: fixed-point channels in model for the blender, and float copies in
// fbase and ftargets for the reference loop, which writes to fout.
struct Morph {
  TMModel_T model{};
  TMBuffer_T buf{};
  // 4096 stands for 1.0, so the four targets weigh 0.25, 0.5, 0.75 and 0.125. Entry 0 belongs to
  // the base.
  u16 weights[kTargets + 1] = {4096, 1024, 2048, 3072, 512};
  std::vector<f32> fbase, ftargets, fout;
};

Morph& GetMorph() {
  static Morph mo = [] {
    Morph m;
    // Called for its side effects: it brings up the heap and the model code that the rest of this
    // set-up uses.
    GetScene();
    // One base and four targets, each a position and a normal channel.
    const u32 nRec = kTargets + 1, nCh = nRec * 2;
    auto* body = reinterpret_cast<TMGeometry_t*>(Heap(sizeof(TMGeometry_t)));
    auto* recs = reinterpret_cast<TMGeom_T*>(Heap(sizeof(TMGeom_T) * nRec));
    auto* chans = reinterpret_cast<TMChannel_T*>(Heap(sizeof(TMChannel_T) * nCh));
    // Heap memory comes without constructed objects, so the records and channels get default
    // values before single fields are set.
    std::fill_n(recs, nRec, TMGeom_T{});
    std::fill_n(chans, nCh, TMChannel_T{});
    for (u32 r = 0; r < nRec; ++r) {
      // Record r owns channels 2r and 2r + 1, so record 3 owns 6 and 7. Only record 0, the base,
      // announces targets, and these follow it directly.
      recs[r].iChannel = u16(2 * r), recs[r].nChannels = 2, recs[r].nTargets = r ? 0 : u8(kTargets);
      for (u32 c = 0; c < 2; ++c) {
        TMChannel_T& t = chans[2 * r + c];
        auto* d = reinterpret_cast<s16*>(Heap(kVectors * 6));
        // Values run from -2000 to 1999. The subtraction is unsigned and wraps, and the cast to
        // s16 restores the sign: i = 1 with r and c at 0 gives 37 - 2000 = -1963. Even the full
        // weighted sum stays within 2000 x 2.625 = 5250, well inside s16.
        for (u32 i = 0; i < kVectors * 3; ++i) d[i] = s16((i * 37 + r * 11 + c) % 4000 - 2000);
        t.pData = reinterpret_cast<u8*>(d);
        t.nVectors = u16(kVectors), t.Attr = GX_VA_POS, t.Stride = 6, t.Cnt = 1, t.Type = GX_S16, t.Frac = 10;
        // Frac is 10, so dividing by 1024 gives the float loop the same values as the fixed-point
        // channels.
        for (u32 i = 0; i < kVectors * 3; ++i) (r ? m.ftargets : m.fbase).push_back(f32(d[i]) / 1024.0f);
      }
    }
    body->pGeom = recs, body->nGeom = nRec, body->pChannels = chans, body->nChannels = nCh;
    m.model.pGeometry = body;
    TMModelAllocChannels(&m.model);
    // Two channels of 300 vectors at 6 bytes take 3600 bytes, and 64 are spare. That is room for
    // one blended copy, which is why BM_Blend resets the buffer on each pass.
    TMBufferNew(&m.buf, 2 * kVectors * 6 + 64, 32);
    m.fout.resize(m.fbase.size());
    return m;
  }();
  return mo;
}

void BM_Blend(benchmark::State& state) {
  Morph& m = GetMorph();
  for (auto _ : state) {
    TMBufferReset(&m.buf);
    TMBlendBegin(&m.buf);
    TMBlendBindModel(&m.model);
    TMBlendSetWeights(m.weights, kTargets + 1);
    benchmark::DoNotOptimize(TMBlendGeomAll());
    TMBlendEnd();
  }
}

void BM_BlendFloatLoop(benchmark::State& state) {
  Morph& m = GetMorph();
  const size_t per = kVectors * 3;  // components of one channel
  for (auto _ : state) {
    for (u32 c = 0; c < 2; ++c) {
      const f32* b = &m.fbase[c * per];
      f32* o = &m.fout[c * per];
      for (size_t i = 0; i < per; ++i) o[i] = b[i];
      for (u32 t = 0; t < kTargets; ++t) {
        // Index t + 1 steps over the base's weight, since the base was copied unscaled just above.
        const f32 w = f32(m.weights[t + 1]) / 4096.0f;
        // ftargets is ordered by target, then channel, with 900 floats each: target 2, channel 1
        // starts at (2 * 2 + 1) * 900 = 4500.
        const f32* tv = &m.ftargets[(2 * t + c) * per];
        for (size_t i = 0; i < per; ++i) o[i] += w * tv[i];
      }
    }
    benchmark::DoNotOptimize(m.fout.data());
    benchmark::ClobberMemory();
  }
}

// ---- clipping -----------------------------------------------------------------------------
constexpr u32 kBoxes = 256;
struct Boxes {
  std::vector<TMClipBBox_t> boxes;
  Mat_t mv;
};
Boxes& GetBoxes() {
  static Boxes b = [] {
    Boxes x;
    for (u32 i = 0; i < kBoxes; ++i) {
      // The boxes form a 16 by 16 grid, with x from -8 to 7 and z from -2 back to -62. Box 35 is
      // centred at x = -5, z = -10.
      const f32 c = f32(i % 16) - 8, z = -f32(i / 16) * 4 - 2;
      TMClipBBox_t bb{};
      bb.Min = {c - 0.5f, -0.5f, z - 0.5f, 1}, bb.Max = {c + 0.5f, 0.5f, z + 0.5f, 1};
      x.boxes.push_back(bb);
    }
    const f32 m[16] = {0.9f, 0.1f, 0, 0.5f, -0.1f, 0.9f, 0.2f, 0.1f, 0, -0.2f, 0.95f, -3, 0, 0, 0, 1};
    std::memcpy(x.mv.m, m, sizeof m);
    f32 p[4][4];
    MTXFrustum(p, 1, -1, -1, 1, 1, 100);
    Mat_t proj;
    std::memcpy(proj.m, p, sizeof p);
    // The projection is set only here, on the first call, so other code that changes it would
    // alter what later runs measure. The model matrix is set again by BM_ClipBBox itself.
    TMClipProjection(&proj);
    TMClipMatrix(&x.mv);
    return x;
  }();
  return b;
}

void BM_ClipBBox(benchmark::State& state) {
  Boxes& b = GetBoxes();
  TMClipMatrix(&b.mv);
  for (auto _ : state) {
    u32 acc = 0;
    // Summing the results keeps each call's answer in use.
    for (const TMClipBBox_t& bb : b.boxes) acc += TMClipBBox(&bb, nullptr, nullptr);
    benchmark::DoNotOptimize(acc);
  }
}

void BM_Transform8(benchmark::State& state) {
  Boxes& b = GetBoxes();
  const f32* M = b.mv.m;
  for (auto _ : state) {
    f32 acc = 0;
    for (const TMClipBBox_t& bb : b.boxes) {
      for (u32 k = 0; k < 8; ++k) {
        // The three bits of k choose between Min and Max for x, y and z, so k = 5 is the corner
        // with the largest x, smallest y and largest z.
        const f32 x = k & 1 ? bb.Max.vx : bb.Min.vx, y = k & 2 ? bb.Max.vy : bb.Min.vy, z = k & 4 ? bb.Max.vz : bb.Min.vz;
        f32 o[3];
        // The matrix is stored by rows with the translation in elements 3, 7 and 11. The points
        // have w = 1, so the fourth row is not needed.
        o[0] = M[0] * x + M[1] * y + M[2] * z + M[3];
        o[1] = M[4] * x + M[5] * y + M[6] * z + M[7];
        o[2] = M[8] * x + M[9] * y + M[10] * z + M[11];
        benchmark::DoNotOptimize(o);
        acc += o[2];
      }
    }
    benchmark::DoNotOptimize(acc);
  }
}

BENCHMARK(BM_RenderGeomAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResubmitLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlendFloatLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClipBBox)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Transform8)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("reference");
  // ours and ref must spell the function names exactly as registered above, because the times are
  // looked up by these strings.
  struct Pair {
    const char *what, *ours, *ref;
    double goal;
  } pairs[] = {{"draw 200 geometries, 20 materials", "BM_RenderGeomAll", "BM_ResubmitLists", 0.5},
               {"blend 4 targets x 2 channels", "BM_Blend", "BM_BlendFloatLoop", 0.5},
               {"clip 256 boxes", "BM_ClipBBox", "BM_Transform8", 0.6}};
  for (const Pair& p : pairs) {
    const double ours = reporter.Best(p.ours), ref = reporter.Best(p.ref);
    benchratio::PrintRatio(p.what, ours, ref, "ref");
    if (ours > 0) std::printf("  %-34s ref/ours %.3f (goal >= %.1f)\n", "", ref / ours, p.goal);
  }
  return 0;
}
