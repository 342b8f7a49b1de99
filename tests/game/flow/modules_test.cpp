// Flow modules: start order, repeatable starts, allocation labels, the
// conditional starts and stops, and stops that undo exactly their start.
#include <gtest/gtest.h>

#include "Source/Common/object/object.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcrew_local.h"
#include "game/audio/nsound.h"
#include "support/engine_state.h"
#include "flow_down.h"

#include <algorithm>
#include <string>
#include <vector>

#include <cstdlib>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/NGC/main/platform_main.h"
#include "flowlist/flowlist.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_render.h"
#include "game/audio/nsound.h"
#include "game/db/dbutil.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager.h"
#include "game/modes/unlock.h"
#include "game/race/pitmanager.h"
#include "game/render/geominst.h"
#include "game/render/pitaction_local.h"
#include "game/render/trackobj.h"
#include "game/race/racecamera.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/replay/racerecord.h"
#include "game/replay/replayobserver.h"
#include "game/world/car.h"
#include "game/world/caranim.h"
#include "game/world/track.h"
#include "game/render/victorylane.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"

namespace {

// Starts and stops single modules the way a stage list does.
class ModuleRunner : public GSFlowManagerC {
 public:
  void Start(FlowModuleC* m) {
    const FlowModuleListEntryT list[] = {{m}, {nullptr}};
    PreStartModuleList(list);
    StartModuleList(list);
  }
  void Stop(FlowModuleC* m) {
    const FlowModuleListEntryT list[] = {{m}, {nullptr}};
    StopModuleList(list);
  }
};

// Race audio's own calls (and the unlock refreshes), placed among the
// journal's by its length then.
std::vector<std::pair<u64, std::string>> g_audioCalls;
void OnAudioCall(const char* call, const char*) { g_audioCalls.push_back({AbsentGetJournalTotal(), call}); }
void ClearJournals() {
  AbsentClearJournal();
  g_audioCalls.clear();
}
std::vector<std::string> Journal() {
  static AbsentJournalEntryT j[1024];
  u32 n = AbsentGetJournal(j, 1024);
  std::vector<std::string> out;
  size_t a = 0;
  for (u32 i = 0; i < n; ++i) {
    for (; a < g_audioCalls.size() && g_audioCalls[a].first < j[i].uSerial; ++a) out.push_back(g_audioCalls[a].second);
    out.push_back(j[i].pCall);
  }
  for (; a < g_audioCalls.size(); ++a) out.push_back(g_audioCalls[a].second);
  for (const auto& r : VuiRecentRequests()) out.push_back(r.first);
  return out;
}
int Count(const std::vector<std::string>& j, const char* call) { return int(std::count(j.begin(), j.end(), call)); }
// The argument texts journaled by one call, in call order.
std::vector<std::string> Args(const char* call) {
  static AbsentJournalEntryT j[1024];
  u32 n = AbsentGetJournal(j, 1024);
  std::vector<std::string> out;
  for (u32 i = 0; i < n; ++i)
    if (std::string(j[i].pCall) == call) out.push_back(j[i].aArg);
  // The UI layer's own loads and preloads (built code journals nothing).
  for (const auto& r : VuiRecentRequests())
    if (r.first == call) out.push_back(r.second);
  return out;
}
using Strings = std::vector<std::string>;
// The race type the race state answers, applied as a transition applies it.
void SetRaceType(int type) {
  RSStartRaceType(type);
  RSTransition();
}

class Modules : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    MemInit(nullptr);
    MemDebugSetup(2, nullptr);  // debug records: blocks carry their group label
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
    MemInitHeap(&kMain);
    MemInitHeap(&_VeltraMainInit_VmemHeap);  // the replay reels
    MemSetDefaultHeap(MEM_HEAP_MAIN);
  }
  static void TearDownTestSuite() { MemShutdown(); }
  void SetUp() override {
    TestUseEmptyDisc();
    AbsentResetAll();
    AbsentClearAnswers();
    g_audioCalls.clear();
    NSndSetTrace(OnAudioCall);
    UnlockSetRefreshTrace([] { OnAudioCall("unlock refresh", nullptr); });
    GameSetGameMode(-1);
    RSShutdown();
    flowManager.Init();
  }
  void TearDown() override {
    TestFlowDown();
    AbsentClearAnswers();
    NSndSetTrace(nullptr);
    UnlockSetRefreshTrace(nullptr);
  }
  // The journal of one start of m, then m is stopped again.
  std::vector<std::string> StartJournal(FlowModuleC* m) {
    ClearJournals();
    runner.Start(m);
    std::vector<std::string> j = Journal();
    runner.Stop(m);
    return j;
  }
  std::vector<std::string> StopJournal(FlowModuleC* m) {
    ClearJournals();
    runner.Stop(m);
    return Journal();
  }
  ModuleRunner runner;
};

TEST_F(Modules, VictoryLaneStartsItsDependenciesInListOrderFirst) {
  // The first call each dependency makes when it starts. Game time, the
  // random stream, resources, the logical track, car physics and the logical
  // cars are built modules now and make no journaled call of their own, nor
  // does the camera module, nor the graphics module now that the model
  // renderer and the shader sets are built, nor the car renderer, nor the
  // scoring towers and simple objects, nor the particle system with its
  // sparks and flame trails, nor the environment and the sky's optics, nor
  // the render start, nor motion blur, nor the motion objects, nor the game
  // manager now that the all-star formats are built, nor the victory lane
  // itself: its start shows in its state, after every dependency.
  const std::pair<FlowModuleC*, const char*> firstCall[] = {{&FMSoundEffects, "NSndFXInit"}};
  const FlowModuleListEntryT list[] = {{&FMVictoryLane}, {nullptr}};
  const std::vector<FlowModuleC*> order = FlowListClosure(list);
  ASSERT_EQ(order.back(), &FMVictoryLane);
  ClearJournals();
  runner.Start(&FMVictoryLane);
  const std::vector<std::string> j = Journal();
  // One start hook per module, one before each of the car renderer's twelve
  // model loads (five bodies, five pace cars, two undersides), and two from
  // the track render load (before its file and between banners and shadows).
  EXPECT_EQ(Count(j, "MusicProcess"), int(order.size()) + 12 + 2);
  std::vector<size_t> seen;
  std::vector<std::pair<size_t, FlowModuleC*>> byModule;
  for (auto& [m, call] : firstCall) {
    auto it = std::find(j.begin(), j.end(), call);
    ASSERT_NE(it, j.end()) << call;
    byModule.push_back({size_t(std::find(order.begin(), order.end(), m) - order.begin()), m});
    seen.push_back(size_t(it - j.begin()));
  }
  for (size_t a = 0; a < byModule.size(); ++a)
    for (size_t b = 0; b < byModule.size(); ++b)
      if (byModule[a].first < byModule[b].first) {
        EXPECT_LT(seen[a], seen[b]) << byModule[a].second->GetName() << " before " << byModule[b].second->GetName();
      }
  for (FlowModuleC* m : order) EXPECT_TRUE(m->IsStarted()) << m->GetName();
  EXPECT_EQ(VictoryLaneGetState()->bActive, 1);
  runner.Stop(&FMVictoryLane);
  EXPECT_EQ(VictoryLaneGetState()->bActive, 0);
  for (FlowModuleC* m : order) EXPECT_EQ(m->GetRefCount(), 0) << m->GetName();
}

TEST_F(Modules, MainHeapLabelIsTheModuleNameWhileItStarts) {
  runner.Start(&FMMatrix);
  MatStack_t* stack = MatGetStackPtrFromIndex(1);  // made by the module's start
  ASSERT_NE(stack, nullptr);
  ASSERT_NE(stack->pStack, nullptr);
  char label[32];
  MemGetGroupLabelByAddr(stack->pStack, label, sizeof label);
  EXPECT_STREQ(label, "Matrix");
  void* after = MemAllocMem(16, 0, 0);
  ASSERT_NE(after, nullptr);
  MemGetGroupLabelByAddr(after, label, sizeof label);
  EXPECT_STRNE(label, "Matrix");  // the start's label was popped
  MemFree(after);
  runner.Stop(&FMMatrix);
}

TEST_F(Modules, StartStopStartGivesTheSameJournal) {
  // The race type is set once the game manager (whose start begins the
  // weekend at its first session) is up.
  runner.Start(&FMGameManager);
  _gmData.numPlayersLocal = 1;
  SetRaceType(3);
  for (FlowModuleC* m : {static_cast<FlowModuleC*>(&FMVictoryLane), static_cast<FlowModuleC*>(&FMPitCrew),
                         static_cast<FlowModuleC*>(&FMRaceVpt), static_cast<FlowModuleC*>(&FMRaceManagerHighlight),
                         static_cast<FlowModuleC*>(&FMPeripheral), static_cast<FlowModuleC*>(&FMFenra)}) {
    std::vector<std::string> first = StartJournal(m);
    std::vector<std::string> second = StartJournal(m);
    EXPECT_FALSE(first.empty()) << m->GetName();
    EXPECT_EQ(first, second) << m->GetName();
    EXPECT_EQ(m->GetRefCount(), 0);
  }
  runner.Stop(&FMGameManager);
}

TEST_F(Modules, RaceMonitorKeepsIntervalsOutsideTheSimulationOnly) {
  for (int group : {-1, int(FG_SIMULATION)}) {
    if (group >= 0) flowManager.StartGroup(group, -1);
    runner.Start(&FMRaceMonitor);
    EXPECT_EQ(RTIntervalMgrC::s_pInstance != nullptr, group < 0) << group;
    runner.Stop(&FMRaceMonitor);
    EXPECT_EQ(RTIntervalMgrC::s_pInstance, nullptr) << group;
    if (group >= 0) flowManager.StopGroup(group);
  }
}

TEST_F(Modules, LogicalTrackFillsTheTrackRecordAndStopClearsIt) {
  // Outside the simulation group the physical track is also tried: without a
  // current track in the database it stays unloaded.
  for (int group : {int(FG_SIMULATION), -1}) {
    if (group >= 0) flowManager.StartGroup(group, -1);
    runner.Start(&FMLogicalTrack);
    EXPECT_EQ(TrackIsInitialized(), 1u) << group;
    StopJournal(&FMLogicalTrack);
    EXPECT_EQ(TrackIsInitialized(), 0u) << group;
    if (group >= 0) flowManager.StopGroup(group);
  }
}

TEST_F(Modules, ConditionalModulesStartAndStopAsTheirConditionSays) {
  struct Case {
    const char* what;
    FlowModuleC* module;
    int group;           // group started around the module, or -1
    int raceType;        // answer of the race-type queries, or -2 for none
    int gameMode;
    const char* startHas;  // calls the start must make ("" for none)
    const char* startLacks;
    const char* stopHas;
    const char* stopLacks;
  };
  const Case cases[] = {
      // A table reset ends by rebuilding the unlocked content. Which starts
      // load the mode database is checked on the sample disc below.
      {"speed zone in career", &FMSpeedZone, FG_CAREER, -2, -1, "", "", "", "unlock refresh"},
      {"speed zone outside", &FMSpeedZone, -1, -2, -1, "", "", "unlock refresh", ""},
      // The countdown's start resumes the engine sounds; practice has none.
      {"pre-green practice", &FMRacePreGreen, -1, 0, -1, "", "NSndGameResumeEngines", "", ""},
      {"pre-green happy hour", &FMRacePreGreen, -1, 2, -1, "", "NSndGameResumeEngines", "", ""},
      {"pre-green race", &FMRacePreGreen, -1, 3, -1, "NSndGameResumeEngines", "", "", ""},
      // In a demo only the pass-by module starts (it swaps its own bank in).
      {"swap crash demo", &FMSoundSwapCrash, -1, 4, -1, "NSndFDInit", "", "NSndFDShutdown", ""},
      {"swap crash race", &FMSoundSwapCrash, -1, 3, -1, "NSndGameSwapBanks", "NSndFDInit", "", "NSndFDShutdown"},
      {"swap crash speed zone", &FMSoundSwapCrash, FG_SPEED_ZONE, 3, -1, "NSndGameSwapBanks", "NSndFDInit", "", "NSndFDShutdown"},
      // The statistics module's start and stop (the statistics manager's own
      // tables) are checked with the season modules' tests.
  };
  for (const Case& c : cases) {
    AbsentClearAnswers();
    if (c.raceType != -2) {
      // Set once the game manager (whose start begins the weekend at its
      // first session) is up.
      runner.Start(&FMGameManager);
      SetRaceType(c.raceType);
    }
    GameSetGameMode(c.gameMode);
    if (c.group >= 0) flowManager.StartGroup(c.group, -1);
    ClearJournals();
    runner.Start(c.module);
    std::vector<std::string> start = Journal();
    std::vector<std::string> stop = StopJournal(c.module);
    if (*c.startHas) {
      EXPECT_GE(Count(start, c.startHas), 1) << c.what;
    }
    if (*c.startLacks) {
      EXPECT_EQ(Count(start, c.startLacks), 0) << c.what;
    }
    if (*c.stopHas) {
      EXPECT_GE(Count(stop, c.stopHas), 1) << c.what;
    }
    if (*c.stopLacks) {
      EXPECT_EQ(Count(stop, c.stopLacks), 0) << c.what;
    }
    if (c.group >= 0) flowManager.StopGroup(c.group);
    if (c.raceType != -2) runner.Stop(&FMGameManager);
  }
}

// The highlight module takes the reels of its race type (the single reel for
// the special format and in marketing mode) and gives them back at its stop.
TEST_F(Modules, HighlightModuleTakesTheReelsOfItsRaceType) {
  struct Case {
    const char* what;
    int raceType;
    u8 marketing;
    bool five, single;
  };
  const Case cases[] = {{"practice", 0, 0, false, false},
                        {"demo", 4, 0, false, false},
                        {"race", 3, 0, true, false},
                        {"special", 6, 0, false, true},
                        {"marketing race", 3, 1, false, true}};
  for (const Case& c : cases) {
    runner.Start(&FMGameManager);
    SetRaceType(c.raceType);
    _gmData.numRacers = 4;
    SetMarketingMode(c.marketing);
    runner.Start(&FMRaceManagerHighlight);
    EXPECT_EQ(posHighlight[4] != nullptr, c.five) << c.what;
    EXPECT_EQ(posHighlight[0] != nullptr && posHighlight[4] == nullptr, c.single) << c.what;
    EXPECT_EQ(RaceRecordIsReady() != 0, c.five || (c.single && c.marketing)) << c.what;
    runner.Stop(&FMRaceManagerHighlight);
    EXPECT_EQ(posHighlight[0], nullptr) << c.what;
    EXPECT_EQ(CReplayEventObserver::m_pEvObserver, nullptr) << c.what;
    SetMarketingMode(0);
    runner.Stop(&FMGameManager);
  }
}

// The speed zone loads its mode database over veltra.db unless the career
// runs it (the career group has loaded its own); the sample disc holds both.
// veltra.db shares the speed zone's scenario table, so the table is taken
// away first: only the mode database's load brings it back.
TEST_F(Modules, SpeedZoneLoadsItsModeDatabaseOnlyOutsideTheCareer) {
  const char* disc = TestDiscRoot();
  static FilevDevice_t device = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
  static FilevDeviceList_t list = {{&device}, 1};
  PlatDvdSetRoot(disc);
  FileSetDeviceList(&list);
  FileSetDefaultDevice(0);
  FileInitParmT fp{};
  fp.uMaxFiles = 16;
  fp.uMaxOpenFiles = 16;
  const bool ownFile = FileInit(&fp) == 0;  // earlier module starts may have left them up
  const bool ownRes = ResInit(16) == 0;
  constexpr u32 kCSZS = 0x43535A53;  // speed-zone scenarios
  struct Case {
    int group;
    bool loaded;
  } cases[] = {{-1, true}, {FG_CAREER, false}};
  for (const Case& c : cases) {
    if (c.group >= 0) flowManager.StartGroup(c.group, -1);
    runner.Start(&FMDB);
    if (QDbTblExists(DB_VRDB, kCSZS) == QDB_ERROR_NONE) QDbTblDestroy(DB_VRDB, kCSZS);
    runner.Start(&FMSpeedZone);
    EXPECT_EQ(QDbTblExists(DB_VRDB, kCSZS) == QDB_ERROR_NONE, c.loaded) << c.group;
    runner.Stop(&FMSpeedZone);
    runner.Stop(&FMDB);
    if (c.group >= 0) flowManager.StopGroup(c.group);
  }
  if (ownRes) ResShutdown();
  if (ownFile) FileShutdown();
}

// The condition read at start changes before the stop: the stop still undoes
// exactly what the start did.
TEST_F(Modules, StopUndoesItsStartWhenTheConditionChangedInBetween) {
  // The race type is set once the game manager (whose start begins the
  // weekend at its first session) is up.
  runner.Start(&FMGameManager);
  _gmData.numRacers = 4;
  // Queued race type allowed pit actions at start; qualifying is current at stop.
  _gmData.numPlayersLocal = 1;
  RSStartRaceType(3);
  runner.Start(&FMLogicalPit);
  SetRaceType(1);
  _gmData.numPlayersLocal = 2;
  PitManagerPlayerInfo[0].sState = PIT_STATE_STOPPING;
  EXPECT_EQ(_bPAEnabled, 1);
  std::vector<std::string> stop = StopJournal(&FMLogicalPit);
  EXPECT_EQ(_bPAEnabled, 0);
  // The player's stop is cancelled.
  EXPECT_EQ(PitManagerGetPlayerState(0), PIT_STATE_IDLE);

  // Replay buffers of a race, marketing mode switched on before the stop.
  AbsentClearAnswers();
  SetRaceType(3);
  runner.Start(&FMRaceManagerHighlight);
  SetRaceType(6);
  SetMarketingMode(1);
  runner.Stop(&FMRaceManagerHighlight);
  EXPECT_EQ(posHighlight[4], nullptr);
  EXPECT_EQ(CReplayEventObserver::m_pEvObserver, nullptr);
  EXPECT_FALSE(RaceRecordIsReady());
  SetMarketingMode(0);

  // Two players' viewports at start, one player at stop.
  AbsentClearAnswers();
  _gmData.numPlayersLocal = 2;
  SetRaceType(3);
  runner.Start(&FMViewport);
  runner.Start(&FMCamera);
  ClearJournals();
  runner.Start(&FMRaceVpt);
  EXPECT_EQ(VptManagerGetNumVpts(), 2);
  EXPECT_NE(CamGameGetCamera(2), nullptr);
  EXPECT_NE(CamGameGetCamera(3), nullptr);
  EXPECT_EQ(CamGameGetCamera(0), nullptr);
  EXPECT_EQ(VptManagerGetAllowRearView(), 0);
  _gmData.numPlayersLocal = 1;
  stop = StopJournal(&FMRaceVpt);
  EXPECT_EQ(CamGameGetCamera(2), nullptr);
  EXPECT_EQ(CamGameGetCamera(3), nullptr);
  EXPECT_EQ(VptManagerGetNumVpts(), 0);
  EXPECT_EQ(Count(stop, "GaugesMgr_SetEnable"), 0);
  runner.Stop(&FMCamera);
  runner.Stop(&FMViewport);

  // Pit crew for one player, a demo race by the stop.
  AbsentClearAnswers();
  _gmData.numPlayersLocal = 1;
  SetRaceType(3);
  const bool objects = !_Obj_ModuleActive;  // the engine's object module, as the race has it
  if (objects) {
    ASSERT_EQ(ObjInit(17), 0u);
  }
  runner.Start(&FMPitCrew);
  EXPECT_EQ(PitCrewOwnsObjTypes(), 1);
  PitActionEnable(1);
  SetRaceType(4);
  _gmData.numPlayersLocal = 2;
  stop = StopJournal(&FMPitCrew);
  EXPECT_EQ(PitCrewOwnsObjTypes(), 0);
  EXPECT_EQ(pPitActionList, nullptr);
  EXPECT_EQ(_bPAEnabled, 0) << "the pit actions' shutdown ran";
  if (objects) ObjShutdown();
  runner.Stop(&FMGameManager);
}

TEST_F(Modules, LogicalCarResetRebuildsTheCarsAndKeepsItsCount) {
  runner.Start(&FMLogicalCar);
  const int refs = FMLogicalCar.GetRefCount();
  // The cars' hanging parts go with the stop and start afresh.
  _CarAnim_Def.numAI = 3;
  EXPECT_EQ(FMLogicalCar.GSReset(), 1u);
  EXPECT_EQ(_CarAnim_Def.numAI, 0);
  EXPECT_EQ(FMLogicalCar.GetRefCount(), refs);
  EXPECT_TRUE(FMLogicalCar.IsStarted());
  runner.Stop(&FMLogicalCar);
}

TEST_F(Modules, OnlineMemoryKeepsTheIdOfItsHeapWhileStarted) {
  EXPECT_EQ(FMOnlineMemory.GetOnlinePermHeapID(), 0u);
  runner.Start(&FMOnlineMemory);
  const u32 id = FMOnlineMemory.GetOnlinePermHeapID();
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, u32(MEM_HEAP_MAIN));
  runner.Stop(&FMOnlineMemory);
  EXPECT_EQ(FMOnlineMemory.GetOnlinePermHeapID(), 0u);
}

TEST_F(Modules, FrontEndFromAPrologueBoundForTheStoryModeStartsTheCareer) {
  struct Case {
    u32 startedFrom, destination;
    bool career;
  };
  for (const Case& c : {Case{0, 1, true}, Case{1, 1, false}, Case{0, 0, false}}) {
    // As the prologue's screens set them.
    FenraMessage in, out;
    in.AddInt(int(c.startedFrom));
    MsgPrologue(7, in, &out);
    MsgPrologueSetDestination(u8(c.destination));
    flowManager.StartGroup(FG_PROLOGUE, -1);
    ClearJournals();
    runner.Start(&FMFenra);
    EXPECT_EQ(Args("VuiLoad"), Strings{c.career ? "screens/temp/loaderstoryset _level0" : "screens/temp/loader _level0"})
        << c.startedFrom << c.destination;
    EXPECT_EQ(flowManager.IsGroupStarted(FG_CAREER), c.career ? 1 : 0) << c.startedFrom << c.destination;
    EXPECT_FALSE(flowManager.IsGroupStarted(FG_PROLOGUE));
    runner.Stop(&FMFenra);
    if (flowManager.IsGroupStarted(FG_CAREER)) flowManager.StopGroup(FG_CAREER);
  }
  MsgPrologueSetDestination(0);
}

// The first started group of the rule decides the front end's loader movie;
// the career group comes before the season group that runs beside it.
TEST_F(Modules, FrontEndLoaderFollowsTheFirstMatchingGroup) {
  struct Case {
    std::vector<int> groups;
    const char* loader;
  };
  const Case cases[] = {
      {{FG_SEASON, FG_CAREER}, "screens/temp/loaderstory"},
      {{FG_DRAVIN}, "screens/temp/loader"},
      {{FG_SEASON}, "screens/temp/loaderseason"},
      {{FG_LIGHTNING}, "screens/temp/loaderlight"},
      {{FG_SPEED_ZONE}, "screens/temp/loaderszone"},
      {{FG_QUICK_RACE}, "screens/temp/loader"},
      {{}, "screens/temp/loader"},
  };
  // Season and career share the season manager, which the absent table then
  // sees started twice; only the groups' started flags matter here.
  const AbsentFailFuncT fail = AbsentSetFailFunc([](const char*, const char*, const char*) {});
  for (const Case& c : cases) {
    for (int g : c.groups) flowManager.StartGroup(g, -1);
    ClearJournals();
    runner.Start(&FMFenra);
    EXPECT_EQ(Args("VuiLoad"), Strings{std::string(c.loader) + " _level0"}) << c.loader;
    runner.Stop(&FMFenra);
    for (int g : c.groups)
      if (flowManager.IsGroupStarted(g)) flowManager.StopGroup(g);
  }
  AbsentSetFailFunc(fail);
}

// The in-game loader of each mode group, with its extra preload group.
TEST_F(Modules, InGameLoaderFollowsTheModeGroup) {
  struct Case {
    int group;
    const char* preload;
    const char* loader;
  };
  const Case cases[] = {
      {FG_LIGHTNING, "11", "screens/temp/loaderiglight"}, {FG_SPEED_ZONE, "19", "screens/temp/loaderigszone"},
      {FG_PROLOGUE, "16", "screens/temp/loaderigprologue"}, {FG_CAREER, "17", "screens/temp/loaderig"},
      {FG_SEASON, "17", "screens/temp/loaderig"},          {FG_DRAVIN, "17", "screens/temp/loaderig"},
  };
  for (const Case& c : cases) {
    flowManager.StartGroup(c.group, -1);
    ClearJournals();
    runner.Start(&FMFenraInGame);
    EXPECT_EQ(Args("VuiPreloadGroup"), (Strings{"0", "2", "10", c.preload})) << c.loader;
    EXPECT_EQ(Args("VuiLoad"), Strings{std::string(c.loader) + " _level0"});
    runner.Stop(&FMFenraInGame);
    if (flowManager.IsGroupStarted(c.group)) flowManager.StopGroup(c.group);
  }
}

TEST_F(Modules, InGameUiPreloadsOneGroupMoreInAQuickRaceOrADemo) {
  struct Case {
    int group, gameMode, preloads, loads;
  };
  // Quick race: 0, 2, 10 and 17 with a loader; demo outside any mode group:
  // 0, 2, 10 and 8 with a loader; otherwise the three and no loader.
  for (const Case& c : {Case{FG_QUICK_RACE, 0, 4, 1}, Case{-1, 3, 4, 1}, Case{-1, 1, 3, 0}}) {
    GameSetGameMode(c.gameMode);
    if (c.group >= 0) flowManager.StartGroup(c.group, -1);
    ClearJournals();
    runner.Start(&FMFenraInGame);
    const std::vector<std::string> j = Journal();
    EXPECT_EQ(Count(j, "VuiPreloadGroup"), c.preloads) << c.gameMode;
    EXPECT_EQ(Count(j, "VuiLoad"), c.loads) << c.gameMode;
    const Strings groups = Args("VuiPreloadGroup");
    const Strings loads = Args("VuiLoad");
    if (c.group == FG_QUICK_RACE) {
      EXPECT_EQ(groups, (Strings{"0", "2", "10", "17"}));
      EXPECT_EQ(loads, Strings{"screens/temp/loaderig _level0"});
    } else if (c.gameMode == 3) {
      EXPECT_EQ(groups, (Strings{"0", "2", "10", "8"}));
      EXPECT_EQ(loads, Strings{"screens/temp/loaderdemo _level0"});
    }
    runner.Stop(&FMFenraInGame);
    if (c.group >= 0) flowManager.StopGroup(c.group);
  }
}

TEST_F(Modules, PitStallsNoCarUsesAreHiddenInRuns) {
  // A generated track model in place of the race's: the props of every stall
  // none of the racers uses go, and nothing else does.
  const bool ownMatrices = MatInit(1) == 0;
  if (ownMatrices) {
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 8), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatMakeUnit();
  }
  TMModelInit(17);
  TMTexLibRegistryInit(8);
  TMMaterialListInit(32);
  const u32 pools[9] = {0, 0, 0, 0, 64, 0, 0, 0, 8};
  TMMaterialInit(pools);
  std::vector<u8> bytes;
  std::string error;
  ASSERT_TRUE(trackgen::BuildRenderEntry(trackgen::SampleTracks()[0], &bytes, &error)) << error;
  u8* image = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
  ASSERT_NE(image, nullptr);
  std::copy(bytes.begin(), bytes.end(), image);
  LLTrackObjInitImage(image, u32(bytes.size()));
  TMInstanceDefHeader_t* h = LLTrackObjGetTrackModel()->pInstances;
  const s16* ids = h->pInstanceIDs->pInstanceDefRef.get();
  std::vector<s32> before;
  for (u32 i = 0; i < GeomInstGetNumInstances(h); ++i) before.push_back(h->pDef.get()[i].idxMatrixRef);

  _gmData.numRacers = 40;
  GameSetActiveSeries(0);
  runner.Start(&FMPitBnr);
  bool used[44] = {};
  for (s32 i = 0; i < GameGetNumRacers() && i < 44; ++i)
    if (const s32 stall = CarGetPitStall(i); stall >= 0 && stall < 44) used[stall] = true;
  std::vector<bool> prop(before.size(), false);
  int hidden = 0;
  for (u32 id = 0; id < trackgen::kRenderPropIds; ++id)
    if (!used[id % 43]) prop[ids[id]] = true, ++hidden;
  EXPECT_GT(hidden, 0);
  for (u32 i = 0; i < before.size(); ++i)
    EXPECT_EQ(h->pDef.get()[i].idxMatrixRef, prop[i] ? -2 : before[i]) << i;
  runner.Stop(&FMPitBnr);

  LLTrackObjShutdown();
  TMMaterialShutdown();
  TMMaterialListShutdown();
  TMTexLibRegistryShutdown();
  TMModelShutdown();
  if (ownMatrices) MatShutdown();
}

TEST_F(Modules, StageChangeSharingAListStartsAndStopsOnlyTheDifference) {
  flowManager.StartGroup(FG_MAIN, FS_MAIN_STAGE);
  ClearJournals();
  flowManager.QueueTransition(FG_MAIN, FS_MAIN_FULL_INIT_STAGE);
  flowManager.Process();
  std::vector<std::string> j = Journal();
  EXPECT_NE(DBC_Buffer, nullptr);  // the constants module started
  EXPECT_EQ(Count(j, "ResInit"), 0);
  EXPECT_EQ(Count(j, "GlibInit"), 0);
  ClearJournals();
  flowManager.QueueTransition(FG_MAIN, FS_MAIN_STAGE);
  flowManager.Process();
  j = Journal();
  EXPECT_EQ(DBC_Buffer, nullptr);  // and stopped
  EXPECT_EQ(Count(j, "GlibShutdown"), 0);
}

TEST(FlowList, NoStageClosureHoldsAnExcludedPairAndEveryStageIsListed) {
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  flowManager.Init();
  int stages = 0;
  for (int id = 0; id < flowManager.GetNumGroups(); ++id) {
    FlowGroupC* g = flowManager.GetGroup(id);
    for (const FlowStageT* s = g->GSGetStageList(); s->eStageId != -1; ++s, ++stages) {
      auto closure = FlowListClosure(g->GetStageModuleList(s->eStageId));
      EXPECT_TRUE(FlowListExcludedPairs(closure).empty()) << "stage " << s->eStageId;
    }
  }
  EXPECT_EQ(int(FlowListAllStages(flowManager).size()), stages);
  // A closure with both replay kinds holds the pair.
  const FlowModuleListEntryT both[] = {{&FMHighlight}, {&FMMarketing}, {nullptr}};
  EXPECT_EQ(FlowListExcludedPairs(FlowListClosure(both)).size(), 2u);
  flowManager.Shutdown();
  MemShutdown();
}

}  // namespace
