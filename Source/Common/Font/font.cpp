// Bitmap fonts: the font list, image checks, render state and layout.
#include "Source/Common/Font/font.h"

#include <cstring>

#include "Source/Common/Font/font_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/system/sys.h"
#include "platform/byteorder.h"

// Runs one global font module: a list of checked font images, a render state and the text layout
// that works on both glyphs and kerning. FontInit comes first; FontAddFont or
// FontAddFontFromBuffer then enters an image once FontParseImage accepts it. FontCreateFont parses
// the image again into an instance whose table pointers lead into that image, and layout reads
// through the instance. Each list entry counts its instances, so an image removed early stays
// until the last of them is destroyed.
FontStateVars_t _Font_State;

namespace {

constexpr u32 kHeaderSize = 32;
constexpr u32 kGlyphSize = 12;
constexpr u32 kKernSize = 8;
constexpr u32 kPageHeader = 16;

u32 Code(u32 err) { return SysSetLastErrorFunc(err); }

// Glyph record fields.
u16 GCode(const u8* g) { return plat::be16(g); }
u8 GWidth(const u8* g) { return g[2]; }
u8 GHeight(const u8* g) { return g[3]; }
u16 GU(const u8* g) { return plat::be16(g + 4); }
u16 GV(const u8* g) { return plat::be16(g + 6); }
// Signed, so a byte of 0xFF reads as -1: a glyph can hang left of the pen or move it back.
s8 GAdvance(const u8* g) { return s8(g[8]); }
s8 GXOff(const u8* g) { return s8(g[9]); }
s8 GYOff(const u8* g) { return s8(g[10]); }

// Skips removed entries, so their number can be used again while old instances live on. If two
// live entries share a number, the lower slot wins.
FontListEntry_t* FindEntry(u32 FontNum) {
  for (u32 i = 0; i < _Font_State.MaxFonts; ++i)
    if (_Font_State.pFontList[i].pImage && !_Font_State.pFontList[i].bRemoved &&
        _Font_State.pFontList[i].FontNum == FontNum)
      return &_Font_State.pFontList[i];
  return nullptr;
}

// A null pImage marks a free slot. A removed font with instances keeps its image and so still
// fills one.
FontListEntry_t* FreeEntry() {
  for (u32 i = 0; i < _Font_State.MaxFonts; ++i)
    if (!_Font_State.pFontList[i].pImage) return &_Font_State.pFontList[i];
  return nullptr;
}

u32 AddImage(ResFileT* pFile, u32 index, u32 FontNum, u8* image, u32 size, u8 owned) {
  // The probe only serves the check; FontCreateFont fills the real tables later.
  Font_t probe{};
  if (u32 err = FontParseImage(image, size, &probe)) return Code(err);
  FontListEntry_t* e = FreeEntry();
  if (!e) return Code(FONT_ERROR_LISTFULL);
  *e = {pFile, index, FontNum, image, size, owned, 0, 0};
  if (!_Font_State.bPalettesUploaded) FontLLUploadPalettes();
  ++_Font_State.NumFonts;
  return Code(0);
}

}  // namespace

// Writes to out only after every check has passed, so a rejected image leaves it untouched.
u32 FontParseImage(const u8* image, u32 size, Font_t* out) {
  if (!image || size < kHeaderSize || std::memcmp(image, "FNTG", 4) != 0) return FONT_ERROR_BADFILE;
  const u32 numGlyphs = plat::be16(image + 10);
  const u32 flags = plat::be32(image + 12);
  const u32 glyphs = plat::be32(image + 20);
  const u32 kerning = plat::be32(image + 24);
  const u32 page = plat::be32(image + 28);
  // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus length 0x20 would wrap to 0x10 in 32 bits
  // and pass. Offsets below 32 would overlap the header and are refused.
  auto inside = [size](u64 off, u64 len) { return off >= kHeaderSize && off + len <= size; };
  if (!inside(glyphs, u64(numGlyphs) * kGlyphSize)) return FONT_ERROR_BADFILE;
  if (!inside(page, kPageHeader)) return FONT_ERROR_BADFILE;
  // Read only once the page header is known to lie inside. Two texels share a byte, so a 112 x 192
  // page needs 10752 bytes after its header.
  const u16 w = plat::be16(image + page + 4);
  const u16 h = plat::be16(image + page + 6);
  // The tiled layout needs whole 8 x 8 tiles of 4-bit texels.
  if (!w || !h || (w % 8) || (h % 8) || !inside(page + kPageHeader, u64(w) * h / 2)) return FONT_ERROR_BADFILE;
  u32 numKern = 0;
  // The count itself must lie inside the image before it is read to size the pair table.
  if (kerning) {
    if (!inside(kerning, 4)) return FONT_ERROR_BADFILE;
    numKern = plat::be32(image + kerning);
    if (!inside(u64(kerning) + 4, u64(numKern) * kKernSize)) return FONT_ERROR_BADFILE;
  }
  out->pImage = image;
  out->pGlyphs = image + glyphs;
  out->NumGlyphs = numGlyphs;
  out->pKerning = kerning ? image + kerning + 4 : nullptr;
  out->NumKerning = numKern;
  out->pTexels = image + page + kPageHeader;
  out->PageWidth = w;
  out->PageHeight = h;
  out->ImageFlags = flags;
  out->LineHeight = image[19];
  return 0;
}

// Tries the slot a gapless table starting at 32 would use, such as slot 33 for 'A' (65), and falls
// back to a binary search when another code is there.
const u8* FontFindGlyph(const Font_t* f, u8 c) {
  const u8* g = nullptr;
  const u32 guess = u32(c) - 32;
  if (c >= 32 && guess < f->NumGlyphs && GCode(f->pGlyphs + guess * kGlyphSize) == c) {
    g = f->pGlyphs + guess * kGlyphSize;
  } else {
    // Searches the half-open range [lo, hi), which relies on the records being sorted by code; an
    // empty table ends at once with null.
    u32 lo = 0, hi = f->NumGlyphs;
    while (lo < hi) {
      const u32 mid = (lo + hi) / 2;
      const u16 code = GCode(f->pGlyphs + mid * kGlyphSize);
      if (code == c) {
        g = f->pGlyphs + mid * kGlyphSize;
        break;
      }
      if (code < c) lo = mid + 1;
      else hi = mid;
    }
  }
  // A glyph whose rectangle leaves the page is not drawn.
  if (g && (u32(GU(g)) + GWidth(g) > f->PageWidth || u32(GV(g)) + GHeight(g) > f->PageHeight)) g = nullptr;
  return g;
}

// ---- module --------------------------------------------------------------------------
u32 FontInit(const FontInitParms_t* pParms) {
  FontStateVars_t& s = _Font_State;
  if (s.bActive) return Code(FONT_ERROR_MODACTIVE);
  const u32 heap = pParms->Heap ? pParms->Heap : MEM_HEAP_MAIN;
  const u32 n = pParms->MaxFonts ? pParms->MaxFonts : 1;
  auto* list = static_cast<FontListEntry_t*>(MemHAllocMem(heap, u32(sizeof(FontListEntry_t)) * n, 0, 0));
  // Allocated only if the list was, so the single null test on label covers both failures.
  char* label = list ? static_cast<char*>(MemHAllocMem(heap, 256, 0, 0)) : nullptr;
  if (!label) {
    // Taken before MemFree runs, so nothing recorded there can replace the cause. The fallback
    // below keeps a failed start from returning 0.
    const u32 err = SysGetLastError();
    if (list) MemFree(list);
    return Code(err ? err : FONT_ERROR_MODINACTIVE);
  }
  std::memset(list, 0, sizeof(FontListEntry_t) * n);
  s = {};
  s.pFontList = list;
  // Keeps the requested count, not n: with 0, one entry is allocated but none is searched, and
  // every add reports a full list.
  s.MaxFonts = pParms->MaxFonts;
  s.pLabel = label;
  s.Heap = heap;
  s.Flags = pParms->Flags;
  s.DesignWidth = s.CurWidth = pParms->DesignWidth;
  s.DesignHeight = s.CurHeight = pParms->DesignHeight;
  s.bActive = 1;
  FontResetRenderState();
  return Code(0);
}

// Frees owned images even while instances exist, so those instances must not be laid out or drawn
// afterwards, only destroyed. Images added from a caller's buffer are left to the caller.
u32 FontShutdown() {
  FontStateVars_t& s = _Font_State;
  if (!s.bActive) return Code(FONT_ERROR_MODINACTIVE);
  for (u32 i = 0; i < s.MaxFonts; ++i)
    if (s.pFontList[i].pImage && s.pFontList[i].bOwned) MemFree(s.pFontList[i].pImage);
  MemFree(s.pFontList);
  MemFree(s.pLabel);
  FontLLFreePalettes();
  s = {};
  return Code(0);
}

u32 FontIsActive() { return _Font_State.bActive; }

ResFileT* FontOpenFileDevice(const char* pName, s32 device) { return ResOpenDevice(pName, device); }
u32 FontCloseFile(ResFileT* pFile) { return pFile ? ResClose(pFile) : 0; }

u32 FontAddFont(ResFileT* pFile, u32 index) {
  if (!_Font_State.bActive) return Code(FONT_ERROR_MODINACTIVE);
  // Tested before loading, so a full list costs no file access or copy.
  if (!FreeEntry()) return Code(FONT_ERROR_LISTFULL);
  const u32 size = ResGetSize(pFile, index);
  u8* image = static_cast<u8*>(ResLoad(pFile, index, _Font_State.Heap));
  if (!image) return Code(FONT_ERROR_BADFILE);
  // The image is the module's own: the resource file lets go of it.
  u8* copy = static_cast<u8*>(MemHAllocMem(_Font_State.Heap, size ? size : 1, MEM_FLAG_ALIGN32, 0));
  if (copy) std::memcpy(copy, image, size);
  // Comes before the null test on copy, so the loaded resource is released on both paths.
  ResUnLoad(pFile, index);
  if (!copy) return Code(FONT_ERROR_BADFILE);
  const u32 err = AddImage(pFile, index, index, copy, size, 1);
  if (err) MemFree(copy);
  return err;
}

// The buffer must outlive the font and its instances, since their tables point straight into it.
u32 FontAddFontFromBuffer(ResFileT* pFile, u32 FontNum, void* pBuffer, u32 Size) {
  if (!_Font_State.bActive) return Code(FONT_ERROR_MODINACTIVE);
  return AddImage(pFile, FontNum, FontNum, static_cast<u8*>(pBuffer), Size, 0);
}

u32 FontRemoveFont(u32 FontNum) {
  if (!_Font_State.bActive) return Code(FONT_ERROR_MODINACTIVE);
  FontListEntry_t* e = FindEntry(FontNum);
  if (!e) return Code(FONT_ERROR_NOFONT);
  // The count drops at once, even if the entry stays occupied for remaining instances.
  --_Font_State.NumFonts;
  // Instances still read the image: it goes with the last of them.
  if (e->nInstances) {
    e->bRemoved = 1;
    return Code(0);
  }
  if (e->bOwned) MemFree(e->pImage);
  *e = {};
  return Code(0);
}

Font_t* FontCreateFont(u32 FontNum) {
  if (!_Font_State.bActive) {
    Code(FONT_ERROR_MODINACTIVE);
    return nullptr;
  }
  FontListEntry_t* e = FindEntry(FontNum);
  if (!e) {
    Code(FONT_ERROR_NOFONT);
    return nullptr;
  }
  auto* f = static_cast<Font_t*>(MemHAllocMem(_Font_State.Heap, u32(sizeof(Font_t)), 0, 0));
  if (!f) return nullptr;
  std::memset(f, 0, sizeof *f);
  // The result is not tested because an entry exists only if the same check passed in AddImage.
  FontParseImage(e->pImage, e->ImageSize, f);
  f->pEntry = e;
  ++e->nInstances;
  return f;
}

u32 FontDestroyFont(Font_t* pFont) {
  if (!pFont) return 0;
  FontStateVars_t& s = _Font_State;
  // The list may have been freed since this instance was made, so the range test below comes
  // before any read through e. Comparing images then catches a new list at the same address whose
  // slot holds another font.
  FontListEntry_t* e = pFont->pEntry;
  // An instance of an earlier start of the module has no entry to count down.
  if (s.bActive && e >= s.pFontList && e < s.pFontList + s.MaxFonts && e->nInstances && e->pImage == pFont->pImage) {
    if (--e->nInstances == 0 && e->bRemoved) {
      if (e->bOwned) MemFree(e->pImage);
      *e = {};
    }
  }
  MemFree(pFont);
  return 0;
}

// ---- render state --------------------------------------------------------------------
u32 FontSetRenderColor(u32 type, const f32* rgba) {
  // An unknown type leaves both colours alone. Success returns 0 without touching the recorded
  // error.
  f32* dst = type == FONT_COLORTYPE_BASE ? _Font_State.Render.Color
             : type == FONT_COLORTYPE_SHADOW ? _Font_State.Render.ShadowColor
                                             : nullptr;
  if (!dst) return Code(FONT_ERROR_BADCOLORTYPE);
  for (int i = 0; i < 4; ++i) dst[i] = rgba[i];
  return 0;
}
u32 FontSetRenderFlags(s32 bits) {
  _Font_State.Render.Flags |= bits;
  return 0;
}
u32 FontClearRenderFlags(s32 bits) {
  _Font_State.Render.Flags &= ~bits;
  return 0;
}
u32 FontResetRenderState() {
  FontRenderState_t& r = _Font_State.Render;
  // Zeroing also makes the shadow black; only its alpha needs setting below.
  r = {};
  r.Flags = 0;
  for (int i = 0; i < 4; ++i) r.Color[i] = 1.0f;
  r.ShadowColor[3] = 0.5f;
  r.ShadowOffset = {3.0f, 3.0f, 1.0f};
  return 0;
}
const FontRenderState_t* FontGetRenderState() { return &_Font_State.Render; }

// ---- layout --------------------------------------------------------------------------
s32 FontGetKerning(const Font_t* f, u8 a, u8 b) {
  // The first matching pair wins, and a null table ends the loop before any read.
  for (u32 i = 0; f->pKerning && i < f->NumKerning; ++i) {
    const u8* k = f->pKerning + i * kKernSize;
    if (plat::be16(k) == a && plat::be16(k + 2) == b) return s8(k[4]);
  }
  return 0;
}

u32 FontDrawText(const Font_t* f, const char* text, s32 flags, FontRenderMap_t* pMaps, u32 count, s32 maxWidth) {
  if (!f || !text) return 0;
  const size_t len = std::strlen(text);
  if (len > FONT_MAX_CHARS) return 0;
  u32 n = 0, lineStart = 0;
  s32 pen = 0, y = 0;
  s32 prev = -1;
  // Quads are placed from x = 0 and shifted once the line's width is known. With a pen of 60,
  // centring moves them by 30, so the line straddles the origin, and right alignment by 60, so it
  // ends there. Centring wins if both flags are set.
  auto endLine = [&] {
    const s32 shift = (flags & FONT_LAYOUT_CENTER) ? pen / 2 : (flags & FONT_LAYOUT_RIGHT) ? pen : 0;
    for (u32 i = lineStart; i < n; ++i) pMaps[i].x -= shift;
    lineStart = n;
    pen = 0;
    y += f->LineHeight;
    prev = -1;
  };
  for (size_t i = 0; i < len; ++i) {
    const u8 c = u8(text[i]);
    if (c == '\n') {
      endLine();
      continue;
    }
    // Tested before a character is placed, so a line can overrun and break inside a word. With
    // maxWidth 50 and advances of 20, three characters reach 60 and the fourth starts the next
    // line.
    if (maxWidth > 0 && pen > maxWidth) endLine();
    if (const u8* g = FontFindGlyph(f, c)) {
      if (!(flags & FONT_LAYOUT_NOKERN) && prev >= 0) pen += FontGetKerning(f, u8(prev), c);
      // Once the maps are full, further glyphs are dropped but the pen still moves, so the last
      // line is aligned by its full width.
      if (n < count) pMaps[n++] = {pen + GXOff(g), y + GYOff(g), GWidth(g), GHeight(g), GU(g), GV(g)};
      pen += GAdvance(g);
    }
    // Set even without a glyph, so the next character is kerned against the one in the text, not
    // the last one drawn.
    prev = c;
  }
  // The last line has no '\n' to trigger its alignment shift.
  endLine();
  return n;
}

// Follows the pen rules of FontDrawText but without its character limit. The terminator is handled
// as a line end so that the last line counts, and a line with a negative width measures as 0.
s32 FontGetTextWidth(const Font_t* f, const char* text, s32 flags) {
  if (!f || !text) return 0;
  s32 widest = 0, pen = 0, prev = -1;
  for (const char* p = text;; ++p) {
    const u8 c = u8(*p);
    if (c == '\n' || c == 0) {
      if (pen > widest) widest = pen;
      if (!c) break;
      pen = 0;
      prev = -1;
      continue;
    }
    if (const u8* g = FontFindGlyph(f, c)) {
      if (!(flags & FONT_LAYOUT_NOKERN) && prev >= 0) pen += FontGetKerning(f, u8(prev), c);
      pen += GAdvance(g);
    }
    prev = c;
  }
  return widest;
}

s32 FontGetCharWidth(const Font_t* f, u8 c) {
  const u8* g = f ? FontFindGlyph(f, c) : nullptr;
  return g ? GAdvance(g) : 0;
}

s32 FontGetDescent(const Font_t* f) { return f ? f->LineHeight : 0; }
