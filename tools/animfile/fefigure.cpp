// The front end's driver figure on the humanoid rig.
#include "animfile/fefigure.h"

#include "animfile/animfile.h"
#include "animfile/figures.h"
#include "animfile/humanoid.h"

namespace animfile {
namespace {
using tmodel::Ball;
using tmodel::Block;
using tmodel::Limb;
using tmodel::Piece;

// A null texture leaves the material with no shader and no texture. The shadow uses this; the
// other materials get the one-pass shader with a single texture.
tmodel::Material Mat(const char* name, const char* texture) {
  tmodel::Material m;
  m.Name = name;
  if (texture) {
    m.Shader = "ComOnePassSLA";
    m.Textures.push_back(texture);
  }
  return m;
}

// k scales the torso and leg radii but not the neck, the foot ring or the shoe block, so the three
// builds end in the same neck and feet. The joints come from the shared rig and don't move with k.
// At 1.2 the hips go from 0.5 to 0.6 and the neck stays 0.2.
std::vector<Piece> BodyOf(f32 k) {
  std::vector<Piece> v;
  v.push_back(Limb({"hips", "spine", "chest", "neck"}, {0.5f * k, 0.44f * k, 0.56f * k, 0.2f}, "torsoM"));
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    v.push_back(Limb({"thigh" + s, "shin" + s, "foot" + s}, {0.28f * k, 0.2f * k, 0.14f}, "pantsM"));
    v.push_back(Block("foot" + s, {0, -0.07f, 0.18f}, {0.16f, 0.08f, 0.33f}, "pantsM"));
  }
  return v;
}

// Used twice: for the arms node and again in the shadow's piece list, so a change here also
// changes the shadow.
std::vector<Piece> Arms() {
  std::vector<Piece> v;
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    v.push_back(Limb({"upperarm" + s, "forearm" + s, "hand" + s}, {0.19f, 0.15f, 0.11f}, "armM"));
  }
  return v;
}

// Indexed texels of a pattern: a band of the uniform's gradient per row
// group, so every colour range shows.
texfile::Texture Indexed(const std::string& name, const std::vector<u8>& indices, const texfile::Palette& pal) {
  // The indices must cover the full square of kFEFigureTexSide, row by row, and stay below the
  // palette's length.
  texfile::Texture t;
  t.Name = name;
  t.Format = 9;  // C8
  t.Pixels.Width = t.Pixels.Height = kFEFigureTexSide;
  t.Indices = indices;
  t.GivenPalette = pal;
  t.Linear = true;
  return t;
}

// Uniform u: stripes whose direction and width differ by u over the 16..255
// ramp the colours paint; an opaque palette of greys.
texfile::Texture Uniform(const char* name, u32 u, u32 k) {
  std::vector<u8> idx(kFEFigureTexSide * kFEFigureTexSide);
  for (u32 y = 0; y < kFEFigureTexSide; ++y)
    for (u32 x = 0; x < kFEFigureTexSide; ++x) {
      // Even uniforms vary by row, odd ones by column. k, the texture's place in the suit list,
      // shifts the start by three texels so that the suit's textures don't begin on the same
      // shade.
      const u32 along = (u % 2 ? x : y) + k * 3;
      // The remainder is at most 239, so the index stays within 16 to 255 and indices 0 to 15 are
      // not used. For u 0, k 0 and row 10: 10 * 4 * 7 = 280, less 240 is 40, index 56.
      idx[y * kFEFigureTexSide + x] = u8(16 + (along * (4 + u) * 7) % 240);
    }
  texfile::Palette pal(256);
  // Grey i sits at index i with full alpha, so index 56 is 0x383838FF.
  for (u32 i = 0; i < 256; ++i) pal[i] = (i << 24) | (i << 16) | (i << 8) | 0xFF;
  return Indexed(name, idx, pal);
}

// The overlay: clear but for seams and a collar line.
texfile::Texture Overlay(const char* name) {
  std::vector<u8> idx(kFEFigureTexSide * kFEFigureTexSide, 0);
  for (u32 y = 0; y < kFEFigureTexSide; ++y)
    for (u32 x = 0; x < kFEFigureTexSide; ++x)
      if (x == kFEFigureTexSide / 2 || y == 2) idx[y * kFEFigureTexSide + x] = 1;
  // Two entries suffice because the loop above writes only index 1 over a field of zeros. Entry 0
  // has alpha 0, so the uniform beneath shows through; the lines are partly transparent.
  texfile::Palette pal = {0x00000000u, 0x202020C0u};
  return Indexed(name, idx, pal);
}

// The base canvases: 32-bit, cleared by the uniform's build.
texfile::Texture Base(const char* name) {
  texfile::Texture t;
  t.Name = name;
  t.Format = 6;
  t.Pixels.Width = t.Pixels.Height = kFEFigureTexSide;
  t.Pixels.Rgba.assign(size_t(kFEFigureTexSide) * kFEFigureTexSide * 4, 0);
  return t;
}

// Colour a with flecks of b, at columns 2, 7 and 12 of rows 0, 1, 8 and 9: 12 texels of 256. Both
// colours are packed with red in the top byte and alpha in the lowest.
texfile::Texture Tone(const char* name, u32 a, u32 b) {
  texfile::Texture t;
  t.Name = name;
  t.Format = 6;
  t.Pixels.Width = t.Pixels.Height = 16;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const u32 c = (y % 8 < 2 && x % 5 == 2) ? b : a;
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
    }
  return t;
}

bool Entry(const std::vector<texfile::Texture>& t, std::vector<u8>* out, std::string* error) {
  return texfile::BuildMaterialFile(t, {}, out, error);
}
}  // namespace

// These names must match the textures given to the materials in FEFigure, or a material would find
// no texture in the suit's entries. The order also matters: it supplies k to Uniform, so HELMET is
// drawn with k 4.
const char* const kFEFigureSuitTextures[7] = {"ARM", "PANTS", "HAT", "TORSO", "HELMET", "SHADES", "VISOR"};

tmodel::Figure FEFigure() {
  tmodel::Figure f;
  f.Info = "front-end driver";
  f.Rig = HumanoidRig();
  // Pieces refer to materials by name, so a material renamed here must be renamed in the pieces
  // too.
  f.Materials = {Mat("armM", "ARM"),          Mat("pantsM", "PANTS"),     Mat("hatM", "HAT"),
                 Mat("torsoM", "TORSO"),      Mat("helmetM", "HELMET"),   Mat("faceM", "DRIVERFACE"),
                 Mat("hairM", "DRIVERHAIR"),  Mat("shadowM", nullptr),    Mat("shadesM", "SHADES"),
                 Mat("visorM", "VISOR")};
  f.Nodes.resize(kFEFigNodes);
  f.Nodes[kFEFigBody] = {"body", {{"slim", BodyOf(0.9f)}, {"regular", BodyOf(1.0f)}, {"heavy", BodyOf(1.2f)}}};
  f.Nodes[kFEFigHat] = {
      "hat",
      {{"small", {Ball("head", {0, 0.42f, -0.02f}, {0.4f, 0.3f, 0.43f}, "helmetM")}},
       {"full", {Ball("head", {0, 0.38f, -0.02f}, {0.44f, 0.44f, 0.47f}, "helmetM")}},
       {"visor", {Ball("head", {0, 0.38f, -0.02f}, {0.44f, 0.44f, 0.47f}, "helmetM"),
                  Block("head", {0, 0.34f, 0.42f}, {0.3f, 0.1f, 0.03f}, "visorM")}},
       {"cap", {Ball("head", {0, 0.5f, 0}, {0.37f, 0.2f, 0.4f}, "hatM"),
                Block("head", {0, 0.44f, 0.36f}, {0.28f, 0.03f, 0.2f}, "hatM")}}}};
  std::vector<tmodel::Variant> faces, hair;
  // Face and hair widen together: w runs 0.30, 0.33, 0.36, 0.39, and the hair adds 0.04 to it, so
  // hair h is wider than face h.
  for (u32 h = 0; h < 4; ++h) {
    const f32 w = 0.3f + 0.03f * f32(h);
    faces.push_back({"face" + std::to_string(h), {Ball("head", {0, 0.3f, 0.02f}, {w, 0.44f, 0.38f}, "faceM")}});
    hair.push_back({"hair" + std::to_string(h),
                    {Ball("head", {0, 0.4f - 0.02f * f32(h), -0.05f}, {w + 0.04f, 0.3f + 0.03f * f32(h), 0.4f},
                          "hairM")}});
  }
  f.Nodes[kFEFigFace] = {"face", faces};
  f.Nodes[kFEFigHair] = {"hair", hair};
  f.Nodes[kFEFigShades] = {"shades",
                           {{"none", {}},
                            {"shades1", {Block("head", {0, 0.36f, 0.37f}, {0.28f, 0.06f, 0.04f}, "shadesM")}},
                            {"shades2", {Block("head", {0, 0.37f, 0.37f}, {0.3f, 0.08f, 0.03f}, "shadesM")}}}};
  f.Nodes[kFEFigArms] = {"arms", {{"arms", Arms()}}};
  f.Nodes[kFEFigHands] = {"hands",
                          {{"gloves", {Ball("hand_l", {0, -0.22f, 0}, {0.1f, 0.22f, 0.13f}, "armM"),
                                       Ball("hand_r", {0, -0.22f, 0}, {0.1f, 0.22f, 0.13f}, "armM")}}}};
  // Has no variants, but holds its place so that the item and shadow nodes keep their numbers.
  f.Nodes[kFEFigSpare] = {"spare", {}};
  // Both hands get the same four variants. The empty one comes last here, at 3, whereas the shades
  // have theirs at 0.
  for (u32 n : {u32(kFEFigItemL), u32(kFEFigItemR)}) {
    const std::string j = n == kFEFigItemL ? "hand_l" : "hand_r";
    f.Nodes[n] = {n == kFEFigItemL ? "item_l" : "item_r",
                  {{"helmet", {Ball(j, {0, -0.4f, 0.1f}, {0.3f, 0.3f, 0.32f}, "helmetM")}},
                   {"gloves", {Block(j, {0, -0.35f, 0.1f}, {0.1f, 0.04f, 0.12f}, "armM")}},
                   {"bottle", {Block(j, {0, -0.35f, 0.1f}, {0.05f, 0.14f, 0.05f}, "armM")}},
                   {"none", {}}}};
  }
  // The shadow is one fixed shape: the regular build, the arms and a single ball for the head. It
  // doesn't follow the chosen build, hat or item.
  std::vector<Piece> all = BodyOf(1.0f);
  for (const Piece& p : Arms()) all.push_back(p);
  all.push_back(Ball("head", {0, 0.35f, 0}, {0.4f, 0.5f, 0.42f}, "faceM"));
  f.Nodes[kFEFigShadow] = {"shadow", {{"shadow", tmodel::LowPoly(all, "shadowM")}}};
  return f;
}

std::vector<texfile::Texture> FEFigureTextures(u32 id) {
  std::vector<texfile::Texture> t;
  if (id >= kFEFigureFirstFace && id < kFEFigureFirstFace + kFEFigureFaces) {
    const u32 f = id - kFEFigureFirstFace;
    // Skin tones and hair colours by face.
    const u32 skin[5] = {0xF0C8A0FF, 0xD8A880FF, 0xB07850FF, 0x8C5A3CFF, 0x603C28FF};
    const u32 hairc[4] = {0x201810FF, 0x6A4020FF, 0xC8A050FF, 0x808080FF};
    // Skin repeats after five faces and hair after four, so the ten faces get ten different pairs.
    // Face 7 takes skin 2 and hair 3, with flecks of hair 0.
    t.push_back(Tone("DRIVERFACE", skin[f % 5], 0x302020FF));
    t.push_back(Tone("DRIVERHAIR", hairc[f % 4], hairc[(f + 1) % 4]));
  } else if (id == kFEFigureOverlay) {
    for (const char* n : kFEFigureSuitTextures) t.push_back(Overlay(n));
  } else if (id == kFEFigureBase) {
    for (const char* n : kFEFigureSuitTextures) t.push_back(Base(n));
  } else if (id >= kFEFigureFirstUniform && id < kFEFigureFirstUniform + kFEFigureUniforms) {
    u32 k = 0;
    for (const char* n : kFEFigureSuitTextures) t.push_back(Uniform(n, id - kFEFigureFirstUniform, k++));
  }
  return t;
}

// Loops are the odd states 1 to 17 and state 20. States 19, 21 and 23 are odd but end.
bool FEFigureStateLoops(u32 state) { return state == 20 || (state % 2 == 1 && state < 19); }

File FEFigureMotionFile() {
  using M = Motion;
  // Idle, the seven poses by standing and their fidgets, the celebration,
  // and the walk up with its four fidgets.
  const std::vector<Motion> motions = {M::Stand, M::Stand, M::Wave,  M::Stand, M::Wave,  M::Clap,   M::Point,
                                       M::Wave,  M::Clap,  M::ArmsUp, M::Wave, M::Point, M::Carry,  M::Kneel,
                                       M::Point, M::Carry, M::Reach, M::Wave,  M::ArmsUp, M::Walk,  M::Stand,
                                       M::Wave,  M::Point, M::Clap,  M::ArmsUp};
  File f = MotionFile(u16(kFEFigureMotions), motions, true, false);
  f.ModelNum = kFEFigureObjectType;
  for (u32 i = 0; i < f.States.size(); ++i) {
    f.States[i].Id = u16(i);
    // A clip that ends reports its end; the figure then moves on.
    if (!FEFigureStateLoops(i) && !f.Anims[i].Words.empty()) f.Anims[i].Words.back() = 0x8000;
  }
  return f;
}

bool AddFEFigureCharDat(std::vector<std::vector<u8>>* entries, std::string* error) {
  std::vector<std::vector<u8>>& e = *entries;
  // The model has the highest of the three numbers, so this one resize makes room for the skeleton
  // and motions as well. It never shrinks the table.
  if (e.size() <= kFEFigureModel) e.resize(kFEFigureModel + 1);
  e[kFEFigureSkeleton] = BuildSkeleton(kFEFigureSkeleton, HumanoidSkeleton());
  e[kFEFigureMotions] = Build(FEFigureMotionFile());
  tmodel::Model m;
  // The figure must be built into m before m is serialised. If either step fails, the skeleton and
  // motions have already been stored in the table.
  return tmodel::BuildFigure(FEFigure(), &m, error) && tmodel::Build(m, &e[kFEFigureModel], error);
}

bool AddFEFigureCharTex(std::vector<std::vector<u8>>* entries, std::string* error) {
  std::vector<std::vector<u8>>& e = *entries;
  // One past the last uniform, 47, so it serves as both the table size and the loop's end.
  const u32 last = kFEFigureFirstUniform + kFEFigureUniforms;
  if (e.size() < last) e.resize(last);
  for (u32 id = kFEFigureFirstFace; id < last; ++id) {
    const std::vector<texfile::Texture> t = FEFigureTextures(id);
    // Numbers 25 to 34 lie between the faces and the overlay and yield no textures, so whatever
    // those entries hold is kept. A failure stops the loop, with the earlier entries already
    // replaced.
    if (!t.empty() && !Entry(t, &e[id], error)) return false;
  }
  return true;
}

}  // namespace animfile
