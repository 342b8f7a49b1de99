// Auxiliary-RAM texture cache: equally sized textures kept in auxiliary RAM,
// the most wanted of them resident in main memory, swapped by priority one
// background transfer at a time. Palettes are small and all stay in main
// memory.
#pragma once
#include "platform/types.h"

struct TMTexture_t;
struct TMClut_t;

inline constexpr u32 ARTC_MAX_POOLS = 1;
inline constexpr u32 ARTC_TRANSFER_OWNER = 0xA121314Eu;
// Steps a transfer may stay in flight before it is posted again.
inline constexpr u32 ARTC_TRANSFER_PATIENCE = 120;

enum : u32 { ARTC_SLOT_TRANSFERRING = 1, ARTC_SLOT_RESIDENT = 2, ARTC_SLOT_EMPTY = 3 };

void ARTCInit();
void ARTCShutdown();
// The new pool's id, or -1: the table holds one pool, and a pool needs room
// for at least one texture and one slot in auxiliary RAM.
s32 ARTCCreatePool(u32 entrySize, u32 maxTextures, u32 residentSlots);
// Uploads the texture into auxiliary RAM; the new texture's index, or -1
// when the pool is full, the texture is larger than an entry or missing.
s32 ARTCAddTex(s32 pool, const TMTexture_t* tex, const TMClut_t* clut, s32 priority);
s32 ARTCGetTexPriority(s32 pool, s32 tex);
void ARTCSetTexPriority(s32 pool, s32 tex, s32 priority);
void ARTCResetPoolPriorities(s32 pool, s32 priority);
// True with the slot's main-memory texture and the texture's palette when
// the texture is resident; false (both null) otherwise.
bool ARTCGetTexAndClut(s32 pool, s32 tex, TMTexture_t** texOut, TMClut_t** clutOut);
// One scheduling step on the pool; once per frame after the priorities.
void ARTCProcess();
// Waits (bounded) for the transfer in flight, then frees the pool.
void ARTCReleasePool(s32 pool);

// Main-memory copies (32-byte aligned data, records re-made over the copy);
// null for null.
TMTexture_t* ARTCMakeCopyOfTexture(const TMTexture_t* tex);
TMClut_t* ARTCMakeCopyOfClut(const TMClut_t* clut);
void ARTCFreeCopiedTexture(TMTexture_t* tex);
void ARTCFreeCopiedClut(TMClut_t* clut);

// For tests and the overlay: the number of pools, a slot's state and texture.
s32 ARTCGetNumPools();
u32 ARTCGetSlotState(s32 pool, s32 slot);
s32 ARTCGetSlotTexture(s32 pool, s32 slot);
// Transfers posted again after waiting too long.
u32 ARTCGetRestarts();
