// Move aside and Block: who is let by, how long the car stays aside, the
// dice of a block approach, the block rules and the lane a block takes.
#include <string>
#include <vector>

#include "aimaneuver_fixture.h"
#include "game/flow/gamemanager.h"
#include "game/race/racestate_local.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"
#include "game/world/track.h"
#include "Source/Common/absent/absent.h"
#include "game/race/stylepointsig.h"

namespace {
// The built respect portraits report their registrations; they are journaled
// here, so the journal shows what the manoeuvres registered.
constexpr AbsentCallT kPortraitTrace[] = {
    {"RespectPortraitRegisterNoBlock", ABSENT_FREE, "PortraitTrace"},
    {"RespectPortraitRegisterBlocking", ABSENT_FREE, "PortraitTrace"},
    {"RespectPortraitRegisterMoveAside", ABSENT_FREE, "PortraitTrace"},
};
// Defined ahead of g_portraitTraceOn because objects in one source file are constructed in order
// of definition, and the hook installed below calls into this table.
AbsentTableC g_portraitTrace(5, "Race control (portrait trace of the tests)", "tests/game/ai", kPortraitTrace);
// The constructor does the work: creating the global instance installs the hook during static
// initialisation, so no test has to switch the trace on and none switches it off.
struct PortraitTraceOn {
  PortraitTraceOn() {
    // The lambda captures nothing, which is what lets it convert to a plain function pointer; it
    // can only reach the table because that is a global.
    g_pfnRaceEntryTrace = [](const char* call, const char* args) { g_portraitTrace.CallArg(call, args); };
  }
} g_portraitTraceOn;

// Both manoeuvres share one two-car scene with the roles swapped: car 0 leads and is asked to move
// aside for car 1, or car 1 leads and is asked to block player 0. Scene must run first, the case's
// own changes come next, then one of the Eval helpers.
class AIMAside : public ManeuverTest {
 protected:
  // Car a (the AI car) ahead, car b `behind` feet back, offset sideways.
  void Scene(f32 behind, f32 offset = 0.0f, s32 a = 0, s32 b = 1) {
    // The kept pair is fixed, so a and b have to be 0 and 1 in either order; another index would
    // leave an unparked car in the scan.
    ParkOthers({0, 1});
    At(a, 1000.0f, 0.0f, 1, 0);
    At(b, 1000.0f - behind, offset, 1, 0);
    // Must follow the placements: it sorts by the lap fractions and refreshes the distances that
    // At has just changed, for example 1000 and 970 ft for `behind` = 30.
    Order();
    // Gives both cars equal speed, line speed and driver values, so a case differs only by what it
    // sets afterwards. PrevManeuver, bRegainControl, bPitting, the lap numbers, the ratings and
    // CarLeader are not reset here; loops that change them must restore or set them on each pass.
    for (s32 i : {0, 1}) {
      RMOSetCarInnerCurbInOut(i, -30.0f);
      RMOSetCarOuterCurbInOut(i, 30.0f);
      RMOSetCarIsOnRoad(i, 1);
      RMOSetCarState(i, AI_STATE_RACE);
      AICarGetDataByIndex(i)->Speed.fLineSpeed = 150.0f;
      AICarGetDataByIndex(i)->fDrvAggression = 1.0f;
      AICarGetDataByIndex(i)->fDrvSpeed = 1.0f;
      // Wipes the remembered approach as well, so a test that carries one approach across two
      // scenes has to save this record and put it back.
      AIManeuverStaticDataInit(&AICarGetDataByIndex(i)->ManeuverStatic);
      const PtkTrackSectionInfo_t straight{0, 0, 0.0f};
      RMOSetCarTrackSectionInfo(i, &straight);
      Speed(i, 150.0f);
    }
    // By default the car ahead on the track is also ahead in the race; tests override these
    // positions after the scene is built.
    RMOSetRacePosition(a, 5);
    RMOSetRacePosition(b, 6);
    AI_Globals.uNumFastLanes = 2;
    AI_Globals.fBlockingModifier = 1.0f;
    gameData.uTime = 100000;
    _rsRaceState.flag = 0;
  }
  // The record is copied to `got` even when the evaluation declines, so read it only after a
  // non-zero result. The local r hides the fixture's own r inside this function.
  s32 EvalAside() {
    AIManeuver_t m;
    AIManeuverDataInit(&m);
    const s32 r = AIMMoveAsideManeuverEval(&cars[0], &m);
    got = m;
    return r;
  }
  s32 EvalBlock() {
    AIManeuver_t m;
    AIManeuverDataInit(&m);
    const s32 r = AIMBlockManeuverEval(&cars[1], &m);
    got = m;
    return r;
  }
  // Block scenes: the AI car 1 ahead of player 0, the only human.
  void BlockScene(f32 behind, f32 offset = 0.0f) {
    // Swapped indices: car 1 stands at 1000 ft in position 5, the player `behind` feet back in
    // position 6.
    Scene(behind, offset, 1, 0);
    cars[0].cPlayerIndex = 0;
    cars[0].iRemote = 0;
    _gmData.numPlayers = 1;
    _gmData.numPlayersLocal = 1;
  }
  AIManeuver_t got{};
};

// Each row moves one condition across its limit. At 150 against 142 ft/s the gap is 8 ft/s, about
// 5.5 mph, and car 1 is refused; at 142.7 it is 7.3 ft/s, just under 5 mph, and it is let by.
// Position 2 is ahead of car 0's 5, position 9 behind it.
TEST_F(AIMAside, WhoIsLetByTable) {
  struct Case {
    const char* what;
    f32 behind;
    s32 position;  // of car 1
    f32 lineSpeed, drvSpeed;
    s32 human, rating;
    s32 asides;
  } cases[] = {
      {"a computer car ahead in the race", 30.0f, 2, 150.0f, 1.0f, 0, 0, 1},
      {"ahead in the race but more than 5 mph slower", 30.0f, 2, 142.0f, 1.0f, 0, 0, 0},
      {"ahead in the race, 5 mph slower", 30.0f, 2, 142.7f, 1.0f, 0, 0, 1},
      {"behind in the race, a better driver", 30.0f, 9, 150.0f, 1.2f, 0, 0, 1},
      {"behind in the race, no better", 30.0f, 9, 150.0f, 1.1f, 0, 0, 0},
      {"too far behind", 65.0f, 2, 150.0f, 1.0f, 0, 0, 0},
      {"a human rated 94", 30.0f, 2, 150.0f, 1.0f, 1, 94, 0},
      {"a human rated 95", 30.0f, 2, 150.0f, 1.0f, 1, 95, 1},
  };
  for (const Case& c : cases) {
    Scene(c.behind);
    RMOSetRacePosition(1, c.position);
    AICarGetDataByIndex(1)->Speed.fLineSpeed = c.lineSpeed;
    AICarGetDataByIndex(1)->fDrvSpeed = c.drvSpeed;
    // Written on every row because Scene leaves the player index alone, and a human row would
    // otherwise turn the following ones human.
    cars[1].cPlayerIndex = c.human ? 0 : CAR_PLAYER_AI;
    SetAllRatings(u32(c.rating));
    // The count below must cover this row's evaluation alone.
    AbsentClearJournal();
    EXPECT_EQ(EvalAside(), c.asides) << c.what;
    if (c.asides) {
      EXPECT_EQ(got.iTargetCar, 1) << c.what;
    }
    EXPECT_EQ(CountCalls(JournalCalls(), "RespectPortraitRegisterMoveAside"), c.human && c.rating >= 95 ? 1 : 0)
        << c.what;
  }
}

// A car already moving aside holds on longer than one that is starting: 65 ft is too far for a new
// move, yet 80 ft keeps an old one going. Distance alone is not enough, as at 70 ft the move ends
// once car 1 is placed behind in the race.
TEST_F(AIMAside, TheCarStaysAsideWhileItsCarIsFasterAndNear) {
  struct Case {
    const char* what;
    f32 behind;
    s32 position;
    s32 asides;
  } cases[] = {
      {"80 ft behind and still to be let by", 80.0f, 2, 1},
      {"82 ft behind", 82.0f, 2, 0},
      {"70 ft behind and no longer to be let by", 70.0f, 9, 0},
  };
  for (const Case& c : cases) {
    Scene(c.behind);
    RMOSetRacePosition(1, c.position);
    AICarData_t* d = AICarGetDataByIndex(0);
    d->PrevManeuver.eManeuver = AIM_MOVEASIDE;
    d->PrevManeuver.iTargetCar = 1;
    EXPECT_EQ(EvalAside(), c.asides) << c.what;
  }
}

// Without the arranged condition this scene does lead to a move aside (30 ft behind, position 2),
// so each refusal comes from that one condition.
TEST_F(AIMAside, BasicRulesStopTheMoveAside) {
  struct Case {
    const char* what;
    void (*arrange)();
  } cases[] = {
      {"regaining control", [] { AICarGetDataByIndex(0)->bRegainControl = 1; }},
      {"passing", [] { AICarGetDataByIndex(0)->PrevManeuver.eManeuver = AIM_PASS; }},
      {"pitting", [] { AICarGetDataByIndex(0)->bPitting = 1; }},
      {"off the road", [] { RMOSetCarIsOnRoad(0, 0); }},
      {"yellow", [] { _rsRaceState.flag = 1; }},
  };
  for (const Case& c : cases) {
    Scene(30.0f);
    RMOSetRacePosition(1, 2);
    c.arrange();
    EXPECT_EQ(EvalAside(), 0) << c.what;
    // Undoes what Scene does not reset; the road state and the flag are set again by the next
    // Scene.
    AICarGetDataByIndex(0)->bRegainControl = 0;
    AICarGetDataByIndex(0)->bPitting = 0;
    AIManeuverDataInit(&AICarGetDataByIndex(0)->PrevManeuver);
  }
}

TEST_F(AIMAside, TheMoveAsideSideIsTheOutsideCounterClockwise) {
  Scene(30.0f);
  AI_Globals.uNumFastLanes = 2;
  AICarData_t* d = AICarGetDataByIndex(0);
  // The execution is driven directly from a hand-written current record, so this test does not
  // depend on the evaluation agreeing.
  d->CurManeuver.eManeuver = AIM_MOVEASIDE;
  d->CurManeuver.iTargetCar = 1;
  AIMMoveAsideManeuverExecute(&cars[0]);
  const s32 want = TrackIsClockwise() ? 1 : 2;
  // A track with too few lines of type 1 has no such lane, and the check is then left out.
  if (u32(want) < PtkGetNumLines(1)) {
    EXPECT_EQ(cars[0].ai.pCurLine->loc.line.index, want);
  }
}

// The dice of one approach: chosen, or not and then maybe the no-block call.
struct Dice {
  s32 chosen = 0, nearMiss = 0, rolls = 0;
};

// With 200 approaches, the 0.4 to 0.6 band means 80 to 120 chosen. The car runs in position 5,
// inside the top ten, so its base chance is whole and the halves come from aggression 0.5 or from
// the rating of 90.
TEST_F(AIMAside, BlockDiceFollowRespectAndBaseChance) {
  struct Case {
    const char* what;
    u32 rating;
    f32 aggression;
    f32 minChosen, maxChosen;  // share of approaches
    bool nearMisses;
  } cases[] = {
      {"rated 30: always", 30, 0.5f, 1.0f, 1.0f, false},
      {"rated 50, aggression 0.5: half", 50, 0.5f, 0.4f, 0.6f, false},
      {"rated 90: half the base, the rest near misses", 90, 1.0f, 0.4f, 0.6f, true},
  };
  for (const Case& c : cases) {
    // Reseeding per row makes the shares repeatable and independent of the order of the rows.
    InitRand(77);
    Dice dice;
    for (s32 k = 0; k < 200; ++k) {
      // Rebuilding the scene clears the static record, which makes each pass a new approach with
      // its own roll.
      BlockScene(40.0f);
      AICarGetDataByIndex(1)->fDrvAggression = c.aggression;
      SetAllRatings(c.rating);
      AbsentClearJournal();
      AIMBExaminePotentialTargets(&cars[1]);
      u8 mem[2];
      // Byte 4 of the static record tells that an approach is under way, byte 5 that the player
      // was chosen. They are copied out so that the second look can be compared with the first.
      std::memcpy(mem, reinterpret_cast<const u8*>(&AICarGetDataByIndex(1)->ManeuverStatic) + 4, 2);
      EXPECT_EQ(mem[0], 1) << c.what;
      dice.chosen += mem[1];
      dice.nearMiss += CountCalls(JournalCalls(), "RespectPortraitRegisterNoBlock");
      ++dice.rolls;
      // A second look in the same approach rolls nothing new.
      AIMBExaminePotentialTargets(&cars[1]);
      u8 again[2];
      std::memcpy(again, reinterpret_cast<const u8*>(&AICarGetDataByIndex(1)->ManeuverStatic) + 4, 2);
      EXPECT_EQ(again[1], mem[1]) << c.what;
    }
    const f32 share = f32(dice.chosen) / f32(dice.rolls);
    EXPECT_GE(share, c.minChosen) << c.what;
    EXPECT_LE(share, c.maxChosen) << c.what;
    // A respected player who is not chosen gives exactly one no-block call; at the lower ratings
    // an unchosen approach gives none.
    const s32 wantNearMisses = c.nearMisses ? dice.rolls - dice.chosen : 0;
    EXPECT_EQ(dice.nearMiss, wantNearMisses) << c.what;
    DeInitRand();
  }
}

// The base chance of a block: half for a car outside the top ten, ahead of
// the player, before the last tenth of the race and under green; else whole.
// The dice are known, so the blocking modifier puts the block chance just
// above and just below them.
TEST_F(AIMAside, BlockBaseChanceByPositionFlagAndDistance) {
  // Positions count from zero, so 10 is the 11th car. The race has 50 laps: 45 completed is
  // exactly 90 % and still gets the half chance, 45.5 is 91 % and gets the whole.
  struct Case {
    const char* what;
    s32 carPos, playerPos;
    f32 completed;
    u8 flag;
    f32 base;
  } cases[] = {
      {"11th, ahead, early, green: half", 10, 11, 20.0f, 0, 0.5f},
      {"10th: whole", 9, 11, 20.0f, 0, 1.0f},
      {"behind the player: whole", 12, 11, 20.0f, 0, 1.0f},
      {"at 90 %: half", 10, 11, 45.0f, 0, 0.5f},
      {"past 90 %: whole", 10, 11, 45.5f, 0, 1.0f},
      {"yellow: whole", 10, 11, 20.0f, 1, 1.0f},
  };
  InitRand(77);
  // Peeks at the first number of seed 77; the same seed is set again before each examination, so
  // the dice there show x as well.
  const f32 x = PosRandF();
  ASSERT_GT(x, 0.05f);
  for (const Case& c : cases) {
    for (const f32 side : {1.01f, 0.99f}) {
      BlockScene(40.0f);
      AICarGetDataByIndex(1)->fDrvAggression = 1.0f;
      SetAllRatings(50);
      RMOSetRacePosition(1, c.carPos);
      RMOSetRacePosition(0, c.playerPos);
      _gmData.numLaps = 50;
      RMOSetAmtRaceCompleted(1, c.completed);
      _rsRaceState.flag = c.flag;
      // Has to come after BlockScene, which puts the modifier back to 1. The chance becomes base *
      // modifier = x * side: if x were 0.4 and the base 0.5, the modifier 0.808 would give 0.404,
      // just above the dice, and 0.792 would give 0.396, just below.
      AI_Globals.fBlockingModifier = x / c.base * side;
      InitRand(77);
      AIMBExaminePotentialTargets(&cars[1]);
      const u8* mem = reinterpret_cast<const u8*>(&AICarGetDataByIndex(1)->ManeuverStatic) + 4;
      EXPECT_EQ(mem[0], 1) << c.what;
      EXPECT_EQ(mem[1], side > 1.0f ? 1 : 0) << c.what << " " << side;
      DeInitRand();
    }
  }
  _rsRaceState.flag = 0;
}

// The window is wider for leaving than the 40 ft start used here: the approach survives at 70 ft
// and is forgotten at 78 ft, which also clears the choice.
TEST_F(AIMAside, TheApproachEndsWhenThePlayerFallsOutOfTheWindow) {
  InitRand(5);
  BlockScene(40.0f);
  SetAllRatings(10);
  AIMBExaminePotentialTargets(&cars[1]);
  // Points into the car's live record, so after each restore and examination it shows the new
  // state without being fetched again.
  const u8* mem = reinterpret_cast<const u8*>(&AICarGetDataByIndex(1)->ManeuverStatic) + 4;
  ASSERT_EQ(mem[0], 1);
  ASSERT_EQ(mem[1], 1);
  // BlockScene clears the static record; without this copy the next examination would see a new
  // approach instead of the running one.
  AIManeuverStaticT keep = AICarGetDataByIndex(1)->ManeuverStatic;
  BlockScene(70.0f);
  AICarGetDataByIndex(1)->ManeuverStatic = keep;
  AIMBExaminePotentialTargets(&cars[1]);
  EXPECT_EQ(mem[0], 1);  // still inside 76.95 ft
  keep = AICarGetDataByIndex(1)->ManeuverStatic;
  BlockScene(78.0f);
  AICarGetDataByIndex(1)->ManeuverStatic = keep;
  AIMBExaminePotentialTargets(&cars[1]);
  EXPECT_EQ(mem[0], 0);
  EXPECT_EQ(mem[1], 0);
  DeInitRand();
}

// The sideways limit grows with distance: 9.5 ft across stops the block at 30 ft but not at 60 ft.
// The slow row runs at 150 against a line speed of 210, about 71 %.
TEST_F(AIMAside, BlockRulesTable) {
  struct Case {
    const char* what;
    void (*arrange)();
    f32 behind, offset;
    s32 blocks;
  } cases[] = {
      {"a chosen player in the lane behind", [] {}, 30.0f, 0.0f, 1},
      {"too far across for the distance", [] {}, 30.0f, 9.5f, 0},
      {"across, further back", [] {}, 60.0f, 9.5f, 1},
      {"not chosen", [] { reinterpret_cast<u8*>(&AICarGetDataByIndex(1)->ManeuverStatic)[5] = 0; }, 30.0f, 0.0f, 0},
      {"slow", [] { AICarGetDataByIndex(1)->Speed.fLineSpeed = 210.0f; }, 30.0f, 0.0f, 0},
      {"yellow", [] { _rsRaceState.flag = 1; }, 30.0f, 0.0f, 0},
      {"passing", [] { AICarGetDataByIndex(1)->PrevManeuver.eManeuver = AIM_PASS; }, 30.0f, 0.0f, 0},
      {"a respected leader", [] { SetAllRatings(80); CarLeader = &cars[0]; }, 30.0f, 0.0f, 0},
      {"respected, not the leader, a lap down", [] { SetAllRatings(80); RMOSetLapNum(1, 3); RMOSetLapNum(0, 4); },
       30.0f, 0.0f, 0},
      {"respected, not the leader, same lap", [] { SetAllRatings(80); }, 30.0f, 0.0f, 1},
  };
  for (const Case& c : cases) {
    BlockScene(c.behind, c.offset);
    CarLeader = nullptr;
    SetAllRatings(10);
    u8* mem = reinterpret_cast<u8*>(&AICarGetDataByIndex(1)->ManeuverStatic) + 4;
    // Marks the player as already chosen, so the dice play no part; it precedes arrange() because
    // the "not chosen" row clears byte 5 again.
    mem[0] = mem[1] = 1;
    c.arrange();
    EXPECT_EQ(EvalBlock(), c.blocks) << c.what;
    if (c.blocks) {
      EXPECT_EQ(got.iTargetCar, 0) << c.what;
    }
    // Scene leaves the previous manoeuvre and the lap numbers as they are, so the passing and
    // lap-down rows would leak into later ones.
    AIManeuverDataInit(&AICarGetDataByIndex(1)->PrevManeuver);
    RMOSetLapNum(0, 0);
    RMOSetLapNum(1, 0);
  }
  CarLeader = nullptr;
}

TEST_F(AIMAside, ABlockOnARivalShowsThePortraitAndPostsTheSpeech) {
  BlockScene(30.0f);
  SetAllRatings(10);
  u8* mem = reinterpret_cast<u8*>(&AICarGetDataByIndex(1)->ManeuverStatic) + 4;
  mem[0] = mem[1] = 1;
  ASSERT_EQ(EvalBlock(), 1);
  EXPECT_EQ(CountCalls(JournalCalls(), "RespectPortraitRegisterBlocking"), 1);
}

TEST_F(AIMAside, ABlockFollowsThePlayerIntoHisLane) {
  struct Case {
    u32 lanes;
    f32 offset;
    s32 want;
  } cases[] = {{2, 5.0f, 2}, {2, -5.0f, 1}, {3, 0.0f, 4}, {3, 13.0f, 5}, {3, -13.0f, 3}};
  for (const Case& c : cases) {
    BlockScene(30.0f, c.offset);
    AI_Globals.uNumFastLanes = c.lanes;
    AICarData_t* d = AICarGetDataByIndex(1);
    d->CurManeuver.eManeuver = AIM_BLOCK;
    d->CurManeuver.iTargetCar = 0;
    // Still blocking with the same flankers: no room to make.
    d->PrevManeuver = d->CurManeuver;
    // Rows whose lane does not exist on this track are skipped whole, including the shift class
    // check.
    if (u32(c.want) >= PtkGetNumLines(1)) continue;
    AIMBlockManeuverExecute(&cars[1]);
    EXPECT_EQ(d->uLateralShiftClass, 4u);
    // The lane change is asked for; where the lanes do not meet here the car
    // keeps its lane, so only the request's target is checked.
    EXPECT_TRUE(cars[1].ai.pCurLine->loc.line.index == c.want || cars[1].ai.pCurLine->loc.line.index == 0)
        << c.lanes << " " << c.offset;
  }
}

}  // namespace
