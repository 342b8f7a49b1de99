// LZM codec ("LZM1"): byte-oriented LZ77 with a 64 KiB window and no
// entropy coding. The encoder writes stream type 0; the decoder also reads
// the chunked (1) and bit-packed (2, 3) types.
//
// [SECTION] Search tree (red-black, one node per window slot)
// [SECTION] Encoder
// [SECTION] Decoder: byte types 0 and 1
// [SECTION] Decoder: bit-packed types 2 and 3
#include <cstring>

#include "Source/Common/GCmp/gcmp_local.h"
#include "Source/Common/Memory/mem.h"
#include "platform/byteorder.h"

namespace {

enum GcmpLZMCompressionType : u8 {
  GCMP_LZM_BASE = 0,
  GCMP_LZM_CHUNK = 1,
  GCMP_LZM_BIT_BASE = 2,
  GCMP_LZM_BIT_CHUNK = 3,
};

constexpr u32 kWindow = 65536;
constexpr u32 kMaxLookAhead = 127;
constexpr u32 kMaxRun = 127;
constexpr u32 kNil = 0;
constexpr u32 kHead = kWindow + 1;
constexpr u32 kNodes = kWindow + 2;
constexpr u32 kRed = 1, kBlack = 0;

// ---------------------------------------------------------------- [SECTION] Search tree (red-black, one node per window slot)
struct Node {
  u32 parent, left, right, color;
};

struct Tree {
  Node* n;
  const u8* data;
  u32 lookAhead;

  static u32 Slot(u32 pos) { return (pos % kWindow) + 1; }
  u32& Root() { return n[kHead].right; }

  void SetChild(u32 parent, u32 oldChild, u32 newChild) {
    if (parent == kHead)
      n[kHead].right = newChild;
    else if (n[parent].left == oldChild)
      n[parent].left = newChild;
    else
      n[parent].right = newChild;
  }
  // Every fix-up case has a mirror image with left and right swapped: A is
  // the side the case's node hangs on, B the other side.
  // Rotates x down to its A side; its B child takes its place.
  template <u32 Node::*A, u32 Node::*B>
  void Rotate(u32 x) {
    u32 y = n[x].*B;
    n[x].*B = n[y].*A;
    if (n[y].*A != kNil) n[n[y].*A].parent = x;
    n[y].parent = n[x].parent;
    SetChild(n[x].parent, x, y);
    n[y].*A = x;
    n[x].parent = y;
  }
  // One step of the insert fix-up for red z whose red parent is g's A child;
  // gives the node to check next.
  template <u32 Node::*A, u32 Node::*B>
  u32 InsertFixupStep(u32 z) {
    u32 p = n[z].parent, g = n[p].parent;
    u32 y = n[g].*B;
    if (n[y].color == kRed) {
      n[p].color = kBlack;
      n[y].color = kBlack;
      n[g].color = kRed;
      return g;
    }
    if (z == n[p].*B) {
      z = p;
      Rotate<A, B>(z);
      p = n[z].parent;
      g = n[p].parent;
    }
    n[p].color = kBlack;
    n[g].color = kRed;
    Rotate<B, A>(g);
    return z;
  }
  void InsertFixup(u32 z) {
    while (n[z].parent != kHead && n[n[z].parent].color == kRed) {
      u32 p = n[z].parent;
      z = p == n[n[p].parent].left ? InsertFixupStep<&Node::left, &Node::right>(z)
                                   : InsertFixupStep<&Node::right, &Node::left>(z);
    }
    n[Root()].color = kBlack;
  }
  // The new position takes the old node's place; the old one leaves.
  void sReplaceNode(u32 old, u32 z) {
    n[z] = n[old];
    SetChild(n[old].parent, old, z);
    if (n[z].left != kNil) n[n[z].left].parent = z;
    if (n[z].right != kNil) n[n[z].right].parent = z;
    n[old] = Node{kNil, kNil, kNil, kBlack};
  }
  static u32 sFindNextNode(const Node* n, u32 x) {
    x = n[x].right;
    while (n[x].left != kNil) x = n[x].left;
    return x;
  }
  void Transplant(u32 u, u32 v) {
    SetChild(n[u].parent, u, v);
    n[v].parent = n[u].parent;  // nil's parent is used by the fix-up
  }
  // One step of the delete fix-up for doubly black x, its parent's A child;
  // gives the node to check next (the root once the tree is balanced).
  template <u32 Node::*A, u32 Node::*B>
  u32 DeleteFixupStep(u32 x) {
    u32 p = n[x].parent;
    u32 w = n[p].*B;
    if (n[w].color == kRed) {
      n[w].color = kBlack;
      n[p].color = kRed;
      Rotate<A, B>(p);
      w = n[p].*B;
    }
    if (n[n[w].*A].color == kBlack && n[n[w].*B].color == kBlack) {
      n[w].color = kRed;
      return p;
    }
    if (n[n[w].*B].color == kBlack) {
      n[n[w].*A].color = kBlack;
      n[w].color = kRed;
      Rotate<B, A>(w);
      w = n[p].*B;
    }
    n[w].color = n[p].color;
    n[p].color = kBlack;
    n[n[w].*B].color = kBlack;
    Rotate<A, B>(p);
    return Root();
  }
  void DeleteFixup(u32 x) {
    while (x != Root() && n[x].color == kBlack)
      x = x == n[n[x].parent].left ? DeleteFixupStep<&Node::left, &Node::right>(x)
                                   : DeleteFixupStep<&Node::right, &Node::left>(x);
    n[x].color = kBlack;
  }
  void sDeleteNode(u32 z) {
    u32 y = z, x;
    u32 yColor = n[y].color;
    if (n[z].left == kNil) {
      x = n[z].right;
      Transplant(z, x);
    } else if (n[z].right == kNil) {
      x = n[z].left;
      Transplant(z, x);
    } else {
      y = sFindNextNode(n, z);
      yColor = n[y].color;
      x = n[y].right;
      if (n[y].parent == z) {
        n[x].parent = y;
      } else {
        Transplant(y, x);
        n[y].right = n[z].right;
        n[n[y].right].parent = y;
      }
      Transplant(z, y);
      n[y].left = n[z].left;
      n[n[y].left].parent = y;
      n[y].color = n[z].color;
    }
    if (yColor == kBlack) DeleteFixup(x);
    n[kNil] = Node{kNil, kNil, kNil, kBlack};
    n[z] = Node{kNil, kNil, kNil, kBlack};
  }
  bool InTree(u32 slot) const { return n[slot].parent != kNil; }

  // Inserts position p and returns the longest match among the nodes on
  // its search path (ties keep the node nearer the root).
  u32 sAddNode(u32 p, u32& matchPos) {
    u32 z = Slot(p);
    u32 best = 0;
    matchPos = 0;
    n[z] = Node{kNil, kNil, kNil, kRed};
    if (Root() == kNil) {
      Root() = z;
      n[z].parent = kHead;
      n[z].color = kBlack;
      return 0;
    }
    u32 x = Root();
    const u8* s = data + p;
    for (;;) {
      u32 pos = p - ((p - (x - 1)) % kWindow);  // the position held in slot x
      const u8* t = data + pos;
      u32 common = 0;
      while (common < lookAhead && s[common] == t[common]) ++common;
      if (common > best) {
        best = common;
        matchPos = pos;
      }
      if (common == lookAhead) {
        sReplaceNode(x, z);
        return best;
      }
      u32 next = s[common] >= t[common] ? n[x].right : n[x].left;
      if (next == kNil) {
        if (s[common] >= t[common])
          n[x].right = z;
        else
          n[x].left = z;
        n[z].parent = x;
        InsertFixup(z);
        return best;
      }
      x = next;
    }
  }
};

// ---------------------------------------------------------------- [SECTION] Encoder
struct Writer {
  GCmpBlock_t* out;
  bool ok = true;
  // Room for one item; the output may move.
  bool Room(u32 need) {
    if (ok && !GCmpGrowOutput(out, need)) ok = false;
    return ok;
  }
  void Put(const u8* p, u32 len) {
    if (!Room(len)) return;
    std::memcpy(out->pData + out->Cursor, p, len);
    out->Cursor += len;
  }
  void Byte(u8 b) { Put(&b, 1); }
};

void* _LZMCoStart(GCmpBlock_t*, GCmpBlock_t*) { return nullptr; }
void* _LZMDecStart(GCmpBlock_t*, GCmpBlock_t*) { return nullptr; }
void _LZMCoStop(GCmpBlock_t*, GCmpBlock_t*, void*) {}
void _LZMDecStop(GCmpBlock_t*, GCmpBlock_t*, void*) {}

GCmpState_t _LZMCoProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void*) {
  const u8* data = pIn->pData;
  u32 size = pIn->Size;
  pOut->Cursor = 0;
  Writer w{pOut};
  w.Byte(GCMP_LZM_BASE);
  Node* nodes = nullptr;
  if (size) {
    nodes = static_cast<Node*>(MemHAllocMem(MEM_HEAP_MAIN, kNodes * u32(sizeof(Node)), 0, 0));
    if (!nodes) return GCmpFail(GCMP_ERR_NO_ROOM);
    std::memset(nodes, 0, kNodes * sizeof(Node));
  }
  Tree tree{nodes, data, size < kMaxLookAhead ? size : kMaxLookAhead};
  u32 runStart = 0, runLen = 0;
  auto flushRun = [&] {
    if (!runLen) return;
    w.Byte(u8(0x80 + runLen));
    w.Put(data + runStart, runLen);
    runLen = 0;
  };
  u32 p = 0, matchLen = 0, matchPos = 0;
  if (size) matchLen = tree.sAddNode(0, matchPos);
  // Steps to the next position: drops the one a window back, inserts p.
  auto advance = [&] {
    ++p;
    if (size - p < tree.lookAhead) tree.lookAhead = size - p;
    u32 slot = Tree::Slot(p);
    if (p >= kWindow && tree.InTree(slot)) tree.sDeleteNode(slot);
    if (tree.lookAhead) matchLen = tree.sAddNode(p, matchPos);
  };
  while (size && tree.lookAhead && w.ok) {
    if (matchLen < 3) {
      if (!runLen) runStart = p;
      if (++runLen == kMaxRun) flushRun();
      advance();
    } else {
      flushRun();
      u32 len = matchLen, dist = p - matchPos;
      u8 token[3] = {u8(len), u8(dist), u8(dist >> 8)};
      w.Put(token, 3);
      for (u32 i = 0; i < len; ++i) advance();
    }
  }
  flushRun();
  w.Byte(0);
  MemFree(nodes);
  if (!w.ok) return GCmpFail(GCMP_ERR_NO_ROOM);
  pIn->Cursor = size;
  pOut->Size = pOut->Cursor;
  return GCMP_STATE_FINISHED;
}

// ---------------------------------------------------------------- [SECTION] Decoder: byte types 0 and 1
struct Out {
  GCmpBlock_t* blk;
  u8* p;
  u32 pos, cap;
  bool Room(u32 need) {
    if (cap - pos >= need) return true;
    blk->Cursor = pos;
    if (!GCmpGrowOutput(blk, need)) return false;
    p = blk->pData;
    cap = blk->Size;
    return true;
  }
  // A copy from dist bytes back; overlapping copies repeat the pattern.
  bool Copy(u32 dist, u32 len) {
    if (dist == 0 || dist > pos || !Room(len)) return false;
    u8* d = p + pos;
    const u8* s = d - dist;
    if (dist >= len)
      std::memcpy(d, s, len);
    else
      for (u32 i = 0; i < len; ++i) d[i] = s[i];
    pos += len;
    return true;
  }
};

GCmpState_t DecodeBytes(const u8* in, u32 size, u32 i, Out& o) {
  for (;;) {
    if (i >= size) return GCmpFail(GCMP_ERR_BAD_DATA);
    u32 t = in[i++];
    if (t == 0) return GCMP_STATE_FINISHED;
    if (t >= 0x80) {
      u32 len = t - 0x80;
      if (size - i < len) return GCmpFail(GCMP_ERR_BAD_DATA);
      if (!o.Room(len)) return GCmpFail(GCMP_ERR_NO_ROOM);
      if (len) std::memcpy(o.p + o.pos, in + i, len);
      o.pos += len;
      i += len;
    } else {
      if (size - i < 2) return GCmpFail(GCMP_ERR_BAD_DATA);
      u32 dist = in[i] | (u32(in[i + 1]) << 8);
      i += 2;
      if (!o.Copy(dist, t)) return GCmpFail(dist == 0 || dist > o.pos ? GCMP_ERR_BAD_DATA : GCMP_ERR_NO_ROOM);
    }
  }
}

// ---------------------------------------------------------------- [SECTION] Decoder: bit-packed types 2 and 3
// Bits come from the most significant end of 32-bit little-endian words; a
// partial last word holds only the bytes that exist.
struct BitIn {
  const u8* in;
  u32 size;
  u64 pos = 0;
  bool Bits(u32 count, u32& v) {
    v = 0;
    for (u32 k = 0; k < count; ++k, ++pos) {
      u64 byte = (pos >> 5) * 4 + 3 - ((pos >> 3) & 3);
      if (byte >= size) return false;
      v = (v << 1) | ((in[byte] >> (7 - (pos & 7))) & 1u);
    }
    return true;
  }
};

GCmpState_t DecodeBits(const u8* in, u32 size, bool chunked, Out& o) {
  BitIn r{in, size};
  u32 v;
  u64 chunkBits = 0, chunkStart = 0;
  if (chunked) {
    if (size < 5) return GCmpFail(GCMP_ERR_BAD_DATA);
    chunkBits = u64(plat::be32(in + 1)) * 8;
    // A chunk must hold its header and a token.
    if (chunkBits < 64) return GCmpFail(GCMP_ERR_BAD_DATA);
  }
  auto get = [&](u32 count, u32& out) { return r.Bits(count, out); };
  if (!get(chunked ? 32 : 8, v)) return GCmpFail(GCMP_ERR_BAD_DATA);
  if (chunked && !get(8, v)) return GCmpFail(GCMP_ERR_BAD_DATA);
  for (;;) {
    u32 bit;
    if (!get(1, bit)) return GCmpFail(GCMP_ERR_BAD_DATA);
    if (bit) {
      u32 count;
      if (!get(7, count)) return GCmpFail(GCMP_ERR_BAD_DATA);
      if (!o.Room(count)) return GCmpFail(GCMP_ERR_NO_ROOM);
      for (u32 k = 0; k < count; ++k) {
        u32 b;
        if (!get(8, b)) return GCmpFail(GCMP_ERR_BAD_DATA);
        o.p[o.pos++] = u8(b);
      }
    } else {
      u32 z = 0;
      for (;;) {
        if (!get(1, bit)) return GCmpFail(GCMP_ERR_BAD_DATA);
        if (bit) break;
        if (++z == 7) {
          get(1, bit);  // one more bit belongs to the end token
          return GCMP_STATE_FINISHED;
        }
      }
      u32 b = 0;
      if (z && !get(z, b)) return GCmpFail(GCMP_ERR_BAD_DATA);
      u32 len = (1u << z) + b + 2;
      u32 p = o.pos;
      u32 n = p < kWindow ? p : kWindow;
      u32 k = 1;
      while (k < 16 && p >= (1u << k)) ++k;
      s32 u = s32((1u << k) - 1) - s32(n);
      u32 value;
      if (u < 0) {
        if (!get(16, value)) return GCmpFail(GCMP_ERR_BAD_DATA);
      } else {
        u32 vv = 0;
        if (k > 1 && !get(k - 1, vv)) return GCmpFail(GCMP_ERR_BAD_DATA);
        if (s32(vv) >= u) {
          u32 extra;
          if (!get(1, extra)) return GCmpFail(GCMP_ERR_BAD_DATA);
          value = 2 * vv + extra - u32(u);
        } else {
          value = vv;
        }
      }
      if (!o.Copy(value, len)) return GCmpFail(value == 0 || value > p ? GCMP_ERR_BAD_DATA : GCMP_ERR_NO_ROOM);
    }
    if (chunked) {
      // Fewer than 8 bits left in the chunk: go on at the next one. A token
      // may not run over a chunk's end.
      u64 end = chunkStart + chunkBits;
      if (r.pos > end) return GCmpFail(GCMP_ERR_BAD_DATA);
      if (end - r.pos < 8) {
        chunkStart = end;
        r.pos = end;
      }
    }
  }
}

GCmpState_t _LZMDecProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void*) {
  const u8* in = pIn->pData;
  u32 size = pIn->Size;
  Out o{pOut, pOut->pData, 0, pOut->Size};
  pOut->Cursor = 0;
  if (size == 0) return GCmpFail(GCMP_ERR_BAD_DATA);
  GCmpState_t st;
  switch (in[0]) {
    case GCMP_LZM_BASE: st = DecodeBytes(in, size, 1, o); break;
    case GCMP_LZM_CHUNK: st = size < 5 ? GCmpFail(GCMP_ERR_BAD_DATA) : DecodeBytes(in, size, 5, o); break;
    case GCMP_LZM_BIT_BASE: st = DecodeBits(in, size, false, o); break;
    case GCMP_LZM_BIT_CHUNK: st = DecodeBits(in, size, true, o); break;
    default: st = GCmpFail(GCMP_ERR_BAD_DATA); break;
  }
  pOut->Cursor = o.pos;
  if (st != GCMP_STATE_FINISHED) return st;
  pIn->Cursor = size;
  pOut->Size = o.pos;
  return GCMP_STATE_FINISHED;
}

}  // namespace

const GCmpType_t GCmpTypeLZM = {
    0x4C5A4D31,  // "LZM1"
    GCMP_TYPE_FLAG_BUILTIN, _LZMCoStart, _LZMCoProcess, _LZMCoStop, _LZMDecStart, _LZMDecProcess, _LZMDecStop,
    nullptr, nullptr,
};
