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

// Missing-controller check memories.
void ControllerCheckReset();
