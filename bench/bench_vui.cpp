// A menu frame of the UI host layer (the runtime walking the test menu, the
// host's render units and text through the graphics library) on the
// recording back end, against sending the same primitives to the graphics
// library directly. Goal: direct / layer >= 0.5 (the layer costs at most
// twice the bare submission).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/matrix/matrix.h"
#include "bench_ratio.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/memmap.h"
#include "platform/mtx.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace {

class BenchInterface final : public FenraInterface {
 public:
  void SendMessage(u32, const FenraMessage&, FenraMessage*) override {}
  const char* GetExternVariable(const char*) override { return nullptr; }
  void SetExternVariable(const char*, const char*) override {}
  void SendCommand(const char*, const char*) override {}
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm&, const char*, const char*, const char*, f32, f32, f32, f32) override {}
  int GetPoolSize(int blockSize) override { return blockSize <= 64 ? 256 : 32; }
};

struct Prim {
  u8 type;
  std::vector<plat::gx::Vertex> v;
};
std::vector<Prim> g_prims;
Fenra* g_fenra = nullptr;
BenchInterface g_itf;

void ScreenMapping() {
  f32 ortho[4][4];
  MTXOrtho(ortho, 0, 448, 0, 640, 0, 1000);
  GXSetProjection(ortho, GX_ORTHOGRAPHIC);
  GXSetViewport(0, 0, 640, 448, 0, 1);
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  MatSetSlot(3, &unit);
}

bool Up() {
  if (g_fenra) return true;
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0xC00000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  MemInit(&parms);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  GXInit(plat::MemMapPtr(plat::kMainRamBase + 0xE00000), 0x10000);
  MatInit(3);
  MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatResetStack();
  const FontInitParms_t fp = {4, 1, MEM_HEAP_MAIN, 640, 448};
  FontInit(&fp);
  std::string root = "/tmp/bench_vui_XXXXXX";
  root = mkdtemp(root.data());
  std::vector<u8> proj;
  std::vector<std::vector<u8>> files;
  std::string error;
  std::vector<vuiproj::Group> groups;
  for (const auto& [file, scenes] : vuiproj::SampleGroups()) {
    vuiproj::Group g{file, {}};
    for (const std::string& s : scenes) {
      vmvc::Image image;
      if (!vmvc::Compile(s, &image, &error)) return false;
      const size_t q = s.find('"'), e = s.find('"', q + 1);
      vuiproj::Movie m{s.substr(q + 1, e - q - 1), {}};
      if (!vmvc::WriteMovieFile(image, &m.file, &error)) return false;
      g.movies.push_back(std::move(m));
    }
    groups.push_back(std::move(g));
  }
  if (!vuiproj::Build(groups, &proj, &files, &error)) return false;
  resfile::WriteFile(root + "/UI_PROJ.DAT", proj);
  for (size_t i = 0; i < groups.size(); ++i) resfile::WriteFile(root + "/" + groups[i].fileName, files[i]);
  PlatDvdSetRoot(root.c_str());
  static FilevDevice_t device = {{FILE_DEVICE_CD}, {""}, 1};
  static FilevDeviceList_t list = {{&device}, 1};
  FileSetDeviceList(&list);
  FileSetDefaultDevice(0);
  FileInitParmT p{};
  p.uMaxFiles = p.uMaxOpenFiles = 8;
  FileInit(&p);
  ResInit(16);
  g_fenra = new Fenra();
  g_fenra->Init(&g_itf);
  if (!g_fenra->LoadProject("UI_PROJ.DAT")) return false;
  g_fenra->LoadAnimation("tests/menu", "_level0");
  g_fenra->Process(33);
  // One frame recorded: the primitives the layer hands the library.
  auto& rec = plat::gx::DefaultRecorder();
  rec.recordDraws = true;
  rec.ClearJournal();
  ScreenMapping();
  IvoxRender();
  for (const auto& d : rec.draws) g_prims.push_back({d.primitive, d.vertices});
  rec.recordDraws = false;
  rec.ClearJournal();
  return !g_prims.empty();
}

void BM_LayerMenuFrame(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("set-up failed");
    return;
  }
  ScreenMapping();
  for (auto _ : state) IvoxRender();
}

void BM_DirectMenuTriangles(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("set-up failed");
    return;
  }
  ScreenMapping();
  Mat_t unit;
  MatMakeUnitMatrix(&unit);
  f32 mtx[3][4];
  std::memcpy(mtx, unit.m, sizeof mtx);
  for (auto _ : state) {
    GXLoadPosMtxImm(mtx, GX_PNMTX0);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    for (const Prim& p : g_prims) {
      GXBegin(GXPrimitive(p.type), GX_VTXFMT0, u16(p.v.size()));
      for (const auto& v : p.v) {
        GXPosition3f32(v.win[0], v.win[1], 0.0f);
        GXColor4u8(v.color[0][0], v.color[0][1], v.color[0][2], v.color[0][3]);
      }
      GXEnd();
    }
  }
}

BENCHMARK(BM_LayerMenuFrame);
BENCHMARK(BM_DirectMenuTriangles);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double layer = reporter.Best("BM_LayerMenuFrame");
  const double direct = reporter.Best("BM_DirectMenuTriangles");
  if (layer > 0 && direct > 0)
    std::printf("\ndirect submission / UI layer menu frame: %.3f (goal >= 0.5)\n", direct / layer);
  benchmark::Shutdown();
  return 0;
}
