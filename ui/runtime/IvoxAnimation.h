// The animation pool and the levels: the root display list of level
// placeholders by depth, the input queue, and the last stick samples.
#pragma once
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/ivox.h"

// A character instance handle; here the level placeholder (kind 19), which
// holds no character instance.
class IvoxCIH : public IvoxValue {
 public:
  IvoxCIH(IvoxVirtualFunctionTable_Indices kind, int depth);
  // Handles die with the stage, not through the pending-release vector.
  void Release() override {
    if (nRefCount) --nRefCount;
  }
  int Depth() const { return m_iDepth; }
  IvoxCIH* Next() const { return m_pNext; }

  int m_iDepth;
  KivStringC m_name;
  IvoxMatrix m_matrix;
  IvoxCXForm m_cxform;
  IvoxCIH* m_pNext = nullptr;    // next in the parent's display list, by depth
  IvoxCIH* m_pParent = nullptr;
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

 private:
  IvoxCIH* m_pLevels = nullptr;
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
