// Fuzz target: the car objects' set-up and one frame over a car data file
// whose livery, template, body, pace-car and texture entries are all the
// input (the created car of the list wears a copy of the template). Whatever the entry holds, set-up, the frame and shut-down must stay
// inside their buffers and leave the heap sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fuzz_setup.h"
#include "game/flow/gamemanager.h"
#include "game/render/carobj_local.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "resfile/resfile.h"

namespace {
std::string g_disc;
Car_t g_cars[4];
PhysObj_t g_phys[4];

void SetUpOnce() {
  static bool done = [] {
    FuzzMemUp(0x1000000);
    const u32 first = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, first + 256, 0x400000, 128, 32);
    g_disc = FuzzDiscUp("/tmp/veltra_fuzzcar_XXXXXX");
    MathInit();
    MatInit(3);
    MatNewStack(2, 16);
    MatSetStack(2);
    TMModelInit(17);
    TMTexLibRegistryInit(16);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(400);
    const u32 pools[9] = {0, 200, 200, 200, 200, 200, 200, 200, 400};
    TMMaterialInit(pools);
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    // The absent bake service reports done at once: each input waits two steps, not the bound.
    AbsentSetAnswer("BakingFactoryC::GetStatus", CAROBJ_BAKE_DONE);
    return true;
  }();
  (void)done;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  SetUpOnce();
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 18)) return 0;
  std::vector<u8> entry(data, data + size);
  std::vector<resfile::Entry> entries(484);
  for (u32 i = 0; i < entries.size(); ++i) entries[i] = {"e" + std::to_string(i), {u8(i)}, 0};
  for (u32 id : {0u, 1u, 382u, 387u, 386u, 391u, 390u, 457u, 460u, 464u}) entries[id].Data = entry;
  // As the car generator writes it: no name hashes (the short labels of 484
  // entries collide under the name hash, and the file would never be built).
  resfile::Options o;
  o.HashType = 0;
  std::vector<u8> file;
  if (!resfile::Build(entries, o, file)) return 0;
  resfile::WriteFile(g_disc + "/cardata.dat", file);
  ResInit(8);
  ResManInit();
  ResManOpenResource(2, "cardata.dat");
  const s16 decals[3] = {0, 1, -5};
  LLCarObjInit(decals, 3, 0, -1);
  std::memset(g_cars, 0, sizeof g_cars);
  for (s32 i = 0; i < 4; ++i) {
    g_cars[i].iCarIndex = i;
    g_cars[i].cPlayerIndex = CAR_PLAYER_AI;
    g_cars[i].pPhysObj = &g_phys[i];
    MatMakeUnitMatrix(&g_phys[i].mOrientation);
    g_cars[i].render.uPaletteSlot = i < 3 ? u32(i) : CAROBJ_NO_SLOT;
    g_cars[i].render.uFlags = CAROBJ_VISIBLE | CAROBJ_REBUILD;
    g_cars[i].render.uMaxVis = g_cars[i].render.auVis[0] = 3;
    g_cars[i].render.auLod[0] = u32(i);
    g_cars[i].render.uBestLod = u32(i);
  }
  cars = g_cars;
  _gmData.numCars = 4;
  LLCarObjPreSyncSetup();
  LLCarObjPostSyncSetup();
  CarObjRenderAll();
  LLCarObjShutdown();
  cars = nullptr;
  _gmData.numCars = 0;
  ResManCloseResource(2);
  ResShutdown();
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
  return 0;
}
