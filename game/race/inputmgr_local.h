// Input manager state shared by its two sources.
#pragma once
#include "game/race/input.h"

struct InputInfo_t {
  s32 player;
  u8 flags;
  u32 type;
  u32 subtype;
  u8 pitting;
};
inline constexpr s32 kInputMgrChannels = 5;
extern InputInfo_t _InputInfo[kInputMgrChannels];
extern u8 _bInputMgrLocked;
extern u8 _bInputMgrLockedDevRemoved;
extern u8 _bInputMgrProcessInputs;
extern s32 _bInputMgrDisconnectedController;
extern char _sInputMgrDisconnectMessage[128];

// Whether the race flow group runs (tests put their own answer here).
extern u8 (*_InputMgrRaceGroupStarted)();

// The controller settings stored for a channel (tests put their own answer
// here): configuration 0..3 and the vibration byte, which covers rumble and
// wheel forces alike. Outputs without a stored row are left as they were.
extern void (*_InputMgrGetController)(u8 channel, u8* config, u8* vibration);
// The channel's vibration setting; off when none is stored.
u8 InputMgrGetVibrationSetting(s32 channel, u8* config = nullptr);

// The race flow group's active stage and the type of a player's game
// camera, as the race handlers see them (tests put their own answers here).
extern int (*_InputRaceFlowStage)();
extern s32 (*_InputPlayerCameraType)(s8 player);

// Missing-controller check memories.
void ControllerCheckReset();
