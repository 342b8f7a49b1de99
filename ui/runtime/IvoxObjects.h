// Values that are nothing but a property table (the global object, the
// global extension object, prototypes, local-variable frames, the Math, Key
// and Mouse singletons), plain objects and native functions, and the
// built-in values every script reaches without making them.
#pragma once
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/ivox.h"

// The shape shared by the hash-only classes: the value words and a property
// table whose values the collector follows.
class IvoxHashObject : public IvoxValue {
 public:
  IVOX_GC_ALLOCATED
  IvoxHashObject(IvoxVirtualFunctionTable_Indices kind, int capacity) : IvoxValue(kind), m_hash(capacity) {}
  int GetNumGCPointers() const override { return m_hash.GetNumGCPointers(); }
  IvoxValue* GetGCPointer(int i) const override { return m_hash.GetGCPointer(i); }
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override { m_hash.VisitGCPointers(visit); }
  int IsGarbageCollected() const override { return 1; }
  IvoxNativeHash* getNativeHashVirtual() override { return &m_hash; }
  int ContainsNativeHashVirtual() const override { return 1; }
  void DestroyGCPointers() override { m_hash.DestroyGCPointers(); }

  IvoxNativeHash m_hash;
};

// A hash-only singleton: never counted (its count stays 4095).
template <IvoxVirtualFunctionTable_Indices Kind>
class IvoxSingleton : public IvoxHashObject {
 public:
  IvoxSingleton() : IvoxHashObject(Kind, 8) {}
  void AddRef() override {}
  void Release() override {}
};
// Math, Key and Mouse answer their native members first (IvoxMiscObjects).
class IvoxMathObj : public IvoxSingleton<IvoxVFT_Math> {
 public:
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
};
class IvoxKey : public IvoxSingleton<IvoxVFT_Key> {
 public:
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
};
class IvoxMouse : public IvoxSingleton<IvoxVFT_Mouse> {
 public:
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
};

// `_global`: its reads find a registered extension first, and a write to an
// extension's name is consumed without effect.
class IvoxGlobal : public IvoxSingleton<IvoxVFT_Global> {
 public:
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
};

// The registered extensions by name.
class IvoxGlobalExtensionObject : public IvoxSingleton<IvoxVFT_GlobalExtension> {};

class IvoxPrototype : public IvoxHashObject {
 public:
  IvoxPrototype() : IvoxHashObject(IvoxVFT_Prototype, 8) {}
};

// The local variables of one script-function call.
class IvoxFrameStack : public IvoxHashObject {
 public:
  static constexpr int kCapacity = 4;
  IvoxFrameStack() : IvoxHashObject(IvoxVFT_FrameStack, kCapacity) {}
  // The fresh frame of one call: it lives by its count alone (it is not
  // queued for the flush), so the call can retire it the moment it ends
  // unless something kept it. Taken from the spares when there is one.
  // shape: the function record whose call it is (see Retire); the frame
  // comes back holding that call's parameter keys when Shape() is set.
  static IvoxFrameStack* MakeForCall(const u8* shape = nullptr, const KivStringC* params = nullptr, u32 count = 0);
  // Empties a frame that only its caller's one reference holds and keeps it
  // as a spare (or deletes it). When its keys are exactly the count names
  // params, each in its home slot, the keys stay (values go) and the spare
  // is marked with shape: the next call of that function finds its
  // parameters laid out as binding them into an empty table would.
  void Retire(const u8* shape = nullptr, const KivStringC* params = nullptr, u32 count = 0);
  // Deletes the spares (runtime shutdown).
  static void ClearSpares();
  // The function record this frame's keys were laid out for, or null.
  const u8* Shape() const { return m_pShape; }
  // The slot of parameter name in a shaped frame (its home).
  IvoxHashItem* ParamSlot(const KivStringC& name) { return m_hash.FindItem(&name); }

 private:
  bool HoldsExactly(const KivStringC* params, u32 count) const;
  bool KeysAtHomes(const KivStringC* params, u32 count) const;
  const u8* m_pShape = nullptr;
  static constexpr int kMaxSpares = 16;
  static inline IvoxFrameStack* s_spares[kMaxSpares] = {};
  static inline int s_spareCount = 0;
};

// A plain script object. Flags bit 1: its constructor or one of its methods
// is running.
class IvoxObject : public IvoxHashObject {
 public:
  explicit IvoxObject(int capacity = 8, IvoxVirtualFunctionTable_Indices kind = IvoxVFT_Object)
      : IvoxHashObject(kind, capacity) {}
  // `registerClass`, which every object and function answers.
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  u32 m_uFlags = 0;
};

// A native routine: `this` and the argument count; the arguments lie on the
// interpreter's value stack, argument 0 on top. Never answers null.
using IvoxNativeRoutine = IvoxValue* (*)(IvoxValue* thisValue, int argc);

class IvoxNativeFunction : public IvoxObject {
 public:
  explicit IvoxNativeFunction(IvoxNativeRoutine routine) : IvoxObject(8, IvoxVFT_NativeFunction), m_pRoutine(routine) {}
  IvoxNativeRoutine m_pRoutine;
};

// ---------------------------------------------------------------------------
// The value layer's globals
// ---------------------------------------------------------------------------
extern IvoxMathObj* gpGlobalMathObject;
extern IvoxKey* gpGlobalKeyObject;
extern IvoxMouse* gpGlobalMouseObject;
extern IvoxGlobal* gpGlobalGlobalObject;
extern IvoxGlobalExtensionObject* gpGlobalExtensionObject;
extern IvoxPrototype* gpGlobalObjectPrototype;
extern IvoxPrototype* gpGlobalMovieclipPrototype;
extern IvoxNativeFunction* gpObjRegistrationFunc;
extern IvoxHash* gpObjRegistrationHash;
extern IvoxNativeFunction* gpCBsetInterval;
extern IvoxNativeFunction* gpCBclearInterval;
extern IvoxNativeFunction* gpCBisNaN;
extern IvoxNativeFunction* gpCBunescape;
extern IvoxNativeFunction* gpCBescape;
extern IvoxNativeFunction* gpCBboolean;
extern IvoxMatrix gIdentityMatrix;
extern IvoxCXForm gIdentityCXForm;

// The nine built-in constructors, members of `_global` in this order.
constexpr int kIvoxNumBuiltInConstructors = 9;
extern const char* const kIvoxBuiltInConstructorNames[kIvoxNumBuiltInConstructors];

void IvoxValueInitialize();
void _constructBuiltInObjects();
IvoxValue* _constructorObject(IvoxValue* thisValue, int argc);
IvoxValue* _gObjRegistrationFunc(IvoxValue* thisValue, int argc);
void IvoxValueShutdown(int);
void IvoxValueShutdownRemaining();
