// Debris sounds: the clatter of a flying part striking the ground, at most
// one per part between two updates, played out inside the audio core.
#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndgame.h"
#include "game/world/bodydamage.h"

NSndDebris_t _nsndDebris;
// Between init and shutdown only: the flying parts are valid then.
static u8 _NSndDebris_bInit;

namespace {
constexpr f32 kMinStrength = 0.03f;
constexpr f32 kFullStrength = 0.05f;
enum : u32 { M_INTENSITY, M_AZIMUTH, M_VOLUME, M_SURFACE, M_PART, M_HARD };
const s32 kPartClass[20] = {2, 1, 1, 0, 2, 1, 0, 3, 0, 0, 0, 3, 1, 1, 0, 3, 0, 0, 2, 3};
}  // namespace

s32 NSndDebrisPartClass(s32 partType) { return partType >= 0 && partType < 20 ? kPartClass[partType] : 0; }

s32 NSndDebrisIntensity(f32 stored) {
  const f32 c = stored > 0.0f ? (stored < kFullStrength ? stored : kFullStrength) : 0.0f;
  return s32(c * 127.0f / kFullStrength);
}

void NSndDebrisInit() {
  NSndTracef("NSndDebrisInit");
  for (NSndDebrisSlotT& s : _nsndDebris.slots) s = NSndDebrisSlotT{};
  _NSndDebris_bInit = 1;
}
void NSndDebrisShutdown() {
  NSndTracef("NSndDebrisShutdown");
  _NSndDebris_bInit = 0;
}

void NSndDebrisPlay(FlyingPart_t* part, const Vec4_t* position, f32 strength, u8 partType, u32 surface,
                    s32 contacts) {
  NSndTracef("NSndDebrisPlay", "%d %.3f %d %u %d", part ? int(part->uSlot) : -1, double(strength), int(partType),
             unsigned(surface), int(contacts));
  if (!SndEnabled() || !_NSndDebris_bInit || !part || !(strength >= kMinStrength)) return;
  // A slot past the pool's is no part of it.
  if (part->uSlot >= FP_MAX_FLYING_PARTS) return;
  NSndDebrisSlotT& s = _nsndDebris.slots[part->uSlot];
  if (s.pending && s.strength >= strength - kMinStrength) return;
  s.part = part;
  s.point = position ? *position : Vec4_t{0.0f, 0.0f, 0.0f, 0.0f};
  s.strength = strength - kMinStrength;
  s.partType = partType;
  s.surface = s32(surface);
  s.contacts = u8(contacts < 0 ? 0 : contacts > 255 ? 255 : contacts);
  s.pending = 1;
}

void NSndDebrisUpdate() {
  if (!SndEnabled() || !_NSndDebris_bInit) return;
  SndAcquireLock();
  for (NSndDebrisSlotT& s : _nsndDebris.slots) {
    if (!s.pending) continue;
    s.pending = 0;
    const Vec3_t p{s.point.vx, s.point.vy, s.point.vz};
    u16 az = 0;
    s32 vol = 0;
    NSndGameCalcDebrisSoundParams(s.part, &p, &az, &vol, NSND_TYPE_DEBRIS);
    // Debris has no switch of its own: it sounds with the crashes.
    if (vol <= 0 || !gNSndFamilyEnabled[NSND_FAMILY_COLLISION]) continue;
    s32* m = _nsndDebris.members;
    m[M_INTENSITY] = NSndDebrisIntensity(s.strength);
    m[M_AZIMUTH] = az;
    m[M_VOLUME] = vol;
    switch (s.surface) {
      case 0: case 3: case 4: case 6: case 7: case 8: case 9:
        m[M_SURFACE] = s.contacts > 1 ? 1 : 0;
        m[M_HARD] = 0;
        break;
      default:
        m[M_SURFACE] = 0;
        m[M_HARD] = 1;
        break;
    }
    m[M_PART] = NSndDebrisPartClass(s.partType);
    NSndVoiceBlock_t* v = NSndVoiceCreate(NSND_CLASS_DEBRIS, m);
    NSndVoiceRelease(&v, NSND_CLASS_DEBRIS);
  }
  SndReleaseLock();
}
