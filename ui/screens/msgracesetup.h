// What the race set-up screens share with each other and with the rest of
// the front end: the series being set up, the production model of series 4,
// the driver select's state queries and the season hand-back, and the
// release every screen's cursors get when the interface stops.
#pragma once
#include "platform/types.h"

// The series the front end works on (0-4); written by the difficulty screen.
extern s32 eActiveQuickRaceSeries_HACK;
// The production-car series' car model, chosen on the difficulty screen.
extern s32 _DiffSel_iProductionCarModelHACK;

s32 MsgDiffSelGetProductionCarModel();
// 1 between the driver select's init and shutdown.
u8 MsgDriverSelectIsInited();
// The season screen hands the players' cars back, or clears the qualifying
// results when every player still holds one.
void HackDriverSelect_RestorePlayersAndCars();
// The driver last shown on the driver select screen.
s32 MsgDriverSelectCurrentDriver();

// Frees what the screens hold between their init and shutdown (cursors, row
// arrays): scripts may replace a screen without its shutdown message.
void MsgTrackSelectRelease();
void MsgDriverSelectRelease();

// Laps of a race at a race length (percent) on a track kind: the short
// lengths of kinds 1 and 2 keep more of the race than the plain share.
s32 MsgTrackSelectLaps(s32 fullLaps, s32 lengthPercent, s32 trackKind);

struct DefaultCarSetupT;
// The gearing value H (0..1) of five ratios (gears 1-4, final drive).
f32 MsgCarSetupGearing(const f32 ratios[5]);
// The five handling meters the car set-up screen shows for a set-up.
void MsgCarSetupMeters(const DefaultCarSetupT& setup, f32 meters[5]);
