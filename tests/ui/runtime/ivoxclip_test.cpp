// Movie-clip properties and methods, and text fields: units and limits of the
// properties, the methods' argument rules, the variable binding of fields,
// the host-string protocol and the text members.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_fixture.h"
#include "ui/runtime/IvoxText.h"
#include "ui/runtime/Ivox_local.h"

namespace {

// Fixture that drives clips two ways. Movie builds a movie from definition text, and its
// first-frame script runs while it is shown; Run loads a further script movie into level 5 to act
// on what Movie left in level 0. Script results come back as trace lines in the host's prints,
// which Traces filters, while Get, Set, F and S go through the action interpreter directly, as a
// script's own reads and writes would.
class IvoxClip : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    host->nextHandle = 0x100;
  }
  // A movie of the given definitions whose first frame places and runs.
  IvoxCIH* Movie(const std::string& head, const std::string& places, const std::string& script = "") {
    // The compiled script is pasted into the frame's actions block with a Stop after it; an empty
    // script leaves just the Stop. A compile error is reported through EXPECT, so the movie is
    // still built and later expectations may fail as a consequence. The movie's name is "m" on
    // every call, including a second call within one test.
    std::string assembly, error;
    if (!script.empty()) {
      EXPECT_TRUE(vmvc::CompileScript(script, &assembly, &error)) << error;
    }
    return Show("m", "movie \"m\"\nms 10\n" + head + "frame { " + places + " actions {\n" + assembly + "\nStop\n} }\n");
  }
  // Runs a script as the frame of a movie in level 5 (names of level 0
  // spelt out).
  std::vector<std::string> Run(const std::string& script) {
    // Clears the prints before loading, so the returned lines belong to this script alone; traces
    // of an earlier Movie or Run are gone afterwards. Clip names in the script need the _level0
    // prefix, because the script's own level is 5.
    std::string assembly, error;
    EXPECT_TRUE(vmvc::CompileScript(script, &assembly, &error)) << error;
    host->prints.clear();
    // The counter gives every run its own movie name, so a test can call Run repeatedly without
    // adding two definitions under one name.
    const std::string name = "run" + std::to_string(++m_runs);
    Add(name.c_str(), "movie \"" + name + "\"\nms 10\nframe { actions {\n" + assembly + "\nStop\n} }\n");
    IvoxLoadAnimation(name.c_str(), "_level5");
    IvoxUpdate(10);  // the linker places it in the frame
    return Traces();
  }
  std::vector<std::string> Traces() const {
    std::vector<std::string> lines;
    // The prefix is 11 characters long, and taking size minus 12 characters also drops the final
    // one, the line end. "IvoxTrace: 50" plus its line end is 14 characters, so two are kept:
    // "50". Tracing undefined yields an empty string here, not a missing line.
    for (const std::string& p : host->prints)
      if (p.rfind("IvoxTrace: ", 0) == 0) lines.push_back(p.substr(11, p.size() - 12));
    return lines;
  }
  int m_runs = 0;
  // F and S dereference the result without a check, so the lookup has to give a value object even
  // for an unknown name; the tests check absence with isUndefined on it.
  static IvoxValue* Get(IvoxValue* owner, const char* name) {
    KivStringC n(name);
    return gIvoxActionInterpreter.getVariable(owner, nullptr, &n, 1, 0);
  }
  // Goes through setVariable, not straight to the member table, so a name such as _x reaches the
  // property code and moves the clip's matrix.
  static void Set(IvoxValue* owner, const char* name, IvoxValue* v) {
    KivStringC n(name);
    gIvoxActionInterpreter.setVariable(owner, nullptr, &n, v, 1, 0);
  }
  static float F(IvoxValue* owner, const char* name) { return Get(owner, name)->toFloat(); }
  // The text is copied into a std::string because the KivStringC holding it dies on return.
  static std::string S(IvoxValue* owner, const char* name) {
    KivStringC t;
    Get(owner, name)->toString(t);
    return t.c_str();
  }
  // Gives nullptr both for a missing member and for one that is not a clip handle, which lets the
  // removal tests compare against nullptr. Callers that use the result unchecked rely on the
  // placement having worked.
  static IvoxCIH* H(IvoxValue* owner, const char* name) {
    IvoxValue* v = Member(owner, name);
    return v && v->isMovieClipHandle() ? static_cast<IvoxCIH*>(v) : nullptr;
  }
};

const char kHead[] = R"(shape box rect 0 0 160 40 fill #3060C0
font body "Body"
sprite blob { frame { place box depth 1 } }
export blob "Blob"
)";

// ---------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------
TEST_F(IvoxClip, ScaleReadsTheMatrixThenTheSettings) {
  // The scale comes from the placement here, before any script write: 0.5 reads as 50 percent.
  IvoxCIH* level = Movie(kHead, "place blob depth 1 name \"c\" scale 0.5;");
  IvoxCIH* c = H(level, "c");
  ASSERT_TRUE(c);
  EXPECT_FLOAT_EQ(F(c, "_xscale"), 50);
  // Writing the position must leave the placed scale at 50. It also marks the clip as placed by
  // script, unlike the _visible write further down.
  Set(c, "_x", IvoxFloat::Create(10));
  EXPECT_FLOAT_EQ(F(c, "_xscale"), 50);
  EXPECT_FLOAT_EQ(F(c, "_x"), 10);
  EXPECT_EQ(c->m_iScriptPlaced, 1);
  // The box is 160 wide, so at scale 0.5 the clip measures 80.
  EXPECT_FLOAT_EQ(F(c, "_width"), 80);
}

TEST_F(IvoxClip, WidthZeroKeepsATenThousandthOfTheScale) {
  IvoxCIH* level = Movie(kHead, "place blob depth 1 name \"c\";");
  IvoxCIH* c = H(level, "c");
  Set(c, "_width", IvoxInteger::Create(0));
  // The property is in percent, so a ten-thousandth of full scale is 0.01. The scale therefore
  // stays above zero even when a width of zero is asked for.
  EXPECT_FLOAT_EQ(c->getProceduralProperty(IvoxCIH::kPropXScale), 0.01f);
  Set(c, "_width", IvoxInteger::Create(-5));  // ignored
  EXPECT_FLOAT_EQ(c->getProceduralProperty(IvoxCIH::kPropXScale), 0.01f);
  // The height is 40 unscaled, so this doubles the vertical scale; the squashed horizontal scale
  // has no part in it.
  Set(c, "_height", IvoxInteger::Create(80));
  EXPECT_FLOAT_EQ(F(c, "_height"), 80);
}

TEST_F(IvoxClip, RotationIsKeptWithinAHalfTurn) {
  IvoxCIH* level = Movie(kHead, "place blob depth 1 name \"c\";");
  IvoxCIH* c = H(level, "c");
  // Whole turns are added or taken off until the angle lies from -180 to 180, both ends included:
  // 270 - 360 = -90, and -541 + 720 = 179. All rows write to the same clip, so a write must
  // replace the former angle, not add to it.
  struct Row {
    float in, out;
  } rows[] = {{270, -90}, {-270, 90}, {720, 0}, {180, 180}, {-180, -180}, {45, 45}, {540, 180}, {-541, 179}};
  for (const Row& r : rows) {
    Set(c, "_rotation", IvoxFloat::Create(r.in));
    EXPECT_NEAR(c->getProceduralProperty(IvoxCIH::kPropRotation), r.out, 1e-3) << r.in;
  }
}

TEST_F(IvoxClip, PropertiesReadTheirUnits) {
  IvoxCIH* level = Movie(kHead, "place blob depth 1 name \"c\" at 30 20;");
  IvoxCIH* c = H(level, "c");
  EXPECT_FLOAT_EQ(F(c, "_x"), 30);
  EXPECT_FLOAT_EQ(F(c, "_y"), 20);
  EXPECT_FLOAT_EQ(F(c, "_alpha"), 100);
  EXPECT_FLOAT_EQ(F(c, "_visible"), 1);
  EXPECT_FLOAT_EQ(F(c, "_currentframe"), 1);
  EXPECT_FLOAT_EQ(F(c, "_totalframes"), 1);
  EXPECT_FLOAT_EQ(F(c, "_framesloaded"), 1);
  EXPECT_EQ(S(c, "_name"), "c");
  // Two spellings of one path: _target uses slashes and leaves out the level, _url uses dots and
  // names it.
  EXPECT_EQ(S(c, "_target"), "/c");
  EXPECT_EQ(S(c, "_url"), "_level0.c");
  EXPECT_FLOAT_EQ(F(c, "_rotation"), 0);
  EXPECT_TRUE(c->HasProcedural());  // reading the rotation made the settings
  // Compares pointers: the clip must hand out the one shared function object. The next line
  // likewise requires both format getters to be the same object.
  EXPECT_EQ(Get(c, "setInterval"), gpCBsetInterval);
  EXPECT_EQ(Get(c, "getTextFormat"), Get(c, "getNewTextFormat"));
  EXPECT_TRUE(Get(c, "_droptarget")->isUndefined());
  Set(c, "_visible", IvoxBoolean::Create(false));
  EXPECT_FLOAT_EQ(F(c, "_visible"), 0);
  // Hiding a clip does not count as placing it by script.
  EXPECT_EQ(c->m_iScriptPlaced, 0);
  Set(c, "_x", gpUndefinedValue);  // not served: an ordinary member
  EXPECT_FLOAT_EQ(c->m_matrix.tx, 30);
}

TEST_F(IvoxClip, WritesToAShapeAreRefused) {
  // A named shape answers reads, but a script's writes to it change nothing:
  // no property, no member. The sprite beside it takes the same writes.
  Movie(kHead, "place box depth 1 name \"s\" at 30 20; place blob depth 2 name \"c\" at 30 20;",
        "s._yscale = 50; s._x = 99; s._alpha = 10; s._rotation = 45; s.note = 5;\n"
        "c._yscale = 50; c._x = 99; c._alpha = 10; c._rotation = 45; c.note = 5;\n"
        "trace(s._yscale); trace(s._x); trace(s._alpha); trace(s._rotation); trace(s.note);\n"
        "trace(c._yscale); trace(c._x); trace(c._alpha); trace(c._rotation); trace(c.note);");
  // The first five values are the shape's, still as placed, with an empty line for the member that
  // was not created. The last five are the sprite's, where the same writes took effect.
  const std::vector<std::string> expected = {"100", "30", "100", "0", "", "50", "99", "10", "45", "5"};
  EXPECT_EQ(Traces(), expected);
}

// ---------------------------------------------------------------------------
// Methods
// ---------------------------------------------------------------------------
TEST_F(IvoxClip, DepthsOfAttachedClipsAndSwaps) {
  host->prints.clear();
  Movie(kHead, "place box depth 5 name \"low\";",
        "attachMovie(\"blob\", \"a\", 5); trace(a.getDepth()); trace(low.getDepth());\n"
        "a.swapDepths(5); trace(a.getDepth()); trace(low.getDepth());\n"
        "a.swapDepths(9); trace(a.getDepth());");
  // getDepth reports the stored depth less 16384, and attachMovie adds that amount: 5 is stored as
  // 16389 and reads 5, while the timeline's 5 reads -16379. swapDepths takes its number as a
  // stored depth, so swapDepths(5) trades places with "low", and swapDepths(9) moves to a free
  // depth that reads 9 - 16384 = -16375.
  EXPECT_EQ(Traces(),
            (std::vector<std::string>{"5", "-16379", "-16379", "5", "-16375"}));
}

TEST_F(IvoxClip, LoadMovieTakesOnlyMovieNames) {
  Movie(kHead, "place blob depth 1 name \"c\";");
  host->ClearJournal();
  Run("_level0.c.loadMovie(\"menu.txt\");");
  // The journal filter includes the opening quote and the start of the name, so loads of other
  // movies, such as the script's own, do not count.
  EXPECT_TRUE(host->Calls("LoadAnimation \"menu").empty());
  Run("_level0.c.loadMovie(\"menu.VMV\");");
  IvoxUpdate(10);
  // The extension is matched without regard to case and removed before the host sees the name.
  EXPECT_EQ(host->Calls("LoadAnimation \"menu"), std::vector<std::string>{"LoadAnimation \"menu\""});
}

TEST_F(IvoxClip, CreateTextFieldNeedsSixArguments) {
  IvoxCIH* level = Movie(kHead, "");
  // The height is missing, so no field is made at all.
  Run("_level0.createTextField(\"f\", 1, 10, 20, 100);");
  EXPECT_EQ(H(level, "f"), nullptr);
  Run("_level0.createTextField(\"f\", 1, 10, 20, 100, 30); _level0.f.text = \"hi\";");
  IvoxCIH* f = H(level, "f");
  ASSERT_TRUE(f);
  // Script depth 1 is stored as 16384 + 1, above the timeline's depths.
  EXPECT_EQ(f->m_iDepth, 16385);
  EXPECT_FLOAT_EQ(f->m_matrix.tx, 10);
  EXPECT_EQ(f->m_iScriptPlaced, 0);
  // The text had to be set first, since an empty field asks the host for no string. The script
  // named no font, yet the field draws with "Body".
  host->stringFonts.clear();
  IvoxRender();
  EXPECT_EQ(host->stringFonts, std::vector<std::string>{"Body"});
  Run("_level0.f.removeTextField();");
  EXPECT_EQ(H(level, "f"), nullptr);
}

TEST_F(IvoxClip, RemoveMovieClipLeavesTimelineInstances) {
  IvoxCIH* level = Movie(kHead, "place blob depth 1 name \"c\";");
  Run("_level0.c.removeMovieClip(); _level0.attachMovie(\"Blob\", \"a\", 2); _level0.a.removeMovieClip();");
  // removeMovieClip refuses a clip the timeline placed but removes an attached one; unloadMovie
  // below removes the timeline's clip as well.
  EXPECT_NE(H(level, "c"), nullptr);
  EXPECT_EQ(H(level, "a"), nullptr);
  Run("_level0.c.unloadMovie();");
  EXPECT_EQ(H(level, "c"), nullptr);
}

TEST_F(IvoxClip, HitTestsAndBounds) {
  host->prints.clear();
  Movie(kHead, "place blob depth 1 name \"c\" at 10 10; place blob depth 2 name \"d\" at 170 10;","trace(c.hitTest(d)); trace(c.hitTest(20, 20)); trace(c.hitTest(200, 20)); trace(c.hitTest());\n"
                "trace(c.hitTest(20, 20, true)); var b = c.getBounds(); trace(b.xMin); trace(b.xMax);\n"
                "trace(c.getBounds(1, 2));");
  // c spans x 10 to 170 and d starts at 170, so touching edges count as a hit. The point (20, 20)
  // is inside and (200, 20) outside, and a call without arguments gives 0. getBounds answers in
  // the clip's own space, 0 to 160, ignoring its position at 10; with two arguments it gives
  // undefined. Just one PointHitTest is expected below, so the plain point and clip forms do not
  // ask the host.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"1", "1", "0", "0", "0", "0", "160", ""}));
  // The host gets the render unit of the clip's first shape.
  ASSERT_EQ(host->Calls("PointHitTest").size(), 1u);
  EXPECT_NE(host->Calls("PointHitTest")[0].find("0x"), std::string::npos);
}

TEST_F(IvoxClip, FramesAndEmptyClips) {
  host->prints.clear();
  IvoxCIH* level = Movie("sprite two { frame { } frame { } frame { } }\n", "place two depth 1 name \"t\";","t.nextFrame(); trace(t._currentframe); t.prevFrame(); trace(t._currentframe);\n"
                "t.gotoAndStop(3); trace(t._currentframe); createEmptyMovieClip(\"e\", 4); trace(e.getDepth());\n"
                "trace(e._totalframes); createEmptyMovieClip(\"x\"); trace(typeof(x));\n"
        "t.duplicateMovieClip(\"t2\", 7); trace(t2.getDepth()); trace(t2._totalframes);");
  // Frame moves show in _currentframe within the same script, with no update between. An empty
  // clip has zero frames, leaving out the depth creates no clip, and a duplicate keeps the three
  // frames of its source.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"2", "1", "3", "4", "0", "undefined", "7", "3"}));
  EXPECT_NE(H(level, "e"), nullptr);
}

TEST_F(IvoxClip, SetMaskMovesDepthFieldsWithoutRelinking) {
  IvoxCIH* level = Movie(kHead, "place blob depth 1 name \"c\"; place blob depth 3 name \"m\";");
  // The mask m, placed at 3, takes depth 1, where c was placed, and the clip depth is set on c,
  // not on the mask. Clearing the mask puts that clip depth back to -1.
  Run("_level0.c.setMask(_level0.m);");
  EXPECT_EQ(H(level, "m")->m_iDepth, 1);
  EXPECT_EQ(H(level, "c")->m_pInstance->m_iClipDepth, 4);
  Run("_level0.c.setMask(undefined);");
  EXPECT_EQ(H(level, "c")->m_pInstance->m_iClipDepth, -1);
  IvoxRender();  // a list out of depth order still draws
}

// ---------------------------------------------------------------------------
// Text fields
// ---------------------------------------------------------------------------
const char kTextHead[] = R"(font body "Body"
text named box 0 0 200 20 font body height 10 var "$hello" init "ignored"
text bound box 0 0 200 20 font body height 10 var "caption" init "Pick one"
text empty box 0 0 200 20 font body height 10
text lines box 0 0 200 30 font body height 10 multiline var "story" init "a\nb\nc\nd\ne"
text wide box 0 0 400 20 font body height 18 init "x"
text fontless box 0 0 50 20 height 10 init "y"
)";

IvoxCharacterTextInst* Text(IvoxCIH* h) { return IvoxTextOf(h); }

TEST_F(IvoxClip, ADollarNameIsShownAsItIs) {
  IvoxCIH* level = Movie(kTextHead, "place named depth 1 name \"n\";");
  // A variable name starting with a dollar sign is not bound: the name itself becomes the text,
  // the init text is dropped, and no variable appears in the level.
  EXPECT_EQ(S(H(level, "n"), "text"), "$hello");
  EXPECT_EQ(Member(level, "$hello"), nullptr);
  IvoxRender();
  EXPECT_EQ(host->stringTexts, std::vector<std::string>{"$hello"});
}

TEST_F(IvoxClip, ABoundFieldCreatesItsVariableAndFollowsIt) {
  IvoxCIH* level = Movie(kTextHead, "place bound depth 1 name \"b\";");
  IvoxCIH* b = H(level, "b");
  // Binding creates the missing variable from the field's init text. From then on a change on
  // either side has to show on the other.
  EXPECT_EQ(S(level, "caption"), "Pick one");
  Set(b, "text", IvoxString::Create("Chosen"));
  EXPECT_EQ(S(level, "caption"), "Chosen");
  EXPECT_EQ(Text(b)->m_uFlags, 0x204u);
  Set(level, "caption", IvoxString::Create("Later"));
  EXPECT_EQ(S(b, "text"), "Later");
  EXPECT_EQ(S(b, "length"), "5");
  IvoxRender();
  EXPECT_EQ(host->stringTexts, std::vector<std::string>{"Later"});
  host->stringTexts.clear();
  IvoxRender();  // nothing changed: no new string
  EXPECT_TRUE(host->stringTexts.empty());
  Set(b, "variable", IvoxString::Create("other"));
  // The newly bound variable starts from the init text, not from "Later", which the field showed
  // just before.
  EXPECT_EQ(S(level, "other"), "Pick one");
  EXPECT_TRUE(Get(H(Movie(kTextHead, "place empty depth 1 name \"e\";"), "e"), "variable")->isUndefined());
}

TEST_F(IvoxClip, ScrollIsClampedToTheHostsLimit) {
  IvoxCIH* level = Movie(kTextHead, "place lines depth 1 name \"l\";");
  IvoxCIH* l = H(level, "l");
  // The limit needs a render first, because it comes from the host once the string exists. Five
  // lines of height 10 in a box 30 high show three at a time, so the top line can be 1 to 3.
  IvoxRender();
  EXPECT_EQ(S(l, "maxscroll"), "3");
  EXPECT_EQ(S(l, "multiline"), "true");
  struct Row {
    int in, out;
  } rows[] = {{0, 1}, {2, 2}, {99, 3}, {-4, 1}};
  for (const Row& r : rows) {
    Set(l, "scroll", IvoxInteger::Create(r.in));
    EXPECT_EQ(S(l, "scroll"), std::to_string(r.out)) << r.in;
  }
}

TEST_F(IvoxClip, CentreAutoSizeMovesTheFieldByHalfTheGrowth) {
  IvoxCIH* level = Movie(kTextHead, "place wide depth 1 name \"w\" at 100 0;");
  IvoxCIH* w = H(level, "w");
  Set(w, "autoSize", IvoxString::Create("center"));
  Set(w, "text", IvoxString::Create("ab"));
  EXPECT_FLOAT_EQ(F(w, "_width"), 18);  // two characters at half of 18
  const float x = w->m_matrix.tx;
  // The text is 2 * 9 = 18 wide, so the field shrinks by 382 and its left edge moves right by 191,
  // to 291. Growing to 54 then moves it back by 18, to 273. The centre stays at 300 in both cases.
  EXPECT_FLOAT_EQ(x, 100 + (400 - 18) * 0.5f);
  Set(w, "text", IvoxString::Create("abcdef"));
  EXPECT_FLOAT_EQ(F(w, "_width"), 54);
  EXPECT_FLOAT_EQ(w->m_matrix.tx, x - 18);
  // Moves made by auto-sizing do not mark the field as placed by script.
  EXPECT_EQ(w->m_iScriptPlaced, 0);
  EXPECT_FLOAT_EQ(F(w, "textWidth"), 54);
}

TEST_F(IvoxClip, AutoSizeWordsAndAnUnknownWord) {
  IvoxCIH* level = Movie(kTextHead, "place wide depth 1 name \"w\";");
  IvoxCIH* w = H(level, "w");
  IvoxRender();
  struct Row {
    const char* word;
    const char* reads;
    u32 flag;
  } rows[] = {{"center", "center", 0x8}, {"middle", "center", 0x10}, {"true", "left", 0x10},
              {"none", "none", 0x10},    {"right", "right", 0x8},    {"false", "none", 0x10}};
  for (const Row& r : rows) {
    // Starting every row from the same value keeps bits of the former row out of the result. The
    // expected flags lack bit 0x1, so the write must clear it.
    Text(w)->m_uFlags = 1;
    // The rows share one field, so their order matters: "middle" reads "center", the value left by
    // the row before, but raises 0x10 where "center" raises 0x8. "true" and "false" stand for
    // "left" and "none".
    Set(w, "autoSize", IvoxString::Create(r.word));
    EXPECT_EQ(S(w, "autoSize"), r.reads) << r.word;
    EXPECT_EQ(Text(w)->m_uFlags, r.flag | 0x4u) << r.word;
  }
}

TEST_F(IvoxClip, AnEmptyTextNeverAllocates) {
  IvoxCIH* level = Movie(kTextHead, "place empty depth 1 name \"e\";");
  // Drops the calls made while the movie was shown, so the counts below cover these renders alone.
  host->ClearJournal();
  IvoxRender();
  IvoxRender();
  EXPECT_TRUE(host->Calls("AllocateString").empty());
  EXPECT_TRUE(host->Calls("DrawString").empty());
  Set(H(level, "e"), "text", IvoxString::Create("now"));
  IvoxRender();
  EXPECT_EQ(host->Calls("AllocateString").size(), 1u);
  EXPECT_EQ(host->Calls("DrawString").size(), 1u);
}

TEST_F(IvoxClip, TextSettingsReachTheHostWithTheirFlags) {
  IvoxCIH* level = Movie(kTextHead, "place wide depth 1 name \"w\";");
  IvoxCIH* w = H(level, "w");
  // This first render gives the field a host string, so the next one has to replace it: the old
  // string is passed along in pCurrString and one DeallocateString is expected.
  IvoxRender();
  Set(w, "background", IvoxBoolean::Create(true));
  Set(w, "backgroundColor", IvoxInteger::Create(0x123456));
  Set(w, "border", IvoxBoolean::Create(true));
  Set(w, "borderColor", IvoxInteger::Create(0x00FF00));
  Set(w, "textColor", IvoxInteger::Create(0xFF0000));
  Set(w, "maxChars", IvoxInteger::Create(3));
  // The writes gather their bits here until the next render, which hands the same 0x5E0 to the
  // host as eFlags.
  EXPECT_EQ(Text(w)->m_uFlags, 0x5E0u);
  host->strings.clear();
  IvoxRender();
  ASSERT_EQ(host->strings.size(), 1u);
  const IvoxAllocateStringParameters& p = host->strings[0];
  // Scripts give colours without alpha; the host receives them with the top byte set to 0xFF,
  // while reading the property back below still gives the plain 0x123456.
  EXPECT_EQ(p.nBackColor, 0xFF123456u);
  EXPECT_EQ(p.nBorderColor, 0xFF00FF00u);
  EXPECT_EQ(p.nColour, 0xFFFF0000u);
  EXPECT_EQ(p.bBackground, 1);
  EXPECT_EQ(p.eFlags, 0x5E0u);
  EXPECT_NE(p.pCurrString, nullptr);
  EXPECT_EQ(host->Calls("DeallocateString").size(), 1u);
  EXPECT_EQ(S(w, "backgroundColor"), std::to_string(0x123456));
  EXPECT_EQ(S(w, "type"), "dynamic");
  EXPECT_TRUE(Get(w, "maxChars")->isUndefined());
}

TEST_F(IvoxClip, TextFormatOfAFieldWithoutAFontHasAnEmptyFontName) {
  host->prints.clear();
  Movie(kTextHead, "place fontless depth 1 name \"f\"; place wide depth 2 name \"w\";","var a = f.getTextFormat(); trace(a.font); trace(a.size);\n"
                "var b = w.getNewTextFormat(); trace(b.font); trace(b.size); trace(w.getTextFormat(1));");
  // The field without a font still reports its height of 10 as the size. Calling getTextFormat
  // with an argument gives undefined, hence the last empty line.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"", "10", "Body", "18", ""}));
}

TEST_F(IvoxClip, TextFormatsGoBetweenFieldsAndTheTextFormatClass) {
  host->prints.clear();
  IvoxCIH* level = Movie(std::string(kTextHead) + "font title \"Title\"\n", "place wide depth 1 name \"w\";",
                         "var a = w.getTextFormat(); a.bold = true; trace(a.bold); trace(a.align); trace(a.color);\n"
                         "w.setTextFormat({font: \"Title\", size: 30});\n"
                         "trace(w.getTextFormat().size);\n"
                         "w.setTextFormat(new TextFormat(\"Title\", 24, 267461445, 0, 0, 0, \"center\"));\n"
                         "var b = w.getTextFormat(); trace(b.font); trace(b.size); trace(b.color); trace(b.align);\n"
                         "var c = new TextFormat(); c.color = 16777215; w.setTextFormat(c); trace(w.getTextFormat().color);");
  IvoxCharacterTextInst* t = Text(H(level, "w"));
  ASSERT_TRUE(t);
  // A plain object is no format; the class's fields are copied whole.
  EXPECT_EQ(Traces(), (std::vector<std::string>{"", "left", "0", "18", "Body", "24", std::to_string(0xF12345),
                                                "center", std::to_string(0xFFFFFF)}));
  ASSERT_TRUE(t->m_pTextFormat);
  // The last format set nothing but a colour, so its empty font name replaces the stored one,
  // while the field keeps the alignment and height of 24 from the format before.
  EXPECT_EQ(t->m_pTextFormat->font, "");
  EXPECT_EQ(t->m_eAlignment, IvoxStringAlignment_Center);
  EXPECT_EQ(t->m_fFontHeight, 24.0f);
}

}  // namespace
