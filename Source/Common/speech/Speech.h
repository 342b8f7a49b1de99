// Engine speech module: starts the speech library over an engine heap,
// loads event databases and speech banks from resource files (checked
// against the resource size first) and can log reported events.
#pragma once
#include "Source/Common/speech/spch.h"

struct ResFileT;

struct SpchInitParms_t {
  SampleRequestFuncPtr Callback;
  u32 GameNum;
  s32 SampleRate;
  s32 SampleBits;
  s32 Compression;
  s32 MaxBanks;
  u8 bLogParams;
  u8 bVerboseLog;
  s32 (*pPassFunction)(s32 eventId);
  void (*pNameFunction)();
};

inline constexpr u32 kSpchLogParms = 36;
inline constexpr u32 kSpchLogEvents = 8;
struct SpchLogEvent_t {
  s32 iEventID;
  s32 iNumParms;
  s32 iRetCode;
  s32 aParms[kSpchLogParms];
};
struct SpchLog_t {
  u32 uHeadIndex;
  u32 uNumEvents;
  SpchLogEvent_t aEvents[kSpchLogEvents];
};

namespace Kiv::Allocator {
// The library's allocator over engine heap m_HeapId.
class QuillonIAllocatorImpl : public SPCHAllocator {
 public:
  explicit QuillonIAllocatorImpl(u32 heapId) : m_HeapId(heapId) {}
  void* Allocate(u32 size, u32 alignment, s32 flags) override;
  void Deallocate(void* block) override;
  u32 MaxAlloc() const { return 0x1000000u; }
  u32 m_HeapId;
};
}  // namespace Kiv::Allocator

void SpchInit(const SpchInitParms_t* parms);
void SpchShutdown();
s32 SpchLoadBank(ResFileT* file, u32 resId);
void SpchUnloadBank(s32 handle);
s32 SpchLoadEventDB(ResFileT* file, u32 resId, s32 channel);
void SpchSetRuleCallbacks(TestSentenceRuleFuncPtr test, SetSentenceRuleFuncPtr set);
void SpchClearEventQueue();
s32 SpchIsActive();
const SpchLog_t* SpchGetLog();
// Adds an already loaded block (size = its resource size); the loaders' tail.
s32 SpchAddBankBlock(u8* block, u32 size);
s32 SpchAddEventDBBlock(u8* block, u32 size, s32 channel);
