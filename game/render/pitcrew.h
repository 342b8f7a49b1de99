// Pit crew, props, pit actions, pit banners and motion objects.
#pragma once
#include "Source/Common/vector/vector.h"
#include "game/render/pitcamera.h"
#include "platform/types.h"
struct ObjListHdr_t;
// The team's two colours, components 0-255, carried by value.
struct MotObjColorInfo_t {
  u32 Count;
  Vec4_t ColorA;
  Vec4_t ColorB;
};

// The list that holds the crew and props (the pit-crew flow module makes it).
extern ObjListHdr_t* pPitActionList;

// Starts the cluster-object system.
void LLMotObjInit();
// Stops the cluster-object system.
void LLMotObjShutdown();
// Does nothing.
void LLMotObjPitPlatformDepPostInit();
// Does nothing.
void LLMotObjPitPlatformDepShutdown();
// Registers the pit-crew object type with the team colours.
void PitCrewAddObjType(ObjListHdr_t* pList, MotObjColorInfo_t* pColors);
// Unregisters the pit-crew object type.
void PitCrewDelObjType();
// Registers the pit-prop object type.
void PropAddObjType(ObjListHdr_t* pList, MotObjColorInfo_t* pColors);
// Unregisters the pit-prop object type.
void PropDelObjType();
// Starts the pit-stop presentation.
void PitActionInit();
// Stops the pit-stop presentation.
void PitActionShutdown();
// Enables or disables pit actions.
void PitActionEnable(u8 bEnable);
// Stops the running pit action.
void PitActionStopCurrent(u8 bLocalPlayer);
// Assigns the pit-banner materials to the pit stalls.
void PitBnrPatch();
// Applies the players' custom pit banners.
void PitBnrSetupCustomBanners();
// Shows the pit stalls first to last.
void LLTrackObj_TurnOnPits_Range(s32 first, s32 last);
// Hides the pit stalls first to last.
void LLTrackObj_TurnOffPits_Range(s32 first, s32 last);

struct Car_t;
// Ends the pit crew's fake engine rev of a car.
void PitActionStopFakeEngineRev(Car_t* car);
// Starts the local player's pit-stop presentation (forced: once the crew
// sequence has loaded); 1 when started.
u8 PitActionBegin(s32 player);
u8 PitActionForceBegin(s32 player);
// The pace car's light bar.
void PaceCarTurnOnLights();
void PaceCarTurnOffLights();

// ---- the pit stop as the pit manager drives it ----
// Readies the pit crew of a player's car turning onto pit road.
void PitActionRequest(Car_t* car, s32 kind);
// Plays a crew sequence (and a fumble sequence, 240 none) at the speed.
void PitActionLoadSequence(u32 crewSeq, u32 fumbleSeq, u32 flags, f32 speed);
// Advances the pit crew sequences by dt seconds.
void PitActionProcess(f32 dt);
// The pit official's hooks near the end of a penalty-box stop and when the
// crew releases the car.
void PitActionEndPitOfficial(s32 player);
void PitActionFinishPitOfficial(s32 player);

// ---- what the race frame draws of the pits ----
// Non-zero while a pit action runs; draws it.
u8 PitActionIsActive();
void PitActionDraw();
// The pace car's roof lights.
void PaceCarUpdateLights();
