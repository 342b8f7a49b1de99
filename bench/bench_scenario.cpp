// Speed-zone scenario costs per frame. The rule manager: one frame's race
// events dispatched by the event queue with the rule manager observing them,
// plus the polled rules, against the same events dispatched with no observer
// (goal: at most 1.2x). The block arrows: 43 arrows drawn, against one sample
// model drawn by the model renderer (goal: at most 1x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/tmrender/tmrender.h"
#include "bench_ratio.h"
#include "bench_render_setup.h"
#include "dbbuild/dbbuild.h"
#include "game/modes/blockarrow_local.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/modes/szscenario.h"
#include "game/race/eventqueue.h"
#include "game/race/raceevents.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/physobj.h"
#include "gcmp/gcmptool.h"
#include "platform/memmap.h"
#include "platform/mtx.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace {
constexpr u32 kVrdb = 0x76726462u;
// One figure sizes the database heap, the engine's memory limit and the database itself, so the
// three change together.
constexpr u32 kDbMemory = 0xC0000;
// The sample speed zone whose scenario has the most rules: passing award and
// damage monitor on events; distance, mercy, reckless driving and off-track
// penalty polled.
constexpr s32 kSpeedZone = 5;
// Also the number of arrows: BM_ArrowsDrawAll fills its list with this many entries and checks the
// count.
constexpr s32 kCars = 43;

// Allocates from the main heap, so MemUp must have run first.
u8* Heap(size_t n) { return static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0)); }

// The static initialiser runs once, so GetField, DbUp and GetScene can each call this in any order
// without resetting a heap that already holds the others' blocks.
bool MemUp() {
  static bool up = [] {
    MemInit(nullptr);
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
    MemInitHeap(&kMain);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    return true;
  }();
  return up;
}

// 43 cars in the low heap (events carry them as slots), the first the
// player's, spread around him.
struct Field {
  Car_t* cars[kCars] = {};
};
Field& GetField() {
  static Field f = [] {
    Field fl;
    MemUp();
    for (s32 i = 0; i < kCars; ++i) {
      // One block holds the car, then its damage record, then its physics object; the placement
      // offsets below must follow the same order as this sum.
      u8* mem = Heap(sizeof(Car_t) + sizeof(CarDamage_t) + sizeof(PhysObj_t));
      Car_t* c = new (mem) Car_t{};
      c->pDamage = new (mem + sizeof(Car_t)) CarDamage_t{};
      c->pPhysObj = new (mem + sizeof(Car_t) + sizeof(CarDamage_t)) PhysObj_t{};
      c->iCarIndex = i;
      c->cPlayerIndex = i == 0 ? 0 : CAR_PLAYER_AI;
      PhysObj_t* p = c->pPhysObj;
      p->mOrientation = Mat_t{};
      p->mOrientation.m[0] = p->mOrientation.m[5] = p->mOrientation.m[10] = 1.0f;
      // Rows of seven, 4 apart in x and 9 in y: car 8 lands at x = 1 * 4 - 12 = -8, y = 1 * 9 - 20
      // = -11. Car 0 is moved 1 further along y.
      p->vPosition = {f32(i % 7) * 4.0f - 12.0f, f32(i / 7) * 9.0f - 20.0f + (i == 0 ? 1.0f : 0.0f), 0.5f, 0.0f};
      // The position is repeated in elements 3, 7 and 11 of the matrix, so a change to one needs
      // the same change to the other.
      p->mOrientation.m[3] = p->vPosition.vx, p->mOrientation.m[7] = p->vPosition.vy;
      p->mOrientation.m[11] = p->vPosition.vz;
      p->vYAxis = {0.0f, 1.0f, 0.0f, 0.0f};
      fl.cars[i] = c;
    }
    return fl;
  }();
  return f;
}

// ---- the rule manager ---------------------------------------------------------------------
// The sample game database, or (mode 2) the speed-zone mode database that
// the game loads over it.
std::vector<u8>& SampleImage(int mode = -1) {
  static std::vector<u8> images[2];
  static bool tried[2] = {};
  // Every mode from 0 up shares the second slot, which keeps the first one built; the callers here
  // pass only 2.
  const int k = mode < 0 ? 0 : 1;
  if (!tried[k]) {
    // Set before the build, so a failure is reported once and later calls return the empty image,
    // which DbUp takes as failure.
    tried[k] = true;
    std::string error;
    const char* src = mode < 0 ? dbbuild::kVeltraSource : dbbuild::kGameModeSources[mode];
    if (!dbbuild::WithEngine([&] { return dbbuild::BuildImage(src, &images[k], &error); })) {
      std::fprintf(stderr, "bench_scenario: the sample database does not build: %s\n", error.c_str());
      images[k].clear();
    }
  }
  return images[k];
}

bool DbUp() {
  static int state = 0;
  // 0 means not tried, -1 failed and 1 ready. It becomes -1 before any work, so each early return
  // below leaves the failure in force for later calls.
  if (state) return state > 0;
  state = -1;
  if (SampleImage().empty() || SampleImage(2).empty()) return false;
  MemUp();
  static MemHeapDef_t db = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, kDbMemory, 8, 10};
  MemInitHeap(&db);
  QDbExtInit(&db);
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = kDbMemory;
  QDbInit(&p);
  // Static copies stay in place after this function returns and leave SampleImage's cached images
  // untouched by the load.
  static std::vector<u8> kept, mode;
  kept = SampleImage();
  mode = SampleImage(2);
  // The order matters: create the database, load the whole game image, then replace tables from
  // the mode image over it. The first failure stops the chain.
  if (QDbCreate(kVrdb, kDbMemory) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(kVrdb, kept.data(), u32(kept.size()), QDB_LOADTYPE_REPLACE) != QDB_ERROR_NONE ||
      QDbExtLoadFromMemory(kVrdb, mode.data(), u32(mode.size()), QDB_LOADTYPE_TABLEREPLACE) != QDB_ERROR_NONE) {
    std::fprintf(stderr, "bench_scenario: the sample database does not load\n");
    return false;
  }
  QDbTblDefaultDbPush(kVrdb, nullptr, nullptr);
  QDbSQLInit(5, 1270, 400, 30, 150);
  // The event queue starts here too, which is why BM_DispatchOnly calls DbUp although it loads no
  // scenario.
  EQInitEventQueueSystem();
  state = 1;
  return true;
}

// One frame's events: two passes and two car-to-car contacts by the player,
// two blocking judgements and two respect changes.
void PostFrame(const Field& f) {
  const u32 player = EQCarToSlot(f.cars[0]), other = EQCarToSlot(f.cars[5]);
  // Passing events carry the player's slot in bytes 0 to 3 and the other car's in 4 to 7; the rest
  // stays zero.
  u8 pass[16] = {};
  std::memcpy(pass, &player, 4);
  std::memcpy(pass + 4, &other, 4);
  RaceEventCollision c;
  c.car = player;
  c.other = other;
  c.kind = 2;
  c.magnitude = 10.0f;  // below the monitor's threshold: judged, no penalty
  u8 scn[8] = {};
  std::memcpy(scn, &other, 4);
  u8 respect[16] = {};
  // Here the order is reversed: the other car's slot comes first, then the player's.
  std::memcpy(respect, &other, 4);
  std::memcpy(respect + 4, &player, 4);
  // Two rounds of four events make eight per frame, and BM_RulesFrame and BM_DispatchOnly both
  // post exactly these.
  for (int i = 0; i < 2; ++i) {
    EQEnqueueEvent(16, EQ_Passing, pass, 0);
    EQEnqueueEvent(sizeof c, EQ_Collision, &c, 0);
    EQEnqueueEvent(8, EQ_Scenario, scn, 0);
    EQEnqueueEvent(16, EQ_RespectChange, respect, 0);
  }
}

void BM_RulesFrame(benchmark::State& state) {
  if (!DbUp()) return state.SkipWithError("no sample database");
  Field& f = GetField();
  gPlayerCars[0] = f.cars[0];
  auto* s = new SZScenarioC();
  // Both globals name the one scenario and are set before it loads; they are cleared again before
  // the delete so that neither is left dangling.
  SZScenario_pObj = s;
  SZScn_pObj = s;
  s->LoadScenario(kSpeedZone);
  ScenarioRuleMgrC* r = s->GetRuleMgr();
  // Six is the two event rules plus the four polled ones listed at kSpeedZone. With fewer loaded,
  // the ratio would measure less work than it claims.
  if (!r || !r->IsRegistered() || r->GetNumRules() != 6) {
    std::fprintf(stderr, "bench_scenario: rule manager %p, registered %d, %u rules\n", static_cast<void*>(r),
                 r ? int(r->IsRegistered()) : 0, r ? unsigned(r->GetNumRules()) : 0u);
    state.SkipWithError("the sample speed zone's rules did not load");
  } else {
    s->SetActive();
    for (auto _ : state) {
      // Posting is timed here as in BM_DispatchOnly, so the difference between the two is the
      // observer's work plus the polled rules.
      PostFrame(f);
      EQProcessEvents();
      r->ProcessAllStandardRules();
    }
    if (s->IsFinished()) state.SkipWithError("the scenario finished during the bench: rules were skipped");
  }
  // Reached on the failure path as well, so the next benchmark starts without a scenario or a
  // player car.
  SZScn_pObj = nullptr;
  SZScenario_pObj = nullptr;
  delete s;
  gPlayerCars[0] = nullptr;
}

void BM_DispatchOnly(benchmark::State& state) {
  if (!DbUp()) return state.SkipWithError("no sample database");
  Field& f = GetField();
  gPlayerCars[0] = f.cars[0];
  for (auto _ : state) {
    PostFrame(f);
    // Drains the queue each iteration, so events do not pile up from one frame to the next.
    EQProcessEvents();
  }
  gPlayerCars[0] = nullptr;
}

// ---- the arrows ---------------------------------------------------------------------------
struct Scene {
  TMModel_T model{};
  TMMaterialList_t list{};
  TMTexLib_t lib{};
};

Scene& GetScene() {
  static Scene s = [] {
    Scene sc;
    MemUp();
    gcmptool::SetUp();
    // The arrows draw on the current matrix stack: a unit view here.
    MatInit(1);
    MatNewStack(0, 8);
    MatSetStack(0);
    MatMakeUnit();
    TMModelInit(17);
    GXInit(Heap(0x10000), 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    benchsetup::MaterialsStart();
    std::vector<texfile::Texture> tex(1);
    tex[0].Name = "paint";
    tex[0].Pixels.Width = tex[0].Pixels.Height = 8;
    // 8 x 8 pixels of 4 bytes each is 256 bytes, all set to 200.
    tex[0].Pixels.Rgba.assign(256, 200);
    std::vector<u8> file;
    texfile::BuildMaterialFile(tex, {}, &file, nullptr);
    u8* fl = Heap(file.size());
    std::memcpy(fl, file.data(), file.size());
    TMTexLibLoad(&sc.lib, fl, u32(file.size()));
    TMTexLibRegister("car", &sc.lib);
    std::vector<u8> img;
    tmodel::Build(tmodel::SampleModel(1), &img, nullptr);
    benchsetup::BindModelImage(img, &sc.model, &sc.list);
    return sc;
  }();
  return s;
}

void BM_ArrowsDrawAll(benchmark::State& state) {
  GetScene();
  Field& f = GetField();
  SZBlockArrowInit();
  SZBlockArrowSetPlayerCar(f.cars[0]);
  SZBlockArrowClearAllBlockees();
  // The player's own car is not a blockee, so entry 0 uses car 1, which appears twice: once with
  // flag 0 and once with flag 1. The list thus has 43 entries for 42 cars.
  for (s32 i = 0; i < kCars; ++i) SZBlockArrowAddBlockee(f.cars[i == 0 ? 1 : i], u8(i & 1));
  // After SkipWithError the timing loop runs no iterations, but the shutdown below still happens.
  if (blockarrow::Count() != kCars) state.SkipWithError("the arrow list did not take 43 cars");
  TMRenderBeginFrame();
  for (auto _ : state) SZBlockArrowDrawAll();
  SZBlockArrowShutdown();
}

void BM_SampleModel(benchmark::State& state) {
  Scene& s = GetScene();
  // The frame start and both binds stay outside the loop, so only the drawing is timed.
  TMRenderBeginFrame();
  TMRenderBindModel(&s.model);
  TMRenderBindMaterialList(&s.list);
  for (auto _ : state) TMRenderGeomAll();
}

BENCHMARK(BM_RulesFrame);
BENCHMARK(BM_DispatchOnly);
BENCHMARK(BM_ArrowsDrawAll);
BENCHMARK(BM_SampleModel);
}  // namespace

// The names given to Best must match the registered functions. A benchmark that was filtered out
// or skipped with an error yields 0, and PrintRatio then omits its row. The goals are only
// printed: a ratio of 1.3 against 1.2 still exits with 0.
int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("ref");
  benchratio::PrintRatio("rules frame / dispatch (<= 1.2)", reporter.Best("BM_RulesFrame"),
                         reporter.Best("BM_DispatchOnly"), "ref");
  benchratio::PrintRatio("43 arrows / sample model (<= 1)", reporter.Best("BM_ArrowsDrawAll"),
                         reporter.Best("BM_SampleModel"), "ref");
  return 0;
}
