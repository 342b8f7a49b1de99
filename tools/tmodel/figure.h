// Skinned figures and props: a rig of named joints, pieces (tapered tubes,
// balls and boxes) riding on its joints, materials, and swap nodes whose
// variants are sets of pieces. The result is a model with a skeleton of the
// rig's names (the loader remaps it onto the character skeleton by name),
// one cluster a joint and one half-turned cluster at every joint with a
// parent, so a vertex at a bend follows both sides.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "tmodel/tmodel.h"

namespace tmodel {

// A joint: its parent is an earlier joint (or -1); Pos is the offset from the
// parent in feet with every reference angle 0 (the rig's rest pose is its
// reference pose).
struct RigJoint {
  std::string Name;  // at most 15 characters
  s32 Parent = -1;
  Vec3 Pos{};
};

// A ring of a tube: centred at At in the joint's rest space. Half: the ring
// rides the joint's half-turned cluster (a bend shared with the parent).
struct Ring {
  std::string Joint;
  Vec3 At{};
  f32 Radius = 0.1f;
  bool Half = false;
  bool Mid = false;  // At is half way to the next ring's joint instead
};

struct Piece {
  enum Kind : u8 { kTube, kBall, kBox };
  Kind Shape = kTube;
  std::vector<Ring> Rings;  // tube: two or more, capped at both ends
  std::string Joint;        // ball and box
  Vec3 Centre{};            // ball and box: in the joint's rest space
  Vec3 Size{0.1f, 0.1f, 0.1f};  // ball: radii; box: half sizes
  u32 Sides = 8;            // around a tube or a ball
  u32 Bands = 6;            // ball: from pole to pole
  std::string Material;
  std::array<u8, 4> Colour{255, 255, 255, 255};
};

// A tube along a chain of joints (each the parent of the next), one radius a
// joint; rings after the first ride the half-turned clusters; a tip (an
// offset in the last joint's space, with its radius) may close the chain.
Piece Limb(const std::vector<std::string>& joints, const std::vector<f32>& radii, const std::string& material,
           const Vec3* tip = nullptr, f32 tipRadius = 0.0f);
Piece Ball(const std::string& joint, Vec3 centre, Vec3 radii, const std::string& material);
Piece Block(const std::string& joint, Vec3 centre, Vec3 halfSize, const std::string& material);
// The same pieces coarse (four sides, three bands) on another material: the
// geometry a shadow draws.
std::vector<Piece> LowPoly(const std::vector<Piece>& pieces, const std::string& material);

struct Variant {
  std::string Name;  // at most 11 characters
  std::vector<Piece> Pieces;
};
struct Node {
  std::string Name;  // at most 15 characters
  std::vector<Variant> Variants;  // none: the node draws nothing
};

struct Figure {
  std::string Info;
  std::vector<RigJoint> Rig;
  // Feet in one stored unit of the model's bones (1.0 for a loader that
  // scales by 1.0; 1 / 0.0328084 for one that scales centimetres). Vertices
  // are always in feet.
  f32 BoneUnit = 1.0f;
  std::vector<Material> Materials;
  std::vector<Node> Nodes;
};

// Builds the model; false with a reason (an unknown joint or material, a
// tube of fewer than two rings, a geometry over the renderer's limits).
bool BuildFigure(const Figure& f, Model* out, std::string* error);

// Index of a node's first geometry of a variant in a built model's swap
// table (for tests): the geometries the node draws in that variant.
std::vector<u16> VariantGeoms(const Model& m, u32 node, u32 variant);

// Rest positions of the joints (feet, model space).
std::vector<Vec3> RestPositions(const std::vector<RigJoint>& rig);

}  // namespace tmodel
