// Texture-file writer.
//
// [SECTION] texel encoders  [SECTION] palettes  [SECTION] files  [SECTION] PNG
#include "texfile/texfile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "gcmp/gcmptool.h"
#include "platform/byteorder.h"
#include "platform/gx.h"

#if VELTRA_HAVE_PNG
#include <png.h>
#endif

namespace texfile {

// ---- [SECTION] texel encoders ------------------------------------------------------------
namespace {

// Turns RGBA pixels or palette indices into big-endian, tiled texel data and packs it, with
// palettes and tables, into complete files held in memory. EncodeLevel and EncodeIndices pass
// per-tile code to Tiles, which handles tile order and sizing. EncodeTexture takes one texture
// through quantising, mip levels and optional compression; BuildMaterialFile does this for all
// textures before it lays out the tables, because their size depends on the number of palettes.
// BuildRaw only wraps data that is already encoded, and DecodePng supplies pixels from PNG data.
struct Shape {
  u32 w, h, bytes;
};
// Tile size in texels and bytes. It has to agree with FormatBits: w * h * bits / 8 equals bytes,
// for example 8 * 4 * 8 / 8 = 32 for C8. A zero shape marks a format for which Tiles returns
// nothing.
Shape TileShape(u32 format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_C4: case GX_TF_CMPR: return {8, 8, 32};
    case GX_TF_I8: case GX_TF_IA4: case GX_TF_C8: return {8, 4, 32};
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: return {4, 4, 32};
    case GX_TF_RGBA8: return {4, 4, 64};
    default: return {0, 0, 0};
  }
}

// The weights add up to 256, so the shift by 8 divides by their sum and the 128 rounds to nearest;
// white gives (255 * 256 + 128) >> 8 = 255.
u8 Intensity(const u8* p) { return u8((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8); }
u16 To565(const u8* p) { return u16((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3); }
// The top bit selects the layout. From alpha 0xE0 up the pixel is stored as opaque with 5 bits per
// channel; below that it gets 3 bits of alpha and 4 per channel. Alpha 96 is stored as 96 >> 5 =
// 3, and the largest value in this branch is 6, so the top bit stays clear.
u16 To5A3(const u8* p) {
  if (p[3] >= 0xE0) return u16(0x8000 | (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3);
  return u16((p[3] >> 5) << 12 | (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | p[2] >> 4);
}
u16 ToIA8(const u8* p) { return u16(p[3] << 8 | Intensity(p)); }

// Repeats the high bits of each channel in its low bits, so that the full range is reached: 31
// becomes 248 | 7 = 255, and 0 stays 0.
void Expand565(u16 c, u8* o) {
  const u32 r = c >> 11, g = (c >> 5) & 63, b = c & 31;
  o[0] = u8(r << 3 | r >> 2), o[1] = u8(g << 2 | g >> 4), o[2] = u8(b << 3 | b >> 2), o[3] = 255;
}

// Squared distance over all four channels, alpha included. The largest result is 4 * 255 * 255 =
// 260100, far below the 0xFFFFFFFF that callers start their search with.
u32 Dist(const u8* a, const u8* b) {
  u32 d = 0;
  for (u32 k = 0; k < 4; ++k) d += u32((a[k] - b[k]) * (a[k] - b[k]));
  return d;
}

// One 4x4 block of the compressed format from 16 pixels.
void CmprBlock(const u8 (*px)[4], u8* out) {
  // The endpoints are the darkest and brightest of the pixels with alpha 128 or more. With none of
  // those, lo and hi both stay at pixel 0, and each pixel ends up with the transparent index.
  bool clear = false;
  u32 lo = 0, hi = 0, loL = 0xFFFFFFFF, hiL = 0;
  for (u32 i = 0; i < 16; ++i) {
    if (px[i][3] < 128) {
      clear = true;
      continue;
    }
    const u32 l = px[i][0] * 77u + px[i][1] * 150u + px[i][2] * 29u;
    if (l < loL) loL = l, lo = i;
    // The >= lets a wholly black block set hi too, since its luminance equals the starting value
    // of 0.
    if (l >= hiL) hiL = l, hi = i;
  }
  // The order of the two endpoints is itself the mode flag: c0 > c1 means four opaque colours, c0
  // <= c1 means three colours plus transparent. Any change to the endpoints has to keep the order
  // that the block needs.
  u16 c0 = To565(px[hi]), c1 = To565(px[lo]);
  if (clear) {
    if (c0 > c1) std::swap(c0, c1);  // three colours and transparent
  } else if (c0 < c1) {
    std::swap(c0, c1);
  } else if (c0 == c1 && c0 > 0) {
    // A flat red block has c0 = c1 = 0xF800; lowering c1 to 0xF7FF keeps c0 greater, and the
    // pixels still match c0 exactly. Black cannot go lower, so it stays in three-colour mode,
    // where the search below skips index 3 for opaque pixels.
    c1 = u16(c0 - 1);  // keep four-colour mode
  }
  // Rebuilds the four colours from the rounded endpoints, so that each pixel is matched against
  // what the stored block can show and not against the source colours.
  u8 pal[4][4];
  Expand565(c0, pal[0]);
  Expand565(c1, pal[1]);
  for (u32 k = 0; k < 3; ++k) {
    if (c0 > c1) {
      pal[2][k] = u8((2 * pal[0][k] + pal[1][k]) / 3);
      pal[3][k] = u8((pal[0][k] + 2 * pal[1][k]) / 3);
    } else {
      pal[2][k] = u8((pal[0][k] + pal[1][k]) / 2);
      pal[3][k] = 0;
    }
  }
  pal[2][3] = 255;
  pal[3][3] = c0 > c1 ? 255 : 0;
  plat::put_be16(out, c0);
  plat::put_be16(out + 2, c1);
  for (u32 y = 0; y < 4; ++y) {
    u8 row = 0;
    for (u32 x = 0; x < 4; ++x) {
      const u8* p = px[y * 4 + x];
      u32 best = 0, bestD = 0xFFFFFFFF;
      for (u32 k = 0; k < 4; ++k) {
        // In three-colour mode index 3 is transparent: an opaque pixel may not take it, even if
        // black would be its nearest colour, and a pixel with alpha below 128 must.
        if (c0 <= c1 && k == 3 && p[3] >= 128) continue;
        if (c0 <= c1 && p[3] < 128) {
          best = 3;
          break;
        }
        const u32 d = Dist(p, pal[k]);
        if (d < bestD) bestD = d, best = k;
      }
      // Two bits per pixel with the leftmost in the highest bits, so x = 0 shifts by 6 and x = 3
      // by 0.
      row = u8(row | best << (6 - 2 * x));
    }
    out[4 + y] = row;
  }
}

// Calls fn(tileBytes, x0, y0) for every tile in order.
template <typename Fn>
std::vector<u8> Tiles(u32 w, u32 h, u32 format, Fn fn) {
  // Sizes are rounded up to whole tiles: a 10x4 C8 level has tw = 2 and th = 1, which makes 64
  // bytes. fn gets the pixel position of the tile's corner and must itself cope with positions
  // beyond the image.
  const Shape s = TileShape(format);
  std::vector<u8> out;
  if (!s.bytes) return out;
  const u32 tw = (w + s.w - 1) / s.w, th = (h + s.h - 1) / s.h;
  // The zero fill matters to the 4-bit encoders, which OR two nibbles into each byte.
  out.assign(size_t(tw) * th * s.bytes, 0);
  u8* o = out.data();
  for (u32 ty = 0; ty < th; ++ty)
    for (u32 tx = 0; tx < tw; ++tx, o += s.bytes) fn(o, tx * s.w, ty * s.h);
  return out;
}

}  // namespace

// Callers also use this as the test for a format that can be written, so a non-zero result
// promises that TileShape and an encoder know the format.
u32 FormatBits(u32 format) {
  switch (format) {
    case GX_TF_I4: case GX_TF_C4: case GX_TF_CMPR: return 4;
    case GX_TF_I8: case GX_TF_IA4: case GX_TF_C8: return 8;
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3: return 16;
    case GX_TF_RGBA8: return 32;
    default: return 0;
  }
}

std::vector<u8> EncodeLevel(const Image& img, u32 format) {
  const u32 w = img.Width, h = img.Height;
  static const u8 kZero[4] = {0, 0, 0, 0};
  // Pixels beyond the right or bottom edge read as transparent black, which is what fills the rest
  // of an edge tile. In CMPR these count as clear pixels, so a 4x4 block that crosses the edge is
  // stored in three-colour mode.
  auto px = [&](u32 x, u32 y) -> const u8* { return x < w && y < h ? &img.Rgba[(size_t(y) * w + x) * 4] : kZero; };
  switch (format) {
    case GX_TF_I4:
      return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
        // Two texels share a byte, the even x in the high nibble.
        for (u32 y = 0; y < 8; ++y)
          for (u32 x = 0; x < 8; ++x) o[y * 4 + x / 2] |= u8((Intensity(px(x0 + x, y0 + y)) >> 4) << ((x & 1) ? 0 : 4));
      });
    case GX_TF_I8:
      return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x) o[y * 8 + x] = Intensity(px(x0 + x, y0 + y));
      });
    case GX_TF_IA4:
      return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 8; ++x) {
            const u8* p = px(x0 + x, y0 + y);
            o[y * 8 + x] = u8((p[3] >> 4) << 4 | Intensity(p) >> 4);
          }
      });
    case GX_TF_IA8: case GX_TF_RGB565: case GX_TF_RGB5A3:
      return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
        for (u32 y = 0; y < 4; ++y)
          for (u32 x = 0; x < 4; ++x) {
            const u8* p = px(x0 + x, y0 + y);
            const u16 v = format == GX_TF_IA8 ? ToIA8(p) : format == GX_TF_RGB565 ? To565(p) : To5A3(p);
            plat::put_be16(o + (y * 4 + x) * 2, v);
          }
      });
    case GX_TF_RGBA8:
      return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
        // The 64-byte tile has two halves: 32 bytes of alpha and red pairs, then 32 bytes of green
        // and blue pairs. Pixel 1 therefore lies in bytes 2, 3, 34 and 35.
        for (u32 i = 0; i < 16; ++i) {
          const u8* p = px(x0 + i % 4, y0 + i / 4);
          o[i * 2] = p[3], o[i * 2 + 1] = p[0], o[32 + i * 2] = p[1], o[33 + i * 2] = p[2];
        }
      });
    case GX_TF_CMPR:
      return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
        // An 8x8 tile holds four 4x4 blocks of 8 bytes in the order top left, top right, bottom
        // left, bottom right; bit 0 of k picks the column and bit 1 the row.
        for (u32 k = 0; k < 4; ++k) {
          u8 block[16][4];
          for (u32 i = 0; i < 16; ++i) std::memcpy(block[i], px(x0 + (k & 1) * 4 + i % 4, y0 + (k >> 1) * 4 + i / 4), 4);
          CmprBlock(block, o + k * 8);
        }
      });
    default:
      return {};
  }
}

// idx must hold w * h entries, row by row. Positions beyond the edge get index 0, and a format
// other than C4 or C8 gives an empty result. C4 keeps only the low 4 bits of an index.
std::vector<u8> EncodeIndices(const std::vector<u8>& idx, u32 w, u32 h, u32 format) {
  auto at = [&](u32 x, u32 y) -> u8 { return x < w && y < h ? idx[size_t(y) * w + x] : 0; };
  if (format == GX_TF_C4)
    return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
      for (u32 y = 0; y < 8; ++y)
        for (u32 x = 0; x < 8; ++x) o[y * 4 + x / 2] |= u8((at(x0 + x, y0 + y) & 15) << ((x & 1) ? 0 : 4));
    });
  if (format == GX_TF_C8)
    return Tiles(w, h, format, [&](u8* o, u32 x0, u32 y0) {
      for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 8; ++x) o[y * 8 + x] = at(x0 + x, y0 + y);
    });
  return {};
}

Image Halve(const Image& img) {
  Image out;
  out.Width = std::max<u32>(img.Width / 2, 1);
  out.Height = std::max<u32>(img.Height / 2, 1);
  out.Rgba.resize(size_t(out.Width) * out.Height * 4);
  for (u32 y = 0; y < out.Height; ++y)
    for (u32 x = 0; x < out.Width; ++x)
      for (u32 k = 0; k < 4; ++k) {
        u32 sum = 0;
        for (u32 d = 0; d < 4; ++d) {
          // Clamping to the last row and column lets a side of 1 count its only pixels twice, so
          // the sum has four samples and the division by 4 stays right. An odd side loses its last
          // row or column: width 5 gives 2 and reads columns 0 to 3.
          const u32 sx = std::min(x * 2 + (d & 1), img.Width - 1), sy = std::min(y * 2 + (d >> 1), img.Height - 1);
          sum += img.Rgba[(size_t(sy) * img.Width + sx) * 4 + k];
        }
        out.Rgba[(size_t(y) * out.Width + x) * 4 + k] = u8((sum + 2) / 4);
      }
  return out;
}

// ---- [SECTION] palettes -----------------------------------------------------------------
namespace {
// Puts red in the high byte and alpha in the low one, the order that Palette uses and that the
// shifts in Quantise rely on.
u32 Pack(const u8* p) { return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]; }
void Unpack(u32 c, u8* o) { o[0] = u8(c >> 24), o[1] = u8(c >> 16), o[2] = u8(c >> 8), o[3] = u8(c); }
}  // namespace

// Keeps the colours exactly when they fit and otherwise reduces them by median cut. Indices are
// stored as bytes, so maxColours must not exceed 256. The palette may come out shorter than
// maxColours; EncodePalette fills the rest.
void Quantise(const Image& img, u32 maxColours, std::vector<u8>* indices, Palette* palette) {
  const size_t n = size_t(img.Width) * img.Height;
  std::map<u32, u32> unique;
  // Stops as soon as one colour too many has been found, so in that case the map holds only part
  // of the colours.
  for (size_t i = 0; i < n && unique.size() <= maxColours; ++i) unique.emplace(Pack(&img.Rgba[i * 4]), 0);
  palette->clear();
  if (unique.size() <= maxColours) {
    // The map iterates in ascending packed value, so the palette order depends on the set of
    // colours and not on where they appear in the image.
    for (auto& [c, slot] : unique) {
      slot = u32(palette->size());
      palette->push_back(c);
    }
  } else {
    // Median cut: split the box with the widest channel at its median.
    std::vector<std::vector<u32>> boxes(1);
    // The box takes every pixel, repeats included, so frequent colours weigh more in both the
    // medians and the averages.
    for (size_t i = 0; i < n; ++i) boxes[0].push_back(Pack(&img.Rgba[i * 4]));
    while (boxes.size() < maxColours) {
      size_t pick = 0;
      u32 pickRange = 0, pickShift = 0;
      for (size_t b = 0; b < boxes.size(); ++b)
        for (u32 sh = 0; sh < 32; sh += 8) {
          u32 lo = 255, hi = 0;
          for (u32 c : boxes[b]) lo = std::min(lo, (c >> sh) & 255), hi = std::max(hi, (c >> sh) & 255);
          if (boxes[b].size() > 1 && hi - lo > pickRange) pickRange = hi - lo, pick = b, pickShift = sh;
        }
      // No box has two different colours left, so another split would gain nothing.
      if (!pickRange) break;
      auto& box = boxes[pick];
      std::sort(box.begin(), box.end(), [&](u32 a, u32 b) { return ((a >> pickShift) & 255) < ((b >> pickShift) & 255); });
      // A box of 5 splits into 2 and 3. The chosen box has at least two pixels, so neither half is
      // empty. box is a reference into boxes and has to be shortened before the push_back, which
      // may move the elements.
      std::vector<u32> upper(box.begin() + long(box.size() / 2), box.end());
      box.resize(box.size() / 2);
      boxes.push_back(std::move(upper));
    }
    for (const auto& box : boxes) {
      u64 sum[4] = {};
      for (u32 c : box)
        for (u32 k = 0; k < 4; ++k) sum[k] += (c >> (24 - 8 * k)) & 255;
      u8 avg[4];
      // Adding half the size rounds the average to nearest: channel values 10 and 11 give (21 + 1)
      // / 2 = 11.
      for (u32 k = 0; k < 4; ++k) avg[k] = u8((sum[k] + box.size() / 2) / std::max<size_t>(box.size(), 1));
      palette->push_back(Pack(avg));
    }
  }
  indices->assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    const u32 c = Pack(&img.Rgba[i * 4]);
    // The size test is needed as well as the lookup: after an early stop the map still finds some
    // colours, but their slots were never assigned.
    if (auto it = unique.find(c); it != unique.end() && unique.size() <= maxColours) {
      (*indices)[i] = u8(it->second);
      continue;
    }
    // Searches the whole palette and not just the pixel's own box, since the average of a
    // neighbouring box can be closer. The lowest index wins a tie.
    u32 best = 0, bestD = 0xFFFFFFFF;
    for (u32 k = 0; k < palette->size(); ++k) {
      u8 a[4], b[4];
      Unpack(c, a);
      Unpack((*palette)[k], b);
      if (const u32 d = Dist(a, b); d < bestD) bestD = d, best = k;
    }
    (*indices)[i] = u8(best);
  }
}

std::vector<u8> EncodePalette(const Palette& palette, u32 entries, u32 palStorage) {
  // Entries past the end of the palette come out as opaque black, so the encoded size depends on
  // entries alone.
  auto colour = [&](u32 i, u8* o) { Unpack(i < palette.size() ? palette[i] : 0x000000FFu, o); };
  std::vector<u8> out;
  if (palStorage <= 2) {
    out.resize(entries * 2);
    for (u32 i = 0; i < entries; ++i) {
      u8 c[4];
      colour(i, c);
      plat::put_be16(&out[i * 2], palStorage == 0 ? ToIA8(c) : palStorage == 1 ? To565(c) : To5A3(c));
    }
  } else if (palStorage == 6) {
    // Type 6 stores the palette as an RGBA8 texture, so the entries follow the tile order: with
    // 256 entries the first tile holds 0 to 3, 16 to 19, 32 to 35 and 48 to 51. 16 entries take 64
    // bytes and 256 take 1024.
    Image tile;
    tile.Width = tile.Height = entries <= 16 ? 4 : 16;
    tile.Rgba.resize(size_t(tile.Width) * tile.Height * 4);
    for (u32 i = 0; i < tile.Width * tile.Height; ++i) colour(i, &tile.Rgba[i * 4]);
    out = EncodeLevel(tile, GX_TF_RGBA8);
  } else {
    out.resize(entries * 4);
    for (u32 i = 0; i < entries; ++i) {
      u8 c[4];
      colour(i, c);
      // Two IA8 palettes: (G << 8) | R, then (A << 8) | B, so red and blue
      // are the entries' intensities and green and alpha their alphas.
      out[i * 2] = c[1], out[i * 2 + 1] = c[0];
      out[entries * 2 + i * 2] = c[3], out[entries * 2 + i * 2 + 1] = c[2];
    }
  }
  return out;
}

// ---- [SECTION] files ----------------------------------------------------------------------
namespace {

struct Blob {
  std::vector<u8> Bytes;
  u32 FieldAt;  // where the blob's offset is written
};

u32 Align(u32 v, u32 a) { return (v + a - 1) / a * a; }

bool IsIndexed(u32 format) { return format == GX_TF_C4 || format == GX_TF_C8; }

// Texels of every level, and the material's palettes.
bool EncodeTexture(const Texture& t, std::vector<u8>* texels, std::vector<std::vector<u8>>* palettes,
                   std::string* error) {
  // Given indices need no pixels.
  const bool pixels = t.Pixels.Rgba.size() == size_t(t.Pixels.Width) * t.Pixels.Height * 4;
  if (t.Pixels.Width == 0 || t.Pixels.Height == 0 || t.Pixels.Width > 1024 || t.Pixels.Height > 1024 ||
      !(pixels || (t.Pixels.Rgba.empty() && !t.Indices.empty()))) {
    *error = "texture \"" + t.Name + "\": bad size";
    return false;
  }
  if (!FormatBits(t.Format)) {
    *error = "texture \"" + t.Name + "\": format " + std::to_string(t.Format) + " is not written";
    return false;
  }
  if (t.Mips < 1 || t.Mips > 11) {
    *error = "texture \"" + t.Name + "\": bad mip count";
    return false;
  }
  // Only the indexed formats can do without pixels.
  if (!IsIndexed(t.Format) && !pixels) {
    *error = "texture \"" + t.Name + "\": bad size";
    return false;
  }
  if (IsIndexed(t.Format)) {
    const u32 entries = t.Format == GX_TF_C4 ? 16 : 256;
    std::vector<u8> idx;
    Palette pal;
    if (!t.Indices.empty()) {
      // There must be one index for each pixel, and the palette may not be larger than the format
      // can address. A shorter palette is fine.
      if (t.Indices.size() != size_t(t.Pixels.Width) * t.Pixels.Height || t.GivenPalette.size() > entries) {
        *error = "texture \"" + t.Name + "\": given indices or palette do not fit";
        return false;
      }
      idx = t.Indices;
      pal = t.GivenPalette;
    } else {
      Quantise(t.Pixels, entries, &idx, &pal);
    }
    // The main palette goes first and the extra ones follow in order, so a palette's position in
    // the file tells which one it is.
    palettes->push_back(EncodePalette(pal, entries, t.PalFormat));
    if (t.Linear) {
      if (t.Mips != 1 || t.Format != GX_TF_C8) {
        *error = "texture \"" + t.Name + "\": linear texels are one 8-bit level";
        return false;
      }
      for (const Palette& extra : t.ExtraPalettes) palettes->push_back(EncodePalette(extra, entries, t.PalFormat));
      // Linear texels are the plain index bytes without tiling or padding, so a 10x4 image takes
      // 40 bytes where tiled C8 takes 64.
      texels->insert(texels->end(), idx.begin(), idx.end());
      return true;
    }
    for (const Palette& extra : t.ExtraPalettes) palettes->push_back(EncodePalette(extra, entries, t.PalFormat));
    u32 w = t.Pixels.Width, h = t.Pixels.Height;
    for (u32 m = 0; m < t.Mips; ++m) {
      std::vector<u8> enc = EncodeIndices(idx, w, h, t.Format);
      texels->insert(texels->end(), enc.begin(), enc.end());
      // Smaller levels keep every other index.
      const u32 w2 = std::max<u32>(w / 2, 1), h2 = std::max<u32>(h / 2, 1);
      std::vector<u8> next(size_t(w2) * h2);
      // Indices cannot be averaged like colours, so the top left one of each 2x2 group is kept.
      // The palette then serves all levels unchanged.
      for (u32 y = 0; y < h2; ++y)
        for (u32 x = 0; x < w2; ++x) next[size_t(y) * w2 + x] = idx[size_t(std::min(y * 2, h - 1)) * w + std::min(x * 2, w - 1)];
      idx.swap(next);
      w = w2, h = h2;
    }
  } else {
    Image level = t.Pixels;
    for (u32 m = 0; m < t.Mips; ++m) {
      std::vector<u8> enc = EncodeLevel(level, t.Format);
      texels->insert(texels->end(), enc.begin(), enc.end());
      level = Halve(level);
    }
  }
  if (t.Codec) {
    const Shape s = TileShape(t.Format);
    // The compressor gets the contents of texels as a whole, so that vector must hold just this
    // one level when it is called.
    if (t.Mips != 1 || t.Pixels.Width % s.w || t.Pixels.Height % s.h || t.Codec == 4 || t.Codec > 5) {
      *error = "texture \"" + t.Name + "\": a compressed texture is one level of whole tiles, codec 1, 2, 3 or 5";
      return false;
    }
    gcmptool::SetUp();
    std::vector<u8> packed;
    if (!gcmptool::Compress(t.Codec, *texels, packed)) {
      *error = "texture \"" + t.Name + "\": compression failed";
      return false;
    }
    texels->swap(packed);
  }
  return true;
}

}  // namespace

// Returns true with the whole file in *out. On false the contents of *out are not a usable file,
// since some checks run after the tables have been started.
bool BuildMaterialFile(const std::vector<Texture>& textures, const FileOptions& opt, std::vector<u8>* out,
                       std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  const bool cmmp = opt.Type == "CMMP";
  if (!cmmp && opt.Type != "MMAP") {
    *error = "file type must be MMAP or CMMP";
    return false;
  }
  if (textures.size() > 0xFFFF) {
    *error = "too many textures";
    return false;
  }
  const bool names = opt.Version != 0;
  // Everything is encoded before any offset is worked out, because the palette table needs the
  // total number of palettes.
  std::vector<std::vector<u8>> texels(textures.size());
  std::vector<std::vector<std::vector<u8>>> pals(textures.size());
  u32 nPal = 0;
  for (size_t i = 0; i < textures.size(); ++i) {
    // Names get zero-filled slots of 16 bytes, so 15 characters leave room for the terminating
    // zero.
    if (textures[i].Name.size() > 15) {
      *error = "texture \"" + textures[i].Name + "\": name longer than 15 characters";
      return false;
    }
    if (!EncodeTexture(textures[i], &texels[i], &pals[i], error)) return false;
    nPal += u32(pals[i].size());
  }
  const u32 n = u32(textures.size());
  // The tables follow the 40-byte header directly. One named texture with one palette gives matAt
  // 40, texAt 52, palAt 68, nameAt 80 and blindAt 96; with blind data its 8-byte record ends at
  // 104 and the data starts at 128.
  const u32 matAt = 40, texAt = matAt + 12 * n, palAt = texAt + 16 * n, nameAt = palAt + 12 * nPal;
  const u32 blindAt = nameAt + (names ? 16 * n : 0);
  const bool blind = names && !opt.BlindData.empty();
  u32 end = Align(blindAt + (blind ? 8 : 0), 32);
  std::vector<u8>& f = *out;
  f.assign(end, 0);
  // Appends a blob and pads the file to a multiple of 32. As the tables also end on such a
  // multiple, the returned offset is aligned. The append may move the buffer, so pointers into f
  // have to be taken after the call.
  auto put = [&](const std::vector<u8>& bytes) {
    const u32 at = u32(f.size());
    f.insert(f.end(), bytes.begin(), bytes.end());
    f.resize(Align(u32(f.size()), 32), 0);
    return at;
  };
  std::memcpy(&f[0], opt.Type.data(), 4);
  plat::put_be16(&f[4], opt.Version);
  std::memcpy(&f[8], opt.ChannelOrder, 4);
  plat::put_be16(&f[12], u16(n));
  plat::put_be16(&f[14], u16(n));
  plat::put_be16(&f[16], u16(nPal));
  // A table that is absent has offset 0, which no real table can have because of the header.
  plat::put_be32(&f[20], n ? matAt : 0);
  plat::put_be32(&f[24], n ? texAt : 0);
  plat::put_be32(&f[28], nPal ? palAt : 0);
  plat::put_be32(&f[32], names && n ? nameAt : 0);
  plat::put_be32(&f[36], blind ? blindAt : 0);
  u32 pal = 0;
  for (u32 i = 0; i < n; ++i) {
    const Texture& t = textures[i];
    u8* m = &f[matAt + 12 * i];
    // The material record holds its palette count, level count, texture index and the index of its
    // first palette. pal counts across all textures, so a material's palettes are consecutive: if
    // the first has two, the second starts at 2.
    plat::put_be16(m, u16(pals[i].size()));
    plat::put_be16(m + 2, u16(t.Mips));
    plat::put_be16(m + 4, u16(i));
    plat::put_be16(m + 8, pals[i].empty() ? 0 : u16(pal));
    if (names) std::memcpy(&f[nameAt + 16 * i], t.Name.data(), t.Name.size());
    for (const std::vector<u8>& p : pals[i]) {
      const u32 at = put(p);
      u8* r = &f[palAt + 12 * pal++];
      plat::put_be16(r, u16(t.Format));
      plat::put_be16(r + 2, u16(t.PalFormat));
      plat::put_be32(r + 4, u32(p.size()));
      plat::put_be32(r + 8, at);
    }
  }
  for (u32 i = 0; i < n; ++i) {
    const Texture& t = textures[i];
    // With a block side the texture record points to a list of blocks, and its codec and size
    // fields stay zero. In an MMAP file the side is ignored.
    if (cmmp && t.BlockSide) {
      // Square blocks, each encoded on its own.
      const Shape s = TileShape(t.Format);
      if (IsIndexed(t.Format) || t.Codec || t.Mips != 1 || t.BlockSide % s.w || t.BlockSide % s.h) {
        *error = "texture \"" + t.Name + "\": blocks are whole tiles of one uncompressed level, not indexed";
        return false;
      }
      std::vector<std::array<u32, 4>> rects;
      // Blocks at the right and bottom edges are cut to what is left, so a width of 20 with a side
      // of 8 gives widths 8, 8 and 4.
      for (u32 y = 0; y < t.Pixels.Height; y += t.BlockSide)
        for (u32 x = 0; x < t.Pixels.Width; x += t.BlockSide)
          rects.push_back({x, y, std::min(t.BlockSide, t.Pixels.Width - x), std::min(t.BlockSide, t.Pixels.Height - y)});
      // The list is a count padded to 8 bytes, then 24 bytes per block: x, y, width, height, size
      // and offset. It is placed first and filled in as each block's data gets its offset.
      std::vector<u8> list(8 + 24 * rects.size(), 0);
      plat::put_be32(&list[0], u32(rects.size()));
      const u32 listAt = put(list);
      for (size_t k = 0; k < rects.size(); ++k) {
        Image part;
        part.Width = rects[k][2], part.Height = rects[k][3];
        for (u32 y = 0; y < part.Height; ++y) {
          const u8* row = &t.Pixels.Rgba[(size_t(rects[k][1] + y) * t.Pixels.Width + rects[k][0]) * 4];
          part.Rgba.insert(part.Rgba.end(), row, row + part.Width * 4);
        }
        const std::vector<u8> enc = EncodeLevel(part, t.Format);
        const u32 at = put(enc);
        u8* b = &f[listAt + 8 + 24 * k];
        for (u32 q = 0; q < 4; ++q) plat::put_be32(b + 4 * q, rects[k][q]);
        plat::put_be32(b + 16, u32(enc.size()));
        plat::put_be32(b + 20, at);
      }
      u8* r = &f[texAt + 16 * i];
      plat::put_be16(r, u16(t.Pixels.Width));
      plat::put_be16(r + 2, u16(t.Pixels.Height));
      plat::put_be16(r + 4, u16(t.Format));
      plat::put_be32(r + 12, listAt);
      continue;
    }
    const u32 at = put(texels[i]);
    u8* r = &f[texAt + 16 * i];
    plat::put_be16(r, u16(t.Pixels.Width));
    plat::put_be16(r + 2, u16(t.Pixels.Height));
    plat::put_be16(r + 4, u16(t.Format));
    plat::put_be16(r + 6, u16(t.Codec));
    plat::put_be32(r + 8, u32(texels[i].size()));
    plat::put_be32(r + 12, at);
  }
  if (blind) {
    // The blind data goes last, and only now is its offset known for the record reserved after the
    // names.
    const u32 at = put(opt.BlindData);
    plat::put_be32(&f[blindAt], u32(opt.BlindData.size()));
    plat::put_be32(&f[blindAt + 4], at);
  }
  return true;
}

// The frames must already be encoded in the given storage types and at the given size; nothing
// here compares them.
std::vector<u8> BuildRaw(u16 width, u16 height, u16 texStorage, u16 palStorage, const std::vector<RawFrame>& frames,
                         u16 version) {
  std::vector<u8> f(20, 0);
  std::memcpy(&f[0], "RAW1", 4);
  plat::put_be16(&f[4], version);
  plat::put_be16(&f[6], u16(frames.size()));
  plat::put_be16(&f[8], width);
  plat::put_be16(&f[10], height);
  plat::put_be16(&f[12], texStorage);
  plat::put_be16(&f[14], palStorage);
  for (u8 i = 0; i < 4; ++i) f[16 + i] = i;
  // The size field counts the 8-byte chunk header too, so the closing ENDD chunk without a payload
  // has size 8.
  auto chunk = [&](const char* id, const std::vector<u8>& payload) {
    const size_t at = f.size();
    f.resize(at + 8);
    std::memcpy(&f[at], id, 4);
    plat::put_be32(&f[at + 4], u32(8 + payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
  };
  for (const RawFrame& fr : frames) {
    chunk("IMGD", fr.Texels);
    // A frame without a palette gets no CLUT chunk, and a palette directly follows the texels it
    // belongs to.
    if (!fr.Clut.empty()) chunk("CLUT", fr.Clut);
  }
  chunk("ENDD", {});
  return f;
}

// ---- [SECTION] PNG ------------------------------------------------------------------------
bool DecodePng(const std::vector<u8>& bytes, Image* out, std::string* error) {
#if VELTRA_HAVE_PNG
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, bytes.data(), bytes.size())) {
    if (error) *error = std::string("not a PNG image: ") + img.message;
    return false;
  }
  // Asks libpng to convert to 8-bit RGBA whatever the file's colour type, so the buffer below
  // needs exactly four bytes per pixel.
  img.format = PNG_FORMAT_RGBA;
  if (img.width == 0 || img.height == 0 || img.width > 4096 || img.height > 4096) {
    // Once the header has been read libpng holds state for the image, which has to be freed when
    // the pixels are not going to be read.
    png_image_free(&img);
    if (error) *error = "PNG image size out of range";
    return false;
  }
  out->Width = img.width;
  out->Height = img.height;
  out->Rgba.assign(size_t(img.width) * img.height * 4, 0);
  // The row stride of 0 means tightly packed rows, as Image expects. If this fails, *out already
  // has its size but not valid pixels.
  if (!png_image_finish_read(&img, nullptr, out->Rgba.data(), 0, nullptr)) {
    if (error) *error = std::string("damaged PNG image: ") + img.message;
    png_image_free(&img);
    return false;
  }
  return true;
#else
  (void)bytes;
  (void)out;
  if (error) *error = "built without libpng";
  return false;
#endif
}

}  // namespace texfile
