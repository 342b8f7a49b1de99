// Container module: fixed-capacity node pools, stacks, ring queues and lists
// (linked list, threaded binary tree, splay tree, kinds registered later).
//
// Containers are created once, from a heap or from memory the caller gives;
// adding and removing elements only moves nodes between a pool and a list, so
// nothing allocates afterwards. A list hands out elements: the user holds a
// pointer to the element, which sits right after the kind's node header.
// Nothing here locks; callers that share a container guard it themselves.
#pragma once
#include <cstdint>

#include "platform/types.h"

// ---------------------------------------------------------------------------
// Codes
// ---------------------------------------------------------------------------
enum DSListType_t : u32 {
  DS_LIST_LINKEDLIST = 0,
  DS_LIST_BINARYTREE = 1,
  DS_LIST_SPLAYTREE = 2,
  DS_LIST_SYSTEM1 = 3,
  DS_LIST_SYSTEM2 = 4,
  DS_LIST_USER0 = 5,
  DS_LIST_USER1 = 6,
  DS_LIST_USER2 = 7,
  DS_LIST_USER3 = 8,
  DS_LIST_FIRSTUSERTYPE = 5,
  DS_LIST_NUMTYPES = 9,
};

// Position codes.
enum DSListNode_t : u32 {
  DS_LIST_START = 0,  // first element
  DS_LIST_END = 1,    // last element
  DS_LIST_ROOT = 2,   // root; the first element of a linked list
  DS_LIST_PREV = 3,
  DS_LIST_NEXT = 4,
};

enum DSListReturnCode_t : u32 {
  DS_LIST_SUCCESS = 0,
  DS_LIST_EMPTY = 1,
  DS_LIST_FOUND = 2,
  DS_LIST_NOTFOUND = 3,
  DS_LIST_ABORTED = 4,
  DS_LIST_SKIPOPT = 5,
};

enum DSListStat_t : u32 {
  DS_LIST_FREENODES = 0,
  DS_LIST_USEDNODES = 1,
  DS_LIST_TOTALNODES = 2,
  DS_LIST_LISTNODES = 3,
};
enum DSNodeStat_t : u32 {
  DS_NODE_FREENODES = 0,
  DS_NODE_USEDNODES = 1,
  DS_NODE_TOTALNODES = 2,
};
enum DSStackStat_t : u32 {
  DS_STACK_FREENODES = 0,
  DS_STACK_USEDNODES = 1,
  DS_STACK_TOTALNODES = 2,
};

enum DSStackType_t : u32 {
  DS_STACK = 0,
  DS_QUEUE = 1,
};

enum DSErrCode_t : u32 {
  DS_ERROR_DSACTIVE = 0x30001,
  DS_ERROR_DSINACTIVE = 0x30002,
  DS_ERROR_OUTOFNODES = 0x30003,
};

// Node flag: set while the node is in a list. Lower bits belong to the kind.
inline constexpr u32 DS_NODE_INLIST = 0x80000000u;

// ---------------------------------------------------------------------------
// Callbacks
// ---------------------------------------------------------------------------
// Ordering: signed compare of an element already in the list with the new one
// (negative: the existing element sorts first).
using DSInsertFunc_t = s32 (*)(void* pExisting, void* pNew);
// Search: signed compare of an element with the key.
using DSSearchFunc_t = s32 (*)(void* pElement, void* pKey, void* pResult);
// Traverse: non-zero to go on.
using DSTraverseFunc_t = u8 (*)(void* pElement, void* pData, void* pResult);

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------
// Node pool: the header, the free-index stack (one byte an index up to 255
// nodes, else two), then the nodes.
struct DSNodeHPriv_t {
  u32 NumNodes;
  u32 NodeSize;
  u32 CurPos;  // free indices on the stack
  u32 HeapID;  // 0: the memory is not the pool's own
  void* NodeStack;
  u8* pNodeMem;
};

struct DSListHdr_t {
  DSListType_t Type;
  u32 NumElements;   // elements in the list
  u32 SizeElements;  // aligned element size
  u32 HeapID;        // heap of the block; 0 = the caller's memory
  DSInsertFunc_t pInsertFunc;
  DSNodeHPriv_t* pNodeHandler;
};

struct DSGenericNode_t {
  u32 Flags;
  u32 Pad;
};

struct DSLinkedNode_t {
  DSGenericNode_t Header;
  DSLinkedNode_t* pPrev;
  DSLinkedNode_t* pNext;
};
struct DSLinkedList_t {
  DSListHdr_t Header;
  DSLinkedNode_t* pHead;
  DSLinkedNode_t* pTail;
};

// Binary node flags (lower bits of Flags).
enum : u32 {
  DS_BIN_LTHREAD = 1,   // left link is a thread to the in-order predecessor
  DS_BIN_RTHREAD = 2,   // right link is a thread to the in-order successor
  DS_BIN_FIRST = 4,     // leftmost element
  DS_BIN_LAST = 8,      // rightmost element
  DS_BIN_ISLEFT = 16,   // its parent's left child
  DS_BIN_ISRIGHT = 32,  // its parent's right child
};

struct DSBinaryNode_t {
  DSGenericNode_t Header;
  u8 Depth;
  u8 Pad[3];
  DSBinaryNode_t* pLeft;
  DSBinaryNode_t* pRight;
};
struct DSBinaryTree_t {
  DSListHdr_t Header;
  u32 MaxDepth;
  u32 SumDepth;
  u8 SelfOptimize;
  u8 Pad[3];
  f32 AvgTol;
  f32 MaxTol;
  DSBinaryNode_t** pOptBuf;  // node array for rebuilding, null when none
  DSBinaryNode_t* pRoot;
};

struct DSSplayNode_t {
  DSGenericNode_t Header;
  DSSplayNode_t* pLeft;
  DSSplayNode_t* pRight;
};
struct DSSplayTree_t {
  DSListHdr_t Header;
  DSSplayNode_t _DummyNode;  // the null node; its links point to itself
  DSSplayNode_t* pStartNode;
  DSSplayNode_t* pEndNode;
  DSSplayNode_t* pNullNode;
  DSSplayNode_t* pRoot;
};

struct DSStackHdr_t {
  DSStackType_t Type;
  u32 SizeElements;
  s32 SizeStack;  // capacity
  s32 NumElements;
  s32 Head;
  s32 Tail;
  u32 HeapID;
  u8* pMem;
};

// Where a traverse or search begins: a position code (start, end, root) or an
// element of the list.
struct DSStart_t {
  uintptr_t Value;
  DSStart_t(int code) : Value(uintptr_t(u32(code))) {}
  DSStart_t(DSListNode_t code) : Value(code) {}
  DSStart_t(const void* pElement) : Value(reinterpret_cast<uintptr_t>(pElement)) {}
  bool IsCode() const { return Value <= DS_LIST_ROOT; }
};

// The operations of one list kind, in table order. A kind's add returns the
// element that stands in the list (an equal one when duplicates are refused)
// or null; get takes a position code, and an element for previous and next.
struct DSFuncBloc_t {
  u32 (*InitList)(DSListHdr_t* pList);
  u32 (*DelList)(DSListHdr_t* pList);
  void (*InitNode)(DSListHdr_t* pList, DSGenericNode_t* pNode);
  void* (*AddNode)(DSListHdr_t* pList, void* pData, u32 FilterDups);
  void* (*GetNode)(DSListHdr_t* pList, void* pData, u32 Condition);
  void (*RemoveNode)(DSListHdr_t* pList, void* pData);
  u32 (*Traverse)(DSListHdr_t* pList, void* pStart, void* pData, void* pResult, DSTraverseFunc_t pFunc,
                  s32 Direction);
  u32 (*Search)(DSListHdr_t* pList, void* pStart, void* pData, void* pResult, DSSearchFunc_t pFunc);
  u32 (*Optimize)(DSListHdr_t* pList, f32 AvgTol, f32 MaxTol, u8 ForceOptimize, u8 SelfOptimize);
};

struct DSListInterface_t {
  DSFuncBloc_t FuncBloc;
  u32 ListSize;  // the kind's list header, aligned
  u32 NodeSize;  // the kind's node header, aligned
  u8 Active;
  u8 Pad[3];
};

// The registered list kinds. Tree optimisation is reached only through this
// table (FuncBloc.Optimize); there is no wrapper for it.
extern DSListInterface_t DSList_Interface[DS_LIST_NUMTYPES];

// ---------------------------------------------------------------------------
// Module
// ---------------------------------------------------------------------------
// Clears every list kind, registers the three built-in kinds, alignment 4.
// Returns 0, or DS_ERROR_DSACTIVE; the result is recorded as the last error.
u32 DSInit();
// Returns 0, or DS_ERROR_DSINACTIVE; recorded as the last error.
u32 DSShutdown();
// Sets the alignment (a power of two) of element sizes; returns the previous.
u32 DSSetAlignment(u32 Alignment);
// nBytes raised to the next multiple of the alignment.
u32 DSAlignSize(u32 nBytes);

// ---------------------------------------------------------------------------
// Node pools
// ---------------------------------------------------------------------------
// A pool of NumNodes (at most 65536) nodes of SizeNodes bytes in pMem, or in a
// block from heap HeapNum when pMem is null; null when the heap has no room.
DSNodeHPriv_t* DSNewNodeHandler(u32 HeapNum, u32 NumNodes, u32 SizeNodes, void* pMem);
// Takes a free node (the most recently freed, or the highest on a fresh pool);
// null and last error DS_ERROR_OUTOFNODES when none is free, else last error 0.
void* DSNewNode(void* pNodeHandler);
// Returns a node to its pool.
void DSDelNode(void* pNodeHandler, void* pData);
u32 DSGetNodeHandlerStat(void* pNodeHandler, u32 Stat);
// Frees the pool's block when it came from a heap; returns the free result.
u32 DSDelNodeHandler(void* pNodeHandler);
u32 DSGetNodeHandlerMemSize(u32 NumNodes, u32 SizeNodes);

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
void DSAddListType(u32 ListType, u32 (*pInitFunc)(DSListHdr_t*), u32 (*pDelListFunc)(DSListHdr_t*),
                   void (*pInitNodeFunc)(DSListHdr_t*, DSGenericNode_t*),
                   void* (*pAddNodeFunc)(DSListHdr_t*, void*, u32),
                   void* (*pGetNodeFunc)(DSListHdr_t*, void*, u32), void (*pRemoveNodeFunc)(DSListHdr_t*, void*),
                   u32 (*pTraverseListFunc)(DSListHdr_t*, void*, void*, void*, DSTraverseFunc_t, s32),
                   u32 (*pSearchListFunc)(DSListHdr_t*, void*, void*, void*, DSSearchFunc_t),
                   u32 (*pOptimizeListFunc)(DSListHdr_t*, f32, f32, u8, u8), u32 ListSize, u32 NodeSize);

// A list of NumElements elements of SizeElements bytes in one block: pListMem
// (DSGetListMemSize bytes) or a block from heap HeapID. Null when the heap has
// no room or the kind is not registered. Trees need an ordering function.
DSListHdr_t* DSNewList(u32 HeapID, u32 Type, u32 NumElements, u32 SizeElements, DSInsertFunc_t pInsertFunc,
                       void* pListMem);
// Deletes the list; frees its block when it came from a heap.
u32 DSDelList(void* pList);
// A free element, not yet in the list; null (last error DS_ERROR_OUTOFNODES)
// when every node is in use.
void* DSNewListNode(void* pList);
// Links an element by the list's order. With FilterDups 1 an equal element
// already in the list may be returned instead; null when refused.
void* DSAddListNode(void* pList, void* pData, u32 FilterDups);
// Unlinks an element; its node stays allocated.
void DSRemoveListNode(void* pList, void* pData);
// Unlinks an element if it is linked and returns its node to the pool.
void DSDelListNode(void* pList, void* pData);
// The element at a position code (start, end, root), or null.
void* DSGetListNode(void* pList, u32 Condition);
// The following element; null at the end or when pData is not in a list.
void* DSNextListNode(void* pList, void* pData);
// Calls pTraverseFunc on each element from pStart (backwards for Direction
// < 0). DS_LIST_EMPTY without a start element, DS_LIST_ABORTED when the
// callback returned 0, else DS_LIST_SUCCESS.
u32 DSTraverseList(void* pList, DSStart_t pStart, void* pData, void* pResult, DSTraverseFunc_t pTraverseFunc,
                   s32 Direction);
// DS_LIST_EMPTY, DS_LIST_FOUND or DS_LIST_NOTFOUND; the callback reports the
// element it matched through its own arguments.
u32 DSSearchList(void* pList, DSStart_t pStart, void* pData, void* pResult, DSSearchFunc_t pSearchFunc);
// Pool statistics for codes 0 to 2, the element count for DS_LIST_LISTNODES.
u32 DSGetListStat(void* pList, u32 Stat);
u32 DSGetListMemSize(u32 Type, u32 NumElements, u32 SizeElements);

// ---------------------------------------------------------------------------
// Stacks and ring queues
// ---------------------------------------------------------------------------
// A stack or queue of NumElements elements in pStackMem or in a block from
// heap HeapID; null when the heap has no room.
DSStackHdr_t* DSNewStack(u32 HeapID, u32 Type, u32 NumElements, u32 SizeElements, void* pStackMem);
// Copies one element in; refuses it (DS_ERROR_OUTOFNODES) when full.
u32 DSPushStack(void* pStack, const void* pData);
// Copies out the top (stack) or head (queue) element and removes it; returns
// pData, or null when empty.
void* DSPopStack(void* pStack, void* pData);
// Copies out the element a pop would take; null when empty.
void* DSPeekStack(void* pStack, void* pData);
u32 DSGetStackStat(void* pStack, u32 Stat);
u32 DSDelStack(void* pStack);
u32 DSGetStackMemSize(u32 NumElements, u32 SizeElements);

// Registration of the built-in kinds (called by DSInit).
void DSListInitLinkedListModule();
void DSListInitBinTreeModule();
void DSListInitSplayTreeModule();
