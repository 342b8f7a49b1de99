// The front end's main menu, one frame: the host layer drawing the menu of
// the front-end root movie through the graphics library on the recording
// back end, against the same movie in the same state drawn on a recording
// host (the runtime's draw calls written down as text, as the runtime's test
// host does). Goal: recording host / layer >= 0.5 (the layer costs at most
// twice the bare runtime walk). Process CPU time, best of several repetitions.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "bench_vui_setup.h"
#include "ui/host/fenramessage.h"

namespace {

// The handlers' answers the start screen and the menu ask for.
class MenuInterface final : public benchvui::QuietInterface {
 public:
  void SendMessage(u32 id, const FenraMessage&, FenraMessage* out) override {
    if (!out) return;
    if (id == (66u << 16)) {
      out->AddStringCopy("Press START");
      out->AddStringCopy("Sample data. Not for sale.");
    } else if (id == ((65u << 16) | 3)) {
      out->AddInt(0);
    }
  }
  int GetPoolSize(int blockSize) override { return blockSize <= 32 ? 512 : blockSize <= 64 ? 128 : 32; }
};

Fenra* g_fenra = nullptr;
MenuInterface g_itf;

// ---- the recording host's draw calls: one text line each ----------------------------------
std::vector<std::string> g_journal;
void Note(const char* fmt, ...) {
  char line[128];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_journal.emplace_back(line);
}
void RecSetBackground(unsigned int c) { Note("SetBackgroundColour %08x", c); }
void RecDrawString(void* h, IvoxMaskRenderOperation op) { Note("DrawString %p %d", h, int(op)); }
void RecBindTexture(void* u, int c, void* h) { Note("BindTexture %p %d %p", u, c, h); }
void RecSetVertexMatrix(IvoxMatrix* m) { Note("SetVertexMatrix %p", static_cast<void*>(m)); }
void RecSetColourTransform(IvoxCXForm* t) { Note("SetColourTransform %p", static_cast<void*>(t)); }
void RecDrawRenderingUnit(void* h, IvoxMaskRenderOperation op) { Note("DrawRenderingUnit %p %d", h, int(op)); }
void RecCustom(char* type, char* target, void* h, const char*) { Note("CustomControlRender %s %s %p", type, target, h); }

bool Up() {
  static bool ok = [] {
    const char* disc = std::getenv("VELTRA_DISC");
    if (!disc || !std::filesystem::exists(std::string(disc) + "/FONTS.DAT")) {
      std::printf("VELTRA_DISC must name a sample disc (its FONTS.DAT draws the menu's texts)\n");
      return false;
    }
    benchvui::EngineUp();
    std::string error;
    vuiproj::Group g;
    bool compiled = false;
    for (const auto& [file, movies] : vuiproj::FrontEndGroups())
      if (file == "UIFE.DAT") compiled = benchvui::CompileGroup(file, movies, &g, &error);
    if (!compiled || !benchvui::MountProject("bench_vuimenu", {g}, {std::string(disc) + "/FONTS.DAT"}, 32, &error))
      return false;
    g_fenra = new Fenra();
    g_fenra->Init(&g_itf);
    if (!g_fenra->LoadProject("UI_PROJ.DAT")) return false;
    g_fenra->LoadAnimation("screens/temp/loader", "_level0");
    for (int i = 0; i < 3; ++i) g_fenra->Process(33);
    // Start, then the menu settles with its first entry focused.
    g_fenra->AddUserInput(0, IvoxInputType_PadStart, 1.0f);
    g_fenra->Process(33);
    g_fenra->AddUserInput(0, IvoxInputType_PadStart, 0.0f);
    for (int i = 0; i < 30; ++i) g_fenra->Process(33);
    return true;
  }();
  return ok;
}

void BM_LayerMainMenuFrame(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("set-up failed");
    return;
  }
  benchvui::ScreenMapping();
  for (auto _ : state) IvoxRender();
}

void BM_RecordingHostMainMenuFrame(benchmark::State& state) {
  if (!Up()) {
    state.SkipWithError("set-up failed");
    return;
  }
  const IvoxUserFunctions saved = gIvoxFuncs;
  gIvoxFuncs.pfnSetBackgroundColour = RecSetBackground;
  gIvoxFuncs.pfnDrawString = RecDrawString;
  gIvoxFuncs.pfnBindTexture = RecBindTexture;
  gIvoxFuncs.pfnSetVertexMatrix = RecSetVertexMatrix;
  gIvoxFuncs.pfnSetColourTransform = RecSetColourTransform;
  gIvoxFuncs.pfnDrawRenderingUnit = RecDrawRenderingUnit;
  gIvoxFuncs.pfnCustomControlRender = RecCustom;
  for (auto _ : state) {
    g_journal.clear();
    IvoxRender();
  }
  state.counters["calls"] = double(g_journal.size());
  gIvoxFuncs = saved;
}

BENCHMARK(BM_LayerMainMenuFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordingHostMainMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("recording host");
  const double ours = reporter.Best("BM_LayerMainMenuFrame"), ref = reporter.Best("BM_RecordingHostMainMenuFrame");
  benchratio::PrintRatio("main-menu frame", ours, ref, "recording host");
  if (ours > 0) std::printf("  %-34s host/layer %.3f (goal >= 0.5)\n", "", ref / ours);
  return 0;
}
