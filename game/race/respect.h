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
// The markers over the cars ahead of each local player (the HUD's frame).
void RespectIndRenderFront();
// Portrait registrations: contact by an AI manoeuvre, a car that would not
// block, one that moves aside or blocks (shown after 3 s of it), a respect
// change of 5 or more (or of the draft partner).
void RespectPortraitRegisterCollision(Car_t* car, Car_t* other);
void RespectPortraitRegisterNoBlock(Car_t* car, Car_t* other);
void RespectPortraitRegisterMoveAside(Car_t* car, Car_t* other);
void RespectPortraitRegisterBlocking(Car_t* car, Car_t* other);
void RespectPortraitRegisterRespectChange(Car_t* car, Car_t* other, s32 change);

