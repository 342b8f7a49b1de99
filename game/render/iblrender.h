// The driving-line ribbon: a coloured strip along the ideal line ahead of a
// player's car, drawn from the ring of vertex pairs the driving-line logic
// keeps.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct IBLPair_t {
  Vec3_t left;
  Vec3_t right;
};

// The ring the ribbon is drawn from (n pairs) and each player's colour
// (RGBA); the driving-line logic sets them. Null or 0 clears the ring.
void LLIBLSetRing(const IBLPair_t* pairs, u32 n);
void LLIBLSetColor(s32 player, const u8 rgba[4]);
// Pairs first to last of the ring (wrapping past its end) in the current
// viewport when it is the player's; a window outside the ring draws nothing.
void LLIBLRender(s32 player, u32 first, u32 last);
// Pairs a window holds on a ring of n, 0 when it lies outside the ring.
u32 LLIBLNumPairs(u32 n, u32 first, u32 last);
