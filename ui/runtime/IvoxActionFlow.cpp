// Call and control-flow opcodes: calls of functions and methods, the fused
// call-and-pop and call-and-assign forms, return, branches and CallFrame.
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxFunction.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

void _FunctionIvoxActionSetVariable(IvoxActionInterpreter* in, IvoxActionInterpreter::LocalContextT* c);

namespace {
using In = IvoxActionInterpreter;
using Ctx = IvoxActionInterpreter::LocalContextT;

void Flush(In* in) { in->FlushTemporaries(); }
u8* Aligned(const Ctx* c) { return ivoximg::AlignedOperand(c->pc); }
s32 Offset(Ctx* c) {
  u8* o = Aligned(c);
  c->pc = o + 4;
  return s32(ivoximg::W(o));
}

// The function a call site found by a plain name, kept while nothing could
// change the answer: no local frame, or the same frame table in the same
// key state (stamp) without the name; the same instance whose own member
// table, in the same key state, held the name. The value is read from the
// slot each time (an empty slot goes the usual way).
struct CalleeSite {
  const u8* site = nullptr;
  const KivStringC::StringDataC* name = nullptr;
  IvoxValue* context = nullptr;
  IvoxNativeHash* frame = nullptr;
  u64 frameStamp = 0;
  IvoxNativeHash* table = nullptr;
  u64 tableStamp = 0;
  IvoxHashItem* item = nullptr;
};
CalleeSite s_callees[64];
IvoxNativeHash* LocalMembers(In* in) {
  IvoxValue* f = in->LocalFrameCount() ? in->localFrameTop() : nullptr;
  if (!f) return nullptr;
  if (f->isKind(IvoxVFT_FrameStack)) return &static_cast<IvoxFrameStack*>(f)->m_hash;
  return f->getNativeHashVirtual();
}
// getVariable(context, none, name, 1, 1) for a plain name on an instance.
IvoxValue* Callee(In* in, const u8* site, IvoxValue* context, const KivStringC* name) {
  CalleeSite& e = s_callees[(u64(reinterpret_cast<uintptr_t>(site)) * 0x9E3779B97F4A7C15ull) >> 58];
  IvoxNativeHash* frame = LocalMembers(in);
  if (e.site == site && e.name == name->Data() && e.context == context && e.frame == frame &&
      (!frame || frame->Stamp() == e.frameStamp) && context->isMovieClipHandle()) {
    IvoxNativeHash* h = context->getNativeHashVirtual();
    if (h && h == e.table && h->Stamp() == e.tableStamp)
      if (IvoxValue* v = e.item->Value()) return v;
  }
  IvoxValue* v = in->getVariable(context, nullptr, name, 1, 1);
  // Kept only for an ordinary name that the frame lacks and the instance's
  // own table holds with this value.
  e.site = nullptr;
  if (!context || !context->isMovieClipHandle() || !IvoxIsOrdinaryMemberNameCached(*name) ||
      IvoxIsPrototypeName(name) || IvoxIsProtoName(name) || (frame && frame->FindItem(name)))
    return v;
  IvoxNativeHash* h = context->getNativeHashVirtual();
  IvoxHashItem* it = h ? h->FindItem(name) : nullptr;
  if (!it || it->Value() != v) return v;
  e = {site, name->Data(), context, frame, frame ? frame->Stamp() : 0, h, h->Stamp(), it};
  return v;
}

void _FunctionIvoxActionCallFunction(In* in, Ctx* c) {
  IvoxValue* name = in->at(0);
  IvoxValue* count = in->at(1);
  if (!count) {
    in->Abort("value stack empty");
    return;
  }
  const int argc = IvoxToInteger(count);
  IvoxValue* context = nullptr;
  // An array stands for its element 0.
  IvoxValue* fn = name->isKind(IvoxVFT_Array) ? static_cast<IvoxArray*>(name)->get(0) : name;
  if (fn->isString() && !c->target && IvoxIsPlainNameCached(static_cast<IvoxString*>(fn)->str)) {
    // A plain name is its own leaf on the this instance.
    context = c->thisInstance;
    fn = context ? Callee(in, c->pc, context, &static_cast<IvoxString*>(fn)->str)
                 : in->getVariable(context, nullptr, &static_cast<IvoxString*>(fn)->str, 1, 1);
  } else if (fn->isString()) {
    KivStringC leaf;
    In::getContext(c->thisInstance, c->target, &static_cast<IvoxString*>(fn)->str, &context, leaf);
    fn = in->getVariable(context ? context : c->thisInstance, c->target, &leaf, 1, 1);
  }
  fn->AddRefInline();
  in->pop();
  in->pop();
  // A count past the stack would take what is not there: no arguments then.
  in->callFunction(context ? context : c->thisInstance, fn, argc >= 0 && argc <= in->StackCount() ? argc : 0);
  fn->ReleaseInline();
}

bool NameIs(const KivStringC& name, const char* what) { return Ivox_stricmp(name.c_str(), what) == 0; }

// The flags word of a class instance (an object or a clip built by a class
// constructor, bit 0); bit 1 marks a running method.
u32* Flagged(IvoxValue* v) {
  u32* flags = nullptr;
  if (v && v->isKind(IvoxVFT_Object))
    flags = &static_cast<IvoxObject*>(v)->m_uFlags;
  else if (v && v->isMovieClipHandle())
    flags = &static_cast<IvoxCIH*>(v)->m_uFlags;
  return flags && (*flags & 1) ? flags : nullptr;
}

void _FunctionIvoxActionCallMethod(In* in, Ctx* c) {
  IvoxValue* nameValue = in->at(0);
  IvoxValue* object = in->at(1);
  IvoxValue* count = in->at(2);
  if (!count) {
    in->Abort("value stack empty");
    return;
  }
  KivStringC name;
  nameValue->toString(name);
  int argc = count->toInteger();
  // A count past the stack would take what is not there.
  if (argc < 0) argc = 0;
  if (argc > in->StackCount() - 3) argc = in->StackCount() - 3;
  if (object->isUndefined()) {
    for (int i = 0; i < argc + 3; ++i) in->pop();
    in->push(gpUndefinedValue);
    return;
  }
  if (!in->pushThis(c->thisInstance)) return;
  // The object and a taken receiver outlive their stack entries.
  IvoxValue* held[3];
  int nHeld = 0;
  auto Hold = [&](IvoxValue* v) {
    v->AddRef();
    held[nHeld++] = v;
  };
  Hold(object);
  const bool countIsNumber = count->isInteger() || count->isFloat();
  Hold(count);
  in->pop();
  in->pop();
  in->pop();
  IvoxValue* fn = in->getVariable(object, nullptr, &name, 1, 1);
  IvoxValue* receiver = object;
  if (fn->isUndefined() && (NameIs(name, "apply") || NameIs(name, "call"))) {
    fn = object;
    if (countIsNumber) {
      if (argc > 0) {
        receiver = in->top();
        Hold(receiver);
        in->pop();
        --argc;
      } else {
        receiver = gpUndefinedValue;
      }
    } else {
      receiver = count;
      if (IvoxValue* t = in->top()) {
        if (t->toInteger() > 1 && in->at(1)) {
          if (in->at(1)->isDefined()) Hold(receiver = in->at(1));
          in->pop();
        }
        in->pop();
      }
      if (argc > in->StackCount()) argc = in->StackCount();
    }
    // apply spreads an array argument: element 0 ends on top, the first argument.
    IvoxValue* list = argc > 0 ? in->top() : nullptr;
    if (NameIs(name, "apply") && list && list->isKind(IvoxVFT_Array)) {
      auto* array = static_cast<IvoxArray*>(list);
      array->AddRef();
      in->pop();
      const int n = array->Length();
      for (int i = n - 1; i >= 0 && !in->Aborted(); --i) in->push(array->get(i));
      array->Release();
      if (in->Aborted()) {
        for (int i = 0; i < nHeld; ++i) held[i]->Release();
        in->popThis();
        return;
      }
      argc += n - 1;
    }
  }
  u32* flagged = Flagged(receiver);
  IvoxValue* pushedWith = nullptr;
  if (flagged) {
    if (in->m_iMethodCallDepth == 0) {
      *flagged |= 2;
      IvoxValue* w = receiver == c->super
                         ? in->getVariable(c->thisInstance, nullptr, &StringPool::saConstant[162], 1, 1)
                         : receiver;
      if (in->pushWith(w)) {
        w->AddRef();
        pushedWith = w;
      }
    }
    ++in->m_iMethodCallDepth;
  }
  // The identity first: the chain walk looks names up, and most receivers are not it.
  if (receiver == gpGlobalMovieclipPrototype && receiver->isMCInParentChain()) receiver = in->thisTop();
  if (receiver && receiver == c->super && receiver->isDefined() && fn->isKind(IvoxVFT_ScriptFunction) &&
      receiver->isMCInParentChain()) {
    // A clip class's super call runs the method on the caller's instance.
    if (receiver->isKind(IvoxVFT_Object)) static_cast<IvoxObject*>(receiver)->m_uFlags &= ~2u;
    auto* sf = static_cast<IvoxScriptFunction*>(fn);
    sf->AddRef();
    IvoxCIH* const defining = sf->m_pInstance;
    IvoxCIH* const caller = c->thisInstance;
    if (caller) caller->AddRef();
    sf->m_pInstance = caller;
    in->callFunction(receiver, fn, argc);
    if (sf->m_pInstance == caller) {
      sf->m_pInstance = defining;
      if (caller) caller->Release();
    }
    sf->Release();
  } else {
    in->callFunction(receiver, fn, argc);
  }
  if (Flagged(receiver) && --in->m_iMethodCallDepth < 0) in->m_iMethodCallDepth = 0;
  // The entry this call pushed goes with it, also the "this" of a super call.
  if (pushedWith && in->withTop() == pushedWith && in->m_iMethodCallDepth == 0) {
    in->popWith();
    pushedWith->Release();
    *flagged &= ~2u;
  }
  for (int i = 0; i < nHeld; ++i)
    held[i]->Release();
  in->popThis();
}

void _FunctionIvoxActionCallFuncAndPop(In* in, Ctx* c) {
  _FunctionIvoxActionCallFunction(in, c);
  if (in->Aborted()) return;
  in->pop();
  Flush(in);
}
void _FunctionIvoxActionCallFuncSetVar(In* in, Ctx* c) {
  _FunctionIvoxActionCallFunction(in, c);
  if (!in->Aborted()) _FunctionIvoxActionSetVariable(in, c);
}
void _FunctionIvoxActionCallMethodPop(In* in, Ctx* c) {
  _FunctionIvoxActionCallMethod(in, c);
  if (in->Aborted()) return;
  in->pop();
  Flush(in);
}
void _FunctionIvoxActionCallMethodSetVar(In* in, Ctx* c) {
  _FunctionIvoxActionCallMethod(in, c);
  if (!in->Aborted()) _FunctionIvoxActionSetVariable(in, c);
}
template <void (*Then)(In*, Ctx*)>
void Dict(In* in, Ctx* c) {
  in->push(in->DictItem(*c->pc++));
  if (!in->Aborted()) Then(in, c);
}

void _FunctionIvoxActionReturn(In*, Ctx* c) { c->returned = 1; }
void _FunctionIvoxActionBranchAlways(In* in, Ctx* c) {
  const s32 off = Offset(c);
  c->pc += off;
  Flush(in);
}
template <bool OnTrue>
void BranchIf(In* in, Ctx* c) {
  const s32 off = Offset(c);
  IvoxValue* v = in->top();
  if (!v) {
    in->Abort("value stack empty");
    return;
  }
  const bool cond = IvoxToInteger(v) != 0;
  in->pop();
  if (cond == OnTrue) c->pc += off;
  Flush(in);
}

void _FunctionIvoxActionCallFrame(In* in, Ctx* c) {
  IvoxValue* v = in->top();
  if (!v) {
    in->Abort("value stack empty");
    return;
  }
  const int frame = IvoxFrameOfValue(v, c);
  in->pop();
  if (frame == -1 || !c->thisInstance) return;
  // A frame that calls itself stops at the checked stacks; the caller goes on.
  if (in->CallStacksFull()) {
    in->ReportNestedTooDeep(true);
    return;
  }
  if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(c->thisInstance))
    IvoxMovie(s->m_pCharacter).runFrameActions(c->thisInstance, frame);
}

// The handlers made from one template, by their opcodes' names.
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionDictCallFuncPop = Dict<_FunctionIvoxActionCallFuncAndPop>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionDictCallFuncSetVar =
    Dict<_FunctionIvoxActionCallFuncSetVar>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionDictCallMethodPop = Dict<_FunctionIvoxActionCallMethodPop>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionDictCallMethodSetVar =
    Dict<_FunctionIvoxActionCallMethodSetVar>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBranchIfTrue = BranchIf<true>;
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionBranchIfFalse = BranchIf<false>;
const IvoxActionInterpreter::RegisterHandlers s_flowHandlers{
    {IvoxActionCallFunction, _FunctionIvoxActionCallFunction},
    {IvoxActionCallMethod, _FunctionIvoxActionCallMethod},
    {IvoxActionCallFuncAndPop, _FunctionIvoxActionCallFuncAndPop},
    {IvoxActionCallFuncSetVar, _FunctionIvoxActionCallFuncSetVar},
    {IvoxActionCallMethodPop, _FunctionIvoxActionCallMethodPop},
    {IvoxActionCallMethodSetVar, _FunctionIvoxActionCallMethodSetVar},
    {IvoxActionDictCallFuncPop, _FunctionIvoxActionDictCallFuncPop},
    {IvoxActionDictCallFuncSetVar, _FunctionIvoxActionDictCallFuncSetVar},
    {IvoxActionDictCallMethodPop, _FunctionIvoxActionDictCallMethodPop},
    {IvoxActionDictCallMethodSetVar, _FunctionIvoxActionDictCallMethodSetVar},
    {IvoxActionReturn, _FunctionIvoxActionReturn},
    {IvoxActionBranchAlways, _FunctionIvoxActionBranchAlways},
    {IvoxActionBranchIfTrue, _FunctionIvoxActionBranchIfTrue},
    {IvoxActionBranchIfFalse, _FunctionIvoxActionBranchIfFalse},
    {IvoxActionCallFrame, _FunctionIvoxActionCallFrame},
};
}  // namespace
