// The value opcodes and global functions, one table of cases per family:
// operands pushed (a below b), one opcode run, the stack's result checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {

// A value to push: s"..." string, i integer, f float, b boolean, u undefined.
struct V {
  char kind;
  std::string s;
  // Carries the number for i, f and b, with b as 1 or 0. A double holds every 32-bit integer
  // exactly, so I(2147483647) comes back unchanged in Make.
  double n = 0;
};
V S(const char* s) { return {'s', s}; }
V I(int i) { return {'i', "", double(i)}; }
V F(float f) { return {'f', "", double(f)}; }
V B(bool b) { return {'b', "", b ? 1.0 : 0.0}; }
const V U{'u', ""};

IvoxValue* Make(const V& v) {
  switch (v.kind) {
    case 's': return IvoxString::Create(v.s.c_str());
    case 'i': return IvoxInteger::Create(int(v.n));
    case 'f': return IvoxFloat::Create(float(v.n));
    case 'b': return IvoxBoolean::Create(v.n != 0);
    // Kind u ends here and gives the shared undefined value instead of a new one.
    default: return gpUndefinedValue;
  }
}

// Describes a result the way the tables expect it.
std::string Describe(IvoxValue* v) {
  if (!v) return "<none>";
  if (v->isUndefined()) return "u";
  KivStringC t;
  v->toString(t);
  // Passing the size keeps zero bytes inside the text, where a plain C string would stop at the
  // first.
  std::string text(t.c_str(), t.Size());
  if (v->isString()) return "s:" + text;
  if (v->isInteger()) return "i:" + text;
  if (v->isFloat()) {
    char buf[32];
    // Floats are printed with %g and not with their own text, so the tables can say f:5 or f:2.5
    // without trailing zeros.
    std::snprintf(buf, sizeof buf, "%g", double(v->toFloat()));
    return std::string("f:") + buf;
  }
  if (v->isBoolean()) return std::string("b:") + (IvoxBoolean::GetBool(v) ? "1" : "0");
  return "?";
}

class IvoxOps : public RuntimeTest {
 protected:
  // This is the one global interpreter, so a value left on its stack would change the depth seen
  // by the next run. Run and CallGlobal therefore empty it before they return.
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // Runs op on the operands (first pushed first) and answers the one result.
  std::string Run(u8 op, const std::vector<V>& operands) {
    for (const V& v : operands) in.push(Make(v));
    // The 0 after the opcode ends the stream.
    u8 s[] = {op, 0};
    in.runStream(s, nullptr, -1);
    // Anything but exactly one value is reported as a depth, which exposes opcodes that leave
    // their operands in place. With an empty stack in.top() is not read.
    std::string r = in.StackCount() == 1 ? Describe(in.top()) : "depth " + std::to_string(in.StackCount());
    while (in.StackCount()) in.pop();
    return r;
  }
};

struct Case {
  u8 op;
  std::vector<V> in;
  const char* out;
};

void RunTable(IvoxOps* t, const std::vector<Case>& cases, const std::function<std::string(const Case&)>& run) {
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(run(cases[i]), cases[i].out) << "case " << i;
  (void)t;
}

TEST_F(IvoxOps, ArithmeticComparisonAndLogic) {
  // Comparisons allow a small tolerance: 1 equals "1.0004" under 0x49 and 1.0005 under 0x66, but
  // 0x0E tells 1 from 1.002. Ordering of strings ignores case, so "apple" comes before "Banana"
  // although the byte for B is lower than that for a. 0x49 depends on operand order, since 1 then
  // true is equal but true then 1 is not, and it respects case where 0x66 does not.
  const std::vector<Case> cases = {
      {0x0D, {I(1), I(0)}, "u"},  // divide by zero
      {0x3F, {I(5), I(0)}, "u"},
      {0x0D, {I(0), I(5)}, "f:0"},
      {0x3F, {F(-7), I(3)}, "f:-1"},
      {0x0A, {S("2"), I(3)}, "f:5"},
      {0x0E, {F(0.3f), F(0.1f + 0.2f)}, "b:1"},
      {0x0E, {I(1), F(1.002f)}, "b:0"},
      {0x0F, {I(1), I(2)}, "b:1"},
      {0x0F, {F(std::nanf("")), I(2)}, "b:0"},  // a NaN compares false
      {0x10, {I(1), I(0)}, "b:0"},
      {0x11, {I(0), F(std::nanf(""))}, "b:1"},  // a NaN is not 0
      {0x12, {I(0)}, "b:1"},
      {0x18, {F(-2.7f)}, "i:-2"},
      // Add2
      {0x47, {S("3"), I(4)}, "s:34"},
      {0x47, {I(3), S("4")}, "s:34"},
      {0x47, {I(3), I(4)}, "i:7"},
      {0x47, {I(3), F(4)}, "f:7"},
      {0x47, {I(2147483647), I(1)}, "i:-2147483648"},
      {0x47, {B(true), I(1)}, "i:2"},
      {0x47, {U, I(1)}, "i:1"},
      {0x47, {F(1.5f), I(1)}, "f:2.5"},
      // LessThan2 and Greater
      {0x48, {S("apple"), S("Banana")}, "b:1"},
      {0x48, {S("b"), S("a")}, "b:0"},
      {0x48, {S("ab"), S("abc")}, "b:1"},
      {0x67, {S("b"), S("a")}, "b:1"},
      {0x48, {I(-3), I(2)}, "b:1"},
      {0x48, {F(1.5f), I(2)}, "b:1"},
      // Equals2 (a first, b on top)
      {0x49, {I(1), S("1")}, "b:1"},
      {0x49, {I(1), S("1.0004")}, "b:1"},
      {0x49, {I(1), S("1.5")}, "b:0"},
      {0x49, {S("abc"), I(5)}, "b:0"},
      {0x49, {I(1), B(true)}, "b:1"},
      {0x49, {B(true), I(1)}, "b:0"},
      {0x49, {S("true"), B(true)}, "b:0"},
      {0x49, {U, U}, "b:1"},
      {0x49, {S("abc"), S("ABC")}, "b:0"},
      {0x49, {F(std::nanf("")), F(std::nanf(""))}, "b:0"},
      // StrictEquals
      {0x66, {S("ABC"), S("abc")}, "b:1"},
      {0x66, {I(1), F(1.0005f)}, "b:1"},
      {0x66, {I(1), S("1")}, "b:0"},
      {0x66, {U, U}, "b:1"},
      {0x66, {S("ab"), S("abc")}, "b:0"},
      // Increment, decrement, bits
      {0x50, {I(2147483647)}, "i:-2147483648"},
      {0x51, {S("2.5")}, "f:1.5"},
      {0x50, {U}, "f:1"},
      {0x60, {I(12), I(10)}, "i:8"},
      {0x61, {I(12), I(10)}, "i:14"},
      {0x62, {I(12), I(10)}, "i:6"},
      {0x63, {I(1), I(33)}, "i:0"},
      {0x63, {I(1), I(65)}, "i:2"},  // low 6 bits of the count
      {0x64, {I(-8), I(40)}, "i:-1"},
      {0x64, {I(8), I(40)}, "i:0"},
      {0x64, {I(-8), I(1)}, "i:-4"},
      // Conversions
      {0x4A, {S("12")}, "i:12"},
      {0x4A, {S("1.5")}, "f:1.5"},
      {0x4A, {S("abc")}, "u"},
      {0x4A, {B(true)}, "u"},
      {0x4A, {U}, "i:0"},
      {0x4B, {I(7)}, "s:7"},
  };
  // Worked cases: adding 1 to 2147483647 wraps to -2147483648. For 0x63 a count of 65 keeps its
  // low 6 bits, 65 - 64 = 1, so 1 becomes 2, while 33 stays 33 and pushes the bit out of a 32-bit
  // value, giving 0. For 0x64 a count of 40 leaves only the sign, -1 for -8 and 0 for 8.
  RunTable(this, cases, [&](const Case& c) { return Run(c.op, c.in); });
}

TEST_F(IvoxOps, UntouchedOperandsStayTheVerySameValue) {
  IvoxValue* f = IvoxFloat::Create(2.5f);
  in.push(f);
  u8 s[] = {0x4A, 0x4B, 0x00};  // ToNumber leaves the float, ToString replaces it
  u8 one[] = {0x4A, 0x00};
  in.runStream(one, nullptr, -1);
  // Comparing pointers and not text proves that the float was left alone rather than replaced by
  // an equal one.
  EXPECT_EQ(in.top(), f);
  // Starting one byte into s skips 0x4A, so only ToString runs.
  in.runStream(s + 1, nullptr, -1);
  EXPECT_TRUE(in.top()->isString());
  IvoxValue* str = in.top();
  in.runStream(s + 1, nullptr, -1);
  // A value that is already a string is kept, so the second ToString must leave the same pointer.
  EXPECT_EQ(in.top(), str);
  in.pop();
  // BitURShift, StringLength and StringLessThan leave their operands.
  EXPECT_EQ(Run(0x14, {S("abc")}), "s:abc");
  EXPECT_EQ(Run(0x65, {I(1), I(2)}), "depth 2");
  EXPECT_EQ(Run(0x29, {S("a"), S("b")}), "depth 2");
}

TEST_F(IvoxOps, StringOpcodes) {
  // The 0x15 operands are text, start and count. Start is 1-based and anything lower acts as 1, so
  // 0 and 1 both give "he". A count of -1 takes the rest, "llo" from 3, and a count of 50 stops at
  // the end. Positions count characters, not bytes: the two bytes C3 A9 are one character, so
  // start 2 and count 2 give three bytes. 0x33 keeps the low byte, 321 - 256 = 65, which is A.
  const std::vector<Case> cases = {
      {0x21, {I(1), F(2.5f)}, "s:12.500000"},  // the float's own text
      {0x21, {S("x"), U}, "s:x"},
      {0x13, {S("abc"), S("ABC")}, "b:0"},
      {0x13, {I(1), S("1")}, "b:1"},
      {0x15, {S("hello"), I(2), I(3)}, "s:ell"},
      {0x15, {S("hello"), I(0), I(2)}, "s:he"},
      {0x15, {S("hello"), I(1), I(2)}, "s:he"},
      {0x15, {S("hello"), I(3), I(-1)}, "s:llo"},
      {0x15, {S("hello"), I(2), I(0)}, "s:"},
      {0x15, {S("hello"), I(4), I(50)}, "s:lo"},
      {0x15, {S("h\xC3\xA9llo"), I(2), I(2)}, "s:\xC3\xA9l"},
      {0x15, {S("hello"), I(-2147483647 - 1), I(1)}, "s:h"},
      {0x33, {I(65)}, "s:A"},
      {0x33, {I(321)}, "s:A"},
      {0x33, {U}, "u"},
  };
  RunTable(this, cases, [&](const Case& c) { return Run(c.op, c.in); });
  // Character 0 is checked apart from the table because an expected C string would end at the zero
  // byte and look empty.
  in.push(IvoxInteger::Create(0));
  u8 s[] = {0x33, 0x00};
  in.runStream(s, nullptr, -1);
  ASSERT_TRUE(in.top()->isString());
  EXPECT_EQ(static_cast<IvoxString*>(in.top())->str.Size(), 1u);
  EXPECT_EQ(static_cast<IvoxString*>(in.top())->str.c_str()[0], 0);
  in.pop();
}

// Calls a native global function with the arguments (argument 0 on top).
std::string CallGlobal(IvoxActionInterpreter& in, IvoxNativeRoutine f, const std::vector<V>& args) {
  // Pushed from last to first, which leaves argument 0 on top.
  for (auto it = args.rbegin(); it != args.rend(); ++it) in.push(Make(*it));
  IvoxValue* r = f(nullptr, int(args.size()));
  // Described before the stack is emptied, since the result could be tied to a value still on it.
  std::string d = Describe(r);
  while (in.StackCount()) in.pop();
  return d;
}

TEST_F(IvoxOps, GlobalFunctionsAndEscapes) {
  using A = IvoxActionInterpreter;
  struct G {
    IvoxNativeRoutine f;
    std::vector<V> args;
    const char* out;
  };
  // isNaN looks at the shape of the text: "1e" and "." pass as numbers, while "1E5" and "1-" do
  // not. boolean goes by numeric value, so "0" and "abc" are both false. escape writes a tab as
  // %9, without a leading zero. unescape reads two digits after %, and drops an invalid escape
  // whole, so "%41%G1z" becomes "Az".
  const std::vector<G> cases = {
      {A::cbCallMethod_isNaN, {S("12")}, "b:0"},
      {A::cbCallMethod_isNaN, {S("-1.5")}, "b:0"},
      {A::cbCallMethod_isNaN, {S("1e5")}, "b:0"},
      {A::cbCallMethod_isNaN, {S("1e")}, "b:0"},
      {A::cbCallMethod_isNaN, {S(".")}, "b:0"},
      {A::cbCallMethod_isNaN, {S("")}, "b:1"},
      {A::cbCallMethod_isNaN, {S("abc")}, "b:1"},
      {A::cbCallMethod_isNaN, {S("1.2.3")}, "b:1"},
      {A::cbCallMethod_isNaN, {S("1E5")}, "b:1"},
      {A::cbCallMethod_isNaN, {S("1-")}, "b:1"},
      {A::cbCallMethod_isNaN, {U}, "b:0"},
      {A::cbCallMethod_isNaN, {B(true)}, "b:1"},
      {A::cbCallMethod_isNaN, {}, "b:1"},
      {A::cbCallMethod_boolean, {B(true)}, "b:1"},
      {A::cbCallMethod_boolean, {B(false)}, "b:0"},
      {A::cbCallMethod_boolean, {S("0")}, "b:0"},
      {A::cbCallMethod_boolean, {S("2")}, "b:1"},
      {A::cbCallMethod_boolean, {S("abc")}, "b:0"},
      {A::cbCallMethod_boolean, {}, "u"},
      {A::cbCallMethod_escape, {S("a b")}, "s:a%20b"},
      {A::cbCallMethod_escape, {S("\t")}, "s:%9"},
      {A::cbCallMethod_escape, {S("\xE9")}, "s:%E9"},
      {A::cbCallMethod_escape, {I(5)}, "s:"},
      {A::cbCallMethod_unescape, {S("a+b%41")}, "s:a bA"},
      {A::cbCallMethod_unescape, {S("%41%G1z")}, "s:Az"},
      {A::cbCallMethod_unescape, {}, "s:"},
      {A::cbCallMethod_unescape, {S("ab%4")}, "s:ab\x04"},  // a cut escape ends the text
      {A::cbCallMethod_unescape, {S("ab%")}, "s:ab"},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(CallGlobal(in, cases[i].f, cases[i].args), cases[i].out) << "case " << i;
}

TEST_F(IvoxOps, UrlDecodingStopsAtAPairWithoutEquals) {
  KivStringC name, value;
  // The empty stretch between the two & signs has no =, so decoding returns null there and c=3 is
  // not reached.
  const char* text = "a=1&b=x%20y&&c=3";
  std::vector<std::string> pairs;
  for (const char* p = IvoxActionInterpreter::urlDecode(text, name, value); p;
       p = IvoxActionInterpreter::urlDecode(p, name, value))
    pairs.push_back(std::string(name.c_str()) + "|" + value.c_str());
  EXPECT_EQ(pairs, (std::vector<std::string>{"a|1", "b|x y"}));
  // The split is at the last =, giving the name "a=b". The final pair still returns a non-null
  // position, and only the call after it gives null, so a loop handles the last pair before it
  // stops.
  const char* last = IvoxActionInterpreter::urlDecode("a=b=c", name, value);
  EXPECT_STREQ(name.c_str(), "a=b");
  EXPECT_STREQ(value.c_str(), "c");
  EXPECT_EQ(IvoxActionInterpreter::urlDecode(last, name, value), nullptr);
  EXPECT_TRUE(IvoxActionInterpreter::isFSCommand("FSCommand:quit"));
  // The prefix is matched with its case.
  EXPECT_FALSE(IvoxActionInterpreter::isFSCommand("fscommand:quit"));
}

}  // namespace
