// Game cameras: one CamMain_t per viewport layout, run once per frame, switched
// between camera types (with the type's motion blur and heat shimmer), the
// player's camera button and the player's saved camera choice.
#pragma once
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"

struct CamGameState_t {
  VptViewportHdr_t* pViewport;
  u8 bActive;
  CamMain_t* pCamera;
};

extern const u32 _CamGame_MotBlurParm[CAMTYPE_NUM][8];

// Creates the slot's camera (type 13) and pushes it on the viewport's stack.
// Refused (logged, nothing kept) for a layout outside 0..7, a null viewport
// or when the engine has no camera left; a slot already active is shut
// down first.
u32 CamGameStart(VptViewportHdr_t* pViewport, s32 layout);
void CamGameShutdown(s32 layout);
CamMain_t* CamGameGetCamera(s32 layout);
// -1 (logged) for an inactive slot.
s32 CamGameGetType(s32 layout);
// The first active layout holding the camera, or 8.
s32 CamGameGetVptType(const CamMain_t* cam);
u8 CamGameIsUserCamera(s32 type);
void CamGameProcess();
// Nothing (logged) for an inactive slot or a type outside 0..24.
void CamGameChangeType(s32 layout, s32 type);
void CamGameSetNextUserCamera(s32 type, s32 player);
void CamGameLoadDBDefaults(s32 player);
// The player's stored camera type ('SIDC' 'MACS'), 0 outside 0..24.
s32 CamGameReadStoredType(s32 player);
// The slot record (tests).
const CamGameState_t* CamGameGetSlot(s32 layout);
