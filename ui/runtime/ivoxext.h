// Extension objects: native objects that the host and the game register with
// IvoxRegisterExtension. Scripts reach one by its name from anywhere (name
// resolution asks the extensions before `_global`), as a member of `_global`
// and as a member of `extern`.
//
// An extension binds its methods in Initialize with SetFunction. A method is
// a native routine (this, argc) that reads its arguments with GetParam,
// never pops them, and answers a value: a fresh boxed or string value, an
// existing value, or GetUndefinedValue(); never null.
#pragma once
#include "ui/runtime/IvoxObjects.h"

class IvoxExtObject : public IvoxValue {
 public:
  IVOX_GC_ALLOCATED
  // A fresh value (count 0, queued for release); registration gives it its
  // first reference. capacity sizes its member table.
  explicit IvoxExtObject(int capacity);
  ~IvoxExtObject() override;

  int GetNumGCPointers() const override { return m_pMembers->GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override { return m_pMembers->GetGCPointer(i); }
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override { m_pMembers->VisitGCPointers(visit); }
  int IsGarbageCollected() const override { return 1; }
  IvoxNativeHash* getNativeHashVirtual() override { return m_pMembers; }
  int ContainsNativeHashVirtual() const override { return 1; }
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  // Scripts may add members but never replace or remove one (the methods
  // among them); answers 1, the write is consumed.
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
  void DestroyGCPointers() override { m_pMembers->DestroyGCPointers(); }

  // The name under which scripts reach the object.
  virtual const char* GetName() const = 0;
  // Called once at registration, where the extension binds its methods.
  virtual void Initialize() = 0;

  void SetFunction(const char* name, IvoxNativeFunction* function);
  static IvoxNativeFunction* CreateNewIvoxFunction(IvoxNativeRoutine routine);
  static IvoxObject* CreateNewIvoxObject(int capacity);
  // Argument i of the native call in progress (0 on top of the stack); null
  // when it is undefined or past the arguments passed.
  static IvoxValue* GetParam(int i);
  static IvoxValue* GetUndefinedValue() { return gpUndefinedValue; }
  // The variable name of object, null when it is undefined.
  static IvoxValue* GetVariable(IvoxValue* object, const KivStringC* name);
  static void SetVariable(IvoxValue* object, const KivStringC* name, IvoxValue* value);

 protected:
  IvoxNativeHash* m_pMembers;
};
