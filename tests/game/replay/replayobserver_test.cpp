// Replay event capture: what is recordable, what opens a reel, routing while
// a reel records, the lead-in events and the camera target.
#include "replay_fixture.h"

namespace {

using ReplayObserverTest = ReplayTest;

// Pops until the queue returns null and counts the records. Called before a step, it clears
// leftovers so that the next count covers that step alone.
u32 DrainQueue() {
  u32 n = 0;
  while (RQGetReplayEvent()) ++n;
  return n;
}

TEST_F(ReplayObserverTest, RecordableEvents) {
  Start(8);
  RaceEventPassing_T aiPass;
  aiPass.passing = CarToSlot(&cars[3]);
  aiPass.passed = CarToSlot(&cars[4]);
  RaceEventPassing_T humanPass = aiPass;
  // Car 0 is the human. Putting it on the passed side shows that a pass counts when the human
  // loses the place, not just when he makes the pass.
  humanPass.passed = CarToSlot(&cars[0]);
  RaceEventChangePlace_T aiPlace;
  aiPlace.car = CarToSlot(&cars[2]);
  RaceEventChangePlace_T humanPlace = aiPlace;
  humanPlace.car = CarToSlot(&cars[0]);
  struct Case {
    const char* name;
    std::vector<u8> record;
    u8 recordable;
  };
  // Row order matters, because IsRecordableEvent remembers the last flag between calls. The same
  // green record gives 1 and then 0, and the yellow gives 1 again because the flag has changed.
  const std::vector<Case> cases = {
      {"first green flag", Stored(EQ_Flag, Flag(RS_FLAG_GREEN)), 1},
      {"second green flag", Stored(EQ_Flag, Flag(RS_FLAG_GREEN)), 0},
      {"yellow after green", Stored(EQ_Flag, Flag(RS_FLAG_YELLOW)), 1},
      {"computer collision", Stored(EQ_Collision, Collision(3, 4, 30.0f)), 1},
      {"computer pass", Stored(EQ_Passing, aiPass), 0},
      {"pass of the human", Stored(EQ_Passing, humanPass), 1},
      {"computer place change", Stored(EQ_ChangePlace, aiPlace), 0},
      {"human place change", Stored(EQ_ChangePlace, humanPlace), 1},
      {"skid", Stored(EQ_Skid, RaceEventSkid_T{}), 1},
      {"pit start", Stored(EQ_PitStart, u32(0)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRecordableEvent(Ev(c.record)), c.recordable) << c.name;
}

TEST_F(ReplayObserverTest, TriggerRules) {
  // A full field of 43 is needed for the last-place refusal below, where the zero-based position
  // 42 is the last car.
  Start(43);
  RaceEventPassing_T pass;
  pass.passing = CarToSlot(&cars[0]);
  pass.passed = CarToSlot(&cars[7]);
  RaceEventPassing_T otherPass = pass;
  otherPass.passed = CarToSlot(&cars[9]);
  RaceEventChangePlace_T place;
  place.car = CarToSlot(&cars[0]);
  place.prevPlace = 4;
  place.newPlace = 3;
  RaceEventChangePlace_T samePlace = place;
  samePlace.prevPlace = 3;
  struct Step {
    const char* name;
    std::vector<u8> record;
    u8 trigger;
    // The value of prevEventType expected after the call. It carries over from row to row, so a
    // row's result depends on the ones before it.
    u16 prevAfter;
  };
  // A trigger of the same type as prevEventType is refused, even for another car. The skid resets
  // it to EQ_NoEvent, so the next pass triggers again. A refused computer collision leaves
  // EQ_Passing in place, and the human's collision after it still triggers.
  const std::vector<Step> steps = {
      {"pass", Stored(EQ_Passing, pass), 1, EQ_Passing},
      {"another pass at once", Stored(EQ_Passing, otherPass), 0, EQ_Passing},
      {"skid between", Stored(EQ_Skid, RaceEventSkid_T{}), 0, EQ_NoEvent},
      {"pass after the skid", Stored(EQ_Passing, otherPass), 1, EQ_Passing},
      {"computer collision", Stored(EQ_Collision, Collision(3, 4, 30.0f)), 0, EQ_Passing},
      {"human hit by a computer car", Stored(EQ_Collision, Collision(3, 0, 30.0f)), 1, EQ_Collision},
      {"place unchanged", Stored(EQ_ChangePlace, samePlace), 0, EQ_Collision},
      {"place change", Stored(EQ_ChangePlace, place), 1, EQ_ChangePlace},
      {"place change again", Stored(EQ_ChangePlace, place), 0, EQ_ChangePlace},
      {"green flag", Stored(EQ_Flag, Flag(RS_FLAG_GREEN)), 0, EQ_ChangePlace},
      {"yellow flag", Stored(EQ_Flag, Flag(RS_FLAG_YELLOW)), 1, EQ_Flag},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(IsTriggerEvent(Ev(s.record)), s.trigger) << s.name;
    EXPECT_EQ(prevEventType, s.prevAfter) << s.name;
  }
  // A candidate in the pits, pitting or last is refused.
  struct Refusal {
    const char* name;
    void (*set)();
  };
  const Refusal refusals[] = {
      {"human in the pits", [] { RMOSetCarIsInPits(0, 1); }},
      {"other car in the pits", [] { RMOSetCarIsInPits(7, 1); }},
      {"human pitting", [] { RMOSetCarState(0, 5); }},
      {"human last of 43", [] { RMOSetRacePosition(0, 42); }},
  };
  for (const Refusal& f : refusals) {
    // Clears the repeat rule's memory, so that a 0 can come only from the condition this row sets.
    prevEventType = EQ_NoEvent;
    f.set();
    EXPECT_EQ(IsTriggerEvent(Ev(Stored(EQ_Passing, pass))), 0) << f.name;
    // Undoes the settings of all four rows, whichever one ran, so that each refusal is tested
    // alone.
    RMOSetCarIsInPits(0, 0);
    RMOSetCarIsInPits(7, 0);
    RMOSetCarState(0, 2);
    RMOSetRacePosition(0, 0);
  }
}

TEST_F(ReplayObserverTest, ComputerCollisionIsQueuedAndOpensNothing) {
  Start(8);
  WarmUp();
  // Warming up may leave records in the queue. Without this drain the count of 1 below would not
  // belong to the collision alone.
  DrainQueue();
  TickWith(EQ_Collision, Collision(3, 4, 30.0f));
  EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
  EXPECT_EQ(DrainQueue(), 1u);
  // Neither car 3 nor car 4 is a player's, so the camera falls back to the player's car. With no
  // player's car either, as tested below, the target is null.
  EXPECT_EQ(GetCameraTarget(Ev(Stored(EQ_Collision, Collision(3, 4, 30.0f)))), &cars[0]);
  EXPECT_EQ(GetCameraTarget(Ev(Stored(EQ_Collision, Collision(3, 0, 30.0f)))), &cars[0]);
  gPlayerCars[0] = nullptr;
  EXPECT_EQ(GetCameraTarget(Ev(Stored(EQ_Collision, Collision(3, 4, 30.0f)))), nullptr);
  // gPlayerCars is a global that outlives this test, so the player is put back.
  gPlayerCars[0] = &cars[0];
}

TEST_F(ReplayObserverTest, StartConditions) {
  Start(8);
  const auto human = Collision(0, 4, 30.0f);
  // Before the window has wrapped.
  Ticks(20);
  TickWith(EQ_Collision, human);
  EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
  WarmUp();
  // Under yellow only the yellow flag opens a reel.
  _rsRaceState.flag = RS_FLAG_YELLOW;
  TickWith(EQ_Collision, human);
  EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
  // Near the finish nothing opens one.
  _rsRaceState.flag = RS_FLAG_GREEN;
  // Lap 30 at 0.9 is close enough to the end to refuse even a yellow flag, the strongest trigger.
  // Only the lap number is put back afterwards, so the lap fraction by itself does not refuse.
  RMOSetLapNum(0, 30);
  RMOSetLapPctComplete(0, 0.9f);
  TickWith(EQ_Flag, Flag(RS_FLAG_YELLOW));
  EXPECT_EQ(RecordData.uState, u32(REC_IDLE));
  RMOSetLapNum(0, 3);
  // The same yellow was sent just above. Forgetting it keeps the second one from being dropped as
  // a repeat.
  _iLastFlag = -1;
  TickWith(EQ_Flag, Flag(RS_FLAG_YELLOW));
  EXPECT_EQ(RecordData.uState, u32(REC_RECORDING));
  ReplayReel reel = ReplayDecodeReel(4);
  EXPECT_EQ(reel.trigger.type, EQ_Flag);
  EXPECT_EQ(s32(reel.trigger.Word(1)), RS_FLAG_YELLOW);
  // Word 0 of the trigger holds a car and word 1 the flag. A flag belongs to no car, hence
  // REPLAY_CAR_NONE.
  EXPECT_EQ(reel.trigger.Word(0), REPLAY_CAR_NONE);
}

// While a reel records: a yellow flag re-opens it with the flag as its
// trigger; a green flag then is dropped; other events go to the reel and
// the temp queue.
TEST_F(ReplayObserverTest, YellowReopensGreenDropped) {
  Start(8);
  WarmUp();
  TickWith(EQ_Collision, Collision(0, 4, 30.0f));
  ASSERT_EQ(RecordData.uState, u32(REC_RECORDING));
  const u32 opened = chunkHeaders[4].uStartTick;
  ReplayReel reel = ReplayDecodeReel(4);
  ASSERT_EQ(reel.events.size(), 1u);  // the trigger, through the lead-in
  EXPECT_EQ(reel.events[0].Word(0), 0u);  // car 0 by index
  EXPECT_EQ(reel.events[0].Word(1), 4u);
  Ticks(30);
  Notify(EQ_Skid, RaceEventSkid_T{});
  EXPECT_EQ(chunkHeaders[4].uEventCount, 2u);
  Notify(EQ_Flag, Flag(RS_FLAG_YELLOW));
  // The flag only marks the reel for a restart. Until the next tick the old contents stay, so the
  // count is still 2: the collision and the skid.
  EXPECT_EQ(RecordData.uState, u32(REC_START_PENDING));
  EXPECT_EQ(chunkHeaders[4].uEventCount, 2u);
  Tick();
  ASSERT_EQ(RecordData.uState, u32(REC_RECORDING));
  // A later start tick proves that the reel was begun afresh and not merely given a new trigger.
  EXPECT_GT(chunkHeaders[4].uStartTick, opened);
  reel = ReplayDecodeReel(4);
  EXPECT_EQ(reel.trigger.type, EQ_Flag);
  const u32 events = chunkHeaders[4].uEventCount;
  Notify(EQ_Flag, Flag(RS_FLAG_GREEN));
  EXPECT_EQ(chunkHeaders[4].uEventCount, events);
  EXPECT_EQ(_iLastFlag, RS_FLAG_GREEN);
  // The green flag reached neither the reel nor the queue, and the restart's lead-in had already
  // taken what the queue held, the skid included.
  EXPECT_EQ(DrainQueue(), 0u);
  // The caution reel stays in the working slot when it closes.
  Ticks(700);
  EXPECT_EQ(chunkHeaders[4].uEmpty, 0u);
  EXPECT_FALSE(IsReelEmpty(4));
  EXPECT_TRUE(IsReelEmpty(0));
}

// Lead-in: the latest record older than 150 ticks and every newer one.
TEST_F(ReplayObserverTest, LeadInCutOff) {
  Start(4);
  const u32 t = 5000;
  // With t at 5000 the records carry ticks 4700, 4750, 4900 and 4950, and the cut-off is 4850. The
  // latest one before it, 4750, is kept with the two newer ones, and 4700 is dropped.
  for (u32 back : {300u, 250u, 100u, 50u}) {
    _RM_uActualTicks = t - back;
    RQEnqueueEventToReplayQueue(Ev(Stored(EQ_Skid, RaceEventSkid_T{u8(back / 50), 0, 1, 0})));
  }
  _RM_uActualTicks = t;
  // Copying appends to the reel, so its counters must start at zero for the count of 3 to hold.
  chunkHeaders[4].uEventCount = chunkHeaders[4].uEventBytes = 0;
  _RaceRecordCopyBackEvents(4, t - 150);
  const ReplayReel reel = ReplayDecodeReel(4);
  ASSERT_EQ(reel.events.size(), 3u);
  EXPECT_EQ(reel.events[0].tick, t - 250);
  EXPECT_EQ(reel.events[1].tick, t - 100);
  EXPECT_EQ(reel.events[2].tick, t - 50);
  // The copy consumes the whole queue, including the record it leaves out.
  EXPECT_EQ(RQGetReplayEvent(), nullptr);
}

// A reel's event buffer refuses what would pass 7,168 bytes; smaller
// records may still fit.
TEST_F(ReplayObserverTest, ReelEventBufferLimit) {
  Start(4);
  chunkHeaders[4].uEventCount = chunkHeaders[4].uEventBytes = 0;
  u8 payload[100] = {};
  const auto big = ReplayBuildRecord(EQ_Scuff, payload, 100, 0);  // 116 bytes
  // 61 records take 7,076 bytes. The 62nd would make 7,192, over the limit, so it is refused and
  // both counters stay as they were. The 92 bytes left still take the skid below.
  for (int i = 0; i < 62; ++i) ReplayBuildReelEvents(4, {big});
  EXPECT_EQ(chunkHeaders[4].uEventCount, 61u);
  EXPECT_EQ(chunkHeaders[4].uEventBytes, 61u * 116u);
  ReplayBuildReelEvents(4, {Stored(EQ_Skid, RaceEventSkid_T{})});
  EXPECT_EQ(chunkHeaders[4].uEventCount, 62u);
  EXPECT_EQ(ReplayDecodeReel(4).events.size(), 62u);
}

// The trigger field keeps at most 52 payload bytes of an oversized record.
TEST_F(ReplayObserverTest, OversizedTriggerIsCut) {
  Start(4);
  WarmUp();
  struct Big {
    RaceEventCollision c;
    u8 extra[40];
  } big{};
  // The human's car is in the collision, so the oversized record does open a reel.
  big.c = Collision(0, 1, 30.0f);
  std::memset(big.extra, 0x5A, sizeof big.extra);
  TickWith(EQ_Collision, big);
  ASSERT_EQ(RecordData.uState, u32(REC_RECORDING));
  const ReplayReel reel = ReplayDecodeReel(4);
  EXPECT_EQ(reel.trigger.payloadBytes, 52u);
  // The last byte kept is still the fill from extra, so the cut falls beyond the collision's own
  // fields and keeps the front of the payload.
  EXPECT_EQ(reel.trigger.payload[51], 0x5A);
}

}  // namespace
