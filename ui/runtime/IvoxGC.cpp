// Collections, the value layer's start-up and shutdown, extension objects.
#include "ui/runtime/IvoxGC.h"

#include <initializer_list>
#include <new>

#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivoxext.h"

IvoxGlobalExtensionObject* gpGlobalExtensionObject = nullptr;

void IvoxGC::Initialize() {}
void IvoxGC::Shutdown() {}

void IvoxGC::GarbageCollection(bool) {
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
  IvoxBoolean::ClearPool();
  IvoxInteger::ClearPool();
  IvoxFloat::ClearPool();
  StringPool::ClearTemporaryPool();
}
void IvoxGC::GarbageCollectionInBetween(bool final) { GarbageCollection(final); }

// ---------------------------------------------------------------------------
// Extension objects
// ---------------------------------------------------------------------------
IvoxExtObject::IvoxExtObject(int capacity) : IvoxValue(IvoxVFT_Extension), m_iCapacity(capacity) {}

IvoxGlobalExtensionObject::IvoxGlobalExtensionObject() : IvoxValue(IvoxVFT_GlobalExtension) { setRefCount(1); }

IvoxGlobalExtensionObject::~IvoxGlobalExtensionObject() {
  while (Entry* e = m_pEntries) {
    m_pEntries = e->next;
    IvoxExtObject* o = e->object;
    e->~Entry();
    IvoxMemFreeSize(e, sizeof(Entry));
    o->Release();
  }
}

void IvoxGlobalExtensionObject::Set(const char* name, IvoxExtObject* object) {
  object->AddRef();
  for (Entry* e = m_pEntries; e; e = e->next) {
    if (Ivox_stricmp(e->name.c_str(), name) == 0) {  // the first key stays
      IvoxExtObject* old = e->object;
      e->object = object;
      old->Release();
      return;
    }
  }
  auto* e = new (IvoxMemAlloc(sizeof(Entry))) Entry{KivStringC(name), object, nullptr};
  Entry** link = &m_pEntries;
  while (*link) link = &(*link)->next;
  *link = e;
}

IvoxExtObject* IvoxGlobalExtensionObject::Lookup(const char* name) const {
  for (Entry* e = m_pEntries; e; e = e->next)
    if (Ivox_stricmp(e->name.c_str(), name) == 0) return e->object;
  return nullptr;
}

IvoxValue* IvoxGlobalExtensionObject::objectMemberLookup(IvoxValue*, const KivStringC* name) const {
  return Lookup(name->c_str());
}

// ---------------------------------------------------------------------------
// Value layer start-up and shutdown
// ---------------------------------------------------------------------------
void IvoxValueInitialize() {
  gpUndefinedValue = new IvoxNone();
  gpExternValue = new IvoxExtern();
  gpGlobalExtensionObject = new IvoxGlobalExtensionObject();
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
}

// Releases the registered extensions; they die in the next flush.
void IvoxValueShutdown(int) {
  if (gpGlobalExtensionObject) {
    gpGlobalExtensionObject->setRefCount(0);
    gpGlobalExtensionObject->ForceDelete();
    gpGlobalExtensionObject = nullptr;
  }
}

void IvoxValueShutdownRemaining() {
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
  for (IvoxValue** v : {&gpExternValue, &gpUndefinedValue}) {
    if (*v) {
      (*v)->setRefCount(0);
      (*v)->ForceDelete();
      *v = nullptr;
    }
  }
}
