// Model-file writer: the text mesh description and the fuzz seeds.
#include <sstream>

#include "cli/cli.h"
#include "platform/gx.h"
#include "tmodel/figure.h"
#include "tmodel/tmodel.h"
#include "tmodel/tmodel_text.h"

namespace tmodel {

// Turns text lines into a Model and builds a set of sample models that are written out as fuzz
// seeds. ParseText walks the lines once, adding vertex and face data to the latest geometry, then
// checks material and vertex numbers when the whole text is known. It appends to the model it is
// given, so a refusal can leave it partly filled. WriteSeeds assembles its models by hand or
// through SampleModel and BuildFigure, then passes each to Build and writes the bytes.
bool ParseText(const std::string& text, Model* m, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  Geometry* g = nullptr;
  std::vector<std::pair<int, u64>> materialLines;  // (line, material index) of each geometry that names one
  // Finds or creates the current geometry's channel; cnt and type count only on creation. The
  // reference points into g->Channels, so it must not be kept across another call that may insert.
  // Needs g set.
  auto channel = [&](u8 attr, u8 cnt, u8 type) -> Channel& {
    for (Channel& c : g->Channels)
      if (c.Attr == attr) return c;
    // Channels keep the attribute order.
    Channel c{attr, cnt, type, 0, {}, 0};
    auto it = g->Channels.begin();
    while (it != g->Channels.end() && it->Attr < attr) ++it;
    return *g->Channels.insert(it, c);
  };
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream ls(line);
    std::string word;
    // Blank and comment lines are skipped after lineNo has advanced, so messages still match the
    // text's own numbering.
    if (!(ls >> word) || word[0] == '#') continue;
    if (word == "info") {
      ls >> m->Info;
    } else if (word == "material") {
      Material mat;
      if (!(ls >> mat.Name >> mat.Shader)) return fail("material NAME SHADER [TEXTURE...]");
      for (std::string t; ls >> t;) mat.Textures.push_back(t);
      m->Materials.push_back(mat);
    } else if (word == "geometry") {
      m->Geoms.emplace_back();
      // Growing Geoms can move its elements, so g is taken afresh after every emplace_back.
      g = &m->Geoms.back();
      std::string mat, extra;
      if (ls >> mat) {
        u64 index = 0;
        // 0x7FFF is the largest value that s16 Material can hold. Without an index, Material keeps
        // its default of -1.
        if (!cli::ParseDecimal(mat, 0x7FFF, &index))
          return fail("\"geometry\" takes a material index (0 for the first material), not \"" + mat + "\"");
        if (ls >> extra) return fail("\"geometry\" takes one material index");
        g->Material = s16(index);
        // The range check waits until the end, because a material line may come after the geometry
        // that uses it.
        materialLines.emplace_back(lineNo, index);
      }
    } else if (!g) {
      return fail("\"" + word + "\" before the first geometry");
    } else if (word == "v" || word == "n" || word == "t" || word == "c") {
      const u32 n = word == "t" ? 2 : word == "c" ? 4 : 3;
      Channel& c = word == "v"   ? channel(GX_VA_POS, 1, GX_F32)
                   : word == "n" ? channel(GX_VA_NRM, 0, GX_F32)
                   : word == "t" ? channel(GX_VA_TEX0, 1, GX_F32)
                                 : channel(GX_VA_CLR0, 1, GX_RGBA8);
      // A short line fails the parse, so on success each channel holds whole vectors; the final
      // vertex check relies on this.
      for (u32 k = 0; k < n; ++k) {
        f32 v = 0;
        if (!(ls >> v)) return fail("\"" + word + "\" takes " + std::to_string(n) + " numbers");
        c.Values.push_back(v);
      }
    } else if (word == "f") {
      for (u32 k = 0; k < 3; ++k) {
        u32 v = 0;
        // Tested before narrowing: 65536 would otherwise become vertex 0.
        if (!(ls >> v) || v > 0xFFFF) return fail("\"f\" takes three vertex numbers");
        g->Corners.push_back(u16(v));
      }
    } else {
      return fail("unknown word \"" + word + "\"");
    }
  }
  for (auto [line, index] : materialLines)
    if (index >= m->Materials.size()) {
      *error = "line " + std::to_string(line) + ": no material " + std::to_string(index) + " (" +
               std::to_string(m->Materials.size()) + " materials)";
      return false;
    }
  // Testing a vertex's first component is enough, since channels hold whole vectors. With three
  // positions there are 9 values: vertex 2 starts at 6 and passes, vertex 3 starts at 9 and is
  // refused.
  for (const Geometry& geo : m->Geoms)
    for (u16 v : geo.Corners)
      for (const Channel& c : geo.Channels)
        if (size_t(v) * (c.Attr == GX_VA_TEX0 ? 2 : c.Attr == GX_VA_CLR0 ? 4 : 3) >= c.Values.size()) {
          *error = "a face names vertex " + std::to_string(v) + ", past a channel's end";
          return false;
        }
  return true;
}

bool WriteSeeds(const std::string& Dir) {
  std::string error;
  const std::string dir = Dir + "/fuzz_tmodel";
  if (!cli::MakeFolders(dir, &error)) return false;
  std::vector<std::pair<std::string, Model>> seeds;
  seeds.emplace_back("sample", SampleModel(4096));
  Model full = SampleModel(1);
  full.Lights.push_back({});
  full.Optics.push_back({});
  full.HasSkeleton = true;
  full.Skel.Bones = {{"root", {0, 0, 0}, -1, 0, {0, 0, 0}}, {"arm", {1, 0, 0}, 0, 1, {100, 0, 0}}};
  full.Skel.HasScale = true;
  // Bone 1 is "arm", the last of the two bones above, so the skeleton has to keep at least two.
  full.Geoms[0].Matrices.assign(256, 1);
  full.Swaps.push_back({"hood", {{"clean", {0}}, {"bent", {0, 0}}}});
  full.Clusters.push_back({});
  full.TexXforms.push_back({});
  full.HasInstances = true;
  // One begin and end pair covering instance 0, which matches the single entry in Ids and the
  // single placement bone.
  full.Inst.Nodes = {{0, 1}};
  full.Inst.Defs = {{0, 0}};
  full.Inst.Ids = {0};
  full.Inst.Placements.Bones = {{"i0", {1, 2, 3}, -1, 0, {0, 0, 0}}};
  full.Lods.push_back({});
  full.Lods[0].Refs[0] = {{0, 0}};
  full.Regions.push_back({{}, {{0, 1}}});
  full.Fades = {{10, 100}};
  full.HasDebugInfo = true;
  full.DebugGeoms = {{"grid", 0}};
  full.DebugFadeGroups = {"near"};
  full.MorphAnims = {{{{0, 4096}}}};
  full.Extra.push_back({"Zzzz", 0, {1, 2, 3, 4}});
  seeds.emplace_back("every_chunk", full);
  // A skinned figure: a bent limb with half-turned clusters and a shadow node.
  Figure arm;
  arm.Rig = {{"root", -1, {0, 1, 0}}, {"upper", 0, {0.5f, 0, 0}}, {"fore", 1, {0, -1, 0}}};
  arm.Materials = {{"skinM", "ComOnePassSL", {"SKIN"}, {}}, {"shadowM", "", {}, {}}};
  const std::vector<Piece> limb = {Limb({"upper", "fore"}, {0.2f, 0.15f}, "skinM"),
                                   Ball("root", {0, 0.3f, 0}, {0.3f, 0.3f, 0.3f}, "skinM")};
  // The shadow node reuses the same limb pieces through LowPoly, under its own material.
  arm.Nodes = {{"arm", {{"bare", limb}}}, {"empty", {}}, {"shadow", {{"shadow", LowPoly(limb, "shadowM")}}}};
  Model figure;
  if (!BuildFigure(arm, &figure, &error)) return false;
  seeds.emplace_back("figure", figure);
  // One geometry per stock shader, with textures, constants and a transform.
  Model stock;
  Geometry tri;
  tri.Channels = {{GX_VA_POS, 1, GX_F32, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0},
                  {GX_VA_NRM, 0, GX_F32, 0, {0, 0, 1, 0, 0, 1, 0, 0, 1}, 0},
                  {GX_VA_TEX0, 1, GX_F32, 0, {0, 0, 1, 0, 0, 1}, 0}};
  tri.Corners = {0, 1, 2};
  tri.Material = 0;
  stock.Geoms = {tri};
  stock.Materials = {{"flat", "stock/Flat", {}, {}},
                     {"one", "stock/OnePass", {"car/paint"}, {}},
                     {"two", "stock/TwoPass", {"car/paint", "car/decal"}, {}},
                     {"spec", "stock/SpecularEnvMap", {"car/paint", "env/sky"}, {0x10203040u}},
                     {"repl", "stock/Replace", {"car/paint"}, {}},
                     {"tx", "stock/OnePassTX", {"car/paint", "scroll"}, {}},
                     {"lost", "nowhere/Missing", {}, {}}};
  stock.TexXforms.push_back({});
  stock.TexXforms[0].Name = "scroll";
  // Geometries 1 to 6 borrow geometry 0's channels and take materials 1 to 6. The bound must
  // follow the count of stock.Materials, or an added material goes unused.
  for (s16 i = 1; i < 7; ++i) {
    Geometry g = stock.Geoms[0];
    g.Channels.clear();
    g.UseChannelsOf = 0;
    g.Material = i;
    stock.Geoms.push_back(g);
  }
  seeds.emplace_back("stock_shaders", stock);
  // A blend-shape quad with two targets.
  Model morph;
  Geometry base, target;
  // With 12 fraction bits a step is 1/4096, so 0.5 is stored as 2048 and values must stay within
  // about -8 to 8.
  Channel pos{GX_VA_POS, 1, GX_S16, 12, {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, -0.5f, 0.5f, 0, 0.5f, 0.5f, 0}, 0};
  base.Channels = {pos};
  base.Corners = {0, 1, 2, 1, 3, 2};
  base.Flags = 8;
  // Must equal the number of target geometries placed directly after base in morph.Geoms.
  base.Targets = 2;
  target.Channels = {pos};
  target.Corners = base.Corners;
  target.Channels[0].Values = {0, 0, 0, 0.3f, -0.2f, 0, 0, 0, 0, 0.3f, 0.4f, 0};
  morph.Geoms = {base, target, target};
  morph.MorphAnims = {{{{0, 2048}, {1, 4096}}}};
  seeds.emplace_back("morph", morph);
  // Stops at the first model that fails to build or write; seeds written before it stay on disk.
  for (auto& [name, model] : seeds) {
    std::vector<u8> bytes;
    if (!Build(model, &bytes, &error) || !cli::WriteFile(dir + "/" + name, bytes, &error)) return false;
  }
  return true;
}

}  // namespace tmodel
