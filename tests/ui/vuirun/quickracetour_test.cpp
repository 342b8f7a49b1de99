// The quick-race tour (tours/quickrace) from boot, by pad: the menus, the
// short oval's night race from its events, the weekend hub, a five-lap race
// with the pause menu's pit options and the player's own pit stop on lap 2,
// the results and the post-race menu, back to the main menu where the run
// stops. Two runs give one log and one set of results, a drawn run sees the
// same race, and the race's HUD hints match the checked-in journal. A
// two-player variant shows a HUD for each half. Two --dump runs write the
// same pictures and see the race a run without pictures sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "build_paths.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/race/gauges.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "platform/gx_backend.h"
#include "platform/hostalloc.h"
#include "platform/vipresent.h"
#include "support/engine_state.h"
#include "support/hud_hints.h"
#include "support/long_tests.h"
#include "support/picture_hashes.h"
#include "support/veltra_run.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream s(path);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

std::string Tour() { return ReadFile(std::string(VELTRA_SOURCE_DIR) + "/tours/quickrace"); }

struct TourRunT {
  int rc = -1;
  std::string log;
  std::string results;
  std::string hints;  // one hint a line
  std::string race;   // every car's body each race tick and every event, when asked for
  // A --dump run's pictures: a hash of the picture shown each frame a new
  // one was, one a line; and of each file written ("frame_<retrace>.png
  // <hash>"), one a line, then how many pictures were presented and not written.
  std::string presented, written;
  // With the race view watched: "checked N" and a line for each presented
  // frame of the player's race whose picture or HUD is wrong.
  std::string view;
};

// A --dump run's pictures as they come. The files are hashed and removed
// frame by frame: a whole tour's pictures would fill the disk.
struct DumpRecordT {
  std::string dir;
  TestPictureHashesT presented;
  std::map<u32, u64> written;  // by retrace
};
DumpRecordT* g_dump = nullptr;

void TakeDumpedFrames() {
  plat::HostAllocScope host;
  std::error_code error;
  for (const auto& e : std::filesystem::directory_iterator(g_dump->dir, error)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("frame_", 0) != 0) continue;
    g_dump->written[u32(std::stoul(name.substr(6)))] = TestFileHash(e.path().string());
    std::filesystem::remove(e.path(), error);
  }
}

// The player's race as the player sees it: every frame presented while
// the race stage runs and player 1's car has not finished (the pad or the
// computer at its wheel) shows the world above the HUD, and the HUD is up.
struct RaceViewWatchT {
  u32 presented = 0;
  u32 checked = 0;
  std::string faults;  // one line a wrong frame (the first few)
  u32 faultCount = 0;
};
RaceViewWatchT* g_view = nullptr;

// The picture's rows above the HUD (the HUD's first text stands near y 250).
constexpr u32 kWorldTop = 20, kWorldBottom = 235;
// A flat background with a HUD mark or two has a handful of colours; a
// drawn track, sky and cars have hundreds.
constexpr size_t kMinWorldColours = 32;

bool PlayerRaceRuns() {
  if (!flowManager.IsGroupStarted(FG_RACE) || flowManager.GetActiveStage(FG_RACE) != FS_RACE_RACE) return false;
  const Car_t* car = CarGetPlayerCar(0);
  return car && RMOGetCarRaceState(car->iCarIndex) != RS_STAGE_POSTRACE;
}

void WatchRaceView() {
  const u32 now = PlatVideoFramesPresented();
  if (now == g_view->presented) return;
  g_view->presented = now;
  if (!PlayerRaceRuns()) return;
  plat::HostAllocScope host;
  std::vector<u8> rgb(size_t(kPresentWidth) * kPresentHeight * 3);
  PlatVideoPicture(VIGetRenderMode(), VIGetCurrentFrameBuffer(), VIGetBlack() != 0, rgb.data());
  std::set<u32> colours;
  for (u32 y = kWorldTop; y < kWorldBottom && colours.size() < kMinWorldColours; ++y)
    for (u32 x = 0; x < kPresentWidth; ++x) {
      const u8* p = &rgb[(size_t(y) * kPresentWidth + x) * 3];
      colours.insert(u32(p[0]) << 16 | u32(p[1]) << 8 | p[2]);
    }
  const GaugesPlayerState_t* hud = GaugesMgr_GetPlayerState(0);
  const bool hudUp = GaugesMgr_IsEnabled() && hud && hud->visible && hud->displayLayout != 0 && !hud->letterboxShown;
  ++g_view->checked;
  if (colours.size() >= kMinWorldColours && hudUp) return;
  if (++g_view->faultCount > 20) return;
  g_view->faults += "retrace " + std::to_string(VIGetRetraceCount()) + ": " + std::to_string(colours.size()) +
                    " colours above the HUD, HUD " + (hudUp ? "up" : "down") + "\n";
}

void RecordDumpFrame(s64) {
  g_dump->presented.Take();
  if (g_view) WatchRaceView();
  TakeDumpedFrames();
}

// A drawn run draws the frames before this one (the menus, the start and the
// first laps) and runs the rest headless.
constexpr s64 kDrawnFrames = 1800;

// The run in a child process, on a fresh card; frames < 0 runs to the
// script's own stop. With `race`, the run also writes the race's trace.
// With `dump`, the run writes its pictures (--dump) and records them.
TourRunT RunTour(const std::string& script, const std::string& tag, s64 frames, bool draw, bool race = false,
                 bool dump = false, bool view = false) {
  const std::string dir = TestTempFolder("quickracetour");
  const std::string out = dir + "/" + tag;
  for (const char* f : {"/rc.txt", "/log.txt", "/results.json", "/hints.txt", "/race.txt", "/presented.txt",
                        "/written.txt", "/view.txt"})
    std::remove((out + f).c_str());
  std::filesystem::remove_all(out + "/dump");
  std::remove(out.c_str());
  std::string mk = "mkdir -p '" + out + "'";
  if (std::system(mk.c_str()) != 0) return {};
  TestInChild([&] {
    AbsentResetAll();
    HudHintsClear();
    const std::string card = out + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = frames;
    o.cardA = card;
    o.results = out + "/results.json";
    // Drawn: every frame's world, HUD and menus drawn to the recording back
    // end, as a --dump run draws them (without writing the pictures).
    if (draw) o.frameHook = [](s64 frame) { plat::gx::DefaultRecorder().recordDraws = frame < kDrawnFrames; };
    DumpRecordT record;
    RaceViewWatchT watch;
    if (view) {
      dump = true;
      g_view = &watch;
    }
    if (dump) {
      record.dir = o.video.dumpDir = out + "/dump";
      g_dump = &record;
      o.frameHook = RecordDumpFrame;
    }
    const u32 presentedBefore = PlatVideoFramesPresented();
    int rc = -1;
    const std::string log = TestRunVeltra(o, race ? "2 nsnd race " + out + "/race.txt\n" + script : script, &rc);
    if (dump) {
      TakeDumpedFrames();
      g_dump = nullptr;
      std::ofstream p(out + "/presented.txt");
      for (u64 h : record.presented.hashes) p << h << "\n";
      std::ofstream w(out + "/written.txt");
      for (const auto& [retrace, h] : record.written) w << "frame_" << retrace << ".png " << h << "\n";
      w << "presented " << PlatVideoFramesPresented() - presentedBefore << ", not written "
        << PlatVideoFramesNotWritten() << "\n";
      std::filesystem::remove_all(record.dir);
    }
    if (view) {
      g_view = nullptr;
      std::ofstream(out + "/view.txt") << "checked " << watch.checked << ", wrong " << watch.faultCount << "\n"
                                       << watch.faults;
    }
    std::ofstream(out + "/rc.txt") << rc;
    std::ofstream(out + "/log.txt") << log;
    std::ofstream h(out + "/hints.txt");
    for (const std::string& l : HudHintLines()) h << l << "\n";
    return true;
  });
  TourRunT r;
  r.rc = std::atoi(ReadFile(out + "/rc.txt").c_str());
  r.log = ReadFile(out + "/log.txt");
  r.results = ReadFile(out + "/results.json");
  r.hints = ReadFile(out + "/hints.txt");
  r.race = ReadFile(out + "/race.txt");
  r.presented = ReadFile(out + "/presented.txt");
  r.written = ReadFile(out + "/written.txt");
  r.view = ReadFile(out + "/view.txt");
  return r;
}

// The log without the lines that name the run's own files.
std::string Comparable(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find(TestTempFolder("quickracetour")) == std::string::npos)
      out += line + "\n";
  return out;
}

// The HUD a player has as the race goes green: the last visibility hint for
// the player before its green flag ("" when either is missing).
std::string VisibilityAtGreen(const std::string& hints, const std::string& player) {
  const size_t green = hints.find("UpdateFlag " + player + " green\n");
  if (green == std::string::npos) return "";
  const std::string hint = "GaugesVisibility " + player + " ";
  size_t at = hints.rfind("\n" + hint, green);
  if (at == std::string::npos) return "";
  ++at;
  return hints.substr(at, hints.find('\n', at) - at);
}

TEST(QuickRaceTour, FromBootThroughAFiveLapRaceBackToTheMainMenuRepeats) {
  VELTRA_LONG_TEST();
  const TourRunT a = RunTour(Tour(), "a", -1, false);
  ASSERT_EQ(a.rc, 0) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(
      a.log,
      {"vui: trace choose main Quick Race", "vui: trace choose length 4 percent", "vui: trace race 3",
       "vui: trace quick race with 1 players",
       "game: set-up mode 0 (quick race)", "laps 5", "vui: trace menu weekend", "vui: trace menu closed",
       "\"RaceWeekend\" -> 19 \"TransitionToRace\"", "27 \"RacePreGreen\" -> 28 \"Race\"", "vui: trace menu pause",
       "28 \"Race\" -> 46 \"Pause\"", "vui: trace menu pitoptions", "vui: trace menu pause", "vui: trace menu closed",
       "48 \"Resume\" -> 28 \"Race\"", "pit script: player 0 pits on lap 2 for four tires",
       "pit script: player 0's stop is over", "28 \"Race\" -> 40 \"PostRace\"", "vui: trace menu stats",
       // The highlights play behind the results until the post-race Continue.
       "40 \"PostRace\" -> 23 \"Replay\"", "vui: trace menu postrace", "23 \"Replay\" -> 47 \"Quit\"",
       "results: race 3 (race type 3), 5 laps", "-> 5 \"Interface Frontend\"", "frontend: exit",
       "veltra: orderly shutdown"},
      &missing))
      << missing << "\n"
      << a.log;
  EXPECT_EQ(a.log.find("frontend: start the race session"), std::string::npos) << "the hub waits for the pad";
  EXPECT_NE(a.results.find("\"laps\""), std::string::npos) << a.results;
  // One player outside the cockpit races with the full layout.
  EXPECT_EQ(VisibilityAtGreen(a.hints, "0"), "GaugesVisibility 0 1 0");
  EXPECT_NE(a.hints.find("SwitchCam 0 2\n"), std::string::npos);

  const TourRunT b = RunTour(Tour(), "b", -1, false);
  EXPECT_EQ(b.rc, 0);
  EXPECT_EQ(TestFirstDifference(Comparable(a.log), Comparable(b.log)), "");
  EXPECT_EQ(a.results, b.results);
  EXPECT_EQ(TestFirstDifference(a.hints, b.hints), "");

  // The race's HUD hints, as checked in.
  const std::string journal = std::string(VELTRA_SOURCE_DIR) + "/tests/data/tours/quickrace.hints";
  EXPECT_EQ(TestFirstDifference(a.hints, ReadFile(journal)), "")
      << "the journal of this run: " << TestTempFolder("quickracetour") << "/a/hints.txt";
}

// Drawing every frame (the world, the HUD and the menus, as --dump draws
// them) through the menus, the start and the first laps changes nothing the
// race sees: the same log and HUD hints, the same body of every car at every
// race tick, and, with the rest of the tour run headless, the same results.
// (The whole tour drawn takes too long under the sanitizers.)
TEST(QuickRaceTour, DrawingChangesNothingTheRaceSees) {
  VELTRA_LONG_TEST();
  const TourRunT plain = RunTour(Tour(), "plain", -1, false, true);
  const TourRunT drawn = RunTour(Tour(), "drawn", -1, true, true);
  ASSERT_EQ(plain.rc, 0) << plain.log;
  ASSERT_EQ(drawn.rc, 0) << drawn.log;
  EXPECT_NE(plain.hints.find("UpdateLap 0 "), std::string::npos);
  EXPECT_EQ(TestFirstDifference(plain.hints, drawn.hints), "");
  EXPECT_EQ(TestFirstDifference(Comparable(plain.log), Comparable(drawn.log)), "");
  ASSERT_NE(plain.race.find("T "), std::string::npos) << "no race ticks traced";
  EXPECT_EQ(TestFirstDifference(plain.race, drawn.race), "");
  ASSERT_NE(plain.results.find("\"laps\""), std::string::npos) << plain.results;
  EXPECT_EQ(plain.results, drawn.results);
}

// The whole tour twice with --dump: the same log, the same pictures presented
// and the same picture files written, frame by frame; and the results of a
// run that writes no pictures.
TEST(QuickRaceTour, TwoDumpedRunsWriteTheSamePicturesAndSeeThePlainRace) {
  VELTRA_LONG_TEST();
  const TourRunT plain = RunTour(Tour(), "undumped", -1, false);
  const TourRunT a = RunTour(Tour(), "dump1", -1, false, false, true);
  const TourRunT b = RunTour(Tour(), "dump2", -1, false, false, true);
  ASSERT_EQ(plain.rc, 0) << plain.log;
  ASSERT_EQ(a.rc, 0) << a.log;
  ASSERT_EQ(b.rc, 0) << b.log;
  EXPECT_EQ(TestFirstDifference(Comparable(a.log), Comparable(b.log)), "");
  // Every presented picture is written, and the race is among them (more
  // pictures than the menus' few hundred). Loading screens present pictures
  // between the game's frames, which the per-frame list does not see.
  const auto lines = [](const std::string& t) { return long(std::count(t.begin(), t.end(), '\n')); };
  const long files = lines(a.written) - 1;
  EXPECT_GT(files, 2000);
  EXPECT_NE(a.written.find("presented " + std::to_string(files) + ", not written 0\n"), std::string::npos)
      << a.written.substr(a.written.size() - std::min<size_t>(a.written.size(), 200));
  EXPECT_GT(lines(a.presented), files / 2);
  EXPECT_EQ(lines(a.presented), lines(b.presented));
  EXPECT_EQ(TestFirstDifference(a.presented, b.presented), "");
  EXPECT_EQ(TestFirstDifference(a.written, b.written), "");
  ASSERT_NE(plain.results.find("\"laps\""), std::string::npos) << plain.results;
  EXPECT_EQ(plain.results, a.results);
  EXPECT_EQ(plain.results, b.results);
}

// Two players from the same menus: both take a driver, the race starts and
// each player's HUD is placed and fed on its own half, shown with the split
// screen's layout from the sample settings.
TEST(QuickRaceTour, TwoPlayersRaceWithAHudOnEachHalf) {
  std::string script = Tour();
  const std::string onePlayer = "655 pad 0 a down\n657 pad 0 a up\n670 pad 0 a down\n672 pad 0 a up\n";
  const size_t at = script.find(onePlayer);
  ASSERT_NE(at, std::string::npos);
  script.replace(at, onePlayer.size(),
                 "647 pad 0 down down\n649 pad 0 down up\n655 pad 0 a down\n657 pad 0 a up\n"
                 "665 pad 0 a down\n667 pad 0 a up\n672 pad 0 down down\n674 pad 0 down up\n"
                 "677 pad 0 a down\n679 pad 0 a up\n");
  script.replace(script.find("1 plug 0 pad\n"), 13, "1 plug 0 pad\n1 plug 1 pad\n");
  const TourRunT r = RunTour(script, "two", 2340, false);  // the intro holds the green 540 frames
  ASSERT_EQ(r.rc, 0) << r.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(r.log,
                             {"vui: trace race 3", "vui: trace choose players 2 Players",
                              "vui: trace quick race with 2 players",
                              "players 2/2", "vui: trace menu weekend", "27 \"RacePreGreen\" -> 28 \"Race\""},
                             &missing))
      << missing << "\n"
      << r.log;
  // Each of the two HUDs (the movie places one per half for two players) is
  // told its own laps and flag; no third one is.
  for (const char* p : {"0", "1"}) {
    EXPECT_NE(r.hints.find(std::string("UpdateLap ") + p + " "), std::string::npos) << p << "\n" << r.hints;
    EXPECT_NE(r.hints.find(std::string("UpdateFlag ") + p + " "), std::string::npos) << p;
  }
  EXPECT_EQ(r.hints.find("UpdateLap 2 "), std::string::npos);
  for (const char* p : {"0", "1"}) {
    EXPECT_EQ(VisibilityAtGreen(r.hints, p), std::string("GaugesVisibility ") + p + " 1 0") << p << "\n" << r.hints;
    EXPECT_NE(r.hints.find(std::string("SwitchCam ") + p + " 1\n"), std::string::npos) << p;
    EXPECT_EQ(r.hints.find(std::string("SwitchCam ") + p + " 2\n"), std::string::npos) << p << ": a one-player layout";
  }
}

}  // namespace

namespace {

// The watched frames of a run's view.txt: how many were checked and how
// many were wrong (-1 each when the file is missing).
std::pair<long, long> ViewCounts(const std::string& view) {
  long checked = -1, wrong = -1;
  if (std::sscanf(view.c_str(), "checked %ld, wrong %ld", &checked, &wrong) != 2) return {-1, -1};
  return {checked, wrong};
}

// The tour with the computer at the wheel of player 1's car from the green.
std::string TourComputerDrives() { return "1 test drive ai 1\n" + Tour(); }

// The player's race is seen: from the green until player 1's car takes the
// flag, every presented frame shows the track and the cars above the HUD,
// and the HUD is up, whether the pad drives (then the computer, with the
// player's own pit stop) or the computer drives from the green.
TEST(QuickRaceTour, ThePlayersRaceIsDrawnWithItsHudFromTheGreenToTheFlag) {
  VELTRA_LONG_TEST();
  struct Case {
    const char* tag;
    std::string script;
  } cases[] = {{"viewpad", Tour()}, {"viewai", TourComputerDrives()}};
  for (const Case& c : cases) {
    const TourRunT r = RunTour(c.script, c.tag, -1, false, false, false, true);
    ASSERT_EQ(r.rc, 0) << c.tag << "\n" << r.log;
    const auto [checked, wrong] = ViewCounts(r.view);
    // Five laps of the short oval: thousands of frames.
    EXPECT_GT(checked, 2000) << c.tag << "\n" << r.view;
    EXPECT_EQ(wrong, 0) << c.tag << "\n" << r.view;
    EXPECT_NE(r.log.find("results: race 3"), std::string::npos) << c.tag;
  }
}

// The same for the first few hundred frames past the green: the intro's
// camera gives the player's camera back aimed at the player's car, and the
// computer taking the wheel leaves the view and the HUD as they were.
// (Drawing and dumping every frame from boot takes over ten minutes under
// the sanitizers on a busy machine, so this one is long too.)
TEST(QuickRaceTour, TheGreenShowsThePlayersViewWithItsHud) {
  VELTRA_LONG_TEST();
  constexpr s64 kFramesPastTheGreen = 2190;  // the green comes near frame 1890, after the intro
  struct Case {
    const char* tag;
    std::string script;
  } cases[] = {{"greenpad", Tour()}, {"greenai", TourComputerDrives()}};
  for (const Case& c : cases) {
    const TourRunT r = RunTour(c.script, c.tag, kFramesPastTheGreen, false, false, false, true);
    ASSERT_EQ(r.rc, 0) << c.tag << "\n" << r.log;
    std::string missing;
    EXPECT_TRUE(TestLogInOrder(r.log, {"pre-race: the intro plays", "27 \"RacePreGreen\" -> 28 \"Race\""}, &missing))
        << c.tag << ": " << missing;
    const auto [checked, wrong] = ViewCounts(r.view);
    EXPECT_GT(checked, 200) << c.tag << "\n" << r.view;
    EXPECT_EQ(wrong, 0) << c.tag << "\n" << r.view;
  }
}

}  // namespace
