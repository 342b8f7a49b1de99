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
// why (NUL-terminated, cut to whySize). canonical, when given, tells whether
// a sound image is in the form that unresolve writes (runtime fields at
// their stored values, constant items numbered in walk order): only such an
// image comes back from the runtime byte for byte.
bool IvoxValidateImage(const u8* movie, u32 movieSize, const u8* constants, u32 constantSize,
                       const IvoxValidateScratch& scratch, char* why, u32 whySize, bool* canonical = nullptr);

// How deep sprites may nest inside one another on the timeline.
constexpr int kIvoxMaxTimelineNesting = 128;
