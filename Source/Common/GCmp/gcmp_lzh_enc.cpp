// LZH encoder: LZ77 over a 32 KiB window with hash chains, each block of up
// to 16384 literals and matches coded with its own canonical Huffman codes.
//
// [SECTION] Code lengths from frequencies
// [SECTION] Encoder state and bit output
// [SECTION] Encoder stages
#include <cstring>

#include "Source/Common/GCmp/gcmp_lzh_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

// ---------------------------------------------------------------- [SECTION] Code lengths from frequencies
namespace {
struct LZHHeapNode_t {
  // Holds a tree node number while the tree is built, but a plain symbol when lengths are dealt
  // out again after clamping.
  s16 Value;
  // Merged frequencies must fit 16 bits; a full block has 16384 items plus one end symbol, so the
  // root's sum does.
  u16 Key;
};

// Min-heap on Key, 1-based. Push moves up while the parent is strictly
// greater; pop moves the last entry down towards the smaller child (left on
// ties) while that child is below it.
struct MinHeap {
  LZHHeapNode_t h[2 * 286 + 2] = {};
  int n = 0;
  void Push(s16 value, u16 key) {
    int i = ++n;
    while (i > 1 && h[i / 2].Key > key) {
      h[i] = h[i / 2];
      i /= 2;
    }
    h[i] = LZHHeapNode_t{value, key};
  }
  LZHHeapNode_t Pop() {
    LZHHeapNode_t top = h[1];
    LZHHeapNode_t last = h[n--];
    int i = 1;
    for (;;) {
      int c = 2 * i;
      if (c > n) break;
      if (c + 1 <= n && h[c + 1].Key < h[c].Key) ++c;
      if (!(h[c].Key < last.Key)) break;
      h[i] = h[c];
      i = c;
    }
    h[i] = last;
    return top;
  }
};
}  // namespace

// Builds a Huffman tree bottom-up and stores each symbol's depth. Leaves are numbered n + s,
// merged nodes n - 1 downwards. With n = 3 and frequencies 5, 1, 2, leaves 4 and 5 merge into node
// 2, then nodes 2 and 3 into root 1, giving lengths 1, 2, 2. Freq may be changed, see below.
void _LZHHuffEncodeGenCodeLen(u16* Freq, int AlphabetSize, u8* Lens) {
  const int n = AlphabetSize;
  MinHeap heap;
  s16 parent[2 * 286];
  u8 depth[286];
  int used = 0;
  for (int s = 0; s < n; ++s) {
    Lens[s] = 0;
    if (Freq[s]) {
      heap.Push(s16(n + s), Freq[s]);
      ++used;
    }
  }
  // At least two symbols must be used, or a lone leaf would have no parent to take its depth from.
  // A block without matches thus gives distance codes 0 and 1 one bit each.
  for (int s = 0; used < 2 && s < n; ++s) {
    if (!Freq[s]) {
      Freq[s] = 1;
      heap.Push(s16(n + s), 1);
      ++used;
    }
  }
  int next = n - 1;
  while (heap.n > 1) {
    LZHHeapNode_t a = heap.Pop();
    LZHHeapNode_t b = heap.Pop();
    parent[a.Value] = s16(next);
    parent[b.Value] = s16(next);
    heap.Push(s16(next), u16(a.Key + b.Key));
    --next;
  }
  int root = heap.Pop().Value;
  parent[root] = 0;
  depth[root] = 0;
  // Parents are made after their children, so they carry lower numbers.
  for (int i = root + 1; i < n; ++i) depth[i] = u8(depth[parent[i]] + 1);
  int count[kLZHMaxBits + 1] = {};
  int overflow = 0;
  for (int s = 0; s < n; ++s) {
    if (!Freq[s]) continue;
    int len = depth[parent[n + s]] + 1;
    if (len > kLZHMaxBits) {
      len = kLZHMaxBits;
      ++overflow;
    }
    ++count[len];
    Lens[s] = u8(len);
  }
  if (!overflow) return;
  // Clamping deep leaves to 15 over-subscribes the code; each step moves a
  // code one level down and takes one code off level 15, removing 2^-15 of
  // the excess, until the code is exactly complete.
  s32 kraft = 0;
  // Counts code space in units of 2^-15, so a complete code sums to 32768.
  for (int len = 1; len <= kLZHMaxBits; ++len) kraft += count[len] << (kLZHMaxBits - len);
  // Each step changes the counts by -1 + 2 - 1, so there are still as many codes as used symbols
  // and the heap below empties exactly.
  while (kraft > (1 << kLZHMaxBits)) {
    int bits = kLZHMaxBits - 1;
    while (count[bits] == 0) --bits;
    --count[bits];
    count[bits + 1] += 2;
    --count[kLZHMaxBits];
    --kraft;
  }
  // The least frequent symbols get the longest codes.
  heap.n = 0;
  for (int s = 0; s < n; ++s)
    if (Freq[s]) heap.Push(s16(s), Freq[s]);
  for (int len = kLZHMaxBits; len >= 1; --len)
    for (int k = 0; k < count[len]; ++k) Lens[heap.Pop().Value] = u8(len);
}

// Gives out canonical codes: shorter lengths first, then by symbol order. Lengths 1, 2, 2 give
// codes 0, 10 and 11 in binary. Entries of symbols with length 0 are left as they were.
void _LZHHuffAssignCodes(const u8* Lens, int AlphabetSize, u16* Codes) {
  int count[kLZHMaxBits + 1] = {};
  for (int s = 0; s < AlphabetSize; ++s) ++count[Lens[s]];
  // Unused symbols must not shift the first code of length 1.
  count[0] = 0;
  u16 next[kLZHMaxBits + 1] = {};
  u32 code = 0;
  for (int bits = 1; bits <= kLZHMaxBits; ++bits) {
    code = (code + u32(count[bits - 1])) << 1;
    next[bits] = u16(code);
  }
  for (int s = 0; s < AlphabetSize; ++s)
    if (Lens[s]) Codes[s] = next[Lens[s]]++;
}

// ---------------------------------------------------------------- [SECTION] Encoder state and bit output
namespace {
constexpr u32 kWin = 32768, kWinMask = kWin - 1;
constexpr u32 kHashSize = 16381;
// One above the largest value HashAt can return, so it never equals a real hash.
constexpr u32 kNoHash = 16381;
constexpr u32 kCodeBufferSize = 16384;
// Filling stops at 229 bytes, two more than the longest match, so hashing the last byte of a
// 227-byte match still reads real look-ahead bytes.
constexpr u32 kFillLimit = 228;
constexpr u32 kMaxMatch = 227;
constexpr u32 kMaxChain = 16;
constexpr u32 kQueueSize = 1024;

enum EncStage : u32 { kNewBlock, kInput, kCodeBufferStart, kCodeBuffer, kNewBlockEOF, kDone };

// All state that must outlive a process call. Input enters Window, is turned into items in
// LLCodeBuffer and PCodeBuffer, and is written as bits through BitBuffer and Queue to the output.
// Stage and Cursor let the work stop for input or output and go on at the same place.
struct LZHEncoder {
  u32 Kind;
  u32 Stage;
  u32 Cursor;
  u32 WindowBuffer, WindowEnd, WindowBufferSize;
  u32 CodeBufferSize;
  u32 Checksum;
  u64 BitBuffer;
  u32 BitBufferSize;
  u32 QBegin, QEnd;
  // Descriptors of the current process call.
  const u8* pInData;
  u32 InRemaining;
  u8* pOutData;
  u32 OutRemaining;
  u8 Queue[kQueueSize];
  u8 Window[kWin + 2];
  u16 HashTable[kHashSize];
  // The extra slot at kWin is the end of every chain; HashLink needs none because the search stops
  // before following it.
  u16 HashValue[kWin + 1];
  u16 HashLink[kWin];
  u8 LLCodeBuffer[kCodeBufferSize];
  // Distance of a match, or 0 for a literal; a real distance is at least 1.
  u16 PCodeBuffer[kCodeBufferSize];
  u8 LLLen[kLZHNumLL];
  u16 LLCode[kLZHNumLL];
  u8 PLen[kLZHNumP];
  u16 PCode[kLZHNumP];
  u8 LLCodeConvert[kMaxMatch + 1];
  u8 PCodeConvertLo[256];
  u8 PCodeConvertHi[256];
};

// Appends bits, most significant first. Fewer than 8 bits are pending between calls, and bits must
// not exceed numBits or it would alter those already pending. Queue has no bounds check here, so
// callers have to drain it in time.
void _LZHWriteBits(LZHEncoder* e, u32 numBits, u32 bits) {
  e->BitBuffer = (e->BitBuffer << numBits) | bits;
  e->BitBufferSize += numBits;
  while (e->BitBufferSize >= 8) {
    e->BitBufferSize -= 8;
    e->Queue[e->QEnd++] = u8(e->BitBuffer >> e->BitBufferSize);
  }
}

void _LZHFlushBitBuffer(LZHEncoder* e) {
  if (e->BitBufferSize) _LZHWriteBits(e, 8 - e->BitBufferSize, 0);
}

// Moves as many queued bytes as the output can take; the rest waits for a later call.
void _LZHFlushByteBuffer(LZHEncoder* e) {
  u32 n = e->QEnd - e->QBegin;
  if (n > e->OutRemaining) n = e->OutRemaining;
  if (n) std::memcpy(e->pOutData, e->Queue + e->QBegin, n);
  e->pOutData += n;
  e->OutRemaining -= n;
  e->QBegin += n;
  if (e->QBegin == e->QEnd) e->QBegin = e->QEnd = 0;
  // Moves the remainder to the front, so that a slowly drained queue does not run off its end.
  if (e->QBegin > kQueueSize / 2) {
    std::memmove(e->Queue, e->Queue + e->QBegin, e->QEnd - e->QBegin);
    e->QEnd -= e->QBegin;
    e->QBegin = 0;
  }
}

// Needs d >= 1. Above 256 one entry serves 128 distances, so the code ranges there must begin on
// such steps: d = 300 uses entry 299 / 128 = 2.
u32 DistanceCode(const LZHEncoder* e, u32 d) {
  return d <= 256 ? e->PCodeConvertLo[d - 1] : e->PCodeConvertHi[(d - 1) / 128];
}

void InsertHash(LZHEncoder* e, u32 pos, u32 h) {
  e->HashValue[pos] = u16(h);
  e->HashLink[pos] = e->HashTable[h];
  e->HashTable[h] = u16(pos);
}

// Hashes three bytes, wrapping at the window's end. Near the end of the stream it may take in
// stale bytes, but match lengths are limited by the look-ahead.
u32 HashAt(const LZHEncoder* e, u32 p) {
  const u8* w = e->Window;
  return (u32(w[p]) * 65536u + u32(w[(p + 1) & kWinMask]) * 256u + w[(p + 2) & kWinMask]) % kHashSize;
}

// ---------------------------------------------------------------- [SECTION] Encoder stages
u32 _LZHEncodeInput(LZHEncoder* e, GCmpBlock_t* pIn) {
  u8* w = e->Window;
  while (e->CodeBufferSize < kCodeBufferSize) {
    const u8* start = e->pInData;
    while (e->WindowBufferSize <= kFillLimit && e->InRemaining) {
      u32 end = e->WindowEnd;
      w[end] = *e->pInData++;
      // The slot's old position is gone, so chains that still lead here must stop. This also keeps
      // the current position from matching itself before it is inserted.
      e->HashValue[end] = u16(kNoHash);
      e->WindowEnd = (end + 1) & kWinMask;
      --e->InRemaining;
      ++e->WindowBufferSize;
    }
    e->Checksum = GCmpAdler32(e->Checksum, start, u32(e->pInData - start));
    // Waits even if bytes are buffered, since more input could lengthen the match. Stage stays
    // kInput, so the block goes on with the next call.
    if (!e->InRemaining && !pIn->IsLast) {
      pIn->Cursor = pIn->Size;
      return LZH_STAGESTATUS_NEEDINPUT;
    }
    if (!e->InRemaining && e->WindowBufferSize == 0) break;
    u32 p = e->WindowBuffer;
    u32 look = e->WindowBufferSize;
    u32 h = HashAt(e, p);
    u32 best = 0, bestPos = 0;
    u32 cand = e->HashTable[h];
    // The limit bounds the work and also ends loops, which arise when an old link leads to a slot
    // since reused for the same hash.
    for (u32 tries = 0; tries < kMaxChain && e->HashValue[cand] == h; ++tries) {
      u32 len = 0;
      while (len < look && w[(cand + len) & kWinMask] == w[(p + len) & kWinMask]) ++len;
      // Newer positions come first, so on equal length the shorter distance is kept.
      if (len > best) {
        best = len;
        bestPos = cand;
        if (best > kMaxMatch - 1) {
          best = kMaxMatch;
          break;
        }
      }
      cand = e->HashLink[cand];
    }
    u32 dist = (p - bestPos) & kWinMask;
    u32 c = e->CodeBufferSize++;
    // A match of 3 bytes is taken only up to distance 4096; beyond that the first byte goes out as
    // a literal.
    if (best >= 4 || (best == 3 && dist <= 4096)) {
      e->LLCodeBuffer[c] = u8(best);
      e->PCodeBuffer[c] = u16(dist);
      InsertHash(e, p, h);
      // Bytes inside the match are inserted too, so later matches can start at them.
      for (u32 k = 1; k < best; ++k) {
        u32 q = (p + k) & kWinMask;
        InsertHash(e, q, HashAt(e, q));
      }
      e->WindowBuffer = (p + best) & kWinMask;
      e->WindowBufferSize -= best;
    } else {
      e->LLCodeBuffer[c] = w[p];
      e->PCodeBuffer[c] = 0;
      InsertHash(e, p, h);
      e->WindowBuffer = (p + 1) & kWinMask;
      --e->WindowBufferSize;
    }
  }
  pIn->Cursor = pIn->Size - e->InRemaining;
  e->Stage = kCodeBufferStart;
  return LZH_STAGESTATUS_FINISHED;
}

// Counts the block's symbols, builds both codes and queues the header. The literal alphabet holds
// bytes at 0 to 255, the end of block at 256 and length codes from 257.
void _LZHEncodeCodeBufferStart(LZHEncoder* e) {
  u16 llFreq[kLZHNumLL] = {};
  u16 pFreq[kLZHNumP] = {};
  for (u32 i = 0; i < e->CodeBufferSize; ++i) {
    if (e->PCodeBuffer[i] == 0) {
      ++llFreq[e->LLCodeBuffer[i]];
    } else {
      ++llFreq[257 + e->LLCodeConvert[e->LLCodeBuffer[i]]];
      ++pFreq[DistanceCode(e, e->PCodeBuffer[i])];
    }
  }
  // The end symbol is not in the buffer but needs a code.
  ++llFreq[256];
  _LZHHuffEncodeGenCodeLen(llFreq, kLZHNumLL, e->LLLen);
  _LZHHuffAssignCodes(e->LLLen, kLZHNumLL, e->LLCode);
  _LZHHuffEncodeGenCodeLen(pFreq, kLZHNumP, e->PLen);
  _LZHHuffAssignCodes(e->PLen, kLZHNumP, e->PCode);
  // Four bits hold any length from 0 to 15; the codes themselves follow from the lengths.
  for (int s = 0; s < kLZHNumLL; ++s) _LZHWriteBits(e, 4, e->LLLen[s]);
  for (int s = 0; s < kLZHNumP; ++s) _LZHWriteBits(e, 4, e->PLen[s]);
  e->Cursor = 0;
  e->Stage = kCodeBuffer;
}

u32 _LZHEncodeCodeBuffer(LZHEncoder* e, GCmpBlock_t* pOut) {
  _LZHFlushByteBuffer(e);
  for (; e->Cursor < e->CodeBufferSize; ++e->Cursor) {
    // Checked before an item is coded, so Cursor still points at it and a resumed call neither
    // skips nor repeats it.
    if (!e->OutRemaining) {
      pOut->Cursor = pOut->Size;
      return LZH_STAGESTATUS_FLUSHOUTPUT;
    }
    u32 ll = e->LLCodeBuffer[e->Cursor];
    u32 d = e->PCodeBuffer[e->Cursor];
    if (!d) {
      _LZHWriteBits(e, e->LLLen[ll], e->LLCode[ll]);
    } else {
      u32 c = e->LLCodeConvert[ll];
      _LZHWriteBits(e, e->LLLen[257 + c], e->LLCode[257 + c]);
      _LZHWriteBits(e, _LZH_LLCodeExtra[c], ll - _LZH_LLCodeBase[c]);
      u32 pc = DistanceCode(e, d);
      _LZHWriteBits(e, e->PLen[pc], e->PCode[pc]);
      _LZHWriteBits(e, _LZH_PCodeExtra[pc], d - _LZH_PCodeBase[pc]);
    }
    _LZHFlushByteBuffer(e);
  }
  // May stay queued if the output is full; the next stage that flushes sends it before its own
  // bytes.
  _LZHWriteBits(e, e->LLLen[256], e->LLCode[256]);
  _LZHFlushByteBuffer(e);
  e->Stage = kNewBlock;
  return LZH_STAGESTATUS_FINISHED;
}

// A block starts with flag 0; after the last input, flag 1, the checksum and
// the padding end the stream.
void _LZHEncodeNewBlock(LZHEncoder* e, const GCmpBlock_t* pIn) {
  // The window must be empty as well: a block that filled up at 16384 items can leave look-ahead
  // bytes for another block.
  if (!e->InRemaining && pIn->IsLast && e->WindowBufferSize == 0) {
    _LZHWriteBits(e, 1, 1);
    _LZHWriteBits(e, 16, e->Checksum >> 16);
    _LZHWriteBits(e, 16, e->Checksum & 0xFFFF);
    _LZHFlushBitBuffer(e);
    e->Stage = kNewBlockEOF;
  } else {
    _LZHWriteBits(e, 1, 0);
    e->CodeBufferSize = 0;
    e->Stage = kInput;
  }
}

// Drains the last bytes; the output is complete once none are left.
u32 _LZHEncodeNewBlockEOF(LZHEncoder* e, GCmpBlock_t* pOut) {
  _LZHFlushByteBuffer(e);
  if (e->QEnd != e->QBegin) return LZH_STAGESTATUS_FLUSHOUTPUT;
  pOut->IsLast = 1;
  e->Stage = kDone;
  return LZH_STAGESTATUS_FINISHED;
}

// Runs stages until one needs input or output, or the stream is done. A finished stage has already
// set the next one. After kDone, further calls write nothing and return finished.
GCmpState_t EncodeProcess(LZHEncoder* e, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  // Taken afresh on each call, because the caller may pass other blocks or moved cursors.
  e->pInData = pIn->pData + pIn->Cursor;
  e->InRemaining = pIn->Size - pIn->Cursor;
  e->pOutData = pOut->pData + pOut->Cursor;
  e->OutRemaining = pOut->Size - pOut->Cursor;
  GCmpState_t result = GCMP_STATE_FINISHED;
  for (bool running = true; running;) {
    u32 status = LZH_STAGESTATUS_FINISHED;
    switch (e->Stage) {
      case kNewBlock:
        _LZHEncodeNewBlock(e, pIn);
        break;
      case kInput:
        status = _LZHEncodeInput(e, pIn);
        break;
      case kCodeBufferStart:
        _LZHEncodeCodeBufferStart(e);
        break;
      case kCodeBuffer:
        status = _LZHEncodeCodeBuffer(e, pOut);
        break;
      case kNewBlockEOF:
        status = _LZHEncodeNewBlockEOF(e, pOut);
        break;
      default: running = false; break;
    }
    if (status == LZH_STAGESTATUS_NEEDINPUT) {
      result = GCMP_STATE_NEEDINPUT;
      running = false;
    } else if (status == LZH_STAGESTATUS_FLUSHOUTPUT) {
      result = GCMP_STATE_FLUSHOUTPUT;
      running = false;
    }
  }
  pIn->Cursor = pIn->Size - e->InRemaining;
  pOut->Cursor = pOut->Size - e->OutRemaining;
  return result;
}
}  // namespace

// Returns null if the allocation fails; otherwise the state is to be released with LZHEncodeStop.
void* LZHEncodeStart(GCmpBlock_t*, GCmpBlock_t*) {
  auto* e = static_cast<LZHEncoder*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(LZHEncoder), 0, 0));
  if (!e) return nullptr;
  std::memset(e, 0, sizeof *e);
  e->Kind = LZH_USAGE_ENCODE;
  // 0x8000 equals kWin, the slot whose hash matches nothing, so empty buckets end a search at
  // once.
  for (u32 i = 0; i < kHashSize; ++i) e->HashTable[i] = 0x8000;
  e->HashValue[kWin] = u16(kNoHash);
  // Reads base c + 1 as the end of range c, so the table needs an entry after the last code.
  for (u32 c = 0; c < 28; ++c)
    for (u32 len = _LZH_LLCodeBase[c]; len < _LZH_LLCodeBase[c + 1]; ++len) e->LLCodeConvert[len] = u8(c);
  for (u32 c = 0; c < 30; ++c) {
    for (u32 d = _LZH_PCodeBase[c]; d < _LZH_PCodeBase[c + 1]; ++d) {
      if (d <= 256)
        e->PCodeConvertLo[d - 1] = u8(c);
      else
        e->PCodeConvertHi[(d - 1) / 128] = u8(c);
    }
  }
  // Adler-32 starts from 1, not 0.
  e->Checksum = 1;
  e->Stage = kNewBlock;
  return e;
}

GCmpState_t LZHEncodeProcess(void* state, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  return EncodeProcess(static_cast<LZHEncoder*>(state), pIn, pOut);
}

void LZHEncodeStop(void* state) { MemFree(state); }
