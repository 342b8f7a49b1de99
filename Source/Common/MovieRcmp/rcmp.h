// Decoder framework of the movie player: memory interface, chunks, frames,
// the abstract codec and the decoder that feeds a codec chunk by chunk.
#pragma once
#include "platform/types.h"

// A decoded picture: 16-byte header, then planar 4:2:0 Y, U, V.
struct SHAPE {
  u8 type;
  u8 pad0;
  u16 width;
  u16 height;
  s16 centreX;
  s16 centreY;
  u16 pad1;
  u32 flags;  // bit 28: pixel data at the offset in the next word
};
static_assert(sizeof(SHAPE) == 16);

namespace RCMP {

struct RCMP_SYSTEM {
  void* (*allocate)(const char* tag, u32 size, u32 flags, u32 alignment, u32 heapFlags);
  void (*free)(void* p);
  u32 heapFlags;
};
// Installs the memory interface; null restores the built-in one.
void SetSystem(const RCMP_SYSTEM* sys);
void* Alloc(const char* tag, u32 size, u32 alignment);
void Free(void* p);

struct CHUNK {
  void* streamChunk;  // as the stream reader handed it over
  const u8* data;     // the chunk from its id on
  u32 size;           // from the header, header included
};

struct DECODER;
struct CODEC_IDATA {
  void* streamer;
  // Next video chunk, or null at the end; *decoder may get a codec chosen.
  CHUNK* (*getChunk)(DECODER* decoder);
  void (*releaseChunk)(DECODER* decoder, CHUNK* chunk);
  u32 framesInHand;
};

struct FRAME {
  u32 flags;
  SHAPE* shape;
};

class CODEC {
 public:
  virtual ~CODEC() = default;
  virtual s32 Init(DECODER* decoder, CHUNK* chunk) = 0;  // 2 on success
  virtual FRAME* GetFrame(u32 frame) = 0;
  virtual u32 GetCurrentFrameNumber() = 0;
  virtual f32 GetFrameRate() = 0;
  virtual void ReleaseFrame(FRAME* frame) = 0;
};

struct DECODER {
  CODEC_IDATA idata;
  CHUNK* pending;  // the first chunk, read before a codec existed
  CODEC* codec;

  // Pending chunk once, then the get-chunk callback.
  CHUNK* GetChunk();
  void ReleaseChunk(CHUNK* chunk);
  FRAME* GetFrame(u32 frame);
};

DECODER* DECODER_create(const CODEC_IDATA& idata);
void DECODER_destroy(DECODER* decoder);

inline u32 ChunkId(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
constexpr u32 MakeId(char a, char b, char c, char d) {
  return u32(u8(a)) << 24 | u32(u8(b)) << 16 | u32(u8(c)) << 8 | u8(d);
}

}  // namespace RCMP
