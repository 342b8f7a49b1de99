// Script values: the header word, reference counting with the pending-release
// vector, conversions, and the small value classes (undefined, extern,
// register, lookup, and the boxed booleans, floats and integers).
//
// Every script datum derives from IvoxValue and comes from the host's memory
// callbacks. A fresh value has count 0 and sits in gpValuesToRelease until the
// next flush, which frees it unless somebody took a reference.
#pragma once
#include <cstddef>

#include "platform/types.h"
#include "ui/runtime/KivString.h"

class IvoxNativeHash;

enum IvoxVirtualFunctionTable_Indices : u32 {
  IvoxVFT_xxx = 0,
  IvoxVFT_String = 1,
  IvoxVFT_Property = 2,
  IvoxVFT_None = 3,
  IvoxVFT_Register = 4,
  IvoxVFT_Boolean = 5,
  IvoxVFT_Float = 6,
  IvoxVFT_Integer = 7,
  IvoxVFT_Lookup = 8,
  IvoxVFT_NativeFunction = 9,
  IvoxVFT_ScriptFunction = 10,
  IvoxVFT_Extern = 11,
  IvoxVFT_CharacterShapeInst = 12,
  IvoxVFT_CharacterSpriteInst = 13,
  IvoxVFT_CharacterButtonInst = 14,
  IvoxVFT_CharacterTextInst = 15,
  IvoxVFT_CharacterStaticTextInst = 16,
  IvoxVFT_CharacterMorphInst = 17,
  IvoxVFT_CharacterAnimationInst = 18,
  IvoxVFT_CharacterLevelInst = 19,
  IvoxVFT_FrameStack = 20,
  IvoxVFT_Sound = 21,
  IvoxVFT_Array = 22,
  IvoxVFT_Math = 23,
  IvoxVFT_Key = 24,
  IvoxVFT_Global = 25,
  IvoxVFT_ScriptColour = 26,
  IvoxVFT_Object = 27,
  IvoxVFT_Prototype = 28,
  IvoxVFT_Date = 29,
  IvoxVFT_MovieClip = 30,
  IvoxVFT_Mouse = 31,
  IvoxVFT_XmlNode = 32,
  IvoxVFT_Xml = 33,
  IvoxVFT_XmlAttributes = 34,
  IvoxVFT_LoadVars = 35,
  IvoxVFT_TextFormat = 36,
  IvoxVFT_Extension = 37,
  IvoxVFT_GlobalExtension = 38,
  IvoxVFT_NumVFTs = 39,
};

class IvoxValue {
 public:
  enum CIH_ONLY { CO_CIH = 0 };

  explicit IvoxValue(IvoxVirtualFunctionTable_Indices kind);
  IvoxValue(IvoxVirtualFunctionTable_Indices kind, CIH_ONLY);
  IvoxValue(const IvoxValue&) = delete;
  IvoxValue& operator=(const IvoxValue&) = delete;

  virtual void AddRef();
  virtual void Release();
  virtual void ForceDelete();
  virtual int GetNumGCPointers() const { return 0; }
  virtual IvoxValue* GetGCPointer(int) const { return nullptr; }
  virtual int IsGarbageCollected() const { return 0; }
  virtual IvoxNativeHash* getNativeHashVirtual() { return nullptr; }
  virtual int ContainsNativeHashVirtual() const { return 0; }
  virtual IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const;
  virtual int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value);
  virtual void DeleteThis() { delete this; }
  virtual ~IvoxValue() = default;
  virtual void PreDestroy() {}
  virtual void DestroyGCPointers() {}
  // Hands the collector every value GetGCPointer gives (non-null); classes
  // with a property table answer straight from it.
  virtual void VisitGCPointers(void (*visit)(IvoxValue*)) const;
  // The text of kinds whose own class defines it (arrays, dates, native
  // functions, instance handles); the base gives the empty text.
  virtual void toStringOwn(KivStringC& out) const;

  // Values live in host memory, freed with the size that was asked for.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  // Header word: kind 0-5, GC-root count 6-13, mark 14, defined 15,
  // release-at-end 30. The reference count is a word of its own.
  IvoxVirtualFunctionTable_Indices getVtblIndex() const {
    return IvoxVirtualFunctionTable_Indices(nValueData & 0x3F);
  }
  void setVtblIndex(IvoxVirtualFunctionTable_Indices kind) { nValueData = (nValueData & ~0x3Fu) | (kind & 0x3F); }
  u32 getRefCount() const { return nRefCount; }
  void setRefCount(unsigned int n) { nRefCount = n; }
  int isDefined() const { return (nValueData >> 15) & 1; }
  void setIsDefined(int on) { nValueData = on ? nValueData | 0x8000u : nValueData & ~0x8000u; }
  bool getGCMark() const { return (nValueData >> 14) & 1; }
  void setGCMark(bool on) { nValueData = on ? nValueData | 0x4000u : nValueData & ~0x4000u; }
  int getGCRoot() const { return int((nValueData >> 6) & 0xFF); }
  void setGCRoot(int n) { nValueData = (nValueData & ~0x3FC0u) | ((u32(n) & 0xFF) << 6); }
  void SetReleaseAtEnd() { nValueData |= 0x40000000u; }
  void ClearReleaseAtEnd() { nValueData &= ~0x40000000u; }
  bool IsReleaseAtEnd() const { return (nValueData >> 30) & 1; }

  // AddRef and Release without the virtual call for the kinds whose classes
  // all keep the base class's counting: every kind but undefined, extern,
  // the instance handles (12-19) and the uncounted singletons (Math, Key,
  // Global, Mouse, the global extension object). The interpreter's stack
  // moves these all the time.
  static constexpr u64 kBaseCountingKinds = 0x3F7C7007F2ULL;
  bool HasBaseCounting() const {
    return (nValueData & 0x8000u) && ((kBaseCountingKinds >> (nValueData & 0x3Fu)) & 1u);
  }
  // Strings and the boxed numbers: never collectable, asked without the
  // virtual call.
  bool IsPlainDatum() const { return (nValueData & 0x8000u) && ((u64(0xE2u) >> (nValueData & 0x3Fu)) & 1u); }
  void AddRefInline() {
    if (HasBaseCounting())
      ++nRefCount;
    else
      AddRef();
  }
  void ReleaseInline() {
    if (HasBaseCounting() && nRefCount > 1)
      --nRefCount;
    else
      Release();
  }

  bool isUndefined() const { return !isDefined(); }
  bool isKind(IvoxVirtualFunctionTable_Indices k) const { return getVtblIndex() == k && isDefined(); }
  bool isString() const { return isKind(IvoxVFT_String); }
  bool isBoolean() const { return isKind(IvoxVFT_Boolean); }
  bool isFloat() const { return isKind(IvoxVFT_Float); }
  bool isInteger() const { return isKind(IvoxVFT_Integer); }
  bool isLookup() const { return isKind(IvoxVFT_Lookup); }
  bool isRegister() const { return isKind(IvoxVFT_Register); }
  // A defined value of one of the character-instance kinds (12 to 19).
  bool isMovieClipHandle() const {
    return isDefined() && getVtblIndex() >= IvoxVFT_CharacterShapeInst && getVtblIndex() <= IvoxVFT_CharacterLevelInst;
  }
  void c_lookup() {}
  void c_register() {}

  // Resolves one name relative to this value (the context) with object O (O
  // is this value when object is null): a special name, or a member found
  // along O's prototype chain, then among the extensions, then in `_global`.
  // Null when nothing is named; the result carries no reference.
  IvoxValue* findChild(const KivStringC* name, IvoxValue* object);
  // findChild(name, null) for the name "super".
  IvoxValue* findSuper();
  // Whether the movie-clip prototype is this value or on its prototype chain
  // (before the object prototype).
  bool isMCInParentChain() const;
  // The members as name=value texts joined by "&", nothing escaped.
  KivStringC urlEncode();
  // The same for the members a custom control draws: names that begin with
  // "_", except "__proto__" and "_type", and no native functions.
  KivStringC urlEncodeCustomRender();

  int toInteger() const;
  float toFloat() const;
  void toString(KivStringC& out) const;
  // Copies the text with its NUL into buffer, cut to size bytes.
  void toString(char* buffer, u32 size) const;

 protected:
  u32 nValueData;
  u32 nRefCount;
};

// The pending-release vector: fresh values and values whose last reference
// went, freed together at the next flush. A value whose last reference goes
// while capacity values wait is deleted at once. Fresh values are always
// queued, the storage growing past capacity when it must: a fresh value left
// out would belong to nobody and never be freed.
class IvoxValueVector {
 public:
  explicit IvoxValueVector(int capacity);
  ~IvoxValueVector();
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  void PushValue(IvoxValue* value) {
    if (m_iCount == m_iStorage) Grow();
    m_ppItems[m_iCount++] = value;
  }
  void ReleaseValues();
  // Takes value back out when it is the last one queued.
  bool TakeLast(const IvoxValue* value) {
    if (m_iCount == 0 || m_ppItems[m_iCount - 1] != value) return false;
    --m_iCount;
    return true;
  }
  // The same for the values queued since the count was mark.
  void ReleaseValuesAbove(int mark);
  int Capacity() const { return m_iCapacity; }
  bool HasRoom() const { return m_iCount < m_iCapacity; }
  int Count() const { return m_iCount; }

 private:
  void Grow();
  int m_iCapacity;
  int m_iCount;
  int m_iStorage;
  IvoxValue** m_ppItems;
};
extern IvoxValueVector* gpValuesToRelease;

// The undefined singleton: never counted, never queued.
class IvoxNone : public IvoxValue {
 public:
  IvoxNone();
  void AddRef() override {}
  void Release() override {}
};

// The value of the script name `extern`: member writes go to the host.
class IvoxExtern : public IvoxValue {
 public:
  IvoxExtern();
  void AddRef() override {}
  void Release() override {}
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
};

// Push operands made by the stream resolver.
class IvoxRegister : public IvoxValue {
 public:
  explicit IvoxRegister(int n) : IvoxValue(IvoxVFT_Register), m_iRegister(n) {}
  int m_iRegister;
};
class IvoxLookup : public IvoxValue {
 public:
  explicit IvoxLookup(int n) : IvoxValue(IvoxVFT_Lookup), m_iIndex(n) {}
  int m_iIndex;
};

extern IvoxValue* gpUndefinedValue;
extern IvoxValue* gpExternValue;

// ---------------------------------------------------------------------------
// Boxed booleans, floats and integers: recycled through a free list per class.
// ---------------------------------------------------------------------------
template <class T, IvoxVirtualFunctionTable_Indices Kind>
class IvoxBoxed : public IvoxValue {
 public:
  // A fresh boxed value: count 0, queued for the next flush.
  static IvoxBoxed* Create(T datum);
  // Frees every value of the free list.
  static void ClearPool();
  static u32 FreeCount();

  void ForceDelete() override { ToFreeList(); }
  void DeleteThis() override { ToFreeList(); }
  T Get() const { return m_datum; }
  // Changes the datum in place, for a value nobody else can see (the
  // interpreter's register updates).
  void Reset(T datum) { m_datum = datum; }

 private:
  explicit IvoxBoxed(T datum) : IvoxValue(Kind), m_datum(datum) {}
  void ToFreeList() {
    m_pNextFree = spFirstFree;
    spFirstFree = this;
  }
  union {
    T m_datum;
    IvoxBoxed* m_pNextFree;  // while on the free list
  };
  static inline IvoxBoxed* spFirstFree = nullptr;
};

template <class T, IvoxVirtualFunctionTable_Indices Kind>
inline IvoxBoxed<T, Kind>* IvoxBoxed<T, Kind>::Create(T datum) {
  IvoxBoxed* v = spFirstFree;
  if (!v) return new IvoxBoxed(datum);
  spFirstFree = v->m_pNextFree;
  v->nValueData = Kind | 0x8000u | 0x40000000u;  // defined, release-at-end
  v->nRefCount = 0;
  v->m_datum = datum;
  if (gpValuesToRelease)
    gpValuesToRelease->PushValue(v);
  else
    v->ClearReleaseAtEnd();
  return v;
}

using IvoxBooleanBase = IvoxBoxed<s32, IvoxVFT_Boolean>;
using IvoxFloatBase = IvoxBoxed<float, IvoxVFT_Float>;
using IvoxIntegerBase = IvoxBoxed<s32, IvoxVFT_Integer>;

// The three classes with the names the rest of the runtime uses.
struct IvoxBoolean {
  static IvoxBooleanBase* Create(bool b) { return IvoxBooleanBase::Create(b ? 1 : 0); }
  static void ClearPool() { IvoxBooleanBase::ClearPool(); }
  static bool GetBool(const IvoxValue* v) { return static_cast<const IvoxBooleanBase*>(v)->Get() != 0; }
};
struct IvoxFloat {
  static IvoxFloatBase* Create(float f) { return IvoxFloatBase::Create(f); }
  static void ClearPool() { IvoxFloatBase::ClearPool(); }
  static float GetFloat(const IvoxValue* v) { return static_cast<const IvoxFloatBase*>(v)->Get(); }
};
struct IvoxInteger {
  static IvoxIntegerBase* Create(int i) { return IvoxIntegerBase::Create(i); }
  static void ClearPool() { IvoxIntegerBase::ClearPool(); }
  static int GetInt(const IvoxValue* v) { return static_cast<const IvoxIntegerBase*>(v)->Get(); }
};

// toInteger without the call for the integers and booleans that conditions
// and counters mostly are.
inline int IvoxToInteger(const IvoxValue* v) {
  if (v->isInteger()) return IvoxInteger::GetInt(v);
  if (v->isBoolean()) return static_cast<const IvoxBooleanBase*>(v)->Get();
  return v->toInteger();
}
