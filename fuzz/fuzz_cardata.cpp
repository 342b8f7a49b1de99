// Fuzz target: the car objects' set-up and one frame over a car data file
// whose livery, template, body, pace-car and texture entries are all the
// input. The set-up runs as a race runs it: the decal list and the scroll
// interval come from the database (two drivers with liveries 0 and 1, a
// created car wearing a copy of the template). Whatever the entry holds,
// set-up, the frame and shut-down must stay inside their buffers and leave
// the heap sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/AuxRam/auxram.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/render/carobj_local.h"
#include "game/render/carxform.h"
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
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    FuzzDbHeapUp(0);
    // The race's drivers: cars 0 and 1 wear liveries 0 and 1, car 4 is a
    // created car (type 3); a free row (-2) is not in the race.
    const std::string tables =
        "table PMRC 8\ncol DIRC uint 16\ncol DIRD int 32\ncol DILP int 8\ncol NTSC uint 8\ncol TTSD int 8\n"
        "col RYKR int 16\nrow 0 100 -1 0 0 2000\nrow 1 101 0 0 0 2000\nrow 4 104 -1 0 0 2000\n"
        "row 5 105 -2 0 0 2000\n"
        "table SRAC 8\ncol DIRC uint 16\ncol PYTC uint 8\nrow 0 0\nrow 1 0\nrow 4 3\nrow 5 0\n"
        "table KSRC 8\ncol DIRC uint 16\ncol NXTC uint 8\ncol YKSC uint 16\ncol DITC uint 16\n"
        "row 0 0 2004 0\nrow 1 0 2004 1\nrow 4 0 2004 2\nrow 5 0 2004 3\n"
        "table KSKR 4\ncol DITC uint 16\ncol XDNR int 16\n"
        "table CSVE 1\ncol TNIS uint 8\nrow 7\n";
    static std::vector<u8> image;
    std::string error;
    if (!dbbuild::BuildImage(tables, &image, &error)) std::abort();
    QDbCreate(DB_VRDB, 0xB4000);
    QDbExtLoadFromMemory(DB_VRDB, image.data(), u32(image.size()), QDB_LOADTYPE_REPLACE);
    QDbTblDefaultDbPush(DB_VRDB, nullptr, nullptr);
    QDbSQLInit(5, 1270, 400, 30, 150);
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
  CarObjInit(0, -1);
  // The database's list: liveries 0 and 1, the created car 4; interval 7.
  if (_NumCarDecals != 3 || _CarDecalResIDList[2] != ~s16(4) || CarObj_uEnvScrollIntervals != 14) std::abort();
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
  CarObjShutdown();
  cars = nullptr;
  _gmData.numCars = 0;
  ResManCloseResource(2);
  ResShutdown();
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
  return 0;
}
