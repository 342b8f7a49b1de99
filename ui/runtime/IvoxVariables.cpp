// Variables, targets and paths: how a name in slash or dot form becomes an
// owner and a leaf, variable reads and writes with locals and targets, and
// the target path text of an instance. Also the variable and member opcodes.
#include <cstdio>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

void IvoxSpriteUpdateObjectMethods(IvoxCIH* handle, const KivStringC* name, bool cleared);

namespace {
constexpr int kMaxSegment = 255;

// Every byte above '/' and none ':'.
bool IsSimpleName(const char* s) {
  for (; *s; ++s) {
    const signed char b = static_cast<signed char>(*s);
    if (b <= '/' || b == ':') return false;
  }
  return true;
}

IvoxValue* FindChild(IvoxValue* current, const char* segment, IvoxValue* target) {
  if (!current) return nullptr;
  KivStringC name(segment);
  return current->findChild(&name, target);
}

// Named instances are entered in their parent's members. Local frames,
// asked all the time, answer without the virtual call.
IvoxNativeHash* MembersOf(IvoxValue* v) {
  if (!v) return nullptr;
  if (v->isKind(IvoxVFT_FrameStack)) return &static_cast<IvoxFrameStack*>(v)->m_hash;
  return v->getNativeHashVirtual();
}
}  // namespace

int IvoxActionInterpreter::getContext(IvoxValue* context, IvoxValue* target, const KivStringC* name,
                                      IvoxValue** owner, char* leaf) {
  leaf[0] = 0;
  const char* p = name->c_str();
  IvoxValue* current = context;
  int absolute = 0;
  *owner = context;
  if (*p == '/') {
    // No level yet: nothing to start from.
    current = gpPool ? gpPool->ClockLevel() : nullptr;
    *owner = current;
    absolute = 1;
    ++p;
    if (!current) {
      *owner = nullptr;
      return absolute;
    }
  }
  char segment[kMaxSegment + 1];
  int n = 0;
  auto append = [&](char ch) {
    if (n >= kMaxSegment) return false;
    segment[n++] = ch;
    return true;
  };
  for (;;) {
    const char ch = *p;
    if (ch == '.' && p[1] == '.') {
      if (!append('.') || !append('.')) break;
      p += 2;
      continue;
    }
    if (ch == '/' || ch == '.') {
      segment[n] = 0;
      IvoxValue* child = FindChild(current, segment, target);
      if (!child) {
        *owner = nullptr;
        return absolute;
      }
      current = child;
      target = nullptr;
      n = 0;
      ++p;
      continue;
    }
    if (ch == ':') {
      segment[n] = 0;
      IvoxValue* child = FindChild(current, segment, target);
      target = nullptr;
      if (child) {
        *owner = child;
        const size_t rest = std::strlen(p + 1);
        if (rest > size_t(kMaxSegment)) {
          *owner = nullptr;
          return absolute;
        }
        std::memcpy(leaf, p + 1, rest + 1);
        return absolute;
      }
      n = 0;
      ++p;
      continue;
    }
    if (ch == 0) {
      segment[n] = 0;
      *owner = target ? target : current;
      std::memcpy(leaf, segment, size_t(n) + 1);
      return absolute;
    }
    if (!append(ch)) break;
    ++p;
  }
  // A segment or leaf past 255 bytes names nothing.
  static bool reported = false;
  if (!reported) {
    reported = true;
    IvoxReport("a name segment longer than %d bytes is left unresolved", kMaxSegment);
  }
  *owner = nullptr;
  leaf[0] = 0;
  return absolute;
}

int IvoxActionInterpreter::getContext(IvoxValue* context, IvoxValue* target, const KivStringC* name,
                                      IvoxValue** owner, KivStringC& leaf) {
  if (!target && IsSimpleName(name->c_str())) {
    leaf = *name;
    *owner = context;
    return 0;
  }
  char buffer[kMaxSegment + 1];
  const int absolute = getContext(context, target, name, owner, buffer);
  leaf = buffer;
  return absolute;
}

bool IvoxIsPlainName(const KivStringC& name) {
  return name.Size() && name.c_str()[0] != '$' && IsSimpleName(name.c_str()) &&
         !IvoxCharacterInst::ServesMemberWord(name.c_str(), name.Size());
}

// Every stream run reads "super" up front: the steps of getVariable for a
// simple name that no instance serves (objectMemberLookup gives nothing).
IvoxValue* IvoxActionInterpreter::getSuper(IvoxCIH* instance) {
  const KivStringC* name = &StringPool::saConstant[StringPool::kSuperName];
  static const bool plain = IvoxIsPlainName(*name);
  if (!plain) return getVariable(instance, nullptr, name, 1, 1);
  // Scripts rarely make a local of that name: no table holding the hash, no lookup.
  if (m_iLocalFrameCount && IvoxKeyHashEverStored(name->Hash()))
    if (IvoxNativeHash* h = MembersOf(localFrameTop()))
      if (IvoxValue* v = h->Lookup(name)) return v;
  if (instance->isUndefined()) return gpUndefinedValue;
  if (IvoxValue* v = instance->findSuper()) return v;
  if (gIvoxFuncs.pfnUninitializedVarAccess) gIvoxFuncs.pfnUninitializedVarAccess(name->c_str());
  return gpUndefinedValue;
}

void IvoxActionInterpreter::bindParameter(IvoxCIH* instance, const KivStringC* name, bool plain, IvoxValue* value) {
  // A plain name: the owner is the instance, which takes no member of that
  // name itself, so the value goes to the local frame setVariable would use.
  if (!plain || !m_iLocalFrameCount || !value) {
    setVariable(instance, nullptr, name, value, 0, 1);
    return;
  }
  if (!instance || instance->isKind(IvoxVFT_CharacterShapeInst)) return;
  if (IvoxNativeHash* h = MembersOf(localFrameTop())) h->Set(name, value);
}

IvoxHashItem* IvoxActionInterpreter::localSlotOther(const KivStringC* name) const {
  if (!m_iLocalFrameCount || !IvoxIsPlainNameCached(*name)) return nullptr;
  IvoxNativeHash* h = MembersOf(localFrameTop());
  return h ? h->FindItem(name) : nullptr;
}

IvoxValue* IvoxActionInterpreter::getVariable(IvoxValue* context, IvoxValue* target, const KivStringC* name,
                                              int passOn, int searchLocals) {
  // A plain name with no target on an instance, the common call and read:
  // the locals, then the instance's chain. No instance kind serves such a
  // name as a member of its own, so the member lookup and the path walk
  // below would find nothing.
  if (!target && searchLocals && context && context->isMovieClipHandle() && IvoxIsPlainNameCached(*name)) {
    if (m_iLocalFrameCount)
      if (IvoxNativeHash* h = MembersOf(localFrameTop()))
        if (IvoxValue* v = h->Lookup(name)) return v;
    if (IvoxValue* v = context->findChild(name, nullptr)) return v;
    if (gIvoxFuncs.pfnUninitializedVarAccess) gIvoxFuncs.pfnUninitializedVarAccess(name->c_str());
    return gpUndefinedValue;
  }
  if (name->c_str()[0] == '$') return IvoxString::Create(*name);
  // A simple name is its own leaf on the context: the locals answer first,
  // looked up without copying the name.
  bool localsSearched = false;
  if (!target && searchLocals && m_iLocalFrameCount && name->Size() && IsSimpleName(name->c_str())) {
    if (IvoxNativeHash* h = MembersOf(localFrameTop()))
      if (IvoxValue* v = h->Lookup(name)) return v;
    localsSearched = true;  // the leaf is the name itself: no second search
  }
  IvoxValue* owner = nullptr;
  KivStringC leaf;
  const int absolute = getContext(context, target, name, &owner, leaf);
  if (leaf.Size() == 0) return owner ? owner : gpUndefinedValue;
  if (absolute && owner)
    if (IvoxValue* v = owner->findChild(&leaf, target)) return v;
  if (searchLocals && m_iLocalFrameCount && !localsSearched)
    if (IvoxNativeHash* h = MembersOf(localFrameTop()))
      if (IvoxValue* v = h->Lookup(&leaf)) return v;
  if (!owner || owner->isUndefined()) {
    if (target) return getVariable(context, nullptr, name, passOn, 1);
    return gpUndefinedValue;
  }
  if (IvoxValue* v = owner->objectMemberLookup(owner, &leaf)) return v;
  if (IvoxValue* v = owner->findChild(&leaf, target)) return v;
  if (target) return getVariable(context, nullptr, name, passOn, 1);
  if (gIvoxFuncs.pfnUninitializedVarAccess) gIvoxFuncs.pfnUninitializedVarAccess(name->c_str());
  return gpUndefinedValue;
}

namespace {
void UpdateObjectMethods(IvoxValue* owner, const KivStringC* name, bool cleared) {
  if (owner->isKind(IvoxVFT_CharacterSpriteInst) || owner->isKind(IvoxVFT_CharacterAnimationInst) ||
      owner->isKind(IvoxVFT_CharacterButtonInst))
    IvoxSpriteUpdateObjectMethods(static_cast<IvoxCIH*>(owner), name, cleared);
}
}  // namespace

int IvoxActionInterpreter::setVariable(IvoxValue* context, IvoxValue* target, const KivStringC* name,
                                       IvoxValue* value, int assign, int searchLocals) {
  IvoxValue* owner = nullptr;
  KivStringC leaf;
  getContext(context, target, name, &owner, leaf);
  if (!owner || owner->isKind(IvoxVFT_CharacterShapeInst)) return 0;
  if (owner->isDefined() && owner->objectMemberSet(owner, &leaf, value)) return 1;
  if (!assign) {
    if (m_iLocalFrameCount) {
      if (IvoxNativeHash* h = MembersOf(localFrameTop())) h->Set(&leaf, value);
      return 1;
    }
    UpdateObjectMethods(owner, &leaf, value == gpUndefinedValue);
    if (IvoxNativeHash* h = MembersOf(owner)) h->Set(&leaf, value);
    return 1;
  }
  if (searchLocals && m_iLocalFrameCount) {
    IvoxNativeHash* h = MembersOf(localFrameTop());
    if (h && h->Lookup(&leaf)) {
      h->Set(&leaf, value);
      return 1;
    }
  }
  UpdateObjectMethods(owner, &leaf, !value || value->isUndefined());
  if (IvoxNativeHash* h = MembersOf(owner)) {
    h->Set(&leaf, value);
    if (owner == gpGlobalObjectPrototype && value && value->isKind(IvoxVFT_ScriptFunction))
      if (IvoxNativeHash* fh = value->getNativeHashVirtual())
        if (IvoxValue* proto = fh->GetPrototype())
          if (IvoxNativeHash* ph = proto->getNativeHashVirtual()) ph->SetProtoGC(nullptr);
    return 1;
  }
  if (owner->isKind(IvoxVFT_CharacterButtonInst)) {
    IvoxCIH* parent = static_cast<IvoxCIH*>(owner)->m_pParent;
    if (IvoxNativeHash* ph = parent ? parent->getNativeHash() : nullptr) ph->Set(&leaf, value);
  }
  return 1;
}

IvoxValue* IvoxActionInterpreter::getObject(IvoxValue* context, IvoxValue* target, const KivStringC* path) {
  if (path->Size() == 0) return context;
  IvoxValue* owner = nullptr;
  KivStringC leaf;
  getContext(context, target, path, &owner, leaf);
  IvoxNativeHash* h = MembersOf(owner);
  IvoxValue* v = h ? h->Lookup(&leaf) : nullptr;
  return v && v->ContainsNativeHashVirtual() ? v : nullptr;
}

void IvoxActionInterpreter::valueToObject(IvoxValue* context, IvoxValue* target, IvoxValue* value,
                                          IvoxValue** object) {
  if (value->isMovieClipHandle() || value->ContainsNativeHashVirtual()) {
    *object = value;
  } else if (value->isString()) {
    *object = getObject(context, target, &static_cast<IvoxString*>(value)->str);
  } else {
    *object = nullptr;
  }
}

namespace {
void NameString(IvoxCIH* h, KivStringC& out, int dotForm, int depth) {
  if (!h->m_pParent || depth > 4096) {
    if (!dotForm && h->m_iDepth == 0) return;
    out.Format("_level%d", h->m_iDepth);
    return;
  }
  NameString(h->m_pParent, out, dotForm, depth + 1);
  if (h->m_name.Size() == 0) {
    KivStringC name;
    name.Format("instance%ld", long(h->m_iDepth));
    h->SetName(name);
    if (IvoxNativeHash* t = h->m_pParent->getNativeHash()) t->Set(&name, h);
  }
  out += dotForm ? "." : "/";
  out += h->m_name;
}
}  // namespace

void IvoxActionInterpreter::getName(IvoxCIH* instance, KivStringC& out) {
  out.Clear();
  NameString(instance, out, 1, 0);
}
void IvoxActionInterpreter::getName2(IvoxCIH* instance, KivStringC& out) {
  out.Clear();
  NameString(instance, out, 0, 0);
  if (out.Size() == 0) out = "/";
}

// ---------------------------------------------------------------------------
// Variable and member opcodes
// ---------------------------------------------------------------------------
namespace {
using In = IvoxActionInterpreter;
using Ctx = IvoxActionInterpreter::LocalContextT;

void FlushIfEmpty(In* in) { in->FlushTemporaries(); }
bool Need(In* in, int n) {
  if (in->StackCount() >= n) return true;
  in->Abort("value stack empty");
  return false;
}
void Text(IvoxValue* v, KivStringC& out) {
  if (v->isString())
    out = static_cast<IvoxString*>(v)->str;
  else
    v->toString(out);
}
// Replaces the top n values with result.
void Replace(In* in, int n, IvoxValue* result) {
  const bool hold = !result->IsReleaseAtEnd();
  if (hold) result->AddRef();
  for (int i = 0; i < n; ++i) in->pop();
  in->push(result);
  if (hold) result->Release();
}
}  // namespace

namespace {
// A plain name that a local holds, with no target: the local, as the full
// lookup would find it first.
IvoxHashItem* LocalOf(In* in, Ctx* c, IvoxValue* name) {
  if (c->target || !name->isString()) return nullptr;
  return in->localSlot(&static_cast<IvoxString*>(name)->str);
}
}  // namespace

void _FunctionIvoxActionGetVariable(In* in, Ctx* c) {
  if (!Need(in, 1)) return;
  IvoxValue* name = in->top();
  if (name->isUndefined()) return;
  if (IvoxHashItem* slot = LocalOf(in, c, name)) {
    Replace(in, 1, slot->Value());
    return;
  }
  KivStringC text;
  Text(name, text);
  Replace(in, 1, in->getVariable(c->thisInstance, c->target, &text, 1, 1));
}

void _FunctionIvoxActionSetVariable(In* in, Ctx* c) {
  if (!Need(in, 2)) return;
  IvoxValue* value = in->at(0);
  // A plain name has no clip member to set on the instance (unless that is
  // a shape, which takes nothing): an existing local takes the value.
  IvoxHashItem* slot = c->thisInstance && !c->thisInstance->isKind(IvoxVFT_CharacterShapeInst)
                           ? LocalOf(in, c, in->at(1))
                           : nullptr;
  if (slot) {
    MembersOf(in->localFrameTop())->StoreItemValue(slot, value);
  } else {
    KivStringC text;
    in->at(1)->toString(text);
    in->setVariable(c->thisInstance, c->target, &text, value, 1, 1);
  }
  in->pop();
  in->pop();
  FlushIfEmpty(in);
}

namespace {
// Inside a class method, a member the object lacks is looked for where the
// running instance's prototype chain meets that object.
IvoxValue* ClassScope(In* in, IvoxValue* object, const KivStringC* name) {
  IvoxValue* w = in->withTop();
  if (in->m_iMethodCallDepth <= 0 || !w || !(w->isKind(IvoxVFT_Object) || w->isMovieClipHandle()))
    return gpUndefinedValue;
  IvoxNativeHash* table = w->getNativeHashVirtual();
  for (int links = 0; table && links < kIvoxMaxChainLinks; ++links) {
    IvoxValue* p = table->GetProto();
    if (!p) break;
    if (p == object) {
      IvoxValue* v = in->getVariable(p, w, name, 0, 0);
      if (v->isDefined()) return v;
    }
    table = p->getNativeHashVirtual();
  }
  return gpUndefinedValue;
}
}  // namespace

namespace {
// An ordinary name (IvoxIsOrdinaryMemberNameCached) on a plain object: the
// object's own member table.
IvoxNativeHash* OwnMembers(IvoxValue* object, IvoxValue* name) {
  if (!object->isKind(IvoxVFT_Object) || !name->isString() ||
      !IvoxIsOrdinaryMemberNameCached(static_cast<IvoxString*>(name)->str))
    return nullptr;
  return &static_cast<IvoxObject*>(object)->m_hash;
}
}  // namespace

void _FunctionIvoxActionGetMember(In* in, Ctx*) {
  if (!Need(in, 2)) return;
  IvoxValue* object = in->at(1);
  IvoxValue* name = in->at(0);
  // An own member that is defined: what the lookup below finds first.
  if (IvoxNativeHash* h = OwnMembers(object, name))
    if (IvoxHashItem* it = h->FindItem(&static_cast<IvoxString*>(name)->str))
      if (it->Value()->isDefined()) {
        Replace(in, 2, it->Value());
        return;
      }
  IvoxValue* result = gpUndefinedValue;
  if (!object->isUndefined() && !name->isUndefined()) {
    KivStringC text;
    Text(name, text);
    if (object->isKind(IvoxVFT_Array) && (name->isInteger() || name->isFloat())) {
      result = static_cast<IvoxArray*>(object)->get(name->toInteger());
    } else if (object->isKind(IvoxVFT_Extern)) {
      if (gIvoxFuncs.pfnGetExternVariable) {
        char* answer = gIvoxFuncs.pfnGetExternVariable(text.c_str());
        result = IvoxString::Create(answer ? answer : "");
        if (answer) gIvoxFuncs.pfnMemFree(answer);
      }
    } else {
      result = in->getVariable(object, nullptr, &text, 1, 0);
      if (result->isUndefined()) result = ClassScope(in, object, &text);
    }
  }
  Replace(in, 2, result);
}

void _FunctionIvoxActionSetMember(In* in, Ctx* c) {
  if (!Need(in, 3)) return;
  IvoxValue* object = in->at(2);
  IvoxValue* value = in->at(0);
  IvoxValue* name = in->at(1);
  // With no target, an ordinary name goes straight into a plain object's
  // table (no clip members, no setters on such an object).
  if (!c->target)
    if (IvoxNativeHash* h = OwnMembers(object, name)) {
      h->Set(&static_cast<IvoxString*>(name)->str, value);
      in->pop();
      in->pop();
      in->pop();
      FlushIfEmpty(in);
      return;
    }
  KivStringC text;
  Text(name, text);
  if (object->isKind(IvoxVFT_Array) && (name->isInteger() || name->isFloat())) {
    static_cast<IvoxArray*>(object)->set(name->toInteger(), value);
  } else if (object->ContainsNativeHashVirtual() || object->isMovieClipHandle()) {
    in->setVariable(object, c->target, &text, value, 1, 0);
  } else if (object->isKind(IvoxVFT_Extern) && gIvoxFuncs.pfnSetExternVariable) {
    KivStringC v;
    value->toString(v);
    gIvoxFuncs.pfnSetExternVariable(text.c_str(), v.c_str());
  }
  in->pop();
  in->pop();
  in->pop();
  FlushIfEmpty(in);
}

namespace {
const IvoxActionInterpreter::RegisterHandlers s_variableHandlers{
    {IvoxActionGetVariable, _FunctionIvoxActionGetVariable},
    {IvoxActionSetVariable, _FunctionIvoxActionSetVariable},
    {IvoxActionGetMember, _FunctionIvoxActionGetMember},
    {IvoxActionSetMember, _FunctionIvoxActionSetMember},
};
}  // namespace
