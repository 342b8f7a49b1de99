// Bitmap fonts.
#pragma once
#include "platform/types.h"
struct FontInitParms_t {
  u32 MaxFonts;
  u32 Flags;
  u32 Heap;
  u16 DesignWidth;
  u16 DesignHeight;
};

// Starts the font module.
void FontInit(const FontInitParms_t* pParms);
// Stops the font module.
void FontShutdown();
