// The pit crew and pit props of the sample disc.
#include "animfile/figures.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "animfile/humanoid.h"
#include "dbbuild/dbbuild.h"

namespace animfile {
namespace {
using tmodel::Ball;
using tmodel::Block;
using tmodel::Limb;
using tmodel::Piece;
using tmodel::Vec3;

tmodel::Material Mat(const char* name, const char* shader = "", const char* texture = nullptr) {
  tmodel::Material m;
  m.Name = name;
  m.Shader = shader;
  if (texture) m.Textures.push_back(texture);
  return m;
}

Piece Tinted(Piece p, u8 r, u8 g, u8 b) {
  p.Colour = {r, g, b, 255};
  return p;
}

// The body of one build: torso, legs and shoes (k widens it).
std::vector<Piece> Body(f32 k) {
  std::vector<Piece> v;
  v.push_back(Limb({"hips", "spine", "chest", "neck"}, {0.5f * k, 0.44f * k, 0.56f * k, 0.2f}, "torsoM"));
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    v.push_back(Limb({"thigh" + s, "shin" + s, "foot" + s}, {0.28f * k, 0.2f * k, 0.14f}, "pantsM"));
    // The sole on the ground, the toe forward.
    v.push_back(Tinted(Block("foot" + s, {0, -0.07f, 0.18f}, {0.16f, 0.08f, 0.33f}, "pantsM"), 60, 60, 60));
  }
  return v;
}
std::vector<Piece> Arms() {
  std::vector<Piece> v;
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    v.push_back(Limb({"upperarm" + s, "forearm" + s, "hand" + s}, {0.19f, 0.15f, 0.11f}, "armM"));
  }
  return v;
}
std::vector<Piece> Hands() {
  return {Ball("hand_l", {0, -0.22f, 0}, {0.1f, 0.22f, 0.13f}, "armM"),
          Ball("hand_r", {0, -0.22f, 0}, {0.1f, 0.22f, 0.13f}, "armM")};
}
Piece Face() { return Ball("head", {0, 0.3f, 0.02f}, {0.34f, 0.44f, 0.38f}, "faceM"); }

// Four heads: two helmets, a cap and bare hair.
std::vector<tmodel::Variant> Heads(bool sponsor) {
  const std::string hat = sponsor ? "helmetM" : "hatM";
  return {
      {"helmet", {Face(), Ball("head", {0, 0.38f, -0.02f}, {0.42f, 0.42f, 0.45f}, "helmetM")}},
      {"helmet2", {Face(), Ball("head", {0, 0.4f, -0.04f}, {0.4f, 0.38f, 0.47f}, "helmetM"),
                   Block("head", {0, 0.12f, -0.3f}, {0.3f, 0.12f, 0.12f}, "helmetM")}},
      {"cap", {Face(), Ball("head", {0, 0.5f, 0}, {0.37f, 0.2f, 0.4f}, hat),
               Block("head", {0, 0.44f, 0.36f}, {0.28f, 0.03f, 0.2f}, hat)}},
      {"hair", {Face(), Ball("head", {0, 0.42f, -0.04f}, {0.37f, 0.34f, 0.41f}, "hairM")}},
  };
}

// What a hand holds: nothing, lug nuts, a wrench, a gauge, a rag, a board.
std::vector<tmodel::Variant> Items(const char* hand, const std::string& mat) {
  const std::string j = hand;
  return {
      {"none", {}},
      {"lugnuts", {Block(j, {0, -0.35f, 0.1f}, {0.08f, 0.08f, 0.08f}, mat)}},
      {"wrench", {Block(j, {0, -0.5f, 0.05f}, {0.04f, 0.35f, 0.05f}, mat)}},
      {"gauge", {Block(j, {0, -0.4f, 0.12f}, {0.05f, 0.12f, 0.05f}, mat)}},
      {"rag", {Block(j, {0, -0.5f, 0}, {0.02f, 0.25f, 0.18f}, mat)}},
      {"board", {Block(j, {0, -0.2f, 0.4f}, {0.03f, 0.6f, 0.45f}, mat)}},
  };
}
}  // namespace

std::vector<tmodel::RigJoint> HumanoidRig() {
  std::vector<tmodel::RigJoint> r;
  for (const Joint& j : HumanoidSkeleton()) r.push_back({j.Name, j.Parent, {j.Pos[0], j.Pos[1], j.Pos[2]}});
  return r;
}

tmodel::Figure CrewFigure(bool sponsor) {
  tmodel::Figure f;
  f.Info = sponsor ? "crew sponsor" : "crew";
  f.Rig = HumanoidRig();
  if (sponsor) {
    f.Materials = {Mat("armM", "ComOnePassSL", "ARM"),     Mat("pantsM", "ComOnePassSL", "PANTS"),
                   Mat("torsoM", "ComOnePassSL", "TORSO"), Mat("faceM", "ComOnePassSL", "FACE"),
                   Mat("helmetM", "ComOnePassSL", "HELMET"), Mat("hairM", "ComOnePassSL", "HAIR"),
                   Mat("shadowM")};
  } else {
    f.Materials = {Mat("armM", "ComOnePassSL", "ARM"),       Mat("pantsM", "ComOnePassSL", "PANTS"),
                   Mat("torsoM", "ComOnePassSL", "TORSO"),   Mat("helmetM", "ComOnePassSL", "HELMET"),
                   Mat("old_helmets_visorM", "ComOnePassSL", "VISOR"), Mat("faceM", "ComOnePassSL", "FACE"),
                   Mat("ShadesM", "ComOnePassSL", "SHADES"), Mat("hatM"), Mat("hairM"), Mat("shadowM")};
  }
  f.Nodes.resize(kCrewNodes);
  f.Nodes[kCrewBody] = {"body", {{"slim", Body(0.9f)}, {"regular", Body(1.0f)}, {"heavy", Body(1.2f)}}};
  f.Nodes[kCrewHead] = {"head", Heads(sponsor)};
  f.Nodes[2] = {"spare2", {}};
  f.Nodes[3] = {"spare3", {}};
  f.Nodes[4] = {"spare4", {}};
  const std::string visor = sponsor ? "helmetM" : "old_helmets_visorM", shades = sponsor ? "helmetM" : "ShadesM";
  f.Nodes[kCrewEyes] = {"eyes",
                        {{"none", {}},
                         {"visor", {Block("head", {0, 0.32f, 0.4f}, {0.3f, 0.14f, 0.04f}, visor)}},
                         {"shades", {Block("head", {0, 0.36f, 0.37f}, {0.28f, 0.06f, 0.04f}, shades)}}}};
  f.Nodes[kCrewArms] = {"arms", {{"arms", Arms()}}};
  f.Nodes[kCrewHands] = {"hands", {{"gloves", Hands()}}};
  f.Nodes[kCrewItemL] = {"item_l", Items("hand_l", "armM")};
  f.Nodes[kCrewItemR] = {"item_r", Items("prop_r", "armM")};
  std::vector<Piece> all = Body(1.0f);
  for (const Piece& p : Arms()) all.push_back(p);
  all.push_back(Ball("head", {0, 0.35f, 0}, {0.4f, 0.5f, 0.42f}, "faceM"));
  f.Nodes[kCrewShadow] = {"shadow", {{"shadow", tmodel::LowPoly(all, "shadowM")}}};
  return f;
}

tmodel::Figure RaceGirlFigure() {
  tmodel::Figure f;
  f.Info = "race girl";
  f.Rig = HumanoidRig();
  f.BoneUnit = kRaceGirlSkelScale;  // her loader scales the model's skeleton from centimetres
  for (const char* n : {"FaceM", "hairM", "ShoeHipM", "ThighArmM", "TorsoM", "HatM", "ShadesM"}) {
    std::string tex = n;
    tex.pop_back();
    for (char& c : tex) c = char(std::toupper(static_cast<unsigned char>(c)));
    f.Materials.push_back(Mat(n, "ComT3L", tex.c_str()));
  }
  std::vector<Piece> v;
  v.push_back(Limb({"hips", "spine", "chest", "neck"}, {0.42f, 0.34f, 0.42f, 0.16f}, "TorsoM"));
  for (const char* side : {"_l", "_r"}) {
    const std::string s = side;
    v.push_back(Limb({"thigh" + s, "shin" + s, "foot" + s}, {0.22f, 0.16f, 0.1f}, "ThighArmM"));
    v.push_back(Block("foot" + s, {0, -0.07f, 0.15f}, {0.12f, 0.08f, 0.28f}, "ShoeHipM"));
    v.push_back(Limb({"upperarm" + s, "forearm" + s, "hand" + s}, {0.14f, 0.11f, 0.08f}, "ThighArmM"));
    v.push_back(Ball("hand" + s, {0, -0.18f, 0}, {0.07f, 0.18f, 0.1f}, "ThighArmM"));
  }
  v.push_back(Block("chest", {0, 0.38f, 0}, {0.62f, 0.12f, 0.22f}, "TorsoM"));  // shoulders
  v.push_back(Block("hips", {0, -0.05f, 0}, {0.45f, 0.25f, 0.32f}, "ShoeHipM"));
  v.push_back(Ball("head", {0, 0.3f, 0.02f}, {0.3f, 0.4f, 0.34f}, "FaceM"));
  v.push_back(Ball("head", {0, 0.3f, -0.12f}, {0.34f, 0.45f, 0.34f}, "hairM"));
  v.push_back(Ball("head", {0, 0.62f, 0}, {0.4f, 0.1f, 0.42f}, "HatM"));
  v.push_back(Block("head", {0, 0.34f, 0.33f}, {0.25f, 0.05f, 0.04f}, "ShadesM"));
  // Her list has no shadow material: the shadow pass binds none anyway.
  f.Nodes = {{"girl", {{"girl", v}}}, {"shadow", {{"shadow", tmodel::LowPoly(v, "TorsoM")}}}};
  return f;
}

std::vector<tmodel::RigJoint> PropRig(u32 skeleton) {
  if (skeleton == 0) return {{"prop", -1, {0, 0, 0}}, {"handle", 0, {0, 0.45f, -1.2f}}};
  return {{"prop", -1, {0, 0, 0}}};
}

std::vector<Joint> RigJoints(const std::vector<tmodel::RigJoint>& rig) {
  std::vector<Joint> j;
  for (const tmodel::RigJoint& r : rig) {
    Joint o;
    o.Name = r.Name;
    o.Parent = r.Parent;
    o.Pos[0] = r.Pos[0], o.Pos[1] = r.Pos[1], o.Pos[2] = r.Pos[2];
    j.push_back(o);
  }
  return j;
}

std::vector<Joint> PropSkeleton(u32 skeleton) { return RigJoints(PropRig(skeleton)); }

tmodel::Figure PropFigure(u32 model) {
  tmodel::Figure f;
  f.Info = "prop " + std::to_string(model);
  f.Rig = PropRig(kPropSkeletonOf[model % 7]);
  f.Materials = {Mat("gascanM", "ComOnePassSL", "GASCAN"), Mat("jackM", "ComOnePassSL", "JACK"),
                 Mat("gas_canM", "ComOnePassSL", "GASCAN"), Mat("gunM", "ComOnePassSL", "AIRGUN"),
                 Mat("tireM", "ComOnePassSL", "UNIVERSAL"), Mat("wrenchM", "ComOnePassSL", "JACK"),
                 Mat("shadowM", "ComOnePassSL")};
  std::vector<tmodel::Variant> v;
  auto tube = [](const std::string& joint, Vec3 a, Vec3 b, f32 r, const std::string& mat) {
    Piece p;
    p.Shape = Piece::kTube;
    p.Rings = {{joint, a, r}, {joint, b, r}};
    p.Material = mat;
    return p;
  };
  switch (model) {
    case 0:  // the jack: a low body on wheels, its handle on the second joint
      v = {{"jack", {Block("prop", {0, 0.25f, 0.4f}, {0.35f, 0.2f, 1.1f}, "jackM"),
                     tube("handle", {0, 0, 0}, {0, 1.6f, -1.4f}, 0.06f, "jackM")}}};
      break;
    case 1:  // a fuel can: a drum with a spout
      v = {{"gascan", {tube("prop", {0, 0, 0}, {0, 2.2f, 0}, 0.55f, "gascanM"),
                       tube("prop", {0, 2.2f, 0}, {0, 2.9f, 0.5f}, 0.1f, "gascanM")}}};
      break;
    case 2:  // an air gun with its hose
      v = {{"airgun", {Block("prop", {0, 0, 0.2f}, {0.12f, 0.2f, 0.35f}, "gunM"),
                       tube("prop", {0, -0.1f, -0.15f}, {0, -0.6f, -1.5f}, 0.05f, "gunM")}}};
      break;
    case 3: {  // a tyre on its side axis; variant 1 worn
      Piece t = tube("prop", {-0.45f, 0, 0}, {0.45f, 0, 0}, kPitTireRadius, "tireM");
      t.Sides = 16;
      Piece worn = t;
      worn.Colour = {150, 150, 150, 255};
      v = {{"new", {t}}, {"worn", {worn}}};
      break;
    }
    case 4:  // the catch can
      v = {{"catchcan", {tube("prop", {0, 0, 0}, {0, 1.0f, 0}, 0.3f, "gas_canM")}}};
      break;
    case 5:  // the fuel man's sign on a pole
      v = {{"sign", {tube("prop", {0, 0, 0}, {0, 4.0f, 0}, 0.05f, "gascanM"),
                     Block("prop", {0, 4.4f, 0}, {0.6f, 0.4f, 0.03f}, "gascanM")}}};
      break;
    default:  // the wrench
      v = {{"wrench", {Block("prop", {0, 0, 0}, {0.05f, 0.05f, 0.7f}, "wrenchM"),
                       tube("prop", {0, 0, 0.7f}, {0, -0.3f, 0.7f}, 0.08f, "wrenchM")}}};
      break;
  }
  f.Nodes.push_back({"prop", v});
  f.Nodes.push_back({"shadow", {{"shadow", tmodel::LowPoly(v[0].Pieces, "shadowM")}}});
  return f;
}

namespace {
// A small texture of horizontal bands (a stripe of the second colour across
// the middle) with a darker seam.
texfile::Texture Banded(const char* name, u32 a, u32 b, u32 format) {
  texfile::Texture t;
  t.Name = name;
  t.Format = format;
  t.PalFormat = 2;
  t.Pixels.Width = t.Pixels.Height = 16;
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const u32 c = y >= 6 && y < 10 ? b : a;
      const f32 shade = x == 0 ? 0.7f : 1.0f;
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(f32(c >> 24) * shade), u8(f32((c >> 16) & 255) * shade),
                                                 u8(f32((c >> 8) & 255) * shade), u8(c & 255)});
    }
  return t;
}
// The uniform's 64 greys: entries 0-31 0xC0-0xDF (the stripe, which takes
// the team's second colour), 32-63 0xE0-0xFF (the first colour).
u8 UniformGrey(u32 entry) { return u8(0xC0 + entry); }

// One channel of a grey entry tinted as the crew loader tints texture 786:
// the channel as its 16-bit palette entry holds it, times the component /
// 255, capped, truncated.
u8 Tinted(u8 grey, u8 comp) {
  f32 x = f32((grey >> 3) << 3) * (f32(comp) / 255.0f);
  if (x > 255.0f) x = 255.0f;
  return u8(x);
}

// A texture in the team's colours over palette entries 0-63 (see
// UniformGrey). Variant 0 stays grey: the loader tints it with the player's
// team. A team's variant moves the stripe (variant 0 a band across the
// middle, then bands higher or lower, and for odd variants a band down the
// side) and, given its colours, wears them already tinted.
texfile::Texture TeamColoured(const char* name, u32 variant = 0, const TeamColours* colours = nullptr) {
  texfile::Texture t;
  t.Name = name;
  t.Format = 9;  // C8
  t.PalFormat = 2;
  t.Pixels.Width = t.Pixels.Height = 16;
  const u32 top = (6 + 3 * variant) % 16;
  for (u32 e = 0; e < 64; ++e) {
    u8 c[3] = {UniformGrey(e), UniformGrey(e), UniformGrey(e)};
    if (colours) {
      const u8* comp = e < 32 ? colours->Second : colours->First;
      for (u32 k = 0; k < 3; ++k) c[k] = Tinted(c[k], comp[k]);
    }
    t.GivenPalette.push_back(u32(c[0]) << 24 | u32(c[1]) << 16 | u32(c[2]) << 8 | 255);
  }
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const bool band = (y + 16 - top) % 16 < 4 || (variant % 2 == 1 && x >= 10 && x < 13);
      const u8 e = u8((band ? 0 : 32) + (x * 2 + (y & 1)) % 32);
      t.Indices.push_back(e);
      const u32 c = t.GivenPalette[e];
      t.Pixels.Rgba.insert(t.Pixels.Rgba.end(), {u8(c >> 24), u8(c >> 16), u8(c >> 8), u8(c)});
    }
  // The greys sort into the same palette by themselves (and so stay
  // usable in other formats); tinted ones might not, so they are given.
  if (!colours) {
    t.Indices.clear();
    t.GivenPalette.clear();
  }
  return t;
}

// Splits a source line into words; a quoted string is one word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> w;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
    } else if (line[i] == '#') {
      break;
    } else if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) break;
      w.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const size_t end = line.find_first_of(" \t", i);
      w.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
      i = end == std::string::npos ? line.size() : end;
    }
  }
  return w;
}

// The rows of one table of the database source, by column name.
std::vector<std::map<std::string, std::string>> SourceRows(const std::string& source, const std::string& table) {
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> cols;
  bool in = false;
  size_t at = 0;
  while (at < source.size()) {
    size_t end = source.find('\n', at);
    if (end == std::string::npos) end = source.size();
    const std::vector<std::string> w = Words(source.substr(at, end - at));
    at = end + 1;
    if (w.empty()) continue;
    if (w[0] == "table") {
      if (in) break;
      in = w.size() > 1 && w[1] == table;
    } else if (in && w[0] == "col" && w.size() > 1) {
      cols.push_back(w[1]);
    } else if (in && w[0] == "row") {
      std::map<std::string, std::string> r;
      for (size_t k = 0; k < cols.size() && k + 1 < w.size(); ++k) r[cols[k]] = w[k + 1];
      rows.push_back(std::move(r));
    }
  }
  return rows;
}
}  // namespace

bool SampleTeamColours(u32 team, TeamColours* out) {
  const std::string source = dbbuild::kVeltraSource;
  // The team's car, then that car's primary paint scheme (every scheme of a
  // sample car wears the same colours).
  std::string car;
  for (const auto& r : SourceRows(source, "SRAC"))
    if (r.count("DIMT") && r.count("DIRC") && r.at("DIMT") == std::to_string(team)) {
      car = r.at("DIRC");
      break;
    }
  if (car.empty()) return false;
  static const char* const kCols[6] = {"DRPI", "NGPI", "LBPI", "DRSI", "NGSI", "LBSI"};
  for (const auto& r : SourceRows(source, "KSRC")) {
    if (!r.count("DIRC") || r.at("DIRC") != car || !r.count("PTSC") || r.at("PTSC") != "0") continue;
    for (u32 k = 0; k < 6; ++k) {
      if (!r.count(kCols[k])) return false;
      const int v = std::atoi(r.at(kCols[k]).c_str());
      if (v < 0 || v > 255) return false;
      if (k < 3)
        out->First[k] = u8(v);
      else
        out->Second[k - 3] = u8(v);
    }
    return true;
  }
  return false;
}

std::vector<s32> SampleColumn(const std::string& table, const std::string& column) {
  std::vector<s32> out;
  for (const auto& r : SourceRows(dbbuild::kVeltraSource, table))
    if (r.count(column)) out.push_back(std::atoi(r.at(column).c_str()));
  return out;
}

std::vector<texfile::Texture> CrewTextures(bool sponsor, u32 variant, const TeamColours* colours) {
  constexpr u32 kC8 = 9;
  std::vector<texfile::Texture> t = {TeamColoured("ARM", variant, colours), TeamColoured("PANTS", variant, colours),
                                     TeamColoured("TORSO", variant, colours), TeamColoured("HELMET", variant, colours),
                                     Banded("FACE", 0xD8A888FF, 0xC89878FF, kC8)};
  if (sponsor) {
    // The sponsor crew keeps its own colours.
    t[0] = Banded("ARM", 0xE8C020FF, 0x202020FF, kC8);
    t[1] = Banded("PANTS", 0x202020FF, 0xE8C020FF, kC8);
    t[2] = Banded("TORSO", 0xE8C020FF, 0x2040A0FF, kC8);
    t[3] = Banded("HELMET", 0xF0F0F0FF, 0x2040A0FF, kC8);
  }
  if (sponsor) {
    t.push_back(Banded("HAIR", 0x503020FF, 0x402818FF, kC8));
  } else {
    t.push_back(Banded("VISOR", 0x203040C0, 0x304050C0, kC8));
    t.push_back(Banded("SHADES", 0x101010FF, 0x202020FF, kC8));
  }
  return t;
}

std::vector<texfile::Texture> PropTextures() {
  return {Banded("GASCAN", 0xC02020FF, 0xE0E0E0FF, 6), Banded("JACK", 0x303030FF, 0xD0B020FF, 6),
          Banded("AIRGUN", 0x404048FF, 0x202020FF, 6)};
}

}  // namespace animfile
