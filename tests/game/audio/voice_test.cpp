// Race speech over the sound layer and the sample disc's speech: the gate,
// the routing of phrase requests onto the speech streams, and what each
// entry point queues for the race situations it is told about.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/speech/Speech.h"
#include "game/ai/aicore.h"
#include "game/audio/music.h"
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
#include "game/world/physobj.h"
#include "platform/axsink.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/script.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/soundstage.h"
#include "tools/spchdb/spchdb.h"

namespace {

using V = std::vector<std::string>;
V g_trace;
void OnTrace(const char* call, const char* args) { g_trace.push_back(std::string(call) + (*args ? " " : "") + args); }
// The traced calls of a name, arguments only.
V Traced(const std::string& call) {
  V out;
  for (const std::string& t : g_trace)
    if (t.rfind(call + " ", 0) == 0) out.push_back(t.substr(call.size() + 1));
  return out;
}
V Queued() { return Traced("NSpeechQueue"); }

int g_flowStage = FS_RACE_RACE;

class RaceSpeech : public ::testing::Test {
 protected:
  static constexpr s32 kCars = 44;
  Car_t carArray[kCars]{};
  PhysObj_t bodies[kCars]{};
  CarPhysics_t phys[kCars]{};
  CarInfo_t info[kCars]{};
  CarSetup_t setup[kCars]{};
  CarDamage_t damage[kCars]{};
  CarPlayerInfo_t player[kCars]{};
  CarTire_t tires[kCars * 4]{};

  void SetUp() override {
    std::string why;
    ASSERT_TRUE(soundstage::SoundEngineUp(soundstage::kSettingsSource, &why)) << why;
    AbsentResetAll();
    MusicInit();
    g_trace.clear();
    NSndSetTrace(OnTrace);
    NSndInitMinimal();
    ASSERT_EQ(SndEnabled(), 1);
    NSndInit();
    for (s32 i = 0; i < kCars; ++i) {
      Car_t& c = carArray[i];
      c.pPhysObj = &bodies[i];
      c.pPhysics = &phys[i];
      c.pInfo = &info[i];
      c.pSetup = &setup[i];
      c.pDamage = &damage[i];
      c.pPlayerInfo = &player[i];
      c.pTires = &tires[4 * i];
      c.iCarIndex = i;
      c.cPlayerIndex = i == 0 ? 0 : CAR_PLAYER_AI;
      c.iControllerKind = i == 0 ? 1 : 0;
      c.sNumberSpeechId = s16(i + 1);
      c.sNameSpeechId = s16(i % 48);
      c.sDriverSpeechId = s16(i % 48);
      c.sSponsorSpeechId = s16(i % 24);
      info[i].iDriverId = 100 + i;
      damage[i].fEngine = 1.0f;
      damage[i].uFuelCell = 1;
      for (s32 t = 0; t < 4; ++t) tires[4 * i + t].fCondition = 1.0f;
      RMOSetCarState(i, AI_STATE_RACE);
      RMOSetRacePosition(i, i);
      RMOSetLapNum(i, 0);
      RMOSetCarIsInPits(i, 0);
      RMOSetCarTrackSpeed(i, 200.0f);
      RMOSetCarAILap(i, 0.0f);
      RMOForceRaceFinishTime(i, 0.0f);
    }
    RMOSetCarState(0, AI_STATE_PLAYERCONTROL);
    cars = carArray;
    gPlayerCars[0] = &carArray[0];
    CarLeader = &carArray[1];
    _gmData.numCars = kCars;
    _gmData.numRacers = 43;
    _gmData.numSelectedCars = 43;
    _gmData.numPlayersLocal = 1;
    _gmData.numLaps = 200;
    _gmData.pitMode = 1;
    _gmData.allStarRaceType = -1;
    _gmData.allStarType = 0;
    _rsInit = 1;
    _rsRaceState.raceType = RS_RACETYPE_RACE;
    _rsRaceState.flag = RS_FLAG_GREEN;
    g_flowStage = FS_RACE_RACE;
    RSSetFlowStageQuery([] { return g_flowStage; });
    gameData.uTime = 100000;
    NSndGameInit();
    NSpeechInit();
    NSpeechSetVoices(1, 1, 1, 0);
    NSpeechRaceInit();
    gameData.uTime = 200000;
    g_trace.clear();
  }
  void TearDown() override {
    NSpeechShutdown();
    NSndGameShutdown();
    RSSetFlowStageQuery(nullptr);
    _rsInit = 0;
    _rsRaceState = RSRaceState_t{};
    _gmData.numPlayersLocal = 0;
    _gmData.numRacers = _gmData.numSelectedCars = _gmData.numLaps = 0;
    GameSetGameMode(0);
    cars = nullptr;
    CarLeader = nullptr;
    gPlayerCars[0] = gPlayerCars[1] = nullptr;
    _gmData.numCars = 0;
    NSndShutdown();
    NSndShutdownMinimal();
    NSndSetTrace(nullptr);
    MusicShutdown();
    ResShutdown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    TestFlowLeftoversDown();
    MemShutdown();
    PlatAudioStop();
    PlatReset();
  }
  void At(f32 seconds) { gameData.uTime = u32(seconds * 1000.0f); }
  Car_t* Car(s32 i) { return &carArray[i]; }
  // Events the speech library chose a sentence for: the phrase requests,
  // as "event logical resource".
  V PlayAll() {
    g_trace.clear();
    for (int i = 0; i < 8 && SPCH_Play(0) > 0; ++i) {
    }
    return Traced("NSpeechSample");
  }
};

// ---- the gate ----

TEST_F(RaceSpeech, VoiceGroupsSplitScreenAndSeries) {
  // Commentary mode 2: the announcer alone; a spotter row never passes.
  NSpeechSetVoices(1, 0, 0, 0);
  EXPECT_EQ(_NSpeechCanPlay(37, 0), 0);
  EXPECT_EQ(_NSpeechCanPlay(66, 0), 0);
  g_flowStage = FS_RACE_RACEPREGREEN;
  EXPECT_EQ(_NSpeechCanPlay(1, 0), 1);
  g_flowStage = FS_RACE_RACE;
  // Two local players: no spotter or crew, the announcer still.
  NSpeechSetVoices(1, 1, 1, 0);
  _gmData.numPlayersLocal = 2;
  EXPECT_EQ(_NSpeechCanPlay(37, 0), 0);
  EXPECT_EQ(_NSpeechCanPlay(121, 0), 0);  // replay rows need the replay stage
  g_flowStage = FS_RACE_REPLAY;
  EXPECT_EQ(_NSpeechCanPlay(121, 0), 1);
  g_flowStage = FS_RACE_RACE;
  _gmData.numPlayersLocal = 1;
  // Series 4 silences the spotter too.
  _gmData.series = 4;
  if (GameGetActiveSeries() == 4) {
    EXPECT_EQ(_NSpeechCanPlay(37, 0), 0);
  }
  _gmData.series = 0;
  EXPECT_EQ(_NSpeechCanPlay(37, 0), 1);
}

TEST_F(RaceSpeech, IntervalsKeepTheLastAcceptedTime) {
  At(300.0f);
  EXPECT_EQ(_NSpeechCanPlay(0, 0), 1);  // "Contact", 15 s apart
  At(310.0f);
  EXPECT_EQ(_NSpeechCanPlay(0, 0), 0);
  At(314.9f);
  EXPECT_EQ(_NSpeechCanPlay(0, 0), 0);  // the refusal did not move the time
  At(315.0f);
  EXPECT_EQ(_NSpeechCanPlay(0, 0), 1);
  // Slot 1 keeps its own time.
  _gmData.numPlayersLocal = 1;
  At(316.0f);
  EXPECT_EQ(_NSpeechCanPlay(0, 1), 1);
  EXPECT_EQ(_NSpeechCanPlay(0, 0), 0);
}

TEST_F(RaceSpeech, BadDrivingQuietForFiveSecondsAfterRaceStart) {
  At(1000.0f);
  NSpeechRaceInit();
  At(1004.9f);
  EXPECT_EQ(_NSpeechCanPlay(31, 0), 0);
  At(1005.0f);
  EXPECT_EQ(_NSpeechCanPlay(31, 0), 1);
}

TEST_F(RaceSpeech, StagesAndRaceTypes) {
  // Mask 0xFFEF: every stage but the replays.
  const struct {
    int flow;
    u8 pass;
  } kCases[] = {{FS_RACE_RACE, 1}, {FS_RACE_REPLAY, 0}, {FS_RACE_QC_RESTART, 1}, {FS_RACE_POSTRACE, 1},
                {FS_RACE_RACEPREGREEN, 1}, {FS_RACE_MARKETING, 0}, {FS_RACE_PAUSE, 0}};
  for (const auto& c : kCases) {
    NSpeechRaceInit();
    g_flowStage = c.flow;
    EXPECT_EQ(_NSpeechCanPlay(34, 0), c.pass) << c.flow;
  }
  g_flowStage = FS_RACE_RACE;
  // "FlagEvent" is a race row; practice refuses it.
  _rsRaceState.raceType = RS_RACETYPE_PRACTICE;
  EXPECT_EQ(_NSpeechCanPlay(34, 0), 0);
  // Rows past the table and rows without a name never pass.
  _rsRaceState.raceType = RS_RACETYPE_RACE;
  for (s32 event : {123, -1, 3, 110}) EXPECT_EQ(_NSpeechCanPlay(event, 0), 0) << event;
  // The prologue silences everything.
  GameSetGameMode(7);
  EXPECT_EQ(_NSpeechCanPlay(34, 0), 0);
}

// ---- phrase requests ----

TEST_F(RaceSpeech, PhrasesGoToTheirVoicesStream) {
  _NSpeechPlay(49, 1, 2);  // the announcer
  V a = PlayAll();
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a[0].substr(0, 5), "49 2 ");
  _NSpeechPlay(37, 4, 128, 4, 5, 5);  // the spotter
  V s = PlayAll();
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].substr(0, 5), "37 1 ");
  // The marketing reel: announcer 4, spotter 3.
  GameSetGameMode(5);
  _NSpeechPlay(49, 1, 2);
  EXPECT_EQ(PlayAll().at(0).substr(0, 5), "49 4 ");
  _NSpeechPlay(37, 4, 128, 4, 5, 5);
  EXPECT_EQ(PlayAll().at(0).substr(0, 5), "37 3 ");
  GameSetGameMode(0);
  // Paused: dropped, the library goes on.
  NSpeechPause();
  _NSpeechPlay(49, 1, 2);
  EXPECT_EQ(PlayAll().at(0).substr(0, 6), "49 -1 ");
  NSpeechResume();
}

TEST_F(RaceSpeech, RequestsOfEventsPastTheTableAreDropped) {
  NSndStreamPurge(NSND_STREAM_SPOTTER);
  for (u16 event : {u16(123), u16(200), u16(65535)}) {
    SPCHType_SampleRequestData r{};
    r.bankNum = 0;
    r.eventSpec = SPCH_MakeEventSpec(0, 0, event);
    g_trace.clear();
    _NSpeechSampleRequestCallback(&r);
    EXPECT_TRUE(Traced("NSpeechSample").empty()) << event;
    EXPECT_TRUE(Traced("NSndStreamQueueFile").empty()) << event;
  }
}

// Every event an entry point queues finds a sentence on the disc, and every
// phrase it asks for lies inside nspchdat.dat.
TEST_F(RaceSpeech, TheDiscSpeaksEveryQueuedEvent) {
  spchdb::Database db;
  std::vector<spchdb::Bank> banks;
  std::vector<std::string> texts;
  std::vector<u8> speakers;
  ASSERT_TRUE(spchdb::DiscSpeechSource(&db, &banks, &texts, &speakers));
  // Codes as the entry points give them, with names that do and do not exist.
  for (const spchdb::Event& e : db.events) {
    for (s32 code : {0, 1, 2, 4, 32, 64, 1028, 2048, 16384, 0x200000}) {
      for (s32 name : {5, 999, -1}) {
        _NSpeechPlay(e.id, 9, code, name, name, name, name, name, name, name, name);
        const V p = PlayAll();
        ASSERT_FALSE(p.empty()) << e.id << " " << code << " " << name;
        for (const std::string& r : p) {
          const s32 resource = std::stoi(r.substr(r.rfind(' ') + 1));
          EXPECT_GE(resource, 0) << r;
          EXPECT_LT(resource, s32(texts.size())) << r;
        }
      }
    }
  }
}

// ---- entry points ----

TEST_F(RaceSpeech, LapCountsOfA200LapRace) {
  const struct {
    s16 lap;
    const char* queued;
  } kCases[] = {{1, ""},          {2, ""},          {50, "26 1 0"},     {100, "26 2 0"},    {181, "26 64 0"},
                {191, "26 128 0"}, {196, "26 256 0"}, {199, "26 512 0"}, {200, "26 1028 0"}};
  f32 t = 500.0f;
  for (const auto& c : kCases) {
    t += 11.0f;
    At(t);
    RMOSetLapNum(0, c.lap);
    g_trace.clear();
    NSpeechPlayLapCounts(Car(0));
    EXPECT_EQ(Queued(), *c.queued ? V{c.queued} : V{}) << c.lap;
  }
  // Halfway at lap 101, third place, once.
  RMOSetRacePosition(0, 2);
  for (int k = 0; k < 2; ++k) {
    t += 11.0f;
    At(t);
    RMOSetLapNum(0, 101);
    g_trace.clear();
    NSpeechPlayLapCounts(Car(0));
    EXPECT_EQ(Queued(), k == 0 ? V{"26 32 2"} : V{});
  }
  // Under yellow the gate passes but nothing is queued.
  t += 11.0f;
  At(t);
  _rsRaceState.flag = RS_FLAG_YELLOW;
  RMOSetLapNum(0, 100);
  g_trace.clear();
  NSpeechPlayLapCounts(Car(0));
  EXPECT_EQ(Queued(), V{});
  // A computer car never hears one.
  _rsRaceState.flag = RS_FLAG_GREEN;
  At(t + 20.0f);
  RMOSetLapNum(3, 50);
  NSpeechPlayLapCounts(Car(3));
  EXPECT_EQ(Queued(), V{});
}

TEST_F(RaceSpeech, QualifyingLaps) {
  _rsRaceState.raceType = RS_RACETYPE_QUALIFY;
  _gmData.numLaps = 2;
  RMOSetLapNum(0, 1);
  NSpeechPlayLapCounts(Car(0));
  EXPECT_EQ(Queued(), V{"45 0 1"});
}

TEST_F(RaceSpeech, PositionClasses) {
  // Gains: 20th of 43 is class 32, of 42 class 64; with a net gain of two, encouragement.
  const struct {
    s32 racers, from, to, net;
    const char* queued;
  } kCases[] = {{43, 20, 19, 1, "2 32 20 19"}, {42, 20, 19, 1, "2 64 20 19"}, {42, 21, 19, 2, "24"},
                {43, 1, 0, 1, "2 1 999 999"}};
  f32 t = 600.0f;
  for (const auto& c : kCases) {
    _gmData.numRacers = c.racers;
    t += 100.0f;
    At(t);
    for (s32 i = 0; i < c.net; ++i) NSpeechPlayChangedRacePos(Car(0), c.to, c.from);
    // The car now ahead is the one at the position before.
    RMOSetRacePosition(0, c.to);
    for (s32 i = 1; i < kCars; ++i) RMOSetRacePosition(i, i <= c.to ? i - 1 : i);
    g_trace.clear();
    RMOInitLeaderboard();
    for (s32 i = 0; i < kCars; ++i) RMOUpdatePositionForLeaderboard(Car(i), u8(RMOGetRacePosition(i)));
    NSpeechUpdate();
    EXPECT_EQ(Queued(), V{c.queued}) << c.racers << " " << c.from;
  }
}

TEST_F(RaceSpeech, FinishAndQualifyingClasses) {
  const struct {
    s32 racers, pos, cls;
  } kRace[] = {{43, 21, 16}, {43, 19, 8}, {43, 29, 32}, {20, 3, 8}, {43, 3, 2}, {43, 0, 1}, {43, 1, 64}};
  for (const auto& c : kRace) {
    _gmData.numRacers = c.racers;
    RMOSetRacePosition(0, c.pos);
    g_trace.clear();
    NSpeechPlayRaceFinish(Car(0));
    ASSERT_EQ(Queued().size(), 1u) << c.pos;
    EXPECT_EQ(std::stoi(Queued()[0].substr(3)), c.cls) << c.racers << " " << c.pos;
  }
  // Qualifying with 43 selected cars.
  for (const auto& [pos, cls] : std::vector<std::pair<s32, s32>>{
           {0, 1}, {1, 2}, {9, 4}, {10, 8}, {19, 8}, {20, 16}, {34, 16}, {35, 32}, {42, 32}})
    EXPECT_EQ(_NSpeechQualifyClass(pos), cls) << pos;
  // Halfway and lost-place classes.
  for (const auto& [pos, cls] : std::vector<std::pair<s32, s32>>{{0, 1}, {4, 2}, {9, 4}, {10, 0}, {27, 0}, {28, 8}})
    EXPECT_EQ(_NSpeechHalfwayClass(pos), cls) << pos;
  for (const auto& [pos, cls] : std::vector<std::pair<s32, s32>>{{1, 2}, {2, 4}, {3, 8}, {5, 16}, {4, 1}, {0, 1}})
    EXPECT_EQ(_NSpeechLostClass(pos), cls) << pos;
}

TEST_F(RaceSpeech, IntervalCodes) {
  const struct {
    f32 gap;
    const char* queued;
  } kCases[] = {{0.74f, "65 1"}, {0.75f, "65 2"}, {2.0f, "65 8"}, {10.99f, "65 16384"}, {11.0f, ""}};
  for (const auto& c : kCases) {
    RMOForceRaceFinishTime(1, 64.0f);
    RMOForceRaceFinishTime(0, 64.0f + c.gap);
    g_trace.clear();
    NSpeechPlayInterval(Car(0));
    EXPECT_EQ(Queued(), *c.queued ? V{c.queued} : V{}) << c.gap;
  }
  // The leader itself hears none.
  g_trace.clear();
  NSpeechPlayInterval(Car(1));
  EXPECT_EQ(Queued(), V{});
}

TEST_F(RaceSpeech, PitServiceFuelOnly) {
  PitManagerOptions_t o{};
  o.fFuel = 10.0f;
  f32 t = 800.0f;
  for (int k = 0; k < 3; ++k) {
    t += 11.0f;
    At(t);
    g_trace.clear();
    NSpeechPlayPitService(Car(0), &o);
    EXPECT_EQ(Queued(), V{"28 4 1 1 0"});
  }
  o.fFuel = 0.0f;  // nothing chosen: nothing said
  At(t + 20.0f);
  g_trace.clear();
  NSpeechPlayPitService(Car(0), &o);
  EXPECT_EQ(Queued(), V{});
}

TEST_F(RaceSpeech, CarContactNeedsAHumanListener) {
  NSpeechPlayCarContact(Car(3), Car(4), 2);
  EXPECT_EQ(Queued(), V{});
  // The player as car B: side 5 and the player's own 'MAND' last.
  NSpeechPlayCarContact(Car(3), Car(0), 2);
  EXPECT_EQ(Queued(), V{"0 2 4 63 5 0"});
}

TEST_F(RaceSpeech, TireWearSetsItsOwnInterval) {
  damage[0].afTire[2] = damage[0].afTire[3] = 0.25f;
  NSpeechPlayTireStatus(Car(0), 64, 128);
  EXPECT_FLOAT_EQ(_speechValid[53].interval, 110.0f);
  EXPECT_EQ(Queued(), V{"53 2 64 128"});
  NSpeechPlayTireStatus(Car(0), 64, 16);
  EXPECT_FLOAT_EQ(_speechValid[53].interval, 10.0f);
}

TEST_F(RaceSpeech, BreakdownNamesTheCarByItsNumber) {
  NSpeechPlayBreakdown(Car(7)->sNumberSpeechId, 0.9f);
  EXPECT_EQ(Queued(), (V{"70 8 3 -1", "64 3"}));
  At(300.0f);
  g_trace.clear();
  NSpeechPlayBreakdown(-1, 0.5f);  // no number row: names nothing
  EXPECT_EQ(Queued(), (V{"70 999 0 -1", "64 0"}));
}

TEST_F(RaceSpeech, HighlightCommentaryWithoutStandingsRows) {
  g_flowStage = FS_RACE_REPLAY;
  NSpeechPlayDravinCommentary();
  const V q = Queued();
  ASSERT_EQ(q.size(), 1u);
  // Ranks and points read 0: no move among the top ten (4), the leader's
  // previous rank is not 1 (2), and the player is within 49 points (32).
  EXPECT_EQ(q[0].substr(q[0].rfind(' ') + 1), "38");
}

TEST_F(RaceSpeech, RaceWarningsKeepTheWarningLap) {
  RMOSetCarAILap(0, 12.5f);
  NSpeechPlayRaceWarnings(Car(0));
  // No car ahead within an eighth of a lap: no line, the lap is kept.
  EXPECT_EQ(Queued(), V{});
  EXPECT_EQ(AI_Globals.fLastWarningLap[0], 12.5f);
}

}  // namespace
