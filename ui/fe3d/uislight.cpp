// Front-end 3D lights.
#include "ui/fe3d/uislight.h"

#include <cstring>

#include "Source/Common/matrix/matrix.h"
#include "Source/Common/viewport/viewport.h"
#include "game/modes/career.h"

namespace {
// Keeps three directional lights as byte colours and unit directions and turns them into hardware
// lights when a scene binds them. The setters, the defaults and the level presets write to one
// shared table. UISLightBindClusterShader reads that table, applies the colour scale to copies and
// so leaves the stored values as they were set. The ambient colour of the scene is light 0's
// ambient bytes, which is why the RGB calls send indices past the lights there.
LightParms_t s_aLights[kUISLightCount];
GXLightObj s_aGXLights[kUISLightCount];
f32 s_fColourScale = 1.0f;

struct DefaultT {
  Vec3_t dir;
  u8 ambient[4], diffuse[4], specular[4];
};
constexpr DefaultT kDefaults[kUISLightCount] = {
    {{-100.0f, -50.0f, -60.0f}, {32, 32, 32, 255}, {128, 128, 128, 0}, {0, 0, 0, 0}},
    {{100.0f, -75.0f, -150.0f}, {0, 0, 0, 0}, {128, 128, 128, 0}, {0, 0, 0, 0}},
    {{60.0f, -100.0f, 100.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
};

// A zero (or unusable) vector stays zero: normalising it would give NaN and
// blacken whatever the light falls on.
void Normalised(Vec3_t* out, const Vec3_t& in) {
  // The upper bound also turns away a length that overflowed to infinity, and a NaN component
  // fails the first comparison, so both end as the zero vector.
  const f32 len2 = in.vx * in.vx + in.vy * in.vy + in.vz * in.vz;
  if (len2 > 0.0f && len2 < 3.0e38f)
    Vec3Normalize(out, &in);
  else
    *out = Vec3_t{0.0f, 0.0f, 0.0f};
}

u8 Scaled(u8 c, f32 scale) {
  const f32 v = f32(c) * scale;
  // The negated test sends NaN to 0 as well as negatives; the conversion below is only defined for
  // values that fit a byte. A channel of 128 at scale 1.5 gives 192, at 2.0 it is held to 255.
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : u8(v);
}
}  // namespace

const UISLightPreset_t kUISLightPresets[7] = {
    {-3, {0.30f, 0.30f, 0.30f}, {0.85f, 0.05f, 0.05f}, {0, 0, 0}, {4.5f, -5.0f, 2.0f}, {0, 0, 0}},
    {-2, {0.33f, 0.33f, 0.33f}, {0.65f, 0.05f, 0.05f}, {0, 0, 0}, {-4.0f, 1.0f, -0.05f}, {0, 0, 0}},
    {-1, {0.38f, 0.38f, 0.38f}, {0.65f, 0.25f, 0.25f}, {0, 0, 0}, {-4.0f, 1.0f, -0.05f}, {0, 0, 0}},
    {0, {0.43f, 0.43f, 0.43f}, {0.10f, 0.20f, 0.35f}, {0.15f, 0.25f, 0.30f}, {1.5f, 4.5f, 1.0f}, {1.0f, 1.0f, -0.5f}},
    {1, {0.43f, 0.43f, 0.43f}, {0.30f, 0.45f, 0.65f}, {0.25f, 0.40f, 0.60f}, {1.5f, 4.5f, 1.0f}, {1.0f, 1.0f, -0.5f}},
    {2, {0.46f, 0.46f, 0.46f}, {0.20f, 0.35f, 0.85f}, {0.15f, 0.30f, 0.80f}, {1.5f, 4.5f, 1.0f}, {1.0f, 1.0f, -0.5f}},
    {3, {0.50f, 0.50f, 0.50f}, {0.0f, 0.30f, 1.0f}, {0.0f, 0.20f, 1.0f}, {1.5f, 4.5f, 1.0f}, {1.0f, 1.0f, -0.5f}},
};

u8 UISLightByte(f32 channel) {
  // 0.30 becomes 38.4 and is stored as 38, which reads back as 0.296875, so a get after a set can
  // come out slightly lower.
  const f32 v = channel * kUISLightColourScale;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : u8(v);
}

f32 UISLightFloat(u8 channel) { return f32(channel) / kUISLightColourScale; }

void UISLightSetDirection(u32 light, const Vec3_t* direction) {
  if (light >= kUISLightCount || !direction) return;
  Normalised(&s_aLights[light].Dir, *direction);
}

void UISLightGetDirection(u32 light, Vec3_t* out) {
  if (!out) return;
  *out = light < kUISLightCount ? s_aLights[light].Dir : Vec3_t{0.0f, 0.0f, 0.0f};
}

void UISLightSetRGB(u32 light, const Vec3_t* colour) {
  if (!colour) return;
  // Only three bytes are written below; the fourth keeps the value the defaults gave it.
  u8* c = light < kUISLightCount ? s_aLights[light].Color : s_aLights[0].Ambient;
  c[0] = UISLightByte(colour->vx);
  c[1] = UISLightByte(colour->vy);
  c[2] = UISLightByte(colour->vz);
}

void UISLightGetRGB(u32 light, Vec3_t* out) {
  if (!out) return;
  const u8* c = light < kUISLightCount ? s_aLights[light].Color : s_aLights[0].Ambient;
  *out = Vec3_t{UISLightFloat(c[0]), UISLightFloat(c[1]), UISLightFloat(c[2])};
}

void UISLightRestoreDefaults() {
  for (u32 i = 0; i < kUISLightCount; ++i) {
    LightParms_t& l = s_aLights[i];
    // Cleared first, so that fields outside the defaults table, such as ViewDir, keep nothing from
    // an earlier scene.
    l = LightParms_t{};
    std::memcpy(l.Ambient, kDefaults[i].ambient, 4);
    std::memcpy(l.Color, kDefaults[i].diffuse, 4);
    std::memcpy(l.Specular, kDefaults[i].specular, 4);
    l.SpecPower = 0.0f;
    // The table's directions are not unit length; the setter normalises them.
    UISLightSetDirection(i, &kDefaults[i].dir);
  }
}

const LightParms_t* UISLightGetLightParm(u32 light) { return &s_aLights[light < kUISLightCount ? light : 0]; }

void UISLightSetColourScale(f32 scale) { s_fColourScale = scale; }

void UISLightBindClusterShader() {
  Mat_t camera;
  MatGetSlot(VPT_SLOT_CAMERA, &camera);
  // Vec3Mat33Mul below is given no matrix and works with the current one, so the camera is loaded
  // for the loop and the caller's matrix comes back with MatPop.
  MatPush();
  MatLoad(&camera);
  static constexpr GXLightID kIds[kUISLightCount] = {GX_LIGHT0, GX_LIGHT1, GX_LIGHT2};
  LightParms_t first{};
  for (u32 i = 0; i < kUISLightCount; ++i) {
    // Scaling a copy keeps the scale from building up over repeated binds.
    LightParms_t l = s_aLights[i];
    Normalised(&l.Dir, l.Dir);
    for (u32 k = 0; k < 3; ++k) {
      l.Color[k] = Scaled(l.Color[k], s_fColourScale);
      l.Ambient[k] = Scaled(l.Ambient[k], s_fColourScale);
    }
    Vec3Mat33Mul(&l.ViewDir, &l.Dir);
    LightBindDirParm(kIds[i], &s_aGXLights[i], &l);
    if (i == 0) first = l;
  }
  MatPop();
  // Both colours come from light 0. Its ambient bytes have been scaled, its specular bytes have
  // not.
  GXSetChanAmbColor(GX_COLOR0A0, LightColor(first.Ambient));
  GXSetTevKColor(GX_KCOLOR0, LightColor(first.Specular));
}

void FE3DHeroVillainLighting_SetLevel(s32 level) {
  // The table runs from level -3 upward, so row 3 is level 0 and stays chosen when no level
  // matches.
  const UISLightPreset_t* row = &kUISLightPresets[3];
  for (const UISLightPreset_t& p : kUISLightPresets)
    if (p.iLevel == level) row = &p;
  auto v = [](const f32 a[3]) { return Vec3_t{a[0], a[1], a[2]}; };
  const Vec3_t ambient = v(row->afAmbient), c0 = v(row->afColour0), c1 = v(row->afColour1), zero = {0, 0, 0};
  const Vec3_t d0 = v(row->afDir0), d1 = v(row->afDir1);
  UISLightSetRGB(3, &ambient);
  UISLightSetRGB(0, &c0);
  UISLightSetRGB(1, &c1);
  // Light 2 gets no colour and no direction, which clears what the scene's defaults or messages
  // left there.
  UISLightSetRGB(2, &zero);
  UISLightSetDirection(0, &d0);
  UISLightSetDirection(1, &d1);
  UISLightSetDirection(2, &zero);
}

void FE3DHeroVillainLighting_Set() { FE3DHeroVillainLighting_SetLevel(CareerPlayerLevelGetHvsV()); }
