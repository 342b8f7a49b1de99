// Input: the game's event remap and control layouts, the input manager with
// the missing-controller pause, the race input handlers, force feedback and
// rumble, over the engine's peripheral, remap and context modules.
#pragma once
#include "Source/Common/Input/context.h"
#include "Source/Common/Input/periph.h"
#include "Source/Common/Input/remap.h"
#include "Source/Common/vector/vector.h"
#include "Source/NGC/Input/lgwheel.h"
#include "Source/NGC/Input/llperiph.h"
#include "platform/types.h"

struct Car_t;

// ---- event vector and control layouts --------------------------------------------------------
inline constexpr u32 EVENT_NUM_SLOTS = 43;
inline constexpr u32 EVENT_NUM_CHANNELS = 5;
inline constexpr u32 EVENT_CONFIG_ENTRIES = 19;  // entries each race configuration occupies
enum EventCtrlCfgT : u32 { EVENT_CFG_0 = 0, EVENT_CFG_1, EVENT_CFG_2, EVENT_CFG_3, EVENT_NUM_CONFIGS };

// EventMessageE: the messages the layouts send (the ones the game names here).
enum EventMessageE : u32 {
  EVENT_MSG_START = 0,
  EVENT_MSG_STEER_LEFT = 44,
  EVENT_MSG_STEER_RIGHT = 45,
  EVENT_MSG_PAUSE = 46,
  EVENT_MSG_HUD = 47,
  EVENT_MSG_CAMERA = 48,
  EVENT_MSG_MAP = 49,
  EVENT_MSG_MIRROR = 50,
  EVENT_MSG_SHIFT_DOWN = 51,
  EVENT_MSG_SHIFT_UP = 53,
  EVENT_MSG_BUTTON_REVERSE = 55,
  EVENT_MSG_BUTTON_ACCELERATE = 56,
  EVENT_MSG_BUTTON_BRAKE = 57,
  EVENT_MSG_STEER = 58,
  EVENT_MSG_POWER = 59,
  EVENT_MSG_SHIFT_STICK = 60,
  EVENT_MSG_SHIFT_STICK_REVERSED = 61,
  EVENT_MSG_SKIP = 66,
  EVENT_MSG_QUIT = 67,
  EVENT_MSG_STEER_REVERSED = 69,
  EVENT_MSG_STEER_2 = 70,
  EVENT_MSG_REVERSE = 71,
  EVENT_MSG_ACCELERATE = 72,
  EVENT_MSG_BRAKE = 73,
  EVENT_MSG_PIT_REQUEST = 74,
  EVENT_MSG_SHARE_DRAFT = 75,
  EVENT_MSG_INTIMIDATE = 76,
  EVENT_MSG_CONFIRM = 102,
};

extern ConElement_t EventContext[];
extern ConElement_t EventJoyContextGui[];
extern ConElement_t EventLGWheelContextGui[];
extern ConElement_t EventJoyContextWreckReplay[];
extern ConElement_t EventLGWheelContextWreckReplay[];
extern ConElement_t EventJoyContextDemo[];
extern ConElement_t EventLGWheelContextDemo[];
extern ConElement_t EventJoyContextIntro[];
extern ConElement_t EventLGWheelContextIntro[];
extern ConElement_t EventJoyContextRaceConfigs[EVENT_NUM_CONFIGS * EVENT_CONFIG_ENTRIES];
extern ConElement_t EventLGWheelContextRaceConfigs[EVENT_NUM_CONFIGS * EVENT_CONFIG_ENTRIES];
extern ConElement_t* EventJoyContextRace[EVENT_NUM_CHANNELS];
extern ConElement_t* EventLGWheelContextRace[EVENT_NUM_CHANNELS];
extern const RemapEntryT EventJoyRemapTable[EVENT_NUM_SLOTS * 4];
extern const RemapEntryT EventLGWheelRemapTable[EVENT_NUM_SLOTS * 4];

// Allocates the scratch packet and selects configuration 0; returns 43.
u32 EventInit();
void EventShutdown();
// A channel's update function: polls its device and refills its vector.
void EventUpdateContext(u32 channel, f32* previous, f32* current);
void EventUpdateControllerConfig(u32 channel, u32 config);
// Copies the remap table that fits the device's type.
void EventSetRemapCfg(u32 device);
// The on-screen button that sends a message in a pad (wheel) race configuration, -1 none.
s32 EventGetControllerButton(u32 message, u32 config);
s32 EventGetWheelButton(u32 message, u32 config);
void LLUtilFormatControllerString(u32 port, char* buffer);
void LLUtilFormatMultitapString(u32 slot, char* buffer);

// ---- input manager ----------------------------------------------------------------------
inline constexpr s32 INPUT_NO_PLAYER = -2;
inline constexpr s32 INPUT_NO_CHANNEL = 6;
inline constexpr u8 INPUT_FLAG_CONNECTED = 0x01;
inline constexpr u8 INPUT_FLAG_LOCKED = 0x02;

void InputMgrInit();
void InputMgrShutdown();
void InputMgrSetConnected(s32 channel, u8 on);
void InputMgrSetLocked(s32 channel, u8 on);
u8 InputMgrIsDevConnected(s32 channel);
u8 InputMgrIsDevLocked(s32 channel);
void InputMgrSetDevType(s32 channel, u32 type);
void InputMgrSetDevSubType(s32 channel, u32 subtype);
u32 InputMgrGetDevType(s32 channel);
u32 InputMgrGetDevSubType(s32 channel);
void InputMgrAssignController(s32 channel, s32 player);
void InputMgrUnAssignController(s32 channel);
void InputMgrUnAssignAll();
// Assigns player i to the i-th channel of the array.
void InputMgrSetPlayersToController(s32 players, const s32* controllers);
s32 InputMgrGetChannelFromPlayer(s32 player);
s8 InputMgrGetPlayerID(s32 channel);
void InputMgrLockDevices();
void InputMgrUnLockDevices();
u8 InputMgrAreDevicesLocked();
void InputMgrRefreshModeSingle(s32 channel);
void InputMgrRefreshModes();
void InputMgrStartPitting(s32 channel);
void InputMgrEndPitting(s32 channel);
void InputMgrProcessInputs(u8 on);
// Once per frame: notice devices that come, change or go; then read and dispatch.
void InputMgrDeviceScan();
void InputMgrInputScan();
void InputMgrControllerStateChanged(s32 port);
s32 InputMgrGetDisconnectedController();
const char* InputMgrGetDisconnectMessage();
u8 ControllerCheck_Missing(s32* port);
void ControllerCheck_GetText(s32 port, char* buffer, u32 size);
// Local player of an input channel (-2 when none, as InputMgrGetPlayerID).
s32 InputMgrGetPlayerFromChannel(s32 channel);

// ---- race input handlers ----------------------------------------------------------------
extern f32 gSteeringStep;
extern f32 gSteeringStepDigital;
extern f32 gJoySteeringCurveExponent;
extern f32 gTweak_DigitalThrottleSpring;
extern f32 gTweak_DigitalBrakeSpring;

void InputHandlerRace(u32 channel, u32 message, f32 value);
void InputHandlerPostRace(u32 channel, u32 message, f32 value);
void InputHandlerDemo(u32 channel, u32 message, f32 value);
void InputHandlerWreckReplay(u32 channel, u32 message, f32 value);
void InputHandlerDoNothing(u32 channel, u32 message, f32 value);
void PTurnLeft(s8 player);
void PTurnRight(s8 player);
void PSteer(s8 player, f32 value);
void PAnalogAccelerate(s8 player, f32 value);
void PAnalogBrake(s8 player, f32 value);
void PAnalogReverse(s8 player, f32 value);
void PAnalogButtonAccelerate(s8 player, f32 value);
void PAnalogButtonBrake(s8 player, f32 value);
void PAnalogButtonReverse(s8 player, f32 value);
void PPower(s8 player, f32 value);
void PShiftUpNeutral(s8 player);
void PShiftUp(s8 player);
void PShiftDownNeutral(s8 player);
void PShiftDown(s8 player);
void InputCenterWheel(s8 player);
void InputCenterPower(s8 player);
void LLINPUTMGR_UpdateForceFeedback(s32 localPlayers);
// Forgets the shift state of every player (race start).
void InputResetShifts();

// ---- force feedback ---------------------------------------------------------------------
void lgFFInit();
void lgFFShutdown();
u8 lgFFIsInit();
u8 lgFFUpdatePhysicsEffects(Car_t* car);
u8 lgFFDoCollisionEffect(s32 player, const Vec4_t* impulse, f32 magnitude);
u8 lgFFDoSurfaceBumpEffect(s32 player, f32 size);
u8 lgFFStartSurfaceJitter(s32 player, s32 surface);
u8 lgFFContinueSurfaceJitter(s32 player, s32 surface);
u8 lgFFStopSurfaceJitter(s32 player);
// A player's effect handle in the wheel library, 0xFFFFFFFF when not created
// (tests and logs).
enum lgFFEffectE : u32 { LGFF_SPRING = 0, LGFF_DAMPER, LGFF_IMPACT, LGFF_JITTER, LGFF_ROAD };
u32 lgFFGetEffect(s32 player, u32 which);

// ---- rumble ------------------------------------------------------------------------
enum RumblePitRumbleType : u32 { RUMBLE_PIT_0 = 0, RUMBLE_PIT_1, RUMBLE_PIT_2, RUMBLE_PIT_3 };
void RumbleInit();
void RumbleShutdown();
void RumbleStartLarge(s32 channel, u8 strength, u16 frames);
void RumbleStartSmall(s32 channel, u16 frames);
void RumbleStop(s32 channel);
void RumbleStopAll();
void RumbleProcessSingle(s32 channel);
void RumbleEnable(u8 on);
u8 RumbleIsEnabled();
void RumbleEnableByChannel(s32 channel, u8 on);
// Whether rumble is switched on for the channel's device.
u8 RumbleIsEnabledByChannel(s32 channel);
void RumbleEnableSurfaceRumble(u8 on);
void RumbleSuspendSurfaceRumble(u8 on);
void RumbleDoCollision(s32 player, const Vec4_t* impulse, f32 magnitude);
void RumbleDoSurfaceBumpEffect(s32 player, f32 size);
void RumblePitRumbleStart(u32 type);
// The level and remaining frames of a device's actuator (0 small, 1 large).
u16 RumbleGetLevel(u32 device, u32 actuator);
u16 RumbleGetFrames(u32 device, u32 actuator);
void LLRumbleStartSurfaceJitter(s32 player, s32 surface);
void LLRumbleContinueSurfaceJitter(s32 player, s32 surface);
void LLRumbleStopSurfaceJitter(s32 player);
void LLRumbleDoCollision(s32 player, const Vec4_t* impulse, f32 magnitude);
void LLRumbleDoSurfaceBumpEffect(s32 player, f32 size);
