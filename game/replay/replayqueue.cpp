/*
 * Keeps recent stored events in a byte ring of variable-length records, dropping the oldest to
 * make room. A record is kept in one piece: when it would reach the buffer's end, uWrapEnd marks
 * where the old data stops and writing resumes at 0. While wrapped, the write position stays below
 * the read position. Without a queue, enqueueing returns 0 and reading returns null.
 */
#include "game/replay/replayqueue.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gsflow.h"
#include "game/race/racemanager.h"
#include "game/race/replay.h"
#include "game/replay/racerecord.h"

RQReplayQueue_t* _RQ_pReplayTempQueue = nullptr;

namespace {

u32 RecordStride(const RQReplayQueue_t& q, u32 offset) {
  _VeltraEvent_t h;
  std::memcpy(&h, q.pBuffer + offset, sizeof h);
  return RaceRecordEventStride(h.payloadBytes);
}

u8 Empty(const RQReplayQueue_t& q) { return q.uRead == q.uWrite && !q.uWrapped ? 1 : 0; }

// Drops the oldest record, unwrapping when the read side reaches the wrap end.
void RemoveOldest(RQReplayQueue_t& q) {
  // This step only moves the read side back to 0 and drops no record; the callers' loops then test
  // again.
  if (q.uWrapped && q.uRead >= q.uWrapEnd) {
    q.uWrapped = 0;
    q.uRead = 0;
    return;
  }
  if (q.uRead == q.uWrite) return;
  q.uRead += RecordStride(q, q.uRead);
}

void EnqueueUnwrapped(RQReplayQueue_t& q, u32 stride) {
  // With capacity 100, write position 80 and stride 24, the record wraps, since 104 is not below
  // 100. The oldest records then go until the read position exceeds 24 or the ring is empty.
  if (q.uWrite + stride < q.uCapacity) return;
  // Wrap: the read side must stay ahead of the new record.
  while ((q.uRead == 0 || q.uRead <= stride) && q.uRead != q.uWrite) RemoveOldest(q);
  q.uWrapEnd = q.uWrite;
  q.uWrapped = 1;
  q.uWrite = 0;
}

void EnqueueWrapped(RQReplayQueue_t& q, u32 stride) {
  while (q.uWrapped) {
    // The strict comparison keeps the write position from catching up with the read position,
    // which would look like an empty ring after unwrapping.
    if (q.uWrite + stride < q.uRead) return;
    RemoveOldest(q);
  }
  EnqueueUnwrapped(q, stride);
}

}  // namespace

void RQInitReplayEventQueue(u32 bytes) {
  RQKillReplayEventQueue();
  auto* q = static_cast<RQReplayQueue_t*>(MemAllocMem(sizeof(RQReplayQueue_t), 0, 0));
  u8* buffer = bytes ? static_cast<u8*>(MemAllocMem(bytes, 0, 0)) : nullptr;
  // Zero bytes also ends here. Whichever allocation succeeded is freed, and the queue stays null.
  if (!q || !buffer) {
    GSLog("replay: no memory for the %u-byte event ring; reels get no lead-in events", unsigned(bytes));
    if (q) MemFree(q);
    if (buffer) MemFree(buffer);
    return;
  }
  std::memset(buffer, 0, bytes);
  *q = RQReplayQueue_t{0, 0, bytes, 0, 0, buffer};
  _RQ_pReplayTempQueue = q;
}

void RQKillReplayEventQueue() {
  RQReplayQueue_t* q = _RQ_pReplayTempQueue;
  _RQ_pReplayTempQueue = nullptr;
  if (!q) return;
  if (q->pBuffer) MemFree(q->pBuffer);
  MemFree(q);
}

u8 RQEnqueueEventToReplayQueue(const _VeltraEvent_t* record) {
  RQReplayQueue_t* q = _RQ_pReplayTempQueue;
  if (!q || !record) return 0;
  const u32 stride = RaceRecordEventStride(record->payloadBytes);
  if (stride > q->uCapacity) {
    GSLog("replay: event type %u of %u bytes is larger than the %u-byte ring; not queued", unsigned(record->type),
          unsigned(stride), unsigned(q->uCapacity));
    return 0;
  }
  if (q->uWrapped) {
    EnqueueWrapped(*q, stride);
  } else {
    EnqueueUnwrapped(*q, stride);
  }
  u8* at = q->pBuffer + q->uWrite;
  // The queued copy is stamped with the current race tick, replacing the stamp in the record
  // passed in.
  _VeltraEvent_t h{record->type, record->payloadBytes, _RM_uActualTicks, 0};
  std::memcpy(at, &h, sizeof h);
  std::memcpy(at + EQ_HEADER_BYTES, EQPayload(record), record->payloadBytes);
  std::memset(at + EQ_HEADER_BYTES + record->payloadBytes, 0, stride - EQ_HEADER_BYTES - record->payloadBytes);
  q->uWrite += stride;
  return 1;
}

const _VeltraEvent_t* RQGetReplayEvent() {
  RQReplayQueue_t* q = _RQ_pReplayTempQueue;
  if (!q || Empty(*q)) return nullptr;
  if (q->uWrapped && q->uRead >= q->uWrapEnd) {
    q->uWrapped = 0;
    q->uRead = 0;
    if (Empty(*q)) return nullptr;
  }
  if (q->uRead == q->uWrite) return nullptr;
  // The result points into the ring and is already consumed, so use it before the next enqueue or
  // kill, which may overwrite or free it.
  const auto* e = reinterpret_cast<const _VeltraEvent_t*>(q->pBuffer + q->uRead);
  q->uRead += RaceRecordEventStride(e->payloadBytes);
  return e;
}
