// Deferred-free service: list nodes and memory blocks released a few frames
// after the graphics processor has stopped using them.
#pragma once
#include "platform/types.h"

enum : u32 {
  TRASH_ERROR_BADCOUNT = 0x1,  // a ring size that is not a power of two
};

struct TrashDSNode_t {
  void* pNodeHandler;
  void* pData;
};
struct TrashMem_t {
  u32 iHeap;
  void* pData;
};
struct TrashInfoT {
  TrashDSNode_t* pDSNodes;
  u32 CurDSNode;
  u32 EndDSNode;
  u32 DSNodeMask;
  TrashMem_t* pMemNodes;
  u32 CurMemNode;
  u32 EndMemNode;
  u32 MemNodeMask;
  u8 bInitialized;
  u32 nLatency;
};

// Sets up the two rings (counts are powers of two) from the default heap and
// enables the service. 0; TRASH_ERROR_BADCOUNT for a count that is not a
// power of two, or the allocator's error (nothing kept).
u32 TrashInit(u32 nDSNodes, u32 nMemNodes);
// Frees the rings.
void TrashShutdown();
// Once per frame: counts the latency down, or frees every queued block and
// deletes every queued node.
void TrashFlushFrame();
// Queues a block or a container node; 0 when the ring is full.
u32 TrashFreeMem(u32 iHeap, void* pData);
u32 TrashDelDSNode(void* pNodeHandler, void* pData);
// The frames that pass before the next flush releases anything.
void TrashSetLatency(u32 nLatency);
const TrashInfoT* TrashGetInfo();
