// A field of cars for the car-dynamics tests and benchmark, built without the
// database: the records are filled here, the cars stand on a fast line of a
// generated sample track, and a test driver writes each car's controls every
// tick (throttle and brake toward the line's recorded speeds, steering toward
// a point ahead on the line). Not part of the program.
#pragma once
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/flow/gamemanager.h"
#include "game/ai/ai.h"
#include "game/race/racemonitor.h"
#include "game/time/gamerand.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/cardyn.h"
#include "game/world/carphys.h"
#include "game/world/line.h"
#include "game/world/physobj.h"
#include "game/world/ptrack.h"
#include "game/world/ptrack_query.h"
#include "game/world/ptrackloc.h"
#include "game/world/vehparams.h"
#include "platform/byteorder.h"
#include "trackgen/trackgen.h"

namespace cardyn {

constexpr s32 kFastLine = 1;  // line type of the fast lines

struct Field {
  Car_t car[CAR_MAX];
  PhysObj_t body[CAR_MAX];
  PhysBB_t box[CAR_MAX];
  CarInfo_t info[CAR_MAX];
  CarSetup_t setup[CAR_MAX];
  CarTire_t tires[CAR_MAX][4];
  CarTrackLoc_t loc[CAR_MAX];
  CarDamage_t damage[CAR_MAX];
  CarPhysics_t phys[CAR_MAX];
  CarModMom_t modMom[CAR_MAX];
  CarInput_t input[CAR_MAX];
  CarPlayerInfo_t playerInfo[CAR_MAX];
  AILine_t ref[CAR_MAX];
  AILine_t cur[CAR_MAX];
};

// The grip of the loaded sample track against the paved friction's 1.1:
// its physics tweak rows scale the cars' grip by it (the short oval's 1.8,
// as its recorded speeds take it); with no database here the field's set-up
// scales the sets as those rows do.
inline f32 trackGripScale = 1.0f;

// The sample track i of the generator as the loaded model; its recorded
// speeds and lap time in *info. False with the reason in *error.
inline bool LoadSampleTrack(int i, trackgen::Track* info, std::string* error) {
  // Generated once per run and sample; parsed afresh for every field.
  static std::vector<u8> blobs[3];
  static trackgen::Track infos[3];
  static ptrack_t model;
  if (i < 0 || i > 2) return false;
  trackGripScale = f32(trackgen::SampleTracks()[size_t(i)].grip / 1.1);
  if (blobs[i].empty()) {
    ptrack_t built;
    std::vector<u8> speeds;
    if (!trackgen::BuildModel(trackgen::SampleTracks()[size_t(i)], &built, &speeds, &infos[i], error)) return false;
    infos[i].speeds = speeds;
    blobs[i] = PtkSerialiseBlob(built);
  }
  *info = infos[i];
  PtkSetModel(nullptr);
  model = ptrack_t{};
  if (PtkParseBlob(blobs[i].data(), u32(blobs[i].size()), &model, error) != 0) return false;
  if (PtkProcessModel(&model, error) != 0) return false;
  PtkSetModel(&model);
  return true;
}

// Recorded speed (mph) of a fast line at a location.
inline f32 RecordedMph(const std::vector<u8>& speeds, const LineLocId_t& at) {
  const u32 type = u32(at.line.type);
  const u32 table = plat::be32(&speeds[8 * type + 4]);
  const u32 samples = plat::be32(&speeds[table + 8 * at.line.index + 4]);
  s32 k = s32(at.t * 31.0f);
  if (k > 30) k = 30;
  if (k < 0) k = 0;
  return f32(speeds[samples + at.segment * 31u + u32(k)]);
}

// n racers (the first `players` of them local players driven through their
// input records) on the loaded track, lined up two abreast on fast lines 0
// and 1 from a point `startFt` along fast line 0, at a speed in ft/s.
inline void SetUpField(Field* f, s32 n, s32 players, f32 startFt, f32 speed, u32 abreast = 2, f32 rowFt = 30.0f) {
  std::memset(static_cast<void*>(f), 0, sizeof *f);
  _gmData.numRacers = s8(n);
  _gmData.numCars = s8(n + 1);
  _gmData.numPlayers = s8(players);
  _gmData.numPlayersLocal = s8(players);
  _gmData.series = 0;
  _gmData.damage = 0;
  _gmData.fuelRate = 1.0f;
  cars = f->car;
  for (s32 p = 0; p < 4; ++p) gPlayerCars[p] = p < players ? &f->car[p] : nullptr;
  // What the car-physics start takes from the database and the track.
  _VehiclePhysicsParametersFillAll();
  for (VehiclePhysicsParameters_t& p : _VePhyPar) {
    p.fAIFrontGripScale *= trackGripScale;
    p.fAIRearGripScale *= trackGripScale;
    p.fPlayerFrictionScale *= trackGripScale;
  }
  trackGripScale = 1.0f;  // one field per loaded track
  CarPhysSetAIDecelForce(1.8f);
  _CarPhys_fSlippingAdj = 0.004f;
  _CarPhys_iIdx15Hz = _CarPhys_iIdx30Hz = _CarPhys_iTireWearIdx = 0;
  _Draft_iIntermittency = 0;
  // Tire wear and fuel use stay off unless a test turns them on, whatever
  // an earlier test left.
  _CarPhysToggleWear(0);
  RMOInitBuffers();
  DeInitRand();
  InitRand(1);  // backfires draw from the global stream
  const u32 lanes = PtkGetNumLines(kFastLine) > 1 && abreast > 1 ? 2 : 1;
  for (s32 i = 0; i < CAR_MAX; ++i) {
    Car_t& c = f->car[i];
    c.iCarIndex = i;
    c.pPhysObj = &f->body[i];
    c.pBB = &f->box[i];
    c.pInfo = &f->info[i];
    c.pSetup = &f->setup[i];
    c.pTires = f->tires[i];
    c.pTrackLoc = &f->loc[i];
    c.pDamage = &f->damage[i];
    c.pPhysics = &f->phys[i];
    c.pModMom = &f->modMom[i];
    c.pInput = &f->input[i];
    c.pPlayerInfo = &f->playerInfo[i];
    c.ai.pRefLine = &f->ref[i];
    c.ai.pCurLine = &f->cur[i];
    c.cPlayerIndex = i < players ? s8(i) : (i < n ? CAR_PLAYER_AI : CAR_PLAYER_NONE);
    c.iControllerKind = i < players ? 1 : 0;
    f->info[i].uDamageAllowed = 1;
    f->info[i].setup.fTirePressure = 20.0f;
    f->info[i].setup.fFrontAero = 75.0f;
    f->info[i].setup.iRearAero = 40;
    f->info[i].setup.iFrontDamperPct = f->info[i].setup.iRearDamperPct = 50;
    f->info[i].setup.iFrontSpringPct = f->info[i].setup.iRearSpringPct = 50;
    f->info[i].setup.iFrontAntiRoll = 7;
    f->info[i].setup.iRearAntiRoll = 2;
    f->info[i].setup.iGearSet = 1;
    const f32 gears[4] = {2.58f, 1.85f, 1.36f, 1.0f};
    std::memcpy(f->setup[i].afGearRatios, gears, sizeof gears);
    f->setup[i].fReverseRatio = 2.9f;
    f->setup[i].fFinalDrive = 4.11f;
    f->damage[i].fEngine = f->damage[i].fRadiator = 1.0f;
    f->damage[i].uFuelCell = 1;
    NewPhysObj(&f->body[i], PHYSOBJ_TYPE_CAR, &c);
    InitCarPhysics(&c);
    // A player's setup reads the same values the computer cars get.
    c.pSetup->fWedge = 0.0f;
    for (int k = 0; k < 4; ++k) c.pSetup->afSprings[k] = _VePhyPar[0].fTireSpringBase;
    _CarPhysSetShiftPoints(&c, c.pSetup);
    if (i >= n) continue;
    RMOSetCarState(i, i < players ? 3 : 2);
    RMOSetCarActive(i, 1);
    RMOSetCarIsOnRoad(i, 1);
    const LineLocId_t start{{kFastLine, u8(i % lanes)}, 0, 0.0f};
    LineLocId_t at;
    f32 travelled;
    LineTravel(&start, startFt - f32(u32(i) / lanes) * rowFt, &at, &travelled);
    Vec3_t pos;
    LineGetPos(&at, &pos);
    pos.vz += 1.0f;
    const Orient3_t angles{0, 0, LineGetYaw(&at)};
    PhysSetPositionAndOrientation(&f->body[i], &pos, &angles);
    CarPhysPutOnGroundAndSetPhysData(&c, speed);
    f->cur[i].loc = at;
  }
}

// Takes the track model away and puts car i at (x, y) on the endless flat
// ground at height 0 that the car update sees without a model, heading +y.
inline void PutOnFlatGround(Field* f, s32 i, f32 x, f32 y, f32 speed) {
  PtkSetModel(nullptr);
  PhysObj_t* b = &f->body[i];
  const Vec3_t pos{x, y, 0.0f};
  const Orient3_t angles{0, 0, 0};
  b->vAngMomentum = {0.0f, 0.0f, 0.0f, 0.0f};
  PhysSetPositionAndOrientation(b, &pos, &angles);
  f->loc[i].vGroundPlane = {0.0f, 0.0f, 1.0f, 0.0f};
  for (int k = 0; k < 4; ++k) {
    f->tires[i][k].fGroundAlt = f->tires[i][k].fSmoothedAlt = 0.0f;
    f->tires[i][k].uSurface = 0;
  }
  CarPhysPutOnGroundAndSetPhysData(&f->car[i], speed);
}

// The test driver of one car: the fast line it follows and what it saw.
struct Driver {
  u8 lane = 0;
  u8 segment = 0;
  f32 t = 0.0f;
  f32 lapPos = -1.0f;
  s32 laps = 0;           // start-line crossings
  u32 lapStartTick = 0;
  u32 lastLapTicks = 0;
  f32 minWallGap = 1e9f;  // ft between the body's centre and the nearest wall base
  f32 target = 0.0f;      // ft/s, refreshed every fourth tick
  u32 calls = 0;
  s32 refSegment = -1;    // last nearest segment of the reference line
};

// Writes one car's controls for this tick: pure pursuit on the fast line,
// speed toward the line's recorded speed at the braking point ahead.
inline void Drive(Car_t* car, Driver* d, const std::vector<u8>& speeds, f32 speedScale) {
  const PhysObj_t* b = car->pPhysObj;
  const Vec3_t p{b->vPosition.vx, b->vPosition.vy, b->vPosition.vz};
  LineNearestPoint(kFastLine, d->lane, &p, &d->segment, &d->t, d->segment);
  const LineLocId_t here{{kFastLine, d->lane}, d->segment, d->t};
  car->ai.pCurLine->loc = here;
  const f32 v = car->pPhysics->fSpeed;  // ft/s
  const f32 look = 18.0f + v * 0.35f;
  LineLocId_t aim;
  f32 travelled;
  LineTravel(&here, look, &aim, &travelled);
  Vec3_t q;
  LineGetPos(&aim, &q);
  const f32 dx = q.vx - p.vx, dy = q.vy - p.vy, dz = q.vz - p.vz;
  const f32 x = dx * b->vXAxis.vx + dy * b->vXAxis.vy + dz * b->vXAxis.vz;
  const f32 y = dx * b->vYAxis.vx + dy * b->vYAxis.vy + dz * b->vYAxis.vz;
  const f32 ld2 = x * x + y * y;
  const f32 delta = std::atan(2.0f * 9.161458f * x / (ld2 > 1.0f ? ld2 : 1.0f));
  const bool player = car->cPlayerIndex >= 0 && RMOGetCarState(car->iCarIndex) == 3;
  // A player's steering is cut with speed (to the set's high-speed scale at 90 mph).
  f32 reach = 0.349f;
  if (player) {
    const VehiclePhysicsParameters_t& P = _VePhyPar[CarPhysVehicleType(car)];
    f32 k = (v - P.fSteerFullSpeedMph * 1.4666667f) / ((90.0f - P.fSteerFullSpeedMph) * 1.4666667f);
    k = k < 0.0f ? 0.0f : (k > 1.0f ? 1.0f : k);
    reach *= 1.0f - k * (1.0f - P.fSteerHighSpeedScale);
  }
  f32 steer = delta / reach;
  steer = steer > 1.0f ? 1.0f : (steer < -1.0f ? -1.0f : steer);
  // The slowest allowed speed over the braking distance ahead.
  if (d->calls++ % 4 == 0) {
    f32 target = 1e9f;
    for (f32 ahead = 0.0f; ahead <= 400.0f; ahead += 25.0f) {
      LineLocId_t at;
      LineTravel(&here, ahead + v * 0.3f, &at, &travelled);
      const f32 rec = RecordedMph(speeds, at) * 1.4666667f * speedScale;
      const f32 allowed = std::sqrt(rec * rec + 2.0f * 20.0f * ahead);
      if (allowed < target) target = allowed;
    }
    d->target = target;
  }
  const f32 err = d->target - v;
  f32 throttle = err > 0.0f ? err * 0.5f : 0.0f;
  f32 brake = err < -1.0f ? (-err - 1.0f) * 0.15f : 0.0f;
  throttle = throttle > 1.0f ? 1.0f : throttle;
  brake = brake > 0.9f ? 0.9f : brake;
  if (player) {
    car->pInput->fThrottle = throttle;
    car->pInput->fBrake = brake;
    car->pInput->fSteering = steer;
  } else {
    car->pPhysics->fThrottle = throttle;
    car->pPhysics->fBrake = brake;
    car->pPhysics->fSteering = steer;
  }
}

// After the tick: lap position for the draft order, laps, and the wall gap.
inline void Observe(Car_t* car, Driver* d, u32 tick) {
  const PhysObj_t* b = car->pPhysObj;
  const Vec3_t p{b->vPosition.vx, b->vPosition.vy, b->vPosition.vz};
  u8 seg = 0;
  f32 t = 0.0f;
  LineNearestPoint(0, 0, &p, &seg, &t, d->refSegment);
  d->refSegment = seg;
  const f32 lap = PtkGetLapPos(seg, t);
  if (d->lapPos >= 0.0f && d->lapPos > 0.9f && lap < 0.1f) {
    if (d->laps > 0) d->lastLapTicks = tick - d->lapStartTick;
    d->lapStartTick = tick;
    ++d->laps;
  }
  d->lapPos = lap;
  RMOSetLapPctComplete(car->iCarIndex, lap);
  const PtkQuad_t* wall = PtkGetWallQuadFromLoc(&car->pTrackLoc->wall);
  if (wall) {
    const f32 gap = std::sqrt(PtkWallBaseDist2(&b->vPosition, wall));
    if (gap < d->minWallGap) d->minWallGap = gap;
  }
}

// A field with its drivers, run tick by tick.
struct Run {
  Field field;
  std::vector<Driver> drivers;
  trackgen::Track track;
  u32 tick = 0;
  f32 speedScale = 1.0f;

  // trackGrip: the cars take the track's grip (off for tests of the car
  // physics itself, whose figures are the paved friction's).
  bool Start(int sample, s32 n, s32 players, f32 startFt, f32 speed, std::string* error, u32 abreast = 2,
             f32 rowFt = 30.0f, bool trackGrip = true) {
    if (!LoadSampleTrack(sample, &track, error)) return false;
    if (!trackGrip) trackGripScale = 1.0f;
    SetUpField(&field, n, players, startFt, speed, abreast, rowFt);
    drivers.assign(size_t(n), Driver{});
    for (s32 i = 0; i < n; ++i) {
      drivers[size_t(i)].lane = field.cur[i].loc.line.index;
      drivers[size_t(i)].segment = field.cur[i].loc.segment;
    }
    return true;
  }
  void Step() {
    for (size_t i = 0; i < drivers.size(); ++i) Drive(&field.car[i], &drivers[i], track.speeds, speedScale);
    UpdateCars(1);
    ++tick;
    for (size_t i = 0; i < drivers.size(); ++i) Observe(&field.car[i], &drivers[i], tick);
  }
};

// FNV-1a over every physics record of the field: bodies, summaries, tires,
// momentum changes and ground planes.
inline u64 HashPhysics(const Field& f, s32 n) {
  u64 h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t bytes) {
    const u8* b = static_cast<const u8*>(p);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (s32 i = 0; i < n; ++i) {
    mix(&f.body[i], sizeof f.body[i]);
    mix(&f.phys[i], sizeof f.phys[i]);
    mix(f.tires[i], sizeof f.tires[i]);
    mix(&f.modMom[i], sizeof f.modMom[i]);
    mix(&f.loc[i].vGroundPlane, sizeof f.loc[i].vGroundPlane);
  }
  return h;
}

}  // namespace cardyn
