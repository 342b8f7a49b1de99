// Object opcodes: locals, deletes, object literals, new, for-in, typeof,
// target paths and with blocks; and the creation and enumeration routines
// behind them.
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

namespace {
using In = IvoxActionInterpreter;
using Ctx = IvoxActionInterpreter::LocalContextT;
constexpr int kObjectName = 99;  // "object" among the fixed names

// Reports and aborts when fewer than n values are on the stack. A handler must return at once on
// false; the run loop then stops at its abort check.
bool Need(In* in, int n) {
  if (in->StackCount() >= n) return true;
  in->Abort("value stack empty");
  return false;
}
// A name taken as text: a string's own text, anything else converted.
KivStringC Text(IvoxValue* v) {
  if (v->isString()) return static_cast<IvoxString*>(v)->str;
  KivStringC t;
  v->toString(t);
  return t;
}
// Swaps n operands for one result. The result may be one of those operands or be held only by
// them, so it gets a reference of its own before the pops and loses it once the stack holds it.
// Values marked for release at the end go without that count.
void Replace(In* in, int n, IvoxValue* result) {
  const bool hold = !result->IsReleaseAtEnd();
  if (hold) result->AddRef();
  for (int i = 0; i < n; ++i) in->pop();
  in->push(result);
  if (hold) result->Release();
}
void PopN(In* in, int n) {
  for (int i = 0; i < n && in->StackCount(); ++i) in->pop();
}
}  // namespace

// The object that new makes, holding one reference for the caller, or null
// when className names no function (the arguments are gone either way).
IvoxValue* _createObject(IvoxValue* context, IvoxValue* target, const KivStringC* className, int argc) {
  In& in = gIvoxActionInterpreter;
  if (argc < 0) argc = 0;
  // The count comes from script operands, so it is cut to what the stack really holds.
  if (argc > in.StackCount()) argc = in.StackCount();
  IvoxValue* ctor = in.getVariable(context, target, className, 1, 1);
  if (!ctor->isKind(IvoxVFT_NativeFunction) && !ctor->isKind(IvoxVFT_ScriptFunction)) {
    PopN(&in, argc);
    return nullptr;
  }
  // The constructor may run script that drops the variable naming it, so a reference keeps it
  // until the call is over.
  ctor->AddRef();
  IvoxObject* obj = IvoxCreateNativeObject(context, className, argc);
  obj->AddRef();
  IvoxNativeHash* ch = ctor->getNativeHashVirtual();
  IvoxValue* prototype = ch->GetPrototype();
  // A function without a prototype gets one here and keeps it, so later objects made from it share
  // the same one.
  if (!prototype) {
    prototype = new IvoxPrototype();
    ch->SetPrototypeGC(prototype);
  }
  // The prototype is linked before the call so that the constructor's code already sees inherited
  // members. Bit 2 of the flags is set only while the constructor runs; bit 1 stays.
  obj->m_uFlags |= 3;
  obj->m_hash.SetProtoGC(prototype);
  in.callFunction(obj, ctor, argc);
  obj->m_uFlags &= ~2u;
  in.pop();  // new yields the object, never the constructor's result
  ctor->Release();
  return obj;
}

// Replaces the top (an object or its name) with undefined, then pushes the
// names of its members and of its prototype chain's.
void _doEnumerate(IvoxValue* context, IvoxValue* target) {
  In& in = gIvoxActionInterpreter;
  IvoxValue* object = in.top();
  if (!object) return;
  if (object->isString()) object = in.getVariable(context, target, &static_cast<IvoxString*>(object)->str, 1, 1);
  // The stack may hold the last reference, so one is taken before the pop.
  object->AddRef();
  in.pop();
  // Lies beneath the names, so it comes off the stack after the last of them.
  in.push(gpUndefinedValue);
  IvoxNativeHash* table = object->getNativeHashVirtual();
  // The link limit ends the walk even if a prototype chain leads back to itself. A refused push
  // can abort the run, which stops both loops.
  for (int links = 0; table && links < kIvoxMaxChainLinks && !in.Aborted(); ++links) {
    for (IvoxHashItem* it = table->getFirstItem(); it && !in.Aborted(); it = table->getNextItem(it)) {
      KivStringC key = it->Key();
      if (Ivox_stricmp(key.c_str(), "__proto__") == 0 || Ivox_stricmp(key.c_str(), "prototype") == 0) continue;
      // Names are not compared between links: a member found in the object and again in its
      // prototype is pushed twice.
      in.push(IvoxString::Create(key));
    }
    IvoxValue* proto = table->GetProto();
    table = proto ? proto->getNativeHashVirtual() : nullptr;
  }
  object->Release();
}

namespace {
void _FunctionIvoxActionDefineLocal(In* in, Ctx* c) {
  if (!Need(in, 2)) return;
  KivStringC name = Text(in->at(1));
  // The value is borrowed from the stack, so both operands stay there until the store is done.
  in->setVariable(c->thisInstance, c->target, &name, in->at(0), 0, 1);
  in->pop();
  in->pop();
}
void _FunctionIvoxActionDefineLocal2(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  KivStringC name = Text(in->top());
  // A declaration without a value must not wipe an existing one: with i already 5, declaring i
  // again leaves 5.
  if (in->getVariable(c->thisInstance, c->target, &name, 0, 1)->isUndefined())
    in->setVariable(c->thisInstance, c->target, &name, gpUndefinedValue, 0, 1);
  in->pop();
}
void _FunctionIvoxActionDelete(In* in, Ctx* c) {
  if (!Need(in, 2)) return;
  IvoxValue* object = in->at(1);
  // A value with no member table has nothing to delete, yet the result pushed is still 1.
  if (object->ContainsNativeHashVirtual()) {
    KivStringC name = Text(in->at(0));
    in->setVariable(object, c->target, &name, nullptr, 1, 1);
  }
  Replace(in, 2, IvoxInteger::Create(1));
}
void _FunctionIvoxActionDelete2(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  KivStringC name = Text(in->top());
  in->setVariable(c->thisInstance, c->target, &name, nullptr, 1, 1);
  Replace(in, 1, IvoxInteger::Create(1));
}

void _FunctionIvoxActionInitObject(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  int count = in->top()->toInteger();
  in->pop();
  if (count < 0) count = 0;
  // Each member takes a name and a value, so 5 remaining values allow at most 2 members.
  if (count > in->StackCount() / 2) count = in->StackCount() / 2;
  // Called with no arguments, so the name and value pairs stay untouched on the stack during the
  // constructor.
  IvoxValue* obj = _createObject(c->thisInstance, c->target, &StringPool::saConstant[kObjectName], 0);
  if (!obj) {
    PopN(in, 2 * count);
    in->push(gpUndefinedValue);
    return;
  }
  IvoxNativeHash* h = obj->getNativeHashVirtual();
  // Each value lies above its name, and the pair pushed last is stored first: for a:1, b:2 the
  // loop sets b, then a.
  for (int i = 0; i < count; ++i) {
    KivStringC name = Text(in->at(1));
    h->Set(&name, in->at(0));
    in->pop();
    in->pop();
  }
  in->push(obj);
  obj->Release();
}

// The name is on top and the argument count is the deepest operand, with the arguments below it.
// For new Foo(7, 8) the top is "Foo", then 2, then the two arguments.
void New(In* in, Ctx* c, IvoxValue* context, int operands) {
  KivStringC name = Text(in->at(0));
  const int argc = in->at(operands - 1)->toInteger();
  IvoxValue* holder = context;
  // For a method the context is itself a stack operand, so it needs a reference before the
  // operands are popped.
  if (holder) holder->AddRef();
  PopN(in, operands);
  IvoxValue* obj = _createObject(context, c->target, &name, argc);
  if (holder) holder->Release();
  if (!obj) {
    in->push(gpUndefinedValue);
    return;
  }
  in->push(obj);
  obj->Release();
}
void _FunctionIvoxActionNewObject(In* in, Ctx* c) {
  if (Need(in, 2)) New(in, c, c->thisInstance, 2);
}
// The object at the second place becomes the context in which the constructor's name is looked up.
void _FunctionIvoxActionNewMethod(In* in, Ctx* c) {
  if (Need(in, 3)) New(in, c, in->at(1), 3);
}
void _FunctionIvoxActionEnumerate(In* in, Ctx* c) {
  if (Need(in, 1)) _doEnumerate(c->thisInstance, c->target);
}

// Kinds without a case give an empty text rather than null, so the caller can always build a
// string from it.
const char* TypeName(const IvoxValue* v) {
  if (v->isUndefined()) return "undefined";
  switch (v->getVtblIndex()) {
    case IvoxVFT_Integer:
    case IvoxVFT_Float: return "number";
    case IvoxVFT_Boolean: return "boolean";
    case IvoxVFT_String: return "string";
    case IvoxVFT_Object:
    case IvoxVFT_Array: return "object";
    case IvoxVFT_CharacterSpriteInst:
    case IvoxVFT_CharacterAnimationInst: return "movieclip";
    case IvoxVFT_CharacterLevelInst: return "undefined";
    case IvoxVFT_CharacterShapeInst:
    case IvoxVFT_CharacterButtonInst:
    case IvoxVFT_CharacterTextInst:
    case IvoxVFT_CharacterStaticTextInst:
    case IvoxVFT_CharacterMorphInst: return "object";
    case IvoxVFT_None: return "null";
    case IvoxVFT_NativeFunction:
    case IvoxVFT_ScriptFunction: return "function";
    default: return "";
  }
}
void _FunctionIvoxActionTypeOf(In* in, Ctx*) {
  if (Need(in, 1)) Replace(in, 1, IvoxString::Create(TypeName(in->top())));
}
void _FunctionIvoxActionTargetPath(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  IvoxValue* obj = nullptr;
  In::valueToObject(c->thisInstance, c->target, in->top(), &obj);
  IvoxValue* r = gpUndefinedValue;
  // A clip gives its path, another defined object an empty string, and anything else undefined.
  if (obj && obj->isMovieClipHandle()) {
    KivStringC path;
    In::getName(static_cast<IvoxCIH*>(obj), path);
    r = IvoxString::Create(path);
  } else if (obj && obj->isDefined()) {
    r = IvoxString::Create("");
  }
  Replace(in, 1, r);
}
void _FunctionIvoxActionWith(In* in, Ctx* c) {
  u8* o = ivoximg::AlignedOperand(c->pc);
  c->pc = o + 4;
  // The operand holds the address where the body ends, not its length.
  u8* end = reinterpret_cast<u8*>(uintptr_t(ivoximg::W(o)));
  if (!Need(in, 1)) return;
  IvoxValue* v = in->top();
  IvoxValue* old = c->target;
  if (v->isDefined()) {
    IvoxValue* obj = nullptr;
    In::valueToObject(c->thisInstance, nullptr, v, &obj);
    // The context owns this reference; the run loop releases it when the code position reaches
    // targetEnd, or when the run finishes.
    if (obj) obj->AddRef();
    c->target = obj;
    c->targetEnd = obj ? end : nullptr;
  } else {
    c->target = nullptr;
    c->targetEnd = nullptr;
    // An undefined object skips the whole body.
    c->pc = end;
  }
  // Released only after the new target has its reference, since both may be the same object.
  if (old) old->Release();
  in->pop();
}

// Two opcodes that enumerate alike, each with its own handler name.
constexpr IvoxActionInterpreter::Handler _FunctionIvoxActionEnumerate2 = _FunctionIvoxActionEnumerate;
// The run loop picks handlers by opcode byte; a nonzero opcode with no entry ends the run, so a
// new handler must be listed here.
const IvoxActionInterpreter::RegisterHandlers s_objectHandlers{
    {IvoxActionDefineLocal, _FunctionIvoxActionDefineLocal}, {IvoxActionDefineLocal2, _FunctionIvoxActionDefineLocal2},
    {IvoxActionDelete, _FunctionIvoxActionDelete},           {IvoxActionDelete2, _FunctionIvoxActionDelete2},
    {IvoxActionInitObject, _FunctionIvoxActionInitObject},   {IvoxActionNewObject, _FunctionIvoxActionNewObject},
    {IvoxActionNewMethod, _FunctionIvoxActionNewMethod},     {IvoxActionEnumerate, _FunctionIvoxActionEnumerate},
    {IvoxActionEnumerate2, _FunctionIvoxActionEnumerate2},   {IvoxActionTypeOf, _FunctionIvoxActionTypeOf},
    {IvoxActionTargetPath, _FunctionIvoxActionTargetPath},   {IvoxActionWith, _FunctionIvoxActionWith},
};
}  // namespace
