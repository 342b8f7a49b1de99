// The autograph scene's fans, garage and their textures.
#include "animfile/autograph.h"
#include "animfile/vldisc.h"

#include "animfile/fefigure.h"
#include "animfile/figures.h"
#include "animfile/humanoid.h"
#include "resfile/resfile.h"

namespace animfile {
namespace {
using tmodel::Ball;
using tmodel::Block;
using tmodel::Limb;
using tmodel::Piece;
using tmodel::Vec3;

// Builds the autograph scene's fans and garage in code: figures, skeletons and small striped
// textures. Legs, Arms and Torso make the fans' shared pieces, which are tied to rig joints and
// materials by name, and a material names its texture the same way, so a renamed joint, material
// or texture has to change on both sides. AddAutographCharDat places the skeletons, models and
// garage textures into a caller's entry list. The fans' textures take another path, through
// CharTexEntries, and WriteCharTex packs that list into chartex.dat.
tmodel::Material Mat(const char* name, const char* texture, std::vector<u32> constants = {}) {
  tmodel::Material m;
  m.Name = name;
  m.Shader = "ComOnePassSL";
  m.Textures.push_back(texture);
  m.Constants = std::move(constants);
  return m;
}

// Builds of the four male body types: slim, regular, heavy, tall and lean.
constexpr f32 kMaleBuild[4] = {0.9f, 1.0f, 1.25f, 0.95f};

// The factor k changes widths and depths only. Heights come from the rig's joints and fixed
// numbers, so a heavy fan is as tall as a slim one.
std::vector<Piece> Legs(f32 k, const char* pants, const char* shoes) {
  std::vector<Piece> v;
  v.push_back(Block("hips", {0, 0, 0}, {0.5f * k, 0.3f, 0.33f * k}, pants));
  // The suffixes complete the rig's joint names, so one pass builds each side.
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    // One width per joint, narrowing from thigh to foot; the foot's is not scaled, to suit the
    // shoe block of fixed size.
    v.push_back(Limb({"thigh" + s, "shin" + s, "foot" + s}, {0.27f * k, 0.19f * k, 0.13f}, pants));
    v.push_back(Block("foot" + s, {0, -0.07f, 0.18f}, {0.16f, 0.08f, 0.33f}, shoes));
  }
  return v;
}

// Arms from the shoulder (sleeve material to the elbow when short), hands,
// and a photo held up in the right hand.
std::vector<Piece> Arms(f32 k, const char* sleeve, const char* arm, const char* hand, const char* photo) {
  std::vector<Piece> v;
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    // The sleeve ends at the forearm joint with the width the next limb starts with, so the two
    // meet without a step.
    v.push_back(Limb({"clavicle" + s, "upperarm" + s, "forearm" + s}, {0.2f * k, 0.2f * k, 0.15f * k}, sleeve));
    v.push_back(Limb({"forearm" + s, "hand" + s}, {0.15f * k, 0.11f}, arm));
    v.push_back(Ball("hand" + s, {0, -0.2f, 0}, {0.1f, 0.2f, 0.13f}, hand));
  }
  // Outside the loop because there is only one photo, on the right hand's prop joint.
  v.push_back(Block("prop_r", {0, -0.1f, 0.12f}, {0.02f, 0.45f, 0.32f}, photo));
  return v;
}

// A limb from hips to neck with a wide block across the chest joint for the shoulders. The neck
// width is not scaled by k.
std::vector<Piece> Torso(f32 k, const char* shirt) {
  return {Limb({"hips", "spine", "chest", "neck"}, {0.5f * k, 0.46f * k, 0.56f * k, 0.2f}, shirt),
          Block("chest", {0, 0.35f, 0}, {0.62f * k, 0.14f, 0.3f * k}, shirt)};
}
}  // namespace

// The female rig is the male one with each joint position multiplied by the same factor. Joint
// names, order and parents stay equal, so pieces can name the same joints on both.
std::vector<tmodel::RigJoint> CrowdRig(bool female) {
  std::vector<tmodel::RigJoint> r = HumanoidRig();
  if (female)
    for (tmodel::RigJoint& j : r)
      for (f32& c : j.Pos) c *= kFemaleFanBuild;
  return r;
}
// Derived from the rig the fan figures use, so the skeleton and the model agree on joints.
std::vector<Joint> CrowdSkeleton(bool female) { return RigJoints(CrowdRig(female)); }

// A rig of one joint at the origin. Index 1 is the garage, whose joint name GarageFigure's pieces
// use; other indexes give the prop.
std::vector<tmodel::RigJoint> AutographPropRig(u32 skeleton) {
  return {{skeleton == 1 ? "garage" : "prop", -1, {0, 0, 0}}};
}
std::vector<Joint> AutographPropSkeleton(u32 skeleton) { return RigJoints(AutographPropRig(skeleton)); }

// Makes one node per exchangeable part. Body, arms and shades have four variants, one per build;
// head and shirt have eight, in two styles of four builds. The variants of one fan must be picked
// for the same build, or their widths do not match.
tmodel::Figure MaleFanFigure() {
  tmodel::Figure f;
  f.Info = "male fan";
  f.Rig = CrowdRig(false);
  f.Materials = {Mat("FaceM", "FACE"),   Mat("HandsM", "HANDS"), Mat("ArmM", "ARM"),
                 Mat("ShoesM", "SHOES"), Mat("PantsM", "PANTS"), Mat("PoloShirtM", "POLOSHIRT"),
                 Mat("TShirtM", "TSHIRT"), Mat("HairM", "HAIR"), Mat("CapM", "CAP"),
                 Mat("ShadesM", "SHADES"), Mat("photoM", "PHOTO"), Mat("hatM", "HAT")};
  // The nodes are filled by index below, so they must exist first.
  f.Nodes.resize(kMaleFanNodes);
  // Runs parallel to kMaleBuild: entry b names the build whose factor is entry b there.
  static const char* const kBuilds[4] = {"slim", "regular", "heavy", "tall"};
  for (u32 b = 0; b < 4; ++b) {
    const f32 k = kMaleBuild[b];
    const std::string n = kBuilds[b];
    std::vector<Piece> legs = Legs(k, "PantsM", "ShoesM");
    // The neck belongs to the body node, so it stays in place whichever head variant is shown.
    legs.push_back(Limb({"neck", "head"}, {0.2f * k, 0.18f * k}, "FaceM"));
    f.Nodes[kMaleFanBody].Variants.push_back({n, legs});
    f.Nodes[kMaleFanArms].Variants.push_back({n, Arms(k, "ArmM", "ArmM", "HandsM", "photoM")});
    f.Nodes[kMaleFanShades].Variants.push_back(
        {n, {Block("head", {0, 0.36f, 0.37f * k}, {0.28f * k, 0.06f, 0.04f}, "ShadesM")}});
  }
  f.Nodes[kMaleFanBody].Name = "body";
  f.Nodes[kMaleFanArms].Name = "arms";
  f.Nodes[kMaleFanShades].Name = "shades";
  f.Nodes[kMaleFanHead].Name = "head";
  f.Nodes[kMaleFanShirt].Name = "shirt";
  // Style is the outer loop, so a variant's index is v * 4 + b: the cap on the heavy build is 4 +
  // 2 = 6, named "cap2".
  for (u32 v = 0; v < 2; ++v)
    for (u32 b = 0; b < 4; ++b) {
      const f32 k = kMaleBuild[b];
      const std::string n = std::string(v ? "cap" : "hair") + char('0' + b);
      // Both head styles start from the same face and differ only in the hair or cap put over it.
      const Piece face = Ball("head", {0, 0.3f, 0.02f * k}, {0.34f * k, 0.44f, 0.38f * k}, "FaceM");
      if (v == 0)
        f.Nodes[kMaleFanHead].Variants.push_back(
            {n, {face, Ball("head", {0, 0.42f, -0.04f}, {0.37f * k, 0.34f, 0.41f * k}, "HairM")}});
      else
        f.Nodes[kMaleFanHead].Variants.push_back(
            {n, {face, Ball("head", {0, 0.5f, 0}, {0.38f * k, 0.2f, 0.41f * k}, "CapM"),
                 Block("head", {0, 0.45f, 0.38f * k}, {0.28f * k, 0.03f, 0.22f}, "CapM")}});
      std::vector<Piece> shirt = Torso(k, v ? "TShirtM" : "PoloShirtM");
      // Only the polo shirt gets a collar, a block round the neck joint.
      if (v == 0) shirt.push_back(Block("neck", {0, 0.05f, 0.05f}, {0.26f * k, 0.08f, 0.24f * k}, "PoloShirtM"));
      f.Nodes[kMaleFanShirt].Variants.push_back({std::string(v ? "tshirt" : "polo") + char('0' + b), shirt});
    }
  return f;
}

// Unlike the male fan there is one build, so body, torso and head have a single variant each and
// only the hat is a choice.
tmodel::Figure FemaleFanFigure() {
  tmodel::Figure f;
  f.Info = "female fan";
  f.Rig = CrowdRig(true);
  f.Materials = {Mat("hairM", "HAIR"),  Mat("shirtM", "SHIRT"), Mat("armsM", "ARM"),  Mat("handM", "HAND"),
                 Mat("pantsM", "PANTS"), Mat("shoeM", "SHOES"), Mat("faceM", "FACE"), Mat("eyeM", "EYE"),
                 Mat("photoM", "PHOTO"), Mat("hatM", "HAT")};
  // Narrows the legs, torso and arms; the rig's own scale is applied separately in CrowdRig.
  constexpr f32 k = 0.82f;
  std::vector<Piece> legs = Legs(k, "pantsM", "shoeM");
  std::vector<Piece> torso = Torso(k, "shirtM");
  // The arms join the torso node here, so they are shown and hidden together with the shirt.
  for (const Piece& p : Arms(k, "shirtM", "armsM", "handM", "photoM")) torso.push_back(p);
  const std::vector<Piece> head = {
      Limb({"neck", "head"}, {0.16f, 0.15f}, "faceM"),
      Ball("head", {0, 0.3f, 0.02f}, {0.3f, 0.4f, 0.34f}, "faceM"),
      Block("head", {0, 0.34f, 0.31f}, {0.22f, 0.05f, 0.04f}, "eyeM"),
      Ball("head", {0, 0.3f, -0.14f}, {0.35f, 0.46f, 0.34f}, "hairM"),
      Block("neck", {0, -0.1f, -0.3f}, {0.3f, 0.5f, 0.12f}, "hairM"),  // hair down to the shoulders
  };
  f.Nodes.resize(kFemaleFanNodes);
  f.Nodes[kFemaleFanBody] = {"body", {{"legs", legs}}};
  f.Nodes[kFemaleFanTorso] = {"torso", {{"torso", torso}}};
  f.Nodes[kFemaleFanHead] = {"head", {{"head", head}}};
  // Variant 0 has no pieces, which lets a fan go without a hat; variant 1 is a wide brim with a
  // narrower crown on it.
  f.Nodes[kFemaleFanHat] = {"hat",
                            {{"none", {}},
                             {"hat", {Ball("head", {0, 0.62f, 0}, {0.4f, 0.1f, 0.42f}, "hatM"),
                                      Ball("head", {0, 0.72f, 0}, {0.26f, 0.14f, 0.28f}, "hatM")}}}};
  return f;
}

namespace {
// Ties a material to its texture. GarageTextures pairs the table's rows with its colours by index,
// so a row added or moved here needs the same change there.
struct GarageMat {
  const char* Name;
  const char* Texture;
};
// Pit banners first (the player's, then three neighbours'), then the room,
// then the props.
constexpr GarageMat kGarageMats[22] = {
    {"bannerUserM", "BANNER_USER"}, {"bannerLeftM", "BANNER_LEFT"}, {"bannerRightM", "BANNER_RIGHT"},
    {"bannerFarM", "BANNER_FAR"},   {"groundM", "GROUND"},          {"wallsM", "WALLS"},
    {"ceilingM", "CEILING"},        {"floorM", "FLOOR"},            {"lightsM", "LIGHTS"},
    {"toolboxM", "TOOLBOX"},        {"tiresM", "TIRES"},            {"benchM", "BENCH"},
    {"cabinetM", "CABINET"},        {"liftM", "LIFT"},              {"hoseM", "HOSE"},
    {"drumM", "DRUM"},              {"shelfM", "SHELF"},            {"posterM", "POSTER"},
    {"doorM", "DOOR"},              {"signM", "SIGN"},              {"stoolM", "STOOL"},
    {"fenceM", "FENCE"},
};
}  // namespace

// Builds the room and its contents as one node with one variant, all of it on the single garage
// joint.
tmodel::Figure GarageFigure() {
  tmodel::Figure f;
  f.Info = "autograph garage";
  f.Rig = AutographPropRig(1);
  f.BoneUnit = kGarageSkelScale;  // its loader scales the model's bones from centimetres
  for (const GarageMat& m : kGarageMats) f.Materials.push_back(Mat(m.Name, m.Texture, {0xFFFFFFFFu}));
  // A garage 30 ft wide and 36 deep, its floor at 0, the ceiling 14 ft up,
  // laid out open towards +Z and then turned a quarter turn (x' = -z - 5,
  // z' = x + 1): the scene places it at (-15, 0, 1) turned half a turn, so
  // it opens towards +X round the scene camera at (7.5, 5, 0), which looks
  // down -X at the back wall with the crowd between.
  const std::string g = "garage";
  // Takes a centre and half sizes in the untuned layout and applies the quarter turn, which also
  // swaps the X and Z half sizes. The back wall at (0, 7, -18) with halves (15, 7, 0.25) lands at
  // (13, 7, 1) with (0.25, 7, 15).
  auto box = [&](Vec3 c, Vec3 h, const char* mat) {
    return Block(g, {-c[2] - 5.0f, c[1], c[0] + 1.0f}, {h[2], h[1], h[0]}, mat);
  };
  // Heights and depths are chosen so that surfaces do not coincide. The back wall's face is at
  // -17.75 and the banners stand out to -17.65; the lights reach 13.95 under a ceiling at 14; the
  // ground's top is at -0.1, below the floor's at 0.
  std::vector<Piece> v = {
      box({0, 4.5f, -17.7f}, {3.0f, 1.0f, 0.05f}, "bannerUserM"),
      box({-9.0f, 4.5f, -17.7f}, {2.5f, 0.8f, 0.05f}, "bannerLeftM"),
      box({9.0f, 4.5f, -17.7f}, {2.5f, 0.8f, 0.05f}, "bannerRightM"),
      box({0, 9.5f, -17.7f}, {3.0f, 0.8f, 0.05f}, "bannerFarM"),
      box({0, -0.3f, 20.0f}, {40.0f, 0.2f, 20.0f}, "groundM"),
      box({0, 7.0f, -18.0f}, {15.0f, 7.0f, 0.25f}, "wallsM"),
      box({-15.0f, 7.0f, 0}, {0.25f, 7.0f, 18.0f}, "wallsM"),
      box({15.0f, 7.0f, 0}, {0.25f, 7.0f, 18.0f}, "wallsM"),
      box({0, 14.2f, 0}, {15.25f, 0.2f, 18.25f}, "ceilingM"),
      box({0, -0.1f, 0}, {15.0f, 0.1f, 18.0f}, "floorM"),
      box({-6.0f, 13.8f, -4.0f}, {0.4f, 0.15f, 6.0f}, "lightsM"),
      box({6.0f, 13.8f, -4.0f}, {0.4f, 0.15f, 6.0f}, "lightsM"),
      box({-12.5f, 2.0f, -15.5f}, {1.8f, 2.0f, 1.2f}, "toolboxM"),
      box({12.0f, 4.0f, -17.0f}, {2.5f, 4.0f, 0.8f}, "shelfM"),
      box({-4.0f, 1.6f, -16.5f}, {3.0f, 0.15f, 1.2f}, "benchM"),
      box({-14.2f, 3.5f, -6.0f}, {0.6f, 3.5f, 1.5f}, "cabinetM"),
      box({0, 0.3f, -6.0f}, {4.0f, 0.3f, 7.0f}, "liftM"),
      box({6.0f, 5.0f, -17.6f}, {1.2f, 1.6f, 0.05f}, "posterM"),
      box({0, 12.5f, 17.8f}, {14.0f, 1.5f, 0.3f}, "doorM"),
      box({-8.0f, 11.5f, -17.7f}, {2.0f, 0.6f, 0.05f}, "signM"),
      box({-6.5f, 1.2f, -14.0f}, {0.5f, 1.2f, 0.5f}, "stoolM"),
      box({0, 1.5f, 19.0f}, {14.0f, 1.5f, 0.1f}, "fenceM"),
  };
  Piece hose;
  hose.Shape = Piece::kTube;
  hose.Material = "hoseM";
  hose.Rings = {{g, {13.5f, 0.3f, -10.0f}, 0.15f}, {g, {13.5f, 0.3f, -4.0f}, 0.15f}};
  v.push_back(hose);
  // Four tires in a stack: each is 0.8 high and starts 0.9 above the last, which leaves a gap of
  // 0.1 between them and puts the top at 2.7 + 0.8 = 3.5.
  for (u32 k = 0; k < 4; ++k) {
    Piece t;
    t.Shape = Piece::kTube;
    t.Sides = 12;
    t.Rings = {{g, {10.0f, 0.9f * f32(k), -12.0f}, 1.2f}, {g, {10.0f, 0.9f * f32(k) + 0.8f, -12.0f}, 1.2f}};
    t.Material = "tiresM";
    v.push_back(t);
  }
  Piece drum;
  drum.Shape = Piece::kTube;
  drum.Sides = 12;
  drum.Rings = {{g, {12.5f, 0, -7.0f}, 1.0f}, {g, {12.5f, 3.0f, -7.0f}, 1.0f}};
  drum.Material = "drumM";
  v.push_back(drum);
  f.Nodes = {{"garage", {{"garage", v}}}};
  return f;
}

namespace {
// A 16x16 C8 texture of the given colours: a band of the second across the
// middle, a darker left column; one palette.
texfile::Texture Striped(const char* name, u32 a, u32 b) {
  texfile::Texture t;
  t.Name = name;
  t.Format = 9;
  t.PalFormat = 2;
  t.Pixels.Width = t.Pixels.Height = 16;
  // The third entry is the first at half brightness. The mask removes the bit each channel shifts
  // into its neighbour, and alpha is kept: 0xC02020FF gives 0x601010FF.
  t.GivenPalette = {a, b, ((a >> 1) & 0x7F7F7F00u) | (a & 0xFF)};
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      // The left column is tested first, so it also wins in rows 6 to 9, where the band runs.
      const u8 i = x == 0 ? 2 : (y >= 6 && y < 10 ? 1 : 0);
      t.Indices.push_back(i);
      const u32 c = t.GivenPalette[i];
      // The RGBA pixels repeat the indexed image, so code that changes indices or palette
      // afterwards has to rebuild them, as Choices and Photo do.
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
    }
  return t;
}

// The shirt and cap colours, palette k of a texture of choices.
constexpr u32 kChoiceColours[kFanPalettes] = {0xC02020FF, 0x2040C0FF, 0x20A040FF, 0xE0C020FF,
                                              0xF0F0F0FF, 0x202020FF, 0xE07020FF, 0x8030A0FF};
// Makes three entries, full, 200/255 and 150/255 brightness, to match the indices 0 to 2 that
// Striped writes. 0xC02020FF gives 0xC02020FF, 0x961919FF and 0x701212FF; the input's alpha is
// replaced by 0xFF.
texfile::Palette Shaded(u32 c) {
  const u32 r = c >> 24, g = (c >> 16) & 255, b = (c >> 8) & 255;
  texfile::Palette p;
  for (u32 s : {255u, 200u, 150u})
    p.push_back((r * s / 255) << 24 | (g * s / 255) << 16 | (b * s / 255) << 8 | 0xFFu);
  return p;
}
// A texture whose palettes are the colour choices: palette 0 the first.
texfile::Texture Choices(const char* name) {
  // Called for its index pattern only; the zero colours are replaced on the next line.
  texfile::Texture t = Striped(name, 0, 0);
  t.GivenPalette = Shaded(kChoiceColours[0]);
  // Palette 0 is the texture's own, so the extras start at choice 1 and extra k - 1 holds choice
  // k.
  for (u32 k = 1; k < kFanPalettes; ++k) t.ExtraPalettes.push_back(Shaded(kChoiceColours[k]));
  // Striped has already filled the pixels, and appending without this would leave two images in
  // the list.
  t.Pixels.Rgba.clear();
  for (u8 i : t.Indices) {
    const u32 c = t.GivenPalette[i];
    t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
  }
  return t;
}
// A signed-photo print: a white border round a car of the photo's colour.
texfile::Texture Photo(u32 k) {
  // One car colour per print, so k must be 0 to 5; the names count from 1, PHOTO1 to PHOTO6.
  static constexpr u32 kCars[6] = {0xD02020FF, 0x2050D0FF, 0x20A040FF, 0xE0B020FF, 0x202020FF, 0xC040C0FF};
  texfile::Texture t = Striped(("PHOTO" + std::to_string(k + 1)).c_str(), 0xF8F8F8FF, kCars[k]);
  // Lands at index 3, behind the three entries Striped made.
  t.GivenPalette.push_back(0x6080A0FF);  // the sky behind the car
  t.Pixels.Rgba.clear();
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const bool border = x < 2 || x > 13 || y < 2 || y > 13;
      // The border is two pixels wide, the car fills rows 8 to 11 and columns 3 to 12, and the
      // rest inside is sky.
      const u8 i = border ? 0 : (y >= 8 && y < 12 && x >= 3 && x <= 12 ? 1 : 3);
      t.Indices[y * 16 + x] = i;
      const u32 c = t.GivenPalette[i];
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
    }
  return t;
}
}  // namespace

// Returns the textures the figure's materials name, followed by the ones that can replace them:
// pants, hair and photos. Both sets come to 23 textures: 12 + 2 + 3 + 6 for male fans, 10 + 2 + 5
// + 6 for female.
std::vector<texfile::Texture> FanTextures(bool female) {
  constexpr u32 kSkin = 0xD8A888FF, kSkinDark = 0xC08868FF;
  texfile::Texture photo = Photo(0);  // the material's own, until a choice is bound
  photo.Name = "PHOTO";
  std::vector<texfile::Texture> t;
  if (female) {
    t = {Striped("HAIR", 0x603018FF, 0x502810FF), Choices("SHIRT"),
         Striped("ARM", kSkin, kSkinDark),        Striped("HAND", kSkin, kSkinDark),
         Striped("PANTS", 0x304870FF, 0x283C60FF), Striped("SHOES", 0xE8E8E8FF, 0x404040FF),
         Striped("FACE", kSkin, 0xC84850FF),      Striped("EYE", 0x182028FF, 0x101010FF),
         photo,                                   Striped("HAT", 0xE8D8A0FF, 0xA02020FF)};
  } else {
    t = {Striped("FACE", kSkin, 0xB87860FF),      Striped("HANDS", kSkin, kSkinDark),
         Striped("ARM", kSkin, kSkinDark),        Striped("SHOES", 0x302820FF, 0x181410FF),
         Striped("PANTS", 0x304870FF, 0x283C60FF), Choices("POLOSHIRT"),
         Choices("TSHIRT"),                       Striped("HAIR", 0x403020FF, 0x302418FF),
         Choices("CAP"),                          Striped("SHADES", 0x101010FF, 0x303840FF),
         photo,                                   Striped("HAT", 0xE8D8A0FF, 0x203080FF)};
  }
  t.push_back(Striped("PANTS_JEANS", 0x304870FF, 0x283C60FF));
  t.push_back(Striped("PANTS_KHAKI", 0xB8A070FF, 0xA08C60FF));
  static constexpr u32 kHair[5] = {0x403020FF, 0xD8B868FF, 0x181818FF, 0x8C3C18FF, 0x909090FF};
  // Male fans get the first three hair colours, female fans all five. The band is 0x10 darker per
  // channel; a new colour needs at least 0x10 in each, or the subtraction borrows from the next
  // channel.
  for (u32 k = 0; k < (female ? 5u : 3u); ++k)
    t.push_back(Striped(("HAIR0" + std::to_string(k + 1)).c_str(), kHair[k], kHair[k] - 0x10101000u));
  for (u32 k = 0; k < 6; ++k) t.push_back(Photo(k));
  return t;
}

std::vector<texfile::Texture> GarageTextures() {
  static constexpr u32 kColours[22][2] = {
      {0xC02020FF, 0xF0F0F0FF}, {0x2040C0FF, 0xF0D020FF}, {0x20A040FF, 0xF0F0F0FF}, {0x202020FF, 0xE07020FF},
      {0x505458FF, 0x484C50FF}, {0xB0B4B8FF, 0x3060A0FF}, {0x909498FF, 0x808488FF}, {0x707478FF, 0x606468FF},
      {0xFFFFF0FF, 0xF0F0E0FF}, {0xC02020FF, 0x303030FF}, {0x202020FF, 0x383838FF}, {0x806040FF, 0x705030FF},
      {0x3060A0FF, 0x284C80FF}, {0xD0B020FF, 0x303030FF}, {0x202020FF, 0xC02020FF}, {0x2050A0FF, 0xE0E0E0FF},
      {0x909090FF, 0x707070FF}, {0xF0F0F0FF, 0xC02020FF}, {0xA0A4A8FF, 0x808488FF}, {0xF0D020FF, 0x202020FF},
      {0xC02020FF, 0x202020FF}, {0xC0C0C0FF, 0x909090FF},
  };
  std::vector<texfile::Texture> t;
  // Row k of the colours belongs to row k of kGarageMats, which also supplies the name, so both
  // tables must keep the same order and length.
  for (u32 k = 0; k < 22; ++k) t.push_back(Striped(kGarageMats[k].Texture, kColours[k][0], kColours[k][1]));
  return t;
}

namespace {
// Runs in two steps, figure to model and model to bytes. The second is skipped when the first
// fails.
bool Model(const tmodel::Figure& fig, std::vector<u8>* out, std::string* error) {
  tmodel::Model m;
  return tmodel::BuildFigure(fig, &m, error) && tmodel::Build(m, out, error);
}
}  // namespace

bool AddAutographCharDat(std::vector<std::vector<u8>>* entries, std::string* error) {
  std::vector<std::vector<u8>>& e = *entries;
  // Grows a short list and leaves a longer one alone. Only this number sizes the list, so the
  // other entry numbers used below must not be higher.
  if (e.size() <= kFemaleFanModel) e.resize(kFemaleFanModel + 1);
  // Index 0 is the prop and the male fan, index 1 the garage and the female fan. Each skeleton
  // carries its own entry number as its file id.
  for (u32 s = 0; s < 2; ++s) {
    e[kAutographPropSkeletons[s]] = BuildSkeleton(kAutographPropSkeletons[s], AutographPropSkeleton(s));
    e[kCrowdSkeletons[s]] = BuildSkeleton(kCrowdSkeletons[s], CrowdSkeleton(s == 1));
  }
  // Stops at the first failure; entries filled before it stay in the list, so the result should be
  // used only on true.
  return Model(MaleFanFigure(), &e[kMaleFanModel], error) && Model(FemaleFanFigure(), &e[kFemaleFanModel], error) &&
         Model(GarageFigure(), &e[kGarageModel], error) &&
         texfile::BuildMaterialFile(GarageTextures(), {}, &e[kGarageTextures], error);
}

bool CharTexEntries(std::vector<std::vector<u8>>* entries, std::string* error) {
  std::vector<std::vector<u8>>& e = *entries;
  // Discards what the caller's list held and makes each entry empty. It has to come before the
  // calls below, which add to the same list.
  e.assign(kCharTexEntries, {});
  return texfile::BuildMaterialFile(FanTextures(false), {}, &e[kMaleFanTextures], error) &&
         texfile::BuildMaterialFile(FanTextures(true), {}, &e[kFemaleFanTextures], error) &&
         VLCharTexEntries(entries, error) && AddFEFigureCharTex(entries, error);
}

bool WriteCharTex(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> data;
  // The step that failed is left to report its own error; nothing has been written to disk at this
  // point.
  if (!CharTexEntries(&data, error)) return false;
  std::vector<resfile::Entry> e(data.size());
  for (u32 i = 0; i < e.size(); ++i) {
    // Labels follow the entry number, ctex0, ctex1 and so on, and the loop keeps empty entries too
    // so that the numbers do not shift.
    e[i].Label = "ctex" + std::to_string(i);
    // Moves the bytes out instead of copying them; `data` is not read again.
    e[i].Data = std::move(data[i]);
  }
  std::vector<u8> img;
  resfile::Options opt;
  opt.HashType = 0;  // read by index only
  if (!resfile::Build(e, opt, img, error)) return false;
  if (!resfile::WriteFile(dir + "/chartex.dat", img)) {
    if (error) *error = "cannot write chartex.dat";
    return false;
  }
  return true;
}

}  // namespace animfile
