// Input routing and buttons: grid navigation, focus overrides, select press
// and release with handler input words, pointer drags, key-press actions,
// listeners, button states and handler flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_fixture.h"
#include "ui/runtime/IvoxFunction.h"
#include "ui/runtime/IvoxInput.h"
#include "ui/runtime/Ivox_local.h"

namespace {

// Drives the input code through a real stage: a test shows a movie, sends inputs and then reads
// the focus, the button states and the trace lines.
class IvoxInputTest : public StageTest {
 protected:
  void SetUp() override {
    // The base class goes first because it sets up the host that the next line writes to.
    StageTest::SetUp();
    host->nextHandle = 0x100;
    gbSavedInputsEnabled = 0;
  }
  // Wraps the pieces in a one-frame movie and shows it. The placements in frame come before the
  // actions, so the script can name the placed instances, and the final Stop keeps the actions
  // from running again. At 10 ms a frame, each IvoxUpdate(10) in the tests is one frame. An empty
  // script leaves Stop as the only action.
  IvoxCIH* ShowScript(const char* name, const std::string& head, const std::string& frame,
                      const std::string& script = "") {
    std::string assembly;
    if (!script.empty()) {
      std::string error;
      // EXPECT and not ASSERT, because ASSERT may only be used in a function returning void.
      EXPECT_TRUE(vmvc::CompileScript(script, &assembly, &error)) << error;
    }
    return Show(name, "movie \"" + std::string(name) + "\"\nms 10\n" + head + "frame { " + frame +
                          " actions {\n" + assembly + "\nStop\n} }\n");
  }
  // One input pressed (and released when asked), then a frame.
  void Press(IvoxInputType type, bool release = true) {
    // Press and release are queued before the same update, so both are waiting when that frame
    // handles its input.
    IvoxAddToInputQueue(type, IvoxInputState_Pressed, IvoxInputController_Gamepad0);
    if (release) IvoxAddToInputQueue(type, IvoxInputState_Released, IvoxInputController_Gamepad0);
    IvoxUpdate(10);
  }
  void Select(IvoxInputState state) {
    // The button that selects comes from the mouse controller and acts on the button in focus,
    // wherever that focus came from.
    IvoxAddToInputQueue(IvoxInputType_MouseButton0, state, IvoxInputController_Mouse);
    IvoxUpdate(10);
  }
  void Pointer(int x, int y) {
    // Packs x from bit 17 and y from bit 2: (10, 10) becomes 1310720 + 40 = 1310760. Both must lie
    // between 0 and 32767, or y would run into x and x would lose its top bits. The word goes
    // straight into the pool, past the input queue that Press and Select use.
    gpPool->addInput((u32(x) << 17) | (u32(y) << 2));
    IvoxUpdate(10);
  }
  static std::string FocusName() {
    IvoxCIH* f = gpPool->Focus();
    return f ? f->m_name.c_str() : "<none>";
  }
  // The cast is unchecked, so name has to be that of a placed instance and not of an ordinary
  // member.
  static IvoxCIH* Handle(IvoxValue* owner, const char* name) { return static_cast<IvoxCIH*>(Member(owner, name)); }
  std::vector<std::string> Traces() const {
    // Drops the 11 characters of the prefix and one closing character: a print of 16 characters
    // gives substr(11, 4), the four letters of over. Lines pile up from the start of the test, so
    // tests clear host->prints first when only later traces matter.
    std::vector<std::string> lines;
    for (const std::string& p : host->prints)
      if (p.rfind("IvoxTrace: ", 0) == 0) lines.push_back(p.substr(11, p.size() - 12));
    return lines;
  }
};

// Every button condition traces its own name, so the trace lines give the exact order in which
// conditions ran. The conditions are single bits, from 1 for over to 64 for releaseOutside, and
// all four states use the same 40 by 20 box.
const char kGridHead[] = R"(shape box rect 0 0 40 20 fill #3060C0
button item { record up+over+down+hit box; action 1 { PushString "over"; Trace }; action 2 { PushString "out"; Trace }
  action 4 { PushString "press"; Trace }; action 8 { PushString "release"; Trace }
  action 16 { PushString "dragOut"; Trace }; action 32 { PushString "dragOver"; Trace }
  action 64 { PushString "releaseOutside"; Trace } }
)";

// Places w times h buttons row by row with depths from 1. The name carries column and row, which
// is what navigation reads: b1_0 stands at (50, 0) and b0_1 at (0, 30), leaving gaps of 10 between
// the boxes.
std::string Grid(int w, int h) {
  std::string s;
  int depth = 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s += "place item depth " + std::to_string(depth++) + " name \"b" + std::to_string(x) + "_" + std::to_string(y) +
           "\" at " + std::to_string(50 * x) + " " + std::to_string(30 * y) + "; ";
  return s;
}

TEST(IvoxInputRules, ButtonScoresFollowTheDirection) {
  struct Row {
    IvoxInputType dir;
    int x0, y0, x1, y1;
    float score;
  } rows[] = {
      {IvoxInputType_Right, 0, 0, 1, 0, 1},  {IvoxInputType_Down, 0, 0, 0, 1, 1},   {IvoxInputType_Down, 1, 0, 0, 1, 11},
      {IvoxInputType_Right, 0, 0, 3, 0, 3},  {IvoxInputType_Right, 0, 0, 1, 2, 21}, {IvoxInputType_Left, 0, 0, 1, 0, -1},
      {IvoxInputType_Up, 0, 1, 0, 0, 1},     {IvoxInputType_Up, 0, 0, 0, 1, -1},    {IvoxInputType_Left, 2, 0, 0, 3, 32},
      {IvoxInputType_Enter, 0, 0, 1, 0, -1},
  };
  // The score is the distance along the direction plus ten times the distance across it, and the
  // lowest wins. Left from (2, 0) to (0, 3) gives 2 + 10 * 3 = 32. A candidate on the wrong side,
  // or a key that is no direction, gives -1. The scores are small whole numbers, so comparing
  // floats exactly is sound.
  for (const Row& r : rows)
    EXPECT_EQ(IvoxInput::_getButtonScore(r.dir, r.x0, r.y0, r.x1, r.y1), r.score)
        << r.dir << " " << r.x0 << "," << r.y0 << " -> " << r.x1 << "," << r.y1;
}

TEST_F(IvoxInputTest, GridPositionsComeFromTheNameEnding) {
  struct Row {
    const char* name;
    int ok, x, y;
  } rows[] = {{"item2_5", 1, 2, 5}, {"a_12_34", 1, 12, 34}, {"3_4", 1, 3, 4},  {"5", 0, 0, 0},
              {"_5", 0, 0, 0},      {"x_5", 0, 0, 0},       {"", 0, 0, 0},     {"12_", 0, 0, 0},
              {"b1_2x", 0, 0, 0},   {"b1__2", 0, 0, 0},     {"b99999999999_1", 1, 1000000000, 1}};
  // The name must end in digits, an underscore and digits, with nothing after them; text in front
  // is optional, as 3_4 shows. A number too large for the range stops at 1000000000 and does not
  // overflow. The outputs are compared only on success.
  for (const Row& r : rows) {
    int x = -1, y = -1;
    EXPECT_EQ(IvoxInput::_getCharacterGridPosition(KivStringC(r.name), &x, &y), r.ok) << r.name;
    if (r.ok) {
      EXPECT_EQ(x, r.x) << r.name;
      EXPECT_EQ(y, r.y) << r.name;
    }
  }
}

TEST_F(IvoxInputTest, DirectionsMoveToTheBestScoredNeighbour) {
  IvoxCIH* level = ShowScript("g", kGridHead,
                              "place item depth 1 name \"b0_0\"; place item depth 2 name \"b1_0\" at 50 0; "
                              "place item depth 3 name \"b0_1\" at 0 30;");
  // Focus is set directly so that the first direction moves from b0_0; without a focus it would
  // first have to pick a button.
  gpPool->SetFocus(Handle(level, "b0_0"));
  Press(IvoxInputType_Right);
  EXPECT_EQ(FocusName(), "b1_0");
  // State 2 goes to the button that gained the focus, and the one that lost it falls back to state
  // 1.
  EXPECT_EQ(IvoxButtonState(Handle(level, "b1_0")), 2u);
  EXPECT_EQ(IvoxButtonState(Handle(level, "b0_0")), 1u);
  // Nothing lies straight below b1_0. The only candidate is b0_1, one down and one across, and its
  // score of 11 is enough when no other competes.
  Press(IvoxInputType_Down);
  EXPECT_EQ(FocusName(), "b0_1");
  gpPool->SetFocus(Handle(level, "b0_0"));
  Press(IvoxInputType_Down);
  EXPECT_EQ(FocusName(), "b0_1");
  Press(IvoxInputType_Down);  // nothing below: the focus stays
  EXPECT_EQ(FocusName(), "b0_1");
}

TEST_F(IvoxInputTest, ANearCandidateInLineBeatsACloserOneOffLine) {
  IvoxCIH* level = ShowScript("g", kGridHead,
                              "place item depth 1 name \"b0_0\"; place item depth 2 name \"b3_0\" at 150 0; "
                              "place item depth 3 name \"b1_2\" at 50 60;");
  gpPool->SetFocus(Handle(level, "b0_0"));
  // From b0_0 the button b3_0 scores 3, while b1_2 scores 1 + 10 * 2 = 21 although its column is
  // closer.
  Press(IvoxInputType_Right);
  EXPECT_EQ(FocusName(), "b3_0");
}

TEST_F(IvoxInputTest, WithoutFocusADirectionFocusesTheFirstGridButtonFirst) {
  ShowScript("g", kGridHead, Grid(2, 1));
  // One press does both steps: it focuses b0_0 and then moves right from there, which is why the
  // focus ends on b1_0.
  Press(IvoxInputType_Right);
  EXPECT_EQ(FocusName(), "b1_0");
}

TEST_F(IvoxInputTest, ScriptedDirectionsWalkAThreeByThreeGrid) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(3, 3));
  gpPool->SetFocus(Handle(level, "b0_0"));
  // The third step presses right at the edge of the grid and must stay on b2_0. All other steps
  // have a neighbour in line with score 1.
  struct Step {
    IvoxInputType dir;
    const char* focus;
  } walk[] = {{IvoxInputType_Right, "b1_0"}, {IvoxInputType_Right, "b2_0"}, {IvoxInputType_Right, "b2_0"},
              {IvoxInputType_Down, "b2_1"},  {IvoxInputType_Down, "b2_2"},  {IvoxInputType_Left, "b1_2"},
              {IvoxInputType_Up, "b1_1"},    {IvoxInputType_Left, "b0_1"},  {IvoxInputType_Up, "b0_0"}};
  for (const Step& s : walk) {
    Press(s.dir);
    EXPECT_EQ(FocusName(), s.focus);
  }
}

TEST_F(IvoxInputTest, TheSearchWidensToTheParentAndDescendsIntoAClip) {
  IvoxCIH* level = Show("w", std::string("movie \"w\"\nms 10\n") + kGridHead +
                                 "sprite left { frame { place item depth 1 name \"x0_0\" } }\n"
                                 "sprite panel { frame { place item depth 1 name \"p5_5\"; place item depth 2 name "
                                 "\"p6_5\" at 50 0 } }\n"
                                 "frame { place left depth 1 name \"left0_0\"; place panel depth 2 name \"panel1_0\" "
                                 "at 100 0; actions { Stop } }\n");
  // The clips have grid names as well, left0_0 and panel1_0, because the wider search compares the
  // clips with each other before it enters one.
  IvoxCIH* left = Handle(level, "left0_0");
  IvoxCIH* panel = Handle(level, "panel1_0");
  ASSERT_TRUE(left && panel);
  gpPool->SetFocus(Handle(left, "x0_0"));
  // The left clip holds no other button, so the search goes up to the level, finds the panel one
  // column to the right and descends into it.
  Press(IvoxInputType_Right);
  ASSERT_NE(gpPool->Focus(), nullptr);
  // Checks only that the focus landed inside the panel, not which of its two buttons was chosen.
  EXPECT_EQ(gpPool->Focus()->m_pParent, panel);
  // Leftwards from the panel the search widens again and comes back down.
  gpPool->SetFocus(Handle(panel, "p5_5"));
  Press(IvoxInputType_Left);
  EXPECT_EQ(FocusName(), "x0_0");
}

TEST_F(IvoxInputTest, ADirectionMemberOverridesTheGrid) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(2, 2), "_right = \"b1_1\";");
  // The grid alone would choose b1_0 with score 1 over b1_1 with score 11, so arriving at b1_1
  // proves that the member decided.
  gpPool->SetFocus(Handle(level, "b0_0"));
  Press(IvoxInputType_Right);
  EXPECT_EQ(FocusName(), "b1_1");
  // A member naming nothing usable leaves the grid search to decide.
  KivStringC name("_down");
  // The member is set on the level, the parent of the focused button, just as the script did with
  // _right.
  gIvoxActionInterpreter.setVariable(level, &name, IvoxString::Create("nowhere"));
  gpPool->SetFocus(Handle(level, "b0_0"));
  Press(IvoxInputType_Down);
  EXPECT_EQ(FocusName(), "b0_1");
}

TEST_F(IvoxInputTest, AnOverrideFunctionReturningNothingLeavesTheFocusToIt) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(2, 2),
                              "_right = function () { trace(\"asked\"); };\n"
                              "_left = function () { return b0_1; };");
  gpPool->SetFocus(Handle(level, "b0_0"));
  // The function runs and returns nothing, which counts as an answer: the grid search does not
  // follow, although b1_0 would be available. A string that names no button, as in the test
  // before, does fall back to the grid.
  Press(IvoxInputType_Right);
  EXPECT_EQ(FocusName(), "b0_0");
  EXPECT_EQ(Traces(), std::vector<std::string>{"asked"});
  // No grid button lies left of b0_0, so only the function's return value can bring the focus to
  // b0_1.
  Press(IvoxInputType_Left);
  EXPECT_EQ(FocusName(), "b0_1");
}

// Handler calls record the input word they ran with.
std::vector<std::pair<std::string, u32>> s_calls;
// Records m_uCurrentInput during the call, since that is when the interpreter holds the input word
// of the running handler. The list is shared by both functions, so a test clears it first.
IvoxValue* OnPress(IvoxValue*, int) {
  s_calls.push_back({"onPress", gIvoxActionInterpreter.m_uCurrentInput});
  return gpUndefinedValue;
}
IvoxValue* OnRelease(IvoxValue*, int) {
  s_calls.push_back({"onRelease", gIvoxActionInterpreter.m_uCurrentInput});
  return gpUndefinedValue;
}

TEST_F(IvoxInputTest, SelectPressAndReleaseRunConditionsHandlersAndStates) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(1, 1));
  IvoxCIH* b = Handle(level, "b0_0");
  s_calls.clear();
  KivStringC press("onPress"), release("onRelease");
  gIvoxActionInterpreter.setVariable(b, &press, new IvoxNativeFunction(OnPress));
  gIvoxActionInterpreter.setVariable(b, &release, new IvoxNativeFunction(OnRelease));
  auto* inst = static_cast<IvoxCharacterButtonInst*>(b->m_pInstance);
  // Assigning the two handlers set one bit each, 0x400 for onPress and 0x800 for onRelease.
  EXPECT_EQ(inst->m_uHandlerFlags, 0xC00u);
  gpPool->SetFocus(b);
  // Cleared after the focus was set, so that traces from gaining the focus do not mix with those
  // of the press.
  host->prints.clear();
  Select(IvoxInputState_Pressed);
  // Holding select puts the button in state 4; letting go returns it to 2 and not 1, because it
  // still has the focus.
  EXPECT_EQ(IvoxButtonState(b), 4u);
  Select(IvoxInputState_Released);
  EXPECT_EQ(IvoxButtonState(b), 2u);
  EXPECT_EQ(Traces(), (std::vector<std::string>{"press", "release"}));
  // ASSERT, because the lines below index both entries.
  ASSERT_EQ(s_calls.size(), 2u);
  EXPECT_EQ(s_calls[0].first, "onPress");
  EXPECT_EQ((s_calls[0].second >> 10) & 0x7F, 0u);
  // The words differ only from bit 10 up, which is 0 for the press and 1 for the release: 5
  // against 1024 + 5 = 1029.
  EXPECT_EQ(s_calls[0].second, (0u << 10) | (1u << 2) | 1u);
  EXPECT_EQ(s_calls[1].first, "onRelease");
  EXPECT_EQ(s_calls[1].second, (1u << 10) | (1u << 2) | 1u);
}

TEST_F(IvoxInputTest, DraggingOffThePressedButtonThenReleasingGivesReleaseOutside) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(1, 1));
  IvoxCIH* b = Handle(level, "b0_0");
  IvoxRender();
  // The box covers 40 by 20 from the origin, so (10, 10) hits the button and (300, 300) is well
  // outside it. The test renders once before it asks for hits.
  ASSERT_EQ(IvoxInput::_getButton(10, 10), b);
  EXPECT_EQ(IvoxInput::_getButton(300, 300), nullptr);
  host->prints.clear();
  Pointer(10, 10);
  // Moving the pointer onto the button is enough to focus it; no direction key is involved.
  EXPECT_EQ(gpPool->Focus(), b);
  Select(IvoxInputState_Pressed);
  Pointer(300, 300);
  // The pointer has left while select is held, so the button leaves state 4 but goes to 2, not
  // back to 1.
  EXPECT_EQ(IvoxButtonState(b), 2u);
  Select(IvoxInputState_Released);
  EXPECT_EQ(IvoxButtonState(b), 2u);
  // Letting go away from the button runs releaseOutside in place of release, and the over
  // condition runs once more after it.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"over", "press", "dragOut", "releaseOutside", "over"}));
}

TEST_F(IvoxInputTest, AKeyTakenByAnInputClipSuppressesButtonKeyActions) {
  // The condition number holds the key from bit 9 up: 6656 is 13 * 512, so the button waits for
  // key 13, the same key the clip event below names. Enter therefore reaches for both.
  const std::string head = std::string(kGridHead) +
                           "button keyed { record up+hit box; action 6656 { PushString \"button key\"; Trace } }\n"
                           "sprite s { frame { } }\n";
  Show("k", "movie \"k\"\nms 10\n" + head +
                "frame { place keyed depth 1; place s depth 2 name \"s\" clip { event 131072 key 13 { PushString "
                "\"clip key\"; Trace } }; actions { Stop } }\n");
  host->prints.clear();
  Press(IvoxInputType_Enter);
  IvoxUpdate(10);
  // Exactly one line: once the clip has handled the key, the button action must not run as well.
  EXPECT_EQ(Traces(), std::vector<std::string>{"clip key"});
}

TEST_F(IvoxInputTest, AButtonKeyActionRunsWhenNoClipTakesTheKey) {
  // The same button without a competing clip. It shows that the action does work, so its silence
  // in the test before comes from the clip.
  Show("k", std::string("movie \"k\"\nms 10\n") + kGridHead +
                "button keyed { record up+hit box; action 6656 { PushString \"button key\"; Trace } }\n"
                "frame { place keyed depth 1; actions { Stop } }\n");
  host->prints.clear();
  Press(IvoxInputType_Enter);
  IvoxUpdate(10);
  EXPECT_EQ(Traces(), std::vector<std::string>{"button key"});
}

TEST_F(IvoxInputTest, AKeyListenerAnswersPadA) {
  IvoxCIH* level = ShowScript("l", kGridHead, "",
                              "var l = new Object();\n"
                              "l.onKeyDown = function () { trace(\"down\"); };\n"
                              "l.onKeyUp = function () { trace(\"up\"); };\n"
                              "Key.addListener(l);");
  // The script must have created the object, or looking it up in the listener set would prove
  // nothing.
  ASSERT_TRUE(Member(level, "l"));
  EXPECT_TRUE(gpPool->m_keyListeners.Contains(Member(level, "l")));
  host->prints.clear();
  Press(IvoxInputType_PadA);
  IvoxUpdate(10);
  // The press and the release were queued together, yet the listener hears both, in order.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"down", "up"}));
}

// The sets the script methods fill are the ones routing reads, and a
// removed listener hears nothing more.
TEST_F(IvoxInputTest, MouseListenersAddedByScriptHearTheSelectButton) {
  // m has an onKeyDown too but is added only to Mouse, so a trace of key would mean that the two
  // listener sets were mixed up. The other object, k, removes m when a key goes down and traces
  // the answer.
  IvoxCIH* level = ShowScript("l", kGridHead, "",
                              "var m = new Object();\n"
                              "m.onMouseDown = function () { trace(\"mdown\"); };\n"
                              "m.onMouseUp = function () { trace(\"mup\"); };\n"
                              "m.onKeyDown = function () { trace(\"key\"); };\n"
                              "Mouse.addListener(m);\n"
                              "var k = new Object();\n"
                              "k.onKeyDown = function () { trace(Mouse.removeListener(m)); };\n"
                              "Key.addListener(k);");
  ASSERT_TRUE(Member(level, "m"));
  EXPECT_TRUE(gpPool->m_mouseListeners.Contains(Member(level, "m")));
  EXPECT_FALSE(gpPool->m_keyListeners.Contains(Member(level, "m")));
  host->prints.clear();
  Select(IvoxInputState_Pressed);
  Select(IvoxInputState_Released);
  Press(IvoxInputType_PadA, false);
  IvoxUpdate(10);
  // The second click comes after the removal, and neither mdown nor mup may appear again.
  Select(IvoxInputState_Pressed);
  Select(IvoxInputState_Released);
  EXPECT_EQ(Traces(), (std::vector<std::string>{"mdown", "mup", "true"}));
  EXPECT_EQ(gpPool->m_mouseListeners.count, 0);
}

TEST_F(IvoxInputTest, AClipLeavingTheStageLeavesBothListenerSets) {
  // The script removes the clip while it is still in both sets, without calling removeListener.
  ShowScript("l", kGridHead, "",
             "this.createEmptyMovieClip(\"c\", 5);\n"
             "c.onKeyDown = function () { trace(\"still here\"); };\n"
             "Key.addListener(c); Mouse.addListener(c);\n"
             "trace(\"added\");\n"
             "c.removeMovieClip();");
  EXPECT_EQ(gpPool->m_keyListeners.count, 0);
  EXPECT_EQ(gpPool->m_mouseListeners.count, 0);
  // The slots are checked along with the count, because a pointer left in one would outlive the
  // clip.
  for (IvoxValue* v : gpPool->m_keyListeners.slots) EXPECT_EQ(v, nullptr);
  host->prints.clear();
  Press(IvoxInputType_PadA);
  EXPECT_EQ(Traces(), std::vector<std::string>{});
}

// A clip with the handler also takes the key as an input clip: it runs twice.
TEST_F(IvoxInputTest, AListenerClipRunsAFunctionDefinedElsewhereAsItsOwn) {
  IvoxCIH* level = ShowScript("l", std::string(kGridHead) + "sprite c { frame { } }\n", "place c depth 1 name \"c\";",
                              "c.onKeyDown = function () { trace(this._name); };");
  // Added to the set directly, not through Key.addListener. The function was written in the
  // level's script, yet this must be the clip, so the traced name is c.
  gpPool->m_keyListeners.Add(Handle(level, "c"));
  host->prints.clear();
  Press(IvoxInputType_PadA, false);
  IvoxUpdate(10);
  EXPECT_EQ(Traces(), (std::vector<std::string>{"c", "c"}));
}

TEST_F(IvoxInputTest, AFieldCountsPresses) {
  std::string inc, error;
  // Subtracting 0 turns the field's text into a number first. A plain plus on the text "0" would
  // join the two and give 01.
  ASSERT_TRUE(vmvc::CompileScript("count = count - 0 + 1;", &inc, &error)) << error;
  Show("f", std::string("movie \"f\"\nms 10\nshape box rect 0 0 40 20\nfont body \"Body\"\n") +
                "text shown box 0 0 100 20 font body height 10 var \"count\" init \"0\"\n"
                "button item { record up+over+down+hit box; action 4 {\n" + inc + "\n} }\n"
                "frame { place item depth 1 name \"b0_0\"; place shown depth 2 at 0 40; actions { Stop } }\n");
  // The first render comes before any input, so the presses act on a stage that has been drawn
  // once.
  IvoxRender();
  for (int i = 0; i < 3; ++i) {
    // On the first round this gives the button the focus. On later rounds nothing lies further
    // right, so the focus stays where it is.
    Press(IvoxInputType_Right);  // focuses the only grid button
    Select(IvoxInputState_Pressed);
    Select(IvoxInputState_Released);
  }
  // Only the strings of the next render matter, because the earlier one drew the starting value.
  host->stringTexts.clear();
  IvoxRender();
  EXPECT_EQ(host->stringTexts, std::vector<std::string>{"3"});
}

TEST_F(IvoxInputTest, ButtonStatesShowTheirRecordsAndKeepChildrenOnTheSameState) {
  IvoxCIH* level = Show("s", R"(movie "s"
ms 10
shape a rect 0 0 10 10
shape b rect 0 0 20 20
sprite kid { frame { } frame { } }
button item { record up+down a; record over b; record up+over kid; record up+over+down+hit a }
frame { place item depth 1 name "btn"; actions { Stop } }
)");
  IvoxCIH* btn = Handle(level, "btn");
  ASSERT_TRUE(btn);
  auto count = [&] {
    int n = 0;
    // The list head is not a child itself, so counting starts at the entry after it.
    for (IvoxCIH* e = btn->m_pInstance->DisplayListHead()->m_pNext; e; e = e->m_pNext) ++n;
    return n;
  };
  auto depths = [&] {
    std::vector<int> d;
    for (IvoxCIH* e = btn->m_pInstance->DisplayListHead()->m_pNext; e; e = e->m_pNext) d.push_back(e->m_iDepth);
    return d;
  };
  // State 1 is the up state, and records 0, 2 and 3 list it. State 2 takes records 1, 2 and 3, and
  // state 4 takes 0 and 3.
  EXPECT_EQ(IvoxButtonState(btn), 1u);
  EXPECT_EQ(depths(), (std::vector<int>{0, 2, 3}));  // each record at its own number
  btn->gotoState(2);
  EXPECT_EQ(depths(), (std::vector<int>{1, 2, 3}));
  btn->gotoState(4);
  EXPECT_EQ(depths(), (std::vector<int>{0, 3}));
  btn->gotoState(1);
  // The second child is the clip from record 2. Going back to state 1 was needed first, since
  // state 4 does not contain that record.
  IvoxCIH* kid = btn->m_pInstance->DisplayListHead()->m_pNext->m_pNext;
  // Our reference keeps the clip's memory from being freed and reused, so the comparison after
  // gotoState cannot match by accident.
  kid->AddRef();
  btn->gotoState(1);
  EXPECT_EQ(btn->m_pInstance->DisplayListHead()->m_pNext->m_pNext, kid);
  EXPECT_TRUE(kid->isDefined());
  kid->Release();
  EXPECT_EQ(count(), 3);
}

TEST_F(IvoxInputTest, StateChangesRebuildWhatTheyCannotKeep) {
  IvoxCIH* level = Show("k", R"(movie "k"
ms 10
shape a rect 0 0 10 10
sprite kid { frame { } frame { } }
button plain { record up+over+down+hit a }
button lively { record up+over kid; record up+over+down+hit a }
frame { place plain depth 1 name "p"; place lively depth 2 name "l"; actions { Stop } }
)");
  IvoxCIH* p = Handle(level, "p");
  IvoxCIH* l = Handle(level, "l");
  ASSERT_TRUE(p && l);
  // Children are ordered by record number, so this gives the one from the lowest record in the
  // state: the shape for plain, and the clip for lively unless it is down.
  auto first = [](IvoxCIH* b) { return b->m_pInstance->DisplayListHead()->m_pNext; };
  // Shapes alone, held by nobody else: the same shapes stay.
  IvoxCIH* shape = first(p);
  p->gotoState(2);
  EXPECT_EQ(first(p), shape);
  EXPECT_EQ(IvoxButtonState(p), 2u);
  // A shape somebody holds is replaced as the state change asks.
  shape->AddRef();
  p->gotoState(1);
  // The old shape is still held here, so its address cannot have been given to the new one and the
  // comparison is reliable.
  EXPECT_NE(first(p), shape);
  // A held child that is taken off the list stays in memory but is no longer defined.
  EXPECT_FALSE(shape->isDefined());
  shape->Release();
  // A clip shared by both states restarts.
  IvoxCIH* kid = first(l);
  kid->AddRef();
  l->gotoState(2);
  EXPECT_NE(first(l), kid);
  EXPECT_FALSE(kid->isDefined());
  kid->Release();
  // Going down drops the clip's record: one child left.
  l->gotoState(4);
  EXPECT_EQ(first(l)->m_pNext, nullptr);
}

TEST_F(IvoxInputTest, AGridPositionFollowsANewName) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(2, 1));
  IvoxCIH* b = Handle(level, "b1_0");
  int x = -1, y = -1;
  ASSERT_TRUE(b->GridPosition(&x, &y));
  EXPECT_EQ(x, 1);
  // The position has to be worked out again from the new name; an answer remembered from b1_0
  // would still give column 1.
  b->SetName(KivStringC("b7_3"));
  ASSERT_TRUE(b->GridPosition(&x, &y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 3);
  b->SetName(KivStringC("menu"));
  // A name without a grid ending makes the call fail, so the button drops out of grid navigation.
  EXPECT_FALSE(b->GridPosition(&x, &y));
  b->SetName(KivStringC("b1_0"));
}

TEST_F(IvoxInputTest, HandlerFlagsFollowAssignmentsIgnoringCase) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(1, 1));
  IvoxCIH* b = Handle(level, "b0_0");
  auto* inst = static_cast<IvoxCharacterButtonInst*>(b->m_pInstance);
  // The rows build on each other: each expects the flags left by the row before plus or minus its
  // own bit. From 0x400, onRollOut adds 0x4000 and onreleaseoutside adds 0x1000, giving 0x5400,
  // and removing onPress leaves 0x5000. A name that is no handler changes nothing.
  struct Row {
    const char* name;
    bool del;
    u32 flags;
  } rows[] = {{"ONPRESS", false, 0x400},      {"foo", false, 0x400},         {"onRollOut", false, 0x4400},
              {"onreleaseoutside", false, 0x5400}, {"onPress", true, 0x5000}, {"onDragOver", false, 0xD000}};
  for (const Row& r : rows) {
    KivStringC n(r.name);
    // Undefined stands for removing a handler, so it must clear the bit although the member is
    // still being assigned.
    gIvoxActionInterpreter.setVariable(b, &n, r.del ? gpUndefinedValue : new IvoxNativeFunction(OnPress));
    EXPECT_EQ(inst->m_uHandlerFlags, r.flags) << r.name;
  }
}

TEST_F(IvoxInputTest, FocusIsAlwaysADefinedButtonAfterItsButtonGoes) {
  IvoxCIH* level = ShowScript("g", kGridHead, Grid(2, 1));
  IvoxCIH* b = Handle(level, "b1_0");
  gpPool->SetFocus(b);
  // Takes the focused button off the display list directly, without telling the focus code first.
  IvoxSpriteOf(level)->m_list.removeObject(b);
  EXPECT_EQ(gpPool->Focus(), nullptr);
  Press(IvoxInputType_Right);
  // With the focus gone the search starts at b0_0, and since b1_0 is no longer there, it has
  // nowhere further to go.
  EXPECT_EQ(FocusName(), "b0_0");
}

}  // namespace

namespace {
TEST_F(IvoxInputTest, AFullButtonSetRefusesFurtherButtons) {
  // The boxes are 40 wide but stand only one apart, so they overlap heavily; neighbours are told
  // apart by the numbers in their names, not by position.
  std::string places;
  for (int i = 0; i < 520; ++i)
    places += "place item depth " + std::to_string(i + 1) + " name \"b" + std::to_string(i) + "_0\" at " +
              std::to_string(i) + " 0; ";
  IvoxCIH* level = ShowScript("full", kGridHead, places);
  // The 520 buttons are more than the set holds, so the count stops at its size.
  EXPECT_EQ(gpPool->m_buttonSet.count, IvoxAnimationPoolData::kSetSize);
  // Counts the prints that mention a full set; the overflow must be reported a single time.
  int reports = 0;
  for (const std::string& p : host->prints) reports += p.find("is full") != std::string::npos;
  EXPECT_EQ(reports, 1);
  // Navigation among the buttons that did get in still works: from b3_0 the neighbour b4_0 scores
  // 1.
  gpPool->SetFocus(Handle(level, "b3_0"));
  Press(IvoxInputType_Right);
  EXPECT_EQ(FocusName(), "b4_0");
}
}  // namespace
