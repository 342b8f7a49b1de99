// IFF-style chunk sequences: an 8-byte header (four-character id, length
// counting the header, both big-endian) followed by the payload; the next
// chunk starts Length bytes on.
#pragma once
#include "platform/types.h"

struct IffChunk_t {
  u8 ID[4];
  u8 Length[4];
};
static_assert(sizeof(IffChunk_t) == 8);

u32 IffChunkId(const IffChunk_t* pChunk);
u32 IffChunkLength(const IffChunk_t* pChunk);
inline const u8* IffChunkPayload(const IffChunk_t* pChunk) { return reinterpret_cast<const u8*>(pChunk) + 8; }

// From pChunk on, the n-th chunk (from 0) with id ChunkType; null at the first
// chunk with id EndType (pChunk included), at a length below 8 or at a chunk
// that does not end before pEnd.
const IffChunk_t* IffGetChunk(const void* pChunk, const void* pEnd, u32 ChunkType, u32 EndType, u32 n);
