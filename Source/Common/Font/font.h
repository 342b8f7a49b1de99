// Bitmap fonts (module id 0x11): "FNTG" font images, the layout of 8-bit
// strings into glyph quads with kerning, alignment and wrapping, and their
// drawing with an optional drop shadow or, for outline fonts, an outline.
//
// Font image (big-endian): +0 "FNTG"; +10 glyph count (u16); +12 flags (u32;
// bit 2: 4-bit palette indices, 0-7 outline coverage and 8-15 body coverage,
// else 4-bit intensity); +19 line height (u8); +20 glyph table, +24 kerning
// table (0: none), +28 texture page (u32 offsets from the image start).
// Glyph, 12 bytes, sorted by code: code u16, width u8, height u8, u u16, v u16,
// advance s8, x offset s8, y offset s8, pad. Kerning: count u32, then pairs of
// first u16, second u16, adjustment s8, 3 pad. Page: +4 width u16, +6 height
// u16, +16 texels in the hardware's 8x8-tiled 4-bit layout.
//
// Images are checked when added: tables and page must lie inside the image
// (0x110003 otherwise); a glyph whose rectangle leaves the page is skipped.
#pragma once
#include "platform/gx.h"
#include "platform/types.h"
#include "Source/Common/vector/vector.h"

struct ResFileT;

enum : u32 {
  FONT_ERROR_MODACTIVE = 0x110001,
  FONT_ERROR_MODINACTIVE = 0x110002,
  FONT_ERROR_BADFILE = 0x110003,  // not "FNTG", or tables outside the image
  FONT_ERROR_NOFONT = 0x110004,   // no font of that number loaded
  FONT_ERROR_BADCOLORTYPE = 0x110005,
  FONT_ERROR_LISTFULL = 0x110006,  // every font list entry is in use
};

enum : u32 {
  FONT_FLAG_OUTLINE = 4,  // image flag bit 2
};

// Layout flags of a draw or measure call.
enum : s32 {
  FONT_LAYOUT_CENTER = 1,
  FONT_LAYOUT_RIGHT = 2,
  FONT_LAYOUT_NOKERN = 4,
};

// Render flags.
enum : s32 {
  FONT_RENDER_SHADOW = 16,   // drop shadow (4-bit fonts)
  FONT_RENDER_OUTLINE = 64,  // set whenever an outline font is drawn
};

enum : u32 {
  FONT_COLORTYPE_BASE = 0,
  FONT_COLORTYPE_SHADOW = 1,
};

// Characters laid out per call at most; longer texts are not laid out.
inline constexpr u32 FONT_MAX_CHARS = 354;

struct FontInitParms_t {
  u32 MaxFonts;
  u32 Flags;
  u32 Heap;
  u16 DesignWidth;
  u16 DesignHeight;
};

struct FontRenderState_t {
  s32 Flags;
  f32 Color[4];
  f32 ShadowColor[4];
  Vec3_t ShadowOffset;
  f32 ShadowExtra[3];
};

struct FontRenderMap_t {
  s32 x, y, width, height;
  u16 u, v;
};

// A loaded font as the module knows it, checked against its image.
struct FontListEntry_t {
  ResFileT* pFile;
  u32 ResIndex;
  u32 FontNum;
  u8* pImage;
  u32 ImageSize;
  u8 bOwned;  // loaded by the module (freed when removed)
  u8 bRemoved;       // removed while instances still read the image
  u32 nInstances;    // instances made from it and not yet destroyed
};

// A font instance (one per use).
struct Font_t {
  FontListEntry_t* pEntry;
  const u8* pImage;
  const u8* pGlyphs;   // glyph records
  u32 NumGlyphs;
  const u8* pKerning;  // kerning pairs, or null
  u32 NumKerning;
  const u8* pTexels;
  u16 PageWidth, PageHeight;
  u32 ImageFlags;
  u8 LineHeight;
  u8 bUploaded;
  GXTexObj TexObj;
};

// ---- module --------------------------------------------------------------------------
u32 FontInit(const FontInitParms_t* pParms);
u32 FontShutdown();
u32 FontIsActive();

// ---- fonts ---------------------------------------------------------------------------
ResFileT* FontOpenFileDevice(const char* pName, s32 device);
u32 FontCloseFile(ResFileT* pFile);
// Loads resource index of the file as font number index.
u32 FontAddFont(ResFileT* pFile, u32 index);
// Adds a font image of Size bytes already in memory (kept, not copied) as
// font number FontNum.
u32 FontAddFontFromBuffer(ResFileT* pFile, u32 FontNum, void* pBuffer, u32 Size);
u32 FontRemoveFont(u32 FontNum);
// A new instance of a loaded font, or null (0x110004 or 0x110002 recorded).
Font_t* FontCreateFont(u32 FontNum);
// Builds the instance's texture object (synchronously; bAsync is ignored).
u32 FontUploadTextures(Font_t* pFont, u8 bAsync = 0);
u32 FontDestroyFont(Font_t* pFont);

// ---- render state --------------------------------------------------------------------
u32 FontSetRenderColor(u32 type, const f32* rgba);
u32 FontSetRenderFlags(s32 bits);
u32 FontClearRenderFlags(s32 bits);
u32 FontResetRenderState();
const FontRenderState_t* FontGetRenderState();

// ---- layout --------------------------------------------------------------------------
// Lays text out into at most count maps; the number of maps.
u32 FontDrawText(const Font_t* pFont, const char* text, s32 flags, FontRenderMap_t* pMaps, u32 count, s32 maxWidth);
// Width of the widest line (no wrapping).
s32 FontGetTextWidth(const Font_t* pFont, const char* text, s32 flags);
// The character's advance, 0 without a glyph.
s32 FontGetCharWidth(const Font_t* pFont, u8 c);
// The line height.
s32 FontGetDescent(const Font_t* pFont);
// Kerning of a pair, 0 without one.
s32 FontGetKerning(const Font_t* pFont, u8 a, u8 b);

// ---- drawing (console layer) ---------------------------------------------------------
// Hardware state for text.
void FontLLRenderBegin();
// Lays the text out and draws it at pPos under the viewport's current matrix.
u32 FontLLRenderText(Font_t* pFont, const char* text, s32 flags, s32 wrap, const Vec3_t* pPos);

// ---- the built-in font ---------------------------------------------------------------
// 105 glyphs from 32 to 185, line height 22, one 112 x 192 page, no kerning.
inline constexpr u32 kSystemFontSize = 12064;
extern const u8 _SystemFontData[kSystemFontSize];
