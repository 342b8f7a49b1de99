// AI drivers.
#pragma once
#include <cstddef>

#include "game/world/ptrackloc.h"
#include "platform/types.h"

// Starts the AI.
void AIInit();
// Stops the AI.
void AIShutdown();
// Loads the recorded line speeds ("ai_spds.dat").
void AISpeedsConstructor();
// Unloads the line speeds and closes their file.
void AISpeedsDestructor();
struct Car_t;
// Prepares the AI's per-car data for n cars.
void AICarInit(s32 n);
// Releases the AI's per-car data.
void AICarShutdown();
// Resets a car's AI data for a new placement.
void AICarInitData(Car_t* car);
// Resets a car's driver data (simulated races).
void AIInitDriverData(Car_t* car);
// Tells the AI where the car now is.
void AIUpdateCarPosition(Car_t* car);
struct Vec4_t;
// The AI's record of a car on a line, refreshed by the AI's nearest-point
// search: the car's position on the line first, then the nearest point and
// the car's in-out there (lateral track coordinate, feet), its lateral offset from it (feet, positive to the right;
// the ninth word, where car physics reads it), the line's direction and
// lateral axis there and its heading (24-bit angle).
struct AILine_t {
  LineLocId_t loc;
  f32 afPoint[3];
  f32 fInOut;
  f32 fOffset;
  f32 afTangent[2];
  f32 afLateral[2];
  s32 iHeading;
};
static_assert(sizeof(LineLocId_t) == 16 && offsetof(AILine_t, fOffset) == 8 * 4);
// The AI's flag that the leader has moved into another sound section; the
// race monitor raises it, the AI clears it.
u8 AIGetLeaderChangedSoundSection();
void AISetLeaderChangedSoundSection(u8 on);
// True for the pit entry line types (3..5).
inline bool AILineIsPitEntryLineType(s32 type) { return type >= 3 && type <= 5; }
// Places a car on a line point, facing along it, moving at the speed.
void AICarTeleportRelativeToLine(Car_t* car, s32 lineType, s32 lineIndex, s32 segment, f32 t, f32 offset, f32 speed);
// The nearest point of a line to a world point, into the record.
void AILineCalcNearestPoint(s32 slot, s32 lineType, s32 lineIndex, AILine_t* out, const Vec4_t* point);
void AICarCalcTargetBezierPos(Car_t* car);
void AILineSetCarOnLine(Car_t* car, s32 lineType, u8 lineIndex);
void AICarCalcAimPoint(Car_t* car);
void AISPaceStateInitPreRaceLines();
void AICarFullRepair(Car_t* car);
void AIManeuverUpdateSpeed(Car_t* car);
// Moves a car into an AI state (AICarStateE).
void AIStateChange(Car_t* car, s32 state);
// One AI tick, last of the race tick.
void AIUpdate();
// Writes the respect ratings of the race to the database.
void AIRPUpdateDB();
// Finds every car's nearest points on the AI reference lines.
void AILineCalcNearestPointsOnReferenceLines();
// Lap position (0..1) of a car's reference-line location.
f32 AICarGetReferenceLapPos(s32 car);
// True when the AI counts the car out of the race.
u8 AICarIsOutOfRace(s32 car);
// The AI's flank window, a lap fraction (cars within twice it either way
// are checked for flanking).
f32 AIGetFlankWindow();
// Whether b runs alongside a: 4 on a's inside, 8 on its outside, else 0.
s32 AIManeuverIsCarFlanked(s32 a, s32 b);
// Squared distance (ft^2) between two cars' reference-line points.
f32 AICarReferenceDistSq(s32 a, s32 b);
// The car's forward axis dotted with its reference line's tangent (1 facing
// along the track).
f32 AICarHeadingDotTrack(s32 car);
// Puts a car into its pit stall: on its stall line, stopped, skids stopped;
// repaired (and the repair shown on a local player's gauges) when asked; in
// pit driving when driving is 1, else waiting in the stall.
void AICarTeleportToPitStall(Car_t* car, u8 repair, u8 showRepair, u8 driving);
// Records the time of the car's last wall hit.
void AICarProcessWallCollisionEvent(Car_t* car);
// May change the two collision response factors of a contact between a
// human and a computer-driven car.
void AICarAggressiveRetaliationCheck(const Car_t* a, const Car_t* b, f32* factorA, f32* factorB);

// ---- AI block facts race logic reads and writes (the AI owns the fields) ----
// The car was taken out of the game; the AI is slowing it into the pits; it
// is parked in its stall (1).
u8 AICarIsOutOfGame(const Car_t* car);
void AICarSetOutOfGame(Car_t* car, u8 on);
u8 AICarGetPitEntry(const Car_t* car);
s32 AICarGetInStall(const Car_t* car);
// Asks for a stop with the service mask (50: full tank, four tires, repair);
// clears the request.
void AICarRequestPit(Car_t* car, u32 serviceMask);
void AICarClearPitRequest(Car_t* car);
void AICarSetLeaveStall(Car_t* car, u8 on);
s16 AICarGetLastPitLap(const Car_t* car);
// In its stall (1 while parked there); the caution laps since the last stop.
void AICarSetInStall(Car_t* car, s32 on);
s32 AICarGetLapsSincePit(const Car_t* car);
void AICarSetLapsSincePit(Car_t* car, s32 laps);
// Line-search counter 20 and flag 0, before the car is put on a line.
void AICarResetLineSearch(Car_t* car);
// Removes a car from the race (off the track, stopped, out of the game).
void AICarTeleportOutOfGame(Car_t* car, u8 keepRacingForPoints);
s32 AISSelectFastLine(const Car_t* car);
f32 AIPDGetWearPerLapForPractice();
f32 AIPDGetWearThresholdForPractice();
void AISPitDrivingResetJackass();
// A human car's pit-road entries this race (black-flag monitor).
u32 AISPlayerGetPitEntries(u32 slot);
// The caution formation from the quick cautions' lines; the car beside.
void AISPaceStateInitCautionLines(u8 behindPaceCar);
Car_t* AISPaceStateGetPartner(const Car_t* car);
// ---- what car physics asks of the AI ------------------------------------------
// True for the pit exit line types (6..8).
inline bool AILineIsPitExitLineType(s32 type) { return type >= 6 && type <= 8; }
// Nonzero when the AI moves the car kinematically along its line (no forces).
s32 AICarGetMotionModel(Car_t* car);
// Moves a kinematic car along its AI line for the ticks.
void AICarDoSplineMotion(Car_t* car, u32 ticks);
// Recorded optimal speed (ft/s) at a line location.
f32 AILineGetOptimalSpeed(const LineLocId_t* loc);
// Recorded speed (mph) at a point of a line.
f32 AISpeedsGet(s32 lineType, s32 line, s32 segment, f32 t);
// The reference car of the AI's global record (speed compensation and the
// aero pass's reference position); null when none.
Car_t* AIGetReferenceCar();
// True while a mechanical breakdown of the AI is active for the car.
u8 AIBDIsActive(Car_t* car);
// ---- pit facts of the AI block (the AI owns the fields) ------------------------
// Pit request flags: 0x1 half tank, 0x2 full tank, 0x4 left tires, 0x8 right
// tires, 0x10 four tires, 0x20 repair.
u32 AICarGetPitRequestFlags(const Car_t* car);
// The pit crew's rating, 0..1.
f32 AICarGetPitCrewRating(const Car_t* car);
// One more stop in the pit-stop counter; the pitted flag; the answer to the
// pit-now question.
void AICarAddPitStop(Car_t* car);
void AICarSetPitted(Car_t* car, u8 on);
void AICarSetPitNowAnswer(Car_t* car, u8 answer);
// A pit-road entry on that lap: the previous entry lap takes the last one, the
// laps since then are cleared.
void AICarSetPitEntryLap(Car_t* car, u16 lap);
// Applies a computer car's requested service after its stop (the tire sides
// as PitManagerTiresOfRequest reads the flags: 0x4 with 0x8 is all four).
void AICarRepair(Car_t* car);
// Cancels a human player's stop and sends the car back to racing.
void AIAbortPlayerPitStop(Car_t* car);
// Forgets the damage a player's car had when it entered the pits.
void AISPitDrivingResetJackassPlayer(s32 carIndex);

// ---- what the race events tell the AI ------------------------------------------
// Adds a car-to-car contact's magnitude to the collision record of the pair
// (a human's car and another) and classifies the contact for respect.
void AICLUpdateCollisionRecord(const Car_t* a, const Car_t* b, f32 magnitude);
// Respect change for a pass between a human's car and a computer car.
void AIRPProcessPassEvent(Car_t* passing, Car_t* passed, f32 measure);
// Clears the AI's record that the car left track sections 1-2 (green flag).
void AICarClearLeftSections(Car_t* car);
