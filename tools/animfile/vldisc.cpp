// The victory lane's figures, props, signs, locators and scene sequences of
// the sample disc. Simple shapes on the pit crew's rig; the scenes are short
// (a few seconds a segment), each led by the shown driver, whose last frame
// ends the segment.
#include "animfile/vldisc.h"

#include <cmath>
#include <cstring>

#include "animfile/figures.h"
#include "animfile/humanoid.h"
#include "texfile/texfile.h"
#include "tmodel/figure.h"
#include "tmodel/tmodel.h"

namespace animfile {
namespace {
using tmodel::Block;
using tmodel::Piece;
using tmodel::Vec3;

constexpr u32 Tag(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}
constexpr f32 kCm = 1.0f / 0.0328084f;  // centimetres a foot

tmodel::Material Mat(const char* name, const char* texture = nullptr) {
  tmodel::Material m;
  m.Name = name;
  m.Shader = "ComOnePassSL";
  if (texture) m.Textures.push_back(texture);
  return m;
}

Piece Tube(Vec3 a, Vec3 b, f32 r, const char* mat, u32 sides = 12) {
  Piece p;
  p.Shape = Piece::kTube;
  p.Rings = {{"prop", a, r}, {"prop", b, r}};
  p.Material = mat;
  p.Sides = sides;
  return p;
}
Piece Colour(Piece p, u8 r, u8 g, u8 b) {
  p.Colour = {r, g, b, 255};
  return p;
}

// A one-joint prop whose bones are in centimetres (the props' loader scales
// by 0.0328); node 0 the prop, node 1 its shadow.
tmodel::Figure Prop(const char* info, std::vector<tmodel::Material> mats, std::vector<Piece> pieces,
                    bool shadow = true) {
  tmodel::Figure f;
  f.Info = info;
  f.Rig = PropRig(1);
  f.BoneUnit = kCm;
  mats.push_back(Mat("shadowM"));
  f.Materials = mats;
  f.Nodes.push_back({"prop", {{"prop", pieces}}});
  f.Nodes.push_back({"node1", {{"base", {}}}});
  if (shadow) f.Nodes.push_back({"shadow", {{"shadow", tmodel::LowPoly(pieces, "shadowM")}}});
  return f;
}

tmodel::Figure Hat() {
  return Prop("hat", {Mat("helmetM", "HELMET"), Mat("visorM", "HELMET")},
              {Colour(tmodel::Ball("prop", {0, 0.25f, 0}, {0.32f, 0.22f, 0.34f}, "helmetM"), 200, 30, 30),
               Colour(Block("prop", {0, 0.08f, 0.35f}, {0.3f, 0.02f, 0.2f}, "visorM"), 40, 40, 40)});
}
tmodel::Figure Tire() {
  Piece t = Tube({-0.45f, 1.15f, 0}, {0.45f, 1.15f, 0}, 1.15f, "tireM", 16);
  return Prop("tire", {Mat("tireM", "TIRE")}, {Colour(t, 40, 40, 40)}, false);
}
tmodel::Figure Pedestal() {
  return Prop("pedestal", {Mat("pedestalM", "PEDESTAL")},
              {Block("prop", {0, 1.5f, 0}, {0.9f, 1.5f, 0.9f}, "pedestalM"),
               Block("prop", {0, 3.05f, 0}, {1.0f, 0.05f, 1.0f}, "pedestalM")});
}
// A cup on a stem and a base; champions' cups stand taller.
tmodel::Figure Trophy(f32 height) {
  return Prop("trophy", {Mat("TrophyM", "GENERICTEX"), Mat("TransM", "GENERICTEX")},
              {Colour(Block("prop", {0, 3.15f, 0}, {0.35f, 0.15f, 0.35f}, "TrophyM"), 60, 40, 20),
               Colour(Tube({0, 3.3f, 0}, {0, 3.3f + height * 0.5f, 0}, 0.08f, "TrophyM"), 230, 190, 60),
               Colour(Tube({0, 3.3f + height * 0.5f, 0}, {0, 3.3f + height, 0}, 0.35f, "TransM"), 240, 200, 70)});
}
// The winner's stage: a platform, a back wall with two signs, the series
// board and a light truss; it stands at the scene's origin.
tmodel::Figure Stage() {
  std::vector<tmodel::Material> m = {Mat("stageM", "STAGEM"),       Mat("wall_01_M", "WALL_01_M"),
                                     Mat("sign_01_M", "SIGN_01_M"), Mat("sign_02_M", "SIGN_02_M"),
                                     Mat("board_colorM", "BOARD_COLORM"), Mat("lightsM", "LIGHTSM"),
                                     Mat("race_logo_M", "RACE_LOGO_M"), Mat("groundM", "GROUNDM")};
  return Prop("stage", m,
              {Block("prop", {0, 0.75f, 0}, {14.0f, 0.75f, 9.0f}, "stageM"),
               Block("prop", {0, 0.01f, 0}, {30.0f, 0.01f, 30.0f}, "groundM"),
               Block("prop", {0, 8.0f, -9.2f}, {14.0f, 6.5f, 0.2f}, "wall_01_M"),
               Block("prop", {-7.5f, 9.0f, -8.9f}, {4.5f, 2.5f, 0.05f}, "sign_01_M"),
               Block("prop", {7.5f, 9.0f, -8.9f}, {4.5f, 2.5f, 0.05f}, "sign_02_M"),
               Block("prop", {0, 12.5f, -8.9f}, {3.0f, 1.2f, 0.05f}, "race_logo_M"),
               Block("prop", {0, 4.2f, -8.9f}, {12.0f, 1.0f, 0.05f}, "board_colorM"),
               Block("prop", {0, 15.0f, -3.0f}, {14.5f, 0.3f, 0.3f}, "lightsM")},
              false);
}

texfile::Texture Solid(const char* name, u32 a, u32 b) {
  texfile::Texture t;
  t.Name = name;
  t.Format = 6;
  t.Pixels.Width = t.Pixels.Height = 16;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const u32 c = ((x / 4 + y / 4) & 1) ? b : a;
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
    }
  return t;
}

// A head library: a face and hair, told apart by skin and hair colour. The
// drivers' heads name theirs "DRIVERFACE" and "DRIVERHAIR", the crew's
// "FACE" and "HAIR".
std::vector<texfile::Texture> HeadTextures(u32 k, bool driver) {
  static const u32 kSkin[6] = {0xF0C8A8FF, 0xD8A888FF, 0xC08860FF, 0x9C6840FF, 0x74482CFF, 0xE8B898FF};
  static const u32 kHair[5] = {0x302018FF, 0x6A4020FF, 0xC8A050FF, 0x202020FF, 0x909090FF};
  const u32 skin = kSkin[k % 6], hair = kHair[(k / 2) % 5];
  return {Solid(driver ? "DRIVERFACE" : "FACE", skin, skin - 0x10101000u),
          Solid(driver ? "DRIVERHAIR" : "HAIR", hair, hair + 0x08080800u)};
}

bool Model(const tmodel::Figure& fig, std::vector<u8>* out, std::string* error) {
  tmodel::Model m;
  return tmodel::BuildFigure(fig, &m, error) && tmodel::Build(m, out, error);
}
bool Textures(const std::vector<texfile::Texture>& t, std::vector<u8>* out, std::string* error) {
  return texfile::BuildMaterialFile(t, {}, out, error);
}

void PutBE(std::vector<u8>& b, u32 w) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(u8(w >> s));
}
void PutBEF(std::vector<u8>& b, f32 f) {
  u32 w;
  std::memcpy(&w, &f, 4);
  PutBE(b, w);
}
// Four lamps on the truss over the stage (centimetres, radians), pointing
// down at the platform.
std::vector<u8> StageLocators() {
  std::vector<u8> b;
  const f32 xs[4] = {-10.0f, -3.5f, 3.5f, 10.0f};
  PutBE(b, 4);
  for (f32 x : xs) {
    const f32 v[7] = {x * kCm, 15.0f * kCm, -3.0f * kCm, 1.2f, 0.0f, x > 0 ? -0.2f : 0.2f, 0.0f};
    for (f32 f : v) PutBEF(b, f);
  }
  return b;
}

ScriptCamera Cam(Vec3 pos, Vec3 target, Vec3 move = {0, 0, 0}) {
  ScriptCamera c;
  const auto cm = [](Vec3 v) { return ScriptKey{0, {v[0] * kCm, v[1] * kCm, v[2] * kCm}}; };
  ScriptKey a = cm(pos), b = cm({pos[0] + move[0], pos[1] + move[1], pos[2] + move[2]});
  b.Time = 240;
  c.Position = {a, b};
  c.Target = {cm(target)};
  return c;
}

ScriptActor Actor(const char (&tag)[5], std::vector<Motion> timeline, f32 x, f32 z, f32 rot = 0) {
  ScriptActor a;
  a.Tag = Tag(tag);
  a.Timeline = std::move(timeline);
  a.Pos[0] = x, a.Pos[2] = z;
  a.Rot = rot;
  return a;
}
// A prop: object type 2, its own one-joint poses (root in feet at (x, y, z)),
// held for `frames`; `rise` feet lifted over the first `riseFrames`.
ScriptActor Static(const char (&tag)[5], u32 frames, f32 x = 0, f32 y = 0, f32 z = 0, f32 rise = 0,
                   u32 riseFrames = 0) {
  ScriptActor a;
  a.Tag = Tag(tag);
  a.Static = true;
  a.ObjectType = 2;
  const u32 steps = rise != 0.0f && riseFrames > 0 ? riseFrames : 0;
  for (u32 k = 0; k <= steps; ++k) {
    Pose p;
    const f32 lift = steps ? rise * f32(k) / f32(steps) : 0.0f;
    p.Root[0] = x / kRootUnit, p.Root[1] = (y + lift) / kRootUnit, p.Root[2] = z / kRootUnit;
    p.Angles.assign(3, 0);
    a.Poses.push_back(p);
  }
  for (u32 k = 0; k < frames; ++k) a.Order.push_back(u16(k < steps ? k : steps));
  return a;
}
}  // namespace

u32 VLSceneSequence(u32 scene) {
  static const u32 kIds[24] = {685, 687, 689, 691, 693, 695, 697, 699, 701, 703, 705, 707,
                               709, 711, 713, 727, 729, 731, 715, 717, 719, 721, 723, 725};
  return kIds[scene % 24];
}
u32 VLSceneBuffer(u32 scene) {
  if (scene <= 1) return 51200;
  if (scene <= 14) return 133120;
  if (scene <= 17) return 307200;
  return 83968;
}

Script VLSceneScript(u32 scene) {
  using M = Motion;
  Script s;
  s.Index = 0;
  const bool stage = scene <= 1 || scene == 3 || (scene >= 15 && scene <= 17);
  const bool confront = scene >= 18;
  const bool win = scene <= 1 || (scene >= 15 && scene <= 17);
  // The shown driver leads; the scene ends with his timeline.
  std::vector<M> driver;
  if (win)
    driver = scene % 2 ? std::vector<M>{M::ArmsUp, M::Wave, M::ArmsUp} : std::vector<M>{M::Wave, M::ArmsUp, M::Clap};
  else if (confront)
    driver = {M::Walk, M::Point, M::Point, M::Stand};
  else if (scene >= 12)
    driver = {M::Stand, M::Clap, M::Stand};
  else
    driver = scene >= 8 ? std::vector<M>{M::Point, M::Stand, M::Point} : std::vector<M>{M::Stand, M::Wave, M::Stand};
  ScriptActor d = Actor("CDRV", driver, 0, stage ? 0 : 4);
  // The driver puts his hat on (variant 1) early; his last frame ends the
  // segment.
  u32 frames = 0;
  for (M m : driver) frames += MotionFrames(m);
  d.Opcodes = {{20, 0xC001, {7, 3, 0}}, {frames - 1, 0xC000, {}}};
  s.Cast.push_back(d);
  s.Cast.push_back(Actor("CCHF", {M::Clap, M::Clap}, -3, stage ? -2 : 6));
  if (win || scene == 3) {
    s.Cast.push_back(Actor("CJAK", {M::ArmsUp, M::Clap}, 3, -3));
    s.Cast.push_back(Actor("CGAS", {M::Clap, M::ArmsUp}, 5, -3));
    s.Cast.push_back(Actor("CCAT", {M::Wave, M::Clap}, -5, -3));
  }
  if (confront) s.Cast.push_back(Actor("CPTF", {M::Walk, M::Point, M::Stand}, 6, 6, 3.14159f));
  if (scene == 2 || scene == 5 || scene == 12) s.Cast.push_back(Actor("COTH", {M::Wave, M::Stand}, 8, 2));
  // The props hold their places for the driver's frames; the trophy is
  // lifted onto its pedestal as the scene opens. The stage's floor is 1.5 ft up.
  const f32 floor = stage ? 1.5f : 0.0f;
  if (stage) s.Cast.push_back(Static("VSTG", frames));
  if (win) {
    s.Cast.push_back(Static("VPED", frames, 4.0f, floor, -2.0f));
    s.Cast.push_back(Static("VTRY", frames, 4.0f, floor, -2.0f, 1.0f, 30));
  }
  s.Cast.push_back(Static("VHAT", frames, -4.0f, floor, -2.0f));
  // The car beside the stage, or behind the driver; scenes with a fixed
  // place put it there instead.
  if (!stage || scene >= 15)
    s.Cast.push_back(stage ? Static("PCAR", frames, -19.5f, 0, 25.5f) : Static("PCAR", frames, -6.0f, 0, -2.0f));
  // Six cameras (a scene uses some): front wide, front close, high, left,
  // right, a slow push in.
  s.Cameras = {Cam({0, 6, 30}, {0, 4, 0}),       Cam({2, 6, 12}, {0, 5, 0}),  Cam({0, 20, 26}, {0, 2, 0}),
               Cam({-18, 7, 14}, {0, 4, 0}),      Cam({18, 7, 14}, {0, 4, 0}), Cam({0, 5, 22}, {0, 5, 0}, {0, 0, -8})};
  return s;
}

VLEntry VLEntryKind(u32 id) {
  for (u32 sc = 0; sc < kVLNumScenes; ++sc) {
    if (id == VLSceneSequence(sc)) return VLEntry::kSequence;
    if (id == VLSceneSequence(sc) + 1) return VLEntry::kMotions;
  }
  for (u32 v : kVLDriverSets) {
    const u32 b = 782 + 5 * v;
    if (id == b) return VLEntry::kSkeleton;
    if (id == b + 1) return VLEntry::kModel;
    if (id == b + 2 || id == b + 3) return VLEntry::kTextures;
  }
  if (id >= kVLFirstGenericHead && id <= kVLLastGenericHead) return VLEntry::kTextures;
  switch (id) {
    case kVLCrewSkeleton: case kVLRaceGirlSkeleton: return VLEntry::kSkeleton;
    case kVLCrewModel: case 318: case 319: case 320: case 351: case 413: case 461: case 463: case 465: case 481:
    case kVLLocatorModel: return VLEntry::kModel;
    case 321: case 352: case 414: case 462: case 464: case 466: case 483: case 485: case 682: case 683: case 684:
      return VLEntry::kTextures;
    default: return VLEntry::kNone;
  }
}

bool VLCharDatEntries(std::vector<std::vector<u8>>* entries, std::string* error) {
  std::vector<std::vector<u8>>& e = *entries;
  if (e.size() <= kVLLastGenericHead) e.resize(kVLLastGenericHead + 1);
  e[kVLCrewSkeleton] = BuildSkeleton(kVLCrewSkeleton, HumanoidSkeleton());
  e[kVLRaceGirlSkeleton] = BuildSkeleton(kVLRaceGirlSkeleton, HumanoidSkeleton());
  if (!Model(CrewFigure(false), &e[kVLCrewModel], error)) return false;
  // Driver sets: the team's crew figure, a face and the team's uniform.
  for (u32 v : kVLDriverSets) {
    const u32 b = 782 + 5 * v;
    e[b] = BuildSkeleton(b, HumanoidSkeleton());
    if (!Model(CrewFigure(v == 39), &e[b + 1], error) || !Textures(HeadTextures(v, true), &e[b + 2], error) ||
        !Textures(CrewTextures(v == 39), &e[b + 3], error))
      return false;
  }
  // The generic drivers' heads (1032 is also driver 246's own).
  for (u32 id = kVLFirstGenericHead; id <= kVLLastGenericHead; ++id)
    if (!Textures(HeadTextures(id, true), &e[id], error)) return false;
  // Props: hat, tire, pedestal and its texture, the generic trophy and the
  // champions' trophies, the stage and its textures.
  if (!Model(Hat(), &e[318], error) || !Model(Tire(), &e[319], error) || !Model(Pedestal(), &e[320], error) ||
      !Textures({Solid("PEDESTAL", 0x202028FF, 0x303038FF)}, &e[321], error) ||
      !Model(Trophy(1.6f), &e[351], error) || !Textures({Solid("GENERICTEX", 0xE0C050FF, 0xC0A040FF)}, &e[352], error))
    return false;
  const u32 champ[4][2] = {{413, 414}, {463, 464}, {461, 462}, {465, 466}};
  const u32 metal[4] = {0xE0C050FF, 0xD0D0D8FF, 0xC08040FF, 0xE8E8F0FF};
  for (u32 k = 0; k < 4; ++k)
    if (!Model(Trophy(2.4f), &e[champ[k][0]], error) ||
        !Textures({Solid("GENERICTEX", metal[k], metal[k] - 0x20202000u)}, &e[champ[k][1]], error))
      return false;
  if (!Model(Stage(), &e[481], error)) return false;
  // The sign the series' own replaces is the stage's eighth texture (index 7).
  std::vector<texfile::Texture> stageTex = {
      Solid("BOARD_COLORM", 0xE0B020FF, 0x202020FF), Solid("RACE_LOGO_M", 0xF0F0F0FF, 0x20A040FF),
      Solid("STAGEM", 0x383840FF, 0x404048FF),       Solid("WALL_01_M", 0x102040FF, 0x102848FF),
      Solid("SIGN_02_M", 0x2040C0FF, 0xE0E0E0FF),    Solid("GROUNDM", 0x505050FF, 0x585858FF),
      Solid("LIGHTSM", 0xF0F0E0FF, 0x808080FF),      Solid("SIGN_01_M", 0xC02020FF, 0xE0E0E0FF)};
  if (!Textures(stageTex, &e[483], error)) return false;
  // The track's stage texture: its own logo and ground go over the stage's;
  // its board is larger than the stage's, so the stage keeps its own.
  stageTex[1] = Solid("RACE_LOGO_M", 0xF0F0F0FF, 0xC03020FF);
  stageTex[5] = Solid("GROUNDM", 0x6A5A48FF, 0x625242FF);
  stageTex[0].Pixels.Width = stageTex[0].Pixels.Height = 32;
  stageTex[0].Pixels.Rgba.resize(32 * 32 * 4, 0x80);
  if (!Textures(stageTex, &e[485], error)) return false;
  // Series signs 682-684 (series 1-3): the first texture takes the stage's slot.
  const u32 sign[3] = {0x20A040FF, 0xA02080FF, 0x2080C0FF};
  for (u32 k = 0; k < 3; ++k)
    if (!Textures({Solid("SIGN_01_M", sign[k], 0xF0F0F0FF)}, &e[682 + k], error)) return false;
  // The stage lights' locators: a model holding only its "Loca" chunk's lamps.
  {
    tmodel::Model m;
    if (!tmodel::BuildFigure(Prop("locators", {Mat("lampM")}, {Block("prop", {0, 15, -3}, {0.1f, 0.1f, 0.1f}, "lampM")},
                                  false),
                             &m, error))
      return false;
    m.Locators = StageLocators();
    if (!tmodel::Build(m, &e[kVLLocatorModel], error)) return false;
  }
  // The scenes.
  for (u32 sc = 0; sc < kVLNumScenes; ++sc) {
    const CompiledSequence c = CompileSequence(VLSceneScript(sc), 0);
    const u32 id = VLSceneSequence(sc);
    e[id] = c.Sequencer;
    e[id + 1] = c.Motions;
  }
  return true;
}

bool VLCharTexEntries(std::vector<std::vector<u8>>* entries, std::string* error) {
  std::vector<std::vector<u8>>& e = *entries;
  if (e.size() <= kVLLastCrewHead) e.resize(kVLLastCrewHead + 1);
  // Shifted by one so that no crew head shares the shown driver's set-0 face.
  for (u32 id = kVLFirstCrewHead; id <= kVLLastCrewHead; ++id)
    if (!Textures(HeadTextures(id + 1, false), &e[id], error)) return false;
  return true;
}

}  // namespace animfile
