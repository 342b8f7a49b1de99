// A small linear congruential stream of the interface's own.
#include "ui/screens/uirand.h"

namespace {
u32 g_state = 1;
}

void UIRandSeed(u32 seed) { g_state = seed ? seed : 1; }

u32 UIRand32(u32 n) {
  g_state = g_state * 1664525u + 1013904223u;
  return n ? (g_state >> 8) % n : 0;
}
