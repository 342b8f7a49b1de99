// Front-end 3D lights: three directional lights and an ambient colour that
// light the scene's cars, figure and trophies; defaults at each scene's
// creation, the scene's messages, and presets by hero-or-villain level.
// Colours cross the interface as floats where 1.0 is level 128.
#pragma once
#include "game/render/light.h"
#include "platform/types.h"

inline constexpr u32 kUISLightCount = 3;
// Float colour to byte: times 128, truncated, held to 0..255; back: / 128.
inline constexpr f32 kUISLightColourScale = 128.0f;

// Light 0..2 (others ignored). A zero direction stays zero.
void UISLightSetDirection(u32 light, const Vec3_t* direction);
void UISLightGetDirection(u32 light, Vec3_t* out);
// Light 0..2: the diffuse colour; 3 and above: the scene's ambient colour.
void UISLightSetRGB(u32 light, const Vec3_t* colour);
void UISLightGetRGB(u32 light, Vec3_t* out);
void UISLightRestoreDefaults();
// The record of light 0..2 (light 0 for others).
const LightParms_t* UISLightGetLightParm(u32 light);
// The colour scale applied to diffuse and ambient colours at each bind.
void UISLightSetColourScale(f32 scale);
// Binds the three lights for the cluster shaders under the current
// viewport's camera (matrix slot 3), the ambient colour and constant 0.
void UISLightBindClusterShader();
// One byte of a float colour channel, and back.
u8 UISLightByte(f32 channel);
f32 UISLightFloat(u8 channel);

// The hero-or-villain presets (levels -3..3; others use level 0).
struct UISLightPreset_t {
  s32 iLevel;
  f32 afAmbient[3];
  f32 afColour0[3];
  f32 afColour1[3];
  f32 afDir0[3];
  f32 afDir1[3];
};
extern const UISLightPreset_t kUISLightPresets[7];
void FE3DHeroVillainLighting_SetLevel(s32 level);
// The preset of the player's career level.
void FE3DHeroVillainLighting_Set();
