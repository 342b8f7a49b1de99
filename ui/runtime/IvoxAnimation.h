// The animation pool and the levels: the root display list of level
// placeholders by depth, the input queue, the focus button, and the last
// stick samples. Character instance handles live here too.
#pragma once
#include <cstdint>

#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/ivox.h"

class IvoxNativeHash;
class IvoxCIH;

// The character instance behind a handle; the character layer derives the
// shape, sprite, button, text and animation instances from it.
class IvoxCharacterInst {
 public:
  IvoxCharacterInst() = default;
  IvoxCharacterInst(const IvoxCharacterInst&) = delete;
  IvoxCharacterInst& operator=(const IvoxCharacterInst&) = delete;
  virtual ~IvoxCharacterInst() = default;
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  virtual void PreDestroy() {}
  // Lets go of the collectable values the instance holds.
  virtual void DestroyGCPointers() {}
  // The instance's member table, or null.
  virtual IvoxNativeHash* Members() { return nullptr; }
  // The head node of the instance's display list (sprites and animations).
  virtual IvoxCIH* DisplayListHead() const { return nullptr; }
  virtual IvoxValue* objectMemberLookup(IvoxValue*, const KivStringC*) const { return nullptr; }
  virtual int objectMemberSet(IvoxValue*, const KivStringC*, IvoxValue*) { return 0; }
};

// The instance field of a display list's head handle.
inline IvoxCharacterInst* const kIvoxHeadMarker = reinterpret_cast<IvoxCharacterInst*>(uintptr_t(0xBAADF00Du));

// A character instance handle: the script value of an instance on stage and
// the node that display lists link. It is deleted the moment its last
// reference goes, and a collection reaches its parent, its members and the
// handles of its display list. The level placeholders (kind 19) hold no
// instance.
class IvoxCIH : public IvoxValue {
 public:
  IVOX_GC_ALLOCATED
  IvoxCIH(IvoxVirtualFunctionTable_Indices kind, int depth);
  ~IvoxCIH() override;

  void Release() override;
  int GetNumGCPointers() const override;
  IvoxValue* GetGCPointer(int i) const override;
  int IsGarbageCollected() const override { return 1; }
  IvoxNativeHash* getNativeHashVirtual() override { return getNativeHash(); }
  int ContainsNativeHashVirtual() const override { return getNativeHash() != nullptr; }
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
  void PreDestroy() override;
  void DestroyGCPointers() override;

  // The instance's member table; null for a level, without an instance, or
  // for a display list's head.
  IvoxNativeHash* getNativeHash() const;
  // Detaches everything that refers to the handle and deletes its instance;
  // removing also lets the instance go of its values first.
  void ClearCIH(bool removing);
  // Takes the instance off the stage; a handle that scripts still hold stays
  // alive as an undefined value.
  void Remove();
  // Holds a reference on parent (display lists set it).
  void SetParent(IvoxCIH* parent);

  int Depth() const { return m_iDepth; }
  IvoxCIH* Next() const { return m_pNext; }

  static KivStringC emptyAssetString;

  int m_iDepth;
  KivStringC m_name;
  IvoxMatrix m_matrix;
  IvoxCXForm m_cxform;
  IvoxCIH* m_pParent = nullptr;  // one reference held
  IvoxCharacterInst* m_pInstance = nullptr;
  IvoxCIH* m_pNext = nullptr;  // next in the parent's display list, by depth
  s32 m_iScriptPlaced = 0;
  u32 m_uFlags = 0;  // bit 0: the registered class constructor has run

  // Before a sweep deletes the handle: out of its display list, parent
  // forgotten without a release (the parent may be swept in the same pass).
  void DetachForSweep();

 private:
  void UnlinkFromDisplayList();
};

class IvoxAnimationPoolData {
 public:
  explicit IvoxAnimationPoolData(const IvoxInitParmsT& parms);
  ~IvoxAnimationPoolData();
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size);

  // Releases everything the pool references and empties the levels.
  void PreDestroy();

  // The entry of the root display list at depth level; a placeholder is
  // made when there is none.
  IvoxCIH* LevelAt(int level);
  // The first entry of the root display list (the clock level), or null.
  IvoxCIH* ClockLevel() const { return m_pLevels; }
  int NumLevels() const;

  void addInput(u32 word);
  void addInput(IvoxInputType type, IvoxInputState state, IvoxInputController controller);
  void addAnalogInput(const IvoxAnalogStickInfo& info);
  int QueuedInputs() const { return m_iQueuedInputs; }
  u32 QueuedInput(int i) const { return m_pInputs[i]; }
  void DiscardInputs() { m_iQueuedInputs = 0; }
  const IvoxAnalogStickInfo& Stick(int side) const { return side ? m_rightStick : m_leftStick; }
  void clearBIL() { m_iButtonInstances = 0; }

  int GetNumGCPointers() const;
  IvoxValue* GetGCPointer(int i) const;
  // Takes a level out of the root display list (its reference stays).
  void UnlinkLevel(IvoxCIH* h);
  // Whether the focus button is h; ClearFocus lets go of it.
  IvoxCIH* Focus() const { return m_pFocus; }
  void SetFocus(IvoxCIH* h);

 private:
  IvoxCIH* m_pLevels = nullptr;  // one reference each
  IvoxCIH* m_pFocus = nullptr;   // one reference
  s32 m_iMaxQueuedInputs;
  s32 m_iQueuedInputs = 0;
  u32* m_pInputs;
  s32 m_iButtonInstances = 0;
  IvoxAnalogStickInfo m_leftStick{};
  IvoxAnalogStickInfo m_rightStick{};
};
extern IvoxAnimationPoolData* gpPool;

// The level entry at depth level, made on demand; null without a pool.
IvoxCIH* _IvoxGetAnimationAtLevel(int level);
