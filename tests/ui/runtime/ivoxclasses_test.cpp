// The native script classes: dates on the host's clock, key queries and
// listener sets, variables through the host, sounds, tints, the XML
// wrappers over a test implementation, and the array's ownership of its
// elements. The plain member rows are conformance cases (conformance/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "support/ivoxxmltest.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxDate.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxMiscObjects.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxObjects.h"
#include "vmvc/vmvc.h"

namespace {

// Gives every case a running runtime and two ways into a native class: Scene and Script compile a
// movie, show it on level 0 and return its trace lines, while Call invokes one member directly
// without a movie.
class IvoxClasses : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    host->nextHandle = 0x100;
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    // The pointer outlives the test body that set it, so it is reset here; otherwise the next test
    // would start with an implementation that no longer exists.
    gpIvoxXmlImpl = nullptr;
  }
  static std::string Assembly(const std::string& source) {
    std::string assembly, error;
    EXPECT_TRUE(vmvc::CompileScript(source, &assembly, &error)) << error;
    return assembly;
  }
  // Shows a scene on level 0 (its first frame runs) and answers the trace
  // lines.
  std::vector<std::string> Scene(const std::string& scene) {
    vmvc::Image img;
    std::string error;
    EXPECT_TRUE(vmvc::Compile("movie \"s\"\n" + scene, &img, &error)) << error;
    host->AddMovie("s", img.movie, img.constants);
    host->prints.clear();
    IvoxLoadAnimation("s", "_level0");
    IvoxUpdate(0);
    return Traces();
  }
  std::vector<std::string> Script(const std::string& source) {
    return Scene("frame { actions {\n" + Assembly(source) + "\n} }\n");
  }
  std::vector<std::string> Traces() {
    std::vector<std::string> lines;
    // Keeps lines with the 11 character prefix and cuts off both it and the closing newline. For
    // "IvoxTrace: hi" plus newline, 14 characters, it takes 14 - 12 = 2 from position 11, which is
    // hi.
    for (const std::string& p : host->prints)
      if (p.rfind("IvoxTrace: ", 0) == 0) lines.push_back(p.substr(11, p.size() - 12));
    host->prints.clear();
    return lines;
  }
  // Calls a member of self with the arguments (argument 0 first) and
  // answers the result's text ("undefined" for the undefined value).
  static std::string Call(IvoxValue* self, const char* member, const std::vector<IvoxValue*>& args = {}) {
    IvoxActionInterpreter& in = gIvoxActionInterpreter;
    KivStringC name(member);
    IvoxValue* fn = self->objectMemberLookup(self, &name);
    EXPECT_TRUE(fn && fn->isKind(IvoxVFT_NativeFunction)) << member;
    // Pushed from last to first, which leaves argument 0 on top of the stack when the member is
    // called.
    for (auto it = args.rbegin(); it != args.rend(); ++it) in.push(*it);
    in.callFunction(self, fn, int(args.size()));
    IvoxValue* r = in.top();
    std::string text = "undefined";
    if (r->isDefined()) {
      KivStringC t;
      r->toString(t);
      text = t.c_str();
    }
    // The result leaves the stack after its text has been copied, as the pop may drop the last
    // reference to it.
    in.pop();
    return text;
  }
};

// ---------------------------------------------------------------------------
// Date
// ---------------------------------------------------------------------------
TEST_F(IvoxClasses, DoomsdayWeekdaysDownTo1550) {
  // Months count from 0 and weekdays from 0 for Sunday, so {2004, 6, 4, 0} says that 4 July 2004
  // is a Sunday. The table mixes leap days, century years and year ends.
  struct Row {
    int y, m, d, day;
  };
  const Row rows[] = {{2004, 6, 4, 0},  {2000, 1, 29, 2}, {1999, 11, 31, 5}, {1550, 0, 1, 0},
                      {2006, 6, 4, 2},  {1900, 0, 1, 1},  {2100, 11, 31, 5}, {1776, 6, 4, 4},
                      {2024, 1, 29, 4}, {1600, 2, 1, 3}};
  for (const Row& r : rows) EXPECT_EQ(IvoxDate::getDayOfWeek(r.y, r.m, r.d), r.day) << r.y << "-" << r.m << "-" << r.d;
  EXPECT_EQ(IvoxDate::getDayOfWeek(2004, -5, 4), -1);  // a month with no doomsday
  EXPECT_EQ(IvoxDate::dateGetNumDaysInMonth(1, 1900), 28);
  EXPECT_EQ(IvoxDate::dateGetNumDaysInMonth(1, 2000), 29);
  EXPECT_EQ(IvoxDate::dateGetNumDaysInMonth(14, 2000), 31);
}

// The clock hook is a plain function without a context argument, so the times it reports sit in
// globals that the test sets before running a script.
IvoxSysClock g_local, g_utc;
void SplitClock(IvoxSysClock* c, bool local) { *c = local ? g_local : g_utc; }
void SilentClock(IvoxSysClock*, bool) {}

TEST_F(IvoxClasses, OffsetsCarriesAndTextsOnTheHostClock) {
  gIvoxFuncs.pfnGetRealTimeClock = SplitClock;
  // One script per pair of clocks. The date object works out its time zone from the difference of
  // the two, so a row sets the zone by what it puts into them.
  struct Row {
    // In the first row local 23:30 against 21:30 UTC gives 120 minutes; the second has 00:30 on
    // the 6th against 22:30 on the 5th and must give 120 too, although the dates differ. The sixth
    // has UTC five hours ahead: the text says GMT-0500 while getTimezoneOffset answers 300,
    // without a sign.
    IvoxSysClock local, utc;
    const char* script;
    // A change of hours carries through the calendar. In the third row 01:00 on 1 March 2004 minus
    // two hours is 23:00 on 29 February, printed as month 1; in the fourth 23:00 UTC on 31
    // December is 01:00 on 1 January, printed as 2005/0/1.
    std::vector<std::string> expected;
  };
  // Second, Minute, Hour, Day, Date, Month, Year, Hundredths.
  const Row rows[] = {
      {{0, 30, 23, 0, 5, 3, 2004, 0}, {0, 30, 21, 0, 5, 3, 2004, 0},
       "var d = new Date(); trace(d.getTimezoneOffset());", {"120"}},
      {{0, 30, 0, 0, 6, 3, 2004, 0}, {0, 30, 22, 0, 5, 3, 2004, 0},
       "var d = new Date(); trace(d.getTimezoneOffset()); trace(d.getUTCDate());", {"120", "5"}},
      {{0, 0, 10, 0, 1, 2, 2004, 0}, {0, 0, 8, 0, 1, 2, 2004, 0},
       "var d = new Date(); trace(d.setHours(1));"
       "trace(d.getUTCFullYear() + '/' + d.getUTCMonth() + '/' + d.getUTCDate() + ' ' + d.getUTCHours());",
       {"0", "2004/1/29 23"}},
      {{0, 0, 12, 0, 31, 11, 2004, 0}, {0, 0, 10, 0, 31, 11, 2004, 0},
       "var d = new Date(); d.setUTCHours(23);"
       "trace(d.getFullYear() + '/' + d.getMonth() + '/' + d.getDate() + ' ' + d.getHours());",
       {"2005/0/1 1"}},
      {{3, 5, 9, 0, 4, 6, 2006, 0}, {3, 5, 7, 0, 4, 6, 2006, 0},
       "var d = new Date(); trace(d); trace(d.getDay() + ' ' + d.getYear()); d.setYear(104); trace(d.getFullYear());"
       "d.setMonth(14); trace(d.toString()); d.setMonth(-5); trace(d.toString());"
       "trace(typeof d.setDate()); trace(d.getTime()); trace(typeof d.UTC());",
       {"Tue Jly 4 09:05:03 GMT+0200 2006", "2 106", "104", "Mon 4 09:05:03 GMT+0200 104",
        "4 09:05:03 GMT+0200 104", "undefined", "0", "undefined"}},
      {{3, 5, 9, 0, 4, 6, 2006, 0}, {3, 5, 14, 0, 4, 6, 2006, 0},
       "var d = new Date(); trace(d.toString()); trace(d.getTimezoneOffset());",
       {"Tue Jly 4 09:05:03 GMT-0500 2006", "300"}},
      {{0, 0, 12, 0, 15, 5, 2004, 0}, {0, 0, 12, 0, 15, 5, 2004, 0},
       "var d = new Date(2003, -1, 20, 23); trace(d.getFullYear() + '/' + d.getMonth() + '/' + d.getDate());"
       "var e = new Date(2004, 1, 29, 0, 30, 0, 5); trace(e.getMilliseconds()); trace(typeof d.getdate);",
       {"2003/5/20", "5", "undefined"}},
  };
  for (const Row& r : rows) {
    g_local = r.local;
    g_utc = r.utc;
    EXPECT_EQ(Script(r.script), r.expected) << r.script;
    // Each row gets a new host and runtime, so no script variable or time offset carries over. The
    // clock function is set again once SetUp has run.
    host.reset();
    SetUp();
    gIvoxFuncs.pfnGetRealTimeClock = SplitClock;
  }
}

TEST_F(IvoxClasses, AClockTheHostLeavesUnfilledReadsAsZeros) {
  // Zeros in the answer mean that the clock structure is cleared before the host is called;
  // without that the script would read leftover memory.
  gIvoxFuncs.pfnGetRealTimeClock = SilentClock;
  EXPECT_EQ(Script("var d = new Date(); trace(d.getFullYear() + ' ' + d.getTimezoneOffset() + ' ' + d.getHours());"),
            std::vector<std::string>{"0 0 0"});
}

// ---------------------------------------------------------------------------
// Math, Key and Mouse
// ---------------------------------------------------------------------------
TEST_F(IvoxClasses, RandomLiesInZeroToOneAndItsTopOutputsGiveOne) {
  EXPECT_EQ(IvoxMathMethods::RandomOf(0), 0.0f);
  EXPECT_EQ(IvoxMathMethods::RandomOf(0xFFFFFFFFu), 1.0f);
  // Floats just below 2^32 are 256 apart, so 4294967168, which is 2^32 - 128, is a tie that rounds
  // up to 2^32 and gives 1.0. One less rounds down to 2^32 - 256 and stays below 1.
  EXPECT_EQ(IvoxMathMethods::RandomOf(4294967168u), 1.0f);
  EXPECT_LT(IvoxMathMethods::RandomOf(4294967167u), 1.0f);
  for (int i = 0; i < 200; ++i) {
    const float f = std::stof(Call(gpGlobalMathObject, "random"));
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
  }
}

// Builds an input word as the queue packs it: bit 0 set, controller from bit 2, code from bit 17,
// and the state bits left at 0.
u32 Input(int controller, int code) { return 1u | u32(controller) << 2 | u32(code) << 17; }

TEST_F(IvoxClasses, KeyQueriesReadTheInputThatRuns) {
  struct Row {
    // Scripts see the controller number less 2: raw 2 reads as 0, 3 as 1 and 0 as -2. The code of
    // 'a' is 65, its capital, while the ascii query keeps 97. Code 1 from controller 0 gives 37
    // and 1, but from controller 2 both queries answer 37.
    u32 word;
    const char *code, *ascii, *controller;
  };
  const Row rows[] = {
      {Input(0, 'a'), "65", "97", "-2"},  {Input(0, 1), "37", "1", "-2"},   {Input(2, 1), "37", "37", "0"},
      {Input(3, 302), "302", "302", "1"}, {Input(1, 0), "-1", "-1", "-1"},  {Input(0, 7), "-1", "7", "-2"},
      {Input(0, 'Z'), "90", "90", "-2"},  {Input(4, 19), "27", "27", "2"},  {0, "-1", "0", "-2"},
  };
  for (const Row& r : rows) {
    gIvoxActionInterpreter.m_uCurrentInput = r.word;
    EXPECT_EQ(Call(gpGlobalKeyObject, "getCode"), r.code) << std::hex << r.word;
    EXPECT_EQ(Call(gpGlobalKeyObject, "getAscii"), r.ascii) << std::hex << r.word;
    EXPECT_EQ(Call(gpGlobalKeyObject, "getController"), r.controller) << std::hex << r.word;
  }
  gIvoxActionInterpreter.m_uCurrentInput = Input(3, 502);
  IvoxAnalogStickInfo right{0.25f, -0.5f, 3, IvoxInputType(502)};
  gpPool->addAnalogInput(right);
  KivStringC name("getAnalogStickInfo");
  IvoxValue* fn = gpGlobalKeyObject->objectMemberLookup(gpGlobalKeyObject, &name);
  // The routine is called directly because Call would turn its result into text, and the members
  // of the returned object are needed here.
  IvoxValue* info = static_cast<IvoxNativeFunction*>(fn)->m_pRoutine(gpGlobalKeyObject, 0);
  IvoxNativeHash* h = info->getNativeHashVirtual();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Lookup(KivStringC("controller"))->toInteger(), 1);
  ASSERT_NE(h->Lookup(KivStringC("fXAxisValue")), nullptr);
  EXPECT_EQ(h->Lookup(KivStringC("fYAxisValue"))->toFloat(), gpPool->Stick(1).fYAxisValue);
  gIvoxActionInterpreter.m_uCurrentInput = 0;
}

TEST_F(IvoxClasses, ListenerSetsKeepOneEntryAndRefuseTheSixtyFifth) {
  for (IvoxValue* owner : {static_cast<IvoxValue*>(gpGlobalKeyObject), static_cast<IvoxValue*>(gpGlobalMouseObject)}) {
    auto& set = owner == gpGlobalKeyObject ? gpPool->m_keyListeners : gpPool->m_mouseListeners;
    std::vector<IvoxObject*> objects;
    // One object more than the set can hold. The test's own reference keeps them alive, so a count
    // of 2 further down means that the set holds exactly one, even after the same object was added
    // twice.
    for (int i = 0; i < 65; ++i) {
      objects.push_back(new IvoxObject());
      objects.back()->AddRef();
    }
    EXPECT_EQ(Call(owner, "addListener", {objects[0]}), "undefined");
    Call(owner, "addListener", {objects[0]});
    EXPECT_EQ(set.count, 1);
    EXPECT_EQ(objects[0]->getRefCount(), 2u);
    EXPECT_EQ(Call(owner, "removeListener", {objects[1]}), "false");
    EXPECT_EQ(Call(owner, "addListener", {objects[1], objects[2]}), "undefined");  // two arguments: nothing
    EXPECT_EQ(set.count, 1);
    // With objects[0] already in, objects 1 to 63 fill the set to 64 and objects[64] is refused.
    for (int i = 1; i < 65; ++i) Call(owner, "addListener", {objects[size_t(i)]});
    EXPECT_EQ(set.count, 64);
    EXPECT_FALSE(set.Contains(objects[64]));
    EXPECT_EQ(Call(owner, "removeListener", {objects[0]}), "true");
    EXPECT_EQ(objects[0]->getRefCount(), 1u);
    set.Clear();
    for (IvoxObject* o : objects) o->Release();
  }
}

// ---------------------------------------------------------------------------
// LoadVars
// ---------------------------------------------------------------------------
TEST_F(IvoxClasses, LoadVarsSendsAndLoadsThroughTheHost) {
  host->loadVariables["vars.txt"] = "p=1&q=two";
  host->loadVariablesNullGivesText = true;
  host->loadVariablesNullText = "r=5";
  const auto lines = Script(R"(
    var lv = new LoadVars();
    lv.a = 1;
    lv.b = "x y&z";
    trace(lv.toString());
    trace(lv.send("http://u", "_self"));
    trace(lv.load("vars.txt", 2));
    trace(lv.loaded + " " + lv.a);
    trace(lv.load("vars.txt"));
    trace(lv.loaded + " " + lv.p + " " + lv.q + " " + typeof lv.a);
    var target = new Object();
    trace(lv.sendAndLoad("http://v", target));
    trace(typeof lv.p + " " + target.r + " " + lv.loaded);
    trace(lv.sendAndLoad("http://w"));
    trace(lv.getBytesTotal());
    trace(lv.send());
  )");
  // A load replaces the variables instead of adding to them, so a is undefined once p and q
  // arrive. The two-argument load answers false and changes nothing. After sendAndLoad the
  // sender's own variables are gone as well, which is why the third request goes out with empty
  // text.
  const std::vector<std::string> expected = {"a=1&b=x y&z", "true", "false", "false 1", "true", "true 1 two undefined",
                                             "true", "undefined 5 true", "true", "0", "false"};
  EXPECT_EQ(lines, expected);
  // The last number is 1 for sendAndLoad and 0 for a plain send. Calling send() without an address
  // makes no request and answers false.
  EXPECT_EQ(host->Calls("SendVariables"),
            (std::vector<std::string>{R"(SendVariables "http://u" "_self" "" "a=1&b=x y&z" 0)",
                                      R"(SendVariables "http://v" "" "" "q=two&p=1" 1)",
                                      R"(SendVariables "http://w" "" "" "" 1)"}));
  EXPECT_EQ(host->Calls("GetBytesTotal"), std::vector<std::string>{"GetBytesTotal null 3"});
}

TEST_F(IvoxClasses, LoadVarsSendsNothingWhenTheHostLeavesSendingOut) {
  gIvoxFuncs.pfnSendVariables = nullptr;
  EXPECT_EQ(Script("var lv = new LoadVars(); lv.a = 1; trace(lv.send('x'));"), std::vector<std::string>{"true"});
}

// ---------------------------------------------------------------------------
// Sound and Color
// ---------------------------------------------------------------------------
TEST_F(IvoxClasses, SoundsAttachByExportNameInAnyCaseAndStartThroughTheHost) {
  const auto lines = Scene("sound beep\nshape box rect 0 0 10 10 fill #FFFFFF\nexport beep \"BeepSound\"\n"
                           "export box \"Box\"\nframe { actions {\n" +
                           Assembly(R"(
    var s = new Sound();
    s.start();
    s.attachSound("beepsound");
    s.start(0, 3);
    s.stop();
    var t = new Sound();
    t.attachSound("Box");
    t.start();
    s.attachSound("nothing");
    s.start();
    trace(s);
  )") + "\n} }\n");
  EXPECT_EQ(lines, std::vector<std::string>{"[sound]"});
  const auto starts = host->Calls("StartSound");
  // Four starts, two sounds: the first start has nothing attached, and t holds a shape, not a
  // sound. Attaching an unknown name leaves beep in place, so the final start repeats the earlier
  // request.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], starts[1]);
  EXPECT_NE(starts[0].find(" \"BeepSound\""), std::string::npos) << starts[0];
}

TEST_F(IvoxClasses, ColorTintsASpriteThatLaterFramesLeaveAlone) {
  const auto lines = Scene("sprite s { frame { } }\nframe { place s depth 1 name \"clip\"; place s depth 2 name \"other\"; "
                           "place s depth 3 name \"third\"; "
                           "actions {\n" +
                           Assembly(R"(
    var c = new Color(clip);
    c.setRGB(16744448);
    trace(c.getRGB());
    var tr = c.getTransform();
    trace(tr.ra + " " + tr.ga + " " + tr.ba + " " + tr.aa + " " + tr.rb + " " + tr.gb + " " + tr.bb + " " + tr.ab);
    c.setRGB(255);
    tr = c.getTransform();
    trace(tr.rb + " " + tr.gb + " " + tr.bb + " " + tr.aa);
    trace(typeof c.getTransform(1));
    var o = new Color(other);
    trace(o.getRGB());
    o.setTransform({aa: 50});
    tr = o.getTransform();
    trace(tr.ra + " " + tr.aa + " " + tr.ab);
    var none = new Color();
    trace(typeof none.getRGB());
    trace(typeof none.SETRGB);
    stop();
  )") + "\n} }\nframe { move depth 1 color 0.5 0.5 0.5 1; move depth 2 color 0.5 0.5 0.5 1; move depth 3 color 0.5 0.5 0.5 1 }\n");
  // 16744448 is 0xFF8000: the offsets become 255, 128 and 0 and the colour factors 0, while alpha
  // stays at 100. setTransform({aa: 50}) changes the one part it names. SETRGB is found because
  // member names ignore case.
  const std::vector<std::string> expected = {"16744448", "0 0 0 100 255 128 0 0", "0 0 255 100", "undefined",
                                             "0", "100 50 0", "undefined", "function"};
  EXPECT_EQ(lines, expected);
  // A jump to the frame that recolours the clips: the tinted one keeps its
  // colour, an untouched one takes the frame's.
  IvoxCIH* level = static_cast<IvoxCIH*>(gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), "_level0"));
  IvoxCIH* clip = static_cast<IvoxCIH*>(gIvoxActionInterpreter.getVariable(level, "clip"));
  IvoxCIH* third = static_cast<IvoxCIH*>(gIvoxActionInterpreter.getVariable(level, "third"));
  // Frames count from 0, so this is the second one, where the movie gives the clips a factor of
  // 0.5. The clip named clip keeps its factor of 0 from setRGB; third, which no script touched,
  // takes 0.5.
  level->jumpToFrame(1);
  EXPECT_EQ(clip->m_cxform.scale[1], 0.0f);
  EXPECT_EQ(clip->m_cxform.translate[3], 1.0f);
  EXPECT_NEAR(third->m_cxform.scale[1], 0.5f, 0.01f);
}

// ---------------------------------------------------------------------------
// XML over a test implementation
// ---------------------------------------------------------------------------
TEST_F(IvoxClasses, XmlWrappersReadAndChangeAnInstalledImplementation) {
  TestXmlImpl impl;
  gpIvoxXmlImpl = &impl;
  const auto lines = Script(R"(
    var x = new XML("<a k='v' n='2'><b/>hi</a>");
    var a = x.firstChild;
    trace(a.nodeName + " " + a.nodeType + " " + a.attributes.k + a.attributes.n);
    a.attributes.k = "w";
    trace(a.attributes.k);
    trace(a.childNodes.length + " " + a.lastChild.nodeValue + " " + a.lastChild.nodeName);
    trace(a.firstChild == a.firstChild);
    trace(x.hasChildNodes() + " " + a.hasChildNodes());
    a.nodeName = "c";
    a.other = 1;
    trace(a.toString() + " " + typeof a.other);
    trace(a.firstChild.nextSibling.previousSibling.parentNode.nodeName);
    trace(x.contentType + " " + x.status + " " + x.loaded + " " + x.ignoreWhite + " " + x.getBytesLoaded());
    x.parseXml("<z/>");
    trace(x.firstChild.nodeName);
    x.load("http://doc");
    trace(x.loaded + " " + typeof x.toString());
    var kept = x.firstChild;
    x = undefined;
  )");
  // The false in fourth place shows that reading firstChild twice gives two wrappers, not one
  // shared object. Writes to nodeName and to attributes reach the node, but an unknown member such
  // as other is not stored.
  const std::vector<std::string> expected = {"a 1 v2", "w", "2 hi null", "false", "false true",
                                             "<c k=\"w\" n=\"2\"><b/>hi</c> undefined", "c",
                                             "text/xml 0 false true 20", "z", "true undefined"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(impl.documents, 1);
  EXPECT_GT(TestXmlNode::sLive, 0);  // a wrapper still holds the document
  // impl is a local and is destroyed before TearDown, so the host is dropped while it still
  // exists; that releases the wrapper in kept and with it the document nodes.
  host.reset();
  EXPECT_EQ(TestXmlNode::sLive, 0);
}

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------
TEST_F(IvoxClasses, ElementsAreReleasedOnceWhicheverWayTheArrayDies) {
  // Dropped references can wait in a release list, so it is emptied before a count is read.
  auto flush = [] { gpValuesToRelease->ReleaseValues(); };
  IvoxObject* o = new IvoxObject();
  o->AddRef();
  o->setGCRoot(1);
  IvoxString* s = IvoxString::Create("kept");
  s->AddRef();
  for (bool collector : {false, true}) {
    auto* a = new IvoxArray();
    a->AddRef();
    a->set(0, o);
    a->set(1, s);
    a->set(3, s);  // a hole at 2
    a->set(0, o);  // storing the element already there
    flush();
    // One reference is the test's and one is slot 0, so storing o there again added none. For s it
    // is the test's plus slots 1 and 3.
    EXPECT_EQ(o->getRefCount(), 2u);
    EXPECT_EQ(s->getRefCount(), 3u);
    if (collector) {
      IvoxGC::GarbageCollection(false);  // nothing roots the array
      EXPECT_EQ(s->getRefCount(), 1u);
      o->setRefCount(1);  // the dead array's count on a live collectable value is the collector's to drop
    } else {
      a->Release();
      flush();
      EXPECT_EQ(o->getRefCount(), 1u);
      EXPECT_EQ(s->getRefCount(), 1u);
    }
  }
  o->setGCRoot(0);
  o->Release();
  s->Release();
}

TEST_F(IvoxClasses, ComparatorsThatChangeTheArrayOrAnswerAnythingCannotCorruptIt) {
  const auto lines = Script(R"(
    var a = [5, 3, 8, 1, 9, 2];
    a.sort(function (x, y) { a.splice(0, 3); a.push("new"); a.sort(); return x - y; });
    trace(a);
    var n = 0;
    var b = [4, 1, 3, 2, 5, 0, 7, 6];
    b.sort(function (x, y) { n = n + 1; return (n % 3) - 1; });
    trace(b.length);
    var c = [2, 1];
    c.sort("not a function");
    trace(c);
    var d = [2, 1, 3];
    d.sort(d.push);
    trace(d.length);
    var big = [];
    big[2000000] = 1;
    trace(big.length);
  )");
  // The first array comes out as its original six elements in order: what the comparator spliced,
  // pushed and sorted meanwhile is discarded. A comparator with contradictory answers leaves the
  // order open, so the length is checked. A sort argument that is no function leaves 2,1, and
  // index 2000000 is refused with the length still 0.
  const std::vector<std::string> expected = {"1,2,3,5,8,9", "8", "2,1", "3", "0"};
  EXPECT_EQ(lines, expected);
}

TEST_F(IvoxClasses, WhatAComparatorKeepsOutlivesItsComparison) {
  // Each comparison's temporaries go when it ends; what the comparator stored
  // (numbers, texts, objects, its own results) stays readable.
  const auto lines = Script(R"(
    var kept = [];
    var last = {};
    var a = [7, 3, 9, 1, 8, 2, 6, 4, 5, 0];
    a.sort(function (x, y) {
      var d = x - y;
      kept.push(d, "t" + x);
      last = {diff: d, pair: [x, y]};
      return d;
    });
    trace(a);
    trace(kept.length > 0);
    trace(kept[0] + kept[1]);
    trace(last.pair[0] - last.pair[1] == last.diff);
    var objs = [{k: 2}, {k: 1}, {k: 3}];
    objs.sort(function (p, q) { return {valueOf: 0, n: p.k - q.k}.n; });
    trace(objs[0].k + "," + objs[1].k + "," + objs[2].k);
  )");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "0,1,2,3,4,5,6,7,8,9");
  EXPECT_EQ(lines[1], "true");
  EXPECT_EQ(lines[2], "-4t3");  // the first comparison: 3 against 7
  EXPECT_EQ(lines[3], "true");
  EXPECT_EQ(lines[4], "1,2,3");
}

TEST_F(IvoxClasses, MethodValuesAreSharedAndGoAtShutdown) {
  auto* a = new IvoxArray();
  auto* b = new IvoxArray();
  KivStringC push("push"), join("toString"), joinName("join");
  // Method values belong to the class, not the instance, so two arrays answer the same one;
  // toString and join are two names for one value.
  EXPECT_EQ(a->objectMemberLookup(a, &push), b->objectMemberLookup(b, &push));
  EXPECT_EQ(a->objectMemberLookup(a, &join), a->objectMemberLookup(a, &joinName));
  KivStringC rc("registerClass");
  IvoxValue* arrayCtor = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), "Array");
  EXPECT_EQ(arrayCtor->objectMemberLookup(arrayCtor, &rc), gpObjRegistrationFunc);
  EXPECT_EQ(a->objectMemberLookup(nullptr, &push)->isUndefined(), true);  // no self: no table hit
  // The host's checks at teardown find every method value given back.
}

TEST_F(IvoxClasses, TheCleanupOfEveryClassTakesTheClipMethodsToo) {
  Script("var x = 1;");
  IvoxCIH* root = _IvoxGetAnimationAtLevel(0);
  ASSERT_NE(root, nullptr);
  KivStringC stop("gotoAndStop"), upper("toUpperCase");
  IvoxValue* clipMethod = root->objectMemberLookup(root, &stop);
  ASSERT_TRUE(clipMethod && clipMethod->isKind(IvoxVFT_NativeFunction));
  IvoxString* s = IvoxString::Create("a");
  s->AddRef();
  IvoxValue* stringMethod = s->objectMemberLookup(s, &upper);
  ASSERT_TRUE(stringMethod && stringMethod->isKind(IvoxVFT_NativeFunction));
  // References of the test's own, so both values can still be read after the cleanup has let go of
  // them.
  clipMethod->AddRef();
  stringMethod->AddRef();
  EXPECT_EQ(clipMethod->getGCRoot(), 1);
  IvoxCleanAllNativeFunctions();
  EXPECT_EQ(clipMethod->getGCRoot(), 0);
  // The one left is the test's: the cleanup has given back the runtime's own reference and taken
  // off the root mark.
  EXPECT_EQ(clipMethod->getRefCount(), 1u);
  EXPECT_EQ(stringMethod->getRefCount(), 1u);
  // A later lookup makes a new value.
  IvoxValue* again = root->objectMemberLookup(root, &stop);
  // clipMethod is still held, so its address can't be reused and a different pointer proves a new
  // value.
  EXPECT_NE(again, clipMethod);
  clipMethod->Release();
  stringMethod->Release();
  s->Release();
}

}  // namespace
