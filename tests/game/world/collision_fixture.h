// Shared set-up of the collision tests: scripted cars (their rigid-body state
// set directly, moved by the plain rigid-body step), the real event queue
// with an observer that keeps every collision and car-particle payload, and
// the sample track for the wall cases.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "game/flow/gsflowstages.h"
#include "support/journal_args.h"
#include "game/world/bodydamage.h"
#include "game/world/collision.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/race/eventqueue_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/collision_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "trackgen/trackgen.h"
#include "world_fixture.h"

// Keeps the payloads of the collision, car-particle and scuff events.
class CaptureObserver : public CEventObserver {
 public:
  CaptureObserver() : CEventObserver(types_, 3) {}
  void Notify(_VeltraEvent_t* event) override {
    if (event->type == EQ_Collision) {
      RaceEventCollision c;
      std::memcpy(&c, EQPayload(event), sizeof c);
      collisions.push_back(c);
    } else if (event->type == EQ_CarParticles) {
      RaceEventCarParticles_T p;
      std::memcpy(&p, EQPayload(event), sizeof p);
      particles.push_back(p);
    } else if (event->type == EQ_Scuff) {
      RaceEventScuff_T s;
      std::memcpy(&s, EQPayload(event), sizeof s);
      scuffs.push_back(s);
    }
  }
  void Clear() {
    collisions.clear();
    particles.clear();
    scuffs.clear();
  }
  int Count(s32 kind) const {
    int n = 0;
    for (const RaceEventCollision& c : collisions) n += c.kind == kind;
    return n;
  }
  int Sparks() const {
    int n = 0;
    for (const RaceEventCarParticles_T& p : particles) n += p.particleType == 15;
    return n;
  }
  std::vector<RaceEventCollision> collisions;
  std::vector<RaceEventCarParticles_T> particles;
  std::vector<RaceEventScuff_T> scuffs;

 private:
  EQEventType_e types_[3] = {EQ_Collision, EQ_CarParticles, EQ_Scuff};
};

// The journaled calls of absent subsystems, and one call's argument texts.
inline std::vector<std::string> JournalCalls() {
  static AbsentJournalEntryT j[1024];
  const u32 n = AbsentGetJournal(j, 1024);
  std::vector<std::string> out;
  for (u32 i = 0; i < n; ++i) out.push_back(j[i].pCall);
  return out;
}

// Clears the absent journal and the palette-damage calls.
inline void ClearJournal() {
  AbsentClearJournal();
  PDmgJournal().clear();
}

inline s32 g_collisionFlowStage = -1;
inline int CollisionFlowStage() { return g_collisionFlowStage; }

class CollisionTest : public WorldTest {
 protected:
  static void IgnoreEvent(_VeltraEvent_t*) {}
  static constexpr f32 kMass = 110.0f;
  static constexpr f32 kLength = 16.2f;

  void SetUp() override {
    WorldTest::SetUp();
    RSInit();
    g_collisionFlowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(CollisionFlowStage);
    SetRaceType(RS_RACETYPE_RACE);
    _RM_uActualTicks = 1000;
    EQInitEventQueueSystem();
    // The frame's handlers are race control's, tested with it: here the
    // dispatch only empties the queue.
    EQSetDispatchFunc(IgnoreEvent);
    ASSERT_EQ(EQObserverRegister(&capture, 1), 0u);
    ColInitConvexColliderSys();
    FPInitFlyingParts();  // no part left by an earlier test
  }
  void TearDown() override {
    FPClearFlyingParts();
    ColShutdownColSweepAndPrune();
    ColShutdownConvexColliderSys();
    EQObserverUnRegister(&capture);
    EQKillEventQueueSystem();
    EQSetDispatchFunc(nullptr);
    RSSetFlowStageQuery(nullptr);
    if (cars) CarFree(CAR_MAX);
    _gmData.numCars = 0;
    // The models these tests hold are their own: leave none current.
    if (track || PTrack_pHdr) PtkSetModel(nullptr);
    WorldTest::TearDown();
  }

  // n cars of the given models (model 0 when the list is short), computer
  // driven, side by side 20 ft apart on x, at rest, ground far below.
  void MakeCars(s32 n, std::vector<s32> models = {}) {
    _gmData.numCars = s8(n);
    _gmData.numRacers = s8(n);
    ASSERT_TRUE(_CarAlloc(n));
    for (s32 i = 0; i < n; ++i) {
      Car_t& c = cars[i];
      c.iCarIndex = i;
      c.cPlayerIndex = CAR_PLAYER_AI;
      c.pInfo->uContact = 1;
      c.pInfo->iCarType = 0;
      c.pInfo->uDamageAllowed = 1;
      const s32 model = i < s32(models.size()) ? models[i] : 0;
      c.pSetup->uCarModel = u32(model);
      c.pCollider = ColCarNewCollider(model);
      ASSERT_NE(c.pCollider, nullptr);
      PhysObj_t* b = c.pPhysObj;
      std::memset(b, 0, sizeof *b);
      NewPhysObj(b, PHYSOBJ_TYPE_CAR, &c);
      InitPhysicsObject_Generic(b, kMass, kLength, 6.25f, 4.38f);
      InitBoundingBox_Generic(b, kLength, 6.25f, 4.38f);
      c.pPhysics->uDraftLeader = 255;
      c.pTrackLoc->vGroundPlane = {0.0f, 0.0f, 1.0f, 1000.0f};
      c.pTrackLoc->ground = {0, PTK_POLY_NONE, 0, 0, 0};
      c.pTrackLoc->wall = {0, PTK_POLY_NONE, 0, 0, 0};
      RMOSetCarCollidable(i, 1);
      RMOSetCarActive(i, 1);
      RMOSetCarIsInPits(i, 0);
      Place(i, f32(i) * 20.0f, 0.0f, 0.0f);
    }
    ColInitColSweepAndPrune();
  }
  // Pose (heading in degrees, 0 = facing +y, positive turns left) and
  // velocity in ft/s; spin cleared.
  static void Place(s32 i, f32 x, f32 y, f32 z, f32 headingDeg = 0.0f, f32 vx = 0.0f, f32 vy = 0.0f, f32 vz = 0.0f) {
    PhysObj_t* b = cars[i].pPhysObj;
    const Orient3_t o{0, 0, s32(headingDeg * 46603.38f)};
    const Vec3_t p{x, y, z};
    PhysSetPositionAndOrientation(b, &p, &o);
    b->vMomentum = {vx / 60.0f * kMass, vy / 60.0f * kMass, vz / 60.0f * kMass, 0.0f};
    b->vAngMomentum = {};
    b->vForce = {};
    b->vTorque = {};
    ComputeAuxVariables_Generic(b);
    UpdateBoundingBox_Generic(b, cars[i].pBB);
  }
  // One scripted tick: every body takes the rigid-body step with no forces
  // but those given, the track locations follow, then the collision pass
  // and the frame's event dispatch.
  void Tick(const Vec4_t* forces = nullptr) {
    const s32 n = _gmData.numCars;
    for (s32 i = 0; i < n; ++i) {
      PhysObj_t* b = cars[i].pPhysObj;
      b->vForce = forces ? forces[i] : Vec4_t{};
      b->vTorque = {};
      UpdatePhysicsModel_Generic(b, 1.0f);
      b->vForce = {};
      if (track) FollowTrack(i);
      _CarPhysUpdateTirePositions(cars[i].pTires, b);
    }
    ++_RM_uActualTicks;
    UpdateCollisionDetection();
    EQProcessEvents();
  }
  // Ground and wall locations of a car on the loaded model.
  static void FollowTrack(s32 i) {
    CarTrackLoc_t* t = cars[i].pTrackLoc;
    const Vec4_t at = cars[i].pPhysObj->vPosition;
    PtkPointLoc(&at, &t->ground);
    PtkGetWall(&at, &t->wall);
  }
  // A sample track, as the game loads it.
  void LoadTrack(u32 sample = 0) {
    static ptrack_t models[3];
    static bool builtAll[3] = {};
    ptrack_t& model = models[sample];
    bool& built = builtAll[sample];
    if (!built) {
      std::vector<u8> speeds;
      trackgen::Track info;
      std::string error;
      ptrack_t generated;
      ASSERT_TRUE(trackgen::BuildModel(trackgen::SampleTracks()[sample], &generated, &speeds, &info, &error)) << error;
      const std::vector<u8> blob = PtkSerialiseBlob(generated);
      ASSERT_EQ(PtkParseBlob(blob.data(), u32(blob.size()), &model, &error), 0u) << error;
      ASSERT_EQ(PtkProcessModel(&model, &error), 0u) << error;
      built = true;
    }
    PtkSetModel(&model);
    track = true;
  }
  static f32 Momentum(s32 i, int axis) {
    const Vec4_t& p = cars[i].pPhysObj->vMomentum;
    return axis == 0 ? p.vx : axis == 1 ? p.vy : p.vz;
  }

  CaptureObserver capture;
  bool track = false;
};
