// Custom car texture memory: the bake's buffers, layer loading by resource
// number, the in-game oven and the console layout of finished textures.
//
// Front end: five 32-bit targets (one per player and a shared one), kerning
// of all 15 number styles, layer images held per player through the
// car-parts loader. In game: one target, one 8-bit result, the pit-banner
// buffers and the kerning of one style; a whole car bakes in one call.
#pragma once
#include "platform/types.h"
#include "ui/customcar/customcartex.h"

struct TMTexture_t;

enum CustomCarBakeOutputE : s32 { CCBAKE_OUTPUT_8BIT = 0, CCBAKE_OUTPUT_32BIT = 1 };

inline constexpr u32 kCustomCarStyles = 15;
inline constexpr u32 kCustomCarFirstTarget = 382;   // resources 382..386 of file 1
inline constexpr u32 kCustomCarResult8 = 387;       // of file 1
inline constexpr u32 kCustomCarPitBanner32 = 2844;  // of file 0
inline constexpr u32 kCustomCarPitBanner8 = 2843;   // of file 0

void CustomCarMemFEAllocateBuffers();
void CustomCarMemFEDeallocateBuffers();
// Loads layer `layer` of the player for the parameter (a negative one
// unloads it); a layer already holding the resource is left as it is.
void CustomCarMemFELoadTex(s32 player, s32 layer, s32 parameter, s32 model);
void CustomCarMemIGPreheatOven();
void CustomCarMemIGTurnoffOven();
// The player's bake target: the shared one when double-buffered. Returns the
// double-buffer flag; *out is null for a player outside 0..3.
u8 CustomCarMemGetCustomTextureSlot(s32 player, TexMatTypeHdr_t** out);
void CustomCarMemGeneratePalette(const CustomCarInfoT* specs);
void CustomCarMemBakeDecal(const CustomCarInfoT* specs, s32 layer);
void CustomCarMemSwapBuffers(s32 player);
void CustomCarMemSwizzleTexture(s32 player);
// Fills the levels after the first of a linear 32-bit texture (each a 2x2
// box of the one before, tiled) while `dataSize` holds them; the levels made.
u32 CustomCarMemBuildMips(u8* texels, u32 width, u32 height, u32 dataSize);

// The resource number of a layer, or -1 (reported) for a series, model,
// number style or layer outside the tables.
s32 _CustomCarMemConvertResId(s32 layer, s32 parameter, s32 model, u8 inOven, s32 series);
// Offset of a model's body (-1: no custom body).
s32 CustomCarMemModelOffset(s32 model);

// What tests look at: a player's layer row, the kerning of a style (large
// number, small number, UI), the 8-bit result and banner buffers.
const CustomCarLayerT* CustomCarMemLayers(s32 player);
const CustomCarKern_t* CustomCarMemKerning(s32 layer, s32 style);
TexMatTypeHdr_t* CustomCarMemBuffer32(s32 i);
TexMatTypeHdr_t* CustomCarMemBuffer8();
TexMatTypeHdr_t* CustomCarMemPitBuffer8();

// Reports of refused requests: to the hook when set, else to stderr.
void CustomCarSetLog(void (*log)(const char* line));
void CustomCarReport(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
