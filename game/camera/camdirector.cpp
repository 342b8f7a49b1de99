// Television camera lists and director.
#include "game/camera/camdirector.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "game/audio/nsound.h"
#include "game/camera/camdemo.h"
#include "game/camera/camgame.h"
#include "game/camera/camneeds.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/track.h"
#include "ui/host/vui.h"

namespace {
// Decides which television shot is on air and which cars it follows. In each process call the
// director refreshes the usable track cameras, judges whether a cut is due, picks and applies new
// targets, then judges again and cuts. Every cut ends in Force, which changes layout 0's camera
// type and fills in the shot. One static record holds the current camera, cars, locks and cut
// count, and is shared with the shot code. A cut requested inside layout 0's frame step is merely
// marked and has to be carried out afterwards through CamDemoDirectorRunPendingCut.
constexpr s32 kStageGreen = 3;
constexpr s32 kStagePitCamera = 12;
constexpr s32 kStageReplay = 16;
constexpr s32 kStagePostPit = 20;
constexpr s32 kStagePaceCar = 33;
constexpr s32 kRacing = 2;

// The idle state: no camera, no cars, no locks. CamDemoDirectorReset writes the same values, so
// the two must be kept alike.
CamDirector_t _CamDemo_Dir{0, 0, CAMDEMO_NO_CAMERA, nullptr, nullptr, nullptr, nullptr, CAMSHOT_NEAR3, 0, 0};
u8 _CamDemo_bCarry;       // a forced cut carries the record across the type change
u8 _CamDemo_bInStep;      // the director runs inside layout 0's frame step
u8 _CamDemo_bCutPending;  // a cut the frame step asked for
u8 _CamDemo_bAired;       // the shot cut last has had a frame step
// The shot of the last cut logged.
struct LoggedCut {
  u32 ms;
  s32 id;
  Car_t* primary;
  Car_t* secondary;
} _CamDemo_LastLogged{0, CAMDEMO_NO_CAMERA, nullptr, nullptr};
// The camera set shown in replays, where the leader's lap does not decide it.
s32 _CamDemoCurrValidSet;
// Codes the random choice draws from: mounted and bumper. The other negative codes, -1 to -3, are
// reached by forcing them.
const s32 _CamDemoValidCarCams[2] = {-4, -5};
CamDemoCutLogFunc_t _CamDemo_pCutLog;
CamCallTraceFunc_t _CamDemo_pTrace;

// Null until CamDemoListInit has created the manager and again after the shutdown, so callers
// check it.
_TrackCameraListC* List() {
  CameraManC* m = CameraManC::Get();
  return m ? &m->GetTrackCameraList() : nullptr;
}
u32 Count() {
  const _TrackCameraListC* l = List();
  return l ? l->GetCount() : 0;
}

bool IsTelevision(CamMain_t* cam) { return CamMainDemo(cam) != nullptr; }
bool GroupStarted(int group) { return flowManager.IsInitialized() && flowManager.IsGroupStarted(group); }
bool SpeedZone() { return GroupStarted(FG_SPEED_ZONE); }
s32 Stage() { return RSGetRaceStage(); }
bool AnyOnTrack() { return RMOAnyCarOnTrack() != 0; }

Car_t* Leader() { return CarLeader; }
bool LeaderOnLastLap() {
  Car_t* l = Leader();
  return l && RMOGetLapNum(l->iCarIndex) == GameGetNumLaps();
}
// True from 90 percent of the leader's last lap on; the first test also guarantees a leader for
// the second.
bool LeaderLastLapFinish() { return LeaderOnLastLap() && RMOGetLapPctComplete(Leader()->iCarIndex) >= 0.9f; }
bool Demo() { return RSRaceTypeIsDemo() != 0; }

Vec3_t CarPos(const Car_t* c) {
  // A car without a body counts as standing at the origin, so distances to it are measured from
  // there.
  if (!c || !c->pPhysObj) return Vec3_t{0.0f, 0.0f, 0.0f};
  const Vec4_t& p = c->pPhysObj->vPosition;
  return Vec3_t{p.vx, p.vy, p.vz};
}
f32 CarDistance(const Car_t* a, const Car_t* b) {
  const Vec3_t pa = CarPos(a), pb = CarPos(b);
  const f32 dx = pa.vx - pb.vx, dy = pa.vy - pb.vy, dz = pa.vz - pb.vz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
s32 Index(const Car_t* c) { return c ? c->iCarIndex : -1; }

bool ValidTargetBase(Car_t* car) {
  if (!car) return false;
  if (!CarObjTVShowable(car)) return false;
  if (RMOGetCarState(car->iCarIndex) != kRacing) return false;
  // On a race weekend with an empty track, a human's car is not shown.
  if (VuiIsRaceWeekend() && !AnyOnTrack() && CarIsHuman(car)) return false;
  return true;
}
bool ValidTarget(Car_t* car) {
  if (!ValidTargetBase(car)) return false;
  // During the leader's last lap of a demo race, the leader is the sole valid target, which draws
  // the coverage to the finish. If the leader cannot be shown, the ordinary rules apply to all
  // cars.
  if (Demo() && LeaderOnLastLap() && ValidTargetBase(Leader())) return car == Leader();
  return true;
}

bool TwoCarShot(s32 shot) { return shot == CAMSHOT_PAIR2 || shot == CAMSHOT_PAIR4; }

// The cut, with where the shot it ends left its camera.
void LogCut(CamMain_t* cam, const Vec3_t& was, f32 wasFov) {
  // Called after the change, so the record already describes the new shot; the old camera's
  // position and view have to be passed in.
  const CamDirector_t& d = _CamDemo_Dir;
  const TrackCameraT* tc = CamDemoGetTrackCamera(d.camId);
  GSLog("camera: cut at %u ms to %d (type %d, set %d) on cars %d and %d, from (%.2f, %.2f, %.2f) fov %.2f",
        TIMEGetTime(), int(d.camId), int(CamGetType(cam)), tc ? int(tc->set) : -1, int(Index(d.pPrimary)),
        int(Index(d.pSecondary)), double(was.vx), double(was.vy), double(was.vz), double(wasFov));
  if (!_CamDemo_pCutLog) return;
  _CamDemo_pCutLog(TIMEGetTime(), _CamDemo_Dir.camId, CamGetType(cam), Index(_CamDemo_Dir.pPrimary),
                   Index(_CamDemo_Dir.pSecondary));
}

// ---- [SECTION] Director steps --------------------------------------------------------------
bool ShouldCut() {
  const CamDirector_t& d = _CamDemo_Dir;
  // Milliseconds since the last cut. Setting lastCut to 0 elsewhere makes this the whole clock,
  // which is how a prompt cut is requested.
  const u32 t = TIMEGetTime() - d.lastCut;
  // Tested ahead of the lock, so this can answer yes for a locked camera; ChangeCamera and Force
  // still refuse the cut then.
  if (!AnyOnTrack()) return t > 10000;
  if (SpeedZone() && Stage() != kStageReplay) return t > 10000;
  if (d.bCamLock) return false;
  // A pair shot that has lost its second car ends at once.
  if (TwoCarShot(d.shot) && !d.pSecondary) return true;
  if (Demo() && LeaderLastLapFinish() && d.camId != CAM_FINISH_ID) return true;
  // The longest a shot may last while cars are running, except in the post-pit stage.
  if (t > 15000 && Stage() != kStagePostPit) return true;
  // Car shots have no stretch of track to leave, so time alone ends them.
  if (d.camId < 0) return t > 5000;
  // A track camera stays on air while the last list update allowed it, which means the primary car
  // is still in its stretch. Once it is not, the shot ends, except for the finish camera in the
  // green stage of a race weekend.
  if (CamDemoListCameraIsValid(d.camId)) return false;
  return !(VuiIsRaceWeekend() && Stage() == kStageGreen && d.camId == CAM_FINISH_ID);
}

void ChooseTargets(bool cut) {
  CamDirector_t& d = _CamDemo_Dir;
  if (RaceWeekendGetSession() == 6 && RSRaceTypeIsRaceWeekend()) return;
  if (d.bTargetLock) return;
  // A target change is already waiting, perhaps a forced one, and must not be overwritten.
  if (d.pNextPrimary != d.pPrimary || d.pNextSecondary != d.pSecondary) return;
  // Pairs are formed below 50 units but given up only beyond 120, so two cars near the limit do
  // not make the shot flip back and forth.
  bool change = TwoCarShot(d.shot) && (!d.pPrimary || !d.pSecondary || CarDistance(d.pPrimary, d.pSecondary) > 120.0f);
  if (cut) {
    const bool on = AnyOnTrack();
    if (!ValidTarget(d.pPrimary) && on) change = true;
    if (d.pSecondary && !ValidTarget(d.pSecondary)) change = true;
    // The same cars are kept for a few cuts, and the random part keeps the switch from falling
    // into a fixed rhythm. The other two tests replace a car that may no longer be shown.
    if (s32(d.cuts) >= 3 + CamRand32(3) && on) change = true;
  }
  if (!change) return;
  Car_t* cand[CAR_MAX];
  s32 n = 0;
  s32 racers = GameGetNumRacers();
  // The candidate array holds CAR_MAX cars, so the racer count is clamped before the loops fill
  // it.
  racers = racers < 0 ? 0 : (racers > CAR_MAX ? CAR_MAX : racers);
  // The first ten positions are preferred. Cars further back are considered if none of those
  // qualifies, and after that the car in front is taken unchecked.
  const s32 first = racers < 10 ? racers : 10;
  for (s32 p = 0; p < first; ++p)
    if (Car_t* c = RMOGetCarByPosition(p); ValidTarget(c)) cand[n++] = c;
  if (n == 0)
    for (s32 p = first; p < racers; ++p)
      if (Car_t* c = RMOGetCarByPosition(p); ValidTarget(c)) cand[n++] = c;
  if (n == 0)
    if (Car_t* c = RMOGetCarByPosition(0)) cand[n++] = c;
  // With no candidate at all the head of the car list is used; if that is null too, the targets
  // are left empty.
  Car_t* primary = n > 0 ? cand[CamRand32(n)] : cars;
  d.pNextPrimary = primary;
  d.pNextSecondary = nullptr;
  if (!primary) return;
  // The secondary is the neighbour ahead if it is close and valid, otherwise the one behind,
  // otherwise none.
  Car_t* ahead = RMOTrafficGetCarAhead(primary->iCarIndex);
  Car_t* behind = RMOTrafficGetCarBehind(primary->iCarIndex);
  if (ahead && ahead != primary && CarDistance(ahead, primary) < 50.0f && ValidTarget(ahead))
    d.pNextSecondary = ahead;
  else if (behind && behind != primary && CarDistance(behind, primary) < 50.0f && ValidTarget(behind))
    d.pNextSecondary = behind;
}

void ChangeTargets(CamMain_t* cam) {
  CamDirector_t& d = _CamDemo_Dir;
  if (d.pNextPrimary == d.pPrimary && d.pNextSecondary == d.pSecondary) return;
  const TrackCameraT* tc = CamDemoGetTrackCamera(d.camId);
  // The shot can stay on air if the current track camera also covers the new car. A car shot has
  // no track camera record and so fails this test, and the helicopter is excluded.
  const bool ok = d.pNextPrimary && d.pPrimary && d.pNextPrimary->pPhysObj && d.pPrimary->pPhysObj && tc &&
                  tc->type != CAMTYPE_HELICOPTER && CamDemoListCameraIsValidForCar(d.camId, d.pNextPrimary);
  CamDemo_t* demo = CamMainDemo(cam);
  if (ok) {
    if (demo) {
      Vec3_t oldBase, newBase, vel;
      f32 speed;
      const Vec3_t p0 = CarPos(d.pPrimary), n0 = CarPos(d.pNextPrimary);
      const Vec4_t& v0 = d.pNextPrimary->pPhysObj->vVelocity;
      if (TwoCarShot(d.shot) && d.pNextSecondary && d.pNextSecondary->pPhysObj) {
        // If the old target was a single car, it stands in for both ends of the old midpoint.
        const Vec3_t p1 = d.pSecondary ? CarPos(d.pSecondary) : p0, n1 = CarPos(d.pNextSecondary);
        const Vec4_t& v1 = d.pNextSecondary->pPhysObj->vVelocity;
        oldBase = Vec3_t{(p0.vx + p1.vx) * 0.5f, (p0.vy + p1.vy) * 0.5f, (p0.vz + p1.vz) * 0.5f};
        newBase = Vec3_t{(n0.vx + n1.vx) * 0.5f, (n0.vy + n1.vy) * 0.5f, (n0.vz + n1.vz) * 0.5f};
        vel = Vec3_t{(v0.vx + v1.vx) * 0.5f, (v0.vy + v1.vy) * 0.5f, (v0.vz + v1.vz) * 0.5f};
      } else {
        oldBase = p0;
        newBase = n0;
        vel = Vec3_t{v0.vx, v0.vy, v0.vz};
      }
      speed = std::sqrt(vel.vx * vel.vx + vel.vy * vel.vy + vel.vz * vel.vz) * 60.0f;
      // Tells the shake that its base has jumped from the old target to the new one, so the jump
      // is not taken for movement of the car.
      CamShakyCamRetarget(&demo->shaky, &oldBase, &newBase, &vel, speed);
    }
    // The running shot counts as the first one on the new cars.
    d.cuts = 1;
  } else {
    // The current camera cannot show the new cars: a zero count makes ChangeCamera prefer a car
    // shot, and the zero time makes the cut due.
    d.cuts = 0;
    d.lastCut = 0;
  }
  d.pPrimary = d.pNextPrimary;
  d.pSecondary = d.pNextSecondary;
  if (demo) demo->distance = 999999.0f;
  // The flags still describe the old car; refreshing them here lets the second ShouldCut in the
  // same process call judge the new one.
  CamDemoListUpdate(d.camId, d.pPrimary);
}

void Force(CamMain_t* cam, s32 id);

void ChangeCamera(CamMain_t* cam) {
  CamDirector_t& d = _CamDemo_Dir;
  if (d.bCamLock) return;
  // The percentage chance of a track camera rather than a car shot. The replay stage is tested
  // last and overrides the demo value.
  s32 chance = 100;
  if (Demo()) chance = LeaderOnLastLap() ? 100 : 50;
  if (Stage() == kStageReplay) chance = HlrIsTVSet() ? 100 : 75;
  // With no cars to follow, or in the speed zone, the choice is not random: the track cameras are
  // shown in turn.
  if ((VuiIsRaceWeekend() && !AnyOnTrack()) || (SpeedZone() && Stage() != kStageReplay)) {
    // The walk is bounded by the count: it ends even when the current id
    // is not listed and every camera is a zoom or a helicopter.
    // Back at the current camera, it is forced again when it may be.
    const u32 n = Count();
    s32 id = d.camId;
    for (u32 k = 0; k < n; ++k) {
      id = CamDemoListGetNextCam(id);
      const TrackCameraT* tc = CamDemoGetTrackCamera(id);
      if (tc && tc->type != CAMTYPE_HELICOPTER && tc->type != CAMTYPE_TV_ZOOM) {
        Force(cam, id);
        return;
      }
      if (id == d.camId) break;
    }
    Force(cam, -5);  // nothing usable: a car shot
    return;
  }
  if (Demo() && LeaderLastLapFinish()) {
    // The lock has to follow the cut, because Force refuses to work on a locked camera and
    // starting a television camera clears the lock.
    Force(cam, CAM_FINISH_ID);
    CamDemoDirectorLockCamera(CamGameGetCamera(0), 1);
    return;
  }
  s32 id;
  if (d.cuts > 0) {
    id = CamDemoListGetRandomCamID(chance);
    if (d.camId == -4 || d.camId == -5) id = CamDemoListGetRandomCamID(chance);
  } else {
    // The first cut after a target change uses a chance of 0, so the new car is introduced by a
    // car shot whenever one is allowed.
    id = CamDemoListGetRandomCamID(0);
  }
  Force(cam, id);
}

s32 CarShotType(s32 code) {
  switch (code) {
    case -5: return CAMTYPE_TV_BUMPER;
    case -4: return CAMTYPE_TV_MOUNTED;
    case -3: return CAMTYPE_TV_SWEEP;
    case -2: return CAMTYPE_TV_CAR;
    default: return CAMTYPE_TV_FRONTAL;
  }
}

void Force(CamMain_t* cam, s32 id) {
  CamDirector_t& d = _CamDemo_Dir;
  // The change is made on layout 0 whichever camera was passed in, so both must exist.
  if (!cam || !CamGameGetCamera(0)) return;
  if (d.bCamLock) return;
  bool again = false;
  if (id >= 0 && !CamDemoGetTrackCamera(id)) id = CAMDEMO_NO_CAMERA;  // no such track camera
  if (id < -5 || id == 0x7FFFFFFF) id = CAMDEMO_NO_CAMERA;
  // Without a usable id, the green stage falls back to the finish camera. Otherwise a bumper shot
  // fills in, marked so that it is replaced as soon as the timing rules permit.
  if (id == CAMDEMO_NO_CAMERA) {
    if (Stage() == kStageGreen && CamDemoGetTrackCamera(CAM_FINISH_ID)) {
      id = CAM_FINISH_ID;
    } else {
      id = -5;
      again = true;
    }
  }
  // Done before the type change, while the old camera's shake record is still there to be
  // retargeted.
  ChangeTargets(cam);
  NSndGameCameraChanged(0);
  const u32 cuts = d.cuts;
  // Copied now, because the type change may replace the camera these values belong to.
  const Vec3_t was = CamMainHdr(cam)->ObjHdr.Pos;
  const f32 wasFov = CamMainHdr(cam)->Fovy;
  // Starting the new television camera calls CamDemoDirectorOnTelevisionInit, which would
  // otherwise clear the cars and the cut count. The flag is lowered right after the change so that
  // an unrelated start does clear them.
  _CamDemo_bCarry = 1;
  if (id < 0) {
    CamGameChangeType(0, CarShotType(id));
    _CamDemo_bCarry = 0;
    CamMain_t* now = CamGameGetCamera(0);
    // Set after the type change, which resets the shot to CAMSHOT_NEAR3.
    d.shot = CAMSHOT_NEAR5;
    CamMainFollow(now, CAMFOCUS_CAR, d.pPrimary, 0);
    CamMainWarpToDest(now);
  } else {
    TrackCameraT* tc = CamDemoGetTrackCamera(id);
    s32 type = tc->type;
    // During the pit stages a fixed camera is run as a following zoom, so it tracks the car
    // instead of holding its framing.
    if ((type == CAMTYPE_TV_FIXED_A || type == CAMTYPE_TV_FIXED_B) &&
        (Stage() == kStagePitCamera || Stage() == kStagePostPit))
      type = CAMTYPE_TV_ZOOM;
    CamGameChangeType(0, type);
    _CamDemo_bCarry = 0;
    CamMain_t* now = CamGameGetCamera(0);
    // Has to follow the type change, since DemoInit clears the pointer; the fixed and zoom shots
    // place nothing until it is set.
    if (CamDemo_t* demo = CamMainDemo(now)) demo->pTrackCam = tc;
    s32 shot = CamRand32(6);
    // A pair framing needs two cars. The post-pit stage goes the other way and insists on a pair
    // when there is a second car.
    if (TwoCarShot(shot) && !d.pSecondary) shot = CAMSHOT_NEAR3;
    if (Stage() == kStagePostPit && d.pSecondary) shot = CAMSHOT_PAIR4;
    d.shot = shot;
    // A trackside camera stands on its own, so it is given no car as focus.
    CamMainFollow(now, CAMFOCUS_NONE, nullptr, 0);
  }
  CamMain_t* now = CamGameGetCamera(0);
  d.camId = id;
  d.cuts = cuts + 1;
  if (CamDemo_t* demo = CamMainDemo(now)) CamShakyInit(&demo->shaky, now->type);
  // Must come after the type change, which stamps the current time.
  if (again) d.lastCut = 0;
  // The race start forces the opening shot from more than one place in the
  // same frame: the same shot on the same cars again, before it was ever
  // stepped, is the cut already logged.
  LoggedCut& last = _CamDemo_LastLogged;
  const bool repeat = !_CamDemo_bAired && TIMEGetTime() == last.ms && id == last.id && d.pPrimary == last.primary &&
                      d.pSecondary == last.secondary;
  _CamDemo_bAired = 0;
  // Just the logging is skipped; the cut itself has already been made.
  if (repeat) return;
  last = LoggedCut{TIMEGetTime(), id, d.pPrimary, d.pSecondary};
  LogCut(now, was, wasFov);
}
}  // namespace

// ---- [SECTION] Lists -------------------------------------------------------------------------
void CamDemoListInit() {
  CameraManC* m = CameraManC::Create();
  m->LoadTrackCameras(s32(TrackGetTrackID()));
}

void CamDemoListShutdown() {
  if (CameraManC* m = CameraManC::Get()) m->UnloadTrackCameras();
  CameraManC::Destroy();
}

// Picks the group of track cameras in use. In a race it follows the leader's lap parity, so odd
// laps use set 1 and even laps set 0, and the view changes from lap to lap; without a leader it is
// set 0.
s32 CamDemoGetTVCamSet() {
  if (GroupStarted(FG_RACE) && flowManager.GetActiveStage(FG_RACE) == kStagePaceCar) return CAMSET_PACE;
  if (RSRaceStageIsReplay()) return _CamDemoCurrValidSet;
  Car_t* l = Leader();
  return l ? s32(RMOGetLapNum(l->iCarIndex)) & 1 : 0;
}
void CamDemoSetTVCamSet(s32 set) { _CamDemoCurrValidSet = set; }

TrackCameraT* CamDemoGetTrackCamera(s32 id) {
  // Negative ids are car shots and have no track camera record.
  if (id < 0) return nullptr;
  CameraManC* m = CameraManC::Get();
  return m ? m->GetTrackCamera(id) : nullptr;
}

u8 CamDemoListCameraIsValid(s32 id) {
  // A car shot has no range to leave. For a track camera the answer is the flag from the last
  // CamDemoListUpdate, not a fresh test.
  if (id < 0) return 1;
  const TrackCameraT* tc = CamDemoGetTrackCamera(id);
  return tc ? tc->allowed : 0;
}

void CamDemoListGetStartEndVals(s32 id, f32* start, f32* end) {
  const TrackCameraT* tc = CamDemoGetTrackCamera(id);
  // An unknown id leaves both outputs untouched.
  if (!tc) return;
  if (start) *start = tc->start;
  if (end) *end = tc->end;
}

u8 CamDemoListInStretch(f32 s, f32 e, f32 p) {
  // The ends do not count as inside. A stretch whose start exceeds its end runs across the start
  // of the line: from 90 to 10, positions 95 and 5 are inside and 50 is not.
  if (s <= e) return s < p && p < e ? 1 : 0;
  return p < e || p > s ? 1 : 0;
}

f32 CamDemoListCarPosition(const Car_t* car) {
  // A negative result means the car cannot be placed on the line. Otherwise it is segment plus
  // fraction, the same scale as a camera's start and end.
  if (!car || !car->pPhysObj || !PTrack_pHdr || PtkGetNumLines(0) == 0) return -1.0f;
  AILine_t rec{};
  const Vec4_t at = car->pPhysObj->vPosition;
  // Car -1: the query keeps nothing of the car's own caches.
  AILineCalcNearestPoint(-1, 0, 0, &rec, &at);
  return f32(rec.loc.segment) + rec.loc.t;
}

void CamDemoListUpdate(s32 currentId, Car_t* car) {
  _TrackCameraListC* l = List();
  if (!l) return;
  const f32 p = CamDemoListCarPosition(car);
  // What the allowed rule asks of the race is the same for every camera of
  // one update: asked once (the same answers as CamDemoDirectorTrackCamIsAllowed).
  const bool noHelicopter = Stage() == kStageReplay && HlrIsTVSet();
  const s32 tvSet = CamDemoGetTVCamSet();
  const bool replay = RSRaceStageIsReplay() != 0;
  for (TrackCamIteratorC it(l); it.IsValid(); it.AdvanceForward()) {
    TrackCameraT* tc = it.GetCurrent();
    // An unplaced car puts every camera out of range.
    tc->inRange = car && p >= 0.0f ? CamDemoListInStretch(tc->start, tc->end, p) : 0;
    u8 r = noHelicopter && tc->type == CAMTYPE_HELICOPTER ? 0 : tc->inRange;
    // A camera from another set is refused, but outside replays the one on air is kept. When the
    // leader's new lap flips the set, the running shot is therefore not cut off. Any change here
    // must also be made in CamDemoDirectorTrackCamIsAllowed.
    if (!(tc->set == tvSet || tc->set == CAMSET_ALL || tc->id == CAM_FINISH_ID) && (replay || tc->id != currentId)) r = 0;
    tc->allowed = r;
  }
}

u8 CamDemoListCameraIsValidForCar(s32 id, Car_t* car) {
  if (id < 0) return 1;
  const TrackCameraT* tc = CamDemoGetTrackCamera(id);
  if (!tc) return 0;
  const f32 p = CamDemoListCarPosition(car);
  const u8 in = car && p >= 0.0f ? CamDemoListInStretch(tc->start, tc->end, p) : 0;
  // The id is passed as the current one too, so outside replays a camera from another set is
  // judged on range alone. The position is worked out afresh and the stored flags stay as they
  // are.
  return CamDemoDirectorTrackCamIsAllowed(id, id, tc->set, in);
}

s32 CamDemoListGetNextCam(s32 id) {
  _TrackCameraListC* l = List();
  if (!l || l->GetCount() == 0) return CAMDEMO_NO_CAMERA;
  TrackCamIteratorC it(l);
  // Car-shot codes are looked up as 0, and if nothing is found the walk starts at the first
  // camera.
  const TrackCameraT* cur = l->FindCamera(id > 0 ? id : 0);
  const TrackCameraT* next = cur ? it.FindNextNeighbor(cur, true) : it.GetFirst();
  return next ? next->id : CAMDEMO_NO_CAMERA;
}

s32 CamDemoListGetRandomCamID(s32 trackChance) {
  const CamDirector_t& d = _CamDemo_Dir;
  _TrackCameraListC* l = List();
  s32 nt = 0;
  if (l)
    for (TrackCamIteratorC it(l); it.IsValid(); it.AdvanceForward()) nt += it.GetCurrent()->allowed ? 1 : 0;
  // Relaxing allows the current car shot to be repeated. With two codes in the table one always
  // differs from the current, so this matters only if the table is cut to one.
  u8 relaxed = 0;
  auto countCars = [&] {
    s32 n = 0;
    for (s32 code : _CamDemoValidCarCams) n += CamDemoDirectorCarCamIsAllowed(d.camId, code, relaxed) ? 1 : 0;
    return n;
  };
  s32 nc = countCars();
  if (nt == 0 && nc == 0) {
    relaxed = 1;
    nc = countCars();
  }
  // Returns the k-th allowed code. It must apply the same test as countCars, or the index drawn
  // from that count would not fit.
  auto carShot = [&](s32 k) {
    for (s32 code : _CamDemoValidCarCams)
      if (CamDemoDirectorCarCamIsAllowed(d.camId, code, relaxed) && k-- == 0) return code;
    return s32(-5);
  };
  // A chance of 0 gives a car shot whenever one is allowed; a higher chance leaves more of the
  // draws to the track cameras.
  if (CamRand32(100) >= trackChance && nc > 0) return carShot(CamRand32(nc));
  if (nt > 0) {
    s32 k = CamRand32(nt);
    for (TrackCamIteratorC it(l); it.IsValid(); it.AdvanceForward())
      if (it.GetCurrent()->allowed && k-- == 0) return it.GetCurrent()->id;
  }
  // Reached when the draw favoured a track camera but none is allowed.
  return carShot(CamRand32(nc));
}

// ---- [SECTION] Director ----------------------------------------------------------------------
void CamDemoDirectorInit() {}
void CamDemoDirectorShutdown() {}

CamDirector_t* CamDemoDirectorRecord() { return &_CamDemo_Dir; }

void CamDemoDirectorOnTelevisionInit() {
  CamDirector_t& d = _CamDemo_Dir;
  // A start that is not part of a forced cut drops the cars, the count and both locks but keeps
  // the camera id.
  if (!_CamDemo_bCarry) {
    const s32 id = d.camId;
    d = CamDirector_t{0, 0, id, nullptr, nullptr, nullptr, nullptr, CAMSHOT_NEAR3, 0, 0};
  }
  // Applies to carried records as well: each new television camera starts unlocked with a fresh
  // clock, so callers lock or adjust it afterwards.
  d.bCamLock = 0;
  d.shot = CAMSHOT_NEAR3;
  d.lastCut = TIMEGetTime();
}

u8 CamDemoDirectorTrackCamIsAllowed(s32 currentId, s32 id, s32 set, u8 inRange) {
  u8 r = inRange;
  // In the replay stage with the television setting on, the helicopter is refused even when the
  // car is in range.
  if (Stage() == kStageReplay && HlrIsTVSet()) {
    const TrackCameraT* tc = CamDemoGetTrackCamera(id);
    if (tc && tc->type == CAMTYPE_HELICOPTER) r = 0;
  }
  if (set == CamDemoGetTVCamSet() || set == CAMSET_ALL || id == CAM_FINISH_ID) return r;
  if (!RSRaceStageIsReplay() && id == currentId) return r;
  return 0;
}

u8 CamDemoDirectorCarCamIsAllowed(s32 currentId, s32 code, u8 relaxed) {
  // Avoids cutting from a car shot to the same one again, unless the caller has found nothing
  // else.
  if (code == currentId && !relaxed) return 0;
  if (Stage() != kStagePostPit) return 1;
  // The frontal shot, code -1, is the one refused in the post-pit stage.
  return code != -1 ? 1 : 0;
}

void CamDemoDirectorProcess(CamMain_t* cam) {
  // Without a camera (split screen) or on another family's camera the
  // director has nothing to direct.
  if (!cam || !IsTelevision(cam)) return;
  if (RSRaceStageIsReplay() && !HlrDemoCamProcessingAllowed()) return;
  CamDirector_t& d = _CamDemo_Dir;
  // ShouldCut reads the flags this sets, so it has to come first.
  if (d.pPrimary) CamDemoListUpdate(d.camId, d.pPrimary);
  const bool cut = ShouldCut();
  ChooseTargets(cut);
  ChangeTargets(cam);
  // Asked again because ChangeTargets may have made a cut due, or have found that the current
  // camera covers the new cars.
  if (!ShouldCut()) return;
  // Inside the camera's own frame step the record must outlive the step:
  // the cut happens when the step is over.
  if (_CamDemo_bInStep && cam == CamGameGetCamera(0))
    _CamDemo_bCutPending = 1;
  else
    ChangeCamera(cam);
}

void CamDemoDirectorForceCamera(CamMain_t* cam, s32 id) {
  CamDemoTraceCall("CamDemoDirectorForceCamera", "%d", int(id));
  Force(cam, id);
}

void CamDemoDirectorForceTargets(CamMain_t* cam, Car_t* primary, Car_t* secondary) {
  CamDemoTraceCall("CamDemoDirectorForceTargets", "%d %d", int(Index(primary)), int(Index(secondary)));
  if (!cam) return;
  // Only nominates the cars; they take effect at the next ChangeTargets, either from the
  // director's process call or from a forced camera. To show them in a forced shot, call this
  // first.
  _CamDemo_Dir.pNextPrimary = primary;
  _CamDemo_Dir.pNextSecondary = secondary;
}

void CamDemoDirectorLockCamera(CamMain_t* cam, u8 lock) {
  CamDemoTraceCall("CamDemoDirectorLockCamera", "%d", int(lock));
  // Lock after forcing a camera, not before: a locked camera refuses the cut.
  if (cam) _CamDemo_Dir.bCamLock = lock;
}
void CamDemoDirectorLockTargets(CamMain_t* cam, u8 lock) {
  CamDemoTraceCall("CamDemoDirectorLockTargets", "%d", int(lock));
  if (cam) _CamDemo_Dir.bTargetLock = lock;
}
void CamDemoDirectorInvalidatePreviousCamera(CamMain_t* cam) {
  CamDemoTraceCall("CamDemoDirectorInvalidatePreviousCamera", "%s", "");
  if (cam) _CamDemo_Dir.camId = CAMDEMO_NO_CAMERA;
}

void CamDemoDirectorSetCutLog(CamDemoCutLogFunc_t fn) { _CamDemo_pCutLog = fn; }

// ---- [SECTION] Frame-step hooks ------------------------------------------------------------
void CamDemoDirectorStepBegin() {
  _CamDemo_bInStep = 1;
  // Marks the current shot as stepped, so forcing the same shot again is logged as a new cut.
  _CamDemo_bAired = 1;
}
void CamDemoDirectorStepEnd() { _CamDemo_bInStep = 0; }
u8 CamDemoDirectorRunPendingCut() {
  if (!_CamDemo_bCutPending) return 0;
  // Cleared before the checks, so a request is dropped if layout 0 has meanwhile left the
  // television family. Call this once the frame step has ended.
  _CamDemo_bCutPending = 0;
  CamMain_t* cam = CamGameGetCamera(0);
  if (!IsTelevision(cam)) return 0;
  ChangeCamera(cam);
  return 1;
}
void CamDemoDirectorReset() {
  // The log and trace hooks are not touched, so they stay installed from one race to the next.
  _CamDemo_Dir = CamDirector_t{0, 0, CAMDEMO_NO_CAMERA, nullptr, nullptr, nullptr, nullptr, CAMSHOT_NEAR3, 0, 0};
  _CamDemo_bCarry = 0;
  _CamDemo_bInStep = 0;
  _CamDemo_bCutPending = 0;
  _CamDemo_bAired = 0;
  _CamDemo_LastLogged = LoggedCut{0, CAMDEMO_NO_CAMERA, nullptr, nullptr};
  _CamDemoCurrValidSet = 0;
}

void CamDemoSetCallTrace(CamCallTraceFunc_t fn) { _CamDemo_pTrace = fn; }
void CamDemoTraceCall(const char* call, const char* fmt, ...) {
  // Without a hook the arguments are not formatted at all.
  if (!_CamDemo_pTrace) return;
  char args[96];
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to 95 characters and stays terminated.
  std::vsnprintf(args, sizeof args, fmt, ap);
  va_end(ap);
  _CamDemo_pTrace(call, args);
}
