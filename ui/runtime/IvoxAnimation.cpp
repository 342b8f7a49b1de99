// The animation pool: levels on demand and the input queue.
#include "ui/runtime/IvoxAnimation.h"

#include "ui/runtime/Ivox_local.h"

IvoxAnimationPoolData* gpPool = nullptr;

IvoxCIH::IvoxCIH(IvoxVirtualFunctionTable_Indices kind, int depth)
    : IvoxValue(kind, CO_CIH), m_iDepth(depth), m_matrix{1, 0, 0, 1, 0, 0}, m_cxform{{1, 1, 1, 1}, {0, 0, 0, 0}} {}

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

void IvoxAnimationPoolData::PreDestroy() {
  m_iQueuedInputs = 0;
  m_iButtonInstances = 0;
  while (IvoxCIH* h = m_pLevels) {
    m_pLevels = h->m_pNext;
    h->setGCRoot(0);
    delete h;
  }
}

IvoxCIH* IvoxAnimationPoolData::LevelAt(int level) {
  IvoxCIH** link = &m_pLevels;
  for (IvoxCIH* h = m_pLevels; h; h = h->m_pNext) {
    if (h->m_iDepth == level) return h;
  }
  // Inserted in depth order, after any entries of the same or lower depth.
  while (*link && (*link)->m_iDepth <= level) link = &(*link)->m_pNext;
  auto* h = new IvoxCIH(IvoxVFT_CharacterLevelInst, level);
  h->setGCRoot(1);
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
