// The last mode screens a player reaches by pad from boot: the prologue
// from the extras, a career continued from a loaded card, and the lightning
// browser's video of the highlighted challenge.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "Source/Common/absent/absent.h"
#include "support/engine_state.h"
#include "support/mode_routes.h"
#include "support/veltra_run.h"
#include "ui/host/uiglibrary.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream i(path);
  return std::string((std::istreambuf_iterator<char>(i)), std::istreambuf_iterator<char>());
}

// One run from boot in a child process, on a card of its own name (kept when
// `freshCard` is false); its exit code and log come back through a file.
std::string RunRoute(const char* tag, const PadRouteT& route, s64 frames, const char* card, bool freshCard,
                     void (*hook)(s64) = nullptr) {
  const std::string file = TestTempFolder("moderows") + "/" + tag + ".txt";
  std::remove(file.c_str());
  const std::string cardFile = TestTempFolder("moderows") + "/" + card + ".img";
  if (freshCard) std::remove(cardFile.c_str());
  TestInChild([&] {
    AbsentResetAll();
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = frames;
    o.cardA = cardFile;
    o.frameHook = hook;
    int rc = -1;
    const std::string log = TestRunVeltra(o, route.Text(), &rc);
    std::ofstream(file) << rc << "\n" << log;
    return true;
  });
  return ReadFile(file);
}

// The log's lines that start with `prefix`, in order.
std::string LinesFrom(const std::string& log, const std::string& prefix) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) out += line + "\n";
  return out;
}

// The career test words' report: the date and schedule, series, pit crew,
// crew stars, money.
std::string Report(const std::string& log) {
  std::string out;
  for (const char* p : {"career: year ", "career: series ", "career: pit crew ", "career: crew ", "career: balance "}) {
    std::istringstream in(LinesFrom(log, p));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("career: crew star", 0) != 0) out += line + "\n";
  }
  return out;
}

// Extras is the main menu's last row (8); the prologue the extras' sixth.
TEST(ModeRowsByPad, ThePrologueStartsFromTheExtrasAndLoadsItsRace) {
  PadRouteT r = SeasonBootRoute();
  r.PressN("down", 8, 10).Press("a", 20).PressN("down", 5, 10).Press("a", 20);
  const std::string log = RunRoute("prologue", r, 1000, "prologue", true);
  ASSERT_EQ(log.substr(0, 2), "0\n") << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace choose extras Prologue", "vui: trace prologue on pad 0",
                              "flow: start group 11 \"Prologue_Group\"",
                              "flow: start group 2 \"Race_Group\" at stage 27 \"RacePreGreen\""},
                             &missing))
      << missing << "\n"
      << log;
  // Started from the front end, not from the story mode: its way out is the
  // main menu's, never the career's.
  EXPECT_EQ(log.find("flow: start group 5 "), std::string::npos) << log;
}

// A new career by pad, a crew star bought and the state reported; the career
// left (its tables kept for the card) and saved. A fresh program loads that
// card, and Career offers to continue it: the continued career reports the
// same state and the same calendar, and no new career is set up over it.
TEST(ModeRowsByPad, ACareerLoadedFromTheCardIsContinuedByPad) {
  PadRouteT a = CareerRoute();
  a.Press("a", 30).Press("b", 20);  // the calendar, seen
  a.Line("test career crew 0").Wait(30).Line("test career report").Wait(30);
  a.Press("b", 30);  // off the hub: the career ends
  SeasonCardRoute(a, true);
  const std::string first = RunRoute("career_saved", a, a.Frame() + 60, "career", true);
  ASSERT_EQ(first.substr(0, 2), "0\n") << first;
  ASSERT_NE(first.find("career: crew star 0 bought"), std::string::npos) << first;
  ASSERT_NE(first.find("card: save"), std::string::npos) << first;

  PadRouteT b = SeasonBootRoute();
  SeasonCardRoute(b, false);
  // The main menu keeps the card's row focused: up to the first row, then Career.
  b.PressN("up", 8, 6).PressN("down", 2, 10).Press("a", 20).Press("a", 30);
  b.Press("a", 30).Press("b", 20).Line("test career report").Wait(30);
  const std::string second = RunRoute("career_loaded", b, b.Frame() + 60, "career", false);
  ASSERT_EQ(second.substr(0, 2), "0\n") << second;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(second,
                             {"card result", "vui: trace choose main Career", "vui: trace screen careerwhich",
                              "vui: trace choose careerwhich Continue Career", "vui: trace continue the career",
                              "vui: trace screen career", "vui: trace screen calendar"},
                             &missing))
      << missing << "\n"
      << second;
  EXPECT_EQ(Report(second), Report(first)) << second;
  EXPECT_NE(Report(first).find("career: crew 1 "), std::string::npos) << first;
  EXPECT_EQ(LinesFrom(second, "vui: trace calendar week"), LinesFrom(first, "vui: trace calendar week"));
  EXPECT_EQ(second.find("vui: trace new career"), std::string::npos);
}

// Frames of the run on which an interface video plays.
s64 g_videoFrames = 0;
void CountVideo(s64) {
  if (UIGFmvIsPlaying()) ++g_videoFrames;
}

// The browser plays the highlighted challenge's video (the sample's first
// challenge has item 0, the next item 2 of the video library), a page
// plays the next one, and leaving the browser stops it.
TEST(ModeRowsByPad, TheLightningBrowserPlaysTheHighlightedChallengesVideo) {
  PadRouteT r = ModeMenuRoute(3);
  const int browser = r.Frame();
  r.Wait(60).Press("right", 60).Press("b", 20);
  const int left = r.Frame();
  const std::string file = TestTempFolder("moderows") + "/video_frames.txt";
  std::remove(file.c_str());
  const std::string log = RunRoute("video", r, left + 60, "video", true, [](s64 frame) {
    if (frame == 1) g_videoFrames = 0;
    CountVideo(frame);
    std::ofstream(TestTempFolder("moderows") + "/video_frames.txt") << g_videoFrames << " " << int(UIGFmvIsPlaying());
  });
  ASSERT_EQ(log.substr(0, 2), "0\n") << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"vui: trace choose main Lightning", "vui: trace lightning video 0.0",
                              "vui: trace lightning video 0.2", "vui: trace lightning video stops",
                              "vui: trace screen main"},
                             &missing))
      << missing << "\n"
      << log;
  std::istringstream counts(ReadFile(file));
  s64 frames = -1;
  int playingAtEnd = -1;
  counts >> frames >> playingAtEnd;
  // It played for the browser's whole stay, and stopped with it.
  EXPECT_GT(frames, 100) << "browser from frame " << browser << " to " << left;
  EXPECT_EQ(playingAtEnd, 0);
}

}  // namespace
