// Pit manager internals: the per-car stop timers, the stop-model tables and
// the helpers shared by the manager, the stop model and the pit events.
#pragma once
#include "game/race/pitmanager.h"
#include "platform/types.h"

inline constexpr s32 PIT_NUM_TIMERS = 44;
inline constexpr u32 PIT_NUM_FUMBLE_GROUPS = 19;
inline constexpr u32 PIT_NUM_SEQ_INDICES = 120;
inline constexpr u32 PIT_NUM_FUMBLE_TIMES = 62;
// How long before the end of a penalty-box stop the pit official's end hook runs.
inline constexpr f32 fPitTimeOutTest = 0.8f;
// An animated stop waits for the crew; this is "never" on the game clock.
inline constexpr f32 PIT_ANIMATED_STOP_WAIT = 99999.0f;
inline constexpr f32 PIT_SPEEDING_PENALTY_TIME = 5.0f;

// Bit i set while car i is stopped in its stall and timed here.
extern u64 _AIPitMask;
// Per car: when its stop ends; 0.0 when not timed.
extern f32 _AIPitTimers[PIT_NUM_TIMERS];
extern u8 _bPitNowPopupLoaded[4];
extern u8 _bPitOptionsPopupLoaded[4];
extern u8 _PitMgr_bPitInProgress[4];

// ---- stop-model tables ----
// Tire rows: slow (skill 0.5), fast (0.95), fixed value with more than one
// local player.
struct PitMgrTireTime_t {
  f32 fSlow;
  f32 fFast;
  f32 fMulti;
};
enum PitMgrTireRowE : u32 {
  PIT_TIRES_FOUR = 0,
  PIT_TIRES_LEFT_INSIDE = 1,
  PIT_TIRES_LEFT_OUTSIDE = 2,
  PIT_TIRES_RIGHT_INSIDE = 3,
  PIT_TIRES_RIGHT_OUTSIDE = 4,
  PIT_TIRES_WEDGE = 5,
  PIT_TIRES_NONE = 6,
};
extern const PitMgrTireTime_t _PitMgrTireTime[7];
// Slow, middle, fast fuel time per gas group.
extern const f32 _PitMgrGasTime[5][3];
struct PitMgrCareerAIPitTime_t {
  f32 fRatingBound;
  f32 fTime;
};
extern const PitMgrCareerAIPitTime_t _PitMgrCareerAIPitTimes[5];
extern const u32 _PitMgr_PitMasksBoth[5];
extern const u32 _PitMgr_PitMasksRight[5];
extern const u32 _PitMgr_PitMasksLeft[5];
extern const u32 _PitMgr_PitMasksGas[5];
struct PitMgrFumbSeqGroup_t {
  u8 uNumSeqs;
  u8 pad[3];
  u32 uMask;
  u32 auInside[62];   // pit roads with inside pits
  u32 auOutside[62];  // pit roads without
};
extern const PitMgrFumbSeqGroup_t _PitMgr_FumbGrp[PIT_NUM_FUMBLE_GROUPS];
extern const u32 _PitMgrSeq[16][5];
extern const u32 _PitMgrResIndex[PIT_NUM_SEQ_INDICES];
extern const f32 _PitMgr_fFumbleTime[PIT_NUM_FUMBLE_TIMES];

// ---- stop model ----
// Crew skill of a car's service times, in [0.5, 0.95].
f32 _PitMgrCrewSkill(const Car_t* car);
// Gas group 0..4 of the fuel asked for.
u32 _PitMgrGetGasGroup(const Car_t* car, const PitManagerOptions_t* options);
f32 _PitManagerEstTimeForFuelAndTires(const Car_t* car, const PitManagerOptions_t* options);
f32 _PitManagerCalcCareerAIPitTime(s32 player);
f32 _PitManagerCalcTimeForAIPit(Car_t* car);
f32 _PitManagerCalcTimeForPlayerPit(Car_t* car);
// Picks a fumble sequence for the car's service; returns the sequence index
// (0xFFFFFFFF when no group applies: resource 240, group 20).
u32 _PitManagerGetRandomFumble(Car_t* car, u32* resource, u32* group);
f32 _PitManagerGetFumbleTime(u32 resource);
// The options a computer car's pit request flags stand for; the tires changed.
void _PitMgrOptionsOfRequest(const Car_t* car, u32 flags, PitManagerOptions_t* options, u32* tires);

// ---- manager ----
void _PMUpdateTimers();
void _PMUpdatePitTime(s32 player);
// The end of every stop: camera and HUD for a player, then the PitEnd event.
void _PMFinishPitStop(Car_t* car);
// Game-clock seconds now.
f32 _PMNow();
// 1 for a car model whose crew is animated (not -1, not 3, at most 8).
u8 _PMModelHasCrew(const Car_t* car);
