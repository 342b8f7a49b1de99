// The car-art review: one description baked with the game's compositing on
// the car art, step by step as the front end bakes it, then reduced to 8 bits.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "resfile/carart.h"
#include "ui/customcar/customcartex.h"

namespace carart {
namespace {

// A texture file relocated on the game heap; freed with the holder.
struct Held {
  // Null until Load succeeds. The layer tables and chunk lookups only borrow this pointer, so the
  // holder must outlive them.
  TexMatTypeHdr_t* file = nullptr;
  ~Held() { MemFree(file); }
  // Copies the bytes, so the caller may drop or reuse its vector afterwards. A second call
  // releases the earlier file first, and a refused allocation leaves the holder null.
  bool Load(const std::vector<u8>& bytes) {
    MemFree(file);
    file = static_cast<TexMatTypeHdr_t*>(MemAllocMem(u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    if (!file) return false;
    std::memcpy(file, bytes.data(), bytes.size());
    // Relocation works on the heap copy in place, so it has to follow the memcpy.
    TexMipmapRelocate(file, u32(bytes.size()));
    return true;
  }
};

bool LoadLayer(Held& h, const Layer8& l, std::string* error) {
  std::vector<u8> bytes;
  if (!LayerFile(l, &bytes, error)) return false;
  if (!h.Load(bytes)) {
    if (error) *error = "car art review: no room on the heap";
    return false;
  }
  return true;
}

// Copies the canvas out, so the picture survives later blends and the freeing of the file. Texels
// are read row by row as A, R, G, B bytes: FF 10 20 30 becomes 10 20 30 FF.
texfile::Image Picture(TexMatTypeHdr_t* canvas) {
  TexTextureChunk_t* t = TexGetTextureByIndex(canvas, 0);
  texfile::Image img;
  img.Width = t->Width, img.Height = t->Height;
  img.Rgba.resize(size_t(img.Width) * img.Height * 4);
  const u8* p = t->pData.get();
  for (size_t i = 0; i < size_t(img.Width) * img.Height; ++i) {
    img.Rgba[4 * i] = p[4 * i + 1], img.Rgba[4 * i + 1] = p[4 * i + 2], img.Rgba[4 * i + 2] = p[4 * i + 3];
    img.Rgba[4 * i + 3] = p[4 * i];
  }
  return img;
}

// Resolves each index through a palette of big-endian 16-bit entries, so index 3 reads bytes 6 and
// 7. The expanded colour is ARGB and is split into RGBA bytes. The indices are taken as linear
// rows; nothing is untiled here.
texfile::Image Picture8(TexMatTypeHdr_t* file) {
  TexTextureChunk_t* t = TexGetTextureByIndex(file, 0);
  const u8* pal = TexGetPaletteByIndex(file, 0)->pData.get();
  texfile::Image img;
  img.Width = t->Width, img.Height = t->Height;
  img.Rgba.resize(size_t(img.Width) * img.Height * 4);
  const u8* p = t->pData.get();
  for (size_t i = 0; i < size_t(img.Width) * img.Height; ++i) {
    const u32 c = _CustomCarTexGetColor32(u16(pal[2 * p[i]] << 8 | pal[2 * p[i] + 1]));
    img.Rgba[4 * i] = u8(c >> 16), img.Rgba[4 * i + 1] = u8(c >> 8), img.Rgba[4 * i + 2] = u8(c);
    img.Rgba[4 * i + 3] = u8(c >> 24);
  }
  return img;
}

// The body offset of a model with a custom body.
s32 BodyOf(u32 model) {
  // Models 0 to 2 are their own body offset.
  if (model <= 2) return s32(model);
  // Models 4 and 8 share body 0. Any other model gives -1, which Specs refuses.
  return model == 4 || model == 8 ? 0 : -1;
}

}  // namespace

namespace {
// Both bakes go through this first. Once it succeeds, the body offset is known to be non-negative
// and may be cast to u32; on refusal *out is untouched.
bool Specs(const Description& d, CustomCarInfoT* out, std::string* error) {
  const s32 body = BodyOf(d.Model);
  // The order of the tests matters: the series is checked before it reaches the scheme and body
  // lookups, and a negative body is caught before the unsigned cast.
  if (d.Series >= kSeries || body < 0 || u32(body) >= BodyOffsets(d.Series) || d.Scheme >= SchemeCount(d.Series) ||
      d.Style >= kStyles || d.Stickers >= kStickerSets || d.Number > 999) {
    if (error) *error = "car art review: no art for that description";
    return false;
  }
  CustomCarInfoT& s = *out;
  s = {};
  s.model = d.Model;
  s.scheme = u8(d.Scheme);
  s.series = d.Series;
  s.stickers = d.Stickers;
  s.schemeTypeColors = SchemeColours(d.Scheme);
  for (u32 i = 0; i < 9; ++i) s.colors[i] = {d.Colours[i][0], d.Colours[i][1], d.Colours[i][2]};
  // Written without leading zeros, so 7 gives "7". The 999 limit above keeps it to three digits.
  std::snprintf(s.numberText, sizeof s.numberText, "%u", d.Number);
  s.number = u16(d.Number);
  s.numberStyle = s8(d.Style);
  s.rookieStripes = d.Stripes;
  s.testCar = d.TestCar;
  for (u32 k = 0; k < 5; ++k) s.sponsors[k] = s16(d.Sponsors[k]);
  return true;
}

Sponsor SponsorOf(s32 id) {
  // The fallback for an id that isn't in the table: logo 1 with an empty name. The loop runs to
  // the end, so the last entry with a matching id wins.
  Sponsor sp{id, 1, ""};
  for (const Sponsor& x : Sponsors())
    if (x.Id == id) sp = x;
  return sp;
}
}  // namespace

// Failures before the first step leave *out alone. If the final reduction is refused, Steps is
// already filled but Result8 is not updated.
bool Bake(const Description& d, Baked* out, std::string* error) {
  CustomCarInfoT s;
  if (!Specs(d, &s, error)) return false;
  const s32 body = BodyOf(d.Model);
  // Indexed by layer id, 0 to 19. These own the files that the layers table points to.
  Held held[20], canvas, result;
  CustomCarLayerT layers[20];
  // Slots that are never loaded keep this empty entry: the UI font, the pit sponsor, unused
  // sponsor places, and the stripes when they are off. The steps below still name some of them.
  for (u32 i = 0; i < 20; ++i) layers[i] = {0xFFFFFFFFu, nullptr};
  auto put = [&](u32 layer, const Layer8& l) {
    if (!LoadLayer(held[layer], l, error)) return false;
    layers[layer] = {u32(layer), held[layer].file};
    return true;
  };
  if (!put(kScheme, SchemeImage(d.Series, d.Scheme, u32(body))) || !put(kDetail, DetailImage(u32(body))) ||
      !put(kHighlight, HighlightImage(u32(body))) || !put(kTemplate, TemplateImage(u32(body))) ||
      !put(kLargeFont, FontImage(kLargeFont, d.Style)) || !put(kSmallFont, FontImage(kSmallFont, d.Style)) ||
      !put(kStickers, StickerImage(kStickers, d.Stickers)) || !put(kStickers2, StickerImage(kStickers2, d.Stickers)) ||
      (d.Stripes && !put(kStripes, StripesImage())))
    return false;
  for (u32 k = 0; k < 5; ++k) {
    // A negative id leaves that place's layers empty.
    if (d.Sponsors[k] < 0) continue;
    const Sponsor sp = SponsorOf(d.Sponsors[k]);
    // The first sponsor has layer 7 alone, the others a pair each. For k = 3, first is 12 and the
    // loop covers 12 and 13.
    const u32 first = k == 0 ? 7u : 6u + 2 * k;
    for (u32 layer = first; layer < (k == 0 ? 8u : first + 2); ++layer)
      if (!put(layer, DecalImage(layer, sp))) return false;
  }
  CustomCarKern_t large{}, small{};
  // Kerning is taken from the loaded font images, so it must come after the fonts are put. The
  // last two numbers are the cell size.
  CustomCarTexKernFont(layers[kLargeFont].tex, &large, 27, 38);
  CustomCarTexKernFont(layers[kSmallFont].tex, &small, 9, 32);
  std::vector<u8> bytes;
  if (!texfile::BuildMaterialFile({Target32(kSide, kSide)}, {}, &bytes, error) || !canvas.Load(bytes) ||
      !LoadLayer(result, Layer8{kSide, kSide, std::vector<u8>(size_t(kSide) * kSide), texfile::Palette(256, 0)},
                 error)) {
    // Held::Load writes no message, so text is added only when nothing earlier supplied one.
    if (error && error->empty()) *error = "car art review: no room on the heap";
    return false;
  }
  // The front end's order: scheme, each sponsor, stickers, stripes, large
  // number, detail, small number.
  const std::vector<std::vector<CustomCarTexE>> steps = {
      {},
      {CustomCarTexE(7)},
      {CustomCarTexE(8), CustomCarTexE(9)},
      {CustomCarTexE(10), CustomCarTexE(11)},
      {CustomCarTexE(12), CustomCarTexE(13)},
      {CustomCarTexE(14), CustomCarTexE(15)},
      {CCTEX_STICKERS_A, CCTEX_STICKERS_B},
      {CCTEX_ROOKIE},
      {CCTEX_LARGE_FONT},
      {CCTEX_DETAIL},
      {CCTEX_SMALL_FONT},
  };
  out->Steps.clear();
  for (size_t i = 0; i < steps.size(); ++i) {
    // The first step has no decals: it lays down the base that the later steps blend onto.
    if (i == 0) CustomCarTexGeneratePalette32b(&s, canvas.file, layers, s.testCar);
    for (CustomCarTexE layer : steps[i])
      CustomCarTexBlendDecal(&s, canvas.file, layers, layer == CCTEX_SMALL_FONT ? &small : &large, s.testCar, layer);
    out->Steps.push_back(Picture(canvas.file));
  }
  // Reduces the finished canvas, so it has to come after the last blend.
  if (!CustomCarTexConvert32to8b(canvas.file, result.file, layers[kTemplate].tex)) {
    if (error) *error = "car art review: the reduction was refused (the heap holds no room for it)";
    return false;
  }
  out->Result8 = Picture8(result.file);
  return true;
}

// Unlike Bake, this always looks up the first sponsor, so -1 goes through SponsorOf's fallback as
// well.
bool BakeBannerAndNumbers(const Description& d, texfile::Image* out, std::string* error) {
  CustomCarInfoT s;
  if (!Specs(d, &s, error)) return false;
  Held banner32, banner8, pit, small, large;
  std::vector<u8> bytes;
  std::vector<u8> split;
  if (!texfile::BuildMaterialFile({Target32(128, 32)}, {}, &bytes, error) || !banner32.Load(bytes) ||
      !LayerFile(Layer8{128, 32, std::vector<u8>(128 * 32), texfile::Palette(256, 0)}, &split, error, 3) ||
      !banner8.Load(split) || !LoadLayer(pit, DecalImage(kPitSponsor, SponsorOf(d.Sponsors[0])), error) ||
      !LoadLayer(small, FontImage(kSmallFont, d.Style), error) || !LoadLayer(large, FontImage(kUIFont, d.Style), error)) {
    if (error && error->empty()) *error = "car art review: no room on the heap";
    return false;
  }
  CustomCarKern_t smallKern{}, uiKern{};
  CustomCarTexKernFont(small.file, &smallKern, 9, 32);
  CustomCarTexKernFont(large.file, &uiKern, 46, 64);
  // Fills the 32-bit banner that the conversion below reads, and needs the small kerning made
  // above.
  CustomCarTexBakeBannerTexture32b(&s, banner32.file, pit.file, small.file, &smallKern);
  if (!CustomCarTexConvertBanner32to8b(banner32.file, banner8.file)) {
    if (error) *error = "car art review: the banner reduction was refused";
    return false;
  }
  texfile::Image& img = *out;
  // Rows 0..31 hold the banner, 32..95 the large number and 96..127 the small one. Uncovered
  // pixels stay zero.
  img.Width = 138, img.Height = 128;
  img.Rgba.assign(size_t(img.Width) * img.Height * 4, 0);
  auto put = [&](u32 x, u32 y, u32 argb) {
    u8* p = &img.Rgba[(size_t(y) * img.Width + x) * 4];
    p[0] = u8(argb >> 16), p[1] = u8(argb >> 8), p[2] = u8(argb), p[3] = u8(argb >> 24);
  };
  // The banner: untiled, each index through the two halves of its palette.
  TexTextureChunk_t* bt = TexGetTextureByIndex(banner8.file, 0);
  // A copy, so that untiling in place leaves the banner file as it was.
  std::vector<u8> texels(bt->pData.get(), bt->pData.get() + 128 * 32);
  LLCustomCarTexSwizzleTexture(texels.data(), 128, 32, 8, 0);
  const u8* pal = TexGetPaletteByIndex(banner8.file, 0)->pData.get();
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 128; ++x) {
      const u32 i = texels[y * 128 + x];
      // The first 512 palette bytes hold green and red, the next 512 alpha and blue. With gr =
      // 0x2010 and ab = 0xFF30, the pixel becomes 0xFF102030.
      const u32 gr = u32(pal[2 * i] << 8 | pal[2 * i + 1]), ab = u32(pal[512 + 2 * i] << 8 | pal[512 + 2 * i + 1]);
      put(x, y, (ab >> 8) << 24 | (gr & 0xFF) << 16 | (gr >> 8) << 8 | (ab & 0xFF));
    }
  // The UI numbers, linear, through their palettes.
  for (u32 smallOne = 0; smallOne < 2; ++smallOne) {
    // Each width is three font cells: 3 x 46 = 138 and 3 x 9 = 27.
    const u32 w = smallOne ? 27 : 138, h = smallOne ? 32 : 64, y0 = smallOne ? 96 : 32;
    std::vector<u8> tex(size_t(w) * h);
    // 256 big-endian 16-bit entries, filled by the draw call and decoded in the loop below.
    u8 palBE[512];
    _CustomCarTexDrawUINumber(&s, tex.data(), w, h, palBE, smallOne ? small.file : large.file,
                              smallOne ? &smallKern : &uiKern, u8(smallOne));
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u32 i = tex[size_t(y) * w + x];
        put(x, y0 + y, _CustomCarTexGetColor32(u16(palBE[2 * i] << 8 | palBE[2 * i + 1])));
      }
  }
  return true;
}

texfile::Image Sheet(const Baked& b, u32 across) {
  std::vector<const texfile::Image*> all;
  for (const texfile::Image& i : b.Steps) all.push_back(&i);
  all.push_back(&b.Result8);
  texfile::Image sheet;
  if (all.empty() || !across) return sheet;
  // Rounds up, so 12 pictures in rows of 5 take (12 + 4) / 5 = 3 rows. The first picture sets the
  // cell size.
  const u32 w = all[0]->Width, h = all[0]->Height, down = u32((all.size() + across - 1) / across);
  sheet.Width = w * across, sheet.Height = h * down;
  sheet.Rgba.assign(size_t(sheet.Width) * sheet.Height * 4, 0);
  for (size_t k = 0; k < all.size(); ++k) {
    // A picture of another size is skipped, and its cell stays blank.
    if (all[k]->Width != w || all[k]->Height != h) continue;
    // With 5 across, picture 7 lands in column 2 of row 1.
    const u32 x0 = u32(k % across) * w, y0 = u32(k / across) * h;
    for (u32 y = 0; y < h; ++y)
      std::memcpy(&sheet.Rgba[(size_t(y0 + y) * sheet.Width + x0) * 4], &all[k]->Rgba[size_t(y) * w * 4], size_t(w) * 4);
  }
  return sheet;
}

}  // namespace carart
