// LZH codec internals shared by its encoder, decoders and registration.
#pragma once
#include "Source/Common/GCmp/gcmp_local.h"

enum : u32 { LZH_USAGE_NONE = 0, LZH_USAGE_ENCODE = 1, LZH_USAGE_DECODE = 2, LZH_USAGE_MEMDECODE = 3 };
enum : u32 { LZH_STAGESTATUS_FINISHED = 0, LZH_STAGESTATUS_NEEDINPUT = 1, LZH_STAGESTATUS_FLUSHOUTPUT = 2 };

void _LZHHuffAssignCodes(const u8* Lens, int AlphabetSize, u16* Codes);

// Each operation keeps its own state, so the disc thread and the main
// thread may run operations side by side.
void* LZHEncodeStart(GCmpBlock_t* pIn, GCmpBlock_t* pOut);
GCmpState_t LZHEncodeProcess(void* state, GCmpBlock_t* pIn, GCmpBlock_t* pOut);
void LZHEncodeStop(void* state);

void* LZHDecodeStart(GCmpBlock_t* pIn, GCmpBlock_t* pOut);
GCmpState_t LZHDecodeProcess(void* state, GCmpBlock_t* pIn, GCmpBlock_t* pOut);
void LZHDecodeStop(void* state);
