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

class IvoxCharacter;
class IvoxRenderingContext;
struct IvoxClipTransform;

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
  // The movie-clip properties, global functions and methods, served for the
  // handle context; null / 0 for every other name.
  virtual IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const;
  virtual int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value);
  // Whether any instance kind's objectMemberLookup or objectMemberSet may
  // answer the name; for every other name both give nothing.
  static bool ServesMemberWord(const char* text, unsigned int length);
  // Lets go of the method values (shutdown).
  static void CleanNativeFunctions();
  // The sprite part of sprites and movie roots, else null.
  virtual class IvoxCharacterSpriteInst* AsSprite() { return nullptr; }

  // -1: ordinary; >= 0: a mask over the following depths up to this one.
  s32 m_iClipDepth = -1;
  // The parent's frame when the instance was made (-1 outside timelines).
  s32 m_iPlacementFrame = -1;
  IvoxCharacter* m_pCharacter = nullptr;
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
  // AddRef and Release without the virtual calls, for the walks that hold
  // each entry while it ticks (a handle counts as the base class does).
  void Hold() { ++nRefCount; }
  void LetGo() {
    if (nRefCount > 1)
      --nRefCount;
    else
      IvoxCIH::Release();
  }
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

  // Procedural properties: x, y, x scale, y scale, (two unused), rotation,
  // alpha, red, green, blue offsets, visible.
  enum { kNumProcedural = 12, kPropX = 0, kPropY, kPropXScale, kPropYScale, kPropRotation = 6, kPropAlpha,
         kPropRed, kPropGreen, kPropBlue, kPropVisible };
  void setupProceduralProperty();
  float getProceduralProperty(int property) const { return m_pProcedural[property]; }
  void setProceduralProperty(int property, float value, bool scriptPlaced);
  bool HasProcedural() const { return m_pProcedural != nullptr; }

  // One frame step of a sprite, animation or button; other kinds do nothing.
  void tick() {
    Hold();  // the step may take the handle off the stage
    tickHeld();
    LetGo();
  }
  // The same for a caller that holds a reference to the handle.
  void tickHeld();
  void jumpToFrame(int frame);
  // Shows the records of a button state (buttons only).
  void gotoState(u32 state);
  int queueClipEvents(u32 mask, u32 input, int includeHandlers);
  void doInitActions();
  void associateInstToClass();

  // Bounds in the parent's space, grown through the context's matrix.
  void getBoundingRect(IvoxRect* out);
  void _getBoundingRect(IvoxRenderingContext* context, IvoxRect* rect);
  void getGlobalBoundingRect(IvoxRect* out);
  void getGlobalTranslation(float* x, float* y);
  void render(IvoxRenderingContext* context, IvoxClipTransform* clip, IvoxMaskRenderOperation op);

  int Depth() const { return m_iDepth; }
  IvoxCIH* Next() const { return m_pNext; }

  static KivStringC emptyAssetString;

  int m_iDepth;
  // Set while m_pInstance is a sprite instance made as one (its AsSprite is
  // itself), so the frame walks skip the virtual call; clear: ask AsSprite.
  // Every place that sets m_pInstance in the runtime sets it too.
  u8 m_uSpriteInst = 0;
  KivStringC m_name;  // change it through SetName, which drops the grid cache
  IvoxMatrix m_matrix;
  IvoxCXForm m_cxform;
  IvoxCIH* m_pParent = nullptr;  // one reference held
  IvoxCharacterInst* m_pInstance = nullptr;
  IvoxCIH* m_pNext = nullptr;  // next in the parent's display list, by depth
  float* m_pProcedural = nullptr;  // kNumProcedural floats, made on first use
  s32 m_iScriptPlaced = 0;
  u32 m_uFlags = 0;  // bit 0: the registered class constructor has run

  void SetName(const KivStringC& name) {
    m_name = name;
    m_pGridName = nullptr;
  }
  // The grid position of the name (digits '_' digits at its end), parsed
  // once per name: focus navigation scores every sibling per input.
  int GridPosition(int* x, int* y) {
    if (m_pGridName != m_name.Data()) ParseGridPosition();
    if (!m_iGridOk) return 0;
    *x = m_iGridX;
    *y = m_iGridY;
    return 1;
  }

  // Before a sweep deletes the handle: out of its display list, parent
  // forgotten without a release (the parent may be swept in the same pass).
  void DetachForSweep();
  void FreeProcedural();

 private:
  void UnlinkFromDisplayList();
  void ParseGridPosition();

  const void* m_pGridName = nullptr;  // the name text the grid fields were parsed from
  s32 m_iGridX = 0, m_iGridY = 0, m_iGridOk = 0;
};

// A registry of values: a count and fixed slots, null marking a free one.
// Each entry holds one reference; an insertion into a full set is refused.
template <int N>
struct IvoxValueSet {
  s32 count = 0;
  IvoxValue* slots[N] = {};
  bool fullReported = false;
  bool Contains(const IvoxValue* v) const;
  // Adds v when absent (one reference); false when the set is full.
  bool Add(IvoxValue* v);
  // Drops v when present, giving back its reference.
  bool Remove(const IvoxValue* v);
  void Clear();
};

struct IvoxIntervalTimer {
  s32 inUse = 0;
  IvoxValue* function = nullptr;  // one reference
  float interval = 0;
  float remaining = 0;
  IvoxValue* thisObject = nullptr;  // one reference (undefined for the function form)
  s32 argCount = 0;
  s32 argCapacity = 6;
  IvoxValue** args = nullptr;  // argCapacity entries, one reference each
  u32 generation = 0;           // moves on each time the slot is freed
};

class IvoxAnimationPoolData {
 public:
  static constexpr int kSetSize = 512;
  static constexpr int kListenerSetSize = 64;
  static constexpr int kTimerArgs = 6;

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

  // The action queue.
  struct Action {
    s32 kind;  // 0 action block, 1 function call
    u32 input;
    s32 stamp;               // kind 0
    const u8* block;         // kind 0: the stream's pointer word in the image
    IvoxCIH* target;         // kind 0, one reference
    IvoxValue* thisValue;    // kind 1, one reference
    IvoxValue* function;     // kind 1, one reference
    s32 argc;                // kind 1
  };
  // False when the queue is full (the entry is dropped).
  bool addActionBack(const u8* block, IvoxCIH* target, u32 input);
  bool addActionFront(const u8* block, IvoxCIH* target, u32 input);
  bool addFunctionBack(IvoxValue* thisValue, IvoxValue* function, int argc, u32 input);
  bool addFunctionFront(IvoxValue* thisValue, IvoxValue* function, int argc, u32 input);
  void runActions();
  void clearActions();
  void removeActionFor(IvoxCIH* handle);
  int QueuedActions() const;
  bool HasQueuedActions() const { return m_iHead != m_iTail; }
  const Action* GetDequeLocation(int i) const;

  // Instances made while actions run; each holds one reference. False when
  // the list is full.
  bool addNewInstance(IvoxCIH* handle) {
    if (m_iNewInstances >= m_iMaxNewInstances) return NewInstancesFull();
    handle->Hold();
    m_ppNewInstances[m_iNewInstances++] = handle;
    return true;
  }
  void _tickNewInsts();
  int NewInstances() const { return m_iNewInstances; }

  // Interval timers. addIntervalTimer answers the slot, or -1 when every
  // slot is used or there are more than six arguments.
  int addIntervalTimer(IvoxValue* function, IvoxValue* thisObject, float interval, IvoxValue** args, int argc);
  void clearIntervalTimer(int slot);
  void tickIntervalTimers(int ms);
  void removeTimerFunctions(IvoxCIH* handle);
  const IvoxIntervalTimer& Timer(int slot) const { return m_pTimers[slot]; }
  int ActiveTimers() const { return m_iActiveTimers; }
  int TimerSlots() const { return m_iMaxIntervalFunctions; }

  void addInput(u32 word);
  void addInput(IvoxInputType type, IvoxInputState state, IvoxInputController controller);
  void addAnalogInput(const IvoxAnalogStickInfo& info);
  int QueuedInputs() const { return m_iQueuedInputs; }
  u32 QueuedInput(int i) const { return m_pInputs[i]; }
  void DiscardInputs() { m_iQueuedInputs = 0; }
  // Routes the queued inputs in queue order (IvoxInput), then empties the
  // queue.
  void processInputs();
  const IvoxAnalogStickInfo& Stick(int side) const { return side ? m_rightStick : m_leftStick; }

  // The buttons drawn in the last render.
  struct DrawnButton {
    IvoxCIH* button;  // one reference
    IvoxMatrix matrix;
  };
  void clearBIL();
  // False when the list is full.
  bool appendButtonToBIL(IvoxCIH* button, const IvoxMatrix* matrix);
  void removeFromBIL(IvoxCIH* button);
  int ButtonInstances() const { return m_iButtonInstances; }
  const DrawnButton& ButtonInstance(int i) const { return m_pButtonList[i]; }
  int isInputMasked(IvoxCIH* handle) const;

  IvoxValueSet<kSetSize> m_buttonSet;
  IvoxValueSet<kListenerSetSize> m_keyListeners;
  IvoxValueSet<kListenerSetSize> m_mouseListeners;
  IvoxValueSet<kSetSize> m_inputSet;
  IvoxCIH* m_pInputMaskRoot = nullptr;
  s32 m_iPointerX = -1, m_iPointerY = -1;
  s32 m_iSelectPressed = 0;

  // Lets go of every registration of a handle that leaves the stage.
  void ForgetHandle(IvoxCIH* h);
  // False when ForgetHandle would find nothing of h to let go.
  bool MayHoldRegistrations(const IvoxCIH* h) const { return HoldsRegistrations() || m_pFocus == h; }
  // Whether any set, the drawn-button list or a timer holds something.
  bool HoldsRegistrations() const {
    return (m_buttonSet.count | m_inputSet.count | m_keyListeners.count | m_mouseListeners.count |
            m_iButtonInstances | m_iActiveTimers) != 0;
  }

  int GetNumGCPointers() const;
  IvoxValue* GetGCPointer(int i) const;
  // Takes a level out of the root display list (its reference stays).
  void UnlinkLevel(IvoxCIH* h);
  // Links a level handle at its depth (one reference taken).
  void LinkLevel(IvoxCIH* h);
  // Whether the focus button is h; ClearFocus lets go of it.
  IvoxCIH* Focus() const { return m_pFocus; }
  void SetFocus(IvoxCIH* h);

 private:
  bool AddAction(const Action& a, bool front);
  bool NewInstancesFull();  // reports once; false
  void ReleaseAction(Action& a);
  void FreeTimer(IvoxIntervalTimer& t);
  void CallTimer(IvoxIntervalTimer& t, IvoxValue* thisValue);

  IvoxCIH* m_pLevels = nullptr;  // one reference each
  IvoxCIH* m_pFocus = nullptr;   // one reference
  Action* m_pActions;
  s32 m_iHead = 0, m_iTail = 0;  // indexes into m_pActions
  s32 m_iWalk = -1;               // the entry runActions runs, or -1
  bool m_bWalkStay = false;       // the running entry was removed: do not advance
  IvoxCIH** m_ppNewInstances;
  s32 m_iNewInstances = 0;
  DrawnButton* m_pButtonList;
  s32 m_iButtonInstances = 0;
  IvoxIntervalTimer* m_pTimers;
  s32 m_iActiveTimers = 0;
  s32 m_iMaxNewInstances, m_iMaxIntervalFunctions, m_iMaxQueuedInputs, m_iMaxButtonInstances, m_iActionPoolSize;
  s32 m_iQueuedInputs = 0;
  u32* m_pInputs;
  IvoxAnalogStickInfo m_leftStick{};
  IvoxAnalogStickInfo m_rightStick{};
  bool m_bFullReported = false;
  bool m_bButtonsFullReported = false;
};
extern IvoxAnimationPoolData* gpPool;

// The level entry at depth level, made on demand; null without a pool.
IvoxCIH* _IvoxGetAnimationAtLevel(int level);
