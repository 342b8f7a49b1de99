// The other cars' engines: a few nearby cars with a voice each (their own
// engine speed, distance, side and a pass-by flag), and one pack voice for
// the averaged field behind them, which also carries the crowd.
#include <cmath>

#include "Source/Common/sound/snd.h"
#include "game/ai/ai.h"
#include "game/ai/aistates.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndfield.h"
#include "game/camera/camdemo.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/render/carobj.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"

// Turns the cars around the listener into two layers of engine sound, refreshed once per
// NSndAIEngineUpdate: first the averages for the pack voice, then one voice for each of the chosen
// near cars. Both layers share _nsndAIEngine, which holds the counts, the voices and the last
// words sent. NSndAIEngineInit must come first, since the update and the camera change do nothing
// without it. It leaves volumeEnable at 0, so everything stays silent until NSndAIEngineMute(0). A
// camera change recounts the cars and creates or releases voices to match.
const s32 _NSndAI_aMaxEnginesNonInteractive[4] = {8, 4, 4, 4};
// Both limits are indexed by the number of local players less one: three players in an interactive
// race get at most 2 car voices.
const s32 _NSndAI_aMaxEnginesInteractive[4] = {4, 3, 2, 2};
// Spreads cars that run at the same engine speed apart in pitch: at 6000 rpm, factor 0 gives 6000
// and factor 1 gives 6480.
const f32 _magicRPMAdjustment[8] = {1.0f, 1.08f, 0.9259f, 1.16f, 1.0f, 1.06f, 0.94f, 1.12f};
NSndAIEngine_t _nsndAIEngine;

namespace {
CamMain_t* _NSndAIMainViewportCamera;
Vec3_t _NSndAIMainViewportCameraPrevPos;
u32 _NSndAIuLastTickCount;
// Stays 0 until an update has stored a tick count; before that there is no interval to divide the
// camera's movement by.
u8 _NSndAIHaveTick;
// Between shutdown and the next init the module's voices and cars are stale.
u8 _NSndAIInit;

constexpr u32 kCar = NSND_CLASS_ENGINE_AICAR;
constexpr u32 kPack = NSND_CLASS_PACK;

#define NSND_AIENGINE_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_AIENGINE])
#define NSND_AIPACK_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_AIPACK])

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }
s32 Min(s32 a, s32 b) { return a < b ? a : b; }

// A car's engine speed; physics gone wrong counts as a stopped engine.
f32 Rpm(const Car_t* car) {
  const f32 r = car && car->pPhysics ? car->pPhysics->fRpm : 0.0f;
  return std::isfinite(r) ? r : 0.0f;
}

bool IsPace(const Car_t* car) { return car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE; }
bool IsHuman(const Car_t* car) { return car->cPlayerIndex >= 0; }
NSndOutOfRaceQueryT _outOfRace;
bool OutOfRace(const Car_t* car) {
  const u8 out = _outOfRace ? _outOfRace(car->iCarIndex) : AICarIsOutOfRace(car->iCarIndex);
  // In race stage 16 no car counts as out of the race, whatever the query answers.
  return out && RSGetRaceStage() != 16;
}

// The TV shot's sound weights. No shot record carries them yet, so the
// module's own weights hold.
bool ShotWeights(f32* pack, f32* car, f32* doppler) {
  (void)pack;
  (void)car;
  (void)doppler;
  return false;
}

// Sets both counts from the players, the AI and whether the race is interactive. With 43 cars, one
// local player and AI, 42 others remain: the car voices are limited to 4 when interactive and 8
// when not, and the pack to NSND_AI_MAX_PACK.
void _NSndAIEngineUpdateNumCars() {
  NSndAIEngine_t& m = _nsndAIEngine;
  const s32 local = GameGetNumPlayersLocal();
  // With no local player the clamp still yields index 0, so the tables are never read at -1.
  const s32 l = Clamp(local, 1, 4) - 1;
  const s32 others = GameGetNumCars() - local;
  const bool ai = GameGetNumAI() > 0;
  if (!RSRaceIsInteractive()) {
    const s32 n = ai ? others : local;
    m.numPackCars = Min(n, NSND_AI_MAX_PACK);
    m.numCarVoices = Min(n, _NSndAI_aMaxEnginesNonInteractive[l]);
  } else if (ai) {
    m.numPackCars = Min(others, NSND_AI_MAX_PACK);
    m.numCarVoices = Min(others, _NSndAI_aMaxEnginesInteractive[l]);
  } else {
    m.numPackCars = m.numCarVoices = 0;
  }
  // The lower bound matters when there are fewer cars than local players, which makes others
  // negative.
  m.numPackCars = Clamp(m.numPackCars, 0, NSND_AI_MAX_PACK);
  m.numCarVoices = Clamp(m.numCarVoices, 0, NSND_AI_MAX_VOICES);
}

// The order must match the ThePack row in nsndclasses.h, because the words carry no names.
void PackMirror(s32* out) {
  const NSndAIEngine_t& m = _nsndAIEngine;
  out[0] = m.packRpm;
  out[1] = m.packDistance;
  out[2] = m.packVolume;
  out[3] = m.packPitch;
}

// Acts only when the count moves between zero and a positive number: 0 to 20 creates the voice, 20
// to 30 keeps it, 30 to 0 releases it.
void _NSndAIEngineUpdatePackHandle(s32 oldCount, s32 newCount) {
  NSndAIEngine_t& m = _nsndAIEngine;
  if (oldCount == newCount) return;
  if (!m.packVoice && newCount > 0 && NSND_AIPACK_ENABLED) {
    m.packRpm = m.packDistance = m.packVolume = m.packPitch = 0;
    s32 mirror[4];
    PackMirror(mirror);
    m.packVoice = NSndVoiceCreate(kPack, mirror);
  } else if (m.packVoice && newCount < 1) {
    NSndVoiceRelease(&m.packVoice, kPack);
  }
}

void SilenceSent(NSndAIEngineEntry_t& e) {
  e.sent[NSND_AI_RPM] = e.sent[NSND_AI_DISTANCE] = e.sent[NSND_AI_AZIMUTH] = e.sent[NSND_AI_VOLUME] = 0;
  e.sent[NSND_AI_PASSBY] = 0;
  // 4096 stands for a doppler of 1.0, as in the pitch target of _NSndAICarUpdate.
  e.sent[NSND_AI_PITCH] = 4096;
}

// Growing fills the entries without a voice and gives each the lowest free pitch factor; with
// factors 0 and 1 taken, the next two get 2 and 3. Shrinking releases the entries from newCount up
// to the old count.
void _NSndAIEngineUpdateCarHandles(s32 oldCount, s32 newCount) {
  NSndAIEngine_t& m = _nsndAIEngine;
  if (oldCount == newCount) return;
  if (newCount > oldCount) {
    if (!NSND_AIENGINE_ENABLED) return;
    u8 used[8] = {};
    for (s32 j = 0; j < newCount; ++j)
      if (m.cars[j].voice && m.cars[j].multiplierIndex >= 0 && m.cars[j].multiplierIndex < 8)
        used[m.cars[j].multiplierIndex] = 1;
    for (s32 j = 0; j < newCount; ++j) {
      NSndAIEngineEntry_t& e = m.cars[j];
      if (e.voice) continue;
      s32 k = 0;
      while (k < 8 && used[k]) ++k;
      if (k == 8) k = 0;
      e.multiplierIndex = k;
      e.rpmMultiplier = _magicRPMAdjustment[k];
      used[k] = 1;
      // With no previous car, the first one assigned does not count as a change, so its values are
      // taken at once and not ramped.
      e.car = nullptr;
      e.passByCountdown = 0;
      SilenceSent(e);
      e.voice = NSndVoiceCreate(kCar, e.sent);
    }
  } else {
    for (s32 j = newCount < 0 ? 0 : newCount; j < oldCount && j < NSND_AI_MAX_VOICES; ++j) {
      NSndVoiceRelease(&m.cars[j].voice, kCar);
      m.cars[j].car = nullptr;
    }
  }
}

// Walks the listener-sorted cars; skip says which are not wanted.
template <typename SkipT>
s32 Walk(Car_t** list, s32 n, SkipT skip) {
  // Fills list with the first n cars, nearest first, that skip lets through. The rest of the list
  // becomes null, so callers may read all n places.
  s32 chosen = 0;
  const s32 total = GameGetNumCars();
  for (s32 i = 0; chosen < n && i < total; ++i) {
    Car_t* car = nullptr;
    NSndGameGetCarByDistance(i, &car);
    if (!car) break;
    if (skip(car)) continue;
    list[chosen++] = car;
  }
  for (s32 j = chosen; j < n; ++j) list[j] = nullptr;
  return chosen;
}

s32 _NSndAIPackSelectCars(Car_t** list, s32 n) {
  const bool ai = GameGetNumAI() != 0;
  // With nine racers or fewer the filter rejects each car, which leaves the pack empty.
  const bool few = GameGetNumRacers() <= 9;
  return Walk(list, n, [&](const Car_t* car) {
    return IsPace(car) || (IsHuman(car) && ai) || OutOfRace(car) || !(Rpm(car) >= 2000.0f) ||
           !CarObjGetVisibility(car) || few;
  });
}

f32 Doppler(Car_t* car) {
  f32 d = 1.0f;
  NSndGameGetCarDistance(car, nullptr, nullptr, &d);
  return d;
}

// Chooses the nearest n suitable cars, then orders them by doppler, lowest first. A car's entry
// can therefore change from one update to the next, so its pitch factor is carried along by car
// index; otherwise its tone would jump at each reordering.
void _NSndAICarSelectCars(Car_t** list, s32 n) {
  NSndAIEngine_t& m = _nsndAIEngine;
  s8 map[NSND_MAX_CARS];
  for (s8& v : map) v = -1;
  // Must be read before the loops below overwrite multiplierIndex, since the entries still
  // describe the previous update.
  for (const NSndAIEngineEntry_t& e : m.cars)
    if (e.car && e.carIndex >= 0 && e.carIndex < NSND_MAX_CARS) map[e.carIndex] = s8(e.multiplierIndex);
  u8 used[8] = {};
  const bool interactive = RSRaceIsInteractive() != 0;
  const s32 chosen = Walk(list, n, [&](Car_t* car) {
    // A car that already has a player engine instance is left out, so it is not heard twice.
    return (!interactive && IsPace(car)) || NSndEngineGetInstance(car) >= 0 || OutOfRace(car) ||
           !(Rpm(car) >= 2000.0f) || !CarObjGetVisibility(car);
  });
  // At most eight: an insertion sort on the floats themselves.
  for (s32 i = 1; i < chosen; ++i) {
    Car_t* c = list[i];
    const f32 dc = Doppler(c);
    s32 j = i - 1;
    while (j >= 0 && NSndAIDopplerBefore(dc, Doppler(list[j]))) {
      list[j + 1] = list[j];
      --j;
    }
    list[j + 1] = c;
  }
  auto kept = [&](const Car_t* car) {
    const s32 i = car->iCarIndex;
    return i >= 0 && i < NSND_MAX_CARS && map[i] >= 0 && map[i] < 8 ? map[i] : -1;
  };
  // Returning cars claim their factors before new ones are served. If a car with factor 2 moves to
  // entry 1 and a new car takes entry 0, entry 1 keeps 2 and the new car gets the lowest factor
  // left, here 0.
  for (s32 j = 0; j < chosen; ++j) {
    const s32 k = kept(list[j]);
    if (k < 0) continue;
    m.cars[j].multiplierIndex = k;
    m.cars[j].rpmMultiplier = _magicRPMAdjustment[k];
    used[k] = 1;
  }
  for (s32 j = 0; j < chosen; ++j) {
    if (kept(list[j]) >= 0) continue;
    s32 k = 0;
    while (k < 8 && used[k]) ++k;
    if (k == 8) k = 0;
    m.cars[j].multiplierIndex = k;
    m.cars[j].rpmMultiplier = _magicRPMAdjustment[k];
    used[k] = 1;
  }
}

// Averages rpm, doppler and distance over the selected cars and pushes one set of words. An
// average of 7000 rpm with a doppler of 1.05 is sent as 7350.
void _NSndAIPackUpdate() {
  NSndAIEngine_t& m = _nsndAIEngine;
  f32 w = m.packWeight;
  f32 shotPack = 0.0f, shotCar = 0.0f, shotDoppler = 1.0f;
  if (CamDemoIsActive() && ShotWeights(&shotPack, &shotCar, &shotDoppler) && shotPack > 0.0f) w = shotPack;
  Car_t* list[NSND_AI_MAX_PACK];
  const s32 n = _NSndAIPackSelectCars(list, m.numPackCars);
  f32 rpm = 0.0f, doppler = 0.0f, distance = 0.0f;
  s32 count = 0;
  for (s32 i = 0; i < n; ++i) {
    f32 d = 0.0f, p = 0.0f, D = 1.0f;
    NSndGameGetCarDistance(list[i], &d, &p, &D);
    rpm += Rpm(list[i]);
    doppler += D;
    // The weight blends the two distances: with w at 0.25, d at 1000 and p at 600 the result is
    // 900.
    distance += d * (1.0f - w) + p * w;
    ++count;
  }
  if (count != 0) {
    rpm /= f32(count);
    doppler /= f32(count);
    distance /= f32(count);
    m.packRpm = Clamp(NSndSatS32(rpm * doppler), 0, 10000);
    m.packDistance = Clamp(NSndSatS32(distance), 0, 32767);
    u16 az = 0;
    NSndGameCalcNonScaledSoundParams(&az, &m.packVolume, NSND_TYPE_AI_PACK);
  } else {
    m.packVolume = 0;
    m.packDistance = 65535;
  }
  const s32 type = RSGetRaceType();
  // Race types other than 3, 4, 5 and 7 use a fixed volume of 20, replacing the result of either
  // branch above.
  if (type != 3 && type != 4 && type != 5 && type != 7) m.packVolume = 20;
  if (m.packVoice) {
    // Applied last, so that muting also silences the fixed volume.
    m.packVolume *= m.volumeEnable;
    s32 mirror[4];
    PackMirror(mirror);
    NSndVoicePush(m.packVoice, kPack, mirror);
  }
}

// Moves one step without overshooting: from 100 to 250 in steps of 60 gives 160, 220, 250.
s32 Toward(s32 from, s32 to, s32 step) {
  if (from < to) return from + step < to ? from + step : to;
  if (from > to) return from - step > to ? from - step : to;
  return from;
}

void _NSndAICarUpdate() {
  NSndAIEngine_t& m = _nsndAIEngine;
  // 1. The listener's own motion, in feet a tick.
  Vec3_t listenerVel{0.0f, 0.0f, 0.0f};
  u8 measured = 0;
  const u32 ticks = _RM_uActualTicks;
  // Needs a single local player, as only one listener is measured, and a new tick count, as dt
  // would otherwise be zero.
  if (GameGetNumPlayersLocal() == 1 && (!_NSndAIHaveTick || ticks != _NSndAIuLastTickCount)) {
    CamMain_t* cam = NSndGamePlayerCamera(0);
    if (cam) {
      Vec3_t pos{};
      CamMainGetPosition(cam, &pos);
      // After a camera switch only the position is stored; the jump between two cameras would
      // otherwise read as enormous speed.
      if (cam != _NSndAIMainViewportCamera) {
        _NSndAIMainViewportCamera = cam;
        _NSndAIMainViewportCameraPrevPos = pos;
      } else {
        if (_NSndAIHaveTick) {
          // The unsigned subtraction still gives the right interval when the tick counter wraps.
          const f32 dt = f32(ticks - _NSndAIuLastTickCount);
          const Vec3_t& prev = _NSndAIMainViewportCameraPrevPos;
          listenerVel = {(pos.vx - prev.vx) / dt, (pos.vy - prev.vy) / dt, (pos.vz - prev.vz) / dt};
          measured = std::isfinite(listenerVel.vx) && std::isfinite(listenerVel.vy) && std::isfinite(listenerVel.vz);
          if (!measured) listenerVel = {0.0f, 0.0f, 0.0f};
        }
        _NSndAIMainViewportCameraPrevPos = pos;
      }
    }
  }
  // 2. Weights.
  f32 w = m.carWeight, dopplerWeight = 1.0f;
  f32 shotPack = 0.0f, shotCar = 0.0f, shotDoppler = 1.0f;
  if (CamDemoIsActive() && ShotWeights(&shotPack, &shotCar, &shotDoppler) && shotCar > 0.0f) {
    w = shotCar;
    dopplerWeight = shotDoppler;
  }
  // 3. The cars.
  Car_t* list[NSND_AI_MAX_VOICES] = {};
  _NSndAICarSelectCars(list, m.numCarVoices);
  for (s32 j = 0; j < NSND_AI_MAX_VOICES; ++j) {
    NSndAIEngineEntry_t& e = m.cars[j];
    Car_t* car = j < m.numCarVoices ? list[j] : nullptr;
    if (!car) {
      // 5. An idle entry is silent.
      e.weightedDoppler = 1.0f;
      e.car = nullptr;
      e.rawRpm = e.perceivedDistance = e.distance = 0.0f;
      SilenceSent(e);
      continue;
    }
    // 4a.
    const Vec4_t cv = car->pPhysObj ? car->pPhysObj->vVelocity : Vec4_t{};
    const f32 rx = listenerVel.vx - cv.vx, ry = listenerVel.vy - cv.vy, rz = listenerVel.vz - cv.vz;
    // Sixty ticks make a second, so 1.5 feet a tick becomes 90 feet a second and passes the 73
    // limit below.
    const f32 relative = std::sqrt(rx * rx + ry * ry + rz * rz) * 60.0f;
    // Only replacing one car by another counts; an entry that was idle has no old sound to glide
    // from.
    const bool changed = car != e.car && e.car != nullptr;
    if (changed) {
      f32 speedSq = 0.0f;
      NSndGameGetCameraInfoByCar(car, &speedSq, nullptr, nullptr);
      // e.rawRpm still belongs to the previous car here. The glide hides the swap only if both
      // engines were turning.
      if (speedSq > 3.0f && Rpm(car) != 0.0f && e.rawRpm != 0.0f) e.rampActive = 1;
    }
    // 4b.
    f32 d = 0.0f, p = 0.0f, D = 1.0f;
    NSndGameGetCarDistance(car, &d, &p, &D);
    u16 az = 0;
    s32 scratch = 0;
    NSndGameCalcCarSoundParams(car, &az, &scratch, NSND_TYPE_AI_ENGINE);
    const f32 dw = D * dopplerWeight;
    // 4c.
    e.target[NSND_AI_RPM] = Clamp(NSndSatS32(Rpm(car) * e.rpmMultiplier * dw), 0, 10000);
    e.target[NSND_AI_DISTANCE] = Clamp(NSndSatS32(d * (1.0f - w) + p * w), 0, 15000);
    e.target[NSND_AI_PITCH] = Clamp(NSndSatS32(dw * 4096.0f), 2048, 8192);
    e.target[NSND_AI_AZIMUTH] = NSndGameReduceStereoSpread(az, _NSndAICarStereoSpread);
    u16 az0 = 0;
    NSndGameCalcNonScaledSoundParams(&az0, &e.target[NSND_AI_VOLUME], NSND_TYPE_AI_ENGINE);
    // 4d.
    if (changed) e.passByCountdown = 0;
    if (e.passByCountdown != 0) --e.passByCountdown;
    // The countdown is lowered before a new pass can set it to 10, so the flag goes out in ten
    // updates and drops in the eleventh.
    if (e.passByCountdown == 0) e.sent[NSND_AI_PASSBY] = 0;
    // 4e.
    const f32 prev = NSndGameGetPrevDopplerValue(car);
    // A doppler moving through 1.0 means the car has changed between closing and receding, for
    // example from 1.04 to 0.97. The limits on speed and distance keep slow or distant crossings
    // from raising the flag.
    const bool crossed = (prev > 1.0f && D < 1.0f) || (prev < 1.0f && D > 1.0f);
    const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
    if (crossed && speed > 73.0f && d < 200.0f && relative > 73.0f && measured) {
      e.sent[NSND_AI_PASSBY] = 1;
      e.passByCountdown = 10;
    }
    // 4f.
    if (e.rampActive) {
      e.sent[NSND_AI_RPM] = Toward(e.sent[NSND_AI_RPM], e.target[NSND_AI_RPM], RPM_RAMP);
      e.sent[NSND_AI_DISTANCE] = Toward(e.sent[NSND_AI_DISTANCE], e.target[NSND_AI_DISTANCE], DISTANCE_RAMP);
      e.sent[NSND_AI_PITCH] = Toward(e.sent[NSND_AI_PITCH], e.target[NSND_AI_PITCH], DOPPLERDEV_RAMP);
      e.sent[NSND_AI_AZIMUTH] = NSndRampAzimuth(e.sent[NSND_AI_AZIMUTH], e.target[NSND_AI_AZIMUTH], AZIMUTH_RAMP);
      // Azimuth is not waited for; once the ramp ends, the next update copies its target directly.
      if (e.sent[NSND_AI_RPM] == e.target[NSND_AI_RPM] && e.sent[NSND_AI_DISTANCE] == e.target[NSND_AI_DISTANCE] &&
          e.sent[NSND_AI_PITCH] == e.target[NSND_AI_PITCH])
        e.rampActive = 0;
      e.sent[NSND_AI_VOLUME] = e.target[NSND_AI_VOLUME];
    } else {
      // Copies five words only, because the pass-by word is managed by steps 4d and 4e and has no
      // target.
      for (u32 k = 0; k < 5; ++k) e.sent[k] = e.target[k];
    }
    e.car = car;
    e.carIndex = car->iCarIndex;
    e.rawRpm = Rpm(car);
    e.weightedDoppler = dw;
    e.perceivedDistance = p;
    e.distance = d;
  }
  // 6. Silence below 3000 rpm, mute, push.
  for (NSndAIEngineEntry_t& e : m.cars) {
    // Tests the rpm as sent, not the car's own: 3200 rpm with factor 0.9259 falls to about 2963
    // and is silent.
    if (e.sent[NSND_AI_RPM] <= 2999) e.sent[NSND_AI_VOLUME] = 0;
    if (!e.voice) continue;
    e.sent[NSND_AI_VOLUME] *= m.volumeEnable;
    // The doppler reaches the voice through the rpm.
    s32 mirror[6] = {e.sent[NSND_AI_RPM], e.sent[NSND_AI_DISTANCE], e.sent[NSND_AI_AZIMUTH],
                     e.sent[NSND_AI_VOLUME], 4096, e.sent[NSND_AI_PASSBY]};
    NSndVoicePush(e.voice, kCar, mirror);
  }
  // 7.
  _NSndAIuLastTickCount = ticks;
  _NSndAIHaveTick = 1;
}
}  // namespace

// Null restores the AICarIsOutOfRace check.
void NSndAISetOutOfRaceQuery(NSndOutOfRaceQueryT fn) { _outOfRace = fn; }

// Comparisons with NaN are false both ways and would upset the sort, so a non-finite doppler
// counts as 1.0. Equal values return false, which keeps such cars in distance order.
bool NSndAIDopplerBefore(f32 a, f32 b) {
  if (!std::isfinite(a)) a = 1.0f;
  if (!std::isfinite(b)) b = 1.0f;
  return a < b;
}

void NSndAIEngineInit() {
  NSndTracef("NSndAIEngineInit");
  if (!SndEnabled()) return;
  NSndAIEngine_t& m = _nsndAIEngine;
  // A second init without a shutdown must not leak the voices it clears.
  if (_NSndAIInit) {
    NSndVoiceRelease(&m.packVoice, kPack);
    for (NSndAIEngineEntry_t& e : m.cars) NSndVoiceRelease(&e.voice, kCar);
  }
  m = NSndAIEngine_t{};
  m.volumeEnable = 0;
  for (NSndAIEngineEntry_t& e : m.cars) {
    e.voice = nullptr;
    e.passByCountdown = 0;
    e.multiplierIndex = -1;
  }
  m.packWeight = DEFAULT_PACK_RELATIVE_WEIGHT;
  m.carWeight = DEFAULT_CAR_RELATIVE_WEIGHT;
  _NSndAIMainViewportCamera = nullptr;
  _NSndAIHaveTick = 0;
  _NSndAIInit = 1;
  _NSndAIEngineUpdateNumCars();
  // Passing 0 as the old count makes any positive count look like growth, so the voices get
  // created.
  _NSndAIEngineUpdatePackHandle(0, m.numPackCars);
  _NSndAIEngineUpdateCarHandles(0, m.numCarVoices);
}

void NSndAIEngineCameraChanged() {
  if (!SndEnabled() || !_NSndAIInit) return;
  NSndAIEngine_t& m = _nsndAIEngine;
  const s32 oldPack = m.numPackCars, oldCars = m.numCarVoices;
  _NSndAIEngineUpdateNumCars();
  _NSndAIEngineUpdatePackHandle(oldPack, m.numPackCars);
  _NSndAIEngineUpdateCarHandles(oldCars, m.numCarVoices);
}

void NSndAIEngineUpdate() {
  if (!SndEnabled() || !_NSndAIInit) return;
  // Lives until the function returns, so the pushes of both updates fall within it.
  NSndVoiceBatch batch;
  _NSndAIPackUpdate();
  _NSndAICarUpdate();
}

// Only sets the factor; it is heard from the next update's push. Init resets it to 0, so an unmute
// must follow init.
void NSndAIEngineMute(u8 mute) {
  NSndTracef("NSndAIEngineMute", "%d", mute ? 1 : 0);
  _nsndAIEngine.volumeEnable = mute ? 0 : 1;
}

void NSndAIEngineShutdown() {
  NSndTracef("NSndAIEngineShutdown");
  if (!SndEnabled()) {
    // The library is gone and its instances with it.
    _nsndAIEngine = NSndAIEngine_t{};
    _NSndAIInit = 0;
    return;
  }
  NSndAIEngine_t& m = _nsndAIEngine;
  NSndVoiceRelease(&m.packVoice, kPack);
  for (NSndAIEngineEntry_t& e : m.cars) {
    NSndVoiceRelease(&e.voice, kCar);
    e.car = nullptr;
  }
  _NSndAIInit = 0;
}

// Silences the voices at once but keeps them, so the next update fills them with fresh values
// again.
void NSndAIEnginePurgeAllInstances() {
  NSndTracef("NSndAIEnginePurgeAllInstances");
  if (!SndEnabled() || !_NSndAIInit) return;
  NSndAIEngine_t& m = _nsndAIEngine;
  m.packRpm = m.packDistance = m.packVolume = 0;
  if (m.packVoice) {
    s32 mirror[4];
    PackMirror(mirror);
    NSndVoicePush(m.packVoice, kPack, mirror);
  }
  for (NSndAIEngineEntry_t& e : m.cars) {
    if (!e.voice) continue;
    SilenceSent(e);
    NSndVoicePush(e.voice, kCar, e.sent);
  }
}

// The start of racing: both engine families audible, the player engines
// running again.
void NSndGameResumeEngines() {
  NSndTracef("NSndGameResumeEngines");
  NSndEngineMute(0);
  NSndEngineResume();
  NSndAIEngineMute(0);
}
