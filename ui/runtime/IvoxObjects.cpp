// The value layer's start-up and shutdown: the undefined and extern values,
// the singletons, the built-in constructors with their prototypes,
// registerClass and the global functions; and the global object's rule that
// extensions come first.
#include "ui/runtime/IvoxObjects.h"

#include <cstring>
#include <initializer_list>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

// Holds the values that all scripts share and brings them up and down in a fixed order.
// IvoxValueInitialize makes undefined and extern, then the singletons, then the constructors,
// which are stored in the global object's table and so need it to exist. IvoxValueShutdown drops
// members and root counts but leaves the blocks to the collector, and IvoxValueShutdownRemaining
// finally deletes undefined and extern. In between, scripts reach this state through the global
// object's lookup and set and through registerClass.
IvoxMathObj* gpGlobalMathObject = nullptr;
IvoxKey* gpGlobalKeyObject = nullptr;
IvoxMouse* gpGlobalMouseObject = nullptr;
IvoxGlobal* gpGlobalGlobalObject = nullptr;
IvoxGlobalExtensionObject* gpGlobalExtensionObject = nullptr;
IvoxPrototype* gpGlobalObjectPrototype = nullptr;
IvoxPrototype* gpGlobalMovieclipPrototype = nullptr;
IvoxNativeFunction* gpObjRegistrationFunc = nullptr;
IvoxHash* gpObjRegistrationHash = nullptr;
IvoxNativeFunction* gpCBsetInterval = nullptr;
IvoxNativeFunction* gpCBclearInterval = nullptr;
IvoxNativeFunction* gpCBisNaN = nullptr;
IvoxNativeFunction* gpCBunescape = nullptr;
IvoxNativeFunction* gpCBescape = nullptr;
IvoxNativeFunction* gpCBboolean = nullptr;
IvoxMatrix gIdentityMatrix;
IvoxCXForm gIdentityCXForm;

const char* const kIvoxBuiltInConstructorNames[kIvoxNumBuiltInConstructors] = {
    "object", "Array", "Sound", "Color", "Date", "TextFormat", "movieclip", "XML", "LoadVars",
};

namespace {
// The fixed name of that text, so that member keys share it.
KivStringC FixedName(const char* text) {
  for (const KivStringC& s : StringPool::saConstant)
    if (std::strcmp(s.c_str(), text) == 0) return s;
  // A text the pool does not hold still gets a usable key, just not a shared one.
  return KivStringC(text);
}

void Flush() {
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
}

template <class T>
T* Singleton() {
  T* v = new T();
  v->setGCRoot(1);
  // AddRef and Release do nothing on these classes, so the count stays at 4095 and the root count
  // alone decides when the collector may take the block.
  v->setRefCount(4095);
  return v;
}

IvoxNativeFunction* GlobalFunction(IvoxNativeRoutine routine) {
  auto* f = new IvoxNativeFunction(routine);
  f->setGCRoot(1);
  // Unlike a singleton, a native function does not override AddRef and Release, so this count
  // moves with use from its start of 100. IvoxValueShutdown takes back only the root count.
  f->setRefCount(100);
  return f;
}

// A value that ignores its counts is deleted outright.
template <class T>
void Delete(T*& v) {
  if (!v) return;
  // The count is zeroed before the forced delete, and the pointer is cleared afterwards, so a
  // second call on the same variable does nothing.
  v->setRefCount(0);
  v->ForceDelete();
  v = nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// The global object
// ---------------------------------------------------------------------------
IvoxValue* IvoxGlobal::objectMemberLookup(IvoxValue*, const KivStringC* name) const {
  if (gpGlobalExtensionObject) {
    IvoxValue* v = gpGlobalExtensionObject->m_hash.Lookup(name);
    // An extension entry that is undefined does not hide the global object's own member of that
    // name; the read goes on to m_hash.
    if (v && v->isDefined()) return v;
  }
  return m_hash.Lookup(name);
}

int IvoxGlobal::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  // The write reports 1 here just as it does after storing, so the caller cannot tell that the
  // value was dropped.
  if (gpGlobalExtensionObject && gpGlobalExtensionObject->m_hash.Lookup(name)) return 1;
  m_hash.Set(name, value);
  return 1;
}

// ---------------------------------------------------------------------------
// Built-in constructors and registerClass
// ---------------------------------------------------------------------------
IvoxValue* _constructorObject(IvoxValue*, int) { return gpUndefinedValue; }

IvoxValue* _gObjRegistrationFunc(IvoxValue*, int argc) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // The name is on top of the stack and the constructor below it. Any count but 2, or a name that
  // is not a string, answers false and leaves the table alone.
  IvoxValue* name = argc == 2 ? in.at(0) : nullptr;
  if (!name || !name->isString()) return IvoxBoolean::Create(false);
  IvoxValue* constructor = in.at(1);
  if (!gpObjRegistrationHash) gpObjRegistrationHash = new IvoxHash(8);
  const KivStringC& key = static_cast<IvoxString*>(name)->str;
  // Registering a name with no constructor, or with a value of kind IvoxVFT_None, removes its
  // entry. The answer is true even if there was none.
  if (!constructor || constructor->getVtblIndex() == IvoxVFT_None)
    gpObjRegistrationHash->Unset(&key);
  else
    gpObjRegistrationHash->Set(&key, constructor);
  return IvoxBoolean::Create(true);
}

void _constructBuiltInObjects() {
  Flush();
  // All nine constructors go into the table before any is linked; the second loop finds them again
  // by the same names, which is what makes its cast valid.
  for (const char* name : kIvoxBuiltInConstructorNames)
    gpGlobalGlobalObject->m_hash.Set(FixedName(name), new IvoxNativeFunction(_constructorObject));
  for (int i = 0; i < kIvoxNumBuiltInConstructors; ++i) {
    auto* constructor =
        static_cast<IvoxNativeFunction*>(gpGlobalGlobalObject->m_hash.Lookup(FixedName(kIvoxBuiltInConstructorNames[i])));
    auto* prototype = new IvoxPrototype();
    constructor->m_hash.SetPrototypeGC(prototype);
    // "object" must stay first in the name list: its prototype is the one the other eight
    // constructors get as their proto, so it has to exist from pass 0 on. The first constructor
    // itself gets no such link.
    if (i == 0)
      gpGlobalObjectPrototype = prototype;
    else
      constructor->m_hash.SetProtoGC(gpGlobalObjectPrototype);
    if (std::strcmp(kIvoxBuiltInConstructorNames[i], "movieclip") == 0) gpGlobalMovieclipPrototype = prototype;
    constructor->setGCRoot(1);
    prototype->setGCRoot(1);
  }
  gpObjRegistrationFunc = new IvoxNativeFunction(_gObjRegistrationFunc);
  gpObjRegistrationFunc->setGCRoot(1);
  // This reference belongs to the global pointer, and IvoxValueShutdown gives it back after
  // clearing the root count.
  gpObjRegistrationFunc->AddRef();
  Flush();
}

// ---------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------
void IvoxValueInitialize() {
  gpUndefinedValue = new IvoxNone();
  gpExternValue = new IvoxExtern();
  gpGlobalMathObject = Singleton<IvoxMathObj>();
  gpGlobalKeyObject = Singleton<IvoxKey>();
  gpGlobalMouseObject = Singleton<IvoxMouse>();
  gpGlobalGlobalObject = Singleton<IvoxGlobal>();
  gpGlobalExtensionObject = Singleton<IvoxGlobalExtensionObject>();
  // The table is made by the first valid registerClass call, so readers must expect null until
  // then.
  gpObjRegistrationHash = nullptr;
  _constructBuiltInObjects();
  gIdentityMatrix = {1, 0, 0, 1, 0, 0};
  gIdentityCXForm = {{1, 1, 1, 1}, {0, 0, 0, 0}};
  gpCBsetInterval = GlobalFunction(IvoxActionInterpreter::cbCallMethod_setInterval);
  gpCBclearInterval = GlobalFunction(IvoxActionInterpreter::cbCallMethod_clearInterval);
  gpCBisNaN = GlobalFunction(IvoxActionInterpreter::cbCallMethod_isNaN);
  gpCBunescape = GlobalFunction(IvoxActionInterpreter::cbCallMethod_unescape);
  gpCBescape = GlobalFunction(IvoxActionInterpreter::cbCallMethod_escape);
  gpCBboolean = GlobalFunction(IvoxActionInterpreter::cbCallMethod_boolean);
  gIvoxActionInterpreter.clearRegisters();
  Flush();
}

// The singletons let go of their members here, but their blocks go in the
// final collection with the constructors and prototypes: a script object
// that still refers to one lets go of it in that collection's flush, and
// must not touch freed memory when it does.
void IvoxValueShutdown(int) {
  gIvoxActionInterpreter.releaseValues();
  // The registration table is a bare hash rather than a collected value, so its members are let go
  // of by hand before it is deleted.
  if (gpObjRegistrationHash) {
    gpObjRegistrationHash->DestroyGCPointers();
    delete gpObjRegistrationHash;
    gpObjRegistrationHash = nullptr;
  }
  auto drop = [](IvoxValue* v) {
    if (!v) return;
    v->PreDestroy();
    v->DestroyGCPointers();
    v->setGCRoot(0);
  };
  drop(gpGlobalMathObject);
  drop(gpGlobalKeyObject);
  drop(gpGlobalMouseObject);
  drop(gpGlobalGlobalObject);
  drop(gpGlobalExtensionObject);
  gpGlobalMathObject = nullptr;
  gpGlobalKeyObject = nullptr;
  gpGlobalMouseObject = nullptr;
  gpGlobalGlobalObject = nullptr;
  // IvoxGlobal tests this pointer before using it, so a late lookup on the global object falls
  // back to its own table.
  gpGlobalExtensionObject = nullptr;
  for (IvoxNativeFunction** f :
       {&gpCBsetInterval, &gpCBclearInterval, &gpCBisNaN, &gpCBunescape, &gpCBescape, &gpCBboolean}) {
    if (*f) (*f)->setGCRoot(0);
    *f = nullptr;
  }
  if (gpObjRegistrationFunc) {
    gpObjRegistrationFunc->setGCRoot(0);
    gpObjRegistrationFunc->Release();
    gpObjRegistrationFunc = nullptr;
  }
  // Only the pointers are forgotten here; the prototypes themselves stay for the final collection.
  gpGlobalObjectPrototype = nullptr;
  gpGlobalMovieclipPrototype = nullptr;
}

void IvoxValueShutdownRemaining() {
  // Queued values are released first, while undefined and extern still exist for them to refer to.
  Flush();
  Delete(gpExternValue);
  Delete(gpUndefinedValue);
}
