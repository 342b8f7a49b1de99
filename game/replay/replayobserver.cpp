/*
 * Filters live race events, converts them to stored records and files them for replays. Notify
 * passes an event on only while recording is allowed; EnqueueReplayEvent then builds the stored
 * form in g_stored, and the rule functions read that form, not the live event. An event that opens
 * a reel fills the working chunk header and sets REC_START_PENDING. While the state is
 * REC_RECORDING, events other than flags go to both the reel and the temp queue; otherwise they go
 * to the queue alone. Two globals carry flag and trigger history between events, so the rules
 * depend on running once per event, in order.
 */
#include "game/replay/replayobserver.h"

#include <cstring>
#include <new>

#include "Source/Common/Memory/mem.h"
#include "game/ai/aicore.h"
#include "game/flow/gamemanager.h"
#include "game/race/racemanager.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/replay/racerecord.h"
#include "game/replay/replayqueue.h"
#include "game/world/car.h"

CReplayEventObserver* CReplayEventObserver::m_pEvObserver = nullptr;
EQEventType_e _RplyObs_aEventList[10] = {EQ_Flag,      EQ_FlyingPart, EQ_CarParticles, EQ_DamageBody, EQ_Scuff,
                                         EQ_Collision, EQ_Skid,       EQ_Passing,      EQ_ChangePlace, EQ_CrossLine};
s32 _iLastFlag = -1;
// Type of the last event accepted by IsTriggerEvent, or EQ_NoEvent after a type that cannot
// trigger. It stops a run of Passing or ChangePlace events from triggering repeatedly.
u16 prevEventType = EQ_NoEvent;

namespace {

// Payload words that hold a car, per observed type (-1 ends the list). Skid
// and Scuff already carry a car index byte.
struct CarWordsT {
  u16 type;
  s8 words[2];
};
// Storing and restoring both walk this table, so a changed row affects both directions alike. A
// type without a row is copied as it is, and a car slot inside it would stay a raw slot.
constexpr CarWordsT kCarWords[] = {
    {EQ_Flag, {0, -1}},         {EQ_FlyingPart, {0, -1}}, {EQ_CarParticles, {0, -1}}, {EQ_DamageBody, {0, -1}},
    {EQ_Collision, {0, 1}},     {EQ_Passing, {0, 1}},     {EQ_ChangePlace, {0, -1}},  {EQ_CrossLine, {0, -1}},
};

// Reads one 32-bit payload word, or 0 when the payload is too short: word 1 needs at least 8
// bytes.
u32 Word(const _VeltraEvent_t* r, u32 word) {
  u32 v = 0;
  if (r->payloadBytes >= (word + 1) * 4) std::memcpy(&v, EQPayload(r) + word * 4, 4);
  return v;
}
s32 SWord(const _VeltraEvent_t* r, u32 word) { return s32(Word(r, word)); }
// Expects a stored record, whose car words are indexes. A short payload gives null here, because
// the 0 from Word would be taken for car index 0.
Car_t* CarWord(const _VeltraEvent_t* r, u32 word) {
  return r->payloadBytes >= (word + 1) * 4 ? RaceRecordCarOf(Word(r, word)) : nullptr;
}

// Dereferences the car, so callers rule out null first.
u8 Disqualified(const Car_t* car) {
  const s32 s = RMOGetCarState(car->iCarIndex);
  return s == AI_STATE_PITDRIVING || s == AI_STATE_PITWAIT || s == AI_STATE_PACECAROUT || s == AI_STATE_QCPIT;
}
u8 InPits(const Car_t* car) { return RMOGetCarIsInPits(car->iCarIndex); }

// Room for the stored form of any event.
alignas(4) u8 g_stored[EQ_HEADER_BYTES + 0x10000 + 8];

}  // namespace

// Adding 2 and comparing as a byte rejects player indexes -2 and -1 in one test: -1 becomes 1 and
// fails, 0 becomes 2 and passes.
u8 RaceRecordIsLocalHuman(const Car_t* car) {
  return car && u8(car->cPlayerIndex + 2) > 1 && car->iRemote == 0 ? 1 : 0;
}
u8 RaceRecordIsPlayerCar(const Car_t* car) { return car && u8(car->cPlayerIndex + 2) > 1 ? 1 : 0; }

// Returns 0 and writes nothing when the record does not fit. Clearing the whole stride first
// zeroes the tail: an 8-byte payload takes 24 bytes, 20 of data and 4 of zeros.
u32 RaceRecordStoreEvent(const _VeltraEvent_t* event, u8* out, u32 outBytes) {
  const u32 stride = RaceRecordEventStride(event->payloadBytes);
  if (stride > outBytes) return 0;
  std::memset(out, 0, stride);
  std::memcpy(out, event, EQ_HEADER_BYTES + event->payloadBytes);
  for (const CarWordsT& c : kCarWords) {
    if (c.type != event->type) continue;
    for (s8 w : c.words) {
      if (w < 0 || event->payloadBytes < u32(w + 1) * 4) continue;
      u32 slot = 0;
      std::memcpy(&slot, EQPayload(event) + w * 4, 4);
      const u32 index = RaceRecordSlotOf(CarFromSlot(slot));
      std::memcpy(out + EQ_HEADER_BYTES + w * 4, &index, 4);
    }
  }
  return stride;
}

// Copies no more than the given room, and converts a car word only if all 4 of its bytes were
// copied, so a cut payload may end in an unconverted part.
u32 RaceRecordLiveEvent(const _VeltraEvent_t* stored, u8* payload, u32 payloadBytes) {
  const u32 n = stored->payloadBytes < payloadBytes ? stored->payloadBytes : payloadBytes;
  std::memcpy(payload, EQPayload(stored), n);
  for (const CarWordsT& c : kCarWords) {
    if (c.type != stored->type) continue;
    for (s8 w : c.words) {
      if (w < 0 || n < u32(w + 1) * 4) continue;
      u32 index = 0;
      std::memcpy(&index, payload + w * 4, 4);
      const u32 slot = EQCarToSlot(RaceRecordCarOf(index));
      std::memcpy(payload + w * 4, &slot, 4);
    }
  }
  return n;
}

// ---- the observer ----------------------------------------------------------------------------------
CReplayEventObserver::CReplayEventObserver() : CEventObserver(_RplyObs_aEventList, 10) {}
// Clearing the pointer makes the next Instance call construct a new observer in the same storage.
CReplayEventObserver::~CReplayEventObserver() { m_pEvObserver = nullptr; }

// The one instance lives in static storage, not a heap: a run whose heaps go
// down without the recorder's shutdown leaves nothing dangling.
namespace {
alignas(CReplayEventObserver) u8 g_observerStorage[sizeof(CReplayEventObserver)];
}  // namespace

CReplayEventObserver* CReplayEventObserver::Instance() {
  if (!m_pEvObserver) m_pEvObserver = new (g_observerStorage) CReplayEventObserver();
  return m_pEvObserver;
}

void CReplayEventObserver::Notify(_VeltraEvent_t* event) {
  if (RaceRecordIsRecordingAllowed()) EnqueueReplayEvent(event);
}

u8 RaceRecordIsRecordingAllowed() {
  if (!RSRaceIsInteractive() || RSRaceStageIsReplay() || RSGetRaceStage() == RS_STAGE_MARKETING) return 0;
  const s32 type = RSGetRaceType();
  if (type == RS_RACETYPE_PRACTICE || type == RS_RACETYPE_QUALIFY || type == RS_RACETYPE_HAPPYHOUR) return 0;
  return RSRaceStageIsCaution() ? 0 : 1;
}

// True on the last lap once at least 85% of it is complete; a null car gives 0.
u8 RaceRecordPlayerNearFinish(const Car_t* car) {
  if (!car) return 0;
  return RMOGetLapNum(car->iCarIndex) == GameGetNumLaps() && RMOGetLapPctComplete(car->iCarIndex) >= 0.85f ? 1 : 0;
}

// ---- rules on stored records -------------------------------------------------------------------------
u8 IsRecordableEvent(const _VeltraEvent_t* r) {
  switch (r->type) {
    case EQ_Flag: {
      const s32 flag = SWord(r, 1);
      // Only a change of flag is recordable. The test also stores the new value, so asking twice
      // about one flag event would answer 0 the second time.
      const u8 recordable = flag != _iLastFlag ? 1 : 0;
      _iLastFlag = flag;
      return recordable;
    }
    case EQ_Collision:
    case EQ_FlyingPart:
    case EQ_Skid:
    case EQ_Scuff:
    case EQ_DamageBody:
    case EQ_CrossLine:
    case EQ_CarParticles:
      return 1;
    case EQ_ChangePlace:
      return RaceRecordIsLocalHuman(CarWord(r, 0));
    case EQ_Passing:
      return RaceRecordIsLocalHuman(CarWord(r, 0)) || RaceRecordIsLocalHuman(CarWord(r, 1)) ? 1 : 0;
    default:
      return 0;
  }
}

u8 IsTriggerEvent(const _VeltraEvent_t* r) {
  switch (r->type) {
    case EQ_Flag:
      if (SWord(r, 1) != RS_FLAG_YELLOW) return 0;
      prevEventType = EQ_Flag;
      return 1;
    case EQ_Collision: {
      Car_t* b = CarWord(r, 1);
      if (!RaceRecordIsLocalHuman(CarWord(r, 0)) && !(b && RaceRecordIsLocalHuman(b))) return 0;
      prevEventType = EQ_Collision;
      return 1;
    }
    case EQ_Passing: {
      // A second pass in a row is refused until another accepted trigger, or a type handled by the
      // default case, has changed prevEventType.
      if (prevEventType == EQ_Passing) return 0;
      Car_t* first = CarWord(r, 0);
      Car_t* second = CarWord(r, 1);
      // When both cars belong to local humans the second one is judged. The pit test below still
      // covers both cars, so either one in the pits rejects the pass.
      Car_t* candidate = RaceRecordIsLocalHuman(second) ? second : RaceRecordIsLocalHuman(first) ? first : nullptr;
      if (!candidate || Disqualified(candidate) || RMOGetRacePosition(candidate->iCarIndex) == 42) return 0;
      if ((first && InPits(first)) || (second && InPits(second))) return 0;
      prevEventType = EQ_Passing;
      return 1;
    }
    case EQ_ChangePlace: {
      if (prevEventType == EQ_ChangePlace) return 0;
      Car_t* car = CarWord(r, 0);
      if (SWord(r, 2) == SWord(r, 3)) return 0;
      // RaceRecordIsLocalHuman must come first: it rejects null before the other two tests read
      // the car.
      if (!RaceRecordIsLocalHuman(car) || Disqualified(car) || InPits(car)) return 0;
      prevEventType = EQ_ChangePlace;
      return 1;
    }
    case EQ_CrossLine: {
      Car_t* car = CarWord(r, 0);
      if (!RaceRecordIsLocalHuman(car) || InPits(car)) return 0;
      prevEventType = EQ_CrossLine;
      return 1;
    }
    default:
      prevEventType = EQ_NoEvent;
      return 0;
  }
}

u8 _CanStartRecording(const _VeltraEvent_t* r) {
  if (RaceRecordPlayerNearFinish(cars)) return 0;
  if (RecordData.uState != REC_IDLE) return 0;
  if (RecordData.uWindowFill == 0) return 0;
  // A yellow flag skips the spacing and caution tests below, but still needs an idle recorder, a
  // window that has wrapped once and a player not near the finish.
  if (r->type == EQ_Flag && SWord(r, 1) == RS_FLAG_YELLOW) return 1;
  // At tick 1000, for example, the last sample tick must be below 850.
  if (!(RecordData.uLastSampleTick < _RM_uActualTicks - REPLAY_LEADIN_TICKS)) return 0;
  if (RSRaceStageIsCaution()) return 0;
  return RSGetRaceFlag() != RS_FLAG_YELLOW ? 1 : 0;
}

Car_t* GetCameraTarget(const _VeltraEvent_t* r) {
  Car_t* car = nullptr;
  switch (r->type) {
    case EQ_Flag:
      car = CarWord(r, 0);
      break;
    case EQ_Collision: {
      Car_t* a = CarWord(r, 0);
      Car_t* b = CarWord(r, 1);
      car = RaceRecordIsPlayerCar(a) ? a : RaceRecordIsPlayerCar(b) ? b : nullptr;
      break;
    }
    case EQ_Passing: {
      Car_t* a = CarWord(r, 0);
      Car_t* b = CarWord(r, 1);
      car = RaceRecordIsPlayerCar(a) ? a : RaceRecordIsPlayerCar(b) ? b : nullptr;
      break;
    }
    case EQ_CrossLine:
    case EQ_ChangePlace: {
      Car_t* a = CarWord(r, 0);
      car = RaceRecordIsPlayerCar(a) ? a : nullptr;
      break;
    }
    default:
      break;
  }
  // Falls back to the first player car when the event names no suitable car. Remote players count
  // as suitable, unlike in the trigger rules.
  return car ? car : gPlayerCars[0];
}

// ---- routing -----------------------------------------------------------------------------------------
namespace {
void CopyTrigger(u32 reel, const _VeltraEvent_t* r) {
  u8* field = chunkHeaders[reel].aTrigger;
  std::memset(field, 0, REPLAY_TRIGGER_BYTES);
  // The field keeps the header and at most 52 payload bytes.
  _VeltraEvent_t h = *r;
  // The copied header gets the shortened size too, so a reader of the field stays inside it: an
  // 80-byte payload is kept as 52 bytes and says 52.
  if (h.payloadBytes > REPLAY_TRIGGER_BYTES - EQ_HEADER_BYTES) h.payloadBytes = REPLAY_TRIGGER_BYTES - EQ_HEADER_BYTES;
  std::memcpy(field, &h, EQ_HEADER_BYTES);
  std::memcpy(field + EQ_HEADER_BYTES, EQPayload(r), h.payloadBytes);
}
}  // namespace

void EnqueueReplayEvent(const _VeltraEvent_t* event) {
  if (!RSRaceIsInteractive()) return;
  if (!RaceRecordStoreEvent(event, g_stored, sizeof g_stored)) return;
  const auto* r = reinterpret_cast<const _VeltraEvent_t*>(g_stored);
  if (!IsRecordableEvent(r)) return;
  const u8 single = HlrUseSingleReel();
  // IsTriggerEvent runs before _CanStartRecording and updates prevEventType even when no reel can
  // start, so swapping the two would change which later events trigger.
  if (!single && IsTriggerEvent(r) && _CanStartRecording(r)) {
    CopyTrigger(REPLAY_WORK_REEL, r);
    Car_t* target = GetCameraTarget(r);
    if (target) {
      chunkHeaders[REPLAY_WORK_REEL].uLap = u16(RMOGetLapNum(target->iCarIndex));
      chunkHeaders[REPLAY_WORK_REEL].uPosition = u16(RMOGetRacePosition(target->iCarIndex));
    }
    // The opening event is not written to the reel here. With the state now pending, it falls
    // through to the temp queue at the end.
    RecordData.uState = REC_START_PENDING;
  }
  if (RecordData.uState == REC_RECORDING) {
    if (r->type == EQ_Flag) {
      if (SWord(r, 1) == RS_FLAG_YELLOW && !single) {
        // The caution re-opens the reel for the wreck replay.
        RecordData.uReelElapsed = 0;
        // Forgets the last flag so that the next flag event counts as a change, even another
        // yellow one.
        _iLastFlag = -1;
        CopyTrigger(REPLAY_WORK_REEL, r);
        RecordData.uState = REC_START_PENDING;
      }
      return;
    }
    _RaceRecordCopyEventToChunk(RecordData.uReel, g_stored);
    RQEnqueueEventToReplayQueue(r);
    return;
  }
  RQEnqueueEventToReplayQueue(r);
}
