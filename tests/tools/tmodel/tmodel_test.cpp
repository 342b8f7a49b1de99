// Model-file writer: display lists, the text description and refusals.
#include <gtest/gtest.h>

#include "platform/byteorder.h"
#include "platform/gx.h"
#include "tmodel/tmodel.h"
#include "tmodel/tmodel_text.h"

namespace {

using tmodel::Geometry;

// The same triangle is written twice, first plain and then with a bone per vertex, so the second
// list shows what skinning adds before the draw and inside it.
TEST(TModel, DisplayListLayout) {
  Geometry g;
  g.Channels.resize(2);
  g.Corners = {0, 1, 2};
  const std::vector<u8> dl = tmodel::DisplayList(g);
  // A command byte, a 16-bit corner count and two 16-bit indices for each of three corners make 3
  // + 3 * 2 * 2 = 15 bytes, padded to 32.
  ASSERT_EQ(dl.size(), 32u);
  EXPECT_EQ(dl[0], GX_TRIANGLES);
  EXPECT_EQ(plat::be16(&dl[1]), 3);
  EXPECT_EQ(plat::be16(&dl[3]), 0);  // corner 0, channel 0
  EXPECT_EQ(plat::be16(&dl[5]), 0);  // corner 0, channel 1
  EXPECT_EQ(plat::be16(&dl[7]), 1);
  for (size_t i = 15; i < 32; ++i) EXPECT_EQ(dl[i], GX_NOP) << i;
  // Skinned: each bone's matrices loaded into a slot, then the slot per vertex.
  g.Matrices = {4, 4, 9};
  const std::vector<u8> sk = tmodel::DisplayList(g);
  ASSERT_EQ(sk[0], GX_LOAD_INDX_A);
  EXPECT_EQ(plat::be16(&sk[1]), 4);
  // The top four bits hold the word count less one, the low twelve the target address: 12 words, a
  // 3x4 position matrix, go to address 0.
  EXPECT_EQ(plat::be16(&sk[3]), (11 << 12) | 0);
  EXPECT_EQ(sk[5], GX_LOAD_INDX_B);
  // Nine words, a 3x3 normal matrix, go to normal matrix memory, which starts at 0x400.
  EXPECT_EQ(plat::be16(&sk[8]), (8 << 12) | 0x400);
  EXPECT_EQ(sk[10], GX_LOAD_INDX_A);
  EXPECT_EQ(plat::be16(&sk[13]), (11 << 12) | 12);  // the second slot
  // Each load takes 5 bytes and each distinct bone needs two, so bones 4 and 9 take 2 * 2 * 5 =
  // 20; the repeated 4 shares its slot.
  const size_t draw = 20;
  EXPECT_EQ(sk[draw], GX_TRIANGLES);
  EXPECT_EQ(sk[draw + 3], 0);  // vertex 0: slot 0
  // A skinned vertex is one matrix byte and two 16-bit indices, 5 bytes. Matrix ids count rows of
  // four words, so a 12-word slot advances the id by 3.
  EXPECT_EQ(sk[draw + 3 + 5 * 2], 3);  // vertex 2: slot 1 (matrix id 3)
  EXPECT_EQ(sk.size() % 32, 0u);
}

TEST(TModel, TextDescription) {
  tmodel::Model m;
  std::string error;
  // The texture coordinates come before the positions on purpose, and each corner of the face
  // gives one index that serves both channels.
  ASSERT_TRUE(tmodel::ParseText("info crate\nmaterial wood stock/OnePass trk/planks\ngeometry 0\n"
                                "t 0 0\nv 0 0 0\nt 1 0\nv 1 0 0\nt 0 1\nv 0 1 0\nf 0 1 2\n",
                                &m, &error))
      << error;
  ASSERT_EQ(m.Geoms.size(), 1u);
  ASSERT_EQ(m.Geoms[0].Channels.size(), 2u);
  EXPECT_EQ(m.Geoms[0].Channels[0].Attr, GX_VA_POS);  // attribute order whatever the line order
  EXPECT_EQ(m.Materials[0].Textures[0], "trk/planks");
  std::vector<u8> image;
  EXPECT_TRUE(tmodel::Build(m, &image, &error)) << error;
  struct Case {
    const char* text;
    const char* why;
  };
  // Each message is matched by a fragment. The line number counts blank lines, as the last case
  // shows, and a bare "geometry" is accepted, so the second to fourth cases fail on a later line.
  const Case cases[] = {
      {"v 0 0 0\n", "before the first geometry"},
      {"geometry\nv 0 0\n", "takes 3 numbers"},
      {"geometry\nv 0 0 0\nf 0 0 1\n", "past a channel's end"},
      {"geometry\nwobble\n", "unknown word"},
      // The material is an index, never a name, and must exist.
      {"material m stock/Flat\ngeometry mat0\n", "line 2: \"geometry\" takes a material index"},
      {"material m stock/Flat\ngeometry -1\n", "line 2: \"geometry\" takes a material index"},
      {"material m stock/Flat\ngeometry 0 1\n", "line 2: \"geometry\" takes one material index"},
      {"material m stock/Flat\n\ngeometry 1\n", "line 3: no material 1 (1 materials)"},
  };
  for (const Case& c : cases) {
    tmodel::Model bad;
    EXPECT_FALSE(tmodel::ParseText(c.text, &bad, &error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(TModel, RefusesWhatItCannotWrite) {
  auto base = [] {
    tmodel::Model m;
    Geometry g;
    g.Channels.push_back({GX_VA_POS, 1, GX_F32, 0, {0, 0, 0}, 0});
    g.Corners = {0, 0, 0};
    m.Geoms.push_back(g);
    return m;
  };
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so each change must work
    // through its argument alone.
    void (*change)(tmodel::Model&);
  };
  const Case cases[] = {
      {"nine channels", [](tmodel::Model& m) { m.Geoms[0].Channels.resize(9, m.Geoms[0].Channels[0]); }},
      {"channels out of order",
       [](tmodel::Model& m) { m.Geoms[0].Channels.insert(m.Geoms[0].Channels.begin(), {GX_VA_TEX0, 1, GX_F32, 0, {0, 0}, 0}); }},
      {"a u8 position", [](tmodel::Model& m) { m.Geoms[0].Channels[0].Type = GX_U8; }},
      {"a part vector", [](tmodel::Model& m) { m.Geoms[0].Channels[0].Values.push_back(1); }},
      {"a share of a later geometry", [](tmodel::Model& m) { m.Geoms[0].UseChannelsOf = 1; }},
      {"nine textures", [](tmodel::Model& m) { m.Materials.push_back({"m", "s", std::vector<std::string>(9, "t"), {}}); }},
      {"a bad chunk id", [](tmodel::Model& m) { m.Extra.push_back({"abc", 0, {}}); }},
      {"eleven bones in one skinned draw",
       [](tmodel::Model& m) {
         Geometry& g = m.Geoms[0];
         // Eleven positions keep corner indices 0 to 10 in range, with one matrix entry per
         // position; the hardware has ten position matrix slots.
         g.Channels[0].Values.assign(3 * 11, 0.0f);
         g.Corners.clear();
         for (u16 v = 0; v < 11; ++v) g.Corners.insert(g.Corners.end(), {v, v, v});
         g.Corners.push_back(0);  // whole triangles
         g.Corners.push_back(1);
         g.Corners.push_back(2);
         g.Matrices.clear();
         for (u8 b = 0; b < 11; ++b) g.Matrices.push_back(b);
       }},
  };
  for (const Case& c : cases) {
    // A fresh model for each case keeps one change from causing the next refusal.
    tmodel::Model m = base();
    c.change(m);
    std::vector<u8> out;
    std::string error;
    EXPECT_FALSE(tmodel::Build(m, &out, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
