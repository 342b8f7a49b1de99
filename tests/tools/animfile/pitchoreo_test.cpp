// The pit choreographies: every sequence the pit manager can pick exists
// and fits its buffer, each crew sequence releases the car when the pit
// manager's timed model says, each fumble costs about a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "animfile/figures.h"
#include "animfile/pitchoreo.h"

namespace {

using animfile::PitService;
using animfile::Script;

// The key player's frame (position in its order) of an opcode; -1 when absent.
s32 OpFrame(const Script& s, u16 op) {
  for (const animfile::ScriptOpcode& o : s.Cast.front().Opcodes)
    if (o.Opcode == op) return s32(o.Frame);
  return -1;
}

// The timed model at the middle skill 0.725, from the pit manager's slow and fast times.
f32 Timed(const PitService& s) {
  auto mid = [](f32 slow, f32 fast) { return slow + (fast - slow) * (0.725f - 0.5f) / 0.45f; };
  f32 tires = 0.0f;
  if (s.Left && s.Right) tires = mid(18.12f, 15.341f);
  else if (s.Left) tires = s.Outside ? mid(11.978f, 10.081f) : mid(10.102f, 8.837f);
  else if (s.Right) tires = s.Outside ? mid(10.102f, 8.837f) : mid(11.978f, 10.081f);
  else if (s.Wedge) tires = mid(4.369f, 3.479f);
  const f32 slow[5] = {0, 7.9f, 9.604f, 10.5f, 11.978f}, fast[5] = {0, 7.2f, 7.993f, 9.7f, 10.013f};
  return std::max(tires, mid(slow[s.Gas], fast[s.Gas]));
}

f32 Seconds(s32 frames) { return f32(frames) * 2.0f / 72.875f; }

TEST(PitChoreo, EverySequenceIsWrittenWithinItsBuffers) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(animfile::PitChoreographies(&e, &error)) << error;
  ASSERT_GE(e.size(), 240u);
  for (u32 r = 0; r <= 238; r += 2) {
    if (r == 114 + 2) r = animfile::kPitFirstFumble;
    const u32 buffer = r <= 2 ? 2 : r >= animfile::kPitFirstFumble ? 1 : 0;
    ASSERT_FALSE(e[r].empty()) << r;
    ASSERT_FALSE(e[r + 1].empty()) << r;
    EXPECT_LE(e[r].size(), animfile::kPitSeqBuffer[buffer]) << r;
    EXPECT_LE(e[r + 1].size(), animfile::kPitAnimBuffer[buffer]) << r;
  }
  // The limits themselves.
  EXPECT_EQ(animfile::kPitSeqBuffer[0], 66560u);
  EXPECT_EQ(animfile::kPitSeqBuffer[1], 16384u);
  EXPECT_EQ(animfile::kPitSeqBuffer[2], 2048u);
  EXPECT_EQ(animfile::kPitAnimBuffer[0], 597000u);
  EXPECT_EQ(animfile::kPitAnimBuffer[1], 81920u);
  EXPECT_EQ(animfile::kPitAnimBuffer[2], 13000u);
  // Waiting, stop and fumble casts share the 75 virtual slots.
  const size_t slots = animfile::PitWaitingScript(false).Cast.size() +
                       animfile::PitCrewScript(PitService{true, true, false, false, 4}).Cast.size() +
                       animfile::PitFumbleScript(0).Cast.size();
  EXPECT_LE(slots, animfile::kPitVirtualSlots);
  EXPECT_EQ(animfile::kPitVirtualSlots, 75u);
}

TEST(PitChoreo, EachCrewSequenceReleasesTheCarWithinTenPercentOfTheTimedModel) {
  u32 n = 0;
  for (u32 r = 4; r <= 114; r += 2) {
    PitService s;
    ASSERT_TRUE(animfile::PitServiceOfResource(r, &s)) << r;
    const Script sc = animfile::PitCrewScript(s);
    const s32 ready = OpFrame(sc, 0xC004), release = OpFrame(sc, 0xC010), done = OpFrame(sc, 0xC000);
    ASSERT_GE(ready, 0) << r;
    ASSERT_GT(release, ready) << r;
    ASSERT_GT(done, release) << r;
    const f32 want = Timed(s), got = Seconds(release - ready);
    // A stop with nothing to do is released a frame after the crew is ready.
    EXPECT_LE(std::fabs(got - want), std::max(0.1f * want, Seconds(1))) << r << ": " << got << " s for " << want;
    ++n;
  }
  EXPECT_EQ(n, 56u);
  // The sides: with inside pits the left tires are the near, quicker side.
  PitService left{true, false, false, false, 0}, leftOut{true, false, false, true, 0};
  EXPECT_LT(animfile::PitServiceSeconds(left), animfile::PitServiceSeconds(leftOut));
  EXPECT_FALSE(animfile::PitServiceOfResource(0, nullptr));
  EXPECT_FALSE(animfile::PitServiceOfResource(116, nullptr));
}

TEST(PitChoreo, FumblesCostASecondAndEachStopCarriesItsGroupsOpcodes) {
  for (u32 r = animfile::kPitFirstFumble; r <= animfile::kPitLastFumble; r += 2) {
    const s32 g = animfile::PitFumbleGroupOfResource(r);
    ASSERT_GE(g, 0) << r;
    const f32 cost = Seconds(OpFrame(animfile::PitFumbleScript(u32(g)), 0xC000));
    EXPECT_NEAR(cost, 1.0f, 0.25f) << r;
  }
  EXPECT_EQ(animfile::PitFumbleGroupOfResource(116), 0);
  EXPECT_EQ(animfile::PitFumbleGroupOfResource(122), 0);  // index 61, the other list
  EXPECT_EQ(animfile::PitFumbleGroupOfResource(238), 18);
  EXPECT_EQ(animfile::PitFumbleGroupOfResource(114), -1);
  // A stop's fumble opcodes: one per group whose mask holds its service,
  // each with its restart point at its own frame.
  struct Case {
    PitService s;
    std::vector<u32> groups;
  } cases[] = {
      {{true, true, false, false, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
      {{false, true, false, false, 0}, {0, 1, 4, 5, 15, 17, 18}},
      {{true, false, false, false, 1}, {2, 3, 6, 7, 8, 9, 10}},
      {{false, false, true, false, 0}, {}},  // a wedge change alone never fumbles
      {{false, false, false, false, 2}, {10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(animfile::PitFumbleGroupsFor(c.s), c.groups);
    const Script sc = animfile::PitCrewScript(c.s);
    std::vector<u32> seen;
    for (const animfile::ScriptOpcode& o : sc.Cast.front().Opcodes)
      if (o.Opcode >= 0xC017 && o.Opcode <= 0xC029) {
        seen.push_back(o.Opcode - 0xC017u);
        ASSERT_EQ(o.Params.size(), 3u);
        EXPECT_EQ(o.Params[2], s32(o.Frame)) << "restart where it fumbled";
      }
    EXPECT_EQ(seen, c.groups);
  }
}

TEST(PitChoreo, TheCastAndTheCameras) {
  const Script wait = animfile::PitWaitingScript(false);
  EXPECT_EQ(wait.Cast.size(), 24u);
  EXPECT_TRUE(wait.Cameras.empty());
  const Script stop = animfile::PitCrewScript(PitService{true, true, false, false, 3});
  EXPECT_EQ(stop.Cast.size(), 24u);
  EXPECT_EQ(stop.Cameras.size(), 6u) << "three for each camera group";
  EXPECT_EQ(animfile::PitFumbleScript(4).Cameras.size(), 3u);
  // The jack is the one prop on the two-joint skeleton (object type 1).
  u32 jacks = 0;
  for (const animfile::ScriptActor& a : stop.Cast)
    if (a.Static) jacks += a.ObjectType == 1;
  EXPECT_EQ(jacks, 1u);
  // Worn tires start hidden on the car; served ones come off, new ones go on.
  for (const animfile::ScriptActor& a : stop.Cast) {
    if (!a.Static || ((a.Tag >> 8) & 0xFF) != 'T') continue;
    bool hide = false, show = false;
    for (const animfile::ScriptOpcode& o : a.Opcodes) hide |= o.Opcode == 0xC002, show |= o.Opcode == 0xC003;
    EXPECT_TRUE(hide);
    EXPECT_EQ(show, (a.Tag & 0xFF) == 'O');
  }
}

}  // namespace

namespace {
TEST(PitChoreo, IntroSequencesSitAt256PlusTwiceTheirIdWithOneCamera) {
  animfile::ScriptCamera cam;
  cam.Position = {{0, {100, 200, 300}}, {9, {0, 50, 0}}};
  cam.Target = {{0, {0, 0, 0}}};
  std::vector<std::vector<u8>> e(787);
  std::string error;
  ASSERT_TRUE(animfile::IntroSequences(&e, {{0, &cam}, {3, &cam}}, &error)) << error;
  EXPECT_FALSE(e[256].empty());
  EXPECT_FALSE(e[257].empty());
  EXPECT_FALSE(e[262].empty());
  EXPECT_TRUE(e[258].empty());
  // An id whose files would reach the resident motions (769) is refused.
  EXPECT_FALSE(animfile::IntroSequences(&e, {{256, &cam}}, &error));
  EXPECT_NE(error.find("no room"), std::string::npos);
}
}  // namespace

namespace {
// Each limit one below what the choreographies need refuses them with the
// reason; with every limit at exactly what they need they are written.
TEST(PitChoreo, AFileOverItsBufferOrCastsOverTheSlotsAreRefused) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(animfile::PitChoreographies(&e, &error)) << error;
  animfile::PitLimits need;
  for (u32 b = 0; b < 3; ++b) need.SeqBuffer[b] = need.AnimBuffer[b] = 0;
  need.VirtualSlots = 3 * 24;  // waiting, stop and fumble casts
  for (u32 r = 0; r <= animfile::kPitLastFumble; r += 2) {
    const u32 b = r <= 2 ? 2 : r >= animfile::kPitFirstFumble ? 1 : 0;
    need.SeqBuffer[b] = std::max(need.SeqBuffer[b], u32(e[r].size()));
    need.AnimBuffer[b] = std::max(need.AnimBuffer[b], u32(e[r + 1].size()));
  }
  std::vector<std::vector<u8>> out;
  EXPECT_TRUE(animfile::PitChoreographies(&out, &error, need)) << error;
  // Sequencer files and motions of buffers 2 (waiting), 0 (stop), 1 (fumble); 3 the slots.
  struct Case {
    u32 buffer;
    bool sequencer;
    const char* reason;
  } cases[] = {
      {2, true, "outgrow its sequencer buffer of "}, {2, false, "outgrow their buffer of "},
      {0, true, "outgrow its sequencer buffer of "}, {0, false, "outgrow their buffer of "},
      {1, true, "outgrow its sequencer buffer of "}, {1, false, "outgrow their buffer of "},
      {3, false, "virtual slots of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.buffer) + (c.sequencer ? " sequencer" : ""));
    animfile::PitLimits at = need;
    u32& limit = c.buffer == 3 ? at.VirtualSlots : c.sequencer ? at.SeqBuffer[c.buffer] : at.AnimBuffer[c.buffer];
    --limit;
    error.clear();
    EXPECT_FALSE(animfile::PitChoreographies(&out, &error, at));
    EXPECT_NE(error.find(c.reason + std::to_string(limit)), std::string::npos) << error;
  }
  EXPECT_EQ(error, "the pit's big files need 72 virtual slots of 71");
}
}  // namespace

namespace {

constexpr u32 Tag4(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

// A tire (a wheel about its joint) stands on its tread wherever it is held:
// at rest by the wall its joint is the tire's radius up, never at the ground
// (half the tire sunk into it).
TEST(PitChoreo, TiresStandOnTheirTread) {
  const u32 kTires[8] = {Tag4("LFTN"), Tag4("LFTO"), Tag4("LRTN"), Tag4("LRTO"),
                         Tag4("RFTN"), Tag4("RFTO"), Tag4("RRTN"), Tag4("RRTO")};
  const Script scripts[3] = {animfile::PitWaitingScript(false), animfile::PitWaitingScript(true),
                             animfile::PitCrewScript(PitService{true, true, false, false, 3})};
  u32 seen = 0;
  for (const Script& s : scripts)
    for (const animfile::ScriptActor& a : s.Cast) {
      if (std::find(std::begin(kTires), std::end(kTires), a.Tag) == std::end(kTires)) continue;
      for (const animfile::Pose& p : a.Poses) {
        EXPECT_GE(p.Root[1] * animfile::kRootUnit, animfile::kPitTireRadius - 0.06f) << a.Tag;
        ++seen;
      }
    }
  EXPECT_GE(seen, 8u * 3u);
}

}  // namespace
