// Custom car compositing: palettes, decals, numbers, detail, reduction, tiling.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/ui/customcar/ccfixture.h"
#include "ui/customcar/customcartex.h"
#include "ui/customcar/wuquant.h"

using namespace cctest;

namespace {
// Channels are not masked, so each must stay within 0 to 255 or it spills into its neighbour.
constexpr u32 Argb(u32 a, u32 r, u32 g, u32 b) { return (a << 24) | (r << 16) | (g << 8) | b; }

// The starting car of these tests: no sponsors, number 7, and scheme type and stripes left at
// zero. Each test then changes only the fields it is about.
CustomCarInfoT Specs() {
  CustomCarInfoT s{};
  s.carId = 10;
  s.model = 0;
  for (s16& sp : s.sponsors) sp = -1;
  // The first five colours return as c0 to c4 in the scheme palette test, so the two lists must
  // change together.
  const CustomCarColorT cols[9] = {{200, 0, 0},   {0, 200, 0},   {0, 0, 200},   {100, 100, 100}, {50, 60, 70},
                                   {240, 240, 0}, {0, 240, 240}, {240, 0, 240}, {10, 20, 30}};
  std::memcpy(s.colors, cols, sizeof(cols));
  s.number = 7;
  return s;
}

// A font of 11 glyphs: glyph g is opaque (index 1) in columns [lo, hi) of its cell.
Tex Font(u32 cw, u32 ch, const u32 (&lo)[11], const u32 (&hi)[11]) {
  // Eleven cells side by side in one row: the digits 0 to 9, then cell 10, which serves as the
  // blank.
  Tex t = Image8(cw * 11, ch);
  t.palette[1] = Opaque(31, 31, 31);
  for (u32 g = 0; g < 11; ++g)
    for (u32 r = 0; r < ch; ++r)
      for (u32 c = lo[g]; c < hi[g]; ++c) t.texels[r * t.w + g * cw + c] = 1;
  return t;
}
// Ink columns by glyph, end exclusive: 7 covers [6, 20), 14 columns; 1 covers [10, 17), 7 columns;
// 0 covers [3, 24), 21 columns. Glyph 10 has an empty range and therefore no ink. The uneven
// margins make a mistake in kerning show up as a shifted column.
constexpr u32 kLo[11] = {3, 10, 4, 4, 2, 5, 3, 6, 4, 4, 0};
constexpr u32 kHi[11] = {24, 17, 23, 22, 25, 22, 24, 20, 23, 23, 0};

class CustomCarTex : public HeapTest {};
}  // namespace

// The rows hold in both directions only because their colours have the low bits clear that the
// 16-bit form drops. For example 0x3A5C has its top bit clear, so it reads as alpha 3 and nibbles
// 10, 5 and 12, giving 3 x 32 = 96, then 160, 80 and 192.
TEST(CustomCarColours, HardwareColourConversionsKeepTheirBitLayout) {
  struct Row {
    u16 hw;
    u32 argb;
  } rows[] = {
      {0xFFFF, Argb(255, 248, 248, 248)}, {0x8000, Argb(255, 0, 0, 0)}, {0xFC00, Argb(255, 248, 0, 0)},
      {0x6FFF, Argb(192, 240, 240, 240)}, {0x0000, Argb(0, 0, 0, 0)},   {0x3A5C, Argb(96, 160, 80, 192)},
  };
  // Widening fills the low bits with zeros, so a full 5-bit channel becomes 31 x 8 = 248, not 255.
  for (const Row& r : rows) {
    EXPECT_EQ(_CustomCarTexGetColor32(r.hw), r.argb) << std::hex << r.hw;
    EXPECT_EQ(_CustomCarTexGetHWColor(r.argb), r.hw) << std::hex << r.argb;
  }
  // Alpha 224 is the first opaque one; 223 keeps three alpha bits.
  EXPECT_EQ(_CustomCarTexGetHWColor(Argb(224, 0, 0, 0)), 0x8000);
  // 223 >> 5 is 6 and 255 >> 4 is 15, hence 0x6 followed by three F nibbles.
  EXPECT_EQ(_CustomCarTexGetHWColor(Argb(223, 255, 255, 255)), 0x6FFF);
  const CustomCarColorT c{1, 2, 3};
  // The combined word has red in its lowest byte and the extra argument in its highest, unlike the
  // order Argb builds.
  EXPECT_EQ(CustomCarCombineColors(&c, 9), 0x09030201u);
  u8 split[8];
  const u32 two[2] = {Argb(1, 2, 3, 4), Argb(5, 6, 7, 8)};
  _CustomCarTexGenerateHWSplitPalette(split, two, 2);
  const u8 want[8] = {3, 2, 7, 6, 1, 4, 5, 8};  // (G, R) entries, then (A, B)
  EXPECT_EQ(std::memcmp(split, want, 8), 0);
}

// Each row draws the scheme picture through the generated palette onto a new canvas. Since texel i
// has index i in a 16 x 16 picture, palette entry e can be read back at (e % 16, e / 16).
TEST_F(CustomCarTex, SchemePaletteFollowsTheSchemeTypeTable) {
  // Scheme texel i = index i; entry i has its own opaque colour.
  Tex scheme = Image8(16, 16);
  // The constant blue of 7 keeps an untouched entry from being mistaken for black.
  for (u32 i = 0; i < 256; ++i) {
    scheme.texels[i] = u8(i);
    scheme.palette[i] = Opaque(i % 32, (i / 8) % 32, 7);
  }
  const u32 c0 = Argb(255, 200, 0, 0), c1 = Argb(255, 0, 200, 0), c2 = Argb(255, 0, 0, 200),
            c3 = Argb(255, 100, 100, 100), c4 = Argb(255, 50, 60, 70), black = Argb(255, 0, 0, 0);
  // The expected colour of an entry that the scheme type leaves as the picture has it.
  auto own = [&](u32 i) { return _CustomCarTexGetColor32(scheme.palette[i]); };
  struct Row {
    u32 type;
    u8 test;
    u32 entry;
    u32 want;
  };
  // Entries below 16 keep their own colour on a normal car, and the types place their colours at
  // different stops above that. Type 1 runs from c0 at 16 to c1 at 255: entry 135 is 119 of 239
  // steps along, so red falls from 200 to 100 and green rises to 99. Types 2 to 4 return to c0 at
  // 255. Types 5 to 7 go to black at 159 and leave the entries from 160 alone; type 9 changes 255
  // but not 254. A test car is grey whatever its type.
  const Row rows[] = {
      {0, 0, 15, own(15)}, {0, 0, 16, c0},   {0, 0, 255, c0},   {1, 0, 16, c0},    {1, 0, 255, c1},
      {1, 0, 135, Argb(255, 100, 99, 0)},      {2, 0, 112, c1},   {2, 0, 208, c2},   {2, 0, 255, c0},
      {3, 0, 80, c1},      {3, 0, 144, c2},  {3, 0, 208, c3},   {3, 0, 255, c0},   {4, 0, 64, c1},
      {4, 0, 112, c2},     {4, 0, 160, c3},  {4, 0, 208, c4},   {4, 0, 255, c0},   {5, 0, 16, c0},
      {6, 0, 64, c1},      {7, 0, 112, c2},  {5, 0, 159, black}, {5, 0, 160, own(160)}, {5, 0, 255, own(255)},
      {9, 0, 255, black},  {9, 0, 254, own(254)}, {0, 1, 0, Argb(255, 125, 125, 125)}, {3, 1, 255, Argb(255, 125, 125, 125)},
  };
  TexMatTypeHdr_t* schemeFile = MakeFile({scheme});
  CustomCarLayerT layers[CCTEX_COUNT] = {};
  layers[CCTEX_SCHEME] = {20, schemeFile};
  for (const Row& r : rows) {
    // A new canvas per row, so that a colour left by the row before cannot satisfy the check.
    TexMatTypeHdr_t* canvas = MakeFile({Canvas(16, 16)});
    CustomCarInfoT s = Specs();
    s.schemeTypeColors = r.type;
    CustomCarTexGeneratePalette32b(&s, canvas, layers, r.test);
    EXPECT_EQ(Px(canvas, r.entry % 16, r.entry / 16), r.want) << "type " << r.type << " entry " << r.entry;
    MemFree(canvas);
  }
  MemFree(schemeFile);
}

// The decal is put at x 1, so its clear texel lands on column 1 and its opaque one on column 2.
TEST_F(CustomCarTex, AlphaBlendOfClearAndOpaqueTexels) {
  Tex decal = Image8(2, 1);
  decal.texels = {0, 1};
  decal.palette[0] = 0x0000;                // alpha 0
  decal.palette[1] = Opaque(25, 0, 0);      // 200, 0, 0
  TexMatTypeHdr_t* d = MakeFile({decal});
  // Alpha 77 would show it if the blend wrote the decal's alpha or a full 255 instead of keeping
  // the canvas's.
  TexMatTypeHdr_t* cv = MakeFile({Canvas(4, 1, Argb(77, 50, 200, 9))});
  // Red 200 over 50 gives 255 x 150 >> 8 = 149, so 199. Green 0 over 200 gives -51000 >> 8 = -200,
  // because the shift rounds down, so it reaches 0 exactly.
  CustomCarTexAlphaBlend(cv, d, 1, 0);
  EXPECT_EQ(Px(cv, 1, 0), Argb(77, 50, 200, 9));  // unchanged under alpha 0
  // (255 x (s - d)) >> 8 falls one short when s > d; s < d reaches s; alpha kept.
  EXPECT_EQ(Px(cv, 2, 0), Argb(77, 199, 0, 0));
  MemFree(d);
  MemFree(cv);
}

// Both decals extend past an edge. From x 318 only 66 of the 256 columns fit on a canvas 384 wide;
// the rest must be dropped, as column 384 of one row is the address of column 0 in the next.
TEST_F(CustomCarTex, DecalsAreClippedToTheCanvas) {
  // A 256-wide decal at x 318 and stripes running past the bottom edge.
  Tex wide = Image8(256, 20, 1);
  wide.palette[1] = Opaque(31, 0, 0);
  Tex tall = Image8(256, 64, 1);
  tall.palette[1] = Opaque(0, 31, 0);
  TexMatTypeHdr_t* wideF = MakeFile({wide});
  TexMatTypeHdr_t* tallF = MakeFile({tall});
  TexMatTypeHdr_t* cv = MakeFile({Canvas(384, 384)});
  CustomCarLayerT layers[CCTEX_COUNT] = {};
  // Layer 9 draws for sponsor 1, so the layer file and the sponsor number below are both needed
  // for anything to appear.
  layers[9] = {418, wideF};
  layers[CCTEX_ROOKIE] = {219, tallF};
  CustomCarInfoT s = Specs();
  s.sponsors[1] = 3;
  // Without this flag the stripes layer draws nothing and the bottom edge would go untested.
  s.rookieStripes = 1;
  CustomCarTexBlendDecal(&s, cv, layers, nullptr, 0, CustomCarTexE(9));
  CustomCarTexBlendDecal(&s, cv, layers, nullptr, 0, CCTEX_ROOKIE);
  // 247 and not 248: 255 x 248 >> 8 is 247 over a black canvas.
  EXPECT_EQ(Px(cv, 383, 108), Argb(255, 247, 0, 0));
  EXPECT_EQ(Px(cv, 317, 108), Argb(255, 0, 0, 0));
  EXPECT_EQ(Px(cv, 0, 109), Argb(255, 0, 0, 0));  // nothing wrapped into the next row
  EXPECT_EQ(Px(cv, 122, 383), Argb(255, 0, 247, 0));
  MemFree(wideF);
  MemFree(tallF);
  MemFree(cv);
}

// One plain yellow decal serves the sponsor, sticker and stripes layers, so the only question is
// whether a layer draws at its slot.
TEST_F(CustomCarTex, SponsorSlotsOfMinusOneAndTheTestCarLeaveTheCanvasAlone) {
  Tex decal = Image8(8, 8, 1);
  decal.palette[1] = Opaque(31, 31, 0);
  TexMatTypeHdr_t* df = MakeFile({decal});
  CustomCarLayerT layers[CCTEX_COUNT] = {};
  for (s32 l = CCTEX_SPONSOR0; l <= CCTEX_ROOKIE; ++l) layers[l] = {u32(l), df};
  const CustomCarDecalCoordT* slots = CustomCar_DecalsCoords[0];
  // Sponsor 0 feeds one layer and sponsors 1 to 4 feed two each; the slot numbers do not follow
  // the layer numbers, so they are listed.
  struct Row {
    s32 layer, slot, sponsor;
  } rows[] = {{7, 0, 0}, {8, 4, 1}, {9, 1, 1}, {10, 2, 2}, {11, 3, 2}, {12, 11, 3}, {13, 12, 3}, {14, 13, 4}, {15, 14, 4}};
  for (const Row& r : rows) {
    // The first pass leaves the sponsors at -1. The second sets only the row's own sponsor, so a
    // layer that looked at a different one would stay blank and fail.
    for (s32 set = 0; set < 2; ++set) {
      TexMatTypeHdr_t* cv = MakeFile({Canvas(384, 384)});
      CustomCarInfoT s = Specs();
      if (set) s.sponsors[r.sponsor] = 5;
      CustomCarTexBlendDecal(&s, cv, layers, nullptr, 0, CustomCarTexE(r.layer));
      // One texel at the slot's corner is enough, as the decal is filled with a single opaque
      // index.
      const bool drawn = Px(cv, slots[r.slot].x, slots[r.slot].y) != Argb(255, 0, 0, 0);
      EXPECT_EQ(drawn, set == 1) << "layer " << r.layer;
      MemFree(cv);
    }
  }
  // Stickers always; stripes only when due; a test car draws only the detail pass.
  TexMatTypeHdr_t* cv = MakeFile({Canvas(384, 384)});
  // Specs leaves rookieStripes at 0, which is why slot 15 must still be black after the stripes
  // call.
  CustomCarInfoT s = Specs();
  CustomCarTexBlendDecal(&s, cv, layers, nullptr, 0, CCTEX_STICKERS_A);
  CustomCarTexBlendDecal(&s, cv, layers, nullptr, 0, CCTEX_ROOKIE);
  EXPECT_NE(Px(cv, slots[7].x, slots[7].y), Argb(255, 0, 0, 0));
  EXPECT_EQ(Px(cv, slots[15].x, slots[15].y), Argb(255, 0, 0, 0));
  // With the sponsor set, the test car argument is the only thing left that can keep layer 7 from
  // drawing.
  s.sponsors[0] = 1;
  CustomCarTexBlendDecal(&s, cv, layers, nullptr, 1, CustomCarTexE(7));
  EXPECT_EQ(Px(cv, slots[0].x, slots[0].y), Argb(255, 0, 0, 0));
  MemFree(cv);
  MemFree(df);
}

// In k[a][b], a is the right-hand glyph and b the left-hand one: the value is the blank left of a
// plus the blank right of b. Glyph 10 is blank, so pairing with it yields one side's margin alone.
TEST_F(CustomCarTex, KerningAndDigitOffsets) {
  TexMatTypeHdr_t* font = MakeFile({Font(kLargeCellW, kLargeCellH, kLo, kHi)});
  CustomCarKern_t k;
  CustomCarTexKernFont(font, &k, kLargeCellW, kLargeCellH);
  EXPECT_EQ(k.k[7][10], kLo[7]);               // blank left of 7
  EXPECT_EQ(k.k[10][7], kLargeCellW - kHi[7]);  // blank right of 7
  EXPECT_EQ(k.k[0][1], kLo[0] + kLargeCellW - kHi[1]);
  EXPECT_EQ(k.k[10][10], kLargeCellW);          // an empty glyph keeps the cell width
  // The return value is the number of digits, out[3] the total ink width, and out[1] and out[2]
  // how far those digits move left of their plain cell positions.
  s32 out[4];
  EXPECT_EQ(_CustomCarTexCalculateOffsets(out, 7, kLargeCellW, &k), 1);
  EXPECT_EQ(out[3], s32(kHi[7] - kLo[7]));
  EXPECT_EQ(_CustomCarTexCalculateOffsets(out, 10, kLargeCellW, &k), 2);
  // With a cell width W this is 10 + 3 + W - 17 = W - 4. The second cell moves from W to 4 and its
  // ink starts at 4 + 3 = 7, straight after the 7 ink columns of the 1.
  EXPECT_EQ(out[1], s32(kLo[1] + k.k[0][1]));
  EXPECT_EQ(out[3], s32(kHi[1] - kLo[1] + kHi[0] - kLo[0]));
  EXPECT_EQ(_CustomCarTexCalculateOffsets(out, 199, kLargeCellW, &k), 3);
  // The shifts add up: the third digit moves by the second's shift plus the kerning of its own
  // pair.
  EXPECT_EQ(out[2], out[1] + k.k[9][9]);
  MemFree(font);
}

// The number is measured by its ink and not by its cells, so uneven glyph margins must not move it
// off centre.
TEST_F(CustomCarTex, NumbersSevenAndTenAreCentredInEachBox) {
  TexMatTypeHdr_t* font = MakeFile({Font(kLargeCellW, kLargeCellH, kLo, kHi)});
  CustomCarKern_t k;
  CustomCarTexKernFont(font, &k, kLargeCellW, kLargeCellH);
  CustomCarLayerT layers[CCTEX_COUNT] = {};
  layers[CCTEX_LARGE_FONT] = {189, font};
  const CustomCarDecalCoordT* slots = CustomCar_DecalsCoords[0];
  const u32 black = Argb(255, 0, 0, 0);
  for (u16 number : {u16(7), u16(10)}) {
    TexMatTypeHdr_t* cv = MakeFile({Canvas(384, 384)});
    CustomCarInfoT s = Specs();
    s.number = number;
    CustomCarTexBlendDecal(&s, cv, layers, &k, 0, CCTEX_LARGE_FONT);
    // 14 columns for 7, and 7 + 21 = 28 for 10.
    const s32 drawn = number == 7 ? s32(kHi[7] - kLo[7]) : s32(kHi[1] - kLo[1] + kHi[0] - kLo[0]);
    // Door and roof: opaque columns exactly [x0, x0 + drawn), no gap between digits.
    for (s32 slot : {5, 9}) {
      // The row offset of 5 is arbitrary, since the test glyphs are inked over their full height.
      const s32 x0 = slots[slot].x + (s32(slots[slot].width) - drawn) / 2, y = slots[slot].y + 5;
      EXPECT_EQ(Px(cv, u32(x0 - 1), u32(y)), black) << number << " slot " << slot;
      // Each column is checked, because a gap between the digits would leave a black one in the
      // middle.
      for (s32 x = x0; x < x0 + drawn; ++x) EXPECT_NE(Px(cv, u32(x), u32(y)), black) << number << " x " << x;
      EXPECT_EQ(Px(cv, u32(x0 + drawn), u32(y)), black) << number << " slot " << slot;
    }
    // The far door turned round: the first column at the box's right, rows upward.
    const s32 x2 = slots[6].x + s32(slots[6].width) - (s32(slots[6].width) - drawn) / 2;
    // Rows count up from y2, so a cell of 38 rows covers y2 - 37 to y2, and y2 - 38 must be
    // untouched.
    const s32 y2 = slots[6].y + s32(kLargeCellH);
    EXPECT_NE(Px(cv, u32(x2), u32(y2)), black);
    EXPECT_EQ(Px(cv, u32(x2 + 1), u32(y2)), black);
    EXPECT_NE(Px(cv, u32(x2 - drawn + 1), u32(y2 - 37)), black);
    EXPECT_EQ(Px(cv, u32(x2 - drawn), u32(y2 - 37)), black);
    EXPECT_EQ(Px(cv, u32(x2), u32(y2 - 38)), black);
    MemFree(cv);
  }
  MemFree(font);
}

// Beyond the values checked, the drawing calls must cope with glyph cells that lie partly or
// wholly outside the font picture.
TEST_F(CustomCarTex, SmallFontsDetailMapsAndUIBoxesThatDoNotFitAreClipped) {
  // A font narrower and lower than its cells, detail and highlight smaller
  // than the canvas, a UI texture narrower than its number box.
  Tex smallFont = Image8(40, 10, 1);
  smallFont.palette[1] = Opaque(31, 31, 31);
  TexMatTypeHdr_t* font = MakeFile({smallFont});
  CustomCarKern_t k;
  CustomCarTexKernFont(font, &k, kUICellW, kUICellH);
  Tex detail = Image8(100, 50, 1);
  detail.palette[1] = Opaque(16, 16, 16);
  // The highlight has 30 rows and the detail 50. The lower one sets the limit, so row 29 is drawn
  // and row 30 is not.
  Tex highlight = Image8(100, 30, 200);
  TexMatTypeHdr_t* det = MakeFile({detail});
  TexMatTypeHdr_t* hl = MakeFile({highlight});
  TexMatTypeHdr_t* cv = MakeFile({Canvas(384, 384)});
  CustomCarLayerT layers[CCTEX_COUNT] = {};
  layers[CCTEX_DETAIL] = {15, det};
  layers[CCTEX_HIGHLIGHT] = {10, hl};
  layers[CCTEX_LARGE_FONT] = {189, font};
  CustomCarInfoT s = Specs();
  // Three digits reach furthest past the narrow font and the UI texture.
  s.number = 199;
  CustomCarTexBlendDecal(&s, cv, layers, nullptr, 0, CCTEX_DETAIL);
  EXPECT_NE(Px(cv, 99, 29), Argb(255, 0, 0, 0));
  EXPECT_EQ(Px(cv, 99, 30), Argb(255, 0, 0, 0));
  EXPECT_EQ(Px(cv, 100, 0), Argb(255, 0, 0, 0));
  CustomCarTexBlendDecal(&s, cv, layers, &k, 0, CCTEX_LARGE_FONT);
  // The fill of 0xEE is above 1, so the check below also fails for a texel that the number drawing
  // never wrote.
  std::vector<u8> ui(16 * 8, 0xEE);
  // Room for 256 two-byte entries.
  u8 pal[512];
  _CustomCarTexDrawUINumber(&s, ui.data(), 16, 8, pal, font, &k, 0);
  for (u32 r = 0; r < 8; ++r)
    for (u32 c = 0; c < 16; ++c) EXPECT_LE(ui[r * 16 + c], 1) << r << "," << c;
  MemFree(font);
  MemFree(det);
  MemFree(hl);
  MemFree(cv);
}

// The helper is called directly on a four-texel row. Texel 0 goes through the formula and texel 1,
// whose alpha is cleared, goes around it, so the highlight must not brighten that one.
TEST_F(CustomCarTex, DetailAndHighlightFormula) {
  // d = 100 under a half-clear detail colour of 160 and highlight 128:
  // m = (128 x 20 >> 8) + 255 = 265; ((96 x 60 + 25600) x 265 + 326400) >> 16 = 131.
  Tex detail = Image8(4, 1, 1);
  detail.palette[1] = u16((3u << 12) | (10u << 8) | (10u << 4) | 10u);  // A 96, RGB 160
  Tex highlight = Image8(4, 1, 128);
  TexMatTypeHdr_t* det = MakeFile({detail});
  TexMatTypeHdr_t* hl = MakeFile({highlight});
  Tex canvas = Canvas(4, 1, Argb(255, 100, 100, 100));
  canvas.texels[4] = 0;  // texel 1 clear: takes the detail colour whole
  TexMatTypeHdr_t* cv = MakeFile({canvas});
  _CustomCarTexDetailHighlight(cv, det, hl);
  EXPECT_EQ(Px(cv, 0, 0), Argb(255, 131, 131, 131));
  EXPECT_EQ(Px(cv, 1, 0), Argb(96, 160, 160, 160));
  MemFree(det);
  MemFree(hl);
  MemFree(cv);
}

// The template takes priority over the reduced picture: its opaque texels keep their index, and
// its palette entries from 216 up are carried over. That leaves 216 entries for the quantised
// colours.
TEST_F(CustomCarTex, ReductionKeepsTheTemplateWhereItIsOpaque) {
  Tex canvas = Canvas(384, 384);
  std::mt19937 rng(5);
  // Sixteen bands of 24 rows with noise in red and blue. At 6 bits a channel this offers 16 x 2 x
  // 16 = 512 cells, more than 216 entries can hold, so colours have to be merged.
  for (size_t i = 0; i < 384 * 384; ++i) {
    const u32 band = u32(i / 384 / 24);
    canvas.texels[4 * i + 1] = u8(band * 16 + rng() % 8);
    canvas.texels[4 * i + 2] = u8(255 - band * 16);
    canvas.texels[4 * i + 3] = u8(rng() % 64);
  }
  // Index 0 is clear and lets the picture through; only the 10 x 10 corner uses opaque entries,
  // 220 in the upper half and 5 in the lower.
  Tex templ = Image8(384, 384, 0);
  for (u32 i = 216; i < 256; ++i) templ.palette[i] = Opaque(i % 32, 3, 9);
  templ.palette[5] = Opaque(1, 1, 1);
  for (u32 r = 0; r < 10; ++r)
    for (u32 c = 0; c < 10; ++c) templ.texels[r * 384 + c] = r < 5 ? 220 : 5;
  TexMatTypeHdr_t* src = MakeFile({canvas});
  TexMatTypeHdr_t* t = MakeFile({templ});
  // Filled with 0xFF so that a texel the reduction skipped would break the limit of 216 below.
  Tex out = Image8(384, 384, 0xFF);
  TexMatTypeHdr_t* dst = MakeFile({out});
  ASSERT_TRUE(CustomCarTexConvert32to8b(src, dst, t));
  const u8* px = Texels(dst);
  EXPECT_EQ(px[0], 220);
  EXPECT_EQ(px[9 * 384 + 9], 5);  // any template index where it is opaque
  for (u32 i = 216; i < 256; ++i) EXPECT_EQ(Pal(dst, i), templ.palette[i]) << i;
  u32 maxIndex = 0;
  // Starts below the corner patch, where the template is clear and only quantised indices may
  // appear.
  for (u32 r = 10; r < 384; ++r)
    for (u32 c = 0; c < 384; ++c) maxIndex = std::max<u32>(maxIndex, px[r * 384 + c]);
  EXPECT_LT(maxIndex, 216u);
  // The quantised colours are opaque RGB5A3 entries.
  for (u32 i = 0; i < 16; ++i) EXPECT_TRUE(Pal(dst, i) & 0x8000) << i;
  MemFree(src);
  MemFree(t);
  MemFree(dst);
}

TEST_F(CustomCarTex, ReductionIsRefusedWithoutItsWorkingSet) {
  // The fixture's 16 MB heap has to go first; TearDown then closes the smaller one in its place.
  MemShutdown();
  ASSERT_EQ(TestMainHeapUp(0x300000), 0u);  // smaller than the quantiser's 5.2 MB
  TexMatTypeHdr_t* src = MakeFile({Canvas(384, 384, Argb(255, 1, 2, 3))});
  Tex out = Image8(384, 384, 0x77);
  TexMatTypeHdr_t* dst = MakeFile({out});
  // Both files fit in 3 MB, so a null here means the setup failed and not the refusal under test.
  ASSERT_TRUE(src && dst);
  EXPECT_FALSE(CustomCarTexConvert32to8b(src, dst, nullptr));
  // A refused reduction must leave the destination as it was.
  EXPECT_EQ(Texels(dst)[0], 0x77);
  MemFree(src);
  MemFree(dst);
}

// A last argument of 1 tiles the buffer in place and 0 restores it. The round trip alone would
// accept any reversible order, so single texels are also checked at computed addresses.
TEST(CustomCarTiling, EightAndThirtyTwoBitTilesRoundTrip) {
  // 384 x 384 8-bit: 48 x 96 tiles of 32 bytes.
  std::vector<u8> t8(384 * 384);
  // Adding the row number keeps the pattern from repeating every second row.
  for (size_t i = 0; i < t8.size(); ++i) t8[i] = u8(i * 7 + i / 384);
  std::vector<u8> tiled = t8;
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(tiled.data(), 384, 384, 8, 1));
  const u32 x = 100, y = 201;
  // Here (201 / 4) x 48 + 100 / 8 = 2412; within that tile the texel is at row 1, column 4, so
  // byte 77196.
  const size_t tile = (y / 4) * 48 + x / 8;
  EXPECT_EQ(tiled[tile * 32 + (y % 4) * 8 + x % 8], t8[y * 384 + x]);
  EXPECT_EQ(tiled[48 * 96 * 32 - 1], t8.back());
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(tiled.data(), 384, 384, 8, 0));
  EXPECT_EQ(tiled, t8);
  // 32-bit: 4 x 4 tiles, (A, R) pairs then (G, B) pairs.
  std::vector<u8> t32(8 * 4 * 4);
  // 128 different byte values, so a byte in the wrong place cannot match by chance.
  for (size_t i = 0; i < t32.size(); ++i) t32[i] = u8(i);
  std::vector<u8> s32 = t32;
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(s32.data(), 8, 4, 32, 1));
  // The source offset is 21 x 4 = 84. Tile 1 starts at byte 64 and entry 9 puts its A at 64 + 18 =
  // 82, with G another 32 bytes on.
  const size_t lin = (2 * 8 + 5) * 4, k = 2 * 4 + 1;  // texel (5, 2): tile 1, entry 9
  EXPECT_EQ(s32[64 + 2 * k], t32[lin]);
  EXPECT_EQ(s32[64 + 2 * k + 1], t32[lin + 1]);
  EXPECT_EQ(s32[64 + 32 + 2 * k], t32[lin + 2]);
  EXPECT_EQ(s32[64 + 32 + 2 * k + 1], t32[lin + 3]);
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(s32.data(), 8, 4, 32, 0));
  EXPECT_EQ(s32, t32);
  // Every texel of several bands of tiles where the plain layout puts it.
  constexpr u32 kW = 12, kH = 8;
  std::vector<u8> big(kW * kH * 4), want(big.size());
  for (size_t i = 0; i < big.size(); ++i) big[i] = u8(i * 13 + 5);
  for (u32 ty = 0; ty < kH; ++ty)
    for (u32 tx = 0; tx < kW; ++tx) {
      // A tile takes 64 bytes for 16 texels. Here there are 3 tiles across and 2 bands down, so a
      // wrong tile stride shows in the second band.
      const size_t at = ((ty / 4) * (kW / 4) + tx / 4) * 64, e = (ty % 4) * 4 + tx % 4;
      const u8* px = &big[(ty * kW + tx) * 4];
      want[at + 2 * e] = px[0], want[at + 2 * e + 1] = px[1];
      want[at + 32 + 2 * e] = px[2], want[at + 32 + 2 * e + 1] = px[3];
    }
  std::vector<u8> tiledBig = big;
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(tiledBig.data(), kW, kH, 32, 1));
  EXPECT_EQ(tiledBig, want);
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(tiledBig.data(), kW, kH, 32, 0));
  EXPECT_EQ(tiledBig, big);
  // Sizes the layout cannot take are refused untouched.
  std::vector<u8> odd(12 * 4, 3);
  // A width of 12 is not a multiple of the 8-bit tile's 8 columns; a height of 3, in the next
  // call, is not a multiple of 4 rows.
  EXPECT_FALSE(LLCustomCarTexSwizzleTexture(odd.data(), 12, 4, 8, 1));
  EXPECT_FALSE(LLCustomCarTexSwizzleTexture(odd.data(), 4, 3, 32, 1));
  EXPECT_EQ(odd, std::vector<u8>(12 * 4, 3));
}
