// The pre-race intro's camera path: from high above the last turn, round
// the outside of the track and down onto the start line, looking ahead
// along the reference line.
#include <cmath>

#include "game/world/ptrack.h"
#include "trackgen/trackgen.h"

namespace trackgen {

namespace {
constexpr float kCm = 30.48f;       // feet to centimetres
constexpr u32 kKeys = 7;             // one every 1.5 s
constexpr float kStartFrac = 0.72f;  // of the lap, where the flight starts
constexpr float kAheadFrac = 0.05f;  // of the lap, where the camera looks
constexpr float kHighFt = 90.0f, kLowFt = 18.0f, kOutFt = 70.0f, kLookUpFt = 3.0f;
}  // namespace

bool IntroCamera(const Params& p, animfile::ScriptCamera* out, std::string* error) {
  ptrack_t model;
  std::vector<u8> speeds;
  Track info;
  if (!BuildModel(p, &model, &speeds, &info, error)) return false;
  if (model.numLines[0] == 0) {
    if (error) *error = "the track has no reference line";
    return false;
  }
  const PtkLine_t& line = model.lines[model.firstLine[0]];
  std::vector<Vec3_t> pts;
  for (u32 s = 0; s < line.numSegs; ++s) pts.push_back(model.cvs[line.firstCV + 2 * s]);
  if (pts.size() < 4) {
    if (error) *error = "the reference line is too short for an intro";
    return false;
  }
  Vec3_t mid{0, 0, 0};
  for (const Vec3_t& v : pts) mid.vx += v.vx, mid.vy += v.vy, mid.vz += v.vz;
  mid.vx /= float(pts.size()), mid.vy /= float(pts.size()), mid.vz /= float(pts.size());
  // A point at a fraction of the lap, by segment starts.
  auto at = [&](float f) {
    f -= std::floor(f);
    const float x = f * float(pts.size());
    const u32 i = u32(x) % u32(pts.size()), j = (i + 1) % u32(pts.size());
    const float t = x - std::floor(x);
    return Vec3_t{pts[i].vx + (pts[j].vx - pts[i].vx) * t, pts[i].vy + (pts[j].vy - pts[i].vy) * t,
                  pts[i].vz + (pts[j].vz - pts[i].vz) * t};
  };
  // World (X, Y, Z up) in feet to the curve's Y-up centimetres: (X, Z, -Y).
  auto key = [](float time, const Vec3_t& w) {
    animfile::ScriptKey k;
    k.Time = time;
    k.Value[0] = w.vx * kCm;
    k.Value[1] = w.vz * kCm;
    k.Value[2] = -w.vy * kCm;
    return k;
  };
  out->Position.clear();
  out->Target.clear();
  for (u32 k = 0; k < kKeys; ++k) {
    const float u = float(k) / float(kKeys - 1);
    const float time = u * kIntroSeconds;
    const Vec3_t on = at(kStartFrac + (1.0f - kStartFrac) * u);
    float ox = on.vx - mid.vx, oy = on.vy - mid.vy;
    const float len = std::sqrt(ox * ox + oy * oy);
    if (len > 0.0f) ox /= len, oy /= len;
    const float outFt = kOutFt * (1.0f - 0.6f * u);
    const Vec3_t cam{on.vx + ox * outFt, on.vy + oy * outFt, on.vz + kHighFt + (kLowFt - kHighFt) * u};
    Vec3_t look = at(kStartFrac + (1.0f - kStartFrac) * u + kAheadFrac);
    look.vz += kLookUpFt;
    out->Position.push_back(key(time, cam));
    out->Target.push_back(key(time, look));
  }
  return true;
}

}  // namespace trackgen
