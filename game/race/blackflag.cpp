// Black flags of online quick races: the offence monitor and the flow module
// that announces and disqualifies. Offline (every race this game plays as it
// stands) the module's start only clears the black-flag screen's information.
#include "game/race/blackflag.h"

#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"
#include "game/ai/aicore.h"
#include "game/ai/aimneeds.h"
#include "game/audio/nsound.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/flow/racegroup.h"
#include "game/ai/ai.h"
#include "game/race/blackflag_local.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/input.h"
#include "game/race/pitmanager.h"
#include "game/race/quickcaution.h"
#include "game/race/racelogic.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/render/pitcrew.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/cardamage.h"
#include "game/world/physobj.h"
#include "ui/host/vui.h"

namespace {
// Takes offending players out of online quick races. The monitor times what each player's car does
// and enqueues a black-flag event; AddEvent stores a flag in the slot of its player, and the
// module's Process announces it, makes the player inactive and queues either the menu or a
// cool-down before it. During the cool-down the AI holds the local cars while the offence is
// shown. GSStart must have found an online quick race first, since AddEvent, Reset and Process
// return at once while m_bActive is 0.
constexpr s32 kStageCoolDown = 21;
constexpr s32 kStageMenu = 22;
// These two are handed to FGRaceQueueTransition, while the two above are compared with
// RSGetRaceStage. The numberings differ and must not be mixed.
constexpr int kFlowStageCoolDown = 50;  // "Blackflag_Cooldown"
constexpr int kFlowStageMenu = 51;      // "BlackFlag_Menu"

// Game time in seconds: a uTime of 12500 gives 12.5. The wait in ProcessDisqualifications uses
// TIMEGetTime instead, so the two values cannot be compared.
f32 NowSeconds() { return f32(gameData.uTime) * 0.001f; }

bool LocalHuman(const Car_t* car) { return car && CarIsHuman(car); }
}  // namespace

// ============================================================================
// [SECTION] offence monitor
// ============================================================================

u32 BlackFlagMonC::s_uRefCount = 0;

BlackFlagMonC::BlackFlagMonC() {
  m_iNumPlayers = GameGetNumPlayers();
  if (m_iNumPlayers < 0) m_iNumPlayers = 0;
  if (m_iNumPlayers > 4) m_iNumPlayers = 4;
  // Room for at least one record is requested, so the size is not zero when there are no players.
  // The constructor of Record does not run here; Reset gives the fields their first values and has
  // to follow.
  m_pRecords = static_cast<Record*>(MemAllocMem(u32(sizeof(Record) * (m_iNumPlayers ? m_iNumPlayers : 1)), 0, 0));
  Reset();
  ++s_uRefCount;
}

BlackFlagMonC::~BlackFlagMonC() {
  if (m_pRecords) MemFree(m_pRecords);
  m_pRecords = nullptr;
  s_uRefCount = 0;
  m_iNumPlayers = 0;
  m_fNow = 0.0f;
  m_fLapTimeLimit = 10.0f;
}

void BlackFlagMonC::Reset() {
  m_fNow = 0.0f;
  f32 best = 0.0f, worst = 99.0f;
  QualifyAIGetBestWorstTrackPoleTimes(GameGetActiveSeries(), &best, &worst);
  // The limit leaves wide room above the worst pole time: 40 gives 40 * 2.5 + 30 = 130. The next
  // line keeps it from falling below 30.
  const f32 limit = worst * 2.5f + 30.0f;
  m_fLapTimeLimit = limit > 30.0f ? limit : 30.0f;
  for (s32 i = 0; i < m_iNumPlayers; ++i) {
    Record& r = m_pRecords[i];
    // Record i belongs to cars[i], so the players' cars must come first in the array. If the cars
    // do not exist yet the record holds null and Process skips it until another Reset.
    r.car = cars ? &cars[i] : nullptr;
    r.offense = BF_OFFENSE_NONE;
    // -1 marks a timer that is not running; 0 would be a valid start time.
    r.flaggedTime = r.backwardsSince = r.stoppedSince = r.tooSlowSince = -1.0f;
    r.damageCautions = 0;
  }
}

// Offences 3 and 7 share cause 10, so the mapping cannot be fully undone. Offence 3 sent through
// an event comes back from RaceEventCauseToOffense as 7.
s32 BlackFlagMonC::OffenseToRaceEventCause(s32 offense) {
  switch (offense) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 10;
    case 4: return 7;
    case 5: return 8;
    case 6: return 9;
    case 7: return 10;
    case 8: return 11;
    case 9: return 12;
    case 10: return 13;
    default: return 14;
  }
}

// Cause 10 has no case of its own and reaches the default together with all unlisted causes, which
// gives 7.
s32 BlackFlagMonC::RaceEventCauseToOffense(s32 cause) {
  switch (cause) {
    case 5: return 1;
    case 6: return 2;
    case 7: return 4;
    case 8: return 5;
    case 9: return 6;
    case 11: return 8;
    case 12: return 9;
    case 13: return 10;
    default: return 7;
  }
}

void BlackFlagMonC::IncrDmgCautions(const RaceEventFlag* flag) {
  // Only causes 2 to 4 count as damage cautions; a flag for any other cause leaves the records
  // alone.
  if (!flag || flag->cause < 2 || flag->cause > 4) return;
  Record* rec = nullptr;
  for (s32 i = 0; i < m_iNumPlayers; ++i)
    if (m_pRecords[i].car && EQCarToSlot(m_pRecords[i].car) == flag->car) rec = &m_pRecords[i];
  if (!rec) return;
  Car_t* flagged = rec->car;
  // Not counted when another player's car hit the flagged one.
  for (s32 i = 0; i < m_iNumPlayers; ++i) {
    Car_t* other = m_pRecords[i].car;
    if (other && other != flagged && AICLGetImpulseSubTotal(other, flagged) > 0.0f) return;
  }
  // Process tests for more than 2, so the third counted caution is the one that brings the flag.
  ++rec->damageCautions;
}

void BlackFlagMonC::IncrCarSpun(const RaceEventFlag*) {}

namespace {
// A timer that runs while its condition holds (starting with a warning) and
// is reset when it does not.
void Timer(f32* since, bool holds, f32 now, s32 warning) {
  // A negative start means the timer is stopped. One pass without the condition therefore discards
  // the time gathered so far, and the next start speaks the warning again.
  if (!holds) {
    *since = -1.0f;
  } else if (*since < 0.0f) {
    *since = now;
    // Spoken only on the pass that starts the timer, so an unbroken spell gives one warning.
    NSpeechPlayBlackFlagWarning(warning, 1);
  }
}
}  // namespace

void BlackFlagMonC::Process() {
  const s32 stage = RSGetRaceStage();
  // Outside a race proper, or in any other stage, the timers are neither advanced nor cleared.
  if (RSGetRaceType() != RS_RACETYPE_RACE || (stage != 3 && stage != 13 && stage != 18)) return;
  m_fNow = NowSeconds();
  for (s32 i = 0; i < m_iNumPlayers; ++i) {
    Record& r = m_pRecords[i];
    Car_t* car = r.car;
    // An offence stays in the record until Reset, so a car is flagged at most once in between.
    if (!car || r.offense != BF_OFFENSE_NONE) continue;
    if (car->pPlayerInfo && car->pPlayerInfo->aFlags[RL_PI_OUT_OF_RACE]) continue;
    const s32 index = CarGetIndex(car);
    if (LocalHuman(car)) {
      const bool tilted = car->pPhysics && car->pPhysics->uTilted;
      // A tilted car, or one the player does not control, is not blamed for its motion and its
      // timers start over. A burning car is still timed after control has left the player, unless
      // it is tilted.
      if (tilted || (RMOGetCarState(index) != AI_STATE_PLAYERCONTROL && !CarIsOnFire(car))) {
        r.backwardsSince = r.stoppedSince = r.tooSlowSince = -1.0f;
      } else {
        // The velocity's share along the reference line, from a dot product in the track plane; it
        // is negative when the car moves against the line. Without a body or a line it stays 0,
        // which stops the backwards timer.
        f32 along = 0.0f;
        if (car->pPhysObj && car->ai.pRefLine)
          along = car->pPhysObj->vVelocity.vx * car->ai.pRefLine->afTangent[0] +
                  car->pPhysObj->vVelocity.vy * car->ai.pRefLine->afTangent[1];
        const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
        // With no current line the optimal speed is 0, so a standing car does not count as too
        // slow. With an optimal speed of 200 the too-slow timer runs below 30.
        const f32 optimal = car->ai.pCurLine ? AILineGetOptimalSpeed(&car->ai.pCurLine->loc) : 0.0f;
        Timer(&r.backwardsSince, along < -0.9f, m_fNow, 1);
        Timer(&r.stoppedSince, (speed < 0.0f ? -speed : speed) < 4.4f, m_fNow, 6);
        Timer(&r.tooSlowSince, speed < 0.15f * optimal, m_fNow, 8);
        s32 type = -1, cause = -1;
        // The first limit passed decides, in this order: 10 seconds backwards, 60 stopped, 30 too
        // slow, and last the expunge check with cause 2.
        if (r.backwardsSince >= 0.0f && m_fNow - r.backwardsSince > 10.0f) r.offense = BF_OFFENSE_BACKWARDS;
        else if (r.stoppedSince >= 0.0f && m_fNow - r.stoppedSince > 60.0f) r.offense = BF_OFFENSE_NO_MOVEMENT;
        else if (r.tooSlowSince >= 0.0f && m_fNow - r.tooSlowSince > 30.0f) r.offense = BF_OFFENSE_TOO_SLOW;
        else if (RLCarShouldBeExpunged(car, &type, &cause) && cause == 2) r.offense = BF_OFFENSE_TOO_SLOW;
      }
    }
    if (car->iRemote == 0) {
      s32 type = -1, cause = -1;
      // A car in the pits is exempt. Elsewhere cause 2 always counts, while other causes need
      // damage setting 2. An offence found here or below replaces the one chosen above.
      if (!RMOGetCarIsInPits(index) && RLCarShouldBeExpunged(car, &type, &cause) &&
          (GameGetDamageSetting() == 2 || cause == 2))
        r.offense = BF_OFFENSE_TOO_SLOW;
      const s32 laps = GameGetNumLaps();
      // The allowance is one entry per lap but at least 5: a 3-lap race flags the sixth entry, a
      // 20-lap race the twenty-first.
      if (AISPlayerGetPitEntries(car) > (laps > 5 ? laps : 5)) r.offense = BF_OFFENSE_PIT_ENTRIES;
      const f32 last = RMOGetPrevLapTime(index);
      // Lap times of 9999 or more are not judged.
      if (last > m_fLapTimeLimit && last < 9999.0f) r.offense = BF_OFFENSE_TOO_SLOW;
    }
    // These tests come last and override earlier findings; too many cautions win over a wreck.
    if (r.damageCautions > 2) r.offense = BF_OFFENSE_CAUTIONS;
    else if (AICarIsOutOfRace(index) && LocalHuman(car)) r.offense = BF_OFFENSE_WRECKED;
    if (r.offense == BF_OFFENSE_NONE) continue;
    // The car travels as a slot and the offence as a cause, and AddEvent turns both back.
    const RaceEventFlag e{EQCarToSlot(car), RS_FLAG_BLACK, RMOGetLapNum(index), _RM_uActualTicks,
                            OffenseToRaceEventCause(r.offense)};
    EQEnqueueEvent(sizeof e, EQ_Flag, &e, 0);
    r.flaggedTime = m_fNow;
  }
}

// ============================================================================
// [SECTION] flow module
// ============================================================================

static const FlowModuleListEntryT _BlackFlagDependencyList[] = {{&FMGameManager}, {nullptr}};
GS_DEFINE_FLOW_MODULE(BlackFlagC, BlackFlag, "BlackFlag", _BlackFlagDependencyList, nullptr)

BlackFlagMonC* BlackFlagC::s_pBlackFlagMon = nullptr;

BlackFlagC::BlackFlagC() = default;

u32 BlackFlagC::GSStart() {
  m_bActive = GameIsOnline() && GameGetGameMode() == GAMEMODE_QUICK_RACE;
  if (m_bActive) {
    m_bServer = GameIsOnlineServer();
    if (!s_pBlackFlagMon) s_pBlackFlagMon = new BlackFlagMonC();
    m_iPending = 0;
    m_iCurrentPlayer = -1;
    for (Event& e : m_aEvents) e.car = nullptr;
    m_bOffenseShown = 0;
    m_fCoolDownStart = -1.0f;
  }
  MsgBlackFlagResetInfo();
  return 1;
}

u32 BlackFlagC::GSStop() {
  if (m_bActive) {
    // Deleting the monitor and clearing the pointer makes the next active start build a new one,
    // which reads the player count afresh. Reset keeps the old monitor and its count.
    delete s_pBlackFlagMon;
    s_pBlackFlagMon = nullptr;
    for (Event& e : m_aEvents) e.car = nullptr;
    m_iCurrentPlayer = -1;
    m_iPending = 0;
  }
  m_bActive = 0;
  m_bServer = 0;
  return 1;
}

void BlackFlagC::Reset() {
  if (!m_bActive) return;
  if (s_pBlackFlagMon) s_pBlackFlagMon->Reset();
  m_iCurrentPlayer = -1;
  m_fCoolDownStart = -1.0f;
  m_bOffenseShown = 0;
  m_iPending = 0;
  for (Event& e : m_aEvents) e.car = nullptr;
}

void BlackFlagC::AddEvent(const RaceEventFlag* flag) {
  if (!m_bActive || !flag) return;
  Car_t* car = EQCarFromSlot(flag->car);
  // Slots are indexed by player, so a car outside 0 to 3 has nowhere to go and its flag is
  // dropped.
  if (!car || car->cPlayerIndex < 0 || car->cPlayerIndex > 3) return;
  Event& e = m_aEvents[car->cPlayerIndex];
  if (e.car) return;  // the first black flag of a player stands until handled
  e.car = car;
  // Used only to order flags: ticks 100 and 200 give 6000 and 12000, and the cool-down prefers the
  // lower key.
  e.orderKey = f32(flag->tick) * 60.0f;
  e.offense = BlackFlagMonC::RaceEventCauseToOffense(flag->cause);
  m_bOffenseShown = 0;
  ++m_iPending;
}

void BlackFlagExitMenuPrepare() {
  RumbleSuspendSurfaceRumble(1);
  GaugesMgr_SetEnable(0);
}

// Acts on car 0 and player 0 only. A full shutdown also disables pit actions, moves the car to the
// race AI and shuts down pit sound. The cool-down calls this on every pass, so the state test
// keeps the AI change from being repeated.
void PitEmergencyShutdown(u8 full) {
  if (!cars) return;
  Car_t* car = &cars[0];
  PitActionStopCurrent(1);
  if (full) {
    PitActionEnable(0);
    if (RMOGetCarState(0) != AI_STATE_RACE) AIStateChange(car, AI_STATE_RACE);
  }
  GaugesMgr_AbortPit(0);
  GaugesMgr_StopPit(0);
  PitManagerResetPlayer(0);
  if (full) NSndPitShutdown();
  QCCancelPitQuery(car);
}

void BlackFlagC::AITakeControl() {
  const s32 local = GameGetNumPlayersLocal();
  for (s32 i = 0; i < local && i < CAR_MAX && cars; ++i) RLTakeControlFromPlayer(&cars[i], AI_STATE_RACE);
}

void BlackFlagC::BeginCoolDown() {
  if (!m_bActive) return;
  m_fCoolDownStart = NowSeconds();
  AITakeControl();
  PitEmergencyShutdown(1);
}

void BlackFlagC::EndCoolDown() {
  if (!m_bActive) return;
  // Cleared before the menu is queued, so a further ProcessCoolDown returns at once.
  m_fCoolDownStart = -1.0f;
  BlackFlagExitMenuPrepare();
  FGRaceQueueTransition(kFlowStageMenu);
}

// The word fills the start of the sentence: offence 8 with "Disqualified" reads "Disqualified for
// Driving Too Slow". Offences without a case show the word alone.
void BlackFlagC::SetOffenseText(Car_t* car, s32 offense, const char* word) {
  const char* format;
  switch (offense) {
    case 1: format = "%s for Driving Backwards"; break;
    case 5: format = "%s for Too Many Cautions"; break;
    case 6: format = "%s for Lack of Movement"; break;
    case 7: format = "%s for Reckless Driving"; break;
    case 8: format = "%s for Driving Too Slow"; break;
    case 10: format = "%s for Wrecked Car"; break;
    default: format = "%s"; break;
  }
  char text[96];
  std::snprintf(text, sizeof text, format, word);
  PitEmergencyShutdown(1);
  GaugesMgr_PrimaryText(car->cPlayerIndex, text, 240);
}

void BlackFlagC::ProcessCoolDown() {
  // A negative start means no cool-down is running. Otherwise the text appears once after 2
  // seconds and the menu follows after 5.
  if (m_fCoolDownStart < 0.0f) return;
  const f32 e = NowSeconds() - m_fCoolDownStart;
  if (e > 5.0f) {
    EndCoolDown();
  } else if (!m_bOffenseShown && e > 2.0f && m_iCurrentPlayer >= 0) {
    const Event* first = &m_aEvents[m_iCurrentPlayer];
    for (s32 s = 1; s < m_iPending && s < 4; ++s)
      if (m_aEvents[s].car && (!first->car || m_aEvents[s].orderKey < first->orderKey)) first = &m_aEvents[s];
    if (first->car) {
      if (first->car->cPlayerIndex >= 0) {
        SetOffenseText(first->car, first->offense, "Disqualified");
      } else {
        for (s32 i = 0; i < GameGetNumPlayersLocal() && cars; ++i)
          if (&cars[i] != first->car) SetOffenseText(&cars[i], first->offense, "Opponent DQ-ed");
      }
    }
    m_bOffenseShown = 1;
  }
  RumbleStopAll();
  PitEmergencyShutdown(1);
}

void BlackFlagC::ProcessDisqualifications() {
  const s32 stage = RSGetRaceStage();
  // The caller must have set m_iCurrentPlayer to a slot, because it is used as an index unchecked.
  const Event& e = m_aEvents[m_iCurrentPlayer];
  if (stage == 3 || stage == 5 || stage == 13 || stage == 18) {
    MsgBlackFlagSetInfo(e.car ? e.car->cPlayerIndex : -1, e.offense);
    FGRaceQueueTransition(kFlowStageCoolDown);
    if (stage == 18) VuiForceUnloadPause();
    return;
  }
  const u32 now = TIMEGetTime();
  if (m_uWaitStart == 0) {
    // 0 stands for "not waiting", so a clock reading of 0 is stored as 1.
    m_uWaitStart = now ? now : 1;
    return;
  }
  // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 704 is 1000.
  if (now - m_uWaitStart <= 30000) return;
  m_uWaitStart = 0;
  // The start time is stamped just before, so the middle call shows no text and only stops rumble
  // and pit work; the menu is queued straight away.
  BeginCoolDown();
  ProcessCoolDown();
  EndCoolDown();
}

void BlackFlagC::Process() {
  if (!m_bActive) return;
  const s32 stage = RSGetRaceStage();
  if (stage == kStageCoolDown) {
    ProcessCoolDown();
    return;
  }
  // The monitor rests while a flag is pending outside the menu stage, so no new offence is looked
  // for until the pending ones are handled.
  if (stage == kStageMenu || m_iPending == 0) {
    if (s_pBlackFlagMon) s_pBlackFlagMon->Process();
    return;
  }
  for (s32 slot = 0; slot < 4; ++slot) {
    Event& e = m_aEvents[slot];
    if (!PlayerIsActive(slot) || !e.car) continue;
    if (m_iPending > 0) --m_iPending;
    const char* format = "%s has disconnected";
    s32 status = 2;
    // Offences 3 and 4 keep the "disconnected" text, and only 4 changes the status with it.
    switch (e.offense) {
      case 1: case 2: case 5: case 6: case 7: case 8: case 10: format = "%s has been disqualified"; break;
      case 9: format = "%s has quit"; status = 3; break;
      case 4: status = 4; break;
      default: break;
    }
    const s32 player = e.car->cPlayerIndex;
    char text[96];
    std::snprintf(text, sizeof text, format, PlayerGetPersonaByUniversalID(PlayerGetUniversalIDByLocalID(player)));
    PlayerSetInactive(player, status);
    VuiDisplayOnlineMessage(text);
    // For a player index below 0 the race goes on while more players are active than are local,
    // for example 3 active with 1 local.
    if (player < 0 && PlayerGetNumActive() > GameGetNumPlayersLocal()) continue;
    m_iCurrentPlayer = slot;
    MsgBlackFlagSetInfo(player, e.offense);
    // These offences go straight to the menu; the rest pass through the cool-down.
    if (e.offense == 2 || e.offense == 4 || e.offense == 9 || e.offense == 10) {
      BlackFlagExitMenuPrepare();
      FGRaceQueueTransition(kFlowStageMenu);
    } else {
      ProcessDisqualifications();
    }
  }
}
