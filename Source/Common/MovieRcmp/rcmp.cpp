/*
 * Routes allocations through a replaceable, process-wide function table and feeds one codec from a
 * chunk callback. While no codec exists, a frame request pulls a chunk so that the callback can
 * install one; after that, requests go straight to the codec.
 */
#include "Source/Common/MovieRcmp/rcmp.h"

#include <cstdlib>
#include <new>

namespace RCMP {
namespace {

void* HostAllocate(const char*, u32 size, u32, u32 alignment, u32) {
  if (alignment < 16) alignment = 16;
  // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 32.
  size_t n = (size_t(size) + alignment - 1) / alignment * alignment;
  return std::aligned_alloc(alignment, n ? n : alignment);
}
void HostFree(void* p) { std::free(p); }

const RCMP_SYSTEM kHost = {HostAllocate, HostFree, 0};
RCMP_SYSTEM g_system = kHost;

}  // namespace

// The table is copied, so sys may go away afterwards; blocks still held must be freed under the
// table that allocated them.
void SetSystem(const RCMP_SYSTEM* sys) { g_system = sys ? *sys : kHost; }
void* Alloc(const char* tag, u32 size, u32 alignment) {
  return g_system.allocate(tag, size, 0, alignment, g_system.heapFlags);
}
void Free(void* p) {
  if (p) g_system.free(p);
}

CHUNK* DECODER::GetChunk() {
  if (pending) {
    CHUNK* c = pending;
    pending = nullptr;
    return c;
  }
  return idata.getChunk ? idata.getChunk(this) : nullptr;
}

void DECODER::ReleaseChunk(CHUNK* chunk) {
  if (chunk && idata.releaseChunk) idata.releaseChunk(this, chunk);
}

FRAME* DECODER::GetFrame(u32 frame) {
  if (!codec && !pending) {
    CHUNK* c = idata.getChunk ? idata.getChunk(this) : nullptr;
    // The callback may have chosen a codec and parked the chunk as pending;
    // a chunk nobody took is handed back.
    if (c && c != pending) ReleaseChunk(c);
  }
  if (!codec) return nullptr;
  return codec->GetFrame(frame);
}

DECODER* DECODER_create(const CODEC_IDATA& idata) {
  void* mem = Alloc("RCMP::DECODER", sizeof(DECODER), 16);
  if (!mem) return nullptr;
  return new (mem) DECODER{idata, nullptr, nullptr};
}

void DECODER_destroy(DECODER* decoder) {
  if (!decoder) return;
  if (decoder->codec) {
    // The memory goes back through Free, so the destructor runs by hand; delete would bypass the
    // table.
    decoder->codec->~CODEC();
    Free(decoder->codec);
    decoder->codec = nullptr;
  }
  if (decoder->pending) {
    CHUNK* c = decoder->pending;
    decoder->pending = nullptr;
    decoder->ReleaseChunk(c);
  }
  decoder->~DECODER();
  Free(decoder);
}

}  // namespace RCMP
