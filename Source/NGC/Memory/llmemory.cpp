// Console layer of the heap manager: raw memory for heaps created without an
// address, and a repeated-pattern fill.
#include "Source/Common/Memory/mem.h"

// This console gives the heap manager no memory this way.
u32 MemGetMemLL(u32) { return 0; }

void MemFreeMemLL(u32) {}

// Fills bufferSize bytes from buffer with a pattern repeated from the first
// byte: FillSize 1, 2 or 4 take the value's low bytes (most significant
// first); a larger FillSize reads the pattern at address fillValue.
u32 MemFill(void* buffer, u32 bufferSize, uintptr_t fillValue, u32 fillSize) {
  u8* b = static_cast<u8*>(buffer);
  u8 unit[4];
  const u8* pattern = unit;
  switch (fillSize) {
    case 1:
      unit[0] = u8(fillValue);
      break;
    case 2:
      unit[0] = u8(fillValue >> 8);
      unit[1] = u8(fillValue);
      break;
    case 4:
      for (u32 i = 0; i < 4; ++i) unit[i] = u8(fillValue >> (8 * (3 - i)));
      break;
    default:
      // FillSize 0 and 3 have no pattern of their own: nothing is written.
      if (fillSize < 4) return 0;
      pattern = reinterpret_cast<const u8*>(fillValue);
      break;
  }
  for (u32 i = 0; i < bufferSize; ++i) b[i] = pattern[i % fillSize];
  return 0;
}
