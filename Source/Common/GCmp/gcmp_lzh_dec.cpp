// LZH decoders and the codec's registration.
//
// Two decoders share the decode tables: the memory decoder (whole input,
// complete destination: one call, 64-bit bit buffer, word copies) and the
// stage decoder (input in pieces, output complete or streamed through a
// 32 KiB window), which can stop at any symbol. Both verify the Adler-32
// trailer and every bound.
//
// [SECTION] Adler-32
// [SECTION] Decode tables
// [SECTION] Memory decoder
// [SECTION] Stage decoder
// [SECTION] Codec operations
#include <cstddef>
#include <cstring>

#include "Source/Common/GCmp/gcmp_lzh_local.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/system/sys.h"

// ---------------------------------------------------------------- [SECTION] Adler-32
u32 GCmpAdler32(u32 Adler, const u8* p, u32 len) {
  u32 s1 = Adler & 0xFFFF, s2 = Adler >> 16;
  while (len) {
    u32 n = len < 5552 ? len : 5552;  // largest run without 32-bit overflow
    len -= n;
    // Sixteen bytes at a time: s2 gains 16 * s1 plus the bytes weighted by
    // how many sums each one enters.
    while (n >= 16) {
      u32 sum = 0, weighted = 0;
      for (u32 i = 0; i < 16; ++i) {
        sum += p[i];
        weighted += (16 - i) * p[i];
      }
      s2 += s1 * 16 + weighted;
      s1 += sum;
      p += 16;
      n -= 16;
    }
    while (n--) {
      s1 += *p++;
      s2 += s1;
    }
    s1 %= 65521;
    s2 %= 65521;
  }
  return (s2 << 16) | s1;
}

// ---------------------------------------------------------------- [SECTION] Decode tables
namespace {
// Entry: a leaf is (symbol << 8) | code bits; a link to a sub-table is
// (offset << 8) | 0x80 | sub-table bits; 0 is no code (damaged data).
constexpr u32 kLLRoot = 10, kPRoot = 8;
constexpr u32 kLLTableSize = (1u << kLLRoot) + kLZHNumLL * (1u << (kLZHMaxBits - kLLRoot));
constexpr u32 kPTableSize = (1u << kPRoot) + kLZHNumP * (1u << (kLZHMaxBits - kPRoot));

struct Tables {
  u32 LL[kLLTableSize];
  u32 P[kPTableSize];
};

// Builds the table for canonical code lengths; false for an over-subscribed
// set. Incomplete sets are allowed; their unused entries stay 0.
bool _LZHHuffDecodeBuildTable(const u8* lens, int n, u32 root, u32* table) {
  int count[kLZHMaxBits + 1] = {};
  for (int s = 0; s < n; ++s) ++count[lens[s]];
  count[0] = 0;
  s32 left = 1;
  for (int len = 1; len <= kLZHMaxBits; ++len) {
    left = left * 2 - count[len];
    if (left < 0) return false;
  }
  u16 codes[kLZHNumLL];
  _LZHHuffAssignCodes(lens, n, codes);
  u32 rootSize = 1u << root;
  std::memset(table, 0, rootSize * sizeof(u32));
  u8 maxLen[1u << kLLRoot] = {};
  for (int s = 0; s < n; ++s) {
    u32 len = lens[s];
    if (len > root) {
      u32 prefix = codes[s] >> (len - root);
      if (len > maxLen[prefix]) maxLen[prefix] = u8(len);
    }
  }
  u32 next = rootSize;
  for (u32 prefix = 0; prefix < rootSize; ++prefix) {
    if (!maxLen[prefix]) continue;
    u32 sub = maxLen[prefix] - root;
    table[prefix] = (next << 8) | 0x80 | sub;
    std::memset(table + next, 0, (1u << sub) * sizeof(u32));
    next += 1u << sub;
  }
  for (int s = 0; s < n; ++s) {
    u32 len = lens[s];
    if (!len) continue;
    u32 code = codes[s];
    if (len <= root) {
      u32 first = code << (root - len);
      for (u32 k = 0; k < (1u << (root - len)); ++k) table[first + k] = (u32(s) << 8) | len;
    } else {
      u32 link = table[code >> (len - root)];
      u32 sub = link & 0x7F;
      u32 rest = len - root;
      u32 first = (link >> 8) + ((code & ((1u << rest) - 1)) << (sub - rest));
      for (u32 k = 0; k < (1u << (sub - rest)); ++k) table[first + k] = (u32(s) << 8) | rest;
    }
  }
  return true;
}

bool BuildTables(Tables* t, const u8* llLens, const u8* pLens) {
  return _LZHHuffDecodeBuildTable(llLens, kLZHNumLL, kLLRoot, t->LL) &&
         _LZHHuffDecodeBuildTable(pLens, kLZHNumP, kPRoot, t->P);
}

// Incompressible data gives blocks whose literal codes nearly all have one
// length. Such a block gets a table of that width whose entries are 0x100 |
// byte for the literals of exactly that length and 0 for anything else, so
// several codes can be looked up side by side at fixed offsets.
// 256 literals cover at most 15/16 of the code space at lengths up to 8;
// below 4 that share leaves no room for the end symbol.
constexpr u32 kUniformMinBits = 4, kUniformMaxBits = 8;

// The length whose literal codes cover at least 15/16 of the code space,
// or 0 when there is none.
u32 UniformLiteralLength(const u8* llLens) {
  u32 space[kLZHMaxBits + 1] = {};
  for (int s = 0; s < 256; ++s)
    if (llLens[s]) space[llLens[s]] += 1u << (kLZHMaxBits - llLens[s]);
  for (u32 len = kUniformMinBits; len <= kUniformMaxBits; ++len)
    if (space[len] >= (15u << kLZHMaxBits) / 16) return len;
  return 0;
}

// After BuildTables has accepted the lengths.
void BuildUniformTable(const u8* llLens, u32 len, u32* table) {
  u16 codes[kLZHNumLL];
  _LZHHuffAssignCodes(llLens, kLZHNumLL, codes);
  std::memset(table, 0, (1u << len) * sizeof(u32));
  for (u32 s = 0; s < 256; ++s)
    if (llLens[s] == len) table[codes[s]] = 0x100 | s;
}

inline u64 LoadBE64(const u8* p) {
  u64 v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

// ---------------------------------------------------------------- [SECTION] Memory decoder
struct LZHMemDecoder {
  u32 Kind;
  Tables T;
  u32 Uniform[1u << kUniformMaxBits];
};

// Bits are taken from the top of a 64-bit buffer. Past the input's end
// zero bytes are shifted in and counted; consuming them is truncation.
struct FastBits {
  const u8* in;
  const u8* end;
  u64 bb = 0;
  u32 bc = 0;
  u32 phantom = 0;
  inline void Refill() {
    if (end - in >= 8) {
      bb |= LoadBE64(in) >> bc;
      in += (63 - bc) >> 3;
      bc |= 56;
    } else {
      while (bc <= 56) {
        u64 b = 0;
        if (in < end)
          b = *in++;
        else
          ++phantom;
        bb |= b << (56 - bc);
        bc += 8;
      }
    }
  }
  inline u32 Get(u32 n) {  // n <= 32, bits already present
    u32 v = u32((bb >> 1) >> (63 - n));
    bb <<= n;
    bc -= n;
    return v;
  }
  bool Overrun() const { return phantom * 8 > bc; }
};

// Decodes one symbol; returns -1 for a code that leads nowhere.
inline int DecodeSym(FastBits& r, const u32* table, u32 root) {
  u32 e = table[r.bb >> (64 - root)];
  if (e & 0x80) {
    r.bb <<= root;
    r.bc -= root;
    e = table[(e >> 8) + (r.bb >> (64 - (e & 0x7F)))];
  }
  u32 len = e & 0xFF;
  if (!len) return -1;
  r.bb <<= len;
  r.bc -= len;
  return int(e >> 8);
}

// Literals of the block's common length Len, a group per refill while all
// of a group are such literals and the output has room for them. After a
// refill at least 56 bits are buffered.
template <u32 Len>
void UniformGroups(FastBits& r, const u32* table, u8*& out, u8* outEnd) {
  constexpr u32 kGroup = 56 / Len < 8 ? 56 / Len : 8;
  while (outEnd - out >= long(kGroup)) {
    r.Refill();
    u32 e[kGroup];
    u32 all = 0x100;
    for (u32 k = 0; k < kGroup; ++k) {
      e[k] = table[(r.bb >> (64 - Len * (k + 1))) & ((1u << Len) - 1)];
      all &= e[k];
    }
    if (!all) return;
    for (u32 k = 0; k < kGroup; ++k) out[k] = u8(e[k]);
    out += kGroup;
    r.bb <<= kGroup * Len;
    r.bc -= kGroup * Len;
  }
}

bool ReadLengths(FastBits& r, u8* llLens, u8* pLens) {
  for (int s = 0; s < kLZHNumLL + kLZHNumP; ++s) {
    if (r.bc < 4) r.Refill();
    u8 v = u8(r.Get(4));
    if (s < kLZHNumLL)
      llLens[s] = v;
    else
      pLens[s - kLZHNumLL] = v;
  }
  return !r.Overrun();
}

// Decodes one block's symbols up to its end symbol; 0 then, else the error.
// Len is the block's common literal length with a uniform table, or 0.
template <u32 Len>
u32 _LZHMemDecodeInput(LZHMemDecoder* d, FastBits& rMain, u8* const outBeg, u8*& outRef, u8* const outEnd) {
  const u32* ll = d->T.LL;
  const u32* pt = d->T.P;
  // Copies whose addresses never escape stay in registers: byte stores
  // through out could otherwise alias them.
  FastBits r = rMain;
  u8* out = outRef;
  u32 err = GCMP_ERR_BAD_DATA;
  for (;;) {
    if constexpr (Len != 0) UniformGroups<Len>(r, d->Uniform, out, outEnd);
    r.Refill();
    // Literals run without a refill while a whole code is certainly
    // buffered. Past the input's end only zero bits come in; decoding them
    // ends in an error, and success needs a checksum read in full.
    int sym;
    for (;;) {
      sym = DecodeSym(r, ll, kLLRoot);
      if (u32(sym) >= 256) break;
      if (out == outEnd) {
        sym = -2;
        break;
      }
      *out++ = u8(sym);
      if constexpr (Len != 0) UniformGroups<Len>(r, d->Uniform, out, outEnd);
      if (r.bc < kLZHMaxBits) r.Refill();
    }
    if (sym < 0) {
      if (sym == -2) err = GCMP_ERR_NO_ROOM;
      break;
    }
    if (sym == 256) {
      err = 0;
      break;
    }
    if (r.bc < 5 + 15 + 13) r.Refill();
    u32 c = u32(sym - 257);
    u32 len = _LZH_LLCodeBase[c] + r.Get(_LZH_LLCodeExtra[c]);
    int pc = DecodeSym(r, pt, kPRoot);
    if (pc < 0) break;
    u32 dist = _LZH_PCodeBase[pc] + r.Get(_LZH_PCodeExtra[pc]);
    if (dist > u32(out - outBeg)) break;
    if (len > u32(outEnd - out)) {
      err = GCMP_ERR_NO_ROOM;
      break;
    }
    const u8* src = out - dist;
    if (dist >= 8 && u32(outEnd - out) >= len + 8) {
      // Eight bytes at a time; the tail may overshoot into free room.
      u8* dst = out;
      u8* stop = out + len;
      do {
        std::memcpy(dst, src, 8);
        dst += 8;
        src += 8;
      } while (dst < stop);
    } else if (dist == 1) {
      std::memset(out, *src, len);
    } else {
      for (u32 k = 0; k < len; ++k) out[k] = src[k];
    }
    out += len;
  }
  rMain = r;
  outRef = out;
  return err;
}

GCmpState_t _LZHMemProcess(LZHMemDecoder* d, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  FastBits rMain{pIn->pData + pIn->Cursor, pIn->pData + pIn->Size};
  FastBits& r = rMain;
  u8* const outBeg = pOut->pData;
  u8* out = outBeg + pOut->Cursor;
  u8* const outEnd = outBeg + pOut->Size;
  GCmpState_t st = GCMP_STATE_ERROR;
  u32 err = GCMP_ERR_BAD_DATA;
  for (;;) {
    r.Refill();
    if (r.Get(1)) {
      u32 stored = r.Get(16) << 16;
      stored |= r.Get(16);
      if (r.Overrun()) break;
      u32 produced = u32(out - outBeg);
      if (GCmpAdler32(1, outBeg, produced) != stored) break;
      pOut->IsLast = 1;
      st = GCMP_STATE_FINISHED;
      break;
    }
    u8 llLens[kLZHNumLL], pLens[kLZHNumP];
    if (!ReadLengths(r, llLens, pLens) || !BuildTables(&d->T, llLens, pLens)) break;
    const u32 uniformLen = UniformLiteralLength(llLens);
    if (uniformLen) BuildUniformTable(llLens, uniformLen, d->Uniform);
    u32 e;
    switch (uniformLen) {
      case 4:
        e = _LZHMemDecodeInput<4>(d, r, outBeg, out, outEnd);
        break;
      case 5:
        e = _LZHMemDecodeInput<5>(d, r, outBeg, out, outEnd);
        break;
      case 6:
        e = _LZHMemDecodeInput<6>(d, r, outBeg, out, outEnd);
        break;
      case 7:
        e = _LZHMemDecodeInput<7>(d, r, outBeg, out, outEnd);
        break;
      case 8:
        e = _LZHMemDecodeInput<8>(d, r, outBeg, out, outEnd);
        break;
      default:
        e = _LZHMemDecodeInput<0>(d, r, outBeg, out, outEnd);
        break;
    }
    if (e) {
      err = e;
      break;
    }
  }
  pIn->Cursor = u32(r.in - pIn->pData);
  pOut->Cursor = u32(out - outBeg);
  if (st == GCMP_STATE_ERROR) return GCmpFail(err);
  return st;
}

// ---------------------------------------------------------------- [SECTION] Stage decoder
constexpr u32 kWin = 32768, kWinMask = kWin - 1;
constexpr u32 kStageBytes = 1024;
constexpr u32 kHeaderBits = 1 + 4 * (kLZHNumLL + kLZHNumP);
constexpr u32 kTokenBits = 15 + 5 + 15 + 13;

enum DecStage : u32 { kNewBlock, kSymbols, kDone };

struct LZHStageDecoder {
  u32 Kind;
  u32 Stage;
  u8 IsCompleteOutBuffer;
  u64 BitBuffer;
  u32 BitBufferSize;
  u32 SBegin, SEnd;
  u64 Produced;
  u32 Checksum;
  u32 Pending;  // decoded bytes in the window not yet copied out
  u8* pWindow;
  u8 Staging[kStageBytes];
  Tables T;
};

// Moves input bytes into the staging buffer.
void TopUp(LZHStageDecoder* d, GCmpBlock_t* pIn) {
  if (d->SBegin) {
    std::memmove(d->Staging, d->Staging + d->SBegin, d->SEnd - d->SBegin);
    d->SEnd -= d->SBegin;
    d->SBegin = 0;
  }
  u32 n = pIn->Size - pIn->Cursor;
  if (n > kStageBytes - d->SEnd) n = kStageBytes - d->SEnd;
  if (n) std::memcpy(d->Staging + d->SEnd, pIn->pData + pIn->Cursor, n);
  d->SEnd += n;
  pIn->Cursor += n;
}

u64 Available(const LZHStageDecoder* d) { return d->BitBufferSize + 8ull * (d->SEnd - d->SBegin); }

void Fill(LZHStageDecoder* d) {
  while (d->BitBufferSize <= 56 && d->SBegin < d->SEnd) {
    d->BitBuffer |= u64(d->Staging[d->SBegin++]) << (56 - d->BitBufferSize);
    d->BitBufferSize += 8;
  }
}

bool _LZHReadBits(LZHStageDecoder* d, u32 n, u32& v) {
  if (d->BitBufferSize < n) Fill(d);
  if (d->BitBufferSize < n) return false;
  v = u32((d->BitBuffer >> 1) >> (63 - n));
  d->BitBuffer <<= n;
  d->BitBufferSize -= n;
  return true;
}

bool GetSym(LZHStageDecoder* d, const u32* table, u32 root, u32& sym) {
  Fill(d);
  u32 e = table[d->BitBuffer >> (64 - root)];
  if (e & 0x80) {
    if (d->BitBufferSize < root) return false;
    d->BitBuffer <<= root;
    d->BitBufferSize -= root;
    e = table[(e >> 8) + (d->BitBuffer >> (64 - (e & 0x7F)))];
  }
  u32 len = e & 0xFF;
  if (!len || d->BitBufferSize < len) return false;
  d->BitBuffer <<= len;
  d->BitBufferSize -= len;
  sym = e >> 8;
  return true;
}

// Copies window bytes not yet delivered to the output; false when the
// output filled up first.
bool FlushWindow(LZHStageDecoder* d, GCmpBlock_t* pOut) {
  while (d->Pending) {
    u32 room = pOut->Size - pOut->Cursor;
    if (!room) return false;
    u32 start = u32(d->Produced - d->Pending) & kWinMask;
    u32 n = d->Pending;
    if (n > kWin - start) n = kWin - start;
    if (n > room) n = room;
    std::memcpy(pOut->pData + pOut->Cursor, d->pWindow + start, n);
    d->Checksum = GCmpAdler32(d->Checksum, d->pWindow + start, n);
    pOut->Cursor += n;
    d->Pending -= n;
  }
  return true;
}

GCmpState_t StageDecode(LZHStageDecoder* d, GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  if (d->Stage == kDone) return GCMP_STATE_FINISHED;
  if (!d->IsCompleteOutBuffer && !FlushWindow(d, pOut)) return GCMP_STATE_FLUSHOUTPUT;
  for (;;) {
    TopUp(d, pIn);
    u64 avail = Available(d);
    if (d->Stage == kNewBlock) {
      Fill(d);
      // The whole block head must be here: the flag and either the
      // checksum or both length tables.
      u64 need = 1;
      if (avail >= 1) need = (d->BitBuffer >> 63) ? 33 : kHeaderBits;
      if (avail < need) return pIn->IsLast ? GCmpFail(GCMP_ERR_BAD_DATA) : GCMP_STATE_NEEDINPUT;
      u32 flag = 0;
      _LZHReadBits(d, 1, flag);
      if (flag) {
        u32 hi = 0, lo = 0;
        _LZHReadBits(d, 16, hi);
        _LZHReadBits(d, 16, lo);
        u32 stored = (hi << 16) | lo;
        if (d->IsCompleteOutBuffer) d->Checksum = GCmpAdler32(1, pOut->pData, pOut->Cursor);
        if (stored != d->Checksum) return GCmpFail(GCMP_ERR_BAD_DATA);
        d->BitBuffer = 0;
        d->BitBufferSize = 0;
        pOut->IsLast = 1;
        d->Stage = kDone;
        return GCMP_STATE_FINISHED;
      }
      u8 llLens[kLZHNumLL], pLens[kLZHNumP];
      for (int s = 0; s < kLZHNumLL + kLZHNumP; ++s) {
        u32 v = 0;
        _LZHReadBits(d, 4, v);
        if (s < kLZHNumLL)
          llLens[s] = u8(v);
        else
          pLens[s - kLZHNumLL] = u8(v);
      }
      if (!BuildTables(&d->T, llLens, pLens)) return GCmpFail(GCMP_ERR_BAD_DATA);
      d->Stage = kSymbols;
      continue;
    }
    // One symbol with its extra bits at most; at the last piece, whatever is left.
    if (avail < kTokenBits && !pIn->IsLast) return GCMP_STATE_NEEDINPUT;
    u32 sym;
    if (!GetSym(d, d->T.LL, kLLRoot, sym)) return GCmpFail(GCMP_ERR_BAD_DATA);
    if (sym == 256) {
      d->Stage = kNewBlock;
      continue;
    }
    u32 len = 1, dist = 0;
    if (sym > 256) {
      u32 c = sym - 257, extra, pc;
      if (!_LZHReadBits(d, _LZH_LLCodeExtra[c], extra)) return GCmpFail(GCMP_ERR_BAD_DATA);
      len = _LZH_LLCodeBase[c] + extra;
      if (!GetSym(d, d->T.P, kPRoot, pc) || !_LZHReadBits(d, _LZH_PCodeExtra[pc], extra))
        return GCmpFail(GCMP_ERR_BAD_DATA);
      dist = _LZH_PCodeBase[pc] + extra;
      if (dist > d->Produced) return GCmpFail(GCMP_ERR_BAD_DATA);
    }
    if (d->IsCompleteOutBuffer) {
      if (len > pOut->Size - pOut->Cursor) return GCmpFail(GCMP_ERR_NO_ROOM);
      u8* out = pOut->pData + pOut->Cursor;
      if (!dist)
        *out = u8(sym);
      else
        for (u32 k = 0; k < len; ++k) out[k] = (out - dist)[k];
      pOut->Cursor += len;
      d->Produced += len;
    } else {
      u8* w = d->pWindow;
      u32 pos = u32(d->Produced) & kWinMask;
      if (!dist)
        w[pos] = u8(sym);
      else
        for (u32 k = 0; k < len; ++k) w[(pos + k) & kWinMask] = w[(pos + k - dist) & kWinMask];
      d->Produced += len;
      d->Pending += len;
      if (!FlushWindow(d, pOut)) return GCMP_STATE_FLUSHOUTPUT;
    }
  }
}

// ---------------------------------------------------------------- [SECTION] Codec operations
SysCriticalSection_t _LZH_CS;
u8 _LZHActive = 0;
u32 _LZHRunning = 0;  // operations between start and stop

void CountStart() {
  if (!_LZHActive) return;
  SysEnterCriticalSectionFunc(&_LZH_CS);
  ++_LZHRunning;
  SysExitCriticalSectionFunc(&_LZH_CS);
}
void CountStop() {
  if (!_LZHActive) return;
  SysEnterCriticalSectionFunc(&_LZH_CS);
  if (_LZHRunning) --_LZHRunning;
  SysExitCriticalSectionFunc(&_LZH_CS);
}

void* _LZHCoStart(GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  void* e = LZHEncodeStart(pIn, pOut);
  if (e) CountStart();
  return e;
}

void* _LZHDecStart(GCmpBlock_t* pIn, GCmpBlock_t* pOut) {
  void* state;
  if (pIn->IsLast && pOut->IsLast) {
    auto* d = static_cast<LZHMemDecoder*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(LZHMemDecoder), 0, 0));
    if (!d) return nullptr;
    d->Kind = LZH_USAGE_MEMDECODE;
    state = d;
  } else {
    auto* d = static_cast<LZHStageDecoder*>(MemHAllocMem(MEM_HEAP_MAIN, sizeof(LZHStageDecoder), 0, 0));
    if (!d) return nullptr;
    std::memset(static_cast<void*>(d), 0, offsetof(LZHStageDecoder, T));
    d->Kind = LZH_USAGE_DECODE;
    d->IsCompleteOutBuffer = pOut->IsLast;
    d->Checksum = 1;
    d->Stage = kNewBlock;
    if (!d->IsCompleteOutBuffer) {
      d->pWindow = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, kWin, 0, 0));
      if (!d->pWindow) {
        MemFree(d);
        return nullptr;
      }
    }
    state = d;
  }
  CountStart();
  return state;
}

GCmpState_t _LZHProcess(GCmpBlock_t* pInBlock, GCmpBlock_t* pOutBlock, void* pUserInfo) {
  if (!pUserInfo) return GCmpFail(GCMP_ERR_NO_ROOM);
  switch (*static_cast<u32*>(pUserInfo)) {
    case LZH_USAGE_ENCODE: return LZHEncodeProcess(pUserInfo, pInBlock, pOutBlock);
    case LZH_USAGE_MEMDECODE:
      return _LZHMemProcess(static_cast<LZHMemDecoder*>(pUserInfo), pInBlock, pOutBlock);
    default: return StageDecode(static_cast<LZHStageDecoder*>(pUserInfo), pInBlock, pOutBlock);
  }
}

void LZHStop(void* pUserInfo) {
  if (!pUserInfo) return;
  u32 kind = *static_cast<u32*>(pUserInfo);
  if (kind == LZH_USAGE_ENCODE) {
    LZHEncodeStop(pUserInfo);
  } else {
    if (kind == LZH_USAGE_DECODE) MemFree(static_cast<LZHStageDecoder*>(pUserInfo)->pWindow);
    MemFree(pUserInfo);
  }
  CountStop();
}

void _LZHCoStop(GCmpBlock_t*, GCmpBlock_t*, void* pUserInfo) { LZHStop(pUserInfo); }
void _LZHDecStop(GCmpBlock_t*, GCmpBlock_t*, void* pUserInfo) { LZHStop(pUserInfo); }
}  // namespace

u32 _LZHInit() {
  if (_LZHActive) return GCMP_ERR_ACTIVE;
  SysInitCriticalSectionFunc(&_LZH_CS);
  _LZHRunning = 0;
  _LZHActive = 1;
  return 0;
}

u32 _LZHShutdown() {
  if (!_LZHActive) return GCMP_ERR_NOT_ACTIVE;
  SysEnterCriticalSectionFunc(&_LZH_CS);
  u32 running = _LZHRunning;
  SysExitCriticalSectionFunc(&_LZH_CS);
  if (running) return GCMP_ERR_NOT_ACTIVE;
  SysShutdownCriticalSectionFunc(&_LZH_CS);
  _LZHActive = 0;
  return 0;
}

const GCmpType_t GCmpTypeLZH = {
    0x4C5A4831,  // "LZH1"
    GCMP_TYPE_FLAG_BUILTIN | GCMP_TYPE_FLAG_BLOCK,
    _LZHCoStart,
    _LZHProcess,
    _LZHCoStop,
    _LZHDecStart,
    _LZHProcess,
    _LZHDecStop,
    _LZHInit,
    _LZHShutdown,
};
