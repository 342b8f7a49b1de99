// loaddata.dat writer.
#include "loaddata/loaddata.h"

#include "cli/cli.h"
#include "resfile/discfiles.h"
#include "resfile/resfile.h"

namespace loaddata {
namespace {

// RGB565 texels in the hardware's 4x4 tiles, big-endian: a two-colour band
// pattern so pictures differ by index.
std::vector<u8> Picture(u32 w, u32 h, u32 seed) {
  // w and h must be multiples of 4, because the loops write whole tiles: 64x16 fills exactly these
  // 2048 bytes.
  std::vector<u8> t(size_t(w) * h * 2);
  size_t at = 0;
  for (u32 ty = 0; ty < h; ty += 4)
    for (u32 tx = 0; tx < w; tx += 4)
      for (u32 y = ty; y < ty + 4; ++y)
        for (u32 x = tx; x < tx + 4; ++x) {
          // Bands are 8 texels wide and shift with the seed: for seed 1 the top row changes at x =
          // 1, where (1 + 7) / 8 reaches 1.
          const u32 band = ((x + seed * 7) / 8 + y / 8) & 1;
          // The masks wrap each sum into its 5, 6 or 5 bits: seed 40 gives red 200 & 31 = 8, or
          // 212 & 31 = 20 where band is 1.
          const u32 r = (seed * 5 + band * 12) & 31, g = (seed * 11 + x) & 63, b = (seed * 3 + y / 2) & 31;
          const u16 v = u16(r << 11 | g << 5 | b);
          t[at++] = u8(v >> 8);
          t[at++] = u8(v);
        }
  return t;
}

std::vector<u8> File(u32 w, u32 h, u32 seed) {
  return resfile::MaterialTextureFile(Picture(w, h, seed), u16(w), u16(h), 4 /* 16-bit 565 */);
}

}  // namespace

bool Build(u32 numBanners, std::vector<u8>* out, std::string* error) {
  std::vector<resfile::Entry> e(86);
  for (u32 i = 0; i < e.size(); ++i) e[i].Label = "load" + std::to_string(i);
  e[0].Data = File(64, 64, 1);
  e[1].Data = File(64, 16, 2);
  for (u32 i = 5; i <= 18; ++i) e[i].Data = File(64, 32, i);
  // Banners stop at index 71, so a numBanners above 53 adds no more and the pictures from 72 on
  // keep their places.
  for (u32 n = 0; n < numBanners && 19 + n < 72; ++n) e[19 + n].Data = File(64, 16, 40 + n);
  for (u32 i = 72; i <= 85; ++i) e[i].Data = File(64, 64, i);
  resfile::Options opt;
  opt.Compress = false;
  return resfile::Build(e, opt, *out, error);
}

bool WriteDiscFile(const std::string& dir, std::string* error) {
  std::vector<u8> image;
  return Build(4, &image, error) && cli::WriteFile(dir + "/loaddata.dat", image, error);
}

}  // namespace loaddata
