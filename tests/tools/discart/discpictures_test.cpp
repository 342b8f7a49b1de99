// The sample disc's own pictures: every loading picture, film frame,
// interface video frame, reward card, trophy and challenge picture is there
// and is a picture, not a test pattern (the encoder's colour bars, the old
// loading screens' colour bands) or a flat fill.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dbbuild/dbbuild.h"
#include "discart/discart.h"
#include "kmvenc/kmvenc.h"
#include "kmvplay/kmvplay.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"

namespace {

const u8* Px(const texfile::Image& img, u32 x, u32 y) { return &img.Rgba[(size_t(y) * img.Width + x) * 4]; }

// The encoder's test picture: seven bars across the top third.
bool ColourBars(const texfile::Image& img) {
  static const int kBars[7][3] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                                  {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
  for (int i = 0; i < 7; ++i) {
    const u8* p = Px(img, u32((2 * i + 1) * img.Width / 14), img.Height / 6);
    for (int k = 0; k < 3; ++k)
      if (std::abs(int(p[k]) - kBars[i][k]) > 48) return false;
  }
  return true;
}

// The old loading pictures: green climbing one 6-bit step a texel along
// every row, in two-colour bands.
bool GreenRamp(const texfile::Image& img) {
  u32 steps = 0;
  const u32 y = img.Height / 2;
  for (u32 x = 0; x + 1 < img.Width; ++x) steps += (Px(img, x + 1, y)[1] >> 2) == ((Px(img, x, y)[1] >> 2) + 1) % 64;
  return steps * 10 > (img.Width - 1) * 7;
}

u32 Colours(const texfile::Image& img) {
  std::set<u32> seen;
  for (u32 i = 0; i < img.Width * img.Height && seen.size() < 64; ++i)
    seen.insert(u32(img.Rgba[i * 4]) << 16 | u32(img.Rgba[i * 4 + 1]) << 8 | img.Rgba[i * 4 + 2]);
  return u32(seen.size());
}

// Empty when the picture is a picture, else what it is.
std::string Fault(const texfile::Image& img, u32 minColours = 16) {
  if (!img.Width || !img.Height) return "missing";
  if (ColourBars(img)) return "colour bars";
  if (GreenRamp(img)) return "colour bands";
  if (Colours(img) < minColours) return "flat (" + std::to_string(Colours(img)) + " colours)";
  return "";
}

// The first texture of a material file, decoded from its 4x4 tiles
// (RGB565 and RGB5A3, what the disc's pictures use).
bool DecodeMaterial(const std::vector<u8>& f, texfile::Image* out, std::string* why) {
  if (f.size() < 40) return *why = "short file", false;
  const u32 texAt = plat::be32(&f[24]);
  if (!texAt || texAt + 16 > f.size()) return *why = "no texture", false;
  const u32 w = plat::be16(&f[texAt]), h = plat::be16(&f[texAt + 2]), fmt = plat::be16(&f[texAt + 4]);
  const u32 at = plat::be32(&f[texAt + 12]);
  const u32 tw = (w + 3) / 4, th = (h + 3) / 4;
  if ((fmt != 4 && fmt != 5) || at + size_t(tw) * th * 32 > f.size()) return *why = "format " + std::to_string(fmt), false;
  out->Width = w, out->Height = h;
  out->Rgba.assign(size_t(w) * h * 4, 255);
  size_t p = at;
  for (u32 ty = 0; ty < th; ++ty)
    for (u32 tx = 0; tx < tw; ++tx)
      for (u32 k = 0; k < 16; ++k, p += 2) {
        const u32 v = plat::be16(&f[p]), x = tx * 4 + k % 4, y = ty * 4 + k / 4;
        if (x >= w || y >= h) continue;
        u8* o = &out->Rgba[(size_t(y) * w + x) * 4];
        if (fmt == 4) {
          o[0] = u8((v >> 11) * 255 / 31), o[1] = u8((v >> 5 & 63) * 255 / 63), o[2] = u8((v & 31) * 255 / 31);
        } else if (v & 0x8000) {
          o[0] = u8((v >> 10 & 31) * 255 / 31), o[1] = u8((v >> 5 & 31) * 255 / 31), o[2] = u8((v & 31) * 255 / 31);
        } else {
          o[0] = u8((v >> 8 & 15) * 17), o[1] = u8((v >> 4 & 15) * 17), o[2] = u8((v & 15) * 17);
        }
      }
  return true;
}

std::vector<u8> DiscFile(const std::string& name) {
  std::vector<u8> bytes;
  EXPECT_TRUE(resfile::ReadFile(std::string(TestDiscRoot()) + "/" + name, bytes)) << name;
  return bytes;
}

texfile::Image Item(const std::vector<u8>& file, u32 index, std::string* why) {
  texfile::Image img;
  std::vector<u8> bytes;
  if (!resfile::Extract(file, index, bytes, why) || bytes.empty()) {
    if (why->empty()) *why = "empty entry";
    return img;
  }
  if (!DecodeMaterial(bytes, &img, why)) img = {};
  return img;
}

TEST(DiscPictures, TheLoadingScreensArePictures) {
  const std::vector<u8> file = DiscFile("loaddata.dat");
  ASSERT_FALSE(file.empty());
  std::vector<u32> indexes = {0, 1};
  for (u32 i = 5; i <= 19; ++i) indexes.push_back(i);
  for (u32 i = 72; i <= 85; ++i) indexes.push_back(i);
  for (u32 i : indexes) {
    std::string why;
    const texfile::Image img = Item(file, i, &why);
    // The bar's strip is a lit gold bar: few colours.
    const std::string fault = img.Width ? Fault(img, i == 1 ? 6 : 32) : "missing: " + why;
    EXPECT_EQ(fault, "") << "loaddata.dat picture " << i;
    // The full-screen pictures fill the screen at its own size.
    if (i == 0 || i >= 72) {
      EXPECT_TRUE(img.Width == 640 && img.Height == 448) << i;
    }
  }
}

// Every frame of the films and of the front end's videos, decoded by the
// movie player.
TEST(DiscPictures, TheFilmsAndInterfaceVideosArePictures) {
  kmvplay::StartMovieServices();
  char name[] = "/tmp/discpictures.XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  for (const auto& [file, items] : {std::pair<const char*, u32>{"movies.dat", 6}, {"UIFMV.DAT", 3}}) {
    const std::vector<u8> bytes = DiscFile(file);
    ASSERT_FALSE(bytes.empty());
    for (u32 m = 0; m < items; ++m) {
      const std::string dir = std::string(name) + "/" + file + std::to_string(m);
      std::filesystem::create_directories(dir);
      u32 frames = 0;
      std::string error;
      ASSERT_TRUE(kmvplay::PlayToPngs(bytes, m, dir, &frames, &error)) << file << " " << m << ": " << error;
      EXPECT_GT(frames, 0u) << file << " " << m;
      for (u32 f = 0; f < frames; ++f) {
        char png[32];
        std::snprintf(png, sizeof png, "/frame_%04u.png", unsigned(f));
        texfile::Image img;
        ASSERT_TRUE(texfile::ReadPng(dir + png, &img, &error)) << error;
        // The alpha video's alpha frames are a grey disc: a mask, not a picture.
        if (std::string(file) == "UIFMV.DAT" && m == 1 && f % 2 == 0) continue;
        EXPECT_EQ(Fault(img), "") << file << " movie " << m << " frame " << f;
      }
    }
  }
  std::filesystem::remove_all(name);
}

// The card table's picture numbers (from the game database's source) and
// the locked cards' pictures by type.
std::vector<u32> CardPictures() {
  std::vector<u32> out = {121, 2, 3, 36, 187, 113, 27, 1, 33};
  const std::string src = dbbuild::kVeltraSource;
  size_t at = src.find("\ntable DRAC ");
  EXPECT_NE(at, std::string::npos);
  for (at = src.find('\n', at + 1); at != std::string::npos && at + 1 < src.size();) {
    const size_t end = src.find('\n', at + 1);
    const std::string line = src.substr(at + 1, end - at - 1);
    at = end;
    if (line.rfind("table ", 0) == 0) break;
    long v[7];
    if (std::sscanf(line.c_str(), "row %ld %ld %ld %ld %ld %ld %ld", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]) == 7)
      out.push_back(u32(v[6]));
  }
  EXPECT_GE(out.size(), 9u + 40u);
  return out;
}

TEST(DiscPictures, RewardCardsTrophiesAndChallengesHavePictures) {
  const std::vector<u8> plates = DiscFile("PLATSLRG.DAT");
  std::set<std::vector<u8>> seen;
  for (u32 card : CardPictures()) {
    std::string why;
    const texfile::Image img = Item(plates, card, &why);
    EXPECT_EQ(img.Width ? Fault(img) : "missing: " + why, "") << "reward card picture " << card;
    seen.insert(img.Rgba);
  }
  // Cards of different kinds and colours look different.
  EXPECT_GE(seen.size(), 30u);
  for (const auto& [file, items] : {std::pair<const char*, u32>{"TROPHIES.DAT", 125}, {"CHALSTIL.DAT", 6}}) {
    const std::vector<u8> bytes = DiscFile(file);
    for (u32 i = 0; i < items; ++i) {
      std::string why;
      const texfile::Image img = Item(bytes, i, &why);
      EXPECT_EQ(img.Width ? Fault(img) : "missing: " + why, "") << file << " " << i;
    }
  }
}

// The detector itself: the encoder's test picture and the old band pattern
// are caught, a drawn picture is not.
TEST(DiscPictures, TheTestPatternsAreRecognised) {
  const kmvenc::Picture bars = kmvenc::TestPicture(320, 240, 3, 1);
  texfile::Image img;
  img.Width = 320, img.Height = 240;
  img.Rgba.resize(320 * 240 * 4);
  for (u32 y = 0; y < 240; ++y)
    for (u32 x = 0; x < 320; ++x) {
      const int Y = bars.y[y * 320 + x] - 16, U = bars.u[(y / 2) * 160 + x / 2] - 128, V = bars.v[(y / 2) * 160 + x / 2] - 128;
      u8* o = &img.Rgba[(y * 320 + x) * 4];
      o[0] = u8(std::clamp((298 * Y + 409 * V + 128) >> 8, 0, 255));
      o[1] = u8(std::clamp((298 * Y - 100 * U - 208 * V + 128) >> 8, 0, 255));
      o[2] = u8(std::clamp((298 * Y + 516 * U + 128) >> 8, 0, 255));
    }
  EXPECT_EQ(Fault(img), "colour bars");
  texfile::Image bands;
  bands.Width = 64, bands.Height = 32;
  bands.Rgba.assign(64 * 32 * 4, 255);
  for (u32 y = 0; y < 32; ++y)
    for (u32 x = 0; x < 64; ++x) {
      u8* o = &bands.Rgba[(y * 64 + x) * 4];
      o[0] = u8((((x + 7) / 8 + y / 8) & 1) * 96), o[1] = u8(((11 + x) & 63) << 2), o[2] = u8(y * 4);
    }
  EXPECT_EQ(Fault(bands), "colour bands");
  discart::Canvas flat(64, 64, discart::kNavy);
  EXPECT_EQ(Fault(flat.Image()), "flat (1 colours)");
  discart::Canvas drawn(128, 64);
  discart::CarSide(drawn, 4, 60, 120, discart::kRed, discart::kWhite, 7);
  EXPECT_EQ(Fault(drawn.Image()), "");
}

}  // namespace
