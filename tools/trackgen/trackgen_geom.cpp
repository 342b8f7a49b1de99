// Track generator geometry: the centreline as straights and arcs, elevation,
// banking, the cross-section and the turn sections.
#include <algorithm>

#include "trackgen/trackgen_local.h"

namespace trackgen {

Geometry::Geometry(const Params& prm) : p(prm) {
  si = p.clockwise ? 1.0 : -1.0;
  halfW = p.width / 2;
  const double ftLen = p.lengthMiles * 5280.0;
  // Curvature toward the infield is -si / R (left positive).
  std::vector<std::pair<double, double>> el;  // (length, kappa)
  if (p.shape == Shape::Oval) {
    // Half the lap in the two turns unless the turn radius is given.
    const double R = p.turnRadius > 0 ? p.turnRadius : ftLen / (4 * kPi), Ls = (ftLen - 2 * kPi * R) / 2;
    const double k = -si / R;
    el = {{Ls / 2, 0}, {kPi * R, k}, {Ls, 0}, {kPi * R, k}, {Ls / 2, 0}};
  } else {
    // Loops of radius R whose centres lie 2R from the crossing: straights
    // of 2 sqrt(3) R, loops of 240 degrees; the lap is (4 sqrt(3) + 8 pi / 3) R.
    const double R = ftLen / (4 * std::sqrt(3.0) + 8 * kPi / 3);
    const double l = std::sqrt(3.0) * R, A = 4 * kPi / 3 * R;
    el = {{1.5 * l, 0}, {A, si / R}, {2 * l, 0}, {A, -si / R}, {0.5 * l, 0}};
    crossLow = 0.5 * l;
    crossHigh = 2.5 * l + A;
  }
  double s = 0, x = 0, y = 0, psi = 0;
  for (auto [len, k] : el) {
    pieces_.push_back({s, len, k, x, y, psi});
    if (k == 0) {
      x += len * std::cos(psi);
      y += len * std::sin(psi);
    } else {
      const double r = 1 / k;
      x += r * (std::sin(psi + k * len) - std::sin(psi));
      y += -r * (std::cos(psi + k * len) - std::cos(psi));
      psi += k * len;
    }
    s += len;
  }
  L = s;
  slices = std::min(250, int(std::ceil(L / 40.0)));
  ds = L / slices;

  // Turns and their sides.
  for (const Piece& pc : pieces_)
    if (std::fabs(pc.kappa) > 1.0 / 3000) turns.push_back({pc.s0, pc.s0 + pc.len, pc.kappa > 0 ? 1 : -1});

  // Pit road: the stall zone centred on the front stretch of an oval, or in
  // the middle of the infield loop of the figure-eight.
  const double zoneLen = 44 * p.stallPitch;
  double centre = 0;
  if (p.shape == Shape::FigureEight) centre = pieces_[3].s0 + pieces_[3].len / 2;
  zoneStart = centre - zoneLen / 2;
  zoneEnd = centre + zoneLen / 2;
  bypassStart = zoneStart - 200;
  mergeStart = zoneEnd + 100;
  exitX = zoneEnd + 250;
  const double bMod = Wrap(bypassStart);
  const double entryLen = std::min(1400.0, bMod - 0.52 * L);
  entryStart = bypassStart - entryLen;
  exitEnd = exitX + std::min(900.0, 0.2 * L);
}

void Geometry::Centre(double s, double* x, double* y, double* psi, double* kappa) const {
  s = Wrap(s);
  const Piece* pc = &pieces_.back();
  for (const Piece& q : pieces_)
    if (s < q.s0 + q.len) {
      pc = &q;
      break;
    }
  const double d = s - pc->s0;
  if (pc->kappa == 0) {
    *x = pc->x0 + d * std::cos(pc->psi0);
    *y = pc->y0 + d * std::sin(pc->psi0);
    *psi = pc->psi0;
  } else {
    const double r = 1 / pc->kappa;
    *x = pc->x0 + r * (std::sin(pc->psi0 + pc->kappa * d) - std::sin(pc->psi0));
    *y = pc->y0 - r * (std::cos(pc->psi0 + pc->kappa * d) - std::cos(pc->psi0));
    *psi = pc->psi0 + pc->kappa * d;
  }
  *kappa = pc->kappa;
}

double Geometry::Kappa(double s) const {
  double x, y, psi, k;
  Centre(s, &x, &y, &psi, &k);
  return k;
}

double Geometry::CentreZ(double s) const {
  if (crossHigh < 0) return 0.0;
  const double d = std::fabs(Delta(s, crossHigh));
  return deckHeight * (1.0 - Blend(d, deckHalf, deckHalf + rampLen));
}

// A turn carries its full banking from its first foot to its last: the bank
// rises over the straight before it and falls over the straight after it.
// Ramping over the turn's own entry and exit instead left the start and end
// of every turn at full curvature on a straight's banking, the slowest places
// of the lap on a banked oval.
double Geometry::Bank(double s) const {
  int side = 0;
  double b = 0;
  for (const Turn& t : turns) {
    const double T = t.b - t.a;
    const double d = Delta(s, t.a);
    const double v = std::min(Blend(d, -kBankRamp, 0), 1.0 - Blend(d, T, T + kBankRamp));
    if (v > b) {
      b = v;
      side = t.side;
    }
  }
  const double toInfield = (side == (si < 0 ? 1 : -1)) ? 1.0 : 0.0;
  const double deg = p.bankStraightDeg + (p.bankTurnDeg - p.bankStraightDeg) * b * toInfield;
  return deg * kPi / 180.0;
}

double Geometry::TurnBlend(double s, int* side) const {
  double best = 0;
  *side = 0;
  for (const Turn& t : turns) {
    const double T = t.b - t.a;
    const double d = Delta(s, t.a);  // relative to turn start
    // Entry [start - 150, start + 0.3T], exit [end - 0.3T, end + 150].
    const double up = Blend(d, -150, 0.3 * T);
    const double down = 1.0 - Blend(d, 0.7 * T, T + 150);
    const double v = std::min(up, down);
    if (v > best) {
      best = v;
      *side = t.side;
    }
  }
  return best;
}

int Geometry::Section(double s) const {
  for (const Turn& t : turns) {
    const double T = t.b - t.a;
    const double d = Delta(s, t.a);
    const bool left = t.side > 0;
    if (d >= -150 && d < 0.3 * T) return left ? 3 : 5;
    if (d >= 0.3 * T && d < 0.7 * T) return left ? 1 : 2;
    if (d >= 0.7 * T && d < T + 150) return left ? 4 : 6;
  }
  return 0;
}

double Geometry::GroundZ(double s, double u) const {
  const double w = u * si;  // toward the infield
  double z = CentreZ(s);
  if (w < halfW) z += (halfW - w) * std::tan(Bank(s));
  return z;
}

V3 Geometry::Tangent(double s) const {
  double x, y, psi, k;
  Centre(s, &x, &y, &psi, &k);
  return {std::cos(psi), std::sin(psi), 0};
}
V3 Geometry::Right(double s) const {
  const V3 t = Tangent(s);
  return {t.y, -t.x, 0};
}
V3 Geometry::Point(double s, double u) const {
  double x, y, psi, k;
  Centre(s, &x, &y, &psi, &k);
  return {x + u * std::sin(psi), y - u * std::cos(psi), GroundZ(s, u)};
}
V3 Geometry::GroundNormal(double s, double u) const {
  const double h = 0.5;
  const V3 a = Point(s + h, u) - Point(s - h, u);
  const V3 b = Point(s, u + h) - Point(s, u - h);
  V3 n = Unit(Cross(b, a));
  if (n.z < 0) n = n * -1.0;
  return n;
}

double Geometry::InsideWall(double s, double uLine) const {
  const bool beyondPitWall = uLine * si > halfW + 28;
  if (p.pitWall && !beyondPitWall && InStallZone(s)) return U(halfW + 26);
  return U(halfW + 79);
}

}  // namespace trackgen
