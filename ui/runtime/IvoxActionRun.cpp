// The interpreter's run loop, its checked stack helpers, and the push, stack,
// register and dictionary opcodes with the fused pushes.
#include <cstring>
#include <cstdint>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using ivoximg::W;
using Ctx = IvoxActionInterpreter::LocalContextT;

IvoxActionInterpreter::Handler IvoxActionInterpreter::sGlobalTable[256];
extern KivStringC gstrTempString;

namespace {
constexpr int kThisName = 162;
constexpr int kGlobalName = 7;

u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }
// The aligned operand of the opcode just read.
u8* Aligned(const Ctx* c) { return ivoximg::AlignedOperand(c->pc); }

void FlushIfEmpty(IvoxActionInterpreter* in) { in->FlushTemporaries(); }

// Opcodes that were never expected here end the run once reported.
bool s_unknownReported[256];
}  // namespace

// ---------------------------------------------------------------------------
// Local frames and this
// ---------------------------------------------------------------------------
bool IvoxActionInterpreter::pushThis(IvoxValue* v) {
  if (!PushRaw(m_this, m_iThisCount, v)) {
    if (!m_bThisFullReported) {
      m_bThisFullReported = true;
      IvoxReport("this stack full (%d entries)", m_this.size);
    }
    if (m_iRunDepth > 0) Abort(nullptr);
    return false;
  }
  if (v) v->AddRef();
  return true;
}
void IvoxActionInterpreter::popThis() {
  if (!m_iThisCount) return;
  auto* v = static_cast<IvoxValue*>(m_this.items[--m_iThisCount]);
  if (v) v->Release();
}
inline void IvoxActionInterpreter::TopFrameChanged() {
  IvoxValue* top = localFrameTop();
  m_pTopFrameTable = top && top->isKind(IvoxVFT_FrameStack) ? &static_cast<IvoxFrameStack*>(top)->m_hash : nullptr;
}
bool IvoxActionInterpreter::pushLocalFrame(IvoxValue* frame) {
  if (!PushRaw(m_localFrames, m_iLocalFrameCount, frame)) {
    if (!m_bFramesFullReported) {
      m_bFramesFullReported = true;
      IvoxReport("local-frame stack full (%d entries)", m_localFrames.size);
    }
    if (m_iRunDepth > 0) Abort(nullptr);
    return false;
  }
  frame->AddRef();
  TopFrameChanged();
  return true;
}
void IvoxActionInterpreter::popLocalFrame() {
  if (!m_iLocalFrameCount) return;
  auto* v = static_cast<IvoxValue*>(m_localFrames.items[--m_iLocalFrameCount]);
  TopFrameChanged();
  if (v) v->Release();
}

IvoxValue* IvoxActionInterpreter::DictItem(u32 i) const {
  if (!m_pDictItems || i >= m_uDictCount) return gpUndefinedValue;
  auto* v = reinterpret_cast<IvoxValue*>(Ptr(W(m_pDictItems + 4 * i)));
  return v ? v : gpUndefinedValue;
}

// ---------------------------------------------------------------------------
// The run loop
// ---------------------------------------------------------------------------
void IvoxActionInterpreter::Abort(const char* why) {
  if (!m_bAbort && why) IvoxReport("script run ended: %s", why);
  m_bAbort = true;
}

u8* IvoxActionInterpreter::runStream(u8* stream, IvoxCIH* instance, s32 length, bool readsSuper) {
  const bool topLevel = m_iRunDepth == 0;
  if (topLevel) {
    m_uOpcodes = 0;
    m_bAbort = false;
  }
  const int baseValues = m_iStackCount, baseLocals = m_iLocalFrameCount, baseWith = m_iWithCount;
  const int baseThis = m_iThisCount;
  ++m_iRunDepth;
  const bool frameRun = length == -1;
  bool thisPushed = frameRun && pushThis(instance);

  // A function body may not read past its length: one compare against the
  // last address it may reach (none for a frame run).
  const uintptr_t limit = length >= 0 ? reinterpret_cast<uintptr_t>(stream) + uintptr_t(length) : UINTPTR_MAX;
  Ctx c{stream, instance, nullptr, nullptr, gpUndefinedValue, 0, limit};
  if (instance && readsSuper) c.super = getSuper(instance);
  // Taken after the set-up: c.super may be a fresh value the run reads.
  const int savedRunBase = m_iRunBaseValues, savedRunMark = m_iRunMark;
  m_iRunBaseValues = m_iStackCount;
  m_iRunMark = gpValuesToRelease ? gpValuesToRelease->Count() : 0;
  while (stream && !m_bAbort) {
    if (c.targetEnd && c.pc == c.targetEnd) [[unlikely]] {
      IvoxValue* t = c.target;
      c.target = nullptr;
      c.targetEnd = nullptr;
      if (t) t->Release();
    }
    const u8 op = *c.pc++;
    if (c.returned) [[unlikely]]
      break;
    if (reinterpret_cast<uintptr_t>(c.pc) > limit) [[unlikely]] {
      push(gpUndefinedValue);
      break;
    }
    const Handler h = sGlobalTable[op];  // entry 0 (End) stays empty
    if (!h) [[unlikely]] {
      if (op == 0) {
        if (length >= 0) push(gpUndefinedValue);
        break;
      }
      if (++m_uOpcodes > s_uOpcodeBudget) {
        Abort("the opcode budget of one run is spent");
        break;
      }
      if (!s_unknownReported[op]) {
        s_unknownReported[op] = true;
        IvoxReport("opcode 0x%02X has no handler; the run ends there", op);
      }
      if (length >= 0) push(gpUndefinedValue);
      break;
    }
    if (++m_uOpcodes > s_uOpcodeBudget) [[unlikely]] {
      Abort("the opcode budget of one run is spent");
      break;
    }
    h(this, &c);
  }
  if (c.target) {
    c.target->Release();
    c.target = nullptr;
  }
  if (m_bAbort) {
    // Back to the depths the run started with; what it took from below is gone.
    while (m_iStackCount > baseValues) {
      IvoxValue* v = m_ppStack[--m_iStackCount];
      if (!v->IsReleaseAtEnd()) v->Release();
    }
    while (m_iLocalFrameCount > baseLocals) popLocalFrame();
    while (m_iWithCount > baseWith) popWith();
    while (m_iThisCount > baseThis + (thisPushed ? 1 : 0)) popThis();
  }
  if (thisPushed && m_iThisCount > baseThis) popThis();
  m_iRunBaseValues = savedRunBase;
  m_iRunMark = savedRunMark;
  --m_iRunDepth;
  if (topLevel) m_bAbort = false;
  const IvoxValue* only = m_iStackCount == 1 ? m_ppStack[0] : nullptr;
  if ((m_iStackCount == 0 || only == gpUndefinedValue) && gpValuesToRelease && gpValuesToRelease->Count())
    gpValuesToRelease->ReleaseValues();
  return c.pc;
}

// ---------------------------------------------------------------------------
// Push, stack, register and dictionary opcodes
// ---------------------------------------------------------------------------
namespace {
using In = IvoxActionInterpreter;

// An item as pushed: a dictionary entry or a register's value in place of
// the reference.
[[gnu::always_inline]] inline IvoxValue* Item(In* in, const u8* items, u32 i) {
  auto* v = reinterpret_cast<IvoxValue*>(Ptr(W(items + 4 * i)));
  if (!v) return gpUndefinedValue;
  if (v->isLookup()) return in->DictItem(u32(static_cast<IvoxLookup*>(v)->m_iIndex));
  if (v->isRegister()) {
    const int r = static_cast<IvoxRegister*>(v)->m_iRegister;
    return r >= 0 && r < In::kNumRegisters && in->Register(r) ? in->Register(r) : gpUndefinedValue;
  }
  return v;
}

void PushItems(In* in, const u8* list) {
  const u32 n = W(list);
  const u8* items = Ptr(W(list + 4));
  if (in->HasRoom(n)) {
    // Kept in locals: the count's store would otherwise be redone after each
    // reference count that might alias it.
    const int count = in->StackCount();
    IvoxValue** out = in->StackSlots() + count;
    for (u32 i = 0; i < n; ++i) {
      IvoxValue* v = Item(in, items, i);
      if (!v->IsReleaseAtEnd()) v->AddRefInline();
      out[i] = v;
    }
    in->SetStackCountAfterPushes(count + int(n));
    return;
  }
  // Only a refused push ends the run here: the loop stops with it.
  for (u32 i = 0; i < n; ++i)
    if (!in->push(Item(in, items, i)) && in->Aborted()) break;
}

// Loop statements and tests on integers, as a compiler emits them, run here
// whole when the run loop would run them unchanged, without the stack:
//   Push rA X; Add2; StoreRegister A; Pop        (rA = rA + X)
//   Push rA; Increment|Decrement; StoreRegister A; Pop
//   Push X Y; LessThan2|Greater; BranchIfTrue|BranchIfFalse
// The register's value takes the result in place when the register is its
// only holder; any other case runs opcode by opcode.
const u8* AlignedAt(const u8* p) { return ivoximg::AlignedOperand(p); }
// Whether the run loop would run the opcodes at p1 .. last (ahead 0 .. k)
// unchanged: addresses rise, so one check of the last one covers the
// abort flag, the body's end and the budget for all; only a With end can
// sit on any of them.
inline bool RunsThrough(const In* in, const Ctx* c, const u8* p1, const u8* p2, const u8* last, u32 k) {
  const u8* te = c->targetEnd;
  return (!te || (te != p1 && te != p2)) && in->RunsAt(c, last, k);
}
// FlushTemporaries asked inline first: it frees nothing unless values wait
// at an empty stack or a whole batch waits.
[[gnu::always_inline]] inline void FlushAfterStatement(In* in) {
  if (!gpValuesToRelease) return;
  const int queued = gpValuesToRelease->Count();
  if (queued && (in->StackCount() == 0 || queued >= In::kTemporariesBatch)) in->FlushTemporaries();
}
// A compiler's loop on integer registers: statements `rA = rA + X` and
// `rA++`/`rA--` (as above) from the head up to its test `X < Y` or `X > Y`
// that branches back to the head. When every register it writes holds an
// integer that only the register holds, and everything it reads is an
// integer, nothing in the loop can change that: whole turns then run here
// on the values in place, counted, while the budget allows a whole turn,
// exactly as the statements would run one by one (a turn the budget would
// cut goes the usual way). The loop's opcodes are decoded once per entry.
struct LoopOperand {
  const IvoxIntegerBase* box;  // a register's value, or null for the constant
  s32 constant;
  s32 Get() const { return box ? box->Get() : constant; }
};
struct LoopStatement {
  IvoxIntegerBase* value;
  LoopOperand add;
};
constexpr int kMaxLoopStatements = 8;
// Tests whose loop had another shape: the decoding is not tried again there
// (a stale entry only loses the shortcut).
const u8* s_otherLoops[64];
inline const u8*& OtherLoopEntry(const u8* test) {
  return s_otherLoops[(u64(reinterpret_cast<uintptr_t>(test)) * 0x9E3779B97F4A7C15ull) >> 58];
}
// Item i as a loop operand: an integer register value or integer constant.
// kOtherShape: an item of another kind (a dictionary entry, a constant of
// another type), which stays so.
enum LoopFit { kFits, kNotNow, kOtherShape };
LoopFit LoopOperandOf(In* in, const u8* items, u32 i, LoopOperand* out) {
  auto* v = reinterpret_cast<IvoxValue*>(Ptr(W(items + 4 * i)));
  if (v && v->isRegister()) {
    const int r = static_cast<IvoxRegister*>(v)->m_iRegister;
    IvoxValue* x = r >= 0 && r < In::kNumRegisters ? in->Register(r) : nullptr;
    if (!x || !x->isInteger()) return kNotNow;
    *out = {static_cast<IvoxIntegerBase*>(x), 0};
    return kFits;
  }
  if (!v || !v->isInteger()) return kOtherShape;
  *out = {nullptr, IvoxInteger::GetInt(v)};
  return kFits;
}
// Called after the test at `test` ran fused and branched back to c->pc.
void RegisterLoop(In* in, Ctx* c, const u8* test, IvoxValue* a, IvoxValue* b) {
  const u8* head = c->pc;
  const u8*& other = OtherLoopEntry(test);
  if (other == test) return;
  LoopStatement st[kMaxLoopStatements];
  int k = 0;
  for (const u8* p = head; p != test;) {
    if (p > test || k == kMaxLoopStatements || *p != IvoxActionPush) {
      other = test;
      return;
    }
    const u8* o = AlignedAt(p + 1);
    const u32 n = W(o);
    const u8 op1 = o[8];
    const u8* os = AlignedAt(o + 10);
    const u32 reg = W(os);
    auto* first = reinterpret_cast<IvoxValue*>(Ptr(W(Ptr(W(o + 4)))));
    if (!(n == 2 && op1 == IvoxActionAdd2) && !(n == 1 && (op1 == IvoxActionIncrement || op1 == IvoxActionDecrement))) {
      other = test;
      return;
    }
    if (o[9] != IvoxActionStoreRegister || os[4] != IvoxActionPop || reg >= u32(In::kNumRegisters) || !first ||
        !first->isRegister() || static_cast<IvoxRegister*>(first)->m_iRegister != s32(reg)) {
      other = test;
      return;
    }
    IvoxValue* v = in->Register(int(reg));
    if (!v || !v->isInteger() || v->getRefCount() != 1 || v->IsReleaseAtEnd()) return;
    st[k].value = static_cast<IvoxIntegerBase*>(v);
    if (n == 1) {
      st[k].add = {nullptr, op1 == IvoxActionIncrement ? 1 : -1};
    } else if (const LoopFit fit = LoopOperandOf(in, Ptr(W(o + 4)), 1, &st[k].add); fit != kFits) {
      if (fit == kOtherShape) other = test;
      return;
    }
    ++k;
    p = os + 5;
  }
  // The test as it just ran: two integer items, a comparison and a branch.
  const u8* o = AlignedAt(test + 1);
  const u8* items = Ptr(W(o + 4));
  LoopOperand x, y;
  const LoopFit fx = LoopOperandOf(in, items, 0, &x), fy = LoopOperandOf(in, items, 1, &y);
  if (fx == kOtherShape || fy == kOtherShape) other = test;
  if (fx != kFits || fy != kFits || (x.box ? x.box != a : x.constant != IvoxInteger::GetInt(a)) ||
      (y.box ? y.box != b : y.constant != IvoxInteger::GetInt(b)))
    return;
  const bool less = o[8] == IvoxActionLessThan2, onTrue = o[9] == IvoxActionBranchIfTrue;
  const u8* branch = o + 9;
  const u8* after = AlignedAt(o + 10) + 4;
  // Conditions the run loop checks at every opcode, for the whole loop at
  // once: no With end inside it, all of it inside the body (the stack room
  // and the abort flag do not change in it).
  const u8* te = c->targetEnd;
  if ((te && te >= head && te <= branch) || reinterpret_cast<uintptr_t>(branch) >= c->limit) return;
  const u32 turn = 4 * u32(k) + 3;
  for (;;) {
    if (in->OpcodesRun() + turn > In::OpcodeBudget()) return;
    for (int i = 0; i < k; ++i) st[i].value->Reset(s32(u32(st[i].value->Get()) + u32(st[i].add.Get())));
    in->CountRun(turn);
    const s32 xv = x.Get(), yv = y.Get();
    if ((less ? xv < yv : xv > yv) != onTrue) {
      c->pc = const_cast<u8*>(after);
      return;
    }
  }
}

[[gnu::always_inline]] inline bool FusedPush(In* in, Ctx* c, const u8* o) {
  const u8* p1 = o + 8;
  const u8 op1 = *p1;
  const u8* p2 = p1 + 1;
  const u8* items = Ptr(W(o + 4));
  if (op1 == IvoxActionLessThan2 || op1 == IvoxActionGreater) {
    const u8 op2 = *p2;
    if (W(o) != 2 || (op2 != IvoxActionBranchIfTrue && op2 != IvoxActionBranchIfFalse) || !in->HasRoom(2) ||
        !RunsThrough(in, c, p1, p1, p2, 1))
      return false;
    IvoxValue* a = Item(in, items, 0);
    IvoxValue* b = Item(in, items, 1);
    if (!a->isInteger() || !b->isInteger()) return false;
    const s32 x = IvoxInteger::GetInt(a), y = IvoxInteger::GetInt(b);
    const bool r = op1 == IvoxActionLessThan2 ? x < y : x > y;
    const u8* ob = AlignedAt(p2 + 1);
    const u8* test = c->pc - 1;
    c->pc = const_cast<u8*>(ob) + 4;
    const s32 jump = s32(W(ob));
    const bool taken = r == (op2 == IvoxActionBranchIfTrue);
    if (taken) c->pc += jump;
    in->CountRun(2);
    FlushAfterStatement(in);
    if (taken && c->pc < test) RegisterLoop(in, c, test, a, b);
    return true;
  }
  const u32 n = op1 == IvoxActionAdd2 ? 2u : op1 == IvoxActionIncrement || op1 == IvoxActionDecrement ? 1u : 0u;
  if (!n || W(o) != n || *p2 != IvoxActionStoreRegister) return false;
  const u8* os = AlignedAt(p2 + 1);
  const u8* p3 = os + 4;
  const u32 reg = W(os);
  // The first item must name the register stored to, whose value is then
  // a (a constant of the image is held by its item too, so never counts 1).
  auto* first = reinterpret_cast<IvoxValue*>(Ptr(W(items)));
  if (*p3 != IvoxActionPop || reg >= u32(In::kNumRegisters) || !first || !first->isRegister() ||
      static_cast<IvoxRegister*>(first)->m_iRegister != s32(reg) || !in->HasRoom(n) ||
      !RunsThrough(in, c, p1, p2, p3, 2))
    return false;
  IvoxValue* a = in->Register(int(reg));
  if (!a || !a->isInteger() || a->getRefCount() != 1 || a->IsReleaseAtEnd()) return false;
  s32 d;
  if (n == 2) {
    IvoxValue* b = Item(in, items, 1);
    if (!b->isInteger()) return false;
    d = IvoxInteger::GetInt(b);
  } else {
    d = op1 == IvoxActionIncrement ? 1 : -1;
  }
  static_cast<IvoxIntegerBase*>(a)->Reset(s32(u32(IvoxInteger::GetInt(a)) + u32(d)));
  c->pc = const_cast<u8*>(p3) + 1;
  in->CountRun(3);
  FlushAfterStatement(in);
  return true;
}

void _FunctionIvoxActionPush(In* in, Ctx* c) {
  const u8* o = Aligned(c);
  // A loop's statements and test follow each other as pushes: after one ran
  // whole, the next runs here when the run loop would run it unchanged,
  // counted.
  while (FusedPush(in, c, o)) {
    if (*c->pc != IvoxActionPush || !in->RunsAt(c, c->pc, 0)) return;
    in->CountRun(1);
    ++c->pc;
    o = Aligned(c);
  }
  PushItems(in, o);
  c->pc = const_cast<u8*>(o) + 8;
}
void _FunctionIvoxActionPop(In* in, Ctx*) {
  in->pop();
  FlushIfEmpty(in);
}
void _FunctionIvoxActionPushDuplicate(In* in, Ctx*) {
  if (IvoxValue* v = in->top())
    in->push(v);
  else
    in->Abort("value stack empty");
}
void _FunctionIvoxActionStackSwap(In*, Ctx*) {}
void _FunctionIvoxActionStoreRegister(In* in, Ctx* c) {
  const u8* o = Aligned(c);
  c->pc = const_cast<u8*>(o) + 4;
  const s32 n = s32(W(o));
  IvoxValue* v = in->top();
  if (!v) {
    in->Abort("value stack empty");
    return;
  }
  if (n >= 0 && n < In::kNumRegisters) in->StoreRegister(n, v);
  // Most stores are statements: the Pop after them goes with them.
  if (in->TakeNext(c, IvoxActionPop)) _FunctionIvoxActionPop(in, c);
}
void _FunctionIvoxActionDefineDictionary(In* in, Ctx* c) {
  const u8* o = Aligned(c);
  c->pc = const_cast<u8*>(o) + 8;
  in->m_uDictCount = W(o);
  in->m_pDictItems = Ptr(W(o + 4));
}
void _FunctionIvoxActionPushThis(In* in, Ctx*) { in->push(IvoxString::Create(StringPool::saConstant[kThisName])); }
void _FunctionIvoxActionPushGlobal(In* in, Ctx*) { in->push(IvoxString::Create(StringPool::saConstant[kGlobalName])); }
void _FunctionIvoxActionPush0(In* in, Ctx*) { in->push(IvoxInteger::Create(0)); }
void _FunctionIvoxActionPush1(In* in, Ctx*) { in->push(IvoxInteger::Create(1)); }
void _FunctionIvoxActionPushTrue(In* in, Ctx*) { in->push(IvoxBoolean::Create(true)); }
void _FunctionIvoxActionPushFalse(In* in, Ctx*) { in->push(IvoxBoolean::Create(false)); }
void _FunctionIvoxActionPushUndefined(In* in, Ctx*) { in->push(gpUndefinedValue); }
void _FunctionIvoxActionPushThisVariable(In* in, Ctx* c) {
  in->push(in->getVariable(c->thisInstance, c->target, &StringPool::saConstant[kThisName], 1, 1));
}
void _FunctionIvoxActionPushGlobalVariable(In* in, Ctx*) {
  in->push(gpGlobalGlobalObject ? static_cast<IvoxValue*>(gpGlobalGlobalObject) : gpUndefinedValue);
}
void _FunctionIvoxActionPushFloat(In* in, Ctx* c) {
  const u32 bits = W(c->pc);
  c->pc += 4;
  float f;
  std::memcpy(&f, &bits, 4);
  in->push(IvoxFloat::Create(f));
}
void _FunctionIvoxActionPushByte(In* in, Ctx* c) { in->push(IvoxInteger::Create(s8(*c->pc++))); }
void _FunctionIvoxActionPushWord(In* in, Ctx* c) {
  const s16 v = s16(u16((c->pc[0] << 8) | c->pc[1]));
  c->pc += 2;
  in->push(IvoxInteger::Create(v));
}
void _FunctionIvoxActionPushDWord(In* in, Ctx* c) {
  const s32 v = s32(W(c->pc));
  c->pc += 4;
  in->push(IvoxInteger::Create(v));
}
const char* TextOperand(Ctx* c) {
  const u8* o = Aligned(c);
  c->pc = const_cast<u8*>(o) + 4;
  const char* t = reinterpret_cast<const char*>(Ptr(W(o)));
  return t ? t : "";
}
void _FunctionIvoxActionPushString(In* in, Ctx* c) { in->push(IvoxString::Create(TextOperand(c))); }
// A local of the running call that holds an integer, by dictionary item:
// its slot, or null.
inline IvoxHashItem* IntegerLocal(In* in, Ctx* c, u32 index) {
  IvoxValue* name = in->DictItem(index);
  if (c->target || !name->isString()) return nullptr;
  IvoxHashItem* slot = in->localSlot(&static_cast<IvoxString*>(name)->str);
  return slot && slot->Value() && slot->Value()->isInteger() ? slot : nullptr;
}
// `i++` and `i--` on a local as a compiler emits them:
//   PushStringDictByte k; StringDictByteGetVar k; Increment|Decrement; SetVariable
// runs here whole when the local holds an integer that only its slot holds
// and the run loop would run the four unchanged: the value takes the result
// in place, as Increment and SetVariable would leave it.
bool FusedLocalStep(In* in, Ctx* c) {
  const u8* p0 = c->pc - 1;
  const u8* p1 = p0 + 2;
  const u8* p2 = p1 + 2;
  const u8* p3 = p2 + 1;
  if (p1[0] != IvoxActionStringDictByteGetVar || p1[1] != p0[1] ||
      (*p2 != IvoxActionIncrement && *p2 != IvoxActionDecrement) || *p3 != IvoxActionSetVariable)
    return false;
  const u8* te = c->targetEnd;
  if ((te && (te == p1 || te == p2)) || !in->RunsAt(c, p3, 2) || !in->HasRoom(2)) return false;
  if (!c->thisInstance || c->thisInstance->isKind(IvoxVFT_CharacterShapeInst)) return false;
  IvoxHashItem* slot = IntegerLocal(in, c, p0[1]);
  if (!slot) return false;
  IvoxValue* v = slot->Value();
  if (v->getRefCount() != 1 || v->IsReleaseAtEnd()) return false;
  static_cast<IvoxIntegerBase*>(v)->Reset(s32(u32(IvoxInteger::GetInt(v)) + (*p2 == IvoxActionIncrement ? 1u : ~0u)));
  c->pc = const_cast<u8*>(p3) + 1;
  in->CountRun(3);
  in->FlushTemporaries();
  return true;
}
void _FunctionIvoxActionPushStringDictByte(In* in, Ctx* c) {
  if (FusedLocalStep(in, c)) return;
  in->push(in->DictItem(*c->pc++));
}
// A loop's test on a local as a compiler emits it:
//   StringDictByteGetVar k; Push X; LessThan2|Greater; BranchIfTrue|BranchIfFalse
// runs here whole when the local and X are integers and the run loop would
// run the four unchanged (the pushes and pops would leave every count as
// it was).
bool FusedLocalTest(In* in, Ctx* c) {
  const u8* p1 = c->pc + 1;
  if (*p1 != IvoxActionPush) return false;
  const u8* o = AlignedAt(p1 + 1);
  const u8* p2 = o + 8;
  const u8* p3 = p2 + 1;
  if (W(o) != 1 || (*p2 != IvoxActionLessThan2 && *p2 != IvoxActionGreater) ||
      (*p3 != IvoxActionBranchIfTrue && *p3 != IvoxActionBranchIfFalse))
    return false;
  const u8* te = c->targetEnd;
  if ((te && (te == p1 || te == p2)) || !in->RunsAt(c, p3, 2) || !in->HasRoom(2)) return false;
  IvoxHashItem* slot = IntegerLocal(in, c, *c->pc);
  if (!slot) return false;
  IvoxValue* b = Item(in, Ptr(W(o + 4)), 0);
  if (!b->isInteger()) return false;
  const s32 x = IvoxInteger::GetInt(slot->Value()), y = IvoxInteger::GetInt(b);
  const bool r = *p2 == IvoxActionLessThan2 ? x < y : x > y;
  const u8* ob = AlignedAt(p3 + 1);
  c->pc = const_cast<u8*>(ob) + 4;
  if (r == (*p3 == IvoxActionBranchIfTrue)) c->pc += s32(W(ob));
  in->CountRun(3);
  in->FlushTemporaries();
  return true;
}
void _FunctionIvoxActionPushStringDictWord(In* in, Ctx* c) {
  const u32 i = u32((c->pc[0] << 8) | c->pc[1]);
  c->pc += 2;
  in->push(in->DictItem(i));
}
void _FunctionIvoxActionPushStringGetVar(In* in, Ctx* c) {
  const KivStringC& name = IvoxCodeName(TextOperand(c));
  if (!c->target)
    if (IvoxHashItem* slot = in->localSlot(&name)) {
      in->push(slot->Value());
      return;
    }
  gstrTempString = name;  // shares the kept name and its hash
  in->push(in->getVariable(c->thisInstance, c->target, &gstrTempString, 1, 1));
}
void _FunctionIvoxActionStringDictByteGetVar(In* in, Ctx* c) {
  if (FusedLocalTest(in, c)) return;
  IvoxValue* item = in->DictItem(*c->pc++);
  if (!c->target && item->isString())
    if (IvoxHashItem* slot = in->localSlot(&static_cast<IvoxString*>(item)->str)) {
      in->push(slot->Value());
      return;
    }
  KivStringC name;
  if (item->isString())
    name = static_cast<IvoxString*>(item)->str;
  else
    item->toString(name);
  in->push(in->getVariable(c->thisInstance, c->target, &name, 1, 1));
}
}  // namespace

// The variable and member opcodes that the fused pushes run after them.
void _FunctionIvoxActionGetVariable(IvoxActionInterpreter* in, IvoxActionInterpreter::LocalContextT* c);
void _FunctionIvoxActionSetVariable(IvoxActionInterpreter* in, IvoxActionInterpreter::LocalContextT* c);
void _FunctionIvoxActionGetMember(IvoxActionInterpreter* in, IvoxActionInterpreter::LocalContextT* c);
void _FunctionIvoxActionSetMember(IvoxActionInterpreter* in, IvoxActionInterpreter::LocalContextT* c);

namespace {
void _FunctionIvoxActionPushStringGetMember(In* in, Ctx* c) {
  _FunctionIvoxActionPushString(in, c);
  if (!in->Aborted()) _FunctionIvoxActionGetMember(in, c);
}
void _FunctionIvoxActionPushStringSetVar(In* in, Ctx* c) {
  _FunctionIvoxActionPushString(in, c);
  if (!in->Aborted()) _FunctionIvoxActionSetVariable(in, c);
}
void _FunctionIvoxActionPushStringSetMember(In* in, Ctx* c) {
  _FunctionIvoxActionPushString(in, c);
  if (!in->Aborted()) _FunctionIvoxActionSetMember(in, c);
}
// `o.x = o.x + k` as a compiler emits it, after `Push o "x" o`:
//   StringDictByteGetMember x; Push k; Add2; SetMember
// runs here whole when x is an own integer member of the plain object o
// and k an integer, and the run loop would run the three opcodes unchanged.
// The member's value takes the sum in place when the table is its only
// holder, else a fresh integer goes in, as Add2 and SetMember would do.
bool FusedMemberAdd(In* in, Ctx* c, IvoxValue* name) {
  if (c->target || in->StackCount() < 3 || !in->HasRoom(1) || !name->isString()) return false;
  IvoxValue* object = in->at(0);
  if (!object->isKind(IvoxVFT_Object) || in->at(2) != object) return false;
  const KivStringC& key = static_cast<IvoxString*>(name)->str;
  IvoxValue* stored = in->at(1);
  if (!stored->isString() || !IvoxIsOrdinaryMemberNameCached(key)) return false;
  const KivStringC& storedKey = static_cast<IvoxString*>(stored)->str;
  if (storedKey.Data() != key.Data() && !IvoxIsOrdinaryMemberNameCached(storedKey)) return false;
  const u8* p0 = c->pc + 1;
  if (*p0 != IvoxActionPush || !in->RunsAt(c, p0, 0)) return false;
  const u8* o = AlignedAt(p0 + 1);
  const u8* p1 = o + 8;
  const u8* p2 = p1 + 1;
  if (W(o) != 1 || *p1 != IvoxActionAdd2 || *p2 != IvoxActionSetMember || !in->RunsAt(c, p1, 1) ||
      !in->RunsAt(c, p2, 2))
    return false;
  IvoxNativeHash& h = static_cast<IvoxObject*>(object)->m_hash;
  IvoxHashItem* it = h.FindItem(&key);
  if (!it || (storedKey.Data() != key.Data() && h.FindItem(&storedKey) != it)) return false;
  IvoxValue* a = it->Value();
  IvoxValue* b = Item(in, Ptr(W(o + 4)), 0);
  if (!a->isInteger() || !b->isInteger()) return false;
  const s32 sum = s32(u32(IvoxInteger::GetInt(a)) + u32(IvoxInteger::GetInt(b)));
  if (a->getRefCount() == 1 && !a->IsReleaseAtEnd())
    static_cast<IvoxIntegerBase*>(a)->Reset(sum);
  else
    h.StoreItemValue(it, IvoxInteger::Create(sum));
  c->pc = const_cast<u8*>(p2) + 1;
  in->CountRun(3);
  in->pop();
  in->pop();
  in->pop();
  in->FlushTemporaries();
  return true;
}
void _FunctionIvoxActionStringDictByteGetMember(In* in, Ctx* c) {
  if (FusedMemberAdd(in, c, in->DictItem(*c->pc))) return;
  _FunctionIvoxActionPushStringDictByte(in, c);
  if (!in->Aborted()) _FunctionIvoxActionGetMember(in, c);
}
void _FunctionIvoxActionPushZeroSetVar(In* in, Ctx* c) {
  _FunctionIvoxActionPush0(in, c);
  if (!in->Aborted()) _FunctionIvoxActionSetVariable(in, c);
}

// The opcodes whose handlers do nothing step over their operands.
void Empty(In*, Ctx* c) { c->pc = IvoxActionInterpreter::_skipOperand(c->pc[-1], c->pc); }

struct EmptyEntries {
  EmptyEntries() {
    for (int op = 1; op < IvoxActionInterpreter::kNumTableEntries; ++op)
      if (IvoxOpcode(u8(op)).name && IvoxOpcode(u8(op)).empty) IvoxActionInterpreter::sGlobalTable[op] = Empty;
  }
} s_emptyEntries;

// Two opcodes that push the undefined value alike, each with its own handler name.
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionPushNULL = _FunctionIvoxActionPushUndefined;
const IvoxActionInterpreter::RegisterHandlers s_pushHandlers{
    {IvoxActionPush, _FunctionIvoxActionPush},
    {IvoxActionPop, _FunctionIvoxActionPop},
    {IvoxActionPushDuplicate, _FunctionIvoxActionPushDuplicate},
    {IvoxActionStackSwap, _FunctionIvoxActionStackSwap},
    {IvoxActionStoreRegister, _FunctionIvoxActionStoreRegister},
    {IvoxActionDefineDictionary, _FunctionIvoxActionDefineDictionary},
    {IvoxActionPushThis, _FunctionIvoxActionPushThis},
    {IvoxActionPushGlobal, _FunctionIvoxActionPushGlobal},
    {IvoxActionPush0, _FunctionIvoxActionPush0},
    {IvoxActionPush1, _FunctionIvoxActionPush1},
    {IvoxActionPushTrue, _FunctionIvoxActionPushTrue},
    {IvoxActionPushFalse, _FunctionIvoxActionPushFalse},
    {IvoxActionPushNULL, _FunctionIvoxActionPushNULL},
    {IvoxActionPushUndefined, _FunctionIvoxActionPushUndefined},
    {IvoxActionPushThisVariable, _FunctionIvoxActionPushThisVariable},
    {IvoxActionPushGlobalVariable, _FunctionIvoxActionPushGlobalVariable},
    {IvoxActionPushFloat, _FunctionIvoxActionPushFloat},
    {IvoxActionPushByte, _FunctionIvoxActionPushByte},
    {IvoxActionPushWord, _FunctionIvoxActionPushWord},
    {IvoxActionPushDWord, _FunctionIvoxActionPushDWord},
    {IvoxActionPushString, _FunctionIvoxActionPushString},
    {IvoxActionPushStringDictByte, _FunctionIvoxActionPushStringDictByte},
    {IvoxActionPushStringDictWord, _FunctionIvoxActionPushStringDictWord},
    {IvoxActionPushStringGetVar, _FunctionIvoxActionPushStringGetVar},
    {IvoxActionStringDictByteGetVar, _FunctionIvoxActionStringDictByteGetVar},
    {IvoxActionPushStringGetMember, _FunctionIvoxActionPushStringGetMember},
    {IvoxActionPushStringSetVar, _FunctionIvoxActionPushStringSetVar},
    {IvoxActionPushStringSetMember, _FunctionIvoxActionPushStringSetMember},
    {IvoxActionStringDictByteGetMember, _FunctionIvoxActionStringDictByteGetMember},
    {IvoxActionPushZeroSetVar, _FunctionIvoxActionPushZeroSetVar},
};
}  // namespace
