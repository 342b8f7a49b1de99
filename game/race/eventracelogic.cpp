// Race-logic event handlers: flag changes drive the race flag, the HUD, the
// caution lights and the yellow-flag records; line crossings, tenths, place
// changes, passes, respect changes and rivals' manoeuvres become lap
// bookkeeping, HUD updates, style points and speech.
//
// [SECTION] helpers
// [SECTION] flag
// [SECTION] crossings and places
// [SECTION] passes, respect and rivals
#include <cstdio>
#include <cstring>

#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/modes/racemodes.h"
#include "game/modes/scenario.h"
#include "game/modes/speedzone.h"
#include "game/race/raceresults.h"
#include "game/ai/ai.h"
#include "game/race/blackflag.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/quickcaution.h"
#include "game/race/raceevents_local.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/render/effects.h"
#include "game/render/trackobj.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "ui/host/vui.h"

u8 iPrevSoundFlag = 0;
s32 eRLYellowFlags = 0;
RLYellowFlag_t eRLYellowFlag[RL_MAX_YELLOW_FLAGS] = {};
u8 bIntervalTime = 0;

// ============================================================================
// [SECTION] helpers
// ============================================================================

namespace {
// GaugeFlagE: the flags the HUD shows.
constexpr s32 kHudGreen = 0;
constexpr s32 kHudCheckered = 1;
constexpr s32 kHudWhite = 2;
constexpr s32 kHudYellow = 3;

bool IsHuman(const Car_t* car) {
  return car && car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE;
}

bool OutOfRace(const Car_t* car) { return AICarIsOutOfRace(car->iCarIndex) != 0; }

template <class T>
bool Payload(const _VeltraEvent_t* event, T* out) {
  if (event->payloadBytes < sizeof(T)) return false;
  std::memcpy(out, EQPayload(event), sizeof(T));
  return true;
}

// The leader's lap; 0 while nobody leads.
s32 LeaderLap() {
  const Car_t* leader = CarGetLeader();
  return leader ? RMOGetLapNum(leader->iCarIndex) : 0;
}

// A flag on the HUD of every local player.
void HudFlagAll(s32 flag) {
  const s32 n = GameGetNumPlayersLocal();
  for (s32 i = 0; i < n; ++i)
    if (const Car_t* car = CarGetByIndex(i)) GaugesMgr_DisplayFlag(car->cPlayerIndex, flag);
}

// A flag on the HUD of the event's car's player, when a player drives it.
void HudFlagOf(const Car_t* car, s32 flag) {
  if (car && car->cPlayerIndex >= 0) GaugesMgr_DisplayFlag(car->cPlayerIndex, flag);
}

// Pit road, the pace car leaving and the caution pit: no places are called.
bool InPitState(s32 car) {
  const s32 s = RMOGetCarState(car);
  return s == AI_STATE_PITDRIVING || s == AI_STATE_PITWAIT || s == AI_STATE_PACECAROUT || s == AI_STATE_QCPIT;
}

// Whether a yellow flag may be raised now; the yellow-flags-off path also
// ends here, with the race flag left as it is.
bool YellowGate(const Car_t* car, s32 prev) {
  const s32 type = RSGetRaceType();
  const bool scripted = type == RS_RACETYPE_LIGHTNING && ScenarioDefGetIsCautionEventPending();
  if (type != RS_RACETYPE_RACE && !scripted) return false;
  if (prev == RS_FLAG_CHECKERED) return false;
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_QC_WRECKREPLAY || stage == RS_STAGE_ALLSTAR_SEGMENT) return false;
  if (!GameUseYellowFlags()) {
    if (car && CarIsHuman(car) && GameGetNumPlayersLocal() <= 1) return false;
    if (iPrevSoundFlag != 1) iPrevSoundFlag = 1;
    return false;
  }
  // The last lap is run to the flag, except in a challenge's scripted caution.
  return LeaderLap() < GameGetNumLaps() || type == RS_RACETYPE_LIGHTNING;
}
}  // namespace

// ============================================================================
// [SECTION] flag
// ============================================================================

void HandleRaceEventFlag(_VeltraEvent_t* event) {
  RaceEventFlag e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  const s32 f = s8(e.flag);
  // A flag no race knows (a damaged replay record) changes nothing.
  if (f < RS_FLAG_NONE || f > RS_FLAG_BLACK) return;
  // A replayed flag only shows: the caution's records, the green time and
  // the caution lights belong to the live race.
  const s32 prev = RSGetRaceFlag();
  if (RSRaceStageIsReplay()) {
    if (f == RS_FLAG_YELLOW && !YellowGate(car, prev)) return;
    RSSetRaceFlag(f);
    return;
  }
  if (f == RS_FLAG_YELLOW) {
    if (QCFreezeFieldOnYellowFlag() && f != prev && !RSRaceStageIsReplay()) QCTakeSnapshotOfField();
    if (BlackFlag.IsActive() && BlackFlagC::s_pBlackFlagMon) BlackFlagC::s_pBlackFlagMon->IncrCarSpun(&e);
    if (!YellowGate(car, prev)) return;
  } else {
    iPrevSoundFlag = u8(f);
  }
  RSSetRaceFlag(f);
  switch (f) {
    case RS_FLAG_GREEN: {
      RSSetGreenFlagTime(e.tick);
      if (prev == RS_FLAG_YELLOW) RaceResultsGreen();
      eRLYellowFlags = 0;
      CameraFlashTakePictures();
      HudFlagAll(kHudGreen);
      TrackLightsSetCaution(0);
      NSpeechPlayFlagEvent();
      const s32 racers = GameGetNumRacers();
      for (s32 i = 0; i < racers; ++i)
        if (Car_t* c = CarGetByIndex(i)) AICarClearLeftSections(c);
      break;
    }
    case RS_FLAG_YELLOW:
      if (eRLYellowFlags < RL_MAX_YELLOW_FLAGS) {
        const f32 pct = car ? RMOGetLapPctComplete(car->iCarIndex) : 0.0f;
        eRLYellowFlag[eRLYellowFlags++] = {e.cause, e.car, f32(e.tick), pct};
      }
      if (prev == RS_FLAG_YELLOW) break;
      NSpeechPlayFlagEvent();
      CameraFlashTakePictures();
      if (BlackFlag.IsActive() && BlackFlagC::s_pBlackFlagMon) BlackFlagC::s_pBlackFlagMon->IncrDmgCautions(&e);
      HudFlagAll(kHudYellow);
      TrackLightsSetCaution(1);
      RMOIncCautionFlagsCount();
      RaceResultsCautionOut(e.cause, car ? CarGetIndex(car) : -1);
      RMOSetCautionLaps(s16(LeaderLap() + 1));
      if (RSGetRaceType() == RS_RACETYPE_LIGHTNING) ScenarioDefSetIsCautionEventPending(0);
      break;
    case RS_FLAG_WHITE:
      if (RSGetRaceType() == RS_RACETYPE_QUALIFY) {
        NSpeechPlayFlagEvent();
        CameraFlashTakePictures();
        HudFlagOf(car, kHudWhite);
        break;
      }
      // White never replaces yellow or checkered, and is not shown over them.
      if (prev == RS_FLAG_YELLOW || prev == RS_FLAG_CHECKERED) {
        RSSetRaceFlag(prev);
        break;
      }
      if (prev != RS_FLAG_WHITE) {
        CameraFlashTakePictures();
        HudFlagAll(kHudWhite);
      }
      break;
    case RS_FLAG_CHECKERED:
      if (RSGetRaceType() == RS_RACETYPE_QUALIFY) {
        CameraFlashTakePictures();
        HudFlagOf(car, kHudCheckered);
        TrackLightsSetCaution(0);
        break;
      }
      if (prev != RS_FLAG_CHECKERED) {
        CameraFlashTakePictures();
        HudFlagAll(kHudCheckered);
        TrackLightsSetCaution(0);
      }
      if (IsHuman(car) && RSGetRaceType() == RS_RACETYPE_RACE) NSpeechPlayRaceFinish(car);
      break;
    case RS_FLAG_BLACK:
      BlackFlag.AddEvent(&e);
      break;
    default:
      break;
  }
}

// ============================================================================
// [SECTION] crossings and places
// ============================================================================

void HandleRaceEventCrossLine(_VeltraEvent_t* event) {
  RaceEventCrossLine_T e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  if (!car || OutOfRace(car)) return;
  s32 shown = e.laps;
  const s32 allStar = GameGetAllStarRaceType();
  if (allStar == 2 || allStar == 3) AllStarModifyTorvaleLapNumber(&shown, allStar);
  if (shown != 0) RMOLapComplete(car, e.laps, e.lapTime, e.time);
  const s32 type = RSGetRaceType();
  if (type != RS_RACETYPE_PRACTICE && type != RS_RACETYPE_QUALIFY && type != RS_RACETYPE_HAPPYHOUR) {
    RMOUpdateScoringTowerLeaderboard(car);
    if (GameGetNumPlayersLocal() == 1 && IsHuman(car) && !RSRaceStageIsCaution() && !RSRaceStageIsReplay() &&
        shown != 0)
      GaugesMgr_UpdateLeaderboard(0);
  }
  if (!CarIsHuman(car)) return;
  const s32 player = car->cPlayerIndex;
  GaugesMgr_UpdateLap(player);
  if (type == RS_RACETYPE_QUALIFY) {
    if (e.laps == 0) {
      // The car starts its timed lap.
      RaceEventFlag green;
      green.flag = RS_FLAG_GREEN;
      green.tick = _RM_uActualTicks;
      EQEnqueueEvent(sizeof green, EQ_Flag, &green, 0);
    } else if (e.laps > 0) {
      CarSetQualifyingTime(car, e.lapTime);
      if (e.laps > 1) {
        char time[16] = {};
        UISUtils_FormatTimeString(CarGetQualifyingTime(car), time);
        char text[48];
        std::snprintf(text, sizeof text, "Qualifying Time: %s", time);
        GaugesMgr_PrimaryText(player, text, 400);
      }
      if (StylePointsManagerC* sp = StylePointsManagerC::Instance())
        sp->CheckQualifyingTasks(s8(CarGetQualifyingPosition(car)));
    }
  }
  if (e.laps != 0 &&
      (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR || e.laps != GameGetNumLaps())) {
    const s32 whole = s32(e.lapTime);
    const s32 hundredths = s32((e.lapTime - f32(whole)) * 100.0f);
    if (whole <= 99)
      NSpeechPlayLapTime(car, whole, hundredths);
    else
      NSpeechPlayLapTimeCommentary(car);
    if (e.laps > 0) {
      if (bIntervalTime) {
        NSpeechPlayInterval(car);
        bIntervalTime = 0;
      } else {
        NSpeechPlayBonus(car);
        bIntervalTime = 1;
      }
    }
  }
  if (RSGetRaceFlag() == RS_FLAG_CHECKERED) {
    if (type == RS_RACETYPE_QUALIFY)
      NSpeechPlayQualifyFinish(car);
    else if (type == RS_RACETYPE_RACE)
      NSpeechPlayRaceFinish(car);
  } else {
    NSpeechPlayLapCounts(car);
  }
}

// Halfway through a race of an odd number of laps the crew chief says so.
void HandleRaceEventCrossTenth(_VeltraEvent_t* event) {
  RaceEventCrossTenth_T e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  if (!car || OutOfRace(car)) return;
  const s32 laps = GameGetNumLaps();
  if (e.tenth == 5 && laps % 2 == 1 && RMOGetLapNum(car->iCarIndex) == laps / 2 + 1 && IsHuman(car))
    NSpeechPlayHalfway(car);
}

void HandleRaceEventChangePlace(_VeltraEvent_t* event) {
  RaceEventChangePlace_T e;
  if (!Payload(event, &e)) return;
  Car_t* car = EQCarFromSlot(e.car);
  if (!IsHuman(car)) return;
  GaugesMgr_SwitchPosition(car->cPlayerIndex, e.newPlace, e.prevPlace < e.newPlace ? 1 : -1);
  if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessPositionChange(car, e.newPlace, e.prevPlace);
  if (OutOfRace(car) || e.lap <= 0 || InPitState(car->iCarIndex)) return;
  if (RSGetRaceType() != RS_RACETYPE_RACE || RSGetRaceFlag() == RS_FLAG_YELLOW) return;
  // A smoking engine has the crew chief talking about the engine instead.
  const f32 engine = car->pDamage ? car->pDamage->fEngine : 1.0f;
  if (engine > 0.0f && engine < 0.2f) return;
  NSpeechPlayChangedRacePos(car, e.newPlace, e.prevPlace);
}

// ============================================================================
// [SECTION] passes, respect and rivals
// ============================================================================

void HandleRaceEventPassing(_VeltraEvent_t* event) {
  RaceEventPassing_T e;
  if (!Payload(event, &e)) return;
  if (RSRaceStageIsReplay() || RSGetRaceType() != RS_RACETYPE_RACE) return;
  Car_t* passer = EQCarFromSlot(e.passing);
  Car_t* passed = EQCarFromSlot(e.passed);
  if (!passer || !passed || OutOfRace(passer) || OutOfRace(passed)) return;
  if (InPitState(passer->iCarIndex) || InPitState(passed->iCarIndex)) return;
  AIRPProcessPassEvent(passer, passed, e.measure);
  NSpeechPlayPassing(passer, passed);
  if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance()) sp->ProcessPassEvent(passer, passed, e.measure);
}

void HandleRaceEventRespectChange(_VeltraEvent_t* event) {
  RaceEventRespectChange_T e;
  if (!Payload(event, &e)) return;
  NSpeechPlayRespectChange(e.oldRating, e.newRating);
  if (StylePointsIGMgrC* sp = StylePointsIGMgrC::Instance())
    sp->ProcessRespectChange(e.oldRating, e.newRating, EQCarFromSlot(e.human));
}

void HandleRaceEventRivalActionSpeech(_VeltraEvent_t* event) {
  RaceEventRivalActionSpeech_T e;
  if (!Payload(event, &e)) return;
  // Speech code by role and manoeuvre; 0 says nothing.
  struct Row {
    s32 role, maneuver;
    u32 code;
  };
  static constexpr Row kCodes[] = {
      {1, AIM_SIDESWIPE, 2}, {1, AIM_REAREND, 4}, {1, AIM_QUARTERPANEL, 8},
      {1, AIM_BLOCK, 1},     {2, AIM_MOVEASIDE, 1}, {2, AIM_BLOCK, 4},
  };
  for (const Row& r : kCodes)
    if (r.role == e.role && r.maneuver == e.maneuver) {
      NSpeechPlayRivalAction(EQCarFromSlot(e.car), u32(e.role), r.code);
      return;
    }
}
