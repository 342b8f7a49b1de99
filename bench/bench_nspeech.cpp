// Race speech: every entry point once and the per-frame update, with the
// sample disc's speech loaded, against a 60 Hz frame (goal: under 1 % of
// it). The game clock jumps a minute each round so every gate passes again,
// and the speech queue and streams are emptied between rounds.
#include <cstdio>

#include "Source/Common/sound/snd.h"
#include "Source/Common/speech/Speech.h"
#include "bench_ratio.h"
#include "bench_sound.h"
#include "game/ai/aicore.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/audio/voice.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflowstages.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/racestate_local.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"

namespace {

// One more than numRacers below, so the car table holds a last entry beyond the 43 counted racers.
constexpr s32 kCars = 44;
Car_t g_cars[kCars];
CarInfo_t g_info[kCars];
CarSetup_t g_setup[kCars];
CarDamage_t g_damage[kCars];
CarPlayerInfo_t g_player[kCars];
// One flat array in which car i owns entries 4 * i to 4 * i + 3; car 5 has 20 to 23.
CarTire_t g_tires[kCars * 4];
// Written once at the end of SetUp. While it is false the benchmark reports an error and calls no
// speech code.
bool g_ready = false;

// The benchmark function may be entered several times, so the static flag keeps the work to one
// pass. The cars, race data and stage query are filled in first, and only then are race sound and
// speech initialized, so the init calls already find a complete race.
void SetUp() {
  static bool done = false;
  if (done) return;
  done = true;
  benchsound::Up(false);
  for (s32 i = 0; i < kCars; ++i) {
    Car_t& c = g_cars[i];
    c.iCarIndex = i;
    c.pInfo = &g_info[i];
    c.pSetup = &g_setup[i];
    c.pDamage = &g_damage[i];
    c.pPlayerInfo = &g_player[i];
    c.pTires = &g_tires[4 * i];
    // Car 0 is the one human car, in agreement with gPlayerCars[0] and numPlayersLocal below; the
    // rest are computer cars.
    c.cPlayerIndex = i == 0 ? 0 : CAR_PLAYER_AI;
    c.iControllerKind = i == 0 ? 1 : 0;
    // Counts from 1, so no car has id 0; car 5, the other car of the calls below, has id 6.
    c.sNumberSpeechId = s16(i + 1);
    g_damage[i].fEngine = 1.0f;
    RMOSetCarState(i, i == 0 ? AI_STATE_PLAYERCONTROL : AI_STATE_RACE);
    RMOSetRacePosition(i, i);
    // With numLaps at 200, every car is a quarter of the way through the race.
    RMOSetLapNum(i, 50);
    RMOSetCarTrackSpeed(i, 200.0f);
  }
  cars = g_cars;
  gPlayerCars[0] = &g_cars[0];
  CarLeader = &g_cars[1];
  _gmData.numCars = kCars;
  _gmData.numRacers = 43;
  _gmData.numPlayersLocal = 1;
  _gmData.numLaps = 200;
  _gmData.allStarRaceType = -1;
  _rsInit = 1;
  _rsRaceState.raceType = RS_RACETYPE_RACE;
  _rsRaceState.flag = RS_FLAG_GREEN;
  // Answers with the racing stage at all times, so the benchmark needs no running game flow. The
  // lambda captures nothing and can serve as a plain function pointer.
  RSSetFlowStageQuery([] { return int(FS_RACE_RACE); });
  NSndGameInit();
  NSpeechInit();
  NSpeechSetVoices(1, 1, 1, 1);
  NSpeechRaceInit();
  g_ready = SndEnabled() && SpchIsActive();
  if (!g_ready) std::printf("speech did not start (is VELTRA_DISC the sample disc?)\n");
}

// One round of the benchmark. The events could not all happen in one race, an intro beside a
// finish for example; the aim is to pay for each call once, with car 0 as the player and car 5 as
// the rival. No results are checked here.
void EveryEntryPoint() {
  Car_t* me = &g_cars[0];
  Car_t* other = &g_cars[5];
  // Zeroed first, so the service asks only for fuel and for tires on both sides.
  PitManagerOptions_t pit{};
  pit.fFuel = 5.0f;
  pit.uLeftTires = pit.uRightTires = 1;
  NSpeechPlayRaceIntro();
  NSpeechPlayStartingLineup();
  NSpeechPlayStartingLineupRow(3, other, &g_cars[6]);
  NSpeechPlayPreGreen();
  NSpeechPlayLightningStart();
  NSpeechPlayPaceCar(2, 0);
  NSpeechPlayFlagEvent();
  NSpeechPlayLapCounts(me);
  NSpeechPlayLapTime(me, 31, 25);
  NSpeechPlayHalfway(me);
  NSpeechPlayInterval(me);
  NSpeechPlayBonus(me);
  NSpeechPlayPassing(me, other);
  NSpeechPlayChangedRacePos(me, 3, 4);
  NSpeechPlayNeighbor(other, me, 128, 4);
  NSpeechPlayRaceWarnings(me);
  NSpeechPlayGainer(other, me, 1, 0x104);
  NSpeechPlayLeaderPitting();
  NSpeechPlayCautionReordering(me);
  NSpeechPlayCarReturning(other);
  NSpeechPlayTireStatus(me, 64, 128);
  NSpeechPlayBlownTire(12, 0);
  NSpeechPlayDamageStatus(me, 4, 1);
  NSpeechPlayFuelStatus(me, 16);
  NSpeechPlayOutOfRace(me, 1, 0);
  NSpeechPlayCrashOccurred(other, 2);
  NSpeechPlayBreakdown(other->sNumberSpeechId, 0.9f);
  NSpeechPlayWallContact(me);
  NSpeechPlayCarContact(other, me, 2);
  NSpeechPlayWrongWay(me);
  NSpeechPlayCamper(me);
  NSpeechPlayBlackFlagWarning(6, 1);
  NSpeechPlayTooFastInPits(me);
  NSpeechPlayPitLocation(me);
  NSpeechPlayPitsOpen(me);
  NSpeechPlayPitService(me, &pit);
  NSpeechPlayExitPitStall(me, 1);
  NSpeechPlayExitPitRow(me);
  NSpeechPlayAIExitPitRow(other);
  NSpeechPlayPitFumble(1, 8);
  NSpeechPlayRaceFinish(me);
  NSpeechPlayQualifyFinish(me);
  NSpeechPlayLightningDisqualify(5);
  NSpeechPlayLightningEvent(1, 2, 4);
  NSpeechPlayLightningFinish(me);
  NSpeechPlayRespectChange(10, 90);
  NSpeechPlayRivalAction(other, 1, 2);
  NSpeechPlayPhoneMessage(1);
  NSpeechPlayDravinCommentary();
  NSpeechPlayDravinSignoff();
  // Comes last, so the update runs after the round's requests have been made.
  NSpeechUpdate();
}

void BM_NSpeechEntryPoints(benchmark::State& state) {
  SetUp();
  // After SkipWithError the loop below runs no iterations, so the function needs no early return.
  if (!g_ready) state.SkipWithError("no speech");
  for (auto _ : state) {
    // Advanced before the calls, so the first round also starts a minute on.
    gameData.uTime += 60000;
    EveryEntryPoint();
    // Emptying the queue and streams is kept out of the timing. Without it, requests left from one
    // round would carry over into the next and the rounds would not do equal work.
    state.PauseTiming();
    SpchClearEventQueue();
    // Both ends are included, and the stream constants between them are taken to be consecutive.
    for (s32 l = NSND_STREAM_SPOTTER; l <= NSND_STREAM_ANNOUNCER_REEL; ++l) NSndStreamPurge(l);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NSpeechEntryPoints);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  // A 60 Hz frame in nanoseconds.
  constexpr double kFrameNs = 1e9 / 60.0;
  benchratio::PrintHeader("a 60 Hz frame");
  benchratio::PrintRatio("every speech entry point and NSpeechUpdate (goal < 0.01)",
                         reporter.Best("BM_NSpeechEntryPoints"), kFrameNs, "frame");
  // The same ratio as a percentage: 100000 ns of a frame of about 16.67 million ns is 0.6 %,
  // within the goal of 1 %.
  std::printf("  share of the frame: %.4f %%\n", 100.0 * reporter.Best("BM_NSpeechEntryPoints") / kFrameNs);
  return 0;
}
