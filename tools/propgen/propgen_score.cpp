// tk_score.dat: the scoring tower model (swap node 0 the lap counter, nodes
// 1-33 the rows, three states each: one digit face per position) and the
// digit libraries 63 (day) and 64 (night) of eleven images, 0-9 and blank.
#include <array>

#include "cli/cli.h"
#include "propgen/propgen.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace propgen {
namespace {

// 3 x 5 bitmaps of the digits, rows top to bottom, bit 2 the left column.
constexpr std::array<std::array<u8, 5>, 10> kFont = {{
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
}};

// Paints a digit by mapping each pixel back to a cell of its 3 x 5 bitmap; a value outside 0-9
// leaves the plain dark background. For digit 1, pixel (6, 3) falls in column 1, row 0, where the
// row bits 2 match the mask 4 >> 1, so it is lit.
texfile::Image DigitImage(s32 value, bool night) {
  constexpr u32 kW = 16, kH = 32;
  texfile::Image img;
  img.Width = kW, img.Height = kH;
  img.Rgba.resize(kW * kH * 4);
  const std::array<u8, 3> lit = night ? std::array<u8, 3>{255, 250, 220} : std::array<u8, 3>{255, 210, 40};
  for (u32 y = 0; y < kH; ++y)
    for (u32 x = 0; x < kW; ++x) {
      u8* p = &img.Rgba[(y * kW + x) * 4];
      p[0] = p[1] = p[2] = 16, p[3] = 255;
      if (value < 0 || value > 9) continue;
      // Cells of 4 x 5 pixels with a margin of 2 and 3.
      const s32 cx = (s32(x) - 2) / 4, cy = (s32(y) - 3) / 5;
      // The margin tests on x and y are needed because signed division rounds toward zero: x = 0
      // gives -2 / 4 = 0 and would otherwise count as column 0.
      if (x < 2 || y < 3 || cx > 2 || cy > 4) continue;
      if (kFont[value][cy] & (4 >> cx)) p[0] = lit[0], p[1] = lit[1], p[2] = lit[2];
    }
  return img;
}

}  // namespace

// Each swap node gets three states, and each state names one quad of its own, so the 34 nodes
// yield 102 geometries that share one material and one extent.
tmodel::Model ScoringTowerModel() {
  tmodel::Model m;
  m.FileId = 0x544D646C;
  m.Info = "scoring tower";
  m.Materials.push_back({"digit", "common/ComOnePassL", {}, {}});
  // Feet in the tower's frame (y up): the lap at the top, rows below it.
  constexpr f32 kW = 3.0f, kH = 6.0f, kGap = 8.0f, kTop = 292.0f, kFront = 1.05f;
  for (u32 node = 0; node <= 33; ++node) {
    tmodel::SwapNode sn;
    sn.Name = node == 0 ? "lap" : "row" + std::to_string(node);
    // Rows sit 8 apart, with 4 more below the lap: the lap starts at 292, row 1 at 280 and row 33
    // at 24.
    const f32 y0 = kTop - f32(node) * kGap - (node ? 4.0f : 0.0f);
    for (u32 pos = 0; pos < 3; ++pos) {
      const f32 x0 = -4.5f + f32(pos) * kW;
      tmodel::Geometry g;
      std::vector<f32> p = {x0, y0, kFront, x0 + kW, y0, kFront, x0 + kW, y0 + kH, kFront, x0, y0 + kH, kFront};
      std::vector<f32> n = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
      std::vector<f32> uv = {0, 1, 1, 1, 1, 0, 0, 0};
      g.Channels = {{9, 1, 4, 0, p, 0}, {10, 0, 4, 0, n, 0}, {13, 1, 4, 0, uv, 0}};
      // Two triangles facing front, then the same two with reversed winding for the back.
      g.Corners = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
      g.Material = 0;
      g.Extent = 0;
      // The state takes the index the quad is about to get, so this must come before the push into
      // Geoms.
      sn.States.push_back({"d" + std::to_string(pos), {u16(m.Geoms.size())}});
      m.Geoms.push_back(std::move(g));
    }
    m.Swaps.push_back(std::move(sn));
  }
  // Extent 0, which every quad refers to, has to enclose them all: x runs from -4.5 to 4.5, the
  // lap's top edge is at 298 and the faces lie at z 1.05.
  m.Extents.push_back({{-4.5f, 0.0f, 0.0f, 1}, {4.5f, 300.0f, 1.1f, 1}});
  return m;
}

bool DigitLibrary(bool night, std::vector<u8>* out, std::string* error) {
  std::vector<texfile::Texture> t;
  // Value 10 is out of DigitImage's digit range, which is what makes the blank.
  for (s32 v = 0; v <= 10; ++v) {
    texfile::Texture d;
    d.Name = v == 10 ? "blank" : "digit" + std::to_string(v);
    d.Pixels = DigitImage(v, night);
    d.Format = 6;
    t.push_back(std::move(d));
  }
  return texfile::BuildMaterialFile(t, {}, out, error);
}

// Entries 1-62 stay empty but must exist, since the libraries are found by position. The first
// failing step ends the work and leaves the list partly filled.
bool ScoreEntries(std::vector<std::vector<u8>>* out, std::string* error) {
  out->assign(kScoreEntries, {});
  if (!tmodel::Build(ScoringTowerModel(), &(*out)[0], error)) return false;
  return DigitLibrary(false, &(*out)[63], error) && DigitLibrary(true, &(*out)[64], error);
}

bool WriteNumbered(const std::string& path, std::vector<std::vector<u8>> data, const char* label, std::string* error) {
  std::vector<resfile::Entry> entries(data.size());
  for (u32 e = 0; e < data.size(); ++e) {
    entries[e].Label = std::string(label) + std::to_string(e);
    entries[e].Data = std::move(data[e]);
    // Looks at the entry's own data, as the source vector has already been moved from; empty
    // entries get codec 0.
    entries[e].Codec = entries[e].Data.empty() ? 0 : 5;
  }
  // Read by number only: no name table.
  resfile::Options opt;
  opt.HashType = 0;
  std::vector<u8> img;
  if (!resfile::Build(entries, opt, img, error)) return false;
  if (!resfile::WriteFile(path, img)) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

bool WriteScoreFile(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> data;
  if (!ScoreEntries(&data, error)) return false;
  return WriteNumbered(dir + "/tk_score.dat", std::move(data), "score", error);
}

// All the entry lists are built before the folder is made, so a failing builder leaves nothing on
// disk. The seed table only points into these lists, which must stay alive and unresized until the
// last file is written.
bool WriteSeeds(const std::string& dir, std::string* error) {
  std::vector<std::vector<u8>> sky, score, banners, flyers;
  if (!SkyEntries(&sky, error) || !ScoreEntries(&score, error)) return false;
  if (!PitBannerEntries(&banners, error) || !SimpObjEntries(&flyers, error)) return false;
  const std::string folder = dir + "/fuzz_trackprops";
  if (!cli::MakeFolders(folder, error)) return false;
  struct Seed {
    const char* name;
    u8 kind;
    const std::vector<u8>* body;
  };
  // Index 2 of the banners exists even with no schemes, because that list holds at least 2 + 0 + 1
  // entries.
  const Seed seeds[] = {{"dome_day", 0, &sky[208]}, {"dome_night", 0, &sky[234]}, {"clouds_dusk", 1, &sky[232]},
                        {"tower", 2, &score[0]},    {"digits_night", 3, &score[64]}, {"pitbox", 4, &banners[0]},
                        {"banner", 5, &banners[2]}, {"blimp", 6, &flyers[0]},   {"blimp_lib", 7, &flyers[1]},
                        {"banner_model", 8, &flyers[92]}, {"banner_lib", 9, &flyers[98]}};
  for (const Seed& s : seeds) {
    std::vector<u8> bytes = {s.kind};
    bytes.insert(bytes.end(), s.body->begin(), s.body->end());
    if (!cli::WriteFile(folder + "/" + s.name, bytes, error)) return false;
  }
  return true;
}

}  // namespace propgen
