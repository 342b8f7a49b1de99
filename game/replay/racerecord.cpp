/*
 * Records a race for instant replay. RaceRecord samples the cars into a rolling window and takes a
 * periodic world snapshot; when a start is pending, the window, recent events and repairs are
 * copied back into the working reel, and live samples follow. A finished reel is scored from its
 * events and copied over an empty or lower-priority slot. Marketing mode instead writes straight
 * into reel 0 and starts over when it is full. Positions, state and counters are shared through
 * RecordData. A buffer set must be in place before InitRecordingSystem, and that must succeed
 * before RaceRecord stores anything.
 */
#include "game/replay/racerecord.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/render/effects.h"
#include "game/replay/replayobserver.h"
#include "game/replay/replayqueue.h"
#include "game/world/car.h"
#include "game/world/careffects.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"

static_assert(sizeof(CarDamage_t) == 52, "a damage record is copied whole and has no padding");

// uWindowPos and uReelPos count key frames, one per car, not samples. With 40 racers the fourth
// sample begins at 120, and dividing by uRacers gives the index of its tick stamp.
RecordData_t RecordData;
CHUNK_HEADER chunkHeaders[REPLAY_NUM_REELS];
// A ring of world snapshots. The oldest valid one becomes the starting state of a reel, because
// the reel's lead-in began before the tick that opened it.
TEMP_CHUNK_HEADER tempChunkHeaders[REPLAY_NUM_REELS];
u8 uCurTempChunkHeader = 0;
u32 tempChunkTicks = 0;
// One flat array: the entries of reel r start at r * REPLAY_REPAIRS_PER_REEL, and uCar ==
// REPLAY_CAR_NONE marks a free entry. Zeroing alone does not free an entry.
DAMAGE_REEL_ENTRY DamageReels[REPLAY_NUM_REELS * REPLAY_REPAIRS_PER_REEL];
u32 HlrLastReelLogged = 0;
KeyFrameDataT* posHighlight[REPLAY_NUM_REELS] = {};
// One stamp per sample, not per car. In the five-reel set all reels share this block, and reel r
// starts at r * REPLAY_REEL_SAMPLES.
u32* posHLRTicks = nullptr;
u8* eventHighlights[REPLAY_NUM_REELS] = {};
KeyFrameDataT* posTempQ = nullptr;
u32* posTempTicks = nullptr;
u32 NUM_TEMP_POS_PACKETS = 0;
u32 NUM_FINAL_POS_PACKETS = 0;
u32 NUM_TEMP_POS_PACKETSMARKETING = 0;
u32 NUM_FINAL_POS_PACKETSMARKETING = 0;

namespace {

u8 MARKETING_REPLAY = 0;

enum class SetE : u8 { kNone, kFiveReel, kSingleReel };
SetE g_set = SetE::kNone;
u32 g_setRacers = 0;   // R the buffers were sized for
u32 g_windowFrames = 0;  // key frames of the window taken
u8 g_ready = 0;        // buffers in place and the recorder initialised
u8 g_firstTick = 0;    // the next recorded tick is the reel's first
RaceRecordTraceFuncT g_trace = nullptr;
RaceRecordTickHookT g_tickHook = nullptr;
u32 g_failAt = 0;      // test hook: the n-th allocation fails
u32 g_allocs = 0;

void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Costs nothing but a test when no trace function is set. Longer lines are cut to 159 characters.
void Trace(const char* fmt, ...) {
  if (!g_trace) return;
  char line[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  g_trace(line);
}

// Blocks come back zeroed, or null on failure. The call is counted before the test hook is
// checked, so the n-th request fails whichever heap it asks for.
void* Alloc(u32 heap, u32 bytes) {
  ++g_allocs;
  if (g_failAt && g_allocs == g_failAt) return nullptr;
  void* p = heap == MEM_HEAP_DEFAULT ? MemAllocMem(bytes, 0, 0) : MemHAllocMem(heap, bytes, 0, 0);
  if (p) std::memset(p, 0, bytes);
  return p;
}
// Frees a block the recorder took, unless that address no longer holds a
// block of its size: the heaps may have been made anew since (a run that
// ended without the highlight module's stop), and the address is not ours.
template <typename T>
void Free(T*& p, u32 bytes) {
  if (p && MemGetSizeByAddr(MEM_HEAP_DEFAULT, p) >= bytes) MemFree(p);
  p = nullptr;
}

// The sizes handed to Free must match what was allocated, so they are worked out from g_set and
// the packet counts before g_set is reset. Setup therefore calls this before it changes those
// counts.
void FreeSet() {
  const bool single = g_set == SetE::kSingleReel;
  const u32 frames = single ? NUM_FINAL_POS_PACKETSMARKETING : NUM_FINAL_POS_PACKETS;
  for (KeyFrameDataT*& r : posHighlight) Free(r, frames * u32(sizeof(KeyFrameDataT)));
  for (u8*& e : eventHighlights) Free(e, single ? REPLAY_SINGLE_EVENT_BYTES : REPLAY_EVENT_BYTES);
  Free(posHLRTicks, (single ? REPLAY_SINGLE_SAMPLES : REPLAY_NUM_REELS * REPLAY_REEL_SAMPLES) * 4);
  g_set = SetE::kNone;
  g_setRacers = 0;
  g_ready = 0;
}

void FreeWindow() {
  Free(posTempQ, g_windowFrames * u32(sizeof(KeyFrameDataT)));
  Free(posTempTicks, REPLAY_WINDOW_SAMPLES * 4);
}

// Zero or a negative count gives 0, which the setup functions treat as failure. Larger fields are
// cut to REPLAY_MAX_CARS.
u32 Racers() {
  const s32 n = GameGetNumRacers();
  return n > 0 ? (u32(n) > REPLAY_MAX_CARS ? REPLAY_MAX_CARS : u32(n)) : 0;
}

// ---- samples ------------------------------------------------------------------------------------------
void RecordToTempQueue(u32 tick) {
  // Writes at the current window position without moving it; RaceRecord does the moving. A second
  // call in the same sample period therefore replaces the sample and its stamp.
  const u32 R = RecordData.uRacers;
  for (u32 c = 0; c < R; ++c) RaceRecordKeyFrame(&cars[c], &posTempQ[RecordData.uWindowPos + c]);
  posTempTicks[RecordData.uWindowPos / R] = tick;
}

void UpdateTempChunks(u32 tick) {
  // Takes a snapshot on every REPLAY_SNAPSHOT_TICKS-th call. InitRecordingSystem presets the
  // counter to the full period, so the first recorded tick takes one at once.
  if (++tempChunkTicks <= REPLAY_SNAPSHOT_TICKS - 1) return;
  tempChunkTicks = 0;
  TEMP_CHUNK_HEADER& t = tempChunkHeaders[uCurTempChunkHeader];
  t.uValid = 1;
  t.uTick = tick;
  for (u32 c = 0; c < RecordData.uRacers; ++c) RaceRecordWorldState(&cars[c], &t.aCars[c]);
  uCurTempChunkHeader = u8((uCurTempChunkHeader + 1) % REPLAY_NUM_REELS);
}

// Falls back to index 0 when no snapshot is valid. RaceRecord updates the snapshots before it
// handles a start, so a reel opened there finds at least one.
u32 _RaceRecordGetOldestHeaderIndex() {
  u32 oldest = 0;
  bool found = false;
  for (u32 i = 0; i < REPLAY_NUM_REELS; ++i) {
    if (!tempChunkHeaders[i].uValid) continue;
    if (!found || tempChunkHeaders[i].uTick < tempChunkHeaders[oldest].uTick) oldest = i;
    found = true;
  }
  return oldest;
}

void _RaceRecordGetWorldState(CHUNK_HEADER& h) {
  std::memcpy(static_cast<void*>(h.aCars), tempChunkHeaders[_RaceRecordGetOldestHeaderIndex()].aCars, sizeof h.aCars);
}

// Ruling on repairs in reels: the working slot keeps, in tick order from
// entry 0, the repairs made since the reel's first sample.
void _RaceRecordGatherRepairs(u32 reel, u32 firstStamp) {
  // sRepairIdx is the next entry to write and so the oldest of a full ring. Starting there gives
  // tick order: in a ring of five with index 2 the walk is 2, 3, 4, 0, 1. Free entries and repairs
  // before firstStamp are dropped, and the rest are packed from entry 0.
  DAMAGE_REEL_ENTRY* ring = &DamageReels[reel * REPLAY_REPAIRS_PER_REEL];
  DAMAGE_REEL_ENTRY kept[REPLAY_REPAIRS_PER_REEL];
  std::memset(static_cast<void*>(kept), 0, sizeof kept);
  u32 n = 0;
  const u32 start = u32(RecordData.sRepairIdx) % REPLAY_REPAIRS_PER_REEL;
  for (u32 k = 0; k < REPLAY_REPAIRS_PER_REEL; ++k) {
    const DAMAGE_REEL_ENTRY& e = ring[(start + k) % REPLAY_REPAIRS_PER_REEL];
    if (e.uCar == REPLAY_CAR_NONE || e.uTick < firstStamp) continue;
    std::memcpy(static_cast<void*>(&kept[n++]), &e, sizeof e);
  }
  for (u32 k = n; k < REPLAY_REPAIRS_PER_REEL; ++k) kept[k].uCar = REPLAY_CAR_NONE;
  std::memcpy(static_cast<void*>(ring), kept, sizeof kept);
  // With a full ring this wraps to 0, so the next repair replaces the oldest one.
  RecordData.sRepairIdx = s16(n % REPLAY_REPAIRS_PER_REEL);
  chunkHeaders[reel].uFirstRepair = 0;
}

// Unrolls the window into the working reel, oldest sample first. With 2 cars, a fill of 10 and a
// position of 4, the frames are taken from 4, 6, 8, 0, 2. The caller must already have moved
// uWindowPos past the newest sample, or that sample would be left out.
void _RaceRecordCopyBackChunk(u32 tick) {
  const u32 R = RecordData.uRacers;
  KeyFrameDataT* reel = posHighlight[REPLAY_WORK_REEL];
  u32* stamps = posHLRTicks + REPLAY_WORK_REEL * REPLAY_REEL_SAMPLES;
  u32 frames = 0, samples = 0;
  auto copy = [&](u32 from, u32 to) {
    for (u32 p = from; p + R <= to && frames + R <= NUM_FINAL_POS_PACKETS; p += R) {
      std::memcpy(static_cast<void*>(reel + frames), posTempQ + p, R * sizeof(KeyFrameDataT));
      stamps[samples++] = posTempTicks[p / R];
      frames += R;
    }
  };
  // A non-zero fill means the window has wrapped, so the oldest data lies from uWindowPos up. If
  // the position has just reached the end, the first copy moves nothing and the second takes the
  // whole window in order.
  if (RecordData.uWindowFill) {
    copy(RecordData.uWindowPos, RecordData.uWindowFill);
    copy(0, RecordData.uWindowPos);
  } else {
    copy(0, RecordData.uWindowPos);
  }
  // The first live sample replaces the newest copied one; with nothing
  // copied the reel starts empty at its beginning.
  RecordData.uReelPos = frames ? frames - R : 0;
  // One less than was copied, in step with uReelPos: after five samples of 2 cars, uSamples is 4
  // and uReelPos is 8, so frame data and stamp of the fifth are replaced together.
  chunkHeaders[REPLAY_WORK_REEL].uSamples = samples ? samples - 1 : 0;
  // The cutoff stops at 0, since an early start would otherwise wrap the unsigned subtraction and
  // reject nearly every event. Repairs are cut by the first sample's own stamp instead.
  _RaceRecordCopyBackEvents(REPLAY_WORK_REEL, tick >= REPLAY_LEADIN_TICKS ? tick - REPLAY_LEADIN_TICKS : 0);
  _RaceRecordGatherRepairs(REPLAY_WORK_REEL, samples ? stamps[0] : tick);
}

// Opens the reel. The event count and byte count must be zero before the copy back, which appends
// to them. aTrigger is left alone, because the trace here and the later eviction read it.
void HandleRecordStart(u32 tick) {
  const u8 single = HlrUseSingleReel();
  const u32 reel = single ? 0 : REPLAY_WORK_REEL;
  CHUNK_HEADER& h = chunkHeaders[reel];
  h.fPriority = 0.0f;
  h.uSamples = 0;
  h.uEmpty = 0;
  h.uEventBytes = 0;
  h.uEventCount = 0;
  if (eventHighlights[reel])
    std::memset(eventHighlights[reel], 0, single ? REPLAY_SINGLE_EVENT_BYTES : REPLAY_EVENT_BYTES);
  _RaceRecordGetWorldState(h);
  RecordData.uReel = reel;
  if (single) {
    h.uFirstRepair = 0;
  } else {
    h.uStartTick = tick;
    _RaceRecordCopyBackChunk(tick);
  }
  RecordData.uState = REC_RECORDING;
  RecordData.uSampleCounter = 0;
  _VeltraEvent_t trigger;
  std::memcpy(&trigger, h.aTrigger, sizeof trigger);
  Trace("open reel %u tick %u trigger %u samples %u events %u", unsigned(reel), unsigned(tick),
        unsigned(trigger.type), unsigned(h.uSamples), unsigned(h.uEventCount));
}

// The score has to be in the header before the eviction, which compares it with the stored reels.
// A result of -1 means each stored reel scored at least as high, and the new one is dropped.
void StoreFinishedReel(u32 tick) {
  CHUNK_HEADER& h = chunkHeaders[REPLAY_WORK_REEL];
  Trace("close reel 4 tick %u samples %u elapsed %u", unsigned(tick), unsigned(h.uSamples),
        unsigned(tick - h.uStartTick));
  h.fPriority = _RaceRecordAssignChunkPriority(REPLAY_WORK_REEL);
  Trace("score reel 4 priority %.1f events %u", double(h.fPriority), unsigned(h.uEventCount));
  const s32 slot = _RaceRecordEvictOldChunk();
  if (slot == s32(REPLAY_WORK_REEL)) {
    Trace("store reel 4 kept in slot 4");
  } else if (slot >= 0) {
    Trace("store reel 4 to slot %d", int(slot));
  } else {
    Trace("store reel 4 discarded");
  }
}

// Adds a sample only when uSampleCounter has reached REPLAY_SAMPLE_TICKS. RaceRecord moves the
// window and reel positions after this returns, so the sample is written at the current ones.
void HandleRecordContinue(u32 tick) {
  const u8 single = HlrUseSingleReel();
  const u32 R = RecordData.uRacers;
  RecordData.uReelElapsed = tick - chunkHeaders[REPLAY_WORK_REEL].uStartTick;
  if (single) {
    CHUNK_HEADER& h = chunkHeaders[0];
    // A full single reel goes back to its beginning and overwrites itself from there. The tick
    // that restarts it takes no sample.
    if (h.uSamples > REPLAY_SINGLE_SAMPLES - 1) {
      h.uSamples = 0;
      RecordData.uReelElapsed = 0;
      RecordData.uReelPos = 0;
      Trace("restart reel 0 tick %u", unsigned(tick));
    } else if (RecordData.uSampleCounter == REPLAY_SAMPLE_TICKS &&
               RecordData.uReelPos + R <= NUM_FINAL_POS_PACKETSMARKETING) {
      for (u32 c = 0; c < R; ++c) RaceRecordKeyFrame(&cars[c], &posHighlight[0][RecordData.uReelPos + c]);
      posHLRTicks[h.uSamples] = tick;
      HlrLastReelLogged = h.uSamples;
      ++h.uSamples;
    }
    return;
  }
  CHUNK_HEADER& h = chunkHeaders[REPLAY_WORK_REEL];
  // A reel ends when its samples are full or too many ticks have passed. The state is then idle,
  // which the check at the end of this function turns into scoring and storing. A
  // RaceRecordTurnOff from elsewhere skips that, since RaceRecord calls this only while recording.
  if (h.uSamples > REPLAY_REEL_SAMPLES - 1 || RecordData.uReelElapsed > REPLAY_REEL_MAX_TICKS) {
    RaceRecordTurnOff();
  } else if (RecordData.uSampleCounter == REPLAY_SAMPLE_TICKS && RecordData.uReelPos + R <= NUM_FINAL_POS_PACKETS &&
             RecordData.uWindowPos + R <= NUM_TEMP_POS_PACKETS) {
    std::memcpy(static_cast<void*>(posHighlight[REPLAY_WORK_REEL] + RecordData.uReelPos),
                posTempQ + RecordData.uWindowPos, R * sizeof(KeyFrameDataT));
    // The window's own stamp is used because the sample was taken earlier in the period. With a
    // period of 6 ticks, a sample taken at tick 100 is copied at tick 105 and must still say 100.
    const u32 stamp = posTempTicks[RecordData.uWindowPos / R];
    posHLRTicks[REPLAY_WORK_REEL * REPLAY_REEL_SAMPLES + h.uSamples] = stamp;
    RecordData.uLastSampleTick = stamp;
    ++h.uSamples;
  }
  if (RecordData.uState == REC_IDLE) StoreFinishedReel(tick);
}

// ---- scoring ---------------------------------------------------------------------------------------------
struct EventPriorityInfo {
  u16 collisions;
  // Counts within one reel, so each later place change is worth more than the one before.
  u16 placeChanges;
  // Stays set once the lead has changed, so later place changes in the same reel get the bonus
  // too.
  u32 lead;
  u32 finish;
};

// Reads the given 32-bit word of the payload by copy, so alignment does not matter. A payload too
// short for it gives 0.
u32 Word(const _VeltraEvent_t* r, u32 word) {
  u32 v = 0;
  if (r->payloadBytes >= (word + 1) * 4) std::memcpy(&v, EQPayload(r) + word * 4, 4);
  return v;
}

f32 _RaceRecordAssignEventPriority(const _VeltraEvent_t* r, EventPriorityInfo& info) {
  f32 p = 0.0f;
  switch (r->type) {
    case EQ_Collision: {
      f32 magnitude = 0.0f;
      // The magnitude is the last four bytes of the payload, whatever its length. A magnitude of 6
      // scores 1200, or 2400 when word 1 names a car; below 5 the score is 0.5 or 1.
      if (r->payloadBytes >= 4) std::memcpy(&magnitude, EQPayload(r) + r->payloadBytes - 4, 4);
      if (magnitude >= 5.0f) {
        p = magnitude * 200.0f;
        ++info.collisions;
      } else {
        p = 0.5f;
      }
      if (r->payloadBytes >= 8 && Word(r, 1) != REPLAY_CAR_NONE) p *= 2.0f;
      break;
    }
    case EQ_FlyingPart:
      p = 400.0f;
      break;
    case EQ_Skid:
      p = 100.0f;
      break;
    case EQ_Scuff:
    case EQ_DamageBody:
    case EQ_Flag:
    case EQ_Passing:
      p = 0.5f;
      break;
    case EQ_CrossLine: {
      Car_t* car = RaceRecordCarOf(Word(r, 0));
      if (RaceRecordIsLocalHuman(car) && RMOGetLapNum(car->iCarIndex) > 0) {
        const s32 type = RSGetRaceType();
        if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_HAPPYHOUR) {
          p = 200.0f;
        } else if (s32(Word(r, 1)) == GameGetNumLaps()) {
          info.finish = 1;
          // Far above other events, so the finish wins a slot: 5000001, or 10000002 for a position
          // of 9 or less. Line crossings are exempt from the cap below, which keeps these values
          // intact.
          p = 5000001.0f;
          if (RMOGetRacePosition(car->iCarIndex) <= 9) p *= 2.0f;
        } else {
          p = 200.0f;
        }
      } else {
        p = 0.5f;
      }
      break;
    }
    case EQ_ChangePlace: {
      Car_t* car = RaceRecordCarOf(Word(r, 0));
      if (RaceRecordIsLocalHuman(car)) {
        // Places as race control posts them, 0 the leader: the lead is 0,
        // "above 10" (counted from 1) is above 9.
        const s32 a = s32(Word(r, 2)), b = s32(Word(r, 3));
        if (a == 0 || b == 0) info.lead = 1;
        ++info.placeChanges;
        // The first change scores 400, the second 800, the third 1200. A first change from 9 to 10
        // crosses the tenth place and gives 460; from 0 to 10 it earns both bonuses and gives 529.
        p = f32(info.placeChanges) * 400.0f;
        if (info.lead) p *= 1.15f;
        if ((a > 9) != (b > 9)) p *= 1.15f;
      } else {
        p = 0.5f;
      }
      break;
    }
    default:
      break;
  }
  if (p > REPLAY_PRIORITY_CAP && r->type != EQ_CrossLine) p = REPLAY_PRIORITY_CAP;
  return p;
}

u32 EventBufferBytes(u32 reel) {
  if (!eventHighlights[reel]) return 0;
  return g_set == SetE::kSingleReel ? REPLAY_SINGLE_EVENT_BYTES : REPLAY_EVENT_BYTES;
}

u8 IsFinishingCrossing(const _VeltraEvent_t* r) {
  return r->type == EQ_CrossLine && RaceRecordIsLocalHuman(RaceRecordCarOf(Word(r, 0))) &&
         s32(Word(r, 1)) == GameGetNumLaps();
}

}  // namespace

// ---- cars in records ---------------------------------------------------------------------------------------
Car_t* RaceRecordCarOf(u32 slot) { return slot == REPLAY_CAR_NONE ? nullptr : CarGetByIndex(s32(slot)); }
// The reverse of RaceRecordCarOf. Null and any index outside 0 to CAR_MAX - 1 become
// REPLAY_CAR_NONE, so records hold a slot number instead of a pointer.
u32 RaceRecordSlotOf(const Car_t* car) {
  if (!car) return REPLAY_CAR_NONE;
  const s32 index = CarGetIndex(car);
  return index >= 0 && index < CAR_MAX ? u32(index) : REPLAY_CAR_NONE;
}

// Converting a NaN or an out-of-range float to an integer is undefined in C++. NaN becomes 0 here
// and values beyond the s64 range stick at its ends.
s64 RaceRecordTrunc(f32 v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233715e18f) return INT64_MAX;
  if (v <= -9.2233715e18f) return INT64_MIN;
  return s64(v);
}

// Cleared first, so a null car or a missing body, tires or physics leaves zeros in the frame.
void RaceRecordKeyFrame(const Car_t* car, KeyFrameDataT* out) {
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  if (!car) return;
  if (const PhysObj_t* body = car->pPhysObj) {
    out->afPos[0] = body->vPosition.vx;
    out->afPos[1] = body->vPosition.vy;
    out->afPos[2] = body->vPosition.vz;
    out->auAngles[0] = u32(body->oAngles.vx);
    out->auAngles[1] = u32(body->oAngles.vy);
    out->auAngles[2] = u32(body->oAngles.vz);
  }
  if (const CarTire_t* tires = car->pTires) {
    for (int t = 0; t < 4; ++t) {
      // The factor is 255 / 64, so an intensity of 64 fills the byte; the skid level fills it at
      // 1.0.
      out->auTire[t][0] = u8(u64(RaceRecordTrunc(tires[t].fSkidIntensity * 3.984375f)));
      out->auTire[t][1] = u8(u64(RaceRecordTrunc(tires[t].fSkidLevel * 255.0f)));
      out->auTire[t][2] = u8(tires[t].uSurface);
    }
  }
  if (const CarPhysics_t* phys = car->pPhysics) {
    out->uRpm = u16(u64(RaceRecordTrunc(phys->fRpm)));
    // Shifted as a signed value so a reversing car reads back negative.
    out->uHalfSpeed = u8(u64(RaceRecordTrunc(phys->fSpeed * 0.6818182f) >> 1));
  }
}

void RaceRecordWorldState(const Car_t* car, CarWorldStateT* out) {
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  if (!car) return;
  if (const CarBodyDamage_t* bd = car->pBodyDamage) {
    // Field by field: the live record's padding is not the replay's.
    CarBodyDamage_t& d = out->bodyDamage;
    std::memcpy(d.aTarget, bd->aTarget, sizeof d.aTarget);
    std::memcpy(d.aUnderside, bd->aUnderside, sizeof d.aUnderside);
    std::memcpy(d.aZone, bd->aZone, sizeof d.aZone);
    d.uHangingZones = bd->uHangingZones;
    d.uDetachedZones = bd->uDetachedZones;
    std::memcpy(d.aiZoneState, bd->aiZoneState, sizeof d.aiZoneState);
    std::memcpy(d.aPaletteEffects, bd->aPaletteEffects, sizeof d.aPaletteEffects);
    d.uRepairMorph = bd->uRepairMorph;
    d.uRepairFloor = bd->uRepairFloor;
    d.uRepairStep = bd->uRepairStep;
  }
  // Copied whole, which the size assertion at the top allows: without padding, no stray bytes
  // reach the snapshot.
  if (car->pDamage) std::memcpy(static_cast<void*>(&out->damage), car->pDamage, sizeof out->damage);
  if (const CarParticle_t* p = car->pParticles) {
    // Live effect pointers would mean nothing at playback, so only their presence is kept. For
    // engine smoke, black smoke (2) wins over ordinary smoke (1).
    out->uFuelTankFire = p->pFuelTankFire ? 1 : 0;
    out->uFuelTankSmoke = p->pFuelTankSmoke ? 1 : 0;
    out->uEngineFire = p->pEngineFire || p->pEngineFire2 ? 1 : 0;
    out->uEngineSmoke = p->pBlackSmoke ? 2 : p->pEngineSmoke ? 1 : 0;
    out->uCornerDust = p->pDamageSmoke ? 1 : 0;
  }
  out->uSparks13 = SparksSystemActive(13, car->iCarIndex, 0) ? 1 : 0;
  out->uSparks15 = SparksSystemActive(15, car->iCarIndex, 0) ? 1 : 0;
  if (const CarTire_t* tires = car->pTires)
    for (int t = 0; t < 4; ++t) out->auTireCounter[t] = tires[t].auSkid[0];
}

// ---- mode ------------------------------------------------------------------------------------------------------
u8 MarketingModeActive() { return MARKETING_REPLAY; }
void SetMarketingMode(u8 on) { MARKETING_REPLAY = on ? 1 : 0; }
// Follows the marketing flag directly. Turning the flag while the other buffer set is in place
// makes RaceRecord store nothing until the two agree again.
u8 HlrUseSingleReel() { return MarketingModeActive(); }
u8 RaceRecordIsReady() { return g_ready; }

// ---- buffer sets -------------------------------------------------------------------------------------------
void RaceReplaySetup() {
  // Must come before the packet counts change, because the old set's block sizes are worked out
  // from them.
  FreeSet();
  const u32 R = Racers();
  NUM_TEMP_POS_PACKETS = R * REPLAY_WINDOW_SAMPLES;
  NUM_FINAL_POS_PACKETS = R * REPLAY_REEL_SAMPLES;
  bool ok = R > 0;
  for (u32 r = 0; ok && r < REPLAY_NUM_REELS; ++r) {
    posHighlight[r] = static_cast<KeyFrameDataT*>(Alloc(MEM_HEAP_SWAP, NUM_FINAL_POS_PACKETS * sizeof(KeyFrameDataT)));
    ok = posHighlight[r] != nullptr;
  }
  if (ok) ok = (posHLRTicks = static_cast<u32*>(Alloc(MEM_HEAP_SWAP, REPLAY_NUM_REELS * REPLAY_REEL_SAMPLES * 4)));
  for (u32 r = 0; ok && r < REPLAY_NUM_REELS; ++r)
    ok = (eventHighlights[r] = static_cast<u8*>(Alloc(MEM_HEAP_SWAP, REPLAY_EVENT_BYTES)));
  // g_set is still kNone here, which FreeSet takes as five-reel sizes, so it can release a
  // half-built set. Blocks not reached are null and skipped.
  if (!ok) {
    GSLog("replay: no memory for the highlight reels of %u racers; recording off", unsigned(R));
    FreeSet();
    return;
  }
  g_set = SetE::kFiveReel;
  g_setRacers = R;
}

void RaceReplayCleanup() {
  if (g_set == SetE::kFiveReel) FreeSet();
}

void SingleReelReplaySetup() {
  FreeSet();
  const u32 R = Racers();
  // No separate window is allocated in this mode. The window position still advances in RaceRecord
  // and wraps at this count, but samples go straight to the reel.
  NUM_TEMP_POS_PACKETSMARKETING = NUM_FINAL_POS_PACKETSMARKETING = R * REPLAY_SINGLE_SAMPLES;
  bool ok = R > 0;
  if (ok)
    ok = (posHighlight[0] = static_cast<KeyFrameDataT*>(
              Alloc(MEM_HEAP_DEFAULT, NUM_FINAL_POS_PACKETSMARKETING * sizeof(KeyFrameDataT))));
  if (ok) ok = (posHLRTicks = static_cast<u32*>(Alloc(MEM_HEAP_DEFAULT, REPLAY_SINGLE_SAMPLES * 4)));
  if (ok) ok = (eventHighlights[0] = static_cast<u8*>(Alloc(MEM_HEAP_DEFAULT, REPLAY_SINGLE_EVENT_BYTES)));
  if (!ok) {
    GSLog("replay: no memory for the single reel of %u racers; recording off", unsigned(R));
    FreeSet();
    return;
  }
  g_set = SetE::kSingleReel;
  g_setRacers = R;
}

void SingleReelReplayCleanup() {
  if (g_set == SetE::kSingleReel) FreeSet();
}

// ---- life ------------------------------------------------------------------------------------------------------
void InitRecordingSystem() {
  // Call after one of the setup functions and before the first RaceRecord. g_ready stays 0 until
  // the buffers are known to fit, which keeps RaceRecord and HlrSaveRepairState from touching them
  // on failure.
  _iLastFlag = -1;
  g_ready = 0;
  g_firstTick = 0;
  RecordData = RecordData_t{};
  const u32 R = Racers();
  RecordData.uRacers = u16(R);
  RecordData.uRecordStartTime = _RM_uActualTicks;
  std::memset(static_cast<void*>(chunkHeaders), 0, sizeof chunkHeaders);
  // Marks the slots as free, so the first finished reels fill them whatever their scores.
  for (CHUNK_HEADER& h : chunkHeaders) h.uEmpty = 1;
  const u8 single = HlrUseSingleReel();
  // The set must belong to the current mode and be sized for at least as many racers as start. A
  // larger set is fine, a smaller one would be overrun.
  bool ok = R > 0 && R <= g_setRacers && g_set == (single ? SetE::kSingleReel : SetE::kFiveReel);
  if (ok && !single) {
    // Before g_windowFrames changes, since the old window's size is checked against it.
    FreeWindow();
    g_windowFrames = R * REPLAY_WINDOW_SAMPLES;
    // The window wraps at its own size: a set taken for more racers than
    // start the race must not let samples run past it.
    NUM_TEMP_POS_PACKETS = g_windowFrames;
    posTempQ = static_cast<KeyFrameDataT*>(Alloc(MEM_HEAP_DEFAULT, g_windowFrames * sizeof(KeyFrameDataT)));
    posTempTicks = static_cast<u32*>(Alloc(MEM_HEAP_DEFAULT, REPLAY_WINDOW_SAMPLES * 4));
    ok = posTempQ && posTempTicks;
    if (ok) {
      for (u32 s = 0; s < REPLAY_WINDOW_SAMPLES; ++s) posTempTicks[s] = 0xFFFFFFFFu;
    } else {
      FreeWindow();
    }
  }
  if (single) {
    RecordData.uReel = 0;
    // The single reel needs no trigger: the first tick that gets through RaceRecord opens it.
    RecordData.uState = REC_START_PENDING;
  } else {
    RecordData.uReel = REPLAY_WORK_REEL;
  }
  tempChunkTicks = REPLAY_SNAPSHOT_TICKS;
  uCurTempChunkHeader = 0;
  std::memset(static_cast<void*>(tempChunkHeaders), 0, sizeof tempChunkHeaders);
  std::memset(static_cast<void*>(DamageReels), 0, sizeof DamageReels);
  for (DAMAGE_REEL_ENTRY& e : DamageReels) e.uCar = REPLAY_CAR_NONE;
  if (!ok) {
    RecordData.uState = REC_IDLE;
    // A special-format race keeps its single reel for the replay and records
    // nothing; only a missing set is worth a line.
    if (g_set != SetE::kNone && ok == false && !single && g_set == SetE::kSingleReel) return;
    GSLog("replay: no buffers for %s recording; recording off, every reel empty", single ? "single-reel" : "highlight");
    return;
  }
  CReplayEventObserver* observer = CReplayEventObserver::Instance();
  if (!observer || EQObserverRegister(observer, 2) != 0) {
    GSLog("replay: the event observer could not be registered; reels get no events");
  }
  g_ready = 1;
}

// Frees the window but leaves the reels, headers and event buffers, which stay until the matching
// cleanup. The observer is unregistered before it is destroyed, so the event queue does not keep a
// dead one.
void ShutdownRecordingSystem() {
  FreeWindow();
  if (CReplayEventObserver* observer = CReplayEventObserver::m_pEvObserver) {
    EQObserverUnRegister(observer);
    observer->~CReplayEventObserver();
  }
  g_ready = 0;
  RecordData.uState = REC_IDLE;
}

void RaceRecordTurnOff() {
  RecordData.uReelElapsed = 0;
  _iLastFlag = -1;
  RecordData.uState = REC_IDLE;
  g_firstTick = 0;
}

void RaceRecordWipeTemporaryBuffer() {
  // A fill of 0 says the window has not wrapped, so the next copy back takes only samples made
  // since the wipe.
  RecordData.uWindowFill = 0;
  RecordData.uWindowPos = 0;
  if (posTempQ) std::memset(static_cast<void*>(posTempQ), 0, g_windowFrames * sizeof(KeyFrameDataT));
  if (posTempTicks)
    for (u32 s = 0; s < REPLAY_WINDOW_SAMPLES; ++s) posTempTicks[s] = 0xFFFFFFFFu;
}

void RaceRecordSetRecordStartTime(u32 tick) { RecordData.uRecordStartTime = tick; }

// Goes by the sample count, not uEmpty. The working reel is marked uEmpty after it is stored or
// dropped, yet its samples are still there and it does not count as empty here.
u8 IsReelEmpty(s32 reel) {
  if (reel < 0 || reel >= s32(REPLAY_NUM_REELS)) return 1;
  return chunkHeaders[reel].uSamples == 0 ? 1 : 0;
}

void HlrSaveRepairState(Car_t* car) {
  if (RecordData.uState == REC_IDLE || !g_ready) return;
  const u32 reel = RecordData.uReel % REPLAY_NUM_REELS;
  const u32 idx = u32(RecordData.sRepairIdx) % REPLAY_REPAIRS_PER_REEL;
  // Repairs go to the current reel while a start is pending or a recording runs. In a full ring of
  // five at index 0, the sixth repair replaces entry 0 and uFirstRepair becomes 1. While pending,
  // uFirstRepair need not move, since opening the reel sets it to 0.
  DAMAGE_REEL_ENTRY& e = DamageReels[reel * REPLAY_REPAIRS_PER_REEL + idx];
  const u8 overwrote = e.uCar != REPLAY_CAR_NONE ? 1 : 0;
  std::memset(static_cast<void*>(&e), 0, sizeof e);
  e.uTick = _RM_uActualTicks;
  e.uCar = RaceRecordSlotOf(car);
  RecordData.sRepairIdx = s16((idx + 1) % REPLAY_REPAIRS_PER_REEL);
  // A full ring keeps the newest five: playback starts at the oldest.
  if (overwrote && RecordData.uState == REC_RECORDING) chunkHeaders[reel].uFirstRepair = u8(RecordData.sRepairIdx);
}

// ---- the tick ---------------------------------------------------------------------------------------------------
void RaceRecord(u32 tick) {
  if (g_tickHook) g_tickHook(tick);
  if (!g_ready || !cars) return;
  // The mode must match the set the buffers were taken for: a flag turned
  // mid-race would run the other mode's writes over buffers of other sizes.
  if ((HlrUseSingleReel() != 0) != (g_set == SetE::kSingleReel)) return;
  const s32 stage = RSGetRaceStage();
  if (stage == RS_STAGE_PREGREEN || stage == RS_STAGE_ALLSTAR_RESTART || stage == RS_STAGE_ALLSTAR_SEGMENT) return;
  // Before any start is handled, so that a reel opened on this tick has a snapshot to begin from.
  UpdateTempChunks(tick);
  const u32 R = RecordData.uRacers;
  if (HlrUseSingleReel()) {
    if (RecordData.uWindowPos + R >= NUM_TEMP_POS_PACKETSMARKETING) {
      RecordData.uWindowFill = RecordData.uWindowPos + R;
      RecordData.uWindowPos = 0;
    }
    ++RecordData.uSampleCounter;
    if (RecordData.uState == REC_START_PENDING) {
      HandleRecordStart(tick);
      g_firstTick = 1;
    } else if (RecordData.uState == REC_RECORDING) {
      if (g_firstTick) {
        RecordData.uSampleCounter = REPLAY_SAMPLE_TICKS;
        g_firstTick = 0;
      }
      HandleRecordContinue(tick);
    }
  } else {
    // The wrap waits for the tick after the position reached the end. A copy back in between still
    // sees the full position and takes the samples in order.
    if (RecordData.uWindowPos >= NUM_TEMP_POS_PACKETS) {
      RecordData.uWindowFill = RecordData.uWindowPos;
      RecordData.uWindowPos = 0;
    }
    u8 took = 0;
    if (RecordData.uSampleCounter == 0) {
      RecordToTempQueue(tick);
      took = 1;
    }
    ++RecordData.uSampleCounter;
    if (RecordData.uState == REC_START_PENDING) {
      // A start in mid-period retakes the current sample, so the copied lead-in ends at this very
      // tick. The position then moves on before the copy back, which reads only up to it.
      if (!took) RecordToTempQueue(tick);
      RecordData.uWindowPos += R;
      HandleRecordStart(tick);
      g_firstTick = 1;
    } else if (RecordData.uState == REC_RECORDING) {
      if (g_firstTick) {
        // Makes the first tick after the start record at once instead of waiting a full period.
        // That sample lands on the newest copied one.
        RecordData.uSampleCounter = REPLAY_SAMPLE_TICKS;
        g_firstTick = 0;
      }
      HandleRecordContinue(tick);
    }
  }
  if (RecordData.uSampleCounter == REPLAY_SAMPLE_TICKS) {
    RecordData.uSampleCounter = 0;
    RecordData.uWindowPos += R;
    // Also moves while no reel is being recorded in five-reel mode; the next copy back sets it
    // afresh.
    RecordData.uReelPos += R;
  }
}

// ---- events in reels --------------------------------------------------------------------------------------------
void _RaceRecordCopyEventToChunk(u32 reel, const u8* record) {
  if (reel >= REPLAY_NUM_REELS || !eventHighlights[reel]) return;
  _VeltraEvent_t h;
  std::memcpy(&h, record, sizeof h);
  CHUNK_HEADER& c = chunkHeaders[reel];
  const u32 n = EQ_HEADER_BYTES + h.payloadBytes;
  // An event that does not fit is dropped whole, and a smaller later one may still go in. The
  // offset advances by the stride, not by the bytes copied, and the scoring walk must use the same
  // stride.
  if (c.uEventBytes + h.payloadBytes + 14 > REPLAY_EVENT_BYTES || c.uEventBytes + n > EventBufferBytes(reel)) return;
  std::memcpy(eventHighlights[reel] + c.uEventBytes, record, n);
  ++c.uEventCount;
  c.uEventBytes += RaceRecordEventStride(h.payloadBytes);
}

// Drains the replay queue, keeping the last event before the cutoff and all from it on. With a
// cutoff of 500 and events at 480, 495, 500 and 510, only 480 is left out.
void _RaceRecordCopyBackEvents(u32 reel, u32 cutoff) {
  const _VeltraEvent_t* kept = nullptr;
  const _VeltraEvent_t* first = nullptr;
  while (const _VeltraEvent_t* e = RQGetReplayEvent()) {
    if (e->dueTick < cutoff) {
      kept = e;
    } else {
      first = e;
      break;
    }
  }
  // Records stay readable in the ring until written over; nothing is
  // written while they are moved.
  if (kept) _RaceRecordCopyEventToChunk(reel, reinterpret_cast<const u8*>(kept));
  if (first) _RaceRecordCopyEventToChunk(reel, reinterpret_cast<const u8*>(first));
  while (const _VeltraEvent_t* e = RQGetReplayEvent()) _RaceRecordCopyEventToChunk(reel, reinterpret_cast<const u8*>(e));
}

// Walks the records by stride and stops at one that would run past the buffer, so uEventBytes ends
// up covering just the records scored. A line crossing by any car lifts the cap on the sum.
f32 _RaceRecordAssignChunkPriority(u32 reel) {
  if (reel >= REPLAY_NUM_REELS) return 0.0f;
  CHUNK_HEADER& c = chunkHeaders[reel];
  const u8* buf = eventHighlights[reel];
  const u32 cap = EventBufferBytes(reel);
  EventPriorityInfo info{};
  f32 sum = 0.0f;
  u8 crossLine = 0;
  u32 offset = 0;
  c.uEventBytes = 0;
  for (u32 i = 0; buf && i < c.uEventCount; ++i) {
    if (offset + EQ_HEADER_BYTES > cap) break;
    const auto* r = reinterpret_cast<const _VeltraEvent_t*>(buf + offset);
    if (offset + EQ_HEADER_BYTES + r->payloadBytes > cap) break;
    if (r->type == EQ_CrossLine) crossLine = 1;
    sum += _RaceRecordAssignEventPriority(r, info);
    offset += RaceRecordEventStride(r->payloadBytes);
    c.uEventBytes = offset;
  }
  return sum > REPLAY_PRIORITY_CAP && !crossLine ? REPLAY_PRIORITY_CAP : sum;
}

// Empty slots come first, then the lowest score strictly below the new one. With 500, 300, 900 and
// 300 stored, a reel of 400 gets slot 1, while one of 300 gets -1: a tie keeps the older reel.
s32 _RaceRecordFindLowestPriorityReel(f32 priority) {
  for (u32 s = 0; s < REPLAY_WORK_REEL; ++s)
    if (chunkHeaders[s].uEmpty) return s32(s);
  s32 best = -1;
  for (u32 s = 0; s < REPLAY_WORK_REEL; ++s) {
    if (!(chunkHeaders[s].fPriority < priority)) continue;
    if (best < 0 || chunkHeaders[s].fPriority < chunkHeaders[best].fPriority) best = s32(s);
  }
  return best;
}

s32 _RaceRecordEvictOldChunk() {
  CHUNK_HEADER& w = chunkHeaders[REPLAY_WORK_REEL];
  const s32 target = _RaceRecordFindLowestPriorityReel(w.fPriority);
  _VeltraEvent_t trigger;
  std::memcpy(&trigger, w.aTrigger, sizeof trigger);
  const auto* t = reinterpret_cast<const _VeltraEvent_t*>(w.aTrigger);
  // The finishing crossing and the caution stay in the working slot for the
  // wreck replay and the end-of-race highlights.
  if (IsFinishingCrossing(t) || (trigger.type == EQ_Flag && s32(Word(t, 1)) == RS_FLAG_YELLOW))
    return s32(REPLAY_WORK_REEL);
  // The header, frames, stamps, events and repairs must move together, since the header's counts
  // describe the other four.
  if (target >= 0 && posHighlight[target] && eventHighlights[target]) {
    std::memcpy(static_cast<void*>(&chunkHeaders[target]), &w, sizeof w);
    std::memcpy(static_cast<void*>(posHighlight[target]), posHighlight[REPLAY_WORK_REEL],
                NUM_FINAL_POS_PACKETS * sizeof(KeyFrameDataT));
    std::memcpy(posHLRTicks + target * REPLAY_REEL_SAMPLES, posHLRTicks + REPLAY_WORK_REEL * REPLAY_REEL_SAMPLES,
                REPLAY_REEL_SAMPLES * 4);
    std::memcpy(eventHighlights[target], eventHighlights[REPLAY_WORK_REEL], REPLAY_EVENT_BYTES);
    std::memcpy(static_cast<void*>(&DamageReels[target * REPLAY_REPAIRS_PER_REEL]),
                &DamageReels[REPLAY_WORK_REEL * REPLAY_REPAIRS_PER_REEL],
                REPLAY_REPAIRS_PER_REEL * sizeof(DAMAGE_REEL_ENTRY));
  }
  // Set after the copy, so the stored header keeps uEmpty at 0. It is set for a dropped reel too,
  // but not for one held in the working slot, which returned above.
  w.uEmpty = 1;
  return target;
}

// ---- test hooks ---------------------------------------------------------------------------------------------------
void RaceRecordSetTraceFunc(RaceRecordTraceFuncT func) { g_trace = func; }
void RaceRecordSetTickHook(RaceRecordTickHookT hook) { g_tickHook = hook; }
// Counting starts again from here: 3 makes the third allocation from now fail, and 0 turns the
// hook off.
void RaceRecordFailAllocation(u32 n) {
  g_failAt = n;
  g_allocs = 0;
}
