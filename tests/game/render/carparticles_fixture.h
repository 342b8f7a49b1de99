// Shared set-up of the car-effect tests: the particle module with small
// pools from the sample effects file, sparks and flame trails started, the
// 44 car records in the engine heap (so payloads can name them), the event
// queue with an observer keeping what is posted, and the sound trace.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/race/eventqueue_local.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/render/damageconfig.h"
#include "game/render/effects.h"
#include "game/render/evparticles.h"
#include "game/render/flametrail.h"
#include "game/render/particle_fixture.h"
#include "game/render/presrand.h"
#include "game/render/sparks.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_fixture.h"
#include "game/world/ptrackloc.h"
#include "platform/mtx.h"
#include "support/journal_args.h"

namespace carfx {

// Gives the car-effect tests a running particle module, a heap-allocated field of cars and
// recorders for what the effects post and play. SetUp builds these in dependency order and
// TearDown takes them down again, putting back the global cars pointer. Tests place cars, build
// payloads with Ev and hand them to the effect code, then inspect pool use, the posted events or
// the sound trace. EffectsScene and EffectsDraw run a fixed scene and render it to pixels, and
// they need a fixture that is already set up.
class PostedParticles : public CEventObserver {
 public:
  PostedParticles() : CEventObserver(types_, 1) {}
  void Notify(_VeltraEvent_t* e) override {
    RaceEventCarParticles_T p;
    // The payload is copied out, so a test can still read the entry whatever becomes of the event
    // afterwards.
    std::memcpy(&p, EQPayload(e), sizeof p);
    posted.push_back(p);
  }
  std::vector<RaceEventCarParticles_T> posted;

 private:
  EQEventType_e types_[1] = {EQ_CarParticles};
};

inline std::vector<std::string>& SoundTrace() {
  // One list serves every source file that includes this header. It outlives a single test, which
  // is why SetUp clears it.
  static std::vector<std::string> t;
  return t;
}
inline void TraceSound(const char* call, const char* args) { SoundTrace().push_back(std::string(call) + " " + args); }

// A test can change this to make the race state see another flow stage. SetUp puts it back to the
// race stage, so a change does not leak into the next test.
inline s32 g_flowStage = FS_RACE_RACE;
inline int FlowStage() { return g_flowStage; }

class CarFxTest : public parttest::ParticleTest {
 public:
  void SetUp() override {
    ParticleTest::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so without this check
    // the set-up would go on with no particle module behind it.
    if (HasFatalFailure()) return;
    // Three systems of every type, four rims and nine flame-trail patches.
    std::string table = parttest::PoolTable(kPool, kPool);
    for (const auto& [type, size] : {std::pair{18, 4}, std::pair{24, 9}})
      for (s32 players = 1; players <= 2; ++players) {
        const std::string head = "row " + std::to_string(type) + " " + std::to_string(players) + " ";
        // The newline is part of the search text, so "row 18 1 3" cannot match a row whose size
        // merely begins with 3. That row becomes "row 18 1 4". If the row is missing, find returns
        // npos and replace throws.
        const std::string row = head + std::to_string(kPool) + "\n";
        table.replace(table.find(row), row.size(), head + std::to_string(size) + "\n");
      }
    Start(table);
    SparksInit();
    FlameTrailInit();
    PresRandSeed(1);
    // The global pointer is swapped for a heap array, so the old value is kept for TearDown to
    // restore.
    saved_ = cars;
    cars = reinterpret_cast<Car_t*>(Heap(sizeof(Car_t) * CAR_MAX));
    for (s32 i = 0; i < CAR_MAX; ++i) MakeCar(i);
    // Ev names a car in its payload by this slot, so the set-up stops here if the first car has
    // none.
    ASSERT_NE(EQCarToSlot(&cars[0]), 0u);
    for (AICarData_t& d : _AICar_aData) d.bOutOfRace = 0;
    RSInit();
    g_flowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(FlowStage);
    EQInitEventQueueSystem();
    EQSetDispatchFunc(nullptr);
    // The observer is registered once the queue system is up, and TearDown removes it before the
    // queue is killed.
    ASSERT_EQ(EQObserverRegister(&events, 1), 0u);
    SoundTrace().clear();
    NSndSetTrace(TraceSound);
    AbsentClearJournal();
    _gmData.numRacers = 4;
  }
  void TearDown() override {
    NSndSetTrace(nullptr);
    EQObserverUnRegister(&events);
    EQKillEventQueueSystem();
    RSSetFlowStageQuery(nullptr);
    RSShutdown();
    // Only tests that called Ground have loaded a track model, so it is freed only then.
    if (track_) PtkFreeModel();
    FlameTrailShutdown();
    SparksShutdown();
    cars = saved_;
    _gmData.numRacers = 0;
    ParticleTest::TearDown();
  }

  static void MakeCar(s32 i) {
    Car_t& c = cars[i];
    c.iCarIndex = i;
    c.cPlayerIndex = CAR_PLAYER_AI;
    c.pPhysObj = reinterpret_cast<PhysObj_t*>(Heap(sizeof(PhysObj_t)));
    MatMakeUnitMatrix(&c.pPhysObj->mOrientation);
    c.pPhysObj->vXAxis = {1, 0, 0, 0};
    c.pPhysObj->vYAxis = {0, 1, 0, 0};
    c.pPhysObj->vZAxis = {0, 0, 1, 0};
    c.pPhysObj->uType = PHYSOBJ_TYPE_CAR;
    c.pSetup = reinterpret_cast<CarSetup_t*>(Heap(sizeof(CarSetup_t)));
    c.pTires = reinterpret_cast<CarTire_t*>(Heap(sizeof(CarTire_t) * 4));
    c.pTrackLoc = reinterpret_cast<CarTrackLoc_t*>(Heap(sizeof(CarTrackLoc_t)));
    c.pTrackLoc->vGroundPlane = {0, 0, 1, 0};
    // Cars start off the track; Ground moves them onto a surface.
    c.pTrackLoc->ground.kind = PTK_POLY_OFFTRACK;
    c.pDamage = reinterpret_cast<CarDamage_t*>(Heap(sizeof(CarDamage_t)));
    c.pPhysics = reinterpret_cast<CarPhysics_t*>(Heap(sizeof(CarPhysics_t)));
    c.pBodyDamage = reinterpret_cast<CarBodyDamage_t*>(Heap(sizeof(CarBodyDamage_t)));
    c.pParticles = reinterpret_cast<CarParticle_t*>(Heap(sizeof(CarParticle_t)));
  }
  // Moves car i to (x, y, z) keeping its axes.
  static void Place(s32 i, f32 x, f32 y, f32 z = 0.0f) {
    PhysObj_t& b = *cars[i].pPhysObj;
    // The translation sits in elements 3, 7 and 11 of the matrix and is repeated in vPosition.
    // Both must change together, or code reading one would disagree with code reading the other.
    b.mOrientation.m[3] = x, b.mOrientation.m[7] = y, b.mOrientation.m[11] = z;
    b.vPosition = {x, y, z, 0};
  }
  // Turns car i on its roof.
  static void UpsideDown(s32 i) {
    PhysObj_t& b = *cars[i].pPhysObj;
    // This is a half turn about the X axis: Y and Z flip while X stays, so the matrix remains a
    // rotation and not a mirror image. Only the diagonal is written, which relies on the unit
    // orientation from MakeCar.
    b.mOrientation.m[5] = -1, b.mOrientation.m[10] = -1;
    b.vYAxis = {0, -1, 0, 0};
    b.vZAxis = {0, 0, -1, 0};
  }
  // One flat ground triangle under every car, of the surface given.
  void Ground(u8 surface) {
    // The model is loaded on the first call only; later calls just change the surface of the same
    // triangle, for all cars at once.
    if (!track_) {
      TrackFixture f;
      f.Tri(0, 0, f.Vert(-1000, -1000), f.Vert(1000, -1000), f.Vert(-1000, 1000));
      const std::vector<u8> blob = f.Blob();
      ASSERT_EQ(PtkLoadFromMemory(blob.data(), u32(blob.size())), 0u);
      track_ = true;
    }
    PtkSliceTri(PtkGetSlice(0), 0, 0)->surface = surface;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      PTrackLoc_t& g = cars[i].pTrackLoc->ground;
      // Each car is tied to the triangle directly instead of being located by position. The
      // triangle's long edge passes through the origin, so a car at (3, 4) is outside it and still
      // counts as on this ground.
      PtkLocSetSlice(&g, PtkGetSlice(0));
      g.kind = PTK_POLY_GROUND0;
      g.index = 0;
    }
  }

  static RaceEventCarParticles_T Ev(s32 car, s32 type, u8 on, u8 index = 0, u8 surface = 0) {
    // The contact point is not filled in here; a caller whose event needs one sets it afterwards,
    // as EffectsScene does for type 13.
    RaceEventCarParticles_T p;
    p.car = EQCarToSlot(&cars[car]);
    p.particleType = type;
    p.on = on;
    p.tire = index;
    p.surface = surface;
    return p;
  }
  // The payload goes straight to the handler without passing through the event queue, so the call
  // itself adds nothing to posted.
  static void Send(const RaceEventCarParticles_T& p) { EvParticlesHandlePayload(&p); }
  static s32 Act(const RaceEventCarParticles_T& p) { return SparksSystemActivate(&p); }
  static void Stop(const RaceEventCarParticles_T& p) { SparksSystemShutdown(&p); }
  static void Send(s32 car, s32 type, u8 on, u8 index = 0, u8 surface = 0) { Send(Ev(car, type, on, index, surface)); }

  // Systems of a type's pool in use.
  static s32 InUse(u32 type) {
    const ParticlePoolT* pool = ParticlePoolGet(ParticlesGetPoolID(type));
    s32 n = 0;
    // An absent pool ends the loop at once and counts as 0.
    for (u32 i = 0; pool && i < pool->numSystems; ++i) n += pool->psysList[i]->active ? 1 : 0;
    return n;
  }
  // Borrows every free system of a type.
  static void Exhaust(u32 type) {
    const Particles_parm_t r{type, nullptr, nullptr, 0, nullptr, nullptr};
    // The loop ends when the pool has nothing left: with three systems, three calls succeed and
    // the fourth returns null. The systems are not given back, so later requests of that type fail
    // too.
    while (ParticleAdd(&r)) {
    }
  }
  static ParticleSysObjT* S(ParticleEmitter_t* e) { return reinterpret_cast<ParticleSysObjT*>(e); }
  static bool Cut(const ParticleSysObjT* s) { return s->termCond == PTERM_TIMED && s->particlesPerSec == 0.0f; }
  static bool RunsOut(const ParticleSysObjT* s) { return s->termCond == PTERM_EMISSION; }
  // The local transform a borrowed system of that type gets at a point of
  // the car's frame.
  static Mat_t LocalAt(u32 type, Vec3_t at) {
    Mat_t local;
    MatMakeUnitMatrix(&local);
    local.m[3] = at.vx, local.m[7] = at.vy, local.m[11] = at.vz;
    const Particles_parm_t r{type, nullptr, &local, 0, nullptr, nullptr};
    ParticleSysObjT* s = ParticleAdd(&r);
    EXPECT_NE(s, nullptr);
    // The matrix is copied before the system is returned to its pool. If no system is free the
    // expectation fails, and the plain translation is returned in its place.
    const Mat_t m = s ? s->localXform : local;
    ParticleDel(s);
    return m;
  }
  static bool SameLocal(const ParticleSysObjT* s, u32 type, Vec3_t at) {
    // The expected matrix comes from a real system of the same type, so anything the library does
    // to a local transform affects both sides. This needs a free system, so it cannot follow
    // Exhaust for that type.
    const Mat_t m = LocalAt(type, at);
    for (s32 i = 0; i < 16; ++i)
      if (std::fabs(m.m[i] - s->localXform.m[i]) > 1e-5f) return false;
    return true;
  }
  std::vector<std::string> Sounds(const char* call) const {
    std::vector<std::string> out;
    // The added space makes the whole call name match, so a longer name with the same beginning is
    // not picked up. It is cut off with the name, leaving only the arguments.
    const std::string head = std::string(call) + " ";
    for (const std::string& e : SoundTrace())
      if (e.rfind(head, 0) == 0) out.push_back(e.substr(head.size()));
    return out;
  }

  static constexpr s32 kPool = 3;
  PostedParticles events;
  Car_t* saved_ = nullptr;
  bool track_ = false;
};

// The car's effects from above: engine smoke and fire, a fuel-tank fire with
// its trail, wall sparks with their companion and a smoke trail, after half
// a second of a car rolling forward (the streams seeded).
inline void EffectsScene() {
  // Both random streams are seeded so that each run of the scene starts from the same state.
  PresRandSeed(9);
  ParticleLibSeed(5);
  CarFxTest::Place(0, 0, 0, -40);
  CarFxTest::Send(0, 10, 1);
  CarFxTest::Send(0, 12, 1);
  CarFxTest::Send(0, 7, 1);
  CarFxTest::Send(0, 0, 1, 2, 3);
  RaceEventCarParticles_T wall = CarFxTest::Ev(0, 13, 1);
  wall.point[0] = 3.0f, wall.point[1] = 4.0f;
  CarFxTest::Act(wall);
  for (int f = 0; f < 30; ++f) {
    // Half a unit per frame is 30 units a second at 60 frames a second, which agrees with the
    // velocity passed below. The car moves before the updates so that they see its new position.
    CarFxTest::Place(0, 0, f * 0.5f, -40);
    const Vec4_t v = {0, 30, 0, 0};
    SparksSystemUpdateAll(0, &v);
    ParticlesUpdateAll(2);
    FlameTrailUpdate(2);
  }
}

// The scene's particles drawn over black ground on a back end, 64 x 64.
inline std::vector<u8> EffectsDraw(CarFxTest& t, plat::gx::Backend* b) {
  plat::gx::SetBackend(b);
  GXInit(t.fifo_, 0x10000);
  const u32 rect[4] = {0, 0, 64, 64};
  b->Clear(rect, GXColor{0, 0, 0, 255}, 0xFFFFFF, true, true, true);
  GXSetViewport(0, 0, 64, 64, 0, 1);
  GXSetScissor(0, 0, 64, 64);
  Mtx44 proj;
  // The view spans 32 by 32 units on 64 by 64 pixels, two pixels to a unit. The car's path from y
  // = 0 to 14.5 fits between -8 and 24, and its depth of 40 lies between the planes at 1 and 100.
  MTXOrtho(proj, 24, -8, -16, 16, 1, 100);
  GXSetProjection(proj, GX_ORTHOGRAPHIC);
  ParticlesDrawAll(1);
  std::vector<u8> px(64 * 64 * 4);
  // The pixels are read before the back end is detached, four bytes for each of the 64 x 64.
  b->ReadColor(rect, px.data());
  plat::gx::SetBackend(nullptr);
  return px;
}

}  // namespace carfx
