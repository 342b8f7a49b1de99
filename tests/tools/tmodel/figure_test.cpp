// The figure builder: clusters, pieces on their joints, swap nodes, its
// refusals; and the sample disc's crew and props built on it.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "animfile/autograph.h"
#include "animfile/figures.h"
#include "tmodel/figure.h"

namespace {

using tmodel::Figure;
using tmodel::Piece;

// The figure most tests below build on. Joint offsets are relative to the parent, so at rest the
// hand is at (0.5, -1, 0) and the tip ends at y = -1.3. The three nodes cover a drawn variant, a
// node without variants, and a coarse copy on another material. Changing a length, radius or joint
// changes the numbers those tests expect.
Figure Arm() {
  Figure f;
  f.Rig = {{"root", -1, {0, 1, 0}}, {"upper", 0, {0.5f, 0, 0}}, {"fore", 1, {0, -1, 0}}, {"hand", 2, {0, -1, 0}}};
  f.Materials = {{"skinM", "ComOnePassSL", {"SKIN"}, {}}, {"shadowM", "", {}, {}}};
  const tmodel::Vec3 tip = {0, -0.3f, 0};
  const std::vector<Piece> arm = {tmodel::Limb({"upper", "fore", "hand"}, {0.2f, 0.15f, 0.1f}, "skinM", &tip, 0.05f)};
  f.Nodes = {{"arm", {{"bare", arm}}}, {"none", {}}, {"shadow", {{"shadow", tmodel::LowPoly(arm, "shadowM")}}}};
  return f;
}

TEST(Figure, EveryJointHasAClusterAndEveryChildAHalfTurnedOne) {
  tmodel::Model m;
  std::string error;
  ASSERT_TRUE(tmodel::BuildFigure(Arm(), &m, &error)) << error;
  // Root cluster, one a joint, one half-turned per joint with a parent.
  ASSERT_EQ(m.Clusters.size(), 1u + 4u + 3u);
  // Cluster 0 is the root and joint j has cluster 1 + j, so the half-turned ones start at 5.
  for (u32 j = 0; j < 4; ++j) {
    EXPECT_EQ(m.Clusters[1 + j].Node, j);
    EXPECT_EQ(m.Clusters[1 + j].Weight, 4096);
    EXPECT_EQ(m.Clusters[1 + j].RotNode, j == 0 ? 0u : j);  // the parent's cluster (parent j - 1 is cluster j)
  }
  // The root joint has no parent and so no half-turned cluster: clusters 5, 6 and 7 belong to
  // joints 1, 2 and 3.
  for (u32 k = 0; k < 3; ++k) {
    const tmodel::Cluster& c = m.Clusters[5 + k];
    EXPECT_EQ(c.Node, k + 1);
    EXPECT_EQ(c.RotNode, k + 1);
    EXPECT_EQ(c.Weight, 2048);  // half the joint's turn: a bend shared by both sides
  }
  // The model's bones carry the rig's names and offsets.
  ASSERT_EQ(m.Skel.Bones.size(), 4u);
  EXPECT_EQ(m.Skel.Bones[2].Name, "fore");
  EXPECT_EQ(m.Skel.Bones[2].Parent, 1);
  // The position is still the offset from the parent joint, not the summed rest position.
  EXPECT_FLOAT_EQ(m.Skel.Bones[2].Pos[1], -1.0f);
}

TEST(Figure, VerticesAreStoredInTheSpaceOfTheClusterTheyRide) {
  tmodel::Model m;
  std::string error;
  ASSERT_TRUE(tmodel::BuildFigure(Arm(), &m, &error)) << error;
  // The arguments are the node and the variant: node 0 is the arm, and its only variant is 0. The
  // limb rides five clusters, so it fits in one geometry.
  const std::vector<u16> geoms = tmodel::VariantGeoms(m, 0, 0);
  ASSERT_EQ(geoms.size(), 1u);
  const tmodel::Geometry& g = m.Geoms[geoms[0]];
  const std::vector<tmodel::Vec3> rest = tmodel::RestPositions(Arm().Rig);
  // Every vertex put back at rest through its cluster's joint lies within a
  // limb radius of the bones' line (x = 0.5, y from 1 down to -1.3).
  std::set<u8> used;
  for (size_t v = 0; v < g.Matrices.size(); ++v) {
    // Matrices holds one cluster index for each vertex, in step with the three floats per vertex
    // of channel 0.
    const u8 c = g.Matrices[v];
    used.insert(c);
    const u32 joint = m.Clusters[c].Node;
    // A vertex is stored relative to the joint of its cluster, so adding that joint's rest
    // position brings it back to model space. A vertex tied to the wrong cluster would land a
    // bone's length away and miss the bounds below.
    const f32 x = g.Channels[0].Values[v * 3] + rest[joint][0];
    const f32 y = g.Channels[0].Values[v * 3 + 1] + rest[joint][1];
    // The widest ring has radius 0.2; the rest is slack for rounding.
    EXPECT_NEAR(x, 0.5f, 0.21f) << v;
    EXPECT_GE(y, -1.31f) << v;
    EXPECT_LE(y, 1.0f) << v;
  }
  // The elbow's and the wrist's rings on their half-turned clusters (6, 7);
  // the shoulder, the bones' middles and the tip on the full ones (2-4).
  EXPECT_EQ(used, (std::set<u8>{2, 3, 4, 6, 7}));
  // Corners are the triangles' corners, so their count has to divide by three.
  EXPECT_EQ(g.Corners.size() % 3, 0u);
  EXPECT_TRUE(tmodel::VariantGeoms(m, 1, 0).empty());  // a node of no variants draws nothing
  // The shadow: the same limb, coarse, on the shadow material.
  const tmodel::Geometry& s = m.Geoms[tmodel::VariantGeoms(m, 2, 0)[0]];
  // Index 1 is shadowM in the material list of Arm.
  EXPECT_EQ(s.Material, 1);
  EXPECT_LT(s.Corners.size(), g.Corners.size());
  std::vector<u8> bytes;
  EXPECT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
}

TEST(Figure, GeometriesSplitAtTenClusters) {
  Figure f;
  // Joint 0 gets parent -1 and every other joint the one before it, so the twelve form a single
  // chain with parents first.
  for (u32 j = 0; j < 12; ++j) f.Rig.push_back({"j" + std::to_string(j), s32(j) - 1, {0, 0.5f, 0}});
  f.Materials = {{"m", "", {}, {}}};
  std::vector<Piece> balls;
  // Each ball sits on its own joint and rides that joint's cluster, so twelve balls need twelve
  // clusters, two more than one geometry may hold.
  for (u32 j = 0; j < 12; ++j) balls.push_back(tmodel::Ball("j" + std::to_string(j), {}, {0.1f, 0.1f, 0.1f}, "m"));
  f.Nodes = {{"n", {{"all", balls}}}};
  tmodel::Model m;
  std::string error;
  ASSERT_TRUE(tmodel::BuildFigure(f, &m, &error)) << error;
  const std::vector<u16> geoms = tmodel::VariantGeoms(m, 0, 0);
  ASSERT_EQ(geoms.size(), 2u);  // ten balls, then two
  // Duplicates fall out of the set, so this counts the different clusters a geometry uses, not its
  // vertices.
  for (u16 gi : geoms) EXPECT_LE(std::set<u8>(m.Geoms[gi].Matrices.begin(), m.Geoms[gi].Matrices.end()).size(), 10u);
  std::vector<u8> bytes;
  EXPECT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
}

TEST(Figure, RefusesWhatItCannotBuild) {
  struct Case {
    const char* what;
    std::function<void(Figure&)> spoil;
    const char* error;
  };
  // Each case breaks one rule of a figure that otherwise builds. The sizes sit just past their
  // limits: 16 characters where 15 fit, 12 where 11 fit, and 65 joints where 64 do. The messages
  // are compared whole, so rewording one in the builder means changing it here too.
  const std::vector<Case> cases = {
      {"unknown joint", [](Figure& f) { f.Nodes[0].Variants[0].Pieces[0].Rings[0].Joint = "elbow"; },
       "no joint named \"elbow\""},
      {"unknown material", [](Figure& f) { f.Nodes[0].Variants[0].Pieces[0].Material = "gloveM"; },
       "no material named \"gloveM\""},
      {"one ring", [](Figure& f) { f.Nodes[0].Variants[0].Pieces[0].Rings.resize(1); }, "a tube needs two rings"},
      {"parent after", [](Figure& f) { f.Rig[1].Parent = 2; }, "a joint's parent comes after it"},
      {"65 joints", [](Figure& f) { f.Rig.resize(65, {"x", 0, {}}); }, "a rig has 1 to 64 joints"},
      {"long joint name", [](Figure& f) { f.Rig[3].Name = "a_sixteen_letter"; }, "a joint name of 1-15 characters"},
      {"long node name", [](Figure& f) { f.Nodes[0].Name = "a_sixteen_letter"; },
       "a node name of at most 15 characters"},
      {"long variant name", [](Figure& f) { f.Nodes[0].Variants[0].Name = "twelve_chars"; },
       "a variant name of at most 11 characters"},
      {"bone unit 0", [](Figure& f) { f.BoneUnit = 0; }, "the bone unit must be positive"},
  };
  for (const Case& c : cases) {
    // A fresh figure for every case, so one case's damage cannot cause the next one's refusal.
    Figure f = Arm();
    c.spoil(f);
    tmodel::Model m;
    std::string error;
    EXPECT_FALSE(tmodel::BuildFigure(f, &m, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

TEST(Figure, BonesAreWrittenInTheLoadersUnit) {
  Figure f = Arm();
  f.BoneUnit = 0.0328084f;  // a loader that scales centimetres to feet
  tmodel::Model m;
  std::string error;
  ASSERT_TRUE(tmodel::BuildFigure(f, &m, &error)) << error;
  // Half a foot becomes 0.5 / 0.0328084, about 15.24, which the loader's scale turns back into
  // 0.5.
  EXPECT_NEAR(m.Skel.Bones[1].Pos[0], 0.5f / 0.0328084f, 1e-3f);
  // Vertices stay in feet.
  tmodel::Model feet;
  ASSERT_TRUE(tmodel::BuildFigure(Arm(), &feet, &error)) << error;
  // Compared exactly: the bone unit must not touch the vertices at all, not even by rounding.
  EXPECT_EQ(m.Geoms[0].Channels[0].Values, feet.Geoms[0].Channels[0].Values);
}

// ---- the sample disc's figures --------------------------------------------------------
std::set<std::string> Materials(const tmodel::Model& m, u32 node) {
  // Collects the material names over all states of one swap node. Being a set, it drops repeats
  // and order: it tells what the node can draw, not which state draws it.
  std::set<std::string> s;
  for (const tmodel::SwapState& st : m.Swaps[node].States)
    for (u16 g : st.Geoms) s.insert(m.Materials[m.Geoms[g].Material].Name);
  return s;
}

TEST(CrewFigure, NodesAndMaterialsAsThePitCrewUsesThem) {
  // Both forms go through the same checks; only the material lists differ.
  for (bool sponsor : {false, true}) {
    SCOPED_TRACE(sponsor ? "sponsor" : "crew");
    tmodel::Model m;
    std::string error;
    ASSERT_TRUE(tmodel::BuildFigure(animfile::CrewFigure(sponsor), &m, &error)) << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
    ASSERT_EQ(m.Swaps.size(), 11u);
    // Three builds, four heads; events pick eyewear 0-2 and hand items 0-5.
    EXPECT_EQ(m.Swaps[animfile::kCrewBody].States.size(), 3u);
    EXPECT_EQ(m.Swaps[animfile::kCrewHead].States.size(), 4u);
    EXPECT_EQ(m.Swaps[animfile::kCrewEyes].States.size(), 3u);
    EXPECT_EQ(m.Swaps[animfile::kCrewItemL].States.size(), 6u);
    EXPECT_EQ(m.Swaps[animfile::kCrewItemR].States.size(), 6u);
    // Nodes 6 and 7 have a single state, so there is nothing to choose on them.
    EXPECT_EQ(m.Swaps[6].States.size(), 1u);
    EXPECT_EQ(m.Swaps[7].States.size(), 1u);
    EXPECT_EQ(Materials(m, animfile::kCrewShadow), std::set<std::string>{"shadowM"});
    std::vector<std::string> names;
    for (const tmodel::Material& mt : m.Materials) names.push_back(mt.Name);
    // Order counts here, since vectors are compared. The sponsor has no visor, ShadesM or hatM,
    // yet the state counts above hold for both forms, so the same state numbers stay in range on
    // either.
    const std::vector<std::string> want =
        sponsor ? std::vector<std::string>{"armM", "pantsM", "torsoM", "faceM", "helmetM", "hairM", "shadowM"}
                : std::vector<std::string>{"armM",  "pantsM", "torsoM", "helmetM", "old_helmets_visorM",
                                           "faceM", "ShadesM", "hatM", "hairM", "shadowM"};
    EXPECT_EQ(names, want);
    // Bones named as the character skeleton's joints, so clusters remap.
    EXPECT_EQ(m.Skel.Bones.size(), animfile::HumanoidRig().size());
    // Index 4 has to be the head; a joint added or moved ahead of it in the rig would fail here.
    EXPECT_EQ(m.Skel.Bones[4].Name, "head");
  }
}

TEST(CrewFigure, TheTeamTexturesPaletteEntriesSplitAtThirtyTwo) {
  const std::vector<texfile::Texture> t = animfile::CrewTextures(false);
  ASSERT_GE(t.size(), 4u);
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(t[k].Name);
    EXPECT_EQ(t[k].Format, 9u);  // colour-indexed: the loader tints palettes 0-3
    std::vector<u8> idx;
    texfile::Palette pal;
    // The limit of 256 is well above the 64 colours expected, so nothing needs merging, and the
    // indices show the order in which Quantise hands out entries. That order is what the split
    // depends on.
    texfile::Quantise(t[k].Pixels, 256, &idx, &pal);
    // Exactly 64, so both ranges of 32 are filled. Fewer shades in one of the two colours would
    // shift the boundary.
    ASSERT_EQ(pal.size(), 64u);
    // The stripe (second colour) uses entries 0-31, the rest (first) 32-63.
    for (u32 y = 0; y < 16; ++y)
      for (u32 x = 0; x < 16; ++x) EXPECT_EQ(idx[y * 16 + x] < 32, y >= 6 && y < 10) << x << "," << y;
  }
}

TEST(RaceGirlFigure, HerBonesAreCentimetresAndHerMaterialsHerLists) {
  tmodel::Model m;
  std::string error;
  ASSERT_TRUE(tmodel::BuildFigure(animfile::RaceGirlFigure(), &m, &error)) << error;
  std::vector<u8> bytes;
  ASSERT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
  const std::vector<tmodel::RigJoint> rig = animfile::HumanoidRig();
  // The bones are written in centimetres and the rig is in feet, so scaling back by 0.0328 must
  // give the rig's offsets: one foot is stored as about 30.5.
  for (size_t j = 0; j < rig.size(); ++j)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(m.Skel.Bones[j].Pos[k] * 0.0328f, rig[j].Pos[k], 1e-4f) << j;
  std::vector<std::string> names;
  // Name, first texture and shader are joined into one string, so a single comparison covers all
  // three and a mismatch prints readably.
  for (const tmodel::Material& mt : m.Materials) names.push_back(mt.Name + ":" + mt.Textures[0] + ":" + mt.Shader);
  EXPECT_EQ(names, (std::vector<std::string>{"FaceM:FACE:ComT3L", "hairM:HAIR:ComT3L", "ShoeHipM:SHOEHIP:ComT3L",
                                              "ThighArmM:THIGHARM:ComT3L", "TorsoM:TORSO:ComT3L", "HatM:HAT:ComT3L",
                                              "ShadesM:SHADES:ComT3L"}));
  EXPECT_EQ(m.Swaps.size(), 2u);
}

TEST(PropFigures, EachPropHasItsNodeAndAShadow) {
  // The prop numbers matter: 0 is the jack and 3 the tyre, the two that differ from the rest in
  // the checks below.
  for (u32 k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    tmodel::Model m;
    std::string error;
    ASSERT_TRUE(tmodel::BuildFigure(animfile::PropFigure(k), &m, &error)) << error;
    std::vector<u8> bytes;
    ASSERT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
    // Node 0 draws the prop and node 1 its shadow.
    ASSERT_EQ(m.Swaps.size(), 2u);
    EXPECT_EQ(m.Swaps[0].States.size(), k == 3 ? 2u : 1u);  // the tyre: new and worn
    EXPECT_EQ(Materials(m, 1), std::set<std::string>{"shadowM"});
    EXPECT_EQ(m.Skel.Bones.size(), k == 0 ? 2u : 1u);  // the jack's handle turns
    // Every prop carries the same list of seven materials, whichever of them it draws.
    EXPECT_EQ(m.Materials.size(), 7u);
  }
  // Both states of the tyre use tireM alone, although its model lists all seven materials. The
  // model is built inside the call because only its material names are needed.
  EXPECT_EQ(Materials([] {
              tmodel::Model m;
              tmodel::BuildFigure(animfile::PropFigure(3), &m, nullptr);
              return m;
            }(), 0),
            std::set<std::string>{"tireM"});
}

// ---- the autograph scene's fans and garage ------------------------------------------
tmodel::Model Built(const Figure& f) {
  // Builds a figure and checks that it can also be written as a file; the bytes themselves are
  // dropped. Since it returns a value it can only use EXPECT, so after a failure the caller still
  // gets the model, perhaps incomplete, and its own checks run on that.
  tmodel::Model m;
  std::string error;
  EXPECT_TRUE(tmodel::BuildFigure(f, &m, &error)) << error;
  std::vector<u8> bytes;
  EXPECT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
  return m;
}
// Gives one "name:texture:shader" row for each material, in the model's order. A material with no
// texture is reported and gets an empty middle part, so the missing element is not read.
std::vector<std::string> MaterialRows(const tmodel::Model& m) {
  std::vector<std::string> rows;
  for (const tmodel::Material& mt : m.Materials) {
    EXPECT_EQ(mt.Textures.size(), 1u) << mt.Name;
    rows.push_back(mt.Name + ":" + (mt.Textures.empty() ? "" : mt.Textures[0]) + ":" + mt.Shader);
  }
  return rows;
}
// Returns a pointer into the given list, or null when the name is absent. The list must outlive
// the pointer and must not grow while it is in use, so callers keep it in a local variable.
const texfile::Texture* FindTexture(const std::vector<texfile::Texture>& t, const std::string& name) {
  for (const texfile::Texture& x : t)
    if (x.Name == name) return &x;
  return nullptr;
}

TEST(FanFigures, MaterialsTexturesAndSwitchNodesAsTheFansDrawingSetsThem) {
  const tmodel::Model male = Built(animfile::MaleFanFigure());
  // Rows are compared in order, so moving a material in the figure fails here even if nothing else
  // about it changes.
  EXPECT_EQ(MaterialRows(male),
            (std::vector<std::string>{"FaceM:FACE:ComOnePassSL", "HandsM:HANDS:ComOnePassSL", "ArmM:ARM:ComOnePassSL",
                                      "ShoesM:SHOES:ComOnePassSL", "PantsM:PANTS:ComOnePassSL",
                                      "PoloShirtM:POLOSHIRT:ComOnePassSL", "TShirtM:TSHIRT:ComOnePassSL",
                                      "HairM:HAIR:ComOnePassSL", "CapM:CAP:ComOnePassSL", "ShadesM:SHADES:ComOnePassSL",
                                      "photoM:PHOTO:ComOnePassSL", "hatM:HAT:ComOnePassSL"}));
  // Body types 0-3 (nodes 0 and 4), [4 x variant + body] for head and shirt,
  // sunglasses of each body.
  ASSERT_EQ(male.Swaps.size(), 5u);
  // Eight states are two variants for each of the four bodies: variant 1 on body 2 is state 4 * 1
  // + 2 = 6.
  const u32 wantMale[5] = {4, 8, 8, 4, 4};
  for (u32 n = 0; n < 5; ++n) EXPECT_EQ(male.Swaps[n].States.size(), wantMale[n]) << n;
  EXPECT_EQ(Materials(male, animfile::kMaleFanShades), std::set<std::string>{"ShadesM"});
  EXPECT_EQ(Materials(male, animfile::kMaleFanShirt), (std::set<std::string>{"PoloShirtM", "TShirtM"}));
  // The photo is drawn with the arms, so it needs no node of its own; the female's torso node does
  // the same.
  EXPECT_EQ(Materials(male, animfile::kMaleFanArms), (std::set<std::string>{"ArmM", "HandsM", "photoM"}));
  EXPECT_EQ(Materials(male, animfile::kMaleFanHead), (std::set<std::string>{"FaceM", "HairM", "CapM"}));

  const tmodel::Model female = Built(animfile::FemaleFanFigure());
  EXPECT_EQ(MaterialRows(female),
            (std::vector<std::string>{"hairM:HAIR:ComOnePassSL", "shirtM:SHIRT:ComOnePassSL", "armsM:ARM:ComOnePassSL",
                                      "handM:HAND:ComOnePassSL", "pantsM:PANTS:ComOnePassSL",
                                      "shoeM:SHOES:ComOnePassSL", "faceM:FACE:ComOnePassSL", "eyeM:EYE:ComOnePassSL",
                                      "photoM:PHOTO:ComOnePassSL", "hatM:HAT:ComOnePassSL"}));
  ASSERT_EQ(female.Swaps.size(), 4u);
  // Node 3: 0 no hat, 1 the hat.
  ASSERT_EQ(female.Swaps[animfile::kFemaleFanHat].States.size(), 2u);
  // State 0 exists but draws nothing, so hiding the hat is an ordinary choice of state. It also
  // means that the hat material found below comes from state 1.
  EXPECT_TRUE(female.Swaps[animfile::kFemaleFanHat].States[0].Geoms.empty());
  EXPECT_EQ(Materials(female, animfile::kFemaleFanHat), std::set<std::string>{"hatM"});
  EXPECT_EQ(Materials(female, animfile::kFemaleFanTorso),
            (std::set<std::string>{"shirtM", "armsM", "handM", "photoM"}));

  // Bones named and ordered as the crowd skeletons, the female's shorter.
  for (bool fem : {false, true}) {
    const tmodel::Model& m = fem ? female : male;
    const std::vector<animfile::Joint> skel = animfile::CrowdSkeleton(fem);
    // The male skeleton is the measure for both passes. In the male pass the comparisons with it
    // hold trivially; in the female pass they require the same names and parents, with every
    // offset scaled by 0.93.
    const std::vector<animfile::Joint> man = animfile::CrowdSkeleton(false);
    ASSERT_EQ(m.Skel.Bones.size(), skel.size());
    for (size_t j = 0; j < skel.size(); ++j) {
      EXPECT_EQ(m.Skel.Bones[j].Name, skel[j].Name);
      EXPECT_EQ(skel[j].Name, man[j].Name);
      EXPECT_EQ(skel[j].Parent, man[j].Parent);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(m.Skel.Bones[j].Pos[k], skel[j].Pos[k], 1e-5f);
        EXPECT_NEAR(skel[j].Pos[k], man[j].Pos[k] * (fem ? 0.93f : 1.0f), 1e-5f);
      }
    }
  }
}

TEST(FanFigures, EveryTextureNameAndChoiceIsInTheFansLibrary) {
  for (bool fem : {false, true}) {
    SCOPED_TRACE(fem ? "female" : "male");
    const std::vector<texfile::Texture> lib = animfile::FanTextures(fem);
    const tmodel::Model m = Built(fem ? animfile::FemaleFanFigure() : animfile::MaleFanFigure());
    for (const tmodel::Material& mt : m.Materials) EXPECT_NE(FindTexture(lib, mt.Textures[0]), nullptr) << mt.Name;
    // None of these names is on a material of the model, so the loop above would not notice one
    // missing from the library.
    std::vector<std::string> choices = {"PANTS_JEANS", "PANTS_KHAKI", "HAIR01", "HAIR02", "HAIR03"};
    if (fem) choices.insert(choices.end(), {"HAIR04", "HAIR05"});
    for (int k = 1; k <= 6; ++k) choices.push_back("PHOTO" + std::to_string(k));
    for (const std::string& c : choices) EXPECT_NE(FindTexture(lib, c), nullptr) << c;
    // One past the last hair texture must be absent: the female has five and the male three. This
    // pins the end of the list as well as its contents.
    EXPECT_EQ(FindTexture(lib, fem ? "HAIR06" : "HAIR04"), nullptr);
    // The colour choices are palettes of one texture.
    for (const char* name : fem ? std::vector<const char*>{"SHIRT"}
                                : std::vector<const char*>{"POLOSHIRT", "TSHIRT", "CAP"}) {
      const texfile::Texture* t = FindTexture(lib, name);
      ASSERT_NE(t, nullptr) << name;
      EXPECT_EQ(t->Format, 9u);
      // The texture's own palette counts as the first choice, so the extra ones number one fewer
      // than kFanPalettes.
      EXPECT_EQ(t->ExtraPalettes.size() + 1, animfile::kFanPalettes) << name;
    }
    std::vector<u8> bytes;
    std::string error;
    // The whole library must also pass the file writer, which refuses bad names and formats.
    EXPECT_TRUE(texfile::BuildMaterialFile(lib, {}, &bytes, &error)) << error;
  }
}

TEST(GarageFigure, TwentyTwoOnePassMaterialsEachWithATextureAndAConstant) {
  const tmodel::Model m = Built(animfile::GarageFigure());
  // An ASSERT, because the banner check below indexes the first four materials directly.
  ASSERT_EQ(m.Materials.size(), 22u);
  const std::vector<texfile::Texture> lib = animfile::GarageTextures();
  for (const tmodel::Material& mt : m.Materials) {
    SCOPED_TRACE(mt.Name);
    EXPECT_EQ(mt.Shader, "ComOnePassSL");
    ASSERT_EQ(mt.Textures.size(), 1u);
    EXPECT_EQ(mt.Constants.size(), 1u);
    EXPECT_NE(FindTexture(lib, mt.Textures[0]), nullptr);
  }
  // Four pit banners first: the player's, then three neighbours'.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(m.Materials[k].Textures[0].rfind("BANNER_", 0), 0u) << k;
  // One joint, named as prop skeleton 1's, its bones in centimetres.
  ASSERT_EQ(m.Skel.Bones.size(), 1u);
  // The name is taken from the skeleton rather than written out, so renaming the joint on one side
  // only is caught.
  EXPECT_EQ(m.Skel.Bones[0].Name, animfile::AutographPropSkeleton(1)[0].Name);
  ASSERT_EQ(m.Swaps.size(), 1u);
  // The names are gathered in a set, so a count of 22 also proves that no two materials share a
  // name.
  EXPECT_EQ(Materials(m, 0).size(), 22u);  // every material drawn
}

}  // namespace
