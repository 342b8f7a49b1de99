// Deferred-free service.
#include "Source/Common/trash/trash.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/system/sys.h"

namespace {
// Queues memory blocks and list nodes in two rings and releases them later from TrashFlushFrame.
// Both rings share one latency count: while it is above zero a flush only lowers it, and the next
// flush at zero empties both. Queueing moves the Cur index, flushing moves the End index up to it,
// and both wrap with the ring's mask. TrashInit must succeed before anything is accepted.
TrashInfoT _Trash_Info{};

// A power of two has one bit set: 8 & 7 is 0, while 6 & 5 is 4. Zero is refused separately.
bool PowerOfTwo(u32 n) { return n && !(n & (n - 1)); }
}  // namespace

u32 TrashInit(u32 nDSNodes, u32 nMemNodes) {
  // The rings wrap with count - 1: any other count would index past them.
  if (!PowerOfTwo(nDSNodes) || !PowerOfTwo(nMemNodes)) return TRASH_ERROR_BADCOUNT;
  // A second start keeps nothing of the first: the heaps may have been made anew.
  auto* ds = static_cast<TrashDSNode_t*>(MemAllocMem(u32(sizeof(TrashDSNode_t)) * nDSNodes, 0, 0));
  auto* mem = ds ? static_cast<TrashMem_t*>(MemAllocMem(u32(sizeof(TrashMem_t)) * nMemNodes, 0, 0)) : nullptr;
  if (!mem) {
    const u32 err = SysGetLastError();
    if (ds) MemFree(ds);
    return err ? err : TRASH_ERROR_BADCOUNT;
  }
  _Trash_Info = {};
  _Trash_Info.pDSNodes = ds;
  _Trash_Info.DSNodeMask = nDSNodes - 1;
  _Trash_Info.pMemNodes = mem;
  _Trash_Info.MemNodeMask = nMemNodes - 1;
  _Trash_Info.bInitialized = 1;
  return 0;
}

void TrashShutdown() {
  if (!_Trash_Info.bInitialized) return;
  MemFree(_Trash_Info.pDSNodes);
  MemFree(_Trash_Info.pMemNodes);
  _Trash_Info = {};
}

void TrashFlushFrame() {
  TrashInfoT& t = _Trash_Info;
  if (!t.bInitialized) return;
  if (t.nLatency > 0) {
    --t.nLatency;
    return;
  }
  while (t.EndMemNode != t.CurMemNode) {
    MemFree(t.pMemNodes[t.EndMemNode].pData);
    t.EndMemNode = (t.EndMemNode + 1) & t.MemNodeMask;
  }
  while (t.EndDSNode != t.CurDSNode) {
    DSDelNode(t.pDSNodes[t.EndDSNode].pNodeHandler, t.pDSNodes[t.EndDSNode].pData);
    t.EndDSNode = (t.EndDSNode + 1) & t.DSNodeMask;
  }
}

u32 TrashFreeMem(u32 iHeap, void* pData) {
  TrashInfoT& t = _Trash_Info;
  // One slot stays free, because equal indices mean an empty ring: a ring of 8 holds 7 blocks. On
  // 0 nothing was queued and the caller still has the block.
  if (!t.bInitialized || ((t.CurMemNode + 1) & t.MemNodeMask) == t.EndMemNode) return 0;
  t.pMemNodes[t.CurMemNode] = {iHeap, pData};
  t.CurMemNode = (t.CurMemNode + 1) & t.MemNodeMask;
  return 1;
}

u32 TrashDelDSNode(void* pNodeHandler, void* pData) {
  TrashInfoT& t = _Trash_Info;
  if (!t.bInitialized || ((t.CurDSNode + 1) & t.DSNodeMask) == t.EndDSNode) return 0;
  t.pDSNodes[t.CurDSNode] = {pNodeHandler, pData};
  t.CurDSNode = (t.CurDSNode + 1) & t.DSNodeMask;
  return 1;
}

void TrashSetLatency(u32 nLatency) { _Trash_Info.nLatency = nLatency; }
const TrashInfoT* TrashGetInfo() { return &_Trash_Info; }
