// Splay tree kind: a top-down splay tree (Sleator and Tarjan) over a null
// node, with the first and last elements kept at hand.
//
// Equal elements are told apart by their node address wherever the tree must
// find one particular node (adding without a duplicate filter, removing, the
// neighbours of an element); so removing one of several equal elements
// removes that one, and a removal never drops a subtree.
#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds_local.h"

namespace {

using SNode = DSSplayNode_t;

inline DSSplayTree_t* ST(DSListHdr_t* h) { return reinterpret_cast<DSSplayTree_t*>(h); }
inline SNode* Node(DSListHdr_t* h, void* pData) { return reinterpret_cast<SNode*>(DSNodeOf(h, pData)); }
inline void* Elem(DSListHdr_t* h, SNode* n) { return DSElemOf(h, n); }

// Where key stands relative to node t: negative before, positive after.
s32 Compare(DSListHdr_t* h, SNode* key, SNode* t, bool byNode) {
  s32 r = h->pInsertFunc(Elem(h, t), Elem(h, key));
  if (r < 0) return 1;
  if (r > 0) return -1;
  if (!byNode || key == t) return 0;
  return reinterpret_cast<uintptr_t>(key) < reinterpret_cast<uintptr_t>(t) ? -1 : 1;
}

SNode* Splay(DSListHdr_t* h, SNode* t, SNode* key, bool byNode) {
  SNode* nil = ST(h)->pNullNode;
  if (t == nil) return t;
  SNode header;
  header.pLeft = header.pRight = nil;
  SNode* l = &header;  // right end of the left tree (held in header.pRight)
  SNode* r = &header;  // left end of the right tree (held in header.pLeft)
  for (;;) {
    s32 c = Compare(h, key, t, byNode);
    if (c < 0) {
      if (t->pLeft == nil) break;
      if (Compare(h, key, t->pLeft, byNode) < 0) {
        SNode* y = t->pLeft;  // zig-zig: rotate right
        t->pLeft = y->pRight;
        y->pRight = t;
        t = y;
        if (t->pLeft == nil) break;
      }
      r->pLeft = t;
      r = t;
      t = t->pLeft;
    } else if (c > 0) {
      if (t->pRight == nil) break;
      if (Compare(h, key, t->pRight, byNode) > 0) {
        SNode* y = t->pRight;  // zig-zig: rotate left
        t->pRight = y->pLeft;
        y->pLeft = t;
        t = y;
        if (t->pRight == nil) break;
      }
      l->pRight = t;
      l = t;
      t = t->pRight;
    } else {
      break;
    }
  }
  l->pRight = t->pLeft;
  r->pLeft = t->pRight;
  t->pLeft = header.pRight;
  t->pRight = header.pLeft;
  return t;
}

SNode* Leftmost(SNode* nil, SNode* n) {
  if (n == nil) return nil;
  while (n->pLeft != nil) n = n->pLeft;
  return n;
}
SNode* Rightmost(SNode* nil, SNode* n) {
  if (n == nil) return nil;
  while (n->pRight != nil) n = n->pRight;
  return n;
}

u32 InitList(DSListHdr_t* h) {
  DSSplayTree_t* t = ST(h);
  t->pNullNode = &t->_DummyNode;
  t->_DummyNode.Header = {0, 0};
  t->_DummyNode.pLeft = t->_DummyNode.pRight = t->pNullNode;
  t->pStartNode = t->pEndNode = t->pRoot = t->pNullNode;
  return DS_LIST_SUCCESS;
}

u32 DelList(DSListHdr_t* h) { return h->HeapID != 0 ? MemFree(h) : 0; }

void* AddNode(DSListHdr_t* h, void* pData, u32 FilterDups) {
  DSSplayTree_t* t = ST(h);
  if (!h->pInsertFunc) return nullptr;  // a tree cannot place an element without an order
  SNode* nil = t->pNullNode;
  SNode* n = Node(h, pData);
  if (t->pRoot == nil) {
    n->pLeft = n->pRight = nil;
    t->pRoot = t->pStartNode = t->pEndNode = n;
    ++h->NumElements;
    return pData;
  }
  bool filter = FilterDups == 1;
  SNode* root = Splay(h, t->pRoot, n, !filter);
  t->pRoot = root;
  s32 c = Compare(h, n, root, !filter);
  if (c == 0 && filter) return Elem(h, root);
  if (c < 0) {
    n->pLeft = root->pLeft;
    n->pRight = root;
    root->pLeft = nil;
    t->pRoot = n;
    t->pStartNode = Leftmost(nil, n);
  } else {
    n->pRight = root->pRight;
    n->pLeft = root;
    root->pRight = nil;
    t->pRoot = n;
    t->pEndNode = Rightmost(nil, n);
  }
  ++h->NumElements;
  return pData;
}

void RemoveNode(DSListHdr_t* h, void* pData) {
  DSSplayTree_t* t = ST(h);
  SNode* nil = t->pNullNode;
  SNode* r = Node(h, pData);
  if (t->pRoot == nil) return;
  SNode* root = Splay(h, t->pRoot, r, true);
  t->pRoot = root;
  if (root != r) return;  // not in this tree
  if (root->pLeft == nil) {
    t->pRoot = root->pRight;
  } else {
    // Every element on the left sorts before r, so this lifts the largest.
    SNode* x = Splay(h, root->pLeft, r, true);
    x->pRight = root->pRight;
    t->pRoot = x;
  }
  --h->NumElements;
  if (t->pStartNode == r) t->pStartNode = Leftmost(nil, t->pRoot);
  if (t->pEndNode == r) t->pEndNode = Rightmost(nil, t->pRoot);
  r->pLeft = r->pRight = nullptr;
}

// In-order neighbour of n, found from the root without splaying.
SNode* Neighbour(DSListHdr_t* h, SNode* n, bool next) {
  SNode* nil = ST(h)->pNullNode;
  SNode* best = nil;
  SNode* cur = ST(h)->pRoot;
  while (cur != nil) {
    s32 c = Compare(h, n, cur, true);
    if (c == 0) {
      if (next && cur->pRight != nil) return Leftmost(nil, cur->pRight);
      if (!next && cur->pLeft != nil) return Rightmost(nil, cur->pLeft);
      break;
    }
    if (c < 0) {
      if (next) best = cur;
      cur = cur->pLeft;
    } else {
      if (!next) best = cur;
      cur = cur->pRight;
    }
  }
  return best;
}

void* GetNode(DSListHdr_t* h, void* pData, u32 Condition) {
  DSSplayTree_t* t = ST(h);
  SNode* n = t->pNullNode;
  switch (Condition) {
    case DS_LIST_START: n = t->pStartNode; break;
    case DS_LIST_END: n = t->pEndNode; break;
    case DS_LIST_ROOT: n = t->pRoot; break;
    case DS_LIST_PREV: n = Neighbour(h, Node(h, pData), false); break;
    case DS_LIST_NEXT: n = Neighbour(h, Node(h, pData), true); break;
    default: break;
  }
  return n == t->pNullNode ? nullptr : Elem(h, n);
}

// The neighbour is found before the callback runs, so a callback may delete
// the element it is given.
u32 Traverse(DSListHdr_t* h, void* pStart, void* pData, void* pResult, DSTraverseFunc_t pFunc, s32 Direction) {
  SNode* nil = ST(h)->pNullNode;
  for (SNode* cur = Node(h, pStart); cur != nil;) {
    SNode* next = Neighbour(h, cur, Direction >= 0);
    if (!pFunc(Elem(h, cur), pData, pResult)) return DS_LIST_ABORTED;
    cur = next;
  }
  return DS_LIST_SUCCESS;
}

u32 Search(DSListHdr_t* h, void*, void* pData, void* pResult, DSSearchFunc_t pFunc) {
  SNode* nil = ST(h)->pNullNode;
  for (SNode* cur = ST(h)->pRoot; cur != nil;) {
    s32 r = pFunc(Elem(h, cur), pData, pResult);
    if (r == 0) return DS_LIST_FOUND;
    cur = r > 0 ? cur->pLeft : cur->pRight;
  }
  return DS_LIST_NOTFOUND;
}

u32 Optimize(DSListHdr_t*, f32, f32, u8, u8) { return DS_LIST_SUCCESS; }

}  // namespace

void DSListInitSplayTreeModule() {
  DSAddListType(DS_LIST_SPLAYTREE, InitList, DelList, nullptr, AddNode, GetNode, RemoveNode, Traverse, Search,
                Optimize, sizeof(DSSplayTree_t), sizeof(DSSplayNode_t));
}
