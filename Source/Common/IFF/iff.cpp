// IFF-style chunk walking, bounded by the end of the file.
#include "Source/Common/IFF/iff.h"

#include "platform/byteorder.h"

// Searches a run of chunks by hopping from header to header by each big-endian Length, reading no
// payload.
u32 IffChunkId(const IffChunk_t* pChunk) { return plat::be32(pChunk->ID); }
u32 IffChunkLength(const IffChunk_t* pChunk) { return plat::be32(pChunk->Length); }

const IffChunk_t* IffGetChunk(const void* pChunk, const void* pEnd, u32 ChunkType, u32 EndType, u32 n) {
  const u8* p = static_cast<const u8*>(pChunk);
  const u8* end = static_cast<const u8*>(pEnd);
  while (p && p < end && size_t(end - p) >= sizeof(IffChunk_t)) {
    const auto* c = reinterpret_cast<const IffChunk_t*>(p);
    const u32 id = IffChunkId(c), len = IffChunkLength(c);
    // EndType is tested first, so it wins when equal to ChunkType; without the lower bound a
    // length of 0 would hold p in place forever.
    if (id == EndType || len < sizeof(IffChunk_t) || len > size_t(end - p)) return nullptr;
    if (id == ChunkType) {
      if (n == 0) return c;
      --n;
    }
    p += len;
  }
  return nullptr;
}
