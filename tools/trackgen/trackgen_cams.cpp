// Track generator: the television cameras of a track ("cameras.dat" entry),
// placed from the reference line and the outer wall.
#include <algorithm>
#include <cmath>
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

// The tightest framing of a shot (ft): a zoom frames a car this wide.
constexpr double kTightFrame = 20.0;
// Share of a view's half-angle, and of a zoom's reach, that a stretch keeps:
// a car anywhere on the stretch is well inside the picture.
constexpr double kInView = 0.8;
// A fixed framing keeps a car at least this share of its picture's height:
// the picture is at most this many cars tall where the stretch ends.
constexpr double kCarsInPicture = 16.0;
// The stands along the front stretch (see the render model): from 12 to 72
// ft outside the track's edge, up to the press box at 54 ft, within 700 ft
// of the line. A camera there sits on the roof.
constexpr double kStandReach = 760.0, kStandOut = 70.0, kStandUp = 62.0;

// Vertical field of view (radians) of a focal length on 35 mm film.
double FovOfFocal(double focal) { return 2.0 * std::atan(35.0 / (2.0 * focal)); }

struct Placer {
  const Geometry& g;
  Lcg rng;
  double N() const { return double(g.slices); }
  // Station of a reference-line position (segment + fraction).
  double Station(double seg) const { return g.Wrap(seg * g.ds); }
  double Segment(double station) const { return g.Wrap(station) / g.ds; }
  // A point beyond the outer wall at station s: out feet outside it, up
  // feet above the wall's foot; on the roof of the stands where they stand.
  V3 Outside(double s, double out, double up) const {
    if (std::fabs(g.Delta(s, 0.0)) < kStandReach) {
      out = std::max(out, kStandOut);
      up = std::max(up, kStandUp);
    }
    const double uWall = g.OutsideWall();
    const double u = uWall - g.si * out;
    const V3 p = g.Point(s, u);
    return {p.x, p.y, g.GroundZ(s, uWall) + up};
  }
  V3 OnLine(double s) const { return g.Point(s, 0.0); }
  // The stretch round station s (segment values) over which `keep` holds,
  // walked a slice at a time each way, at most half a lap in all.
  template <typename Keep>
  void Stretch(double s, const Keep& keep, double* start, double* end) const {
    const double step = g.ds / 8.0;
    const int most = g.slices * 2;
    int back = 0, ahead = 0;
    while (back < most && keep(g.Wrap(s - (back + 1) * step))) ++back;
    while (ahead < most && keep(g.Wrap(s + (ahead + 1) * step))) ++ahead;
    *start = Segment(s - back * step);
    *end = Segment(s + ahead * step);
  }
  // A fixed framing shows the line where it stays inside the view.
  void FixedStretch(const TrackCameraT& c, double s, double* start, double* end) const {
    const V3 eye{c.pos.vx, c.pos.vy, c.pos.vz};
    const V3 look = Unit(V3{c.lookAt.vx, c.lookAt.vy, c.lookAt.vz} - eye);
    const double half = FovOfFocal(c.focal) / 2.0, cosMax = std::cos(kInView * half);
    // Never short of the look-at point itself.
    const double lookAt = Len(V3{c.lookAt.vx, c.lookAt.vy, c.lookAt.vz} - eye);
    const double reach = std::max(kCarsInPicture * kTightFrame / (2.0 * std::tan(half)), 1.3 * lookAt);
    Stretch(s, [&](double at) {
      const V3 to = OnLine(at) - eye;
      return Len(to) <= reach && Dot(Unit(to), look) >= cosMax;
    }, start, end);
  }
  // A zoom follows the line as far as its narrowest view still frames a car
  // kTightFrame wide: the shot never needs a narrower view than it has.
  void ZoomStretch(const TrackCameraT& c, double s, double* start, double* end) const {
    const V3 eye{c.pos.vx, c.pos.vy, c.pos.vz};
    const double reach = kInView * (kTightFrame / 2.0) / std::tan(FovOfFocal(c.focalMax) / 2.0);
    Stretch(s, [&](double at) { return Len(OnLine(at) - eye) <= reach; }, start, end);
  }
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
  double a = 0, b = 0;
  // Fixed cameras: sets 0 and 1 each six round the lap, each over the
  // stretch its framing shows.
  for (int set = 0; set < 2; ++set) {
    const double shift = set == 0 ? 0.25 : 0.75;
    for (int k = 0; k < 6; ++k) {
      TrackCameraT c = Camera(set * 10 + k, set, k % 2 == 0 ? 4 : 5, 0, 0);
      const double s = pl.Station(Middle((k + shift) * n / 6, ((k + 1) % 6 + shift) * n / 6, n));
      // Down the track from its look-at point: the cars come at it.
      c.pos = F3(pl.Outside(s + pl.rng.Range(100, 180), pl.rng.Range(40, 80), pl.rng.Range(20, 40)));
      c.lookAt = F3(pl.OnLine(s));
      c.focal = float(pl.rng.Range(35, 85));
      pl.FixedStretch(c, s, &a, &b);
      c.start = float(a), c.end = float(b);
      cams.push_back(c);
    }
  }
  // Following zooms: one in each third of the lap, alternating sets, each
  // over the stretch its longest lens reaches.
  const double third[4] = {0.1 * n, 0.45 * n, 0.8 * n, 0.1 * n};
  for (int k = 0; k < 3; ++k) {
    TrackCameraT c = Camera(20 + k, k == 1 ? CAMSET_B : CAMSET_A, 6, 0, 0);
    const double s = pl.Station(Middle(third[k], third[k + 1], n));
    c.pos = F3(pl.Outside(s, pl.rng.Range(60, 80), pl.rng.Range(30, 40)));
    c.lookAt = F3(pl.OnLine(s));
    c.focalMin = 35.0f;
    c.focalMax = float(pl.rng.Range(800, 1000));
    pl.ZoomStretch(c, s, &a, &b);
    c.start = float(a), c.end = float(b);
    cams.push_back(c);
  }
  // The pace-car set: a zoom in each half.
  const double half[3] = {0.05 * n, 0.55 * n, 0.05 * n};
  for (int k = 0; k < 2; ++k) {
    TrackCameraT c = Camera(30 + k, CAMSET_PACE, 6, 0, 0);
    const double s = pl.Station(Middle(half[k], half[k + 1], n));
    c.pos = F3(pl.Outside(s, 50, 30));
    c.lookAt = F3(pl.OnLine(s));
    c.focalMin = 35.0f;
    c.focalMax = 900.0f;
    pl.ZoomStretch(c, s, &a, &b);
    c.start = float(a), c.end = float(b);
    cams.push_back(c);
  }
  // A helicopter entry per set, over nearly the whole lap.
  for (int set = 0; set < 3; ++set) {
    TrackCameraT c = Camera(40 + set, set, 13, 0.02 * n, 0.98 * n);
    c.pos = F3(pl.Outside(0, 150, 100));
    c.lookAt = F3(pl.OnLine(0));
    cams.push_back(c);
  }
  // The finish-line camera, in every set, over what it shows of the line.
  TrackCameraT f = Camera(CAM_FINISH_ID, CAMSET_ALL, 4, 0, 0);
  f.pos = F3(pl.Outside(0, 60, 30));
  f.lookAt = F3(pl.OnLine(0));
  f.focal = 50.0f;
  pl.FixedStretch(f, 0.0, &a, &b);
  f.start = float(a), f.end = float(b);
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
