// The collision pass of a race tick and the collision events it posts.
//
// [SECTION] Contacts
// [SECTION] Events
// [SECTION] The pass
#include <algorithm>

#include "game/flow/gamemanager.h"
#include "game/world/bodydamage.h"
#include "game/race/eventqueue.h"
#include "game/race/racestate.h"
#include "game/render/effects.h"
#include "game/world/car.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/collision_local.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"

using namespace col;

namespace {
// Runs the collisions of one tick and turns hits into queued events, particles, paint scuffs and
// grime. The pass first brings bodies and boxes up to date, then lets the broad phase pick pairs
// for the narrow phase, and last handles ground and walls car by car. The reporting functions each
// move a hit into the car's body frame, wrap it as a single contact and hand it to COLSendEvent,
// which decides by type and strength what gets posted.
constexpr f32 COLLISION_SPARKS_LMMAGSQR_MIN = 3000.0f;
constexpr f32 __debugTireHalfHeight = 0.5f;
constexpr s32 kSparks = 15;
// Lies outside the quiet range 10 to 13, so a wall without a known surface still gives smoke and
// scuffs.
constexpr u32 kNoSurface = 16;
}  // namespace

// ---- [SECTION] Contacts -----------------------------------------------------------------------
void COLAddContact(colResult* result, const Vec3_t* point, const Vec3_t* point2, const Vec4_t* normal, s32 value) {
  // Only the first point is compared: a second contact at the same place is dropped even if its
  // normal or value differs, and the earlier one stays.
  for (s32 i = 0; i < result->numContacts; ++i) {
    const Vec3_t p{result->contacts[i].point[0], result->contacts[i].point[1], result->contacts[i].point[2]};
    if (Vec3Equal(&p, point, 1e-7f)) return;
  }
  if (result->numContacts >= COL_MAX_CONTACTS) return;
  colContact& c = result->contacts[result->numContacts++];
  c.point[0] = point->vx;
  c.point[1] = point->vy;
  c.point[2] = point->vz;
  c.point2[0] = point2->vx;
  c.point2[1] = point2->vy;
  c.point2[2] = point2->vz;
  c.normal[0] = normal->vx;
  c.normal[1] = normal->vy;
  c.normal[2] = normal->vz;
  c.normal[3] = normal->vw;
  c.value = value;
}

// ---- [SECTION] Events ----------------------------------------------------------------------------
namespace {
// The surface of the car's nearest wall for marks and particles: none (-1)
// for a pit wall, the quad's surface for the track walls, 16 otherwise.
s32 WallSurface(const Car_t* car) {
  const PTrackLoc_t& wall = car->pTrackLoc->wall;
  if (wall.kind == PTK_POLY_WALL4) return -1;
  if (wall.kind == PTK_POLY_WALL5 || wall.kind == PTK_POLY_WALL6) {
    // The quad lookup is made only while a track is loaded; without one the surface falls back to
    // 16.
    const PtkQuad_t* q = PTrack_pHdr ? PtkGetWallQuadFromLoc(&wall) : nullptr;
    return q ? s32(q->surface) : s32(kNoSurface);
  }
  return s32(kNoSurface);
}
// Quiet surfaces leave no smoke or scuff: the pit wall's -1, and 10 to 13 inclusive.
bool QuietSurface(s32 surface) { return surface < 0 || (surface >= 10 && surface <= 13); }

void PostParticles(Car_t* car, u8 tire, const Vec4_t& point, f32 intensity, s32 type) {
  RaceEventCarParticles_T e;
  e.car = EQCarToSlot(car);
  e.tire = tire;
  e.on = 1;
  e.point[0] = point.vx;
  e.point[1] = point.vy;
  e.point[2] = point.vz;
  e.intensity = intensity;
  e.particleType = type;
  EQEnqueueEvent(sizeof e, EQ_CarParticles, &e, 0);
}

// The car's tire nearest a body-frame point (ties to the lower index), and
// that tire's position raised by half a tire, in the body frame.
u8 NearestTire(const Car_t* car, const Vec4_t& local, Vec4_t* tirePoint) {
  const PhysObj_t* body = car->pPhysObj;
  // Tire positions are in world space, so the point is moved there before distances are taken.
  const Vec4_t w = ToWorld(body, local);
  u8 best = 0;
  f32 bestD = 0.0f;
  for (u8 i = 0; i < 4; ++i) {
    const f32 d = LenSq(Sub(car->pTires[i].vPosition, w));
    // The first tire seeds the search and the strict comparison keeps the earlier of equals:
    // squared distances 4, 1, 1, 9 give tire 1.
    if (i == 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  Vec4_t p = car->pTires[best].vPosition;
  // Raised along world z before the change to the body frame, so the lift stays vertical when the
  // car is rolled.
  p.vz += __debugTireHalfHeight;
  *tirePoint = ToBody(body, p);
  return best;
}
}  // namespace

void COLSendEvent(Car_t* car, Car_t* other, s32 type, s32 /*value*/, const Vec4_t* normal, f32 magnitude,
                  const colContact* contact) {
  if (!car) return;
  // The strength limit applies to ground hits alone; exactly 1200 is posted. Only this block is
  // skipped in a replay, so the smoke and grime below still run.
  if (!RSRaceStageIsReplay() && !(type == COL_GROUND && magnitude < 1200.0f)) {
    RaceEventCollision e;
    e.car = EQCarToSlot(car);
    e.other = other ? EQCarToSlot(other) : 0;
    e.kind = type;
    e.point[0] = contact->point[0];
    e.point[1] = contact->point[1];
    e.point[2] = contact->point[2];
    e.impulse[0] = normal->vx;
    e.impulse[1] = normal->vy;
    e.impulse[2] = normal->vz;
    e.impulse[3] = normal->vw;
    e.magnitude = magnitude;
    EQEnqueueEvent(sizeof e, EQ_Collision, &e, 0);
  }
  if (type == COL_WALL && car->pTires && car->pTrackLoc && car->pPhysObj) {
    const s32 surface = WallSurface(car);
    if (!QuietSurface(surface)) {
      Vec4_t tirePoint;
      const u8 tire = NearestTire(car, V(contact->point[0], contact->point[1], contact->point[2]), &tirePoint);
      // The smoke type follows the ground under the car, while the wall's surface only decides
      // whether there is smoke.
      const u32 ground = PTrack_pHdr ? PtkGetSurfType(&car->pTrackLoc->ground) : 0;
      PostParticles(car, tire, tirePoint, magnitude, evpCollisionSmokeGetPartEventTypeBySurface(ground));
    }
  }
  // Ground hits add no grime. A car-to-car hit marks both cars, so calling this again with the
  // cars swapped would mark each twice.
  if (type == COL_WALL || type == COL_CAR) {
    CarIncrementGrimeForCollision(car->iCarIndex, type == COL_CAR ? 1 : 0);
    if (type == COL_CAR && other) CarIncrementGrimeForCollision(other->iCarIndex, 1);
  }
}

void ColGenerateCarCarEvents(Car_t* a, Car_t* b, const Vec4_t* /*contact*/, const Vec4_t* entryA,
                             const Vec4_t* entryB, const Vec4_t* normal, const Vec4_t* impulse) {
  const PhysObj_t* body = a->pPhysObj;
  // Compares squared momentum, so the limit of 3000 is a momentum length of about 54.8.
  if (!RSRaceStageIsReplay() && LenSq(body->vMomentum) > COLLISION_SPARKS_LMMAGSQR_MIN)
    PostParticles(a, 0, *entryA, 0.0f, kSparks);
  colResult r{};
  const Vec3_t pa = ToVec3(*entryA), pb = ToVec3(*entryB);
  // The event carries the normal in the first car's body frame, matching its entry point.
  const Vec4_t n = RotT(body, *normal);
  // The result starts empty, so this contact is sure to land in slot 0, which is read below.
  COLAddContact(&r, &pa, &pb, &n, 1);
  r.type = COL_CAR;
  const Vec4_t cn{r.contacts[0].normal[0], r.contacts[0].normal[1], r.contacts[0].normal[2], 0.0f};
  COLSendEvent(a, b, COL_CAR, 1, &cn, Len(*impulse), &r.contacts[0]);
}

// Needs the car's body and track location to be set. The event goes out for any impulse, but scuff
// and sparks need more than 100 and a wall that is neither a pit wall nor quiet.
void ColGenerateCarWallEvents(Car_t* car, const Vec4_t* contact, const Vec4_t* localContact, const Vec4_t* normal,
                              const Vec4_t* impulse) {
  const PhysObj_t* body = car->pPhysObj;
  const f32 m = Len(*impulse);
  colResult r{};
  const Vec3_t p = ToVec3(*localContact);
  const Vec4_t n = RotT(body, *normal);
  COLAddContact(&r, &p, &p, &n, 1);
  r.type = COL_WALL;
  COLSendEvent(car, nullptr, COL_WALL, 1, &n, m, &r.contacts[0]);
  if (car->pTrackLoc->wall.kind == PTK_POLY_WALL4 || m <= 100.0f || QuietSurface(WallSurface(car))) return;
  // The scuff sits on the wall, clear of the ground.
  Vec4_t w = *contact;
  if (PTrack_pHdr) {
    // With ground at 10 and fLength 2 the floor is 11, so a contact at 10.4 is lifted to 11 and
    // one at 12 stays.
    const f32 floor = PtkGetAlt(&car->pTrackLoc->ground, &w) + 0.5f * Physics_Constants[body->uType].fLength;
    if (w.vz < floor) w.vz = floor;
  }
  Vec3_t mark = ToVec3(w);
  ScuffEventBasedPaintMark(u8(car->iCarIndex), &mark, 1);
  if (!RSRaceStageIsReplay() && LenSq(body->vMomentum) > COLLISION_SPARKS_LMMAGSQR_MIN)
    PostParticles(car, 0, *localContact, 0.0f, kSparks);
}

// Takes a world-space contact and normal and posts them in the body frame. The strength is 40
// times k, so a ground hit needs k of at least 30 to pass the 1200 limit in COLSendEvent.
void ReportCollision(Car_t* car, const Vec4_t* normal, const Vec4_t* contact, f32 k, s32 type) {
  const PhysObj_t* body = car->pPhysObj;
  Mat_t t = body->mOrientation;
  // Works on a copy, so the body keeps its orientation; the transpose of a rotation is its
  // inverse, taking world directions to the body frame.
  TransposeMatrix_Generic(&t);
  auto rot = [&t](const Vec4_t& v) {
    return Vec4_t{t.m[0] * v.vx + t.m[1] * v.vy + t.m[2] * v.vz, t.m[4] * v.vx + t.m[5] * v.vy + t.m[6] * v.vz,
                  t.m[8] * v.vx + t.m[9] * v.vy + t.m[10] * v.vz, 0.0f};
  };
  const Vec4_t n = rot(V(normal->vx, normal->vy, normal->vz));
  const Vec3_t p = ToVec3(rot(Sub(*contact, body->vPosition)));
  colResult r{};
  COLAddContact(&r, &p, &p, &n, 1);
  r.type = type;
  COLSendEvent(car, nullptr, type, 1, &n, 40.0f * k, &r.contacts[0]);
}

// ---- [SECTION] The pass -----------------------------------------------------------------------------
void UpdateCollisionDetection() {
  if (!cars) return;
  // Keeps the index within the car array whatever count the game reports.
  const s32 n = std::clamp(GameGetNumCars(), 0, CAR_MAX);
  for (s32 i = 0; i < n; ++i) {
    Car_t& c = cars[i];
    if (!c.pPhysObj || !c.pBB) continue;
    PhysUpdateCenterOfMassFromModelPosition(c.pPhysObj);
    // Boxes must be current before ColSweepAndPrune, which takes its extents from their corners.
    UpdateBoundingBox_Generic(c.pPhysObj, c.pBB);
  }
  const s32 parts = std::clamp(FP_NumFlyingParts(), 0, FP_MAX_FLYING_PARTS);
  for (s32 s = 0; s < parts; ++s) {
    FlyingPart_t& p = FP_asFlyingParts[s];
    PhysUpdateCenterOfMassFromModelPosition(&p.body);
    UpdateBoundingBox_Generic(&p.body, &p.box);
  }
  // In qualifying, the tutorial and the celebration cars pass through each other.
  if (RSGetRaceType() != RS_RACETYPE_QUALIFY && GameGetGameMode() != 5 && RSGetRaceStage() != RS_STAGE_CELEBRATION) {
    // Skipping this block also skips hits on flying parts. The sweep lists then keep their old
    // order until the next sweep sorts them by fresh extents.
    ColSweepAndPrune();
    // The counter goes on past the array's end: with 800 candidates only the 756 stored may be
    // read.
    const s32 pairs = std::min(CspNumOutputPairs, CSP_MAX_OUTPUT_PAIRS);
    for (s32 k = 0; k < pairs; ++k) {
      const CspOutputPair_t& p = CspOutputPairs[k];
      // The kind says how to read the other index: a car for 1, a flying-part slot otherwise.
      if (p.kind == 1)
        ColCarNarrowPhaseCarToCar(p.car, p.other);
      else if (p.other < FP_MAX_FLYING_PARTS)
        ColCarNarrowPhaseCarToFlyingPart(p.car, &FP_asFlyingParts[p.other], 1);
    }
  }
  // Ground and walls are handled in every race type and stage, after the pair contacts, and all
  // cars finish the ground step before the first wall step.
  for (s32 i = 0; i < n; ++i) ColCarProcessGroundCollisions(&cars[i]);
  for (s32 i = 0; i < n; ++i) ColCarWallCollide(&cars[i]);
}
