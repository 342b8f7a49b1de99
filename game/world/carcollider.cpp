// Car contact: car against car, car against flying part, and the car body
// against the ground under it.
//
// [SECTION] Helpers
// [SECTION] Car to car and car to part
// [SECTION] Ground
#include "game/ai/ai.h"
#include "game/world/bodydamage.h"
#include "game/race/input.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"
#include "game/world/cardyn.h"
#include "game/world/carphys.h"
#include "game/world/collision_local.h"
#include "game/world/ptrackloc.h"

using namespace col;

// ---- [SECTION] Helpers ------------------------------------------------------------------------
namespace {
const PhysConstants_t& Type(const PhysObj_t* b) { return Physics_Constants[b->uType]; }

// Run as the last step on a body that has been hit and moved, so one pass covers both the impulse
// and the new position.
void Refresh(PhysObj_t* b) {
  ComputeAuxVariables_Generic(b);
  PhysUpdateCenterOfMassFromModelPosition(b);
}

// Because of this floor, a slanted push from _ColCarSeparateHulls raises the body on the upper
// side and leaves the other at its height, so the gap gained can be smaller than the distance
// asked for.
void MoveBy(PhysObj_t* b, Vec4_t offset) {
  // A push never moves a body down.
  if (offset.vz < 0.0f) offset.vz = 0.0f;
  const Vec3_t p{b->vPosition.vx + offset.vx, b->vPosition.vy + offset.vy, b->vPosition.vz + offset.vz};
  PhysSetPositionVector(b, &p);
}

void Impulse(PhysObj_t* b, const Vec4_t& at, Vec4_t lin, Vec4_t ang) {
  ClampZ(&lin);
  ClampZ(&ang);
  ApplyImpulseForce_Generic(b, &at, &lin, &ang);
}

// The direction that pushes a away from b: their centres apart, else away
// from the impact normal (pointing from a towards b), else a's right.
Vec4_t ApartDirection(const PhysObj_t* a, const PhysObj_t* b, const Vec4_t& normal) {
  Vec4_t d = Normalise(Sub(a->vCenterOfMass, b->vCenterOfMass));
  // The callers pass an all-zero normal when the bodies have almost no relative velocity, so this
  // step can fail too and the x axis is the last resort.
  if (LenSq(d) == 0.0f) d = Normalise(Scale(normal, -1.0f));
  if (LenSq(d) == 0.0f) d = a->vXAxis;
  return d;
}

// The impact normals of both hulls; the better aligned one, pointing from a
// towards b.
Vec4_t PairNormal(ColConvexHull_t* ha, PhysObj_t* a, ColConvexHull_t* hb, PhysObj_t* b, const Vec4_t& contact,
                  Vec4_t* entryA, s32 faceA, Vec4_t* entryB, s32 faceB, const Vec4_t& u) {
  Vec4_t na, nb;
  const f32 alA = _ColCarFormImpactNormal(ha, a, contact, entryA, faceA, u, &na);
  const f32 alB = _ColCarFormImpactNormal(hb, b, contact, entryB, faceB, Scale(u, -1.0f), &nb);
  // A tie keeps the normal of a. The normal of b points back towards a, so it is negated to keep
  // one sign convention for the response.
  return alB > alA ? Scale(nb, -1.0f) : na;
}
}  // namespace

// Gives one hull's outward normal in world axes and returns how squarely it faces the motion, 1
// being head on. The entry point is both input and output: it may be replaced here, and the
// callers later apply the impulse at it, so this must run before _ColCarApplyResponse.
f32 _ColCarFormImpactNormal(const ColConvexHull_t* hull, const PhysObj_t* body, const Vec4_t& contact,
                            Vec4_t* entry, s32 face, const Vec4_t& direction, Vec4_t* normal) {
  f32 m = LenSq(direction);
  // The limit is a squared distance of at least 0.75 squared. With a direction of length 0.5 the
  // entry may lie 0.75 from the contact; with length 2 it may lie 2 away.
  if (m < 0.5625f) m = 0.5625f;
  const Vec4_t c = ToBody(body, contact);
  Vec4_t n;
  if (face >= 0 && face < hull->numFaces && LenSq(Sub(c, *entry)) <= m) {
    const ColFace_t& f = hull->pFaces[face];
    n = V(f.a, f.b, f.c);
  } else {
    *entry = c;
    n = Normalise(Sub(c, body->vComOffset));
    // A contact at the centre of mass: face the motion.
    if (LenSq(n) == 0.0f) n = Normalise(Scale(RotT(body, direction), -1.0f));
  }
  *normal = Rot(body, n);
  return -Dot(*normal, Normalise(direction));
}

// Pushes the bodies apart along the normal, a against it and b along it. The factors scale only
// the second vector given to Impulse, not the push itself; a factor of 0 leaves that body out
// altogether. The returned j is the capped value, even when one body was skipped.
f32 _ColCarApplyResponse(PhysObj_t* a, PhysObj_t* b, const Vec4_t& normal, const Vec4_t& entryA,
                         const Vec4_t& entryB, f32 approach, f32 factorA, f32 factorB) {
  // An approach of 10 with inverse masses of 0.02 each gives 6 / 0.04 = 150; the cap of 300 holds
  // back very fast or heavy hits.
  f32 j = 0.6f * approach / (Type(a).fInvMass + Type(b).fInvMass);
  if (j > 300.0f) j = 300.0f;
  if (factorA != 0.0f) {
    const Vec4_t lin = Scale(normal, -j);
    Impulse(a, ToWorld(a, entryA), lin, Scale(lin, f32(a->uImpulseFactor) * factorA * 0.1f));
  }
  if (factorB != 0.0f) {
    const Vec4_t lin = Scale(normal, j);
    Impulse(b, ToWorld(b, entryB), lin, Scale(lin, f32(b->uImpulseFactor) * factorB * 0.1f));
  }
  return j;
}

void _ColCarSeparateHulls(PhysObj_t* a, PhysObj_t* b, u8 moveA, u8 moveB, const Vec4_t& direction, f32 distance) {
  // Two movable bodies share the distance, so 0.15 becomes 0.075 each; a single movable one takes
  // it all.
  const f32 h = (moveA && moveB) ? distance * 0.5f : distance;
  if (moveA) MoveBy(a, Scale(direction, h));
  if (moveB) MoveBy(b, Scale(direction, -h));
}

// Widens the separation for cars overlapping nose to tail, by a quarter of the overlap per call.
// Cars side by side keep the given distance.
f32 _ColCarCheckFrontBackInterPen(const PhysObj_t* a, const PhysObj_t* b, f32 distance) {
  const Vec4_t d = RotT(a, Sub(b->vCenterOfMass, a->vPosition));
  // Only the plan-view direction matters, so its length need not be one.
  if (fabsf(d.vx) >= fabsf(d.vy)) return distance;
  // Two cars of length 16 with centres 14 apart overlap by 2, which gives 0.5. A negative gap
  // loses to the given distance below.
  const f32 gap = (Type(a).fLength + Type(b).fLength) * 0.5f - Len(Sub(a->vCenterOfMass, b->vCenterOfMass));
  const f32 r = gap * 0.25f;
  return r > distance ? r : distance;
}

void _ColCarBumpDraftRumble(Car_t* car) { RumbleStartSmall(InputMgrGetChannelFromPlayer(car->cPlayerIndex), 15); }

// ---- [SECTION] Car to car and car to part ------------------------------------------------
s32 ColCarNarrowPhaseCarToCar(s32 ia, s32 ib) {
  if (!cars || ia < 0 || ib < 0 || ia >= CAR_MAX || ib >= CAR_MAX) return 0;
  Car_t* ca = &cars[ia];
  Car_t* cb = &cars[ib];
  PhysObj_t* a = ca->pPhysObj;
  PhysObj_t* b = cb->pPhysObj;
  if (!a || !b || !ca->pCollider || !cb->pCollider) return 0;
  Vec4_t contact;
  if (!ColDetectCollision(ca->pCollider, cb->pCollider, a, b, &contact)) return 0;
  f32 distance = 0.1f;
  Vec4_t u, entryA, entryB, normal{0.0f, 0.0f, 0.0f, 0.0f};
  s32 faceA, faceB;
  ColCalcResponseInfo(ca->pCollider, cb->pCollider, a, b, &contact, &u, &entryA, &faceA, &entryB, &faceB);
  // Without relative velocity there is no impulse and the normal stays zero, but the cars are
  // still separated by 0.1.
  if (LenSq(u) > 1e-10f) {
    normal = PairNormal(ca->pCollider, a, cb->pCollider, b, contact, &entryA, faceA, &entryB, faceB, u);
    const f32 s = -Dot(u, normal);
    // The cars touch but are not closing, so they are only moved apart.
    if (s <= 1e-10f) {
      distance = _ColCarCheckFrontBackInterPen(a, b, 0.1f);
    } else {
      f32 fa = 1.0f, fb = 1.0f;
      const u8 wallA = u8(a->uContactFlags & 1u), wallB = u8(b->uContactFlags & 1u);
      // A car whose uContact is 0 receives no impulse, and the other gets a doubled factor.
      // Otherwise, if just one car has contact bit 0 set, that car keeps 1 and the other gets 2.
      if (ca->pInfo->uContact == 0) {
        fa = 0.0f;
        fb = 2.0f;
      } else if (cb->pInfo->uContact == 0) {
        fa = 2.0f;
        fb = 0.0f;
      } else if (wallA != wallB) {
        fa = wallA ? 1.0f : 2.0f;
        fb = wallB ? 1.0f : 2.0f;
      }
      // Tested before the retaliation check receives the factors, so what it changes does not
      // affect this minimum distance.
      if (fa != 1.0f || fb != 1.0f) distance = 0.15f;
      AICarAggressiveRetaliationCheck(ca, cb, &fa, &fb);
      // A computer car hit by (or hitting) a human slides for a moment.
      const u8 humanA = CarIsHuman(ca), humanB = CarIsHuman(cb);
      if (humanA && cb->cPlayerIndex == CAR_PLAYER_AI) {
        // While these ticks last, _CarPhysUpdateAITires lowers its sideways speed threshold from
        // 1.1 to 0, so even slight sideways motion cuts both axle grips to 0.4. That function also
        // counts the ticks down.
        cb->pPhysics->uSlideMode = 2;
        cb->pPhysics->uSlideTicks = u8(CarPhys_uScPeriodTicksAiSlide);
      } else if (humanB && ca->cPlayerIndex == CAR_PLAYER_AI) {
        ca->pPhysics->uSlideMode = 2;
        ca->pPhysics->uSlideTicks = u8(CarPhys_uScPeriodTicksAiSlide);
      }
      // Bump draft: nudging the car one drafts pushes it on.
      auto bump = [](Car_t* from, Car_t* to, u8 human) {
        const CarPhysics_t* p = from->pPhysics;
        if (human && p->uDraftCloseTicks != 0 && p->uDraftLeader == u8(to->iCarIndex)) {
          // A speed of 220 passes 150 + 8 = 158. The closing speed s was measured earlier, so this
          // boost does not alter the impulse below.
          CarModifyMomentum(to, p->fSpeed * 0.6818182f + 8.0f, 50);
          _ColCarBumpDraftRumble(from);
        }
      };
      bump(ca, cb, humanA);
      bump(cb, ca, humanB);
      const f32 j = _ColCarApplyResponse(a, b, normal, entryA, entryB, s, fa, fb);
      const Vec4_t impulse = Scale(normal, 4.0f * j);
      ColGenerateCarCarEvents(ca, cb, &contact, &entryA, &entryB, &normal, &impulse);
      // Harder hits separate further: s = 2 gives 0.6, s = 5 is held to 1, and a light hit gets
      // the minimum chosen above.
      f32 d = s * 0.3f;
      if (d < distance) d = distance;
      if (d > 1.0f) d = 1.0f;
      distance = d;
    }
  }
  _ColCarSeparateHulls(a, b, ca->pInfo->uContact, cb->pInfo->uContact, ApartDirection(a, b, normal), distance);
  Refresh(a);
  Refresh(b);
  return 1;
}

s32 ColCarNarrowPhaseCarToFlyingPart(s32 carIndex, FlyingPart_t* part, u8 damageAllowed) {
  if (!cars || !part || carIndex < 0 || carIndex >= CAR_MAX) return 0;
  if (part->uNoContactTicks != 0) return 0;
  Car_t* car = &cars[carIndex];
  PhysObj_t* a = car->pPhysObj;
  PhysObj_t* b = &part->body;
  if (!a || !car->pCollider) return 0;
  // An out-of-range part type falls back to row 0. This row only sizes the box; the mass used in
  // the response comes from the body's own uType.
  const PhysConstants_t& k = Physics_Constants[part->uPartType < PHYSOBJ_NUM_TYPES ? part->uPartType : 0];
  ColConvexHull_t* box = ColReuseTheTempBBoxHull(k.fWidth, k.fLength, k.fHeight);
  if (!box) return 0;
  Vec4_t contact;
  if (!ColDetectCollision(car->pCollider, box, a, b, &contact)) return 0;
  f32 distance = 0.1f;
  Vec4_t u, entryA, entryB, normal{0.0f, 0.0f, 0.0f, 0.0f};
  s32 faceA, faceB;
  ColCalcResponseInfo(car->pCollider, box, a, b, &contact, &u, &entryA, &faceA, &entryB, &faceB);
  if (LenSq(u) > 1e-10f) {
    normal = PairNormal(car->pCollider, a, box, b, contact, &entryA, faceA, &entryB, faceB, u);
    const f32 s = -Dot(u, normal);
    if (s > 1e-10f) {
      const f32 j = _ColCarApplyResponse(a, b, normal, entryA, entryB, s, 1.0f, 1.0f);
      f32 d = s * 0.3f;
      distance = d < 0.1f ? 0.1f : (d > 1.0f ? 1.0f : d);
      const s32 model = s32(car->pSetup ? car->pSetup->uCarModel : 0);
      // These conditions limit damage only; the impulse has already been applied to both bodies.
      if (car->pInfo->iCarType != CAR_TYPE_PACE && model >= 0 && model <= 8 && model != 3 &&
          !RMOGetCarIsInPits(carIndex)) {
        // The normal points from the car to the part, so the minus sign turns the impulse into the
        // car.
        const Vec4_t impulse = Scale(normal, -4.0f * j);
        f32 strength = j * 7.5f;
        if (damageAllowed) FPDamageCarFromPartImpact(part, car, &entryA, &impulse, &strength);
      }
    }
  }
  // Only the part is moved out of the overlap; the car keeps its position and feels just the
  // impulse.
  _ColCarSeparateHulls(a, b, 0, 1, ApartDirection(a, b, normal), distance);
  Refresh(a);
  Refresh(b);
  return 1;
}

// ---- [SECTION] Ground -------------------------------------------------------------------------
namespace {
const u8 _ColVehicle_aSurfColCorners[8] = {1, 5, 3, 7, 0, 4, 2, 6};

}  // namespace

void ColCarProcessGroundCollisions(Car_t* car) {
  if (!car || !car->pPhysObj || !car->pCollider || !car->pTrackLoc || !car->pBB) return;
  PhysObj_t* body = car->pPhysObj;
  const Vec4_t& plane = car->pTrackLoc->vGroundPlane;
  // Once the body's z axis leans more than about 72 degrees from vertical (cosine 0.3), all eight
  // corners are tested instead of the first four in the table.
  const s32 corners = body->vZAxis.vz <= 0.3f ? 8 : 4;
  bool below = false;
  for (s32 i = 0; i < corners && !below; ++i) {
    const Vec4_t& p = car->pBB->aCorners[_ColVehicle_aSurfColCorners[i]];
    // A negative plane value means the corner is under the ground. One such corner is enough to go
    // on to the full hull test.
    below = plane.vx * p.vx + plane.vy * p.vy + plane.vz * p.vz + plane.vw < 0.0f;
  }
  if (!below) return;
  // Cars sit where they were placed until the green flag.
  if (RSGetRaceStage() == RS_STAGE_PREGREEN) return;
  f32 depth;
  Vec4_t contact;
  if (!ColDetectPlaneCollision(car->pCollider, body, &plane, &depth, &contact)) return;
  const Vec4_t n = V(plane.vx, plane.vy, plane.vz);
  Vec4_t v;
  GetPositionalVelocity_Generic(body, &contact, &v);
  const f32 s = -Dot(v, n);
  // Impulses apply only while the contact point moves into the ground; a car already rising is
  // just lifted out below.
  if (s > 0.0f) {
    const f32 k = s * Type(body).fMass * 0.75f;
    const f32 l0 = Len(body->vAngMomentum);
    Impulse(body, contact, Scale(n, k), Scale(n, k * 0.35f));
    ReportCollision(car, &plane, &contact, k, COL_GROUND);
    const Vec4_t t = Normalise(V(-body->vVelocity.vx, -body->vVelocity.vy, 0.0f));
    if (LenSq(t) > 0.0f) {
      // Friction takes at most the momentum along the slide, so it does not reverse it, and at
      // most 0.3 of the ground impulse: k = 150 allows 45.
      f32 f = -Dot(t, body->vMomentum);
      if (f > 0.3f * k) f = 0.3f * k;
      Impulse(body, contact, Scale(t, f), Scale(t, f * 0.25f));
    }
    const f32 l1 = Len(body->vAngMomentum);
    // A firm hit must leave a fast-spinning car with at most three quarters of its earlier spin.
    // With l0 = 40 and l1 = 50 the scale is 0.6, leaving 30. The tests also keep l1 above 15, so
    // the division cannot be by zero.
    if (k > 2.0f && l0 > 20.0f && l1 > 0.75f * l0) body->vAngMomentum = Scale(body->vAngMomentum, 0.75f * l0 / l1);
  }
  const Vec3_t p{body->vPosition.vx + n.vx * depth, body->vPosition.vy + n.vy * depth,
                 body->vPosition.vz + n.vz * depth};
  PhysSetPositionVector(body, &p);
  Refresh(body);
}

// Corrects position alone, with no impulses, collision report or corner test. Depths up to 0.1 are
// left as they are.
void ColCarProcessGroundCollisionsForReplay(Car_t* car) {
  if (!car || !car->pPhysObj || !car->pCollider || !car->pTrackLoc) return;
  PhysObj_t* body = car->pPhysObj;
  const Vec4_t& plane = car->pTrackLoc->vGroundPlane;
  f32 depth;
  Vec4_t contact;
  if (!ColDetectPlaneCollision(car->pCollider, body, &plane, &depth, &contact) || depth <= 0.1f) return;
  const Vec3_t p{body->vPosition.vx + plane.vx * depth, body->vPosition.vy + plane.vy * depth,
                 body->vPosition.vz + plane.vz * depth};
  PhysSetPositionVector(body, &p);
}
