// Tire sounds: the rolling sound under the player's car by surface, the
// skids (a voice of its own for each human car, four shared ones for the
// AI cars that skid loudest) and the one-shot of a blow-out.
#include <cmath>

#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndfield.h"
#include "game/camera/cammain.h"
#include "game/flow/gamemanager.h"
#include "game/world/car.h"
#include "game/world/cardamage.h"
#include "game/world/carphys.h"
#include "game/world/ptrackloc.h"

// Keeps a rolling voice and a skid voice per car entry and refreshes their parameters every frame.
// NSndTiresInit binds entry i to car i and creates the voices human cars start with.
// NSndTiresUpdate then fetches the cars again, updates the human entries one by one, and ranks the
// skidding AI cars for voices that pass through a shared pool. The init flag gates update, purge
// and shutdown, so init has to run first with sound enabled. A skid voice has one of three
// classes, and creating, pushing and releasing it must name the same one.
SndTiresT _Tires[NSND_MAX_CARS];
NSndSkidHandles_t _NSndSkidHandles;

namespace {
u8 _SndTiresInit;
NSndSurfaceQueryT _surface;
s32 g_aiVoices;

#define NSND_TERRAIN_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_TERRAIN])
#define NSND_SKIDS_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_SKIDS])
#define NSND_BLOWN_TIRE_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_BLOWN_TIRE])

// Stereo skid members.
enum : u32 { ST_INT_A, ST_INT_B, ST_AZ_A, ST_AZ_B, ST_VOL, ST_TER_A, ST_TER_B };
// Mono and AI skid members.
enum : u32 { MO_INT, MO_AZ, MO_VOL, MO_TER };
// The three layouts overlay the same skid array, so index 1 is an azimuth for mono and AI but an
// intensity for stereo.
enum : u32 { AI_INT = 0, AI_AZ = 1, AI_VOL = 2, AI_PITCH = 3 };

f32 Clamp01(f32 v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Player indices -1 and -2 wrap to 1 and 0 and fail; index 0 gives 2 and passes.
bool Human(const Car_t* car) { return ((u32(s32(car->cPlayerIndex)) + 2u) & 255u) > 1u; }

u32 Surface(const Car_t* car, s32 tire) { return car->pTires ? car->pTires[tire].uSurface : 0u; }

u8 AnyBlown(const Car_t* car) { return car->pDamage && (car->pDamage->uTireFlags & 0x0F) ? 1 : 0; }

u32 SkidClass(const SndTiresT& t) { return t.stereo ? NSND_CLASS_SKID_STEREO : NSND_CLASS_SKID_MONO; }

// The AI pool: voices given up this frame wait here for a car that starts.
void PoolPut(NSndVoiceBlock_t** voice) {
  if (!*voice) return;
  NSndSkidHandles_t& p = _NSndSkidHandles;
  // Pooling a voice clears the car's pointer, so a voice has one holder at a time. The pool holds
  // four; a fifth voice is released at once.
  if (p.count < 4) {
    p.handles[p.count++] = *voice;
    *voice = nullptr;
  } else {
    NSndVoiceRelease(voice, NSND_CLASS_SKID_AI);
    --g_aiVoices;
  }
}

NSndVoiceBlock_t* PoolTake() {
  NSndSkidHandles_t& p = _NSndSkidHandles;
  return p.count > 0 ? p.handles[--p.count] : nullptr;
}

void _NSndSweepUnusedAISkids() {
  NSndSkidHandles_t& p = _NSndSkidHandles;
  while (p.count > 0) {
    NSndVoiceRelease(&p.handles[--p.count], NSND_CLASS_SKID_AI);
    --g_aiVoices;
  }
}

Vec3_t TirePos(const Car_t* car, s32 tire) {
  const Vec4_t& v = car->pTires[tire].vPosition;
  return {v.vx, v.vy, v.vz};
}

void UpdateTerrain(SndTiresT& t) {
  Car_t* car = t.car;
  const u32 s = _surface ? _surface(car) : car->pTrackLoc ? PtkGetSurfType(&car->pTrackLoc->ground) : 0u;
  const s32 code = NSndTerrainCode(s, AnyBlown(car));
  t.terrain[1] = code;
  const f32 speed = car->pPhysics ? car->pPhysics->fSpeed : 0.0f;
  const s32 mph = NSndSatS32(speed * 0.6818182f);
  // Speed goes out as a magnitude in miles per hour: 100 feet per second, forwards or backwards,
  // gives 68. Negating the lowest s32 would overflow, so it becomes the highest.
  t.terrain[0] = mph < 0 ? (mph == s32(0x80000000u) ? 0x7FFFFFFF : -mph) : mph;
  t.terrain[2] = 0;
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarSoundParams(car, &az, &vol, NSND_TYPE_TIRES_A);
  switch (CamGetType(NSndGamePlayerCamera(car->cPlayerIndex))) {
    case 0: case 1: case 2: case 7: case 8: case 9: case 10: case 16: case 24: break;
    default: vol = 0; break;
  }
  t.terrain[3] = vol;
  // A new terrain code takes a new voice, not a push to the old one. The array has to be complete
  // by now, because it is handed to the create call.
  if (code != t.terrainCode) {
    NSndVoiceRelease(&t.terrainVoice, NSND_CLASS_TERRAIN);
    t.terrainCode = code;
    t.terrainVoice = NSndVoiceCreate(NSND_CLASS_TERRAIN, t.terrain);
  }
  NSndVoicePush(t.terrainVoice, NSND_CLASS_TERRAIN, t.terrain);
}

void StereoMembers(SndTiresT& t) {
  Car_t* car = t.car;
  s32* m = t.skid;
  u16 az = 0;
  s32 vol = 0;
  const Vec3_t p3 = TirePos(car, 3);
  NSndGameCalcCarPositionSoundParams(car, &p3, &az, &vol, NSND_TYPE_TIRES_B);
  // The level of a pair is the larger factor of its two tires, blown ones left out: 0.3 and 0.5
  // give 0.5, sent as 63.
  auto side = [&](s32 a, s32 b) {
    f32 v = 0.0f;
    const f32 fa = NSndTireSkidFactor(car, a), fb = NSndTireSkidFactor(car, b);
    if (fa > 0.0f && !NSndTireBlown(car, a)) v = Clamp01(fa);
    if (fb > v && !NSndTireBlown(car, b)) v = Clamp01(fb);
    return v;
  };
  m[ST_INT_A] = s32(side(0, 2) * 127.0f);
  m[ST_INT_B] = s32(side(1, 3) * 127.0f);
  // The two channels are pinned at three quarters and one quarter of the 16-bit circle, opposite
  // each other, whatever the camera does.
  m[ST_AZ_A] = 49152;
  m[ST_AZ_B] = 16384;
  m[ST_VOL] = vol;
  m[ST_TER_A] = _NSndPtrackToAemsTerrain(Surface(car, 2));
  m[ST_TER_B] = _NSndPtrackToAemsTerrain(Surface(car, 3));
}

void MonoMembers(SndTiresT& t) {
  Car_t* car = t.car;
  s32* m = t.skid;
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarSoundParams(car, &az, &vol, NSND_TYPE_TIRES_B);
  // Tire 2 is the fallback. Another tire replaces it only on terrain 0, unblown and above 0.5, or
  // above 0 when tire 2 is blown. With factors 0.3, 0.6, 0.2 and 0.55, tire 1 is chosen, 0.55 then
  // fails against 0.6, and the intensity sent is 76.
  f32 threshold = NSndTireBlown(car, 2) ? 0.0f : 0.5f;
  s32 chosen = 2;
  for (s32 i = 0; i < 4; ++i) {
    const f32 f = NSndTireSkidFactor(car, i);
    if (_NSndPtrackToAemsTerrain(Surface(car, i)) == 0 && f > threshold && !NSndTireBlown(car, i)) {
      chosen = i;
      threshold = Clamp01(f);
    }
  }
  const f32 intensity = NSndTireBlown(car, chosen) ? 0.0f : Clamp01(NSndTireSkidFactor(car, chosen));
  m[MO_INT] = s32(intensity * 127.0f);
  m[MO_AZ] = az;
  m[MO_VOL] = vol;
  m[MO_TER] = _NSndPtrackToAemsTerrain(Surface(car, chosen));
}

void _NSndUpdateTires(SndTiresT& t) {
  Car_t* car = t.car;
  if (!car || !car->pTires) return;
  if (t.terrainOn) UpdateTerrain(t);
  bool switched = false;
  if (t.stereoAllowed) {
    const s32 type = CamGetType(NSndGamePlayerCamera(car->cPlayerIndex));
    const u8 want = type == 2 || type == 3 || type == 8 || type == 16 || type == 17;
    if (want != t.stereo) {
      // The release comes before the flip because SkidClass reads t.stereo and has to name the
      // class the old voice was made with.
      NSndVoiceRelease(&t.skidVoice, SkidClass(t));
      t.stereo = want;
      switched = true;
    }
  }
  if (t.stereo)
    StereoMembers(t);
  else
    MonoMembers(t);
  if (!NSND_SKIDS_ENABLED) return;
  if (switched)
    t.skidVoice = NSndVoiceCreate(SkidClass(t), t.skid);
  else
    NSndVoicePush(t.skidVoice, SkidClass(t), t.skid);
}

// The largest skid factor among a car's tires on hard ground (tires in the
// order 0, 2, 1, 3); the car skids when it is above 0.
f32 AISkidFactor(const Car_t* car) {
  f32 best = 0.0f;
  if (!car->pTires) return best;
  for (s32 i : {0, 2, 1, 3}) {
    const CarTire_t& tire = car->pTires[i];
    if (_NSndPtrackToAemsTerrain(tire.uSurface) != 0) continue;
    const f32 f = tire.fSkidIntensity / 16.0f;
    if (f > best) best = f;  // false for NaN
  }
  return best;
}

void _NSndPlayAISkiddingSound(SndTiresT& t, f32 intensity) {
  Car_t* car = t.car;
  s32* m = t.skid;
  m[AI_INT] = s32(Clamp01(intensity) * 127.0f);
  u16 az = 0;
  s32 vol = 0;
  NSndGameCalcCarSoundParams(car, &az, &vol, NSND_TYPE_AI_SKID);
  m[AI_AZ] = az;
  m[AI_VOL] = vol;
  f32 d = 1.0f;
  NSndGameGetCarDistance(car, nullptr, nullptr, &d);
  // Fixed point with 4096 for 1.0, the value NSndTiresInitCar also starts with; 1.5 goes out as
  // 6144.
  m[AI_PITCH] = NSndSatS32(d * 4096.0f);
  // A voice waiting in the pool is reused before a new one is created. A null result from the
  // create call is not counted, and the car tries again the next time it is played.
  if (!t.skidVoice) t.skidVoice = PoolTake();
  if (t.skidVoice) {
    NSndVoicePush(t.skidVoice, NSND_CLASS_SKID_AI, m);
  } else {
    t.skidVoice = NSndVoiceCreate(NSND_CLASS_SKID_AI, m);
    if (t.skidVoice) ++g_aiVoices;
  }
}

void _NSndUpdateNonPlayerTires() {
  // The AI skids go with the skid family, so that a stem without it is
  // free of them.
  if (!NSND_SKIDS_ENABLED) return;
  SndTiresT* list[NSND_MAX_CARS];
  f32 priority[NSND_MAX_CARS], intensity[NSND_MAX_CARS];
  s32 n = 0;
  s32 racers = GameGetNumRacers();
  if (racers > NSND_MAX_CARS) racers = NSND_MAX_CARS;
  for (s32 i = 0; i < racers; ++i) {
    SndTiresT& t = _Tires[i];
    // Index -1 marks the AI cars; a car with index -2 gets no skid from either pass.
    if (!t.car || t.car->cPlayerIndex != -1) continue;
    const f32 f = AISkidFactor(t.car);
    if (f > 0.0f) {
      intensity[n] = Clamp01(f);
      list[n++] = &t;
    } else {
      PoolPut(&t.skidVoice);
    }
  }
  if (n >= 5) {
    for (s32 k = 0; k < n; ++k) {
      f32 d = 1e7f;
      NSndGameGetCarDistance(list[k]->car, &d, nullptr, nullptr);
      const f32 df = d < 200.0f ? 1.0f - 0.005f * d : 0.0f;
      // Priority falls with distance, and the 0.1 bonus favours a car that already has a voice, so
      // near ties do not swap voices every frame. Intensity 0.8 at distance 100 gives 0.4, or 0.5
      // with a voice.
      priority[k] = intensity[k] * Clamp01(df) + (list[k]->skidVoice ? 0.1f : 0.0f);
    }
    // A partial selection sort brings the highest priorities to the first four places, swapping
    // all three arrays together to keep them in step. When no priority above 0 is left the order
    // stays, and cars already in those places are still played.
    for (s32 k = 0; k < 4; ++k) {
      s32 best = -1;
      for (s32 i = k; i < n; ++i)
        if (priority[i] > 0.0f && (best < 0 || priority[i] > priority[best])) best = i;
      if (best < 0) continue;
      SndTiresT* tc = list[k];
      list[k] = list[best];
      list[best] = tc;
      const f32 pc = priority[k];
      priority[k] = priority[best];
      priority[best] = pc;
      const f32 ic = intensity[k];
      intensity[k] = intensity[best];
      intensity[best] = ic;
    }
  }
  // Running backwards puts the voices of cars past the fourth into the pool before the first four
  // look there. The sweep afterwards releases what nobody took.
  for (s32 i = n - 1; i >= 0; --i) {
    if (i >= 4)
      PoolPut(&list[i]->skidVoice);
    else
      _NSndPlayAISkiddingSound(*list[i], intensity[i]);
  }
  _NSndSweepUnusedAISkids();
}
}  // namespace

void NSndTiresSetSurfaceQuery(NSndSurfaceQueryT fn) { _surface = fn; }

// Maps 0..60 linearly to 0..255 and holds at 255 above that; 30 gives 127. NaN and negative speeds
// fail the first test and give 0.
s32 NSndTireBlowStrength(f32 speed) {
  if (!(speed > 0.0f)) return 0;
  if (speed > 60.0f) speed = 60.0f;
  return s32(speed * 255.0f / 60.0f);
}

s32 _NSndPtrackToAemsTerrain(u32 surface) {
  switch (surface) {
    case 1: return 1;
    case 2: case 5: case 14: return 2;
    default: return 0;
  }
}

// Blown tires change the code only on surfaces 0, 6 and 7. Unlisted surfaces pass through, capped
// so that the result is never negative and cannot match the -1 set in NSndTiresInitCar.
s32 NSndTerrainCode(u32 s, u8 blown) {
  switch (s) {
    case 0: return blown ? 13 : 5;
    case 1: return 2;
    case 2: return 1;
    case 3: return 0;
    case 4: return 12;
    case 5: return 3;
    case 6: case 7: return blown ? 13 : 12;
    case 14: return 3;
    default: return s32(s > 0x7FFFFFFFu ? 0x7FFFFFFFu : s);
  }
}

// The skid level by its definition (intensity / 16), which every car has;
// non-finite physics counts as gripping.
f32 NSndTireSkidFactor(const Car_t* car, s32 tire) {
  if (!car || !car->pTires || tire < 0 || tire > 3) return 0.0f;
  const f32 f = car->pTires[tire].fSkidIntensity / 16.0f;
  return std::isfinite(f) ? f : 0.0f;
}

f32 NSndTireSpeedValue(const Car_t* car, s32 tire) {
  if (!car || !car->pTires || tire < 0 || tire > 3) return 0.0f;
  const f32 v = car->pTires[tire].fWheelSpeed;
  return std::isfinite(v) ? v : 0.0f;
}

u8 NSndTireBlown(const Car_t* car, s32 tire) {
  return car && car->pDamage && tire >= 0 && tire < 4 && (car->pDamage->uTireFlags & (1u << tire)) ? 1 : 0;
}

s32 NSndTiresAISkidVoices() { return g_aiVoices; }

void NSndTiresInitCar(Car_t* car, s32 entry) {
  if (entry < 0 || entry >= NSND_MAX_CARS) return;
  SndTiresT& t = _Tires[entry];
  t.car = car;
  // Stereo skids and the terrain voice need a single local player; with more, stereoAllowed keeps
  // the update from switching away from mono.
  const u8 one = GameGetNumPlayersLocal() == 1;
  t.stereo = t.stereoAllowed = one;
  t.terrainOn = one && NSND_TERRAIN_ENABLED;
  t.terrainCode = -1;
  t.human = car && Human(car);
  if (!car) return;
  if (t.human) {
    for (s32& v : t.terrain) v = 0;
    if (t.terrainOn) {
      // The first frame's code differs from none and makes the voice.
      t.terrainCode = 0;
      // The first update keeps this voice if the code is 0, as on surface 3, and otherwise
      // replaces it.
      t.terrainVoice = NSndVoiceCreate(NSND_CLASS_TERRAIN, t.terrain);
    }
    for (s32& v : t.skid) v = 0;
    if (NSND_SKIDS_ENABLED) t.skidVoice = NSndVoiceCreate(SkidClass(t), t.skid);
  } else if (car->cPlayerIndex == -1) {
    t.skid[AI_INT] = t.skid[AI_AZ] = t.skid[AI_VOL] = 0;
    t.skid[AI_PITCH] = 4096;
  }
}

void NSndTiresInit() {
  NSndTracef("NSndTiresInit");
  if (!SndEnabled()) return;
  _SndTiresInit = 1;
  _NSndSkidHandles = NSndSkidHandles_t{};
  g_aiVoices = 0;
  // Pointers are dropped here without a release, so voices held from an earlier run have to be
  // given up through NSndTiresShutdown first.
  for (SndTiresT& t : _Tires) {
    t.terrainVoice = nullptr;
    t.skidVoice = nullptr;
    t.car = nullptr;
  }
  s32 n = GameGetNumRacers();
  if (n > NSND_MAX_CARS) n = NSND_MAX_CARS;
  for (s32 i = 0; i < n; ++i) NSndTiresInitCar(CarGetByIndex(i), i);
}

void NSndTiresUpdate() {
  if (!SndEnabled() || !_SndTiresInit) return;
  s32 n = GameGetNumRacers();
  if (n > NSND_MAX_CARS) n = NSND_MAX_CARS;
  NSndVoiceBatch batch;
  for (s32 i = 0; i < n; ++i) {
    // Entry i is car i's; the car records may have been rebuilt since init.
    _Tires[i].car = _Tires[i].car ? CarGetByIndex(i) : nullptr;
    if (_Tires[i].car && Human(_Tires[i].car)) _NSndUpdateTires(_Tires[i]);
  }
  _NSndUpdateNonPlayerTires();
}

void NSndTiresShutdown() {
  NSndTracef("NSndTiresShutdown");
  if (!SndEnabled()) {
    // The library is gone and its instances with it.
    for (SndTiresT& t : _Tires) t = SndTiresT{};
    _NSndSkidHandles = NSndSkidHandles_t{};
    g_aiVoices = 0;
    _SndTiresInit = 0;
    return;
  }
  // Between shutdown and the next init the entries' cars are stale.
  if (!_SndTiresInit) return;
  for (SndTiresT& t : _Tires) {
    if (!t.car) continue;
    // Goes by the human flag stored at init and does not read through t.car, which may be stale.
    if (t.human) {
      NSndVoiceRelease(&t.terrainVoice, NSND_CLASS_TERRAIN);
      NSndVoiceRelease(&t.skidVoice, SkidClass(t));
    } else {
      PoolPut(&t.skidVoice);
    }
    t.car = nullptr;
  }
  _NSndSweepUnusedAISkids();
  _SndTiresInit = 0;
}

void NSndTiresBlownTire(Car_t* car, s32 tire) {
  NSndTracef("NSndTiresBlownTire", "%d %d", car ? int(car->iCarIndex) : -1, int(tire));
  // A location outside the four tires names no tire of the car.
  if (!SndEnabled() || !car || !Human(car) || !car->pTires || tire < 0 || tire > 3) return;
  u16 az = 0;
  s32 vol = 0;
  const Vec3_t pos = TirePos(car, tire);
  NSndGameCalcCarPositionSoundParams(car, &pos, &az, &vol, NSND_TYPE_BLOWN_TIRE);
  if (vol <= 0) return;
  const s32 m[3] = {az, vol, NSndTireBlowStrength(NSndTireSpeedValue(car, tire))};
  if (!NSND_BLOWN_TIRE_ENABLED) return;
  // The event plays out inside the audio core.
  NSndVoiceBlock_t* block = NSndVoiceCreate(NSND_CLASS_TIREBLOW, m);
  NSndVoiceRelease(&block, NSND_CLASS_TIREBLOW);
}

void NSndTiresPurge(Car_t* car) {
  if (!SndEnabled() || !_SndTiresInit || !car || !Human(car)) return;
  const s32 i = car->iCarIndex;
  if (i < 0 || i >= NSND_MAX_CARS) return;
  SndTiresT& t = _Tires[i];
  // A local car keeps its voices and only has them zeroed, so the next update can push to them
  // again; a car with iRemote set loses its skid voice.
  if (car->iRemote == 0) {
    for (s32& v : t.skid) v = 0;
    NSndVoicePush(t.skidVoice, SkidClass(t), t.skid);
    if (t.terrainOn && t.terrainVoice) {
      for (s32& v : t.terrain) v = 0;
      NSndVoicePush(t.terrainVoice, NSND_CLASS_TERRAIN, t.terrain);
    }
  } else {
    // A human's voice is no AI skid and the pool may be full: released here.
    NSndVoiceRelease(&t.skidVoice, SkidClass(t));
    _NSndSweepUnusedAISkids();
  }
}
