// Font module state shared with its console layer.
#pragma once
#include "Source/Common/Font/font.h"

struct FontStateVars_t {
  u8 bActive;
  u32 NumFonts;
  FontListEntry_t* pFontList;
  u32 MaxFonts;
  char* pLabel;  // 256 bytes
  u32 Heap;
  u32 Flags;
  u32 DesignWidth, DesignHeight;
  u32 CurWidth, CurHeight;
  FontRenderState_t Render;
  u8 bPalettesUploaded;
};
extern FontStateVars_t _Font_State;

// Checks an image and fills the font's tables; 0 or FONT_ERROR_BADFILE.
u32 FontParseImage(const u8* image, u32 size, Font_t* out);
// The glyph record of a character, or null.
const u8* FontFindGlyph(const Font_t* f, u8 c);
// The two outline palettes (built with the first font) and their release.
void FontLLUploadPalettes();
void FontLLFreePalettes();
