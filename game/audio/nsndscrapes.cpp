// Scrape sounds: one voice per kind (car against car, wall, roof on the
// ground, a bare rim), owned by one human car at a time, kept alive by the
// physics' start and continue calls; and the one-shot tire-stamp donut.
#include <cmath>

#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndfield.h"
#include "game/audio/nsndgame.h"
#include "game/flow/gamemanager.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"

// Each kind has one instance here: its car is the owner and its voice the playing sound. Starting
// tests the voice, while continuing and stopping test the car, so the two fields must be kept in
// step.
NSndScrapes_t _nsndScrapes;
// Within this file only the rim update reads this. Init and shutdown clear it, so sparks do not
// carry over into the next race.
u8 _NSndScrapes_bAnyTireAnywhereSparking;

namespace {
// Between init and shutdown only: the race's cars are valid then.
u8 _NSndScrapes_bInit;
// Added to the rim intensity rather than used as a floor: 30 becomes 80, and 100 is capped at 127.
constexpr s32 _NSndScrapes_iMinIntWhenSparking = 50;
constexpr f32 loFactor = 0.0f, hiFactor = 1.0f;
// 3600 / 5280, the factor from feet per second to miles per hour: 88 becomes 60.
constexpr f32 kMph = 0.6818182f;
constexpr f32 kLife = 0.05f;  // a car-to-car scrape not continued for this long stops

// The sound type goes into the position calculation, the class into creating, pushing and
// releasing the voice, and the family into the enable flags.
struct ScrapeKindRow {
  s32 soundType;
  u32 cls;
  s32 family;
};
// The kind is used as the index without a check, so rows must follow the order of the NSND_SCRAPE_
// values. Roof shares the wall's class and family, so disabling that family keeps both from
// getting a voice.
const ScrapeKindRow _NSndScrapes_Lookup[NSND_SCRAPE_KINDS] = {
    {NSND_TYPE_SCRAPE_CAR, NSND_CLASS_SCRAPE_CAR2CAR, NSND_FAMILY_SCRAPE_CAR2CAR},
    {NSND_TYPE_SCRAPE_WALL, NSND_CLASS_SCRAPE_CAR2WALL, NSND_FAMILY_SCRAPE_CAR2WALL},
    {NSND_TYPE_SCRAPE_ROOF, NSND_CLASS_SCRAPE_CAR2WALL, NSND_FAMILY_SCRAPE_CAR2WALL},
    {NSND_TYPE_SCRAPE_RIM, NSND_CLASS_SCRAPE_RIM2GROUND, NSND_FAMILY_SCRAPE_RIM2GROUND},
};
// Slots of the block handed to the voice. The donut's block has its own order, so these do not
// apply there.
enum : u32 { M_INTENSITY, M_SPEED, M_AZIMUTH, M_VOLUME };

// kLife is measured on this scale: 0.05 equals 50 units of uTime.
f32 Now() { return f32(gameData.uTime) * 0.001f; }

// Clamped into lo..hi; NaN gives lo.
f32 Clamp(f32 v, f32 lo, f32 hi) { return v > lo ? (v < hi ? v : hi) : lo; }

f32 SpeedOf(const Car_t* car) { return car && car->pPhysics ? car->pPhysics->fSpeed : 0.0f; }

bool LocalHuman(const Car_t* car) { return car && car->cPlayerIndex >= 0 && car->iRemote == 0; }

Vec3_t V3(const Vec4_t* p) { return p ? Vec3_t{p->vx, p->vy, p->vz} : Vec3_t{0.0f, 0.0f, 0.0f}; }

// Fills the block only; the voice gets it when it is created or at the next push. Speed is stored
// as a magnitude, so its sign makes no difference.
void SetMembers(NSndScrapeInstanceT& s, Car_t* car, f32 intensity, u16 az, s32 vol) {
  s.members[M_INTENSITY] = s32(Clamp(intensity, 0.0f, 127.0f));
  s.members[M_SPEED] = NSndSatS32(std::fabs(SpeedOf(car) * kMph));
  s.members[M_AZIMUTH] = az;
  s.members[M_VOLUME] = vol;
}

// Refused while the kind already has a voice, so a second car cannot take a playing scrape. The
// volume is tested before anything is stored, so an inaudible scrape claims no owner.
void _NSndScrapesStartCarToSurface(s32 kind, Car_t* car, const Vec3_t& position, f32 intensity, f32 contact) {
  NSndScrapeInstanceT& s = _nsndScrapes.scrapes[kind];
  if (!SndEnabled() || !_NSndScrapes_bInit || !car || car->cPlayerIndex < 0 || s.voice) return;
  const ScrapeKindRow& row = _NSndScrapes_Lookup[kind];
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarPositionSoundParams(car, &position, &az, &vol, row.soundType);
  if (vol <= 0) return;
  s.car = car;
  s.contact = contact;
  s.expiry = Now() + kLife;
  // Owner, contact and expiry are already stored here, so with the family disabled the kind has an
  // owner but no voice.
  if (!gNSndFamilyEnabled[row.family]) return;
  SetMembers(s, car, intensity, az, vol);
  s.voice = NSndVoiceCreate(row.cls, s.members);
  NSndTracef("NSndScrapesStart", "%d %d %d", int(kind), int(CarGetIndex(car)), int(s.members[M_INTENSITY]));
}

// Does nothing unless the car is the owner. New values are heard once NSndScrapesUpdate pushes
// them. Unlike the start, a volume of zero does not end the scrape.
void _NSndScrapesContinueCarToSurface(s32 kind, Car_t* car, const Vec3_t& position, f32 intensity, f32 contact) {
  NSndScrapeInstanceT& s = _nsndScrapes.scrapes[kind];
  if (!car || s.car != car) return;
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarPositionSoundParams(car, &position, &az, &vol, _NSndScrapes_Lookup[kind].soundType);
  s.contact = contact;
  // Moves the deadline forward; only the car-to-car kind is checked against it in
  // NSndScrapesUpdate.
  s.expiry = Now() + kLife;
  SetMembers(s, car, intensity, az, vol);
}

void _NSndScrapesStopCarToSurface(s32 kind, Car_t* car) {
  NSndScrapeInstanceT& s = _nsndScrapes.scrapes[kind];
  if (!car || s.car != car) return;
  NSndVoiceRelease(&s.voice, _NSndScrapes_Lookup[kind].cls);
  // Without an owner, later continue and stop calls for this car do nothing until a new start.
  s.car = nullptr;
  NSndTracef("NSndScrapesStop", "%d %d", int(kind), int(CarGetIndex(car)));
}

// Maps 0..10 onto 0..127. An amount of 5 gives 63.5, which SetMembers cuts to 63; anything above
// 10 counts as 10.
f32 CarCarIntensity(f32 amount) { return Clamp(amount, 0.0f, 10.0f) * 127.0f / 10.0f; }

// The car that plays a car-to-car scrape: A when a local human drives it,
// else B (ignored by the start when B is not a human's).
Car_t* CarCarOwner(Car_t* a, Car_t* b) { return LocalHuman(a) ? a : b; }

// The index must be below both the local player count and 4, so callers can loop over four slots
// and skip the nulls.
Car_t* LocalPlayerCar(s32 player) {
  return player >= 0 && player < GameGetNumPlayersLocal() && player < 4 ? gPlayerCars[player] : nullptr;
}

// Blown tires on other surfaces are left out of both the rim's intensity and its position.
bool _NSndScrapesGoodSurfType(u32 surface) {
  return surface == 0 || surface == 3 || surface == 4 || surface == 6 || surface == 7;
}

// The limit is tested before the conversion to integer; a NaN fails the comparison and gives 127.
s32 _NSndScrapesCalcIntensity(const Car_t* car, s32 tire) {
  const f32 v = NSndTireSpeedValue(car, tire);
  return v < 127.0f ? NSndSatS32(v) : 127;
}

// Finds the local car with the strongest rim scrape, places the sound at its blown tires and hands
// both to the continue call. Called only while the rim voice exists.
void _NSndScrapesUpdateExistingBlownTireSnd() {
  NSndScrapeInstanceT& s = _nsndScrapes.scrapes[NSND_SCRAPE_RIM];
  // If no tire qualifies, the present owner stays and the intensity falls to 0 before sparking is
  // added.
  Car_t* owner = s.car;
  s32 best = -1;
  for (s32 p = 0; p < 4; ++p) {
    Car_t* car = LocalPlayerCar(p);
    if (!car || !car->pTires) continue;
    for (s32 t = 0; t < 4; ++t) {
      if (!NSndTireBlown(car, t) || !_NSndScrapesGoodSurfType(car->pTires[t].uSurface)) continue;
      const s32 i = _NSndScrapesCalcIntensity(car, t);
      // A strict comparison, so on a tie the earlier player keeps the voice.
      if (i > best) {
        best = i;
        owner = car;
      }
    }
  }
  // The sound sits at the mean position of the owner's qualifying tires: two at x 2 and 4 give 3.
  // With none, the position stays at the origin and the division is skipped.
  Vec3_t at{0.0f, 0.0f, 0.0f};
  s32 n = 0;
  for (s32 t = 0; owner && owner->pTires && t < 4; ++t) {
    if (!NSndTireBlown(owner, t) || !_NSndScrapesGoodSurfType(owner->pTires[t].uSurface)) continue;
    const Vec4_t& v = owner->pTires[t].vPosition;
    at.vx += v.vx;
    at.vy += v.vy;
    at.vz += v.vz;
    ++n;
  }
  if (n > 0) at = {at.vx / f32(n), at.vy / f32(n), at.vz / f32(n)};
  // The new owner takes the voice over.
  if (owner != s.car) s.car = owner;
  s32 intensity = best < 0 ? 0 : best;
  if (_NSndScrapes_bAnyTireAnywhereSparking) {
    intensity += _NSndScrapes_iMinIntWhenSparking;
    if (intensity > 127) intensity = 127;
  }
  // The owner was stored in the instance beforehand because this call ignores a car that does not
  // own the kind.
  _NSndScrapesContinueCarToSurface(NSND_SCRAPE_RIM, owner, at, f32(intensity), 0.0f);
}

// Looks at the damage flags alone, not the surface, so a rim over a surface that does not count
// falls quiet without losing its voice. The first match in player order is returned through the
// pointer, which may be null.
bool AnyLocalBlownTire(Car_t** first) {
  for (s32 p = 0; p < 4; ++p) {
    Car_t* car = LocalPlayerCar(p);
    if (car && car->pDamage && (car->pDamage->uTireFlags & 0x0F)) {
      if (first) *first = car;
      return true;
    }
  }
  return false;
}
}  // namespace

// Intensity falls as contact rises. A speed of 100 is 68.18 mph; contact 0.25 takes off 17.05, and
// with both parts truncated the result is 68 - 17 = 51. Contact 0 gives 68, contact 1 gives 0.
s32 NSndScrapesWallIntensity(f32 speed, f32 contact) {
  const f32 i = Clamp(std::fabs(speed * kMph), 0.0f, 127.0f);
  const f32 c = Clamp(contact, loFactor, hiFactor);
  return s32(i) - s32(i * (c - loFactor) / (hiFactor - loFactor));
}

// Voice pointers are cleared without being released, so voices of an earlier race must go through
// NSndScrapesShutdown first.
void NSndScrapesInit() {
  NSndTracef("NSndScrapesInit");
  for (NSndScrapeInstanceT& s : _nsndScrapes.scrapes) {
    s.voice = nullptr;
    s.car = nullptr;
    s.expiry = 0.0f;
    s.contact = 0.0f;
  }
  _nsndScrapes.donutVoice = nullptr;
  _NSndScrapes_bAnyTireAnywhereSparking = 0;
  _NSndScrapes_bInit = 1;
}

void NSndScrapesShutdown() {
  NSndTracef("NSndScrapesShutdown");
  for (s32 k = 0; k < NSND_SCRAPE_KINDS; ++k) {
    NSndVoiceRelease(&_nsndScrapes.scrapes[k].voice, _NSndScrapes_Lookup[k].cls);
    // The owner is a pointer to a race car, so it must not outlast the race.
    _nsndScrapes.scrapes[k].car = nullptr;
  }
  _NSndScrapes_bAnyTireAnywhereSparking = 0;
  _NSndScrapes_bInit = 0;
}

// The car-to-car calls as race audio's trace shows them: car A, car B, amount.
static void TracePair(const char* call, const Car_t* a, const Car_t* b, f32 amount) {
  NSndTracef(call, "%d %d %.1f", a ? int(CarGetIndex(a)) : -1, b ? int(CarGetIndex(b)) : -1, double(amount));
}

void NSndScrapesStartCarCar(Car_t* a, Car_t* b, const Vec4_t* point, f32 amount) {
  TracePair("NSndScrapesStartCarCar", a, b, amount);
  _NSndScrapesStartCarToSurface(NSND_SCRAPE_CAR, CarCarOwner(a, b), V3(point), CarCarIntensity(amount), 0.0f);
}
// Uses the stored owner instead of choosing again, so the pair may arrive in either order. A pair
// without the owner is ignored.
void NSndScrapesContinueCarScrape(Car_t* a, Car_t* b, const Vec4_t* point, f32 amount) {
  TracePair("NSndScrapesContinueCarScrape", a, b, amount);
  Car_t* owner = _nsndScrapes.scrapes[NSND_SCRAPE_CAR].car;
  if (!owner || (owner != a && owner != b)) return;
  _NSndScrapesContinueCarToSurface(NSND_SCRAPE_CAR, owner, V3(point), CarCarIntensity(amount), 0.0f);
}
void NSndScrapesStopCarCar(Car_t* a, Car_t* b) {
  Car_t* owner = _nsndScrapes.scrapes[NSND_SCRAPE_CAR].car;
  if (owner && (owner == a || owner == b)) _NSndScrapesStopCarToSurface(NSND_SCRAPE_CAR, owner);
}
// Any pair containing the owner counts: after A and B start with A as owner, asking about A and a
// third car also gives 1.
u8 NSndScrapesCarCarIsStarted(Car_t* a, Car_t* b) {
  Car_t* owner = _nsndScrapes.scrapes[NSND_SCRAPE_CAR].car;
  return owner && (owner == a || owner == b) ? 1 : 0;
}

// Intensity comes from the car's current speed, so continue calls follow it as it slows. A null
// point is refused here, whereas the car-to-car calls use the origin.
void NSndScrapesStartCarWall(Car_t* car, const Vec3_t* point, f32 contact) {
  if (!car || !point) return;
  _NSndScrapesStartCarToSurface(NSND_SCRAPE_WALL, car, *point, f32(NSndScrapesWallIntensity(SpeedOf(car), contact)),
                                contact);
}
void NSndScrapesContinueWallScrape(Car_t* car, const Vec3_t* point, f32 contact) {
  if (!car || !point) return;
  _NSndScrapesContinueCarToSurface(NSND_SCRAPE_WALL, car, *point,
                                   f32(NSndScrapesWallIntensity(SpeedOf(car), contact)), contact);
}
void NSndScrapesStopCarWall(Car_t* car) { _NSndScrapesStopCarToSurface(NSND_SCRAPE_WALL, car); }

// The roof scrape's calls as race audio's trace shows them: the car.
static void TraceRoof(const char* call, const Car_t* car) { NSndTracef(call, "%d", car ? int(CarGetIndex(car)) : -1); }

void NSndScrapesStartRoofToGround(Car_t* car, const Vec3_t* point, f32 contact) {
  TraceRoof("NSndScrapesStartRoofToGround", car);
  if (!car || !point) return;
  _NSndScrapesStartCarToSurface(NSND_SCRAPE_ROOF, car, *point, f32(NSndScrapesWallIntensity(SpeedOf(car), contact)),
                                contact);
}
void NSndScrapesContinueRoofScrape(Car_t* car, const Vec3_t* point, f32 contact) {
  TraceRoof("NSndScrapesContinueRoofScrape", car);
  if (!car || !point) return;
  _NSndScrapesContinueCarToSurface(NSND_SCRAPE_ROOF, car, *point,
                                   f32(NSndScrapesWallIntensity(SpeedOf(car), contact)), contact);
}
void NSndScrapesStopRoofToGround(Car_t* car) {
  TraceRoof("NSndScrapesStopRoofToGround", car);
  _NSndScrapesStopCarToSurface(NSND_SCRAPE_ROOF, car);
}

// Maps 0..5000 onto 0..127, so 2500 gives 63.5, stored as 63.
void NSndScrapesStartBlownTire(Car_t* car, f32 amount) {
  _NSndScrapesStartCarToSurface(NSND_SCRAPE_RIM, car, Vec3_t{0.0f, 0.0f, 0.0f},
                                Clamp(amount, 0.0f, 5000.0f) * 127.0f / 5000.0f, 0.0f);
}
// The zero intensity is a placeholder: while the voice plays, NSndScrapesUpdate recalculates the
// rim's values before each push.
void NSndScrapesContinueBlownTire(Car_t* car, const Vec3_t* point) {
  if (!car || !point) return;
  _NSndScrapesContinueCarToSurface(NSND_SCRAPE_RIM, car, *point, 0.0f, 0.0f);
}
void NSndScrapesStopBlownTire(Car_t* car) { _NSndScrapesStopCarToSurface(NSND_SCRAPE_RIM, car); }

void NSndScrapesSetSparking(u8 on) {
  NSndTracef("NSndScrapesSetSparking", "%d", on ? 1 : 0);
  _NSndScrapes_bAnyTireAnywhereSparking = on ? 1 : 0;
}

// Only car A is heard; B appears just in the trace.
void NSndScrapesCarCarDonut(Car_t* a, Car_t* b, const Vec4_t* point) {
  TracePair("NSndScrapesCarCarDonut", a, b, 0.0f);
  if (!SndEnabled() || !_NSndScrapes_bInit || !a) return;
  const Vec3_t p = V3(point);
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarPositionSoundParams(a, &p, &az, &vol, NSND_TYPE_DONUT);
  if (vol <= 0) return;
  NSndScrapes_t& d = _nsndScrapes;
  // The order here is speed, volume, azimuth, unlike the scrape block.
  d.donut[0] = NSndSatS32(SpeedOf(a) * kMph);
  d.donut[1] = vol;
  d.donut[2] = az;
  if (!gNSndFamilyEnabled[NSND_FAMILY_CAR_CAR_DONUT]) return;
  // The event plays out inside the audio core: instance and block go at once.
  d.donutVoice = NSndVoiceCreate(NSND_CLASS_DONUT, d.donut);
  NSndVoiceRelease(&d.donutVoice, NSND_CLASS_DONUT);
}

// Pushes the stored values to the playing voices. Car-to-car scrapes also time out here, wall and
// roof last until their stop call, and the rim is started and stopped from the tire damage itself.
void NSndScrapesUpdate() {
  if (!_NSndScrapes_bInit) return;
  NSndScrapes_t& d = _nsndScrapes;
  const f32 t = Now();
  NSndScrapeInstanceT& cc = d.scrapes[NSND_SCRAPE_CAR];
  if (cc.voice) {
    // A continue at 10.00 s sets the expiry to 10.05: an update at 10.04 still pushes, one at
    // 10.05 or later stops the scrape.
    if (t < cc.expiry)
      NSndVoicePush(cc.voice, NSND_CLASS_SCRAPE_CAR2CAR, cc.members);
    else
      _NSndScrapesStopCarToSurface(NSND_SCRAPE_CAR, cc.car);
  }
  for (s32 k : {NSND_SCRAPE_WALL, NSND_SCRAPE_ROOF}) {
    NSndScrapeInstanceT& s = d.scrapes[k];
    if (s.voice) NSndVoicePush(s.voice, _NSndScrapes_Lookup[k].cls, s.members);
  }
  NSndScrapeInstanceT& rim = d.scrapes[NSND_SCRAPE_RIM];
  // Read once, so a rim voice started further down gets its first push in the next update.
  const bool active = rim.voice != nullptr;
  if (active) {
    _NSndScrapesUpdateExistingBlownTireSnd();
    NSndVoicePush(rim.voice, NSND_CLASS_SCRAPE_RIM2GROUND, rim.members);
  }
  Car_t* first = nullptr;
  if (active) {
    // rim.car is read after the rim update, so the stop names the present owner even if the voice
    // has just changed cars.
    if (!AnyLocalBlownTire(nullptr)) _NSndScrapesStopCarToSurface(NSND_SCRAPE_RIM, rim.car);
  } else if (AnyLocalBlownTire(&first)) {
    // Starts at intensity 0; the next update works out the real value.
    NSndScrapesStartBlownTire(first, 0.0f);
  }
}

// Pause and resume leave the scrapes as they are.
void NSndScrapesPauseHack() {}
void NSndScrapesResumeHack() {}
