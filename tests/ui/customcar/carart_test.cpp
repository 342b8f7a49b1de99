// The car art of the create-a-car bake: golden pictures of six descriptions
// after every front-end step and reduced to 8 bits, of a pit banner with UI
// numbers, and the layout of carparts.dat against the game's resource
// numbers. Goldens are rewritten with VELTRA_UPDATE_GOLDEN=1 (review them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "build_paths.h"
#include "resfile/carart.h"
#include "resfile/resfile.h"
#include "ui/customcar/customcarmem.h"
#include "ccfixture.h"

namespace {

std::string GoldenPath(const std::string& name) {
  return std::string(VELTRA_SOURCE_DIR) + "/tests/ui/customcar/golden/" + name + ".png";
}

// Compares with the golden (or rewrites it); the first differing pixel.
void ExpectGolden(const std::string& name, const texfile::Image& img) {
  const std::string path = GoldenPath(name);
  if (std::getenv("VELTRA_UPDATE_GOLDEN")) {
    std::vector<u8> png;
    ASSERT_TRUE(texfile::EncodePng(img, &png));
    ASSERT_TRUE(resfile::WriteFile(path, png));
    return;
  }
  texfile::Image want;
  std::string why;
  ASSERT_TRUE(texfile::ReadPng(path, &want, &why)) << why << " (VELTRA_UPDATE_GOLDEN=1 writes it)";
  ASSERT_EQ(want.Width, img.Width) << name;
  ASSERT_EQ(want.Height, img.Height) << name;
  for (size_t i = 0; i < img.Rgba.size(); ++i)
    if (want.Rgba[i] != img.Rgba[i]) {
      const size_t px = i / 4;
      FAIL() << name << ": pixel (" << px % img.Width << ", " << px / img.Width << ") channel " << i % 4 << " is "
             << int(img.Rgba[i]) << ", golden " << int(want.Rgba[i]);
    }
}

carart::Description Desc(u32 series, u32 model, u32 scheme, u32 style, u32 number, u32 stickers,
                         std::vector<s32> sponsors, bool stripes, bool test = false) {
  carart::Description d;
  d.Series = series, d.Model = model, d.Scheme = scheme, d.Style = style, d.Number = number;
  d.Stickers = stickers, d.Stripes = stripes, d.TestCar = test;
  for (u32 k = 0; k < 5; ++k) d.Sponsors[k] = sponsors[k];
  constexpr u8 kCol[9][3] = {{200, 20, 20}, {240, 240, 240}, {20, 40, 150}, {250, 200, 30}, {30, 140, 60},
                             {250, 250, 250}, {20, 20, 20}, {250, 210, 40}, {30, 30, 30}};
  for (u32 i = 0; i < 9; ++i)
    for (u32 c = 0; c < 3; ++c) d.Colours[i][c] = kCol[i][c];
  return d;
}

using Art = cctest::HeapTest;

// Scheme types 1 to 5 (5 to 7 share one rule), one to five sponsors with
// gaps, numbers 7, 10 and 199 in different styles, every sticker set, the
// stripes, and the test car.
TEST_F(Art, GoldenBakesStepByStepAndReduced) {
  const struct {
    const char* name;
    carart::Description d;
  } rows[] = {
      {"bake_fade_7", Desc(0, 0, 8, 0, 7, 0, {1, -1, -1, -1, -1}, false)},
      {"bake_three_10", Desc(0, 1, 2, 2, 10, 1, {3, 5, 7, 9, 11}, true)},
      {"bake_four_199", Desc(1, 2, 3, 11, 199, 2, {12, -1, 14, -1, 16}, false)},
      {"bake_five_7", Desc(2, 0, 0, 14, 7, 3, {20, 21, -1, -1, 40}, true)},
      {"bake_black_10", Desc(0, 0, 5, 4, 10, 0, {2, -1, -1, -1, -1}, false)},
      {"bake_test_car", Desc(3, 4, 4, 7, 199, 1, {6, 7, 8, 9, 10}, true, true)},
  };
  for (const auto& r : rows) {
    carart::Baked b;
    std::string why;
    ASSERT_TRUE(carart::Bake(r.d, &b, &why)) << r.name << ": " << why;
    ASSERT_EQ(b.Steps.size(), 11u);
    ExpectGolden(r.name, carart::Sheet(b, 4));
  }
}

TEST_F(Art, GoldenBannerAndUINumbers) {
  for (const auto& [name, d] : {std::pair{"banner_7", Desc(0, 0, 0, 0, 7, 0, {3, -1, -1, -1, -1}, false)},
                                std::pair{"banner_none_199", Desc(0, 0, 0, 9, 199, 0, {-1, -1, -1, -1, -1}, false)}}) {
    texfile::Image img;
    std::string why;
    ASSERT_TRUE(carart::BakeBannerAndNumbers(d, &img, &why)) << why;
    ExpectGolden(name, img);
  }
}

// Every resource number the game computes for the art a series has is a
// layer image of the size the bake assumes.
TEST_F(Art, EveryLayerTheGameAsksForIsInTheCarParts) {
  std::vector<u8> file;
  std::string why;
  ASSERT_TRUE(carart::BuildCarParts(&file, &why)) << why;
  resfile::Listing listing;
  ASSERT_TRUE(resfile::List(file, listing, &why)) << why;
  auto check = [&](u32 layer, s32 param, s32 model, u8 oven, u32 series, u32 w, u32 h) {
    const s32 body = CustomCarMemModelOffset(model);
    const s32 id = _CustomCarMemConvertResId(s32(layer), param, model, oven, s32(series));
    ASSERT_EQ(id, carart::ResourceId(layer, param, body, oven, series))
        << "layer " << layer << " param " << param << " model " << model << " series " << series;
    ASSERT_GE(id, 0);
    ASSERT_LT(size_t(id), listing.Entries.size());
    std::vector<u8> entry;
    ASSERT_TRUE(resfile::Extract(file, u32(id), entry, &why)) << why;
    ASSERT_GT(entry.size(), sizeof(TexMatTypeHdr_t)) << "resource " << id << " is empty";
    auto* f = static_cast<TexMatTypeHdr_t*>(MemAllocMem(u32(entry.size()), MEM_FLAG_ALIGN32, 0));
    std::memcpy(f, entry.data(), entry.size());
    TexMipmapRelocate(f, u32(entry.size()));
    TexTextureChunk_t* t = TexGetTextureByIndex(f, 0);
    EXPECT_EQ(t->Width, w) << "resource " << id;
    EXPECT_EQ(t->Height, h) << "resource " << id;
    EXPECT_EQ(t->TexStorageType, u32(GLIB_TEXSTORAGETYPE_C8)) << "resource " << id;
    MemFree(f);
  };
  for (u32 series = 0; series < 4; ++series)
    for (s32 model : {0, 1, 2, 4, 8}) {
      if (u32(CustomCarMemModelOffset(model)) >= carart::BodyOffsets(series)) continue;
      // The game counts a series' schemes in the database (none here): the
      // first body only; the baked cars of the pipeline's tests read the rest.
      if (CustomCarMemModelOffset(model) == 0)
        for (u32 s = 0; s < carart::SchemeCount(series); ++s) check(0, s32(s), model, 0, series, 384, 384);
      for (u8 oven : {0, 1}) check(1, 0, model, oven, series, 384, 384);
      check(2, 0, model, 0, series, 384, 384);
      check(3, 0, model, 1, series, 384, 384);
      for (s32 set = 0; set < 4; ++set) {
        check(16, set, model, 0, series, 144, 66);
        check(17, set, model, 0, series, 144, 66);
      }
      check(18, 0, model, 0, series, 256, 32);
    }
  for (s32 style = 0; style < 15; ++style) {
    check(4, style, -1, 0, 0, 27 * 11, 38);
    check(5, style, -1, 0, 0, 9 * 11, 32);
    check(6, style, -1, 0, 0, 46 * 11, 64);
  }
  // Decals: the logo's entry in every sponsor layer of every series.
  for (const carart::Sponsor& sp : carart::Sponsors())
    for (u32 series = 0; series < 4; ++series)
      for (u32 layer = 7; layer <= 15; ++layer) {
        const s32 id = carart::ResourceId(layer, sp.Logo, 0, false, series);
        ASSERT_LT(size_t(id), listing.Entries.size());
        EXPECT_GT(listing.Entries[size_t(id)].Full, 64u) << "logo " << sp.Logo << " layer " << layer;
      }
  // The banner buffers, and nothing past the last small font.
  EXPECT_EQ(listing.Entries.size(), size_t(2942 + 15));
  EXPECT_GT(listing.Entries[kCustomCarPitBanner8].Full, 1024u + 128 * 32);
  EXPECT_GT(listing.Entries[kCustomCarPitBanner32].Full, 128u * 32 * 4);
}

}  // namespace
