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
    char dir[] = "/tmp/veltra_fuzz_agcrowd_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    g_dir = dir;
    PlatDvdSetRoot(dir);
    static FilevDevice_t device = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
    static FilevDeviceList_t devices = {{&device}, 1};
    FileSetDeviceList(&devices);
    FileSetDefaultDevice(0);
    FileInitParmT fp{};
    fp.uMaxFiles = fp.uMaxOpenFiles = 8;
    FileInit(&fp);
    ResInit(8);
    DSInit();
    ObjInit(17);
    MatInit(1);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
    TMModelResInit(4);
    TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
    g_entries.resize(779);
    for (u32 i = 0; i < g_entries.size(); ++i) g_entries[i].Label = "char" + std::to_string(i);
    g_entries[animfile::kCrowdMotionFile].Data = animfile::Build(animfile::CrowdMotionFile());
    for (u32 s = 0; s < 2; ++s) {
      g_entries[animfile::kAutographPropSkeletons[s]].Data =
          animfile::BuildSkeleton(animfile::kAutographPropSkeletons[s], animfile::AutographPropSkeleton(s));
      g_entries[animfile::kCrowdSkeletons[s]].Data =
          animfile::BuildSkeleton(animfile::kCrowdSkeletons[s], animfile::CrowdSkeleton(s == 1));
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
