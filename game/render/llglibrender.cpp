// Render start: the game's render bins and the frame-buffer copies, set up
// when the graphics render flow module starts and undone when it stops. The
// bins are records only; nothing draws through them here.
#include "Source/Common/glib/glib.h"
#include "game/flow/gsflow.h"
#include "game/render/llframebuffer.h"

GlibRenderBin_T RenderBin_GameDefs[12] = {
    {"STATIC", 0, nullptr, nullptr, 0, 0, 0, nullptr, {nullptr, nullptr}},
    {"PITCREW", 0, nullptr, nullptr, 0, 0, 0, nullptr, {nullptr, nullptr}},
    {"UISTUDIO", 0, nullptr, nullptr, 0, 0, 0, nullptr, {nullptr, nullptr}},
};

namespace {
constexpr u32 kNumBins = sizeof RenderBin_GameDefs / sizeof RenderBin_GameDefs[0];

void FreeBins() {
  GlibBinFreeList(RenderBin_GameDefs);
  GlibRenderFreeList();
  GlibRenderShutdown();
}
}  // namespace

u32 LLGlibRenderInit(u32) {
  GlibRenderInit();
  GlibBinAllocList(RenderBin_GameDefs, kNumBins);
  GlibRenderSetBinList(RenderBin_GameDefs, kNumBins);
  (void)GlibRenderGetBin(11);
  GlibRenderSetDefaultBin();
  if (!LLFrameBufferInit()) {
    // A start that fails leaves nothing behind: its stop is never called.
    GSLog("render start: the frame-buffer copies did not start");
    FreeBins();
    return 0;
  }
  return 1;
}

u32 LLGlibRenderShutdown() {
  LLFrameBufferShutdown();
  FreeBins();
  return 1;
}
