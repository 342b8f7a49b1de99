// The players' checks of race logic and the countdown before the green flag:
// wrong-way timers, retirement causes and messages, the limited-repair
// prompt, the pre-green countdown by race type and the intro's advance.
#include <algorithm>

#include "game/render/animcam_local.h"
#include "Source/Common/Anim/anim.h"
#include "game/camera/camdirector.h"
#include "Source/Common/object/object.h"
#include "platform/byteorder.h"
#include "game/flow/gamemanager.h"
#include "game/modes/racemodes.h"
#include "game/render/tracklights.h"
#include "game/world/ptrack.h"
#include "game/time/gamerand.h"
#include "game/world/track.h"
#include "game/world/bodydamage.h"
#include "racelogic_fixture.h"
#include "support/sound_trace.h"

namespace {

using RaceLogicChecks = RaceLogicTest;

// Runs the wrong-way check of car 0 for n ticks going backwards (dir -1) or
// forwards (dir 1); returns whether the warning is shown afterwards.
u8 RunWrongWay(RLRecords* r, u32* tick, s32 n, s32 dir) {
  // Both helpers of the clock matter here: the tick goes on through the caller's pointer, so
  // successive calls form one unbroken run, and the time in milliseconds follows from it at 60
  // ticks a second (84 ticks are 1400 ms, 96 are 1600 ms).
  for (s32 k = 0; k < n; ++k) {
    ++*tick;
    gameData.uTime = u32(u64(*tick) * 1000 / 60);
    const f32 p = RMOGetLapPctComplete(0);
    f32 c = p + f32(dir) * 0.001f;
    // Only a backward step is wrapped, so a caller that runs forwards has to stay below a full
    // lap. From 0.5, the longest run in the table, 180 ticks back at 0.001 each, ends near 0.32
    // and never reaches the line.
    if (c < 0.0f) c += 1.0f;
    RMOSetPrevLapPctComplete(0, p);
    RMOSetLapPctComplete(0, c);
    r->physics[0].fSpeed = 50.0f;
    // The check gets the old lap fraction as an argument, while the new one is already stored for
    // the car. Storing it later would make the car appear to stand still.
    _RLCheckWrongWay(p, &r->car[0]);
  }
  return r->player[0].aFlags[RL_PI_WRONG_WAY];
}

// The rows bracket two limits. The warning comes on somewhere between 1.4 s and 1.6 s of backward
// running and goes off between 0.9 s and 1.1 s of forward running. A single tick the other way
// starts either count again: 84 + 84 ticks back add up to 2.8 s but show nothing, because one
// forward tick lies between them.
TEST_F(RaceLogicChecks, TheWrongWayWarningNeedsUninterruptedRunning) {
  struct Step {
    s32 ticks, dir;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    s32 flag;
    u8 inPits;
    u8 shown;
  } cases[] = {
      {"1.4 s back, a tick forward, 1.4 s back", {{84, -1}, {1, 1}, {84, -1}}, RS_FLAG_GREEN, 0, 0},
      {"1.6 s back", {{96, -1}}, RS_FLAG_GREEN, 0, 1},
      {"shown, then 0.9 s forward", {{96, -1}, {54, 1}}, RS_FLAG_GREEN, 0, 1},
      {"shown, then 1.1 s forward", {{96, -1}, {66, 1}}, RS_FLAG_GREEN, 0, 0},
      {"shown, 0.9 s forward, a tick back, 0.9 s forward", {{96, -1}, {54, 1}, {1, -1}, {54, 1}}, RS_FLAG_GREEN, 0, 1},
      {"3 s back under yellow", {{180, -1}}, RS_FLAG_YELLOW, 0, 0},
      {"3 s back in the pits", {{180, -1}}, RS_FLAG_GREEN, 1, 0},
  };
  for (const Case& k : cases) {
    Field(1, 1, RS_RACETYPE_RACE, 10);
    RSSetRaceFlag(k.flag);
    RMOSetCarIsInPits(0, k.inPits);
    // Half a lap leaves room for each run on both sides, so no row depends on crossing the line.
    RMOSetLapPctComplete(0, 0.5f);
    u8 shown = 0;
    // Each step overwrites the answer, so a row judges only the state after its last step.
    for (const Step& s : k.steps) shown = RunWrongWay(r, &tick, s.ticks, s.dir);
    EXPECT_EQ(shown, k.shown) << k.what;
  }
  // The HUD heard of each change.
  const std::vector<std::string> hud = JournalArgs("Hint.WrongWay");
  // This asks only that some change was reported, not how many or with which arguments.
  EXPECT_FALSE(hud.empty());
}

// The damage record as the damage module leaves it: a dead engine reads 0.0,
// a player's blown engine 0.01 and a computer car's 0.1; the first two and a
// ruptured fuel cell make the car wrecked.
TEST_F(RaceLogicChecks, TheRetirementTestNamesTheCause) {
  // With damage setting 1 a wrecked car retires at once, even while moving, with type 3 and cause
  // 0. With setting 2 the same wreck must first stop, and then gets type 2 with cause 1 for the
  // engine or 3 for the fuel cell. Being in the stall, in the pits or on the way in changes the
  // result again, which is why those rows repeat the same damage.
  struct Case {
    const char* what;
    s32 damageSetting;
    f32 engine;
    u16 fuelCell;
    f32 fuelUsed;
    f32 velocity;  // ft per tick
    f32 speed;     // ft/s
    u8 inPits, pitEntry, inStall, yellowWithOrder, pitWaitOutOfGame;
    u8 wrecked;  // what the damage module says of the record
    u8 expect;
    // These two are compared only in rows that expect a retirement; the zeros in the other rows
    // carry no meaning.
    s32 type, cause;
  } cases[] = {
      {"healthy and stopped", 1, 1.0f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"engine dead, moving", 1, 0.0f, 1, 0.0f, 0.5f, 30.0f, 0, 0, 0, 0, 0, 1, 1, 3, 0},
      {"player's blown engine, moving", 1, 0.01f, 1, 0.0f, 0.5f, 30.0f, 0, 0, 0, 0, 0, 1, 1, 3, 0},
      {"fuel cell ruptured, moving", 1, 1.0f, 0, 0.0f, 0.5f, 30.0f, 0, 0, 0, 0, 0, 1, 1, 3, 0},
      {"engine dead, damage off: only once stopped", 2, 0.0f, 1, 0.0f, 0.5f, 30.0f, 0, 0, 0, 0, 0, 1, 0, 0, 0},
      {"engine dead and stopped, damage off", 2, 0.0f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 1, 1, 2, 1},
      {"player's blown engine, stopped, damage off", 2, 0.01f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 1, 1, 2, 1},
      {"fuel cell ruptured, stopped, damage off", 2, 1.0f, 0, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 1, 1, 2, 3},
      {"wrecked and parked in the stall, damage off", 2, 0.0f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 1, 0, 0, 1, 1, 3, 0},
      {"engine at 0.1, stopped", 1, 0.1f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 1, 2, 1},
      {"engine at 0.1, rolling", 1, 0.1f, 1, 0.0f, 0.1f, 6.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"engine at 0.1, parked in the stall", 1, 0.1f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 1, 0, 0, 0, 0, 0, 0},
      {"engine at 0.2 still runs", 1, 0.2f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"out of fuel, stopped", 1, 1.0f, 1, 1.0f, 0.0f, 0.0f, 0, 0, 0, 0, 0, 0, 1, 3, 2},
      {"out of fuel, rolling", 1, 1.0f, 1, 1.0f, 0.1f, 6.0f, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"out of fuel, rolling under yellow in line", 1, 1.0f, 1, 1.0f, 0.1f, 6.0f, 0, 0, 0, 1, 0, 0, 1, 3, 2},
      {"out of fuel, stopped in the pits", 1, 1.0f, 1, 1.0f, 0.0f, 0.0f, 1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"engine dead, slowing into the pits", 1, 0.0f, 1, 0.0f, 0.2f, 8.0f, 0, 1, 0, 0, 0, 1, 0, 0, 0},
      {"waiting in the pits out of the game", 1, 1.0f, 1, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0, 1, 0, 1, 3, 0},
  };
  for (const Case& k : cases) {
    Field(1, 1, RS_RACETYPE_RACE, 10);
    AbsentClearAnswers();
    _gmData.damage = k.damageSetting;
    r->damage[0].fEngine = k.engine;
    r->damage[0].uFuelCell = k.fuelCell;
    r->damage[0].fFuelUsed = k.fuelUsed;
    // Velocity and speed are separate records and both have to be set. At 60 ticks a second 0.5 ft
    // per tick is 30 ft/s and 0.1 is 6 ft/s; a stopped car has 0 in both.
    r->body[0].vVelocity.vx = k.velocity;
    r->physics[0].fSpeed = k.speed;
    RMOSetCarIsInPits(0, k.inPits);
    // Slowing into the pits: a stop asked for, on a pit entry line.
    AICarData_t* ai = AICarGetDataByIndex(0);
    ai->bPitting = k.pitEntry;
    r->cur[0].loc.line.type = k.pitEntry ? 3 : 1;
    ai->iInStall = k.inStall;
    ai->bOutOfRace = 0;
    // This row needs both the pit-wait state and the out-of-race mark. The car is otherwise
    // healthy, so its retirement comes from these alone.
    if (k.pitWaitOutOfGame) {
      RMOSetCarState(0, RL_AI_PITWAIT);
      ai->bOutOfRace = 1;
    }
    // One column drives two settings, because the rolling car without fuel retires only under
    // yellow with a place in the caution order. The row before it, with the same fuel and speed
    // under green, keeps racing.
    RSSetRaceFlag(k.yellowWithOrder ? RS_FLAG_YELLOW : RS_FLAG_GREEN);
    RMOSetCarCautionOrder(0, k.yellowWithOrder);
    // The wreck verdict is a precondition of the row. Checking it first makes a changed damage
    // threshold show up here rather than as a puzzling retirement cause below.
    ASSERT_EQ(CarIsWrecked(&r->car[0]), k.wrecked) << k.what;
    // Zero is a valid cause, so both start at -1; a result that was never written then cannot pass
    // for cause 0.
    s32 type = -1, cause = -1;
    EXPECT_EQ(RLCarShouldBeExpunged(&r->car[0], &type, &cause), k.expect) << k.what;
    if (k.expect) {
      EXPECT_EQ(type, k.type) << k.what;
      EXPECT_EQ(cause, k.cause) << k.what;
    }
  }
  *AICarGetDataByIndex(0) = AICarData_t{};
  // The line type and the AI record were altered directly, so they are put back by hand before the
  // next test.
  r->cur[0].loc.line.type = 0;
  AbsentClearAnswers();
}

// Causes 1 to 3 have their own text. Cause 0 and values outside the range, tried here with 7 and
// -1, give the wreck message.
TEST_F(RaceLogicChecks, EachCauseHasItsMessage) {
  struct Case {
    s32 cause;
    const char* text;
  } cases[] = {{0, "You Have Wrecked Your Car!"},
               {1, "You Have Blown Your Engine!"},
               {2, "You Have Run Out Of Fuel!"},
               {3, "You Have Blown Your Fuel Cell!"},
               {7, "You Have Wrecked Your Car!"},
               {-1, "You Have Wrecked Your Car!"}};
  for (const Case& k : cases) {
    // The longest message has 30 characters, so 40 bytes hold each one whole with its terminator.
    char text[40];
    _RLGetExpungeMessage(k.cause, text, sizeof text);
    EXPECT_STREQ(text, k.text) << k.cause;
  }
  // A short buffer is cut and terminated.
  char small[8];
  // Eight bytes take seven characters and the terminator, hence "You Hav".
  _RLGetExpungeMessage(2, small, sizeof small);
  EXPECT_STREQ(small, "You Hav");
}

// A car goes one of three ways: retired with a message, offered a repair, or left alone. Damage
// setting 1 turns a blown engine or tire into an offer, while setting 2 retires the engine case
// and ignores the tire. Empty fuel retires the car even under setting 1, since a repair is not
// offered for it.
TEST_F(RaceLogicChecks, ARepairIsOfferedUnlessTheCarMustRetire) {
  struct Case {
    const char* what;
    s32 damageSetting;
    f32 engine, fuelUsed, upright;
    u8 tireFlags;
    u8 retired, prompt;
    // Null means that no text may appear at all; the rows with a message are the same ones that
    // expect a retirement.
    const char* message;
  } cases[] = {
      {"player's blown engine, damage 1: repair offered", 1, 0.01f, 0.0f, 1.0f, 0, 0, 1, nullptr},
      {"a blown tire, damage 1: repair offered", 1, 1.0f, 0.0f, 1.0f, 0x2, 0, 1, nullptr},
      {"a blown tire, damage 2: nothing", 2, 1.0f, 0.0f, 1.0f, 0x2, 0, 0, nullptr},
      {"out of fuel, damage 1: retired", 1, 1.0f, 1.0f, 1.0f, 0, 1, 0, "0 You Have Run Out Of Fuel! 50000"},
      {"player's blown engine, damage 2: retired, no prompt", 2, 0.01f, 0.0f, 1.0f, 0, 1, 0,
       "0 You Have Blown Your Engine! 50000"},
      {"player's blown engine on its side: no prompt yet", 1, 0.01f, 0.0f, 0.4f, 0, 0, 0, nullptr},
  };
  for (const Case& k : cases) {
    Field(2, 1, RS_RACETYPE_RACE, 10);
    AbsentClearJournal();
    _gmData.damage = k.damageSetting;
    r->damage[0].fEngine = k.engine;
    r->damage[0].fFuelUsed = k.fuelUsed;
    r->damage[0].uTireFlags = k.tireFlags;
    // The z component of the car's up axis is 1.0 when it stands level. At 0.4 the car leans by
    // about 66 degrees, and the prompt is held back although the engine is blown.
    r->body[0].vZAxis.vz = k.upright;
    // Cleared for each row, so that the time checked below can only come from this row's
    // retirement.
    _RL.expungeTime = 0.0f;
    _RLCheckPlayerCar(&r->car[0], 1);
    EXPECT_EQ(RLOutOfRace(&r->car[0]), k.retired) << k.what;
    EXPECT_EQ(r->player[0].aFlags[RL_PI_REPAIR_OFFERED], k.prompt) << k.what;
    const std::vector<std::string> prompts = JournalArgs("Hint.PressToRepair");
    // The prompt column doubles as the expected number of calls: exactly one when offered, none
    // otherwise.
    EXPECT_EQ(prompts.size(), size_t(k.prompt)) << k.what;
    const std::vector<std::string> texts = JournalArgs("Hint.PrimaryText");
    if (k.message) {
      ASSERT_EQ(texts.size(), 1u) << k.what;
      EXPECT_EQ(texts[0], k.message);
      // The post-race screens wait 3 s after a retirement in a race.
      EXPECT_NEAR(_RL.expungeTime, RLGameTime() + 3.0f, 1e-3f) << k.what;
      // Retirement also gives the car a finish time.
      EXPECT_GT(RMOGetRaceFinishTime(0), 0.0f) << k.what;
    } else {
      EXPECT_TRUE(texts.empty()) << k.what;
    }
  }
  // An offered repair is made once the player asks for it: the damage
  // module mends the engine and changes the blown tire.
  Field(1, 1, RS_RACETYPE_RACE, 10);
  // The repair works on the body, tires and setup too, so the car needs real records here. The
  // test owns all three blocks and the car only points at them.
  CarBodyDamage_t* bodyDamage = static_cast<CarBodyDamage_t*>(MemAllocMem(sizeof(CarBodyDamage_t), 0, 0));
  CarTire_t* tires = static_cast<CarTire_t*>(MemAllocMem(4 * sizeof(CarTire_t), 0, 0));
  CarSetup_t* setup = static_cast<CarSetup_t*>(MemAllocMem(sizeof(CarSetup_t), 0, 0));
  std::memset(static_cast<void*>(bodyDamage), 0, sizeof(CarBodyDamage_t));
  std::memset(static_cast<void*>(tires), 0, 4 * sizeof(CarTire_t));
  std::memset(static_cast<void*>(setup), 0, sizeof(CarSetup_t));  // a stock model
  r->car[0].pBodyDamage = bodyDamage;
  r->car[0].pTires = tires;
  r->car[0].pSetup = setup;
  _gmData.damage = 1;
  r->damage[0].fEngine = 0.01f;
  r->damage[0].uTireFlags = 0x2;
  _RLCheckPlayerCar(&r->car[0], 1);
  ASSERT_EQ(r->player[0].aFlags[RL_PI_REPAIR_OFFERED], 1);
  // Not asked for: nothing is mended.
  RaceLogicProcessLimitedRepair(&r->car[0]);
  EXPECT_EQ(r->damage[0].fEngine, 0.01f);
  r->player[0].aFlags[RL_PI_REPAIR_REQUESTED] = 1;
  // Emptied after the offer, so that the journal holds nothing but the call that hides the prompt.
  AbsentClearJournal();
  RaceLogicProcessLimitedRepair(&r->car[0]);
  EXPECT_EQ(r->damage[0].fEngine, 1.0f);
  // One request mends everything at once: the engine goes from 0.01 to 1.0 and the blown tire bit
  // 0x2 is cleared, and both repair flags drop back to 0.
  EXPECT_EQ(r->damage[0].uTireFlags, 0);
  EXPECT_FALSE(CarIsWrecked(&r->car[0]));
  EXPECT_EQ(r->player[0].aFlags[RL_PI_REPAIR_OFFERED], 0);
  EXPECT_EQ(r->player[0].aFlags[RL_PI_REPAIR_REQUESTED], 0);
  EXPECT_EQ(JournalArgs("Hint.PressToRepair"), (std::vector<std::string>{"0 0 0"}));  // hidden
  // The mended car races on: no retirement, no second prompt.
  _RLCheckPlayerCar(&r->car[0], 1);
  EXPECT_FALSE(RLOutOfRace(&r->car[0]));
  EXPECT_EQ(r->player[0].aFlags[RL_PI_REPAIR_OFFERED], 0);
  // The car's pointers are cleared before the blocks are freed, so the fixture's record is never
  // left pointing at released memory.
  r->car[0].pBodyDamage = nullptr;
  r->car[0].pTires = nullptr;
  r->car[0].pSetup = nullptr;
  MemFree(setup);
  MemFree(tires);
  MemFree(bodyDamage);
}

TEST_F(RaceLogicChecks, RetiringInQualifyingBeforeTheTimedLapPostsTheEventAndNoTime) {
  Field(1, 1, RS_RACETYPE_QUALIFY, 1);
  _gmData.damage = 1;
  // Fuel used of 1.0 is an empty tank. With the car at rest this is the "out of fuel, stopped" row
  // of the retirement table, and the event carries the same pair, type 3 and cause 2.
  r->damage[0].fFuelUsed = 1.0f;
  RMOSetLapNum(0, 1);
  _RLCheckPlayerCar(&r->car[0], 0);
  EXPECT_TRUE(RLOutOfRace(&r->car[0]));
  const std::vector<RLEvent> out = rec.Of(EQ_DriverExpunged);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].car, 0);
  EXPECT_EQ(out[0].a, 3);  // type
  EXPECT_EQ(out[0].b, 2);  // cause
}

// The countdown, frame by frame at 60 frames a second from the start of the
// pre-green stage: the green flag once, 3 s (180 ticks) later.
struct Countdown {
  // Zero stands for "no green seen"; the loop relies on it to keep only the first frame on which
  // the countdown was done.
  u32 greenFrame = 0;
  std::vector<std::string> texts;
};
// The texts are whatever the journal holds at the end, so a caller that compares them clears the
// journal first. The tick is left past the last frame, which lets a second countdown follow on a
// clock that never goes back.
Countdown RunCountdown(u32* tick, s32 frames) {
  Countdown out;
  RacePreGreenInit();
  for (s32 f = 0; f <= frames; ++f) {
    gameData.uTime = u32(u64(*tick) * 1000 / 60);
    // The time and the tick count are both set from the same tick, so the countdown sees one
    // consistent clock whichever it reads.
    _RM_uActualTicks = *tick;
    RacePreGreenProcess();
    if (!out.greenFrame && RacePreGreenDone()) out.greenFrame = u32(f);
    // The clock moves after the frame, so frame f runs f/60 s after frame 0 and frame 180 is 3.0 s
    // on. The loop includes its last frame: 400 means 401 calls.
    ++*tick;
  }
  out.texts = JournalArgs("Hint.PrimaryText");
  return out;
}

TEST_F(RaceLogicChecks, TheCountdownGivesOneGreenFlagThreeSecondsOnAndEveryCarRaces) {
  Field(5, 1, RS_RACETYPE_RACE, 10);
  _gmData.numRacers = 4;  // car 4 runs beside the field, as the pace car does
  for (s32 i = 0; i < 5; ++i) RMOSetCarRaceState(i, 0);
  // Minus one marks a car without race state. It sits among cars at 0 to show that the green
  // raises the others to 3 and passes over this one.
  RMOSetCarRaceState(3, -1);
  AbsentClearJournal();
  const Countdown c = RunCountdown(&tick, 400);
  // One frame of slack covers the milliseconds, which are cut to whole numbers: tick 100 is 1666
  // ms, not 1666.67.
  EXPECT_NEAR(f32(c.greenFrame), 180.0f, 1.0f);
  const std::vector<RLEvent> flags = rec.Of(EQ_Flag);
  // The run continues about 220 frames after the green, so a single event also shows that the flag
  // is not posted again.
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0].a, RS_FLAG_GREEN);
  EXPECT_EQ(flags[0].car, -1);
  EXPECT_EQ(flags[0].c, 0) << "the countdown's flag has cause 0";
  EXPECT_EQ(c.texts, (std::vector<std::string>{"0 3 1666", "0 2 1666", "0 1 1666", "0 GO! 1666"}));
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(RMOGetCarRaceState(i), 3) << i;
  EXPECT_EQ(RMOGetCarRaceState(4), 3) << "every car of the race, not only the racers";
  EXPECT_EQ(RMOGetCarRaceState(3), -1) << "a car without race state keeps it";
}

// The start lights: red from the countdown's start, green with the flag.
TEST_F(RaceLogicChecks, TheCountdownTurnsTheStartLightsRedThenGreen) {
  Field(5, 1, RS_RACETYPE_RACE, 10);
  ASSERT_NE(PTrack_pHdr, nullptr);
  // Two red and one green start lamp and a caution lamp, on the shared model
  // only for this test.
  const std::vector<PtkLight_t> saved = PTrack_pHdr->lights;
  PTrack_pHdr->lights.assign(4, PtkLight_t{});
  const u32 kinds[4] = {2, 3, 2, 0};
  for (u32 i = 0; i < 4; ++i) PTrack_pHdr->lights[i].word[0] = kinds[i];
  // The lamps are built only after the list is replaced. The helper below uses one index for both
  // the list and the built lamps, so the two must match.
  TrackLightsInitOptics();
  auto lit = [](u32 kind) {
    std::vector<u8> on;
    for (u32 i = 0; i < TrackLightsGetNumLamps(); ++i)
      if (PTrack_pHdr->lights[i].word[0] == kind) on.push_back(TrackLightsGetLampOn(i));
    return on;
  };
  // Without these two checks an empty result would equal an empty expectation, and the comparisons
  // below would prove nothing.
  ASSERT_FALSE(lit(2).empty());
  ASSERT_FALSE(lit(3).empty());
  // Starting from green makes the red seen next the work of the pre-green start, not a leftover
  // state.
  TrackLightsStoplightsTurnGreen();
  RacePreGreenInit();
  EXPECT_EQ(lit(2), std::vector<u8>(lit(2).size(), 1));
  EXPECT_EQ(lit(3), std::vector<u8>(lit(3).size(), 0));
  // 200 frames reach past the green at frame 180. The run starts the stage anew, so the lamps go
  // red once more before they turn.
  RunCountdown(&tick, 200);
  EXPECT_EQ(lit(2), std::vector<u8>(lit(2).size(), 0));
  EXPECT_EQ(lit(3), std::vector<u8>(lit(3).size(), 1));
  EXPECT_EQ(lit(0), std::vector<u8>{0}) << "the caution lamp stays dark";
  // The prologue's own switch drives the same lamps.
  PrologueStartLights(0);
  EXPECT_EQ(lit(2), std::vector<u8>(lit(2).size(), 1));
  EXPECT_EQ(lit(3), std::vector<u8>(lit(3).size(), 0));
  PrologueStartLights(1);
  EXPECT_EQ(lit(2), std::vector<u8>(lit(2).size(), 0));
  EXPECT_EQ(lit(3), std::vector<u8>(lit(3).size(), 1));
  EXPECT_EQ(lit(0), std::vector<u8>{0});
  // The optics are shut down while the list they were built from is still in place.
  TrackLightsShutdownOptics();
  PTrack_pHdr->lights = saved;
}

TEST_F(RaceLogicChecks, TheCountdownByRaceTypeAndMode) {
  struct Case {
    const char* what;
    s32 type;
    s32 mode;
    u8 inPits;
    // The countdown ends at this frame even in rows that show no text or post no flag; only the
    // prologue runs longer, 300 frames or 5 s.
    u32 greenFrame;
    size_t flags;
    std::vector<std::string> texts;
  } cases[] = {
      {"qualifying: no text, no flag", RS_RACETYPE_QUALIFY, 0, 0, 180, 0, {}},
      {"demo: no text, the flag", RS_RACETYPE_DEMO, 3, 0, 180, 1, {}},
      {"a player in the pits sees no text", RS_RACETYPE_RACE, 0, 1, 180, 1, {}},
      {"prologue: five seconds", RS_RACETYPE_RACE, 7, 0, 300, 1, {"0 4 1666", "0 3 1666", "0 2 1666", "0 1 1666", "0 GO! 1666"}},
  };
  for (const Case& k : cases) {
    Field(2, 1, k.type, 10);
    GameSetGameMode(k.mode);
    RMOSetCarIsInPits(0, k.inPits);
    rec.events.clear();
    AbsentClearJournal();
    // Leaves the stage of the row before, so each countdown starts from a closed stage.
    RacePreGreenExit();
    const Countdown c = RunCountdown(&tick, 400);
    EXPECT_NEAR(f32(c.greenFrame), f32(k.greenFrame), 1.0f) << k.what;
    EXPECT_EQ(rec.Of(EQ_Flag).size(), k.flags) << k.what;
    EXPECT_EQ(c.texts, k.texts) << k.what;
    // The game mode is global and would otherwise carry over into the next row or test.
    GameSetGameMode(GAMEMODE_NONE);
  }
}

// A restart clears the start: the countdown waits until the pre-green stage
// starts it again.
TEST_F(RaceLogicChecks, TheCountdownWaitsForItsStart) {
  Field(2, 1, RS_RACETYPE_RACE, 10);
  RacePreGreenExit();
  RacePreGreenRestart();
  // 400 frames are more than twice the 180 a countdown takes, so one running by mistake would have
  // posted its flag by now.
  for (s32 f = 0; f < 400; ++f) {
    gameData.uTime = u32(u64(++tick) * 1000 / 60);
    RacePreGreenProcess();
  }
  EXPECT_EQ(RacePreGreenGetState(), 0);
  EXPECT_TRUE(rec.Of(EQ_Flag).empty());
  const Countdown c = RunCountdown(&tick, 400);
  EXPECT_NEAR(f32(c.greenFrame), 180.0f, 1.0f);
  EXPECT_EQ(rec.Of(EQ_Flag).size(), 1u);
}

// The pre-race sequence's user opcodes: two are the game's, each meant for
// one animation state or every state (0xFFFF).
TEST_F(RaceLogicChecks, PreRaceOpcodesActOnlyInTheirState) {
  struct Case {
    const char* what;
    // An opcode addressed to another state still counts as handled. That answer tells whether the
    // opcode belongs to the game, and the object's flag tells whether it acted.
    u32 opcode, meantFor, state;
    u32 handled;
    u8 flags;
  } cases[] = {
      {"0xC000 for every state", 0xC000, 0xFFFF, 3, 1, 1},
      {"0xC000 for this state", 0xC000, 3, 3, 1, 1},
      {"0xC000 for another state is skipped", 0xC000, 2, 3, 1, 0},
      {"0xC012 has no effect", 0xC012, 0xFFFF, 3, 1, 0},
      {"any other user opcode is not the game's", 0xC001, 0xFFFF, 3, 0, 0},
  };
  // The handlers run from a played frame list whose opcode carries the
  // state as its parameter; their answers are recorded on the way.
  static u32 s_handled, s_skipped;
  // The lambdas capture nothing and so report through statics. Each one also returns the handler's
  // answer, so the sequence player goes on as it would with the handler itself.
  AnimSetUserOpcodeCallbacks(
      [](void* u, u32 op, u32 st) { return s_handled = _PreRaceOpcodeProcess(u, op, st); },
      [](void* u, u32 op, u32 st) { return s_skipped = _PreRaceOpcodeSkip(u, op, st); });
  for (const Case& k : cases) {
    ObjHdr_t object{};
    object.Flags = 0x80;
    // The parameter word keeps 12 bits, so 0xFFFF goes in as 0xFFF, and the first row still
    // expects it to act in state 3.
    const u16 words[] = {u16(k.opcode), u16(k.meantFor & 0xFFF), 0, 1, ANIMSEQ_LIBOPCODE_ENDANIM};
    // A four-byte header, whose second byte is the word count (5), is followed by the words in
    // big-endian order from offset 4. The alignment is needed because the bytes are read as a
    // frame list.
    alignas(4) u8 list[4 + sizeof words] = {16, u8(std::size(words)), 0, 0};
    for (size_t i = 0; i < std::size(words); ++i) plat::put_be16(&list[4 + i * 2], words[i]);
    AnimChannel_t channel{};
    channel.State = u16(k.state);
    // Two is neither answer, so a handler that was never called shows up as a mismatch.
    s_handled = s_skipped = 2;
    AnimChanStart(&channel, reinterpret_cast<AnimSeqFrameList_t*>(list), &object);
    EXPECT_EQ(s_handled, k.handled) << k.what;
    // Bit 0x80 was set beforehand to show that the opcode only adds its own bit: 0x81 when it
    // acts, 0x80 when it does not.
    EXPECT_EQ(object.Flags, u8(0x80 | k.flags)) << k.what;
    // Scanning without playing steps over the game's opcodes only.
    AnimSeqGetLife(reinterpret_cast<AnimSeqFrameList_t*>(list));
    EXPECT_EQ(s_skipped, k.handled) << k.what;
  }
  // The callbacks are global, so they are removed before other tests play sequences.
  AnimSetUserOpcodeCallbacks(nullptr, nullptr);
}

TEST_F(RaceLogicChecks, TheFlyByCameraPassesTheLastCarWithinAQuarterLap) {
  struct Case {
    f32 camera, last;
    u8 passed;
  } cases[] = {
      {0.50f, 0.60f, 1}, {0.60f, 0.50f, 0}, {0.30f, 0.60f, 0},  // behind, ahead, too far behind
      {0.98f, 0.02f, 1}, {0.02f, 0.98f, 0},                     // across the line
      {0.90f, 0.02f, 0},                                        // outside the wrap band
  };
  // The camera has passed when it lies a little behind the last car: 0.50 against 0.60 is 0.10 of
  // a lap, but 0.30 against 0.60 is too far. Across the line the limit is tighter: 0.98 to 0.02 is
  // 0.04 and counts, 0.90 to 0.02 is 0.12 and does not.
  for (const Case& k : cases)
    EXPECT_EQ(_RaceIntroCameraPassed(k.camera, k.last), k.passed) << k.camera << " " << k.last;
}

// The tutorial steps the intro one stage a frame: the fly-by on the drive
// camera, then the pole pair on the HUD grid and in the line-up speech.
TEST_F(RaceLogicChecks, TheIntroStepsThroughItsStagesInTheTutorial) {
  SoundTraceScope sound;
  Field(4, 1, RS_RACETYPE_RACE, 10);
  GameSetGameMode(5);
  RaceIntroInit();
  AbsentClearJournal();
  SoundTrace().clear();
  // The trace callback has no captures, so its list is static, and it is emptied first because a
  // static outlives one run of the test.
  static std::vector<std::string> drive;
  drive.clear();
  CamDemoSetCallTrace([](const char* call, const char* args) {
    // Searching backwards from position 0 can match only at the start, so this keeps calls whose
    // name begins with CamDrive.
    if (std::string(call).rfind("CamDrive", 0) == 0) drive.push_back(std::string(call) + " " + args);
  });
  RaceIntroProcess();
  EXPECT_EQ(RaceIntroGetStage(), 1);
  RaceIntroProcess();
  EXPECT_EQ(RaceIntroGetStage(), 2);
  CamDemoSetCallTrace(nullptr);
  EXPECT_EQ(drive, (std::vector<std::string>{"CamDriveInitParams -5 0 0", "CamDriveSetVelocityFactor 0.2 0.2 1",
                                             "CamDriveSetAccelerationFactor 0.1 0.1 1",
                                             "CamDriveSetFeetPerSec -10"}));
  EXPECT_EQ(RaceIntroGetCameraSpeed(), -10.0f);
  AbsentClearJournal();
  SoundTrace().clear();
  RaceIntroProcess();
  EXPECT_EQ(RaceIntroGetStage(), 3);
  EXPECT_EQ(RaceIntroGetCurrentCar(), 1);
  EXPECT_EQ(CountCalls(SoundCalls(), "NSpeechPlayStartingLineupRow"), 1);
  RaceIntroProcess();
  EXPECT_EQ(RaceIntroGetStage(), 4);
  // Exactly one entry means that the last stage made the request and none of the earlier ones did.
  EXPECT_EQ(g_rlStages, std::vector<int>{27});
  GameSetGameMode(GAMEMODE_NONE);
}

TEST_F(RaceLogicChecks, TheIntroSkipsToItsLastStageAndAsksForThePreGreenStage) {
  Field(4, 1, RS_RACETYPE_DEMO, 10);
  RaceIntroInit();
  EXPECT_TRUE(RaceIntroIsActive());
  EXPECT_EQ(RaceIntroGetStage(), 0);
  RaceIntroProcess();
  // One call goes from stage 0 to 4 here, where the tutorial needs four calls.
  EXPECT_EQ(RaceIntroGetStage(), 4);
  EXPECT_EQ(g_rlStages, std::vector<int>{27});
  RaceIntroShutdown();
  EXPECT_FALSE(RaceIntroIsActive());
}

TEST_F(RaceLogicChecks, APreRaceWithoutATrackSequenceEndsAtOnce) {
  // No database answers for the track: no sequence, no camera work.
  _AnimCam_AnimPlayInfo = {};
  RacePreRaceInit();
  EXPECT_EQ(_AnimCam_bEnabled, 0);
  RacePreRaceShutdown();
  EXPECT_EQ(_AnimCam_bEnabled, 0);
  EXPECT_EQ(_AnimCam_AnimPlayInfo.State, 0u) << "nothing loaded";
}

// Fault mended: the caution finish-time spread divided by a recorded speed
// that may be 0, and left out race position 1 rather than the leader.
TEST_F(RaceLogicChecks, TheCautionFinishSpreadSkipsTheLeaderAndNeedsASpeed) {
  Field(3, 0, RS_RACETYPE_RACE, 10);
  for (s32 i = 0; i < 3; ++i) {
    RMOForceRaceFinishTime(i, 100.0f + f32(i));
    RMOSetLapPctComplete(i, 0.5f);
    // Positions count from 0, so the leader holds position 0 and car 1 must still receive its
    // share.
    RMOSetRacePosition(i, i);
  }
  CarLeader = &r->car[0];
  RMOFudgeCautionFinishTimesAt(0.0f);
  // A speed of 0 leaves all the times as they were.
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(RMOGetRaceFinishTime(i), 100.0f + f32(i)) << i;
  RMOFudgeCautionFinishTimesAt(100.0f);
  EXPECT_EQ(RMOGetRaceFinishTime(0), 100.0f);
  // Half a lap at the given speed, with 3600 turning hours into seconds: a track length of 2 at
  // speed 100 would add 36 s. Both followers sit at the same lap fraction, so they get the same
  // addition and stay 1 s apart.
  const f32 add = 0.5f * TrackGetTrackLength() / 100.0f * 3600.0f;
  EXPECT_NEAR(RMOGetRaceFinishTime(1), 101.0f + add, 1e-3f);
  EXPECT_NEAR(RMOGetRaceFinishTime(2), 102.0f + add, 1e-3f);
}

TEST_F(RaceLogicChecks, PitExitTimesAreDistinctAndFifteenToThirtySecondsApart) {
  // A fixed seed makes the drawn times the same on each run.
  InitRand(7);
  Field(6, 1, RS_RACETYPE_PRACTICE, 10);
  _RLSetPitExitTimes();
  std::vector<f32> times;
  EXPECT_EQ(r->logic[0].fPitExitTime, -1.0f) << "the player leaves on his own";
  for (s32 i = 1; i < 6; ++i) {
    EXPECT_NE(r->logic[i].fPitExitTime, -1.0f) << i;
    times.push_back(r->logic[i].fPitExitTime);
  }
  // Cars need not draw their times in car order, so the spacing is measured on the sorted list. A
  // step of at least 15 s also proves that no two are equal.
  std::sort(times.begin(), times.end());
  EXPECT_GE(times[0], 15.0f);
  EXPECT_LE(times[0], 30.0f);
  for (size_t k = 1; k < times.size(); ++k) {
    EXPECT_GE(times[k] - times[k - 1], 15.0f - 1e-3f);
    EXPECT_LE(times[k] - times[k - 1], 30.0f + 1e-3f);
  }
  DeInitRand();
}

}  // namespace
