/*
 * Connects the speech library to engine memory, resource files and an event log. SpchInit hands
 * the library an allocator and bank memory, starts it and then installs the clock and the optional
 * logging hook; SpchShutdown takes these down again in the reverse spirit, queue first and memory
 * last. The loaders read a block from a resource file and pass it to the add functions, which
 * check it before the library sees it. State is kept in file-level globals, so there is one speech
 * system at a time.
 */
#include "Source/Common/speech/Speech.h"

#include <cstdio>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/system/sys.h"

namespace {

s32 _Spch_Active = 0;
Kiv::Allocator::QuillonIAllocatorImpl* _pSpch_Allocator = nullptr;
void* _pSpch_BankMem = nullptr;
s32 (*_Spch_pPassFunction)(s32) = nullptr;
void (*_Spch_pNameFunction)() = nullptr;
u8 bVerboseLogging = 0;
SpchLog_t _SpchLog_EventLog;

s32 Tick() { return s32(SysGetSystemTime()); }
void IgnoreAbort(const char*, ...) {}

// The log is a ring in which uHeadIndex names the entry to overwrite next. After nine events the
// head is 1, the count stays at 8 and entry 0 holds the ninth.
void _SpchLogAddEvent(s32 word, s32 ret, s32 count, const s32* parms) {
  SpchLogEvent_t& e = _SpchLog_EventLog.aEvents[_SpchLog_EventLog.uHeadIndex];
  e.iEventID = word;
  e.iNumParms = count;
  e.iRetCode = ret;
  for (u32 i = 0; i < kSpchLogParms; ++i) e.aParms[i] = s32(i) < count ? parms[i] : 0;
  _SpchLog_EventLog.uHeadIndex = (_SpchLog_EventLog.uHeadIndex + 1) % kSpchLogEvents;
  if (_SpchLog_EventLog.uNumEvents < kSpchLogEvents) ++_SpchLog_EventLog.uNumEvents;
}

// Stands in for SPCH_AddEventV when logging is on. The count is clipped to 0..36 before the
// arguments are read, and the clipped list is what gets both queued and logged. An event stopped
// by the pass function returns 0 and leaves no log entry.
s32 _Spch_AddEvent(EventSpec spec, s32 count, ...) {
  s32 parms[kSpchLogParms] = {};
  va_list args;
  va_start(args, count);
  const s32 n = count < 0 ? 0 : (count > s32(kSpchLogParms) ? s32(kSpchLogParms) : count);
  for (s32 i = 0; i < n; ++i) parms[i] = va_arg(args, s32);
  va_end(args);
  // Without a pass function every event is passed on (and logged).
  if (_Spch_pPassFunction && _Spch_pPassFunction(s32(spec >> 16)) == 0) return 0;
  const s32 ret = SPCH_AddEventWords(spec, n, parms);
  _SpchLogAddEvent(s32(spec), ret, n, parms);
  return ret;
}

}  // namespace

namespace Kiv::Allocator {
// The alignment and flags arguments are ignored.
void* QuillonIAllocatorImpl::Allocate(u32 size, u32, s32) { return MemHAllocMem(m_HeapId, size, 0, 0); }
void QuillonIAllocatorImpl::Deallocate(void* block) {
  if (block) MemFree(block);
}
}  // namespace Kiv::Allocator

void SpchInit(const SpchInitParms_t* p) {
  if (!p) return;
  const s32 rate = SPCH_GetSampleDataRate(p->SampleRate, p->SampleBits, p->Compression);
  void* at = MemHAllocMem(MEM_HEAP_MAIN, sizeof(Kiv::Allocator::QuillonIAllocatorImpl), 0, 0);
  _pSpch_Allocator = at ? new (at) Kiv::Allocator::QuillonIAllocatorImpl(MEM_HEAP_MAIN) : nullptr;
  // Must come before SPCH_Init, which gives up when no allocator is set.
  SPCH_SetAllocator(_pSpch_Allocator);
  SPCH_Init(p->Callback, s32(p->GameNum), rate);
  const u32 banks = p->MaxBanks > 0 ? u32(p->MaxBanks) : 0;
  _pSpch_BankMem = banks ? MemAllocMem(SPCH_GetBankPtrMemSize(banks), 0, 0) : nullptr;
  // If the bank memory could not be had, the library is told it has room for no banks.
  SPCH_InitBankMem(_pSpch_BankMem ? banks : 0, _pSpch_BankMem);
  SPCHType_ExtVecs* v = SPCH_GetExtVecs();
  v->spchGetTick = Tick;
  v->spchPrint = nullptr;
  v->spchAbortMessage = IgnoreAbort;
  _SpchLog_EventLog = {};
  _Spch_pPassFunction = p->pPassFunction;
  _Spch_pNameFunction = p->pNameFunction;
  bVerboseLogging = p->bVerboseLog;
  // Has to follow SPCH_Init, which points gSPCH_AddEvent back at the plain function.
  if (p->bLogParams) gSPCH_AddEvent = _Spch_AddEvent;
  _Spch_Active = 1;
}

void SpchShutdown() {
  // Queued records go back while their allocator still exists.
  if (_Spch_Active) SPCH_ClearEventQueue();
  SPCH_Deinit();
  SPCH_SetAllocator(nullptr);
  if (_pSpch_Allocator) {
    // The object was built by placement new, so it is destroyed by hand before its block is freed.
    _pSpch_Allocator->~QuillonIAllocatorImpl();
    MemFree(_pSpch_Allocator);
    _pSpch_Allocator = nullptr;
  }
  if (_pSpch_BankMem) MemFree(_pSpch_BankMem);
  _pSpch_BankMem = nullptr;
  gSPCH_AddEvent = SPCH_AddEventV;
  _Spch_Active = 0;
}

// Returns -1 for a null or damaged block, whereas SpchAddEventDBBlock reports the same failures as
// 0.
s32 SpchAddBankBlock(u8* block, u32 size) {
  if (!block) return -1;
  if (SPCH_ValidateBank(block, size) != 0) {
    std::fprintf(stderr, "speech: bank of %u bytes is damaged, not added\n", size);
    return -1;
  }
  return SPCH_AddBank(block);
}

s32 SpchAddEventDBBlock(u8* block, u32 size, s32 channel) {
  if (!block) return 0;
  if (SPCH_ValidateEventDB(block, size) != 0) {
    std::fprintf(stderr, "speech: event database of %u bytes is damaged, not bound\n", size);
    return 0;
  }
  return SPCH_AddEventDB(block, channel);
}

s32 SpchLoadBank(ResFileT* file, u32 resId) {
  u8* block = static_cast<u8*>(ResLoad(file, resId, MEM_HEAP_DEFAULT));
  // The block stays with the resource file, as does a refused one.
  return SpchAddBankBlock(block, block ? ResGetSize(file, resId) : 0);
}

void SpchUnloadBank(s32 handle) { SPCH_FreeBank(handle); }

s32 SpchLoadEventDB(ResFileT* file, u32 resId, s32 channel) {
  u8* block = static_cast<u8*>(ResLoad(file, resId, MEM_HEAP_DEFAULT));
  // A failed load passes null and size 0, which the add function turns into 0.
  return SpchAddEventDBBlock(block, block ? ResGetSize(file, resId) : 0, channel);
}

void SpchSetRuleCallbacks(TestSentenceRuleFuncPtr test, SetSentenceRuleFuncPtr set) {
  SPCH_InitRuleCallbacks(test, set);
}
void SpchClearEventQueue() { SPCH_ClearEventQueue(); }
s32 SpchIsActive() { return _Spch_Active; }
const SpchLog_t* SpchGetLog() { return &_SpchLog_EventLog; }
