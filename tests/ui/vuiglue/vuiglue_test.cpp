// The game's side of the UI glue: the race-weekend query, the script calls
// of the race weekend and the pause, the stage queries, forwards while the
// UI is stopped, the stop of the mode that was started, music fed during
// loads, and dead-zone codes through the input handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/AuxRam/auxram.h"
#include "game/audio/nsound.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/glib/glib.h"
#include "game/flow/gsflowstages.h"
#include "game/race/input.h"
#include "platform/dvd.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/script.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "support/interface_stage.h"
#include "ui/host/fenra.h"
#include "ui/host/transition.h"
#include "ui/host/uiglibrary.h"
#include "ui/host/vui.h"
#include "ui/host/vuiframe.h"
#include "ui/runtime/IvoxAnimation.h"
#include "vmvc/vmvc.h"
#include "vuiproj/vuiproj.h"

namespace {

std::string Js(const std::string& script) {
  std::string assembly, error;
  EXPECT_TRUE(vmvc::CompileScript(script, &assembly, &error)) << error;
  return assembly;
}

// A movie whose global functions keep a log of the calls that reached them.
std::string GlueMovie() {
  return R"(movie "tests/glue"
ms 33
frame {
  actions { )" +
         Js("_global.calls = \"\";\n"
            "_global.OnlineForceRaceStart = function() { _global.calls = _global.calls + \"race;\"; };\n"
            "_global.OnlineForceQualifyStart = function() { _global.calls = _global.calls + \"qualify;\"; };\n"
            "_global.OnlineForceRaceQuit = function() { _global.calls = _global.calls + \"quit;\"; };\n"
            "_global.ForceUnloadScreen = function() { _global.calls = _global.calls + \"unload;\"; };\n"
            "_global.OnlineDisplayMessage = function(t) { _global.calls = _global.calls + \"message \" + t + \";\"; };\n"
            "_global.TakeCalls = function() { var c = _global.calls; _global.calls = \"\"; return c; };\n"
            "_global.frames = 0;\n"
            "_global.CountedFrames = function() { return _global.frames; };\n"
            "stop();") +
         R"( }
}
)";
}

// Two frames that loop, each counting itself: the runtime's updates.
std::string CountMovie() {
  const std::string count = Js("_global.frames = _global.frames + 1;");
  return "movie \"tests/count\"\nms 33\nframe { actions { " + count + " } }\nframe { actions { " + count + " } }\n";
}

std::vector<std::string> g_log;
void Log(const char* line) { g_log.push_back(line); }

class VuiGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
    plat::MemMapInit();
    static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0xC00000u, 32, 0};
    MemInitParms_t parms{};
    parms.pMainHeapDef = &kMain;
    ASSERT_EQ(MemInit(&parms), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    // The interface keeps movie files in auxiliary RAM.
    const u32 aram = AuxRamInit();
    MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, aram + 256, 0x400000, 128, 32);
    const std::string& root = TestTempFolder("vuiglue");
    PlatDvdSetRoot(root.c_str());
    ASSERT_EQ(TestFilesUp(16), 0u);
    ASSERT_EQ(ResInit(32), 0u);
    WriteProject({GlueMovie(), CountMovie()});
    AbsentResetAll();
    g_log.clear();
    VuiSetLogFunc(Log);
  }
  void TearDown() override {
    VuiStop(VuiStartedMode());
    VuiSetLogFunc(nullptr);
    ResShutdown();
    FileShutdown();
    MemShutdown();
    PlatReset();
  }
  // The project's one group of compiled movie sources, written before the
  // interface starts.
  static void WriteProject(const std::vector<std::string>& sources) {
    const std::string& root = TestTempFolder("vuiglue");
    std::string error;
    vuiproj::Group g{"UIGLUE.DAT", {}};
    for (const std::string& source : sources) {
      vmvc::Image image;
      ASSERT_TRUE(vmvc::Compile(source, &image, &error)) << error;
      const size_t q = source.find('"');
      g.movies.push_back({source.substr(q + 1, source.find('"', q + 1) - q - 1), {}});
      ASSERT_TRUE(vmvc::WriteMovieFile(image, &g.movies.back().file, &error)) << error;
    }
    std::vector<u8> proj;
    std::vector<std::vector<u8>> files;
    ASSERT_TRUE(vuiproj::Build({g}, &proj, &files, &error)) << error;
    ASSERT_TRUE(resfile::WriteFile(root + "/UI_PROJ.DAT", proj));
    ASSERT_TRUE(resfile::WriteFile(root + "/UIGLUE.DAT", files[0]));
  }
  static void Frame() { Fenra::Instance()->Process(33); }
  static std::string TakeCalls() {
    char result[kIvoxCallResultSize];
    IvoxCallFunction("/_global/TakeCalls", result, nullptr, 0);
    return result;
  }
  // Music steps, from race audio's own trace.
  static inline u32 s_musicSteps = 0;
  static void CountMusic(const char* call, const char*) { s_musicSteps += std::string(call) == "MusicProcess"; }
  static u32 Journaled(const char* call) {
    if (std::string(call) == "MusicProcess") return s_musicSteps;
    static AbsentJournalEntryT entries[256];
    const u32 n = AbsentGetJournal(entries, 256);
    return u32(std::count_if(entries, entries + n, [&](const AbsentJournalEntryT& e) {
      return std::string(e.pCall) == call;
    }));
  }
  static u32 Logged(const std::string& part) {
    return u32(std::count_if(g_log.begin(), g_log.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
};

TEST_F(VuiGlue, TheRaceWeekendIsTheInterfacesStages8And10) {
  for (s32 stage = -1; stage <= 20; ++stage)
    EXPECT_EQ(VuiIsRaceWeekendStage(stage), stage == FS_INTERFACE_LOADINGINGAME || stage == FS_INTERFACE_RACEWEEKEND)
        << stage;
  EXPECT_EQ(FS_INTERFACE_LOADINGINGAME, 8);
  EXPECT_EQ(FS_INTERFACE_RACEWEEKEND, 10);
  EXPECT_FALSE(VuiIsRaceWeekend());  // no interface group
  const struct {
    s32 stage;
    u8 weekend;
  } kCases[] = {{FS_INTERFACE_RACEWEEKEND, 1}, {FS_INTERFACE_LOADINGINGAME, 1}, {FS_INTERFACE_IN_GAME, 0},
                {FS_INTERFACE_PAUSE, 0},       {FS_INTERFACE_FRONTEND, 0}};
  for (const auto& c : kCases) {
    TestSetInterfaceStage(c.stage);
    EXPECT_EQ(VuiIsRaceWeekend(), c.weekend) << c.stage;
  }
  TestSetInterfaceStage(-1);
  EXPECT_FALSE(VuiIsRaceWeekend());
}

TEST_F(VuiGlue, ScriptCallsReachTheirGlobalFunctionsAndTheWeekendOnesStopTheSurfaceRumble) {
  VuiStart(2);
  VuiLoad("tests/glue", "_level0");
  Frame();
  ASSERT_EQ(VuiLevelMovie(0), "tests/glue");
  const struct {
    void (*call)();
    const char* reached;
    bool rumbleSuspended;
  } kCases[] = {
      {VuiUnloadRaceWeekendProceedToRace, "race;", true},
      {VuiUnloadRaceWeekendProceedToQualify, "qualify;", true},
      {VuiUnloadRaceWeekendProceedToQuit, "quit;", true},
      {VuiForceUnloadPause, "unload;", false},
      {[] { VuiDisplayOnlineMessage("Host left"); }, "message Host left;", false},
  };
  for (const auto& c : kCases) {
    RumbleEnable(1);
    c.call();
    EXPECT_EQ(TakeCalls(), c.reached);
    EXPECT_EQ(RumbleIsEnabled(), c.rumbleSuspended ? 0 : 1) << c.reached;
  }
  RumbleEnable(1);
}

TEST_F(VuiGlue, TheStageIs854By480AndTheViewportIsTheLayers) {
  EXPECT_EQ(VuiGetStageWidth(), 854.0f);
  EXPECT_EQ(VuiGetStageHeight(), 480.0f);
  EXPECT_EQ(VuiIsWidescreen(), GlibGetWidescreenMode() == 1 ? 1 : 0);
  EXPECT_EQ(VuiGetViewport(), nullptr);
  VuiStart(1);
  EXPECT_EQ(VuiGetViewport(), Fenra::Instance()->GetViewport());
}

// A forward finds the UI stopped: it does nothing and says so once until
// the next start.
TEST_F(VuiGlue, ForwardsWhileStoppedReportOnce) {
  s_musicSteps = 0;
  NSndSetTrace(CountMusic);
  VuiLoad("tests/glue", "_level0");
  VuiLoad("tests/glue", "_level1");
  VuiUnload("_level0");
  VuiPreloadGroup(0);
  VuiForceUnloadPause();
  VuiForceUnloadPause();
  EXPECT_EQ(Logged("VuiLoad while the interface is stopped"), 1u);
  EXPECT_EQ(Logged("VuiUnload while"), 1u);
  EXPECT_EQ(Logged("VuiPreloadGroup while"), 1u);
  EXPECT_EQ(Logged("/_global/ForceUnloadScreen while"), 1u);
  EXPECT_EQ(s_musicSteps, 0u);  // nothing loaded, nothing to feed
  NSndSetTrace(nullptr);
  VuiStart(0);
  VuiStop(0);
  VuiLoad("tests/glue", "_level0");
  EXPECT_EQ(Logged("VuiLoad while the interface is stopped"), 2u);
}

TEST_F(VuiGlue, StopTearsDownTheModeThatWasStarted) {
  // Only the front end (mode 1) has the video table: made by its start,
  // shut by its stop whatever mode the stop names.
  const struct {
    s32 started, given;
    bool videoTable;
    u32 reports;
  } kCases[] = {{1, 1, true, 0}, {1, 2, true, 1}, {2, 1, false, 1}, {2, 2, false, 0}, {0, 0, false, 0}};
  for (const auto& c : kCases) {
    AbsentClearJournal();
    g_log.clear();
    VuiStart(c.started);
    EXPECT_EQ(VuiStartedMode(), c.started);
    UIGLibraryInfo_t* table = UIGLibraryGetGlobal(UIGLIBRARY_GLOBAL_ITEMS);
    EXPECT_EQ(table != nullptr, c.videoTable) << c.started;
    if (table) {
      EXPECT_EQ(table->uiMaxLibrary, 1u);
      EXPECT_EQ(table->uiMaxRamBased, 0u);
    }
    VuiStop(c.given);
    EXPECT_FALSE(VuiIsStarted());
    EXPECT_EQ(VuiStartedMode(), -1);
    EXPECT_EQ(UIGLibraryGetGlobal(UIGLIBRARY_GLOBAL_ITEMS), nullptr) << c.started << " " << c.given;
    EXPECT_EQ(Logged("VuiStop("), c.reports) << c.started << " " << c.given;
  }
}

TEST_F(VuiGlue, LoadsFeedTheMusicOnce) {
  VuiStart(2);
  AbsentClearJournal();
  s_musicSteps = 0;
  NSndSetTrace(CountMusic);
  VuiLoad("tests/glue", "_level0");
  EXPECT_EQ(Journaled("MusicProcess"), 1u);
  VuiLoadLibraryItem(0, 0);
  EXPECT_EQ(Journaled("MusicProcess"), 2u);
  VuiUnload("_level0");
  VuiUnloadLibraryItem(0, 0);
  VuiPreloadGroup(0);
  EXPECT_EQ(Journaled("MusicProcess"), 2u);
  NSndSetTrace(nullptr);
}

// The per-frame pass updates the runtime on every pass: a looping movie
// counts one frame a pass.
TEST_F(VuiGlue, EveryPassUpdatesTheRuntime) {
  VuiStart(2);
  VuiLoad("tests/glue", "_level0");
  Frame();
  VuiLoad("tests/count", "_level1");
  VuiProcess(33);
  VuiProcess(33);
  ASSERT_EQ(VuiLevelMovie(1), "tests/count");
  char before[kIvoxCallResultSize];
  IvoxCallFunction("/_global/CountedFrames", before, nullptr, 0);
  for (int pass = 0; pass < 6; ++pass) VuiProcess(33);
  char after[kIvoxCallResultSize];
  IvoxCallFunction("/_global/CountedFrames", after, nullptr, 0);
  EXPECT_EQ(std::atoi(after) - std::atoi(before), 6) << before << " " << after;
}

// The UI transition is the movie "screens/temp/transitions" in level 6: the
// sample's covers the screen at its 8th frame and ends itself at its 16th
// while the runtime plays it. With the first level emptied (a load of a
// movie the project lacks, as the race's in-game loader is) the runtime
// holds every level still, and a caller waiting for the cover (the caution's
// pit phase) began the transition again for ever: such a movie counts as not
// shown. A movie that plays but never reports covers at the report wait.
TEST_F(VuiGlue, AUiTransitionCoversAndEndsWhetherOrNotItsMoviePlaysOrReports) {
  std::string sample;
  for (const auto& group : vuiproj::FrontEndGroups())
    for (const std::string& scene : group.second)
      if (scene.find("\"screens/temp/transitions\"") != std::string::npos) sample = scene;
  ASSERT_FALSE(sample.empty());
  const std::string silent = "movie \"screens/temp/transitions\"\nms 33\nframe { }\nframe { }\n";
  const struct {
    const char* name;
    const std::string* movie;
    bool clockEmptied;
    u32 covered, ended;
    const char* report;
  } kCases[] = {
      {"played", &sample, false, 8, 16, nullptr},
      {"held still", &sample, true, kTransitionUiMovieWait, kTransitionUiMovieEnd, "did not show"},
      {"silent", &silent, false, kTransitionUiReportWait,
       kTransitionUiReportWait + kTransitionUiMovieEnd - kTransitionUiMovieWait, "never covered the screen"},
  };
  TransitionSetLogFunc(Log);
  for (const auto& c : kCases) {
    VuiStop(VuiStartedMode());
    WriteProject({GlueMovie(), CountMovie(), *c.movie});
    TransitionReset();
    VuiStart(2);
    VuiLoad("tests/glue", "_level0");
    Frame();
    if (c.clockEmptied) VuiLoad("tests/missing", "_level0");
    EXPECT_EQ(VuiMoviesPlay(), c.clockEmptied ? 0 : 1) << c.name;
    g_log.clear();
    ASSERT_EQ(TransitionBegin(TRANS_UI), 1) << c.name;
    u32 frames = 0, covered = 0;
    while (TransitionGetState() != 0 && frames < 1000) {
      Frame();  // the runtime's update, nothing drawn
      TransitionFrameEnd();
      ++frames;
      if (!covered && TransitionIsScreenCovered()) covered = frames;
    }
    EXPECT_EQ(covered, c.covered) << c.name;
    EXPECT_EQ(frames, c.ended) << c.name;
    EXPECT_EQ(Logged("transition:"), c.report ? 1u : 0u) << c.name;
    if (c.report) {
      EXPECT_EQ(Logged(c.report), 1u) << c.name;
    }
    EXPECT_EQ(VuiLevelMovie(6), "") << c.name;  // unloaded at the end
  }
  TransitionSetLogFunc(nullptr);
  TransitionReset();
}

// The dead-zone codes centre their stick's axis whatever value they carry;
// the other axis keeps its place.
TEST_F(VuiGlue, DeadZoneCodesCentreTheirAxisThroughTheInputHandler) {
  VuiStart(1);
  VuiResetAllTimedInputs();
  VuiClearExclusiveChannel();
  const struct {
    u32 code;
    s32 side;
    bool y;
  } kCases[] = {{37, 0, false}, {38, 0, true}, {39, 1, false}, {40, 1, true}};
  for (const auto& c : kCases) {
    // Both axes of the stick off centre first (14/15 right, 16/17 left).
    const u32 xCode = c.side ? 14 : 16, yCode = c.side ? 15 : 17;
    VuiAddUserInput(1, xCode, 0.5f);
    VuiAddUserInput(1, yCode, -0.75f);
    gpPool->DiscardInputs();
    VuiAddUserInput(1, c.code, 0.9f);
    ASSERT_EQ(gpPool->QueuedInputs(), 1) << c.code;
    EXPECT_EQ(gpPool->QueuedInput(0) >> 17, c.side ? 502u : 501u) << c.code;
    EXPECT_EQ((gpPool->QueuedInput(0) >> 2) & 0xFF, 3u) << c.code;  // channel 1
    const IvoxAnalogStickInfo& s = gpPool->Stick(c.side);
    EXPECT_EQ(s.fXAxisValue, c.y ? 0.5f : 0.0f) << c.code;
    EXPECT_EQ(s.fYAxisValue, c.y ? 0.0f : -0.75f) << c.code;
    // Centre again for the next case.
    VuiAddUserInput(1, xCode, 0.0f);
    VuiAddUserInput(1, yCode, 0.0f);
    VuiResetAllTimedInputs();
  }
}

// A check is answered in the frame of its line even when no interface pass
// takes it: with the interface stopped its level is empty.
TEST_F(VuiGlue, ExpectLinesAreAnsweredInTheirFrame) {
  VuiRegisterScript();
  std::string error;
  VuiStart(2);
  VuiLoad("tests/glue", "_level0");
  Frame();
  ASSERT_TRUE(PlatScriptLoad("0 vui expect 0 tests/glue\n", &error)) << error;
  PlatScriptRunRetrace(0);
  VuiScriptFrame();
  EXPECT_FALSE(VuiScriptFailed());
  EXPECT_EQ(Logged("vui: expect _level0 tests/glue"), 1u);
  VuiStop(2);
  ASSERT_TRUE(PlatScriptLoad("# a check while the interface is down\n0 vui expect 0 tests/glue\n", &error)) << error;
  PlatScriptRunRetrace(0);
  VuiScriptFrame();
  EXPECT_TRUE(VuiScriptFailed());
  EXPECT_EQ(Logged("vui: expect at line 2: _level0 holds \"\", not \"tests/glue\""), 1u);
  PlatScriptClear();
  VuiRegisterScript();  // a new run starts without the failure
  EXPECT_FALSE(VuiScriptFailed());
}

}  // namespace
