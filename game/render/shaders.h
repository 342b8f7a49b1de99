// The race presentation's shader sets: the "common", "car" and "trackshaders"
// libraries beside the renderer's stock one, and the render-state reset used
// before full-screen quads.
#pragma once
#include "platform/types.h"

struct TMTexture_t;

// Registry for 61 shaders in 4 libraries, then the stock, common, car and
// track libraries. Called by the graphics flow module's start.
void ShadersInit();
// The reverse of ShadersInit.
void ShadersShutdown();

// Known GX state for full-screen quads: depth test and writes on (less or
// equal), alpha blend, one identity coordinate, no culling, matrix 0.
void RenderstReset();

// The ten "common" shaders.
void CommonShInit();
void CommonShShutdown();
// The sixteen "car" shaders.
void CarShInit();
void CarShShutdown();

// The nineteen "trackshaders" shaders and the 4x4 colour remap texture.
void TrackShInit();
void TrackShShutdown();
// Stretch of a viewport's second track texture along T: 2 below 0, else
// 2 + 30 x min(factor, 1). Viewports past the fourth are ignored.
void TrackShSetDynStretch(u32 viewport, f32 factor);
// Accepts an environment texture; the track shaders draw without it.
void TrackShRegisterEnvironmentTexture(TMTexture_t* pTexture, ...);

// Sizes of the shader sets.
inline constexpr u32 kShaderRegistryShaders = 61;
inline constexpr u32 kShaderRegistryLibs = 4;
inline constexpr u32 kCommonShaders = 10;
inline constexpr u32 kCarShaders = 16;
inline constexpr u32 kTrackShaders = 19;
