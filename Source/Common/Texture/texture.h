// Textures, video memory and viewports of the rendering engine.
#pragma once
#include "platform/types.h"
struct VramInitBlock_t {
  u16 MaxBlocks;
};
struct VptViewport_t;
struct VptInitBlock_t {
  u32 MaxViewports;
  u32 NumCallbacks;
  u16 MaxTrashItems;
  u8 MatrixStackIndex;
  u8 MatrixStackSize;
  const void* LLInitBlock;
};

// Starts the texture module.
void TexInit(u32 ImageHeapID, u32 MaxFileTypes, u32 MaxEffectTypes);
// Stops the texture module.
void TexShutdown();
// Creates the video-memory block table.
void VramInit(const VramInitBlock_t* pInit);
// Frees the video-memory block table.
void VramShutdown();
// Starts the viewport module.
void VptInit(const VptInitBlock_t* pInit);
// Flushes the object trash and frees the viewport lists.
void VptShutdown();
// Closes a viewport and removes its callbacks.
void VptClose(VptViewport_t* pViewport);
