/*
 * Checks how pad input and the state of the disc drive set the global eMPCAbortPlayback. One test
 * feeds pads to _MovieApplyPad, the other sets a drive state and calls _PollControllers. The
 * global outlives a case, so each case first sets it to -1.
 */
#include <gtest/gtest.h>

#include "game/flow/movie.h"
#include "platform/dvd.h"

namespace {

TEST(MovieFlow, SkipRules) {
  struct Step { bool aOrStart, left, right; };
  struct Case {
    const char* name;
    u8 canAbort;
    std::vector<std::vector<Step>> polls;  // pads per poll
    // -1 is untouched, 1 armed by a pad seen with its buttons up, 2 A or START once armed, 3
    // RIGHT, 4 LEFT.
    s32 state;
  } cases[] = {
      {"held A at start does not skip", 1, {{{true, false, false}}, {{true, false, false}}}, -1},
      {"release then press skips", 1, {{{true, false, false}}, {{false, false, false}}, {{true, false, false}}}, 2},
      {"unskippable movie: pads are not examined", 0, {{{false, false, false}}, {{true, false, false}}}, -1},
      {"second pad START arms and aborts in one poll", 1,
       {{{false, false, false}, {true, false, false}}}, 2},
      {"canAbort 2: A does nothing", 2, {{{false, false, false}}, {{true, false, false}}}, 1},
      {"canAbort 2: RIGHT is next", 2, {{{false, false, false}}, {{false, false, true}}}, 3},
      {"canAbort 2: LEFT first wins", 2, {{{false, false, false}}, {{false, true, false}, {false, false, true}}}, 4},
  };
  for (auto& c : cases) {
    eMPCAbortPlayback = -1;
    for (auto& poll : c.polls) {
      // Shared by the pads of one poll and cleared for the next; only eMPCAbortPlayback carries
      // over between polls.
      bool armed = false;
      for (auto& pad : poll)
        if (c.canAbort & 3) _MovieApplyPad(c.canAbort, pad.aOrStart, pad.left, pad.right, &armed);
    }
    EXPECT_EQ(eMPCAbortPlayback, c.state) << c.name;
  }
}

// A disc that goes away ends even an unskippable movie; other drive states
// leave the decision alone.
TEST(MovieFlow, DriveErrorsEndAnyMovie) {
  const struct { s32 drive; s32 state; } cases[] = {
      {DVD_STATE_NO_DISK, 2}, {DVD_STATE_COVER_OPEN, 2}, {DVD_STATE_WRONG_DISK, 2}, {DVD_STATE_RETRY, 2},
      {DVD_STATE_FATAL_ERROR, 2}, {DVD_STATE_END, -1}, {DVD_STATE_BUSY, -1}, {DVD_STATE_MOTOR_STOPPED, -1},
  };
  for (const auto& c : cases) {
    PlatDvdSetDriveState(c.drive);
    eMPCAbortPlayback = -1;
    // With 0 for an unskippable movie, the change to 2 has to come from the drive.
    _PollControllers(0);
    EXPECT_EQ(eMPCAbortPlayback, c.state) << c.drive;
  }
  // The drive state is global too; without this, later tests would start with the motor stopped.
  PlatDvdSetDriveState(DVD_STATE_END);
}

}  // namespace
