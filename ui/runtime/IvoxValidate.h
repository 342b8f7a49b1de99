// The validator of stored interface-movie images: one walk over the movie
// data and the constant table against their sizes, before anything is
// resolved. Everything the loader and the stream walker will read or rewrite
// is checked: offsets, counts, texts, character indexes and types, constant
// indexes and kinds, opcodes and operands, branches, function bodies,
// timeline depths, and references that would loop (a button holding itself,
// a sprite placing itself). Structures the loader rewrites may not overlap.
#pragma once
#include "platform/types.h"

// Scratch memory for the walk (about the image's size), given back before
// the call returns. The runtime passes the host's callbacks.
struct IvoxValidateScratch {
  void* (*alloc)(u32 size);
  void (*free)(void* block, u32 size);
};

// Answers true when the image is sound; otherwise false with the reason in
// why (NUL-terminated, cut to whySize).
bool IvoxValidateImage(const u8* movie, u32 movieSize, const u8* constants, u32 constantSize,
                       const IvoxValidateScratch& scratch, char* why, u32 whySize);

// How deep sprites may nest inside one another on the timeline.
constexpr int kIvoxMaxTimelineNesting = 128;
