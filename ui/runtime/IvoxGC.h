// The collector's entry points and the value layer's start-up and shutdown:
// the undefined and extern singletons and the global extension object.
//
// A collection frees what the free lists hold (spare strings and boxed
// values) after flushing the pending-release vector.
#pragma once
#include "ui/runtime/IvoxValue.h"

class IvoxExtObject;

namespace IvoxGC {
void Initialize();
void Shutdown();
void GarbageCollection(bool final);
void GarbageCollectionInBetween(bool final);
}  // namespace IvoxGC

void IvoxValueInitialize();
void IvoxValueShutdown(int);
void IvoxValueShutdownRemaining();

// The registered extensions by name (ASCII case ignored); a second object
// under a name replaces the first.
class IvoxGlobalExtensionObject : public IvoxValue {
 public:
  IvoxGlobalExtensionObject();
  ~IvoxGlobalExtensionObject() override;
  void AddRef() override {}
  void Release() override {}
  void Set(const char* name, IvoxExtObject* object);
  IvoxExtObject* Lookup(const char* name) const;
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;

 private:
  struct Entry {
    KivStringC name;
    IvoxExtObject* object;
    Entry* next;
  };
  Entry* m_pEntries = nullptr;
};
extern IvoxGlobalExtensionObject* gpGlobalExtensionObject;
