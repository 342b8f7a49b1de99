// The AI car states: the transitions and laws of each state, table tests of
// their edge cases on the sample oval's pit network.
#include <cmath>

#include "game/render/pitaction_local.h"
#include "aistates_fixture.h"
#include "game/race/pitmanager.h"
#include "game/race/racelogic_local.h"
#include "game/render/pacelights.h"
#include "game/time/gamerand.h"
#include "support/sound_trace.h"

namespace {

// Both fixture classes are empty: all the set-up comes from the base class, so moving a test
// between AIStates and AIPitRoad changes the world it starts in.
class AIStates : public StateTest {};
class AIPitRoad : public TrackRecordStateTest {};

// ---- PreRace and Race --------------------------------------------------------------
TEST_F(AIStates, QualifyingPreRaceNeverMovesOrLeaves) {
  // Set before the state change, because entering PreRace picks the line: type 0 here, type 18 in
  // the next test, which leaves the race type alone.
  _rsRaceState.raceType = RS_RACETYPE_QUALIFY;
  At(3, 500.0f);
  // A speed other than 0 to start with, so the zero checked at the end must have been written by
  // the state.
  cars[3].ai.fTargetSpeed = 40.0f;
  AIStateChange(&cars[3], AI_STATE_PRERACE);
  EXPECT_EQ(AISCurLine(&cars[3]).type, 0);
  // Five rounds of execute and transition, so a car that left on a later tick would be caught as
  // well.
  for (int k = 0; k < 5; ++k) {
    AISPreRaceStateExecute(&cars[3]);
    AISPreRaceStateTransition(&cars[3]);
  }
  EXPECT_EQ(cars[3].ai.fTargetSpeed, 0.0f);
  EXPECT_EQ(RMOGetCarState(3), AI_STATE_PRERACE);
}

TEST_F(AIStates, PreRaceCarJoinsThePacingStatesAtTheReferenceLine) {
  At(3, 500.0f);
  AIStateChange(&cars[3], AI_STATE_PRERACE);
  EXPECT_EQ(AISCurLine(&cars[3]).type, 18);
  EXPECT_EQ(cars[3].ai.fTargetSpeed, 0.0f);
  // The pace car at the end of the pre-race line goes through the line
  // that continues it onto the reference line.
  const u32 n = PtkGetNumLineSegs(18, 0);
  // Almost at the end of the last segment, so the next execute has to deal with the end of the
  // line.
  OnLine(43, 18, 0, n - 1, 0.999f);
  AIStateChange(&cars[43], AI_STATE_PRERACE);
  // Each round runs one execute and, if the car is still in PreRace, puts it at the end of the
  // line it is on by then. The chain of lines is followed without driving it, and the limit of 4
  // ends the loop if the change never comes.
  for (int k = 0; k < 4 && RMOGetCarState(43) == AI_STATE_PRERACE; ++k) {
    AISPreRaceStateExecute(&cars[43]);
    // Read after the execute, which may have moved the car to the next line of the chain.
    const LineId_t l = AISCurLine(&cars[43]);
    if (RMOGetCarState(43) == AI_STATE_PRERACE) {
      EXPECT_EQ(cars[43].ai.fTargetSpeed, 0.0f);
      // Uses the type and index just read, not 18 and 0, so the car moves along the chain instead
      // of starting again.
      OnLine(43, l.type, l.index, PtkGetNumLineSegs(l.type, l.index) - 1, 0.999f);
    }
  }
  EXPECT_EQ(RMOGetCarState(43), AI_STATE_PACECARPACING);
  EXPECT_EQ(AISCurLine(&cars[43]).type, 0);
  EXPECT_GT(cars[43].ai.fTargetSpeed, 0.0f);
  // The comparison is exact: the target has to be a copy of the line speed, not something close to
  // it.
  EXPECT_EQ(cars[43].ai.fTargetSpeed, AICarGetData(&cars[43])->Speed.fLineSpeed);
}

// Each row places car 0 at 1000 with car 43 at 1300, sets one situation, runs a single Race
// transition and checks the resulting state. The rows share the same cars, so whatever a row
// depends on is written again in the loop.
TEST_F(AIStates, RaceTransitionRules) {
  struct Case {
    const char* name;
    s32 lineType;
    u8 inPits, human, kind, yellow, raceType, stage, pacerAhead, finished;
    s32 want;
  };
  // The rows differ from their neighbours in few fields, so a failure points at one rule. The two
  // yellow rows, for instance, differ just in whether car 43 is pacing: Cooldown if it is, Race if
  // it is not.
  const Case cases[] = {
      {"pit entry line, not yet in pits", 3, 0, 0, 0, 0, RS_RACETYPE_RACE, RS_STAGE_RACE, 0, 0, AI_STATE_PITDRIVING},
      {"finished", 1, 0, 0, 0, 0, RS_RACETYPE_RACE, RS_STAGE_RACE, 0, 1, AI_STATE_POSTRACE},
      {"human given back at green", 1, 0, 1, 0, 0, RS_RACETYPE_RACE, RS_STAGE_RACE, 0, 0, AI_STATE_PLAYERCONTROL},
      {"human already in control", 1, 0, 1, 1, 0, RS_RACETYPE_RACE, RS_STAGE_RACE, 0, 0, AI_STATE_RACE},
      {"lightning pre-green stays", 1, 0, 1, 0, 0, RS_RACETYPE_LIGHTNING, RS_STAGE_PREGREEN, 0, 0, AI_STATE_RACE},
      {"speed zone all-star restart", 1, 0, 1, 0, 0, RS_RACETYPE_SPEEDZONE, RS_STAGE_ALLSTAR_RESTART, 0, 0,
       AI_STATE_RACE},
      {"lightning racing", 1, 0, 1, 0, 0, RS_RACETYPE_LIGHTNING, RS_STAGE_RACE, 0, 0, AI_STATE_PLAYERCONTROL},
      {"yellow, pace car ahead", 1, 0, 1, 0, 1, RS_RACETYPE_RACE, RS_STAGE_RACE, 1, 0, AI_STATE_COOLDOWN},
      {"yellow, nobody pacing ahead", 1, 0, 1, 0, 1, RS_RACETYPE_RACE, RS_STAGE_RACE, 0, 0, AI_STATE_RACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParkOthers({0, 43});
    At(0, 1000.0f);
    At(43, 1300.0f);
    cars[0].cPlayerIndex = c.human ? 0 : CAR_PLAYER_AI;
    cars[0].iControllerKind = c.kind;
    // Car 43 is 300 ahead in both yellow rows. In the second it is in Pace, which does not count
    // as a pace car pacing ahead.
    RMOSetCarState(43, c.pacerAhead ? AI_STATE_PACECARPACING : AI_STATE_PACE);
    Order();
    AIStateChange(&cars[0], AI_STATE_RACE);
    // Must follow the state change: entering Race puts the car on line type 1, which would undo
    // the type 3 that the pit entry row needs.
    AILineSetCarOnLine(&cars[0], c.lineType, 0);
    RMOSetCarIsInPits(0, c.inPits);
    RMOSetCarRaceState(0, c.finished ? RS_STAGE_POSTRACE : RS_STAGE_RACE);
    RMOSetCarCautionOrder(0, 0);
    // Flag, race type and stage are set after the entry, so it is the transition that meets the
    // row's values.
    _rsRaceState.flag = c.yellow ? RS_FLAG_YELLOW : RS_FLAG_GREEN;
    _rsRaceState.raceType = c.raceType;
    Stage(c.stage);
    AISRaceStateTransition(&cars[0]);
    EXPECT_EQ(RMOGetCarState(0), c.want);
    // Handing the car to the player also switches the controller kind; the rows that end here
    // began with kind 0.
    if (c.want == AI_STATE_PLAYERCONTROL) {
      EXPECT_EQ(cars[0].iControllerKind, 1);
    }
    // Back to a computer driver, so a human row leaves nothing behind on car 0.
    cars[0].cPlayerIndex = CAR_PLAYER_AI;
    cars[0].iControllerKind = 0;
  }
}

TEST_F(AIStates, RaceEntryTimeIsDelayedInScenarioAndSpeedZoneModes) {
  At(4, 800.0f);
  // The clock is read on both sides of the state change and the entry time must lie between the
  // two readings, so the test holds even if time moves on meanwhile.
  u32 before = TIMEGetTime();
  AIStateChange(&cars[4], AI_STATE_RACE);
  u32 entry = AISStateData<AISRaceData_t>(&cars[4])->uEntryTime;
  EXPECT_GE(entry, before);
  EXPECT_LE(entry, TIMEGetTime());
  EXPECT_EQ(AISCurLine(&cars[4]).type, 1);
  GameSetGameMode(GameModeE(4));
  // Set to 1 so that the check for 0 below shows that entering Race clears it.
  AICarGetData(&cars[4])->bRegainControl = 1;
  Reseed(5);
  // Leaves Race first, so that the next change is a real entry and writes a new entry time.
  AIStateChange(&cars[4], AI_STATE_PACE);
  before = TIMEGetTime();
  AIStateChange(&cars[4], AI_STATE_RACE);
  entry = AISStateData<AISRaceData_t>(&cars[4])->uEntryTime;
  // The same bracket moved 4000 later: with a clock of 10000 the entry time has to be 14000, so it
  // lies in the future for a while after the entry.
  EXPECT_GE(entry, before + 4000);
  EXPECT_LE(entry, TIMEGetTime() + 4000);
  EXPECT_EQ(AICarGetData(&cars[4])->bRegainControl, 0);
  DeInitRand();
}

// ---- Player, remote and tutorial ----------------------------------------------------
TEST_F(AIPitRoad, PitEntryTypesOfAHumanCar) {
  SoundTraceScope sound;
  Human(0);
  AIStateChange(&cars[0], AI_STATE_PLAYERCONTROL);
  // Segments count from 0, so the last one is the count less one.
  const u32 endSeg = PtkGetNumLineSegs(3, 0) - 1;
  struct Case {
    const char* name;
    s32 type;
    u32 index, seg;
    f32 t;
    s32 yawAdd;
    f32 speed;
    s32 want;
  };
  // Speeds are in feet per second: 70.9 mph x 22/15 = 103.98667 and 71 mph x 22/15 = 104.13334.
  // The two rows close in on the limit from both sides. The last three rows use 30, about 20.5
  // mph, so speed cannot decide their type.
  const Case cases[] = {
      {"normal entry", 3, 0, endSeg, 1.0f, 0, 80.0f, 5},
      {"70.9 mph is legal", 3, 0, endSeg, 1.0f, 0, 103.98667f, 5},
      {"71 mph is too fast", 3, 0, endSeg, 1.0f, 0, 104.13334f, 7},
      {"wrong way", 3, 0, endSeg, 1.0f, 0x800000, 30.0f, 0},
      {"through the exit", 6, 0, 0, 0.0f, 0, 30.0f, 1},
      {"from the side", 11, 1, PtkGetNumLineSegs(11, 1) / 2, 0.5f, 0, 30.0f, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnLine(0, c.type, c.index, c.seg, c.t);
    if (c.yawAdd) {
      Orient3_t o = r->body[0].oAngles;
      // 0x200000 is 45 degrees in these angle units, so 0x800000 is half a turn and the car faces
      // back along the line.
      o.vz += c.yawAdd;
      // The body keeps a four-part position and the call wants three parts, so the position is
      // copied out; the car turns on the spot.
      const Vec3_t p{r->body[0].vPosition.vx, r->body[0].vPosition.vy, r->body[0].vPosition.vz};
      PhysSetPositionAndOrientation(&r->body[0], &p, &o);
    }
    Speed(0, c.speed);
    // Both logs are cleared after the car has been placed, so the counts below belong to the
    // classifying call alone.
    AbsentClearJournal();
    SoundTrace().clear();
    EXPECT_EQ(_AISPlayerGetEntryType(&cars[0]), c.want);
    const std::vector<std::string> calls = JournalCalls();
    // The flag must read 0 in the rows that follow the too-fast one too, so it may not stick from
    // one entry to the next.
    EXPECT_EQ(cars[0].aPitFlags[AIS_PF_TOO_FAST], c.want == 7 ? 1 : 0);
    EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayTooFastInPits"), c.want == 7 ? 1 : 0);
  }
}

// A car that comes in from the side may keep part of its sideways motion. The test gives it 40 mph
// straight across the lane and checks the momentum it is left with along its own heading.
TEST_F(AIPitRoad, SideEntryKeepsAtMostTwentyMphAcross) {
  Human(0);
  AIStateChange(&cars[0], AI_STATE_PLAYERCONTROL);
  const u32 seg = PtkGetNumLineSegs(11, 0) / 2;
  OnLine(0, 11, 0, seg, 0.5f);
  // Heading 45 degrees off the lane, moving straight across it at 40 mph.
  const LineLocId_t at = cars[0].ai.pCurLine->loc;
  s32 yaw = 0;
  Vec2_t fwd{}, side{};
  // The vectors come from the line and not from the car, so turning the car below does not change
  // what counts as across the lane.
  LineGetYawAndVectors(&at, &yaw, &fwd, &side);
  Orient3_t o = r->body[0].oAngles;
  o.vz += 0x200000;
  const Vec3_t p{r->body[0].vPosition.vx, r->body[0].vPosition.vy, r->body[0].vPosition.vz};
  PhysSetPositionAndOrientation(&r->body[0], &p, &o);
  // Velocity is in feet per tick at 60 ticks a second: 40 mph is 58.67 ft/s, or about 0.978 ft per
  // tick.
  const f32 perTick = 40.0f * AI_MPH_TO_FTPS / 60.0f;
  r->body[0].vVelocity = Vec4_t{side.vx * perTick, side.vy * perTick, 0.0f, 0.0f};
  // 30 ft/s is about 20.5 mph, well under the 71 mph that would make this a too-fast entry.
  Speed(0, 30.0f);
  // Stops the test here if the entry is of another type, since the momentum below has a meaning
  // just for a side entry.
  ASSERT_EQ(_AISPlayerGetEntryType(&cars[0]), 6);
  // 20 mph across, seen along a heading 45 degrees off: 14.14 mph.
  const f32 mph = std::fabs(r->modMom[0].fTargetSpeed) / (AI_MPH_TO_FTPS / 60.0f);
  EXPECT_NEAR(mph, 20.0f * 0.70710678f, 0.05f);
}

TEST_F(AIPitRoad, PlayerEnteringThroughTheExitIsStoppedAndWillNotStop) {
  Human(0);
  AIStateChange(&cars[0], AI_STATE_PLAYERCONTROL);
  OnLine(0, 6, 0, 0, 0.0f);
  // Set to 1 first, so that the 0 below shows the handler itself calling off the stop.
  AICarGetData(&cars[0])->bPitting = 1;
  AbsentClearJournal();
  AISPlayerHandlePitEntry(&cars[0]);
  EXPECT_EQ(AICarGetData(&cars[0])->bPitting, 0);
  EXPECT_EQ(cars[0].ai.fTargetSpeed, 0.0f);
  EXPECT_EQ(AISCurLine(&cars[0]).type, 6);
  EXPECT_EQ(cars[0].ai.iLineType, 1);
  // An entry by the wrong end still counts as a pit entry.
  EXPECT_EQ(AISPlayerGetPitEntries(0), 1u);
  EXPECT_NEAR(RMOGetNextStuckCheckTime(0), 130.0f, 0.01f);
}

// The same car goes through the handler twice: first under yellow, where it is stopping and gets
// an illegal pit order, then in qualifying, where the stop is cancelled. Both calls add to the
// entry count.
TEST_F(AIPitRoad, PitEntryUnderYellowWithoutCautionOrderGivesTheIllegalPitOrder) {
  Human(0);
  AIStateChange(&cars[0], AI_STATE_PLAYERCONTROL);
  OnLine(0, 3, 0, PtkGetNumLineSegs(3, 0) - 1, 1.0f);
  Speed(0, 60.0f);
  _rsRaceState.flag = RS_FLAG_YELLOW;
  // With caution order 0 the entry under yellow is illegal, which is what produces the order
  // checked below.
  RMOSetCarCautionOrder(0, 0);
  AISPlayerHandlePitEntry(&cars[0]);
  EXPECT_EQ(AICarGetData(&cars[0])->bPitting, 1);
  EXPECT_GT(RMOGetCarCautionIllegalPitOrder(0), 0);
  // Qualifying never stops.
  _rsRaceState.raceType = RS_RACETYPE_QUALIFY;
  AISPlayerHandlePitEntry(&cars[0]);
  EXPECT_EQ(AICarGetData(&cars[0])->bPitting, 0);
  // The qualifying call counts although the car does not stop, so the counter follows entries and
  // not stops.
  EXPECT_EQ(AISPlayerGetPitEntries(0), 2u);
  AISPlayerResetPitEntries();
  EXPECT_EQ(AISPlayerGetPitEntries(0), 0u);
}

TEST_F(AIStates, PlayerControlHandsTheCarOver) {
  Human(0);
  At(0, 900.0f);
  AIStateChange(&cars[0], AI_STATE_PLAYERCONTROL);
  EXPECT_EQ(cars[0].iControllerKind, 1);
  // A replay stage changes nothing, even in the pits.
  RMOSetCarIsInPits(0, 1);
  Stage(RS_STAGE_REPLAY);
  AISPlayerControlStateTransition(&cars[0]);
  EXPECT_EQ(RMOGetCarState(0), AI_STATE_PLAYERCONTROL);
  Stage(RS_STAGE_RACE);
  RMOSetCarIsInPits(0, 0);
  // Finished, but still under the player's control: stays.
  RMOSetCarRaceState(0, RS_STAGE_POSTRACE);
  AISPlayerControlStateTransition(&cars[0]);
  EXPECT_EQ(RMOGetCarState(0), AI_STATE_PLAYERCONTROL);
  // Finishing alone does not move the car. Once the controller kind is 0 the same call sends it to
  // PostRace, so the player keeps a finished car until control is given up.
  cars[0].iControllerKind = 0;
  AISPlayerControlStateTransition(&cars[0]);
  EXPECT_EQ(RMOGetCarState(0), AI_STATE_POSTRACE);
}

// The tutor car waits for a player who is stopped, going the wrong way or far behind, slows
// towards the player's speed when it leads by less, and drives at line speed when it does not
// lead.
TEST_F(AIStates, TutorSpeedFollowsThePlayer) {
  struct Case {
    const char* name;
    f32 gapLanes, playerSpeed;
    u8 wrongWay, tutorLeads;
    f32 want;
  };
  const f32 line = 120.0f;
  // With the player at 90, a lead of 10 lanes gives 80 and a lead of 4.5 gives 81, while 21 lanes
  // makes the tutor stop. The value 120 in the last row is a marker for the line speed, not a
  // speed to be matched.
  const Case cases[] = {
      {"player stopped", 2.0f, 0.0f, 0, 1, 0.0f},
      {"player wrong way", 2.0f, 90.0f, 1, 1, 0.0f},
      {"far ahead waits", 21.0f, 90.0f, 0, 1, 0.0f},
      {"ahead, slows to player - 10", 10.0f, 90.0f, 0, 1, 80.0f},
      {"close ahead", 4.5f, 90.0f, 0, 1, 81.0f},
      {"not leading", 10.0f, 90.0f, 0, 0, line},
  };
  Human(1);
  At(1, 1000.0f);
  At(0, 1400.0f);
  AIStateChange(&cars[0], AI_STATE_TUTORIAL);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The gap is written straight into the traffic data, in lanes times the lane factor. The cars
    // themselves stay 400 apart in every row.
    RMOTrafficSetRelativeDist(0, 1, c.gapLanes * AI_Globals.fLaneFactor);
    Speed(1, c.playerSpeed);
    r->player[1].aFlags[RL_PI_WRONG_WAY] = c.wrongWay;
    // Race positions and the leaderboard are changed together, so they agree on who leads.
    RMOSetRacePosition(0, c.tutorLeads ? 0 : 1);
    RMOSetRacePosition(1, c.tutorLeads ? 1 : 0);
    RMOUpdatePositionForLeaderboard(c.tutorLeads ? &cars[0] : &cars[1], 0);
    AIManeuverUpdateSpeed(&cars[0]);
    AICarGetData(&cars[0])->Speed.fLineSpeed = line;
    // The law reads fLineSpeed after refreshing it: compare with the refreshed value.
    _AISTutorialUpdateSpeed(&cars[0]);
    const f32 refreshed = AICarGetData(&cars[0])->Speed.fLineSpeed;
    // The tutor never goes faster than the line allows: a wanted 80 stays 80 with a line speed of
    // 120 but becomes 70 with a line speed of 70.
    const f32 want = c.want == line ? refreshed : std::fmin(c.want, refreshed);
    EXPECT_NEAR(cars[0].ai.fTargetSpeed, c.want == 0.0f ? 0.0f : want, 0.01f);
  }
}

// ---- Pit driving and pit wait -------------------------------------------------------
TEST_F(AIStates, StallApproachEventsAndPresentation) {
  struct Case {
    const char* name;
    s8 player;
    s32 remote;
    f32 distance;
    u8 begun, reached;
    int begin, force;
  };
  // The rows at 36 and 34 ft lie on either side of a threshold. Farther out the approach is begun
  // normally; nearer, the stall counts as reached and the presentation is forced. A remote human
  // gets the flag but no presentation, a computer driver neither.
  const Case cases[] = {
      {"local human 36 ft", 0, 0, 36.0f, 1, 0, 1, 0},
      {"local human 34 ft", 0, 0, 34.0f, 0, 1, 0, 1},
      {"remote human", 1, 1, 34.0f, 0, 1, 0, 0},
      {"computer driver", CAR_PLAYER_AI, 0, 34.0f, 0, 0, 0, 0},
  };
  const u32 stall = 5;
  const u32 n = PtkGetNumLineSegs(9, stall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cars[5].cPlayerIndex = c.player;
    cars[5].iRemote = c.remote;
    // The rows share car 5, and flags left by the row before would suppress its event or its
    // start.
    AISClearApproachFlags(&cars[5]);
    AICarGetData(&cars[5])->bPitting = 1;
    RMOSetCarIsInPits(5, 1);
    // Back from the stall along its line until the car is the distance
    // from it in a straight line (the line turns into the box).
    const LineLocId_t end{LineId_t{9, u8(stall)}, u8(n - 1), 1.0f};
    const Vec3_t* last = PtkGetLastCV(9, stall);
    f32 d = 0.0f;
    // The straight distance cannot exceed the distance along the line, so the search starts at the
    // wanted value and backs up 0.05 ft at a time, for at most 20 ft more, until the straight
    // distance is reached.
    for (f32 back = c.distance; back < c.distance + 20.0f && d < c.distance; back += 0.05f) {
      LineLocId_t at{};
      f32 moved = 0.0f;
      LineTravel(&end, -back, &at, &moved);
      OnLine(5, 9, stall, at.segment, at.t);
      const f32 dx = r->body[5].vPosition.vx - last->vx, dy = r->body[5].vPosition.vy - last->vy;
      d = std::sqrt(dx * dx + dy * dy);
    }
    // One step changes the distance by at most 0.05 ft, so a miss of 0.1 means the search ran out.
    // That matters because the rows are just 2 ft apart.
    ASSERT_NEAR(d, c.distance, 0.1f);
    rec.events.clear();
    AISPitDrivingHandleStallEntry(&cars[5]);
    EXPECT_EQ(rec.Count(EQ_PitApproachStall), 1);
    EXPECT_EQ(cars[5].aPitFlags[AIS_PF_APPROACH_POSTED], 1);
    AbsentClearJournal();
    // Zeroed between the two calls, so the counts below are those of the second call.
    _PitActionCalls = {};
    AISPitDrivingHandleStallEntry(&cars[5]);
    EXPECT_EQ(rec.Count(EQ_PitApproachStall), 1);
    EXPECT_EQ(cars[5].aPitFlags[AIS_PF_APPROACH_BEGUN], c.begun);
    EXPECT_EQ(cars[5].aPitFlags[AIS_PF_STALL_REACHED], c.reached);
    const std::vector<std::string> calls = JournalCalls();
    EXPECT_EQ(_PitActionCalls.Begin, u32(c.begin));
    EXPECT_EQ(_PitActionCalls.ForceBegin, u32(c.force));
  }
}

// A car in pit driving under yellow gets no order until it is on pit road, then gets one on the
// next execute and no second one after that.
TEST_F(AIStates, IllegalPitOrderIsGivenOnceWhenTheCarReachesPitRoad) {
  _rsRaceState.flag = RS_FLAG_YELLOW;
  OnLine(7, 3, 0, 0, 0.5f);
  AICarGetData(&cars[7])->bPitting = 1;
  RMOSetCarIsInPits(7, 0);
  AIStateChange(&cars[7], AI_STATE_PITDRIVING);
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(7), 0);
  RMOSetCarIsInPits(7, 1);
  AISPitDrivingStateExecute(&cars[7]);
  const u8 first = RMOGetCarCautionIllegalPitOrder(7);
  EXPECT_GT(first, 0);
  // Cleared by hand while the car stays where it is, so a second order would show up as a value
  // other than 0.
  RMOSetCarCautionIllegalPitOrder(7, 0);
  AISPitDrivingStateExecute(&cars[7]);
  EXPECT_EQ(RMOGetCarCautionIllegalPitOrder(7), 0);
}

// Entering PitWait from PitDriving starts the service, unless the car is out of the race or its
// engine is blown; then it is retired instead. Each row checks the events, the race state and the
// contact flag.
TEST_F(AIStates, PitWaitEntryServicesRetiresOrRepairs) {
  struct Case {
    const char* name;
    s32 from;
    u8 outOfRace;
    s8 player;
    f32 engine;
    s32 damage;
    int pitStart, expunged;
    s32 raceState;
  };
  // A car that arrives from no state at all keeps racing but starts no stop. A human out of the
  // race gets race state -1 like a computer driver, but without the event that the driver is gone.
  const Case cases[] = {
      {"stopping car", AI_STATE_PITDRIVING, 0, CAR_PLAYER_AI, 1.0f, 1, 1, 0, RS_STAGE_RACE},
      {"teleported into the stall", AI_STATE_NONE, 0, CAR_PLAYER_AI, 1.0f, 1, 0, 0, RS_STAGE_RACE},
      {"computer out of the race", AI_STATE_PITDRIVING, 1, CAR_PLAYER_AI, 1.0f, 1, 0, 1, -1},
      {"blown engine", AI_STATE_PITDRIVING, 0, CAR_PLAYER_AI, 0.1f, 2, 0, 1, -1},
      {"human out of the race", AI_STATE_PITDRIVING, 1, 0, 1.0f, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cars[8].cPlayerIndex = c.player;
    AICarData_t* d = AICarGetData(&cars[8]);
    d->bOutOfRace = c.outOfRace;
    d->bPitting = 1;
    r->damage[8].fEngine = c.engine;
    _gmData.damage = s8(c.damage);
    RMOSetCarRaceState(8, RS_STAGE_RACE);
    // Zeroed so that a time above 0 below can come from the retirement alone.
    RMOForceRaceFinishTime(8, 0.0f);
    // Writes the state number directly, because the entry into PitWait depends on the state the
    // car comes from.
    RMOSetCarState(8, c.from);
    rec.events.clear();
    AIStateChange(&cars[8], AI_STATE_PITWAIT);
    // Events wait in a queue; without this call the counts below would still be 0.
    EQProcessEvents();
    EXPECT_EQ(rec.Count(EQ_PitStart), c.pitStart);
    EXPECT_EQ(rec.Count(EQ_DriverExpunged), c.expunged);
    EXPECT_EQ(RMOGetCarRaceState(8), c.raceState);
    // The intention to stop survives the entry just when a service really started.
    EXPECT_EQ(d->bPitting, c.pitStart ? 1 : 0);
    // Contact is off while the car stands in its stall and must come back when it leaves the
    // state, which is checked at the end of the loop.
    EXPECT_EQ(r->info[8].uContact, 0);
    if (c.raceState == -1) {
      EXPECT_GT(RMOGetRaceFinishTime(8), 0.0f);
    }
    if (c.expunged && c.outOfRace) {
      EXPECT_EQ(rec.events.back().a, 3u);
      EXPECT_EQ(rec.events.back().b, 0u);
    }
    AIStateChange(&cars[8], AI_STATE_PITDRIVING);
    EXPECT_EQ(r->info[8].uContact, 1);
  }
}

// The car stays in its stall, tick after tick, until bLeaveStall is set; that flag is what ends
// the wait.
TEST_F(AIStates, PitWaitLeavesWhenTheStopEnds) {
  OnLine(9, 9, 9, PtkGetNumLineSegs(9, 9) - 1, 1.0f);
  RMOSetCarState(9, AI_STATE_PITDRIVING);
  AICarGetData(&cars[9])->bPitting = 1;
  AIStateChange(&cars[9], AI_STATE_PITWAIT);
  AISPitWaitStateTransition(&cars[9]);
  EXPECT_EQ(RMOGetCarState(9), AI_STATE_PITWAIT);
  AISPitWaitStateExecute(&cars[9]);
  // Waiting in the stall puts off the next stuck check, the same way as stopping a player who came
  // in through the exit does.
  EXPECT_NEAR(RMOGetNextStuckCheckTime(9), 130.0f, 0.01f);
  AICarGetData(&cars[9])->bLeaveStall = 1;
  AISPitWaitStateTransition(&cars[9]);
  EXPECT_EQ(RMOGetCarState(9), AI_STATE_PITDRIVING);
  // Out of the stall on its stall-to-pit line, not stopping again.
  EXPECT_EQ(AISCurLine(&cars[9]).type, 10);
  EXPECT_EQ(AICarGetData(&cars[9])->bPitting, 0);
}

// On entering pit driving a human car with engine 0.5 is given 0.9 for the time being. Going back
// to player control restores 0.5, while going on to PitWait keeps 0.9.
TEST_F(AIStates, HumanDrivingThroughDamagedGetsTheOldEngineBack) {
  for (const s32 next : {AI_STATE_PLAYERCONTROL, AI_STATE_PITWAIT}) {
    SCOPED_TRACE(next);
    Human(0);
    At(0, 900.0f);
    // Written directly so that the car comes from player control in both rounds.
    RMOSetCarState(0, AI_STATE_PLAYERCONTROL);
    r->damage[0].fEngine = 0.5f;
    AIStateChange(&cars[0], AI_STATE_PITDRIVING);
    EXPECT_NEAR(r->damage[0].fEngine, 0.9f, 1e-6f);
    AIStateChange(&cars[0], next);
    EXPECT_NEAR(r->damage[0].fEngine, next == AI_STATE_PITWAIT ? 0.9f : 0.5f, 1e-6f);
  }
}

TEST_F(AIStates, NonStoppingHumanUnderYellowIsPutUnderCautionLeavingPitRoad) {
  Human(0);
  OnLine(0, 6, 0, PtkGetNumLineSegs(6, 0) - 1, 0.9f);
  RMOSetCarState(0, AI_STATE_PLAYERCONTROL);
  AIStateChange(&cars[0], AI_STATE_PITDRIVING);
  // Set after the entry into pit driving, so the entry cannot change whether the car is stopping.
  AICarGetData(&cars[0])->bPitting = 0;
  RMOSetCarIsInPits(0, 0);
  _rsRaceState.flag = RS_FLAG_YELLOW;
  rec.events.clear();
  AbsentClearJournal();
  _PitActionCalls = {};
  AISPitDrivingStateTransition(&cars[0]);
  EXPECT_EQ(rec.Count(EQ_PitExitRow), 1);
  const std::vector<std::string> calls = JournalCalls();
  EXPECT_NE(RMOGetCarCautionOrder(0), 0) << "put under caution";
  // Leaving pit road must also end the pit presentation that is running, exactly once.
  EXPECT_EQ(_PitActionCalls.StopCurrent, 1u);
}

// Under green, a computer driver near the end of the exit line and no longer in the pits goes back
// to Race.
TEST_F(AIStates, ComputerDriverLeavesPitRoadForRace) {
  OnLine(11, 6, 0, PtkGetNumLineSegs(6, 0) - 1, 0.9f);
  RMOSetCarState(11, AI_STATE_RACE);
  AIStateChange(&cars[11], AI_STATE_PITDRIVING);
  RMOSetCarIsInPits(11, 0);
  AISPitDrivingStateTransition(&cars[11]);
  EXPECT_EQ(RMOGetCarState(11), AI_STATE_RACE);
}

TEST_F(AIStates, ClosestBypassLines) {
  // From the start of each bypass line of the road, the nearest entry is it.
  const u32 n = PtkGetNumLines(11);
  ASSERT_GE(n, 1u);
  OnLine(12, 11, 0, 0, 0.0f);
  EXPECT_EQ(AISPitDriveEntryFindClosestBypassIndex(&cars[12]), 0u);
  const u32 last = PtkGetNumLineSegs(11, 0) - 1;
  // The exit is searched from the far end of the same line, as the entry was from its start.
  OnLine(12, 11, 0, last, 1.0f);
  EXPECT_EQ(AISPitDriveExitFindClosestBypassIndex(&cars[12]), 0u);
}

TEST_F(AIPitRoad, ComputerDriverTurningInHeadsForItsStall) {
  SoundTraceScope sound;
  ParkOthers({14});
  OnLine(14, 3, 0, 0, 0.3f);
  Order();
  AICarData_t* d = AICarGetData(&cars[14]);
  d->bPitting = 1;
  // Positions count from 0, so 2 is the third car; being among the front runners is enough for the
  // leader-pitting call.
  RMOSetRacePosition(14, 2);
  _gmData.numLaps = 50;
  RMOSetCarState(14, AI_STATE_RACE);
  AbsentClearJournal();
  SoundTrace().clear();
  AIStateChange(&cars[14], AI_STATE_PITDRIVING);
  EQProcessEvents();
  EXPECT_EQ(rec.Count(EQ_PitEnterRow), 1);
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayLeaderPitting"), 1);
  // Bound for its own stall's pit-to-stall line, through the line network.
  EXPECT_EQ(d->EndLine.type, 9);
  // Stall lines repeat every 44 indices, one set after another, so 14 and 58 both lead to stall
  // 14. The test accepts either set.
  EXPECT_EQ(d->EndLine.index % 44, 14);
  // The destination is already the stall line, but the car itself is still on the entry line.
  EXPECT_EQ(AISCurLine(&cars[14]).type, 3);
  EXPECT_EQ(cars[14].ai.iLineType, 9);
  // The reference frame follows the entry line.
  EXPECT_EQ(Pit(14)->RefLine.loc.line.type, 3);
  EXPECT_LE(Pit(14)->fInnerExtent, Pit(14)->fOuterExtent);
}

TEST_F(AIPitRoad, ComputerDriverAbandonsItsStopUnderYellow) {
  ParkOthers({15});
  OnLine(15, 3, 0, 0, 0.3f);
  Order();
  AICarData_t* d = AICarGetData(&cars[15]);
  d->bPitting = 1;
  // The laps differ so that the last check can tell them apart: giving up the stop puts 7 back in
  // place of the planned 12.
  d->uPrevPitStopLap = 7;
  d->iPitStopLap = 12;
  RMOSetCarState(15, AI_STATE_RACE);
  AIStateChange(&cars[15], AI_STATE_PITDRIVING);
  RMOSetCarIsInPits(15, 0);
  // The first transition runs under green and must change nothing, which shows that it is the
  // yellow flag that calls off the stop.
  AISPitDrivingStateTransition(&cars[15]);
  EXPECT_EQ(RMOGetCarState(15), AI_STATE_PITDRIVING);
  _rsRaceState.flag = RS_FLAG_YELLOW;
  AISPitDrivingStateTransition(&cars[15]);
  EXPECT_EQ(RMOGetCarState(15), AI_STATE_RACE);
  EXPECT_EQ(d->bPitting, 0);
  EXPECT_EQ(d->iPitStopLap, 7);
}

// A car that drives through without stopping leaves bypass lane 0 for lane 1, the last one, clear
// of the cars using the stalls.
TEST_F(AIPitRoad, ADriveThroughMovesToTheLastBypassLane) {
  ParkOthers({16});
  const u32 seg = 1;
  OnLine(16, 11, 0, seg, 0.0f);
  Order();
  RMOSetCarState(16, AI_STATE_RACE);
  AICarData_t* d = AICarGetData(&cars[16]);
  d->bPitting = 0;
  RMOSetCarIsInPits(16, 1);
  AIStateChange(&cars[16], AI_STATE_PITDRIVING);
  // Put back on lane 0 after the entry, which may have chosen another line.
  AILineSetCarOnLine(&cars[16], 11, 0);
  // Stops here if the sample track leaves too little lane ahead, instead of failing later with a
  // puzzling lane number.
  ASSERT_GT(PtkGetLengthToEnd(11, 0, seg, 0.0f), 162.0f);
  // Refreshes the line speed first, because the next call gives the car exactly that speed.
  AIManeuverUpdateSpeed(&cars[16]);
  Speed(16, d->Speed.fLineSpeed);
  AISPitDrivingStateExecute(&cars[16]);
  EXPECT_EQ(AISCurLine(&cars[16]).type, 11);
  EXPECT_EQ(AISCurLine(&cars[16]).index, 1);
}

// The chain of states of a stop, each step placed where the pit manoeuvre
// would bring the car: in, stopped at the end of the stall line, serviced,
// out on the stall's exit line and back to the track.
TEST_F(AIPitRoad, ForcedStopsRunTheirStateChain) {
  struct Case {
    const char* name;
    s32 car;
    u8 caution;
    s32 afterStall, afterService, afterExit;
  };
  // The -1 entries mark a chain that ends at the stall: the pace car goes to PaceCarOut and is
  // never serviced.
  const Case cases[] = {
      {"green", 17, 0, AI_STATE_PITWAIT, AI_STATE_PITDRIVING, AI_STATE_RACE},
      {"quick caution", 18, 1, AI_STATE_PITWAIT, AI_STATE_QCPIT, AI_STATE_COOLDOWN},
      {"pace car", 43, 0, AI_STATE_PACECAROUT, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const s32 i = c.car;
    Car_t* car = &cars[i];
    if (i == 43) {
      r->info[43].iCarType = CAR_TYPE_PACE;
      car->iPitStall = CAR_PACE_STALL;
    }
    ParkOthers({i});
    OnLine(i, 3, 0, 0, 0.3f);
    Order();
    AICarData_t* d = AICarGetData(car);
    d->bPitting = 1;
    // The caution row leaves a caution stage and a yellow flag behind, so both are reset before
    // each row.
    Stage(RS_STAGE_RACE);
    _rsRaceState.flag = RS_FLAG_GREEN;
    RMOSetCarState(i, i == 43 ? AI_STATE_PACECARPACING : AI_STATE_RACE);
    // A racing car turns in by itself, because its Race transition sees the pit entry line. The
    // pace car is not in Race, so it is put into pit driving directly.
    if (i == 43) AIStateChange(car, AI_STATE_PITDRIVING);
    else AISRaceStateTransition(car);
    ASSERT_EQ(RMOGetCarState(i), AI_STATE_PITDRIVING);
    d->bPitting = 1;
    // The line chosen on entry may belong to a later set, so its own index is used and not the
    // stall number.
    const s32 stallLine = i == 43 ? CAR_PACE_STALL : d->EndLine.index;
    if (i != 43) {
      ASSERT_EQ(d->EndLine.type, 9);
    }
    // At the end of its stall line: within a foot of the stall.
    OnLine(i, 9, u32(stallLine), PtkGetNumLineSegs(9, u32(stallLine)) - 1, 1.0f);
    RMOSetCarIsInPits(i, 1);
    const Vec3_t* stall = PtkGetLastCV(9, u32(stallLine));
    EXPECT_LT(std::hypot(r->body[i].vPosition.vx - stall->vx, r->body[i].vPosition.vy - stall->vy), 1.0f);
    rec.events.clear();
    AISPitDrivingStateTransition(car);
    EQProcessEvents();
    ASSERT_EQ(RMOGetCarState(i), c.afterStall);
    if (c.afterService < 0) continue;
    EXPECT_EQ(rec.Count(EQ_PitStart), 1);
    // The stop ends.
    if (c.caution) Stage(RS_STAGE_QC_PITTING);
    d->bLeaveStall = 1;
    AISPitWaitStateTransition(car);
    ASSERT_EQ(RMOGetCarState(i), c.afterService);
    EXPECT_EQ(AISCurLine(car).type, 10);
    // As with the stall lines, modulo 44 gives the stall whichever set the line belongs to.
    EXPECT_EQ(AISCurLine(car).index % 44, car->iPitStall);
    EXPECT_EQ(d->bPitting, 0);
    // Out of pit road on the exit line, clear of its start.
    OnLine(i, 6, 0, PtkGetNumLineSegs(6, 0) - 1, 0.5f);
    RMOSetCarIsInPits(i, 0);
    // Yellow has to be up before the last transition; it is what turns the return into Cooldown
    // instead of Race.
    if (c.caution) _rsRaceState.flag = RS_FLAG_YELLOW;
    if (c.afterService == AI_STATE_QCPIT) AISQCPitStateTransition(car);
    else AISPitDrivingStateTransition(car);
    EXPECT_EQ(RMOGetCarState(i), c.afterExit);
  }
}

// ---- Pace car and pace ----------------------------------------------------------------
TEST_F(AIStates, PreRaceFormationOfAFullField) {
  _gmData.numRacers = 43;
  Stage(RS_STAGE_PREGREEN);
  // Start position equals car number, which lets the checks below use the car number for both.
  for (s32 i = 0; i < 43; ++i) RMOSetRaceStartPosition(i, i);
  AISPaceStateInitPreRaceLines();
  int longLine = 0, beside = 0;
  for (s32 i = 0; i < 43; ++i) {
    const AISPaceInfo_t* p = AISPaceGetInfo(i);
    if (i % 2 == 0) {
      ++longLine;
      EXPECT_EQ(p->uBeside, 0u);
      EXPECT_EQ(p->pLeader, i == 0 ? CarPace : &cars[i - 2]) << i;
      EXPECT_EQ(p->fLateralOffset, -6.25f);
    } else {
      ++beside;
      EXPECT_EQ(p->uBeside, 1u);
      EXPECT_EQ(p->pLeader, nullptr);
      EXPECT_EQ(p->pPartner, &cars[i - 1]);
      EXPECT_EQ(p->fLateralOffset, 6.25f);
    }
  }
  EXPECT_EQ(longLine, 22);
  EXPECT_EQ(beside, 21);
  EXPECT_EQ(AISPaceStateGetPartner(&cars[0]), &cars[1]);
  // A car out of the race is skipped: 6 follows 2.
  AICarGetData(&cars[4])->bOutOfRace = 1;
  AISPaceStateInitPreRaceLines();
  EXPECT_EQ(AISPaceGetInfo(6)->pLeader, &cars[2]);
  EXPECT_EQ(AISPaceGetInfo(4)->pLeader, nullptr);
  // With every car ahead out, the pace car leads.
  AICarGetData(&cars[0])->bOutOfRace = 1;
  AICarGetData(&cars[2])->bOutOfRace = 1;
  AISPaceStateInitPreRaceLines();
  EXPECT_EQ(AISPaceGetInfo(6)->pLeader, CarPace);
}

TEST_F(AIStates, CautionFormationWithoutLappedCarsIsSingleFile) {
  AbsentSetAnswer("QCGetNumPrimaryLineCars", 5);
  AISPaceStateInitCautionLines(1);
  // The absent lines name no cars: nothing is filled, every offset 0.
  for (s32 i = 0; i < CAR_MAX; ++i) EXPECT_EQ(AISPaceGetInfo(i)->fLateralOffset, 0.0f);
}

// Runs the random side and gap wander for many ticks and checks two things: neither value moves by
// more than 1 in a tick or leaves its range, and new side decisions come at least 60 ticks apart.
TEST_F(AIStates, WanderStaysSmallAndSlow) {
  Reseed(77);
  At(20, 1500.0f);
  AISPaceGetInfo(20)->pLeader = nullptr;
  AIStateChange(&cars[20], AI_STATE_PACE);
  AISPaceData_t* pd = AISStateData<AISPaceData_t>(&cars[20]);
  // The interval drawn on entry lies from 60 up to 299 ticks.
  EXPECT_GE(pd->uLateralInterval, 60u);
  EXPECT_LT(pd->uLateralInterval, 300u);
  f32 lat = pd->fLateralWander, gap = pd->fGapWander;
  u32 lastLat = pd->uLastLateral;
  int decisions = 0;
  // 6000 steps of 16 ms make 96 seconds of game time, enough for more than the five decisions
  // asked for at the end.
  for (int k = 0; k < 6000; ++k) {
    gameData.uTime += 16;
    AISPaceStateExecute(&cars[20]);
    EXPECT_LE(std::fabs(pd->fLateralWander - lat), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(pd->fGapWander - gap), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(pd->fLateralWander), 1.5625f + 1e-5f);
    EXPECT_LE(std::fabs(pd->fGapWander), 4.05f + 1e-5f);
    // A changed time stamp is the sign of a new decision; the gap to the old stamp is the interval
    // that was really kept.
    if (pd->uLastLateral != lastLat) {
      EXPECT_GE(pd->uLastLateral - lastLat, 60u);
      lastLat = pd->uLastLateral;
      ++decisions;
    }
    lat = pd->fLateralWander;
    gap = pd->fGapWander;
  }
  EXPECT_GT(decisions, 5);
  DeInitRand();
}

TEST_F(AIStates, PaceTargetInOutByStage) {
  Reseed(3);
  At(21, 1500.0f);
  AISPaceGetInfo(21)->fLateralOffset = 6.25f;
  AIStateChange(&cars[21], AI_STATE_PACE);
  EXPECT_EQ(AICarGetData(&cars[21])->fTargetInOut, 6.25f);
  // The restart stage brings the car back to the middle of its line without touching the stored
  // offset, so the pace-car stage can bring 6.25 back.
  Stage(RS_STAGE_QC_RESTART);
  AISPaceStateExecute(&cars[21]);
  EXPECT_EQ(AICarGetData(&cars[21])->fTargetInOut, 0.0f);
  Stage(RS_STAGE_QC_PACECAR);
  AISPaceStateExecute(&cars[21]);
  EXPECT_EQ(AICarGetData(&cars[21])->fTargetInOut, 6.25f);
  // A stopping car on the pit entry line leaves for the caution pit state.
  AICarGetData(&cars[21])->bPitting = 1;
  // Needs both parts: the car must want to stop and be on the pit entry line before Pace gives it
  // up.
  AILineSetCarOnLine(&cars[21], 5, 0);
  AISPaceStateExecute(&cars[21]);
  EXPECT_EQ(RMOGetCarState(21), AI_STATE_QCPIT);
  DeInitRand();
}

// Entering PaceCarOut moves the car from the track straight to the first point of its stall's exit
// line, marks it out of the race and stops it. The second half brings it out again for a quick
// caution.
TEST_F(AIStates, PaceCarParksAtTheStartOfItsStallLine) {
  cars[43].iPitStall = CAR_PACE_STALL;
  r->info[43].iCarType = CAR_TYPE_PACE;
  At(43, 2000.0f);
  cars[43].ai.fTargetSpeed = 80.0f;
  AIStateChange(&cars[43], AI_STATE_PACECAROUT);
  const Vec3_t* first = PtkGetFirstCV(10, CAR_PACE_STALL);
  EXPECT_NEAR(r->body[43].vPosition.vx, first->vx, 0.01f);
  EXPECT_NEAR(r->body[43].vPosition.vy, first->vy, 0.01f);
  EXPECT_EQ(AISCurLine(&cars[43]).type, 10);
  EXPECT_EQ(AISCurLine(&cars[43]).index, CAR_PACE_STALL);
  EXPECT_EQ(AICarGetData(&cars[43])->bOutOfRace, 1);
  EXPECT_EQ(cars[43].ai.fTargetSpeed, 0.0f);
  EXPECT_EQ(r->phys[43].cGear, 1);
  // A quick caution sends it out through pit driving, kinematic, lights on.
  Stage(RS_STAGE_QC_PACECAR);
  AbsentClearJournal();
  // Turned off first, so the lights found on afterwards were switched on by the transition.
  PaceCarTurnOffLights();
  AISPaceCarOutStateTransition(&cars[43]);
  EXPECT_EQ(RMOGetCarState(43), AI_STATE_PITDRIVING);
  EXPECT_EQ(cars[43].ai.iMotionModel, 1);
  EXPECT_EQ(cars[43].ai.iLineType, 2);
  EXPECT_EQ(PaceLightsAreOn(), 1);
  PaceCarTurnOffLights();
}

// ---- Cool-down, post-race, quick-caution pit ------------------------------------------
TEST_F(AIStates, CoolDownSlowDownDistance) {
  const f32 L = 5280.0f, p = 80.0f, rs = 180.0f;
  struct Case {
    s32 order, leader;
    f32 fraction;
  };
  // The distance over which the speed falls, as a lap fraction.
  const Case cases[] = {{1, 1, 0.393f}, {43, 1, 0.107f}, {0, 0, 0.4f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    // For order 1 this is 0.393 x 5280 = 2075 ft. Half way along, the speed is (80 + 180) / 2 =
    // 130.
    const f32 D = c.fraction * L;
    EXPECT_NEAR(_AISCoolDownSpeedLaw(p, rs, L, 0.0f, c.order, c.leader), rs, 0.01f);
    EXPECT_NEAR(_AISCoolDownSpeedLaw(p, rs, L, D * 0.5f, c.order, c.leader), (p + rs) * 0.5f, 0.6f);
    // A fraction given to three places can be off by 0.0005 x 5280 = 2.6 ft; the extra 5 ft makes
    // sure the slowing down is over.
    EXPECT_NEAR(_AISCoolDownSpeedLaw(p, rs, L, D + 5.0f, c.order, c.leader), p, 0.01f);
  }
  // Ahead of the leader in the caution order: one and a half pace speed.
  EXPECT_NEAR(_AISCoolDownSpeedLaw(p, rs, L, 0.6f * L, 2, 5), 1.5f * p, 0.01f);
  EXPECT_NEAR(_AISCoolDownSpeedLaw(p, rs, L, 0.6f * L, 2, 0), 1.5f * p, 0.01f);
  EXPECT_NEAR(_AISCoolDownSpeedLaw(p, rs, L, 0.6f * L, 5, 2), p, 0.01f);
}

// A car facing away from its line is turned straight on the spot if there is room. With another
// car 5 away there is none, and it is taken out of the race instead.
TEST_F(AIStates, DrasticRecoveryTurnsTheCarOrTakesItOut) {
  for (const bool neighbour : {false, true}) {
    SCOPED_TRACE(neighbour);
    ParkOthers({22, 23});
    At(22, 900.0f);
    At(23, neighbour ? 905.0f : 1400.0f);
    Orient3_t o = r->body[22].oAngles;
    // At 0x200000 for 45 degrees this is 67.5 degrees.
    o.vz += 0x300000;  // facing well off the line
    const Vec3_t p{r->body[22].vPosition.vx, r->body[22].vPosition.vy, r->body[22].vPosition.vz};
    PhysSetPositionAndOrientation(&r->body[22], &p, &o);
    Order();
    AICarGetData(&cars[22])->bOutOfRace = 0;
    _AISCoolDownDrasticRecoveryExecute(&cars[22]);
    EXPECT_EQ(AICarGetData(&cars[22])->bOutOfRace, neighbour ? 1 : 0);
    // The heading is checked just for the car that was turned. 16 units are far less than a
    // thousandth of a degree, so it must point almost exactly along the line.
    if (!neighbour) {
      EXPECT_LT(MathAngleDiff(r->body[22].oAngles.vz, cars[22].ai.pCurLine->iHeading), 16);
    }
  }
}

// A car with all its fuel used and nearly standing still under caution is taken out, except when
// it belongs to the sole local player or is marked as having no player.
TEST_F(AIStates, OutOfFuelUnderCaution) {
  struct Case {
    s8 player;
    s8 localPlayers;
    int out;
  };
  const Case cases[] = {{0, 1, 0}, {0, 2, 1}, {CAR_PLAYER_AI, 1, 1}, {CAR_PLAYER_NONE, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.player) * 10 + c.localPlayers);
    cars[2].cPlayerIndex = c.player;
    _gmData.numPlayersLocal = c.localPlayers;
    _gmData.numPlayers = c.localPlayers;
    At(2, 700.0f);
    RMOSetCarState(2, AI_STATE_COOLDOWN);
    r->damage[2].fFuelUsed = 1.0f;
    Speed(2, 0.5f);
    _rsRaceState.flag = RS_FLAG_YELLOW;
    // Cleared for every row, since the rows share car 2 and two of them expect it to go out.
    AICarGetData(&cars[2])->bOutOfRace = 0;
    AISCoolDownStateTransition(&cars[2]);
    EXPECT_EQ(AICarGetData(&cars[2])->bOutOfRace, c.out);
  }
}

// The first car to enter PostRace under a caution finish gives every car without a time its
// finishing time. The second entry must leave all of them alone.
TEST_F(AIPitRoad, FinishUnderCautionGivesTimesOnceByPosition) {
  _gmData.numRacers = 5;
  Stage(RS_STAGE_QC_FINISH);
  gameData.uTime = 200000;
  for (s32 i = 0; i < 5; ++i) {
    RMOForceRaceFinishTime(i, 0.0f);
    // Positions run against the car numbers, so times handed out by car number would fail.
    RMOSetRacePosition(i, 4 - i);
    RMOSetLapNum(i, 10);
    RMOSetLapPctComplete(i, 0.25f);
  }
  RMOSetRaceFinishTime(4, 190.0f);  // the winner crossed already
  const f32 winner = RMOGetRaceFinishTime(4);
  CarLeader = &cars[4];
  At(4, 300.0f);
  AIStateChange(&cars[4], AI_STATE_POSTRACE);
  // The time still to run at pace speed to the line is added to each.
  const f32 spread = 0.75f * TrackGetTrackLength() / AISpeedsGet(0, 0, 0, 0.0f) * 3600.0f;
  // The spread has to be well above the tolerance of 0.01, or leaving it out would go unnoticed.
  ASSERT_GT(spread, 1.0f);
  // The clock reads 200000 ms, or 200 s, and the race start is kept in sixtieths of a second.
  const f32 base = 200.0f - f32(RSGetRaceStartTime()) / 60.0f;
  for (s32 i = 0; i < 4; ++i) {
    // Car 0 in position 4 gets 0.004 and car 3 in position 1 gets 0.001. The tolerance is wider
    // than that, which is why the order is checked separately below.
    EXPECT_NEAR(RMOGetRaceFinishTime(i), base + f32(4 - i) * 0.001f + spread, 0.01f) << i;
    EXPECT_EQ(RMOGetRaceFinishPosition(i), 4 - i);
    EXPECT_EQ(RMOGetLapNum(i), 11);
  }
  EXPECT_EQ(RMOGetRaceFinishTime(4), winner);
  // Better positions finish first, a millisecond apart.
  for (s32 i = 0; i + 1 < 4; ++i) EXPECT_GT(RMOGetRaceFinishTime(i), RMOGetRaceFinishTime(i + 1)) << i;
  // The next finished car changes nothing: the times are set, and spread, once.
  f32 before[5];
  for (s32 i = 0; i < 5; ++i) before[i] = RMOGetRaceFinishTime(i);
  At(3, 320.0f);
  // The clock moves on by 5 seconds, so times worked out again would differ from the saved ones.
  gameData.uTime = 205000;
  AIStateChange(&cars[3], AI_STATE_POSTRACE);
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(RMOGetRaceFinishTime(i), before[i]) << i;
  // The pointer refers to this test's cars and is shared, so it is not left set.
  CarLeader = nullptr;
}

TEST_F(AIStates, QuickCautionPitApproachSpeeds) {
  const s32 stall = 6;
  struct Case {
    f32 distance;
    u8 pitting;
    f32 want;
  };
  // Near the stall the speeds fit 44 x distance / 35 with a floor of 15: 17.5 ft gives 22, 20 ft
  // gives 25.14, and 10 ft would give 12.57 but gets 15. The -1 stands for the line speed.
  const Case cases[] = {{17.5f, 1, 22.0f}, {10.0f, 1, 15.0f}, {20.0f, 0, 25.142857f}, {40.0f, 1, -1.0f}};
  const u32 n = PtkGetNumLineSegs(9, stall);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    // Back from the stall along its line until that far from it.
    const LineLocId_t end{LineId_t{9, u8(stall)}, u8(n - 1), 1.0f};
    f32 back = c.distance;
    for (int k = 0; k < 20; ++k) {
      LineLocId_t at{};
      f32 moved = 0.0f;
      LineTravel(&end, -back, &at, &moved);
      OnLine(stall, 9, stall, at.segment, at.t);
      // Corrects the way back by the error that is left: if the car turns out 0.5 ft too near, the
      // next try starts 0.5 ft farther back. Twenty rounds bring it within the 0.01 asserted
      // below.
      back += c.distance - PitManagerGetDistanceFromStall(&cars[stall]);
    }
    ASSERT_NEAR(PitManagerGetDistanceFromStall(&cars[stall]), c.distance, 0.01f);
    AICarData_t* d = AICarGetData(&cars[stall]);
    d->EndLine = LineId_t{9, u8(stall)};
    d->bPitting = c.pitting;
    d->bPitStopDone = 0;
    cars[stall].ai.iMotionModel = 1;
    _AISQCPitDrivingSpeedSelection(&cars[stall]);
    // 35 ft or more from the stall: the lane speed.
    const f32 want = c.want < 0.0f ? d->Speed.fLineSpeed : c.want;
    EXPECT_NEAR(cars[stall].ai.fTargetSpeed, want, 0.01f);
    // The stop counts as done when a stopping car comes within 35 ft; the row at 20 ft that is not
    // stopping must leave it 0.
    EXPECT_EQ(d->bPitStopDone, c.pitting && c.distance < 35.0f ? 1 : 0);
  }
}

// A car ready to leave its stall holds still while the car of the next stall is rolling in 20 ft
// away. With that car 200 ft back it pulls out at 15.
TEST_F(AIStates, KinematicCarLeavingItsStallWaitsForAnArrivingNeighbour) {
  const s32 stall = 6;
  for (const bool arriving : {true, false}) {
    SCOPED_TRACE(arriving);
    // Parked exactly in the stall.
    OnLine(stall, 9, stall, PtkGetNumLineSegs(9, stall) - 1, 1.0f);
    const Vec3_t s = *PtkGetLastCV(9, stall);
    // Sets the position from the line's own last point, so the distance is exactly 0, as the next
    // check demands without any tolerance.
    PhysSetPositionAndOrientation(&r->body[stall], &s, &r->body[stall].oAngles);
    ASSERT_EQ(PitManagerGetDistanceFromStall(&cars[stall]), 0.0f);
    AICarData_t* d = AICarGetData(&cars[stall]);
    d->bPitting = 0;
    cars[stall].ai.iMotionModel = 1;
    RMOSetCarState(stall, AI_STATE_QCPIT);
    // The car of the next stall, 20 ft short of it and rolling in.
    const s32 next = stall + 1;
    const u32 m = PtkGetNumLineSegs(9, next);
    const LineLocId_t end{LineId_t{9, u8(next)}, u8(m - 1), 1.0f};
    LineLocId_t at{};
    f32 moved = 0.0f;
    LineTravel(&end, arriving ? -20.0f : -200.0f, &at, &moved);
    OnLine(next, 9, next, at.segment, at.t);
    RMOSetCarState(next, AI_STATE_QCPIT);
    // A moving neighbour in the same state: in both rounds just its distance differs, so that
    // alone decides who waits.
    cars[next].ai.fTargetSpeed = 20.0f;
    AbsentClearJournal();
    // Cleared so that the 0.8 of the second round comes from this call.
    cars[stall].pTires[2].afEffect[0] = 0.0f;
    _AISQCPitDrivingSpeedSelection(&cars[stall]);
    EXPECT_EQ(cars[stall].ai.fTargetSpeed, arriving ? 0.0f : 15.0f);
    EXPECT_EQ(cars[stall].pTires[2].afEffect[0], arriving ? 0.0f : 0.8f);  // the fake tire smoke
  }
}

// Race flag 4 (black) keeps a human car with the AI, as yellow does.
TEST_F(AIStates, BlackFlagKeepsTheHumanCarWithTheAI) {
  ParkOthers({0});
  At(0, 1000.0f);
  Order();
  // The green round is the counter-check: with the same set-up the human gets the car back, so it
  // is the flag that holds it.
  for (const s32 flag : {RS_FLAG_BLACK, RS_FLAG_GREEN}) {
    SCOPED_TRACE(flag);
    cars[0].cPlayerIndex = 0;
    cars[0].iControllerKind = 0;
    AIStateChange(&cars[0], AI_STATE_RACE);
    AILineSetCarOnLine(&cars[0], 1, 0);
    RMOSetCarIsInPits(0, 0);
    _rsRaceState.flag = flag;
    AISRaceStateTransition(&cars[0]);
    EXPECT_EQ(RMOGetCarState(0), flag == RS_FLAG_BLACK ? AI_STATE_RACE : AI_STATE_PLAYERCONTROL);
  }
  cars[0].cPlayerIndex = CAR_PLAYER_AI;
  cars[0].iControllerKind = 0;
}

// Line keeping in the quick-caution pit state on a pit road of two bypass
// sets: a stopping car keeps its bypass line beside a car on the same one
// (no moving a set back or forward, as pit driving would); a car not
// stopping, human or not, moves out to the last bypass line. The pit
// reference data follow every time.
TEST_F(AIPitRoad, QuickCautionPitLineKeepingMovesOnlyCarsNotStopping) {
  // The expected index 1 is the last bypass line just when there are two sets.
  ASSERT_EQ(AI_Globals.uBypassLinesPerPitRoad, 2u);
  ASSERT_GE(PtkGetNumLines(11), 2u);
  struct Case {
    const char* name;
    u8 pitting;
    s8 player;
    u32 from;
    u32 want;
  };
  const Case cases[] = {{"stopping car beside a car on its line", 1, CAR_PLAYER_AI, 1, 1},
                        {"human drive-through", 0, 0, 0, 1},
                        {"computer drive-through", 0, CAR_PLAYER_AI, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParkOthers({16, 17});
    OnLine(16, 11, c.from, 1, 0.0f);
    // Car 17 runs level with car 16 on the same line, 6.25 to the side.
    OnLine(17, 11, c.from, 1, 0.0f, 6.25f);
    Order();
    cars[16].cPlayerIndex = c.player;
    RMOSetCarState(16, AI_STATE_QCPIT);
    RMOSetCarState(17, AI_STATE_RACE);
    // The flank is written after Order, directly into the traffic data, so the stopping car surely
    // sees a neighbour and the others see none.
    _RMOTraffic_pCur[16]->outsideFlank = c.pitting ? 17 : -1;
    _RMOTraffic_pCur[16]->insideFlank = -1;
    AICarData_t* d = AICarGetData(&cars[16]);
    d->bPitting = c.pitting;
    d->EndLine = LineId_t{9, 16};
    AISSetTargetNone(&cars[16]);
    RMOSetCarIsInPits(16, 1);
    AIManeuverUpdateSpeed(&cars[16]);
    Speed(16, d->Speed.fLineSpeed);
    // A line the car is not on, so finding type 11 afterwards shows that the reference data were
    // brought up to date.
    Pit(16)->RefLine.loc.line = LineId_t{0, 0};
    _AISQCPitSelectLine(&cars[16]);
    EXPECT_EQ(AISCurLine(&cars[16]).type, 11);
    EXPECT_EQ(AISCurLine(&cars[16]).index, c.want);
    EXPECT_EQ(d->EndLine.type, 9);
    EXPECT_EQ(d->EndLine.index, 16) << "the stall line is not recomputed";
    EXPECT_EQ(Pit(16)->RefLine.loc.line.type, 11) << "reference data updated";
  }
  cars[16].cPlayerIndex = CAR_PLAYER_AI;
}

// Under yellow a human car in Race cools down only for a pacing pace car or
// a cooling-down car ahead on this lap: the walk ahead stops where it
// crosses the line, and walks past cars that are neither.
TEST_F(AIStates, RaceRuleFourWalksAheadToTheLine) {
  const f32 L = PtkGetTrackLength();
  struct Case {
    const char* name;
    f32 at7, at8, at43;
    s32 s7, s8, s43;
    s32 want;
  };
  // Car 0 starts 300 short of the line, so positions near L are ahead on this lap and 50 or 100
  // lie past the line. In the second row the walk passes racing car 7 and finds car 8 cooling
  // down.
  const Case cases[] = {
      {"pace car pacing beyond the line", L - 200.0f, L - 150.0f, 50.0f, AI_STATE_RACE, AI_STATE_RACE,
       AI_STATE_PACECARPACING, AI_STATE_RACE},
      {"cooling car behind a racing one", L - 200.0f, L - 100.0f, 100.0f, AI_STATE_RACE, AI_STATE_COOLDOWN,
       AI_STATE_PACE, AI_STATE_COOLDOWN},
      {"cooling car beyond the line", L - 200.0f, 50.0f, 100.0f, AI_STATE_RACE, AI_STATE_COOLDOWN, AI_STATE_PACE,
       AI_STATE_RACE},
      {"pacing pace car ahead of a pace car", L - 200.0f, L - 150.0f, L - 100.0f, AI_STATE_PACE, AI_STATE_RACE,
       AI_STATE_PACECARPACING, AI_STATE_COOLDOWN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParkOthers({0, 7, 8, 43});
    At(0, L - 300.0f);
    At(7, c.at7);
    At(8, c.at8);
    At(43, c.at43);
    RMOSetCarState(7, c.s7);
    RMOSetCarState(8, c.s8);
    RMOSetCarState(43, c.s43);
    Order();
    Human(0);
    cars[0].iControllerKind = 0;
    AIStateChange(&cars[0], AI_STATE_RACE);
    // As entering Race picks its own line, the car is put on the racing line afterwards and the
    // pit rules stay out of play.
    AILineSetCarOnLine(&cars[0], 1, 0);
    RMOSetCarIsInPits(0, 0);
    RMOSetCarCautionOrder(0, 0);
    _rsRaceState.flag = RS_FLAG_YELLOW;
    AISRaceStateTransition(&cars[0]);
    EXPECT_EQ(RMOGetCarState(0), c.want);
  }
  cars[0].cPlayerIndex = CAR_PLAYER_AI;
  // Human registered car 0 as a player; the pointer is dropped so it does not outlast the test.
  gPlayerCars[0] = nullptr;
}

// Pace speed: behind its leader a car closes on a gap of 32.4 ft plus its
// gap wander at half the difference; beside its partner it closes on the
// lap difference, brought into half a lap either way, plus the wander (less
// 2 ft in pre-green).
TEST_F(AIStates, PaceSpeedLaw) {
  const f32 L = PtkGetTrackLength();
  ParkOthers({22, 23, 24, 25});
  At(22, 1500.0f);
  At(23, 1520.0f, 3.0f);
  At(24, 3000.0f);
  At(25, 5000.0f);
  Order();
  for (s32 i : {22, 24}) {
    AISPaceGetInfo(i)->pLeader = nullptr;
    AISPaceGetInfo(i)->pPartner = nullptr;
  }
  // Car 22 follows car 23, which is 20 ahead and 3 to the side; car 24 runs beside car 25. The two
  // halves of the law are tested one after the other.
  AISPaceGetInfo(22)->pLeader = &cars[23];
  AISPaceGetInfo(24)->uBeside = 1;
  AISPaceGetInfo(24)->pPartner = &cars[25];
  const f32 w = 1.5f;
  // Enters Pace, then replaces the random wander with 1.5 and restarts both timers with an
  // interval of 100000, so no new draw can happen in the single tick that follows. Returns the
  // line speed, which is what the wanted speed is measured from.
  auto run = [&](s32 i) {
    AIStateChange(&cars[i], AI_STATE_PACE);
    AISPaceData_t* pd = AISStateData<AISPaceData_t>(&cars[i]);
    pd->fGapWander = w;
    pd->uLastGap = pd->uLastLateral = AISNowTicks();
    pd->uGapInterval = pd->uLateralInterval = 100000;
    AISPaceStateExecute(&cars[i]);
    return AICarGetData(&cars[i])->Speed.fLineSpeed;
  };
  Reseed(9);
  {
    const f32 line = run(22);
    const Vec4_t& a = r->body[22].vPosition;
    const Vec4_t& b = r->body[23].vPosition;
    const f32 dx = a.vx - b.vx, dy = a.vy - b.vy, dz = a.vz - b.vz;
    // The cars are about 20.2 apart and the wanted gap is 33.9, so the car drops about 6.8 below
    // the line speed to fall back.
    const f32 want = line + 0.5f * (std::sqrt(dx * dx + dy * dy + dz * dz) - (32.4f + w));
    // If the wanted speed were above this limit, the check would measure the limit and not the
    // pace law.
    ASSERT_LT(want, AIMMaxRacingSpeedToAvoid(&cars[22]));
    EXPECT_NEAR(cars[22].ai.fTargetSpeed, want, 1e-3f);
  }
  struct Lap {
    f32 own, partner, diff;
    s32 stage;
  };
  // Partner less own, brought into half a lap: 10.99 - 12.03 = -1.04 becomes -0.04, and 11.95 -
  // 10.98 = 0.97 becomes -0.03. Without this the car would chase a whole lap.
  for (const Lap& c : {Lap{12.03f, 10.99f, -0.04f, RS_STAGE_RACE}, Lap{10.98f, 11.95f, -0.03f, RS_STAGE_RACE},
                       Lap{10.50f, 10.45f, -0.05f, RS_STAGE_QC_PACECAR}, Lap{10.50f, 10.47f, -0.03f, RS_STAGE_PREGREEN}}) {
    SCOPED_TRACE(testing::Message() << c.own << " beside " << c.partner);
    Stage(c.stage);
    // The laps are written directly, so the difference comes from the row and not from where the
    // two cars stand.
    RMOSetCarAILap(24, c.own);
    RMOSetCarAILap(25, c.partner);
    const f32 line = run(24);
    const f32 e = c.diff * L;
    // On a lap of 5280 ft the first row gives -211.2 + 1.5 = -209.7, so the car runs about 105
    // below the line speed. In pre-green the wander is left out and 2 ft are taken off instead.
    const f32 want = line + 0.5f * (c.stage == RS_STAGE_PREGREEN ? e - 2.0f : e + w);
    ASSERT_LT(want, AIMMaxRacingSpeedToAvoid(&cars[24]));
    // The tolerance grows with the lap length, because a small rounding error in a lap number is
    // multiplied by it; for 5280 ft it is about 0.31.
    EXPECT_NEAR(cars[24].ai.fTargetSpeed, want, 0.01f * L * 0.5f * 1e-2f + 0.05f);
  }
  DeInitRand();
}

}  // namespace
