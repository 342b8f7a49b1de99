// The front-end stand-in's words: a race starts, pauses and ends on its
// screens, so the stand-in has no race words; the words it keeps check their
// values as the script is read.
#include <gtest/gtest.h>

#include "game/flow/gsflowstages.h"
#include "game/race/autodrive.h"
#include "ui/host/frontend_standin.h"

namespace {

// The race words are refused as the script is read, so a script still using
// one stops at once instead of waiting on a race that never starts; "quit"
// stays for the mode screens and the movie player.
TEST(FrontEndStandIn, RaceWordsAreRefused) {
  struct Case {
    const char* words;
    bool taken;
  } cases[] = {
      {"quickrace 3", false}, {"quickrace 3 1", false}, {"pause", false},          {"resume", false},
      {"restart", false},     {"session race", false},  {"session practice", false}, {"quit", true},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(FrontEndStandInSay(c.words, &error), c.taken) << c.words;
    if (!c.taken) {
      EXPECT_NE(error.find("fe does not know"), std::string::npos) << c.words << ": " << error;
    }
  }
  FrontEndStandInReset();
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
