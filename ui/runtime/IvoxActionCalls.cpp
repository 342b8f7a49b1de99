// Calling a function value: natives read their arguments in place, script
// functions run their body in a local frame with their definer's dictionary.
#include <cstddef>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxFunction.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using ivoximg::SetW;
using ivoximg::W;

namespace {
u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }

struct CodeName {
  const char* key = nullptr;
  KivStringC name;
  bool plain = false;
};
constexpr u32 kCodeNameBits = 7;
CodeName s_codeNames[1u << kCodeNameBits];

// Code names are a few bytes: an inline loop beats the library call.
inline bool SameText(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (*a == '\0') return true;
  return false;
}
}  // namespace

namespace {
CodeName& CodeNameEntry(const char* text) {
  if (!text) text = "";
  // Every address bit counts: short names lie a few bytes apart.
  const u64 mixed = u64(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull;
  CodeName& e = s_codeNames[mixed >> (64 - kCodeNameBits)];
  if (e.key != text || !SameText(e.name.c_str(), text)) {
    e.name = text;
    e.key = text;
    e.plain = IvoxIsPlainName(e.name);
  }
  return e;
}
}  // namespace

const KivStringC& IvoxCodeName(const char* text) { return CodeNameEntry(text).name; }

const KivStringC& IvoxCodeName(const char* text, bool* plain) {
  CodeName& e = CodeNameEntry(text);
  *plain = e.plain;
  return e.name;
}

void IvoxClearCodeNames() {
  for (CodeName& e : s_codeNames) {
    e.key = nullptr;
    e.name.Clear();
    e.plain = false;
  }
}

IvoxScriptFunction::IvoxScriptFunction(u8* definition, IvoxValue* frame, IvoxCharacter* character, IvoxCIH* instance)
    : IvoxObject(8, IvoxVFT_ScriptFunction),
      m_pFrame(frame),
      m_pDefinition(definition),
      m_pCharacter(character),
      m_pInstance(instance) {
  if (m_pInstance) m_pInstance->AddRef();
  auto* prototype = new IvoxPrototype();
  m_hash.SetPrototypeGC(prototype);
  if (gpGlobalGlobalObject) {
    IvoxValue* object = gpGlobalGlobalObject->m_hash.Lookup(KivStringC("object"));
    if (IvoxNativeHash* h = object ? object->getNativeHashVirtual() : nullptr)
      if (IvoxValue* proto = h->GetProto()) prototype->m_hash.SetProtoGC(proto);
  }
}

IvoxValue* IvoxScriptFunction::GetGCPointer(int i) const {
  if (i == 0) return m_pFrame;
  if (i == 1) return m_pInstance;
  return m_hash.GetGCPointer(i - 2);
}

void IvoxScriptFunction::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  if (m_pFrame) visit(m_pFrame);
  if (m_pInstance) visit(m_pInstance);
  m_hash.VisitGCPointers(visit);
}

void IvoxScriptFunction::DestroyGCPointers() {
  if (IvoxValue* f = m_pFrame) {
    m_pFrame = nullptr;
    f->Release();
  }
  if (IvoxCIH* h = m_pInstance) {
    m_pInstance = nullptr;
    h->Release();
  }
  m_hash.DestroyGCPointers();
}

IvoxCIH* IvoxScriptFunctionInstance(IvoxValue* function) {
  return function && function->isKind(IvoxVFT_ScriptFunction) ? static_cast<IvoxScriptFunction*>(function)->m_pInstance
                                                               : nullptr;
}

bool IvoxScriptFunction::MayCallMethods() {
  if (!m_uMethodCalls) {
    const u8* b = Body();
    m_uMethodCalls = 1;
    for (u32 i = 0, n = BodyLength(); i < n; ++i)
      if (b[i] == IvoxActionCallMethod || b[i] == IvoxActionCallMethodPop || b[i] == IvoxActionCallMethodSetVar ||
          b[i] == IvoxActionDictCallMethodPop || b[i] == IvoxActionDictCallMethodSetVar) {
        m_uMethodCalls = 2;
        break;
      }
  }
  return m_uMethodCalls == 2;
}

u32 IvoxScriptFunction::ParamCount() const {
  return W(m_pDefinition + offsetof(IvoxAction_DefineFunction, paramCount));
}
const char* IvoxScriptFunction::ParamName(u32 i) const {
  const char* n = reinterpret_cast<const char*>(
      Ptr(W(Ptr(W(m_pDefinition + offsetof(IvoxAction_DefineFunction, params))) + 4 * i)));
  return n ? n : "";
}
u32 IvoxScriptFunction::BodyLength() const {
  return W(m_pDefinition + offsetof(IvoxAction_DefineFunction, bodyLength));
}
u8* IvoxScriptFunction::Body() const { return m_pDefinition + kIvoxFunctionRecordSize; }

IvoxFrameStack* IvoxFrameStack::MakeForCall(const u8* shape, const KivStringC* params, u32 count) {
  if (s_spareCount) {
    IvoxFrameStack* f = s_spares[--s_spareCount];
    f->nValueData = IvoxVFT_FrameStack | 0x8000u;  // defined, no root, unmarked, not queued
    f->nRefCount = 0;
    // A spare laid out for another call (or another function at the same
    // record address) is emptied first.
    if (f->m_pShape && (f->m_pShape != shape || !f->KeysAtHomes(params, count))) {
      f->m_hash.ClearForReuse(kCapacity);
      f->m_pShape = nullptr;
    }
    IvoxGC::AddGCIvoxValue(f);
    return f;
  }
  auto* f = new IvoxFrameStack();
  if (f->IsReleaseAtEnd() && gpValuesToRelease && gpValuesToRelease->TakeLast(f)) f->ClearReleaseAtEnd();
  return f;
}

// Each name by its very key representation in its own home slot, the homes
// all different, and no other key (a tombstone counts as one): the layout
// that binding the names in order into an empty table gives.
bool IvoxFrameStack::HoldsExactly(const KivStringC* params, u32 count) const {
  if (!params || !count || m_hash.GetProto() || m_hash.GetPrototype() || m_hash.Capacity() != kCapacity) return false;
  u32 homes = 0;
  for (u32 i = 0; i < count; ++i) {
    const KivStringC::StringDataC* d = params[i].Data();
    if (!d->m_uHash || d == &KivStringC::s_EmptyInternalData) return false;
    const u32 home = d->m_uHash & u32(kCapacity - 1);
    if (homes & (1u << home)) return false;
    homes |= 1u << home;
  }
  u32 keys = 0;
  for (int i = 0; i < kCapacity; ++i) keys += m_hash.HomeKey(u32(i)) != nullptr;
  return keys == count && KeysAtHomes(params, count);
}
// A shaped spare holds no other key (it was checked as it was kept): the
// names' own keys in their homes are enough.
bool IvoxFrameStack::KeysAtHomes(const KivStringC* params, u32 count) const {
  for (u32 i = 0; i < count; ++i) {
    const KivStringC::StringDataC* d = params[i].Data();
    if (m_hash.HomeKey(d->m_uHash & u32(kCapacity - 1)) != d) return false;
  }
  return true;
}

void IvoxFrameStack::Retire(const u8* shape, const KivStringC* params, u32 count) {
  nRefCount = 0;
  if (s_spareCount == kMaxSpares) {
    ForceDelete();
    return;
  }
  if (shape && HoldsExactly(params, count)) {
    m_hash.ReleaseValuesKeepKeys();
    m_pShape = shape;
  } else {
    m_hash.ClearForReuse(kCapacity);
    m_pShape = nullptr;
  }
  IvoxGC::RemoveGCIvoxValue(this);
  s_spares[s_spareCount++] = this;
}

void IvoxFrameStack::ClearSpares() {
  while (s_spareCount) s_spares[--s_spareCount]->ForceDelete();
}

bool IvoxActionInterpreter::CallStacksFull() const {
  return m_iLocalFrameCount >= m_localFrames.size || m_iThisCount >= m_this.size;
}

void IvoxActionInterpreter::ReportNestedTooDeep(bool frame) {
  const u32 bit = frame ? 2u : 1u;
  if (m_uDepthReported & bit) return;
  m_uDepthReported |= bit;
  IvoxReport(frame ? "frame calls nested too deep; the innermost does nothing"
                   : "script calls nested too deep; the innermost call yields undefined");
}

// A native routine reads its arguments in place; they go after it returns.
void IvoxActionInterpreter::callFunction(IvoxValue* thisValue, IvoxValue* function, int argc) {
  if (argc < 0) argc = 0;
  if (argc > m_iStackCount) argc = m_iStackCount;
  IvoxValue* result = gpUndefinedValue;
  if (function && function->isKind(IvoxVFT_NativeFunction)) {
    const int saved = m_iNativeArgc;
    m_iNativeArgc = argc;
    result = static_cast<IvoxNativeFunction*>(function)->m_pRoutine(thisValue, argc);
    m_iNativeArgc = saved;
    if (!result) result = gpUndefinedValue;
  } else if (function && function->isKind(IvoxVFT_ScriptFunction)) {
    auto* fn = static_cast<IvoxScriptFunction*>(function);
    IvoxCIH* instance = fn->m_pInstance;
    if (instance && instance->isDefined() && instance->getVtblIndex() != IvoxVFT_CharacterLevelInst) {
      if (CallStacksFull()) {
        // Endless recursion: the call yields undefined instead.
        ReportNestedTooDeep(false);
      } else {
        runScriptFunction(thisValue, fn, argc);
        return;
      }
    }
  }
  result->AddRef();  // kept alive across the pops
  for (int i = 0; i < argc; ++i) pop();
  push(result);
  result->Release();
}

void IvoxActionInterpreter::runScriptFunction(IvoxValue* thisValue, IvoxScriptFunction* fn, int argc) {
  fn->AddRefInline();  // a body may drop the last other reference
  const u32 savedCount = m_uDictCount;
  u8* const savedItems = m_pDictItems;
  m_uDictCount = W(fn->m_pDefinition + offsetof(IvoxAction_DefineFunction, dictCount));
  m_pDictItems = Ptr(W(fn->m_pDefinition + offsetof(IvoxAction_DefineFunction, dict)));
  const u32 params = fn->ParamCount();
  const bool direct = fn->m_pInstance && !fn->m_pInstance->isKind(IvoxVFT_CharacterShapeInst);
  // A call whose plain parameters all go straight into a fresh frame may
  // take a spare laid out for it by its last call.
  bool shapeable = direct && params && params <= IvoxScriptFunction::kKeptParams && fn->m_uParamsKept >= params;
  for (u32 i = 0; shapeable && i < params; ++i) shapeable = fn->m_paramPlain[i];
  const u8* const shape = shapeable ? fn->m_pDefinition : nullptr;
  IvoxFrameStack* fresh = fn->m_pFrame ? nullptr : IvoxFrameStack::MakeForCall(shape, fn->m_params, params);
  IvoxValue* frame = fresh ? fresh : fn->m_pFrame;
  pushLocalFrame(frame);
  frame->setGCRoot(1);
  u32 first = 0;
  if (fresh && fresh->Shape()) {
    // The keys are in place: the values go into their slots as Set would.
    for (; first < params; ++first) {
      IvoxValue* v = int(first) < argc ? at(int(first)) : gpUndefinedValue;
      fresh->m_hash.StoreItemValue(fresh->ParamSlot(fn->m_params[first]), v);
    }
  }
  for (u32 i = first; i < params; ++i) {
    IvoxValue* v = int(i) < argc ? at(int(i)) : gpUndefinedValue;
    if (i < IvoxScriptFunction::kKeptParams) {
      if (fn->m_uParamsKept <= i) {
        bool plain = false;
        fn->m_params[i] = IvoxCodeName(fn->ParamName(i), &plain);
        fn->m_paramPlain[i] = plain;
        fn->m_uParamsKept = i + 1;
      }
      // A plain name into a fresh frame: what bindParameter would do, without the call.
      if (fresh && direct && v && fn->m_paramPlain[i])
        fresh->m_hash.Set(&fn->m_params[i], v);
      else
        bindParameter(fn->m_pInstance, &fn->m_params[i], fn->m_paramPlain[i], v);
      continue;
    }
    bool plain = false;
    const KivStringC name = IvoxCodeName(fn->ParamName(i), &plain);
    bindParameter(fn->m_pInstance, &name, plain, v);
  }
  for (int i = 0; i < argc; ++i) pop();
  pushThis(thisValue ? thisValue : gpUndefinedValue);
  const int base = m_iStackCount;
  // `super` is read for the run only when the host hears of its absence or
  // the body may call a method (otherwise nothing reads it).
  runStream(fn->Body(), fn->m_pInstance, s32(fn->BodyLength()),
            gIvoxFuncs.pfnUninitializedVarAccess || fn->MayCallMethods());
  if (m_iStackCount == base) push(gpUndefinedValue);  // an ended run leaves no result
  // A body that returned with values of its own below the result (a loop's
  // names) leaves only the result.
  if (m_iStackCount > base + 1) {
    IvoxValue* result = top();
    result->AddRef();
    while (m_iStackCount > base) pop();
    push(result);
    result->Release();
  }
  popThis();
  // Off the stack the frame is no root: a function that kept it reaches it,
  // and a cycle of the two is garbage the collector can take.
  frame->AddRefInline();
  popLocalFrame();
  bool stillRunning = false;
  for (int i = 0; i < m_iLocalFrameCount; ++i) stillRunning |= m_localFrames.items[i] == frame;
  if (!stillRunning) frame->setGCRoot(0);
  // A fresh frame that nothing kept (no function defined in the call holds
  // it) goes now rather than at the next flush.
  if (fresh && !stillRunning && frame->getRefCount() == 1 && !frame->IsReleaseAtEnd())
    fresh->Retire(shape, fn->m_params, params);
  else
    frame->ReleaseInline();
  m_uDictCount = savedCount;
  m_pDictItems = savedItems;
  fn->ReleaseInline();
}

// ---------------------------------------------------------------------------
// DefineFunction
// ---------------------------------------------------------------------------
namespace {
using In = IvoxActionInterpreter;
using Ctx = IvoxActionInterpreter::LocalContextT;

void _FunctionIvoxActionDefineFunction(In* in, Ctx* c) {
  u8* record = ivoximg::AlignedOperand(c->pc);
  c->pc = record + kIvoxFunctionRecordSize + W(record + offsetof(IvoxAction_DefineFunction, bodyLength));
  SetW(record + 16, in->m_uDictCount);
  SetW(record + 20, u32(reinterpret_cast<uintptr_t>(in->m_pDictItems)));
  IvoxValue* frame = in->localFrameTop();
  if (frame) frame->AddRef();
  IvoxCharacter* root = nullptr;
  if (IvoxCharacterSpriteInst* s = c->thisInstance ? IvoxSpriteOf(c->thisInstance) : nullptr)
    root = IvoxRootOf(s->m_pCharacter);
  auto* fn = new IvoxScriptFunction(record, frame, root, c->thisInstance);
  const char* name = reinterpret_cast<const char*>(Ptr(W(record)));
  if (name && *name) {
    KivStringC n(name);
    in->setVariable(c->thisInstance, c->target, &n, fn, 1, 1);
  } else {
    in->push(fn);
  }
}

const IvoxActionInterpreter::RegisterHandlers s_callHandlers{
    {IvoxActionDefineFunction, _FunctionIvoxActionDefineFunction},
};
}  // namespace
