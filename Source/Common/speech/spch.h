// Speech library: a queue of game events per speech channel, sentence and
// phrase picking from the bound event databases and banks (spchdata.h), and
// one sample request per phrase to the game's callback.
#pragma once
#include <cstdarg>

#include "Source/Common/speech/spchdata.h"

using EventSpec = u32;
inline constexpr EventSpec SPCH_MakeEventSpec(u8 projectID, u8 eventDatID, u16 eventID) {
  return (u32(eventID) << 16) | (u32(eventDatID) << 8) | projectID;
}
inline constexpr u16 SPCH_SpecEventID(EventSpec s) { return u16(s >> 16); }
inline constexpr u8 SPCH_SpecDatID(EventSpec s) { return u8(s >> 8); }
inline constexpr u8 SPCH_SpecProjectID(EventSpec s) { return u8(s); }

struct SPCHType_SampleRequestData {
  s32 bankNum;
  u32 sampleOffset;
  u32 numBytes;
  EventSpec eventSpec;
  s32 channel;
  s32 subID;
  s32 datID;
  s32 interruptFlag;
};
static_assert(sizeof(SPCHType_SampleRequestData) == 32);

enum CompressionType : s32 {
  kSPCH_Compression_None = 0,
  kSPCH_Compression_Quorvel = 1,
  kSPCH_Compression_XA = 2,
};
enum SPCHType_EventRuleResult : s32 {
  kSPCH_EventRule_Delete = 0,
  kSPCH_EventRule_OK = 1,
};

using SampleRequestFuncPtr = void (*)(SPCHType_SampleRequestData* request);
using TestSentenceRuleFuncPtr = s32 (*)(EventSpec spec, s32 ruleId, s32 value, s32 datId);
using SetSentenceRuleFuncPtr = void (*)(EventSpec spec, s32 ruleId, s32 value, s32 datId);
using EventRuleFuncPtr = s32 (*)(EventSpec spec, u32* record);
using ReparmFuncPtr = s32 (*)(s32 attempt, u32* record);
using AddEventFuncPtr = s32 (*)(EventSpec spec, s32 count, ...);

struct SPCHType_ExtVecs {
  void (*spchAbortMessage)(const char* format, ...);
  void (*spchPrint)(const char* format, ...);
  s32 (*spchGetTick)();
};

// The library's allocator (set before SPCH_Init).
struct SPCHAllocator {
  virtual void* Allocate(u32 size, u32 alignment, s32 flags) = 0;
  virtual void Deallocate(void* block) = 0;
 protected:
  ~SPCHAllocator() = default;
};

inline constexpr s32 kSPCH_InitializedMark = 24681012;
extern s32 gSPCH_Initialized;
extern AddEventFuncPtr gSPCH_AddEvent;

void SPCH_SetAllocator(SPCHAllocator* allocator);
s32 SPCH_Init(SampleRequestFuncPtr request, s32 gameNum, s32 dataRate);
void SPCH_Deinit();
void SPCH_InitRuleCallbacks(TestSentenceRuleFuncPtr test, SetSentenceRuleFuncPtr set);
// Slots 3 and 4; no caller of the game installs them.
void SPCH_SetEventRuleCallbacks(EventRuleFuncPtr rule, ReparmFuncPtr reparm);
s32 SPCH_GetSampleDataRate(s32 sampleRate, s32 sampleBits, s32 compression);
s32 SPCH_AddEventV(EventSpec spec, s32 count, ...);
s32 SPCH_AddEventList(EventSpec spec, s32 count, va_list args);
// Queues an event with `count` words of parameters (the registry's path).
s32 SPCH_AddEventWords(EventSpec spec, s32 count, const s32* words);
s32 SPCH_Play(s32 channel);
s32 SPCH_PlayLastEvent(s32 channel);
s32 SPCH_Choose(s32 channel);
void SPCH_ClearEventQueue();
SPCHType_ExtVecs* SPCH_GetExtVecs();
void SPCH_SetPreLoadTicks(s32 ticks);
s32 SPCHEXT_gettick();

// Queue inspection (tests, console).
s32 iSPCH_ChannelEventCount(s32 channel);
s32 iSPCH_FindEventSlot(u16 priority, s32 channel);

// Random numbers (picking; its own stream).
void iSPCH_InitRandom(s32 seed);
void iSPCH_Zemseedrandom(u32 seed);
u32 iSPCH_Zemrandom();
s32 iSPCH_Rand(s32 n, s32 tag);
