// The autograph crowd's data in chardat.dat: the fans' resident motions
// (file 773, the fans' states on the humanoid rig) and the crowd locator
// model 778 (a "Loca" chunk: a count, then per locator its position in
// centimetres, its rotation in degrees and the fan's kind).
#pragma once
#include <string>
#include <vector>

#include "animfile/animfile.h"

namespace animfile {

constexpr u32 kCrowdMotionFile = 773;
constexpr u32 kCrowdLocatorModel = 778;
constexpr u16 kCrowdObjectType = 5;  // the fans' animation index
// The fans' states: wave 1-3, glad 5-7, mad 12-13, peer 16-19, try 23.
constexpr u16 kCrowdStates[13] = {1, 2, 3, 5, 6, 7, 12, 13, 16, 17, 18, 19, 23};

struct CrowdLocator {
  f32 Pos[3] = {0, 0, 0};  // centimetres
  f32 Rot[3] = {0, 0, 0};  // degrees
  u32 Kind = 0;            // 0 male waves, 1 female waves, 2 male peers, 3 female peers; others place no fan
};

// File 773: one looping motion a state, compressed.
File CrowdMotionFile();
// The "Loca" chunk's body (big-endian words).
std::vector<u8> CrowdLocatorBody(const std::vector<CrowdLocator>& locators);
// A model holding only the locator chunk.
bool CrowdLocatorModel(const std::vector<CrowdLocator>& locators, std::vector<u8>* out, std::string* error);
// The garage's crowd: sixteen places in three rows facing the camera, the
// middle of the front row first, so small crowds stand in front.
std::vector<CrowdLocator> GarageCrowd();
// A chardat.dat image of the autograph scene's animation data only (entries
// 0-778: the motions, the four skeletons, and the locator model when locs is
// given), for tests and benches that start the scene without the disc.
bool CrowdCharDatImage(const std::vector<CrowdLocator>* locs, std::vector<u8>* out, std::string* error);

}  // namespace animfile
