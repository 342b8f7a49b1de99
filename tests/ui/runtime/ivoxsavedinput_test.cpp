// Saved inputs: records handed to the host while recording, a log played
// back into the same inputs and movie times, file checkpoints that hold the
// log until a load catches up, the end of the log, and logs that lie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "silog/silog.h"
#include "stage_fixture.h"
#include "ui/runtime/IvoxInput.h"
#include "ui/runtime/IvoxSavedInput.h"
#include "ui/runtime/Ivox_local.h"

namespace {

// Builds and reads saved-input logs by hand. A record is a four-byte time followed by a payload
// whose first byte holds the kind in its low two bits: 1 for an input, 2 for a file link, 3 for a
// screen grab.
class IvoxSaved : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    host->nextHandle = 0x100;
    gbSavedInputsEnabled = 0;
  }
  void TearDown() override {
    gbSavedInputsEnabled = 0;
    StageTest::TearDown();
  }
  // A fresh runtime on a fresh host (the log survives in the caller).
  void Restart() {
    // The log lives in the host's savedInputs while recording, so a test must copy it before this
    // drops the host.
    host.reset();
    StageTest::SetUp();
    host->nextHandle = 0x100;
    gbSavedInputsEnabled = 0;
  }
  // A print of "IvoxTrace: pad" and a line end is 15 characters; skipping the 11 of the prefix and
  // keeping 15 - 12 = 3 leaves "pad".
  std::vector<std::string> Traces() const {
    std::vector<std::string> lines;
    for (const std::string& p : host->prints)
      if (p.rfind("IvoxTrace: ", 0) == 0) lines.push_back(p.substr(11, p.size() - 12));
    return lines;
  }
  static void Put32(std::vector<u8>& log, u32 v) {
    u8 b[4];
    std::memcpy(b, &v, 4);
    log.insert(log.end(), b, b + 4);
  }
  // The word goes out low byte first, which puts the kind bits in the byte right after the time.
  static void Input(std::vector<u8>& log, u32 tick, u32 word) {
    Put32(log, tick);
    for (int i = 0; i < 4; ++i) log.push_back(u8(word >> (8 * i)));
  }
  // Byte 6 has low bits 10, so its kind is 2; the name that follows runs to its NUL.
  static void Linked(std::vector<u8>& log, u32 tick, const std::string& name) {
    Put32(log, tick);
    log.push_back(6);
    log.insert(log.end(), name.begin(), name.end());
    log.push_back(0);
  }
  static void Grab(std::vector<u8>& log, u32 tick) {
    Put32(log, tick);
    log.push_back(3);
  }
  // Packs the type from bit 17, the state from bit 10 and the controller from bit 2; the final 1
  // is the input kind.
  static u32 Word(IvoxInputType type, IvoxInputState state, IvoxInputController c) {
    return (u32(type) << 17) | (u32(state) << 10) | (u32(c) << 2) | 1u;
  }
};

const char kPadMovie[] = R"(movie "pad"
ms 10
sprite s { frame { } }
frame { place s depth 1 name "s" clip { event 131072 key 302 { PushString "pad"; Trace } }; actions { Stop } }
)";

TEST_F(IvoxSaved, APadInputIsRecordedAndPlayedBack) {
  Add("pad", kPadMovie);
  // Recording starts before the load so that the movie's link is the first record in the log.
  gbSavedInputsEnabled = 1;
  IvoxLoadAnimation("pad", "_level0");
  IvoxUpdate(10);
  IvoxUpdate(10);
  IvoxAddToInputQueue(IvoxInputType_PadA, IvoxInputState_Pressed, IvoxInputController_Gamepad0);
  IvoxUpdate(10);
  IvoxUpdate(10);
  gbSavedInputsEnabled = 0;
  EXPECT_EQ(Traces(), std::vector<std::string>{"pad"});
  std::vector<u8> log = host->savedInputs;
  // A file record, screen grabs, and the input at the movie time it came.
  const u32 word = Word(IvoxInputType_PadA, IvoxInputState_Pressed, IvoxInputController_Gamepad0);
  bool found = false;
  // Records differ in length, so the scan tries each byte offset as a time and compares the four
  // bytes after it with the word.
  for (size_t i = 0; i + 8 <= log.size(); ++i) {
    u32 w = 0;
    for (int k = 0; k < 4; ++k) w |= u32(log[i + 4 + size_t(k)]) << (8 * k);
    found = found || w == word;
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(log[4], 6);  // the movie's link comes first
  EXPECT_FALSE(host->Calls("DebugSetScreenGrabPending \"000010\"").empty());

  Restart();
  Add("pad", kPadMovie);
  IvoxLoadAnimation("pad", "_level0");
  host->StartPlayback(log);
  // The host's own inputs are ignored while the log plays.
  IvoxAddToInputQueue(IvoxInputType_PadB, IvoxInputState_Pressed, IvoxInputController_Gamepad0);
  EXPECT_EQ(gpPool->QueuedInputs(), 0);
  for (int i = 0; i < 200 && IvoxSavedInputPlaying(); ++i) IvoxUpdate(10);
  EXPECT_FALSE(IvoxSavedInputPlaying());
  EXPECT_EQ(Traces(), std::vector<std::string>{"pad"});
}

TEST_F(IvoxSaved, AFileRecordAheadOfItsLoadHoldsPlayback) {
  Add("late", "movie \"late\"\nms 10\nframe { actions { PushString \"shown\"; Trace; Stop } }\n");
  // Must be set before the load: it keeps the movie pending until CompletePending, while the log
  // names it at time 0.
  host->loadMode = IvoxTestHost::kCompleteLater;
  std::vector<u8> log;
  std::string error;
  ASSERT_TRUE(silog::Write("0 linked late\n0 grab\n40 grab\n", &log, &error)) << error;
  IvoxLoadAnimation("late", "_level0");
  host->StartPlayback(log);
  for (int i = 0; i < 5; ++i) IvoxUpdate(1);
  EXPECT_TRUE(IvoxSavedInputPlaying());
  // Five updates pass but playback time stays at 0, because the link to "late" waits for a load
  // that is still pending.
  EXPECT_EQ(gSIPlayback.nTick, 0u);
  EXPECT_FALSE(_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterAnimationInst));
  EXPECT_TRUE(Traces().empty());
  host->CompletePending();
  for (int i = 0; i < 3; ++i) IvoxUpdate(1);
  EXPECT_TRUE(_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterAnimationInst));
  EXPECT_EQ(Traces(), std::vector<std::string>{"shown"});
  EXPECT_GT(gSIPlayback.nTick, 0u);
  // The checkpoint is dropped once its load has caught up.
  EXPECT_EQ(gpSavedInputCheckpoints->Count(), 0);
}

TEST_F(IvoxSaved, TheEndOfTheLogStopsPlaybackAndRecording) {
  Show("pad", kPadMovie);
  std::vector<u8> log;
  Grab(log, 0);
  Grab(log, 3);
  // Recording is on during playback here so that the test can see the end of the log turn it off.
  gbSavedInputsEnabled = 1;
  host->StartPlayback(log);
  int updates = 0;
  while (IvoxSavedInputPlaying() && updates < 50) {
    IvoxUpdate(10);
    ++updates;
  }
  EXPECT_FALSE(IvoxSavedInputPlaying());
  EXPECT_EQ(gbSavedInputsEnabled, 0);
  EXPECT_LE(updates, 5);
  const u32 before = gnCurTick;
  IvoxUpdate(10);  // the normal clock again
  EXPECT_EQ(gnCurTick, before + 10);
}

TEST_F(IvoxSaved, ALogThatLiesEndsPlaybackWithAReport) {
  Show("pad", kPadMovie);
  struct Case {
    const char* what;
    std::vector<u8> log;
  };
  std::vector<Case> cases;
  {
    std::vector<u8> l;
    Input(l, 0, 1);
    // A full record is eight bytes; the six left hold the whole time but half of the word.
    l.resize(l.size() - 2);  // an input cut short
    cases.push_back({"cut input", l});
  }
  {
    std::vector<u8> l;
    Linked(l, 0, "abc");
    l.pop_back();  // no NUL within the log
    cases.push_back({"unterminated name", l});
  }
  {
    std::vector<u8> l;
    Put32(l, 0);
    l.push_back(0x0E);  // kind 2, but not the file tag
    l.push_back(0);
    cases.push_back({"unknown tag", l});
  }
  {
    std::vector<u8> l;
    Put32(l, 0);
    l.push_back(7);  // kind 3, but not the grab tag
    cases.push_back({"unknown grab tag", l});
  }
  {
    std::vector<u8> l = {0, 0};  // not even a time
    cases.push_back({"stub", l});
  }
  for (Case& c : cases) {
    // Clears the reports of the case before, which would otherwise satisfy this one.
    host->prints.clear();
    host->StartPlayback(c.log);
    IvoxUpdate(10);
    EXPECT_FALSE(IvoxSavedInputPlaying()) << c.what;
    bool reported = false;
    for (const std::string& p : host->prints) reported = reported || p.find("saved inputs:") != std::string::npos;
    EXPECT_TRUE(reported) << c.what;
  }
}

TEST_F(IvoxSaved, CheckpointsGrowPastTheirInnerRoom) {
  IvoxSavedInputCheckpoints& cp = *gpSavedInputCheckpoints;
  // States run 1, 2, 3 and repeat, so f7 gets 7 % 3 + 1 = 2, and f0 with state 1 is enough to fail
  // AllIn(3).
  for (int i = 0; i < 9; ++i) cp.Add(KivStringC(("f" + std::to_string(i)).c_str()), i % 3 + 1);
  EXPECT_EQ(cp.Count(), 9);
  ASSERT_NE(cp.Find(KivStringC("f7")), nullptr);
  EXPECT_EQ(cp.Find(KivStringC("f7"))->state, 2);
  EXPECT_FALSE(cp.AllIn(3));
  // With no checkpoints left, AllIn has nothing to fail on and holds.
  cp.Clear();
  EXPECT_TRUE(cp.AllIn(3));
}

// A menu of nine grid buttons, a counter field and traces, driven for 600
// frames by a fixed input script while recording; the log played back on a
// fresh runtime gives the same traces and the same texts.
const char kMenuHead[] = R"(shape box rect 0 0 40 20 fill #3060C0
font body "Body"
text shown box 0 0 100 20 font body height 10 var "count" init "0"
)";

std::string MenuScene() {
  std::string inc, error;
  // Subtracting 0 turns the field's text into a number, so the + adds: "0" becomes 1, not "01".
  vmvc::CompileScript("count = count - 0 + 1; trace(\"count \" + count);", &inc, &error);
  std::string s = std::string("movie \"menu\"\nms 16\n") + kMenuHead +
                  "button item { record up+over+down+hit box; action 1 { PushString \"over\"; Trace }; action 4 {\n" +
                  inc + "\n} }\nframe { ";
  int depth = 1;
  // Buttons b0_0 to b2_2 take depths 1 to 9 in three rows; the field at depth 20 sits below them
  // at y 100.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x)
      s += "place item depth " + std::to_string(depth++) + " name \"b" + std::to_string(x) + "_" + std::to_string(y) +
           "\" at " + std::to_string(50 * x) + " " + std::to_string(30 * y) + "; ";
  s += "place shown depth 20 at 0 100; actions { Stop } }\n";
  return s;
}

TEST_F(IvoxSaved, ASixHundredFrameMenuRunReplaysTheSameJournal) {
  const std::string scene = MenuScene();
  auto journal = [&] {
    std::vector<std::string> j = Traces();
    for (const std::string& t : host->stringTexts) j.push_back("text " + t);
    return j;
  };
  Add("menu", scene);
  gbSavedInputsEnabled = 1;
  IvoxLoadAnimation("menu", "_level0");
  IvoxUpdate(16);
  const IvoxInputType dirs[4] = {IvoxInputType_Right, IvoxInputType_Down, IvoxInputType_Left, IvoxInputType_Up};
  for (int f = 0; f < 600; ++f) {
    // Frames 3, 10, 17 and 24 send right, down, left and up, each pressed and released before the
    // same update.
    if (f % 7 == 3) {
      IvoxAddToInputQueue(dirs[(f / 7) % 4], IvoxInputState_Pressed, IvoxInputController_Gamepad0);
      IvoxAddToInputQueue(dirs[(f / 7) % 4], IvoxInputState_Released, IvoxInputController_Gamepad0);
    }
    if (f % 50 == 10) IvoxAddToInputQueue(IvoxInputType_MouseButton0, IvoxInputState_Pressed, IvoxInputController_Mouse);
    if (f % 50 == 12) IvoxAddToInputQueue(IvoxInputType_MouseButton0, IvoxInputState_Released, IvoxInputController_Mouse);
    IvoxUpdate(16);
    IvoxRender();
  }
  gbSavedInputsEnabled = 0;
  const std::vector<std::string> recorded = journal();
  const std::vector<u8> log = host->savedInputs;
  // Guards the final comparison: two empty journals would agree without having tested a thing.
  ASSERT_GT(recorded.size(), 50u);

  Restart();
  Add("menu", scene);
  IvoxLoadAnimation("menu", "_level0");
  host->StartPlayback(log);
  // Playback may need more updates than recording did. The 601 recorded updates of 16 cover 9616
  // units, so 11200 suffice even at one unit an update.
  for (int i = 0; i < 700 * 16 && IvoxSavedInputPlaying(); ++i) {
    const u32 tick = gnCurTick;
    IvoxUpdate(16);
    // Renders when the clock moved, since playback can use up an update without reaching a new
    // movie time.
    if (gnCurTick != tick) IvoxRender();
  }
  EXPECT_FALSE(IvoxSavedInputPlaying());
  EXPECT_EQ(journal(), recorded);
}

}  // namespace
