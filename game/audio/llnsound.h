// The platform side of the sound layer: the library's start parameters with
// the audio-RAM heap table, and relocation of banks loaded through the
// shared bank buffer.
#pragma once
#include "platform/types.h"

struct SndInitParms_t;
struct SndHeapInfo_t;
struct SndBankInfo_t;

// Audio-RAM heaps handed to the library, ended by a record of three -1 words.
inline constexpr u32 kLLNSndNumHeaps = 10;
extern SndHeapInfo_t _LLNSndHeapInfo[kLLNSndNumHeaps + 1];
// Where a relocated bank's resident header goes.
inline constexpr u32 kLLNSndBankSwapBufferSize = 3700;

void LLNSndInitSndParms(SndInitParms_t* parms);
void LLNSndInit();
void LLNSndShutdown();
void LLNSndInitCustomFX(void* data);
u8 LLNSndBankCanDirectLoad();
// The library's answer: negative when the header did not fit or move.
s32 LLNSndBankRelocate(SndBankInfo_t* bank, u32 heapId);
