// Indexes: red-black trees of pool nodes ordering a table's live rows by a
// key of one or more columns.
//
// [SECTION] Keys      [SECTION] Tree insert   [SECTION] Tree delete
// [SECTION] Walks     [SECTION] Seeks         [SECTION] Index records
#include <cstring>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_local.h"

namespace {
constexpr short kRed = 1;
constexpr short kBlack = 0;

// A missing child counts as black, which lets DeleteFixup test null nodes and null children
// without a separate check.
inline bool IsRed(const QDbIndexNode_t* n) { return n && n->color == kRed; }

// Null stands for a row-number key, whose colIdx is a marker and not a position in ColDefList, so
// callers test for it before reading a type or size.
const QDbColDef_t* KeyCol(const QDbIndexColSort_t& cs) {
  return cs.colIdx == QDB_COLIDX_ROWNUM ? nullptr : &cs.pTable->ColDefList[cs.colIdx];
}

// The result is exactly -1, 0 or 1, so a descending column can flip its sign. A subtraction would
// fail for unsigned values, where 1 - 2 wraps to a large positive number.
template <class T>
int Cmp3(T a, T b) {
  return a > b ? 1 : a == b ? 0 : -1;
}
}  // namespace

// [SECTION] Keys
int _QDbIdxCompare(const QDbIndexTree_t* tree, const QDbColData_u* a, const QDbColData_u* b, u8 columns) {
  // The first column that differs decides. In a descending column, 5 against 9 gives c = -1 and d
  // = -1, so the result is 1 and 9 comes first. Callers may pass fewer columns than the key has,
  // as Cmp1 does.
  for (u32 i = 0; i < columns; ++i) {
    const QDbIndexColSort_t& cs = tree->colList[i];
    int d = cs.bSortAscend ? 1 : -1;
    int c = 0;
    const QDbColDef_t* col = KeyCol(cs);
    if (!col) {
      c = Cmp3(a[i].uintData, b[i].uintData);
    } else {
      switch (col->eType) {
        case QDB_COLTYPE_INT: c = Cmp3(a[i].intData, b[i].intData); break;
        case QDB_COLTYPE_UINT: c = Cmp3(a[i].uintData, b[i].uintData); break;
        case QDB_COLTYPE_FLOAT: c = a[i].floatData > b[i].floatData ? 1 : a[i].floatData == b[i].floatData ? 0 : -1; break;
        // Column sizes are in bits, so a 256-bit string column compares at most 32 characters.
        case QDB_COLTYPE_STRING: {
          const char* sa = a[i].stringData ? a[i].stringData : "";
          const char* sb = b[i].stringData ? b[i].stringData : "";
          // Only the sign of the callback's answer counts, whatever its size.
          int r = QDbStrncmp(sa, sb, col->size / 8);
          c = r > 0 ? 1 : r < 0 ? -1 : 0;
          break;
        }
        case QDB_COLTYPE_BINARY: {
          const void* pa = a[i].binaryData;
          const void* pb = b[i].binaryData;
          if (pa && pb) {
            int r = std::memcmp(pa, pb, col->size / 8);
            c = r > 0 ? 1 : r < 0 ? -1 : 0;
          } else {
            // Null sorts before data, and two nulls are equal.
            c = pa ? 1 : pb ? -1 : 0;
          }
          break;
        }
        default: c = 0; break;
      }
    }
    if (c != 0) return c * d;
  }
  return 0;
}

// Builds the key from the row's present contents. A pointer column stores the address of the field
// inside the row, so its key changes whenever the row does and holds only while the row memory
// stays in place. Other columns are copied as values and keep what they were when the key was
// made.
void _QDbIdxCreateKey(const QDbIndexTree_t* tree, u16 row, QDbIndexNode_t* node) {
  for (u32 i = 0; i < tree->colCount; ++i) {
    const QDbIndexColSort_t& cs = tree->colList[i];
    const QDbColDef_t* col = KeyCol(cs);
    QDbColData_u& k = node->KeyData[i];
    // Clears whatever an earlier use of the pool node left in this slot.
    k = QDbColData_u{};
    if (!col) {
      k.uintData = row;
      continue;
    }
    const u8* p = _QDbTblRow(cs.pTable, row);
    if (_QDbColIsPointer(col->eType)) {
      k.binaryData = const_cast<u8*>(p + col->_offset / 8);
    } else {
      _QDbDataGetBitData(p, col->_offset, col->size, &k.uintData, col->eType == QDB_COLTYPE_INT);
    }
  }
}

// [SECTION] Tree insert
void _QDbIdxTreeRotate(QDbIndexTree_t* tree, QDbIndexNode_t* x, u8 dir) {
  // The child opposite dir rises and x becomes its child on side dir, so that opposite child must
  // exist. Its inner subtree moves over to x, which keeps the in-order sequence.
  QDbIndexNode_t* y = x->link[1 - dir];
  x->link[1 - dir] = y->link[dir];
  if (y->link[dir]) y->link[dir]->pParent = x;
  y->pParent = x->pParent;
  if (!x->pParent) tree->RootNode = y;
  else if (x->pParent->link[0] == x) x->pParent->link[0] = y;
  else x->pParent->link[1] = y;
  y->link[dir] = x;
  x->pParent = y;
}

// Repairs a red node under a red parent. A red uncle means recolouring and carrying the problem
// two levels up; a black one ends the loop after one or two rotations.
void _QDbIdxTreeInsertFixup(QDbIndexTree_t* tree, QDbIndexNode_t* z) {
  while (z != tree->RootNode && IsRed(z->pParent)) {
    QDbIndexNode_t* p = z->pParent;
    QDbIndexNode_t* g = p->pParent;
    if (!g) break;
    u8 side = p == g->link[0] ? 0 : 1;
    QDbIndexNode_t* uncle = g->link[1 - side];
    if (IsRed(uncle)) {
      p->color = kBlack;
      uncle->color = kBlack;
      g->color = kRed;
      z = g;
      continue;
    }
    // An inner grandchild is first rotated to the outside, or the rotation of g below would leave
    // two reds adjacent. z and p swap roles in doing so.
    if (z == p->link[1 - side]) {
      z = p;
      _QDbIdxTreeRotate(tree, z, side);
      p = z->pParent;
    }
    p->color = kBlack;
    g->color = kRed;
    _QDbIdxTreeRotate(tree, g, u8(1 - side));
  }
  tree->RootNode->color = kBlack;
}

// Smaller keys go to link[1] and larger ones to link[0], the layout that the walks and seeks rely
// on. The node needs its key, null links and red colour beforehand. After QDB_ERROR_NONUNIQUEVALUE
// the tree is unchanged and the caller still owns the node.
QDbErrorE _QDbIdxTreeInsert(QDbIndexTree_t* tree, QDbIndexNode_t* node, QDbIndexNode_t* start) {
  if (!start && !tree->RootNode) {
    tree->RootNode = node;
    node->pParent = nullptr;
    node->color = kBlack;
    return QDB_ERROR_NONE;
  }
  QDbIndexNode_t* cur = start ? start : tree->RootNode;
  bool first = true;
  for (;;) {
    int c = _QDbIdxCompare(tree, node->KeyData, cur->KeyData, tree->colCount);
    int dir;
    // Without start, an equal key goes after the root but before equal nodes met further down.
    // With A as root, adding equal B and then C gives the walk A, C, B, so duplicates do not stand
    // in insertion order.
    if (c < 0) dir = 1;
    else if (c > 0) dir = 0;
    else if (!tree->DuplicatesOk) return QDB_ERROR_NONUNIQUEVALUE;
    else if (first) dir = 0;
    else dir = start ? 0 : 1;
    first = false;
    if (!cur->link[dir]) {
      cur->link[dir] = node;
      node->pParent = cur;
      break;
    }
    cur = cur->link[dir];
  }
  _QDbIdxTreeInsertFixup(tree, node);
  return QDB_ERROR_NONE;
}

// [SECTION] Tree delete
namespace {
// v may be null. u keeps its own links, which _QDbIdxTreeDelete still reads afterwards to hand
// over z's children.
void Transplant(QDbIndexTree_t* tree, QDbIndexNode_t* u, QDbIndexNode_t* v) {
  if (!u->pParent) tree->RootNode = v;
  else if (u == u->pParent->link[0]) u->pParent->link[0] = v;
  else u->pParent->link[1] = v;
  if (v) v->pParent = u->pParent;
}

// The path through x is one black short, and x may be null, so its parent comes separately. The
// loop passes the shortage up or settles it by rotation; a red x simply turns black at the end.
void DeleteFixup(QDbIndexTree_t* tree, QDbIndexNode_t* x, QDbIndexNode_t* xParent) {
  while (x != tree->RootNode && !IsRed(x) && xParent) {
    u8 side = x == xParent->link[1] ? 1 : 0;
    QDbIndexNode_t* w = xParent->link[1 - side];
    // A red sibling is rotated up so that the cases below deal with a black one.
    if (IsRed(w)) {
      w->color = kBlack;
      xParent->color = kRed;
      _QDbIdxTreeRotate(tree, xParent, side);
      w = xParent->link[1 - side];
    }
    if (!w) {
      x = xParent;
      xParent = x->pParent;
      continue;
    }
    // With no red child to draw on, the sibling turns red. Both sides are then even, and the
    // shortage moves to the parent.
    if (!IsRed(w->link[side]) && !IsRed(w->link[1 - side])) {
      w->color = kRed;
      x = xParent;
      xParent = x->pParent;
    } else {
      // The last rotation needs a red far child, so a red near child is rotated outward first.
      if (!IsRed(w->link[1 - side])) {
        w->link[side]->color = kBlack;
        w->color = kRed;
        _QDbIdxTreeRotate(tree, w, u8(1 - side));
        w = xParent->link[1 - side];
      }
      w->color = xParent->color;
      xParent->color = kBlack;
      if (w->link[1 - side]) w->link[1 - side]->color = kBlack;
      _QDbIdxTreeRotate(tree, xParent, side);
      x = tree->RootNode;
      break;
    }
  }
  if (x) x->color = kBlack;
}
}  // namespace

// Removal takes the in-order successor's place as usual and rebalances, so
// the tree stays red-black through any mix of inserts and deletes.
QDbIndexNode_t* _QDbIdxTreeDelete(QDbIndexTree_t* tree, QDbIndexNode_t* z) {
  QDbIndexNode_t* x;
  QDbIndexNode_t* xParent;
  // What matters is the colour that vanishes from its place. With two children the successor takes
  // over z's colour, so the colour lost is the successor's own.
  short removedColor = z->color;
  if (!z->link[1]) {
    x = z->link[0];
    xParent = z->pParent;
    Transplant(tree, z, z->link[0]);
  } else if (!z->link[0]) {
    x = z->link[1];
    xParent = z->pParent;
    Transplant(tree, z, z->link[1]);
  } else {
    // The successor is relinked rather than having its key copied into z, so pointers to the other
    // nodes stay valid.
    QDbIndexNode_t* y = z->link[0];
    while (y->link[1]) y = y->link[1];
    removedColor = y->color;
    x = y->link[0];
    if (y->pParent == z) {
      // y rises with its link[0] child still attached, so the parent is y itself; y->pParent would
      // name the node being removed.
      xParent = y;
    } else {
      xParent = y->pParent;
      Transplant(tree, y, y->link[0]);
      y->link[0] = z->link[0];
      y->link[0]->pParent = y;
    }
    Transplant(tree, z, y);
    y->link[1] = z->link[1];
    y->link[1]->pParent = y;
    y->color = z->color;
  }
  if (removedColor == kBlack) DeleteFixup(tree, x, xParent);
  // The key and Data stay, which lets _QDbIndexRowUpdated insert the same node again.
  z->link[0] = z->link[1] = z->pParent = nullptr;
  return z;
}

// [SECTION] Walks
QDbIndexNode_t* _QDbIdxTreeMoveRight(const QDbIndexTree_t* tree, QDbIndexNode_t* n) {
  // Steps to the next node in key order. Null as input means the first node and null as result
  // means the end, so feeding the result back without a test starts over.
  if (!n) {
    n = tree->RootNode;
    while (n && n->link[1]) n = n->link[1];
    return n;
  }
  if (n->link[0]) {
    n = n->link[0];
    while (n->link[1]) n = n->link[1];
    return n;
  }
  while (n->pParent && n->pParent->link[0] == n) n = n->pParent;
  return n->pParent;
}

// The mirror of _QDbIdxTreeMoveRight: null gives the last node, and stepping back from the first
// gives null.
QDbIndexNode_t* _QDbIdxTreeMoveLeft(const QDbIndexTree_t* tree, QDbIndexNode_t* n) {
  if (!n) {
    n = tree->RootNode;
    while (n && n->link[0]) n = n->link[0];
    return n;
  }
  if (n->link[1]) {
    n = n->link[1];
    while (n->link[0]) n = n->link[0];
    return n;
  }
  while (n->pParent && n->pParent->link[1] == n) n = n->pParent;
  return n->pParent;
}

// [SECTION] Seeks
namespace {
// Seeks look at the leading column alone, so even a unique index on several columns can hold a run
// of nodes that count as equal here.
int Cmp1(const QDbIndexTree_t* tree, const QDbColData_u* key, const QDbIndexNode_t* n) {
  return _QDbIdxCompare(tree, key, n->KeyData, 1);
}

// n must already match the key. The walk back takes one step for each equal node before it.
QDbIndexNode_t* FirstEqual(const QDbIndexTree_t* tree, const QDbColData_u* key, QDbIndexNode_t* n) {
  for (;;) {
    QDbIndexNode_t* prev = _QDbIdxTreeMoveLeft(tree, n);
    if (!prev || Cmp1(tree, key, prev) != 0) return n;
    n = prev;
  }
}

// On a miss this returns the last node visited, a direct neighbour of the key's place. A negative
// cOut puts the key before that node, a positive one after it. An empty tree gives null with 0,
// which is why callers test RootNode first.
QDbIndexNode_t* Descend(const QDbIndexTree_t* tree, const QDbColData_u* key, int* cOut) {
  QDbIndexNode_t* cur = tree->RootNode;
  int c = 0;
  while (cur) {
    c = Cmp1(tree, key, cur);
    if (c == 0) break;
    QDbIndexNode_t* next = c < 0 ? cur->link[1] : cur->link[0];
    if (!next) break;
    cur = next;
  }
  *cOut = c;
  return cur;
}
}  // namespace

// Returns the node where a rightward walk meets its first match; the caller has to notice where
// the matches end.
QDbIndexNode_t* _QDbIdxSeek(const QDbIndexTree_t* tree, const QDbColData_u* key, QDbExprOpE rel) {
  if (!tree->RootNode) return nullptr;
  bool asc = tree->colList[0].bSortAscend != 0;
  bool lower = rel == QDB_OPRELAT_LT || rel == QDB_OPRELAT_LE;
  bool upper = rel == QDB_OPRELAT_GT || rel == QDB_OPRELAT_GE;
  // The matches form the front of the walk here, so the answer is the first node or nothing. With
  // ascending 10, 20, 30, LT 20 returns node 10, while LT 10 compares equal to it and returns
  // null.
  if ((asc && lower) || (!asc && upper)) {
    QDbIndexNode_t* first = _QDbIdxTreeMoveRight(tree, nullptr);
    int c = Cmp1(tree, key, first);
    bool strict = rel == QDB_OPRELAT_LT || rel == QDB_OPRELAT_GT;
    return (strict ? c > 0 : c >= 0) ? first : nullptr;
  }
  int c = 0;
  QDbIndexNode_t* n = Descend(tree, key, &c);
  if (rel == QDB_OPRELAT_EQ) return c != 0 ? nullptr : FirstEqual(tree, key, n);
  // Descend may stop on one of several equal nodes or just before the key, and the walk passes
  // both. With ascending 10, 20, 20, 30, GT 20 ends at 30.
  if (rel == QDB_OPRELAT_GT || rel == QDB_OPRELAT_LT) {
    while (n && Cmp1(tree, key, n) >= 0) n = _QDbIdxTreeMoveRight(tree, n);
    return n;
  }
  if (rel == QDB_OPRELAT_GE || rel == QDB_OPRELAT_LE) {
    if (c == 0) return FirstEqual(tree, key, n);
    while (n && Cmp1(tree, key, n) > 0) n = _QDbIdxTreeMoveRight(tree, n);
    return n;
  }
  return nullptr;
}

// On a miss the node may lie on either side of the key, so it cannot be taken as a bound.
QDbIndexNode_t* _QDbIdxSeekClosest(const QDbIndexTree_t* tree, const QDbColData_u* key) {
  if (!tree->RootNode) return nullptr;
  int c = 0;
  QDbIndexNode_t* n = Descend(tree, key, &c);
  return c == 0 ? FirstEqual(tree, key, n) : n;
}

// [SECTION] Index records
namespace {
bool RowPassesFilter(QDbIndex_t* index, u16 row) {
  if (!index->pExprTree) return true;
  QDbExprValue_t res{};
  QDbTable_t* tables[1] = {index->pTable};
  u16 rows[1] = {row};
  _QDbExprTest(index->pExprTree, &res, tables, rows);
  return res.d.w[0] != 0;
}

// A table of 100 rows starts with 105 nodes, or 30 with a filter. The extra ones leave room for
// scratch nodes, which find, delete and update take from the same pool.
u32 NodePoolInitial(const QDbIndex_t* index) {
  return index->pExprTree ? index->pTable->maxRows / 4u + 5u : index->pTable->maxRows + 5u;
}

// Reads flags, pTable and colCount to learn where the record came from and how large it is, so
// these must be set before the first failure exit and the call must come last.
void FreeRecord(QDbIndex_t* index) {
  if (index->flags & QDB_IDXFLAG_FROMPOOL) __QDbMemPoolFree(&_qDbIndexPool, index);
  else QDbExtMemFree(index->pTable->pParentDb->dbMemID, index, _QDbIndexRecordSize(index->idxTree.colCount));
}

void RemoveNode(QDbIndex_t* index, QDbIndexNode_t* node) {
  _QDbIdxTreeDelete(&index->idxTree, node);
  __QDbMemPoolFree(&index->nodeMem, node);
  index->nodeCount--;
  index->changeFlag = 1;
}
}  // namespace

// A row that the filter rejects is no error: the result is success without a node.
QDbErrorE _QDbIndexRowAdd(QDbIndex_t* index, u16 row) {
  if (!RowPassesFilter(index, row)) return QDB_ERROR_NONE;
  void* mem = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&index->nodeMem, &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* node = static_cast<QDbIndexNode_t*>(mem);
  _QDbIdxCreateKey(&index->idxTree, row, node);
  node->Data.Pointer = nullptr;
  node->Data.Value = row;
  node->link[0] = node->link[1] = node->pParent = nullptr;
  node->color = kRed;
  node->Flags = 0;
  err = _QDbIdxTreeInsert(&index->idxTree, node, nullptr);
  if (err != QDB_ERROR_NONE) {
    __QDbMemPoolFree(&index->nodeMem, node);
    return err;
  }
  index->nodeCount++;
  index->changeFlag = 1;
  return QDB_ERROR_NONE;
}

// The row must still hold the values it was indexed with, since the search key is built from it.
// Null means no node was found or no scratch node could be had.
QDbIndexNode_t* _QDbIndexRowFindNode(QDbIndex_t* index, u16 row) {
  void* mem = nullptr;
  if (__QDbMemPoolAlloc(&index->nodeMem, &mem) != QDB_ERROR_NONE) return nullptr;
  auto* key = static_cast<QDbIndexNode_t*>(mem);
  _QDbIdxCreateKey(&index->idxTree, row, key);
  QDbIndexNode_t* n = _QDbIdxSeek(&index->idxTree, key->KeyData, QDB_OPRELAT_EQ);
  // The seek matched the first column only, so the run of equals is walked until the row number
  // fits.
  while (n && Cmp1(&index->idxTree, key->KeyData, n) == 0 && n->Data.Value != row)
    n = _QDbIdxTreeMoveRight(&index->idxTree, n);
  if (n && (Cmp1(&index->idxTree, key->KeyData, n) != 0 || n->Data.Value != row)) n = nullptr;
  __QDbMemPoolFree(&index->nodeMem, key);
  return n;
}

QDbErrorE _QDbIndexRowDelete(QDbIndex_t* index, u16 row) {
  void* mem = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&index->nodeMem, &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* key = static_cast<QDbIndexNode_t*>(mem);
  _QDbIdxCreateKey(&index->idxTree, row, key);
  bool again = true;
  // A removed node is back in the pool and cannot be stepped from, so the search starts over until
  // a full pass finds nothing for this row.
  while (again) {
    again = false;
    QDbIndexNode_t* n = _QDbIdxSeek(&index->idxTree, key->KeyData, QDB_OPRELAT_EQ);
    while (n && Cmp1(&index->idxTree, key->KeyData, n) == 0) {
      if (n->Data.Value == row) {
        RemoveNode(index, n);
        again = true;
        break;
      }
      n = _QDbIdxTreeMoveRight(&index->idxTree, n);
    }
  }
  __QDbMemPoolFree(&index->nodeMem, key);
  return QDB_ERROR_NONE;
}

// Expects the row's new data in place and the node that indexed it before. A null node means the
// row had no entry and may gain one now.
QDbErrorE _QDbIndexRowUpdated(QDbIndex_t* index, QDbIndexNode_t* node, u16 row) {
  if (!node) return _QDbIndexRowAdd(index, row);
  if (!RowPassesFilter(index, row)) {
    _QDbQryQueryDeleteFixEx(index, node, nullptr);
    RemoveNode(index, node);
    return QDB_ERROR_NONE;
  }
  QDbIndexTree_t* tree = &index->idxTree;
  // Pointer keys already show the new contents, so no old key is left to compare and the node is
  // always reinserted. Removal follows links alone and works even though the key no longer fits
  // its place.
  if (index->flags & QDB_IDXFLAG_POINTERKEYS) {
    _QDbIdxTreeDelete(tree, node);
    _QDbIdxCreateKey(tree, row, node);
    node->link[0] = node->link[1] = node->pParent = nullptr;
    node->color = kRed;
    index->changeFlag = 1;
    QDbErrorE err = _QDbIdxTreeInsert(tree, node, nullptr);
    if (err != QDB_ERROR_NONE) {
      _QDbQryQueryDeleteFixEx(index, node, nullptr);
      __QDbMemPoolFree(&index->nodeMem, node);
      index->nodeCount--;
    }
    return err;
  }
  void* mem = nullptr;
  QDbErrorE err = __QDbMemPoolAlloc(&index->nodeMem, &mem);
  if (err != QDB_ERROR_NONE) return err;
  auto* fresh = static_cast<QDbIndexNode_t*>(mem);
  _QDbIdxCreateKey(tree, row, fresh);
  // Equal keys mean that no key column changed, so the tree, the queries and changeFlag are left
  // alone.
  if (_QDbIdxCompare(tree, fresh->KeyData, node->KeyData, tree->colCount) == 0) {
    __QDbMemPoolFree(&index->nodeMem, fresh);
    return QDB_ERROR_NONE;
  }
  index->changeFlag = 1;
  // Has to run before the old node returns to the pool, as it takes both the node and its
  // replacement.
  _QDbQryQueryDeleteFixEx(index, node, fresh);
  _QDbIdxTreeDelete(tree, node);
  __QDbMemPoolFree(&index->nodeMem, node);
  fresh->Data.Pointer = nullptr;
  fresh->Data.Value = row;
  fresh->link[0] = fresh->link[1] = fresh->pParent = nullptr;
  fresh->color = kRed;
  fresh->Flags = 0;
  err = _QDbIdxTreeInsert(tree, fresh, nullptr);
  // Swapping one node for another leaves nodeCount as it was, but a refused key leaves the row
  // without an entry, so the count drops.
  if (err != QDB_ERROR_NONE) {
    _QDbQryQueryDeleteFixEx(index, fresh, nullptr);
    __QDbMemPoolFree(&index->nodeMem, fresh);
    index->nodeCount--;
  }
  return err;
}

QDbErrorE _QDbIndexCreate(QDbTable_t* table, u32 ref, const QDbColSort_t* cols, const QDbExprNode_t* filter,
                          u8 unique) {
  u32 n = 0;
  while (cols[n].colRef != QDB_REF_END) ++n;
  // colCount is a u8, hence the upper limit.
  if (n == 0 || n > 255) return QDB_ERROR_BADARGUMENT;
  void* mem = nullptr;
  u8 flags = 0;
  QDbErrorE err;
  u32 heap = table->pParentDb->dbMemID;
  // The choice of source is kept in a local flag because the memset below clears the record;
  // FreeRecord depends on it later.
  if (n <= 2) {
    err = __QDbMemPoolAlloc(&_qDbIndexPool, &mem);
    flags = QDB_IDXFLAG_FROMPOOL;
  } else {
    err = QDbExtMemAlloc(heap, _QDbIndexRecordSize(n), &mem);
  }
  if (err != QDB_ERROR_NONE) return err;
  auto* ix = static_cast<QDbIndex_t*>(mem);
  std::memset(ix, 0, _QDbIndexRecordSize(n));
  ix->flags = flags;
  ix->pTable = table;
  ix->idxTree.colCount = u8(n);
  ix->pExprTree = nullptr;
  if (filter) {
    err = _QDbExprPrepare(filter, &ix->pExprTree, &table, 1, 0);
    if (err != QDB_ERROR_NONE) {
      if (ix->pExprTree) _QDbExprFree(ix->pExprTree);
      FreeRecord(ix);
      return err;
    }
  }
  // Comes after the filter is prepared, since NodePoolInitial sizes the pool by whether there is
  // one.
  err = _QDbMemPoolInit(&ix->nodeMem, heap, _QDbIdxNodeSize(n), NodePoolInitial(ix), 100);
  if (err != QDB_ERROR_NONE) {
    if (ix->pExprTree) _QDbExprFree(ix->pExprTree);
    FreeRecord(ix);
    return err;
  }
  ix->qryCount = 0;
  ix->ref = ref;
  ix->nodeCount = 0;
  ix->bIsTemp = 0;
  ix->changeFlag = 0;
  ix->idxTree.DuplicatesOk = unique == 0;
  ix->idxTree.RootNode = nullptr;
  for (u32 i = 0; i < n; ++i) {
    QDbIndexColSort_t& cs = ix->idxTree.colList[i];
    cs.pTable = table;
    cs.tblIdx = 0;
    // _colIdx must be resolved by the caller; colRef serves here only to find the end of the list.
    cs.colIdx = u8(cols[i]._colIdx);
    cs.bSortAscend = cols[i].eOrder == QDB_SORTORDER_ASCEND;
    cs.pad = 0;
    const QDbColDef_t* col = KeyCol(cs);
    if (col && _QDbColIsPointer(col->eType)) ix->flags |= QDB_IDXFLAG_POINTERKEYS;
  }
  // Rows go in before the index joins the table's list, so a failure, such as two rows sharing a
  // unique key, is undone without unlinking.
  for (u32 r = 0; r < table->nextRow; ++r) {
    if (_QDbTblRowIsDeleted(table, r)) continue;
    err = _QDbIndexRowAdd(ix, u16(r));
    if (err != QDB_ERROR_NONE) {
      _QDbMemPoolDeinit(&ix->nodeMem);
      if (ix->pExprTree) _QDbExprFree(ix->pExprTree);
      FreeRecord(ix);
      return err;
    }
  }
  QDbIndex_t** link = &table->pIndexes;
  while (*link) link = &(*link)->pNextIndex;
  *link = ix;
  return QDB_ERROR_NONE;
}

// Drops all nodes at once by giving up their pool, so node pointers held elsewhere are dead
// afterwards. The key columns and filter stay.
void _QDbIndexZap(QDbIndex_t* index) {
  _QDbMemPoolDeinit(&index->nodeMem);
  _QDbMemPoolInit(&index->nodeMem, index->pTable->pParentDb->dbMemID, _QDbIdxNodeSize(index->idxTree.colCount),
                  index->pTable->maxRows + 5u, 100);
  index->nodeCount = 0;
  index->idxTree.RootNode = nullptr;
}

QDbErrorE _QDbIndexDestroy(QDbIndex_t* index) {
  // While queries are open the index stays in the table's list, marked temporary so that images
  // leave it out. A later call with qryCount at zero frees it.
  if (index->qryCount > 0) {
    index->ref = 0;
    index->bIsTemp = 1;
    for (QDbQuery_t* q = _qDbQueries; q; q = q->pNextQuery)
      if (q->qryType == QDB_QRYTYPE_INDEX && q->obj.pIndex == index) q->qryType = QDB_QRYTYPE_TINDEX;
    return QDB_ERROR_NONE;
  }
  QDbTable_t* table = index->pTable;
  QDbIndex_t** link = &table->pIndexes;
  while (*link && *link != index) link = &(*link)->pNextIndex;
  if (!*link) return QDB_ERROR_BADARGUMENT;
  *link = index->pNextIndex;
  _QDbMemPoolDeinit(&index->nodeMem);
  if (index->pExprTree) _QDbExprFree(index->pExprTree);
  FreeRecord(index);
  return QDB_ERROR_NONE;
}
