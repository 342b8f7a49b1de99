// Speech library, data side: event databases and speech sample-bank headers
// (both big-endian, used in place: the library writes scratch fields inside
// them), database bindings to channels and the sorted bank table.
#pragma once
#include "platform/types.h"

inline constexpr u16 kSPCH_DbVersion = 0x0310;
inline constexpr u32 kSPCH_NumChannels = 8;
inline constexpr u32 kSPCH_NumBindings = 8;
inline constexpr u32 kSPCH_MaxSentences = 104;

// Event flags (byte 10 of an event).
enum : u8 {
  kSPCH_EvFilterLength = 1,
  kSPCH_EvFilterPriority = 2,
  kSPCH_EvKeepTillExpires = 4,
  kSPCH_EvExactMatch = 8,
  kSPCH_EvFollowGroup = 16,
  kSPCH_EvInterrupt = 32,
};

// Whole-block checks against the resource size, run by the loaders before a
// block is handed to the library: 0 when sound, a negative code otherwise.
// Every offset and count the library follows lands inside the block, match
// slot and global indices are in range and sample values are 0..31.
s32 SPCH_ValidateEventDB(const u8* db, u32 size);
s32 SPCH_ValidateBank(const u8* bank, u32 size);

// Field views of a validated event (all offsets from the event's start).
struct SPCHEventView {
  const u8* ev = nullptr;
  u16 id = 0, expiry = 0, priority = 0;
  u8 numSentences = 0, numRules = 0, numContexts = 0, rowLimit = 0, flags = 0;
  s8 probability = 0, numParms = 0;
  u32 rulesAt = 0, rowsAt = 0, rowBytes = 0, contextsAt = 0, exactAt = 0, followAt = 0, end = 0;
};
// Lays out the event at `ev` given `avail` bytes from it; false when it
// does not fit.
bool SPCH_EventView(const u8* ev, u32 avail, SPCHEventView& out);

// Bank header field views.
struct SPCHBankView {
  u16 id = 0, subId = 0;
  bool cycle = false;
  u8 numParms = 0, numSamples = 0, recentLen = 0;
  u32 unitSize = 0;
  u16 end = 0, arrayCount = 0xFFFF;
  u32 masksAt = 0, cycleAt = 0, recentAt = 0, arrayAt = 0, size = 0;
};
void SPCH_BankView(const u8* bank, SPCHBankView& out);

// Database bindings.
s32 SPCH_AddEventDB(u8* db, s32 channel);
void SPCH_GetEventDatInfo(const u8* db, s32* projectId, s32* datId);
void SPCH_ClearMatchParmSettings(s32 channel);
// Unbinds every database, withdrawing its registry subscriptions first.
void iSPCH_UnbindAll();
// Registry side (spch.cpp): subscribes a bound database's events / withdraws
// them. Only a database lying in the console map can be subscribed.
void iSPCH_InitVorm(u8* db);
void iSPCH_ReleaseVorm(u8* db);
// The bound database with the pair, and its channel; null when none.
u8* iSPCH_FindEventDat(u8 projectId, u8 datId, s32* channel);
// The event with the id in the database, or null.
u8* iSPCH_FindEvent(u8* db, u16 eventId);
u8* iSPCH_GlobalMatchParms(u8* db);
u8 iSPCH_NumGlobalMatchParms(const u8* db);

// Bank table.
struct SPCHBankEntry {
  s32 handle;
  u8* header;
};
u32 SPCH_GetBankPtrMemSize(u32 capacity);
void SPCH_InitBankMem(u32 capacity, void* table);
void iSPCH_ForgetBanks();
s32 SPCH_AddBank(u8* header);
void SPCH_FreeBank(s32 handle);
s32 iSPCH_FindBank(u16 bankId, s32* handle);
s32 iSPCH_FindSubBank(u16 bankId, u16 subId, s32* handle);
bool iSPCH_TestSubBankBounds(s32 index, s32 value);
s32 iSPCH_FindBankIndexFromHandle(s32 handle);
u8* iSPCH_BankHeader(s32 index);
s32 iSPCH_BankHandle(s32 index);
u32 iSPCH_BankCount();

void iSPCHBank_AddToQueue(u8* header, s32 sample);
s32 iSPCHBank_GetSampleTimeInQueue(const u8* header, s32 sample);
bool iSPCH_GetSampleSizeData(const u8* header, s32 sample, u32* offset, u32* size);
const u8* iSPCH_GetSampleParmAddr(const u8* header, s32 sample);
// Cycle bit access; false for a bank without the cycle flag.
bool iSPCH_CycleBit(const u8* header, s32 sample);
void iSPCH_ClearCycleBit(u8* header, s32 sample);
// Array-bank presence of sample `sample` in sub-bank `sub`.
bool iSPCH_ArrayBit(const u8* header, s32 sample, s32 sub);

// Game number: seeds picking and selects a cycle bank's first group.
extern s32 gGameNum;
