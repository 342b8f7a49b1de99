// Track generator internals: the centreline, the cross-section and the
// paths the lines follow, all in stations s (feet along the centre of the
// racing surface) and lateral offsets u (feet, positive right of travel).
#pragma once
#include <cmath>
#include <functional>
#include <vector>

#include "trackgen/trackgen.h"

namespace trackgen {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kG = 32.17;
inline constexpr double kMph = 1.4666667;  // ft/s per mph
inline constexpr double kBankRamp = 1000.0;  // ft of straight over which a turn's banking rises or falls

struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double Len(V3 a) { return std::sqrt(Dot(a, a)); }
inline V3 Unit(V3 a) { return a * (1.0 / Len(a)); }

// Smooth 0 -> 1 over [a, b] (quintic, flat ends).
inline double Blend(double s, double a, double b) {
  if (s <= a) return 0.0;
  if (s >= b) return 1.0;
  const double t = (s - a) / (b - a);
  return t * t * t * (t * (t * 6 - 15) + 10);
}

// The track's geometry, everything a function of station and offset.
class Geometry {
 public:
  explicit Geometry(const Params& p);

  const Params& p;
  double L = 0;     // centreline length
  int slices = 0;
  double ds = 0;    // slice length
  double si = -1;   // side of the infield: -1 left (counter-clockwise), +1 right
  double halfW = 0;

  // Pit road, in stations (may run past L; wrap with Wrap).
  double zoneStart = 0, zoneEnd = 0, bypassStart = 0, mergeStart = 0, exitX = 0;
  double entryStart = 0, exitEnd = 0;
  // Overpass (figure-eight): the stations where each road crosses.
  double crossLow = -1, crossHigh = -1, deckHalf = 380, rampLen = 500, deckHeight = 28;

  double Wrap(double s) const {
    s = std::fmod(s, L);
    return s < 0 ? s + L : s;
  }
  // Centreline in plan at s: position, heading, curvature (left positive).
  void Centre(double s, double* x, double* y, double* psi, double* kappa) const;
  double Kappa(double s) const;
  double CentreZ(double s) const;
  double Bank(double s) const;  // radians, raising the outside of the infield turns
  // u of an inside distance w (toward the infield).
  double U(double w) const { return si * w; }
  double GroundZ(double s, double u) const;
  V3 Point(double s, double u) const;  // on the ground
  V3 Tangent(double s) const;          // horizontal unit tangent
  V3 Right(double s) const;            // horizontal unit normal, right of travel
  V3 GroundNormal(double s, double u) const;

  // Turn intervals (|kappa| > 1/3000) in stations [start, end) with their side.
  struct Turn {
    double a, b;
    int side;  // +1 left, -1 right
  };
  std::vector<Turn> turns;
  // 0 on straights, 1 in the middle of a turn, blended across entries and exits;
  // side of the turn in force.
  double TurnBlend(double s, int* side) const;
  int Section(double s) const;  // list-6 value

  // Pit-road surface starts 60 ft before the bypass lanes, so the entry
  // lines reach it before they end.
  bool InPitRoad(double s) const { return Between(s, bypassStart - 60, exitX); }
  // The pit-entry and pit-exit roads as well: their lines run over the
  // infield side of the track from the entry's start to the exit's end.
  bool InPitAccess(double s) const { return Between(s, entryStart, exitEnd); }
  bool InStallZone(double s) const { return Between(s, zoneStart, zoneEnd); }
  bool OnDeck(double s) const { return crossHigh >= 0 && std::fabs(Delta(s, crossHigh)) <= deckHalf; }
  bool NearCrossing(double s) const {
    return crossHigh >= 0 && (std::fabs(Delta(s, crossHigh)) <= 900 || std::fabs(Delta(s, crossLow)) <= 900);
  }
  // Signed station difference s - ref folded into (-L/2, L/2].
  double Delta(double s, double ref) const {
    double d = std::fmod(s - ref, L);
    if (d > L / 2) d -= L;
    if (d <= -L / 2) d += L;
    return d;
  }
  bool Between(double s, double a, double b) const {
    const double d = Wrap(s - a);
    return d <= b - a;
  }

  // Lateral edges used by the in-out tables (u).
  double InsideCurb() const { return U(halfW); }
  double InsideApron() const { return U(halfW + 25); }
  double InsideWall(double s, double uLine) const;
  double OutsideCurb() const { return U(-halfW); }
  double OutsideApron() const { return U(-(halfW + 2)); }
  double OutsideWall() const { return U(-(halfW + 4)); }
  // Lanes of the pit road and the stall boxes.
  double LaneA() const { return U(halfW + 49.75); }
  double LaneB() const { return U(halfW + 37.25); }
  double StallU() const { return U(halfW + 65); }
  double StallStation(int stall) const { return zoneStart + p.stallPitch * (43 - stall) + p.stallPitch * 0.5; }

 private:
  struct Piece {
    double s0, len, kappa, x0, y0, psi0;
  };
  std::vector<Piece> pieces_;
};

// A line to be written: stations of its segment boundaries and its offset.
struct PathDef {
  int type = 0, index = 0;
  bool closed = false;
  std::vector<double> bounds;  // stations, increasing (may pass L)
  std::function<double(double)> u;
  // Speeds: 0 from curvature, 1 constant, 2 ramp from speedA to speedB.
  int speedKind = 0;
  double speedA = 0, speedB = 0;
  double height = 0;  // feet above the ground (flight lines)
};

}  // namespace trackgen
