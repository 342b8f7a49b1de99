// Fuzzes the custom car bake: a random description and layer images of any
// size (texel blocks and palettes possibly shorter than their records say)
// through every compositing pass, the reduction and the tiling.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "fuzz/fuzz_setup.h"
#include "ui/customcar/customcartex.h"

namespace {
struct Reader {
  const uint8_t* p;
  size_t n;
  u8 U8() { return n ? (--n, *p++) : 0; }
  u16 U16() { return u16(U8() << 8 | U8()); }
};

// A relocated one-texture file on the game heap: w x h texels of `bpp`
// bytes, a record that may claim more than the block holds, a palette of
// `entries` entries. Texels and palette come from the input.
TexMatTypeHdr_t* File(Reader& r, u32 bpp) {
  const u32 w = 1 + r.U16() % 400, h = 1 + r.U16() % 400;
  const u32 held = (w * h * bpp) >> (r.U8() & 3);  // sometimes shorter than claimed
  const u32 entries = r.U8() + 1u;
  const u32 size = u32(sizeof(TexMatTypeHdr_t) + sizeof(TexTextureChunk_t) + sizeof(TexPaletteChunk_t) + 64) +
                   held + entries * 2;
  u8* b = static_cast<u8*>(MemAllocMem(size, MEM_FLAG_ALIGN32, 0));
  if (!b) return nullptr;
  std::memset(b, 0, size);
  auto* hdr = reinterpret_cast<TexMatTypeHdr_t*>(b);
  auto* t = reinterpret_cast<TexTextureChunk_t*>(b + sizeof(TexMatTypeHdr_t));
  auto* p = reinterpret_cast<TexPaletteChunk_t*>(t + 1);
  u8* texels = reinterpret_cast<u8*>(p + 1);
  u8* pal = texels + held;
  hdr->Flags = 1;
  hdr->NumTextures = 1;
  hdr->NumPalettes = 1;
  hdr->pTextures = t;
  hdr->pPalettes = p;
  t->Width = u16(w), t->Height = u16(h), t->DataSize = held, t->pData = texels;
  p->DataSize = entries * 2, p->pData = pal;
  for (u32 i = 0; i < held && r.n; ++i) texels[i] = r.U8();
  for (u32 i = 0; i < entries * 2; ++i) pal[i] = r.U8();
  return hdr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzMainHeapOnce(0x1000000);
  if (size < 48 || size > (1 << 16)) return 0;
  Reader r{data, size};
  CustomCarInfoT s{};
  s.playerId = r.U8() & 3;
  s.carId = r.U8();
  s.model = r.U8() % 20;
  s.scheme = r.U8();
  s.series = r.U8() % 5;
  for (s16& sp : s.sponsors) sp = s16(r.U8() & 1 ? -1 : r.U8());
  s.stickers = r.U8();
  s.schemeTypeColors = r.U8() % 10;
  for (CustomCarColorT& c : s.colors) c = {r.U8(), r.U8(), r.U8()};
  s.number = r.U16();
  s.numberStyle = s8(r.U8());
  s.rookieStripes = r.U8() & 1;
  s.testCar = r.U8() & 1;
  const u8 which = r.U8();
  CustomCarLayerT layers[CCTEX_COUNT] = {};
  std::vector<TexMatTypeHdr_t*> files;
  for (s32 l = 0; l < CCTEX_COUNT && r.n > 8; ++l) {
    if (!(r.U8() & 1)) continue;
    layers[l] = {u32(l), File(r, 1)};
    files.push_back(layers[l].tex);
  }
  TexMatTypeHdr_t* canvas = File(r, 4);
  TexMatTypeHdr_t* out8 = File(r, 1);
  files.push_back(canvas);
  files.push_back(out8);
  CustomCarKern_t large{}, small{};
  CustomCarTexKernFont(layers[CCTEX_LARGE_FONT].tex, &large, kLargeCellW, kLargeCellH);
  CustomCarTexKernFont(layers[CCTEX_SMALL_FONT].tex, &small, kSmallCellW, kSmallCellH);
  CustomCarTexBakeTexture32b(&s, canvas, layers, &large, &small, s.testCar);
  CustomCarTexWindow(canvas, layers[CCTEX_TEMPLATE].tex);
  CustomCarTexAlphaBlend(canvas, layers[CCTEX_SPONSOR0].tex, s16(r.U16()), s16(r.U16()));
  CustomCarTexBakeBannerTexture32b(&s, canvas, layers[CCTEX_PIT_BANNER].tex, layers[CCTEX_SMALL_FONT].tex, &small);
  if (which & 1) CustomCarTexConvert32to8b(canvas, out8, layers[CCTEX_TEMPLATE].tex);
  if (which & 2) CustomCarTexConvertBanner32to8b(canvas, out8);
  std::vector<u8> ui(size_t(8 + (which & 0x38)) * 64);
  u8 pal[512];
  _CustomCarTexDrawUINumber(&s, ui.data(), 8 + (which & 0x38), 64, pal, layers[CCTEX_UI_FONT].tex, &large, which >> 7);
  if (TexTextureChunk_t* t = TexGetTextureByIndex(canvas, 0))
    if (u64(t->Width) * t->Height * 4 <= t->DataSize) {
      LLCustomCarTexSwizzleTexture(t->pData.get(), t->Width, t->Height, 32, 1);
      LLCustomCarTexSwizzleTexture(t->pData.get(), t->Width, t->Height, 32, 0);
    }
  for (TexMatTypeHdr_t* f : files) MemFree(f);
  return 0;
}
