// Threaded binary tree kind: an unbalanced search tree whose empty links are
// threads to the in-order neighbours, with depth statistics and a rebuild to
// the optimal depth when they drift past the tolerances.
//
// [SECTION] Helpers
// [SECTION] Add and remove
// [SECTION] Get, traverse, search
// [SECTION] Optimise and rebuild
#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds_local.h"

namespace {

// ---------------------------------------------------------------------------
// [SECTION] Helpers
// ---------------------------------------------------------------------------
using BNode = DSBinaryNode_t;

inline DSBinaryTree_t* BT(DSListHdr_t* h) { return reinterpret_cast<DSBinaryTree_t*>(h); }
inline BNode* Node(DSListHdr_t* h, void* pData) { return reinterpret_cast<BNode*>(DSNodeOf(h, pData)); }
inline void* Elem(DSListHdr_t* h, BNode* n) { return n ? DSElemOf(h, n) : nullptr; }
inline bool HasLeft(const BNode* n) { return !(n->Header.Flags & DS_BIN_LTHREAD); }
inline bool HasRight(const BNode* n) { return !(n->Header.Flags & DS_BIN_RTHREAD); }

BNode* Leftmost(BNode* n) {
  while (HasLeft(n)) n = n->pLeft;
  return n;
}
BNode* Rightmost(BNode* n) {
  while (HasRight(n)) n = n->pRight;
  return n;
}

// The parent found through the threads: the leftmost node under a right child
// threads back to its parent, the rightmost under a left child likewise.
BNode* _DSListGetBinaryParent(DSBinaryTree_t* t, BNode* n) {
  if (n == t->pRoot) return nullptr;
  if (n->Header.Flags & DS_BIN_ISRIGHT) return Leftmost(n)->pLeft;
  return Rightmost(n)->pRight;
}

BNode* Next(BNode* n) {
  if (n->Header.Flags & DS_BIN_LAST) return nullptr;
  return HasRight(n) ? Leftmost(n->pRight) : n->pRight;
}
BNode* Prev(BNode* n) {
  if (n->Header.Flags & DS_BIN_FIRST) return nullptr;
  return HasLeft(n) ? Rightmost(n->pLeft) : n->pLeft;
}

u32 Optimize(DSListHdr_t* h, f32 AvgTol, f32 MaxTol, u8 ForceOptimize, u8 SelfOptimize);

void SelfOptimise(DSBinaryTree_t* t) {
  if (t->SelfOptimize) Optimize(&t->Header, t->AvgTol, t->MaxTol, 0, 1);
}

u32 InitList(DSListHdr_t* h) {
  DSBinaryTree_t* t = BT(h);
  t->MaxDepth = 0;
  t->SumDepth = 0;
  t->SelfOptimize = 0;
  t->AvgTol = 0.0f;
  t->MaxTol = 0.0f;
  t->pOptBuf = nullptr;
  t->pRoot = nullptr;
  return DS_LIST_SUCCESS;
}

u32 DelList(DSListHdr_t* h) {
  DSBinaryTree_t* t = BT(h);
  if (t->pOptBuf) MemFree(t->pOptBuf);
  t->pOptBuf = nullptr;
  return h->HeapID != 0 ? MemFree(h) : 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Add and remove
// ---------------------------------------------------------------------------
void* AddNode(DSListHdr_t* h, void* pData, u32 FilterDups) {
  DSBinaryTree_t* t = BT(h);
  if (!h->pInsertFunc) return nullptr;  // a tree cannot place an element without an order
  BNode* n = Node(h, pData);
  u32 keep = n->Header.Flags & DS_NODE_INLIST;
  u32 depth = 1;
  if (!t->pRoot) {
    t->pRoot = n;
    n->pLeft = n->pRight = n;
    n->Header.Flags = keep | DS_BIN_LTHREAD | DS_BIN_RTHREAD | DS_BIN_FIRST | DS_BIN_LAST;
  } else {
    BNode* cur = t->pRoot;
    for (;;) {
      ++depth;
      s32 r = h->pInsertFunc(Elem(h, cur), pData);
      // An equal element anywhere on the path is refused, not only the last.
      if (r == 0 && FilterDups == 1) return Elem(h, cur);
      if (r <= 0) {  // existing sorts first or equal: go right
        if (HasRight(cur)) {
          cur = cur->pRight;
          continue;
        }
        n->pRight = cur->pRight;
        n->pLeft = cur;
        n->Header.Flags = keep | DS_BIN_LTHREAD | DS_BIN_RTHREAD | DS_BIN_ISRIGHT | (cur->Header.Flags & DS_BIN_LAST);
        cur->Header.Flags &= ~(DS_BIN_RTHREAD | DS_BIN_LAST);
        cur->pRight = n;
      } else {
        if (HasLeft(cur)) {
          cur = cur->pLeft;
          continue;
        }
        n->pLeft = cur->pLeft;
        n->pRight = cur;
        n->Header.Flags = keep | DS_BIN_LTHREAD | DS_BIN_RTHREAD | DS_BIN_ISLEFT | (cur->Header.Flags & DS_BIN_FIRST);
        cur->Header.Flags &= ~(DS_BIN_LTHREAD | DS_BIN_FIRST);
        cur->pLeft = n;
      }
      break;
    }
  }
  n->Depth = u8(depth);
  if (depth > t->MaxDepth) t->MaxDepth = depth;
  t->SumDepth += depth;
  ++h->NumElements;
  SelfOptimise(t);
  return pData;
}

void RemoveNode(DSListHdr_t* h, void* pData) {
  DSBinaryTree_t* t = BT(h);
  BNode* r = Node(h, pData);
  BNode* parent = _DSListGetBinaryParent(t, r);
  BNode* x = nullptr;  // the node that takes r's place
  const u32 inList = DS_NODE_INLIST;
  if (HasLeft(r)) {
    // The in-order predecessor moves up; its left subtree takes its old place.
    BNode* xp = r;
    x = r->pLeft;
    while (HasRight(x)) {
      xp = x;
      x = x->pRight;
    }
    t->SumDepth -= x->Depth;
    if (xp != r) {
      if (HasLeft(x)) {
        BNode* c = x->pLeft;
        xp->pRight = c;
        c->Header.Flags = (c->Header.Flags & ~DS_BIN_ISLEFT) | DS_BIN_ISRIGHT;
      } else {
        xp->pRight = x;  // xp's successor is now x
        xp->Header.Flags |= DS_BIN_RTHREAD;
      }
      x->pLeft = r->pLeft;
      x->Header.Flags = (x->Header.Flags & inList) | (r->Header.Flags & ~inList);
    } else {
      // The left child itself keeps its own left side.
      u32 own = x->Header.Flags & (DS_BIN_LTHREAD | DS_BIN_FIRST);
      x->Header.Flags = (x->Header.Flags & inList) | (r->Header.Flags & ~(inList | DS_BIN_LTHREAD | DS_BIN_FIRST)) | own;
    }
    x->pRight = r->pRight;
    if (HasRight(r)) Leftmost(r->pRight)->pLeft = x;
  } else if (HasRight(r)) {
    // The in-order successor moves up; its right subtree takes its old place.
    BNode* xp = r;
    x = r->pRight;
    while (HasLeft(x)) {
      xp = x;
      x = x->pLeft;
    }
    t->SumDepth -= x->Depth;
    if (xp != r) {
      if (HasRight(x)) {
        BNode* c = x->pRight;
        xp->pLeft = c;
        c->Header.Flags = (c->Header.Flags & ~DS_BIN_ISRIGHT) | DS_BIN_ISLEFT;
      } else {
        xp->pLeft = x;
        xp->Header.Flags |= DS_BIN_LTHREAD;
      }
      x->pRight = r->pRight;
      x->Header.Flags = (x->Header.Flags & inList) | (r->Header.Flags & ~inList);
    } else {
      u32 own = x->Header.Flags & (DS_BIN_RTHREAD | DS_BIN_LAST);
      x->Header.Flags = (x->Header.Flags & inList) | (r->Header.Flags & ~(inList | DS_BIN_RTHREAD | DS_BIN_LAST)) | own;
    }
    x->pLeft = r->pLeft;  // a thread: r had no left child
  } else {
    t->SumDepth -= r->Depth;
    if (!parent) {
      t->pRoot = nullptr;
    } else if (r->Header.Flags & DS_BIN_ISLEFT) {
      parent->pLeft = r->pLeft;
      parent->Header.Flags |= DS_BIN_LTHREAD | (r->Header.Flags & DS_BIN_FIRST);
    } else {
      parent->pRight = r->pRight;
      parent->Header.Flags |= DS_BIN_RTHREAD | (r->Header.Flags & DS_BIN_LAST);
    }
  }
  if (x) {
    x->Depth = r->Depth;
    if (!parent)
      t->pRoot = x;
    else if (r->Header.Flags & DS_BIN_ISLEFT)
      parent->pLeft = x;
    else
      parent->pRight = x;
    if (!parent) {
      // The outermost threads point at the root.
      Leftmost(x)->pLeft = x;
      Rightmost(x)->pRight = x;
    }
  }
  r->Header.Flags &= inList;
  r->pLeft = r->pRight = nullptr;
  --h->NumElements;
  SelfOptimise(t);
}

// ---------------------------------------------------------------------------
// [SECTION] Get, traverse, search
// ---------------------------------------------------------------------------
void* GetNode(DSListHdr_t* h, void* pData, u32 Condition) {
  DSBinaryTree_t* t = BT(h);
  if (!t->pRoot) return nullptr;
  switch (Condition) {
    case DS_LIST_START: return Elem(h, Leftmost(t->pRoot));
    case DS_LIST_END: return Elem(h, Rightmost(t->pRoot));
    case DS_LIST_ROOT: return Elem(h, t->pRoot);
    case DS_LIST_PREV: return Elem(h, Prev(Node(h, pData)));
    case DS_LIST_NEXT: return Elem(h, Next(Node(h, pData)));
    default: return nullptr;
  }
}

// The neighbour is found before the callback runs, so a callback may delete
// the element it is given.
u32 Traverse(DSListHdr_t* h, void* pStart, void* pData, void* pResult, DSTraverseFunc_t pFunc, s32 Direction) {
  for (BNode* cur = Node(h, pStart); cur;) {
    BNode* next = Direction < 0 ? Prev(cur) : Next(cur);
    if (!pFunc(Elem(h, cur), pData, pResult)) return DS_LIST_ABORTED;
    cur = next;
  }
  return DS_LIST_SUCCESS;
}

u32 Search(DSListHdr_t* h, void*, void* pData, void* pResult, DSSearchFunc_t pFunc) {
  BNode* cur = BT(h)->pRoot;
  while (cur) {
    s32 r = pFunc(Elem(h, cur), pData, pResult);
    if (r == 0) return DS_LIST_FOUND;
    if (r > 0) {  // element after the key: go left
      if (!HasLeft(cur)) break;
      cur = cur->pLeft;
    } else {
      if (!HasRight(cur)) break;
      cur = cur->pRight;
    }
  }
  return DS_LIST_NOTFOUND;
}

// ---------------------------------------------------------------------------
// [SECTION] Optimise and rebuild
// ---------------------------------------------------------------------------
u32 _DSListCalcOptimalDepth(u32 count) {
  u32 bits = 0;
  while (count) {
    ++bits;
    count >>= 1;
  }
  return bits ? bits : 1;
}

void ReAdd(DSListHdr_t* h, BNode** nodes, s32 lo, s32 hi) {
  if (lo > hi) return;
  if (lo == hi) {
    AddNode(h, Elem(h, nodes[lo]), 0);
  } else if (hi - lo == 1) {
    AddNode(h, Elem(h, nodes[lo]), 0);
    AddNode(h, Elem(h, nodes[hi]), 0);
  } else {
    s32 mid = lo + (hi - lo) / 2;
    AddNode(h, Elem(h, nodes[mid]), 0);
    ReAdd(h, nodes, lo, mid - 1);
    ReAdd(h, nodes, mid + 1, hi);
  }
}

u32 _DSListDoOptBinaryTree(DSListHdr_t* h) {
  DSBinaryTree_t* t = BT(h);
  u32 count = h->NumElements;
  BNode** buf = t->pOptBuf;
  bool own = false;
  if (!buf) {
    buf = static_cast<BNode**>(MemHAllocMem(MEM_HEAP_MAIN, (count + 1) * u32(sizeof(BNode*)), 0, 0));
    if (!buf) return DS_LIST_SKIPOPT;
    own = true;
  }
  u32 k = 0;
  for (BNode* n = Leftmost(t->pRoot); n && k < count; n = Next(n)) buf[k++] = n;
  u8 self = t->SelfOptimize;
  t->pRoot = nullptr;
  h->NumElements = 0;
  t->MaxDepth = 0;
  t->SumDepth = 0;
  t->SelfOptimize = 0;
  for (u32 i = 0; i < k; ++i) {
    buf[i]->Header.Flags &= DS_NODE_INLIST;
    buf[i]->Depth = 0;
  }
  ReAdd(h, buf, 0, s32(k) - 1);
  t->SelfOptimize = self;
  if (own) MemFree(buf);
  return DS_LIST_SUCCESS;
}

u32 Optimize(DSListHdr_t* h, f32 AvgTol, f32 MaxTol, u8 ForceOptimize, u8 SelfOptimize) {
  DSBinaryTree_t* t = BT(h);
  t->SelfOptimize = SelfOptimize;
  if (SelfOptimize) {
    t->AvgTol = AvgTol;
    t->MaxTol = MaxTol;
  }
  u32 count = h->NumElements;
  if (count < 4) return count == 0 ? DS_LIST_EMPTY : DS_LIST_SKIPOPT;
  u32 opt = _DSListCalcOptimalDepth(count);
  f32 avgExcess = f32(t->SumDepth) / f32(count) - f32(opt) + 1.0f;
  f32 maxExcess = f32(t->MaxDepth) - f32(opt);
  if (!ForceOptimize && avgExcess < AvgTol && maxExcess < MaxTol) return DS_LIST_SKIPOPT;
  return _DSListDoOptBinaryTree(h);
}

}  // namespace

void DSListInitBinTreeModule() {
  DSAddListType(DS_LIST_BINARYTREE, InitList, DelList, nullptr, AddNode, GetNode, RemoveNode, Traverse, Search,
                Optimize, sizeof(DSBinaryTree_t), sizeof(DSBinaryNode_t));
}
