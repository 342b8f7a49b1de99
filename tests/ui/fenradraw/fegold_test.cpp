// Golden pictures of the front end's screens, the front-end root movie as
// the disc carries it, driven by pad keys: the start screen, the main menu
// with each entry focused, the options hub, three saves listed, a
// two-button popup and the credits at a fixed line. Each picture is drawn on
// the reference rasterizer (against the file in golden/, rewritten only with
// VELTRA_REGEN_UI_GOLDEN=1; review the pictures) and on the GL back end
// (against the reference). The screens' handlers answer fixed data here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "build_paths.h"
#include "fenradraw_fixture.h"
#include "stage_gold.h"
#include "platform/gx.h"
#include "platform/gx_gl.h"
#include "platform/gx_gl/golden_fixture.h"
#include "platform/gx_ref.h"
#include "platform/mtx.h"
#include "support/engine_state.h"
#include "support/long_tests.h"
#include "texfile/texfile.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/ivox.h"
#include "ui/screens/msgracesetup.h"
#include "resfile/resfile.h"
#include "resfile/uilibraries.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {
// The career and lightning screens' fixed answers (careergold_fixture.cpp).
bool CareerGoldAnswer(u32 handler, u32 message, const FenraMessage& in, FenraMessage* out);
namespace {


std::string MovieSource(const std::string& name) {
  for (const auto& group : vuiproj::FrontEndGroups())
    for (const std::string& movie : group.second)
      if (movie.find("movie \"" + name + "\"") == 0) return movie;
  return "";
}

// Fixed answers of the plates and style tasks: the first of eight pages
// (cards unlocked on and off, locked for sale and not), three tasks of a rank
// (one done, one new).
void RewardAnswer(u32 handler, u32 message, const FenraMessage& in, FenraMessage* out) {
  const int a = in.GetIntField(0);
  if (handler == 39 && message == 3) {
    for (int v : {1, 8, 18, 27, 36, 45, 10, 19}) out->AddInt(v);
  } else if (handler == 39 && message == 4) {
    // image, unlocked, on, price
    const int rows[][5] = {{18, 218, 1, 1, 100}, {27, 227, 1, 0, 100}, {36, 36, 0, 1, 1500},
                           {45, 27, 0, 1, -1},   {10, 210, 1, 1, 100}, {19, 2, 0, 1, 2000}};
    for (const auto& r : rows)
      if (r[0] == a)
        for (int i = 1; i < 5; ++i) out->AddInt(r[i]);
  } else if (handler == 39 && message == 1) {
    out->AddInt(3);
    out->AddInt(48);
  } else if (handler == 49 && message == 2) {
    out->AddInt(550);
    out->AddInt(200);
  } else if (handler == 49 && message == 1) {
    out->AddInt(3);
  } else if (handler == 49 && message == 0) {
    const char* texts[] = {"Win a pole", "Open the garage", "Finish in the top 5"};
    out->AddStringCopy(a == 0 ? "Qualify" : a == 1 ? "Interface" : "Quick Race");
    out->AddStringCopy(a >= 0 && a < 3 ? texts[a] : "");
    out->AddInt(a == 2 ? 100 : 50);
    out->AddBool(a < 2 ? 1 : 0);
    out->AddBool(a == 1 ? 1 : 0);
  }
}

// Fixed answers of the race set-up screens: two tracks (the second's race a
// night race, focused), five drivers with the first car held by another
// player, a set-up whose meters come from the meter rule, and settings.
void SetupAnswer(u32 handler, u32 message, const FenraMessage& in, FenraMessage* out) {
  const int a = in.GetIntField(0), b = in.GetIntField(1);
  if (handler == 7 && message == 0) {
    out->AddInt(2);
    out->AddInt(1);
    out->AddInt(0);
  } else if (handler == 7 && message == 4) {
    out->AddStringCopy(a == 0 ? "Oval Park" : "Capital");
    out->AddInt(a);
    out->AddInt(1);
    out->AddInt(0);
  } else if (handler == 7 && message == 5) {
    out->AddInt(1);
    out->AddInt(0);
  } else if (handler == 7 && message == 6) {
    out->AddStringCopy(a == 0 ? "Oval Run" : "Capital Nights");
    out->AddInt(a == 0 ? 3 : 5);
    out->AddInt(0);
  } else if (handler == 7 && message == 7) {
    const bool night = b == 5;
    for (const char* t : {night ? "Capital Superspeedway" : "Oval Park Speedway", "Saltmere, JQ", "Oval",
                          night ? "2.5 Mile " : "0.6 Mile ", "31 degrees"})
      out->AddStringCopy(t);
    out->AddInt(0);
    for (const char* t : {"90000 seats", "47.913 sec", "$hack$", night ? "50 LAPS" : "75 LAPS",
                          night ? "Nighttime" : "Daytime"})
      out->AddStringCopy(t);
  } else if (handler == 8 && message == 8) {
    out->AddInt(5);
    out->AddInt(1);
  } else if (handler == 8 && message == 5) {
    const char* names[] = {"Tamsin Orlay", "Corvin Hallowick", "Ilsa Pennock", "Bram Ostler", "Wenna Quell"};
    out->AddStringCopy(b >= 0 && b < 5 ? names[b] : " ");
    out->AddInt(100 + b);
    out->AddInt(0);
    out->AddInt(b == 0 ? 2 : 0);
    char number[8];
    std::snprintf(number, sizeof number, "%d", 11 * (b + 1));
    out->AddStringCopy(number);
  } else if (handler == 8 && message == 13) {
    out->AddInt(1);
  } else if (handler == 8 && message == 6) {
    // Driver 100 + row, two paints, model = row.
    out->AddInt(100 + b);
    out->AddInt(0);
    out->AddInt(0);
    out->AddInt(2);
    out->AddInt(0);
    out->AddInt(b);
  } else if (handler == 8 && message == 7) {
    // The second paint of every car is locked.
    const int scheme = in.GetIntField(2);
    out->AddInt(scheme == 1 ? 1 : 0);
    out->AddStringCopy(scheme == 1 ? "2 Night Tour" : "1 Primary");
    out->AddStringCopy(scheme == 1 ? "Night Tour" : "Primary");
    out->AddInt(700 + scheme);
  } else if (handler == 8 && message == 9) {
    out->AddInt(0);
    out->AddInt(0);
  } else if (handler == 12 && message == 1) {
    out->AddInt(3);
  } else if (handler == 12 && message == 0) {
    const char* names[] = {"Tamsin Orlay", "Corvin Hallowick", "Ilsa Pennock"};
    out->AddInt(a + 1);
    out->AddStringCopy(a >= 0 && a < 3 ? names[a] : "");
    out->AddInt(150 - 25 * a);
    out->AddInt(-25 * a);
  } else if (handler == 12 && message == 2) {
    out->AddInt(-1);
    out->AddStringCopy("");
  } else if (handler == 29 && message == 0) {
    out->AddInt(a == 0 ? 2 : a == 2 ? 1 : 0);
  } else if (handler == 29 && message == 1) {
    // Passing (points; level 2 locked) and a played time attack.
    const bool time = a == 2;
    for (const char* t : {time ? "One lap" : "Pass them", "against the clock", " "}) out->AddStringCopy(t);
    out->AddInt(b == 0 ? 1 : 0);
    out->AddInt(time ? 1 : 0);
    out->AddStringCopy(time ? "27.500" : "No Points");
    out->AddInt(time ? 2 : 0);
    out->AddStringCopy(time ? "Capital Road Course" : "Oval Park Speedway");
    out->AddStringCopy(time ? "Ferrowby" : "Saltmere");
    out->AddInt(0);
  } else if (handler == 38 && (message == 0 || message == 1)) {
    // The night race's picture (the third track's night one) and its logo.
    out->AddInt(message == 0 ? (a == 5 ? 41 : 0) : (a == 5 ? 2 : 0));
  } else if (handler == 16 && message == 3) {
    out->AddInt(15);
    for (f32 v : {73.0f, 45.0f, 50.0f, 50.0f, 0.0f}) out->AddFloat(v);
    out->AddInt(0);
  } else if (handler == 16 && message == 4) {
    for (int g : {220, 160, 120, 100, 310}) out->AddInt(g);
  } else if (handler == 16 && (message == 6 || message == 7)) {
    // The player's set-up (6) and a softer track default (7).
    const bool track = message == 7;
    DefaultCarSetupT d{};
    const f32 g[5] = {2.2f, 1.6f, 1.2f, 1.0f, 3.1f};
    for (int i = 0; i < 5; ++i) d.afGearRatios[i] = g[i];
    d.fTirePressure = track ? 35.0f : 15.0f, d.fFrontAero = 73.0f, d.iRearAero = track ? 60 : 45,
    d.iFrontSpringPct = track ? 30 : 50, d.iRearSpringPct = 50;
    f32 m[5];
    MsgCarSetupMeters(d, m);
    for (f32 v : m) out->AddFloat(v);
  } else if (handler == 14 && message == 0) {
    out->AddInt(a == 0 ? 100 : 1);
  } else if (handler == 15 && message == 0) {
    out->AddInt(a == 3 ? 0 : 1);
  } else if (handler == 22 && message == 2) {
    for (int v : {100, 0, 80, 100, 80, 1, 70}) out->AddInt(v);
  } else if (handler == 28 && message == 10) {
    out->AddInt(1);
  } else if (handler == 28 && message == 3) {
    out->AddInt(0);
    out->AddInt(2);
    out->AddStringCopy("Garage Tapes");
  } else if (handler == 28 && message == 4) {
    out->AddStringCopy(b == 0 ? "Redline Morning" : "Pit Lane Blues");
    out->AddStringCopy(b == 0 ? "On" : "Off");
  } else if (handler == 23 && message == 1) {
    out->AddInt(1);
  } else {
    RewardAnswer(handler, message, in, out);
  }
}

// Fixed answers of the screens' handlers: the start screen's texts, a demo
// that is never due, three saves, and numbered credit lines.
void Answer(u32 id, const FenraMessage& in, FenraMessage* out) {
  const u32 handler = id >> 16, message = id & 0xFFFF;
  if (!out) return;
  if (CareerGoldAnswer(handler, message, in, out)) return;
  if (handler == 66 && message == 0) {
    out->AddStringCopy("Press START");
    out->AddStringCopy("Sample data. Not for sale.");
  } else if (handler == 65 && message == 3) {
    out->AddInt(0);
  } else if (handler == 301 && message == 1) {
    out->AddInt(3);
    out->AddInt(1);
  } else if (handler == 301 && message == 4) {
    const int i = in.GetIntField(0);
    const char* names[] = {"Random Driver", "Mara Quill", "Ted Orwin"};
    out->AddStringCopy(i >= 0 && i < 3 ? names[i] : " ");
    out->AddInt(0);
    out->AddInt(0);
    out->AddInt(0);
    out->AddStringCopy("12/16/2026");
    char time[16];
    std::snprintf(time, sizeof time, "2%d:0%d", i, i);
    out->AddStringCopy(time);
  } else if (handler == 301 && message == 10) {
    out->AddBool(1);
    out->AddInt(0);
  } else if (handler == 58 && message == 3) {
    static int line = 0;
    char text[32];
    std::snprintf(text, sizeof text, "Credit line %d", ++line);
    out->AddStringCopy(text);
    out->AddInt(0);
  } else if (handler == 58 && message == 0) {
    out->AddInt(0);
  } else {
    SetupAnswer(handler, message, in, out);
  }
}

class FrontEndGold : public StageGold {
 protected:
  void SetUp() override {
    itf.m_uMaxSwappables = 8;
    itf.m_uMaxLibraries = 17;
    StageGold::SetUp();
    for (const auto& [id, file] : {std::pair<u16, const char*>{2, "TRCKLOGO.DAT"}, {4, "TRCKPICT.DAT"}, {11, "UI_CARS.DAT"}})
      PutArt(id, file);
    itf.onMessage = Answer;
    Project({MovieSource(FirstMovie())});
    fenra->LoadAnimation(FirstMovie(), "_level0");
    Run(3);
  }
  virtual const char* FirstMovie() const { return "screens/temp/loader"; }

  // Pictures fade in over their first 8 drawn frames: drawn past that, the
  // reference and GL pictures show them whole.
  // (drawn on the recorder: the frames only count).
  void Settle() {
    for (int i = 0; i < 9; ++i) Draw(&Rec());
    plat::gx::SetBackend(nullptr);
    Rec().ClearJournal();
  }

  // A picture library as the sample disc has it.
  void PutArt(u16 id, const char* file) {
    for (const resfile::UiLibrary& lib : resfile::UiLibraries()) {
      if (std::string(lib.File) != file) continue;
      std::vector<u8> image;
      std::string error;
      ASSERT_TRUE(resfile::BuildUiLibrary(lib, 1, &image, &error)) << error;
      ASSERT_TRUE(resfile::WriteFile(TestTempFolder("fenradraw") + "/" + file, image));
      fenra->SetLibrary(id, file, FENRA_LIBTYPE_PREOPEN);
      return;
    }
    FAIL() << file;
  }

  // The menu with the focus on each row from `from` to `to` (rows before
  // are stepped over undrawn); the bar shows on the focused row only.
  void MenuRows(int from, int to);
};

// The focus bar's colour and its rows: 96 + row x 36 stage units down;
// picture x of a stage x.
constexpr const char* kBar = "48 96 192";
u32 BarY(int row) { return u32(96 + row * 36 + 17); }
u32 X(int stageX) { return u32(stageX - 107); }

void FrontEndGold::MenuRows(int from, int to) {
  // Up to the top first: the focus stays where it was.
  for (int i = 0; i < 9; ++i) Tap(IvoxInputType_Up);
  for (int row = 0; row <= to; ++row) {
    if (row > 0) Tap(IvoxInputType_Down);
    if (row < from) continue;
    const Pixels p = Golden("fe_main_" + std::to_string(row));
    for (int other = 0; other < 9; ++other)
      EXPECT_EQ(Rgb(p, X(360), BarY(other)) == kBar, other == row) << "row " << row << ", bar at " << other;
  }
}

TEST_F(FrontEndGold, StartScreenThenTheMainMenusFirstAndLastEntryFocused) {
  const Pixels start = Golden("fe_start");
  EXPECT_NE(Rgb(start, X(360), BarY(0)), kBar);  // no menu yet
  Tap(IvoxInputType_PadStart);
  MenuRows(0, 0);
  MenuRows(8, 8);
}

// Each picture takes seconds under the sanitizers: the rows between are long.
TEST_F(FrontEndGold, TheMainMenuWithEachMiddleEntryFocused) {
  VELTRA_LONG_TEST();
  Tap(IvoxInputType_PadStart);
  MenuRows(1, 7);
}

TEST_F(FrontEndGold, OptionsHub) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 6; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);
  const Pixels p = Golden("fe_options");
  EXPECT_EQ(Rgb(p, X(360), BarY(0)), kBar);
}

TEST_F(FrontEndGold, ThreeSavesListed) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 7; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Memory Card
  Tap(IvoxInputType_PadA);  // Save: the card's steps, then the list
  Run(30);
  const Pixels p = Golden("fe_saves");
  // Three rows of text, the fourth row empty.
  auto inked = [&](int row) {
    int n = 0;
    for (u32 y = 98 + 36 * u32(row); y < 98 + 36 * u32(row) + 30; ++y)
      for (u32 x = X(180); x < X(580); ++x) {
        const u8* c = &p[(size_t(y) * kW + x) * 4];
        n += c[0] > 200 && c[1] > 200 && c[2] > 200;
      }
    return n;
  };
  EXPECT_GT(inked(1), 0);
  EXPECT_GT(inked(2), 0);
  EXPECT_EQ(inked(3), 0);
}

TEST_F(FrontEndGold, ATwoButtonPopup) {
  Tap(IvoxInputType_PadStart);
  IvoxCallFunction("_global.ListenerShow", nullptr, nullptr, 4, "Autosave",
                   "Do you want to autosave to the Memory Card in Slot A?", "|Yes|No", "1");
  Run(1);
  const Pixels p = Golden("fe_popup");
  EXPECT_EQ(Rgb(p, X(200), 320), kBar);  // the focus on the first button
}

TEST_F(FrontEndGold, CreditsAtAFixedLine) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 8; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Extras
  Tap(IvoxInputType_PadA);  // Credits
  // A line every 660 ms: four lines in.
  Run(85);
  Golden("fe_credits");
}

// Quick race: series, difficulty and length taken as focused, then the
// track list with the focused track's night race.
TEST_F(FrontEndGold, TrackSelectWithANightRace) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 4; ++i) Tap(IvoxInputType_PadA);
  Settle();
  const Pixels p = Golden("fe_track_night");
  EXPECT_EQ(Rgb(p, X(360), BarY(1)), kBar);
}

TEST_F(FrontEndGold, DriverSelectWithAHeldCarThenTheDefaultMeters) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 7; ++i) Tap(IvoxInputType_PadA);  // ... track, its event, one player
  Settle();
  const Pixels drivers = Golden("fe_drivers_held");
  EXPECT_EQ(Rgb(drivers, X(560), BarY(1)), kBar);  // the default row, past the held car
  // The second paint is locked: shown with its lock, A takes nothing.
  Tap(IvoxInputType_Right);
  const Pixels locked = Golden("fe_drivers_locked");
  Tap(IvoxInputType_PadA);
  const Pixels after = Golden("fe_drivers_locked");
  size_t differ = 0;
  for (size_t i = 0; i < after.size(); i += 4) differ += after[i] != locked[i] || after[i + 1] != locked[i + 1];
  EXPECT_EQ(differ, 0u) << "a locked paint cannot be driven";
  Tap(IvoxInputType_Left);
  Tap(IvoxInputType_PadA);
  Golden("fe_setup_meters");
}

// The season's standings and the speed zone's levels, from the main menu.
TEST_F(FrontEndGold, SeasonStandingsAndSpeedZoneLevels) {
  Tap(IvoxInputType_PadStart);
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Season
  Tap(IvoxInputType_PadA);  // Standings
  Golden("fe_standings");
  Tap(IvoxInputType(304));
  Tap(IvoxInputType(304));
  for (int i = 0; i < 3; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Speed Zone
  Tap(IvoxInputType_PadA);  // the first type
  Golden("fe_speedzone_levels");
}

// The career's hub, its calendar, phone and revenue, and the lightning
// browser with a briefing, from the main menu.
TEST_F(FrontEndGold, CareerPagesAndTheLightningBrowser) {
  Tap(IvoxInputType_PadStart);
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Career
  Golden("fe_career");
  Tap(IvoxInputType_PadA);  // Calendar
  Golden("fe_career_calendar");
  Tap(IvoxInputType(304));
  for (int i = 0; i < 3; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Phone
  Golden("fe_career_phone");
  Tap(IvoxInputType(304));
  for (int i = 0; i < 4; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Revenue
  Golden("fe_career_revenue");
  Tap(IvoxInputType(304));
  Tap(IvoxInputType(304));
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Lightning
  Golden("fe_lightning");
  Tap(IvoxInputType_PadA);  // the highlighted challenge's briefing
  Golden("fe_lightning_briefing");
}

// The settings movie a race's pause menu loads shows the same five screens
// as the front end's options.
class SettingsMovieGold : public FrontEndGold {
 protected:
  const char* FirstMovie() const override { return "screens/temp/settings"; }
};

TEST_F(SettingsMovieGold, ShowsTheFrontEndsFiveSettingsScreens) {  const char* names[] = {"display", "controller", "audio", "music", "assists"};
  for (int row = 0; row < 5; ++row) {
    for (int i = 0; i < 5; ++i) Tap(IvoxInputType_Up);
    for (int i = 0; i < row; ++i) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
    Golden(std::string("fe_settings_") + names[row]);
    Tap(IvoxInputType(304));
  }
}

// Each settings screen from the options hub.
TEST_F(FrontEndGold, SettingsScreens) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 6; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);
  const char* names[] = {"display", "controller", "audio", "music", "assists"};
  for (int row = 0; row < 5; ++row) {
    for (int i = 0; i < 9; ++i) Tap(IvoxInputType_Up);
    for (int i = 0; i < row; ++i) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
    Golden(std::string("fe_settings_") + names[row]);
    Tap(IvoxInputType(304));  // the pad's B as the remap table hands it to movies
  }
}

// Extras: the reward cards' first page, then a rank's style tasks.
TEST_F(FrontEndGold, RewardPlatesAndStyleTasks) {
  Tap(IvoxInputType_PadStart);
  for (int i = 0; i < 8; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Extras
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Reward Cards
  const Pixels plates = Golden("fe_plates");
  EXPECT_EQ(Rgb(plates, X(360), BarY(0)), kBar);
  Tap(IvoxInputType(304));
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);  // Style Tasks
  Tap(IvoxInputType_PadA);  // Rank 1
  Golden("fe_style_tasks");
}

}  // namespace
}  // namespace fenradraw
