// Respect indicators, draft sharing and in-race style points.
#pragma once
#include "game/race/sharedraft.h"
#include "game/race/stylepointsig.h"
#include "platform/types.h"

// Clears the move-aside and blocking car pointers.
void RespectPortraitInit();
// Does nothing.
void RespectPortraitShutdown();
// Allocates the per-viewport respect data.
void RespectIndInit();
// Frees the per-viewport respect data.
void RespectIndShutdown();
// Per-frame update of the respect portraits.
void RespectPortraitProcess();
struct Car_t;

