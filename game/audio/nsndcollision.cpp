// Crash sounds: each car keeps the most important impact of its frame; the
// frame's impacts are ranked against the crashes still playing, and at most
// four crash patches play at once, drawn without repeats from a table by
// impact kind, the part of the car hit and the impact's strength.
#include <cmath>

#include "Source/Common/sound/snd.h"
#include "Source/Common/maths/maths.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndgame.h"
#include "game/world/bodydamage.h"
#include "game/world/car.h"

// Queues, ranks and plays car impacts in two phases. The NSndCollisionCar calls scale a raw impact
// to 0..127, weigh it by the car's distance and store it in that car's queue slot.
// NSndCollisionUpdate then offers the queue to speech, drops finished voices, inserts each queued
// crash into a voice list sorted by falling priority, and plays the voices that got a queue index.
// The queue is emptied last, because playing reads it. Nothing is queued or played outside the
// span from NSndCollisionInit to NSndCollisionShutdown.
NSndCrash_t _nsndCrash;
// Between init and shutdown only: the race's cars are valid then.
static u8 _NSndCollision_bInit;

namespace {
constexpr f32 kThird = 42.333336f;      // 127 / 3
constexpr f32 kTwoThirds = 84.66667f;   // 2 x 127 / 3

// The raw value that counts as full strength, indexed by crash kind; larger ones are clamped to
// it. Raw scales differ by kind: 37.5 between cars and 0.5 at the suspension both come out at
// 63.5.
const f32 _NSndCrash_MaxIntensities[NSND_CRASH_KINDS] = {127.0f, 650.0f, 1.0f, 75.0f, 75.0f};
const s32 kCrashSoundType[NSND_CRASH_KINDS] = {NSND_TYPE_COLLISION_A, NSND_TYPE_COLLISION_A, NSND_TYPE_COLLISION_A,
                                               NSND_TYPE_COLLISION_C, NSND_TYPE_COLLISION_B};

// The list may hold at most 16 entries, the size of the array. An entry reads patch, lowest,
// highest, base, used; base 1 means bank 2 and base 0 the heavy bank.
NSndCrashPatchesT Table(std::initializer_list<NSndCrashPatchEntryT> e) {
  NSndCrashPatchesT t{};
  for (const NSndCrashPatchEntryT& x : e) t.entries[t.count++] = x;
  return t;
}
NSndCrashPatchesT _NSndCrash_CarToCar[4], _NSndCrash_CarToSurface[4];

// Building the tables anew also clears every used mark. Tables 0 and 2 start as equal copies but
// keep separate marks, so a draw from one does not use up a patch of the other.
void ResetTables() {
  const NSndCrashPatchesT cc02 = Table({{2, 0.0f, 127.0f, 1, 0}, {1, kTwoThirds, 126.0f, 0, 0}, {5, 126.0f, 127.0f, 0, 0}});
  _NSndCrash_CarToCar[0] = _NSndCrash_CarToCar[2] = cc02;
  _NSndCrash_CarToCar[1] =
      Table({{1, 0.0f, kTwoThirds, 1, 0}, {0, kTwoThirds, 126.0f, 0, 0}, {6, kTwoThirds, 127.0f, 1, 0}});
  _NSndCrash_CarToCar[3] = Table({{0, 0.0f, 127.0f, 1, 0}});
  const NSndCrashPatchesT cs02 = Table({{4, 0.0f, 127.0f, 1, 0}, {3, kTwoThirds, 126.0f, 0, 0}, {4, 126.0f, 127.0f, 0, 0}});
  _NSndCrash_CarToSurface[0] = _NSndCrash_CarToSurface[2] = cs02;
  _NSndCrash_CarToSurface[1] =
      Table({{3, 0.0f, 127.0f, 1, 0}, {2, kTwoThirds, 126.0f, 0, 0}, {4, 126.0f, 127.0f, 0, 0}});
  _NSndCrash_CarToSurface[3] = Table({{0, 0.0f, 127.0f, 1, 0}});
}

bool Enabled(s32 kind) { return kind >= 0 && kind < NSND_CRASH_KINDS && gNSndFamilyEnabled[NSND_FAMILY_CAR_CRASH]; }

// The result picks table 0, 1 or 2 in _NSndCollisionPlay. A null point and a zone not listed here
// both give 0.
s32 _NSndCollisionGetLocation(const Vec4_t* point) {
  switch (point ? BDGetZoneHit(point) : -1) {
    case 0: case 2: case 5: case 7: return 1;
    case 3: case 4: case 8: case 9: case 10: return 2;
    default: return 0;
  }
}

// Falls in a straight line from full weight at distance 0 to none at 200: intensity 63.5 at
// distance 100 gives 63.5 x 0.5 / 127 = 0.25. The huge start value leaves priority 0 if no
// distance is filled in.
f32 _NSndCollisionCalcPriority(Car_t* car, f32 intensity) {
  f32 d = 10000000.0f;
  NSndGameGetCarDistance(car, &d, nullptr, nullptr);
  const f32 f = d < 200.0f ? 1.0f - 0.005f * d : 0.0f;
  return intensity * f * (1.0f / 127.0f);
}

void _NSndCollisionAdd(Car_t* car, Car_t* other, const Vec4_t* point, f32 raw, s32 kind) {
  if (!SndEnabled() || !_NSndCollision_bInit || !Enabled(kind) || !car) return;
  // A non-finite impact fits no patch entry: dropped.
  if (!std::isfinite(raw)) return;
  const s32 index = CarGetIndex(car);
  if (index < 0 || index >= NSND_MAX_CARS) return;
  const s32 location = _NSndCollisionGetLocation(point);
  const f32 intensity = NSndCollisionScaleIntensity(raw, kind);
  // Drops the faintest hits of each kind: between cars anything under about 0.59 raw (75 / 127),
  // on the ground under about 5.1 (650 / 127).
  if (intensity < 1.0f) return;
  const f32 priority = _NSndCollisionCalcPriority(car, intensity);
  NSndCrashQueueT& q = _nsndCrash.queue[index];
  // On a tie the earlier report stays. A slot is replaced as a whole, so its car, point and kind
  // belong to the same impact.
  if (q.valid && q.priority >= priority) return;
  q.car = car;
  q.other = other;
  q.point = point ? *point : Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
  q.intensity = intensity;
  q.priority = priority;
  q.location = location;
  q.kind = kind;
  q.valid = 1;
}

// Runs on the whole queue before ranking, so a crash that wins no voice can still be spoken of.
// Between cars, raw 60 scales to 101.6 and gives level 2, raw 30 scales to 50.8 and gives level 1.
void _NSndCollisionUpdateSpeech() {
  SndAcquireLock();
  for (NSndCrashQueueT& q : _nsndCrash.queue) {
    if (!q.valid) continue;
    if (q.kind == NSND_CRASH_CAR_CAR) {
      if (q.intensity > kTwoThirds)
        NSpeechPlayCarContact(q.car, q.other, 2);
      else if (q.intensity > kThird)
        NSpeechPlayCarContact(q.car, q.other, 1);
    } else if (q.kind == NSND_CRASH_CAR_WALL && q.intensity > kThird) {
      NSpeechPlayWallContact(q.car);
    }
  }
  SndReleaseLock();
}

// Zero is a valid queue index, so "none" has to be -1 and zeroing alone is not enough.
void ClearVoice(NSndCrashVoiceT& v) {
  v = NSndCrashVoiceT{};
  v.handle = -1;
  v.queueIndex = -1;
}

// Closes the gaps left by finished voices without changing the order, which
// _NSndCollisionAddSelection relies on. A voice that failed to start has handle -1 and goes here
// too.
void _NSndCollisionUpdateVoiceList() {
  NSndCrash_t& c = _nsndCrash;
  for (NSndCrashVoiceT& v : c.voices) v.queueIndex = -1;
  SndAcquireLock();
  s32 kept = 0;
  for (s32 i = 0; i < c.count; ++i) {
    NSndCrashVoiceT& v = c.voices[i];
    if (v.handle == -1 || SndPatchOver(v.handle)) continue;
    if (kept != i) c.voices[kept] = v;
    ++kept;
  }
  // Slots past the kept ones may still hold copies of handles that moved down. StopFourth reads
  // the fourth handle whatever the count, so a stale copy there would stop a patch that is still
  // wanted.
  for (s32 i = kept; i < NSND_CRASH_VOICES; ++i) {
    c.voices[i].handle = -1;
    c.voices[i].intensity = 0.0f;
  }
  c.count = kept;
  SndReleaseLock();
}

// Must run before the fourth slot is overwritten: the handle is the only hold on that patch, and
// it would play on as an uncounted fifth.
void StopFourth() {
  NSndCrashVoiceT& last = _nsndCrash.voices[NSND_CRASH_VOICES - 1];
  if (last.handle != -1) SndStopPatch(last.handle);
  last.handle = -1;
}

// Insertion into a list sorted by falling priority; on a tie the voice already there stays ahead.
// With 0.9, 0.7, 0.5, 0.3 playing, a new 0.6 stops the 0.3, moves the 0.5 with its running patch
// to the fourth place and takes the third.
void _NSndCollisionAddSelection(s32 queueIndex, f32 priority) {
  NSndCrash_t& c = _nsndCrash;
  // From the end up: each lower-ranked voice moves down a place.
  s32 at = c.count;
  while (at > 0 && c.voices[at - 1].priority < priority) {
    if (at == NSND_CRASH_VOICES) {
      StopFourth();
    } else {
      if (at == NSND_CRASH_VOICES - 1) StopFourth();
      c.voices[at] = c.voices[at - 1];
    }
    --at;
  }
  if (at >= NSND_CRASH_VOICES) return;  // ranked below the fourth place: not played
  if (at == NSND_CRASH_VOICES - 1) StopFourth();
  NSndCrashVoiceT& v = c.voices[at];
  v.handle = -1;
  v.queueIndex = queueIndex;
  v.priority = priority;
  if (c.count < NSND_CRASH_VOICES) ++c.count;
}

// The voice is filled in even when nothing sounds, since its priority still ranks it until the
// next update drops it.
void _NSndCollisionPlay(const NSndCrashQueueT& q, NSndCrashVoiceT& v) {
  u16 az = 0;
  s32 listener = 0, bank = NSND_CRASH_BASE_BANK, patch = 0;
  if (q.kind >= 0 && q.kind < NSND_CRASH_KINDS) {
    const Vec3_t p{q.point.vx, q.point.vy, q.point.vz};
    NSndGameCalcCarOffsetSoundParams(q.car, &p, &az, &listener, kCrashSoundType[q.kind]);
    // Underside and suspension hits use table 3 wherever they land; the other kinds go by
    // location, which is 0..2.
    NSndCrashPatchesT* table = (q.kind == NSND_CRASH_CAR_CAR ? _NSndCrash_CarToCar : _NSndCrash_CarToSurface) +
                               (q.kind == NSND_CRASH_UNDERSIDE || q.kind == NSND_CRASH_SUSPENSION ? 3 : q.location);
    NSndCollisionChoosePatch(table, q.intensity, &bank, &patch);
  }
  // Two factors of 0..32767 are multiplied and brought down to 0..127: intensity 63.5 gives curve
  // 17000, and with listener at 32767 the volume is 65. The clamp below keeps the cast to s8 in
  // range.
  const s64 curve = s64(NSndCollisionVolumeCurve(q.intensity));
  const s64 scaled = curve * s64(listener) / 32767;
  s32 volume = s32(f32(scaled) / 32767.0f * 127.0f);
  if (volume < 0) volume = 0;
  if (volume > 127) volume = 127;
  v.handle = -1;
  // A second switch besides the one in Enabled: with this one off, crashes are still queued,
  // spoken of and ranked, but start no patch.
  if (volume > 0 && gNSndFamilyEnabled[NSND_FAMILY_COLLISION]) {
    SNDPLAYOPTS o;
    SndFillPatchOpts(&o);
    o.vol = s8(volume);
    o.azimuth = az;
    o.pitchmult = 4096;
    v.handle = NSndPlayPatch(bank, u16(patch), &o);
    if (v.handle <= 0) v.handle = -1;  // the slot could not play
  }
  v.location = q.location;
  v.kind = q.kind;
  v.intensity = q.intensity;
  v.priority = q.priority;
  v.patch = patch;
  v.bank = bank;
  v.pitch = 4096;
  v.volume = volume;
  v.azimuth = az;
  NSndTracef("NSndCollisionPlay", "%d %d %d %d %d", int(CarGetIndex(q.car)), int(q.kind), int(bank), int(patch),
             int(volume));
}
}  // namespace

f32 NSndCollisionScaleIntensity(f32 raw, s32 kind) {
  if (kind < 0 || kind >= NSND_CRASH_KINDS) return 0.0f;
  const f32 max = _NSndCrash_MaxIntensities[kind];
  const f32 c = raw > 0.0f ? (raw < max ? raw : max) : 0.0f;
  return c * 127.0f / max;
}

// Each third of the range has its own line: 2000 up to near 12000, 9000 up to near 25000, then
// 20000 to 32767. The negated test sends NaN to the first one, where it counts as 0.
s32 NSndCollisionVolumeCurve(f32 i) {
  if (!(i >= kThird)) {
    const f32 c = i > 0.0f ? i : 0.0f;
    return s32(2000.0f + c * 10000.0f / kThird);
  }
  if (i < kTwoThirds) return s32(9000.0f + (i - kThird) * 16000.0f / kThird);
  const f32 top = i < 127.0f ? i : 127.0f;
  return s32(20000.0f + (top - kTwoThirds) * 12767.0f / (127.0f - kTwoThirds));
}

void NSndCollisionChoosePatch(NSndCrashPatchesT* table, f32 intensity, s32* bank, s32* patch) {
  *bank = NSND_CRASH_BASE_BANK;
  *patch = 0;
  if (!table) return;
  const bool heavy = NSndPatchBankIsLoaded(NSND_CRASH_HEAVY_BANK);
  // Both ends are inclusive, so intensity 126 fits an entry ending there and one starting there.
  // Entries of the heavy bank drop out while that bank is not loaded.
  auto fits = [&](const NSndCrashPatchEntryT& e, bool checkUsed) {
    return (!checkUsed || !e.used) && e.lowest <= intensity && intensity <= e.highest && (e.base || heavy);
  };
  const s32 n = table->count < 16 ? table->count : 16;
  s32 candidates = 0;
  for (s32 i = 0; i < n; ++i) candidates += fits(table->entries[i], true);
  bool checkUsed = true;
  // All fitting patches have been used, so the round starts over. The marks of the entire table
  // go, including those for other intensities, and the patch played last may come up again.
  if (candidates == 0) {
    for (s32 i = 0; i < n; ++i) table->entries[i].used = 0;
    checkUsed = false;
    for (s32 i = 0; i < n; ++i) candidates += fits(table->entries[i], false);
  }
  // No candidate even then: bank 2 patch 0, without a draw.
  if (candidates == 0) return;
  // Counts down over the fitting entries only: with r = 1 the first fit is passed over and the
  // second is taken. The test must match the one that counted the candidates.
  s32 r = NSndRand32(candidates);
  for (s32 i = 0; i < n; ++i) {
    NSndCrashPatchEntryT& e = table->entries[i];
    if (!fits(e, checkUsed)) continue;
    if (r-- > 0) continue;
    *patch = s32(e.patch);
    e.used = 1;
    if (!e.base) *bank = NSND_CRASH_HEAVY_BANK;
    return;
  }
}

NSndCrashPatchesT* NSndCollisionTable(s32 carToCar, s32 index) {
  if (index < 0 || index > 3) return nullptr;
  return carToCar ? &_NSndCrash_CarToCar[index] : &_NSndCrash_CarToSurface[index];
}

// The tables are set up even with sound off, so NSndCollisionTable has contents then; the flag
// stays 0 in that case and reports are ignored.
void NSndCollisionInit() {
  NSndTracef("NSndCollisionInit");
  ResetTables();
  if (!SndEnabled()) return;
  for (NSndCrashQueueT& q : _nsndCrash.queue) q = NSndCrashQueueT{};
  for (NSndCrashVoiceT& v : _nsndCrash.voices) ClearVoice(v);
  _nsndCrash.count = 0;
  _NSndCollision_bInit = 1;
}

void NSndCollisionShutdown() {
  NSndTracef("NSndCollisionShutdown");
  _NSndCollision_bInit = 0;
  for (NSndCrashQueueT& q : _nsndCrash.queue) q.valid = 0;
}

namespace {
// The reports as race audio's trace shows them: car, other car, magnitude.
void TraceHit(const char* call, const Car_t* car, const Car_t* other, f32 intensity) {
  NSndTracef(call, "%d %d %.1f", car ? int(CarGetIndex(car)) : -1, other ? int(CarGetIndex(other)) : -1,
             double(intensity));
}
}  // namespace

// The fixed 1.0 scales to exactly 1 of 127, the least that _NSndCollisionAdd lets through, and so
// plays at the quiet end of the curve (2236 of 32767).
void NSndCollisionCarBottomGround(Car_t* car, const Vec4_t* point) {
  TraceHit("NSndCollisionCarBottomGround", car, nullptr, 1.0f);
  _NSndCollisionAdd(car, nullptr, point, 1.0f, NSND_CRASH_UNDERSIDE);
}
void NSndCollisionCarGround(Car_t* car, const Vec4_t* point, f32 intensity) {
  TraceHit("NSndCollisionCarGround", car, nullptr, intensity);
  _NSndCollisionAdd(car, nullptr, point, intensity, NSND_CRASH_GROUND);
}
// Called on every bump of every car: not traced.
void NSndCollisionCarSuspensionGround(Car_t* car, const Vec4_t* point, f32 intensity) {
  // Full strength is 1.0 for this kind, so what passes is already 63.5 or more after scaling.
  if (intensity >= 0.5f) _NSndCollisionAdd(car, nullptr, point, intensity, NSND_CRASH_SUSPENSION);
}
void NSndCollisionCarCar(Car_t* car, Car_t* other, const Vec4_t* point, const Vec4_t*, f32 intensity) {
  TraceHit("NSndCollisionCarCar", car, other, intensity);
  _NSndCollisionAdd(car, other, point, intensity, NSND_CRASH_CAR_CAR);
}
void NSndCollisionCarWall(Car_t* car, const Vec4_t* point, f32 intensity) {
  TraceHit("NSndCollisionCarWall", car, nullptr, intensity);
  _NSndCollisionAdd(car, nullptr, point, intensity, NSND_CRASH_CAR_WALL);
}

// Playing waits until every car is ranked, so a crash pushed out by a later car in the same update
// is never started.
void NSndCollisionUpdate() {
  if (!SndEnabled() || !_NSndCollision_bInit) return;
  NSndCrash_t& c = _nsndCrash;
  _NSndCollisionUpdateSpeech();
  _NSndCollisionUpdateVoiceList();
  for (s32 i = 0; i < NSND_MAX_CARS; ++i)
    if (c.queue[i].valid) _NSndCollisionAddSelection(i, c.queue[i].priority);
  SndAcquireLock();
  for (NSndCrashVoiceT& v : c.voices)
    if (v.queueIndex != -1) _NSndCollisionPlay(c.queue[v.queueIndex], v);
  SndReleaseLock();
  for (NSndCrashQueueT& q : c.queue) q.valid = 0;
}
