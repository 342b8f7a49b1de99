// Character animation for a race, the victory lane and the autograph scene, and animated cameras.
#pragma once
#include "Source/Common/Anim/anim.h"
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"
#include "game/render/animintf.h"

#include "game/render/anms.h"
#include "game/render/autograph.h"
// Starts the animation system for the victory-lane scene.
void VictoryLaneAnimInit();
// Creates the animated-camera object type and list.
void AnimCamInit();
// Deletes the animated cameras.
void AnimCamShutdown();
// Advances the animated cameras by the ticks given.
void AnimCamProcess(f32 ticks);
// The animated camera of the pre-race sequence.
void AnimCamEnable(u8 on);
// The camera group definitions handed to a sequence: the frame of its
// cameras, their field of view and offset, the group's first camera.
struct AnimCamGroupDef_t {
  Mat_t Frame;
  f32 fFov;
  f32 afOffset[3];
  s32 iFirstCamera;
};
void AnimCamLoadSequence(s32 sequence, f32 frameRate, const AnimCamGroupDef_t* groups = nullptr);
// Selects a camera of the sequence (looked up in group 1); ease on blends to it.
void AnimCamSetSpecificCamera(s32 group, s32 camera, u8 ease);
// The pit crew's handlers of user opcodes, as the animation library calls
// them (user info, opcode, state) -> handled.
u32 _AnimIntfOpcodeProcess(void* pUserInfo, u32 opcode, u32 state);
u32 _AnimIntfOpcodeSkip(void* pUserInfo, u32 opcode, u32 state);
void AnimCamStopSequence();
// The intro cached at the race's start, handed out once: 1 when there is one
// to play, 0 after the first ask.
u8 AnimCamTakeIntro();
// The playing intro has passed its camera's last key (or plays nothing).
u8 AnimCamIntroOver();
