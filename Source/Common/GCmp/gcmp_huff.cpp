// Huffman codec ("HUFF").
//
// The stream carries NumBytes (4, big-endian), NumCodes (2, big-endian) and
// the occurring byte values in ascending order of frequency; both sides build
// the same tree from that order alone, each symbol weighing its position.
// Code bits fill each byte from bit 0 upwards; 1 is the right branch.
//
// [SECTION] Ordered list and tree
// [SECTION] Encoder
// [SECTION] Decoder
#include <cstring>

#include "Source/Common/GCmp/gcmp_local.h"
#include "Source/Common/Memory/mem.h"
#include "platform/byteorder.h"

namespace {

// ---------------------------------------------------------------- [SECTION] Ordered list and tree
constexpr int kMaxNodes = 511;

// Nodes 0..255 may be leaves; the tree is kept as child indices, -1 for none.
struct HuffInfo_t {
  s16 Left[kMaxNodes];
  s16 Right[kMaxNodes];
  u8 Symbol[kMaxNodes];
  s16 Root;
  u8 BitBuffer;
  u8 BitCount;
  u32 NumBytes;
  // Encoder: each symbol's path from the root, first branch in bit 0.
  u64 Code[256];
  u8 CodeLen[256];
};

struct ListItem_t {
  u32 Freq;
  s16 Tree;
};

// The list rule: a new entry goes before the first entry whose Freq is
// greater than or equal to its own, so among equals the newest comes first.
void InsertSortByFreq(ListItem_t* list, int& count, ListItem_t item) {
  int at = 0;
  while (at < count && s32(list[at].Freq - item.Freq) < 0) ++at;
  std::memmove(list + at + 1, list + at, sizeof(ListItem_t) * size_t(count - at));
  list[at] = item;
  ++count;
}

// Joins the first two entries until one is left; it is the root.
s16 BuildTree(HuffInfo_t* h, ListItem_t* list, int count, int nextNode) {
  while (count > 1) {
    ListItem_t a = list[0], b = list[1];
    std::memmove(list, list + 2, sizeof(ListItem_t) * size_t(count - 2));
    count -= 2;
    s16 node = s16(nextNode++);
    h->Left[node] = a.Tree;
    h->Right[node] = b.Tree;
    h->Symbol[node] = 0;
    InsertSortByFreq(list, count, ListItem_t{a.Freq + b.Freq, node});
  }
  return list[0].Tree;
}

HuffInfo_t* NewInfo() {
  auto* h = static_cast<HuffInfo_t*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(HuffInfo_t), 0, 0));
  if (!h) return nullptr;
  std::memset(h, 0, sizeof *h);
  h->Root = -1;
  return h;
}

s16 NewLeaf(HuffInfo_t* h, int index, u8 symbol) {
  h->Left[index] = h->Right[index] = -1;
  h->Symbol[index] = symbol;
  return s16(index);
}

void AssignCodes(HuffInfo_t* h, s16 node, u64 code, u32 len) {
  if (h->Left[node] < 0 && h->Right[node] < 0) {
    h->Code[h->Symbol[node]] = code;
    h->CodeLen[h->Symbol[node]] = u8(len);
    return;
  }
  AssignCodes(h, h->Left[node], code, len + 1);
  AssignCodes(h, h->Right[node], code | (u64(1) << len), len + 1);
}

// ---------------------------------------------------------------- [SECTION] Encoder
void* _HuffCoStart(GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  HuffInfo_t* h = NewInfo();
  if (!h) return nullptr;
  // The list's order after counting with re-insertion: ascending count,
  // and among equal counts the symbol whose last occurrence is latest first.
  u32 count[256] = {};
  u32 last[256] = {};
  const u8* in = pIn->pData + pIn->Cursor;
  u32 n = pIn->Size - pIn->Cursor;
  for (u32 i = 0; i < n; ++i) {
    ++count[in[i]];
    last[in[i]] = i;
  }
  u8 order[256];
  int numCodes = 0;
  for (int s = 0; s < 256; ++s)
    if (count[s]) order[numCodes++] = u8(s);
  for (int i = 1; i < numCodes; ++i) {
    u8 s = order[i];
    int j = i;
    while (j > 0 && (count[order[j - 1]] > count[s] ||
                     (count[order[j - 1]] == count[s] && last[order[j - 1]] < last[s]))) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = s;
  }
  pIn->Cursor = 0;
  u8 header[6];
  plat::put_be32(header, pIn->Size);
  plat::put_be16(header + 4, u16(numCodes));
  bool ok = GCmpWrite(pOut, header, 6) && GCmpWrite(pOut, order, u32(numCodes));
  ListItem_t list[256];
  for (int i = 0; i < numCodes; ++i) list[i] = ListItem_t{u32(i), NewLeaf(h, i, order[i])};
  if (numCodes) {
    h->Root = BuildTree(h, list, numCodes, numCodes);
    AssignCodes(h, h->Root, 0, 0);
  }
  if (!ok) h->NumBytes = 0xFFFFFFFFu;  // the header did not fit: the first step fails
  return h;
}

GCmpState_t _HuffCoProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo) {
  auto* h = static_cast<HuffInfo_t*>(pUserInfo);
  if (!h || h->NumBytes == 0xFFFFFFFFu) return GCmpFail(GCMP_ERR_NO_ROOM);
  u8 b;
  if (!GCmpRead(pIn, &b, 1)) return GCMP_STATE_FINISHED;
  u64 code = h->Code[b];
  for (u32 i = 0, len = h->CodeLen[b]; i < len; ++i) {
    if ((code >> i) & 1) h->BitBuffer = u8(h->BitBuffer | (1u << h->BitCount));
    if (++h->BitCount > 7) {
      if (!GCmpWrite(pOut, &h->BitBuffer, 1)) return GCMP_STATE_ERROR;
      h->BitBuffer = 0;
      h->BitCount = 0;
    }
  }
  return GCMP_STATE_CONTINUE;
}

void _HuffCoStop(GCmpBlock_t*, GCmpBlock_t* pOut, void* pUserInfo) {
  auto* h = static_cast<HuffInfo_t*>(pUserInfo);
  if (!h) return;
  if (h->BitCount) GCmpWrite(pOut, &h->BitBuffer, 1);
  MemFree(h);
}

// ---------------------------------------------------------------- [SECTION] Decoder
void* _HuffDecStart(GCmpBlock_t* pIn, GCmpBlock_t*) {
  HuffInfo_t* h = NewInfo();
  if (!h) return nullptr;
  u8 header[6];
  u8 symbols[256];
  if (!GCmpRead(pIn, header, 6)) {
    h->Root = -2;
    return h;
  }
  h->NumBytes = plat::be32(header);
  u32 numCodes = plat::be16(header + 4);
  if (numCodes > 256 || !GCmpRead(pIn, symbols, numCodes) || (numCodes == 0 && h->NumBytes != 0)) {
    h->Root = -2;
    return h;
  }
  ListItem_t list[256];
  for (u32 i = 0; i < numCodes; ++i) list[i] = ListItem_t{i, NewLeaf(h, int(i), symbols[i])};
  if (numCodes) h->Root = BuildTree(h, list, int(numCodes), int(numCodes));
  return h;
}

GCmpState_t _HuffDecProcess(GCmpBlock_t* pIn, GCmpBlock_t* pOut, void* pUserInfo) {
  auto* h = static_cast<HuffInfo_t*>(pUserInfo);
  if (!h) return GCmpFail(GCMP_ERR_NO_ROOM);
  if (h->Root == -2) return GCmpFail(GCMP_ERR_BAD_DATA);
  if (h->NumBytes == 0) return GCMP_STATE_FINISHED;
  s16 node = h->Root;
  while (h->Left[node] >= 0) {
    if (h->BitCount == 0) {
      // Stale bits would decode garbage: a short input is damaged.
      if (!GCmpRead(pIn, &h->BitBuffer, 1)) return GCmpFail(GCMP_ERR_BAD_DATA);
      h->BitCount = 8;
    }
    node = (h->BitBuffer & 1) ? h->Right[node] : h->Left[node];
    h->BitBuffer = u8(h->BitBuffer >> 1);
    --h->BitCount;
  }
  if (!GCmpWrite(pOut, &h->Symbol[node], 1)) return GCMP_STATE_ERROR;
  return --h->NumBytes == 0 ? GCMP_STATE_FINISHED : GCMP_STATE_CONTINUE;
}

void _HuffDecStop(GCmpBlock_t*, GCmpBlock_t*, void* pUserInfo) { MemFree(pUserInfo); }

}  // namespace

const GCmpType_t GCmpTypeHuffman = {
    0x48554646,  // "HUFF"
    GCMP_TYPE_FLAG_BUILTIN, _HuffCoStart, _HuffCoProcess, _HuffCoStop, _HuffDecStart, _HuffDecProcess,
    _HuffDecStop, nullptr, nullptr,
};
