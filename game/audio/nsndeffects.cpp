// Effects list: fixed effects by number (countdown, speed zone, flying parts,
// celebration and victory-lane music, series themes). Requests claim one of
// 25 slots; the per-frame update starts, continues, stops and frees them.
#include <cstdio>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/music.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"

// 0: patch effects do not play (the FX family off: a stem without effects).
#define NSND_FX_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_FX])

namespace {

enum FXKindE : u8 { kLoop = 0, kOneShot = 1, kStream = 2 };

// One row of the effects table. NSndFXUpdate reads it when a request starts, to learn which sound
// to pick and which player gets it.
struct NSndFXDesc_t {
  u32 id;
  u32 volume;
  u32 bank;
  // The range first..last is inclusive. It holds patch numbers within `bank` for loops and
  // one-shots, and stream file numbers for kStream.
  u32 first;
  u32 last;
  u32 type;
  u8 kind;
  u8 pad[3];
};

// Rows are found by position, not by `id`, so a new row must sit at the index equal to its effect
// number.
constexpr NSndFXDesc_t _nsndFXInit[NSND_FX_NUM] = {
    {0, 105, 3, 13, 13, 27, kLoop, {}},      {1, 127, 3, 1, 5, 27, kOneShot, {}},
    {2, 127, 3, 6, 9, 27, kOneShot, {}},     {3, 127, 3, 0, 0, 27, kOneShot, {}},
    {4, 127, 3, 0, 0, 27, kOneShot, {}},     {5, 127, 3, 0, 0, 27, kOneShot, {}},
    {6, 127, 3, 0, 0, 27, kOneShot, {}},     {7, 127, 3, 0, 0, 27, kOneShot, {}},
    {8, 127, 3, 11, 11, 27, kOneShot, {}},   {9, 127, 3, 12, 12, 27, kOneShot, {}},
    {10, 127, 2, 6, 6, 9, kOneShot, {}},     {11, 127, 6, 0, 0, 30, kOneShot, {}},
    {12, 127, 6, 1, 1, 30, kOneShot, {}},    {13, 127, 6, 2, 2, 30, kOneShot, {}},
    {14, 127, 6, 3, 3, 30, kOneShot, {}},    {15, 127, 6, 4, 4, 30, kOneShot, {}},
    {16, 127, 6, 5, 5, 30, kOneShot, {}},    {17, 127, 6, 6, 6, 30, kOneShot, {}},
    {18, 127, 6, 7, 7, 30, kLoop, {}},       {19, 56, 3, 49, 49, 27, kStream, {}},
    {20, 0, 3, 51, 58, 27, kStream, {}},     {21, 0, 3, 77, 84, 27, kStream, {}},
    {22, 0, 3, 69, 76, 27, kStream, {}},     {23, 0, 3, 59, 68, 27, kStream, {}},
    {24, 0, 3, 85, 87, 27, kStream, {}},     {25, 127, 3, 88, 88, 27, kStream, {}},
    {26, 127, 3, 89, 89, 27, kStream, {}},   {27, 127, 3, 90, 90, 27, kStream, {}},
    {28, 127, 3, 91, 91, 27, kStream, {}},   {29, 127, 3, 92, 92, 27, kStream, {}},
};

// A slot goes from free to start requested to playing. Loops end through kStopRequested, while
// NSndFXStreamStop goes straight back to free. Requests just set the state; NSndFXUpdate does the
// starting.
enum : s32 { kFree = 0, kStartRequested = 1, kPlaying = 2, kStopRequested = 4 };

struct NSndFXInstance_t {
  s32 state;
  // -1 means nothing is playing, and NSndFXUpdate frees a slot it finds so. For patches this is
  // the patch handle, for streams the result of the queue call.
  s32 voice;
  s32 streamResource;
  s32 effect;
  // The value NSndFXResume puts back after a pause has set the voice's multiplier to 0.
  u16 pitchMult;
  u8 paused;
  u8 positional;
  Vec3_t position;
};

NSndFXInstance_t _nsndFX[NSND_FX_SLOTS];
// Highest slot in use, -1 for none. NSndFXUpdate goes no further than this, so a claim must raise
// it or the request would never start.
s16 _iLastInstance = -1;
u8 _NSndFX_bPaused;
s32 _NSndFX_iSeriesThemeHandle = -1;
// Race audio's own draws: how often it draws follows the sound settings.
void* _NSndFX_pRandom;

constexpr s32 kCelebrationLoopResource = 50;

// An `arg` of -1 stands for no argument and is traced as an empty string.
void Trace(const char* call, s32 arg) {
  if (const NSndTraceFuncT trace = NSndGetTrace()) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(arg));
    trace(call, arg == -1 ? "" : text);
  }
}

bool ValidEffect(s32 id) { return id >= 0 && id < NSND_FX_NUM; }
bool ValidSlot(s32 slot) { return slot >= 0 && slot < NSND_FX_SLOTS; }

// Two logical streams let the music effects run beside the other streamed ones. Queue, purge,
// pause and resume must go through this same mapping, or they would act on different streams.
s32 _NSndFX_GetLogicalStream(s32 effect) {
  return effect >= NSND_FX_VICTORY_LANE_FIRST && effect <= NSND_FX_THEME_LAST ? NSND_STREAM_FX_MUSIC : NSND_STREAM_FX;
}

// Gives 0..n-1: with n = 5, a random value of 0.5 gives 2. A result that reaches n is turned into
// 0, as are a missing generator and an empty range.
s32 Draw(s32 n) {
  if (!_NSndFX_pRandom || n <= 0) return 0;
  const s32 r = s32(MathGetRandom(_NSndFX_pRandom) * float(n));
  return r < n ? r : 0;
}

void ClearSlot(NSndFXInstance_t& s) {
  s.state = kFree;
  s.voice = -1;
  s.streamResource = -1;
  s.effect = -1;
  s.pitchMult = 4096;
  s.paused = 0;
  s.positional = 0;
  s.position = Vec3_t{};
}

// The lowest free slot, marked as requested; -1 when none may be claimed.
s32 Claim(s32 effect) {
  if (!SndEnabled() || !ValidEffect(effect)) return -1;
  // Once the highest slot (24 of 0..24) is in use, requests are refused until DropLastInstance
  // lowers the mark, even if a lower slot is free.
  if (_iLastInstance > NSND_FX_SLOTS - 2) return -1;
  s32 slot = 0;
  while (slot < NSND_FX_SLOTS && _nsndFX[slot].state != kFree) ++slot;
  if (slot > NSND_FX_SLOTS - 1) return -1;
  NSndFXInstance_t& s = _nsndFX[slot];
  s.effect = effect;
  s.state = kStartRequested;
  if (slot > _iLastInstance) _iLastInstance = s16(slot);
  return slot;
}

s32 _PlayFXSound(u16 patch, u32 volume, s32 bank, s32 slot) {
  if (!SndEnabled()) return -1;
  const NSndFXInstance_t& s = _nsndFX[slot];
  const u32 type = _nsndFXInit[s.effect].type;
  u16 azimuth = 0;
  s32 level = 0;
  if (s.positional)
    NSndGameCalcGenericSoundParams(&s.position, &azimuth, &level, s32(type));
  else
    NSndGameCalcNonScaledSoundParams(&azimuth, &level, s32(type));
  // The level is brought from 0..32767 to 0..127, then scales the effect's own volume. Level 16384
  // gives 63, and with volume 105 the patch plays at 105 * 63 / 127 = 52.
  const s32 v = s32(f32(level) / 32767.0f * 127.0f);
  SNDPLAYOPTS options;
  SndFillPatchOpts(&options);
  options.vol = s8(s32(volume) * v / 127);
  options.azimuth = azimuth;
  options.pitchmult = s.pitchMult;
  // The -1 makes NSndFXUpdate free the slot in the same pass, so an effect whose bank is not
  // loaded is dropped and not retried.
  if (!NSND_FX_ENABLED || !NSndPatchBankIsLoaded(bank)) return -1;
  const s32 voice = NSndPlayPatch(bank, patch, &options);
  // Failures are folded into -1 because the update tests for exactly that value.
  return voice < 0 ? -1 : voice;
}

// Call it once the highest slot has been freed: the search starts one below it. With slots 0 and 3
// in use, freeing 3 steps over 2 and 1 and leaves the mark at 0.
void DropLastInstance() {
  s32 i = _iLastInstance - 1;
  while (i >= 0 && _nsndFX[i].state == kFree) --i;
  _iLastInstance = s16(i);
}

}  // namespace

void NSndFXInit() {
  Trace("NSndFXInit", -1);
  for (NSndFXInstance_t& s : _nsndFX) ClearSlot(s);
  _iLastInstance = -1;
  _NSndFX_bPaused = 0;
  _NSndFX_iSeriesThemeHandle = -1;
  // Created once, so a repeated init keeps the running generator. NSndFXShutdown deletes it and
  // clears the pointer.
  if (!_NSndFX_pRandom) _NSndFX_pRandom = MathNewRandomStream(MATH_RAND_FASTLINEAR, MathGetRandomSeed());
}

void NSndFXShutdown() {
  Trace("NSndFXShutdown", -1);
  NSndFXStopThemeMusic();
  // Patch voices stop first: freeing a loop's slot would leave it playing
  // with no owner.
  for (s32 i = 0; i < NSND_FX_SLOTS; ++i) {
    NSndFXInstance_t& s = _nsndFX[i];
    // The theme's slot, just stopped, may still hold its voice number. It reaches NSndFXStreamStop
    // again, which does nothing for a slot that is not playing.
    if (s.voice < 0 || !ValidEffect(s.effect)) continue;
    if (_nsndFXInit[s.effect].kind != kStream)
      NSndStopPatch(s.voice);
    else
      NSndFXStreamStop(i);
  }
  for (NSndFXInstance_t& s : _nsndFX) ClearSlot(s);
  _iLastInstance = -1;
  _NSndFX_bPaused = 0;
  if (_NSndFX_pRandom) MathDelRandomStream(_NSndFX_pRandom);
  _NSndFX_pRandom = nullptr;
}

// Just claims a slot; the sound starts at the next NSndFXUpdate. When no slot can be claimed the
// request is lost.
void NSndFXPlayOneShot(s32 sound) {
  Trace("NSndFXPlayOneShot", sound);
  const s32 slot = Claim(sound);
  if (slot < 0) return;
  // Claim does not reset this flag, so a slot last used by a positional effect would still carry
  // it.
  _nsndFX[slot].positional = 0;
}

void NSndFXPlayPositionalOneShot(s32 sound, const Vec4_t* position) {
  Trace("NSndFXPlayPositionalOneShot", sound);
  const s32 slot = Claim(sound);
  if (slot < 0) return;
  NSndFXInstance_t& s = _nsndFX[slot];
  s.positional = 1;
  // The position is copied at the request, so the sound does not follow a moving source. A null
  // position means the origin.
  s.position = position ? Vec3_t{position->vx, position->vy, position->vz} : Vec3_t{};
}

// Returns the slot to hand to NSndFXLoopStop, or -1 if none was claimed.
s32 NSndFXLoopStart(s32 sound) {
  Trace("NSndFXLoopStart", sound);
  const s32 slot = Claim(sound);
  if (slot >= 0) _nsndFX[slot].positional = 0;
  return slot;
}

void NSndFXLoopStop(s32 slot) {
  Trace("NSndFXLoopStop", slot);
  if (!ValidSlot(slot)) return;
  // The voice is released by the next update. Slots in other states are left alone, so stopping
  // one that is already free has no effect.
  if (_nsndFX[slot].state == kPlaying) _nsndFX[slot].state = kStopRequested;
}

s32 NSndFXStreamStart(s32 sound) {
  Trace("NSndFXStreamStart", sound);
  const s32 slot = Claim(sound);
  if (slot >= 0) _nsndFX[slot].voice = 0;
  return slot;
}

// Frees the slot at once instead of waiting for the update. The purge names the logical stream,
// not a file, so it also reaches repeats queued by NSndFXUpdate.
void NSndFXStreamStop(s32 slot) {
  Trace("NSndFXStreamStop", slot);
  if (!SndEnabled() || !ValidSlot(slot)) return;
  NSndFXInstance_t& s = _nsndFX[slot];
  if (s.state != kPlaying || !ValidEffect(s.effect)) return;
  s.state = kFree;
  NSndStreamPurge(_NSndFX_GetLogicalStream(s.effect));
}

void NSndFXUpdate() {
  // Requests made during a pause stay in kStartRequested and start after NSndFXResume.
  if (_NSndFX_bPaused) return;
  for (s32 i = 0; i <= _iLastInstance; ++i) {
    NSndFXInstance_t& s = _nsndFX[i];
    // Finished patches lose their voice here, so that the second pass sees -1 and frees the slot.
    // Streams are left out because their number is no patch handle.
    if (s.voice != -1 && ValidEffect(s.effect) && _nsndFXInit[s.effect].kind != kStream && SndPatchOver(s.voice))
      s.voice = -1;
  }
  for (s32 i = 0; i <= _iLastInstance; ++i) {
    NSndFXInstance_t& s = _nsndFX[i];
    const NSndFXDesc_t* d = ValidEffect(s.effect) ? &_nsndFXInit[s.effect] : nullptr;
    switch (s.state) {
      case kStartRequested: {
        if (!d) {
          s.voice = -1;
          break;
        }
        // Both ends count, hence the + 1: a row with 51..58 draws 0..7 and adds 51. A row with a
        // single sound uses up no random number.
        const u32 pick = d->first == d->last ? d->first : d->first + u32(Draw(s32(d->last - d->first + 1)));
        if (d->kind != kStream) {
          s.voice = _PlayFXSound(u16(pick), d->volume, s32(d->bank), i);
        } else {
          // Kept so that a theme can queue the same file again while it plays.
          s.streamResource = s32(pick);
          s.voice = NSndStreamQueueFile(_NSndFX_GetLogicalStream(s.effect), s32(pick), 0);
        }
        s.state = kPlaying;
        break;
      }
      case kPlaying:
        // Topping up at one queued file or fewer keeps another waiting before the current one
        // ends. The celebration goes on with its loop file, a theme with itself.
        if (s.effect == NSND_FX_CELEBRATION && NSndStreamGetNumQueued(NSND_STREAM_FX) <= 1)
          NSndStreamQueueFile(NSND_STREAM_FX, kCelebrationLoopResource, 0);
        else if (s.effect >= NSND_FX_THEME_FIRST && s.effect <= NSND_FX_THEME_LAST && NSndStreamGetNumQueued(NSND_STREAM_FX_MUSIC) <= 1)
          NSndStreamQueueFile(NSND_STREAM_FX_MUSIC, s.streamResource, 0);
        break;
      case kStopRequested:
        // The voice may have ended in the first pass of this same update, hence the test.
        if (d && d->kind == kLoop && s.voice != -1) SndReleasePatch(s.voice);
        s.state = kFree;
        break;
      default: break;
    }
    // Common exit for failed starts and finished patches: both arrive here with voice -1.
    if (s.voice == -1) s.state = kFree;
    if (s.state == kFree) {
      s.voice = -1;
      s.streamResource = -1;
      s.pitchMult = 4096;
      if (i == _iLastInstance) DropLastInstance();
    }
  }
}

// Patches are held by a pitch multiplier of 0, not stopped, so they keep their voices for
// NSndFXResume.
void NSndFXPause() {
  Trace("NSndFXPause", -1);
  _NSndFX_bPaused = 1;
  for (NSndFXInstance_t& s : _nsndFX) {
    if (!ValidEffect(s.effect)) continue;
    if (_nsndFXInit[s.effect].kind != kStream) {
      if (s.voice == -1) continue;
      SndSetPatchPitchMult(s.voice, 0);
      s.paused = 1;
    } else if (s.state == kPlaying) {
      // Streams are judged by state, not voice, since NSndFXStreamStart sets voice to 0 before
      // anything is queued.
      NSndStreamPause(_NSndFX_GetLogicalStream(s.effect));
      s.paused = 1;
    }
  }
}

void NSndFXResume() {
  Trace("NSndFXResume", -1);
  for (NSndFXInstance_t& s : _nsndFX) {
    // `paused` picks out what NSndFXPause really held; other slots are left untouched.
    if (!ValidEffect(s.effect) || !s.paused) continue;
    if (_nsndFXInit[s.effect].kind != kStream) {
      if (s.voice != -1) SndSetPatchPitchMult(s.voice, s.pitchMult);
    } else {
      NSndStreamResume(_NSndFX_GetLogicalStream(s.effect));
    }
    s.paused = 0;
  }
  _NSndFX_bPaused = 0;
}

// Returns an effect number, not a file: series 0 gives effect 28, whose row plays file 91. Unknown
// series get the same theme as series 0.
s32 NSndFXGetSeriesTheme(s32 series) {
  switch (series) {
    case 0: return 28;
    case 1: return 27;
    case 2: return 26;
    case 3: return 25;
    case 4: return 29;
    default: return 28;
  }
}

void NSndFXStartThemeMusic() {
  Trace("NSndFXStartThemeMusic", -1);
  MusicStop();
  // Stays -1 if no slot was claimed, which NSndFXStopThemeMusic takes as nothing to stop.
  _NSndFX_iSeriesThemeHandle = NSndFXStreamStart(NSndFXGetSeriesTheme(GameGetActiveSeries()));
}

void NSndFXStopThemeMusic() {
  Trace("NSndFXStopThemeMusic", -1);
  if (_NSndFX_iSeriesThemeHandle == -1) return;
  NSndFXStreamStop(_NSndFX_iSeriesThemeHandle);
  _NSndFX_iSeriesThemeHandle = -1;
}

// Returns the slot's state, or -1 for a bad slot, in which case the outputs are not written. Null
// outputs are skipped.
s32 NSndFXGetSlotState(s32 slot, s32* voice, s32* resource, s32* effect) {
  if (!ValidSlot(slot)) return -1;
  if (voice) *voice = _nsndFX[slot].voice;
  if (resource) *resource = _nsndFX[slot].streamResource;
  if (effect) *effect = _nsndFX[slot].effect;
  return _nsndFX[slot].state;
}
s32 NSndFXGetLastInstance() { return _iLastInstance; }
s32 NSndFXGetThemeSlot() { return _NSndFX_iSeriesThemeHandle; }

