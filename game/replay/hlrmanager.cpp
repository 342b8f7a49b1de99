// Replay manager: the three kinds, the list of reels to show and its order.
#include <cstdio>
#include <cstring>

#include "game/ai/aicore.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/ai/ai.h"
#include "game/race/eventqueue.h"
#include "game/race/gauges.h"
#include "game/race/racecamera.h"
#include "game/race/racelogic.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/render/carobj.h"
#include "game/render/effects.h"
#include "game/render/pitcrew.h"
#include "game/render/trackobj.h"
#include "game/render/trackshadow.h"
#include "game/replay/hlr.h"
#include "game/replay/hlr_local.h"
#include "game/replay/replayneeds.h"
#include "game/replay/replayobserver.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "game/world/ptrack_query.h"
#include "ui/host/vui.h"

// Decides which recorded reels are shown and in what order, and prepares the race for each kind of
// replay. The race list is sorted by first time stamp and packed from entry 0, while the wreck
// replay uses the entry whose index equals the working slot. HlrManagerInit builds the list and
// must run before HlrManagerExecute, which advances playback by one step and updates the effects
// only if that step showed a frame. Playback calls _GetChunkIndex to learn when a reel is over.
HlrChunkT HlrChunks[REPLAY_NUM_REELS];
// Index into HlrChunks, not a recording slot; -1 until the first reel is chosen.
s32 HlrChunkIndex = -1;
s32 _HlrChunkCount = 0;
s32 _HlrNumCars = 0;
Car_t* _Hlr_pReplayCar = nullptr;
u32 _HlrEndReplay = 0;
u8 _Hlr_bStartedTransition = 0;
u8 _Hlr_bInitialized = 0;
u8 _bPlayHighlightSpeech = 0;
u8 _Hlr_bCommentPlayed = 0;
u8 _Hlr_bSignoffPlayed = 0;
// Counts starts of the wreck reel. The playback step quits when it reaches 3, so the reel is shown
// twice.
s8 _iCurPlayback = 0;

namespace {
// Without a stamp buffer all stamps read as 0, so comparisons still work.
u32 Stamp(u32 index) { return posHLRTicks ? posHLRTicks[index] : 0; }

void ClearEntry(HlrChunkT& e) {
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  // Slot 0 is a real slot, so the zeroed entry needs -1 to count as unlisted.
  e.slot = -1;
  std::snprintf(e.header, sizeof e.header, " ");
  std::snprintf(e.target, sizeof e.target, " ");
  std::snprintf(e.camera, sizeof e.camera, " ");
}

Car_t* TriggerTarget(u32 slot) {
  const auto* trigger = reinterpret_cast<const _VeltraEvent_t*>(chunkHeaders[slot].aTrigger);
  return GetCameraTarget(trigger);
}

Car_t* FirstPlayerCar() { return gPlayerCars[0]; }

// Reads _HlrNumCars, so the callers set that first.
void ResetRacerLooks() {
  for (s32 c = 0; c < _HlrNumCars; ++c) {
    Car_t* car = CarGetByIndex(c);
    if (!car) continue;
    if (car->pPhysObj) {
      car->pPhysObj->vMomentum.vx = 0.0f;
      car->pPhysObj->vMomentum.vy = 0.0f;
      car->pPhysObj->vMomentum.vz = 0.0f;
    }
    CarObjSetVisibility(car, 1);
    CarObjSetGhost(car, 0);
  }
}
}  // namespace

void HlrConvertTicks(u32 ticks, s32* hours, s32* minutes, s32* secs, s32* millis) {
  // There are 60 ticks to a second. The product is formed in 64 bits because ticks times 1000 can
  // exceed 32. For example, 5025 ticks give 83750 ms, which splits into 1 minute, 23 seconds and
  // 750 ms.
  const u64 ms = u64(ticks) * 1000u / 60u;
  *millis = s32(ms % 1000u);
  const u64 s = ms / 1000u;
  *secs = s32(s % 60u);
  *minutes = s32((s / 60u) % 60u);
  *hours = s32(s / 3600u);
}

void HlrConvertTime(f32 seconds, s32* hours, s32* minutes, s32* secs, s32* millis) {
  // Adding 0.5 rounds to the nearest tick, and zero or negative times become tick 0.
  const u32 ticks = seconds > 0.0f ? u32(RaceRecordTrunc(seconds * 60.0f + 0.5f)) : 0u;
  HlrConvertTicks(ticks, hours, minutes, secs, millis);
}

// ---- the list ------------------------------------------------------------------------------------
namespace {
// Here the samples form one ring, so the work is to find where the oldest and the newest sample
// lie.
s32 InitSingleReel() {
  HlrChunkT& e = HlrChunks[0];
  e.slot = 0;
  e.pTarget = FirstPlayerCar();
  const u32 R = u32(_HlrNumCars);
  const u32 n = REPLAY_SINGLE_SAMPLES;
  if (RecordData.uWindowFill == 0) {
    e.firstStamp = 0;
    e.lastStamp = HlrLastReelLogged;
    e.firstKeyFrame = 0;
    // Each sample holds one key frame per car, so the newest begins R frames before the write
    // position. With 40 cars and position 400 that is 360; the test prevents an unsigned
    // underflow.
    e.lastKeyFrame = RecordData.uWindowPos >= R ? RecordData.uWindowPos - R : 0;
  } else if (Stamp(0) < Stamp(n - 1)) {
    // The first stamp is below the last, so the buffer is taken as already in time order and used
    // from end to end.
    e.firstStamp = 0;
    e.lastStamp = n - 1;
    e.firstKeyFrame = 0;
    e.lastKeyFrame = NUM_FINAL_POS_PACKETSMARKETING ? NUM_FINAL_POS_PACKETSMARKETING - 1 : 0;
  } else {
    // The seam is the first place where time drops. Stamps 50, 60, 30, 40 drop at index 2, so the
    // newest sample is 1 and the oldest is 2. If nothing drops, the zeros from ClearEntry remain.
    for (u32 i = 1; i < n; ++i) {
      if (Stamp(i) >= Stamp(i - 1)) continue;
      e.lastStamp = i - 1;
      e.firstStamp = i;
      e.firstKeyFrame = RecordData.uReelPos;
      e.lastKeyFrame = RecordData.uReelPos >= R ? RecordData.uReelPos - R : 0;
      break;
    }
  }
  e.position = s16(chunkHeaders[0].uPosition);
  e.lap = s16(chunkHeaders[0].uLap);
  return 1;
}
}  // namespace

// Returns the number of listed reels. Listed entries come first, and the rest keep slot -1.
s32 _InitHLRChunks() {
  for (HlrChunkT& e : HlrChunks) ClearEntry(e);
  if (HlrUseSingleReel()) return InitSingleReel();
  bool taken[REPLAY_NUM_REELS] = {};
  for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) {
    chunkHeaders[s].uEventBytes = 0;
    // Empty slots count as taken, so the search never picks them.
    taken[s] = chunkHeaders[s].uSamples == 0;
  }
  s32 count = 0;
  const s32 laps = GameGetNumLaps();
  // Each round settles one slot, listed or not, so this many rounds are enough.
  for (u32 round = 0; round < REPLAY_NUM_REELS; ++round) {
    s32 best = -1;
    bool duplicate = false;
    for (u32 s = 0; s < REPLAY_NUM_REELS; ++s) {
      if (taken[s]) continue;
      // The strict comparison lets the lower slot win a tie. First stamps of 900, 300 and 300 list
      // slot 1, drop slot 2 as its copy, and then list slot 0.
      if (best < 0 || Stamp(s * REPLAY_REEL_SAMPLES) < Stamp(u32(best) * REPLAY_REEL_SAMPLES)) {
        best = s32(s);
      }
    }
    if (best < 0) break;
    // A later slot with the same first stamp is a copy (the working slot
    // after a normal store): never listed.
    for (u32 s = 0; s < u32(best); ++s)
      if (chunkHeaders[s].uSamples && Stamp(s * REPLAY_REEL_SAMPLES) == Stamp(u32(best) * REPLAY_REEL_SAMPLES))
        duplicate = true;
    // Marked before the duplicate test; otherwise the next round would choose the same copy again.
    taken[best] = true;
    if (duplicate) continue;
    HlrChunkT& e = HlrChunks[count++];
    const u32 slot = u32(best);
    e.slot = best;
    e.firstStamp = slot * REPLAY_REEL_SAMPLES;
    // The last index is inclusive: 5 samples end at firstStamp + 4.
    e.lastStamp = slot * REPLAY_REEL_SAMPLES + chunkHeaders[slot].uSamples - 1;
    e.pTarget = TriggerTarget(slot);
    e.position = s16(chunkHeaders[slot].uPosition);
    // A lap count beyond the race length is cut back, so lap 201 of 200 shows as 200. A race
    // length of 0 sets no limit.
    e.lap = s16(laps > 0 && s32(chunkHeaders[slot].uLap) > laps ? laps : s32(chunkHeaders[slot].uLap));
  }
  return count;
}

// Leaves the stamps of the entry at zero; WreckReplayInit fills them in afterwards.
s32 _InitWreckReplayReel() {
  const u32 w = REPLAY_WORK_REEL;
  if (chunkHeaders[w].uSamples == 0 || !posHighlight[w] || !posHLRTicks) return 0;
  chunkHeaders[w].uEventBytes = 0;
  HlrChunkT& e = HlrChunks[w];
  ClearEntry(e);
  e.slot = s32(w);
  e.pTarget = TriggerTarget(w);
  e.position = s16(chunkHeaders[w].uPosition);
  e.lap = s16(chunkHeaders[w].uLap);
  return 1;
}

// ---- kinds -----------------------------------------------------------------------------------------
s32 RaceReplayInit() {
  _Hlr_bStartedTransition = 0;
  // Set before the list is built and the cars are reset, as both read it.
  _HlrNumCars = GameGetNumRacers();
  HlrResetClockMarks();
  if (CarPace) AICarTeleportOutOfGame(CarPace, 0);
  PaceCarTurnOffLights();
  RecordData.uState = REC_IDLE;
  _HlrChunkCount = _InitHLRChunks();
  HlrChunkIndex = -1;
  for (HlrChunkT& e : HlrChunks) std::snprintf(e.camera, sizeof e.camera, " ");
  HlrSetDemoCamProcessing(1);
  for (s32 i = 0; i < s32(REPLAY_NUM_REELS); ++i) {
    HlrChunkT& e = HlrChunks[i];
    if (e.slot < 0) {
      std::snprintf(e.header, sizeof e.header, " ");
      continue;
    }
    const u32 stamp = Stamp(e.firstStamp);
    // Header times count from the start of recording. An earlier stamp gives 0 instead of a huge
    // unsigned difference.
    const u32 ticks = stamp >= RecordData.uRecordStartTime ? stamp - RecordData.uRecordStartTime : 0;
    s32 h, m, s, ms;
    HlrConvertTicks(ticks, &h, &m, &s, &ms);
    // Reels are numbered from 1, so entry 0 at 5025 ticks reads "Reel 1 - Time: 00:01:23.750".
    std::snprintf(e.header, sizeof e.header, "Reel %d - Time: %02d:%02d:%02d.%03d", int(i + 1), int(h), int(m),
                  int(s), int(ms));
  }
  _Hlr_pReplayCar = FirstPlayerCar();
  _HlrEndReplay = 0;
  ResetRacerLooks();
  for (s32 c = 0; c < _HlrNumCars; ++c)
    if (Car_t* car = CarGetByIndex(c)) TrackShadowInfoInit(car->pTrackShadow);
  // While set, the playback step plays the commentary, then the signoff, and then clears it.
  _bPlayHighlightSpeech = flowManager.IsGroupStarted(FG_DRAVIN) ? 1 : 0;
  _Hlr_bCommentPlayed = 0;
  _Hlr_bSignoffPlayed = 0;
  _Hlr_bInitialized = 1;
  return _HlrChunkCount;
}

s32 WreckReplayInit() {
  // Checked before anything changes: a replay that cannot run leaves the
  // race as it was and keeps nothing.
  if (chunkHeaders[REPLAY_WORK_REEL].uSamples == 0 || !posHighlight[REPLAY_WORK_REEL] || !posHLRTicks) return 0;
  _Hlr_bStartedTransition = 0;
  // Taken before the pace car, the looks or the player states change, so the copy holds the race
  // as it was driven.
  if (!_HlrWreckReplaySave()) return 0;
  HlrResetClockMarks();
  _HlrNumCars = GameGetNumRacers();
  _iCurPlayback = 0;
  if (CarPace) AIStateChange(CarPace, AI_STATE_PACECAROUT);
  RecordData.uState = REC_IDLE;
  // Clears the working entry, so the stamps and the header must be written after it.
  _InitWreckReplayReel();
  _HlrChunkCount = 1;
  HlrChunkIndex = -1;
  HlrChunkT& e = HlrChunks[REPLAY_WORK_REEL];
  e.firstStamp = REPLAY_WORK_REEL * REPLAY_REEL_SAMPLES;
  e.lastStamp = REPLAY_WORK_REEL * REPLAY_REEL_SAMPLES - 1 + chunkHeaders[REPLAY_WORK_REEL].uSamples;
  std::snprintf(e.camera, sizeof e.camera, " ");
  HlrSetDemoCamProcessing(1);
  std::snprintf(e.header, sizeof e.header, "Wreck Replay");
  _Hlr_pReplayCar = FirstPlayerCar();
  _HlrEndReplay = 0;
  ResetRacerLooks();
  for (s32 c = 0; c < _HlrNumCars; ++c) {
    Car_t* car = CarGetByIndex(c);
    if (!car) continue;
    // Only player cars are parked. Their driving state is already in the save and comes back with
    // the restore.
    if (car->cPlayerIndex != CAR_PLAYER_AI && car->cPlayerIndex != CAR_PLAYER_NONE)
      AIStateChange(car, AI_STATE_POSTRACE);
    TrackShadowInfoInit(car->pTrackShadow);
    HlrStopCarSounds(car);
  }
  return 1;
}

void HlrManagerInit(s32 kind) {
  // Has to come first: it clears the refusal mark that HlrWreckReplayRefused may set further down.
  HlrResetFrameState();
  const s32 type = RSGetRaceType();
  if (type != RS_RACETYPE_RACE && type != RS_RACETYPE_LIGHTNING && type != RS_RACETYPE_SPECIAL &&
      type != RS_RACETYPE_SPEEDZONE) {
    // Nothing to show; a previous race's list is not this one's.
    _HlrChunkCount = 0;
    HlrChunkIndex = -1;
    // A wreck replay must still end properly for the caution to continue, so even an unsuitable
    // race type reports a refusal.
    if (kind == HLR_WRECK) HlrWreckReplayRefused();
    return;
  }
  RaceManagerSetFirstLoop();
  switch (kind) {
    case HLR_RACE: RaceReplayInit(); break;
    case HLR_MARKETING:
      MarketingReplayInit();
      if (CamMain_t* cam = CamGameGetCamera(0)) {
        CamDemoDirectorForceTargets(cam, CarGetByIndex(0), nullptr);
        CamDemoDirectorForceCamera(cam, -99999);
      }
      break;
    case HLR_WRECK:
      if (WreckReplayInit()) {
        for (s32 p = 0; p < GameGetNumPlayersLocal(); ++p) GaugesMgr_PressToRepair(p, 0, 0);
      } else {
        // Nothing to show: the caution goes on as after a replay.
        HlrWreckReplayRefused();
      }
      break;
    default: break;
  }
}

// A step returns 0 while paused, during a transition or after the end. The effects below then
// stand still together with the cars.
void HlrManagerExecute(s32 kind) {
  s32 advanced = 0;
  HlrScriptProcess(kind);
  switch (kind) {
    case HLR_RACE:
      // The highlights play on until the replay screen's Quit or the
      // post-race menu's Continue.
      advanced = HlrReplayUpdateStep();
      break;
    case HLR_MARKETING: advanced = HlrMarketingReplayUpdate(); break;
    case HLR_WRECK: advanced = WreckReplayExecuteStep(); break;
    default: return;
  }
  if (!advanced) return;
  ParticlesUpdateAll(1);
  SimpleObjUpdate(1);
  ScoringTowerProcess();
  // The race kind sets this flag when the pose has hardly moved, and no skid update is made for
  // such a frame.
  if (!HlrReplay_bNoTimePassed) SkidUpdate();
  ScuffUpdate();
  CameraFlashUpdate();
  EQProcessEvents();
  PtkUpdateSliceVisInfo();
  if (NSndGameIsActive()) NSndGameUpdate(1.0f);
}

void HlrManagerExit() { RacePreGreenExit(); }

s32 HlrReplayUpdate() { return HlrReplayUpdateStep(); }
s32 WreckReplayUpdate() { return WreckReplayUpdateStep(); }

// ---- reel order ------------------------------------------------------------------------------------
void _IncrementChunkIndex() {
  // The current entry is tried last, so a lone reel follows itself. From -1 the unsigned sum wraps
  // and the search starts at entry 0. With nothing listed the index stays as it is.
  for (u32 k = 1; k <= REPLAY_NUM_REELS; ++k) {
    const s32 i = s32((u32(HlrChunkIndex < 0 ? -1 : HlrChunkIndex) + k) % REPLAY_NUM_REELS);
    if (HlrChunks[i].slot >= 0) {
      HlrChunkIndex = i;
      return;
    }
  }
}

// Returns 1 when a reel has to be started, either the very first or the one after the current reel
// has reached its last stamp.
u8 _GetChunkIndex(s32 kind, u32 clock) {
  if (HlrChunkIndex < 0) {
    HlrChunkIndex = kind == HLR_WRECK ? s32(REPLAY_WORK_REEL) : 0;
    return 1;
  }
  const HlrChunkT& e = HlrChunks[HlrChunkIndex];
  if (clock < Stamp(e.lastStamp)) return 0;
  // The other kinds keep the index, so the same reel plays again.
  if (kind == HLR_RACE) _IncrementChunkIndex();
  return 1;
}

void HlrForwardReel() {
  // The index moves at once, while the pointers and cars change only when the transition allows
  // _SetupChunk to run. The old index is passed on because the transition depends on it.
  const s32 from = HlrChunkIndex;
  _IncrementChunkIndex();
  _HlrStartTransition(HLR_RACE, from, HlrChunkIndex);
}
