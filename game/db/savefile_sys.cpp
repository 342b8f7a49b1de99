// The save layer's sys-info write and block-count text.
#include <cstdio>

#include "game/db/cardgroup_deps.h"

// Starts the write of a save's icon and comment addresses to the card, and turns byte counts into
// block-count text for display.
int LLmcWriteSys(int handle, u32 iconAddr, u32 commentAddr) {
  MemCSysInfo_t info = {iconAddr, commentAddr};
  return MemCAsyncSetSysInfo(handle, &info);
}

void LLmcStringFormatSize(s32 bytes, char* text, u32 max, const char* suffix) {
  if (!text || max == 0) return;
  if (bytes < 0) {
    std::snprintf(text, max, " ");
    return;
  }
  // A partly used block counts whole: 8,193 bytes show as "2 blocks".
  u32 blocks = u32(bytes) / MEMCARD_BLOCK_SIZE + (u32(bytes) % MEMCARD_BLOCK_SIZE ? 1 : 0);
  const char* word = blocks == 1 ? "block" : "blocks";
  if (suffix)
    std::snprintf(text, max, "%u %s %s", blocks, word, suffix);
  else
    std::snprintf(text, max, "%u %s", blocks, word);
}
