// Fuzzes saved-input playback: the input is the log, played through 300
// updates on a menu of grid buttons (inputs, file records naming loaded and
// unknown movies, screen grabs, and whatever lies). Playback must never read
// outside the log; after shutdown every block is back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_ivox_host.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxSavedInput.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace {
using namespace fuzzivox;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_ivox_savedinput: %s\n", what);
  std::abort();
}

const char kMenu[] = R"(movie "menu"
ms 3
shape box rect 0 0 40 20
button item { record up+over+down+hit box; action 4 { Push "n" 1; SetVariable } }
frame { place item depth 1 name "b0_0"; place item depth 2 name "b1_0" at 50 0; actions { Stop } }
)";

void Grab(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZSAVED");
  static bool compiled = [] {
    std::string error;
    if (!vmvc::Compile(kMenu, &g_image, &error)) Fail(error.c_str());
    g_onlyMovie = "menu";  // other movies never arrive
    return true;
  }();
  (void)up;
  (void)compiled;
  // The log lives in a block of exactly its size, so a read past it is seen.
  std::vector<u8> log(data, data + size);
  gIvoxFuncs.pfnLoadAnimation = LoadAnimation;
  gIvoxFuncs.pfnFreeAnimation = FreeBlock;
  gIvoxFuncs.pfnFreeConstantTable = FreeBlock;
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  gIvoxFuncs.pfnDrawRenderingUnit = Draw;
  gIvoxFuncs.pfnSetVertexMatrix = Matrix;
  gIvoxFuncs.pfnSetColourTransform = Colour;
  gIvoxFuncs.pfnDebugSetScreenGrabPending = Grab;
  IvoxInitialize(nullptr);
  IvoxLoadAnimation("menu", "_level0");
  IvoxStartSavedInputPlayback(log.data(), s32(log.size()));
  for (int i = 0; i < 300; ++i) {
    IvoxUpdate(1);
    if (i % 16 == 0) IvoxRender();
  }
  IvoxShutdown(0);
  gbSavedInputsEnabled = 0;
  if (g_live != 0) {
    std::fprintf(stderr, "fuzz_ivox_savedinput: %ld blocks left after shutdown\n", g_live);
    std::abort();
  }
  return 0;
}
