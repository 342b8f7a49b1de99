// Custom car paint: the pixel work of a bake. Recolours the paint scheme with
// the user's colours, lays decals, stickers, stripes and the car number over
// it, adds detail and highlights, and reduces the result to 8 bits.
//
// Texture files are relocated material files; their palettes and 32-bit
// texels stay big-endian (32-bit texels are bytes A, R, G, B). Every image
// is checked against its record before use: a missing texture, a texel block
// shorter than width x height or a palette shorter than its use is skipped,
// and every write is clipped to the target.
#pragma once
#include "platform/types.h"

struct TexMatTypeHdr_t;
struct TMTexture_t;

struct CustomCarColorT {
  u8 red, green, blue;
};

// The description of a custom car that a bake turns into a texture.
struct CustomCarInfoT {
  u32 playerId;
  s32 carId;
  u32 carType;
  u32 model;
  u8 scheme;
  s8 skinId;
  u32 series;
  s16 sponsors[5];
  u32 stickers;
  u32 schemeTypeColors;
  CustomCarColorT colors[9];
  char numberText[5];
  u16 number;
  s8 numberStyle;
  u8 rookieStripes;
  u8 testCar;
};

// Kerning of the digit glyphs: k[b][a] is how far digit b drawn right of
// digit a may move left; column 10 the blank columns left of a glyph, row 10
// those right of it.
struct CustomCarKern_t {
  u16 k[11][11];
};
static_assert(sizeof(CustomCarKern_t) == 242);

// A loaded layer image.
struct CustomCarLayerT {
  u32 resId;
  TexMatTypeHdr_t* tex;
};

enum CustomCarTexE : s32 {
  CCTEX_SCHEME = 0, CCTEX_DETAIL = 1, CCTEX_HIGHLIGHT = 2, CCTEX_TEMPLATE = 3,
  CCTEX_LARGE_FONT = 4, CCTEX_SMALL_FONT = 5, CCTEX_UI_FONT = 6,
  CCTEX_SPONSOR0 = 7, CCTEX_STICKERS_A = 16, CCTEX_STICKERS_B = 17, CCTEX_ROOKIE = 18,
  CCTEX_PIT_BANNER = 19, CCTEX_COUNT = 20,
};

inline constexpr u32 kCustomCarCanvasSide = 384;
inline constexpr u32 kCustomCarBannerW = 128, kCustomCarBannerH = 32;
inline constexpr u32 kCustomCarQuantColours = 216;

// Font cells: large 27 x 38, small 9 x 32, UI 46 x 64.
inline constexpr u32 kLargeCellW = 27, kLargeCellH = 38, kSmallCellW = 9, kSmallCellH = 32, kUICellW = 46,
                     kUICellH = 64;

// Decal slots of a custom-bodied model: {x, y, width, height} in canvas pixels.
struct CustomCarDecalCoordT {
  u16 x, y, width, height;
};
extern const CustomCarDecalCoordT CustomCar_DecalsCoords[17][16];

// ---- colours ---------------------------------------------------------------------------
u32 CustomCarCombineColors(const CustomCarColorT* c, u8 alpha);
u32 _CustomCarTexGetColor32(u16 hw);
u16 _CustomCarTexGetHWColor(u32 argb);
// Palettes in memory are big-endian u16 entries.
void _CustomCarTexCopyHWPalette(u32* dst, const u8* srcBE, u32 n);
void _CustomCarTexGenerateHWPalette(u8* dstBE, const u32* src, u32 n);
void _CustomCarTexGenerateHWSplitPalette(u8* dstBE, const u32* src, u32 n);
void CustomCarTexCreateColorGradient(u32* palette32, u32 from, u32 to, s32 first, s32 last, s32 lo, s32 hi);
void CustomCarTexCreateHWColorGradient(u8* paletteBE, u32 from, u32 to, s32 first, s32 last, s32 lo, s32 hi);

// ---- passes ----------------------------------------------------------------------------
void CustomCarTexClearTexture(TexMatTypeHdr_t* file, u32 combined);
void CustomCarTexRePaintScheme(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* src8, const u32* palette32, u32 x, u32 y,
                               u32 width, u32 height);
void CustomCarTexAlphaBlend(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* decal, s32 x, s32 y);
void _CustomCarTexDetailHighlight(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* detail, TexMatTypeHdr_t* highlight);
void CustomCarTexWindow(TexMatTypeHdr_t* dst32, TexMatTypeHdr_t* templ);
void CustomCarTexKernFont(TexMatTypeHdr_t* font, CustomCarKern_t* kern, u32 cellW, u32 cellH);
// Digit count of number (0..999) and the four offsets.
s32 _CustomCarTexCalculateOffsets(s32 out[4], u32 number, u32 cellW, const CustomCarKern_t* kern);

void CustomCarTexGeneratePalette32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32,
                                    const CustomCarLayerT* layers, u8 testCar);
void CustomCarTexBlendDecal(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32, const CustomCarLayerT* layers,
                            const CustomCarKern_t* kern, u8 testCar, CustomCarTexE layer);
void CustomCarTexBakeTexture32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32, const CustomCarLayerT* layers,
                                const CustomCarKern_t* largeKern, const CustomCarKern_t* smallKern, u8 testCar);
void LLCustomCarTexBakeTexture32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* dst32,
                                  const CustomCarLayerT* layers, const CustomCarKern_t* largeKern,
                                  const CustomCarKern_t* smallKern, u8 testCar);
// Reduces the 32-bit canvas to 216 colours plus the template's 40; false
// (the result untouched) when the quantiser's working set is missing or
// the images do not fit.
bool CustomCarTexConvert32to8b(TexMatTypeHdr_t* src32, TexMatTypeHdr_t* dst8, TexMatTypeHdr_t* templ);
void CustomCarTexBakeBannerTexture32b(const CustomCarInfoT* specs, TexMatTypeHdr_t* banner32,
                                      TexMatTypeHdr_t* pitBanner, TexMatTypeHdr_t* smallFont,
                                      const CustomCarKern_t* smallKern);
bool CustomCarTexConvertBanner32to8b(TexMatTypeHdr_t* banner32, TexMatTypeHdr_t* banner8);
// Draws the number into an 8-bit UI texture (tiled afterwards) and its
// palette into paletteBE (256 big-endian entries).
void CustomCarTexBakeUINumber(const CustomCarInfoT* specs, const char* numberText, TMTexture_t* texture,
                              u8* paletteBE, TexMatTypeHdr_t* font, const CustomCarKern_t* kern, u8 small);
// The same on raw texels (width x height, linear) before tiling.
void _CustomCarTexDrawUINumber(const CustomCarInfoT* specs, u8* texels, u32 width, u32 height, u8* paletteBE,
                               TexMatTypeHdr_t* font, const CustomCarKern_t* kern, u8 small);

// ---- console layout --------------------------------------------------------------------
// Tiles (swizzle set) or untiles texels in place: 8-bit in 8 x 4 tiles,
// 32-bit in 4 x 4 tiles of (A, R) then (G, B) pairs. False for a size the
// layout cannot take (nothing changed).
bool LLCustomCarTexSwizzleTexture(void* texels, u32 width, u32 height, u8 bits, u8 swizzle);
void LLCustomCarTexSwizzlePalette(void* palette, u32 entries);
