// The reward-card and style-points words of the front-end stand-in: what the
// style-points and card screens' messages show and do.
#pragma once
#include "platform/types.h"

// The two point totals and the style tasks completed, marking the new ones
// (the style-points screen's read-outs), to the log.
void FePoints();
// Every card of level 0 with whether it is unlocked and switched on and its
// price, in the order of type and number (the card screen's pages).
void FeCardsList();
// Buys the card at the level with style points (the card screen's buy).
bool FeCardsBuy(s32 number, s32 level);
