// The field's sound families in one frame: AI engines and the pack, tires,
// wind and pass-by whooshes for a full field of 43 computer cars and the
// player's, against the race sound manager's placement of the same field
// (NSndGameUpdateCars; goal: a ratio of at most 1.5). The clock is virtual
// and the field holds still, so both sides do the same work each iteration.
#include <cstdio>
#include <cstring>

#include "Source/Common/sound/snd.h"
#include "bench_ratio.h"
#include "bench_sound.h"
#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsound.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate_local.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"

namespace {

bool g_ready = false;

Car_t g_cars[NSND_MAX_CARS];
PhysObj_t g_bodies[NSND_MAX_CARS];
CarPhysics_t g_phys[NSND_MAX_CARS];
CarTire_t g_tires[NSND_MAX_CARS][4];
CarDamage_t g_damage[NSND_MAX_CARS];
CamMain_t g_cam;
CamMain_t* Camera(s32 player) { return player == 0 ? &g_cam : nullptr; }
u8 InRace(s32) { return 0; }
u32 Asphalt(const Car_t*) { return 3; }

void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  benchsound::Up(true);
  for (s32 i = 0; i < NSND_MAX_CARS; ++i) {
    Car_t& c = g_cars[i];
    c.pPhysObj = &g_bodies[i];
    c.pPhysics = &g_phys[i];
    c.pTires = g_tires[i];
    c.pDamage = &g_damage[i];
    c.iCarIndex = i;
    c.cPlayerIndex = i == 0 ? 0 : -1;
    c.render.uFlags = CAROBJ_VISIBLE;
    // A field strung along a straight, two abreast, closing on the camera;
    // every third car slides.
    g_bodies[i].vPosition = Vec4_t{f32(i % 2) * 8.0f, f32(i) * 12.0f - 100.0f, 0.0f, 0.0f};
    g_bodies[i].vVelocity = Vec4_t{0.0f, 3.0f, 0.0f, 0.0f};
    g_phys[i].fRpm = 7000.0f + 50.0f * f32(i);
    g_phys[i].fSpeed = 180.0f;
    for (s32 t = 0; t < 4; ++t) {
      g_tires[i][t].vPosition = g_bodies[i].vPosition;
      g_tires[i][t].uSurface = 3;
      g_tires[i][t].fSkidIntensity = i % 3 == 0 ? 6.0f : 0.0f;
    }
  }
  cars = g_cars;
  gPlayerCars[0] = &g_cars[0];
  _gmData.numCars = NSND_MAX_CARS;
  _gmData.numRacers = NSND_MAX_CARS;
  _gmData.numAI = NSND_MAX_CARS - 1;
  _gmData.numPlayersLocal = 1;
  _rsRaceState.raceType = 3;
  std::memset(&g_cam, 0, sizeof g_cam);
  g_cam.cam.CamHeader.Fovy = 45.0f;
  g_cam.type = CAMTYPE_TV_FIXED_A;
  g_cam.cam.CamHeader.ObjHdr.Pos = Vec3_t{20.0f, 0.0f, 5.0f};
  NSndGameSetCameraSource(Camera);
  NSndAISetOutOfRaceQuery(InRace);
  NSndTiresSetSurfaceQuery(Asphalt);
  NSndGameInit();
  NSndAIEngineInit();
  NSndTiresInit();
  NSndWindInit();
  NSndFDInit();
  NSndGameResumeEngines();
  NSndGameUpdateCars(1.0f);
  NSndGameUpdateCars(1.0f);
  g_ready = SndEnabled() && _nsndAIEngine.packVoice && NSndVoiceCount() > 6;
  if (!g_ready) std::printf("the field has no voices (is VELTRA_DISC the sample disc?)\n");
}

void BM_FieldFamilies(benchmark::State& state) {
  SetUp();
  if (!g_ready) state.SkipWithError("no voices");
  for (auto _ : state) {
    NSndAIEngineUpdate();
    NSndTiresUpdate();
    NSndWindUpdate();
    NSndFDUpdate();
  }
}
BENCHMARK(BM_FieldFamilies);

void BM_NSndGameUpdateCars(benchmark::State& state) {
  SetUp();
  if (!g_ready) state.SkipWithError("no voices");
  for (auto _ : state) {
    NSndGameUpdateCars(1.0f);
    benchmark::DoNotOptimize(NSndGameGetState()->sorted[0]);
  }
}
BENCHMARK(BM_NSndGameUpdateCars);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  benchratio::PrintHeader("NSndGameUpdateCars");
  benchratio::PrintRatio("AI engines, pack, tires, wind, pass-bys; 44 cars (goal <= 1.5)",
                         reporter.Best("BM_FieldFamilies"), reporter.Best("BM_NSndGameUpdateCars"),
                         "NSndGameUpdateCars");
  return 0;
}
