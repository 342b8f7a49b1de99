// Feeds font images and texts to the font module: the image checks, glyph
// lookup, kerning, layout with every flag and wrap, and width measurement.
// The input is a text (up to the first NUL, at most 400 bytes) and then the
// font image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    FuzzMemUp(0x400000);
    const FontInitParms_t parms = {2, 1, MEM_HEAP_MAIN, 640, 480};
    FontInit(&parms);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 20)) return 0;
  size_t textLen = 0;
  while (textLen < size && textLen < 400 && data[textLen]) ++textLen;
  char text[401];
  std::memcpy(text, data, textLen);
  text[textLen] = 0;
  const size_t at = textLen < size ? textLen + 1 : size;
  const u32 imageSize = u32(size - at);
  u8* image = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, imageSize + 1, MEM_FLAG_ALIGN32, 0));
  if (!image) return 0;
  std::memcpy(image, data + at, imageSize);
  if (FontAddFontFromBuffer(nullptr, 1, image, imageSize) == 0) {
    if (Font_t* f = FontCreateFont(1)) {
      static FontRenderMap_t maps[FONT_MAX_CHARS];
      const s32 wraps[] = {0, 1, 100};
      for (s32 flags = 0; flags < 8; ++flags)
        for (s32 w : wraps) FontDrawText(f, text, flags, maps, FONT_MAX_CHARS, w);
      FontGetTextWidth(f, text, 0);
      for (size_t i = 0; i < textLen; ++i) FontGetCharWidth(f, u8(text[i]));
      FontDestroyFont(f);
    }
    FontRemoveFont(1);
  }
  MemFree(image);
  return 0;
}
