// In-race style points: the race's running total from awards and penalties,
// each shown on the HUD, banked with the style-points manager at the end.
#include "game/race/stylepointsig.h"

#include <cstdio>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/speedzone.h"
#include "game/ai/ai.h"
#include "game/race/blackflag_local.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/track.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
// Keeps the single player's running style total for a race in one heap-allocated manager. Handlers
// for passes, position changes, drafting and respect changes filter out what does not count, then
// hand a task number to ProcessAccumTask or ProcessPenalty, which look up its points, hold the
// total within 0 to 9999 and message the HUD. Contact strength and the lead clock are settled once
// a tick by ProcessPerTick. Reset has to run before a race, since some constructor defaults differ
// from the values it sets.
constexpr s32 kMaxTotal = 9999;
constexpr s32 kHudAdd = 0, kHudPenalty = 2;

f32 Now() { return f32(gameData.uTime) * 0.001f; }

bool IsPlayerZero(const Car_t* car) { return car && car->cPlayerIndex == 0; }
}  // namespace

StylePointsIGMgrC* StylePointsIGMgrC::s_pInstance = nullptr;
void (*g_pfnRaceEntryTrace)(const char* call, const char* args) = nullptr;

void RaceEntryTrace(const char* call, s32 a, s32 b, f32 value) {
  if (!g_pfnRaceEntryTrace) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %.1f", int(a), int(b), double(value));
  g_pfnRaceEntryTrace(call, text);
}

void RaceEntryTrace3(const char* call, s32 a, s32 b, s32 c) {
  if (!g_pfnRaceEntryTrace) return;
  char text[64];
  std::snprintf(text, sizeof text, "%d %d %d", int(a), int(b), int(c));
  g_pfnRaceEntryTrace(call, text);
}

namespace {
s32 Idx(const Car_t* car) { return car ? CarGetIndex(car) : -1; }
}  // namespace

void StylePointsIGMgrC::Create() {
  if (s_pInstance) return;
  // The block comes from the game's allocator, so the object is built in place and Destroy pairs
  // an explicit destructor call with MemFree. A failed allocation leaves s_pInstance null.
  void* block = MemAllocMem(sizeof(StylePointsIGMgrC), 0, 0);
  if (block) s_pInstance = new (block) StylePointsIGMgrC();
}

void StylePointsIGMgrC::Destroy() {
  if (!s_pInstance) return;
  s_pInstance->~StylePointsIGMgrC();
  MemFree(s_pInstance);
  s_pInstance = nullptr;
}

StylePointsIGMgrC* StylePointsIGMgrC::Instance() { return s_pInstance; }

const char* StylePointsIGMgrC::TaskName(s32 task) {
  static const char* const kNames[] = {"",           "Led Lap",     "Top 5",       "Top 10",     "",
                                       "Car Damaged", "Hit a Car",  "Scrape Wall", "Wrong Way",  "Clean Pass",
                                       "Share Draft", "Intimidate", "In Top 10",   "In Top 5",   "Took Lead",
                                       "Blocked Car", "New Ally",   "New Rival",   "Lost Ally",  "Lost Rival",
                                       "Lapped Car",  "Leading",    "+5 Spots",    "+10 Spots",  "+15 Spots",
                                       "+20 Spots",   "+25 Spots",  "+30 Spots",   "+35 Spots",  "+40 Spots"};
  return task >= 0 && task < s32(sizeof kNames / sizeof kNames[0]) ? kNames[task] : "";
}

s32 StylePointsIGMgrC::TaskPoints(s32 task) {
  static const s32 kPoints[] = {0,  0,  0,  0,  0,  -5, -5, -5, -25, 12, 7,  7,  25,  40,  75,
                                10, 10, 25, 12, 12, 15, 5,  20, 25,  50, 75, 100, 125, 150, 200};
  // Leading pays by track type rather than by the table: 5 for types 0 to 3, otherwise 0.
  if (task == SPIG_LEADING) {
    const s32 type = TrackGetTrackType();
    return type >= 0 && type <= 3 ? 5 : 0;
  }
  return task >= 0 && task < s32(sizeof kPoints / sizeof kPoints[0]) ? kPoints[task] : 0;
}

bool StylePointsIGMgrC::ModeAllowed() const {
  return GameGetNumPlayers() == 1 && !GameIsOnline() && RSGetRaceType() == RS_RACETYPE_RACE;
}

bool StylePointsIGMgrC::AllowPointsProcessing() const {
  const s32 lap = RMOGetLapNum(0);
  return lap != 0 && lap <= GameGetNumLaps() && RSGetRaceStage() == 3 && ModeAllowed();
}

// Awards wait until the wrong-way flag is clear and the hold-off time has passed. Penalties do not
// ask this, so a wrong-way penalty still lands while the flag is set.
bool StylePointsIGMgrC::CanAccumPoints() const {
  const Car_t* car = CarGetByIndex(0);
  const u8 wrongWay = car && car->pPlayerInfo ? car->pPlayerInfo->aFlags[RL_PI_WRONG_WAY] : 0;
  return wrongWay == 0 && m_fNoAwardUntil < Now();
}

u32 StylePointsIGMgrC::GetVisibility() const { return ModeAllowed() ? 1 : 0; }

void StylePointsIGMgrC::UpdateHUD(s32 task, s32 mode) {
  ++m_uHudMessages;
  if (!VuiIsStarted()) return;
  char accum[16], total[16];
  std::snprintf(accum, sizeof accum, "%d", int(m_iAccum));
  std::snprintf(total, sizeof total, "%d", int(m_iTotal));
  // The 6 is the number of text arguments that follow and has to change with them.
  IvoxCallFunction("Broadcast", nullptr, "_global.Hint.Gauges.UpdateStylePoints", 6, TaskName(task), accum, total,
                   mode == kHudAdd ? "Add" : mode == kHudPenalty ? "Penalty" : "", "0", " ");
}

void StylePointsIGMgrC::ClearHUD() {
  if (!VuiIsStarted()) return;
  IvoxCallFunction("Broadcast", nullptr, "_global.Hint.Gauges.UpdateStylePoints", 6, "", "", "", "", "0", " ");
}

void StylePointsIGMgrC::Reset() {
  m_iAccum = 0;
  m_iTotal = 0;
  m_iBestPosition = 999;
  m_iBestPositionForGains = 999;
  // -1 means that no draft is being timed; ProcessDraft reads other values as a start time.
  m_fDraftStart = -1.0f;
  m_fLeadStart = -1.0f;
  m_fContactThisTick = 0.0f;
  m_fNoAwardUntil = -10.0f;
  ClearHUD();
}

void StylePointsIGMgrC::ProcessAccumTask(s32 task) {
  // At the cap nothing is added and no message is sent. Otherwise a sum past it is cut, so 9990
  // plus 12 gives 9999.
  if (!AllowPointsProcessing() || !CanAccumPoints() || m_iTotal == kMaxTotal) return;
  m_iTotal += TaskPoints(task);
  if (m_iTotal > kMaxTotal) m_iTotal = kMaxTotal;
  UpdateHUD(task, kHudAdd);
}

void StylePointsIGMgrC::ProcessPenalty(s32 task) {
  // With nothing to lose there is no message either. A loss stops at zero: 3 points less 5 for
  // hitting a car leaves 0.
  if (!AllowPointsProcessing() || m_iTotal <= 0) return;
  m_iTotal += TaskPoints(task);
  if (m_iTotal < 0) m_iTotal = 0;
  UpdateHUD(task, kHudPenalty);
}

// Adds to the bank without clearing m_iTotal, so a second call in the same race would bank the
// points again.
void StylePointsIGMgrC::ProcessEndRace() {
  if (!ModeAllowed()) return;
  if (StylePointsManagerC* bank = StylePointsManagerC::Instance()) {
    bank->AddPoints(m_iTotal);
    GSLog("style points: %d in-race points banked", int(m_iTotal));
  }
}

void StylePointsIGMgrC::ProcessPassEvent(Car_t* passer, Car_t* passed, f32 time) {
  RaceEntryTrace("StylePointsIGMgrC::ProcessPassEvent", Idx(passer), Idx(passed), time);
  if (!IsPlayerZero(passer) || !passed || !AllowPointsProcessing()) return;
  const s32 b = CarGetIndex(passed);
  // A pass is clean when the last contact between the two lies at least 10 before the pass: for a
  // pass at 100, contact at 90 qualifies and at 95 does not.
  if (AICLGetLastCollisionTime(passer, passed) <= time - 10.0f && !CarIsWrecked(passed) && !RMOGetCarIsInPits(b))
    ProcessAccumTask(SPIG_CLEAN_PASS);
  if (RMOGetCarAILap(CarGetIndex(passer)) - RMOGetCarAILap(b) > 1.0f) ProcessAccumTask(SPIG_LAPPED_CAR);
}

void StylePointsIGMgrC::ProcessPositionChange(Car_t* car, s32 newPosition, s32 oldPosition) {
  RaceEntryTrace3("StylePointsIGMgrC::ProcessPositionChange", Idx(car), newPosition, oldPosition);
  if (!IsPlayerZero(car) || !AllowPointsProcessing()) return;
  if (newPosition < oldPosition) {
    if (m_iBestPosition > newPosition) {
      m_iBestPosition = newPosition;
      // Positions count from 0, so 4 is fifth and 9 is tenth. The best position so far gates these
      // awards, so regaining a place earns nothing twice.
      if (newPosition == 0) ProcessAccumTask(SPIG_TOOK_LEAD);
      else if (newPosition == 4) ProcessAccumTask(SPIG_IN_TOP5);
      else if (newPosition == 9) ProcessAccumTask(SPIG_IN_TOP10);
    }
    if (m_iBestPositionForGains > newPosition) {
      m_iBestPositionForGains = newPosition;
      const s32 gain = RMOGetRaceStartPosition(0) - newPosition;
      // Maps a gain in steps of five to consecutive tasks: from start position 20 to 10 the gain
      // is 10 and the task 22 + 2 - 1 = 23, worth 25 points.
      if (gain >= 5 && gain <= 40 && gain % 5 == 0) ProcessAccumTask(SPIG_PLUS5 + gain / 5 - 1);
    }
  } else if (newPosition > oldPosition && newPosition == 1) {
    m_fLeadStart = -1.0f;
  }
}

// Turning back starts a 10-second hold on awards, which CanAccumPoints enforces.
void StylePointsIGMgrC::ProcessWrongWay(u8 on) {
  if (on) ProcessPenalty(SPIG_WRONG_WAY);
  else m_fNoAwardUntil = Now() + 10.0f;
}

void StylePointsIGMgrC::ProcessCollision(Car_t* car, s32 type, f32 magnitude) {
  RaceEntryTrace("StylePointsIGMgrC::ProcessCollision", Idx(car), type, magnitude);
  if (!AllowPointsProcessing() || !IsPlayerZero(car)) return;
  m_iContactKind = type;
  m_fContactThisTick += magnitude;
}

void StylePointsIGMgrC::ProcessRespectChange(u8 before, u8 after, Car_t* car) {
  RaceEntryTrace3("StylePointsIGMgrC::ProcessRespectChange", before, after, Idx(car));
  // Only a single change straight from the middle band counts: 50 to 75 makes an ally, while 65 to
  // 75 earns nothing because 65 is already outside 41 to 59.
  if (!AllowPointsProcessing() || !IsPlayerZero(car) || before < 41 || before > 59) return;
  if (after <= 29) ProcessAccumTask(SPIG_NEW_RIVAL);
  else if (after >= 71) ProcessAccumTask(SPIG_NEW_ALLY);
}

void StylePointsIGMgrC::ProcessDraft(u8 drafting) {
  if (!AllowPointsProcessing()) return;
  const f32 now = Now();
  if (!drafting) {
    m_fDraftStart = -1.0f;
  } else if (m_fDraftStart == -1.0f) {
    m_fDraftStart = now;
  } else if (now - m_fDraftStart >= 1.5f) {
    // After 1.5 seconds the draft mode decides the award, and clearing the start time makes a
    // continued draft earn again only after a new full interval.
    ProcessAccumTask(ShareDraftMode(0) == 1 ? SPIG_SHARE_DRAFT : SPIG_INTIMIDATE);
    m_fDraftStart = -1.0f;
  }
}

void StylePointsIGMgrC::ProcessPerTick() {
  if (!AllowPointsProcessing()) return;
  const f32 now = Now();
  Car_t* player = CarGetByIndex(0);
  const bool leads = player && RMOGetCarByPosition(0) == player;
  // Holding the lead for more than 1.5 seconds restarts the clock after the award, so it can pay
  // repeatedly while the lead lasts.
  if (m_fLeadStart != -1.0f && now - m_fLeadStart > 1.5f) {
    if (!leads) {
      m_fLeadStart = -1.0f;
    } else {
      bool anyoneRacing = false;
      for (s32 i = GameGetNumPlayers(); i < GameGetNumRacers() && i < CAR_MAX; ++i) {
        Car_t* car = CarGetByIndex(i);
        if (car && !AICarIsOutOfRace(i) && !CarIsWrecked(car)) anyoneRacing = true;
      }
      if (anyoneRacing) ProcessAccumTask(SPIG_LEADING);
      m_fLeadStart = now;
    }
  } else if (leads && m_fLeadStart == -1.0f) {
    m_fLeadStart = now;
  }
  // Contacts of one tick are judged together, so strengths 6 and 5 pass the limit of 10 though
  // neither does alone.
  if (m_fContactThisTick > 10.0f) {
    if (m_iContactKind == 0) ProcessPenalty(SPIG_SCRAPE_WALL);
    else if (m_iContactKind == 2) ProcessPenalty(SPIG_HIT_CAR);
  }
  m_iContactKind = -1;
  m_fContactThisTick = 0.0f;
}
