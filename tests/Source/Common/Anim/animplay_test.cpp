// Playback: opcode streams, weights, channels, the state machine and the
// weight list.
#include <algorithm>

#include "platform/byteorder.h"
#include "Source/Common/Anim/anim_fixture.h"

namespace {
using namespace animtest;
// Feeds short opcode streams to the sequence reader and checks the frames, lives and parameters
// that come out, then weight curves, then whole objects. Stream puts an animation image into the
// heap, and Play steps it one tick at a time. The Object tests load one resident file and drive it
// with Tick, which runs the state machine before the channels. At the usual frame time of 16 a
// tick is one frame, so the expected values can be counted by hand.
constexpr u16 END = ANIMSEQ_LIBOPCODE_ENDANIM, LOOP = ANIMSEQ_LIBOPCODE_LOOPANIM, LSTART = ANIMSEQ_LIBOPCODE_LOOPSTART,
              LTIMES = ANIMSEQ_LIBOPCODE_LOOPTIMES, WAIT = ANIMSEQ_LIBOPCODE_WAITRAND;

// An animation image in the heap (header and big-endian words).
AnimSeqFrameList_t* Stream(const std::vector<u16>& words, u8 frameTime = 16) {
  // Four header bytes come before the words. The word count is split over bytes 1 and 3, low byte
  // first: 300 words give 44 and 1.
  std::vector<u8> b(4 + words.size() * 2);
  b[0] = frameTime;
  b[1] = u8(words.size());
  b[3] = u8(words.size() >> 8);
  for (size_t i = 0; i < words.size(); ++i) plat::put_be16(&b[4 + i * 2], words[i]);
  return reinterpret_cast<AnimSeqFrameList_t*>(InHeap(b));
}

// Frames a sequence reads, in order, advanced one tick at a time until it
// ends (at most `limit` ticks).
std::vector<u16> Play(AnimSeqFrameList_t* a, u32 limit = 100) {
  AnimSeqAnimInfo_t s;
  // A nonzero result means that there is nothing to advance, so the only frame to report is the
  // one already shown.
  if (AnimSeqStart(&s, a)) return {s.AnimPrevFrame};
  std::vector<u16> read = {s.AnimPrevFrame, s.AnimNextFrame};
  for (u32 t = 0; t < limit; ++t) {
    const u16 before = s.CurFrameCount;
    const u32 ended = AnimSeqGrow(&s, 1.0f);
    // A frame is noted only when the count moved, so a tick that just ends the sequence does not
    // repeat the last one. This comes before the test for the end, so a frame read in the final
    // tick is kept.
    if (s.CurFrameCount != before) read.push_back(s.AnimNextFrame);
    if (ended) break;
  }
  return read;
}

class AnimPlay : public AnimTest {};

TEST_F(AnimPlay, OpcodeStreams) {
  // A loop count is the number of jumps back, so a count of 2 plays the body three times. In the
  // nested case only two loops open, each with count 1, so 7 is shown 2 x 2 = 4 times. The word
  // 0xB123 takes the 5 after it along, while 0x8123 is skipped alone.
  struct Case {
    const char* what;
    std::vector<u16> words;
    std::vector<u16> shown;
  } cases[] = {
      {"plain", {0, 1, 2, END}, {0, 1, 2}},
      {"a counted loop of 2 plays thrice", {LSTART, 1, 2, LTIMES, 2, 3, END}, {1, 2, 1, 2, 1, 2, 3}},
      {"LOOPTIMES without a start is skipped", {0, LTIMES, 5, 1, 2, END}, {0, 1, 2}},
      {"a third nested loop is not opened",
       {LSTART, LSTART, LSTART, 7, LTIMES, 1, LTIMES, 1, 8, END},
       {7, 7, 7, 7, 8}},
      {"words past the count are the end", {0, 1, 2}, {0, 1, 2}},
      {"library codes B000-BFFF step over a word", {0, 0xB123, 5, 1, 0x8123, 2, END}, {0, 1, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(Stream(c.words)), c.shown) << c.what;
}

TEST_F(AnimPlay, StreamsWithoutFramesOrEndsStopReading) {
  const std::vector<std::vector<u16>> cases = {
      {LOOP},
      {0, LOOP},
      {LSTART, LTIMES, 0x1000 | 0x7FF, 0xFFFF, 0, END},
      {LSTART, LSTART, LTIMES, 0x7FF, LTIMES, 0x7FF, 1, END},
  };
  for (const auto& w : cases) {
    AnimSeqAnimInfo_t s;
    AnimSeqStart(&s, Stream(w));
    // One advance far longer than any of these streams. The test is mainly that the call returns,
    // although some streams loop without showing a frame.
    AnimSeqGrow(&s, 1000.0f);
    EXPECT_GE(AnimSeqGetLife(Stream(w)), 0.0f);
  }
}

// A counted loop of 65,535 round trips that shows nothing, replayed by the
// loop word after every second frame: each read steps through 131,075 words.
// One advance reads at most 2^20 words in all, then the sequence stops.
TEST_F(AnimPlay, OneAdvanceStepsThroughAtMostABudgetOfWords) {
  // Static, because the callback is a plain function pointer and its lambda can capture nothing.
  static u32 calls;
  calls = 0;
  AnimSetUserOpcodeCallbacks(
      [](void*, u32 op, u32) -> u32 {
        calls += op == 0xC000;
        return 1;
      },
      nullptr);
  AnimSeqAnimInfo_t s;
  // The count takes two words: 0x1000 announces a long parameter and 0xFFFF is its low half,
  // giving 65,535. The body is the user opcode alone, so it runs once and then 65,535 times more.
  AnimSeqFrameList_t* a = Stream({LSTART, 0xC000, LTIMES, 0x1000, 0xFFFF, 0, 1, LOOP});
  ASSERT_EQ(AnimSeqStart(&s, a), 0u);
  EXPECT_EQ(calls, 65536u) << "a start reads within its own budget";
  calls = 0;
  // Twenty ticks want ten of the long reads: more than the budget holds.
  EXPECT_EQ(AnimSeqGrow(&s, 20.0f), 1u);
  // A round costs two words, the user opcode and LOOPTIMES, so 2^20 words allow at most 524,288
  // calls. The margin of 64 below leaves room for the words outside the rounds.
  EXPECT_LE(calls, (1u << 20) / 2);
  EXPECT_GT(calls, (1u << 20) / 2 - 64);
  // The stopped sequence reads no more.
  calls = 0;
  EXPECT_EQ(AnimSeqGrow(&s, 20.0f), 1u);
  EXPECT_EQ(calls, 0u);
  // The callback counts into this test's variable, so it is removed before another test plays a
  // stream.
  AnimSetUserOpcodeCallbacks(nullptr, nullptr);
}

TEST_F(AnimPlay, LifeOfFiveFramesAtTwoTicksIsEight) {
  // Frame time 32 is two ticks a frame. Five frames have four steps between them, 4 x 2 = 8; a
  // loop word adds the step from the last frame back to the first, 5 x 2 = 10. One frame has no
  // step and so no life.
  EXPECT_EQ(AnimSeqGetLife(Stream({0, 1, 2, 3, 4, END}, 32)), 8.0f);
  EXPECT_EQ(AnimSeqGetLife(Stream({0, 1, 2, 3, 4, LOOP}, 32)), 10.0f);
  EXPECT_EQ(AnimSeqGetLife(Stream({0, END}, 32)), 0.0f);
  EXPECT_EQ(AnimSeqGetLife(Stream({LSTART, 0, 1, LTIMES, 3, END}, 16)), 1.0f) << "a loop body counts once";
}

TEST_F(AnimPlay, LifeMeasuresThePositionThroughALoopJump) {
  AnimSeqAnimInfo_t s;
  AnimSeqStart(&s, Stream({LSTART, 0, 1, LTIMES, 1, 2, END}));
  // The frames run 0, 1, 0, 1, 2. Two ticks have passed, but the life is a position in the stream,
  // so the jump back leaves it at 1 and not 2.
  for (int i = 0; i < 2; ++i) AnimSeqGrow(&s, 1.0f);
  EXPECT_EQ(s.AnimLife, 1.0f) << "jumped back to the loop's start, then one tick on";
  AnimSeqGrow(&s, 0.25f);
  EXPECT_EQ(s.Tween, 0.25f);
}

TEST_F(AnimPlay, Parameters) {
  static std::vector<u32> seen;
  seen.clear();
  AnimSetUserOpcodeCallbacks(
      [](void*, u32 op, u32) -> u32 {
        if (op != 0xC001) return 0;
        seen.push_back(AnimSeqGetOpcodeParameter());
        return 1;
      },
      nullptr);
  // A short parameter has 12 bits and is sign-extended to 16, so 0xFFF reads as 0xFFFF. With
  // 0x1000 set, the next word is the low half: 0x1001 and 0x0002 give 0x10002, and 0x1FFF with
  // 0xFFFE gives 0xFFFFFFFE.
  Play(Stream({0xC001, 5, 0xC001, 0xFFF, 0xC001, 0x1001, 0x0002, 0xC001, 0x1FFF, 0xFFFE, 0xD000, 9, 0, 1, END}));
  EXPECT_EQ(seen, (std::vector<u32>{5, 0xFFFF, 0x10002, 0xFFFFFFFE}));
  AnimSetUserOpcodeCallbacks(nullptr, nullptr);
}

TEST_F(AnimPlay, LinearWeights) {
  AnimWgtInfo_t w{};
  AnimWgtSetLinear(&w, 0.0f, 1.0f, 10);
  // Goes two steps past the ten frames to show that the weight stops at 1 and does not overshoot.
  for (int i = 1; i <= 12; ++i) {
    AnimWgtProcess(&w, 1.0f);
    EXPECT_LE(w.Weight, 1.0f);
    EXPECT_NEAR(w.Weight, std::min(1.0f, 0.1f * f32(i)), 1e-6f) << i;
  }
  AnimWgtSetLinear(&w, 0.5f, 0.0f, 0);
  AnimWgtProcess(&w, 1.0f);
  EXPECT_EQ(w.Weight, 0.0f) << "no frames: the destination at once";
  // The 2 is the length of each ramp and the 3 is the hold between them: 0.5 and 1, three ticks at
  // 1, then 0.5 and 0, where it stays.
  AnimWgtSetLinearInAndOut(&w, 0.0f, 1.0f, 2, 3);
  const f32 expect[] = {0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 0.0f};
  for (f32 e : expect) {
    AnimWgtProcess(&w, 1.0f);
    EXPECT_NEAR(w.Weight, e, 1e-6f);
  }
  AnimWgtSetLinearInAndOut(&w, 0.0f, 1.0f, 0, 0);
  AnimWgtProcess(&w, 1.0f);
  EXPECT_EQ(w.Weight, 0.0f) << "empty phases pass through to the end";
  AnimWgtInfo_t wait{};
  // A wait of two ticks: the weight is untouched after the first and drops to 0 at the second,
  // with no ramp.
  const AnimWgtWait_t d{2.0f};
  AnimWgtSet(&wait, 1.0f, 1.0f, ANIMWGT_FUNC_WAITTOSTOP, &d);
  AnimWgtProcess(&wait, 1.0f);
  EXPECT_EQ(wait.Weight, 1.0f);
  AnimWgtProcess(&wait, 1.0f);
  EXPECT_EQ(wait.Weight, 0.0f);
}

class Object : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    // State 1 lists the looping animation 0 and the one-frame animation 2; Select starts the first
    // of them.
    animfile::State s1 = StateOf(1, {0, 2});
    animfile::State s2 = StateOf(2, {1});
    s1.Transitions.push_back({0, 2, 0xFFFF, 0, 0xFFFF, true, {ANIMTRAN_PLUGIN_BLEND, 4, 0.5f, 0, 0}});
    animfile::File f = SimpleFile(0, 1,
                                  {Anim({0, 1, 2, 3, LOOP}), Anim({4, 5, 6, 7, LOOP}), Anim({3, END})},
                                  {s1, s2, StateOf(3, {0}), StateOf(4, {0}), StateOf(5, {0})});
    Start({animfile::Build(f)});
    ASSERT_EQ(AnimFileLoadResident(0, nullptr), 0u);
    AnimInitHeader(&m_Hdr, 0, 0, 8);
    AnimChanInitChannels(&m_Hdr, m_aCh);
    AnimStInitStructure(&m_St);
    static const AnimStSelectFuncT funcs[6] = {nullptr, Select, Select, Select, Select, Select};
    // The table is indexed by state, and states here begin at 1, so entry 0 is empty. It is static
    // so that it outlives SetUp.
    static const AnimStObjectTypeStateDef_t def{6, funcs};
    AnimStSetUpObjectType(0, &def);
  }
  // Starts the state's first animation.
  static u32 Select(AnimFileStateAnimList_t* c, u32 state, AnimObjHdr_t* h, AnimChannel_t* ch, void*, u32 type) {
    // Other callback types start nothing, and a state without animations leaves the channel alone.
    if (type == ANIMST_CALLBACKTYPE_START && c->NumAnims)
      AnimChanStartAnim(h, ch, c->Anims[0].Slot, c->Anims[0].AnimNum, 1.0f, state, nullptr);
    return 0;
  }
  void Tick(f32 t = 1.0f) {
    AnimStProcess(&m_St, &m_Hdr, m_aCh, nullptr, t);
    AnimChanProcess(&m_Hdr, m_aCh, t, nullptr);
  }
  AnimObjHdr_t m_Hdr{};
  AnimChannel_t m_aCh[8];
  AnimStInfo_t m_St;
};

TEST_F(Object, AOneFrameAnimationDoesNotRun) {
  // Animation 2 has a single frame. It exists, so a channel number comes back, but there is
  // nothing to advance and the channel is not running.
  EXPECT_GE(AnimChanStartAnim(&m_Hdr, m_aCh, 0, 2, 1.0f, 1, nullptr), 0);
  EXPECT_NE(m_aCh[0].Status, ANIM_CHANNELSTATUS_RUNNING);
  EXPECT_EQ(AnimChanStartAnim(&m_Hdr, m_aCh, 0, 9, 1.0f, 1, nullptr), -1) << "no such animation";
}

TEST_F(Object, ADelayOfThreeAdvancesFromTheFourthCall) {
  const s32 c = AnimChanStartAnim(&m_Hdr, m_aCh, 0, 0, 1.0f, 1, nullptr);
  ASSERT_EQ(c, 0);
  m_aCh[c].DelayTime = 3.0f;
  // The first three calls use up the delay, one tick each, and the life stays 0. The fourth is the
  // first to reach the sequence.
  for (int call = 1; call <= 4; ++call) {
    AnimChanProcess(&m_Hdr, m_aCh, 1.0f, nullptr);
    EXPECT_EQ(m_aCh[c].AnimSeqInfo.AnimLife, call < 4 ? 0.0f : 1.0f) << call;
  }
}

TEST_F(Object, RestartingTheCurrentStateFadesItsOldInstanceOut) {
  AnimStStartState(&m_St, &m_Hdr, m_aCh, 3, 1.0f, nullptr);
  // Twelve ticks outlast the fade-in of ten, so the old instance is at full weight when it is
  // restarted. One tick later the two weights are 0.9 and 0.1.
  for (int i = 0; i < 12; ++i) Tick();
  AnimStStartState(&m_St, &m_Hdr, m_aCh, 3, 1.0f, nullptr);
  ASSERT_EQ(m_St.NumCurrentStates, 2u);
  // The old instance gets a number from 0x8000 up, so a lookup of state 3 finds only the new one.
  EXPECT_GE(m_St.States[0].State, 0x8000u);
  EXPECT_EQ(m_St.States[0].Status, ANIMST_STATESTATUS_TRANSOUT);
  EXPECT_EQ(m_St.States[1].State, 3u);
  EXPECT_EQ(AnimStGetCurrentState(&m_St), 3u);
  EXPECT_EQ(AnimChanGetNumActiveByState(&m_Hdr, m_aCh, m_St.States[0].State), 1u) << "its channel moved along";
  Tick();
  EXPECT_NEAR(m_St.States[0].WeightInfo.Weight, 0.9f, 1e-6f);
  EXPECT_NEAR(m_St.States[1].WeightInfo.Weight, 0.1f, 1e-6f);
  // With the tick above this makes eleven, one more than the fade needs, and the old instance is
  // gone.
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(m_St.NumCurrentStates, 1u);
}

TEST_F(Object, WithFourBusySlotsAPendingDelayGoesFirst) {
  // Three states fill four slots, because the second start of 3 renumbers the first instance and
  // keeps it while it fades.
  for (u32 s : {3u, 4u, 5u, 3u}) AnimStStartState(&m_St, &m_Hdr, m_aCh, s, 1.0f, nullptr);
  ASSERT_EQ(m_St.NumCurrentStates, 4u);
  // Only this entry gets a delay, which makes it the one dropped when the next start needs a slot.
  // State 5 must survive.
  m_St.States[0].DelayTime = 5.0f;
  const u16 delayed = m_St.States[0].State;
  ASSERT_GE(delayed, 0x8000u);
  AnimStStartState(&m_St, &m_Hdr, m_aCh, 4, 1.0f, nullptr);
  EXPECT_EQ(AnimStGetStateStatus(&m_St, delayed), nullptr);
  EXPECT_NE(AnimStGetStateStatus(&m_St, 5), nullptr);
  EXPECT_EQ(AnimStGetCurrentState(&m_St), 4u);
}

TEST_F(Object, ABlendTransitionUsesThePluginFrames) {
  AnimStStartState(&m_St, &m_Hdr, m_aCh, 1, 1.0f, nullptr);
  for (int i = 0; i < 12; ++i) Tick();
  AnimStStartState(&m_St, &m_Hdr, m_aCh, 2, 1.0f, nullptr);
  // Placeholder taken (state 1 has transitions), then the new state.
  ASSERT_EQ(m_St.NumCurrentStates, 3u);
  EXPECT_EQ(m_St.States[1].State, ANIMST_PLACEHOLDER);
  AnimWgtLinear_t d;
  // The weight data is stored as untyped bytes, so it is copied into the linear record before it
  // is read.
  std::memcpy(&d, m_St.States[2].WeightInfo.Data, sizeof d);
  EXPECT_EQ(d.TransFrames, 4u) << "4 frames x 1 tick";
  Tick();
  // A fade over four ticks loses a quarter in the first. The default of ten would have left 0.9.
  EXPECT_NEAR(m_St.States[0].WeightInfo.Weight, 0.75f, 1e-6f);
}

TEST_F(Object, TheWeightListSplitsAChannelByItsTween) {
  AnimStStartState(&m_St, &m_Hdr, m_aCh, 3, 1.0f, nullptr);
  for (int i = 0; i < 10; ++i) Tick();
  // Moves the channel alone by a quarter of a frame. Another Tick would run the state machine as
  // well.
  AnimChanGrow(&m_aCh[0], 0.25f, nullptr);
  const f32 w = m_St.States[0].WeightInfo.Weight;
  ASSERT_EQ(w, 1.0f);
  const AnimMotFrameList_t* l = AnimMotCreateWeightList(&m_Hdr, m_aCh, &m_St);
  ASSERT_EQ(l->NumFrames, 2u);
  EXPECT_EQ(l->Frames[0].AnimFrame, m_aCh[0].AnimSeqInfo.AnimNextFrame);
  // The shares do not add up to 1: the next frame is listed first with 1.0, then the previous one
  // with 1 - 0.25 = 0.75.
  EXPECT_EQ(l->Frames[0].BlendPct, 1.0f);
  EXPECT_EQ(l->Frames[1].AnimFrame, m_aCh[0].AnimSeqInfo.AnimPrevFrame);
  EXPECT_NEAR(l->Frames[1].BlendPct, 0.75f, 1e-6f);
  // Each frame of the file is filled with its own index, so its first byte proves that the pointer
  // leads to the right frame.
  EXPECT_EQ(l->Frames[1].pFrame[0], m_aCh[0].AnimSeqInfo.AnimPrevFrame);
}

}  // namespace
