// Drive camera: travels along an AI line at a set speed, like a camera car,
// level and facing along the line.
#include <cmath>

#include "Source/Common/maths/maths.h"
#include "game/camera/camdirector.h"
#include "game/camera/cammain.h"
#include "game/ai/ai.h"
#include "game/camera/camdrive.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/line.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"

namespace {
void DriveInit(CamMain_t* cam, void* data);
void DriveUninit(CamMain_t*) {}
}  // namespace

const CamMainTypeDef_t CamDriveDef = {DriveInit, DriveUninit, nullptr};

namespace {
u32 u_camDriveTicks;
constexpr u32 kSamples = 1000;
// Enough steps for any one frame's distance; a line of zero-length
// segments never holds the frame up.
constexpr u32 kMaxSegmentSteps = 4096;

Vec3_t BezAt(const Vec3_t* cv, f32 t) {
  const f32 u = 1.0f - t;
  const f32 a = u * u, b = 2.0f * t * u, c = t * t;
  return Vec3_t{a * cv[0].vx + b * cv[1].vx + c * cv[2].vx, a * cv[0].vy + b * cv[1].vy + c * cv[2].vy,
                a * cv[0].vz + b * cv[1].vz + c * cv[2].vz};
}

// Horizontal chords sampled every 0.001 of t: the sum up to the first
// sample that reaches want (or the whole segment), and that sample's t.
f32 ArcSearch(const Vec3_t* cv, f32 want, f32* tOut) {
  Vec3_t prev = cv[0];
  f32 sum = 0.0f;
  for (u32 k = 1; k <= kSamples; ++k) {
    const f32 t = f32(k) * 0.001f;
    const Vec3_t p = BezAt(cv, t);
    const f32 dx = p.vx - prev.vx, dy = p.vy - prev.vy;
    sum += std::sqrt(dx * dx + dy * dy);
    prev = p;
    if (sum >= want) {
      *tOut = t;
      return sum;
    }
  }
  *tOut = 1.0f;
  return sum;
}
// The horizontal length from t = 0 to t.
f32 PartialLength(const Vec3_t* cv, f32 t) {
  Vec3_t prev = cv[0];
  f32 sum = 0.0f;
  const u32 last = u32(t * f32(kSamples));
  for (u32 k = 1; k <= last && k <= kSamples; ++k) {
    const Vec3_t p = BezAt(cv, f32(k) * 0.001f);
    const f32 dx = p.vx - prev.vx, dy = p.vy - prev.vy;
    sum += std::sqrt(dx * dx + dy * dy);
    prev = p;
  }
  return sum;
}

f32 SegLength(CamDrive_t* d, u32 seg) {
  if (d->cachedSeg != s32(seg)) {
    const Vec3_t* cv = PtkGetSegCVs(d->lineType, d->lineIndex, seg);
    f32 t;
    d->cachedLen = cv ? ArcSearch(cv, INFINITY, &t) : 0.0f;
    d->cachedSeg = s32(seg);
  }
  return d->cachedLen;
}

void Move(CamMain_t* cam, CamDrive_t* d, f32 dist) {
  // A line the track does not have, or one without segments, leaves the
  // camera where it is.
  if (!PTrack_pHdr || d->lineType < 0 || d->lineType >= s32(PTK_NUM_LINE_TYPES) ||
      d->lineIndex >= PtkGetNumLines(d->lineType))
    return;
  const u32 n = PtkGetNumLineSegs(d->lineType, d->lineIndex);
  if (n == 0) return;
  if (d->segment >= n) d->segment %= n;
  if (!PtkGetSegCVs(d->lineType, d->lineIndex, d->segment)) return;
  if (d->dist == -1.0f) d->dist = PartialLength(PtkGetSegCVs(d->lineType, d->lineIndex, d->segment), d->t);
  if (!std::isfinite(dist)) dist = 0.0f;
  if (dist >= 0.0f) {
    for (u32 k = 0; k < kMaxSegmentSteps && SegLength(d, d->segment) - d->dist <= dist; ++k) {
      dist -= SegLength(d, d->segment) - d->dist;
      d->segment = (d->segment + 1) % n;
      d->dist = 0.0f;
      d->t = 0.0f;
    }
    d->dist += dist;
  } else {
    f32 back = -dist;
    for (u32 k = 0; k < kMaxSegmentSteps && d->dist <= back; ++k) {
      back -= d->dist;
      d->segment = (d->segment + n - 1) % n;
      d->t = 1.0f;
      d->dist = SegLength(d, d->segment);
    }
    d->dist -= back;
    if (d->dist < 0.0f) d->dist = 0.0f;
  }
  const Vec3_t* cv = PtkGetSegCVs(d->lineType, d->lineIndex, d->segment);
  d->dist = ArcSearch(cv, d->dist, &d->t);
  if (d->dist <= 0.0f) d->t = 0.0f;
  Vec3_t pos = BezAt(cv, d->t);
  Orient3_t o;
  BezGetOrient(cv, d->t, &o);
  Vec3_t off = d->offset;
  if (CarPace && CarPace->ai.pRefLine) {
    const LineLocId_t& pl = CarPace->ai.pRefLine->loc;
    f32 g = std::fabs(PtkGetLapPos(pl.segment, pl.t) - PtkGetLapPos(s32(d->segment), d->t));
    if (g > 0.5f) g = 1.0f - g;
    f32 D = g * PtkGetTrackLength();
    D = D < 0.0f ? 0.0f : (D > 50.0f ? 50.0f : D);
    off.vz += 5.0f * (50.0f - D) / 50.0f;
  }
  pos = Vec3_t{pos.vx + off.vx, pos.vy + off.vy, pos.vz + off.vz};
  Orient3Add(&o, &o, &d->angleOffset);
  const Orient3_t wanted{0xC00000, 0, -o.vz};
  CamMainSetOffset(cam, &pos);
  CamMainSetAngle(cam, &wanted, CAMMAIN_ANGLES_ABSOLUTE);
  CamFreeSetPos(&cam->cam, pos.vx, pos.vy, pos.vz);
}

void FrameStep(CamMain_t* cam) {
  CamDrive_t* d = CamMainDrive(cam);
  if (!d) return;
  const u32 now = u32(u64(TIMEGetTime()) * 6u / 100u);
  u32 ticks = now - u_camDriveTicks;
  ticks = ticks < 3 ? ticks : 3;
  u_camDriveTicks = now;
  Move(cam, d, f32(ticks) * d->speed / 60.0f);
}

s32 DriveMsg(CamMain_t* cam, s32 message, void*) {
  if (message == CAMMSG_PROCESS) FrameStep(cam);
  return 0;
}

void DriveInit(CamMain_t* cam, void*) {
  cam->blockKind = CAMBLOCK_DRIVE;
  CamDrive_t& d = cam->block.drive;
  d = CamDrive_t{};
  d.dist = -1.0f;
  d.cachedSeg = -1;
  // A new drive camera measures its first frame from scratch, whatever an
  // earlier race left here.
  u_camDriveTicks = 0;
  cam->angles = Orient3_t{0, 0, 0};
  cam->offset = Vec3_t{0.0f, 0.0f, 0.0f};
  CamMainFollow(cam, CAMFOCUS_NONE, nullptr, 0);
  cam->pMsg = DriveMsg;
}
}  // namespace

void CamDriveInitParams(CamMain_t* cam, const Vec3_t* start, const Vec3_t* offset, const Vec3_t* angles, f32 speed,
                        s32 lineType, s32 lineIndex) {
  CamDemoTraceCall("CamDriveInitParams", "%g %g %g", double(speed), double(lineType), double(lineIndex));
  CamDrive_t* d = CamMainDrive(cam);
  if (!d) return;
  d->speed = speed;
  d->offset = offset ? *offset : Vec3_t{0.0f, 0.0f, 0.0f};
  d->angleOffset = angles ? Orient3_t{s32(angles->vx), s32(angles->vy), s32(angles->vz)} : Orient3_t{0, 0, 0};
  // An index the record cannot hold names no line: the camera stays put
  // rather than running along line 0.
  d->lineType = lineIndex >= 0 && lineIndex <= 255 ? lineType : -1;
  d->lineIndex = u8(lineIndex);
  d->segment = 0;
  d->t = 0.0f;
  d->cachedSeg = -1;
  if (start && PTrack_pHdr && lineType >= 0 && lineType < s32(PTK_NUM_LINE_TYPES) &&
      u32(lineIndex) < PtkGetNumLines(lineType) && PtkGetNumLineSegs(lineType, u32(lineIndex)) > 0) {
    AILine_t rec{};
    const Vec4_t at{start->vx, start->vy, start->vz, 1.0f};
    AILineCalcNearestPoint(-1, lineType, lineIndex, &rec, &at);
    d->segment = rec.loc.segment;
    d->t = rec.loc.t;
  }
  d->dist = -1.0f;
  Move(cam, d, 0.0f);
  CamMainWarpToDest(cam);
}

void CamDriveSetFeetPerSec(CamMain_t* cam, f32 speed) {
  CamDemoTraceCall("CamDriveSetFeetPerSec", "%g", double(speed));
  if (CamDrive_t* d = CamMainDrive(cam)) d->speed = speed;
}
void CamDriveSetVelocityFactor(CamMain_t* cam, f32 x, f32 y, f32 z) {
  CamDemoTraceCall("CamDriveSetVelocityFactor", "%g %g %g", double(x), double(y), double(z));
  if (CamMainDrive(cam)) cam->cam.PosVelFactor = Vec3_t{x, y, z};
}
void CamDriveSetAccelerationFactor(CamMain_t* cam, f32 x, f32 y, f32 z) {
  CamDemoTraceCall("CamDriveSetAccelerationFactor", "%g %g %g", double(x), double(y), double(z));
  if (CamMainDrive(cam)) cam->cam.PosAccFactor = Vec3_t{x, y, z};
}
// The frame clock's last tick (tests set it).
void CamDriveSetTickBase(u32 ticks) { u_camDriveTicks = ticks; }
