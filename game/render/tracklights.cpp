// Track lamps: set-up from the physical track's lamp records, caution blink
// and start lights. Each lamp keeps its own state; the optics effect, when
// the optics service made one, mirrors it.
#include "game/render/tracklights.h"

#include <cstring>

#include "game/render/optics.h"
#include "game/world/ptrack.h"

namespace {

// Keeps up to 256 track lamps in a fixed table and switches them by kind for caution and start
// signals. Init reads the track's light records, builds an optics effect per lamp and stores its
// state. Later calls walk the table and write both the lamp's own flag and the effect's, so the
// getters answer even where no effect was made. Blinking advances only while the caution is on and
// ticks are fed in.
struct Lamp {
  u32 kind;
  OpticalEffect_T* effect;
  u8 on;
  u8 volumetric;
  Vec3_t dir;
  Vec4_t color;
};
// Module storage, never the heap, so nothing outlives a heap that goes away
// between races; lamps past the table are not placed.
constexpr u32 kMaxLamps = 256;
Lamp s_lampTable[kMaxLamps];
u32 s_numLamps = 0;
// Stateless view of the filled part of the table, for range loops. Indexing is unchecked, so the
// getters test the index first.
struct LampList {
  Lamp* begin() const { return s_lampTable; }
  Lamp* end() const { return s_lampTable + s_numLamps; }
  u32 size() const { return s_numLamps; }
  Lamp& operator[](u32 i) const { return s_lampTable[i]; }
} s_lamps;
u8 s_caution = 0;
u8 s_blink = 0;
u32 s_ticks = 0;

// Copies the bits of a record word into a float; a value conversion would turn the stored pattern
// into a wrong number.
f32 Word(const PtkLight_t& l, u32 i) {
  f32 f;
  std::memcpy(&f, &l.word[i], 4);
  return f;
}

void SetOn(Lamp& l, u8 on) {
  l.on = on;
  if (l.effect) l.effect->bOn = on;
}

void SetKind(u32 kind, u8 on) {
  for (Lamp& l : s_lamps)
    if (l.kind == kind) SetOn(l, on);
}

}  // namespace

// Truncates toward zero. A full turn is 2^24 units, so 90 degrees gives 4194304.
s32 TrackLightsDegreesToAngle(f32 degrees) { return s32(degrees * kTrackLightsDegToAngle); }

void TrackLightsInitOptics() {
  // Effects of an earlier set-up must be removed before this: once the count is zero, their
  // pointers can no longer be reached.
  s_numLamps = 0;
  s_caution = s_blink = 0;
  s_ticks = 0;
  const ptrack_t* t = PTrack_pHdr;
  if (!t) return;
  for (const PtkLight_t& rec : t->lights) {
    if (s_numLamps >= kMaxLamps) break;
    Lamp l{};
    l.kind = rec.word[0];
    const f32 size72 = Word(rec, 18), size76 = Word(rec, 19);
    OpticalEffectParmBlock block;
    // Both sizes must be positive; otherwise the lamp uses the plain light template and the
    // record's colour is not read.
    l.volumetric = size72 > 0.0f && size76 > 0.0f;
    if (l.volumetric) {
      OpticsCopyEffectParmBlock(&block, &OPTICS_PARM_EFFECT_VOLUMETRIC);
      block.afSize[0] = size76;
      block.afSize[1] = size72;
      for (u32 k = 0; k < 4; ++k) block.afColor[k] = Word(rec, 1 + k);
    } else {
      OpticsCopyEffectParmBlock(&block, &OPTICS_PARM_EFFECT_LIGHT);
    }
    const Vec3_t pos = {Word(rec, 20), Word(rec, 21), Word(rec, 22)};
    const AngleT rx = TrackLightsDegreesToAngle(Word(rec, 23)), ry = TrackLightsDegreesToAngle(Word(rec, 24)),
                 rz = TrackLightsDegreesToAngle(Word(rec, 25));
    const Vec3_t fwd = {0, 0, 1};
    Vec3RotateZYX(&block.vDir, &fwd, rz, ry, rx);
    u8 on = 1;
    // Runs after the template and record colours are in place, so signal kinds override both. Red
    // starts lit, while caution and green start dark.
    switch (l.kind) {
      case TRACKLAMP_CAUTION:
        block.afColor[0] = 0.9f, block.afColor[1] = 0.6f, block.afColor[2] = 0.0f, block.afColor[3] = 1.0f;
        on = 0;
        break;
      case TRACKLAMP_START_RED:
        block.afColor[0] = 0.9f, block.afColor[1] = 0.0f, block.afColor[2] = 0.0f, block.afColor[3] = 1.0f;
        on = 1;
        break;
      case TRACKLAMP_START_GREEN:
        block.afColor[0] = 0.0f, block.afColor[1] = 0.9f, block.afColor[2] = 0.0f, block.afColor[3] = 1.0f;
        on = 0;
        break;
      default:
        break;
    }
    l.dir = block.vDir;
    l.color = {block.afColor[0], block.afColor[1], block.afColor[2], block.afColor[3]};
    l.effect = OpticsAddEffect(&block);
    if (l.effect) l.effect->vPos = pos;
    // Plain lamps keep the block's state: lit.
    SetOn(l, on);
    s_lampTable[s_numLamps++] = l;
  }
}

// Keeps the table and its count, so lamps can still be switched and queried. Nulling each pointer
// stops a second call from removing an effect twice.
void TrackLightsUnloadOptics() {
  for (Lamp& l : s_lamps) {
    if (l.effect) OpticsRemoveEffect(l.effect);
    l.effect = nullptr;
  }
}

void TrackLightsShutdownOptics() {
  TrackLightsUnloadOptics();
  s_numLamps = 0;
  s_caution = s_blink = 0;
  s_ticks = 0;
}

// Switching off darkens the lamps at once. Switching on lights nothing yet; the first flip in the
// blink function does.
void TrackLightsSetCaution(u8 on) {
  if (!on && s_caution) {
    s_blink = 0;
    SetKind(TRACKLAMP_CAUTION, 0);
  }
  s_caution = on;
}

void TrackLightsCautionBlink(u32 ticks) {
  if (!s_caution) return;
  s_ticks += ticks;
  if (s_ticks < kTrackLightsBlinkTicks) return;
  // The surplus is dropped: with calls of 20 ticks the sum reaches 60 on the third, the lamps
  // flip, and counting restarts from 0, not 19.
  s_ticks = 0;
  s_blink ^= 1;
  SetKind(TRACKLAMP_CAUTION, s_blink);
}

void TrackLightsStoplightsTurnRed() {
  SetKind(TRACKLAMP_START_RED, 1);
  SetKind(TRACKLAMP_START_GREEN, 0);
}

void TrackLightsStoplightsTurnGreen() {
  SetKind(TRACKLAMP_START_RED, 0);
  SetKind(TRACKLAMP_START_GREEN, 1);
}

u8 TrackLightsGetCaution() { return s_caution; }
u32 TrackLightsGetNumLamps() { return u32(s_lamps.size()); }
u8 TrackLightsGetLampOn(u32 i) { return i < s_lamps.size() ? s_lamps[i].on : 0; }
OpticalEffect_T* TrackLightsGetLampEffect(u32 i) { return i < s_lamps.size() ? s_lamps[i].effect : nullptr; }
Vec3_t TrackLightsGetLampDir(u32 i) { return i < s_lamps.size() ? s_lamps[i].dir : Vec3_t{0, 0, 0}; }
Vec4_t TrackLightsGetLampColor(u32 i) { return i < s_lamps.size() ? s_lamps[i].color : Vec4_t{0, 0, 0, 0}; }
u8 TrackLightsGetLampVolumetric(u32 i) { return i < s_lamps.size() ? s_lamps[i].volumetric : 0; }
