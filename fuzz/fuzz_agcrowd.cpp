// The autograph crowd from a locator model of the input's choosing: the
// first byte picks the crowd size and whether the rest is a whole model
// image or the body of its "Loca" chunk; then the scene starts, runs past
// its intro through two levels and scores, and shuts down.
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "animfile/autograph.h"
#include "animfile/crowd.h"
#include "fuzz_setup.h"
#include "game/render/aggarage.h"
#include "game/render/animintf.h"
#include "game/render/autograph.h"
#include "game/render/presrand.h"
#include "resfile/resfile.h"
#include "tmodel/tmodel.h"

namespace {
std::string g_dir;
std::vector<resfile::Entry> g_entries;

void Up() {
  static bool up = [] {
    VELTRA_LSAN_DISABLE();
    FuzzMemUp(0x1000000);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    MathInit();
    g_dir = FuzzDiscUp("/tmp/veltra_fuzz_agcrowd_XXXXXX");
    ResInit(8);
    DSInit();
    ObjInit(17);
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    TMModelResInit(4);
    TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
    // The scene's data without locators; the input's model goes in last.
    std::vector<u8> img;
    std::string error;
    if (!animfile::CrowdCharDatImage(nullptr, &img, &error)) std::abort();
    g_entries.resize(animfile::kCrowdLocatorModel + 1);
    for (u32 i = 0; i < g_entries.size(); ++i) {
      g_entries[i].Label = "char" + std::to_string(i);
      if (!resfile::Extract(img, i, g_entries[i].Data)) std::abort();
    }
    VELTRA_LSAN_ENABLE();
    return true;
  }();
  (void)up;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Up();
  if (size < 1 || size > (1u << 14)) return 0;
  std::vector<u8>& model = g_entries[animfile::kCrowdLocatorModel].Data;
  if (data[0] & 0x80) {
    model.assign(data + 1, data + size);
  } else {
    tmodel::Model m;
    m.Locators.assign(data + 1, data + size);
    std::string error;
    model.clear();
    if (!tmodel::Build(m, &model, &error)) model.clear();
  }
  std::vector<u8> img;
  resfile::Options opt;
  opt.HashType = 0;
  if (!resfile::Build(g_entries, opt, img) || !resfile::WriteFile(g_dir + "/chardat.dat", img)) std::abort();
  _AutographGarage_uDbgCrowdSize = data[0] & 0x1F;
  PresRandSeed(data[0]);
  AutographAnimInit();
  AutographInit();
  if (_AutographGarage_uMaxCrowdSize > _AutographGarage_uCrowdLimit) std::abort();
  for (u32 f = 0; f < 64; ++f) AutographProcess();
  AutographSetScore(3, 5, 1, 1);
  AutographProcess();
  AutographStopLevel();
  AutographStartLevel(2);
  AutographSetScore(5, 5, 2, 2);
  AutographProcess();
  AutographDraw();
  AutographShutdown();
  AnimIntfShutdownAfterGame();
  return 0;
}
