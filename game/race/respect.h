// Respect indicators, draft sharing and in-race style points.
#pragma once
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
// Sets up the slipstream-sharing records.
void ShareDraftInit();
// Frees the slipstream-sharing records.
void ShareDraftShutdown();
// One tick of slipstream sharing.
void ShareDraftUpdate();
// Per-frame update of the respect portraits.
void RespectPortraitProcess();
struct Car_t;
// The car a local player's draft display follows; null when none.
Car_t* ShareDraftGetActiveCar(s32 player);
// A player's draft-sharing button (1 share draft, 2 intimidate).
void ShareDraftBtnPressed(s32 player, s32 kind);

// The player's share-draft mode (0 none, 1 share draft, 2 intimidate); 0
// when not initialised.
s32 ShareDraftMode(s8 player);
