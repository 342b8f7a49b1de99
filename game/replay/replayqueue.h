// The replay temp event queue: a byte ring of the recent race events, kept so
// that a reel opened later takes the events of its lead-in. The oldest
// records give way to new ones.
#pragma once
#include "game/race/eventqueue.h"
#include "platform/types.h"

struct RQReplayQueue_t {
  u32 uWrite;
  u32 uRead;
  u32 uCapacity;
  u32 uWrapped;   // 1 while live data runs read..wrap end, then 0..write
  u32 uWrapEnd;
  u8* pBuffer;
};

extern RQReplayQueue_t* _RQ_pReplayTempQueue;

// Declared for race control in game/race/replay.h: RQInitReplayEventQueue,
// RQKillReplayEventQueue.
// Appends a stored record (header and payload); the header's tick becomes the
// race clock. Returns 0 when it is refused (no queue, larger than the ring).
u8 RQEnqueueEventToReplayQueue(const _VeltraEvent_t* record);
// Removes and returns the oldest record, or null when empty.
const _VeltraEvent_t* RQGetReplayEvent();
