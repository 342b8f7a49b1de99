// Character instance handles and the animation pool: levels, the action
// queue, new instances, interval timers, the registration sets, drawn
// buttons and the input queue.
#include "ui/runtime/IvoxAnimation.h"

#include <new>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxSavedInput.h"
#include "ui/runtime/Ivox_local.h"

// Keeps the stage alive between frames: handles that stand for placed characters, and one pool
// that owns the levels and the work waiting for them. Handles are reference counted, and a clip
// leaving the stage goes through Remove and ClearCIH, which run its unload handler, make the pool
// forget it and delete its instance. The pool queues actions in a ring that runActions walks,
// ticks fresh instances after blocks and calls interval timers. Script can run in the middle of
// many of these steps, so lists are usually put in order before references are released. The
// collector sees handles and pool through numbered pointer slots.
IvoxAnimationPoolData* gpPool = nullptr;

// ---------------------------------------------------------------------------
// Character instances and their handles
// ---------------------------------------------------------------------------
void* IvoxCharacterInst::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
// The size goes to the sized free, so it has to equal the one operator new was given.
void IvoxCharacterInst::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

KivStringC IvoxCIH::emptyAssetString;

// Starts with an identity matrix and a colour transform that multiplies by 1 and adds 0. The
// handle is a collector root from the start; the pool takes that mark off its levels when it shuts
// down.
IvoxCIH::IvoxCIH(IvoxVirtualFunctionTable_Indices kind, int depth)
    : IvoxValue(kind, CO_CIH), m_iDepth(depth), m_matrix{1, 0, 0, 1, 0, 0}, m_cxform{{1, 1, 1, 1}, {0, 0, 0, 0}} {
  setGCRoot(1);
}

IvoxCIH::~IvoxCIH() {
  // A request must not outlive its target, however the handle went.
  if (gpLinker && m_pInstance != kIvoxHeadMarker) gpLinker->CancelLoad(this);
  // The instance goes while the handle is still linked and still knows its parent, which
  // UnlinkFromDisplayList needs to find the right list.
  ClearCIH(false);
  UnlinkFromDisplayList();
  FreeProcedural();
}

// Deleted at once, never deferred; a handle a sweep is deleting (marked
// release-at-end) is left to the sweep.
void IvoxCIH::Release() {
  // Stops at zero and reports, so that an extra release cannot make the count wrap or delete the
  // handle twice.
  if (nRefCount == 0) {
    IvoxReport("release of a handle that holds no reference (depth %d)", m_iDepth);
    return;
  }
  if (--nRefCount == 0 && !IsReleaseAtEnd()) ForceDelete();
}

namespace {
// m_pInstance is either null, the head marker, or a real instance. The marker is not null but must
// not be dereferenced, so a plain null test is not enough.
bool HasRealInstance(const IvoxCharacterInst* inst) { return inst && inst != kIvoxHeadMarker; }
}  // namespace

IvoxNativeHash* IvoxCIH::getNativeHash() const {
  if (isKind(IvoxVFT_CharacterLevelInst) || !HasRealInstance(m_pInstance)) return nullptr;
  return m_pInstance->Members();
}

namespace {
// The display list of a defined sprite or animation handle, head first.
IvoxCIH* ListHead(const IvoxCIH* h) {
  if (!(h->isKind(IvoxVFT_CharacterSpriteInst) || h->isKind(IvoxVFT_CharacterAnimationInst))) return nullptr;
  return HasRealInstance(h->m_pInstance) ? h->m_pInstance->DisplayListHead() : nullptr;
}
}  // namespace

// Slot 0 is the parent, then come the member table's pointers, then the display list nodes.
// GetGCPointer must keep the same order and count.
int IvoxCIH::GetNumGCPointers() const {
  int n = 1;
  if (IvoxNativeHash* t = getNativeHash()) n += t->GetNumGCPointers();
  for (IvoxCIH* node = ListHead(this); node; node = node->m_pNext) ++n;
  return n;
}

IvoxValue* IvoxCIH::GetGCPointer(int i) const {
  if (i == 0) return m_pParent;
  IvoxNativeHash* t = getNativeHash();
  const int h = 1 + (t ? t->GetNumGCPointers() : 0);
  // With no member table h is 1, and slot 0 has already returned, so t is not null here. With 3
  // member pointers h is 4, and slot 5 is the second node of the list.
  if (i < h) return t->GetGCPointer(i - 1);
  IvoxCIH* node = ListHead(this);
  for (int k = i - h; node && k > 0; --k) node = node->m_pNext;
  return node;
}

IvoxValue* IvoxCIH::objectMemberLookup(IvoxValue* context, const KivStringC* name) const {
  return HasRealInstance(m_pInstance) ? m_pInstance->objectMemberLookup(context, name) : nullptr;
}
int IvoxCIH::objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) {
  return HasRealInstance(m_pInstance) ? m_pInstance->objectMemberSet(context, name, value) : 0;
}

void IvoxCIH::PreDestroy() {
  if (HasRealInstance(m_pInstance)) m_pInstance->PreDestroy();
}

void IvoxCIH::DestroyGCPointers() {
  if (HasRealInstance(m_pInstance)) m_pInstance->DestroyGCPointers();
  // The parent field is a counted reference. It is cleared before the release, which may delete
  // the parent and run code that looks at this handle.
  IvoxCIH* parent = m_pParent;
  m_pParent = nullptr;
  if (parent) parent->Release();
}

// The new parent is counted before the old one is released, so setting the same parent again
// cannot drop it to zero.
void IvoxCIH::SetParent(IvoxCIH* parent) {
  if (parent) parent->AddRef();
  IvoxCIH* old = m_pParent;
  m_pParent = parent;
  if (old) old->Release();
}

// The pool's registration sets, drawn-button list, new-instance list and
// interval timers let go of the handle with the animation pool that keeps
// them; here the handle's unload handler runs and its instance goes.
void IvoxCIH::ClearCIH(bool removing) {
  if (isUndefined()) return;
  if (!HasRealInstance(m_pInstance)) {
    m_iScriptPlaced = 0;
    m_uFlags &= ~1u;
    return;
  }
  // A sweep deletes what the handler could reach, so it runs only when the
  // handle leaves the stage while the world still stands.
  if (isKind(IvoxVFT_CharacterSpriteInst) && !IvoxGC::sSweeping) {
    // From the destructor the count is 0, and an AddRef and Release pair would reach 0 a second
    // time and start another delete.
    const bool hold = nRefCount > 0;  // not from the destructor
    if (hold) AddRef();
    queueClipEvents(kIvoxEventUnload, gNullInput, 0);
    KivStringC name("onUnload");
    IvoxValue* handler = findChild(&name, nullptr);
    if (handler && handler->isKind(IvoxVFT_ScriptFunction)) {
      IvoxActionInterpreter& in = gIvoxActionInterpreter;
      // The handler's results are popped back to this depth, since ClearCIH can run in the middle
      // of another script that has values on the stack.
      const int base = in.StackCount();
      in.callFunction(this, handler, 0);
      while (in.StackCount() > base) in.pop();
    }
    if (hold) Release();
    // The unload handler may itself have cleared this handle, in which case there is no instance
    // left to take down.
    if (!HasRealInstance(m_pInstance)) return;
  }
  // Must come before m_pInstance is cleared: removeTimerFunctions returns early for a handle
  // without an instance and would leave its timers running.
  if (gpPool && !IvoxGC::sSweeping) gpPool->ForgetHandle(this);
  if (removing) {
    m_pInstance->PreDestroy();
    m_pInstance->DestroyGCPointers();
  }
  // Detached before the delete, so code reached from the instance's destructor finds a handle
  // without an instance and not a half-destroyed one.
  IvoxCharacterInst* inst = m_pInstance;
  m_pInstance = nullptr;
  m_uSpriteInst = 0;
  delete inst;
  m_iScriptPlaced = 0;
  m_uFlags &= ~1u;
}

// Gives up the display list's reference. If others still hold the handle it is unlinked and marked
// undefined, so they can tell that the clip is gone; if not, the final Release deletes it and the
// destructor does the unlinking.
void IvoxCIH::Remove() {
  if (gpLinker) gpLinker->CancelLoad(this);
  if (gpPool && gpPool->Focus() == this) gpPool->SetFocus(nullptr);
  ClearCIH(true);
  if (nRefCount > 1) {
    UnlinkFromDisplayList();
    setIsDefined(0);
  }
  Release();
}

// Takes the handle out of its parent's list, or out of the pool's levels when no parent list is
// found. The list's reference is not released here; that is left to the caller.
void IvoxCIH::UnlinkFromDisplayList() {
  IvoxCIH* head = m_pParent ? ListHead(m_pParent) : nullptr;
  if (head) {
    // Only m_pNext links are compared, so the first node of a display list is never taken out.
    for (IvoxCIH* prev = head; prev; prev = prev->m_pNext) {
      if (prev->m_pNext == this) {
        prev->m_pNext = m_pNext;
        break;
      }
    }
  } else if (gpPool) {
    gpPool->UnlinkLevel(this);
  }
  m_pNext = nullptr;
}

void IvoxCIH::DetachForSweep() {
  UnlinkFromDisplayList();
  // Dropped without a Release, unlike SetParent: during a sweep the parent may be on its way out
  // too, and its count no longer matters.
  m_pParent = nullptr;
}

// ---------------------------------------------------------------------------
// Sets
// ---------------------------------------------------------------------------
// Walks stop once they have met count entries.
template <int N>
bool IvoxValueSet<N>::Contains(const IvoxValue* v) const {
  for (int i = 0, seen = 0; i < N && seen < count; ++i)
    if (slots[i]) {
      if (slots[i] == v) return true;
      ++seen;
    }
  return false;
}
template <int N>
bool IvoxValueSet<N>::Add(IvoxValue* v) {
  // Null and values already present count as success and take no further reference. A value is
  // thus held once, and a single Remove undoes any number of Adds.
  if (!v || Contains(v)) return true;
  if (count >= N) {
    if (!fullReported) {
      fullReported = true;
      IvoxReport("a registration set of %d entries is full: an entry is refused", N);
    }
    return false;
  }
  // The first free slot at or after the new count, wrapping.
  int i = (count + 1) % N;
  while (slots[i]) i = (i + 1) % N;
  // In a set of 8 holding 2 entries the search starts at slot 3. Slots therefore do not fill in
  // order, and removals leave gaps, so walks have to skip empty slots. The full check above
  // guarantees that the search ends.
  slots[i] = v;
  ++count;
  v->AddRef();
  return true;
}
template <int N>
bool IvoxValueSet<N>::Remove(const IvoxValue* v) {
  for (int i = 0, seen = 0; i < N && seen < count; ++i) {
    if (!slots[i]) continue;
    ++seen;
    if (slots[i] == v) {
      // The slot and the count are settled before the release, which may delete the value and lead
      // back into this set.
      IvoxValue* old = slots[i];
      slots[i] = nullptr;
      --count;
      old->Release();
      return true;
    }
  }
  return false;
}
template <int N>
void IvoxValueSet<N>::Clear() {
  for (int i = 0; i < N; ++i)
    if (IvoxValue* v = slots[i]) {
      slots[i] = nullptr;
      v->Release();
    }
  count = 0;
}
// The member templates are defined in this source file, so a set of another size needs its own
// instantiation line here.
template struct IvoxValueSet<IvoxAnimationPoolData::kSetSize>;
template struct IvoxValueSet<IvoxAnimationPoolData::kListenerSetSize>;

// ---------------------------------------------------------------------------
// The pool
// ---------------------------------------------------------------------------
IvoxAnimationPoolData::IvoxAnimationPoolData(const IvoxInitParmsT& parms)
    : m_iMaxNewInstances(parms.iMaxNewMovieClipsPerFrame),
      m_iMaxIntervalFunctions(parms.iMaxIntervalFunctions),
      m_iMaxQueuedInputs(parms.iMaxQueuedInputs),
      m_iMaxButtonInstances(parms.iMaxButtonInstances),
      m_iActionPoolSize(parms.iActionPoolSize < 2 ? 2 : parms.iActionPoolSize) {
  // The ring leaves one slot unused to tell full from empty, so a size of n holds n - 1 actions.
  // That is why the size is raised to at least 2, which leaves room for one.
  m_pActions = static_cast<Action*>(IvoxMemAlloc(u32(m_iActionPoolSize) * u32(sizeof(Action))));
  m_ppNewInstances = static_cast<IvoxCIH**>(IvoxMemAlloc(u32(m_iMaxNewInstances) * u32(sizeof(IvoxCIH*))));
  m_pButtonList = static_cast<DrawnButton*>(IvoxMemAlloc(u32(m_iMaxButtonInstances) * u32(sizeof(DrawnButton))));
  m_pTimers = static_cast<IvoxIntervalTimer*>(IvoxMemAlloc(u32(m_iMaxIntervalFunctions) * u32(sizeof(IvoxIntervalTimer))));
  for (int i = 0; i < m_iMaxIntervalFunctions; ++i) {
    // IvoxMemAlloc returns raw memory, so the timers are constructed in place. Their argument
    // arrays have a fixed kTimerArgs entries and are reused by whichever timer takes the slot.
    new (&m_pTimers[i]) IvoxIntervalTimer();
    m_pTimers[i].args = static_cast<IvoxValue**>(IvoxMemAlloc(kTimerArgs * sizeof(IvoxValue*)));
  }
  m_pInputs = static_cast<u32*>(IvoxMemAlloc(u32(m_iMaxQueuedInputs) * 4));
}

IvoxAnimationPoolData::~IvoxAnimationPoolData() {
  // Releases what the arrays refer to while they still exist. The frees below repeat the sizes
  // computed in the constructor and must change with them.
  PreDestroy();
  for (int i = 0; i < m_iMaxIntervalFunctions; ++i) IvoxMemFreeSize(m_pTimers[i].args, kTimerArgs * sizeof(IvoxValue*));
  IvoxMemFreeSize(m_pTimers, u32(m_iMaxIntervalFunctions) * u32(sizeof(IvoxIntervalTimer)));
  IvoxMemFreeSize(m_pButtonList, u32(m_iMaxButtonInstances) * u32(sizeof(DrawnButton)));
  IvoxMemFreeSize(m_ppNewInstances, u32(m_iMaxNewInstances) * u32(sizeof(IvoxCIH*)));
  IvoxMemFreeSize(m_pActions, u32(m_iActionPoolSize) * u32(sizeof(Action)));
  IvoxMemFree(m_pInputs);
}
void* IvoxAnimationPoolData::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
void IvoxAnimationPoolData::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

// A level that something else still holds outlives the pool until its last
// reference or the final collection.
void IvoxAnimationPoolData::PreDestroy() {
  // Drops the references the pool holds: sets, timers, drawn buttons, queued actions, new
  // instances, focus and mask root first, the levels last.
  m_iQueuedInputs = 0;
  m_buttonSet.Clear();
  for (int i = 0; i < m_iMaxIntervalFunctions; ++i)
    if (m_pTimers[i].inUse) FreeTimer(m_pTimers[i]);
  m_keyListeners.Clear();
  m_mouseListeners.Clear();
  m_inputSet.Clear();
  clearBIL();
  clearActions();
  for (int i = 0; i < m_iNewInstances; ++i) m_ppNewInstances[i]->Release();
  m_iNewInstances = 0;
  SetFocus(nullptr);
  IvoxCIH* mask = m_pInputMaskRoot;
  m_pInputMaskRoot = nullptr;
  if (mask) mask->Release();
  while (IvoxCIH* h = m_pLevels) {
    // The level leaves the list before its release, because deleting it leads to UnlinkLevel.
    // Losing the root mark lets a later collection take a level that others still hold.
    m_pLevels = h->m_pNext;
    h->m_pNext = nullptr;
    h->setGCRoot(0);
    h->Release();
  }
}

// Each list that knows the handle gives up a counted reference, so the caller needs one of its own
// that lasts through the call. Queued actions and the new-instance list are not touched; they hold
// the handle until they are emptied.
void IvoxAnimationPoolData::ForgetHandle(IvoxCIH* h) {
  m_buttonSet.Remove(h);
  m_inputSet.Remove(h);
  m_keyListeners.Remove(h);
  m_mouseListeners.Remove(h);
  removeFromBIL(h);
  removeTimerFunctions(h);
  if (m_pFocus == h) SetFocus(nullptr);
}

// Walks the address of each link, so the first level needs no special case. A handle that is not
// in the list changes nothing, and no reference is released.
void IvoxAnimationPoolData::UnlinkLevel(IvoxCIH* h) {
  for (IvoxCIH** link = &m_pLevels; *link; link = &(*link)->m_pNext) {
    if (*link == h) {
      *link = h->m_pNext;
      return;
    }
  }
}

// Inserts in depth order, ahead of a level with the same depth, so LevelAt finds the newcomer
// first. The list takes its own reference.
void IvoxAnimationPoolData::LinkLevel(IvoxCIH* h) {
  IvoxCIH** link = &m_pLevels;
  while (*link && (*link)->m_iDepth < h->m_iDepth) link = &(*link)->m_pNext;
  h->AddRef();
  h->m_pNext = *link;
  *link = h;
}

void IvoxAnimationPoolData::SetFocus(IvoxCIH* h) {
  if (h) h->AddRef();
  IvoxCIH* old = m_pFocus;
  m_pFocus = h;
  if (old) old->Release();
}

// Creates the level when it is missing. With levels 0 and 5, a request for 3 finds no match, steps
// past 0, stops at 5 and links the new handle between them. The returned pointer is borrowed; its
// reference belongs to the list.
IvoxCIH* IvoxAnimationPoolData::LevelAt(int level) {
  IvoxCIH** link = &m_pLevels;
  for (IvoxCIH* h = m_pLevels; h; h = h->m_pNext) {
    if (h->m_iDepth == level) return h;
  }
  // Inserted in depth order, after any entries of the same or lower depth.
  while (*link && (*link)->m_iDepth <= level) link = &(*link)->m_pNext;
  auto* h = new IvoxCIH(IvoxVFT_CharacterLevelInst, level);
  h->AddRef();  // the root display list's
  h->m_pNext = *link;
  *link = h;
  return h;
}

int IvoxAnimationPoolData::NumLevels() const {
  int n = 0;
  for (IvoxCIH* h = m_pLevels; h; h = h->m_pNext) ++n;
  return n;
}

// ---------------------------------------------------------------------------
// Action queue
// ---------------------------------------------------------------------------
bool IvoxAnimationPoolData::AddAction(const Action& a, bool front) {
  // m_iHead is the first entry and m_iTail the slot after the last. With 4 slots, head 0 and tail
  // 3, a back entry would move the tail to 0 and a front entry the head to 3; both would make the
  // ring look empty, so both are refused at 3 entries.
  const int n = m_iActionPoolSize;
  if (front) {
    const int h = (m_iHead + n - 1) % n;
    if (h == m_iTail) return false;
    m_iHead = h;
    m_pActions[h] = a;
  } else {
    const int t = (m_iTail + 1) % n;
    if (t == m_iHead) return false;
    m_pActions[m_iTail] = a;
    m_iTail = t;
  }
  // References are taken only once the entry is stored, so a refused action leaves the counts as
  // they were. A block entry must have a target; this value and function may be null.
  if (a.kind == 0) {
    a.target->AddRef();
  } else {
    if (a.thisValue) a.thisValue->AddRef();
    if (a.function) a.function->AddRef();
  }
  return true;
}

namespace {
IvoxAnimationPoolData::Action Block(const u8* block, IvoxCIH* target, u32 input) {
  IvoxCharacterInst* inst = target->m_pInstance;
  (void)inst;
  return {0, input, 0, block, target, nullptr, nullptr, 0};
}
}  // namespace

s32 IvoxActionStampOf(const IvoxCIH* target);

// The stamp is read when the block is queued, so runActions can later compare it with the frame
// the clip is then on.
bool IvoxAnimationPoolData::addActionBack(const u8* block, IvoxCIH* target, u32 input) {
  Action a = Block(block, target, input);
  a.stamp = IvoxActionStampOf(target);
  return AddAction(a, false);
}
bool IvoxAnimationPoolData::addActionFront(const u8* block, IvoxCIH* target, u32 input) {
  Action a = Block(block, target, input);
  a.stamp = IvoxActionStampOf(target);
  return AddAction(a, true);
}
bool IvoxAnimationPoolData::addFunctionBack(IvoxValue* thisValue, IvoxValue* function, int argc, u32 input) {
  return AddAction({1, input, 0, nullptr, nullptr, thisValue, function, argc}, false);
}
bool IvoxAnimationPoolData::addFunctionFront(IvoxValue* thisValue, IvoxValue* function, int argc, u32 input) {
  return AddAction({1, input, 0, nullptr, nullptr, thisValue, function, argc}, true);
}

// A tail that has wrapped gives a negative difference: with 8 slots, head 6 and tail 1, -5 + 8 = 3
// entries.
int IvoxAnimationPoolData::QueuedActions() const {
  int d = m_iTail - m_iHead;
  if (d < 0) d += m_iActionPoolSize;
  return d;
}
// i counts from the head and is not checked, so it has to be below QueuedActions().
const IvoxAnimationPoolData::Action* IvoxAnimationPoolData::GetDequeLocation(int i) const {
  return &m_pActions[(m_iHead + i) % m_iActionPoolSize];
}

// The fields are cleared before the releases, so code reached from a release finds no stale
// pointers in the slot.
void IvoxAnimationPoolData::ReleaseAction(Action& a) {
  if (a.kind == 0) {
    IvoxCIH* t = a.target;
    a.target = nullptr;
    if (t) t->Release();
  } else {
    IvoxValue* th = a.thisValue;
    IvoxValue* f = a.function;
    a.thisValue = a.function = nullptr;
    if (th) th->Release();
    if (f) f->Release();
  }
}

void IvoxAnimationPoolData::clearActions() {
  for (int i = m_iHead; i != m_iTail; i = (i + 1) % m_iActionPoolSize) ReleaseAction(m_pActions[i]);
  m_iHead = m_iTail = 0;
}

namespace {
u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }
void PopOne() {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  if (in.StackCount()) in.pop();
}
}  // namespace

// The walk re-reads the tail at every step, so entries added while it runs
// are run too; an entry removed before the running one shifts it, and the
// walk follows (removeActionFor keeps m_iWalk up to date).
void IvoxAnimationPoolData::runActions() {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // An action can start another run, so the outer walk's position and stay flag are kept and put
  // back at the end.
  const int outerWalk = m_iWalk;
  const bool outerStay = m_bWalkStay;
  m_iWalk = m_iHead;
  while (m_iWalk != m_iTail) {
    m_bWalkStay = false;
    // Copied, because the running action can shift the ring's entries or free this slot.
    Action a = m_pActions[m_iWalk];
    in.m_uCurrentInput = a.input;
    if (a.kind == 0) {
      IvoxCIH* t = a.target;
      bool run = t && t->isDefined() && !t->isKind(IvoxVFT_CharacterLevelInst);
      // A negative stamp ties the block to one frame: -5 runs only if the clip is still on frame
      // 5. A stamp of zero or more is not checked.
      if (run && a.stamp < 0) {
        IvoxCharacterSpriteInst* s = IvoxSpriteOf(t);
        run = s && s->m_iCurrentFrame == -a.stamp;
      }
      if (run) {
        // The action may remove its own clip and the queue's reference with it; this one keeps the
        // handle valid until the new instances have been ticked.
        t->AddRef();
        in.runStream(Ptr(ivoximg::W(a.block)), t, -1);
        _tickNewInsts();
        t->Release();
      }
    } else {
      const int base = in.StackCount();
      if (a.thisValue) a.thisValue->AddRef();
      if (a.function) a.function->AddRef();
      // If this value cannot be pushed the call is skipped, but the references taken above are
      // still given back.
      if (in.pushThis(a.thisValue)) {
        in.callFunction(a.thisValue, a.function, a.argc);
        in.popThis();
      }
      if (in.StackCount() > base) PopOne();
      if (a.function) a.function->Release();
      if (a.thisValue) a.thisValue->Release();
    }
    PopOne();
    // When the running entry was removed and its successor moved into its slot, stepping on would
    // skip that successor.
    if (!m_bWalkStay) m_iWalk = (m_iWalk + 1) % m_iActionPoolSize;
  }
  m_iWalk = outerWalk;
  m_bWalkStay = outerStay;
  _tickNewInsts();
  // Entries already run keep their slots and references until this point, so they still count
  // against the pool size during the run.
  clearActions();
}

// Removes the first queued block for the handle; further blocks for it and queued function calls
// stay.
void IvoxAnimationPoolData::removeActionFor(IvoxCIH* handle) {
  const int n = m_iActionPoolSize;
  int at = -1;
  for (int i = m_iHead; i != m_iTail; i = (i + 1) % n)
    if (m_pActions[i].kind == 0 && m_pActions[i].target == handle) {
      at = i;
      break;
    }
  if (at < 0) return;
  Action gone = m_pActions[at];
  const int w = m_iWalk;
  // Closes the gap towards whichever end needs no move across the wrap. With 8 slots, head 5 and
  // tail 2, removing slot 0 moves slot 1 down and the tail to 1, while removing slot 6 moves slot
  // 5 up and the head to 6. The walk index moves along with the entry it points at.
  if (at < m_iTail) {
    for (int i = at; i + 1 < m_iTail; ++i) m_pActions[i] = m_pActions[i + 1];
    if (w >= 0 && w > at && w < m_iTail) m_iWalk = w - 1;
    if (w == at) m_bWalkStay = true;  // the next entry moved into the running one's place
    m_iTail = m_iTail == 0 ? n - 1 : m_iTail - 1;
  } else if (at == m_iHead) {
    m_iHead = (m_iHead + 1) % n;
  } else {
    for (int i = at; i > m_iHead; --i) m_pActions[i] = m_pActions[i - 1];
    if (w >= m_iHead && w < at) m_iWalk = w + 1;
    m_iHead = (m_iHead + 1) % n;
  }
  // Released last, when the ring is consistent again, since the release may delete the handle.
  ReleaseAction(gone);
}

// Always false, so that a caller can return it as its own result. The report is made once in the
// pool's life.
bool IvoxAnimationPoolData::NewInstancesFull() {
  if (!m_bFullReported) {
    m_bFullReported = true;
    IvoxReport("more than %d new instances in one action run: the rest start on the next frame", m_iMaxNewInstances);
  }
  return false;
}

void IvoxAnimationPoolData::_tickNewInsts() {
  // Ticking may add entries; the walk reads the count again each step.
  for (int i = 0; i < m_iNewInstances; ++i) {
    IvoxCIH* h = m_ppNewInstances[i];
    // Most are shapes renewed by frame jumps: one test passes them by.
    const u32 kind = h->getVtblIndex();
    if (kind != IvoxVFT_CharacterButtonInst && kind != IvoxVFT_CharacterSpriteInst &&
        kind != IvoxVFT_CharacterAnimationInst)
      continue;
    // Only instances not yet started are acted on: a button in state 0 moves to state 1, and a
    // sprite on frame -1 gets its first tick. One started by other means in between is left alone.
    if (h->isKind(IvoxVFT_CharacterButtonInst)) {
      if (h->isDefined() && h->m_pInstance && static_cast<IvoxCharacterButtonInst*>(h->m_pInstance)->m_uState == 0)
        h->gotoState(1);
    } else if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(h)) {
      if (s->m_iCurrentFrame == -1) h->tick();
    }
  }
  // The count is cleared before the references go, so code reached from a release sees an empty
  // list.
  const int n = m_iNewInstances;
  m_iNewInstances = 0;
  for (int i = 0; i < n; ++i) m_ppNewInstances[i]->LetGo();
}

// ---------------------------------------------------------------------------
// Interval timers
// ---------------------------------------------------------------------------
int IvoxAnimationPoolData::addIntervalTimer(IvoxValue* function, IvoxValue* thisObject, float interval,
                                            IvoxValue** args, int argc) {
  // Returns the slot number, which clearIntervalTimer takes, or -1 when there are too many
  // arguments or no free slot.
  if (argc < 0 || argc > kTimerArgs) return -1;
  for (int i = 0; i < m_iMaxIntervalFunctions; ++i) {
    IvoxIntervalTimer& t = m_pTimers[i];
    if (t.inUse) continue;
    t.inUse = 1;
    t.function = function;
    function->AddRef();
    // The countdown starts at a full interval, so the first call does not come at once.
    t.interval = t.remaining = interval;
    // The method form's object is held too: it may lose its last other
    // reference while the timer still calls it.
    t.thisObject = thisObject ? thisObject : gpUndefinedValue;
    t.thisObject->AddRef();
    t.argCount = argc;
    for (int k = 0; k < argc; ++k) {
      t.args[k] = args[k];
      args[k]->AddRef();
    }
    ++m_iActiveTimers;
    return i;
  }
  return -1;
}

// The slot is marked free and its generation raised before the first release. CallTimer compares
// generations to see whether the timer it was calling is still the same one.
void IvoxAnimationPoolData::FreeTimer(IvoxIntervalTimer& t) {
  IvoxValue* f = t.function;
  t.function = nullptr;
  const int n = t.argCount;
  t.argCount = 0;
  t.inUse = 0;
  ++t.generation;
  --m_iActiveTimers;
  IvoxValue* self = t.thisObject;
  t.thisObject = gpUndefinedValue;
  if (f) f->Release();
  if (self) self->Release();
  for (int k = 0; k < n; ++k) t.args[k]->Release();
}

void IvoxAnimationPoolData::clearIntervalTimer(int slot) {
  if (slot >= 0 && slot < m_iMaxIntervalFunctions && m_pTimers[slot].inUse) FreeTimer(m_pTimers[slot]);
}

void IvoxAnimationPoolData::CallTimer(IvoxIntervalTimer& t, IvoxValue* thisValue) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  const int base = in.StackCount();
  IvoxValue* f = t.function;
  f->AddRef();  // the call may clear the timer
  thisValue->AddRef();
  // inUse alone is not enough: the call may clear this timer and start another in the same slot.
  // The changed generation then keeps the old call from adding time to the new timer.
  const u32 generation = t.generation;
  if (t.argCount == 0) {
    in.callFunction(thisValue, f, -1);
  } else {
    bool ok = true;
    // Pushed last to first, so the first argument ends on top. If a push fails, those already
    // pushed are taken off and the call is skipped, but the timer goes on.
    for (int k = t.argCount - 1; k >= 0 && ok; --k) ok = in.push(t.args[k]);
    if (ok) {
      in.callFunction(thisValue, f, t.argCount);
    } else {
      while (in.StackCount() > base) in.pop();
    }
  }
  while (in.StackCount() > base) in.pop();
  f->Release();
  thisValue->Release();
  // A timer cleared by its call (its slot perhaps taken by a new one) keeps nothing.
  if (t.inUse && t.generation == generation) t.remaining += t.interval;
}

IvoxCIH* IvoxScriptFunctionInstance(IvoxValue* function);

void IvoxAnimationPoolData::tickIntervalTimers(int ms) {
  // Every slot is looked at: a call may clear timers, so the active count
  // cannot tell when the walk has met them all.
  for (int i = 0; i < m_iMaxIntervalFunctions; ++i) {
    IvoxIntervalTimer& t = m_pTimers[i];
    if (!t.inUse) continue;
    // With an interval of 100 and ticks of 33 ms the rest goes 67, 34, 1, -32; the fourth tick
    // calls, and adding the interval leaves 68. The overshoot is carried over, so the average rate
    // holds. A timer is called at most once per tick, however long the tick.
    t.remaining -= float(ms);
    if (!(t.remaining < 0)) continue;
    IvoxValue* f = t.function;
    if (f->isKind(IvoxVFT_NativeFunction)) {
      CallTimer(t, t.thisObject);
    } else if (f->isKind(IvoxVFT_ScriptFunction)) {
      // A script function needs its owning clip. Once that clip is undefined or gone the timer is
      // freed; otherwise the clip serves as this value when the timer has no object of its own.
      IvoxCIH* owner = IvoxScriptFunctionInstance(f);
      if (owner && owner->isDefined() && !owner->isKind(IvoxVFT_CharacterLevelInst)) {
        CallTimer(t, t.thisObject->isUndefined() ? owner : t.thisObject);
      } else {
        FreeTimer(t);
      }
    }
  }
}

void IvoxAnimationPoolData::removeTimerFunctions(IvoxCIH* handle) {
  // Depends on the instance still being there, so it must be called before the handle loses it.
  if (!handle->m_pInstance || handle->m_pInstance == kIvoxHeadMarker) return;
  int seen = 0;
  for (int i = 0; i < m_iMaxIntervalFunctions && seen < m_iActiveTimers; ++i) {
    IvoxIntervalTimer& t = m_pTimers[i];
    if (!t.inUse) continue;
    ++seen;
    if (t.function->isKind(IvoxVFT_ScriptFunction) && IvoxScriptFunctionInstance(t.function) == handle) {
      FreeTimer(t);
      // FreeTimer has just lowered m_iActiveTimers, so the freed timer must not count as seen.
      // With 3 active and the first one freed, the walk goes on with 0 seen of 2.
      --seen;
    }
  }
}

// ---------------------------------------------------------------------------
// Drawn buttons
// ---------------------------------------------------------------------------
void IvoxAnimationPoolData::clearBIL() {
  const int n = m_iButtonInstances;
  m_iButtonInstances = 0;
  for (int i = 0; i < n; ++i) m_pButtonList[i].button->Release();
}
// Stores a copy of the matrix and a counted reference. A button can be listed more than once, with
// one reference for each entry.
bool IvoxAnimationPoolData::appendButtonToBIL(IvoxCIH* button, const IvoxMatrix* matrix) {
  if (m_iButtonInstances >= m_iMaxButtonInstances) {
    if (!m_bButtonsFullReported) {
      m_bButtonsFullReported = true;
      IvoxReport("more than %d buttons drawn in one frame: the rest take no input", m_iMaxButtonInstances);
    }
    return false;
  }
  button->AddRef();
  m_pButtonList[m_iButtonInstances++] = {button, *matrix};
  return true;
}
// Packs the remaining entries in place and keeps their order. The references of dropped entries
// are released afterwards, because the last one may delete the button while the loop would still
// compare against it.
void IvoxAnimationPoolData::removeFromBIL(IvoxCIH* button) {
  int k = 0;
  int dropped = 0;
  for (int i = 0; i < m_iButtonInstances; ++i) {
    if (m_pButtonList[i].button == button) {
      ++dropped;
      continue;
    }
    m_pButtonList[k++] = m_pButtonList[i];
  }
  m_iButtonInstances = k;
  for (int i = 0; i < dropped; ++i) button->Release();
}
// Without a mask root nothing is masked. With one, the root and its descendants get 0 and other
// handles get 1.
int IvoxAnimationPoolData::isInputMasked(IvoxCIH* handle) const {
  if (!m_pInputMaskRoot) return 0;
  for (IvoxCIH* h = handle; h; h = h->m_pParent)
    if (h == m_pInputMaskRoot) return 0;
  return 1;
}

// ---------------------------------------------------------------------------
// Inputs
// ---------------------------------------------------------------------------
void IvoxAnimationPoolData::addInput(u32 word) {
  // Input beyond the limit is dropped before the recorder sees it, so a recording holds just what
  // was queued.
  if (m_iQueuedInputs >= m_iMaxQueuedInputs) return;
  m_pInputs[m_iQueuedInputs++] = word;
  IvoxSavedInputRecordInput(word);
}
void IvoxAnimationPoolData::addInput(IvoxInputType type, IvoxInputState state, IvoxInputController controller) {
  // Type from bit 17, state in bits 10 to 16, controller in bits 2 to 9, and bit 0 set. Type 2,
  // state 1, controller 3 gives 0x40000 + 0x400 + 0xC + 1 = 0x4040D. State and controller are
  // masked so that they cannot spill into their neighbours.
  addInput((u32(type) << 17) | ((u32(state) & 0x7F) << 10) | ((u32(controller) & 0xFF) << 2) | 1u);
}
// The axis values do not fit in the queued word, so they are kept per stick and the word names
// just the side and controller. Several words queued for one stick thus share its latest values,
// which are stored even when the queue is full.
void IvoxAnimationPoolData::addAnalogInput(const IvoxAnalogStickInfo& info) {
  IvoxAnalogStickInfo* stick = info.nSide == IvoxInputType_LeftAnalogStick    ? &m_leftStick
                               : info.nSide == IvoxInputType_RightAnalogStick ? &m_rightStick
                                                                              : nullptr;
  if (stick) {
    stick->fXAxisValue = info.fXAxisValue;
    stick->fYAxisValue = info.fYAxisValue;
    stick->nController = info.nController;
  }
  addInput((u32(info.nSide) << 17) | ((u32(info.nController) & 0xFF) << 2) | 1u);
}

// ---------------------------------------------------------------------------
// Collector support: focus, mask root, queued actions, new instances, the
// sets, drawn buttons, the levels and the timers.
// ---------------------------------------------------------------------------
namespace {
IvoxValue* GC(IvoxValue* v) { return v ? IvoxGC::GetAsGCPointer(v) : nullptr; }
}  // namespace

// Fixed sets count all their slots, including empty ones, and a queued action counts two even if
// it is a block with one pointer. GetGCPointer returns null for the unused ones.
int IvoxAnimationPoolData::GetNumGCPointers() const {
  int n = 2 + 2 * QueuedActions() + m_iNewInstances + kSetSize + m_iButtonInstances + 2 * kListenerSetSize + kSetSize +
          NumLevels();
  for (int i = 0; i < m_iMaxIntervalFunctions; ++i)
    if (m_pTimers[i].inUse) n += 2 + m_pTimers[i].argCount;
  return n;
}

// Takes off the size of each group in turn, in the order the count adds them. With 1 queued action
// and 2 new instances, slots 2 and 3 are the action, 4 and 5 the instances, and 6 begins the
// button set. A new group has to be added to both methods.
IvoxValue* IvoxAnimationPoolData::GetGCPointer(int i) const {
  if (i == 0) return m_pFocus;
  if (i == 1) return m_pInputMaskRoot;
  i -= 2;
  const int q = QueuedActions();
  if (i < 2 * q) {
    const Action* a = GetDequeLocation(i / 2);
    if (a->kind == 0) return i % 2 ? a->target : nullptr;
    return i % 2 ? a->thisValue : GC(a->function);
  }
  i -= 2 * q;
  if (i < m_iNewInstances) return m_ppNewInstances[i];
  i -= m_iNewInstances;
  if (i < kSetSize) return m_buttonSet.slots[i];
  i -= kSetSize;
  if (i < m_iButtonInstances) return m_pButtonList[i].button;
  i -= m_iButtonInstances;
  if (i < kListenerSetSize) return GC(m_keyListeners.slots[i]);
  i -= kListenerSetSize;
  if (i < kListenerSetSize) return GC(m_mouseListeners.slots[i]);
  i -= kListenerSetSize;
  if (i < kSetSize) return m_inputSet.slots[i];
  i -= kSetSize;
  const int levels = NumLevels();
  if (i < levels) {
    IvoxCIH* h = m_pLevels;
    while (h && i-- > 0) h = h->m_pNext;
    return h;
  }
  i -= levels;
  for (int k = 0; k < m_iMaxIntervalFunctions; ++k) {
    const IvoxIntervalTimer& t = m_pTimers[k];
    if (!t.inUse) continue;
    if (i == 0) return GC(t.function);
    if (i == 1) return GC(t.thisObject);
    // Arguments come in reverse: with 2 of them, slot 2 is args[1] and slot 3 is args[0].
    if (i <= 1 + t.argCount) return GC(t.args[t.argCount + 1 - i]);
    i -= 2 + t.argCount;
  }
  return nullptr;
}

// Creates the level if it does not exist yet; null only when there is no pool.
IvoxCIH* _IvoxGetAnimationAtLevel(int level) { return gpPool ? gpPool->LevelAt(level) : nullptr; }

// A target without a sprite instance gets 0, which runActions does not tie to a frame.
s32 IvoxActionStampOf(const IvoxCIH* target) {
  const IvoxCharacterSpriteInst* s = IvoxSpriteOf(target);
  return s ? s->m_iStamp : 0;
}
