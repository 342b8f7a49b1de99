// Television cameras: the broadcast-style shots of demo races, replays,
// cautions and race ends (fixed trackside framing, following zoom,
// helicopter, frontal, car-mounted and sweep shots). The director
// (camdirector.h) chooses the shot; these place it.
#pragma once
#include "game/camera/camdirector.h"
#include "game/camera/cammain.h"

// The television system: lists, catalogue, director and the helicopter's
// per-track values ('KCRT' 'XOCH'/'ZOCH'), once per race.
void CamDemoInitDemoCam();
void CamDemoShutdownDemoCam();
u8 CamDemoIsActive();
// Layout 0's primary target while it shows the bumper shot (type 16).
Car_t* CamDemoGetBumperCamCar();

// The television record of a camera, null for another family's camera.
inline CamDemo_t* CamMainDemo(CamMain_t* cam) {
  return cam && cam->blockKind == CAMBLOCK_DEMO ? &cam->block.demo : nullptr;
}

// 2 x atan2(size / 2, distance), degrees.
f32 _CamDemoCalcFovy(f32 distance, f32 size);
// The field of view of a focal length by the 35 mm rule, degrees.
f32 CamDemoFocalToFov(f32 focal);
// The near plane for a field of view (0.1 / tan, held to 0.5..2.0).
f32 CamDemoNearPlane(f32 fovDegrees);
// The helicopter's side distance and height.
void CamDemoGetHelicopterOffset(f32* side, f32* height);
