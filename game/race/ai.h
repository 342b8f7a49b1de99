// AI drivers.
#pragma once
#include "platform/types.h"

// Starts the AI.
void AIInit();
// Stops the AI.
void AIShutdown();
// Loads the recorded line speeds ("ai_spds.dat").
void AISpeedsConstructor();
// Unloads the line speeds and closes their file.
void AISpeedsDestructor();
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
