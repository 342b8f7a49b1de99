// The game's fixed resource files: the cars' files from the car generator,
// the sky's from the prop generator, the create-a-car art (car parts and the
// front end's car resources); icons.dat holds the save icon.
#include "resfile/discfiles.h"

#include <algorithm>
#include <cstdlib>

#include "cargen/cargen.h"
#include "propgen/propgen.h"
#include "platform/byteorder.h"
#include "resfile/carart.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"

namespace resfile {
namespace {


bool Write(const std::string& path, const std::vector<Entry>& entries, const Options& opt, std::string* error) {
  std::vector<u8> img;
  if (!Build(entries, opt, img, error)) return false;
  if (!WriteFile(path, img)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

// An opaque colour from 5-bit channels, as RGB5A3 stores it exactly.
void Opaque(u8* px, u32 r, u32 g, u32 b) {
  px[0] = u8(r << 3 | r >> 2), px[1] = u8(g << 3 | g >> 2), px[2] = u8(b << 3 | b >> 2), px[3] = 255;
}

}  // namespace

texfile::Image SaveIconImage() {
  constexpr int kSide = 32;
  texfile::Image img;
  img.Width = img.Height = kSide;
  img.Rgba.resize(kSide * kSide * 4);
  // A white V on dark blue over a red and yellow kerb stripe.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      u8* px = &img.Rgba[(y * kSide + x) * 4];
      Opaque(px, 2, 4, 12);
      // The arms run from the top corners to meet at the middle of row 22.
      const int centre = 2 * x - (kSide - 1), arm = 28 - y * 28 / 22;
      if (y <= 22 && std::abs(std::abs(centre) - arm) <= 3) Opaque(px, 31, 31, 31);
      if (y >= 26) ((x / 4) % 2) ? Opaque(px, 31, 28, 0) : Opaque(px, 28, 2, 2);
    }
  return img;
}

std::vector<u8> SaveIconTexels() { return texfile::EncodeLevel(SaveIconImage(), 5); }

std::vector<u8> IconsEntry() {
  texfile::Texture icon;
  icon.Name = "saveicon";
  icon.Pixels = SaveIconImage();
  icon.Format = 5;
  std::vector<u8> out;
  texfile::BuildMaterialFile({icon}, {}, &out, nullptr);
  return out;
}

std::vector<u8> MaterialTextureFile(const std::vector<u8>& texels, u16 width, u16 height, u16 storageType) {
  // Header 40, one material 12, one texture record 16, one name 16, texels.
  constexpr u32 kMaterials = 40, kTextures = 52, kNames = 68, kData = 96;
  std::vector<u8> f(kData + texels.size(), 0);
  std::copy_n("MMAP", 4, f.begin());
  plat::put_be16(&f[4], 2);  // version 2: names, no blind data
  for (u8 i = 0; i < 4; ++i) f[8 + i] = i;
  plat::put_be16(&f[12], 1);
  plat::put_be16(&f[14], 1);
  plat::put_be32(&f[20], kMaterials);
  plat::put_be32(&f[24], kTextures);
  plat::put_be32(&f[28], 0);
  plat::put_be32(&f[32], kNames);
  plat::put_be16(&f[kMaterials + 2], 1);  // one mip level, texture 0, no palettes
  plat::put_be16(&f[kTextures], width);
  plat::put_be16(&f[kTextures + 2], height);
  plat::put_be16(&f[kTextures + 4], storageType);
  plat::put_be32(&f[kTextures + 8], u32(texels.size()));
  plat::put_be32(&f[kTextures + 12], kData);
  std::copy_n("saveicon", 8, f.begin() + kNames);
  std::copy(texels.begin(), texels.end(), f.begin() + kData);
  return f;
}

bool WriteDiscFiles(const std::string& Dir, std::string* error) {
  Options opt;
  const struct {
    const char* name;
    std::vector<Entry> entries;
  } files[] = {
      {"icons.dat", {{"memcard_icon", IconsEntry(), 0}}},
  };
  for (const auto& f : files)
    if (!Write(Dir + "/" + f.name, f.entries, opt, error)) return false;
  // The sky's domes and clouds.
  if (!propgen::WriteDiscFiles(Dir, error)) return false;
  // The front end's trophies.
  if (!propgen::WriteTrophyFiles(Dir, error)) return false;
  // The create-a-car art: layer images, skins and bake buffers.
  if (!carart::WriteDiscFiles(Dir, error)) return false;
  // The cars' models, textures and liveries.
  return cargen::WriteDiscFiles(Dir, error);
}

}  // namespace resfile
