// Texture-file writer: every encoder read back by the graphics library's own
// decoder, palettes, mip chains, PNG input and the unchanged save icon.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/byteorder.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "resfile/discfiles.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"

namespace {

using Bytes = std::vector<u8>;

// Fills an image with repeatable noise: equal arguments give equal pixels. The generator works
// modulo 2^32, and bits 16 to 23 are taken because the low bits of such a generator repeat after a
// few steps. Alpha is noise too, so one image reaches both halves of the RGB5A3 case in Kept.
texfile::Image Pixels(u32 w, u32 h, u32 seed) {
  texfile::Image img;
  img.Width = w, img.Height = h;
  img.Rgba.resize(size_t(w) * h * 4);
  u32 x = seed * 2654435761u + 1;
  for (u8& b : img.Rgba) b = u8((x = x * 1103515245u + 12345u) >> 16);
  return img;
}

// What each format keeps of a colour, as the decoder gives it back.
texfile::Image Kept(const texfile::Image& src, u32 format) {
  texfile::Image out = src;
  for (size_t i = 0; i < out.Rgba.size(); i += 4) {
    u8* p = &out.Rgba[i];
    // The weights add up to 256 and 128 rounds, so white stays 255: (255 * 256 + 128) >> 8. It is
    // worked out before the switch, which overwrites the channels it reads.
    const u8 in = u8((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
    // The widening helpers repeat the top bits below, so the largest value reaches 255 and zero
    // stays 0: 31 gives 248 | 7, and for three bits 5 gives 160 | 20 | 2 = 182.
    auto x5 = [](u32 v) { return u8((v << 3) | (v >> 2)); };
    auto x6 = [](u32 v) { return u8((v << 2) | (v >> 4)); };
    auto x4 = [](u32 v) { return u8(v * 17); };
    auto x3 = [](u32 v) { return u8((v << 5) | (v << 2) | (v >> 1)); };
    switch (format) {
      // The intensity formats have no alpha of their own: the decoder returns the intensity in all
      // four channels.
      case GX_TF_I4: p[0] = p[1] = p[2] = p[3] = x4(in >> 4); break;
      case GX_TF_I8: p[0] = p[1] = p[2] = p[3] = in; break;
      case GX_TF_IA4: p[3] = x4(p[3] >> 4), p[0] = p[1] = p[2] = x4(in >> 4); break;
      case GX_TF_IA8: p[0] = p[1] = p[2] = in; break;
      case GX_TF_RGB565: p[0] = x5(p[0] >> 3), p[1] = x6(p[1] >> 2), p[2] = x5(p[2] >> 3), p[3] = 255; break;
      case GX_TF_RGB5A3:
        // From 0xE0 the top three alpha bits are all set, so the texel is stored opaque with five
        // bits a colour. Below that it has four bits a colour and three of alpha: 0xDF becomes 6,
        // read back as 219.
        if (p[3] >= 0xE0) {
          p[0] = x5(p[0] >> 3), p[1] = x5(p[1] >> 3), p[2] = x5(p[2] >> 3), p[3] = 255;
        } else {
          p[0] = x4(p[0] >> 4), p[1] = x4(p[1] >> 4), p[2] = x4(p[2] >> 4), p[3] = x3(p[3] >> 5);
        }
        break;
      default: break;
    }
  }
  return out;
}

// Returns RGBA bytes, four a pixel. A refusal is an EXPECT because a gtest ASSERT cannot stand in
// a function that returns a value.
Bytes Decode(const Bytes& texels, u32 w, u32 h, u32 format, const u16* tlut = nullptr, u32 tlutFormat = 0) {
  Bytes out(size_t(w) * h * 4);
  EXPECT_TRUE(plat::gx::DecodeTexels(texels.data(), u32(texels.size()), w, h, format, tlut, tlutFormat, out.data()));
  return out;
}

TEST(TexFile, EveryFormatDecodesToWhatItKeeps) {
  const u32 formats[] = {GX_TF_I4, GX_TF_I8, GX_TF_IA4, GX_TF_IA8, GX_TF_RGB565, GX_TF_RGB5A3, GX_TF_RGBA8};
  // Only 8x8 fills whole tiles in every format; the other sizes leave part tiles, which the
  // encoder has to pad. A 1x1 image still takes a 32-byte tile in I4.
  const u32 sizes[][2] = {{8, 8}, {12, 5}, {1, 1}, {33, 17}};
  for (u32 f : formats)
    for (const auto& s : sizes) {
      const texfile::Image img = Pixels(s[0], s[1], f * 100 + s[0]);
      const Bytes enc = texfile::EncodeLevel(img, f);
      EXPECT_EQ(enc.size(), GXGetTexBufferSize(u16(s[0]), u16(s[1]), f, GX_FALSE, 0)) << f;
      EXPECT_EQ(Decode(enc, s[0], s[1], f), Kept(img, f).Rgba) << "format " << f << " " << s[0] << "x" << s[1];
    }
}

TEST(TexFile, CompressedBlocksStayClose) {
  // A colour ramp with a transparent corner: within the format's error.
  texfile::Image img;
  img.Width = img.Height = 16;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      // The clear corner is exactly one 4x4 block, so no block mixes clear and opaque texels.
      const bool clear = x < 4 && y < 4;
      img.Rgba.insert(img.Rgba.end(), {u8(x * 16), u8(255 - x * 16), u8(128), u8(clear ? 0 : 255)});
    }
  const Bytes dec = Decode(texfile::EncodeLevel(img, GX_TF_CMPR), 16, 16, GX_TF_CMPR);
  for (size_t i = 0; i < dec.size(); i += 4) {
    // The format has one bit of alpha, so only the side of the threshold is compared. The colour
    // under a clear texel is not kept and is skipped below.
    EXPECT_EQ(dec[i + 3] < 128, img.Rgba[i + 3] < 128) << i / 4;
    if (img.Rgba[i + 3] < 128) continue;
    for (u32 k = 0; k < 3; ++k) EXPECT_NEAR(dec[i + k], img.Rgba[i + k], 12) << i / 4 << " channel " << k;
  }
}

TEST(TexFile, PalettedTexturesAndPaletteForms) {
  // Few colours are kept exactly; the palette decodes back to them.
  texfile::Image img = Pixels(16, 8, 3);
  // Channels of only 0 or 255 survive RGB565 exactly, which lets the decoded image be compared for
  // equality.
  const u32 colours[5] = {0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFFFFu, 0x000000FFu};
  // 7 and 5 share no factor, so neighbouring pixels step through all five colours (0, 2, 4, 1, 3).
  // The shift takes red from the top byte first.
  for (u32 i = 0; i < 128; ++i)
    for (u32 k = 0; k < 4; ++k) img.Rgba[i * 4 + k] = u8(colours[(i * 7) % 5] >> (24 - 8 * k));
  for (u32 format : {u32(GX_TF_C4), u32(GX_TF_C8)}) {
    std::vector<u8> idx;
    texfile::Palette pal;
    const u32 entries = format == GX_TF_C4 ? 16 : 256;
    texfile::Quantise(img, entries, &idx, &pal);
    EXPECT_EQ(pal.size(), 5u);
    // The palette holds the five colours found; encoding pads it to the full entry count, here 32
    // or 512 bytes.
    const Bytes lut = texfile::EncodePalette(pal, entries, GX_TL_RGB565);
    ASSERT_EQ(lut.size(), entries * 2);
    u16 host[256] = {};
    // File palettes are big-endian, while the decoder takes entries in host order.
    for (u32 i = 0; i < entries; ++i) host[i] = plat::be16(&lut[i * 2]);
    EXPECT_EQ(Decode(texfile::EncodeIndices(idx, 16, 8, format), 16, 8, format, host, GX_TL_RGB565), img.Rgba) << format;
  }
  // Many colours are cut down to the palette's size.
  std::vector<u8> idx;
  texfile::Palette pal;
  texfile::Quantise(Pixels(32, 32, 9), 16, &idx, &pal);
  EXPECT_EQ(pal.size(), 16u);
  for (u8 i : idx) EXPECT_LT(i, 16);
  // Palette forms: 16-bit, 32-bit tile, split halves.
  EXPECT_EQ(texfile::EncodePalette(pal, 16, 6).size(), 64u);
  EXPECT_EQ(texfile::EncodePalette(pal, 256, 6).size(), 1024u);
  // With 16 entries of two bytes, the second half of the split form starts at byte 32.
  const Bytes split = texfile::EncodePalette({0x11223344u}, 16, 4);
  ASSERT_EQ(split.size(), 64u);
  // IA8 entries, alpha byte first: (G << 8) | R, then (A << 8) | B.
  EXPECT_EQ(split[0], 0x22);
  EXPECT_EQ(split[1], 0x11);
  EXPECT_EQ(split[32], 0x44);
  EXPECT_EQ(split[33], 0x33);
}

TEST(TexFile, MipChainsAndFileErrors) {
  texfile::Texture t;
  t.Name = "mips";
  t.Pixels = Pixels(32, 16, 4);
  t.Format = GX_TF_RGB565;
  t.Mips = 4;
  Bytes file;
  ASSERT_TRUE(texfile::BuildMaterialFile({t}, {}, &file, nullptr));
  const u32 rec = plat::be32(&file[24]);
  // Four levels of two-byte texels: 1024 + 256 + 64 + 32 = 1376 bytes. The last, 4x2, is padded to
  // a whole 4x4 tile.
  EXPECT_EQ(plat::be32(&file[rec + 8]), GXGetTexBufferSize(32, 16, GX_TF_RGB565, GX_TRUE, 4));
  const u32 data = plat::be32(&file[rec + 12]);
  // Level 1 follows level 0 and is the halved image.
  const texfile::Image half = texfile::Halve(t.Pixels);
  EXPECT_EQ(Bytes(&file[data + 1024], &file[data + 1024 + 256]), texfile::EncodeLevel(half, GX_TF_RGB565));
  struct Case {
    const char* what;
    texfile::Texture tex;
  };
  std::vector<Case> cases;
  // Each case is the good texture with one thing spoiled. Mips goes back to 1 first, or the
  // compressed cases could be refused for their mip chain instead.
  auto bad = [&](const char* what, auto change) {
    texfile::Texture b = t;
    b.Mips = 1;
    change(b);
    cases.push_back({what, b});
  };
  bad("a long name", [](texfile::Texture& b) { b.Name = std::string(16, 'n'); });
  bad("an unwritten format", [](texfile::Texture& b) { b.Format = 7; });
  bad("a compressed mip chain", [](texfile::Texture& b) { b.Codec = 5, b.Mips = 2; });
  bad("a compressed part tile", [](texfile::Texture& b) { b.Codec = 1, b.Pixels = Pixels(6, 4, 1); });
  bad("codec 4", [](texfile::Texture& b) { b.Codec = 4; });
  bad("no pixels", [](texfile::Texture& b) { b.Pixels = {}; });
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(texfile::BuildMaterialFile({c.tex}, {}, &file, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(TexFile, PngInput) {
  const texfile::Image img = Pixels(5, 3, 8);
  Bytes png;
  if (!texfile::EncodePng(img, &png)) GTEST_SKIP() << "built without libpng";
  texfile::Image back;
  std::string error;
  ASSERT_TRUE(texfile::DecodePng(png, &back, &error)) << error;
  EXPECT_EQ(back.Width, 5u);
  EXPECT_EQ(back.Rgba, img.Rgba);
  // Byte 20 is the top byte of the height, after the 8-byte signature, the chunk's length and
  // type, and the width. Flipping it makes the height impossible and breaks the chunk's checksum.
  png[20] ^= 0xFF;  // damaged header
  EXPECT_FALSE(texfile::DecodePng(png, &back, &error));
  EXPECT_FALSE(texfile::DecodePng({1, 2, 3}, &back, &error));
  EXPECT_FALSE(error.empty());
}

// The hand-made icon texels and file of earlier discs, kept as the reference.
Bytes ReferenceIconFile() {
  constexpr int kSide = 32;
  // The set top bit marks an opaque RGB5A3 texel with five bits a colour.
  auto opaque = [](u32 r, u32 g, u32 b) { return u16(0x8000u | (r << 10) | (g << 5) | b); };
  Bytes texels(kSide * kSide * 2);
  size_t at = 0;
  for (int by = 0; by < kSide; by += 4)
    for (int bx = 0; bx < kSide; bx += 4)
      for (int y = by; y < by + 4; ++y)
        for (int x = bx; x < bx + 4; ++x) {
          u16 c = opaque(2, 4, 12);
          // Doubled coordinates put the centre between columns 15 and 16 (-1 and 1). The arm
          // shrinks from 28 at row 0 to 0 at row 22, so two strokes four columns wide meet in a V:
          // columns 0-3 and 28-31 at the top, 14-17 at the bottom.
          const int centre = 2 * x - (kSide - 1), arm = 28 - y * 28 / 22;
          if (y <= 22 && std::abs(std::abs(centre) - arm) <= 3) c = opaque(31, 31, 31);
          if (y >= 26) c = ((x / 4) % 2) ? opaque(31, 28, 0) : opaque(28, 2, 2);
          plat::put_be16(&texels[at], c);
          at += 2;
        }
  return resfile::MaterialTextureFile(texels, 32, 32, 5);
}

TEST(TexFile, SaveIconBytesAreUnchanged) {
  const Bytes want = ReferenceIconFile();
  EXPECT_EQ(resfile::IconsEntry(), want);
  EXPECT_EQ(resfile::SaveIconTexels(), Bytes(want.begin() + 96, want.end()));
}

}  // namespace
