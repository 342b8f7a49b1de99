// Track-light glows: a camera-facing sprite at each lamp point the track
// model lists (only night tracks list them), drawn in one add-alpha pass.
#pragma once
#include "platform/types.h"

struct TMTexture_t;

inline constexpr f32 kTrackLightGlowHalfSize = 75.0f;  // view-space half width of a glow
// A glow's half width is at most this share of its lamp's view depth (about
// 2.9 degrees): a lamp nearer than 1,500 ft keeps the glow's angular size
// instead of growing a 150-ft halo over the picture.
inline constexpr f32 kTrackLightGlowNearShare = 0.05f;
inline constexpr u32 kTrackLightGlowRes = 39;          // effect.dat entry of the light glow
// Lamps per draw: four vertices each within one draw's 16-bit count.
inline constexpr u32 kTrackLightGlowsPerDraw = 16383;

void LLTracklightInstallTextures();
void LLTracklightUninstallTextures();
// Per viewport, with the camera on the matrix stack.
void LLTracklightRender();
// The glow texture (null before the install or without one), and whether
// the module loaded its own copy (all ones when it borrows optics' or has
// none).
const TMTexture_t* LLTracklightGetTexture();
u32 LLTracklightGetOwnRes();
