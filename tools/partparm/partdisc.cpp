// effect.dat of the sample disc: the 25 race particle parameter files (at
// their types' resource indexes 0-8 and 10-25), the seven particle textures
// (26, 27, 29-33), the nine optics glow textures (34-42), the environment
// maps (54, 55) and the block arrow (56). Other indexes stay empty for the
// effects that own them.
#include "partparm/partparm.h"

#include <cmath>
#include <cstring>
#include "resfile/resfile.h"
#include "texfile/texfile.h"

namespace partparm {
namespace {
// ---- [SECTION] particle textures ----------------------------------------------------------------
// Seven animated sheets of 4 x 4 frames of 16 x 16 texels (RGBA8): light and
// dark smoke puffs, dust, flames, sparks, body debris chips and tyre chips.
// The names are the ones the parameter files' texName fields give.
enum TexKind : u32 { TEX_SMOKE, TEX_DARK_SMOKE, TEX_DUST, TEX_FLAME, TEX_SPARK, TEX_DEBRIS, TEX_RUBBER };
constexpr const char* kTexNames[7] = {"Smoke", "DkSmoke", "Dust", "Flame", "Spark", "Debris", "Rubber"};
constexpr u32 kTexIndex[7] = {26, 27, 29, 30, 31, 32, 33};
constexpr u32 kFrameSize = 16, kFrameGrid = 4, kSheet = kFrameSize * kFrameGrid;

// A repeatable value 0..1 of a texel and frame.
f32 Noise(u32 x, u32 y, u32 f, u32 kind) {
  u32 h = x * 374761393u + y * 668265263u + f * 2246822519u + kind * 3266489917u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return f32((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// One texel of a frame: u, v from -1 to 1 across the frame.
void Paint(TexKind kind, u32 frame, u32 x, u32 y, u8* px) {
  const f32 u = (f32(x) + 0.5f) / f32(kFrameSize) * 2.0f - 1.0f, v = (f32(y) + 0.5f) / f32(kFrameSize) * 2.0f - 1.0f;
  const f32 t = f32(frame) / 16.0f;
  const f32 n = Noise(x, y, frame, kind);
  f32 r = 0, g = 0, b = 0, a = 0;
  switch (kind) {
    case TEX_SMOKE:
    case TEX_DARK_SMOKE:
    case TEX_DUST: {
      // A lumpy puff that turns as the frames run.
      const f32 ang = std::atan2(v, u) + t * 6.2831853f;
      const f32 edge = 0.75f + 0.15f * std::sin(ang * 3.0f) + 0.08f * n;
      const f32 d = std::sqrt(u * u + v * v) / edge;
      a = d < 1.0f ? (1.0f - d * d) * (0.75f + 0.25f * n) : 0.0f;
      const f32 shade = 0.8f + 0.2f * (1.0f - d) - 0.1f * n;
      if (kind == TEX_SMOKE) r = g = b = 0.85f * shade;
      else if (kind == TEX_DARK_SMOKE) r = g = b = 0.2f * shade;
      else r = 0.62f * shade, g = 0.5f * shade, b = 0.34f * shade, a *= 0.9f;
      break;
    }
    case TEX_FLAME: {
      // A tongue rising from the bottom of the frame, flickering.
      const f32 w = 0.55f * (1.0f - (v + 1.0f) * 0.35f) + 0.08f * std::sin(t * 12.566f + v * 4.0f);
      const f32 d = std::fabs(u + 0.1f * std::sin(t * 18.85f + v * 3.0f)) / (w > 0.05f ? w : 0.05f);
      const f32 heat = d < 1.0f ? (1.0f - d) * (0.6f + 0.4f * (1.0f - v) * 0.5f) : 0.0f;
      r = 1.0f, g = 0.35f + 0.6f * heat, b = 0.1f + 0.4f * heat * heat;
      a = heat > 1.0f ? 1.0f : heat;
      break;
    }
    case TEX_SPARK: {
      // A bright core with a short cross of glints that turns.
      const f32 d = std::sqrt(u * u + v * v);
      const f32 ang = t * 3.1415927f;
      const f32 cu = u * std::cos(ang) + v * std::sin(ang), cv = v * std::cos(ang) - u * std::sin(ang);
      const f32 glint = (std::fabs(cu) < 0.08f || std::fabs(cv) < 0.08f) ? (1.0f - d) : 0.0f;
      const f32 core = d < 0.45f ? 1.0f - d / 0.45f : 0.0f;
      const f32 k = core > glint ? core : glint;
      r = 1.0f, g = 0.9f, b = 0.55f + 0.45f * core;
      a = k < 0.0f ? 0.0f : k;
      break;
    }
    case TEX_DEBRIS:
    case TEX_RUBBER: {
      // Three chips that tumble: squares turned by the frame.
      for (u32 c = 0; c < 3; ++c) {
        const f32 cx = -0.45f + 0.45f * f32(c), cy = c == 1 ? -0.35f : 0.3f;
        const f32 ang = t * 6.2831853f * (c + 1) * 0.5f;
        const f32 du = u - cx, dv = v - cy;
        const f32 ru = du * std::cos(ang) + dv * std::sin(ang), rv = dv * std::cos(ang) - du * std::sin(ang);
        if (std::fabs(ru) < 0.2f && std::fabs(rv) < 0.12f) a = 1.0f;
      }
      const f32 shade = 0.8f + 0.2f * n;
      if (kind == TEX_DEBRIS) r = 0.55f * shade, g = 0.55f * shade, b = 0.6f * shade;
      else r = g = b = 0.08f * shade;
      break;
    }
  }
  auto byte = [](f32 c) { return u8(c <= 0.0f ? 0 : c >= 1.0f ? 255 : u32(c * 255.0f + 0.5f)); };
  px[0] = byte(r), px[1] = byte(g), px[2] = byte(b), px[3] = byte(a);
}

std::vector<u8> Sheet(TexKind kind) {
  texfile::Image img;
  img.Width = img.Height = kSheet;
  img.Rgba.resize(kSheet * kSheet * 4);
  for (u32 f = 0; f < kFrameGrid * kFrameGrid; ++f)
    for (u32 y = 0; y < kFrameSize; ++y)
      for (u32 x = 0; x < kFrameSize; ++x) {
        const u32 sx = (f % kFrameGrid) * kFrameSize + x, sy = (f / kFrameGrid) * kFrameSize + y;
        Paint(kind, f, x, y, &img.Rgba[(sy * kSheet + sx) * 4]);
      }
  return texfile::BuildRaw(kSheet, kSheet, 6, 0, {{texfile::EncodeLevel(img, 6), {}}});
}

// ---- [SECTION] parameter files --------------------------------------------------------------------
// One row per particle type, in type order, with its resource index. The
// tyre smokes (distance emission) read emitterSpeed as particles per foot,
// minSpeed as the stop distance, maxPPS as how many may grow past the size
// limit maxSpeed and minPPS as the largest ageing factor; the fires read
// minSpeed as the base flame length. Sizes are feet, lives ticks.
enum Look : u32 { LOOK_SMOKE, LOOK_SPARK, LOOK_FIRE, LOOK_CHIPS };
struct TypeRow {
  u32 resource;
  const char* name;
  TexKind tex;
  Look look;
  f32 pps, speed, speedRange, sizeBase, sizeRange;
  u32 lifeMin, lifeMax;
  f32 growth, fadeIn, fadeOut;
  u32 limit;  // 0: the library's default per system
  f32 minSpeed, maxSpeed, minPPS, maxPPS;
  Vec3_t rampFrom, rampMid, rampTo;
  f32 alpha;
  PBlendTypeT blend;
};
constexpr Vec3_t kWhite{1, 1, 1}, kGrey{0.7f, 0.7f, 0.7f}, kDark{0.25f, 0.25f, 0.25f}, kBlack{0.1f, 0.1f, 0.1f};
constexpr Vec3_t kTan{0.75f, 0.62f, 0.45f}, kBrown{0.5f, 0.4f, 0.28f}, kGreenish{0.55f, 0.6f, 0.45f};
constexpr Vec3_t kYellow{1.0f, 0.95f, 0.6f}, kOrange{1.0f, 0.55f, 0.15f}, kRed{0.8f, 0.15f, 0.05f};
constexpr TypeRow kTypes[25] = {
    // res name        tex            look        pps   speed range size range life     growth fin  fout lim minSp maxSp minPPS maxPPS ramp                        alpha blend
    {17, "Backfire", TEX_FLAME, LOOK_FIRE, 90, 12, 3, 0.35f, 0.1f, 6, 12, 1.0f, 0.1f, 0.5f, 0, 0, 0, 0, 0, kYellow, kOrange, kRed, 1.0f, PBT_ADDITIVE},
    {15, "ColDebris", TEX_DEBRIS, LOOK_CHIPS, 60, 14, 6, 0.25f, 0.1f, 30, 60, 0.0f, 0.0f, 0.8f, 0, 0, 0, 0, 0, kWhite, kGrey, kDark, 1.0f, PBT_ALPHA},
    {14, "ColPuffDrt", TEX_DUST, LOOK_SMOKE, 40, 4, 2, 1.5f, 0.5f, 40, 80, 1.2f, 0.1f, 0.5f, 0, 0, 0, 0, 0, kTan, kBrown, kBrown, 0.8f, PBT_ALPHA},
    {12, "ColPuff", TEX_SMOKE, LOOK_SMOKE, 40, 4, 2, 1.5f, 0.5f, 40, 80, 1.2f, 0.1f, 0.5f, 0, 0, 0, 0, 0, kWhite, kGrey, kGrey, 0.7f, PBT_ALPHA},
    {24, "CornDust", TEX_DUST, LOOK_SMOKE, 30, 3, 1, 2.0f, 0.6f, 50, 90, 1.0f, 0.15f, 0.5f, 0, 0, 0, 0, 0, kTan, kBrown, kBrown, 0.6f, PBT_ALPHA},
    {1, "EngFire", TEX_FLAME, LOOK_FIRE, 40, 3, 1, 0.9f, 0.3f, 20, 35, 0.8f, 0.1f, 0.55f, 0, 6.0f, 0, 1.0f, 6.0f, kYellow, kOrange, kRed, 1.0f, PBT_ADDITIVE},
    {0, "EngSmoke", TEX_SMOKE, LOOK_SMOKE, 30, 5, 2, 1.2f, 0.4f, 60, 100, 1.5f, 0.1f, 0.45f, 0, 0, 0, 0, 0, kGrey, kGrey, kWhite, 0.7f, PBT_ALPHA},
    {23, "EngSmoke2", TEX_DARK_SMOKE, LOOK_SMOKE, 30, 5, 2, 1.3f, 0.4f, 60, 110, 1.4f, 0.1f, 0.45f, 0, 0, 0, 0, 0, kDark, kDark, kGrey, 0.6f, PBT_BLEND},
    {18, "EngSmokeX", TEX_SMOKE, LOOK_SMOKE, 20, 4, 2, 1.0f, 0.3f, 50, 90, 1.6f, 0.1f, 0.45f, 0, 0, 0, 0, 0, kGrey, kGrey, kWhite, 0.6f, PBT_ALPHA},
    {8, "BotOutSm", TEX_SMOKE, LOOK_SMOKE, 50, 6, 3, 0.8f, 0.3f, 25, 50, 2.0f, 0.05f, 0.4f, 0, 0, 0, 0, 0, kWhite, kGrey, kGrey, 0.6f, PBT_ALPHA},
    {20, "TankFire", TEX_FLAME, LOOK_FIRE, 40, 3, 1, 1.1f, 0.3f, 20, 40, 0.8f, 0.1f, 0.55f, 0, 6.0f, 0, 1.0f, 6.0f, kYellow, kOrange, kRed, 1.0f, PBT_ADDITIVE},
    {19, "TankSmoke", TEX_DARK_SMOKE, LOOK_SMOKE, 25, 6, 2, 1.5f, 0.5f, 70, 120, 1.5f, 0.1f, 0.4f, 0, 0, 0, 0, 0, kDark, kBlack, kDark, 0.7f, PBT_ALPHA},
    {21, "EngFire2", TEX_FLAME, LOOK_FIRE, 40, 3, 1, 0.8f, 0.3f, 20, 35, 0.8f, 0.1f, 0.55f, 0, 6.0f, 0, 1.0f, 6.0f, kYellow, kOrange, kRed, 1.0f, PBT_ADDITIVE},
    {6, "SparkBot", TEX_SPARK, LOOK_SPARK, 120, 25, 8, 0.12f, 0.04f, 10, 20, 0.0f, 0.0f, 0.6f, 0, 0, 0, 0, 0, kWhite, kYellow, kOrange, 1.0f, PBT_ADDITIVE},
    {7, "Spark8", TEX_SPARK, LOOK_SPARK, 100, 20, 6, 0.1f, 0.03f, 10, 18, 0.0f, 0.0f, 0.6f, 0, 0, 0, 0, 0, kWhite, kYellow, kOrange, 1.0f, PBT_ADDITIVE},
    {4, "Spark2", TEX_SPARK, LOOK_SPARK, 100, 20, 6, 0.1f, 0.03f, 10, 18, 0.0f, 0.0f, 0.6f, 0, 0, 0, 0, 0, kWhite, kYellow, kRed, 1.0f, PBT_ADDITIVE},
    {2, "SparkWall", TEX_SPARK, LOOK_SPARK, 150, 30, 10, 0.12f, 0.04f, 8, 16, 0.0f, 0.0f, 0.6f, 0, 0, 0, 0, 0, kWhite, kYellow, kOrange, 1.0f, PBT_ADDITIVE},
    {3, "SparkTrail", TEX_SPARK, LOOK_SPARK, 80, 10, 4, 0.08f, 0.02f, 12, 24, 0.0f, 0.0f, 0.5f, 0, 0, 0, 0, 0, kYellow, kOrange, kRed, 1.0f, PBT_ADDITIVE},
    {5, "SparkRim", TEX_SPARK, LOOK_SPARK, 120, 18, 6, 0.1f, 0.03f, 8, 16, 0.0f, 0.0f, 0.6f, 0, 0, 0, 0, 0, kWhite, kYellow, kOrange, 1.0f, PBT_ADDITIVE},
    {25, "TireGrass", TEX_DUST, LOOK_SMOKE, 0.5f, 1, 0.5f, 1.0f, 0.3f, 60, 100, 1.5f, 0.1f, 0.5f, 0, 0.05f, 3.0f, 3.0f, 20.0f, kGreenish, kBrown, kBrown, 0.6f, PBT_ALPHA},
    {16, "TireDebris", TEX_RUBBER, LOOK_CHIPS, 40, 10, 4, 0.15f, 0.05f, 25, 50, 0.0f, 0.0f, 0.8f, 0, 0, 0, 0, 0, kWhite, kWhite, kGrey, 1.0f, PBT_ALPHA},
    {13, "TireDirt", TEX_DUST, LOOK_SMOKE, 0.5f, 1, 0.5f, 1.2f, 0.3f, 60, 110, 1.5f, 0.1f, 0.5f, 0, 0.05f, 3.5f, 3.0f, 20.0f, kTan, kBrown, kBrown, 0.7f, PBT_ALPHA},
    {10, "TireSmoke", TEX_SMOKE, LOOK_SMOKE, 0.5f, 1, 0.5f, 1.0f, 0.3f, 60, 120, 1.6f, 0.1f, 0.5f, 0, 0.05f, 4.0f, 3.0f, 20.0f, kWhite, kGrey, kGrey, 0.7f, PBT_ALPHA},
    {11, "TirePeel", TEX_SMOKE, LOOK_SMOKE, 0.7f, 1, 0.5f, 0.8f, 0.2f, 40, 80, 1.2f, 0.1f, 0.5f, 0, 0.05f, 2.5f, 3.0f, 15.0f, kWhite, kWhite, kGrey, 0.8f, PBT_ALPHA},
    {22, "FlameTrl", TEX_FLAME, LOOK_FIRE, 60, 4, 2, 0.6f, 0.2f, 10, 20, 0.6f, 0.05f, 0.5f, 0, 0, 0, 0, 0, kYellow, kOrange, kRed, 1.0f, PBT_ADDITIVE},
};

Parms ForType(const TypeRow& t) {
  Parms p = Default();
  p.name = t.name;
  ParticleSysObjT& d = p.def;
  const bool solid = t.look == LOOK_SPARK || t.look == LOOK_CHIPS;
  d.renderType = PRT_BITMAP;
  d.motionType = solid ? PMT_SOLID : PMT_GAS;
  d.blendType = t.blend;
  d.mass = solid ? 1.0f : 0.2f;
  d.bouyancy = t.look == LOOK_FIRE ? 1.2f : solid ? 0.0f : 0.4f;
  d.gravMul = solid ? 1.0f : 0.0f;
  d.particlesPerSec = t.pps;
  d.speed = t.speed;
  d.speedRange = t.speedRange;
  d.sizeBase = t.sizeBase;
  d.sizeRange = t.sizeRange;
  d.lifespanMin = t.lifeMin;
  d.lifespanMax = t.lifeMax;
  d.diffusion = t.growth > 0.0f;
  d.diffusionGrowth = t.growth;
  d.useFade = 1;
  d.fadeIn = t.fadeIn;
  d.fadeOut = t.fadeOut;
  d.useParticleLimit = t.limit != 0;
  d.particleLimit = t.limit;
  d.minSpeed = t.minSpeed;
  d.maxSpeed = t.maxSpeed;
  d.minPPS = t.minPPS;
  d.maxPPS = t.maxPPS;
  d.color = {1.0f, 1.0f, 1.0f, t.alpha};
  d.useColorRamp = 1;
  p.interp = COLOR_INTERP_SMOOTH;
  p.ramp = {{0.0f, t.rampFrom}, {0.5f, t.rampMid}, {1.0f, t.rampTo}};
  d.useRoll = t.look != LOOK_SPARK;
  d.rollBaseSpeed = t.look == LOOK_CHIPS ? 180.0f : 20.0f;
  d.rollSpeedRange = t.look == LOOK_CHIPS ? 120.0f : 15.0f;
  d.rollStartRange = 180.0f;
  if (t.look == LOOK_FIRE) {
    d.randEmitVel = 1;
    d.randEVVec = {0.4f, 0.4f, 0.4f};
  }
  if (solid) {
    const PEmitConeTypeT cone{{0, 0, 0}, t.look == LOOK_SPARK ? 0.6f : 0.9f};
    d.emitterType = PET_CONE;
    std::memcpy(d.emitterData, &cone, sizeof cone);
    d.collisionType = PCOL_GROUNDPLANE;
    d.elasticity = t.look == LOOK_SPARK ? 0.4f : 0.2f;
  } else {
    const PEmitDirectedTypeT dir{{0, 0, 0}, {0, 1, 0}};
    d.emitterType = PET_DIRECTED;
    std::memcpy(d.emitterData, &dir, sizeof dir);
  }
  std::strncpy(d.texName, kTexNames[t.tex], sizeof d.texName - 1);
  d.playSpeed = t.look == LOOK_FIRE || t.look == LOOK_SPARK ? 2 : 6;
  return p;
}
}  // namespace

// The track's environment maps: a sky-and-ground gradient by day (54) and
// at night (55), one palette texture each.
static bool EnvMap(bool night, std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = night ? "EnvNight" : "EnvDay";
  t.Pixels.Width = t.Pixels.Height = 32;
  t.Pixels.Rgba.resize(32 * 32 * 4);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* p = &t.Pixels.Rgba[(y * 32 + x) * 4];
      const bool sky = y < 18;
      const u32 k = sky ? 18 - y : y - 18;
      if (night) p[0] = u8(10 + k), p[1] = u8(12 + k), p[2] = u8(30 + 2 * k);
      else if (sky) p[0] = u8(120 + 4 * k), p[1] = u8(160 + 3 * k), p[2] = u8(230);
      else p[0] = u8(90 + 2 * k), p[1] = u8(100 + 2 * k), p[2] = u8(80 + k);
      p[3] = 255;
    }
  t.Format = 9;
  t.PalFormat = 2;
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

std::vector<std::pair<u32, std::vector<u8>>> RaceParticleFiles() {
  std::vector<std::pair<u32, std::vector<u8>>> out;
  for (const TypeRow& t : kTypes) out.push_back({t.resource, Build(ForType(t))});
  return out;
}

std::vector<std::pair<std::string, std::vector<u8>>> RaceParticleTextures() {
  std::vector<std::pair<std::string, std::vector<u8>>> out;
  for (u32 t = 0; t < 7; ++t)
    out.push_back({kTexNames[t], BuildAnimTex(kTexNames[t], true, kFrameGrid * kFrameGrid, kFrameGrid, kFrameGrid,
                                              Sheet(TexKind(t)))});
  return out;
}

// ---- [SECTION] optics glow textures ---------------------------------------------------------------
// Entries 34-42, one per glow type: the sun with rays, four flare shapes
// (ring, hexagon, disc, halo), the light glow, a volumetric beam, the warm
// dusk sun and a head-light lobe. Drawn additively: alpha is the brightness.
namespace {
enum GlowKind : u32 { GLOW_SUN, GLOW_RING, GLOW_HEXAGON, GLOW_DISC, GLOW_HALO, GLOW_LIGHT, GLOW_BEAM, GLOW_DUSK, GLOW_HEAD };
constexpr const char* kGlowNames[9] = {"OptSun", "OptRing", "OptHexagon", "OptDisc", "OptHalo",
                                       "LightGlow", "OptBeam", "OptSunDusk", "OptHeadLight"};
constexpr u32 kGlowSide = 32;
constexpr u32 kGlowFirstEntry = 34;

f32 Smooth(f32 edge0, f32 edge1, f32 x) {
  const f32 t = x <= edge0 ? 0.0f : x >= edge1 ? 1.0f : (x - edge0) / (edge1 - edge0);
  return t * t * (3.0f - 2.0f * t);
}

// One texel: u, v from -1 to 1 across the texture; rgb and alpha 0..1.
void PaintGlow(GlowKind kind, f32 u, f32 v, f32* rgb, f32* a) {
  const f32 r = std::sqrt(u * u + v * v);
  const f32 q = r >= 1.0f ? 0.0f : 1.0f - r;
  rgb[0] = rgb[1] = rgb[2] = 1.0f;
  switch (kind) {
    case GLOW_SUN:
    case GLOW_DUSK: {
      // A hot core, a soft corona and (by day) twelve thin rays.
      const f32 core = 1.0f - Smooth(0.08f, 0.22f, r);
      const f32 corona = q * q * q * 0.6f;
      const f32 rays = kind == GLOW_SUN ? std::pow(std::fabs(std::cos(std::atan2(v, u) * 6.0f)), 24.0f) * q * q * 0.7f : 0.0f;
      *a = std::fmin(1.0f, core + corona + rays);
      if (kind == GLOW_DUSK) rgb[1] = 0.72f, rgb[2] = 0.45f;
      else rgb[2] = 0.92f;
      break;
    }
    case GLOW_RING: *a = std::exp(-((r - 0.78f) * (r - 0.78f)) / 0.004f); break;
    case GLOW_HEXAGON: {
      // Distance to a flat-topped hexagon's edge.
      const f32 au = std::fabs(u), av = std::fabs(v);
      const f32 h = std::fmax(av, au * 0.8660254f + av * 0.5f);
      *a = (1.0f - Smooth(0.72f, 0.8f, h)) * (0.6f + 0.4f * h);
      break;
    }
    case GLOW_DISC: *a = (1.0f - Smooth(0.7f, 0.85f, r)) * 0.85f; break;
    case GLOW_HALO: *a = std::exp(-((r - 0.6f) * (r - 0.6f)) / 0.03f) * 0.8f; break;
    case GLOW_LIGHT: {
      // A bright point: lamp quads are 150 ft across and several heads share
      // a pole, so a broad disc would wash a night picture out.
      const f32 q2 = q * q, q4 = q2 * q2;
      *a = q4 * q4;
      rgb[2] = 235.0f / 255.0f;
      break;
    }
    case GLOW_BEAM: {
      // A beam widening downwards from the top edge, fading with length.
      const f32 t = (v + 1.0f) * 0.5f, w = 0.1f + 0.5f * t;
      *a = (1.0f - Smooth(w * 0.6f, w, std::fabs(u))) * (1.0f - t) * 0.6f;
      rgb[2] = 0.9f;
      break;
    }
    case GLOW_HEAD: {
      // A lobe thrown forward (+v) from a bright source near the bottom.
      const f32 du = u / 0.55f, dv = (v + 0.35f) / 0.75f;
      const f32 e = std::sqrt(du * du + dv * dv);
      *a = std::fmin(1.0f, (e >= 1.0f ? 0.0f : (1.0f - e) * (1.0f - e)) + (1.0f - Smooth(0.0f, 0.2f, std::sqrt(u * u + (v + 0.35f) * (v + 0.35f)))));
      rgb[0] = 0.9f, rgb[1] = 0.95f;
      break;
    }
  }
  *a = *a < 0.0f ? 0.0f : *a > 1.0f ? 1.0f : *a;
}

bool GlowTexture(GlowKind kind, std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = kGlowNames[kind];
  t.Pixels.Width = t.Pixels.Height = kGlowSide;
  t.Pixels.Rgba.resize(kGlowSide * kGlowSide * 4);
  auto byte = [](f32 c) { return u8(c <= 0.0f ? 0 : c >= 1.0f ? 255 : u32(c * 255.0f)); };
  for (u32 y = 0; y < kGlowSide; ++y)
    for (u32 x = 0; x < kGlowSide; ++x) {
      u8* p = &t.Pixels.Rgba[(y * kGlowSide + x) * 4];
      const f32 u = (f32(x) - 15.5f) / 16.0f, v = (f32(y) - 15.5f) / 16.0f;
      f32 rgb[3], a = 0.0f;
      PaintGlow(kind, u, v, rgb, &a);
      p[0] = byte(rgb[0]), p[1] = byte(rgb[1]), p[2] = byte(rgb[2]);
      p[3] = kind == GLOW_LIGHT ? u8(255.0f * a) : byte(a);
    }
  t.Format = 6;
  return texfile::BuildMaterialFile({t}, {}, out, error);
}
}  // namespace

// The marks' textures (49-53): tyre rubber on asphalt, dirt and sand
// (white, darkened by the mark's colour and alpha), a wall scrape and a
// paint smear (white, tinted by the car's paint). Streaks run along s.
bool MarkTexture(u32 entry, std::vector<u8>* out, std::string* error) {
  static const char* const kNames[5] = {"ASPHALT", "DIRT", "SAND", "SCRAPE", "PAINTSCRAPE"};
  if (entry < kMarkTexFirst || entry >= kMarkTexFirst + 5) {
    if (error) *error = "no mark texture at entry " + std::to_string(entry);
    return false;
  }
  const u32 k = entry - kMarkTexFirst;
  texfile::Texture t;
  t.Name = kNames[k];
  t.Pixels.Width = t.Pixels.Height = 32;
  t.Pixels.Rgba.resize(32 * 32 * 4);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* p = &t.Pixels.Rgba[(y * 32 + x) * 4];
      // A fixed hash gives each column its streak and each texel its grain.
      const u32 h = (x * 2654435761u) >> 27, g = ((x * 31 + y * 17) * 2246822519u) >> 28;
      const f32 edge = 1.0f - std::fabs(f32(x) - 15.5f) / 16.0f;
      f32 shade = 0.0f, a = 1.0f;
      switch (k) {
        case 0: shade = 0.05f + 0.01f * f32(g), a = 0.55f + 0.45f * edge * f32(h) / 31.0f; break;  // dark rubber
        case 1: shade = 0.30f + 0.02f * f32(g), a = 0.40f + 0.40f * edge; break;                     // churned dirt
        case 2: shade = 0.60f + 0.02f * f32(g), a = 0.30f + 0.40f * edge; break;                     // ploughed sand
        case 3: shade = 0.75f + 0.015f * f32(h), a = (h & 3) ? 0.9f : 0.4f; break;                   // bright scratches
        default: shade = 1.0f, a = 0.5f + 0.5f * edge * (0.5f + f32(g) / 30.0f); break;              // paint smear
      }
      const u8 v = u8(shade >= 1.0f ? 255 : u32(shade * 255.0f));
      p[0] = p[1] = p[2] = v;
      p[3] = u8(a >= 1.0f ? 255 : u32(a * 255.0f));
    }
  t.Format = 6;
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

bool ArrowTexture(std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = "ARROW";
  t.Pixels.Width = 32;
  t.Pixels.Height = 64;
  t.Pixels.Rgba.resize(32 * 64 * 4);
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 32; ++x) {
      u8* p = &t.Pixels.Rgba[(y * 32 + x) * 4];
      const f32 u = std::fabs(f32(x) - 15.5f) / 16.0f;  // 0 centre .. 1 edge
      // A shaft over the first 40 rows, a head narrowing to its tip below.
      const f32 half = y < 40 ? 0.3f : 1.0f - f32(y - 40) / 24.0f;
      const f32 inside = half - u;
      f32 a = inside <= 0.0f ? 0.0f : inside > 0.08f ? 1.0f : inside / 0.08f;
      p[0] = p[1] = p[2] = 255;
      p[3] = u8(a * 255.0f);
    }
  t.Format = 6;
  return texfile::BuildMaterialFile({t}, {}, out, error);
}

bool WriteEffectDat(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> e(kArrowTexEntry + 1);
  for (u32 i = 0; i < e.size(); ++i) e[i].Label = "effect" + std::to_string(i);
  for (auto& [index, file] : RaceParticleFiles()) e[index].Data = std::move(file);
  const auto textures = RaceParticleTextures();
  for (u32 t = 0; t < 7; ++t) e[kTexIndex[t]].Data = textures[t].second;
  if (!EnvMap(false, &e[54].Data, error) || !EnvMap(true, &e[55].Data, error)) return false;
  for (u32 m = kMarkTexFirst; m < kMarkTexFirst + 5; ++m)
    if (!MarkTexture(m, &e[m].Data, error)) return false;
  for (u32 k = 0; k < 9; ++k)
    if (!GlowTexture(GlowKind(k), &e[kGlowFirstEntry + k].Data, error)) return false;
  if (!ArrowTexture(&e[kArrowTexEntry].Data, error)) return false;
  std::vector<u8> img;
  resfile::Options opt;
  opt.HashType = 0;  // read by index only
  if (!resfile::Build(e, opt, img, error)) return false;
  if (!resfile::WriteFile(dir + "/effect.dat", img)) {
    if (error) *error = "cannot write effect.dat";
    return false;
  }
  return true;
}

}  // namespace partparm
