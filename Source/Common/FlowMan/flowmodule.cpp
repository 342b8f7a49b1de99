// Flow modules: the class-wide registry and the reference-counted start/stop.
#include "Source/Common/FlowMan/flowman.h"

FlowModuleC* FlowModuleC::s_aModuleList[FlowModuleC::kMaxModules];
u32 FlowModuleC::s_uNumModules;
u8 FlowModuleC::s_bLockModuleList;

FlowModuleC::FlowModuleC() {
  // A 501st module stays out of the registry rather than writing past it;
  // nothing reads the registry, so the module still works.
  if (s_uNumModules < kMaxModules) s_aModuleList[s_uNumModules++] = this;
}

FlowModuleC::~FlowModuleC() {
  for (u32 i = 0; i < s_uNumModules; ++i) {
    if (s_aModuleList[i] != this) continue;
    for (u32 j = i; j + 1 < s_uNumModules; ++j) s_aModuleList[j] = s_aModuleList[j + 1];
    s_aModuleList[--s_uNumModules] = nullptr;
    return;
  }
}

u8 FlowModuleC::PreStart() {
  ++m_iRefCount;
  return m_iRefCount > 0 ? 1 : 0;
}

u32 FlowModuleC::Start(u8 bVerbose) {
  (void)bVerbose;
  GSPreModuleStart(this);
  u32 result = GSStart();
  if (result == 1) m_bIsStarted = 1;
  GSPostModuleStart(this);
  return result;
}

u32 FlowModuleC::Stop(u8 bVerbose) {
  (void)bVerbose;
  --m_iRefCount;
  if (m_iRefCount != 0) return 1;
  GSPreModuleStop(this);
  // A module whose start failed is not stopped, but its hooks still run.
  u32 result = m_bIsStarted == 1 ? GSStop() : 1;
  if (result == 1) m_bIsStarted = 0;
  GSPostModuleStop(this);
  return result;
}
