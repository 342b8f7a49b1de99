// Text objects: the runtime's text fields laid out in lines with the UI
// fonts and drawn through the bitmap-font renderer.
#include <cstring>

#include "Source/Common/Font/font.h"
#include "ui/host/fenra.h"
#include "ui/runtime/IvoxRender.h"

namespace {
// One character from UTF-8 as the fonts' 8-bit code ('?' beyond Latin-1);
// never steps past the terminating NUL.
u8 DecodeChar(const char** p) {
  // The lead byte tells how many bytes follow and loses its marker bits; each following byte adds
  // six bits. C3 A9 gives 3 * 64 + 41 = 0xE9. E2 82 AC decodes to 0x20AC, which no 8-bit font code
  // covers, and becomes '?'.
  const u8* s = reinterpret_cast<const u8*>(*p);
  u32 c = s[0];
  u32 extra = 0;
  if (c >= 0xF0)
    extra = 3, c &= 0x07;
  else if (c >= 0xE0)
    extra = 2, c &= 0x0F;
  else if (c >= 0xC0)
    extra = 1, c &= 0x1F;
  u32 n = 1;
  // The NUL is not a continuation byte, so a sequence cut off by the end of the text stops there.
  for (; n <= extra && (s[n] & 0xC0) == 0x80; ++n) c = (c << 6) | (s[n] & 0x3F);
  if (n <= extra) c = '?';  // cut short
  *p += n;
  return c < 256 ? u8(c) : u8('?');
}

s32 FontCharWidth(const void* font, u8 c) { return FontGetCharWidth(static_cast<const Font_t*>(font), c); }
s32 FontTextWidth(const void* font, const char* t) {
  return FontGetTextWidth(static_cast<const Font_t*>(font), t, 0);
}
}  // namespace

// Takes one line from *pp and moves it to the start of the next. The line is the caller's to free;
// an empty one returns null with width 0. With 10 units per character and maxWidth 40, "ab cd"
// stops after the c, goes back to the space and gives "ab", leaving "cd".
char* FenraString::GetLine(const char** pp, f32* width, f32 maxWidth, const void* font, FenraCharWidthFn charWidth,
                           s32 (*textWidth)(const void*, const char*)) {
  char scratch[kLineChars + 1];
  // breakLen is the length of the line if it is cut at the last break seen, breakNext the place in
  // the source where the rest begins.
  u32 n = 0, breakLen = 0;
  f32 w = 0.0f;
  const char* s = *pp;
  const char* breakNext = nullptr;
  bool hard = false;
  for (;;) {
    if (*s == 0 || *s == '\n' || *s == '\r') {
      breakLen = n;
      breakNext = s;
      hard = true;
      break;
    }
    // A line always takes one character, so a box narrower than any
    // character cannot stall the layout.
    if (n && w >= maxWidth) break;
    if (n == kLineChars) break;  // the scratch is full: the rest goes on the next line
    // A space breaks before itself and is dropped, while a hyphen, handled below, stays at the end
    // of its line.
    if (*s == ' ') breakLen = n, breakNext = s;
    const u8 c = DecodeChar(&s);
    scratch[n++] = char(c);
    w += f32(charWidth(font, c));
    if (c == '-') breakLen = n, breakNext = s;
  }
  const char* next;
  u32 len;
  // A break of length 0, such as a leading space, would give an empty line, so the text is cut at
  // the current character instead.
  if (breakNext && breakLen) {
    len = breakLen;
    next = breakNext;
  } else {
    len = n;
    next = s;
    if (hard && n == 0 && *s) ++next;  // an empty line swallows its break
  }
  // Takes one line break only, so "a\n\nb" yields "a", an empty line and "b".
  if (*next == '\n' || *next == '\r') ++next;
  while (*next == ' ') ++next;
  *pp = next;
  if (len == 0) {
    *width = 0.0f;
    return nullptr;
  }
  // The width is measured again from the final text, because w also counts characters after the
  // break.
  char* line = static_cast<char*>(Fenra::AllocateMem(int(len + 1)));
  std::memcpy(line, scratch, len);
  line[len] = 0;
  *width = f32(textWidth(font, line));
  return line;
}

void FenraString::Layout(IvoxAllocateStringParameters* req, const void* font, f32 lineHeight,
                         FenraCharWidthFn charWidth, s32 (*textWidth)(const void*, const char*)) {
  // A single-line field gets a width that is in practice unlimited.
  const f32 maxWidth = m_bMultiline ? m_fX1 - m_fX0 : 100000.0f;
  s32 maxLines = 1;
  if (m_bMultiline) {
    maxLines = s32(kMaxLines);
    if (req->eBoxAlignment == IvoxStringAlignment_None && lineHeight > 0.0f) {
      // The number of whole lines that fit, at least one: a height of 100 with lines of 30 gives
      // 3. Large values are caught before the conversion to an integer.
      const f32 fit = (m_fY1 - m_fY0) / lineHeight;
      maxLines = fit >= f32(kMaxLines) ? s32(kMaxLines) : fit < 1.0f ? 1 : s32(fit);
    }
  }
  s32 lines = 0;
  f32 widest = 0.0f;
  const char* p = req->szString ? req->szString : "";
  while (*p) {
    f32 w = 0.0f;
    char* line = GetLine(&p, &w, maxWidth, font, charWidth, textWidth);
    // A line offset of 1 puts the first line in slot 0; with 3, the first two lines get negative
    // slots and are freed. All lines are still built, because the request wants the total count
    // and the widest.
    const s64 slot = s64(lines) + 1 - req->nLineOffset;
    if (slot >= 0 && slot < maxLines)
      m_astrString[slot] = line;
    else
      Fenra::FreeMem(line);
    if (w > widest) widest = w;
    ++lines;
  }
  // One past the last slot reached: 5 lines at offset 3 give 3. It is then limited to the slots
  // available.
  const s64 reached = s64(1) - req->nLineOffset + lines;
  m_uNumLines = u16(reached < 0 ? 0 : reached < maxLines ? reached : maxLines);
  req->nMaxScroll = lines;
  m_fWidest = widest;
  m_fLineHeight = lineHeight;
  m_uAllLines = u16(lines < 65535 ? lines : 65535);
  req->fTextWidth = req->fStrLen = widest;
  req->fTextHeight = f32(reached) * lineHeight;
}

// The request is both input and output: Layout writes the measured sizes into it. The edges are
// saved here and put back at the end, and the border comes off this object's copy only.
FenraString::FenraString(const FenraFonts& fonts, IvoxAllocateStringParameters* req) {
  const f32 x1 = req->x1, y1 = req->y1;
  m_fX0 = req->x0;
  m_fY0 = req->y0;
  m_fX1 = x1 - BORDER_SIZE;
  m_fY1 = y1 - BORDER_SIZE;
  m_eAlignment = req->eAlignment;
  m_bMultiline = req->bMultiline ? 1 : 0;
  m_fFontHeight = req->fFontHeight;
  const u32 c = req->nColour;
  // The colour word is alpha, red, green, blue from the top byte down, and is kept as red, green,
  // blue, alpha from 0 to 1.
  m_color[0] = f32((c >> 16) & 0xFF) / 255.0f;
  m_color[1] = f32((c >> 8) & 0xFF) / 255.0f;
  m_color[2] = f32(c & 0xFF) / 255.0f;
  m_color[3] = f32(c >> 24) / 255.0f;
  u16 index = 0;
  // A height that does not fit 16 bits, or is NaN, becomes 0 before the cast. If the search fails,
  // font 0 is used.
  const f32 h = m_fFontHeight > 0.0f && m_fFontHeight < 65535.0f ? m_fFontHeight : 0.0f;
  if (!req->szFontName || !fonts.FindFont(req->szFontName, u16(h), &index)) index = 0;
  m_uFont = index;
  const Font_t* font = fonts.GetFont(index);
  if (font) {
    // Draw takes its line step from the same font call, so the spacing matches what was measured
    // here.
    Layout(req, font, f32(FontGetDescent(font)), FontCharWidth, FontTextWidth);
  } else {
    // No fonts: nothing to measure or draw.
    req->nMaxScroll = 0;
    req->fTextWidth = req->fStrLen = req->fTextHeight = 0.0f;
  }
  req->x1 = x1;
  req->y1 = y1;
}

FenraString::~FenraString() {
  // Covers only the lines Layout kept; it freed the others itself.
  for (u32 i = 0; i < m_uNumLines && i < kMaxLines; ++i) Fenra::FreeMem(m_astrString[i]);
}

static f32 Clamp01(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

// Uses only the colours of the clip; its matrix is not applied here.
void FenraString::Draw(const FenraFonts& fonts, IvoxClipTransform* clip) {
  Font_t* font = fonts.GetFont(m_uFont);
  if (!font || !clip) return;
  const f32* M = clip->colorMul;
  const f32* T = clip->colorAdd;
  f32 rgba[4] = {Clamp01(m_color[0] * M[1] + T[1]), Clamp01(m_color[1] * M[2] + T[2]),
                 Clamp01(m_color[2] * M[3] + T[3]), 0.0f};
  f32 a = m_color[3] * M[0];
  // Same alpha rule as FenraStyleColour on a scale of 0 to 1: an addend of 0.75 takes off 0.25,
  // and 0 means none.
  if (T[0] != 0.0f) a -= 1.0f - T[0];
  rgba[3] = Clamp01(a);
  FontSetRenderColor(0, rgba);
  FenraRenderState::Set(FenraRenderState::CONFIG_TEXT);
  Vec3_t pos{m_fX0, 0.0f, 0.0f};
  s32 flags = 0;
  if (m_eAlignment == IvoxStringAlignment_Right) {
    // The x position is the anchor that the layout flag refers to: right edge, middle or, without
    // a flag, left edge.
    pos.vx = m_fX1;
    flags = FONT_LAYOUT_RIGHT;
  } else if (m_eAlignment == IvoxStringAlignment_Center) {
    pos.vx = (m_fX0 + m_fX1) * 0.5f;
    flags = FONT_LAYOUT_CENTER;
  }
  const bool masked = FenraRenderUnit::s_bMaskOn;
  // Set only while a mask is active and cleared after the loop, so later text is not affected.
  if (masked) FontSetRenderFlags(0x20);
  FontLLRenderBegin();
  const f32 lineHeight = f32(FontGetDescent(font));
  for (u32 i = 0; i < m_uNumLines && i < kMaxLines; ++i) {
    if (m_astrString[i]) FontLLRenderText(font, m_astrString[i], flags, 1000, &pos);
    // Moves down for empty lines too, which keeps blank lines visible as gaps.
    pos.vy += lineHeight;
  }
  if (masked) FontClearRenderFlags(0x20);
}
