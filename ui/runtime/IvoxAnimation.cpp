// The animation pool: levels on demand and the input queue.
#include "ui/runtime/IvoxAnimation.h"

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/Ivox_local.h"

IvoxAnimationPoolData* gpPool = nullptr;

// ---------------------------------------------------------------------------
// Character instances and their handles
// ---------------------------------------------------------------------------
void* IvoxCharacterInst::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
void IvoxCharacterInst::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

KivStringC IvoxCIH::emptyAssetString;

IvoxCIH::IvoxCIH(IvoxVirtualFunctionTable_Indices kind, int depth)
    : IvoxValue(kind, CO_CIH), m_iDepth(depth), m_matrix{1, 0, 0, 1, 0, 0}, m_cxform{{1, 1, 1, 1}, {0, 0, 0, 0}} {
  setGCRoot(1);
}

IvoxCIH::~IvoxCIH() {
  ClearCIH(false);
  UnlinkFromDisplayList();
}

// Deleted at once, never deferred; a handle a sweep is deleting (marked
// release-at-end) is left to the sweep.
void IvoxCIH::Release() {
  if (nRefCount == 0) {
    IvoxReport("release of a handle that holds no reference (depth %d)", m_iDepth);
    return;
  }
  if (--nRefCount == 0 && !IsReleaseAtEnd()) ForceDelete();
}

namespace {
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
  IvoxCIH* parent = m_pParent;
  m_pParent = nullptr;
  if (parent) parent->Release();
}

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
    KivStringC name("onUnload");
    IvoxValue* handler = findChild(&name, nullptr);
    if (handler && handler->isKind(IvoxVFT_ScriptFunction)) {
      IvoxActionInterpreter& in = gIvoxActionInterpreter;
      const int base = in.StackCount();
      in.callFunction(this, handler, 0);
      while (in.StackCount() > base) in.pop();
    }
  }
  if (removing) {
    m_pInstance->PreDestroy();
    m_pInstance->DestroyGCPointers();
  }
  IvoxCharacterInst* inst = m_pInstance;
  m_pInstance = nullptr;
  delete inst;
  m_iScriptPlaced = 0;
  m_uFlags &= ~1u;
}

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

void IvoxCIH::UnlinkFromDisplayList() {
  IvoxCIH* head = m_pParent ? ListHead(m_pParent) : nullptr;
  if (head) {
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
  m_pParent = nullptr;
}

IvoxAnimationPoolData::IvoxAnimationPoolData(const IvoxInitParmsT& parms)
    : m_iMaxQueuedInputs(parms.iMaxQueuedInputs),
      m_pInputs(static_cast<u32*>(IvoxMemAlloc(u32(parms.iMaxQueuedInputs) * 4))) {}

IvoxAnimationPoolData::~IvoxAnimationPoolData() {
  PreDestroy();
  IvoxMemFree(m_pInputs);
}
void* IvoxAnimationPoolData::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
void IvoxAnimationPoolData::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

// A level that something else still holds outlives the pool until its last
// reference or the final collection.
void IvoxAnimationPoolData::PreDestroy() {
  m_iQueuedInputs = 0;
  m_iButtonInstances = 0;
  SetFocus(nullptr);
  while (IvoxCIH* h = m_pLevels) {
    m_pLevels = h->m_pNext;
    h->m_pNext = nullptr;
    h->setGCRoot(0);
    h->Release();
  }
}

void IvoxAnimationPoolData::UnlinkLevel(IvoxCIH* h) {
  for (IvoxCIH** link = &m_pLevels; *link; link = &(*link)->m_pNext) {
    if (*link == h) {
      *link = h->m_pNext;
      return;
    }
  }
}

void IvoxAnimationPoolData::SetFocus(IvoxCIH* h) {
  if (h) h->AddRef();
  IvoxCIH* old = m_pFocus;
  m_pFocus = h;
  if (old) old->Release();
}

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

void IvoxAnimationPoolData::addInput(u32 word) {
  if (m_iQueuedInputs < m_iMaxQueuedInputs) m_pInputs[m_iQueuedInputs++] = word;
}
void IvoxAnimationPoolData::addInput(IvoxInputType type, IvoxInputState state, IvoxInputController controller) {
  addInput((u32(type) << 17) | ((u32(state) & 0x7F) << 10) | ((u32(controller) & 0xFF) << 2) | 1u);
}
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

int IvoxAnimationPoolData::GetNumGCPointers() const { return NumLevels(); }
IvoxValue* IvoxAnimationPoolData::GetGCPointer(int i) const {
  IvoxCIH* h = m_pLevels;
  while (h && i-- > 0) h = h->m_pNext;
  return h;
}

IvoxCIH* _IvoxGetAnimationAtLevel(int level) { return gpPool ? gpPool->LevelAt(level) : nullptr; }
