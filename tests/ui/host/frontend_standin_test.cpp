// The front-end stand-in's race words fit only where the race and interface
// groups' transition tables allow the changes they make; elsewhere they wait.
#include <gtest/gtest.h>

#include "game/flow/gsflowstages.h"
#include "game/race/autodrive.h"
#include "ui/host/frontend_standin.h"

namespace {

TEST(FrontEndStandIn, RaceWordsAskOnlyForChangesTheTablesList) {
  struct Case {
    const char* word;
    int race, ui;
    int expected;  // -1: the word waits
  } cases[] = {
      // Pause: from the countdown, the race, the cautions and the all-star
      // restart, with the interface in game.
      {"pause", FS_RACE_RACEPREGREEN, FS_INTERFACE_IN_GAME, FS_RACE_PAUSE},
      {"pause", FS_RACE_RACE, FS_INTERFACE_IN_GAME, FS_RACE_PAUSE},
      {"pause", FS_RACE_QC_COOLDOWN, FS_INTERFACE_IN_GAME, FS_RACE_PAUSE},
      {"pause", FS_RACE_QC_FINISH, FS_INTERFACE_IN_GAME, FS_RACE_PAUSE},
      {"pause", FS_RACE_ALLSTAR_RESTART, FS_INTERFACE_IN_GAME, FS_RACE_PAUSE},
      // Not from the weekend screen, the intro, the menus, the replay, the
      // celebration or the victory lane, nor twice.
      {"pause", FS_RACE_RACEWEEKEND, FS_INTERFACE_RACEWEEKEND, -1},
      {"pause", FS_RACE_RACEINTRO, FS_INTERFACE_IN_GAME, -1},
      {"pause", FS_RACE_REPLAY, FS_INTERFACE_IN_GAME, -1},
      {"pause", FS_RACE_POSTRACEMENU, FS_INTERFACE_ENDRACE, -1},
      {"pause", FS_RACE_CELEBRATION, FS_INTERFACE_IN_GAME, -1},
      {"pause", FS_RACE_POSTRACE, FS_INTERFACE_IN_GAME, -1},
      {"pause", FS_RACE_VICTORYLANE, FS_INTERFACE_ENDRACE, -1},
      {"pause", FS_RACE_VICTORYLANE_POSTRACEMENU, FS_INTERFACE_ENDRACE, -1},
      {"pause", FS_RACE_PAUSE, FS_INTERFACE_PAUSE, -1},
      // The demo's interface has no pause.
      {"pause", FS_RACE_RACE, FS_INTERFACE_DEMO, -1},
      {"pause", FS_RACE_RACE, FS_INTERFACE_RACEWEEKEND, -1},
      // Resume only from the pause.
      {"resume", FS_RACE_PAUSE, FS_INTERFACE_PAUSE, FS_RACE_RESUME},
      {"resume", FS_RACE_RACE, FS_INTERFACE_IN_GAME, -1},
      {"resume", FS_RACE_PAUSE, FS_INTERFACE_DEMO, -1},
      // Restart from the pause and the post-race menus.
      {"restart", FS_RACE_PAUSE, FS_INTERFACE_PAUSE, FS_RACE_RESTART},
      {"restart", FS_RACE_POSTRACEMENU, FS_INTERFACE_ENDRACE, FS_RACE_RESTART},
      // An interface already in game stays there.
      {"restart", FS_RACE_REPLAY, FS_INTERFACE_IN_GAME, FS_RACE_RESTART},
      {"restart", FS_RACE_RACE, FS_INTERFACE_IN_GAME, -1},
      {"restart", FS_RACE_VICTORYLANE_POSTRACEMENU, FS_INTERFACE_ENDRACE, -1},
      // Quit: to 47 where listed, from the victory lane's menu to 45.
      {"quit", FS_RACE_PAUSE, FS_INTERFACE_PAUSE, FS_RACE_QUIT},
      {"quit", FS_RACE_RACE, FS_INTERFACE_IN_GAME, FS_RACE_QUIT},
      {"quit", FS_RACE_RACEPREGREEN, FS_INTERFACE_DEMO, FS_RACE_QUIT},
      {"quit", FS_RACE_RACEWEEKEND, FS_INTERFACE_RACEWEEKEND, FS_RACE_QUIT},
      {"quit", FS_RACE_POSTRACEMENU, FS_INTERFACE_ENDRACE, FS_RACE_QUIT},
      {"quit", FS_RACE_BLACKFLAG_MENU, FS_INTERFACE_ENDRACE, FS_RACE_QUIT},
      {"quit", FS_RACE_POSTRACE, FS_INTERFACE_IN_GAME, FS_RACE_QUIT},
      {"quit", FS_RACE_VICTORYLANE_POSTRACEMENU, FS_INTERFACE_ENDRACE, FS_RACE_VICTORYLANE_QUIT},
      // The victory-lane scene waits for its menu; the cautions and the
      // stages on the way between others wait too.
      {"quit", FS_RACE_VICTORYLANE, FS_INTERFACE_ENDRACE, -1},
      // The demo's intro quits straight to 47, as its table lists.
      {"quit", FS_RACE_RACEINTRO, FS_INTERFACE_DEMO, FS_RACE_QUIT},
      {"quit", FS_RACE_QC_COOLDOWN, FS_INTERFACE_IN_GAME, -1},
      {"quit", FS_RACE_CELEBRATION, FS_INTERFACE_IN_GAME, -1},
      {"quit", FS_RACE_TRANSITIONTORACE, FS_INTERFACE_IN_GAME, -1},
      {"quit", FS_RACE_RESUME, FS_INTERFACE_IN_GAME, -1},
      // Nor while the interface is still loading the race.
      {"quit", FS_RACE_RACEWEEKEND, FS_INTERFACE_LOADINGINGAME, -1},
      {"quit", FS_RACE_RACEINTRO, FS_INTERFACE_LOADINGDEMO, -1},
      // Not a race word.
      {"demo", FS_RACE_RACE, FS_INTERFACE_IN_GAME, -1},
      {nullptr, FS_RACE_RACE, FS_INTERFACE_IN_GAME, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FrontEndStandInRaceStageFor(c.word, c.race, c.ui), c.expected)
        << (c.word ? c.word : "(null)") << " in race stage " << c.race << ", interface stage " << c.ui;
}

// "test drive ai" takes all local players or one (counted from 1); anything
// else is refused with the word's usage.
TEST(FrontEndStandIn, DriveAiTakesAllPlayersOrOne) {
  struct Case {
    const char* words;
    bool taken;
  } cases[] = {
      {"drive ai", true},   {"drive ai 1", true},  {"drive ai 4", true},    {"drive ai 0", false},
      {"drive ai 5", false}, {"drive ai x", false}, {"drive", false},        {"drive human", false},
      {"drive ai 1 2", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FrontEndStandInSay(c.words, &error), c.taken) << c.words;
    if (!c.taken) {
      EXPECT_NE(error.find("test drive takes ai"), std::string::npos) << c.words << ": " << error;
    }
  }
  FrontEndStandInReset();
}

// "fe length" takes only the race lengths the options screen offers.
TEST(FrontEndStandIn, LengthTakesTheOfferedRaceLengthsOnly) {
  struct Case {
    const char* words;
    bool taken;
  } cases[] = {
      {"length 4", true},    {"length 8", true},   {"length 12", true},   {"length 25", true},
      {"length 50", true},   {"length 100", true}, {"length 0", false},   {"length 5", false},
      {"length 101", false}, {"length -4", false}, {"length x", false},   {"length", false},
      {"length 4 8", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FrontEndStandInSay(c.words, &error), c.taken) << c.words;
    if (!c.taken) {
      EXPECT_NE(error.find("fe length takes 4, 8, 12, 25, 50 or 100"), std::string::npos) << c.words << ": " << error;
    }
  }
  FrontEndStandInReset();
}

// "test watch" takes a car of the field or the pace car (43) and only the
// cameras a player may pick, or off.
TEST(FrontEndStandIn, WatchTakesACarAndAUserCamera) {
  struct Case {
    const char* words;
    bool taken;
  } cases[] = {
      {"watch 0", true},       {"watch 43", true},     {"watch 43 0", true},   {"watch 43 3", true},
      {"watch 43 7", true},    {"watch 43 9", true},   {"watch 43 24", true},  {"watch off", true},
      {"watch 44", false},     {"watch -1", false},    {"watch 43 4", false},  {"watch 43 6", false},
      {"watch 43 10", false},  {"watch 43 16", false}, {"watch 43 25", false}, {"watch 43 x", false},
      {"watch", false},        {"watch off 1", false}, {"watch 1 2 3", false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FrontEndStandInSay(c.words, &error), c.taken) << c.words;
    if (!c.taken) {
      EXPECT_NE(error.find("test watch takes a car (0-43)"), std::string::npos) << c.words << ": " << error;
    }
  }
  FrontEndStandInReset();
}

// The hand-over's choice of players: one at a time adds up, -1 is all of
// them, and clearing forgets them.
TEST(RaceAutoDrive, PlayersAddUpUntilCleared) {
  RaceAutoDriveClear();
  EXPECT_EQ(RaceAutoDriveMask(), 0u);
  RaceAutoDriveSet(1);
  RaceAutoDriveSet(2);
  EXPECT_EQ(RaceAutoDriveMask(), 0x6u);
  RaceAutoDriveSet(4);  // no fifth player
  EXPECT_EQ(RaceAutoDriveMask(), 0x6u);
  RaceAutoDriveSet(-1);
  EXPECT_EQ(RaceAutoDriveMask(), 0xFu);
  RaceAutoDriveClear();
  EXPECT_EQ(RaceAutoDriveMask(), 0u);
}

}  // namespace
