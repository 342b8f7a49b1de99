// The sample disc's characters and props, built on the figure builder: the
// pit crew (the humanoid rig, its swap nodes and both material lists), the
// pit props on their one- and two-joint rigs, and their textures.
#pragma once
#include <string>
#include <vector>

#include "animfile/animfile.h"
#include "texfile/texfile.h"
#include "tmodel/figure.h"

namespace animfile {

// Resource numbers in chardat.dat.
constexpr u32 kCrewSkeleton = 240;
constexpr u32 kCrewModel = 243, kCrewSponsorModel = 245;
constexpr u32 kPropSkeletons[2] = {246, 247};
constexpr u32 kPropModels[7] = {252, 249, 248, 253, 250, 251, 254};
constexpr u32 kPropSkeletonOf[7] = {0, 1, 1, 1, 1, 1, 1};
constexpr u32 kPropTextures = 255;
constexpr u32 kCrewTextures = 786, kCrewSponsorTextures = 781;
constexpr u32 kCrewTextureVariants = 5;  // files 791, 796, ..., 811
// The pit tire prop (model 3): a wheel of this radius about its joint, so a
// tire standing on the ground has its joint this high.
constexpr f32 kPitTireRadius = 1.15f;

// The humanoid rig as the figure builder takes it.
std::vector<tmodel::RigJoint> HumanoidRig();
// Crew swap nodes: 0 body (three builds), 1 head (four), 5 eyewear, 6 arms,
// 7 hands, 8 and 9 what the left and right hands hold, 10 the shadow.
enum CrewNode : u32 {
  kCrewBody = 0, kCrewHead = 1, kCrewEyes = 5, kCrewArms = 6, kCrewHands = 7,
  kCrewItemL = 8, kCrewItemR = 9, kCrewShadow = 10, kCrewNodes = 11
};
// The crew figure; sponsor: the sponsor crew's material list.
tmodel::Figure CrewFigure(bool sponsor);
// The victory lane's race girl on the humanoid rig, her model's bones in
// centimetres (her loader scales them by kRaceGirlSkelScale), node 0 her
// figure and node 1 her shadow, with her material list's names. Not on the
// disc until the victory lane names her resources.
constexpr f32 kRaceGirlSkelScale = 0.0328f;
tmodel::Figure RaceGirlFigure();
// Prop rigs: 0 the jack (base and handle), 1 one joint.
std::vector<tmodel::RigJoint> PropRig(u32 skeleton);
// A rig as character-skeleton joints (reference angles 0).
std::vector<Joint> RigJoints(const std::vector<tmodel::RigJoint>& rig);
std::vector<Joint> PropSkeleton(u32 skeleton);
// Prop models 0-6 (jack, gas can, air gun, tyre, catch can, fuel sign,
// wrench): node 0 the prop (the tyre's variant 1 worn), node 1 the shadow.
tmodel::Figure PropFigure(u32 model);
// Texture libraries of the crew (C8 with 16-bit palettes; the first four,
// ARM, PANTS, TORSO and HELMET, greys whose palette entries 0-31 take the
// team's second colour and 32-63 its first), the sponsor crew and the props.
// The crew's textures; a team variant v (1-5, the sample racing teams)
// stripes the team-coloured uniform its own way (file 786 + 5v) and, given
// the team's colours, wears them: palettes 0-3 tinted as the loader tints
// 786 (the loader leaves a team's own texture as it is).
struct TeamColours {
  u8 First[3] = {255, 255, 255}, Second[3] = {255, 255, 255};
};
std::vector<texfile::Texture> CrewTextures(bool sponsor, u32 variant = 0, const TeamColours* colours = nullptr);
// A sample racing team's colours (teams 1-5): the first and second colour
// of its car's primary paint scheme in the game database's source; false
// when the source has no such team or scheme.
bool SampleTeamColours(u32 team, TeamColours* out);
// The whole numbers of one column of a table of the sample game database, in
// row order (a row without the column gives nothing).
std::vector<s32> SampleColumn(const std::string& table, const std::string& column);
std::vector<texfile::Texture> PropTextures();

}  // namespace animfile
