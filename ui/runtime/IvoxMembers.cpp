// Member resolution (special names, prototype chains, extensions, `_global`)
// and the encoding of an object's members as one text for the host.
#include <cstdlib>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxMemberNames.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

namespace {
// Finds what a name means for a script value, and writes a value's members out as one text.
// findChild tries the special words first, then the value's own members and its prototype chain,
// then the extension object and finally `_global`. The answers for "this" and "super" depend on
// the interpreter's current this and with values, so the same lookup can differ between calls. The
// two encoders share one loop and differ only in the members they keep. The limit set here bounds
// the prototype walks, so a chain that loops back on itself still ends.
constexpr int kMaxChainLinks = kIvoxMaxChainLinks;

// Accepts null and answers null for a value without a hash, so the walks can feed each result
// straight back in.
IvoxValue* ProtoOf(IvoxValue* v) {
  IvoxNativeHash* h = v ? v->getNativeHashVirtual() : nullptr;
  return h ? h->GetProto() : nullptr;
}

// Whether o is reached from x by following `__proto__` links (x excluded).
bool OnChainOf(IvoxValue* o, IvoxValue* x) {
  IvoxValue* p = ProtoOf(x);
  for (int links = 0; p && links < kMaxChainLinks; ++links, p = ProtoOf(p))
    if (p == o) return true;
  return false;
}

// Picks the value "this" stands for, first match first. If k is the current this, it is k. Inside
// a method call a defined with value wins when it is o or inherits from o. Next comes k if it
// inherits from o, and otherwise the current this. With o a prototype P, k an object linked to P,
// some other current this and no with value, the answer is k.
IvoxValue* ThisRule(IvoxValue* k, IvoxValue* o) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxValue* t = in.thisTop();
  if (t == k) return k;
  IvoxValue* w = in.withTop();
  if (in.m_iMethodCallDepth > 0 && w && w->isDefined()) {
    if (w == o) return o;
    if ((w->isKind(IvoxVFT_Object) || w->isMovieClipHandle()) && OnChainOf(o, w)) return w;
  }
  if (OnChainOf(o, k)) return k;
  return t;
}

// Starts from the prototype of the current this, not of k. For a chain t, A, B with t == k the
// answer is B, and undefined if A has no prototype.
IvoxValue* SuperRule(IvoxValue* k) {
  IvoxValue* t = gIvoxActionInterpreter.thisTop();
  IvoxValue* p = ProtoOf(t);
  // This also covers a null t, because ProtoOf(null) is null; the code below uses t without a
  // check.
  if (!p) return gpUndefinedValue;
  IvoxNativeHash* ph = p->getNativeHashVirtual();
  if (t == k || !t->isMCInParentChain() || t->isMovieClipHandle()) {
    IvoxValue* pp = ph ? ph->GetProto() : nullptr;
    return pp ? pp : gpUndefinedValue;
  }
  if (t->isKind(IvoxVFT_Object) && (static_cast<IvoxObject*>(t)->m_uFlags & 2)) return ph ? ph->GetProto() : p;
  return p;
}

IvoxValue* RootOf(IvoxValue* o) {
  if (!o->isMovieClipHandle()) return nullptr;
  auto* h = static_cast<IvoxCIH*>(o);
  while (h->m_pParent) h = h->m_pParent;
  return h;
}

// The fixed name of this text (kept by the string pool while the runtime
// is up), or null; hint caches where it was found last.
const KivStringC* FixedName(const char* name, int& hint) {
  // The hint is only a guess: the text is compared again, and a mismatch falls through to the full
  // scan. It has to start at -1.
  if (hint >= 0 && StringPool::saConstant[hint] == name) return &StringPool::saConstant[hint];
  for (int i = 0; i < StringPool::kNumConstants; ++i)
    if (StringPool::saConstant[i] == name) {
      hint = i;
      return &StringPool::saConstant[i];
    }
  return nullptr;
}

// The prototype of a built-in constructor of `_global`. Every name lookup
// of "super" asks for two: the fixed names spare a text per ask.
IvoxValue* BuiltInPrototype(const char* name, int& hint) {
  if (!gpGlobalGlobalObject) return nullptr;
  const KivStringC* fixed = FixedName(name, hint);
  IvoxNativeHash& globals = gpGlobalGlobalObject->m_hash;
  IvoxValue* c = fixed ? globals.Lookup(fixed) : globals.Lookup(KivStringC(name));
  IvoxNativeHash* h = c ? c->getNativeHashVirtual() : nullptr;
  return h ? h->GetPrototype() : nullptr;
}
}  // namespace

IvoxValue* IvoxValue::findChild(const KivStringC* name, IvoxValue* object) {
  IvoxValue* k = this;
  IvoxValue* o = object ? object : this;
  // A name already known to be ordinary is none of the special words.
  const u32 flags = name->HashFlags();
  // Both flags are needed. Ordinary means nothing until Known is set, so a name not yet classified
  // still goes through the word table.
  const bool ordinary = (flags & KivStringC::kHashFlagsKnown) && (flags & KivStringC::kHashFlagOrdinary);
  if (const IvoxWordEntry* e = ordinary ? nullptr : ObjectIndex::in_word_set(name->c_str(), name->Size())) {
    switch (e->id) {
      // Ends the search: a member called _target on the value or its prototypes is not looked at
      // here.
      case ObjectIndex::kTarget: return nullptr;
      case ObjectIndex::kThis: return ThisRule(k, o);
      case ObjectIndex::kSuper: return SuperRule(k);
      case ObjectIndex::kRoot: return RootOf(o);
      case ObjectIndex::kParent:
        return o->isMovieClipHandle() ? static_cast<IvoxCIH*>(o)->m_pParent : nullptr;
      case ObjectIndex::kGlobal: return gpGlobalGlobalObject;
      case ObjectIndex::kExtern: return gpExternValue;
      case ObjectIndex::kKey: return gpGlobalKeyObject;
      case ObjectIndex::kMath: return gpGlobalMathObject;
      case ObjectIndex::kMouse: return gpGlobalMouseObject;
      case ObjectIndex::kString: return IvoxString::CreateSpare();
      // Skips the six characters of "_level", so "_level12" gives 12.
      default: return _IvoxGetAnimationAtLevel(std::atoi(name->c_str() + 6));  // _level0 to _level24
    }
  }
  // An undefined value gets no answer at all, not even from `_global`.
  if (o->isUndefined()) return nullptr;
  IvoxNativeHash* h = o->getNativeHashVirtual();
  // The <= allows the value itself plus kMaxChainLinks prototypes. The nearest holder wins, so an
  // own member hides an inherited one.
  for (int links = 0; h && links <= kMaxChainLinks; ++links) {
    if (IvoxValue* v = h->Lookup(name)) return v;
    IvoxValue* p = h->GetProto();
    h = p ? p->getNativeHashVirtual() : nullptr;
  }
  // Extensions are asked before `_global`, so they hide a global of the same name.
  if (gpGlobalExtensionObject)
    if (IvoxValue* v = gpGlobalExtensionObject->m_hash.Lookup(name)) return v;
  return gpGlobalGlobalObject ? gpGlobalGlobalObject->m_hash.Lookup(name) : nullptr;
}

// registerClass is not in the special word table, so it has to be ruled out separately.
bool IvoxIsOrdinaryMemberName(const KivStringC& name) {
  return IvoxIsPlainName(name) && !ObjectIndex::in_word_set(name.c_str(), name.Size()) &&
         std::strcmp(name.c_str(), "registerClass") != 0;
}

// Goes straight to SuperRule and spares the hash and probe per call. The table is asked once, on
// the first call, and the general path remains for the case that it does not list "super".
IvoxValue* IvoxValue::findSuper() {
  static const bool special = [] {
    const IvoxWordEntry* e = ObjectIndex::in_word_set("super", 5);
    return e && e->id == ObjectIndex::kSuper;
  }();
  if (special) return SuperRule(this);
  const KivStringC name("super");
  return findChild(&name, nullptr);
}

bool IvoxValue::isMCInParentChain() const {
  static int movieclipHint = -1, objectHint = -1;
  IvoxValue* mp = BuiltInPrototype("movieclip", movieclipHint);
  IvoxValue* op = BuiltInPrototype("object", objectHint);
  if (this == mp) return true;
  IvoxValue* p = ProtoOf(const_cast<IvoxValue*>(this));
  // Whichever built-in prototype is met first decides: the movie clip's gives true, the object's
  // gives false. If `_global` has neither, the walk runs to its end and the result is false.
  for (int links = 0; p && links < kMaxChainLinks; ++links, p = ProtoOf(p)) {
    if (p == mp) return true;
    if (p == op) return false;
  }
  return false;
}

namespace {
// Joins the kept members in the hash's own order. Members a = 1 and b = 2, met in that order, give
// "a=1&b=2", the last "&" being cut off after the loop. Undefined or hashless values give an empty
// text.
template <class Keep>
KivStringC Encode(IvoxValue* v, Keep keep) {
  KivStringC out;
  IvoxNativeHash* h = v->isUndefined() ? nullptr : v->getNativeHashVirtual();
  if (!h) return out;
  KivStringC text;
  for (IvoxHashItem* it = h->getFirstItem(); it; it = h->getNextItem(it)) {
    IvoxValue* value = it->Value();
    if (!value || !keep(it->KeyText(), value)) continue;
    value->toString(text);
    out += it->KeyText();
    out += "=";
    out += text;
    out += "&";
  }
  out.EndWithRemove("&");
  return out;
}
}  // namespace

KivStringC IvoxValue::urlEncode() {
  return Encode(this, [](const char* name, IvoxValue*) {
    return Ivox_stricmp(name, "__proto__") != 0 && Ivox_stricmp(name, "prototype") != 0;
  });
}

// Keeps only names that begin with an underscore, so "_x" goes out and "x" does not. Native
// functions are dropped because their text would be no use as data.
KivStringC IvoxValue::urlEncodeCustomRender() {
  return Encode(this, [](const char* name, IvoxValue* value) {
    return name[0] == '_' && std::strcmp(name, "__proto__") != 0 && std::strcmp(name, "_type") != 0 &&
           !value->isKind(IvoxVFT_NativeFunction);
  });
}
