// Compression module internals shared by the front end and the codecs.
#pragma once
#include "Source/Common/GCmp/gcmp.h"

extern u8 _GCmpModuleActive;
extern u32 _GCmpNumTypes;
extern const GCmpType_t** _GCmpTypes;
extern char _GCmpModuleID[32];

// Makes room for Need more bytes after the output cursor, doubling the
// capacity. Only an output that is not the complete destination and is a
// heap block (or has no block yet) may grow; pOut->pData may move. Returns
// false, with the descriptor unchanged, when the room cannot be had.
bool GCmpGrowOutput(GCmpBlock_t* pOut, u32 Need);
// True when p is the start of a block of the heap manager.
bool GCmpIsHeapBlock(const void* p);

// Records a last error and returns GCMP_STATE_ERROR.
GCmpState_t GCmpFail(u32 code);

// Adler-32 (s2 * 65536 + s1) continued over Len more bytes.
u32 GCmpAdler32(u32 Adler, const u8* pData, u32 Len);

// LZH code building: code lengths (at most 15, a complete prefix code of at
// least two codes) for the frequencies Freq[0 .. AlphabetSize-1]. Symbols of
// frequency 0 are given frequency 1, lowest first, until two are used; Freq
// is updated accordingly.
void _LZHHuffEncodeGenCodeLen(u16* Freq, int AlphabetSize, u8* Lens);

// LZH codec operations.
u32 _LZHInit();
u32 _LZHShutdown();

// LZH alphabets and code tables.
inline constexpr int kLZHNumLL = 285;  // literal/length alphabet
inline constexpr int kLZHNumP = 30;    // distance alphabet
inline constexpr int kLZHMaxBits = 15;
inline constexpr u16 _LZH_LLCodeBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                            31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 228};
inline constexpr u8 _LZH_LLCodeExtra[28] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2,
                                            2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 0};
inline constexpr u16 _LZH_PCodeBase[31] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                           49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                           2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769};
inline constexpr u8 _LZH_PCodeExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
