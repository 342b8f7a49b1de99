// Arithmetic, comparison, logic and conversion opcodes, and the string
// opcodes of the older action set. Operands are read in place, converted,
// then consumed; the result is a fresh pooled value.
#include <cmath>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

// Each opcode handler here peeks at its operands on the interpreter's value stack, computes a
// result, then pops the operands and pushes that result. Two and One guard against a short stack,
// and Result does the exchange. Comparisons and integer steps also look at the next opcode: when
// it is a branch or a store that fits, they carry it out themselves and move the program counter
// past it. The table at the end ties each handler to its opcode when the program's static objects
// are built.
int _isNaN(IvoxValue* v);
// Callers here pass the top operand b first and the lower operand a second.
IvoxValue* _concatAsStrings(IvoxValue* first, IvoxValue* second);

namespace {
using In = IvoxActionInterpreter;
using Ctx = IvoxActionInterpreter::LocalContextT;

// Takes n operands and pushes r (r was computed before).
void Result(In* in, int n, IvoxValue* r) {
  // A pop may free an operand, which is why r must not be computed from one after this point.
  for (int i = 0; i < n; ++i) in->pop();
  in->push(r);
}
// The two operands a (below) and b (top); a short stack ends the run.
bool Two(In* in, IvoxValue*& a, IvoxValue*& b) {
  // at(0) is the top. Only a needs the test: when the second entry exists, the top one does too.
  // On false the handler must return and leave the stack alone.
  b = in->at(0);
  a = in->at(1);
  if (!a) in->Abort("value stack empty");
  return a != nullptr;
}
bool One(In* in, IvoxValue*& a) {
  a = in->at(0);
  if (!a) in->Abort("value stack empty");
  return a != nullptr;
}
IvoxValue* Bool(bool b) { return IvoxBoolean::Create(b); }
// The result of a comparison of the top two values: a conditional branch
// right after it takes it as it is, as it would pop the pushed boolean.
void Compared(In* in, Ctx* c, bool r) {
  const u8 next = *c->pc;
  // TakeNext has the last word on running the next opcode here; if it declines, the boolean is
  // pushed and the branch runs as usual.
  if ((next == IvoxActionBranchIfTrue || next == IvoxActionBranchIfFalse) && in->TakeNext(c, next)) {
    in->pop();
    in->pop();
    // TakeNext has moved pc past the opcode, so the aligned operand is looked up from pc itself.
    const u8* o = ivoximg::AlignedOperand(c->pc);
    // The offset counts from the instruction after the branch, so pc first skips the 4-byte
    // operand. A BranchIfFalse with offset 20 adds 20 when r is false and simply goes on when r is
    // true.
    c->pc = const_cast<u8*>(o) + 4;
    if (r == (next == IvoxActionBranchIfTrue)) c->pc += s32(ivoximg::W(o));
    in->FlushTemporaries();
    return;
  }
  Result(in, 2, Bool(r));
}
IvoxValue* Float(float f) { return IvoxFloat::Create(f); }
IvoxValue* Int(s32 i) { return IvoxInteger::Create(i); }
// Keeps the low 32 bits: 2147483647 + 1 becomes -2147483648, without signed overflow.
s32 Wrap(s64 v) { return s32(u32(u64(v))); }
bool DefinedNumber(const IvoxValue* v) { return v->isInteger() || v->isFloat(); }
bool DefinedPrimitive(const IvoxValue* v) { return DefinedNumber(v) || v->isBoolean() || v->isString(); }
const KivStringC& Text(const IvoxValue* v) { return static_cast<const IvoxString*>(v)->str; }
// Compares bytes, so case matters; two strings that share their data are equal without a look at
// the text.
bool SameText(const KivStringC& x, const KivStringC& y) {
  return x.Data() == y.Data() || (x.Size() == y.Size() && std::memcmp(x.c_str(), y.c_str(), x.Size()) == 0);
}
bool HasDot(const KivStringC& s) { return std::memchr(s.c_str(), '.', s.Size()) != nullptr; }
// Decides whether a loose comparison uses fractions: floats do, and so does text with a dot, such
// as "5.0", but not "5".
bool Dot(const IvoxValue* v) { return v->isFloat() || (v->isString() && HasDot(Text(v))); }
// False when either side is NaN, since such a comparison never holds.
bool Near(float x, float y) { return std::fabs(x - y) < 0.001f; }
// An empty level compares as undefined.
IvoxValue* Level(IvoxValue* v) { return v->isKind(IvoxVFT_CharacterLevelInst) ? gpUndefinedValue : v; }

// ---------------------------------------------------------------------------
// The older numeric set
// ---------------------------------------------------------------------------
template <float (*F)(float, float)>
void FloatOp(In* in, Ctx*) {
  // Integers go through float too, so large ones lose their low digits: 16777217 is taken as
  // 16777216.
  IvoxValue *a, *b;
  if (Two(in, a, b)) Result(in, 2, Float(F(a->toFloat(), b->toFloat())));
}
float FAdd(float x, float y) { return x + y; }
float FSub(float x, float y) { return x - y; }
float FMul(float x, float y) { return x * y; }
void _FunctionIvoxActionDivide(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  const float y = b->toFloat();
  // A zero divisor, of either sign, gives undefined instead of infinity.
  Result(in, 2, y == 0.0f ? gpUndefinedValue : Float(a->toFloat() / y));
}
void _FunctionIvoxActionModulo(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  const float y = b->toFloat();
  // The result keeps the sign of the dividend: -7 and 3 give -1.
  Result(in, 2, y == 0.0f ? gpUndefinedValue : Float(std::fmod(a->toFloat(), y)));
}
void _FunctionIvoxActionEquals(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  const float d = b->toFloat() - a->toFloat();
  // Equal within 0.001, and never for NaN. LessThan below has no such margin, so 1.0 and 1.0005
  // are both equal and less.
  Result(in, 2, Bool(double(std::fabs(d)) < 0.001));
}
void _FunctionIvoxActionLessThan(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (Two(in, a, b)) Result(in, 2, Bool(a->toFloat() < b->toFloat()));
}
void _FunctionIvoxActionAnd(In* in, Ctx*) {
  IvoxValue *a, *b;
  // Both operands are already on the stack, so nothing in the script is skipped. The result is a
  // boolean, not one of the operands, and NaN counts as true.
  if (Two(in, a, b)) Result(in, 2, Bool(b->toFloat() != 0.0f && a->toFloat() != 0.0f));
}
void _FunctionIvoxActionOr(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (Two(in, a, b)) Result(in, 2, Bool(b->toFloat() != 0.0f || a->toFloat() != 0.0f));
}
void _FunctionIvoxActionNot(In* in, Ctx*) {
  IvoxValue* a;
  // Only zero gives true; NaN gives false.
  if (One(in, a)) Result(in, 1, Bool(a->toFloat() == 0.0f));
}
void _FunctionIvoxActionToInteger(In* in, Ctx*) {
  IvoxValue* a;
  if (One(in, a)) Result(in, 1, Int(a->toInteger()));
}

// ---------------------------------------------------------------------------
// The typed set
// ---------------------------------------------------------------------------
s32 IntOf(const IvoxValue* v) { return IvoxInteger::GetInt(v); }

// An integer result of the top n operands (a the lowest) that a
// StoreRegister right after puts back into the register a came from, while
// only that register and the stack entry hold a (counted, so no uncounted
// holder either): a takes the result itself instead of a fresh value, and
// the store, with a Pop after it, runs here. Nobody can tell the two apart.
bool IntoRegister(In* in, Ctx* c, int n, IvoxValue* a, s32 r) {
  // A count of 2 means one register and one stack entry. With any further holder, changing a in
  // place would change that holder's value as well.
  if (*c->pc != IvoxActionStoreRegister || a->getRefCount() != 2 || a->IsReleaseAtEnd() || !a->isInteger())
    return false;
  // pc still stands on the store's opcode, hence the + 1 before the operand is aligned.
  const u8* o = ivoximg::AlignedOperand(c->pc + 1);
  const u32 reg = ivoximg::W(o);
  // The unsigned bound also rejects negative numbers. TakeNext comes last because it moves pc: a
  // failed check after it would lose the store. For register 1 holding 7 and an added 1, the same
  // value object is set to 8.
  if (reg >= u32(In::kNumRegisters) || in->Register(int(reg)) != a || !in->TakeNext(c, IvoxActionStoreRegister))
    return false;
  static_cast<IvoxIntegerBase*>(a)->Reset(r);
  c->pc = const_cast<u8*>(o) + 4;
  // The stack's reference to a goes here, which leaves the register as its only holder.
  for (int i = 0; i < n; ++i) in->pop();  // the register keeps a
  if (in->TakeNext(c, IvoxActionPop))
    in->FlushTemporaries();  // stored and popped: the stack is as the Pop leaves it
  else
    in->push(a);
  return true;
}

// The same for a SetMember right after that stores the result as the own
// member of a plain object that a came from (its path with no target): a
// takes the result and the store runs here.
bool IntoMember(In* in, Ctx* c, IvoxValue* a, s32 r) {
  if (*c->pc != IvoxActionSetMember || c->target || a->getRefCount() != 2 || a->IsReleaseAtEnd() || !a->isInteger())
    return false;
  // The two operands of the addition still lie on top, so the name is third and the object fourth;
  // that is why four entries are popped below. It fits two-operand opcodes only.
  IvoxValue* name = in->at(2);
  IvoxValue* object = in->at(3);
  if (!object || !object->isKind(IvoxVFT_Object) || !name->isString()) return false;
  const KivStringC& key = Text(name);
  // Other names are left to the full SetMember, as storing to them may do more than replace a hash
  // entry.
  if (!IvoxIsOrdinaryMemberNameCached(key)) return false;
  IvoxHashItem* it = static_cast<IvoxObject*>(object)->m_hash.FindItem(&key);
  // The member must hold this very object; an equal number in another object does not count.
  if (!it || it->Value() != a || !in->TakeNext(c, IvoxActionSetMember)) return false;
  static_cast<IvoxIntegerBase*>(a)->Reset(r);
  for (int i = 0; i < 4; ++i) in->pop();  // the member keeps a
  in->FlushTemporaries();
  return true;
}

// The same for a SetVariable right after that assigns the result to the
// local of the running call that a came from.
bool IntoLocal(In* in, Ctx* c, int n, IvoxValue* a, s32 r) {
  if (*c->pc != IvoxActionSetVariable || c->target || a->getRefCount() != 2 || a->IsReleaseAtEnd() || !a->isInteger())
    return false;
  if (!c->thisInstance || c->thisInstance->isKind(IvoxVFT_CharacterShapeInst)) return false;
  // The name lies directly below the n operands, so n + 1 entries are popped once the store is
  // done.
  IvoxValue* name = in->at(n);
  if (!name || !name->isString()) return false;
  // Only a slot that already holds a is taken; creating a variable or finding it in another scope
  // stays with SetVariable.
  IvoxHashItem* slot = in->localSlot(&Text(name));
  if (!slot || slot->Value() != a || !in->TakeNext(c, IvoxActionSetVariable)) return false;
  static_cast<IvoxIntegerBase*>(a)->Reset(r);
  for (int i = 0; i <= n; ++i) in->pop();  // the local keeps a
  in->FlushTemporaries();
  return true;
}

void _FunctionIvoxActionAdd2(In* in, Ctx* c) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  IvoxValue* r;
  // The kinds are tried in order. Two integers add with wrap-around; a string on either side joins
  // texts; an integer with anything but a float stays an integer, so 3 + true is 4; the rest add
  // as floats, so true + true is the float 2.
  if (a->isInteger() && b->isInteger()) {
    const s32 sum = Wrap(s64(IntOf(a)) + IntOf(b));
    // Each attempt leaves the stack and pc alone when it declines, so the next one, or the plain
    // result, can follow.
    if (IntoRegister(in, c, 2, a, sum) || IntoMember(in, c, a, sum) || IntoLocal(in, c, 2, a, sum)) return;
    r = Int(sum);
  }
  else if (a->isString() || b->isString())
    r = _concatAsStrings(b, a);
  else if ((a->isInteger() || b->isInteger()) && !a->isFloat() && !b->isFloat())
    r = Int(Wrap(s64(a->toInteger()) + b->toInteger()));
  else
    r = Float(a->toFloat() + b->toFloat());
  Result(in, 2, r);
}

// -1, 0 or 1 as a orders before, with or after b; 2 when unordered (NaN).
int Order(IvoxValue* a, IvoxValue* b) {
  // Two strings order as text without regard to ASCII case, so "10" comes before "9".
  if (a->isString() && b->isString()) {
    if (Text(a).Data() == Text(b).Data()) return 0;
    return Ivox_stricmp(Text(a).c_str(), Text(b).c_str());
  }
  // Only a float value picks the float comparison; a text with a dot does not.
  if (a->isFloat() || b->isFloat()) {
    const float x = a->toFloat(), y = b->toFloat();
    // With NaN all three tests fail and 2 comes back, which makes both LessThan2 and Greater
    // false.
    return x < y ? -1 : x > y ? 1 : x == y ? 0 : 2;
  }
  const s32 x = a->toInteger(), y = b->toInteger();
  return x < y ? -1 : x > y ? 1 : 0;
}
void _FunctionIvoxActionLessThan2(In* in, Ctx* c) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  // Two integers skip Order, which would give the same answer by a longer way.
  Compared(in, c, a->isInteger() && b->isInteger() ? IntOf(a) < IntOf(b) : Order(a, b) == -1);
}
void _FunctionIvoxActionGreater(In* in, Ctx* c) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  Compared(in, c, a->isInteger() && b->isInteger() ? IntOf(a) > IntOf(b) : Order(a, b) == 1);
}

// Loose equality. The checks narrow down step by step, so their order matters: each one relies on
// the kinds already handled above it.
bool Equal2(IvoxValue* a, IvoxValue* b) {
  a = Level(a);
  b = Level(b);
  // Different kinds are compared further only when both are numbers, booleans or strings.
  if (!(DefinedPrimitive(a) && DefinedPrimitive(b)) && a->getVtblIndex() != b->getVtblIndex())
    return a->isUndefined() && b->isUndefined();
  // Past the check above, an undefined b means that a has the same kind, so they are equal.
  if (b->isUndefined()) return true;
  if (b->isInteger() && a->isInteger()) return b->toInteger() == a->toInteger();
  if (b->isFloat() && a->isFloat()) return IvoxFloat::GetFloat(b) == IvoxFloat::GetFloat(a);
  if (b->isString() && a->isString()) return SameText(Text(b), Text(a));
  // A number against something that reads as a number compares by value: 5 equals "5" as integers
  // and "5.0" as floats within 0.001.
  if ((DefinedNumber(b) && !_isNaN(a)) || (DefinedNumber(a) && !_isNaN(b))) {
    if (b->isInteger()) return Dot(a) ? Near(float(b->toInteger()), a->toFloat()) : a->toInteger() == b->toInteger();
    if (a->isInteger()) return Dot(b) ? Near(b->toFloat(), float(a->toInteger())) : b->toInteger() == a->toInteger();
    // Reached when neither side is an integer, for example the float 2.5 against the text "2.5".
    return Near(b->toFloat(), a->toFloat());
  }
  // Left here is text that is not a number against a number, so both are compared as text: "abc"
  // against 5 becomes "abc" against "5".
  if (b->isString() && !a->isBoolean()) {
    KivStringC x, y;
    b->toString(x);
    a->toString(y);
    return SameText(x, y);
  }
  if (b->isBoolean() && !a->isString()) return b->toInteger() == a->toInteger();
  // Objects are equal only to themselves. A boolean against a string also ends here and is
  // unequal, even true against "true".
  return a == b;
}
void _FunctionIvoxActionEquals2(In* in, Ctx* c) {
  IvoxValue *a, *b;
  if (Two(in, a, b)) Compared(in, c, Equal2(a, b));
}

bool StrictEqual(IvoxValue* a, IvoxValue* b) {
  a = Level(a);
  b = Level(b);
  // Integer and float count as one kind, so 1 and 1.0 go on, while 1 against "1" or true is
  // already false.
  if (!(DefinedNumber(a) && DefinedNumber(b)) && a->getVtblIndex() != b->getVtblIndex()) return false;
  if (b->isBoolean() || b->isInteger())
    return a->isInteger() ? b->toInteger() == a->toInteger() : Near(float(b->toInteger()), a->toFloat());
  if (b->isFloat()) return a->isInteger() ? Near(b->toFloat(), float(a->toInteger())) : Near(b->toFloat(), a->toFloat());
  if (b->isString() && a->isString()) {
    const KivStringC &x = Text(b), &y = Text(a);
    return x.Size() == y.Size() && (x.Data() == y.Data() || Ivox_stricmp(x.c_str(), y.c_str()) == 0);
  }
  // Values of the remaining kinds match only when they are the same object.
  return a == b;
}
void _FunctionIvoxActionStrictEquals(In* in, Ctx* c) {
  IvoxValue *a, *b;
  if (Two(in, a, b)) Compared(in, c, StrictEqual(a, b));
}

// D is 1 or -1. IntoMember is not tried, as it expects two operands on the stack.
template <int D>
void Step(In* in, Ctx* c) {
  IvoxValue* a;
  if (!One(in, a)) return;
  if (a->isInteger()) {
    const s32 r = Wrap(s64(IntOf(a)) + D);
    if (!IntoRegister(in, c, 1, a, r) && !IntoLocal(in, c, 1, a, r)) Result(in, 1, Int(r));
    return;
  }
  // Anything but an integer becomes a float, so the text "4" incremented gives the float 5.
  Result(in, 1, Float(a->toFloat() + float(D)));
}

template <s32 (*F)(s32, s32)>
void BitOp(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  const s32 y = b->toInteger();
  Result(in, 2, Int(F(a->toInteger(), y)));
}
s32 BAnd(s32 x, s32 y) { return x & y; }
s32 BOr(s32 x, s32 y) { return x | y; }
s32 BXor(s32 x, s32 y) { return x ^ y; }
s32 BShl(s32 x, s32 y) {
  // The count uses its low 6 bits. Counts from 32 to 63 push every bit out and give 0, handled
  // apart because C++ leaves such a shift undefined; a count of 65 acts as 1.
  const int n = y & 63;
  return n >= 32 ? 0 : s32(u32(x) << n);
}
s32 BShr(s32 x, s32 y) {
  const int n = y & 63;
  // The sign is carried down: -8 by 1 gives -4, and from 32 on a negative value gives -1 and any
  // other 0. A count of -1 masks to 63.
  return n >= 32 ? (x < 0 ? -1 : 0) : x >> n;
}

void _FunctionIvoxActionToNumber(In* in, Ctx*) {
  IvoxValue* a;
  // A value that is already a number stays on the stack as it is.
  if (!One(in, a) || DefinedNumber(a)) return;
  if (_isNaN(a)) {
    Result(in, 1, gpUndefinedValue);
    return;
  }
  KivStringC t;
  a->toString(t);
  // The dot in the text chooses the kind: "3.0" becomes a float and "3" an integer.
  Result(in, 1, HasDot(t) ? Float(a->toFloat()) : Int(a->toInteger()));
}
void _FunctionIvoxActionToString(In* in, Ctx*) {
  IvoxValue* a;
  if (!One(in, a) || a->isString()) return;
  KivStringC t;
  a->toString(t);
  Result(in, 1, IvoxString::Create(t));
}

// ---------------------------------------------------------------------------
// Strings
// ---------------------------------------------------------------------------
void _FunctionIvoxActionStringAdd(In* in, Ctx*) {
  IvoxValue *a, *b;
  // b goes first in the call, as in Add2, though a is the left operand.
  if (Two(in, a, b)) Result(in, 2, _concatAsStrings(b, a));
}
void _FunctionIvoxActionStringEquals(In* in, Ctx*) {
  IvoxValue *a, *b;
  if (!Two(in, a, b)) return;
  KivStringC x, y;
  b->toString(x);
  a->toString(y);
  // Both sides compare as text with case, so the integer 5 equals "5".
  Result(in, 2, Bool(SameText(x, y)));
}
void _FunctionIvoxActionSubString(In* in, Ctx*) {
  // The count is on top, then the index, then the string. Testing the string alone covers all
  // three, as it lies deepest.
  IvoxValue* count = in->at(0);
  IvoxValue* index = in->at(1);
  IvoxValue* s = in->at(2);
  if (!s) {
    in->Abort("value stack empty");
    return;
  }
  const s32 n = count->toInteger();
  s32 start = index->toInteger();
  // Index 0 and negative ones start at the first character, as 1 does.
  start = start > 0 ? start - 1 : 0;  // 1-based; INT_MIN must not wrap
  KivStringC text;
  s->toString(text);
  // Stays empty for a count of 0; a negative count takes everything from the start on. For
  // "abcdef" with index 3 and count 2, the start is 2 and the result "cd".
  KivStringC r;
  if (n < 0)
    r = text.UTF8_Mid(start);
  else if (n > 0)
    r = text.UTF8_Mid(start, n);
  Result(in, 3, IvoxString::Create(r));
}
void _FunctionIvoxActionChr(In* in, Ctx*) {
  IvoxValue* a;
  if (!One(in, a)) return;
  if (a->isUndefined()) {
    Result(in, 1, gpUndefinedValue);
    return;
  }
  // Only the low byte counts: 321 gives 65, the letter A.
  Result(in, 1, IvoxString::Create(KivStringC(u32(a->toInteger()) & 0xFF, 1)));
}

// The handlers made from one template, by their opcodes' names.
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionAdd = FloatOp<FAdd>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionSubtract = FloatOp<FSub>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionMultiply = FloatOp<FMul>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionIncrement = Step<1>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionDecrement = Step<-1>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBitAnd = BitOp<BAnd>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBitOr = BitOp<BOr>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBitXor = BitOp<BXor>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBitLShift = BitOp<BShl>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBitRShift = BitOp<BShr>;
// A handler is reached through its entry here, so a new opcode in this file needs both the
// function and a line in the table.
const IvoxActionInterpreter::RegisterHandlers s_arithHandlers{
    {IvoxActionAdd, _FunctionIvoxActionAdd},
    {IvoxActionSubtract, _FunctionIvoxActionSubtract},
    {IvoxActionMultiply, _FunctionIvoxActionMultiply},
    {IvoxActionDivide, _FunctionIvoxActionDivide},
    {IvoxActionModulo, _FunctionIvoxActionModulo},
    {IvoxActionEquals, _FunctionIvoxActionEquals},
    {IvoxActionLessThan, _FunctionIvoxActionLessThan},
    {IvoxActionAnd, _FunctionIvoxActionAnd},
    {IvoxActionOr, _FunctionIvoxActionOr},
    {IvoxActionNot, _FunctionIvoxActionNot},
    {IvoxActionToInteger, _FunctionIvoxActionToInteger},
    {IvoxActionAdd2, _FunctionIvoxActionAdd2},
    {IvoxActionLessThan2, _FunctionIvoxActionLessThan2},
    {IvoxActionGreater, _FunctionIvoxActionGreater},
    {IvoxActionEquals2, _FunctionIvoxActionEquals2},
    {IvoxActionStrictEquals, _FunctionIvoxActionStrictEquals},
    {IvoxActionIncrement, _FunctionIvoxActionIncrement},
    {IvoxActionDecrement, _FunctionIvoxActionDecrement},
    {IvoxActionBitAnd, _FunctionIvoxActionBitAnd},
    {IvoxActionBitOr, _FunctionIvoxActionBitOr},
    {IvoxActionBitXor, _FunctionIvoxActionBitXor},
    {IvoxActionBitLShift, _FunctionIvoxActionBitLShift},
    {IvoxActionBitRShift, _FunctionIvoxActionBitRShift},
    {IvoxActionToNumber, _FunctionIvoxActionToNumber},
    {IvoxActionToString, _FunctionIvoxActionToString},
    {IvoxActionStringAdd, _FunctionIvoxActionStringAdd},
    {IvoxActionStringEquals, _FunctionIvoxActionStringEquals},
    {IvoxActionSubString, _FunctionIvoxActionSubString},
    {IvoxActionChr, _FunctionIvoxActionChr},
};
}  // namespace
