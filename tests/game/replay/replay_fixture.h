// Recorder tests: a field of car records in the main heap, the highlight
// reels in the SWAP heap, race control's state set by hand and the race
// clock moved one tick per RaceRecord call. Live events go straight to the
// replay observer, as the race queue would hand them on.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/raceevents.h"
#include "game/race/racemanager.h"
#include "game/race/racemon_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate_local.h"
#include "game/race/replay.h"
#include "game/replay/racerecord.h"
#include "game/replay/replayobserver.h"
#include "game/replay/replayqueue.h"
#include "game/world/car.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/memmap.h"
#include "support/replay_reels.h"

struct ReplayCars {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  CarTire_t tires[CAR_MAX][4];
  CarPhysics_t physics[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  CarBodyDamage_t bodyDamage[CAR_MAX];
  CarParticle_t particles[CAR_MAX];
  CarInfo_t info[CAR_MAX];
};

inline int g_replayFlowStage = FS_RACE_RACE;
inline int ReplayTestFlowStage() { return g_replayFlowStage; }

class ReplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MemInit(nullptr);
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
    static const MemHeapDef_t kSwap = {"SWAP", MEM_HEAP_SWAP, plat::kSwapHeapAddr, 0xC8000, 32, 10};
    MemInitHeap(&kMain);
    MemInitHeap(&kSwap);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
  }
  static void TearDownTestSuite() { MemShutdown(); }

  // A field of n racers, car 0 the local player, in a race of `laps` laps.
  void Start(s32 n, bool marketing = false, s32 laps = 30) {
    AbsentResetAll();
    AbsentClearAnswers();
    _gmData = GameManagerData_t{};
    _gmData.numRacers = s8(n);
    _gmData.numCars = s8(n + 1);
    _gmData.numPlayers = _gmData.numPlayersLocal = 1;
    _gmData.numLaps = s16(laps);
    _rsRaceState = RSRaceState_t{};
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    _rsRaceState.flag = RS_FLAG_GREEN;
    _rsInit = 1;
    g_replayFlowStage = FS_RACE_RACE;
    RSSetFlowStageQuery(ReplayTestFlowStage);
    std::memset(static_cast<void*>(_RMO_Cars), 0, sizeof _RMO_Cars);
    RMOInit();
    r = new (MemAllocMem(sizeof(ReplayCars), 0, 0)) ReplayCars{};
    cars = r->car;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      Car_t& c = r->car[i];
      c.iCarIndex = i;
      c.cPlayerIndex = i == 0 ? 0 : i < n ? CAR_PLAYER_AI : CAR_PLAYER_NONE;
      c.pPhysObj = &r->body[i];
      c.pTires = r->tires[i];
      c.pPhysics = &r->physics[i];
      c.pDamage = &r->damage[i];
      c.pBodyDamage = &r->bodyDamage[i];
      c.pParticles = &r->particles[i];
      c.pInfo = &r->info[i];
      RMOSetRacePosition(i, i);
      RMOSetCarState(i, 2);
      RMOSetLapNum(i, 1);
    }
    gPlayerCars[0] = &r->car[0];
    prevEventType = EQ_NoEvent;
    _RM_uActualTicks = 1000;
    EQInitEventQueueSystem();
    SetMarketingMode(marketing ? 1 : 0);
    if (marketing) {
      SingleReelReplaySetup();
    } else {
      RaceReplaySetup();
    }
    InitRecordingSystem();
    started = true;
  }
  void TearDown() override {
    if (!started) return;
    ReplayTraceStop();
    ReplayPoseLogStop();
    ShutdownRecordingSystem();
    RaceReplayCleanup();
    SingleReelReplayCleanup();
    SetMarketingMode(0);
    EQKillEventQueueSystem();
    RMOShutdown();
    RSSetFlowStageQuery(nullptr);
    cars = nullptr;
    gPlayerCars[0] = nullptr;
    r->~ReplayCars();
    MemFree(r);
    RaceRecordFailAllocation(0);
    started = false;
  }
  // The cars move a little every tick, so every sample differs.
  void Move() {
    const u32 t = _RM_uActualTicks;
    for (s32 i = 0; i < CAR_MAX; ++i) {
      r->body[i].vPosition.vx = f32(t) * 0.5f + f32(i);
      r->body[i].vPosition.vy = f32(i) * 10.0f;
      r->body[i].vPosition.vz = f32(t % 7);
      r->body[i].oAngles = Orient3_t{s32(t * 3), -s32(i), s32(t)};
      r->physics[i].fSpeed = 150.0f;
      r->physics[i].fRpm = 7000.0f;
    }
  }
  // One race tick: the clock moves, then the recorder runs.
  void Tick() {
    ++_RM_uActualTicks;
    Move();
    RaceRecord(_RM_uActualTicks);
  }
  void Ticks(u32 n) {
    for (u32 i = 0; i < n; ++i) Tick();
  }
  // The next tick, with a live event posted before the recorder runs.
  template <class T>
  void TickWith(u16 type, const T& payload) {
    ++_RM_uActualTicks;
    Move();
    Notify(type, payload);
    RaceRecord(_RM_uActualTicks);
  }
  template <class T>
  void Notify(u16 type, const T& payload) {
    alignas(4) u8 buf[EQ_HEADER_BYTES + sizeof(T) + 4] = {};
    const _VeltraEvent_t h{type, u16(sizeof(T)), _RM_uActualTicks, -1};
    std::memcpy(buf, &h, sizeof h);
    std::memcpy(buf + EQ_HEADER_BYTES, &payload, sizeof(T));
    CReplayEventObserver::Instance()->Notify(reinterpret_cast<_VeltraEvent_t*>(buf));
  }
  RaceEventCollision Collision(s32 a, s32 b, f32 magnitude) {
    RaceEventCollision c;
    c.car = CarToSlot(&cars[a]);
    c.other = b >= 0 ? CarToSlot(&cars[b]) : 0;
    c.magnitude = magnitude;
    return c;
  }
  RaceEventFlag Flag(s32 flag) {
    RaceEventFlag f;
    f.flag = flag;
    return f;
  }
  // Records until the window has wrapped and the lead-in rule allows a reel.
  void WarmUp() {
    Ticks(200);
    ASSERT_NE(RecordData.uWindowFill, 0u);
  }
  // A stored record of a live payload (car slots as indexes).
  template <class T>
  std::vector<u8> Stored(u16 type, const T& payload) {
    alignas(4) u8 live[EQ_HEADER_BYTES + sizeof(T) + 4] = {};
    const _VeltraEvent_t h{type, u16(sizeof(T)), _RM_uActualTicks, -1};
    std::memcpy(live, &h, sizeof h);
    std::memcpy(live + EQ_HEADER_BYTES, &payload, sizeof(T));
    std::vector<u8> out(RaceRecordEventStride(sizeof(T)));
    RaceRecordStoreEvent(reinterpret_cast<_VeltraEvent_t*>(live), out.data(), u32(out.size()));
    return out;
  }
  static const _VeltraEvent_t* Ev(const std::vector<u8>& v) { return reinterpret_cast<const _VeltraEvent_t*>(v.data()); }

  ReplayCars* r = nullptr;
  bool started = false;
};
