// Texture-file writer: PNG files and the fuzz seeds.
#include <cstring>
#include <filesystem>

#include "cli/cli.h"
#include "texfile/texfile.h"

#if VELTRA_HAVE_PNG
#include <png.h>
#endif

namespace texfile {

// Links the texture library to the file system: it loads PNG files, encodes images as PNG data,
// and writes sample files for fuzzing. ReadPng puts the path in front of a decoding error, so a
// message about one of several images says which. WriteSeeds makes small images with Sample, wraps
// them with Tex, and sends them through the same builders that the command line uses, so the seeds
// are well-formed files. It stops at the first failure and leaves earlier seeds in place.
bool ReadPng(const std::string& path, Image* out, std::string* error) {
  std::vector<u8> bytes;
  if (!cli::ReadFile(path, &bytes, error)) return false;
  if (!DecodePng(bytes, out, error)) {
    if (error) *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool EncodePng(const Image& img, std::vector<u8>* out) {
#if VELTRA_HAVE_PNG
  png_image pi;
  std::memset(&pi, 0, sizeof pi);
  pi.version = PNG_IMAGE_VERSION;
  pi.width = img.Width;
  pi.height = img.Height;
  pi.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no buffer given, libpng only works out the size needed; the second call with the same
  // arguments then writes the data.
  if (!png_image_write_to_memory(&pi, nullptr, &size, 0, img.Rgba.data(), 0, nullptr)) return false;
  out->resize(size);
  return png_image_write_to_memory(&pi, out->data(), &size, 0, img.Rgba.data(), 0, nullptr) != 0;
#else
  (void)img;
  (void)out;
  return false;
#endif
}

namespace {
// Builds a pattern that depends only on its arguments, so the seeds are the same on each run.
Image Sample(u32 w, u32 h, u32 seed) {
  Image img;
  img.Width = w, img.Height = h;
  img.Rgba.resize(size_t(w) * h * 4);
  for (u32 i = 0; i < w * h; ++i) {
    img.Rgba[i * 4] = u8(i * 7 + seed), img.Rgba[i * 4 + 1] = u8(i * 13 >> 2), img.Rgba[i * 4 + 2] = u8(seed * 31 + i / w * 9);
    // Every fifth pixel, from the first on, has alpha 96. That makes RGB5A3 data use both of its
    // pixel layouts.
    img.Rgba[i * 4 + 3] = u8(i % 5 ? 255 : 96);
  }
  return img;
}
Texture Tex(const char* name, Image img, u32 format, u32 pal = 2, u32 mips = 1, u32 codec = 0, u32 block = 0) {
  Texture t;
  t.Name = name;
  t.Pixels = std::move(img);
  t.Format = format, t.PalFormat = pal, t.Mips = mips, t.Codec = codec, t.BlockSide = block;
  return t;
}
}  // namespace

bool WriteSeeds(const std::string& Dir) {
  std::string error;
  const std::string lib = Dir + "/fuzz_texfile", raw = Dir + "/fuzz_rawtex";
  if (!cli::MakeFolders(lib, &error) || !cli::MakeFolders(raw, &error)) return false;
  struct Seed {
    const char* name;
    std::vector<Texture> textures;
    FileOptions opt;
  };
  FileOptions cmmp;
  cmmp.Type = "CMMP";
  FileOptions blind;
  blind.BlindData = {1, 2, 3, 4};
  // The set covers direct colour, two C8 levels with blind data, a split C4 palette, compression,
  // and a 16x16 image cut into four 8x8 blocks.
  Seed seeds[] = {
      {"mmap_rgb5a3", {Tex("plain", Sample(8, 8, 1), 5)}, {}},
      {"mmap_c8_mips", {Tex("paletted", Sample(16, 8, 2), 9, 1, 2), Tex("grey", Sample(8, 4, 3), 1)}, blind},
      {"mmap_c4_split", {Tex("split", Sample(8, 8, 4), 8, 4)}, {}},
      {"mmap_lzh", {Tex("packed", Sample(8, 8, 5), 6, 2, 1, 5)}, {}},
      {"cmmp_blocks", {Tex("blocks", Sample(16, 16, 6), 4, 2, 1, 0, 8)}, cmmp},
  };
  for (const Seed& s : seeds) {
    std::vector<u8> bytes;
    if (!BuildMaterialFile(s.textures, s.opt, &bytes, &error) || !cli::WriteFile(lib + "/" + s.name, bytes, &error))
      return false;
  }
  const std::vector<u8> texels = EncodeLevel(Sample(8, 4, 7), 3);
  // An 8x4 C8 image is exactly one tile of 32 indices. All of them are 1, so they select the
  // second palette colour.
  const std::vector<u8> idx(32, 1);
  const std::vector<u8> ci = EncodeIndices(idx, 8, 4, 9);
  const std::vector<u8> clut = EncodePalette({0x112233FFu, 0x445566FFu}, 256, 2);
  RawFrame plain, paletted;
  plain.Texels = texels;
  paletted.Texels = ci;
  paletted.Clut = clut;
  // The direct-colour file passes 3 as its palette type, the value that the command line also
  // writes for formats without a palette.
  const std::vector<RawFrame> two(2, plain), one(1, paletted);
  if (!cli::WriteFile(raw + "/ia8_two_frames", BuildRaw(8, 4, 3, 3, two), &error) ||
      !cli::WriteFile(raw + "/c8", BuildRaw(8, 4, 9, 2, one), &error))
    return false;
  return true;
}

}  // namespace texfile
