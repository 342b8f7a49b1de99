// The victory lane's share of chardat.dat: its crew and driver figures, its
// props and stage, the stage-light locators, the series signs and the 24
// scene sequences with their motions.
#pragma once
#include <array>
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
// Driver sets written: set v is 782 + 5v (skeleton, model, head, uniform):
// the generic crew (0), the sample teams' (1-4, the game database's figure
// sets), the generic race winner (38) and the generic rivals (39-48).
constexpr u32 kVLDriverSets[] = {0, 1, 2, 3, 4, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48};
// A segment's length: the shown driver's frames (30 a second), whose last
// ends it.
constexpr u32 kVLSceneFrames = 360;
// Where a scene puts its figures and the car (feet, the scene's frame: Y up,
// the cameras on the +Z side): what its cameras must show.
struct VLFigure {
  u32 Tag = 0;
  f32 Pos[3] = {0, 0, 0};
  f32 Rot = 0;
};
struct VLSceneLayout {
  bool Stage = false, Car = false;
  f32 Floor = 0;
  std::vector<VLFigure> Figures;  // the shown driver first
  f32 CarPos[3] = {0, 0, 0};
};
// A figure's height, the reach of the car from its centre (half its length,
// either way round) and its height.
constexpr f32 kVLFigureHeight = 6.3f, kVLCarReach = 8.5f, kVLCarHeight = 4.5f;
// The picture's half-angles as tangents: the camera's 45.45-degree vertical
// field less the cut scene's letterbox bars, and across at 4:3; a point is
// in the picture within `margin` of them.
constexpr f32 kVLTanHalfHigh = 0.30f, kVLTanHalfWide = 0.52f, kVLFrameMargin = 0.9f;
VLSceneLayout VLSceneLayoutOf(u32 scene);
// The points every camera of the scene shows: each figure's feet and head a
// foot to either side, the corners of the car's reach at the ground and its
// roof.
std::vector<std::array<f32, 3>> VLScenePoints(const VLSceneLayout& l);
// Whether a camera at pos looking at target (the scene's frame) shows p.
bool VLCameraSees(const f32 pos[3], const f32 target[3], const f32 p[3], f32 margin = 1.0f);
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
// Every entry of chardat.dat the victory lane may name for the sample game
// database (the scenes, figures, heads, props, trophies, stage textures,
// locators and signs), each with what names it.
std::vector<std::pair<u32, std::string>> VLNamedEntries();
// False (and which) when an entry the victory lane names is missing or empty.
bool VLCheckNamedEntries(const std::vector<std::vector<u8>>& entries, std::string* error);
// Adds the crew's heads to chartex.dat's entries.
bool VLCharTexEntries(std::vector<std::vector<u8>>* entries, std::string* error);

}  // namespace animfile
