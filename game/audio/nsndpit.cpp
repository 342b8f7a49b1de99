// Pit sounds: crew and tool one-shots and loops fired by the pit animations,
// the pit-lane loop while the player's car stands in its stall, and a cheap
// crew ambience at the computer cars' stalls, one stall at a time. All play
// from patch bank 4, swapped in when the player enters the pit row.
#include "Source/Common/Resource/resman.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/sound/snd.h"
#include "game/audio/nsnd_local.h"
#include "game/audio/nsndcontacts.h"
#include "game/audio/nsndgame.h"
#include "game/flow/gamemanager.h"
#include "game/race/pitmanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"

// Requests are queued and played later: the start calls claim an instance slot and mark it
// NSND_PIT_START, and NSndPitUpdate plays its patch, carries its state through to free, then
// closes the gaps. An instance holds its voice in handle, where -1 means no voice, and the state
// steps key on that value. The ambience pass walks the stalls in turn and feeds the same one-shot
// queue. Requests are dropped until NSndPitInit or NSndPitBankSwapComplete raises _NSndPit_bInit,
// and NSndPitShutdown lowers it again.
NSndPit_t _nsndPit;
NSndPitAmbience_t _nsndPitAmbience;
u8 _NSndPit_bInit;
u8 _NSndPit_bPaused;

namespace {
constexpr s32 kPitBank = 4;
constexpr u16 kPitch = 4096;

// Columns as the code reads them: the kind, one-shot flag, most instances at once, volume out of
// 127, sound type, first and last patch. Kinds 0 to 3 carry -1 patches because NSndPitUpdate names
// theirs itself. Its one-shot loop starts at kind 4, so one-shot rows must stay from there on.
const NSndPitKindRow _nsndPitInit[NSND_PIT_KINDS] = {
    {0, 0, 2, 63, NSND_TYPE_PIT_B, -1, -1},  {1, 0, 1, 127, NSND_TYPE_PIT_B, -1, -1},
    {2, 0, 2, 63, NSND_TYPE_PIT_B, -1, -1},  {3, 0, 1, 72, NSND_TYPE_PIT_A, -1, -1},
    {4, 1, 1, 127, NSND_TYPE_PIT_B, 36, 36}, {5, 1, 1, 63, NSND_TYPE_PIT_B, 37, 37},
    {6, 1, 2, 63, NSND_TYPE_PIT_B, 39, 39},  {7, 1, 2, 63, NSND_TYPE_PIT_B, 38, 38},
    {8, 1, 2, 127, NSND_TYPE_PIT_B, 25, 25}, {9, 1, 1, 127, NSND_TYPE_PIT_B, 24, 24},
    {10, 1, 1, 127, NSND_TYPE_PIT_B, 40, 41}, {11, 1, 2, 127, NSND_TYPE_PIT_B, 33, 34},
    {12, 1, 2, 127, NSND_TYPE_PIT_A, 51, 53}, {13, 1, 2, 127, NSND_TYPE_PIT_A, 54, 56},
};

bool Kind(s32 kind) { return kind >= 0 && kind < NSND_PIT_KINDS; }

// Overwrites the handle without releasing it, so a voice still playing must go through Release
// first.
void ResetInstance(NSndPitInstanceT& i) {
  i.state = NSND_PIT_FREE;
  i.handle = -1;
  i.spare = -1;
  i.pitch = kPitch;
  i.paused = 0;
  i.position = {0.0f, 0.0f, 0.0f};
}

void ResetAll() {
  for (NSndPitKindT& k : _nsndPit.kinds) {
    k.count = 0;
    for (NSndPitInstanceT& i : k.instances) ResetInstance(i);
  }
}

Car_t* FirstLocalCar() { return GameGetNumPlayersLocal() > 0 ? gPlayerCars[0] : nullptr; }

// The pit crew has no switch of its own: it sounds with the patch effects.
s32 _PlayPitSound(s32 patch, s32 volume, s32 type, u16 pitch, const Vec3_t* position) {
  if (!SndEnabled() || !_NSndPit_bInit || !gNSndFamilyEnabled[NSND_FAMILY_FX]) return -1;
  u16 az = 0;
  s32 vol = 0;
  if (position)
    NSndGameCalcCarPositionSoundParams(FirstLocalCar(), position, &az, &vol, type);
  else
    NSndGameCalcNonScaledSoundParams(&az, &vol, type);
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  // Scales the 0..32767 level to 0..127, then applies the kind's volume in integers: a level of
  // 16384 becomes 63, and with a row volume of 63 gives 63 * 63 / 127 = 31.
  o.vol = s8(s32(f32(vol) / 32767.0f * 127.0f) * volume / 127);
  o.pitchmult = pitch;
  if (position) o.azimuth = az;
  const s32 h = NSndPlayPatch(kPitBank, u16(patch), &o);
  // NSndPlayPatch answers 0 when the bank is not ready; folding that into -1 lets the state steps
  // treat a failed play like a finished one.
  return h > 0 ? h : -1;
}

// Copies the position, so a caller may pass a local, and the sound does not follow a source that
// moves before it is played.
void Request(s32 kind, const Vec3_t* position) {
  if (!SndEnabled() || !_NSndPit_bInit || !Kind(kind)) return;
  NSndPitKindT& k = _nsndPit.kinds[kind];
  // A request beyond the row's limit is dropped, not queued. The 2 also bounds the slot index,
  // whatever the table says.
  if (k.count >= _nsndPitInit[kind].maxInstances || k.count >= 2) return;
  // The next slot is taken at index count, which relies on the compaction in NSndPitUpdate keeping
  // used slots at the front.
  NSndPitInstanceT& i = k.instances[k.count++];
  i.state = NSND_PIT_START;
  i.position = position ? *position : Vec3_t{0.0f, 0.0f, 0.0f};
  i.positional = position ? 1 : 0;
}

void Release(NSndPitInstanceT& i) {
  if (i.handle != -1) SndReleasePatch(i.handle);
  i.handle = -1;
}

void Play(s32 kind, NSndPitInstanceT& i, s32 patch) {
  const NSndPitKindRow& r = _nsndPitInit[kind];
  i.handle = _PlayPitSound(patch, r.volume, r.soundType, i.pitch, i.positional ? &i.position : nullptr);
  NSndTracef("NSndPitPlay", "%d %d %d", int(kind), int(patch), int(i.handle));
}
}  // namespace

void NSndPitInit() {
  NSndTracef("NSndPitInit");
  if (RSGetRaceType() == 4) {
    _NSndPit_bInit = 0;
    return;
  }
  _NSndPit_bPaused = 0;
  ResetAll();
  _NSndPit_bInit = NSndPatchBankIsLoaded(kPitBank) ? 1 : 0;
}

// The buffer is unlocked before the race type is looked at, so it is given back even when pit
// sounds stay off.
void NSndPitBankSwapComplete() {
  NSndTracef("NSndPitBankSwapComplete");
  SharedMemUnlockBuffer(SHAREDMEM_ANIM_SOUND, SHAREDMEM_SYSTEM_SOUND);
  _NSndPit_bInit = RSGetRaceType() != 4 ? 1 : 0;
}

void NSndPitShutdown() {
  NSndTracef("NSndPitShutdown");
  if (_NSndPit_bInit) {
    _NSndPit_bPaused = 0;
    // Voices are released before ResetAll, which would otherwise lose their handles.
    for (NSndPitKindT& k : _nsndPit.kinds)
      for (NSndPitInstanceT& i : k.instances) Release(i);
    ResetAll();
  }
  _NSndPit_bInit = 0;
}

void NSndPitPlayOneShot(s32 kind, const Vec3_t* position) {
  if (Kind(kind) && _nsndPitInit[kind].oneShot) Request(kind, position);
}
void NSndPitLoopStart(s32 kind, const Vec3_t* position) {
  if (Kind(kind) && !_nsndPitInit[kind].oneShot) Request(kind, position);
}
void NSndPitLoopAmbientStart(s32 kind) {
  if (Kind(kind) && !_nsndPitInit[kind].oneShot) Request(kind, nullptr);
}
// Stops one instance per call, so two running loops of a kind need two calls. The change takes
// effect in the next NSndPitUpdate.
void NSndPitLoopStop(s32 kind) {
  if (!Kind(kind)) return;
  for (NSndPitInstanceT& i : _nsndPit.kinds[kind].instances)
    if (i.state == NSND_PIT_START || i.state == NSND_PIT_PLAYING) {
      i.state = NSND_PIT_STOP;
      return;
    }
}
s32 NSndPitGetNumInstances(s32 kind) { return _NSndPit_bInit && Kind(kind) ? _nsndPit.kinds[kind].count : 0; }

void NSndPitPause() {
  if (!_NSndPit_bInit) return;
  _NSndPit_bPaused = 1;
  NSndPauseDamageRepairSound(1);
  for (NSndPitKindT& k : _nsndPit.kinds)
    for (NSndPitInstanceT& i : k.instances)
      if (i.handle != -1) {
        // A pitch multiplier of 0 holds the voice without giving up its handle; NSndPitResume puts
        // the instance's own pitch back.
        SndSetPatchPitchMult(i.handle, 0);
        i.paused = 1;
      }
}

void NSndPitResume() {
  if (!_NSndPit_bInit) return;
  _NSndPit_bPaused = 0;
  NSndPauseDamageRepairSound(0);
  for (NSndPitKindT& k : _nsndPit.kinds)
    for (NSndPitInstanceT& i : k.instances)
      if (i.paused) {
        if (i.handle != -1) SndSetPatchPitchMult(i.handle, i.pitch);
        i.paused = 0;
      }
}

void NSndPitUpdate() {
  // While paused no state advances; requests made meanwhile wait in NSND_PIT_START until after the
  // resume.
  if (!SndEnabled() || !_NSndPit_bInit || _NSndPit_bPaused) return;
  // Finished voices are cleared first, because the steps below read handle == -1 as "the last
  // patch has ended".
  for (NSndPitKindT& k : _nsndPit.kinds)
    for (NSndPitInstanceT& i : k.instances)
      if (i.handle != -1 && SndPatchOver(i.handle)) i.handle = -1;
  // One-shots.
  for (s32 kind = 4; kind < NSND_PIT_KINDS; ++kind) {
    const NSndPitKindRow& r = _nsndPitInit[kind];
    for (NSndPitInstanceT& i : _nsndPit.kinds[kind].instances) {
      if (i.state == NSND_PIT_START) {
        const s32 span = r.lastPatch - r.firstPatch + 1;
        // Both ends of the range are included: kind 12 has 51 to 53, a span of 3, so it plays 51
        // plus 0, 1 or 2.
        Play(kind, i, span > 1 ? r.firstPatch + NSndRand32(span) : r.firstPatch);
        i.state = NSND_PIT_PLAYING;
      }
      // Also frees a slot whose play just failed, so a one-shot is not retried.
      if (i.handle == -1) i.state = NSND_PIT_FREE;
    }
  }
  // The pit-lane loop.
  for (NSndPitInstanceT& i : _nsndPit.kinds[3].instances) {
    if (i.state == NSND_PIT_START) {
      i.positional = 0;
      // The position was dropped above, so the loop plays at the level that is not scaled by
      // distance.
      Play(3, i, 50);
      i.state = NSND_PIT_PLAYING;
    } else if (i.state == NSND_PIT_STOP) {
      Release(i);
      i.state = NSND_PIT_STOPPING;
    } else if (i.state == NSND_PIT_STOPPING && i.handle == -1) {
      i.state = NSND_PIT_FREE;
    }
  }
  // Kind 0: a chain of random middle segments, ended by an end segment.
  for (NSndPitInstanceT& i : _nsndPit.kinds[0].instances) {
    if (i.state == NSND_PIT_START) {
      i.pitch = kPitch;
      Play(0, i, 5);
      i.state = NSND_PIT_PLAYING;
    } else if (i.state == NSND_PIT_PLAYING && i.handle == -1) {
      // Each time a segment ends, another from 6 to 13 follows. A stop does not cut the running
      // segment; the end segment, 16 or 17, waits for it.
      Play(0, i, 6 + NSndRand32(8));
    } else if (i.state == NSND_PIT_STOP && i.handle == -1) {
      Play(0, i, 16 + NSndRand32(2));
      i.state = NSND_PIT_STOPPING;
    } else if (i.state == NSND_PIT_STOPPING && i.handle == -1) {
      i.state = NSND_PIT_FREE;
    }
  }
  // Kind 1: start, hold, end.
  for (NSndPitInstanceT& i : _nsndPit.kinds[1].instances) {
    if (i.state == NSND_PIT_START) {
      Play(1, i, 3);
      i.state = NSND_PIT_PLAYING;
    } else if (i.state == NSND_PIT_STOP) {
      Release(i);
      i.state = NSND_PIT_STOPPING;
    } else if (i.state == NSND_PIT_STOPPING && i.handle == -1) {
      Play(1, i, 4);
      // Freed at once: compaction forgets the handle without releasing it, so the end patch plays
      // out while the slot can be reused.
      i.state = NSND_PIT_FREE;
    }
  }
  // Kind 2 is silent.
  for (NSndPitInstanceT& i : _nsndPit.kinds[2].instances) {
    if (i.state == NSND_PIT_START) {
      // Nothing is played, but the slot stays counted by NSndPitGetNumInstances until the loop is
      // stopped.
      i.state = NSND_PIT_PLAYING;
    } else if (i.state == NSND_PIT_STOP) {
      Release(i);
      i.state = NSND_PIT_STOPPING;
    } else if (i.state == NSND_PIT_STOPPING && i.handle == -1) {
      i.state = NSND_PIT_FREE;
    }
  }
  // Compaction.
  for (NSndPitKindT& k : _nsndPit.kinds) {
    // The order of these three tests matters. With both slots free, the first moves slot 1 down,
    // the second lowers the count to 1 and the third to 0, all in one pass.
    if (k.count == 2 && k.instances[0].state == NSND_PIT_FREE) {
      k.instances[0] = k.instances[1];
      ResetInstance(k.instances[1]);
    }
    if (k.count == 2 && k.instances[1].state == NSND_PIT_FREE) {
      --k.count;
      k.instances[1].handle = -1;
    }
    if (k.count == 1 && k.instances[0].state == NSND_PIT_FREE) {
      k.count = 0;
      k.instances[0].handle = -1;
    }
  }
}

void NSndPitAmbienceInit() {
  NSndTracef("NSndPitAmbienceInit");
  _nsndPitAmbience = NSndPitAmbience_t{};
}

void NSndPitAmbience() {
  NSndPitAmbience_t& a = _nsndPitAmbience;
  if (!_NSndPit_bInit || GameGetNumRacers() <= GameGetNumPlayers()) return;
  // One cool-down serves all stalls and drops by one per call: after it is set to 15, the next
  // sound can come 15 calls later at the earliest.
  if (a.coolDown > 0) --a.coolDown;
  a.curSlot = s8((a.curSlot + 1) % NSND_PIT_STALLS);
  NSndPitStallT& stall = a.slots[a.curSlot];
  Car_t* car = PitManagerGetCarByPitStall(a.curSlot);
  if (!car || !car->pPhysObj || (car->pInfo && car->pInfo->iCarType == CAR_TYPE_PACE) || car->cPlayerIndex >= 0) return;
  const Vec4_t& p = car->pPhysObj->vPosition;
  const Vec3_t at{p.vx, p.vy, p.vz};
  if (RMOGetCarState(car->iCarIndex) == 6) {
    // The first visit in this state only marks the stall; sounds start on a later turn, at most
    // four per stay.
    if (!stall.waiting) {
      stall.waiting = 1;
      stall.played = 0;
    } else if (stall.played < 4 && a.coolDown == 0) {
      NSndPitPlayOneShot(11, &at);
      ++stall.played;
      a.coolDown = s8(a.coolDown + 15);
    }
  } else if (stall.waiting) {
    if (a.coolDown == 0) {
      NSndPitPlayOneShot(12, &at);
      a.coolDown = s8(a.coolDown + 10);
    }
    // Cleared even when the cool-down suppressed kind 12, so that closing sound is skipped rather
    // than played late.
    stall.waiting = 0;
  }
}
