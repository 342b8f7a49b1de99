// Model-file writer: builds model images (header, chunk list, chunk bodies,
// big-endian) from a mesh description, with GX display lists in vertex
// format 0 and 16-bit indices.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/types.h"

namespace tmodel {

using Vec3 = std::array<f32, 3>;
using Vec4 = std::array<f32, 4>;
struct Box {
  Vec4 Min{}, Max{};
};

// One vertex channel: Attr is the GX attribute (9 position, 10 normal, 11/12
// colours, 13-20 coordinates); Values hold the components of every vector
// (colours as 0-255). Stored as Type (s8 1, s16 3 with Frac, f32 4; colours
// RGBA8 5) in 16-bit indexed form.
struct Channel {
  u8 Attr = 9;
  u8 Cnt = 1;
  u8 Type = 4;
  u8 Frac = 0;
  std::vector<f32> Values;
  u8 Flags = 0;  // the channel's four high flag bits
};

struct Geometry {
  std::vector<Channel> Channels;  // appended to the model's channel array
  s32 UseChannelsOf = -1;         // shares an earlier geometry's channels instead
  std::vector<u16> Corners;       // triangle corners: one vertex index into every channel
  std::vector<u8> Matrices;       // skinned: the bone of every vertex
  s16 Material = -1;
  s16 Extent = -1;
  u8 Flags = 0;                   // 1 skinned (set when Matrices is given), 8 blend-shape positions
  u8 Targets = 0;                 // morph-target geometries that follow
  u16 MatrixChannel = 0;
};

struct Material {
  std::string Name, Shader;
  std::vector<std::string> Textures;  // at most 8 paths
  std::vector<u32> Constants;
};

struct Bone {
  std::string Name;  // at most 15 characters
  Vec3 Pos{};
  s16 Parent = -1;
  u8 Push = 0;
  std::array<s16, 3> Angles{};
};
struct Skeleton {
  std::vector<Bone> Bones;
  bool HasScale = false;
  Vec3 Scale{1, 1, 1};
};

struct Light {
  u32 Type = 0;
  std::string Name;
  Vec4 Color{}, ShadowColor{}, Decay{};
  Vec3 Direction{}, Position{};
  f32 Intensity = 1, Cone = 0, Spread = 0;
};
struct Optic {
  Vec3 Position{}, Direction{};
};

struct SwapState {
  std::string Name;  // at most 11 characters
  std::vector<u16> Geoms;
};
struct SwapNode {
  std::string Name;  // at most 15 characters
  std::vector<SwapState> States;
};

struct Cluster {
  u8 Node = 0, RotNode = 0;
  u16 Weight = 4096;
};

struct TexXform {
  std::string Name;
  f32 Offset[2] = {0, 0}, Scale[2] = {1, 1};
  s16 MipBias = 0;
  u8 MaxAniso = 0;
};

struct InstanceDef {
  s32 MatrixRef = 0, RefGeom = 0;
};
struct Instances {
  std::vector<std::array<u16, 2>> Nodes;  // begin and end instance per geometry
  std::vector<InstanceDef> Defs;
  std::vector<s16> Ids;                   // definition of every instance
  Skeleton Placements;
};

struct RegionRef {
  s16 Def = 0, Instance = 0;
};
struct Lod {
  Box Bounds;
  std::array<std::vector<RegionRef>, 4> Refs;
};
struct Region {
  Box Bounds;
  std::vector<std::array<s16, 2>> Junctions;
};

struct Patch {
  u8 AnimSet = 0, CrowdType = 0;
  u16 Channel = 0;
  std::array<u16, 4> UV{};
};

struct Chunk {  // written as given: for unknown ids and damaged files
  std::string Id;
  u8 Version = 0;
  std::vector<u8> Body;
};

struct Model {
  std::string Info;  // "Info" when not empty
  std::vector<Light> Lights;
  std::vector<Optic> Optics;
  std::vector<Material> Materials;
  std::vector<u8> Texture;  // "Text": an embedded texture file
  bool HasSkeleton = false;
  Skeleton Skel;
  std::vector<Geometry> Geoms;
  std::vector<Patch> Patches;
  bool HasGeometry = true;
  std::vector<Box> Extents;
  std::vector<SwapNode> Swaps;
  std::vector<Cluster> Clusters;
  std::vector<TexXform> TexXforms;
  bool HasInstances = false;
  Instances Inst;
  std::vector<Lod> Lods;
  std::vector<Region> Regions;
  std::vector<std::array<u16, 2>> Fades;  // near, far per geometry
  std::vector<std::pair<std::string, u32>> DebugGeoms;  // name, fade group
  std::vector<std::string> DebugFadeGroups;
  bool HasDebugInfo = false;
  std::vector<std::vector<std::vector<std::array<u16, 2>>>> MorphAnims;  // anims, frames, (target, weight)
  std::vector<u8> Locators;  // "Loca" body when not empty
  std::vector<Chunk> Extra;  // after the built-in chunks
  u32 FileId = 0x544D4F44;   // "TMOD"
};

// Builds the image; false with a reason on a description it cannot write.
bool Build(const Model& m, std::vector<u8>* out, std::string* error);

// The display list of one geometry (32-byte padded); for tests.
std::vector<u8> DisplayList(const Geometry& g);

// A sample model of about `bytes` bytes: grids of triangles with positions,
// normals, colours and coordinates, a material and extents.
Model SampleModel(u32 bytes);

// Writes the fuzz seed corpus under Dir/fuzz_tmodel/.
bool WriteSeeds(const std::string& Dir);

}  // namespace tmodel
