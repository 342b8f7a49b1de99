// Track generator: the television cameras of a track ("cameras.dat" entry),
// placed from the reference line and the outer wall.
#include <cstdio>

#include "game/camera/cameraman.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_local.h"

namespace trackgen {

namespace {
// A small deterministic stream of the camera seed.
struct Lcg {
  u32 s;
  double Next() {
    s = s * 1664525u + 1013904223u;
    return double(s >> 8) / double(1u << 24);
  }
  double Range(double a, double b) { return a + (b - a) * Next(); }
};

Vec3_t F3(V3 v) { return Vec3_t{float(v.x), float(v.y), float(v.z)}; }

struct Placer {
  const Geometry& g;
  Lcg rng;
  double N() const { return double(g.slices); }
  // Station of a reference-line position (segment + fraction).
  double Station(double seg) const { return g.Wrap(seg * g.ds); }
  // A point beyond the outer wall at station s: out feet outside it, up
  // feet above the wall's foot.
  V3 Outside(double s, double out, double up) const {
    const double uWall = g.OutsideWall();
    const double u = uWall - g.si * out;
    const V3 p = g.Point(s, u);
    return {p.x, p.y, g.GroundZ(s, uWall) + up};
  }
  V3 OnLine(double s) const { return g.Point(s, 0.0); }
};

TrackCameraT Camera(s32 id, s32 set, s32 type, double start, double end) {
  TrackCameraT c{};
  c.id = id;
  c.set = set;
  c.type = type;
  c.up = Vec3_t{0.0f, 0.0f, 1.0f};
  c.start = float(start);
  c.end = float(end);
  return c;
}

// The middle of a stretch, across the line when it wraps.
double Middle(double a, double b, double n) {
  if (a <= b) return (a + b) / 2;
  double m = (a + b + n) / 2;
  return m >= n ? m - n : m;
}
}  // namespace

std::vector<TrackCameraT> PlaceCameras(const Params& p) {
  const Geometry g(p);
  Placer pl{g, Lcg{p.cameraSeed ? p.cameraSeed : p.trackId * 7919u + 17u}};
  const double n = pl.N();
  std::vector<TrackCameraT> cams;
  // Fixed cameras: sets 0 and 1 each tile the lap in six stretches, the
  // last one across the start/finish line.
  for (int set = 0; set < 2; ++set) {
    const double shift = set == 0 ? 0.25 : 0.75;
    for (int k = 0; k < 6; ++k) {
      const double a = (k + shift) * n / 6, b = ((k + 1) % 6 + shift) * n / 6;
      TrackCameraT c = Camera(set * 10 + k, set, k % 2 == 0 ? 4 : 5, a, b);
      const double s = pl.Station(Middle(a, b, n));
      c.pos = F3(pl.Outside(s, pl.rng.Range(40, 80), pl.rng.Range(20, 40)));
      c.lookAt = F3(pl.OnLine(s));
      c.focal = float(pl.rng.Range(35, 85));
      cams.push_back(c);
    }
  }
  // Following zooms: thirds of the lap, alternating sets.
  const double third[4] = {0.1 * n, 0.45 * n, 0.8 * n, 0.1 * n};
  for (int k = 0; k < 3; ++k) {
    TrackCameraT c = Camera(20 + k, k == 1 ? CAMSET_B : CAMSET_A, 6, third[k], third[k + 1]);
    const double s = pl.Station(Middle(third[k], third[k + 1], n));
    c.pos = F3(pl.Outside(s, pl.rng.Range(60, 80), pl.rng.Range(30, 40)));
    c.lookAt = F3(pl.OnLine(s));
    c.focalMin = 35.0f;
    c.focalMax = float(pl.rng.Range(200, 300));
    cams.push_back(c);
  }
  // The pace-car set: two zooms over the two halves.
  const double half[3] = {0.05 * n, 0.55 * n, 0.05 * n};
  for (int k = 0; k < 2; ++k) {
    TrackCameraT c = Camera(30 + k, CAMSET_PACE, 6, half[k], half[k + 1]);
    const double s = pl.Station(Middle(half[k], half[k + 1], n));
    c.pos = F3(pl.Outside(s, 50, 30));
    c.lookAt = F3(pl.OnLine(s));
    c.focalMin = 35.0f;
    c.focalMax = 250.0f;
    cams.push_back(c);
  }
  // A helicopter entry per set, over nearly the whole lap.
  for (int set = 0; set < 3; ++set) {
    TrackCameraT c = Camera(40 + set, set, 13, 0.02 * n, 0.98 * n);
    c.pos = F3(pl.Outside(0, 150, 100));
    c.lookAt = F3(pl.OnLine(0));
    cams.push_back(c);
  }
  // The finish-line camera, in every set.
  TrackCameraT f = Camera(CAM_FINISH_ID, CAMSET_ALL, 4, n - n / 12, n / 12);
  f.pos = F3(pl.Outside(0, 60, 30));
  f.lookAt = F3(pl.OnLine(0));
  f.focal = 50.0f;
  cams.push_back(f);
  return cams;
}

std::vector<u8> CameraEntry(const std::vector<TrackCameraT>& cams) {
  std::vector<u8> out(4 + TRACK_CAMERA_FILE_SIZE * cams.size());
  TrackCameraWriteEntry(cams.data(), u32(cams.size()), out.data());
  return out;
}

std::string DescribeCameras(const std::vector<u8>& entry, u32 segments) {
  TrackCameraT* cams = nullptr;
  u32 count = 0;
  std::string why;
  if (!TrackCameraParseEntry(entry.data(), u32(entry.size()), segments, &cams, &count, &why))
    return "refused: " + why + "\n";
  std::string s = std::to_string(count) + " cameras\n";
  for (u32 i = 0; i < count; ++i) {
    const TrackCameraT& c = cams[i];
    char line[256];
    std::snprintf(line, sizeof line,
                  "id %d set %d type %d focal %.1f zoom %.1f..%.1f pos (%.1f, %.1f, %.1f) look (%.1f, %.1f, %.1f) "
                  "stretch %.3f..%.3f\n",
                  c.id, c.set, c.type, double(c.focal), double(c.focalMin), double(c.focalMax), double(c.pos.vx),
                  double(c.pos.vy), double(c.pos.vz), double(c.lookAt.vx), double(c.lookAt.vy), double(c.lookAt.vz),
                  double(c.start), double(c.end));
    s += line;
  }
  delete[] cams;
  return s;
}

}  // namespace trackgen
