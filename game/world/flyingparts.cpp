// Flying parts: panels torn off a car fly free as rigid bodies of their own,
// bounce off the ground and walls, can hit other cars, and are cleared when
// old and out of sight or off the track. One pool of 12 for the race.
#include <cmath>
#include <cstring>

#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/input.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/flyingparts_local.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

// Live parts fill slots 0 to FP_uNumFlyingParts - 1, oldest first. A removal moves the later ones
// down a slot, so a pointer or slot number held across a removal may then mean another part.
FlyingPart_t FP_asFlyingParts[FP_MAX_FLYING_PARTS];
u8 FP_uNumFlyingParts = 0;

namespace {
// The sizes set both the body's physics constants and its collision box. The render ids and angles
// are only handed out by FPGetPartTypeDraw.
struct FlyingPartType_t {
  f32 attach[3];  // model frame: y up, z backwards
  u16 renderIds[2];
  f32 com[3];
  f32 width, length, height;
  f32 renderAngles[3];
};
// The row number is the part type, and FlatAxis, ZoneOfPart, the zone map and the event handlers
// all use these numbers, so rows cannot be reordered on their own.
constexpr FlyingPartType_t FP_asFlyingPartTypes[CAR_FLYING_PARTS] = {
    {{0.0f, -1.09117f, -8.36233f}, {15, 1}, {0, 1, 0}, 3.27f, 0.86f, 1.76f, {0, 0, 0}},
    {{-2.42308f, -1.54283f, -6.02942f}, {16, 1}, {-1, 0, 0}, 1.68f, 5.05f, 2.77f, {0, 0, 0}},
    {{2.3255f, -1.59717f, -6.02942f}, {17, 1}, {1, 0, 0}, 1.49f, 5.05f, 2.72f, {0, 0, 0}},
    {{0.0f, -2.47975f, -5.94383f}, {20, 1}, {0, 0, -22}, 5.26f, 4.48f, 1.19f, {0, 0, 0}},
    {{-0.49f, 0.2f, 0.24f}, {34, 1}, {0, 0, 1}, 3.35f, 2.18f, 0.66f, {-40, 0, 0}},
    {{0.37f, 0.95f, 0.72f}, {34, 4}, {0, 0, 1}, 1.65f, 2.61f, 0.65f, {45, 0, 0}},
    {{-0.07f, 0.28f, -2.41f}, {34, 7}, {0, 0, -22}, 5.03f, 4.33f, 0.65f, {0, 0, 75}},
    {{-1.8f, 0.7f, 0.8f}, {34, 10}, {0, 0, 1}, 4.32f, 1.16f, 0.65f, {-15, -10, -10}},
    {{0.0f, 0.55f, 1.77f}, {34, 13}, {0, 1, 0}, 4.95625f, 2.80667f, 0.991833f, {0, 0, 0}},
    {{0.0f, 0.06f, -2.11f}, {34, 16}, {0, 0, -22}, 5.17217f, 4.28108f, 0.7995f, {0, 0, 80}},
    {{0.0f, 0.2f, 1.46f}, {34, 19}, {0, 1, 0}, 5.17f, 0.8f, 4.28f, {0, 0, 0}},
    {{1.33f, 0.7f, 0.3f}, {34, 22}, {0, 0, 1}, 3.48f, 1.37f, 1.07f, {10, 30, 0}},
    {{0.17f, 0.22f, 0.95f}, {34, 25}, {0, 0, 1}, 1.94f, 1.66f, 0.64f, {-90, 0, 0}},
    {{0.5f, -0.65f, 0.35f}, {34, 31}, {0, 0, 1}, 1.35f, 1.79f, 0.51f, {45, 0, 0}},
    {{0.0f, 0.0f, -2.0f}, {34, 34}, {0, 0, -22}, 5.18592f, 4.04508f, 1.04008f, {0, 0, 255}},
    {{2.5f, 0.0f, 0.5f}, {34, 37}, {0, 0, 1}, 4.99f, 1.61f, 1.43f, {20, 0, 0}},
    {{0.0f, 0.0f, 0.0f}, {34, 40}, {0, 1, 0}, 4.74383f, 2.63742f, 0.927667f, {0, 0, 0}},
    {{0.0f, 0.15f, -2.3f}, {34, 49}, {0, 0, -22}, 5.42f, 4.84f, 0.7f, {0, 0, 260}},
    {{-2.2f, -0.1f, -0.5f}, {34, 46}, {0, 0, -22}, 4.75f, 1.68f, 1.14f, {0, 0, 260}},
    {{2.58f, 0.6f, 0.84f}, {34, 52}, {0, 0, 1}, 5.78f, 1.55f, 1.44f, {20, 10, 0}},
    {{0.0f, 0.0f, 0.0f}, {34, 55}, {0, 1, 0}, 5.04742f, 2.97867f, 1.30008f, {0, 0, 0}},
};

constexpr s32 kNone = 22;
// Row is the car model, column the damage zone, value the part type or 22 for none. Model 0 losing
// zone 9 sheds part 6. Types 0 to 3 do not occur here.
constexpr s32 iModelAndZoneToPartMap[CAR_NUM_MODELS][11] = {
    {5, 5, 7, 8, 7, 7, 22, 4, 4, 6, 22},
    {22, 22, 11, 10, 11, 12, 22, 22, 22, 9, 22},
    {13, 22, 15, 16, 15, 15, 22, 22, 22, 14, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {5, 5, 8, 22, 7, 7, 22, 4, 4, 6, 22},
    {22, 22, 11, 10, 11, 12, 22, 22, 22, 9, 22},
    {13, 22, 15, 16, 15, 15, 22, 22, 22, 14, 22},
    {5, 5, 7, 8, 7, 7, 22, 4, 4, 6, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
    {22, 22, 22, 22, 22, 22, 22, 22, 22, 22, 22},
};

constexpr f32 kPartMass = 1.92f;
// Ticks after launch during which a part cannot be put to rest.
constexpr u8 kNoContactTicks = 15;
constexpr f32 kParked = 1e9f;

constexpr f32 FP_CAR_DAMAGE_LMMAGSQR_THRESH_RUMBLEMIN = 1000.0f;
// The three thresholds are compared with squared momentum. 27000 is about 164 squared, which a
// part of mass 1.92 reaches at a speed of about 86.
constexpr f32 FP_CAR_DAMAGE_LMMAGSQR_THRESH_LOWSPEED = 27000.0f;
constexpr f32 FP_CAR_DAMAGE_LMMAGSQR_THRESH_HIGHSPEED = 120000.0f;
constexpr u8 FP_CAR_DAMAGE_PER_PART_MAX_LOWSPEED = 25;
constexpr u8 FP_CAR_DAMAGE_PER_PART_MAX_HIGHSPEED = 40;
constexpr f32 FP_CAR_DAMAGE_IMPULSE_MIN = 25.0f;
constexpr f32 FP_CAR_DAMAGE_IMPULSE_MAX = 30.0f;
constexpr f32 FP_CAR_DAMAGE_FACTOR_HIGHSPEED = 2.5f;
constexpr s32 FP_CAR_DAMAGE_BLOWN_TIRE_CHANCE = 10;

f32 Dot3(const Vec4_t& a, const Vec4_t& b) { return a.vx * b.vx + a.vy * b.vy + a.vz * b.vz; }
f32 Dot3(const f32* n, const Vec4_t& b) { return n[0] * b.vx + n[1] * b.vy + n[2] * b.vz; }
// Turns a direction only; the position in elements 3, 7 and 11 is left out, and the caller adds it
// if needed.
Vec4_t Rot(const Mat_t& m, f32 x, f32 y, f32 z) {
  const f32* r = m.m;
  return {r[0] * x + r[1] * y + r[2] * z, r[4] * x + r[5] * y + r[6] * z, r[8] * x + r[9] * y + r[10] * z, 0.0f};
}
void Scale3(Vec4_t* v, f32 s) {
  v->vx *= s;
  v->vy *= s;
  v->vz *= s;
}
bool AllBelow(const Vec4_t& v, f32 limit) {
  return std::fabs(v.vx) < limit && std::fabs(v.vy) < limit && std::fabs(v.vz) < limit;
}
f32 Clamp(f32 v, f32 lo, f32 hi) { return v < lo ? lo : v > hi ? hi : v; }

Car_t* CarOf(const FlyingPart_t& p) { return cars && p.uCarIndex < CAR_MAX ? &cars[p.uCarIndex] : nullptr; }

// Moves the boxes of all unused slots far away, so that a dead part leaves no box behind on the
// track. Needed whenever the count drops.
void ParkBoxes() {
  for (s32 s = FP_uNumFlyingParts; s < FP_MAX_FLYING_PARTS; ++s)
    for (Vec4_t& c : FP_asFlyingParts[s].box.aCorners) c = {kParked, kParked, kParked, 0.0f};
}

// Closes the gap by copying each later part down and renumbering it, which keeps the age order
// that a full pool and the lap counters rely on.
void _FPRemoveFlyingPartFromList(s32 slot) {
  if (slot < 0 || slot >= FP_uNumFlyingParts) return;
  --FP_uNumFlyingParts;
  for (s32 s = slot; s < FP_uNumFlyingParts; ++s) {
    FP_asFlyingParts[s] = FP_asFlyingParts[s + 1];
    FP_asFlyingParts[s].uSlot = u8(s);
  }
  ParkBoxes();
}

// A full pool gives up its oldest part. Apart from its slot number the returned part still holds
// what was there before, so the caller has to fill in the rest.
FlyingPart_t* _FPGetNewFlyingPart() {
  if (FP_uNumFlyingParts >= FP_MAX_FLYING_PARTS) _FPRemoveFlyingPartFromList(0);
  FlyingPart_t* p = &FP_asFlyingParts[FP_uNumFlyingParts];
  p->uSlot = FP_uNumFlyingParts;
  ++FP_uNumFlyingParts;
  return p;
}

// The body axis a part lies flat on.
const Vec4_t& FlatAxis(const PhysObj_t& b, u8 type) {
  switch (type) {
    case 1: case 2: case 4: case 5: case 12: case 13: return b.vXAxis;
    case 0: case 7: case 11: case 15: case 18: case 19: return b.vYAxis;
    default: return b.vZAxis;
  }
}

}  // namespace

// One step for one body: the forces gathered this tick become momentum, momentum becomes velocity,
// and velocity moves and turns the matrix, from which angles, axes and centre of mass are renewed.
// Every force must therefore be applied before this call.
void _UpdatePhysicsModel_Generic(FlyingPart_t* part, f32 dt) {
  PhysObj_t& b = part->body;
  b.vMomentum.vx += b.vForce.vx * dt;
  b.vMomentum.vy += b.vForce.vy * dt;
  b.vMomentum.vz += b.vForce.vz * dt;
  b.vAngMomentum.vx += b.vTorque.vx * dt;
  b.vAngMomentum.vy += b.vTorque.vy * dt;
  b.vAngMomentum.vz += b.vTorque.vz * dt;
  // Limits spin and vertical momentum before velocities are derived from them. A vertical momentum
  // of 2 at mass 1.92 is a speed of about 1.04.
  b.vAngMomentum.vx = Clamp(b.vAngMomentum.vx, -0.2f, 0.2f);
  b.vAngMomentum.vy = Clamp(b.vAngMomentum.vy, -0.2f, 0.2f);
  b.vAngMomentum.vz = Clamp(b.vAngMomentum.vz, -0.3f, 0.3f);
  b.vMomentum.vz = Clamp(b.vMomentum.vz, -2.0f, 2.0f);
  ComputeAuxVariables_Generic(&b);
  // Rest needs a contact found this tick, an expired launch delay, almost no motion and a known
  // ground triangle.
  if ((b.uRestRequest & 1u) && part->uNoContactTicks == 0 && AllBelow(b.vAngVelocity, 0.01f) &&
      AllBelow(b.vVelocity, 0.0055f) && part->pGroundTri) {
    // Only a part lying flat comes to rest; one on its edge keeps being damped.
    if (std::fabs(Dot3(part->pGroundTri->plane, FlatAxis(b, part->uPartType))) > 0.95f) {
      // The limit of 0.95 lets the flat axis lean about 18 degrees from the ground's normal. With
      // the velocities at zero, the integration below leaves the part where it is.
      b.vMomentum = b.vAngMomentum = b.vVelocity = b.vAngVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    }
  }
  Mat_t& r = b.mOrientation;
  r.m[3] += b.vVelocity.vx * dt;
  r.m[7] += b.vVelocity.vy * dt;
  r.m[11] += b.vVelocity.vz * dt;
  const f32 wx = b.vAngVelocity.vx * dt, wy = b.vAngVelocity.vy * dt, wz = b.vAngVelocity.vz * dt;
  // Cross-product matrix of the small turn made in this step; multiplied by the orientation it
  // gives the change to add.
  const Mat_t omega = {{0.0f, -wz, wy, 0.0f, wz, 0.0f, -wx, 0.0f, -wy, wx, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
  Mat_t p;
  MatMulMatrices(&p, &omega, &r);
  // Only the 3 by 3 part is added. The product's last column holds the turned position, which
  // would swing the part around the world origin.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) r.m[4 * row + col] += p.m[4 * row + col];
  // Adding a small turn stretches the axes a little each step; without this the part would slowly
  // grow and skew.
  PhyMatOrthoNormalize(&r);
  MatGetRotFromMatrixZYX(&b.oAngles, &r);
  _PhysUpdateAxesVectorsAndPositionCopy(&b);
  PhysUpdateCenterOfMassFromModelPosition(&b);
  b.vForce = b.vTorque = {0.0f, 0.0f, 0.0f, 0.0f};
}

namespace {
void _FPDampenForAero(FlyingPart_t* part) {
  PhysObj_t& b = part->body;
  const f32 v2 = Dot3(b.vVelocity, b.vVelocity);
  // Also keeps the division by speed away from zero. The drag works out as 0.0015 times speed
  // squared against the motion, for example 15 at a speed of 100.
  if (v2 >= 0.01f) {
    const f32 s = -0.0015f * v2 / std::sqrt(v2);
    Vec4_t f = {b.vVelocity.vx * s, b.vVelocity.vy * s, b.vVelocity.vz * s, 0.0f};
    const Vec4_t at = {0.0f, 0.0f, 0.0f, 0.0f};
    ApplyForceLocal_Generic(&b, &at, &f);
    Scale3(&b.vAngMomentum, 0.996f);
  }
  if (part->uNoContactTicks > 0) --part->uNoContactTicks;
}

// Pushes one box corner out of a plane: force along the normal, at most 0.1.
bool Push(PhysObj_t* b, const f32* n, const Vec4_t& corner, const Vec4_t& ref, Vec4_t* contact) {
  // Signed distance of the corner from the plane through ref; negative means behind it. The force
  // is 0.2 times that depth, so with a unit normal the cap of 0.1 is reached at depth 0.5.
  const f32 s = n[0] * (corner.vx - ref.vx) + n[1] * (corner.vy - ref.vy) + n[2] * (corner.vz - ref.vz);
  if (!(s < 0.0f)) return false;
  Vec4_t f = {n[0] * -s * 0.2f, n[1] * -s * 0.2f, n[2] * -s * 0.2f, 0.0f};
  const f32 len = std::sqrt(Dot3(f, f));
  if (len >= 0.1f) Scale3(&f, 0.1f / len);
  const Vec4_t at = {corner.vx, corner.vy, corner.vz, 0.0f};
  ApplyForce_Generic(b, &at, &f);
  *contact = f;
  return true;
}

// Adds wall and ground pushes to each part, damps the ones in contact and reports the contact to
// audio. Parts are removed only after the loop, so the indices hold during it.
void _FPSurfCollisionUpdate() {
  if (!PTrack_pHdr) return;
  const s32 n = FP_uNumFlyingParts;
  for (s32 s = 0; s < n; ++s) {
    FlyingPart_t& p = FP_asFlyingParts[s];
    PhysObj_t& b = p.body;
    PtkPointLoc(&b.vPosition, &p.ground);
    // Both kinds skip the collision work, but only PTK_POLY_OFFTRACK leads to removal at the end.
    const bool onTrack = p.ground.kind != PTK_POLY_OFFTRACK && p.ground.kind != PTK_POLY_NONE;
    p.pGroundTri = nullptr;
    if (!onTrack) continue;
    const PtkSlice_t* slice = PtkLocSlice(&p.ground);
    p.pGroundTri = slice ? PtkSliceTri(slice, p.ground.kind, p.ground.index) : nullptr;
    const PhysConstants_t& k = Physics_Constants[b.uType];
    Vec4_t contact = {0.0f, 0.0f, 0.0f, 0.0f};
    s32 contacts = 0;
    u32 surface = 16;

    PtkGetWall(&b.vPosition, &p.wall);
    const PtkQuad_t* quad = PtkGetWallQuadFromLoc(&p.wall);
    const f32 maxSize = std::fmax(k.fLength, std::fmax(k.fWidth, k.fHeight));
    // Cheap test on the part's position first; the eight corners are tried only within half the
    // largest dimension of the wall.
    if (quad && Dot3(quad->plane, b.vPosition) + quad->plane[3] < 0.5f * maxSize) {
      for (const Vec4_t& c : p.box.aCorners)
        if (Push(&b, quad->plane, c, b.vPosition, &contact)) {
          ++contacts;
          surface = 8;
        }
    }
    if (p.pGroundTri) {
      // The four lowest corners; among equal heights the earlier first.
      s32 order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
      for (s32 i = 1; i < 8; ++i)
        for (s32 j = i; j > 0 && p.box.aCorners[order[j]].vz < p.box.aCorners[order[j - 1]].vz; --j) {
          const s32 t = order[j];
          order[j] = order[j - 1];
          order[j - 1] = t;
        }
      // The triangle's normal through this point, at ground height under the part, gives the plane
      // the corners are tested against.
      const Vec4_t g = {b.vPosition.vx, b.vPosition.vy, PtkGetAlt(&p.ground, &b.vPosition), 0.0f};
      for (s32 i = 0; i < 4; ++i)
        if (Push(&b, p.pGroundTri->plane, p.box.aCorners[order[i]], g, &contact)) {
          ++contacts;
          surface = p.pGroundTri->surface;
        }
    }
    // A part in the air must not be stopped by a rest request left from its last contact.
    if (contacts == 0) {
      b.uRestRequest = 0;
      continue;
    }
    const f32 m = std::sqrt(Dot3(contact, contact));
    Scale3(&b.vAngMomentum, 0.98f);
    // Applied on every tick of contact, so ten ticks leave about 11 percent of the momentum. The
    // slow-part factor below makes it 0.8 * 0.95 = 0.76 a tick, which brings the part down to the
    // rest limits.
    Scale3(&b.vMomentum, 0.8f);
    if (m > 0.0f) NSndDebrisPlay(&p, &b.vPosition, m, p.uPartType, surface, contacts);
    if (AllBelow(b.vAngVelocity, 0.5f)) Scale3(&b.vAngMomentum, 0.95f);
    if (AllBelow(b.vVelocity, 0.5f)) Scale3(&b.vMomentum, 0.95f);
    b.uRestRequest = 1;
  }
  // Off the track: gone at once.
  for (s32 s = FP_uNumFlyingParts - 1; s >= 0; --s)
    if (FP_asFlyingParts[s].ground.kind == PTK_POLY_OFFTRACK) _FPRemoveFlyingPartFromList(s);
}

void _FPDeleteOldParts() {
  // Each part counts its own laps: a second part of the same type must not
  // inherit the first one's age. The car's counter follows its newest part.
  for (s32 s = 0; s < FP_uNumFlyingParts; ++s) {
    FlyingPart_t& p = FP_asFlyingParts[s];
    Car_t* car = CarOf(p);
    // Catches up by one lap per tick: launched on lap 5 with the car now on lap 7, the count goes
    // to 1, then 2, then stops. The cap keeps the signed 8-bit counter from overflowing.
    if (!car || !(p.iLaunchLap + p.cLapsOut < RMOGetLapNum(car->iCarIndex)) || p.cLapsOut >= 127) continue;
    ++p.cLapsOut;
    car->pInfo->aFlyingParts[p.uPartType] = p.cLapsOut;
  }
  // Runs backwards because a removal moves later parts down, and a forward loop would skip the one
  // that takes the slot.
  for (s32 s = FP_uNumFlyingParts - 1; s >= 0; --s) {
    FlyingPart_t& p = FP_asFlyingParts[s];
    Car_t* car = CarOf(p);
    // Old parts go after two laps whatever the camera sees: a part left on
    // the track can still hit a car, so its removal must not follow the view.
    if (!car || p.cLapsOut <= 1) continue;
    // Read before the removal, after which p refers to whatever part moved into this slot.
    const u32 type = p.uPartType;
    _FPRemoveFlyingPartFromList(s);
    // -1 tells the car that no part of this type is left. Otherwise the last match wins, which is
    // the newest, as slots are in age order.
    s8 newest = -1;
    for (s32 o = 0; o < FP_uNumFlyingParts; ++o) {
      const FlyingPart_t& q = FP_asFlyingParts[o];
      if (CarOf(q) == car && q.uPartType == type) newest = q.cLapsOut;
    }
    car->pInfo->aFlyingParts[type] = newest;
  }
}

}  // namespace

// Builds the part from the car's own body: it keeps the orientation, takes a share of the
// momentum, and replaces type, mass, size and box with those of the part.
void _FPStartFlyingPart(Car_t* car, u32 type) {
  if (!car || !car->pPhysObj || type >= u32(CAR_FLYING_PARTS)) return;
  const FlyingPartType_t& t = FP_asFlyingPartTypes[type];
  FlyingPart_t* part = _FPGetNewFlyingPart();
  PhysObj_t& b = part->body;
  const PhysObj_t& cb = *car->pPhysObj;
  b = cb;
  // Turns model axes into body axes: y forward is minus model z, and z up is model y. Type 0, at
  // (0, -1.09, -8.36), ends up 8.36 ahead of the car's origin and 1.09 below it.
  const Vec4_t off = Rot(cb.mOrientation, t.attach[0], -t.attach[2], t.attach[1]);
  b.mOrientation.m[3] = cb.vPosition.vx + off.vx;
  b.mOrientation.m[7] = cb.vPosition.vy + off.vy;
  b.mOrientation.m[11] = cb.vPosition.vz + off.vz;
  _PhysUpdateAxesVectorsAndPositionCopy(&b);
  part->uPartType = u8(type);
  part->uCarIndex = u8(car->iCarIndex);
  part->vLaunchPos = {b.vPosition.vx, b.vPosition.vy, b.vPosition.vz};
  // From here on the body looks up the constants of its part type, which all parts of that type
  // share.
  b.uType = u8(type);
  InitPhysicsObject_Generic(&b, kPartMass, t.length, t.width, t.height);
  SetCenterOfMassOffset_Generic(&b, t.com[0], t.com[1], t.com[2]);
  // The copied spin belongs to the whole car, so it is cut down by the ratio of the masses.
  Scale3(&b.vAngMomentum, kPartMass / Physics_Constants[cb.uType].fMass);
  // The car's velocities and pending forces must not carry over. Momentum is set next, and the
  // velocities are derived from it afterwards.
  b.vVelocity = b.vForce = b.vTorque = b.vAngVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
  part->ground = car->pTrackLoc->ground;
  part->wall = car->pTrackLoc->wall;
  // Each horizontal component loses up to about 5 percent at random, so parts torn off together
  // drift apart. The upward momentum stays below 5e-7, which is practically none.
  const s32 r1 = Rand32(100), r2 = Rand32(100), r3 = Rand32(100);
  b.vMomentum.vx = cb.vVelocity.vx * kPartMass * (1.0f - f32(r1) * 0.0005f);
  b.vMomentum.vy = cb.vVelocity.vy * kPartMass * (1.0f - f32(r2) * 0.0005f);
  b.vMomentum.vz = (f32(r3) * 0.005f + 0.5f) * 5e-7f;
  PhysUpdateCenterOfMassFromModelPosition(&b);
  ComputeAuxVariables_Generic(&b);
  part->iLaunchLap = RMOGetLapNum(car->iCarIndex);
  part->cLapsOut = 0;
  car->pInfo->aFlyingParts[type] = 0;
  // A part's box is centred on it (a car's stands on the ground).
  const f32 w = t.width * 0.5f, l = t.length * 0.5f, h = t.height * 0.5f;
  // Must be filled in before UpdateBoundingBox_Generic places the box in the world.
  Vec4_t* k = Physics_Constants[type].aCorners;
  k[0] = {w, -l, h, 1.0f};
  k[1] = {w, -l, -h, 1.0f};
  k[2] = {-w, -l, h, 1.0f};
  k[3] = {-w, -l, -h, 1.0f};
  k[4] = {w, l, h, 1.0f};
  k[5] = {w, l, -h, 1.0f};
  k[6] = {-w, l, h, 1.0f};
  k[7] = {-w, l, -h, 1.0f};
  UpdateBoundingBox_Generic(&b, &part->box);
  part->render = car->render;
  part->uNoContactTicks = kNoContactTicks;
  part->pGroundTri = nullptr;
}

namespace {
bool ReadPart(_VeltraEvent_t* event, Car_t** car, u32* type) {
  // The payload size is checked before the copy. The part type is not checked here;
  // _FPStartFlyingPart rejects one out of range.
  if (!event || event->payloadBytes < sizeof(RaceEventFlyingPart_T)) return false;
  RaceEventFlyingPart_T e;
  std::memcpy(&e, EQPayload(event), sizeof e);
  *car = EQCarFromSlot(e.car);
  *type = e.partType;
  return *car != nullptr;
}

// Zone whose look a part of type 4..20 takes away.
s32 ZoneOfPart(u32 type) {
  switch (type) {
    case 4: return 7;
    case 5: case 13: case 18: return 0;
    case 6: case 9: case 14: case 17: return 9;
    case 7: case 11: case 15: case 19: return 2;
    case 8: case 10: case 16: case 20: return 3;
    case 12: return 5;
    default: return -1;
  }
}
}  // namespace

void FPInitFlyingParts() {
  FP_uNumFlyingParts = 0;
  for (s32 s = 0; s < FP_MAX_FLYING_PARTS; ++s) FP_asFlyingParts[s].uSlot = u8(s);
  ParkBoxes();
}
void FPDestroyFlyingParts() { FPClearFlyingParts(); }
void FPClearFlyingParts() {
  FP_uNumFlyingParts = 0;
  ParkBoxes();
}
s32 FP_NumFlyingParts() { return FP_uNumFlyingParts; }

Car_t* FPGetCarFromFlyingPart(s32 slot) {
  if (slot < 0 || slot >= FP_uNumFlyingParts) return nullptr;
  return CarOf(FP_asFlyingParts[slot]);
}

// Writes the map value even when there is no part (22) and returns 1 only for types up to 20. A
// zone or model out of range counts as no part, and part may be null.
u8 ValidMapZoneToPartType(s32* part, s32 zone, s32 carModel) {
  s32 v = kNone;
  if (zone >= 0 && zone < 11 && carModel >= 0 && carModel < CAR_NUM_MODELS) v = iModelAndZoneToPartMap[carModel][zone];
  if (part) *part = v;
  return v <= 20;
}

// Only queues the request; the body is created when HandleRaceEventDebrisPart gets the event.
void FPAddFlyingPart(Car_t* car, u16 partType) {
  RaceEventFlyingPart_T e;
  e.car = EQCarToSlot(car);
  e.partType = partType;
  EQEnqueueEvent(sizeof e, EQ_DebrisPart, &e, 0);
}

// Passes the request on as a debris event, plays a sound for the four types that belong to zone 9,
// and during a replay also restores the body damage.
void HandleRaceEventFlyingPart(_VeltraEvent_t* event) {
  Car_t* car;
  u32 type;
  if (!ReadPart(event, &car, &type)) return;
  FPAddFlyingPart(car, u16(type));
  if ((type == 6 || type == 9 || type == 14 || type == 17) && car->pPhysObj)
    NSndFXPlayPositionalOneShot(10, &car->pPhysObj->vPosition);
  if (!RSRaceStageIsReplay() || !car->pBodyDamage) return;
  // A replay brings the body's look back from the event.
  if (type == 0) BDSetCarZoneState(car, 8, 2);
  else if (type == 1) BDSetCarZoneState(car, 7, 2);
  else if (type == 2) BDSetCarZoneState(car, 0, 2);
  // Types 0 to 3 give -1 and stop here; the first three have had their zone set just above.
  const s32 zone = ZoneOfPart(type);
  if (zone < 0 || !CarAnimCarHasHIDPs(car)) return;
  if (CarAnimGetHIDPFromBDZone(car, zone)) BDSetCarZoneHIDPDetached(car, zone);
  BDSetCarZoneState(car, zone, 2);
  BDSetCarZoneDamage(car, zone, 128);
}

void HandleRaceEventDebrisPart(_VeltraEvent_t* event) {
  Car_t* car;
  u32 type;
  if (!ReadPart(event, &car, &type)) return;
  _FPStartFlyingPart(car, type);
  if (GameGetDamageSetting() != 2 && CarIsHuman(car)) RaceLogicHandleLimitedRepairs(car);
}

// Order matters: gravity, drag and surface pushes all gather before the integration clears them.
// The surface pass can remove parts, so the integration loop reads the count afresh.
void FPUpdateFlyingParts(f32 dt) {
  const s32 n = FP_uNumFlyingParts;
  for (s32 s = 0; s < n; ++s) ApplyGravity(&FP_asFlyingParts[s].body, dt);
  for (s32 s = 0; s < n; ++s) _FPDampenForAero(&FP_asFlyingParts[s]);
  _FPSurfCollisionUpdate();
  for (s32 s = 0; s < FP_uNumFlyingParts; ++s) _UpdatePhysicsModel_Generic(&FP_asFlyingParts[s], dt);
  _FPDeleteOldParts();
}

void FPDamageCarFromPartImpact(FlyingPart_t* part, Car_t* car, const Vec4_t* point, const Vec4_t* impulse,
                               f32* strength) {
  if (!part || !car || !point || !car->pPhysObj) return;
  // Cars of controller kind 2 and remote cars take no rumble, damage or blown tyre from here.
  if (car->iControllerKind == 2 || car->iRemote != 0) return;
  const s32 zone = BDGetZoneHit(point);
  const f32 pc = Dot3(car->pPhysObj->vMomentum, car->pPhysObj->vMomentum);
  const f32 pp = Dot3(part->body.vMomentum, part->body.vMomentum);
  const bool human = CarIsHuman(car) != 0;
  if (GameGetGameMode() != 3 && human && pc > FP_CAR_DAMAGE_LMMAGSQR_THRESH_RUMBLEMIN && impulse)
    RumbleDoCollision(car->cPlayerIndex, impulse, strength ? *strength : 0.0f);
  if (zone == 0 || zone == 7 || zone == 8) {
    const u8 d = BDGetCarZoneDamage(car, zone);
    // A zone below 25 damage is hurt from the lower threshold on, one from 25 to 39 only from the
    // higher. At damage 30, a squared momentum of 50000 does nothing and 130000 does.
    const bool low = d < FP_CAR_DAMAGE_PER_PART_MAX_LOWSPEED &&
                     (pc > FP_CAR_DAMAGE_LMMAGSQR_THRESH_LOWSPEED || pp > FP_CAR_DAMAGE_LMMAGSQR_THRESH_LOWSPEED);
    const bool high = d < FP_CAR_DAMAGE_PER_PART_MAX_HIGHSPEED &&
                      (pc > FP_CAR_DAMAGE_LMMAGSQR_THRESH_HIGHSPEED || pp > FP_CAR_DAMAGE_LMMAGSQR_THRESH_HIGHSPEED);
    if (low || high) {
      // Gives 62.5 to 75, the same range for either threshold.
      const f32 amount = RangeRandF(FP_CAR_DAMAGE_IMPULSE_MIN, FP_CAR_DAMAGE_IMPULSE_MAX) * FP_CAR_DAMAGE_FACTOR_HIGHSPEED;
      BDApplyGeneralDamage(car, point, 2, amount);
    }
  }
  if (!human || GameGetDamageSetting() == 0) return;
  // The momentum test comes first, so a random number is drawn only for a hard enough hit. Moving
  // the draw would change the random sequence.
  if (!(pc > FP_CAR_DAMAGE_LMMAGSQR_THRESH_LOWSPEED) || !(Rand32(100) < FP_CAR_DAMAGE_BLOWN_TIRE_CHANCE)) return;
  const Vec4_t& m = car->pPhysObj->vMomentum;
  // Only zones at the leading end can cost a tyre: 0, 7 and 8 when moving forwards, 2, 4 and 5
  // when moving backwards. Zones 8 and 4 pick one of two tyres at random.
  const bool forwards = Dot3(m, car->pPhysObj->vYAxis) >= 0.0f;
  s32 tire = -1;
  if (forwards) {
    if (zone == 0) tire = 12;
    else if (zone == 7) tire = 11;
    else if (zone == 8) tire = Rand32(2) == 0 ? 11 : 12;
  } else {
    if (zone == 2) tire = 14;
    else if (zone == 5) tire = 13;
    else if (zone == 4) tire = Rand32(2) == 0 ? 13 : 14;
  }
  if (tire >= 0) BDBlowTire(car, tire);
}

// The offset is handed out in model axes, without the conversion done at launch. For an unknown
// type the outputs stay untouched.
bool FPGetPartTypeDraw(u32 type, u16* node, u16* variant, f32 angles[3], f32 offset[3]) {
  if (type >= u32(CAR_FLYING_PARTS)) return false;
  const FlyingPartType_t& t = FP_asFlyingPartTypes[type];
  *node = t.renderIds[0];
  *variant = t.renderIds[1];
  for (s32 i = 0; i < 3; ++i) angles[i] = t.renderAngles[i], offset[i] = t.attach[i];
  return true;
}
