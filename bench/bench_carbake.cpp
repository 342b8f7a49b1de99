// Custom car bake speed against references: the 216-colour quantiser with
// its remap on a 384 x 384 car texture next to libimagequant at speed 10
// with its remap (and both colour errors); one car's decal blending next to
// libgd's alpha copies of the same images; 32-bit tiling next to memcpy.
// Best CPU time of several runs; ratio = reference time / ours (above 1:
// ours faster).
#include <gd.h>
#include <libimagequant.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "platform/memmap.h"
#include "ui/customcar/customcartex.h"
#include "ui/customcar/wuquant.h"

namespace {
// The side is a multiple of the 48, 96 and 32 pixel patterns in CarImage, so bands and blocks end
// flush with the edge.
constexpr u32 kSide = 384;

// Counts CPU time of the whole process, so time spent waiting or preempted is left out, while work
// on any extra threads would be added.
double Cpu() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
// Best time of one call over 7 runs of at least 20 ms each.
double Best(const std::function<void()>& f) {
  double best = 1e30;
  for (int run = 0; run < 7; ++run) {
    // Calls repeat until 20 ms have passed and the run's mean counts: a 3 ms call runs 7 times and
    // gives 21 / 7. The test comes last, so a slow call still runs once.
    int n = 0;
    const double t0 = Cpu();
    double t = t0;
    do {
      f();
      ++n;
      t = Cpu();
    } while (t - t0 < 0.02);
    best = std::min(best, (t - t0) / n);
  }
  return best;
}

// A car-like texture: colour bands, stripes, decal blocks and noise (bytes A, R, G, B).
std::vector<u8> CarImage() {
  std::vector<u8> img(size_t(kSide) * kSide * 4);
  // The fixed seed gives the same image in every run, so times and colour errors can be compared
  // between builds.
  std::mt19937 rng(7);
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      u8* p = &img[(size_t(y) * kSide + x) * 4];
      const u32 band = y / 48;
      p[0] = 255;
      // The terms are sized to stay within a byte: red peaks at 40 + 175 + 30 + 5 = 250, and green
      // runs from 60 to 250.
      p[1] = u8(40 + band * 25 + (x / 96) * 10 + rng() % 6);
      p[2] = u8(200 - band * 20 + ((x + y) % 64 < 8 ? 50 : 0));
      p[3] = u8((x * 255) / kSide);
      if ((x / 32 + y / 32) % 7 == 0) p[1] = 250, p[2] = 250, p[3] = 20;
    }
  return img;
}

// Alpha is skipped, and rgbOf must return 0xRRGGBB. The squared errors of the three channels are
// summed and divided by pixels, not channels: a pixel off by 2, 1 and 2 adds 9. idx must not be
// empty.
double Mse(const std::vector<u8>& img, const std::vector<u8>& idx, const std::function<u32(u8)>& rgbOf) {
  double sum = 0;
  for (size_t i = 0; i < idx.size(); ++i) {
    const u32 c = rgbOf(idx[i]);
    const int dr = int(img[4 * i + 1]) - int((c >> 16) & 0xFF), dg = int(img[4 * i + 2]) - int((c >> 8) & 0xFF),
              db = int(img[4 * i + 3]) - int(c & 0xFF);
    sum += dr * dr + dg * dg + db * db;
  }
  return sum / double(idx.size());
}

void BenchQuantiser() {
  const std::vector<u8> img = CarImage();
  std::vector<u8> ours(size_t(kSide) * kSide), theirs(size_t(kSide) * kSide);
  u32 palette[256] = {};
  auto wu = [&] {
    if (!WU_init()) return;
    WU_setdata(img.data(), kSide * 4, kSide, kSide);
    WuInverseTable_t* inv = nullptr;
    // The palette and inverse table come back on the heap and belong to the caller. The remap
    // needs both, so they are freed only after it, on every call, since Best repeats this many
    // times.
    u32* pal = WU_shutdown(216, &inv, nullptr, 255);
    CRAPI_remap(ours.data(), pal, img.data(), 216, kSide, kSide, kSide, inv);
    // Copied out before the free, because the colour error is worked out after timing ends.
    std::memcpy(palette, pal, 216 * 4);
    MemFree(pal);
    MemFree(inv);
  };
  // libimagequant reads R, G, B, A.
  std::vector<u8> rgba(img.size());
  // The byte order is changed once, outside the timed lambda, so libimagequant isn't charged for
  // it.
  for (size_t i = 0; i < img.size(); i += 4)
    rgba[i] = img[i + 1], rgba[i + 1] = img[i + 2], rgba[i + 2] = img[i + 3], rgba[i + 3] = img[i];
  liq_palette liqPal{};
  // Attributes, image and result are made and destroyed in each call, so set-up is timed here as
  // it is in wu.
  auto liq = [&] {
    liq_attr* a = liq_attr_create();
    liq_set_speed(a, 10);
    liq_set_max_colors(a, 216);
    liq_image* im = liq_image_create_rgba(a, rgba.data(), kSide, kSide, 0);
    liq_result* r = nullptr;
    if (liq_image_quantize(im, a, &r) == LIQ_OK) {
      liq_write_remapped_image(r, im, theirs.data(), theirs.size());
      // The result owns its palette, so it is copied before the destroy. It is read after the
      // remap because remapping may refine the colours.
      liqPal = *liq_get_palette(r);
      liq_result_destroy(r);
    }
    liq_image_destroy(im);
    liq_attr_destroy(a);
  };
  const double tOurs = Best(wu), tTheirs = Best(liq);
  const double eOurs = Mse(img, ours, [&](u8 i) { return palette[i]; });
  const double eTheirs = Mse(img, theirs, [&](u8 i) {
    const liq_color& c = liqPal.entries[i];
    return (u32(c.r) << 16) | (u32(c.g) << 8) | c.b;
  });
  // The two ratios point opposite ways: time is theirs over ours, so higher is better, while error
  // is ours over theirs, so lower is better.
  std::printf("quantise+remap 384x384, 216 colours: ours %.3f ms, libimagequant (speed 10) %.3f ms, ratio %.2fx "
              "(goal >= 1)\n  colour error (MSE per pixel): ours %.1f, libimagequant %.1f, ratio %.2f (goal <= 1.5)\n",
              tOurs * 1e3, tTheirs * 1e3, tTheirs / tOurs, eOurs, eTheirs, eOurs / eTheirs);
}

// A relocated one-texture file on the game heap.
TexMatTypeHdr_t* File(u32 w, u32 h, u32 bpp, u8 fill, const std::vector<u16>& pal) {
  // Everything sits in one allocation: header, texture chunk, palette chunk, pixels, palette
  // entries. A single MemFree by the caller releases it all. The palette chunk keeps its room even
  // when pal is empty, as for the canvas.
  const u32 size = u32(sizeof(TexMatTypeHdr_t) + sizeof(TexTextureChunk_t) + sizeof(TexPaletteChunk_t)) +
                   w * h * bpp + u32(pal.size()) * 2;
  u8* b = static_cast<u8*>(MemAllocMem(size, MEM_FLAG_ALIGN32, 0));
  std::memset(b, 0, size);
  auto* hdr = reinterpret_cast<TexMatTypeHdr_t*>(b);
  auto* t = reinterpret_cast<TexTextureChunk_t*>(b + sizeof(TexMatTypeHdr_t));
  auto* p = reinterpret_cast<TexPaletteChunk_t*>(t + 1);
  u8* tex = reinterpret_cast<u8*>(p + 1);
  hdr->Flags = 1, hdr->NumTextures = 1, hdr->NumPalettes = pal.empty() ? 0 : 1;
  hdr->pTextures = t, hdr->pPalettes = p;
  t->Width = u16(w), t->Height = u16(h), t->DataSize = w * h * bpp, t->pData = tex;
  for (u32 i = 0; i < w * h * bpp; ++i) tex[i] = u8(fill + i % 7);
  p->DataSize = u32(pal.size()) * 2, p->pData = tex + w * h * bpp;
  // Palette entries are stored high byte first whatever the host's order: 0x114D becomes 0x11,
  // 0x4D.
  for (size_t i = 0; i < pal.size(); ++i) p->pData.get()[2 * i] = u8(pal[i] >> 8), p->pData.get()[2 * i + 1] = u8(pal[i]);
  return hdr;
}

void BenchDecals() {
  const CustomCarDecalCoordT* slots = CustomCar_DecalsCoords[0];
  // The car's decal layers at their slots' sizes (stripes 256 x 32).
  const s32 layerSlot[] = {0, 4, 1, 2, 3, 11, 12, 13, 14, 7, 8, 15};
  std::vector<u16> pal(256);
  // Bits 12 to 14 cycle through eight values and bit 15 stays clear, so the entries vary in their
  // upper bits as well as in colour: entry 9 is 0x1000 | 333 = 0x114D.
  for (u32 i = 0; i < 256; ++i) pal[i] = u16(((i % 8) << 12) | (i * 37 & 0xFFF));
  TexMatTypeHdr_t* canvas = File(kSide, kSide, 4, 0, {});
  std::vector<TexMatTypeHdr_t*> decals;
  std::vector<gdImagePtr> gdDecals;
  gdImagePtr gdCanvas = gdImageCreateTrueColor(kSide, kSide);
  gdImageAlphaBlending(gdCanvas, 1);
  for (s32 s : layerSlot) {
    const u32 w = slots[s].width, h = slots[s].height;
    // The fill gives each layer its own range of indices. The highest is 15 * 11 + 6 = 171, inside
    // the 256-entry palette.
    decals.push_back(File(w, h, 1, u8(s * 11), pal));
    gdImagePtr g = gdImageCreateTrueColor(int(w), int(h));
    // Blending is off while the decal is filled, so gdImageSetPixel stores the alpha as given
    // instead of mixing the pixel into the background. The canvas has it on, which makes
    // gdImageCopy blend.
    gdImageAlphaBlending(g, 0);
    gdImageSaveAlpha(g, 1);
    const u8* tex = TexGetTextureByIndex(decals.back(), 0)->pData.get();
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        const u32 c = _CustomCarTexGetColor32(pal[tex[y * w + x]]);
        // gd's alpha has 7 bits and runs the other way, 0 opaque and 127 clear: 0xFF becomes 127 -
        // 127 = 0, and 0x80 becomes 127 - 64 = 63.
        gdImageSetPixel(g, int(x), int(y),
                        gdTrueColorAlpha(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(127 - (c >> 25))));
      }
    gdDecals.push_back(g);
  }
  // Layers go down in layerSlot order, and decals[i] pairs with layerSlot[i]. Neither canvas is
  // cleared between calls, so both sides keep blending over their earlier result.
  auto ours = [&] {
    for (size_t i = 0; i < decals.size(); ++i)
      CustomCarTexAlphaBlend(canvas, decals[i], slots[layerSlot[i]].x, slots[layerSlot[i]].y);
  };
  auto theirs = [&] {
    for (size_t i = 0; i < gdDecals.size(); ++i)
      gdImageCopy(gdCanvas, gdDecals[i], slots[layerSlot[i]].x, slots[layerSlot[i]].y, 0, 0, gdImageSX(gdDecals[i]),
                  gdImageSY(gdDecals[i]));
  };
  const double tOurs = Best(ours), tTheirs = Best(theirs);
  std::printf("decal blending of one car (%zu layers): ours %.3f ms, libgd alpha copies %.3f ms, ratio %.2fx (goal >= 1)\n",
              decals.size(), tOurs * 1e3, tTheirs * 1e3, tTheirs / tOurs);
  for (gdImagePtr g : gdDecals) gdImageDestroy(g);
  gdImageDestroy(gdCanvas);
  for (TexMatTypeHdr_t* d : decals) MemFree(d);
  MemFree(canvas);
}

void BenchTiling() {
  std::vector<u8> a(size_t(kSide) * kSide * 4), b(a.size());
  for (size_t i = 0; i < a.size(); ++i) a[i] = u8(i * 13);
  // Only one buffer is passed, so each repeat starts from what the previous call left in it.
  auto ours = [&] { LLCustomCarTexSwizzleTexture(a.data(), kSide, kSide, 32, 1); };
  auto theirs = [&] {
    std::memcpy(b.data(), a.data(), a.size());
    // The empty asm claims to read b through memory, which stops the compiler from dropping a copy
    // nobody reads.
    asm volatile("" : : "r"(b.data()) : "memory");
  };
  const double tOurs = Best(ours), tTheirs = Best(theirs);
  std::printf("32-bit tiling 384x384: ours %.3f ms, memcpy %.3f ms, ratio %.2fx (goal >= 0.2)\n", tOurs * 1e3,
              tTheirs * 1e3, tTheirs / tOurs);
}
}  // namespace

int main() {
  plat::MemMapInit();
  MemInitParms_t mp{};
  MemInit(&mp);
  static MemHeapDef_t main = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x1000000, 256, 10};
  // A nonzero result means the heap wasn't made. The run ends here, since File and the quantiser's
  // buffers depend on it.
  if (MemInitHeap(&main)) {
    std::fprintf(stderr, "bench_carbake: no main heap\n");
    return 1;
  }
  // File allocates without naming a heap, so the default must be set before BenchDecals.
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  BenchQuantiser();
  BenchDecals();
  BenchTiling();
  MemShutdown();
  return 0;
}
