/*
 * Drives one complete quick race on a virtual clock and measures it from a hook that runs between
 * frames. RunRace builds the state on its stack, publishes it through g_watch and starts the
 * program; Frame then applies the configured laps, fuel and seed, hands the player's car to the AI
 * and updates the result. Pit and flag events take a second path, through an observer that Frame
 * registers once the field exists and that appends to the same result. g_watch must be set for the
 * whole run, because the hook reads it unchecked.
 */
#include "racelong_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/absent/absent.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/ai/ai.h"
#include "game/race/eventobserver.h"
#include "game/race/eventqueue.h"
#include "game/race/pitmanager.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrackloc.h"
#include "support/engine_state.h"
#include "support/quickrace_route.h"
#include "support/veltra_run.h"

namespace {

// Copies pit and flag events into the result as they are announced. The out pointer must be set
// before registration, since Notify uses it without a check.
class Recorder : public CEventObserver {
 public:
  // Default member initialisers run before this body, so kTypes is already filled although it is
  // declared further down.
  Recorder() { SetEventList(kTypes, sizeof kTypes / sizeof kTypes[0]); }
  void Notify(_VeltraEvent_t* e) override {
    const u8* p = EQPayload(e);
    u32 slot = 0;
    std::memcpy(&slot, p, 4);
    Car_t* car = EQCarFromSlot(slot);
    // A slot that matches no car is recorded as car -1. The trailing values stand for events
    // without pit or flag details, so stallFt stays -1 unless this is a PitStart.
    RaceRunEvent ev{e->type, car ? car->iCarIndex : -1, gameData.uTime, RSGetRaceStage(), 0, 0, 0, -1.0f};
    if (e->type == EQ_PitStart && car) {
      ev.serviceFlags = AICarGetPitRequestFlags(car);
      ev.stallFt = PitManagerGetDistanceFromStall(car);
    }
    if (e->type == EQ_Flag) {
      // Flag and cause are the second and fifth 32-bit words of the payload, after the car slot at
      // offset 0.
      std::memcpy(&ev.flag, p + 4, 4);
      std::memcpy(&ev.cause, p + 16, 4);
    }
    out->push_back(ev);
    if (std::getenv("RACELONG_TRACE"))
      std::printf("event %u car %d at %u ms stage %d flag %d cause %d\n", unsigned(ev.type), int(ev.car),
                  unsigned(ev.ms), int(ev.stage), int(ev.flag), int(ev.cause));
  }
  std::vector<RaceRunEvent>* out = nullptr;

 private:
  EQEventType_e kTypes[7] = {EQ_PitStart, EQ_PitEnd, EQ_PitAbort, EQ_Flag, EQ_PitEnterRow, EQ_PitExitRow,
                             EQ_PitApproachStall};
};

struct Watch {
  RaceRunConfig config;
  RaceRunWatch user;
  RaceRunResult* r = nullptr;
  Recorder recorder;
  bool registered = false;
  bool seeded = false;
  int lastStage = -1;
  // Zero means no earlier frame has been timed, which keeps both the backwards check and dt quiet
  // at first.
  u32 lastMs = 0;
  // Seconds of the current unbroken spell for each car index; the longest spells are kept in the
  // result.
  std::vector<f32> stuck, inPits, pitStopped;
  std::vector<s32> prevState;
  std::vector<u32> stopStart;
  std::vector<bool> stopCaution;
};
Watch* g_watch = nullptr;

bool Finite(f32 v) { return std::isfinite(v); }

// An inclusive range test, so it depends on the caution stages being consecutive in the enum.
bool CautionStage(int s) { return s >= FS_RACE_QC_COOLDOWN && s <= FS_RACE_QC_FINISH; }

void Frame(s64 frame) {
  Watch& w = *g_watch;
  RaceRunResult& r = *w.r;
  if (!flowManager.IsGroupStarted(FG_RACE)) {
    // Dropping the registration when the race group is down also lets a later start of the group
    // register again.
    if (w.registered) {
      EQObserverUnRegister(&w.recorder);
      w.registered = false;
    }
    return;
  }
  const int stage = flowManager.GetActiveStage(FG_RACE);
  // The set-up, before the field is built.
  if (stage < FS_RACE_RACE) {
    // Written again on every frame before the race stage, so a value the set-up stores in between
    // is replaced on the next frame.
    if (w.config.laps > 0) _gmData.numLaps = w.config.laps;
    if (w.config.aiFuelPerLap > 0.0f) _gmData.aiFuelWearPerLap = w.config.aiFuelPerLap;
  }
  if (!cars) return;
  if (!w.registered && CEventObserverHandler::Instance() && stage >= FS_RACE_RACEPREGREEN) {
    w.recorder.out = &r.events;
    // A refused registration leaves the flag false, and the next frame tries again.
    w.registered = EQObserverRegister(&w.recorder, 9) == 0;
  }
  // lastStage starts at -1, so the first stage seen is recorded too. Stages entered and left
  // between two hook calls do not appear.
  if (stage != w.lastStage) {
    r.flowStages.emplace_back(gameData.uTime, stage);
    if (stage == FS_RACE_QC_COOLDOWN) ++r.cautions;
    if (stage == FS_RACE_POSTRACE) {
      r.reachedPostRace = true;
      for (s32 i = 0; i < GameGetNumRacers(); ++i) r.leaderLapAtEnd = std::max<s32>(r.leaderLapAtEnd, RMOGetLapNum(i));
    }
    w.lastStage = stage;
  }
  const s32 n = GameGetNumCars();
  r.numCars = n;
  r.numLaps = GameGetNumLaps();
  if (w.stuck.empty()) {
    w.stuck.assign(CAR_MAX, 0.0f);
    w.inPits.assign(CAR_MAX, 0.0f);
    w.pitStopped.assign(CAR_MAX, 0.0f);
    w.prevState.assign(CAR_MAX, -1);
    w.stopStart.assign(CAR_MAX, 0);
    w.stopCaution.assign(CAR_MAX, false);
  }
  if (stage == FS_RACE_RACE && !w.seeded) {
    // Set even when no seed is given. Without this latch, each return to the race stage after a
    // caution would restart the same random stream.
    w.seeded = true;
    if (w.config.seed) {
      DeInitRand();
      InitRand(w.config.seed);
    }
  }
  // The player's car goes to the AI whenever it races under the player's
  // control (at the green and after each caution), as the game does when it
  // takes a car from its player.
  if (stage == FS_RACE_RACE && gPlayerCars[0] && RMOGetCarState(gPlayerCars[0]->iCarIndex) == AI_STATE_PLAYERCONTROL)
    RLTakeControlFromPlayer(gPlayerCars[0], AI_STATE_RACE);
  // The race start sets the clock back to its beginning; after the green it only moves on.
  if (stage >= FS_RACE_RACE && w.lastMs && gameData.uTime < w.lastMs && r.clockBackwards++ == 0) {
    // The counter is incremented last in the condition, so only backward frames count and only the
    // first one is described.
    char text[96];
    std::snprintf(text, sizeof text, "%u ms after %u ms in stage %d", unsigned(gameData.uTime), unsigned(w.lastMs),
                  stage);
    r.firstBackwards = text;
  }
  // The comparison guards the unsigned subtraction, which would wrap if the clock went back. From
  // 1000 ms to 1016 ms gives 0.016 s; a standing or reversed clock gives 0.
  const f32 dt = w.lastMs && gameData.uTime > w.lastMs ? f32(gameData.uTime - w.lastMs) / 1000.0f : 0.0f;
  w.lastMs = gameData.uTime;
  const bool green = stage == FS_RACE_RACE && RSGetRaceFlag() == RS_FLAG_GREEN;
  for (s32 i = 0; i < n; ++i) {
    Car_t* car = CarGetByIndex(i);
    // A skipped car keeps its timers and previous state untouched until it can be read again.
    if (!car || !car->pPhysObj || !car->pPhysics) continue;
    const Vec4_t& p = car->pPhysObj->vPosition;
    if (!Finite(p.vx) || !Finite(p.vy) || !Finite(p.vz) || !Finite(car->pPhysics->fSpeed)) {
      // Counted per car, so two bad cars in one frame add two.
      if (r.nanFrames++ == 0) {
        char text[96];
        std::snprintf(text, sizeof text, "car %d at frame %lld", int(i), static_cast<long long>(frame));
        r.firstNan = text;
      }
    }
    const s32 state = RMOGetCarState(i);
    const bool racing = RMOGetCarActive(i) && !AICarIsOutOfRace(i) && state == AI_STATE_RACE;
    if (racing && stage >= FS_RACE_RACE && stage <= FS_RACE_QC_FINISH && car->pTrackLoc &&
        car->pTrackLoc->ground.kind == PTK_POLY_OFFTRACK) {
      if (r.offTrack++ == 0) {
        char text[128];
        std::snprintf(text, sizeof text, "car %d at frame %lld (%.1f %.1f %.1f)", int(i),
                      static_cast<long long>(frame), double(p.vx), double(p.vy), double(p.vz));
        r.firstOffTrack = text;
      }
    }
    // Crawling while racing under green.
    if (green && racing && car->pPhysics->fSpeed < 5.0f) {
      // Any frame that fails the test restarts the spell: 2 s of crawling, one faster frame, then
      // 1 s more leaves the maximum at 2 s.
      w.stuck[i] += dt;
      if (w.stuck[i] > r.maxStuckS) {
        r.maxStuckS = w.stuck[i];
        r.maxStuckCar = i;
      }
    } else {
      w.stuck[i] = 0.0f;
    }
    const bool pitting = state == AI_STATE_PITDRIVING || state == AI_STATE_PITWAIT;
    if (pitting && RMOGetCarActive(i) && !AICarIsOutOfRace(i)) {
      w.inPits[i] += dt;
      if (w.inPits[i] > r.maxPitS) {
        r.maxPitS = w.inPits[i];
        r.maxPitCar = i;
      }
    } else {
      w.inPits[i] = 0.0f;
    }
    // Standing still on pit road (the stop in the stall is PitWait).
    if (state == AI_STATE_PITDRIVING && RMOGetCarActive(i) && !AICarIsOutOfRace(i) && car->pPhysics->fSpeed < 1.0f) {
      w.pitStopped[i] += dt;
      if (w.pitStopped[i] > r.maxPitStoppedS) {
        r.maxPitStoppedS = w.pitStopped[i];
        r.maxPitStoppedCar = i;
      }
    } else {
      w.pitStopped[i] = 0.0f;
    }
    // A stop: from entering PitWait to leaving it.
    if (state == AI_STATE_PITWAIT && w.prevState[i] != AI_STATE_PITWAIT) {
      // The caution mark is sampled on entry, so a caution that begins during the stop does not
      // change it.
      w.stopStart[i] = gameData.uTime;
      w.stopCaution[i] = CautionStage(stage) || RSGetRaceFlag() == RS_FLAG_YELLOW;
    }
    // A stop is stored only on leaving, so a car still waiting when the run ends adds none.
    if (state != AI_STATE_PITWAIT && w.prevState[i] == AI_STATE_PITWAIT)
      r.stops.push_back(RaceRunStop{i, w.stopCaution[i], w.stopStart[i], gameData.uTime});
    // Must come after both comparisons above, or no entry or exit would be noticed.
    w.prevState[i] = state;
  }
  // RACELONG_TRACE=N prints the field's state every N frames (for a person
  // looking into a failing race).
  static const long trace = std::getenv("RACELONG_TRACE") ? std::strtol(std::getenv("RACELONG_TRACE"), nullptr, 10) : 0;
  // The positive test also prevents a modulo by zero. The interval is read once per process, so
  // later races in it share the value.
  if (trace > 0 && frame % trace == 0) {
    std::printf("frame %lld stage %d flag %d ms %u laps %d wear/lap fuel %.3f tires %.3f:", static_cast<long long>(frame),
                stage, RSGetRaceFlag(), unsigned(gameData.uTime), int(GameGetNumLaps()),
                double(GameGetAIFuelWearPerLap()), double(GameGetAITireWearPerLap()));
    // Each group is index:state/lap/lap fraction/speed/fuel used, with -1 where the car has no
    // physics or damage data.
    for (s32 i = 0; i < n; ++i)
      std::printf(" %d:%d/%d/%.2f/%.0f/%.2f", int(i), int(RMOGetCarState(i)), int(RMOGetLapNum(i)),
                  double(RMOGetLapPctComplete(i)),
                  CarGetByIndex(i) && CarGetByIndex(i)->pPhysics ? double(CarGetByIndex(i)->pPhysics->fSpeed) : -1.0,
                  CarGetByIndex(i) && CarGetByIndex(i)->pDamage ? double(CarGetByIndex(i)->pDamage->fFuelUsed) : -1.0);
    std::printf("\n");
  }
  // Called before the quit request, so the caller's watch also sees the first post-race frame.
  if (w.user) w.user(frame);
  if (stage == FS_RACE_POSTRACE) QuitVeltra(0);
}

}  // namespace

// Runs the race to post race or the frame limit. The hook works through pointers to these locals,
// so g_watch is cleared before they go out of scope.
RaceRunResult RunRace(const RaceRunConfig& config, const RaceRunWatch& watch) {
  RaceRunResult r;
  Watch w;
  w.config = config;
  // RACELONG_SEED=N races another seed (for a person looking for a race).
  if (const char* seed = std::getenv("RACELONG_SEED")) w.config.seed = u32(std::strtoul(seed, nullptr, 10));
  w.user = watch;
  w.r = &r;
  g_watch = &w;
  AbsentResetAll();
  AbsentClearAnswers();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = config.frames;
  // RACELONG_FRAMES=N stops the run sooner (for a person looking into a race).
  if (const char* frames = std::getenv("RACELONG_FRAMES")) o.frames = std::strtoll(frames, nullptr, 10);
  o.frameHook = Frame;
  const std::string script = QuickRaceScriptOrDie(QuickRaceStored(config.race));
  r.log = TestRunVeltra(o, script, &r.rc);
  // When the frame limit cuts a race short, Frame may never see the group stop. The recorder is
  // part of a local, so it must not stay registered past this return.
  if (w.registered) EQObserverUnRegister(&w.recorder);
  g_watch = nullptr;
  return r;
}

// Drops the times and joins the stages with single spaces; no stages gives an empty string.
std::string FlowStageTrail(const RaceRunResult& r) {
  std::string s;
  for (const auto& st : r.flowStages) s += (s.empty() ? "" : " ") + std::to_string(st.second);
  return s;
}

// Reads live race state, not a stored result. Pace, inactive and retired cars are left out, so the
// list can be shorter than numCars.
std::vector<s32> TrackOrder(s32 numCars) {
  std::vector<s32> order;
  for (s32 i = 0; i < numCars; ++i) {
    Car_t* car = CarGetByIndex(i);
    if (!car || !car->pInfo || car->pInfo->iCarType == CAR_TYPE_PACE) continue;
    if (!RMOGetCarActive(i) || AICarIsOutOfRace(i)) continue;
    order.push_back(i);
  }
  // Lap 12 at 0.25 gives 12.25 and sorts ahead of lap 11 at 0.90. The stable sort leaves level
  // cars in index order.
  std::stable_sort(order.begin(), order.end(), [](s32 a, s32 b) {
    return f32(RMOGetLapNum(a)) + RMOGetLapPctComplete(a) > f32(RMOGetLapNum(b)) + RMOGetLapPctComplete(b);
  });
  return order;
}
