// The victory lane's share of chardat.dat: its crew and driver figures, its
// props and stage, the stage-light locators, the series signs and the 24
// scene sequences with their motions.
#pragma once
#include <string>
#include <vector>

#include "animfile/animfile.h"
#include "animfile/seqcompile.h"

namespace animfile {

constexpr u32 kVLCrewSkeleton = 241, kVLRaceGirlSkeleton = 242, kVLCrewModel = 244;
constexpr u32 kVLFirstSequence = 685, kVLNumScenes = 24;
constexpr u32 kVLLocatorModel = 733;
constexpr u32 kVLSeqFileLimit = 10240;
// Generic drivers' heads in chardat.dat; the crew's heads by type in
// chartex.dat.
constexpr u32 kVLFirstGenericHead = 1027, kVLLastGenericHead = 1045;
constexpr u32 kVLFirstCrewHead = 6, kVLLastCrewHead = 14;
// Driver sets written: set v is 782 + 5v (skeleton, model, head, uniform).
constexpr u32 kVLDriverSets[] = {0, 1, 2, 3, 4, 38, 39};
// The sequence id of a scene and its motions' buffer.
u32 VLSceneSequence(u32 scene);
u32 VLSceneBuffer(u32 scene);
// A scene's script: who plays, what they do, the six cameras.
Script VLSceneScript(u32 scene);
// What a victory-lane entry of chardat.dat holds (kNone: not one of them).
enum class VLEntry { kNone, kSkeleton, kModel, kTextures, kSequence, kMotions };
VLEntry VLEntryKind(u32 id);
// Adds the victory lane's entries (the table grows as needed).
bool VLCharDatEntries(std::vector<std::vector<u8>>* entries, std::string* error);
// Adds the crew's heads to chartex.dat's entries.
bool VLCharTexEntries(std::vector<std::vector<u8>>* entries, std::string* error);

}  // namespace animfile
