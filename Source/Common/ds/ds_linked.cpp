// Doubly linked list kind: ordered insert (equal elements newest first) or,
// without an ordering function, insert at the head.
#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds_local.h"

namespace {

// Works on nodes of links that sit directly in front of their elements: the functions take element
// pointers, step back to the node, and hand elements out again. Insertion goes through
// InsertBefore, which together with RemoveNode keeps pHead, pTail and the element count in step.
// The list's ordering function decides where AddNode places an element, and
// DSListInitLinkedListModule registers the functions and both struct sizes under the linked list
// type.
inline DSLinkedList_t* LL(DSListHdr_t* h) { return reinterpret_cast<DSLinkedList_t*>(h); }
inline DSLinkedNode_t* Node(DSListHdr_t* h, void* pData) { return reinterpret_cast<DSLinkedNode_t*>(DSNodeOf(h, pData)); }
inline void* Elem(DSListHdr_t* h, DSLinkedNode_t* n) { return n ? DSElemOf(h, n) : nullptr; }

u32 InitList(DSListHdr_t* h) {
  LL(h)->pHead = nullptr;
  LL(h)->pTail = nullptr;
  return DS_LIST_SUCCESS;
}

u32 DelList(DSListHdr_t* h) { return h->HeapID != 0 ? MemFree(h) : 0; }

// A null at means append: the old tail becomes the predecessor. In an empty list both ends are
// null, so n becomes head and tail alike.
void InsertBefore(DSLinkedList_t* l, DSLinkedNode_t* n, DSLinkedNode_t* at) {
  n->pNext = at;
  n->pPrev = at ? at->pPrev : l->pTail;
  if (n->pPrev)
    n->pPrev->pNext = n;
  else
    l->pHead = n;
  if (at)
    at->pPrev = n;
  else
    l->pTail = n;
  ++l->Header.NumElements;
}

void* AddNode(DSListHdr_t* h, void* pData, u32 FilterDups) {
  DSLinkedList_t* l = LL(h);
  DSLinkedNode_t* n = Node(h, pData);
  if (!h->pInsertFunc) {
    InsertBefore(l, n, l->pHead);
    return pData;
  }
  for (DSLinkedNode_t* cur = l->pHead; cur; cur = cur->pNext) {
    // With 10, 20, 20 stored in ascending order, a new 20 stops at the first 20 and goes in front
    // of it; with FilterDups 1 that stored 20 is returned and pData stays unlinked.
    s32 r = h->pInsertFunc(Elem(h, cur), pData);
    if (r >= 0) {
      if (FilterDups == 1 && r == 0) return Elem(h, cur);
      InsertBefore(l, n, cur);
      return pData;
    }
  }
  InsertBefore(l, n, nullptr);
  return pData;
}

void* GetNode(DSListHdr_t* h, void* pData, u32 Condition) {
  DSLinkedList_t* l = LL(h);
  switch (Condition) {
    case DS_LIST_START:
    case DS_LIST_ROOT: return Elem(h, l->pHead);
    case DS_LIST_END: return Elem(h, l->pTail);
    case DS_LIST_PREV: return Elem(h, Node(h, pData)->pPrev);
    case DS_LIST_NEXT: return Elem(h, Node(h, pData)->pNext);
    default: return nullptr;
  }
}

void RemoveNode(DSListHdr_t* h, void* pData) {
  DSLinkedList_t* l = LL(h);
  DSLinkedNode_t* n = Node(h, pData);
  if (n->pPrev)
    n->pPrev->pNext = n->pNext;
  else
    l->pHead = n->pNext;
  if (n->pNext)
    n->pNext->pPrev = n->pPrev;
  else
    l->pTail = n->pPrev;
  n->pPrev = n->pNext = nullptr;
  --h->NumElements;
}

// The next element is taken before the callback runs, so a callback may
// delete the element it is given.
u32 Traverse(DSListHdr_t* h, void* pStart, void* pData, void* pResult, DSTraverseFunc_t pFunc, s32 Direction) {
  for (DSLinkedNode_t* cur = Node(h, pStart); cur;) {
    DSLinkedNode_t* next = Direction < 0 ? cur->pPrev : cur->pNext;
    if (!pFunc(Elem(h, cur), pData, pResult)) return DS_LIST_ABORTED;
    cur = next;
  }
  return DS_LIST_SUCCESS;
}

// A negative callback result moves on, zero means found, and a positive one ends the search early,
// which suits an ordered list already past the target.
u32 Search(DSListHdr_t* h, void* pStart, void* pData, void* pResult, DSSearchFunc_t pFunc) {
  for (DSLinkedNode_t* cur = Node(h, pStart); cur; cur = cur->pNext) {
    s32 r = pFunc(Elem(h, cur), pData, pResult);
    if (r >= 0) return r == 0 ? DS_LIST_FOUND : DS_LIST_NOTFOUND;
  }
  return DS_LIST_NOTFOUND;
}

u32 Optimize(DSListHdr_t*, f32, f32, u8, u8) { return DS_LIST_SKIPOPT; }

}  // namespace

void DSListInitLinkedListModule() {
  DSAddListType(DS_LIST_LINKEDLIST, InitList, DelList, nullptr, AddNode, GetNode, RemoveNode, Traverse, Search,
                Optimize, sizeof(DSLinkedList_t), sizeof(DSLinkedNode_t));
}
