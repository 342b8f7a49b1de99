// Track generator, track maps: the overhead picture of each track's
// reference line and pit road, the placement that puts the cars' markers on
// it, and the marker texture ("tmapdat.dat").
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/world/ptrack.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"
#include "trackgen/trackgen.h"

namespace trackgen {

namespace {
// The drawn lines: the reference line, then the pit road's entry, its
// outer lane and its exit.
struct LineRef {
  u32 type, index;
  bool pit;
};
constexpr LineRef kMapLines[] = {{0, 0, false}, {3, 0, true}, {11, 1, true}, {6, 0, true}};
// The picture leaves a margin round the track (share of the half-size).
constexpr double kFill = 0.86;
constexpr double kFeetScale = 30.48;

struct P2 {
  double x, y;
};

// Points along a line's quadratic segments, 16 a segment.
std::vector<P2> Sample(const ptrack_t& m, u32 type, u32 index) {
  std::vector<P2> out;
  if (type >= PTK_NUM_LINE_TYPES || index >= m.numLines[type]) return out;
  const PtkLine_t& l = m.lines[m.firstLine[type] + index];
  for (u32 s = 0; s < l.numSegs; ++s) {
    const Vec3_t* cv = &m.cvs[l.firstCV + 2 * s];
    for (u32 i = 0; i < 16; ++i) {
      const double t = i / 16.0, u = 1 - t;
      out.push_back({u * u * cv[0].vx + 2 * t * u * cv[1].vx + t * t * cv[2].vx,
                     u * u * cv[0].vy + 2 * t * u * cv[1].vy + t * t * cv[2].vy});
    }
  }
  if (l.numSegs) out.push_back({m.cvs[l.firstCV + 2 * l.numSegs].vx, m.cvs[l.firstCV + 2 * l.numSegs].vy});
  return out;
}

void Put(texfile::Image& img, int x, int y, const u8 c[4]) {
  if (x < 0 || y < 0 || x >= int(img.Width) || y >= int(img.Height)) return;
  u8* p = &img.Rgba[(size_t(y) * img.Width + size_t(x)) * 4];
  // Over what is there: a lighter ink never gives way to its darker edge.
  if (p[3] && c[3] < p[3]) return;
  std::memcpy(p, c, 4);
}

// A round stamp of radius r (pixels) at a texel position.
void Stamp(texfile::Image& img, double px, double py, double r, const u8 c[4]) {
  for (int y = int(std::floor(py - r)); y <= int(std::ceil(py + r)); ++y)
    for (int x = int(std::floor(px - r)); x <= int(std::ceil(px + r)); ++x) {
      const double dx = x + 0.5 - px, dy = y + 0.5 - py;
      if (dx * dx + dy * dy <= r * r) Put(img, x, y, c);
    }
}

bool Library(const std::string& name, const texfile::Image& img, std::vector<u8>* out, std::string* error) {
  texfile::Texture t;
  t.Name = name;
  t.Pixels = img;
  t.Format = 6;  // RGBA8
  return texfile::BuildMaterialFile({t}, {}, out, error);
}
}  // namespace

bool MapPlace(const Track& t, MapPlacement* out, std::string* error) {
  ptrack_t m{};
  std::string why;
  if (PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m, &why) != 0) {
    if (error) *error = "map: the physics entry does not parse: " + why;
    return false;
  }
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
  for (const LineRef& l : kMapLines)
    for (const P2& p : Sample(m, l.type, l.index)) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  if (!(x1 > x0) || !(y1 > y0)) {
    if (error) *error = "map: the track has no reference line";
    return false;
  }
  // The picture is wider than tall on screen: a track longer north-south
  // is turned a quarter.
  const bool turn = y1 - y0 > x1 - x0;
  const float rot = turn ? 1.5707964f : 0.0f;
  const double c = std::cos(double(rot)), s = std::sin(double(rot));
  const double cx = (x0 + x1) / 2 * kFeetScale, cy = (y0 + y1) / 2 * kFeetScale;
  const double half = std::max(x1 - x0, y1 - y0) / 2 * kFeetScale;
  out->Rotation = rot;
  out->OffsetX = float(-(c * cx - s * cy));
  out->OffsetY = float(-(s * cx + c * cy));
  out->Scale = float(kFill / half);
  return true;
}

void MapNormalised(const MapPlacement& p, double x, double y, double* nx, double* ny) {
  const double c = std::cos(double(p.Rotation)), s = std::sin(double(p.Rotation));
  const double wx = x * kFeetScale, wy = y * kFeetScale;
  *nx = p.Scale * (c * wx - s * wy + p.OffsetX);
  *ny = p.Scale * (s * wx + c * wy + p.OffsetY);
}

bool MapImage(const Track& t, const MapPlacement& place, u32 side, texfile::Image* img, std::string* error) {
  ptrack_t m{};
  if (PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m, nullptr) != 0) {
    if (error) *error = "map: the physics entry does not parse";
    return false;
  }
  img->Width = img->Height = side;
  img->Rgba.assign(size_t(side) * side * 4, 0);
  // Line widths grow with the picture; the edge is a dark outline.
  const double k = side / 128.0;
  const u8 edge[4] = {20, 24, 30, 200};
  const u8 road[4] = {250, 250, 250, 255};
  const u8 pit[4] = {150, 160, 175, 240};
  for (int pass = 0; pass < 2; ++pass)
    for (const LineRef& l : kMapLines) {
      const std::vector<P2> pts = Sample(m, l.type, l.index);
      const double r = (l.pit ? 1.0 : 1.6) * k + (pass == 0 ? 1.2 * k : 0.0);
      for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double ax, ay, bx, by;
        MapNormalised(place, pts[i].x, pts[i].y, &ax, &ay);
        MapNormalised(place, pts[i + 1].x, pts[i + 1].y, &bx, &by);
        // Texels: u across from the left, v down from the top.
        const double pax = (ax + 1) / 2 * side, pay = (1 - ay) / 2 * side;
        const double pbx = (bx + 1) / 2 * side, pby = (1 - by) / 2 * side;
        const int steps = std::max(1, int(std::ceil(std::hypot(pbx - pax, pby - pay) * 3)));
        for (int j = 0; j <= steps; ++j) {
          const double f = double(j) / steps;
          Stamp(*img, pax + (pbx - pax) * f, pay + (pby - pay) * f, r, pass == 0 ? edge : (l.pit ? pit : road));
        }
      }
    }
  return true;
}

texfile::Image MarkerImage() {
  texfile::Image img;
  img.Width = img.Height = 16;
  img.Rgba.assign(16 * 16 * 4, 0);
  for (u32 y = 0; y < 16; ++y)
    for (u32 x = 0; x < 16; ++x) {
      const double dx = x + 0.5 - 8, dy = y + 0.5 - 8, d = std::sqrt(dx * dx + dy * dy);
      u8* p = &img.Rgba[(y * 16 + x) * 4];
      // A white disc with a soft rim; the vertex colour tints it.
      const double a = d <= 6.5 ? 1.0 : d >= 8.0 ? 0.0 : (8.0 - d) / 1.5;
      p[0] = p[1] = p[2] = 255;
      p[3] = u8(std::lround(a * 255));
    }
  return img;
}

std::vector<u8> PlacementEntry(const MapPlacement& p) {
  const float v[4] = {p.Scale, p.Rotation, p.OffsetX, p.OffsetY};
  std::vector<u8> out(16);
  for (u32 i = 0; i < 4; ++i) {
    u32 w;
    std::memcpy(&w, &v[i], 4);
    for (u32 b = 0; b < 4; ++b) out[4 * i + b] = u8(w >> (8 * b));
  }
  return out;
}

u32 MapId(const Params& p) { return 1 + 4 * p.trackId; }

bool BuildTrackMapFile(const std::vector<Track>& tracks, std::vector<u8>* out, std::string* error) {
  u32 maxId = 0;
  for (const Track& t : tracks) maxId = std::max(maxId, MapId(t.params) + 3);
  std::vector<resfile::Entry> e(maxId + 1);
  for (u32 i = 0; i < e.size(); ++i) e[i] = {"tmap_" + std::to_string(i), {}, 0};
  if (!Library("MARKER", MarkerImage(), &e[0].Data, error)) return false;
  for (const Track& t : tracks) {
    // A physics entry that does not parse (a damaged disc written on
    // purpose) gets no map: its entries stay empty and the game leaves the
    // map off.
    ptrack_t m{};
    if (PtkParseBlob(t.phys.data(), u32(t.phys.size()), &m, nullptr) != 0) continue;
    MapPlacement place;
    if (!MapPlace(t, &place, error)) return false;
    const u32 id = MapId(t.params);
    for (u32 three = 0; three < 2; ++three) {
      texfile::Image img;
      if (!MapImage(t, place, three ? kTrackMapSide3 : kTrackMapSide, &img, error)) return false;
      if (!Library(three ? "TMAP3" : "TMAP", img, &e[id + 2 * three].Data, error)) return false;
      e[id + 2 * three + 1].Data = PlacementEntry(place);
    }
  }
  // Ids no track uses hold nothing.
  return resfile::Build(e, resfile::Options{}, *out, error);
}

bool WriteMapSeeds(const std::string& dir, const std::vector<Track>& tracks, std::string* error) {
  std::vector<u8> marker;
  if (!Library("MARKER", MarkerImage(), &marker, error)) return false;
  for (size_t i = 0; i <= tracks.size() && !tracks.empty(); ++i) {
    const Track& t = tracks[i % tracks.size()];
    MapPlacement place;
    if (!MapPlace(t, &place, error)) return false;
    if (i == tracks.size()) place.Scale = 0;  // unusable: the map stays off
    texfile::Image img;
    std::vector<u8> map;
    // Small pictures keep the seeds small.
    if (!MapImage(t, place, 32, &img, error) || !Library("TMAP", img, &map, error)) return false;
    std::vector<u8> seed = PlacementEntry(place);
    for (u32 b = 0; b < 4; ++b) seed.push_back(u8(marker.size() >> (8 * b)));
    seed.insert(seed.end(), marker.begin(), marker.end());
    seed.insert(seed.end(), map.begin(), map.end());
    if (!resfile::WriteFile(dir + "/seed_" + std::to_string(i), seed)) {
      if (error) *error = "cannot write the seeds under " + dir;
      return false;
    }
  }
  return true;
}

}  // namespace trackgen
