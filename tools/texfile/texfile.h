// Texture-file writer: tiled texel encoders for the graphics library's
// formats, palettes, mip chains, and the "MMAP", "CMMP" and "RAW1" files,
// from pixels or PNG images.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace texfile {

// 8-bit RGBA pixels, row after row.
struct Image {
  u32 Width = 0, Height = 0;
  std::vector<u8> Rgba;
};
// Palette colours as RGBA bytes packed R in the high byte.
using Palette = std::vector<u32>;

// PNG files (any colour type) as RGBA; false with a reason.
bool DecodePng(const std::vector<u8>& bytes, Image* out, std::string* error);
bool ReadPng(const std::string& path, Image* out, std::string* error);
// An RGBA PNG file of the image; false without libpng.
bool EncodePng(const Image& img, std::vector<u8>* out);

// Bits per texel of a storage type the encoders write (0: not written).
u32 FormatBits(u32 format);
// One level in the tiled layout, edge tiles padded: formats 0-6 and 14 from
// pixels, 8 and 9 from palette indices (one byte each).
std::vector<u8> EncodeLevel(const Image& img, u32 format);
std::vector<u8> EncodeIndices(const std::vector<u8>& indices, u32 width, u32 height, u32 format);
// Up to maxColours colours standing for the image, and each pixel's index.
void Quantise(const Image& img, u32 maxColours, std::vector<u8>* indices, Palette* palette);
// A palette of `entries` entries (missing ones black): storage types 0-2
// 16-bit, 6 a 32-bit RGBA8 texture (4x4 or 16x16 texels), any other the
// split form (red-green entries, then blue-alpha entries).
std::vector<u8> EncodePalette(const Palette& palette, u32 entries, u32 palStorage);
// Half size with a 2x2 box (1 stays 1).
Image Halve(const Image& img);

// One material: a texture with its mip levels and palettes.
struct Texture {
  std::string Name;    // at most 15 characters
  Image Pixels;
  u32 Format = 6;      // storage type
  u32 PalFormat = 2;   // palette storage type of C4 and C8
  u32 Mips = 1;        // levels written
  u32 Codec = 0;       // 0 none, 1 RLE, 2 Huffman, 3 LZM, 5 LZH (one level only)
  std::vector<Palette> ExtraPalettes;  // more palettes after the quantised one
  u32 BlockSide = 0;   // "CMMP": stored as square blocks of this side
  // Indexed formats: these indices (one per pixel) and this palette instead
  // of quantising the pixels (Pixels then needs only its size); Linear
  // stores one level row by row, untiled,
  // as the custom car bake reads its layer images.
  std::vector<u8> Indices;
  Palette GivenPalette;
  bool Linear = false;
};
struct FileOptions {
  std::string Type = "MMAP";  // or "CMMP"
  u16 Version = 2;            // 0: no names and no blind data
  u8 ChannelOrder[4] = {0, 1, 2, 3};
  std::vector<u8> BlindData;  // written when not empty (version not 0)
};
// Builds a material texture file; false with a reason.
bool BuildMaterialFile(const std::vector<Texture>& textures, const FileOptions& opt, std::vector<u8>* out,
                       std::string* error);

// A "RAW1" file: frames of ready texels (and palettes for C4 and C8).
struct RawFrame {
  std::vector<u8> Texels;
  std::vector<u8> Clut;
};
std::vector<u8> BuildRaw(u16 width, u16 height, u16 texStorage, u16 palStorage, const std::vector<RawFrame>& frames,
                         u16 version = 1);

// Writes the fuzz seed corpora under Dir/fuzz_texfile/ and Dir/fuzz_rawtex/.
bool WriteSeeds(const std::string& Dir);

}  // namespace texfile
