// Pit manager: what happens while a car stands in its pit stall. It times
// every stop (one timer per car), ends it, keeps each local player's pit
// options, their stored defaults, the player's pit state and stop clock,
// the penalty-box timing and the pit-options and pit-now popups; and it
// models a stop: service times by crew skill, repair time, fumbles and the
// crew sequence a player's stop plays. All times are game-clock seconds.
#pragma once
#include "platform/types.h"

struct Car_t;
struct Vec3_t;

// The service chosen for a stop (the next stop's choice, or the defaults).
struct PitManagerOptions_t {
  f32 fFuel;            // gallons to add; 0.0 none
  u32 uLeftTires;       // nonzero: change the two left-side tires
  u32 uRightTires;      // nonzero: change the two right-side tires
  u32 uRepair;          // 1: repair body damage
  f32 fWedge;           // wedge wanted after the stop, in turns
  u32 uTirePressure;    // only the low byte is meaningful
};

// Player pit states.
enum PitPlayerStateE : s32 {
  PIT_STATE_IDLE = 0,
  PIT_STATE_ONE = 1,        // set only from idle
  PIT_STATE_IN_STALL = 4,   // at the stall, crew working (driving input ignored)
  PIT_STATE_STOPPING = 5,   // stop under way
  PIT_STATE_DONE = 6,       // stop ended or aborted
  PIT_STATE_RESET = 8,      // a request: back to idle
};

// Fumble group value meaning none, and fumble resource meaning none.
inline constexpr u32 PIT_FUMBLE_GROUP_NONE = 20;
inline constexpr u32 PIT_FUMBLE_SEQ_NONE = 240;

struct PitManagerPlayerInfo_t {
  PitManagerOptions_t options;   // the next stop (edited by the pit-options popup)
  PitManagerOptions_t defaults;  // stored defaults
  s16 sState;                    // PitPlayerStateE
  f32 fStopStartTime;            // 0.0 = the stop clock has not started
  f32 fStopTime;                 // seconds shown on the HUD
  u8 uPenaltyBox;                // the pit camera is held after the crew is done
  u8 uCrewDone;                  // the crew released the car
  u8 uSpeedingPenalty;
  u8 uFumbled;                   // last fumble roll
  f32 fCameraHoldEnd;
  u8 uRepairing;                 // a timed repair follows the crew
  f32 fRepairEnd;
  f32 fCareerAIPitTime;          // computer cars' stop time in a career
  u32 uFumbleGroup;              // 20 none
  u32 uFumbleSeq;                // 240 none
  u32 uCarType;                  // 0: the crew animates a wedge change
};
extern PitManagerPlayerInfo_t PitManagerPlayerInfo[4];

// The repair time (s) from which a stop is a penalty-box stop; also the pause
// after the crew is done before the pit camera ends.
inline constexpr f32 PIT_MANAGER_PENALTY_CAM_TIME_OUT = 1.0f;

// ---- lifetime ------------------------------------------------------------------------------------
// Reads every local player's defaults and clears all timers and popups.
void PitManagerInit();
// Every player back to idle, no pit in progress.
void PitManagerExit();
// Re-reads one player's defaults and cancels the player's stop (no PitEnd).
void PitManagerResetPlayer(s32 localPlayer);
void PitManagerResetOptionsToDefault(s8 player);
// Once per frame: ends the stops whose time is up, then advances the pit crew
// by dt seconds.
void PitManagerUpdate(f32 seconds);

// ---- stops ---------------------------------------------------------------------------------------
// A car stopped in its stall: its stop is timed, or animated for the one
// local player whose car model has a crew.
void PitManagerStartWait(Car_t* car);
// The crew sequence released the player's car.
void PitManagerSetCarStart(s8 player);
// Ends the crew part of a player's animated stop (a repair or the speeding
// penalty may follow).
void PMUserFinishPitStop(Car_t* car);
void PitManagerForceCameraSeqEnd(s8 player);
u8 PitManagerPlayerInPenaltyBox(s8 player);
// Times a waiting player's stop as when no crew acts it (an animated stop
// that was abandoned); 0 when the car is not waiting in its stall.
u8 PitManagerTimePlayerStop(Car_t* car);

// ---- player records ------------------------------------------------------------------------------
// A local player's pit state (4: the stop is being served); 0 for player -2.
s32 PitManagerGetPlayerState(s32 localPlayer);
// Ignored for players -1 and -2; 8 means back to idle, 1 is taken only from idle.
void PitManagerSetPlayerState(s8 player, s32 state);
f32 PitManagerGetPitTime(s8 player);
u32 PitManagerGetFumbleStatus(u32 group, s8 player);
u8 PitManagerPlayerHasFumble(s8 player);
// 1 when the chosen options (the defaults when useDefaults) ask for any
// service, a wedge change included.
u32 PitManagerPitOptionsRequireStop(s8 player, u8 useDefaults);

// ---- stalls --------------------------------------------------------------------------------------
// The first car of the race with that stall, or null.
Car_t* PitManagerGetCarByPitStall(s32 stall);
// The last control point of the car's stall line.
const Vec3_t* PitManagerGetStallPosition(const Car_t* car);
// Horizontal distance (ft) of the car from its stall point.
f32 PitManagerGetDistanceFromStall(const Car_t* car);
u8 PitManagerCarIsNearStall(const Car_t* car, f32 distance);

// ---- popups --------------------------------------------------------------------------------------
void PitManagerLoadPitOptions(s32 localPlayer);
void PitManagerUnloadPitOptions(s32 localPlayer);
void PitManagerLoadPitNow(s32 localPlayer);
void PitManagerUnloadPitNow(s32 localPlayer);
u8 PitManagerShouldPitNowBeReloaded(s32 localPlayer);
u8 PitManagerShouldPitOptionsBeReloaded(s32 localPlayer);
u8 PitManagerIsPitInProgress(s32 localPlayer);
// 1 when the sponsor pit-crew card is unlocked and switched on.
u32 PitManagerIsPitCrewPellow();

// ---- stop model ----------------------------------------------------------------------------------
// Seconds of the fuel-and-tire service of the options, plus the repair time
// when the options ask for repair.
f32 PitManagerEstTimeForStop(const Car_t* car, const PitManagerOptions_t* options);
// Seconds to repair the car's body damage (0 .. 10).
f32 PitManagerTimeForRepair(const Car_t* car);
// Half cans (5.5 gal) worth adding: what the car needs for half a lap's wear
// more than it has used, at most a full cell.
f32 PitManagerCalculateMaxHalfCans(const Car_t* car);
// Rolls whether this stop's crew fumbles (stored for a human car).
u32 PitManagerFumbleThisPit(Car_t* car);
// Playback speed of a player's crew sequence; writes the car's pit grade.
f32 PitManagerGetPitCrewSpeed(Car_t* car);
// The crew sequence resource of a player's stop and, when fumble, a fumble
// sequence resource (240 none); both kept in the player's record.
void PMGetSeq(const PitManagerOptions_t* options, Car_t* car, u8 fumble, u32* crew, u32* fumbleRes);

// The tire sides a computer car's pit request flags ask for. 0x10 and the
// pair 0x4 + 0x8 both mean four tires; the timing, the fumble choice and the
// service read the flags through this one rule.
void PitManagerTiresOfRequest(u32 requestFlags, u32* left, u32* right);
