// The front-end car renderer: one production car drawn as the front end
// draws it (lights, shadow, the body's materials and states, four tyres)
// next to the same nodes of the same mesh drawn with one material straight
// through the model renderer (goal: reference/ours >= 0.7).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/viewport/viewport.h"
#include "bench_ratio.h"
#include "bench_render_setup.h"
#include "cargen/cargen.h"
#include "platform/dvd.h"
#include "resfile/resfile.h"
#include "ui/fe3d/uiscarobj.h"
#include "ui/fe3d/uislight.h"

namespace {

constexpr s32 kModel = 9;
// The production body's nodes as the front end draws them (the tyre once
// for each wheel).
constexpr s32 kNodes[] = {9, 37, 14, 0, 0, 0, 0, 1, 17, 22, 19, 24, 25, 18, 21, 16, 15, 20, 23, 26, 38, 31, 32, 28, 29};

struct Scene {
  TMModel_T model{};
  TMMaterialList_t list{};
  TMMaterial_t* mat = nullptr;
};

Scene& GetScene() {
  static Scene s = [] {
    Scene sc;
    // The car data written before the heaps are up (it is large).
    char dir[] = "/tmp/veltra_bench_fe3dcar_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    std::string error;
    {
      std::vector<u8> img;
      if (!cargen::BuildCarData(&img, &error) || !resfile::WriteFile(std::string(dir) + "/cardata.dat", img)) std::abort();
    }
    benchsetup::RenderStart(0x1000000, 256);
    TMMaterialListInit(2000);
    static const u32 kPools[9] = {0, 0, 0, 0, 2000, 0, 0, 0, 256};
    TMMaterialInit(kPools);
    benchsetup::DiscFilesStart(dir);
    ResManInit();
    ResManOpenResource(2, "cardata.dat");
    UISLightRestoreDefaults();
    UISCarObjInitModel();
    // The paint: a scheme's livery, relocated as skins arrive.
    std::vector<u8> livery;
    cargen::LiveryLibrary(cargen::SampleSchemes()[0], &livery, &error);
    auto* tex = reinterpret_cast<TexMatTypeHdr_t*>(benchsetup::Heap(livery.size()));
    std::memcpy(tex, livery.data(), livery.size());
    TexMipmapRelocate(tex, u32(livery.size()));
    UISCarObjUpLoadTexture(tex, 0);
    UISCarObjSetModel(0, kModel);
    const Vec3_t rot = {0.0f, 225.0f, 0.0f};
    UISCarObjSetRotation(0, &rot);
    f32 p[4][4];
    MTXFrustum(p, 1, -1, -1, 1, 1, 100);
    GXSetProjection(p, GX_PERSPECTIVE);
    Mat_t view;
    MatMakeUnit();
    const Vec3_t back = {0.0f, -3.0f, -16.0f};
    MatTranslate(&back);
    MatStore(&view);
    MatSetSlot(VPT_SLOT_CAMERA, &view);
    // The reference: the same mesh, bound again, with one material.
    ResFileT* f = ResManGetResource(2);
    const u32 base = kUISCarMeshRes[_GetMeshIDFromCarModel(kModel)].uBase;
    auto* h = static_cast<TMHeader_t*>(ResLoad(f, base, MEM_HEAP_MAIN));
    TMModelResRelocate(h, ResGetSize(f, base));
    TMModelBindModelRes(&sc.model, h);
    TMMaterialListAlloc(&sc.list, 1);
    TMMaterialListSelect(&sc.list, 0);
    sc.mat = TMMaterialGetSelected();
    TMMaterialBindShaderRef("CarUnivL");
    TMMaterialSelect(nullptr);
    return sc;
  }();
  return s;
}

void BM_FrontEndCar(benchmark::State& state) {
  GetScene();
  TMRenderBeginFrame();
  for (auto _ : state) {
    UISCarObjCustomDrawCar(0, 0);
  }
}

void BM_NodesOneMaterial(benchmark::State& state) {
  Scene& s = GetScene();
  TMRenderBeginFrame();
  for (auto _ : state) {
    TMRenderBindMaterial(s.mat);
    TMRenderBindModelBase(&s.model, 0);
    for (s32 n : kNodes) TMRenderGeomNode(u32(n), 0);
  }
}

BENCHMARK(BM_FrontEndCar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NodesOneMaterial)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("one material");
  const double ours = reporter.Best("BM_FrontEndCar"), ref = reporter.Best("BM_NodesOneMaterial");
  benchratio::PrintRatio("a front-end car", ours, ref, "one material");
  if (ours > 0) std::printf("  %-34s one material/ours %.3f (goal >= 0.7)\n", "", ref / ours);
  return 0;
}
