// Input: peripherals, the steering wheel, context channels, the input manager, rumble and force feedback.
#pragma once
#include "platform/types.h"
struct PerLLInitParm_t {
  void* hWndMain;
  void* hInst;
};
struct PerDriver_t {
  void (*Init)();
  void (*Shutdown)();
  void (*Poll)(u32 device);
  void (*GetData)(u32 device, void* pData);
  void (*SendData)(u32 device, const void* pData);
};
struct PerInitParms_t {
  u32 MaxDevices;
  u32 MaxButtons;
  u32 MaxAxis;
  u32 (*SeqGenFunc)();
  const PerDriver_t* const* pDriverList;
  PerLLInitParm_t* pLLInitParms;
};
enum ConInfoE : u32 {
  CON_INFO_DEVICE = 0,
  CON_INFO_MSGFUNC = 1,
  CON_INFO_UPDATEFUNC = 2,
  CON_INFO_CONTEXT = 3,
  CON_INFO_STATE = 4,
};
extern const PerDriver_t PerDriver_LGWheelDriver;
extern const PerDriver_t PerDriver_JoyDriver;
// The input-context table and its update callback handed to every channel.
extern const u32 EventContext[1];
void EventUpdateContext(u32 channel);

// Starts the steering-wheel library.
void LGInit();
// Creates the peripheral manager.
void PerInit(const PerInitParms_t* pParms);
// Destroys the peripheral manager.
void PerShutdown();
// Number of peripheral devices.
u32 PerGetNumDevices();
// Allocates the scratch packet; returns the number of event channels.
u32 EventInit();
// Frees the scratch packet.
void EventShutdown();
// Creates the remap tables.
void RemapInit(u32 NumTables, u32 EntriesPerTable, u32 InputsPerEntry);
// Frees the remap tables.
void RemapShutdown();
// Creates the input-context channels.
void ConInit(u32 NumChannels, u32 NumEvents);
// Frees the input-context channels.
void ConShutdown();
// Sets one attribute of a channel (all ones: every channel).
void ConSetChannelInfo(u32 Channel, u32 Attribute, uintptr_t Value);
// Clears the channel records and scans the devices.
void InputMgrInit();
// Does nothing.
void InputMgrShutdown();
// Re-chooses every channel's input context.
void InputMgrRefreshModes();
// Loads rumble tuning and enables rumble.
void RumbleInit();
// Stops all rumble.
void RumbleShutdown();
// Starts the wheel force-feedback effects.
void lgFFInit();
// Stops the wheel force-feedback effects.
void lgFFShutdown();
// Suspends (1) or resumes (0) the surface rumble.
void RumbleSuspendSurfaceRumble(u8 suspend);
// Ends a channel's pit-road input handling.
void InputMgrEndPitting(s32 channel);
// Locks the controllers to their players (in a race) or frees them (menus).
void InputMgrLockDevices();
void InputMgrUnLockDevices();
// Tells the input manager a controller came or went.
void InputMgrControllerStateChanged(s32 channel);
// Assigns controllers to players (one entry per player, -1 for none).
void InputMgrSetPlayersToController(s32 players, const s32* controllers);

// May start a rough-surface rumble on the player's controller.
void RumbleDoSurfaceBumpEffect(s32 player, f32 bump);
// Starts the large rumble motor of a controller channel for a duration (ticks).
void RumbleStartLarge(s32 channel, u8 strength, u16 duration);
// The controller channel of a local player.
s32 InputMgrGetChannelFromPlayer(s32 player);
