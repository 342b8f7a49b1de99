// Pit banners: the field's banners and colours from the database and the
// filler teams; loading the banner libraries front to back and tinting the
// box palettes; default and owner assignment; the generated file.
#include <algorithm>
#include <cstring>

#include "../world/world_fixture.h"
#include "game/render/pitbnr.h"
#include "game/render/shaders.h"
#include "game/world/car.h"
#include "game/flow/gamemanager.h"
#include "propgen/propgen.h"
#include "render_fixture.h"

namespace {

// ---- database steps ---------------------------------------------------------------------------

class PitBnrDb : public WorldTest {
 protected:
  // Cars 0..n-1: the first `field` in the race (slot -1, car 0 the player's
  // slot 0), the rest free (-2). Car `custom` is a created car, car `pace`
  // the pace car. Scheme 1 is each car's current one (texture 100 + car),
  // scheme 0 an old one (texture 300 + car).
  static std::string Source(s32 n, s32 field, s32 custom, s32 pace, s32 noColours = -1) {
    std::string s =
        "table SRAC 64\ncol DIRC uint 16\ncol PYTC uint 8\n"
        "table PMRC 64\ncol DIRC uint 16\ncol DIRD int 32\ncol DILP int 8\ncol NTSC uint 8\n"
        "table KSRC 128\ncol DIRC uint 16\ncol NXTC uint 8\ncol DITC uint 16\ncol DRPI uint 8\ncol NGPI uint 8\n"
        "col LBPI uint 8\ncol DRSI uint 8\ncol NGSI uint 8\ncol LBSI uint 8\n";
    std::string srac, pmrc, ksrc;
    for (s32 c = 0; c < n; ++c) {
      const s32 type = c == custom ? 3 : c == pace ? 4 : 0;
      srac += "row " + std::to_string(c) + " " + std::to_string(type) + "\n";
      const s32 slot = c == 0 ? 0 : c < field ? -1 : -2;
      pmrc += "row " + std::to_string(c) + " " + std::to_string(500 + c) + " " + std::to_string(slot) + " 1\n";
      ksrc += "row " + std::to_string(c) + " 0 " + std::to_string(300 + c) + " 1 1 1 2 2 2\n";
      if (c != noColours)
        ksrc += "row " + std::to_string(c) + " 1 " + std::to_string(100 + c) + " " + std::to_string(c) + " 20 30 " +
                std::to_string(200 - c) + " 40 50\n";
    }
    return s.replace(s.find("table PMRC"), 0, srac).replace(s.find("table KSRC"), 0, pmrc) + ksrc;
  }
  static void Run() {
    PitBnrResetParms();
    PitBnrGetTexturesFromDB();
    PitBnrGetColorsFromDB();
    PitBnrFillFromDB();
  }
};

TEST_F(PitBnrDb, ResetLeavesEveryEntryGenericWithoutAByte) {
  _PitBnr_NumPitBnrParms = 7;
  _PitBnr_PitBnrParms[42].sBanner = 9;
  _PitBnr_PitBnrParms[42].cScheme = 3;
  PitBnrResetParms();
  EXPECT_EQ(_PitBnr_NumPitBnrParms, 0);
  for (const PitBnrParm_t& p : _PitBnr_PitBnrParms) {
    EXPECT_EQ(p.sBanner, -1);
    EXPECT_EQ(p.cScheme, -2);
  }
}

// A field of 20 fills entries 0-19 with its own banners and colours and
// 20-42 from the free teams, leaving out created cars and the pace car.
TEST_F(PitBnrDb, TwentyCarsFillTheRestFromTheFreeTeams) {
  Load(Source(60, 20, 25, 26));
  Run();
  ASSERT_EQ(_PitBnr_NumPitBnrParms, kPitBnrStalls);
  for (s32 i = 0; i < 20; ++i) {
    const PitBnrParm_t& p = _PitBnr_PitBnrParms[i];
    EXPECT_EQ(p.uCarId, u32(i));
    EXPECT_EQ(p.sBanner, 100 + i);
    EXPECT_EQ(p.cScheme, 1);
    EXPECT_EQ(p.aPrimary[0], u8(i));
    EXPECT_EQ(p.aSecondary[0], u8(200 - i));
  }
  std::vector<u32> filler;
  for (s32 i = 20; i < kPitBnrStalls; ++i) filler.push_back(_PitBnr_PitBnrParms[i].uCarId);
  std::vector<u32> want;
  for (u32 c = 20; want.size() < 23; ++c)
    if (c != 25 && c != 26) want.push_back(c);
  EXPECT_EQ(filler, want);
  EXPECT_EQ(_PitBnr_PitBnrParms[20].sBanner, 120);
  EXPECT_EQ(_PitBnr_PitBnrParms[42].aSecondary[0], u8(200 - want.back()));
}

// A created car in the field shows its custom banner ~car; the pace car
// takes no stall; a full field of 50 keeps 43.
TEST_F(PitBnrDb, CustomPaceAndSurplusRows) {
  Load(Source(50, 50, 5, 6));
  Run();
  ASSERT_EQ(_PitBnr_NumPitBnrParms, kPitBnrStalls);
  EXPECT_EQ(_PitBnr_PitBnrParms[5].uCarId, 5u);
  EXPECT_EQ(_PitBnr_PitBnrParms[5].sBanner, s16(~5));
  EXPECT_EQ(_PitBnr_PitBnrParms[6].uCarId, 7u);
  EXPECT_EQ(_PitBnr_PitBnrParms[42].uCarId, 43u);
}

// A car without a banner row is skipped.
TEST_F(PitBnrDb, ACarWithoutItsSchemeRowIsSkipped) {
  Load(Source(10, 10, -1, -1, 3));
  Run();
  EXPECT_EQ(_PitBnr_NumPitBnrParms, 9);
  EXPECT_EQ(_PitBnr_PitBnrParms[3].uCarId, 4u);
}

// The sample database: every stall of the race gets a banner in its
// scheme's colours, and every banner number has its entry in tk_pbnr.dat.
TEST_F(PitBnrDb, TheSampleDatabaseFillsEveryStallWithGeneratedBanners) {
  Load(dbbuild::kVeltraSource);
  Run();
  EXPECT_EQ(_PitBnr_NumPitBnrParms, kPitBnrStalls);
  std::vector<std::vector<u8>> entries;
  std::string error;
  ASSERT_TRUE(propgen::PitBannerEntries(&entries, &error)) << error;
  for (s32 i = 0; i < _PitBnr_NumPitBnrParms; ++i) {
    const PitBnrParm_t& p = _PitBnr_PitBnrParms[i];
    ASSERT_GE(p.sBanner, 0) << i;
    const u32 e = u32(p.sBanner) + kPitBnrFirstBanner;
    ASSERT_LT(e, entries.size()) << i;
    EXPECT_FALSE(entries[e].empty()) << i;
    EXPECT_NE(std::max({p.aPrimary[0], p.aPrimary[1], p.aPrimary[2]}), 0) << i;
  }
}

// ---- low level --------------------------------------------------------------------------------

using rendertest::RenderTest;

class PitBnrLL : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    TrackShInit();
    std::memset(cars_, 0, sizeof cars_);
    for (s32 i = 0; i < CAR_MAX; ++i) {
      cars_[i].iCarIndex = i;
      cars_[i].cPlayerIndex = -1;
      cars_[i].iPitStall = -1;
      infos_[i] = CarInfo_t{};
      infos_[i].iCarId = 1000 + i;
      cars_[i].pInfo = &infos_[i];
    }
    savedCars_ = cars;
    savedInit_ = _CarInit;
    savedNum_ = _gmData.numCars;
    cars = cars_;
    _CarInit = 1;
    _gmData.numCars = 20;
    LLPitBnrInit();  // no file here: the entries are handed in
  }
  void TearDown() override {
    LLPitBnrShutdown();
    cars = savedCars_;
    _CarInit = savedInit_;
    _gmData.numCars = savedNum_;
    TrackShShutdown();
    RenderTest::TearDown();
  }
  // Parameters for n stalls: car 1000 + s, banner s % banners.
  void Parms(s32 n, s32 banners) {
    PitBnrResetParms();
    for (s32 s = 0; s < n; ++s) {
      PitBnrParm_t& p = _PitBnr_PitBnrParms[s];
      p.uCarId = u32(1000 + s);
      p.sBanner = s16(s % banners);
      const u8 pri[3] = {u8(10 * s), 255, 0}, sec[3] = {0, 0, u8(255 - s)};
      std::memcpy(p.aPrimary, pri, 3);
      std::memcpy(p.aSecondary, sec, 3);
    }
    _PitBnr_NumPitBnrParms = n;
  }
  // The file's entries in the heap: the box texture of `palettes`
  // palettes, the generic banner and `banners` team banners.
  void Images(u32 palettes, u32 banners) {
    std::string error;
    std::vector<u8> box;
    ASSERT_TRUE(propgen::PitBoxFile(palettes, &box, &error)) << error;
    const u8 a[3] = {200, 0, 0}, b[3] = {255, 255, 255};
    std::vector<std::vector<u8>> e = {box, propgen::TeamBanner(0, b, a)};
    for (u32 k = 0; k < banners; ++k) e.push_back(propgen::TeamBanner(k + 1, a, b));
    images_.clear();
    sizes_.clear();
    for (auto& bytes : e) {
      images_.push_back(InHeap(bytes));
      sizes_.push_back(u32(bytes.size()));
    }
  }
  void Load() {
    LLPitBnrLoadImages(_PitBnr_PitBnrParms, _PitBnr_NumPitBnrParms, images_.data(), sizes_.data(), u32(images_.size()));
  }
  // The colour of palette entry i of a material's palette (r, g, b, a).
  static std::array<u8, 4> Colour(TMMaterial_t* m, u32 i) {
    std::array<u8, 4> c{};
    if (!m || !m->TexState || !m->TexState[0].pClut) return c;
    u32 size = 0;
    const u8* d = static_cast<const u8*>(TMTextureGetRawPalData(m->TexState[0].pClut, &size));
    c = {d[i * 2 + 1], d[i * 2], d[size / 2 + i * 2 + 1], d[size / 2 + i * 2]};
    return c;
  }
  static TMTexture_t* Texture(TMMaterial_t* m) { return m && m->TexState ? m->TexState[0].pTexture : nullptr; }

  Car_t cars_[CAR_MAX];
  CarInfo_t infos_[CAR_MAX];
  Car_t* savedCars_ = nullptr;
  u8 savedInit_ = 0;
  s8 savedNum_ = 0;
  std::vector<void*> images_;
  std::vector<u32> sizes_;
};

// Tinting multiplies red, green and blue by the colour over 255 and keeps
// alpha: white leaves a palette as it is, black clears the colour.
TEST_F(PitBnrLL, TintWhiteIsIdentityAndBlackKeepsAlpha) {
  // Four entries: green-red plane, then alpha-blue plane.
  u8 pal[16] = {10, 200, 20, 255, 30, 1, 40, 128, /* alpha-blue */ 255, 100, 77, 255, 0, 3, 9, 0};
  u8 copy[16];
  std::memcpy(copy, pal, 16);
  const u8 white[3] = {255, 255, 255}, black[3] = {0, 0, 0}, half[3] = {128, 64, 255};
  LLPitBnrTintPalette(pal, 16, 0, 3, white);
  EXPECT_EQ(std::memcmp(pal, copy, 16), 0);
  LLPitBnrTintPalette(pal, 16, 0, 0, half);
  EXPECT_EQ(pal[1], u8(200 * 128 / 255));  // red
  EXPECT_EQ(pal[0], u8(10 * 64 / 255));    // green
  EXPECT_EQ(pal[9], 100);                  // blue times 255/255
  EXPECT_EQ(pal[8], 255);                  // alpha
  LLPitBnrTintPalette(pal, 16, 1, 3, black);
  for (u32 i = 1; i < 4; ++i) {
    EXPECT_EQ(pal[i * 2], 0) << i;
    EXPECT_EQ(pal[i * 2 + 1], 0) << i;
    EXPECT_EQ(pal[8 + i * 2 + 1], 0) << i;
    EXPECT_EQ(pal[8 + i * 2], copy[8 + i * 2]) << i;
  }
  // Entries past the data are left alone.
  LLPitBnrTintPalette(pal, 16, 3, 99, black);
}

// Two stalls with the same banner read its entry once; the generic banner
// is read first and the rest front to back.
TEST_F(PitBnrLL, BannersReadOnceFrontToBack) {
  Images(44, 4);
  Parms(6, 4);
  _PitBnr_PitBnrParms[0].sBanner = 3;
  _PitBnr_PitBnrParms[1].sBanner = 1;
  _PitBnr_PitBnrParms[2].sBanner = -1;
  _PitBnr_PitBnrParms[3].sBanner = 1;
  _PitBnr_PitBnrParms[4].sBanner = 0;
  _PitBnr_PitBnrParms[5].sBanner = -3;  // custom: not from the file
  Load();
  u32 order[50];
  const u32 n = LLPitBnrGetReadOrder(order, 50);
  EXPECT_EQ(std::vector<u32>(order, order + n), (std::vector<u32>{1, 2, 3, 5}));
  EXPECT_EQ(LLPitBnrGetBannerEntry(0), 5);
  EXPECT_EQ(LLPitBnrGetBannerEntry(1), 3);
  EXPECT_EQ(LLPitBnrGetBannerEntry(2), 1);
  EXPECT_EQ(LLPitBnrGetBannerEntry(5), -1);
  EXPECT_EQ(Texture(LLPitBnrGetBannerMaterial(1)), Texture(LLPitBnrGetBannerMaterial(3)));
  EXPECT_NE(Texture(LLPitBnrGetBannerMaterial(1)), nullptr);
  EXPECT_NE(Texture(LLPitBnrGetBannerMaterial(0)), Texture(LLPitBnrGetBannerMaterial(1)));
  EXPECT_EQ(Texture(LLPitBnrGetBannerMaterial(2)), Texture(LLPitBnrGetGenericBannerMaterial()));
}

// Each stall's box palette carries its team's colours on entries 0-31
// (primary) and 32-63 (secondary) over the generated greys; the generic
// box keeps its own palette.
TEST_F(PitBnrLL, BoxPalettesTakeTheTeamColours) {
  Images(44, 2);
  Parms(20, 2);
  Load();
  const texfile::Palette base = propgen::PitBoxBasePalette();
  auto grey = [&](u32 i) { return u32(base[i] >> 24); };
  for (s32 s : {0, 7, 19}) {
    const PitBnrParm_t& p = _PitBnr_PitBnrParms[s];
    TMMaterial_t* m = LLPitBnrGetBoxMaterial(s);
    for (u32 i : {0u, 31u, 32u, 63u}) {
      const u8* c = i < 32 ? p.aPrimary : p.aSecondary;
      const auto got = Colour(m, i);
      EXPECT_EQ(got[0], u8(grey(i) * c[0] / 255)) << s << " " << i;
      EXPECT_EQ(got[1], u8(grey(i) * c[1] / 255)) << s << " " << i;
      EXPECT_EQ(got[2], u8(grey(i) * c[2] / 255)) << s << " " << i;
      EXPECT_EQ(got[3], 255) << s << " " << i;
    }
  }
  // Stalls past the field keep the untinted greys.
  EXPECT_EQ(Colour(LLPitBnrGetBoxMaterial(30), 5)[0], u8(grey(5)));
  EXPECT_EQ(Colour(LLPitBnrGetGenericBoxMaterial(), 40)[0], u8(grey(40)));
  EXPECT_NE(Colour(LLPitBnrGetGenericBoxMaterial(), 0)[2], Colour(LLPitBnrGetGenericBoxMaterial(), 0)[0]);
}

// A box texture with fewer than 44 palettes: its last palette is the
// generic one, and stalls without their own palette show it; banners the
// file lacks show the generic banner.
TEST_F(PitBnrLL, MissingPalettesAndBannersFallBackToTheGenericOnes) {
  Images(10, 2);
  Parms(20, 5);  // banners 2-4 are not in the file
  Load();
  TMMaterial_t* generic = LLPitBnrGetGenericBoxMaterial();
  ASSERT_NE(generic->TexState, nullptr);
  EXPECT_NE(generic->TexState[0].pClut, nullptr);
  EXPECT_NE(LLPitBnrGetBoxMaterial(8)->TexState[0].pClut, generic->TexState[0].pClut);
  for (s32 s : {9, 10, 19, 42}) EXPECT_EQ(LLPitBnrGetBoxMaterial(s)->TexState[0].pClut, generic->TexState[0].pClut) << s;
  // The generic palette is not tinted by stall 9's colours.
  EXPECT_EQ(Colour(generic, 0)[0], u8(propgen::PitBoxBasePalette()[0] >> 24));
  for (s32 s : {2, 3, 4, 7}) {
    EXPECT_EQ(LLPitBnrGetBannerEntry(s), 1) << s;
    EXPECT_EQ(Texture(LLPitBnrGetBannerMaterial(s)), Texture(LLPitBnrGetGenericBannerMaterial())) << s;
  }
  EXPECT_EQ(LLPitBnrGetBannerEntry(1), 3);
  // No file at all: nothing is bound and nothing breaks.
  images_.clear(), sizes_.clear();
  LLPitBnrLoadImages(_PitBnr_PitBnrParms, 20, nullptr, nullptr, 0);
  EXPECT_EQ(Texture(LLPitBnrGetBannerMaterial(0)), nullptr);
}

// After the default assignment a human player's stall shows the generic
// banner and boxes; after the owner assignment the player's own.
TEST_F(PitBnrLL, PlayersStallShowsGenericThenItsOwn) {
  Images(44, 3);
  Parms(20, 3);
  Load();
  // Car 1004 (entry 4) is player 0's and sits in stall 11; car 1011 sits in stall 4.
  cars_[4].cPlayerIndex = 0;
  for (s32 i = 0; i < 20; ++i) cars_[i].iPitStall = i;
  cars_[4].iPitStall = 11;
  cars_[11].iPitStall = 4;
  LLPitBnrSetupCustomBanners(_PitBnr_PitBnrParms, 20);
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(4), LLPitBnrGetGenericBannerMaterial());
  for (s32 g = 1; g <= 3; ++g) EXPECT_EQ(LLPitBnrGetInstanceMaterial(g * 43 + 4), LLPitBnrGetGenericBoxMaterial());
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(5), LLPitBnrGetBannerMaterial(5));
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(43 + 5), LLPitBnrGetBoxMaterial(5));
  // Stalls past the field show the generic banner but their own (untinted) boxes.
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(30), LLPitBnrGetGenericBannerMaterial());
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(129 + 30), LLPitBnrGetBoxMaterial(30));
  LLPitBnrPatch(_PitBnr_PitBnrParms, 20);
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(11), LLPitBnrGetBannerMaterial(4));
  for (s32 g = 1; g <= 3; ++g) EXPECT_EQ(LLPitBnrGetInstanceMaterial(g * 43 + 11), LLPitBnrGetBoxMaterial(4));
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(4), LLPitBnrGetBannerMaterial(11));
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(86 + 4), LLPitBnrGetBoxMaterial(11));
  // A stall without a car keeps its default.
  EXPECT_EQ(LLPitBnrGetInstanceMaterial(30), LLPitBnrGetGenericBannerMaterial());
}

// A created car's banner without a baked texture shows the generic banner.
TEST_F(PitBnrLL, CustomBannerWithoutTextureShowsTheGenericOne) {
  Images(44, 2);
  Parms(3, 2);
  _PitBnr_PitBnrParms[1].sBanner = s16(~7);
  Load();
  LLPitBnrSetupCustomBanners(_PitBnr_PitBnrParms, 3);
  EXPECT_EQ(Texture(LLPitBnrGetBannerMaterial(1)), Texture(LLPitBnrGetGenericBannerMaterial()));
  EXPECT_NE(Texture(LLPitBnrGetBannerMaterial(1)), nullptr);
}

// ---- the generated file -------------------------------------------------------------------------

TEST(PitBnrFile, GeneratedFileHoldsTheBoxTextureAndTheBanners) {
  std::vector<std::vector<u8>> e;
  std::string error;
  ASSERT_TRUE(propgen::PitBannerEntries(&e, &error)) << error;
  ASSERT_GT(e.size(), 3u);
  for (u32 i : {0u, 1u, 2u}) EXPECT_FALSE(e[i].empty()) << i;
  // The box image uses all 64 greys, so index i is grey 192 + i.
  const texfile::Image img = propgen::PitBoxImage();
  std::vector<u8> seen(256);
  for (size_t i = 0; i < img.Rgba.size(); i += 4) seen[img.Rgba[i]] = 1;
  for (u32 g = 0; g < 256; ++g) EXPECT_EQ(seen[g], g >= 192 ? 1 : 0) << g;
}

}  // namespace
