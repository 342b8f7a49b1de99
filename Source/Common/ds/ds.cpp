// Container module: module state, node pools, the list front end that
// dispatches to the kinds, and stacks and ring queues.
//
// [SECTION] Module
// [SECTION] Node pools
// [SECTION] Lists
// [SECTION] Stacks and queues
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds_local.h"
#include "Source/Common/system/sys.h"

u8 _DS_ModuleActive = 0;
// Read afresh by each size computation, so it must not change between measuring a block with
// DSGetListMemSize and building a list in it.
u32 _DS_Alignment = 4;
// Indexed by list type; a zeroed slot counts as unregistered, and KindUsable refuses it.
DSListInterface_t DSList_Interface[DS_LIST_NUMTYPES];

// ---------------------------------------------------------------------------
// [SECTION] Module
// ---------------------------------------------------------------------------
u32 DSInit() {
  if (_DS_ModuleActive) return SysSetLastErrorFunc(DS_ERROR_DSACTIVE);
  std::memset(DSList_Interface, 0, sizeof DSList_Interface);
  // Must be set before the kinds register, because DSAddListType rounds their header sizes with
  // it.
  _DS_Alignment = 4;
  DSListInitLinkedListModule();
  DSListInitBinTreeModule();
  DSListInitSplayTreeModule();
  _DS_ModuleActive = 1;
  return SysSetLastErrorFunc(0);
}

// Only the active flag is cleared: the kind table stays filled, and lists still alive are not
// freed.
u32 DSShutdown() {
  if (!_DS_ModuleActive) return SysSetLastErrorFunc(DS_ERROR_DSINACTIVE);
  _DS_ModuleActive = 0;
  return SysSetLastErrorFunc(0);
}

u32 DSSetAlignment(u32 Alignment) {
  u32 prev = _DS_Alignment;
  _DS_Alignment = Alignment;
  return prev;
}

u32 DSAlignSize(u32 nBytes) { return DSAlignTo(nBytes, _DS_Alignment); }

// ---------------------------------------------------------------------------
// [SECTION] Node pools
// ---------------------------------------------------------------------------
namespace {

// The largest index is numNodes - 1, so 65536 nodes still fit 16 bits (index 65535). StackAt and
// StackPut must keep the same 255 limit, or they would use the wrong entry width.
inline u32 IndexSize(u32 numNodes) { return numNodes <= 255 ? 1 : 2; }
// Room for the pool header plus one free-stack entry per node, rounded up so the nodes behind it
// start host-aligned. 300 nodes need 600 bytes of entries.
inline u32 PoolHeaderSize(u32 numNodes) {
  return DSHostAlign(u32(sizeof(DSNodeHPriv_t)) + numNodes * IndexSize(numNodes));
}
inline u32 StackAt(const DSNodeHPriv_t* p, u32 pos) {
  return p->NumNodes <= 255 ? static_cast<const u8*>(p->NodeStack)[pos]
                            : static_cast<const u16*>(p->NodeStack)[pos];
}
inline void StackPut(DSNodeHPriv_t* p, u32 pos, u32 index) {
  if (p->NumNodes <= 255)
    static_cast<u8*>(p->NodeStack)[pos] = u8(index);
  else
    static_cast<u16*>(p->NodeStack)[pos] = u16(index);
}

}  // namespace

u32 DSGetNodeHandlerMemSize(u32 NumNodes, u32 SizeNodes) { return PoolHeaderSize(NumNodes) + NumNodes * SizeNodes; }

// Lays out one block as header, stack of free indices, then the nodes. Memory passed in pMem must
// hold at least DSGetNodeHandlerMemSize bytes.
DSNodeHPriv_t* DSNewNodeHandler(u32 HeapNum, u32 NumNodes, u32 SizeNodes, void* pMem) {
  if (NumNodes > 65536) return nullptr;
  void* block = pMem ? pMem : MemHAllocMem(HeapNum, DSGetNodeHandlerMemSize(NumNodes, SizeNodes), 0, 0);
  if (!block) return nullptr;
  auto* p = static_cast<DSNodeHPriv_t*>(block);
  p->NumNodes = NumNodes;
  p->NodeSize = SizeNodes;
  p->CurPos = NumNodes;
  // Memory the caller gave is never freed by the pool.
  p->HeapID = pMem ? 0 : HeapNum;
  p->NodeStack = p + 1;
  p->pNodeMem = static_cast<u8*>(block) + PoolHeaderSize(NumNodes);
  // Every node starts free. Nodes are taken from the top of the stack, so a pool of 3 hands out
  // indices 2, 1, 0.
  for (u32 i = 0; i < NumNodes; ++i) StackPut(p, i, i);
  return p;
}

// Pops a free index and turns it into an address. The node's bytes are not cleared, so they may
// hold data from an earlier use.
void* DSNewNode(void* pNodeHandler) {
  auto* p = static_cast<DSNodeHPriv_t*>(pNodeHandler);
  if (p->CurPos == 0) {
    SysSetLastErrorFunc(DS_ERROR_OUTOFNODES);
    return nullptr;
  }
  --p->CurPos;
  SysSetLastErrorFunc(0);
  // CurPos has already been lowered, so it names the entry just popped; entries below it are the
  // ones still free.
  return p->pNodeMem + StackAt(p, p->CurPos) * p->NodeSize;
}

void DSDelNode(void* pNodeHandler, void* pData) {
  auto* p = static_cast<DSNodeHPriv_t*>(pNodeHandler);
  auto* at = static_cast<u8*>(pData);
  // A node from elsewhere, or one more free than the pool holds, is ignored.
  if (!at || at < p->pNodeMem || p->NodeSize == 0 || p->CurPos >= p->NumNodes) return;
  // The division maps an address anywhere inside a node to that node: with 32-byte nodes, offset
  // 70 gives index 2.
  uintptr_t index = uintptr_t(at - p->pNodeMem) / p->NodeSize;
  if (index >= p->NumNodes) return;
  StackPut(p, p->CurPos++, u32(index));
}

u32 DSGetNodeHandlerStat(void* pNodeHandler, u32 Stat) {
  auto* p = static_cast<DSNodeHPriv_t*>(pNodeHandler);
  switch (Stat) {
    case DS_NODE_FREENODES: return p->CurPos;
    case DS_NODE_USEDNODES: return p->NumNodes - p->CurPos;
    case DS_NODE_TOTALNODES: return p->NumNodes;
    default: return 0;
  }
}

// A HeapID of 0 marks memory the pool does not own, as with the pools embedded in lists, so
// nothing is freed for them.
u32 DSDelNodeHandler(void* pNodeHandler) {
  auto* p = static_cast<DSNodeHPriv_t*>(pNodeHandler);
  if (p && p->HeapID != 0) return MemFree(p);
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Lists
// ---------------------------------------------------------------------------
namespace {

inline DSListHdr_t* L(void* pList) { return static_cast<DSListHdr_t*>(pList); }
inline bool KindUsable(u32 type) { return type < DS_LIST_NUMTYPES && DSList_Interface[type].Active; }
// Distance between nodes in a list's pool: the kind's node header plus the aligned element,
// rounded so each following header is host-aligned too.
inline u32 NodeStride(u32 type, u32 sizeElements) {
  return DSHostAlign(DSList_Interface[type].NodeSize + DSAlignSize(sizeElements));
}

}  // namespace

// Registers a kind's operations and header sizes; an out-of-range type is ignored. InitList,
// InitNode and DelList are tested for null before use, while the other operations are called
// directly and have to be supplied.
void DSAddListType(u32 ListType, u32 (*pInitFunc)(DSListHdr_t*), u32 (*pDelListFunc)(DSListHdr_t*),
                   void (*pInitNodeFunc)(DSListHdr_t*, DSGenericNode_t*),
                   void* (*pAddNodeFunc)(DSListHdr_t*, void*, u32),
                   void* (*pGetNodeFunc)(DSListHdr_t*, void*, u32), void (*pRemoveNodeFunc)(DSListHdr_t*, void*),
                   u32 (*pTraverseListFunc)(DSListHdr_t*, void*, void*, void*, DSTraverseFunc_t, s32),
                   u32 (*pSearchListFunc)(DSListHdr_t*, void*, void*, void*, DSSearchFunc_t),
                   u32 (*pOptimizeListFunc)(DSListHdr_t*, f32, f32, u8, u8), u32 ListSize, u32 NodeSize) {
  if (ListType >= DS_LIST_NUMTYPES) return;
  DSListInterface_t& k = DSList_Interface[ListType];
  // The initializer is positional, so its order must follow the member order of FuncBloc.
  k.FuncBloc = {pInitFunc,       pDelListFunc,      pInitNodeFunc,   pAddNodeFunc,     pGetNodeFunc,
                pRemoveNodeFunc, pTraverseListFunc, pSearchListFunc, pOptimizeListFunc};
  k.ListSize = DSAlignSize(ListSize);
  // The element after a node header keeps pointer alignment.
  k.NodeSize = DSHostAlign(DSAlignSize(NodeSize));
  k.Active = 1;
}

// Must add up the same parts as DSNewList lays out: the kind's list header, then a pool with the
// same node stride.
u32 DSGetListMemSize(u32 Type, u32 NumElements, u32 SizeElements) {
  if (Type >= DS_LIST_NUMTYPES) return 0;
  return DSHostAlign(DSList_Interface[Type].ListSize) +
         DSGetNodeHandlerMemSize(NumElements, NodeStride(Type, SizeElements));
}

// Header, node pool and nodes share one block, so a list has a fixed capacity and is released with
// a single free. The kind must have been registered first.
DSListHdr_t* DSNewList(u32 HeapID, u32 Type, u32 NumElements, u32 SizeElements, DSInsertFunc_t pInsertFunc,
                       void* pListMem) {
  // The count limit matches the one in DSNewNodeHandler; since the pool is also given its memory,
  // it cannot come back null below.
  if (!KindUsable(Type) || NumElements > 65536) return nullptr;
  void* block = pListMem ? pListMem : MemHAllocMem(HeapID, DSGetListMemSize(Type, NumElements, SizeElements), 0, 0);
  if (!block) return nullptr;
  const DSListInterface_t& k = DSList_Interface[Type];
  // Clears the kind's whole header, including the fields behind the common part, but not the
  // nodes.
  std::memset(block, 0, k.ListSize);
  auto* h = static_cast<DSListHdr_t*>(block);
  h->Type = DSListType_t(Type);
  h->NumElements = 0;
  h->SizeElements = DSAlignSize(SizeElements);
  // 0 records that the caller owns the memory, which keeps the kind's delete function from freeing
  // it.
  h->HeapID = pListMem ? 0 : HeapID;
  h->pInsertFunc = pInsertFunc;
  // The pool gets heap 0 and memory inside this block, so it is never freed apart from the list.
  h->pNodeHandler = DSNewNodeHandler(0, NumElements, NodeStride(Type, SizeElements),
                                     static_cast<u8*>(block) + DSHostAlign(k.ListSize));
  // Runs last, so the kind's initializer sees the common fields and the pool already filled in.
  if (k.FuncBloc.InitList) k.FuncBloc.InitList(h);
  SysSetLastErrorFunc(0);
  return h;
}

// The kind does the freeing, because it may own more than the block: the binary tree also releases
// its rebuild buffer.
u32 DSDelList(void* pList) {
  if (!pList) return 0;
  DSListHdr_t* h = L(pList);
  if (!KindUsable(h->Type) || !DSList_Interface[h->Type].FuncBloc.DelList) return 0;
  return DSList_Interface[h->Type].FuncBloc.DelList(h);
}

// Takes a node from the pool and returns its element, not yet linked; DSAddListNode has to follow.
// Returns null when the pool is exhausted.
void* DSNewListNode(void* pList) {
  DSListHdr_t* h = L(pList);
  void* node = DSNewNode(h->pNodeHandler);
  if (!node) return nullptr;
  const DSListInterface_t& k = DSList_Interface[h->Type];
  // Clears the node header only; the element's own bytes are left for the caller to fill.
  std::memset(node, 0, k.NodeSize);
  if (k.FuncBloc.InitNode) k.FuncBloc.InitNode(h, static_cast<DSGenericNode_t*>(node));
  static_cast<DSGenericNode_t*>(node)->Flags &= ~DS_NODE_INLIST;
  return DSElemOf(h, node);
}

// The result can differ from pData. With FilterDups 1 the binary tree returns the equal element
// already present, and pData then stays unlinked and still occupies its node until DSDelListNode.
// Null means the kind did not place the element.
void* DSAddListNode(void* pList, void* pData, u32 FilterDups) {
  DSListHdr_t* h = L(pList);
  if (!pData) return nullptr;
  // Linking an element twice would corrupt the list.
  if (DSNodeOf(h, pData)->Flags & DS_NODE_INLIST) return pData;
  void* got = DSList_Interface[h->Type].FuncBloc.AddNode(h, pData, FilterDups);
  // Marks the element returned, not pData, so a refused duplicate does not pass for a linked one.
  if (got) DSNodeOf(h, got)->Flags |= DS_NODE_INLIST;
  return got;
}

// Unlinks the element but keeps its node allocated, so it can be added again. An element that is
// not linked is left alone.
void DSRemoveListNode(void* pList, void* pData) {
  DSListHdr_t* h = L(pList);
  if (!pData) return;
  DSGenericNode_t* n = DSNodeOf(h, pData);
  if (!(n->Flags & DS_NODE_INLIST)) return;
  DSList_Interface[h->Type].FuncBloc.RemoveNode(h, pData);
  n->Flags &= ~DS_NODE_INLIST;
}

// Also works for an element that was never linked: the removal then does nothing and the node just
// goes back to the pool.
void DSDelListNode(void* pList, void* pData) {
  DSListHdr_t* h = L(pList);
  if (!pData) return;
  DSRemoveListNode(h, pData);
  // The node is returned after unlinking, since the pool could otherwise hand out memory the list
  // still points to.
  DSDelNode(h->pNodeHandler, DSNodeOf(h, pData));
}

void* DSGetListNode(void* pList, u32 Condition) {
  DSListHdr_t* h = L(pList);
  if (Condition > DS_LIST_ROOT) return nullptr;
  return DSList_Interface[h->Type].FuncBloc.GetNode(h, nullptr, Condition);
}

// An unlinked element has no neighbours and gives null, so a loop that deletes as it goes must
// fetch the next element before deleting the current one.
void* DSNextListNode(void* pList, void* pData) {
  DSListHdr_t* h = L(pList);
  if (!pData || !(DSNodeOf(h, pData)->Flags & DS_NODE_INLIST)) return nullptr;
  return DSList_Interface[h->Type].FuncBloc.GetNode(h, pData, DS_LIST_NEXT);
}

namespace {

// A start is either a position code, which the kind resolves to an element, or the address of an
// element itself.
void* ResolveStart(DSListHdr_t* h, DSStart_t start) {
  if (start.IsCode()) return DSList_Interface[h->Type].FuncBloc.GetNode(h, nullptr, u32(start.Value));
  return reinterpret_cast<void*>(start.Value);
}

}  // namespace

// The callback ends the walk by returning 0 in the binary tree, where a negative Direction walks
// backwards.
u32 DSTraverseList(void* pList, DSStart_t pStart, void* pData, void* pResult, DSTraverseFunc_t pTraverseFunc,
                   s32 Direction) {
  DSListHdr_t* h = L(pList);
  void* first = ResolveStart(h, pStart);
  if (!first) return DS_LIST_EMPTY;
  return DSList_Interface[h->Type].FuncBloc.Traverse(h, first, pData, pResult, pTraverseFunc, Direction);
}

// The start only has to resolve to an element for the search to run; the binary tree ignores which
// one and descends from its root.
u32 DSSearchList(void* pList, DSStart_t pStart, void* pData, void* pResult, DSSearchFunc_t pSearchFunc) {
  DSListHdr_t* h = L(pList);
  void* first = ResolveStart(h, pStart);
  if (!first) return DS_LIST_EMPTY;
  return DSList_Interface[h->Type].FuncBloc.Search(h, first, pData, pResult, pSearchFunc);
}

// Pool counts and the linked count differ: with 10 nodes, 4 taken and 3 of them linked, the pool
// reports 4 used while DS_LIST_LISTNODES gives 3.
u32 DSGetListStat(void* pList, u32 Stat) {
  DSListHdr_t* h = L(pList);
  if (Stat <= DS_LIST_TOTALNODES) return DSGetNodeHandlerStat(h->pNodeHandler, Stat);
  if (Stat == DS_LIST_LISTNODES) return h->NumElements;
  return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Stacks and queues
// ---------------------------------------------------------------------------
namespace {

inline u32 StackHeaderSize() { return DSHostAlign(u32(sizeof(DSStackHdr_t))); }
inline DSStackHdr_t* S(void* p) { return static_cast<DSStackHdr_t*>(p); }
inline u8* Slot(DSStackHdr_t* s, s32 i) { return s->pMem + u32(i) * s->SizeElements; }

}  // namespace

u32 DSGetStackMemSize(u32 NumElements, u32 SizeElements) { return NumElements * SizeElements + StackHeaderSize(); }

// Stacks and queues share this header and a fixed slot array; elements are copied in and out by
// value. Head is the next slot to write, and Tail, used by queues, is the oldest element.
DSStackHdr_t* DSNewStack(u32 HeapID, u32 Type, u32 NumElements, u32 SizeElements, void* pStackMem) {
  void* block = pStackMem ? pStackMem : MemHAllocMem(HeapID, DSGetStackMemSize(NumElements, SizeElements), 0, 0);
  if (!block) return nullptr;
  DSStackHdr_t* s = S(block);
  s->Type = DSStackType_t(Type);
  s->SizeElements = SizeElements;
  s->SizeStack = s32(NumElements);
  s->NumElements = 0;
  s->Head = 0;
  s->Tail = 0;
  s->HeapID = pStackMem ? 0 : HeapID;
  s->pMem = static_cast<u8*>(block) + StackHeaderSize();
  SysSetLastErrorFunc(0);
  return s;
}

u32 DSPushStack(void* pStack, const void* pData) {
  DSStackHdr_t* s = S(pStack);
  // A full container is refused before anything is written, so a queue never overwrites its oldest
  // element.
  if (s->NumElements >= s->SizeStack) return DS_ERROR_OUTOFNODES;
  std::memcpy(Slot(s, s->Head), pData, s->SizeElements);
  // Only a queue wraps: with 4 slots, Head goes from 3 to 0. A full stack keeps Head at 4, and the
  // count check blocks the next write.
  if (++s->Head >= s->SizeStack && s->Type == DS_QUEUE) s->Head = 0;
  ++s->NumElements;
  return 0;
}

// Copies the next element out without removing it; pData must have room for SizeElements bytes. An
// empty container returns null and leaves pData untouched.
void* DSPeekStack(void* pStack, void* pData) {
  DSStackHdr_t* s = S(pStack);
  if (s->NumElements <= 0) return nullptr;
  // A queue reads its oldest element, a stack its newest, which lies just below Head.
  s32 at = s->Type == DS_QUEUE ? s->Tail : s->Head - 1;
  std::memcpy(pData, Slot(s, at), s->SizeElements);
  return pData;
}

void* DSPopStack(void* pStack, void* pData) {
  DSStackHdr_t* s = S(pStack);
  if (!DSPeekStack(s, pData)) return nullptr;
  if (s->Type == DS_QUEUE) {
    // Tail wraps at the same bound as Head, so both go round the slots in the same order.
    // NumElements tells full from empty when the two meet.
    if (++s->Tail >= s->SizeStack) s->Tail = 0;
  } else {
    --s->Head;
  }
  --s->NumElements;
  return pData;
}

u32 DSGetStackStat(void* pStack, u32 Stat) {
  DSStackHdr_t* s = S(pStack);
  switch (Stat) {
    case DS_STACK_FREENODES: return u32(s->SizeStack - s->NumElements);
    case DS_STACK_USEDNODES: return u32(s->NumElements);
    case DS_STACK_TOTALNODES: return u32(s->SizeStack);
    default: return 0;
  }
}

// Frees only a block that DSNewStack allocated from a nonzero heap; null or caller-supplied memory
// gives 0.
u32 DSDelStack(void* pStack) {
  DSStackHdr_t* s = S(pStack);
  if (s && s->HeapID != 0) return MemFree(s);
  return 0;
}
