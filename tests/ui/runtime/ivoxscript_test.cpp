// Script programs on the stage: functions, calls, branches and the call
// opcodes, written in the movie compiler's assembly.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "build_paths.h"
#include "runtime_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"
#include "vmvc/vmvc.h"

namespace {

// Compiles script or assembly into a small movie, runs its first frame on level 0 and lets tests
// read variables from the level's clip. Run and Script both end in RunScene, which does the
// loading.
class IvoxScript : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    host->nextHandle = 0x100;
  }
  // Runs the actions as the first frame of a movie on level 0.
  IvoxCIH* Run(const std::string& actions) { return RunScene("frame { actions {\n" + actions + "\n} }\n"); }
  IvoxCIH* RunScene(const std::string& frames) {
    vmvc::Image img;
    std::string error;
    const std::string scene = "movie \"s\"\n" + frames;
    EXPECT_TRUE(vmvc::Compile(scene, &img, &error)) << error;
    host->AddMovie("s", img.movie, img.constants);
    IvoxLoadAnimation("s", "_level0");
    IvoxUpdate(0);
    return static_cast<IvoxCIH*>(gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), "_level0"));
  }
  // Compiles a script, runs it, and answers its trace lines.
  std::vector<std::string> Script(const std::string& source) {
    std::string assembly, error;
    EXPECT_TRUE(vmvc::CompileScript(source, &assembly, &error)) << error;
    host->prints.clear();
    Run(assembly);
    std::vector<std::string> lines;
    for (const std::string& p : host->prints)
      if (p.rfind("IvoxTrace: ", 0) == 0) lines.push_back(p.substr(11, p.size() - 12));
    return lines;
  }
  static std::string Var(IvoxValue* owner, const char* name) {
    IvoxNativeHash* t = owner ? owner->getNativeHashVirtual() : nullptr;
    IvoxValue* v = t ? t->Lookup(KivStringC(name)) : nullptr;
    if (!v) return "<none>";
    if (v->isUndefined()) return "undefined";
    KivStringC s;
    v->toString(s);
    return s.c_str();
  }
};

TEST_F(IvoxScript, ArgumentsBindToParametersAndExtraOnesAreDropped) {
  // CallFunction takes the function name from the top, then the argument count, then the arguments
  // from first to last, so they are pushed backwards. For r1 that gives a = 3 and b = 4, and the 9
  // is dropped. The name pushed first waits below for SetVariable.
  IvoxCIH* level = Run(R"(
  DefineFunction "add" "a" "b" {
    Push "a"; GetVariable; Push "b"; GetVariable; Add2; Return
  }
  Push "r1" 9 4 3 3 "add"; CallFunction; SetVariable
  Push "r2" 5 1 "add"; CallFunction; SetVariable
  Push "r3" "x" 1 "nothing"; CallFunction; SetVariable
  DefineFunction "none" { Push 7; Return }
  Push "r4" 1 2 3 3 "none"; CallFunction; SetVariable)");
  EXPECT_EQ(Var(level, "r1"), "7");
  EXPECT_EQ(Var(level, "r2"), "5");  // b reads as undefined
  EXPECT_EQ(Var(level, "r3"), "undefined");
  EXPECT_EQ(Var(level, "r4"), "7");
  // Both counts at zero show that dropped arguments left the stack and that the calls gave back
  // their frames.
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  EXPECT_EQ(gIvoxActionInterpreter.LocalFrameCount(), 0);
}

TEST_F(IvoxScript, ParametersTheClipServesSetTheClipOthersTheFrame) {
  // The arguments bind as _x = 40, speed = 7 and $v = 1. The px line reads _x after the call has
  // returned, so the move must have outlived the function's frame.
  IvoxCIH* level = Run(R"(
  DefineFunction "place" "_x" "speed" "$v" { Push "speed"; GetVariable; Return }
  Push "r" 1 7 40 3 "place"; CallFunction; SetVariable
  Push "px" "_x"; GetVariable; SetVariable)");
  EXPECT_EQ(Var(level, "r"), "7");
  EXPECT_EQ(Var(level, "px"), "40");      // the clip moved
  EXPECT_EQ(Var(level, "_x"), "<none>");  // no member of that name was made
  EXPECT_EQ(Var(level, "speed"), "<none>");
  EXPECT_EQ(gIvoxActionInterpreter.LocalFrameCount(), 0);
}

TEST_F(IvoxScript, CodeNamesFollowTheTextAtTheirAddress) {
  // A movie loaded over another's memory puts other names at the same
  // addresses; names a few bytes apart stay apart.
  char text[] = "x\0y\0speed";
  const KivStringC x = IvoxCodeName(text);
  const KivStringC y = IvoxCodeName(text + 2);
  EXPECT_STREQ(x.c_str(), "x");
  EXPECT_STREQ(y.c_str(), "y");
  EXPECT_EQ(IvoxCodeName(text).Hash(), KivStringC("X").Hash());
  // Same address, new text: a lookup that trusted the address alone would still answer "x".
  text[0] = 'z';
  EXPECT_STREQ(IvoxCodeName(text).c_str(), "z");
  EXPECT_STREQ(x.c_str(), "x");  // a copy taken before keeps its text
  EXPECT_STREQ(IvoxCodeName(text + 4).c_str(), "speed");
  EXPECT_STREQ(IvoxCodeName(nullptr).c_str(), "");
  IvoxClearCodeNames();
  EXPECT_STREQ(y.c_str(), "y");
}

TEST_F(IvoxScript, NestedFunctionsShareTheirDefinersFrame) {
  // inner has no parameter or variable x of its own; the 42 can come from nowhere but the frame of
  // the outer call that is still running.
  IvoxCIH* level = Run(R"(
  DefineFunction "outer" "x" {
    DefineFunction "inner" { Push "x"; GetVariable; Return }
    Push 0 "inner"; CallFunction; Return
  }
  Push "n" 42 1 "outer"; CallFunction; SetVariable)");
  EXPECT_EQ(Var(level, "n"), "42");
}

TEST_F(IvoxScript, EndlessRecursionYieldsUndefinedAtTheCheckedStacks) {
  // rec has no way to end, so the depth limits stop it. The refused call yields undefined, which
  // each waiting call returns in turn, and the script then goes on to set after.
  IvoxCIH* level = Run(R"(
  DefineFunction "rec" { Push 0 "rec"; CallFunction; Return }
  Push "r" 0 "rec"; CallFunction; SetVariable
  Push "after" 1; SetVariable)");
  EXPECT_EQ(Var(level, "r"), "undefined");
  EXPECT_EQ(Var(level, "after"), "1");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  EXPECT_EQ(gIvoxActionInterpreter.LocalFrameCount(), 0);
}

TEST_F(IvoxScript, BranchesTestTheIntegerValue) {
  // The loop adds 0 to 9, giving 45. After it, 0.5 and the text "true" both count as integer 0, so
  // those branches fall through and set half and text, while -1 is not 0 and jumps over minus. The
  // last branch targets the very next instruction.
  IvoxCIH* level = Run(R"(
  Push "i" 0; SetVariable; Push "s" 0; SetVariable
  top:
  Push "i"; GetVariable; Push 10; LessThan2; BranchIfFalse end
  Push "s"; Push "s"; GetVariable; Push "i"; GetVariable; Add2; SetVariable
  Push "i"; Push "i"; GetVariable; Increment; SetVariable
  BranchAlways top
  end:
  Push 0.5; BranchIfTrue a
  Push "half" 1; SetVariable
  a:
  Push "true"; BranchIfTrue b
  Push "text" 1; SetVariable
  b:
  Push -1; BranchIfTrue c
  Push "minus" 1; SetVariable
  c:
  BranchAlways d
  d:
  Push "zero" 1; SetVariable)");
  EXPECT_EQ(Var(level, "s"), "45");
  EXPECT_EQ(Var(level, "half"), "1");
  EXPECT_EQ(Var(level, "text"), "1");
  EXPECT_EQ(Var(level, "minus"), "<none>");
  EXPECT_EQ(Var(level, "zero"), "1");
}

TEST_F(IvoxScript, MethodCallsOnUndefinedAndCallWithAReceiver) {
  // CallMethod takes the method name, the object, the count and then the arguments. With call, the
  // first argument is the receiver and counts as one: 3 covers "recv", a = 1 and b = 2, so c is 3.
  IvoxCIH* level = Run(R"(
  Push "cm" 1 2 3 3 undefined "m"; CallMethod; SetVariable
  DefineFunction "f" "a" "b" { Push "a"; GetVariable; Push "b"; GetVariable; Add2; Return }
  Push "c" 2 1 "recv" 3 "f"; GetVariable; Push "call"; CallMethod; SetVariable
  Push "e" 0 "f"; GetVariable; Push "call"; CallMethod; SetVariable
  Push 1 "f"; GetVariable; Push "call"; CallMethodPop
  Push "kept" 1; SetVariable)");
  EXPECT_EQ(Var(level, "cm"), "undefined");
  EXPECT_EQ(Var(level, "c"), "3");
  EXPECT_EQ(Var(level, "e"), "0");  // no receiver, no arguments: undefined + undefined
  EXPECT_EQ(Var(level, "kept"), "1");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  EXPECT_EQ(gIvoxActionInterpreter.ThisCount(), 0);
}

TEST_F(IvoxScript, ObjectLiteralsTypesDeletesAndWithBlocks) {
  // InitObject takes its pairs from the top, so y goes in first, then x = 2, and x = 1 overwrites
  // it. The last With block leaves the value of o.x on the stack; the SetVariable after the block
  // stores it in the clip, not in o.
  IvoxCIH* level = Run(R"(
  Push "o" "x" 1 "x" 2 "y" 3 3; InitObject; SetVariable
  Push "ox" "o"; GetVariable; Push "x"; GetMember; SetVariable
  DefineFunction "f" { Push 1; Return }
  Push "t1" 5; TypeOf; SetVariable
  Push "t2" "o"; GetVariable; TypeOf; SetVariable
  Push "t3" "f"; GetVariable; TypeOf; SetVariable
  Push "t4" undefined; TypeOf; SetVariable
  Push "t5" "s"; TypeOf; SetVariable
  Push "d" "o"; GetVariable; Push "nope"; Delete; SetVariable
  Push "o"; GetVariable; Push "y"; Delete; Pop
  Push "oy" "o"; GetVariable; Push "y"; GetMember; SetVariable
  Push undefined; With w1
  Push "skipped" 1; SetVariable
  w1:
  Push "wx"; Push "o"; GetVariable; With w2
  Push "x"; GetVariable
  w2:
  SetVariable)");
  EXPECT_EQ(Var(level, "ox"), "1");  // the pair pushed first is stored last
  EXPECT_EQ(Var(level, "t1"), "number");
  EXPECT_EQ(Var(level, "t2"), "object");
  EXPECT_EQ(Var(level, "t3"), "function");
  EXPECT_EQ(Var(level, "t4"), "undefined");
  EXPECT_EQ(Var(level, "t5"), "string");
  EXPECT_EQ(Var(level, "d"), "1");
  EXPECT_EQ(Var(level, "oy"), "undefined");
  EXPECT_EQ(Var(level, "skipped"), "<none>");
  EXPECT_EQ(Var(level, "wx"), "1");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

// NewObject answers the object that was made, not the constructor's own return value of 99.
// Enumerate2 leaves names on the stack above an undefined, and the loop takes one name a turn
// until StrictEquals meets that undefined; StoreRegister copies the name first because the
// comparison consumes it.
TEST_F(IvoxScript, NewRunsTheConstructorAndForInWalksThePrototypes) {
  // Names ignore letter case: the class and its instance need distinct names.
  IvoxCIH* level = Run(R"(
  DefineFunction "Cls" "v" { Push "this"; GetVariable; Push "v" "v"; GetVariable; SetMember; Push 99; Return }
  Push "inst" 7 1 "Cls"; NewObject; SetVariable
  Push "pv" "inst"; GetVariable; Push "v"; GetMember; SetVariable
  Push "bad" 1 2 2 "Nope"; NewObject; SetVariable
  Push "Cls"; GetVariable; Push "prototype"; GetMember; Push "shared" 5; SetMember
  Push "ps" "inst"; GetVariable; Push "shared"; GetMember; SetVariable
  Push "names" ""; SetVariable
  Push "inst"; GetVariable; Enumerate2
  next:
  StoreRegister 0; Push undefined; StrictEquals; BranchIfTrue fin
  Push "names" "names"; GetVariable; Push r0; Add2; Push ","; Add2; SetVariable
  BranchAlways next
  fin:)");
  EXPECT_EQ(Var(level, "pv"), "7");
  EXPECT_EQ(Var(level, "bad"), "undefined");
  EXPECT_EQ(Var(level, "ps"), "5");
  EXPECT_EQ(Var(level, "names"), "shared,v,");  // own names pushed first, so read last
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

// setInterval takes the function, the period and then extra arguments for the function, so tick
// gets "z" as a. Its answer is the timer's slot, 0 for the first.
TEST_F(IvoxScript, IntervalsCallTheirFunctionAndTheTableHasBounds) {
  // The clip answers the global function's name.
  IvoxCIH* level = Run(R"(
  DefineFunction "tick" "a" {
    Push "ticks" "ticks"; GetVariable; Push 1; Add2; SetVariable
    Push "last" "a"; GetVariable; SetVariable
  }
  Push "ticks" 0; SetVariable
  Push "id" "z" 100 "tick"; GetVariable; Push 3 "setInterval"; CallFunction; SetVariable)");
  EXPECT_EQ(Var(level, "id"), "0");
  IvoxUpdate(1000);
  EXPECT_NE(Var(level, "ticks"), "0");
  EXPECT_EQ(Var(level, "last"), "z");

  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxValue* fn = level->getNativeHashVirtual()->Lookup(KivStringC("tick"));
  ASSERT_NE(fn, nullptr);
  // Eight extra arguments: the first six are kept.
  for (int i = 8; i >= 1; --i) in.push(IvoxInteger::Create(i));
  // Called straight from C++, the callback reads its ten arguments from the stack and leaves them
  // there, so the test pops them itself. Function and period are pushed last to be on top.
  in.push(IvoxInteger::Create(50));
  in.push(fn);
  IvoxValue* id = IvoxActionInterpreter::cbCallMethod_setInterval(nullptr, 10);
  const int slot = id->toInteger();
  while (in.StackCount()) in.pop();
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(gpPool->Timer(slot).argCount, 6);
  // Fill the table: the next call answers the slot count.
  const int slots = gpPool->TimerSlots();
  // Slots 0 and 1 are in use, so i runs from 2 to slots: that is slots - 1 calls for slots - 2
  // free places, and the last call finds the table full.
  for (int i = gpPool->ActiveTimers(); i <= slots; ++i) {
    in.push(IvoxInteger::Create(50));
    in.push(fn);
    id = IvoxActionInterpreter::cbCallMethod_setInterval(nullptr, 2);
    in.pop();
    in.pop();
  }
  EXPECT_EQ(id->toInteger(), slots);
  EXPECT_EQ(gpPool->ActiveTimers(), slots);
  // One past the last slot, a negative and a huge number: none of them may clear a timer.
  for (int bad : {slots, -1, 100000}) {
    in.push(IvoxInteger::Create(bad));
    IvoxActionInterpreter::cbCallMethod_clearInterval(nullptr, 1);
    in.pop();
  }
  EXPECT_EQ(gpPool->ActiveTimers(), slots);
  in.push(IvoxInteger::Create(slot));
  IvoxActionInterpreter::cbCallMethod_clearInterval(nullptr, 1);
  in.pop();
  EXPECT_EQ(gpPool->ActiveTimers(), slots - 1);
  // With no arguments the answer is 0. Slot 1 was just freed while slot 0 is still held, so this 0
  // is not a new timer's id.
  EXPECT_EQ(IvoxActionInterpreter::cbCallMethod_setInterval(nullptr, 0)->toInteger(), 0);
}

TEST_F(IvoxScript, HostOpcodesTraceDrawAndLoad) {
  host->loadVariables["data.txt"] = "a=1&b=x%20y&&c=3";
  // Random answers from 0 up to but not including its bound, so a bound of 1 can give nothing but
  // 0, and an undefined bound gives 0 too. The capitals in menu.VMV do not stop it from being
  // taken as a movie.
  IvoxCIH* level = Run(R"(
  Push 5; Trace
  Push "r10" 10; Random; SetVariable
  Push "ru" undefined; Random; SetVariable
  Push "r1" 1; Random; SetVariable
  Push "FSCommand:quit" 1; GetUrl2
  GetUrl "menu.VMV" "_level1"
  GetUrl "http://example.invalid/page" "_level2"
  Push "data.txt" "_level0"; GetUrl2
  Push "t" 99; SetVariable
  Push "" 4; GetProperty; Push "cf"; StackSwap; Pop
  Push "x1" "" 0; GetProperty; SetVariable
  Push "x2" "nothing" 0; GetProperty; SetVariable)");
  bool traced = false;
  for (const std::string& p : host->prints) traced |= p == "IvoxTrace: 5\n";
  EXPECT_TRUE(traced);
  const int r10 = std::stoi(Var(level, "r10"));
  EXPECT_GE(r10, 0);
  EXPECT_LT(r10, 10);
  EXPECT_EQ(Var(level, "ru"), "0");
  EXPECT_EQ(Var(level, "r1"), "0");
  // The FSCommand: prefix sends the rest of the URL to the host as a command, with the second
  // value as its argument, and nothing is loaded.
  EXPECT_EQ(host->Calls("Command"), (std::vector<std::string>{"Command \"quit\" \"1\""}));
  EXPECT_EQ(Var(level, "a"), "1");
  EXPECT_EQ(Var(level, "b"), "x y");
  // The empty pair between the two & signs ends the reading, so c is not reached.
  EXPECT_EQ(Var(level, "c"), "<none>");
  EXPECT_EQ(Var(level, "x2"), "undefined");
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  ASSERT_NE(gpLinker, nullptr);
  EXPECT_EQ(gpLinker->NumRequests(), 2);  // the movie itself and menu; the web page is ignored
}

TEST_F(IvoxScript, UrlsPastTheWorkBufferAreIgnored) {
  const std::string longUrl(1100, 'a');
  Run("GetUrl \"" + longUrl + ".vmv\" \"_level1\"");
  ASSERT_NE(gpLinker, nullptr);
  EXPECT_EQ(gpLinker->NumRequests(), 1);  // the movie itself only
}

TEST_F(IvoxScript, AUrlOf1023CharactersFitsTheWorkBuffer) {
  // With the four characters of .vmv, fits comes to 1023 and over to 1024, one on each side of the
  // limit. The host is given the name without its extension.
  const std::string fits(1019, 'b'), over(1020, 'c');
  Run("GetUrl \"" + fits + ".vmv\" \"_level1\"\nGetUrl \"" + over + ".vmv\" \"_level2\"");
  IvoxUpdate(33);  // loads start in the next update
  EXPECT_EQ(host->Calls("LoadAnimation \"b"), std::vector<std::string>{"LoadAnimation \"" + fits + "\""});
  EXPECT_TRUE(host->Calls("LoadAnimation \"c").empty());
}

TEST_F(IvoxScript, CallFrameTakesIntegersAndStepsStopTheClip) {
  // Integer 2 counts from zero and runs the third frame's actions, where f2 goes from 0 to 1;
  // counting from one would have set f1. The steps with the floats 2.0 and 3.0 do nothing, so the
  // clip stays stopped on frame 0.
  IvoxCIH* level = RunScene(R"(frame { actions {
  Stop
  Push "f2" 0; SetVariable
  Push 2.0; CallFrame
  Push 2; CallFrame
  Push 3.0; GotoFrame2 1
} }
frame { actions { Push "f1" 1; SetVariable } }
frame { actions { Push "f2" "f2"; GetVariable; Increment; SetVariable } }
)");
  EXPECT_EQ(Var(level, "f2"), "1");  // the float 2.0 ran nothing
  EXPECT_EQ(Var(level, "f1"), "<none>");
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(level);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_iCurrentFrame, 0);
  EXPECT_FALSE(s->Playing());
}

TEST_F(IvoxScript, NextFrameOnTheLastFrameStaysAndStops) {
  IvoxCIH* level = RunScene("frame { actions { Play; NextFrame; PrevFrame } }\n");
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(level);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->m_iCurrentFrame, 0);
  EXPECT_FALSE(s->Playing());
}

TEST_F(IvoxScript, ClonesAreMadeAndOnlyScriptMadeClipsAreRemoved) {
  IvoxCIH* level = RunScene(R"(sprite s { frame { } }
frame { place s depth 1 name "menu"; actions {
  Push "menu" "copy" 16384; CloneSprite
  Push "t1" "copy"; GetVariable; TypeOf; SetVariable
  Push "menu"; RemoveSprite
  Push "t2" "menu"; GetVariable; TypeOf; SetVariable
  Push "copy"; RemoveSprite
  Push "t3" "copy"; GetVariable; TypeOf; SetVariable
} }
)");
  EXPECT_EQ(Var(level, "t1"), "movieclip");
  EXPECT_EQ(Var(level, "t2"), "movieclip");  // placed by the timeline: stays
  EXPECT_EQ(Var(level, "t3"), "undefined");
}

TEST_F(IvoxScript, CompiledScriptsRunLoopsFunctionsAndObjects) {
  // Some results traced: s adds 0 to 7 without 3, 28 - 3 = 25; n leaves the first loop at 5 and
  // doubles to 160; counter(40) bumps its captured c twice, to 42; the shift line is 3 + 16 - (-4)
  // = 23. The && binds before ||, so 1 && 0 gives 0 and "or" is picked.
  const auto lines = Script(R"(
    var s = 0;
    for (var i = 0; i < 10; i++) { if (i == 3) continue; if (i == 8) break; s += i; }
    trace(s);
    var n = 0;
    while (true) { n++; if (n >= 5) break; }
    do { n = n * 2; } while (n < 100);
    trace(n);
    function fact(k) { if (k <= 1) return 1; return k * fact(k - 1); }
    trace(fact(5));
    function counter(start) {
      var c = start;
      function bump() { c = c + 1; return c; }
      bump(); return bump();
    }
    trace(counter(40));
    var o = {x: 1, y: "two"};
    o.z = o.x + 2;
    o["w"] = 7;
    trace(o.x + "," + o.y + "," + o.z + "," + o.w);
    function Point(x, y) { this.x = x; this.y = y; }
    var p = new Point(3, 4);
    trace(p.x * p.x + p.y * p.y);
    trace(typeof p + " " + typeof fact + " " + typeof 1 + " " + typeof "s");
    trace(1 && 0 || "or");
    trace(7 % 4 + (1 << 4) - (-8 >> 1));
    var f = function (a) { return a + 1; };
    trace(f.call(null, 41));
    trace(!false);
    trace(3 != 4);
  )");
  const std::vector<std::string> expected = {
      "25", "160", "120", "42", "1,two,3,7", "25", "object function number string", "or", "23", "42", "true", "true"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

TEST_F(IvoxScript, CompilerErrorsNameTheLine) {
  std::string assembly, error;
  EXPECT_FALSE(vmvc::CompileScript("var a = 1;\nbreak;", &assembly, &error));
  EXPECT_EQ(error, "line 2: break outside a loop");
  EXPECT_FALSE(vmvc::CompileScript("trace(\"open", &assembly, &error));
  EXPECT_FALSE(vmvc::CompileScript("if (", &assembly, &error));
  // Deep nesting is refused, not followed down the compiler's own stack.
  for (const std::string& deep : {"x = " + std::string(20000, '!') + "1;", "x = " + std::string(5000, '[') + "1;",
                                  std::string(5000, '{')}) {
    // Three ways to nest: unary operators, array brackets and blocks. Each must hit a depth check,
    // or a recursive compiler would overflow its stack.
    EXPECT_FALSE(vmvc::CompileScript(deep, &assembly, &error));
    EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
  }
  EXPECT_TRUE(vmvc::CompileScript("x = " + std::string(40, '(') + "1" + std::string(40, ')') + ";", &assembly, &error));
}

// What a native function sees of the class scope when scripts call it.
struct ScopeSeen {
  IvoxValue* with;
  int depth;
};
std::vector<ScopeSeen> g_scopes;
// Notes the top with entry and the method depth at the moment a script calls probe, and ignores
// its arguments.
IvoxValue* SeeScope(IvoxValue*, int) {
  g_scopes.push_back({gIvoxActionInterpreter.withTop(), gIvoxActionInterpreter.m_iMethodCallDepth});
  return gpUndefinedValue;
}

TEST_F(IvoxScript, NestedMethodsOfOneInstanceShareOneWithEntry) {
  IvoxNativeFunction* probe = nullptr;
  gpGlobalGlobalObject->m_hash.Set(KivStringC("probe"), IvoxMethod(probe, SeeScope));
  g_scopes.clear();
  std::string assembly, error;
  ASSERT_TRUE(vmvc::CompileScript(R"(
    function Car() {}
    Car.prototype.inner = function () { probe(); };
    Car.prototype.outer = function () { probe(); this.inner(); probe(); };
    var c = new Car();
    var plain = {m: function () { probe(); }};
    c.outer();
    plain.m();
    probe();
    function Bound() {}
    Bound.prototype.m = function () { probe(); };
    Object.registerClass("Sym", Bound);
    attachMovie("Sym", "k", 20);
    k.m();)", &assembly, &error)) << error;
  IvoxCIH* level = RunScene("sprite clip { frame { nothing } }\nexport clip \"Sym\"\nframe { actions {\n" + assembly + "\n} }\n");
  IvoxValue* c = level->getNativeHashVirtual()->Lookup(KivStringC("c"));
  IvoxValue* plain = level->getNativeHashVirtual()->Lookup(KivStringC("plain"));
  ASSERT_NE(c, nullptr);
  IvoxValue* k = level->getNativeHashVirtual()->Lookup(KivStringC("k"));
  // The calls in order: outer before its call of inner, inner itself, outer again, then plain.m,
  // the bare probe and k.m. Inner raises the depth to 2 while the top entry stays c. Reading the
  // entries below needs exactly six.
  ASSERT_EQ(g_scopes.size(), 6u);
  // An object literal is made as new makes objects: it counts as a class
  // instance too; so does a clip its registered class built.
  const ScopeSeen want[6] = {{c, 1}, {c, 2}, {c, 1}, {plain, 1}, {nullptr, 0}, {k, 1}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(g_scopes[i].with, want[i].with) << i;
    EXPECT_EQ(g_scopes[i].depth, want[i].depth) << i;
  }
  gpGlobalGlobalObject->m_hash.Set(KivStringC("probe"), gpUndefinedValue);
  IvoxCleanMethod(probe);
}

TEST_F(IvoxScript, PopAndShiftThroughCallMethodReleaseTheElementOnce) {
  std::string assembly, error;
  // The array starts as [e, f, e]. p takes the last element and q the first, which leaves [f]; the
  // third pop takes f and its result is thrown away.
  ASSERT_TRUE(vmvc::CompileScript(R"(
    var e = {};
    var f = {};
    var arr = [e, f, e];
    var p = arr.pop();
    var q = arr.shift();
    arr.pop();
    trace(arr.length);)", &assembly, &error)) << error;
  IvoxCIH* level = Run(assembly);
  IvoxNativeHash* h = level->getNativeHashVirtual();
  IvoxValue* e = h->Lookup(KivStringC("e"));
  IvoxValue* f = h->Lookup(KivStringC("f"));
  ASSERT_NE(e, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(h->Lookup(KivStringC("p")), e);
  EXPECT_EQ(h->Lookup(KivStringC("q")), e);
  EXPECT_EQ(e->getRefCount(), 3u);  // e, p and q
  EXPECT_EQ(f->getRefCount(), 1u);  // f only: the dropped pop let the array's go
}

TEST_F(IvoxScript, TextsWithLineEndsAndQuotesCompile) {
  EXPECT_EQ(Script("trace(\"a\\nb\"); trace(\"say \\\"hi\\\"\\tnow\");"),
            (std::vector<std::string>{"a\nb", "say \"hi\"\tnow"}));
}

// Random integer programs against a plain evaluator of the same rules:
// wrapping addition, bit operations, shifts by the low six bits of the count.
struct IntProgram {
  // Expr writes an expression as script text and works out its value in one pass, so both come
  // from the same draws. The same seed gives the same program again.
  u32 seed;
  u32 Next() {
    seed = seed * 1664525u + 1013904223u;
    // Drops the low eight bits, which repeat with short periods in a generator of this form;
    // callers take small remainders and would see that.
    return seed >> 8;
  }
  // Writes an expression over a, b, c and answers its value.
  s32 Expr(int depth, const s32* vars, std::string* out) {
    // Past depth 2 only constants and variables are drawn, so the recursion ends: operators sit at
    // depths 0 to 2 and the deepest leaves at 3.
    const u32 pick = Next() % (depth > 2 ? 2 : 8);
    if (pick == 0) {
      const s32 k = s32(Next() % 1000);
      *out += std::to_string(k);
      return k;
    }
    if (pick == 1) {
      const int v = int(Next() % 3);
      *out += char('a' + v);
      return vars[v];
    }
    static const char* const kOps[] = {"+", "&", "|", "^", "<<", ">>"};
    const int op = int(Next() % 6);
    *out += "(";
    // x and y are drawn in separate statements because the order of the draws must match the order
    // of the text.
    const s32 x = Expr(depth + 1, vars, out);
    *out += std::string(" ") + kOps[op] + " ";
    const s32 y = Expr(depth + 1, vars, out);
    *out += ")";
    const int n = y & 63;
    switch (op) {
      case 0: return s32(u32(x) + u32(y));
      case 1: return x & y;
      case 2: return x | y;
      case 3: return x ^ y;
      // C++ leaves shifts of 32 or more undefined for 32-bit values, so counts 32 to 63 are
      // answered by hand.
      case 4: return n >= 32 ? 0 : s32(u32(x) << n);
      // The sign fills in from the left: -8 >> 1 is -4, and -8 >> 40 is -1.
      default: return n >= 32 ? (x < 0 ? -1 : 0) : x >> n;
    }
  }
};

TEST_F(IvoxScript, GeneratedIntegerProgramsAgreeWithAPlainEvaluator) {
  for (u32 program = 0; program < 40; ++program) {
    IntProgram g{program * 7919u + 1};
    s32 vars[3] = {s32(g.Next() % 100), s32(g.Next() % 100), s32(g.Next() % 100)};
    std::string src = "var a = " + std::to_string(vars[0]) + "; var b = " + std::to_string(vars[1]) +
                      "; var c = " + std::to_string(vars[2]) + ";\n";
    for (int st = 0; st < 8; ++st) {
      const int target = int(g.Next() % 3);
      const std::string name(1, char('a' + target));
      if (g.Next() % 3 == 0) {
        std::string l, r, e;
        const s32 lv = g.Expr(1, vars, &l), rv = g.Expr(1, vars, &r);
        // Worked out even when the condition is false, because the text needs the expression; vars
        // changes only if the branch is taken.
        const s32 ev = g.Expr(0, vars, &e);
        src += "if (" + l + " < " + r + ") " + name + " = " + e + ";\n";
        if (lv < rv) vars[target] = ev;
      } else {
        std::string e;
        const s32 ev = g.Expr(0, vars, &e);
        src += name + " = " + e + ";\n";
        vars[target] = ev;
      }
    }
    src += "trace(a); trace(b); trace(c);\n";
    const std::vector<std::string> expected = {std::to_string(vars[0]), std::to_string(vars[1]),
                                               std::to_string(vars[2])};
    std::string assembly, error;
    ASSERT_TRUE(vmvc::CompileScript(src, &assembly, &error)) << error;
    EXPECT_EQ(assembly.rfind("DefineDictionary ", 0), 0u);  // a, b and c repeat
    EXPECT_EQ(Script(src), expected) << src;
    // A fresh runtime for each program; SetUp is called by hand because the test framework runs it
    // once per test.
    host.reset();
    SetUp();
  }
}

// Past 256 dictionary items the compiler leaves the one-byte fused forms for
// word indexes and plain pushes of the index; every name still reads right.
TEST_F(IvoxScript, DictionariesPastOneByteIndexesRunAlike) {
  std::string src;
  // Each variable starts at its own number and is raised by one, so vk holds k + 1.
  for (int k = 0; k < 300; ++k) {
    const std::string v = "v" + std::to_string(k);
    src += "var " + v + " = " + std::to_string(k) + "; " + v + "++;\n";
  }
  // pick(box) is 2 * 300 + 1 + 258 = 859.
  src += "function pick(o) { return o.m(v299) + v0 + v257; }\n"
         "var box = {m: function (a) { return a * 2; }};\n"
         "var t = 0;\n";
  // Takes k = 0, 37 and so on to 296: nine terms, 37 * 36 + 9 = 1341.
  for (int k = 0; k < 300; k += 37) src += "t = t + v" + std::to_string(k) + ";\n";
  src += "trace(t); trace(pick(box)); box.m(1); trace(box.m(v256));\n";
  std::string assembly, error;
  ASSERT_TRUE(vmvc::CompileScript(src, &assembly, &error)) << error;
  // Looks for an index of 256 or more in either wide form; without one the run would prove nothing
  // about them.
  const std::regex word("(PushStringDictWord |\nPush.* d)(25[6-9]|2[6-9][0-9]|30[0-9])\\b");
  EXPECT_TRUE(std::regex_search(assembly, word));
  EXPECT_EQ(Script(src), (std::vector<std::string>{"1341", "859", "514"}));
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

// Locals of a function that runs no other script live in registers; the
// others, and names mentioned before their declaration, stay in the frame.
// Either way the results are those of the frame.
TEST_F(IvoxScript, RegisterLocalsBehaveAsFrameLocals) {
  // sum adds 15 and a 1 for five of its six turns, 20. steps: t = 5 + 7, less 7, times 10, plus 5
  // is 55 with k at 5. late writes "set" before its own s is declared, so that goes to the outer
  // s, which the later trace shows. branch(false) counts from an undefined q: 1, then 2.
  const std::string src = R"(
    var s = "global";
    function sum(n) { var s = 0; for (var i = 0; i < n; i++) { s += i; if (i == 3) continue; s = s + 1; } return s; }
    function steps() { var k = 5; var t = k++ + ++k; t -= k--; t = t * 10 + --k; return t + "/" + k; }
    function members() { var o = {x: 1, y: [1, 2]}; var j = 0; while (j < 3) { o.x = o.x * 2; o.y[j] = j; j++; } return o.x + "," + o.y.length + "," + typeof o; }
    function late() { s = "set"; var s = 1; s = s + 1; s = s + 1; return s; }
    function calls() { var c = 1; c = c + 1; c = sum(c); return c; }
    function branch(b) { if (b) { var q = 1; } q = q + 1; q = q + 1; return q; }
    trace(sum(6)); trace(steps()); trace(members()); trace(late()); trace(s); trace(calls()); trace(branch(false));
  )";
  std::string assembly, error;
  ASSERT_TRUE(vmvc::CompileScript(src, &assembly, &error)) << error;
  // Shows that locals did go into registers; if they had stayed in the frame the results alone
  // would not tell.
  EXPECT_NE(assembly.find("StoreRegister 2"), std::string::npos) << assembly;
  EXPECT_NE(assembly.find("StoreRegister 3"), std::string::npos) << assembly;
  EXPECT_EQ(Script(src), (std::vector<std::string>{"20", "55/5", "8,3,object", "3", "set", "3", "2"}));
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
}

TEST_F(IvoxScript, ClosuresLiveWhileKeptAndTheirCyclesAreCollected) {
  Script(R"(
    function mk(v) { var get = function () { return v; }; return get; }
    var g = mk(7);
  )");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxCIH* level = static_cast<IvoxCIH*>(in.getVariable(_IvoxGetAnimationAtLevel(0), "_level0"));
  IvoxGC::GarbageCollection(false);
  const int kept = IvoxGC::CountValues();
  IvoxValue* g = level->getNativeHashVirtual()->Lookup(KivStringC("g"));
  ASSERT_NE(g, nullptr);
  // The collection must have spared the frame that holds v, though mk has returned. callFunction
  // leaves the result on the stack for the caller to pop.
  in.callFunction(nullptr, g, 0);
  EXPECT_EQ(in.top()->toInteger(), 7);
  in.pop();
  // A closure nobody keeps: the frame and the function hold each other.
  KivStringC mk("mk");
  in.push(IvoxInteger::Create(8));
  in.callFunction(nullptr, level->getNativeHashVirtual()->Lookup(mk), 1);
  in.pop();
  // Lets go of values waiting on the release list, so what still exceeds kept is the cycle, which
  // reference counts cannot free.
  gpValuesToRelease->ReleaseValues();
  EXPECT_GT(IvoxGC::CountValues(), kept);
  IvoxGC::GarbageCollection(false);
  EXPECT_EQ(IvoxGC::CountValues(), kept);
}

}  // namespace

namespace {
// A clip bound to a registered class runs the constructor whenever it is
// placed or moved; one that unloads the clip's parent takes the clip, and
// its last reference, with it while the binding still runs.
TEST_F(IvoxScript, AClassConstructorThatUnloadsTheClipsParentEndsTheBinding) {
  // frames is the parent's timeline. when is pasted into the script and compared with
  // _currentframe, which counts from one. In the place case the constructor fires when the parent
  // comes round to its first frame again.
  struct Case {
    const char* name;
    const char* when;  // the parent's frame whose binding unloads it
    const char* frames;
  } const cases[] = {
      {"timeline move", "2", "frame { place clip depth 1 } frame { move depth 1 at 2 2; place clip depth 2 } frame { }"},
      {"timeline place", "1", "frame { place clip depth 1; place clip depth 2 } frame { }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string assembly, error;
    ASSERT_TRUE(vmvc::CompileScript(std::string(R"(
      var calls = 0;
      function K() { calls++; if (this._parent._currentframe == )") + c.when + R"() this._parent.unloadMovie(); }
      Object.registerClass("Sym", K);)",
                                    &assembly, &error))
        << error;
    IvoxCIH* level = RunScene("sprite clip { frame { } }\nexport clip \"Sym\"\nsprite p { " + std::string(c.frames) +
                              " }\nframe { actions {\n" + assembly + "\n} place p depth 1 name \"p\" }\n");
    ASSERT_NE(level, nullptr);
    for (int u = 0; u < 4; ++u) IvoxUpdate(40);
    // The class is registered after the parent's first frame: the first
    // binding that runs the constructor unloads the parent; no clip is left.
    for (IvoxCIH* e = IvoxSpriteOf(level)->m_list.Head()->m_pNext; e; e = e->m_pNext)
      EXPECT_EQ(IvoxSpriteOf(e), nullptr);
    // Both cases place a second clip in the unloading frame; a count of 1 shows its constructor no
    // longer ran.
    EXPECT_EQ(Var(level, "calls"), "1");
    EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
    IvoxLoadAnimation("", "_level0");
    IvoxUpdate(0);
  }
}

}  // namespace
