// The victory lane's figures, props, signs, locators and scene sequences of
// the sample disc. Simple shapes on the pit crew's rig; the scenes are short
// (a few seconds a segment), each led by the shown driver, whose last frame
// ends the segment.
#include "animfile/vldisc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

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
// A face on the head's ball: the ball's texture runs once round the head
// from the front (u 0 and 1 meet at the nose) and from the crown (v 0) to
// the chin (v 1), so the eyes, brows and mouth are painted at both side
// edges of the texture, a little above and below its middle row.
texfile::Texture Face(const char* name, u32 skin, u32 hair, u32 eyes) {
  constexpr u32 kSide = 32;
  texfile::Texture t;
  t.Name = name;
  t.Format = 6;
  t.Pixels.Width = t.Pixels.Height = kSide;
  auto shade = [](u32 c, f32 f) {
    auto ch = [&](u32 sh) { return u32(std::min(255.0f, f32((c >> sh) & 255) * f)) << sh; };
    return ch(24) | ch(16) | ch(8) | (c & 255);
  };
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      // Distance round the head from the nose, in pixels.
      const u32 d = std::min(x, kSide - 1 - x);
      u32 c = skin;
      if (y < 9 || (d >= 9 && y < 13)) c = hair;                       // hair over the crown and the back
      else if ((y == 13 || y == 14) && (d == 2 || d == 3)) c = y == 13 ? hair : eyes;  // brows, eyes
      else if (y == 14 && d == 4) c = 0xF0F0F0FF;                      // the eyes' whites
      else if (y == 16 && d == 0) c = shade(skin, 0.8f);              // the nose's shadow
      else if (y == 19 && d <= 2) c = d == 2 ? shade(skin, 0.75f) : 0x8A3A34FF;  // the mouth
      else if (d >= 6) c = shade(skin, 0.92f);                          // the sides of the face
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
    }
  return t;
}

std::vector<texfile::Texture> HeadTextures(u32 k, bool driver) {
  static const u32 kSkin[6] = {0xF0C8A8FF, 0xD8A888FF, 0xC08860FF, 0x9C6840FF, 0x74482CFF, 0xE8B898FF};
  static const u32 kHair[5] = {0x302018FF, 0x6A4020FF, 0xC8A050FF, 0x202020FF, 0x909090FF};
  static const u32 kEyes[3] = {0x3A5A8AFF, 0x4A3020FF, 0x3A6A3AFF};
  const u32 skin = kSkin[k % 6], hair = kHair[(k / 2) % 5];
  return {Face(driver ? "DRIVERFACE" : "FACE", skin, hair, kEyes[k % 3]),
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

// A figure playing its motions in turn, over and over for `frames` frames
// (each motion's frames are stored once; the order repeats them).
ScriptActor Actor(u32 tag, std::vector<Motion> motions, const VLFigure& at, u32 frames) {
  ScriptActor a;
  a.Tag = tag;
  a.Timeline = std::move(motions);
  a.Pos[0] = at.Pos[0], a.Pos[1] = at.Pos[1], a.Pos[2] = at.Pos[2];
  a.Rot = at.Rot;
  u32 stored = 0;
  for (Motion m : a.Timeline) stored += MotionFrames(m);
  for (u32 k = 0; k < frames; ++k) a.Order.push_back(u16(k % stored));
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

namespace {
// The scenes' kinds.
bool StageScene(u32 scene) { return scene <= 1 || scene == 3 || (scene >= 15 && scene <= 17); }
bool WinScene(u32 scene) { return scene <= 1 || (scene >= 15 && scene <= 17); }
bool ConfrontScene(u32 scene) { return scene >= 18; }

// The key player's motions (stored once each) and the segment's length.
std::vector<Motion> DriverMotions(u32 scene) {
  using M = Motion;
  if (WinScene(scene)) return scene % 2 ? std::vector<M>{M::ArmsUp, M::Wave, M::Clap} : std::vector<M>{M::Wave, M::ArmsUp, M::Clap};
  if (ConfrontScene(scene)) return {M::Walk, M::Point, M::Stand};
  if (scene >= 12) return {M::Stand, M::Clap};
  return scene >= 8 ? std::vector<M>{M::Point, M::Stand} : std::vector<M>{M::Stand, M::Wave};
}

// A camera from `from` to `to` (feet, the scene's frame) over the segment,
// looking at `look`; curves in centimetres, keys in ticks.
ScriptCamera Cam(const Vec3& from, const Vec3& to, const Vec3& look) {
  ScriptCamera c;
  const auto cm = [](const Vec3& v, f32 t) { return ScriptKey{t, {v[0] * kCm, v[1] * kCm, v[2] * kCm}}; };
  c.Position = {cm(from, 0), cm(to, f32(kVLSceneFrames) * 2.0f)};
  c.Target = {cm(look, 0)};
  return c;
}
}  // namespace

bool VLCameraSees(const f32 pos[3], const f32 target[3], const f32 p[3], f32 margin) {
  f32 d[3] = {target[0] - pos[0], target[1] - pos[1], target[2] - pos[2]};
  const f32 dn = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  if (!(dn > 0.0f)) return false;
  for (f32& x : d) x /= dn;
  // Right = d x up (up the scene's +Y), then the camera's own up.
  f32 r[3] = {-d[2], 0.0f, d[0]};
  const f32 rn = std::sqrt(r[0] * r[0] + r[2] * r[2]);
  if (!(rn > 1e-4f)) return false;
  r[0] /= rn, r[2] /= rn;
  const f32 u[3] = {r[1] * d[2] - r[2] * d[1], r[2] * d[0] - r[0] * d[2], r[0] * d[1] - r[1] * d[0]};
  const f32 v[3] = {p[0] - pos[0], p[1] - pos[1], p[2] - pos[2]};
  const f32 z = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
  if (!(z > 1.0f)) return false;
  const f32 x = (v[0] * r[0] + v[1] * r[1] + v[2] * r[2]) / z, y = (v[0] * u[0] + v[1] * u[1] + v[2] * u[2]) / z;
  return std::fabs(x) <= kVLTanHalfWide * margin && std::fabs(y) <= kVLTanHalfHigh * margin;
}

VLSceneLayout VLSceneLayoutOf(u32 scene) {
  VLSceneLayout l;
  l.Stage = StageScene(scene);
  l.Floor = l.Stage ? 1.5f : 0.0f;
  const bool win = WinScene(scene), confront = ConfrontScene(scene);
  // The car: beside the stage in the champions' scenes, else near the
  // figures, or where the scene fixes it.
  l.Car = !l.Stage || scene >= 15;
  if (l.Car) {
    static const f32 kFixed[24][2] = {{0, 0},     {0, 0},     {0, 0},      {0, 0},      {0, 0},          {0, 0},
                                      {0, 0},     {0, 0},     {-10, -26},  {0, 0},      {0, 0},          {0, 0},
                                      {0, 0},     {0, 0},     {0, 0},      {-20, 18},   {-19.5f, 25.5f}, {-20, 18},
                                      {-7.5f, -23}, {-2.12f, -2}, {-22.5f, -23.134f}, {-2.12f, -0.074f}, {-18, -21}, {-35, -21}};
    const bool fixed = kFixed[scene][0] != 0.0f || kFixed[scene][1] != 0.0f;
    l.CarPos[0] = fixed ? kFixed[scene][0] : -6.0f;
    l.CarPos[2] = fixed ? kFixed[scene][1] : -2.0f;
  }
  // The figures stand clear of a car near the scene's middle.
  const f32 z0 = l.Stage ? 0.0f : std::max(4.0f, l.Car ? l.CarPos[2] + kVLCarReach + 1.5f : 4.0f);
  auto add = [&](const char (&tag)[5], f32 x, f32 z, f32 rot = 0) {
    VLFigure f;
    f.Tag = Tag(tag);
    f.Pos[0] = x, f.Pos[1] = l.Floor, f.Pos[2] = z;
    f.Rot = rot;
    l.Figures.push_back(f);
  };
  add("CDRV", 0, z0);
  add("CCHF", -3, l.Stage ? -2.5f : z0 + 2.5f);
  if (win || scene == 3) {
    add("CJAK", 3, l.Stage ? -4.5f : z0 - 3);
    add("CGAS", 5.5f, l.Stage ? -4.5f : z0 - 3);
    add("CCAT", -5.5f, l.Stage ? -4.5f : z0 - 3);
  }
  if (confront) add("CPTF", 6, z0 + 2, 3.14159f);
  if (scene == 2 || scene == 5 || scene == 12) add("COTH", 8, z0 - 2);
  return l;
}

std::vector<std::array<f32, 3>> VLScenePoints(const VLSceneLayout& l) {
  std::vector<std::array<f32, 3>> p;
  for (const VLFigure& f : l.Figures)
    for (f32 dx : {-1.0f, 1.0f}) {
      p.push_back({f.Pos[0] + dx, f.Pos[1], f.Pos[2]});
      p.push_back({f.Pos[0] + dx, f.Pos[1] + kVLFigureHeight, f.Pos[2]});
    }
  if (l.Car)
    for (f32 dx : {-kVLCarReach, kVLCarReach})
      for (f32 dz : {-kVLCarReach, kVLCarReach})
        for (f32 y : {0.0f, kVLCarHeight}) p.push_back({l.CarPos[0] + dx, y, l.CarPos[2] + dz});
  return p;
}

Script VLSceneScript(u32 scene) {
  using M = Motion;
  Script s;
  s.Index = 0;
  const VLSceneLayout l = VLSceneLayoutOf(scene);
  const bool win = WinScene(scene);
  const u32 frames = kVLSceneFrames;
  for (const VLFigure& f : l.Figures) {
    std::vector<M> m;
    if (f.Tag == Tag("CDRV")) m = DriverMotions(scene);
    else if (f.Tag == Tag("CCHF")) m = {win ? M::Clap : M::Stand};
    else if (f.Tag == Tag("CPTF")) m = {M::Point, M::Stand};
    else if (f.Tag == Tag("COTH")) m = {M::Wave, M::Stand};
    else m = {f.Tag == Tag("CGAS") ? M::ArmsUp : M::Clap};
    ScriptActor a = Actor(f.Tag, m, f, frames);
    // The driver puts his hat on (variant 1) early; his last frame ends the
    // segment.
    if (f.Tag == Tag("CDRV")) a.Opcodes = {{20, 0xC001, {7, 3, 0}}, {frames - 1, 0xC000, {}}};
    s.Cast.push_back(a);
  }
  // The props hold their places for the driver's frames; the trophy is
  // lifted onto its pedestal as the scene opens. The stage's floor is 1.5 ft up.
  if (l.Stage) s.Cast.push_back(Static("VSTG", frames));
  if (win) {
    s.Cast.push_back(Static("VPED", frames, 2.5f, l.Floor, -1.0f));
    s.Cast.push_back(Static("VTRY", frames, 2.5f, l.Floor, -1.0f, 1.0f, 30));
  }
  s.Cast.push_back(Static("VHAT", frames, -4.5f, l.Floor, l.Stage ? -6.5f : l.Figures[0].Pos[2] - 2.0f));
  if (l.Car) s.Cast.push_back(Static("PCAR", frames, l.CarPos[0], 0, l.CarPos[2]));
  // Six cameras, each framing every figure and the car from its own side:
  // front, front left, front right, high, low right and a slow push in; each
  // as near as keeps them all in the picture.
  const std::vector<std::array<f32, 3>> pts = VLScenePoints(l);
  f32 lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const auto& q : pts)
    for (u32 k = 0; k < 3; ++k) lo[k] = std::min(lo[k], q[k]), hi[k] = std::max(hi[k], q[k]);
  const f32 c[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  const f32 dirs[6][3] = {{0, 0.25f, 1}, {-0.6f, 0.3f, 0.75f}, {0.6f, 0.3f, 0.75f}, {0, 0.85f, 0.55f}, {0.75f, 0.12f, 0.65f}, {0, 0.2f, 1}};
  for (u32 k = 0; k < 6; ++k) {
    const f32 n = std::sqrt(dirs[k][0] * dirs[k][0] + dirs[k][1] * dirs[k][1] + dirs[k][2] * dirs[k][2]);
    auto at = [&](f32 d) { return Vec3{c[0] + dirs[k][0] / n * d, c[1] + dirs[k][1] / n * d, c[2] + dirs[k][2] / n * d}; };
    f32 d = 8.0f;
    for (bool all = false; !all && d < 400.0f; d += 0.5f) {
      const Vec3 from = at(d);
      all = true;
      for (const auto& q : pts) all = all && VLCameraSees(from.data(), c, q.data(), kVLFrameMargin);
    }
    s.Cameras.push_back(Cam(at(k == 5 ? d * 1.25f : d), at(d), {c[0], c[1], c[2]}));
  }
  return s;
}

namespace {
// The race trophies' victory-lane models (323 + 2m for the trophy table's
// model numbers m; the texture follows each), less the generic one (351).
std::vector<u32> RaceTrophyModels() {
  std::set<u32> ids;
  for (s32 m : SampleColumn("KLMT", "MURT"))
    if (m >= 0 && 2 * m <= 143 && 323 + 2 * u32(m) != 351) ids.insert(323 + 2 * u32(m));
  return {ids.begin(), ids.end()};
}
bool IsRaceTrophy(u32 id, u32 add) {
  for (u32 m : RaceTrophyModels())
    if (id == m + add) return true;
  return false;
}
}  // namespace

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
  if (IsRaceTrophy(id, 0)) return VLEntry::kModel;
  if (IsRaceTrophy(id, 1)) return VLEntry::kTextures;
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
    // A sample team's set wears the team's colours already; the generic
    // sets' uniforms (785, 975, 980-1025) are greys the loader tints.
    TeamColours colours;
    const bool team = v >= 1 && v <= 4;
    if (team && !SampleTeamColours(v, &colours)) {
      if (error) *error = "victory-lane driver set " + std::to_string(v) + " has no team colours in the game database";
      return false;
    }
    if (!Model(CrewFigure(v == 39), &e[b + 1], error) || !Textures(HeadTextures(v, true), &e[b + 2], error) ||
        !Textures(CrewTextures(v == 39, team ? v : 0, team ? &colours : nullptr), &e[b + 3], error))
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
  // The race trophies, each its own height and metal.
  for (u32 m : RaceTrophyModels()) {
    const u32 k = (m - 323) / 2;
    const u32 tone = metal[k % 4];
    if (!e[m].empty() || !e[m + 1].empty()) {
      if (error) *error = "race trophy " + std::to_string(m) + " would replace an entry";
      return false;
    }
    if (!Model(Trophy(1.3f + 0.1f * f32(k % 6)), &e[m], error) ||
        !Textures({Solid("GENERICTEX", tone, tone - 0x18181800u)}, &e[m + 1], error))
      return false;
  }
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

std::vector<std::pair<u32, std::string>> VLNamedEntries() {
  std::vector<std::pair<u32, std::string>> n;
  auto add = [&](u32 id, const std::string& what) { n.push_back({id, what}); };
  add(kVLCrewSkeleton, "the crew's skeleton");
  add(kVLRaceGirlSkeleton, "the second character skeleton");
  add(kVLCrewModel, "the crew's model");
  add(kPropSkeletons[1], "the props' skeleton");
  std::set<u32> sets(std::begin(kVLDriverSets), std::end(kVLDriverSets));
  for (s32 v : SampleColumn("STLV", "TESV"))
    if (v >= 0 && v < 50) sets.insert(u32(v));
  for (u32 v : sets)
    for (u32 k = 0; k < 4; ++k) {
      static const char* const kWhat[4] = {"skeleton", "model", "head", "uniform"};
      add(782 + 5 * v + k, "driver set " + std::to_string(v) + "'s " + kWhat[k]);
    }
  for (u32 id = kVLFirstGenericHead; id <= kVLLastGenericHead; ++id) add(id, "a generic driver's head");
  add(747, "the created driver's skeleton");
  add(758, "the created driver's model");
  add(318, "the hat"), add(319, "the tire"), add(320, "the pedestal"), add(321, "the pedestal's texture");
  add(351, "the generic trophy"), add(352, "the generic trophy's texture");
  for (u32 m : {413u, 461u, 463u, 465u}) add(m, "a champion's trophy"), add(m + 1, "a champion's trophy's texture");
  for (u32 m : RaceTrophyModels()) add(m, "a race trophy"), add(m + 1, "a race trophy's texture");
  add(481, "the stage"), add(483, "the stage's textures");
  std::set<u32> tracks = {0};  // a track without a row takes 485
  for (s32 v : SampleColumn("XTLV", "XETV"))
    if (v >= 0) tracks.insert(u32(v));
  for (u32 v : tracks) add(485 + v, "a track's stage textures");
  add(482, "the garage"), add(484, "the garage's textures");
  for (u32 k = 0; k < 3; ++k) add(682 + k, "a series sign");
  add(kVLLocatorModel, "the stage lights' locators");
  for (u32 sc = 0; sc < kVLNumScenes; ++sc) {
    add(VLSceneSequence(sc), "scene " + std::to_string(sc) + "'s sequence");
    add(VLSceneSequence(sc) + 1, "scene " + std::to_string(sc) + "'s motions");
  }
  return n;
}

bool VLCheckNamedEntries(const std::vector<std::vector<u8>>& entries, std::string* error) {
  for (const auto& [id, what] : VLNamedEntries())
    if (id >= entries.size() || entries[id].empty()) {
      if (error) *error = "the victory lane names chardat.dat entry " + std::to_string(id) + " (" + what + "), which the disc lacks";
      return false;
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
