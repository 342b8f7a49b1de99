// The car generator: liveries carry their number on both doors and the roof,
// the template none; the car data file holds every fixed id in its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "cargen/cargen.h"
#include "dbbuild/dbbuild.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"

namespace {

struct Count {
  u32 dark = 0, light = 0, body = 0;
};
// Pixels of a box around (cx, cy): near black (the digits), near white (the
// disc) and of the scheme's primary colour.
Count Around(const texfile::Image& img, u32 cx, u32 cy, u32 half, const cargen::Scheme& s) {
  Count c;
  for (u32 y = cy - half; y <= cy + half; ++y)
    for (u32 x = cx - half; x <= cx + half; ++x) {
      const u8* p = &img.Rgba[(y * img.Width + x) * 4];
      if (p[0] < 40 && p[1] < 40 && p[2] < 40) ++c.dark;
      else if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++c.light;
      else if (p[0] == s.Primary[0] && p[1] == s.Primary[1] && p[2] == s.Primary[2]) ++c.body;
    }
  return c;
}

TEST(Cargen, LiveryNumberOnDoorsAndRoofProbes) {
  cargen::Scheme s;
  s.TexId = 5, s.Number = 48;
  const u8 red[3] = {200, 40, 40};
  std::memcpy(s.Primary, red, 3);
  const texfile::Image img = cargen::LiveryImage(s, 128, 64);
  u32 cx = 0, cy = 0;
  cargen::NumberCentre(128, 64, &cx, &cy);
  for (const u32 x : {cx, 64u, 128 - cx}) {
    const Count c = Around(img, x, cy, 8, s);
    EXPECT_GT(c.dark, 20u) << x;   // the digits
    EXPECT_GT(c.light, 20u) << x;  // the disc behind them
  }
  // Away from the numbers the body shows its colour.
  EXPECT_GT(Around(img, 84, 12, 3, s).body, 40u);
  // The template livery has no number.
  s.Number = 0;
  const texfile::Image plain = cargen::LiveryImage(s, 128, 64);
  const Count t = Around(plain, cx, cy, 8, s);
  EXPECT_EQ(t.dark, 0u);
  EXPECT_EQ(t.light, 0u);
  // Different numbers paint differently.
  s.Number = 7;
  EXPECT_NE(cargen::LiveryImage(s, 128, 64).Rgba, img.Rgba);
}

TEST(Cargen, SchemesFromTheDatabaseOnePerTextureId) {
  const auto schemes = cargen::SampleSchemes();
  ASSERT_GT(schemes.size(), 43u);
  std::set<u32> ids;
  for (const auto& s : schemes) ids.insert(s.TexId);
  EXPECT_EQ(ids.size(), schemes.size());  // one scheme per texture id
}

TEST(Cargen, CarDataHoldsEveryFixedId) {
  std::vector<u8> file;
  std::string error;
  ASSERT_TRUE(cargen::BuildCarData(&file, &error)) << error;
  resfile::Listing listing;
  ASSERT_TRUE(resfile::List(file, listing, &error)) << error;
  // The fixed ids, then the rookie-stripe copies and the liveries up to the highest id.
  const auto rookies = cargen::SampleRookieCopies();
  ASSERT_FALSE(rookies.empty());
  u32 last = cargen::kLastTexture;
  for (const auto& c : rookies) last = std::max(last, cargen::kFirstRookieCopy + c.Index);
  const auto schemes = cargen::SampleSchemes();
  for (const auto& s : schemes) last = std::max(last, s.TexId);
  ASSERT_EQ(listing.Entries.size(), size_t(last + 1));
  auto entry = [&](u32 id) {
    std::vector<u8> out;
    EXPECT_TRUE(resfile::Extract(file, id, out, &error)) << id << ": " << error;
    return out;
  };
  // Liveries and textures are texture files, bodies model files.
  for (u32 id : {0u, 100u, 381u, cargen::kDecalTemplate, 457u, 460u, 464u, 483u})
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry(id).data()), 4), "MMAP") << id;
  const u32 bodies[] = {383, 387, 389, 390, 391, 395, 398, 402, 403, 404, 407, 411, 412, 413,
                        417, 418, 419, 422, 424, 427, 432, 437, 442, 447, 452, 454};
  for (u32 id : bodies) {
    const std::vector<u8> m = entry(id);
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(plat::be32(m.data()), 0x544D4F44u) << id;  // "TMOD"
    u32 model = 0, lod = 0;
    bool under = false;
    EXPECT_TRUE(cargen::ModelOfResource(id, &model, &lod, &under)) << id;
  }
  u32 model = 0, lod = 0;
  bool under = false;
  EXPECT_FALSE(cargen::ModelOfResource(388, &model, &lod, &under));
  EXPECT_FALSE(cargen::ModelOfResource(455, &model, &lod, &under));
  for (const auto& c : rookies)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry(cargen::kFirstRookieCopy + c.Index).data()), 4), "MMAP")
        << c.TexId;
  // Every paint scheme finds its own livery, with its number, at its texture id.
  for (const auto& s : schemes) {
    std::vector<u8> own;
    ASSERT_TRUE(cargen::LiveryLibrary(s, &own, &error)) << error;
    EXPECT_EQ(entry(s.TexId), own) << s.TexId;
  }
}

// A paint-scheme id must not stand on a fixed entry (template 382, bodies,
// common textures up to 483) nor on a rookie copy (484 + index), and must fit
// the game's signed 16-bit decal ids.
TEST(Cargen, LiveryIdsKeepClearOfFixedEntriesAndRookieCopies) {
  const std::vector<cargen::RookieCopy> copies = {{3, 56}, {9, 57}};
  struct Case {
    u32 id;
    bool free;
  } const cases[] = {{0, true},    {381, true},  {382, false}, {383, false}, {454, false},  {457, false},
                     {483, false}, {484, true},  {539, true},  {540, false}, {541, false},  {542, true},
                     {703, true},  {32767, true}, {32768, false}};
  for (const Case& c : cases) EXPECT_EQ(cargen::LiveryIdIsFree(c.id, copies), c.free) << c.id;
  // The sample's schemes all hold free, distinct ids.
  const auto sample = cargen::SampleRookieCopies();
  std::set<u32> ids;
  for (const auto& s : cargen::SampleSchemes()) {
    EXPECT_TRUE(cargen::LiveryIdIsFree(s.TexId, sample)) << s.TexId;
    EXPECT_TRUE(ids.insert(s.TexId).second) << s.TexId;
  }
}

// The production series' cars (and every car past 126, whose schemes once
// stood on the fixed ids) wear numbered liveries of their own.
TEST(Cargen, ProductionCarsWearTheirNumbers) {
  std::map<u32, s32> seriesOf;  // SRAC: car -> series
  std::map<u32, u32> primary;   // KSRC: car -> primary scheme's texture id
  std::istringstream in(dbbuild::kVeltraSource);
  std::string line, table;
  while (std::getline(in, line)) {
    if (line.rfind("table ", 0) == 0) table = line.substr(6, 4);
    if (line.rfind("row ", 0) != 0) continue;
    std::istringstream r(line.substr(4));
    if (table == "SRAC") {
      u32 car = 0;
      s32 series = -1;
      if (r >> car >> series) seriesOf[car] = series;
    } else if (table == "KSRC") {
      u32 car = 0, type = 0, year = 0, scheme = 0, tex = 0;
      if (r >> car >> type >> year >> scheme >> tex && type == 0) primary.emplace(car, tex);
    }
  }
  std::map<u32, cargen::Scheme> byTex;
  for (const auto& s : cargen::SampleSchemes()) byTex[s.TexId] = s;
  const auto copies = cargen::SampleRookieCopies();
  u32 cx = 0, cy = 0;
  cargen::NumberCentre(128, 64, &cx, &cy);
  u32 production = 0;
  std::set<u32> textures;
  for (const auto& [car, series] : seriesOf) {
    if (series != 4 && car < 127) continue;
    auto p = primary.find(car);
    if (p == primary.end()) continue;
    ASSERT_TRUE(byTex.count(p->second)) << car;
    const cargen::Scheme& s = byTex[p->second];
    EXPECT_TRUE(cargen::LiveryIdIsFree(s.TexId, copies)) << car;
    EXPECT_TRUE(textures.insert(s.TexId).second) << car;
    ASSERT_GT(s.Number, 0u) << car;
    EXPECT_GT(Around(cargen::LiveryImage(s, 128, 64), cx, cy, 8, s).dark, 20u) << car;
    production += series == 4;
  }
  EXPECT_EQ(production, 31u);  // thirty production cars and the pace car
}

TEST(Cargen, RookieCopyCarriesTheStripe) {
  cargen::Scheme s;
  s.TexId = 9, s.Number = 4;
  const texfile::Image plain = cargen::LiveryImage(s, 128, 64);
  s.Rookie = true;
  const texfile::Image striped = cargen::LiveryImage(s, 128, 64);
  auto yellow = [](const texfile::Image& img, u32 x, u32 y) {
    const u8* p = &img.Rgba[(y * img.Width + x) * 4];
    return p[0] > 240 && p[1] > 180 && p[1] < 220 && p[2] < 40;
  };
  // The tail of both sides and the roof's rear edge; the number stays.
  for (const auto& [x, y] : {std::pair<u32, u32>{1, 40}, {126, 40}, {64, 2}}) {
    EXPECT_TRUE(yellow(striped, x, y)) << x << "," << y;
    EXPECT_FALSE(yellow(plain, x, y)) << x << "," << y;
  }
  u32 cx = 0, cy = 0;
  cargen::NumberCentre(128, 64, &cx, &cy);
  EXPECT_GT(Around(striped, cx, cy, 8, s).dark, 20u);
}

TEST(Cargen, BodyNodeLayout) {
  const tmodel::Model m = cargen::BodyModel(0, 0);
  ASSERT_EQ(m.Swaps.size(), size_t(cargen::kNumNodes));
  EXPECT_EQ(m.Swaps[0].States.size(), 4u);   // tyre, overlay, blown, blown overlay
  EXPECT_EQ(m.Swaps[9].States.size(), 4u);   // universal parts per model variant
  for (u32 n = 15; n <= 25; ++n) EXPECT_EQ(m.Swaps[n].States.size(), 5u) << n;  // intact, four dented
  EXPECT_GE(m.Swaps[34].States.size(), 72u);  // trunk details and detached parts
  const tmodel::Model pace = cargen::BodyModel(cargen::kPaceModel, 3);
  ASSERT_GE(pace.Swaps.size(), 6u);
  EXPECT_FALSE(pace.Swaps[5].States.empty());
  // Shapes differ between the series and the production cars.
  EXPECT_NE(cargen::BodyModel(4, 0).Extents[0].Max, m.Extents[0].Max);
  EXPECT_NE(cargen::BodyModel(12, 0).Extents[0].Max, cargen::BodyModel(13, 0).Extents[0].Max);
}

// The stock shell's and underside's blend groups hold, after the base (shape
// 0), the whole surface of shapes 1 and 2 (damage-shape selector targets 1
// and 2) with the base's vertices, then dents; groups of other series start
// their dents at once.
TEST(Cargen, StockBlendGroupsHoldEachDamageShape) {
  struct Case {
    tmodel::Model model;
    u8 targets;
    size_t shapes;  // records after the base that are whole surfaces
  };
  const Case cases[] = {{cargen::BodyModel(0, 0), 62, 2}, {cargen::BodyModel(0, 2), 62, 2},
                        {cargen::UndersideModel(0, 0), 11, 2}, {cargen::BodyModel(4, 0), 40, 0},
                        {cargen::UndersideModel(1, 1), 8, 0}};
  for (const Case& c : cases) {
    const auto& g = c.model.Geoms;
    const auto at = std::find_if(g.begin(), g.end(), [&](const tmodel::Geometry& x) { return x.Targets == c.targets; });
    ASSERT_NE(at, g.end()) << int(c.targets);
    const size_t base = size_t(at - g.begin());
    ASSERT_EQ(g[base].Channels.size(), 3u);
    for (size_t k = 1; k <= c.targets; ++k) {
      const tmodel::Geometry& r = g[base + k];
      const bool whole = k <= c.shapes;
      ASSERT_EQ(r.Channels.size(), whole ? 3u : 1u) << int(c.targets) << " " << k;
      if (!whole) continue;
      // The same vertices in another place: a base of its own, not a delta.
      for (size_t ch = 0; ch < 3; ++ch)
        EXPECT_EQ(r.Channels[ch].Values.size(), g[base].Channels[ch].Values.size()) << k << " " << ch;
      EXPECT_NE(r.Channels[0].Values, g[base].Channels[0].Values) << k;
    }
  }
}

// Seen from outside, each side's image runs left to right: along the side
// faces of every body, u grows towards the viewer's right (the car's front
// on one side, its rear on the other), so numbers are never mirrored.
TEST(Cargen, SideNumbersReadFromOutside) {
  for (const u32 model : {0u, 4u, 8u, 9u, 16u, cargen::kPaceModel})
    for (const u32 lod : {0u, 3u}) {
      const tmodel::Model m = cargen::BodyModel(model, lod);
      u32 pairs = 0, mirrored = 0;
      for (const tmodel::Geometry& g : m.Geoms) {
        const tmodel::Channel *pos = nullptr, *nrm = nullptr, *tex = nullptr;
        for (const tmodel::Channel& c : g.Channels) {
          if (c.Attr == 9) pos = &c;
          if (c.Attr == 10) nrm = &c;
          if (c.Attr == 13) tex = &c;
        }
        if (!pos || !nrm || !tex) continue;
        for (size_t t = 0; t + 2 < g.Corners.size(); t += 3)
          for (int a = 0; a < 3; ++a) {
            const u16 i = g.Corners[t + a], j = g.Corners[t + (a + 1) % 3];
            const f32 nx = nrm->Values[i * 3];
            if (std::abs(nx) != 1.0f || nrm->Values[j * 3] != nx) continue;
            const f32 dz = pos->Values[j * 3 + 2] - pos->Values[i * 3 + 2];
            const f32 du = tex->Values[j * 2] - tex->Values[i * 2];
            if (pos->Values[j * 3 + 1] != pos->Values[i * 3 + 1] || dz == 0.0f || du == 0.0f) continue;
            ++pairs;
            mirrored += (du * dz * -nx) < 0.0f;
          }
      }
      EXPECT_GT(pairs, 0u) << model << " " << lod;
      EXPECT_EQ(mirrored, 0u) << model << " " << lod;
    }
}

}  // namespace
