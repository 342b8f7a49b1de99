// Golden pictures of the in-game menus as the in-game root shows them: the
// pause menu, pit options stepped by pad, the race statistics and the winner
// banner. The handlers answer fixed data here, and every request is kept so
// the tests can see what the menus asked. Pictures are drawn on the
// reference rasterizer (against golden/, rewritten only with
// VELTRA_REGEN_UI_GOLDEN=1) and on the GL back end (against the reference).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_gold.h"
#include "ui/host/fenramessage.h"
#include "ui/runtime/ivox.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {
namespace {

std::vector<std::string> g_requests;

// What the screens answer: a pit stop with the pause stage's three half
// cans, a three-car result and the winner of the race.
void Answer(u32 id, const FenraMessage& in, FenraMessage* out) {
  const u32 handler = id >> 16, message = id & 0xFFFF;
  std::string line = std::to_string(handler) + "/" + std::to_string(message);
  for (u32 i = 0; i < in.GetNumFields(); ++i) line += " " + std::to_string(in.GetIntField(i));
  g_requests.push_back(line);
  if (!out) return;
  const auto texts = [&](std::initializer_list<const char*> list) {
    for (const char* t : list) out->AddStringCopy(t);
  };
  if (handler == 34 && message == 0) {
    out->AddBool(0);
    for (int v : {3, 16, 15}) out->AddInt(v);
  } else if (handler == 34 && message == 1) {
    for (int v : {0, 3, 8, 5, 0}) out->AddInt(v);
  } else if (handler == 34 && message == 2) {
    static const char* kTyres[] = {"All 4", "Left", "Right", "None"};
    const int t = in.GetIntField(1), f = in.GetIntField(2);
    out->AddStringCopy(t >= 0 && t < 4 ? kTyres[t] : "?");
    out->AddStringCopy(f == 0 ? "No Fuel" : f == 3 ? "Full Tank" : f == 2 ? "1.0 Can" : "0.5 Cans");
    texts({"0.0 Turns", "20 PSI", in.GetIntField(6) ? "Yes" : "No", "13.250"});
  } else if (handler == 32 && message == 0) {
    out->AddInt(0);
  } else if (handler == 32 && message == 3) {
    out->AddInt(3);
  } else if (handler == 32 && message == 5) {
    static const char* kRows[3][5] = {{"T. Orlay", "1st", "3rd", "100", "40"},
                                      {"C. Hallowick", "2nd", "1st", "100", "30"},
                                      {"B. Ostler", "3rd", "2nd", "99", "0"}};
    const int r = in.GetIntField(0);
    for (const char* t : kRows[r >= 0 && r < 3 ? r : 0]) out->AddStringCopy(t);
  } else if (handler == 32 && message == 7) {
    out->AddInt(7);
    out->AddInt(150000);
    texts({"4 for 25 laps", "12", "1.750", "1:00:00.500", "145.20 MPH", "Harvest 300"});
  } else if (handler == 48 && message == 0) {
    out->AddInt(1);
    out->AddInt(3);
  } else if (handler == 48 && message == 1) {
    static const char* kCars[3][2] = {{"T. Orlay", "Leader"}, {"C. Hallowick", "-0.412"}, {"B. Ostler", "-1 Lap"}};
    const int r = in.GetIntField(0);
    out->AddInt(r + 10);
    out->AddInt(0);
    for (const char* t : kCars[r >= 0 && r < 3 ? r : 0]) out->AddStringCopy(t);
  } else if (handler == 51 && message == 0) {
    out->AddInt(2);
  } else if (handler == 51 && message == 2) {
    static const char* kLaps[2][4] = {{"Ridgeback Speedway", "T. Orlay", "17.412", "03/14/2004"},
                                      {"Oval Park Speedway", "C. Hallowick", "15.906", "06/02/2004"}};
    const int r = in.GetIntField(0);
    for (const char* t : kLaps[r == 1 ? 1 : 0]) out->AddStringCopy(t);
    out->AddInt(r == 1 ? 1 : 0);
  } else if (handler == 55 && message == 0) {
    for (int v : {2, 5, 3}) out->AddInt(v);
  } else if (handler == 55 && message == 2) {
    const int r = in.GetIntField(0);
    out->AddStringCopy(r == 1 ? "Ridgeback Speedway" : "Oval Park Speedway");
    out->AddInt(r == 1 ? 2 : 3);
    out->AddStringCopy(r == 1 ? "C. Hallowick" : "T. Orlay");
  } else if (handler == 71 && message == 4) {
    out->AddInt(10);
  } else if (handler == 71 && message == 1) {
    out->AddStringCopy("Two segments. The top ten restart in reverse order. ");
  } else if (handler == 71 && message == 5) {
    // Nine of the field's 25 cars, then the player, 14th, in the last row.
    static const char* kNames[9] = {"T. Orlay",  "C. Hallowick", "I. Pennock", "B. Ostler", "W. Quell",
                                    "H. Larkspur", "A. Ashgrove", "F. Marrow",  "D. Keel"};
    const int r = in.GetIntField(0);
    const bool player = r == 9;
    out->AddInt(player ? 4321 : 100 + r);
    out->AddStringCopy(player ? "P. Racer" : r >= 0 && r < 9 ? kNames[r] : "");
    out->AddInt(player ? 13 : r);
    out->AddInt(0);
    out->AddBool(player ? 1 : 0);
  } else if (handler == 29 && message == 4) {
    // A loaded time-attack challenge with one end condition, padded to three.
    texts({"Time Attack"});
    out->AddInt(2);
    out->AddInt(9);
    texts({"Capital Road Course", "One lap against the clock.", "Every tenth counts.", " ", "28.000", "32.000",
           "40.000", "Taking damage", " ", " "});
    out->AddBool(0);
  } else if (handler == 24 && message == 0) {
    out->AddInt(2);
    texts({"Time Attack - Level 2", "31.250"});
    out->AddInt(0);
    out->AddInt(200);
    out->AddBool(0);
  } else if (handler == 24 && message == 3) {
    texts({"32.104", "31.877", "31.502", "31.250", "31.411"});
  } else if (handler == 201 && message == 0) {
    texts({"Draft Master", "Finish in the top five", "Lead a lap", "Draft for ten seconds", "", ""});
    out->AddInt(3);
  } else if (handler == 37 && message == 0) {
    out->AddInt(3);
    texts({"Finish in the top five", "Lead a lap", "Draft for ten seconds", "", ""});
    for (int v : {2, 2, 1, 0, 0}) out->AddInt(v);
  } else if (handler == 37 && message == 3) {
    out->AddBool(0);
    out->AddInt(0);
    out->AddInt(2);
  } else if (handler == 4 && message == 7) {
    for (int v : {1, 0, 0, 0, 0}) out->AddInt(v);
  } else if (handler == 4 && message == 29) {
    out->AddBool(0);
  } else if (handler == 61 && message == 0) {
    out->AddInt(5);
    out->AddInt(0);
    texts({"Harvest 300", "Ridgeback Speedway"});
  }
}

// The HUD movie, whose pit hints open the menus' pit popups.
std::string HudMovie() {
  for (const auto& group : vuiproj::InGameGroups())
    for (const std::string& movie : group.second)
      if (movie.find("movie \"screens/ig/gauges\"") == 0) return movie;
  return "";
}

// A challenge's root as far as the menus see it: the game-flow message its
// press-start screen sends.
std::string ChallengeRoot(const std::string& name, int flow) {
  return "movie \"screens/test/" + name + "root\"\nms 33\nframe {\n  actions { " +
         vuiproj::Js("_global.igChallenge = " + std::to_string(flow) + ";\nstop();\n") + " }\n}\n";
}

class InGameGold : public StageGold {
 protected:
  void SetUp() override {
    StageGold::SetUp();
    g_requests.clear();
    itf.onMessage = Answer;
    Project({vuiproj::InGameMenus(), HudMovie(), ChallengeRoot("light", 22), ChallengeRoot("sz", 23)});
    fenra->LoadAnimation("screens/ig/menus", "_level0");
    Run(3);
  }
  void Show(const char* name) {
    IvoxCallFunction("_global.IGMenuShow", nullptr, nullptr, 2, name, "0");
    Run(2);
  }
  std::string Shown() {
    char name[64] = "";
    IvoxCallFunctionSized("_global.IGMenuName", name, sizeof name, nullptr, 0);
    return name;
  }
  bool Asked(const std::string& request) const {
    for (const std::string& r : g_requests)
      if (r == request) return true;
    return false;
  }
};

// The focus bar's colour and the picture row of a menu row.
constexpr const char* kBar = "48 96 192";
u32 BarY(int row) { return u32(112 + row * 32 + 15); }
constexpr u32 kBarX = 300 - 107;

TEST_F(InGameGold, NothingShowsUntilAMenuIsAsked) {
  const Pixels p = Draw(ref_.get());
  plat::gx::SetBackend(nullptr);
  for (int row = 0; row < 9; ++row) EXPECT_NE(Rgb(p, kBarX, BarY(row)), kBar) << row;
  EXPECT_EQ(Shown(), "");
}

TEST_F(InGameGold, PauseMenuThenPitOptionsSteppedByPad) {
  Show("pause");
  Tap(IvoxInputType_Down);
  const Pixels pause = Golden("ig_pause");
  EXPECT_EQ(Rgb(pause, kBarX, BarY(1)), kBar);
  EXPECT_NE(Rgb(pause, kBarX, BarY(0)), kBar);
  // "Pit Options": the defaults, then tyres stepped to "Left" and repair on.
  Tap(IvoxInputType_PadA);
  EXPECT_EQ(Shown(), "pitoptions");
  EXPECT_TRUE(Asked("34/1 0"));
  EXPECT_TRUE(Asked("34/2 0 0 3 3 8 5 0"));
  Tap(IvoxInputType_Right);
  for (int i = 0; i < 4; ++i) Tap(IvoxInputType_Down);
  Tap(IvoxInputType_Right);
  EXPECT_TRUE(Asked("34/2 0 1 3 3 8 5 1"));
  const Pixels pit = Golden("ig_pit_options");
  EXPECT_EQ(Rgb(pit, kBarX, BarY(4)), kBar);
  // In the pause stage A keeps the options and goes back to the pause menu.
  Tap(IvoxInputType_PadA);
  EXPECT_EQ(Shown(), "pause");
  EXPECT_FALSE(Asked("34/3 0"));
  // B (304 once the pad's buttons are remapped) resumes the race through the game flow.
  Tap(IvoxInputType_PadX);
  EXPECT_EQ(Shown(), "");
  EXPECT_TRUE(Asked("0/3"));
}

// "Settings" hands the keys to the settings screens: B meanwhile neither
// resumes nor closes anything; their close brings the pause menu back only a
// beat later, so the B that closed them cannot also resume the race.
TEST_F(InGameGold, SettingsRowHoldsTheKeysUntilTheSettingsClose) {
  Show("pause");
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_Down);
  Tap(IvoxInputType_PadA);
  EXPECT_EQ(Shown(), "settings");
  Tap(IvoxInputType_PadX);
  Tap(IvoxInputType_PadA);
  EXPECT_EQ(Shown(), "settings");
  EXPECT_FALSE(Asked("0/3"));
  IvoxCallFunction("_global.SettingsClosed", nullptr, nullptr, 0);
  EXPECT_EQ(Shown(), "settings");
  Run(3);
  EXPECT_EQ(Shown(), "pause");
  EXPECT_FALSE(Asked("0/3"));
}

TEST_F(InGameGold, RaceStatisticsThenTheWinnerBanner) {
  Show("stats");
  EXPECT_TRUE(Asked("32/0"));
  EXPECT_TRUE(Asked("32/5 2 0 5 1")) << testing::PrintToString(g_requests);
  Golden("ig_race_stats");
  Tap(IvoxInputType_PadA);
  EXPECT_EQ(Shown(), "postrace");
  EXPECT_TRUE(Asked("32/1")) << "leaving the table releases its cursor";
  IvoxCallFunction("_global.ShowWinnerBanner", nullptr, nullptr, 0);
  Run(2);
  EXPECT_EQ(Shown(), "winner");
  Golden("ig_winner");
}

// Between an all-star race's segments the race shows the running order: ten
// cars two to a row, the player 14th in the tenth place's stead as "You";
// the race takes it down again.
TEST_F(InGameGold, AllStarRunningOrderBetweenSegments) {
  IvoxCallFunction("_global.AdvanceToAllStarResults", nullptr, nullptr, 0);
  Run(2);
  EXPECT_EQ(Shown(), "allstarres");
  EXPECT_TRUE(Asked("71/2")) << "the top-ten flag is set before the rows are read";
  for (const char* row : {"71/5 0", "71/5 9"}) EXPECT_TRUE(Asked(row)) << row;
  EXPECT_FALSE(Asked("71/5 10")) << testing::PrintToString(g_requests);
  Golden("ig_allstar_order");
  IvoxCallFunction("_global.AdvanceFromAllStarResults", nullptr, nullptr, 0);
  Run(2);
  EXPECT_EQ(Shown(), "");
}

// A challenge's press-start screen (the speed zone's briefing with its end
// conditions, a lightning challenge's tasks), then each challenge's results.
TEST_F(InGameGold, ChallengePressStartAndResults) {
  fenra->LoadAnimation("screens/test/lightroot", "_level2");
  Run(2);
  Show("pressstart");
  EXPECT_EQ(Shown(), "pressstart");
  EXPECT_TRUE(Asked("201/0")) << testing::PrintToString(g_requests);
  Golden("ig_lightning_pressstart");
  Show("lightres");
  EXPECT_TRUE(Asked("37/0"));
  EXPECT_TRUE(Asked("37/3"));
  Golden("ig_lightning_results");
  // The speed-zone root says which challenge its press-start screen starts.
  fenra->LoadAnimation("screens/test/szroot", "_level2");
  Run(2);
  Show("pressstart");
  EXPECT_TRUE(Asked("29/4")) << testing::PrintToString(g_requests);
  Golden("ig_speedzone_pressstart");
  Show("szres");
  EXPECT_TRUE(Asked("24/0"));
  EXPECT_TRUE(Asked("24/3"));
  Golden("ig_speedzone_results");
}

// The post-race menu's Leaderboard, Best Laps and Pole Awards, each opened
// by pad and left with B; leaving a table releases its cursor.
TEST_F(InGameGold, PostRaceLeaderboardBestLapsAndPoleAwards) {
  Show("postrace");
  struct Step {
    int row;           // the post-race menu's row
    const char* menu;  // the screen it opens
    const char* golden;
    const char* asked;     // a request the screen makes
    const char* released;  // the request that releases its cursor ("" none)
  } steps[] = {{2, "leaderboard", "ig_leaderboard", "48/1 2", ""},
               {3, "bestlaps", "ig_best_laps", "51/2 1", "51/1"},
               {4, "poles", "ig_pole_awards", "55/2 1", "55/1"}};
  int at = 0;
  for (const Step& st : steps) {
    while (at < st.row) {
      Tap(IvoxInputType_Down);
      ++at;
    }
    Tap(IvoxInputType_PadA);
    EXPECT_EQ(Shown(), st.menu);
    EXPECT_TRUE(Asked(st.asked)) << st.menu << ": " << testing::PrintToString(g_requests);
    Golden(st.golden);
    Tap(IvoxInputType_PadX);
    EXPECT_EQ(Shown(), "postrace") << st.menu;
    if (*st.released) {
      EXPECT_TRUE(Asked(st.released)) << st.menu;
    }
    at = 0;
  }
}

// The HUD's pit popups belong to the player the hint names: player 2's
// "Pit This Lap?" answers for player 2's car, player 1's for player 1's.
TEST_F(InGameGold, PitPopupsAnswerForThePlayerTheHintNames) {
  ASSERT_FALSE(HudMovie().empty());
  fenra->LoadAnimation("screens/ig/gauges", "_level4");
  Run(3);
  struct Case {
    const char* player;
    bool yes;
    const char* answer;
  } cases[] = {{"1", true, "19/0 1 1"}, {"0", false, "19/0 0 0"}, {"3", true, "19/0 3 1"}};
  for (const Case& c : cases) {
    IvoxCallFunction("Broadcast", nullptr, "_global.Hint.Gauges.ShowPitNowPopUp", 2, c.player, "1");
    Run(2);
    EXPECT_EQ(Shown(), "pitnow") << c.player;
    if (!c.yes) Tap(IvoxInputType_Down);
    Tap(IvoxInputType_PadA);
    EXPECT_TRUE(Asked(c.answer)) << c.player << ": " << testing::PrintToString(g_requests);
    EXPECT_EQ(Shown(), "") << c.player;
  }
  // The pit options of player 2 ask for player 2's stop.
  IvoxCallFunction("Broadcast", nullptr, "_global.Hint.Gauges.ShowPitOptions", 2, "1", "1");
  Run(2);
  EXPECT_EQ(Shown(), "pitoptions");
  EXPECT_TRUE(Asked("34/1 1"));
}

// The HUD shows only while the game switches it on and no menu covers the
// race; a pit popup while driving is a small panel beside the gauges.
TEST_F(InGameGold, MenusCoverTheHudAndThePitPopupWhileDrivingLeavesItInView) {
  ASSERT_FALSE(HudMovie().empty());
  fenra->LoadAnimation("screens/ig/gauges", "_level4");
  Run(3);
  const auto hint = [&](const char* name, const char* a, const char* b = nullptr, const char* c = nullptr) {
    const std::string path = std::string("_global.Hint.Gauges.") + name;
    IvoxCallFunction("Broadcast", nullptr, path.c_str(), b ? (c ? 3 : 2) : 1, a, b, c);
    Run(2);
  };
  // A corner of the gauge panel outside every menu's panel.
  const auto corner = [&] { return Rgb(Draw(ref_.get()), 30, 400); };
  hint("GaugesVisibility", "0", "1", "0");
  const std::string bare = corner();  // the game has not switched the HUD on: nothing
  hint("SwitchViewport", "1");
  const std::string gauges = corner();
  EXPECT_NE(gauges, bare);
  Show("pause");
  EXPECT_EQ(corner(), bare) << "the pause menu covers the HUD";
  Tap(IvoxInputType_PadX);  // B resumes the race
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(corner(), gauges);
  hint("ShowPitOptions", "0", "1");
  EXPECT_EQ(Shown(), "pitoptions");
  const Pixels side = Golden("ig_pit_options_driving");
  EXPECT_EQ(Rgb(side, 30, 400), gauges) << "the gauges stay in view";
  EXPECT_NE(Rgb(side, kBarX, BarY(0)), kBar) << "no full-size panel over the race";
  IvoxCallFunction("_global.IGMenuHide", nullptr, nullptr, 0);
  hint("SwitchViewport", "0");
  EXPECT_EQ(corner(), bare);
  plat::gx::SetBackend(nullptr);
}

}  // namespace
}  // namespace fenradraw
