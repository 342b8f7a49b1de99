// 16-bit PCM and XA-style ADPCM decoders and their unpack stages (one-shot,
// looping, fed by a packet player).
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"

namespace {
CODANEWFN g_new = nullptr;
CODADELETEFN g_delete = nullptr;

constexpr s32 kBlock = 28;
constexpr u32 kCodedBytes = 15;
constexpr u32 kRawBytes = 61;
constexpr u8 kRawMark = 0xEE;

s16 Be16(const u8* p) { return s16(u16(p[0] << 8 | p[1])); }

void Zero(f32* out, s32 n) {
  if (n > 0) std::memset(out, 0, sizeof(f32) * size_t(n));
}
}  // namespace

void CODASetNew(CODANEWFN fn) { g_new = fn; }
void CODASetDelete(CODADELETEFN fn) { g_delete = fn; }
void* CODANew(u32 size) { return g_new ? g_new(size) : SNDMEMI_allocz(s32(size)); }
void CODADelete(void* p) {
  if (!p) return;
  if (g_delete)
    g_delete(p);
  else
    SNDMEMI_free(p);
}

void decode16x87(s32 n, const void* source, f32* out) {
  const u8* s = static_cast<const u8*>(source);
  for (s32 i = 0; i < n; ++i) out[i] = f32(Be16(s + 2 * i));
}

namespace Snd {

const f32 xafilterf[4][2] = {
    {0.0f, 0.0f}, {0.9375f, 0.0f}, {1.796875f, -0.8125f}, {1.53125f, -0.859375f}};

namespace {
struct XaTable {
  f32 v[16][16];
  constexpr XaTable() : v{} {
    for (s32 s = 0; s < 16; ++s)
      for (s32 c = 0; c < 16; ++c) {
        const s32 code = c >= 8 ? c - 16 : c;
        v[s][c] = s <= 12 ? f32(code * (1 << (12 - s))) : 0.0f;
      }
  }
};
constexpr XaTable kXaTable;
}  // namespace

const f32 xatablef[16][16] = {
#define ROW(s)                                                                                                     \
  {kXaTable.v[s][0],  kXaTable.v[s][1],  kXaTable.v[s][2],  kXaTable.v[s][3],  kXaTable.v[s][4],  kXaTable.v[s][5], \
   kXaTable.v[s][6],  kXaTable.v[s][7],  kXaTable.v[s][8],  kXaTable.v[s][9],  kXaTable.v[s][10], kXaTable.v[s][11], \
   kXaTable.v[s][12], kXaTable.v[s][13], kXaTable.v[s][14], kXaTable.v[s][15]}
    ROW(0), ROW(1), ROW(2),  ROW(3),  ROW(4),  ROW(5),  ROW(6),  ROW(7),
    ROW(8), ROW(9), ROW(10), ROW(11), ROW(12), ROW(13), ROW(14), ROW(15),
#undef ROW
};

void* CKivXABLKDecf::operator new(size_t size) noexcept { return CODANew(u32(size)); }
void CKivXABLKDecf::operator delete(void* p) { CODADelete(p); }

CKivXABLKDecf::CKivXABLKDecf() = default;

s32 CKivXABLKDecf::Feed(const void* d, u32 count, s32 frames) {
  if (!d || framesleft > 0) return -1;
  data = static_cast<const u8*>(d);
  bytes = count;
  framesleft = frames < 0 ? 0 : frames;
  leftover = 0;
  leftoverpos = 0;
  packet.datapos = 0;
  return 0;
}

namespace {

// One decoding chain: the next block's byte position and the history.
struct Chain {
  u32 pos;
  f32 y1, y2;
};

// The block at c->pos, zero-padded into pad where it passes the fed bytes;
// advances c->pos. Sets *raw.
const u8* Fetch(const u8* data, u32 bytes, Chain* c, u8* pad, bool* raw) {
  const u32 pos = c->pos;
  const u8* blk = pos < bytes ? data + pos : pad;
  *raw = pos < bytes && blk[0] == kRawMark;
  const u32 size = *raw ? kRawBytes : kCodedBytes;
  if (pos >= bytes || bytes - pos < size) {
    // Past the fed bytes: what is missing reads as zero.
    std::memset(pad, 0, kRawBytes);
    if (pos < bytes) std::memcpy(pad, blk, bytes - pos);
    blk = pad;
  }
  c->pos = pos + size;
  return blk;
}

void RawBlock(const u8* blk, Chain* c, f32* out) {
  for (s32 i = 0; i < kBlock; ++i) out[i] = f32(Be16(blk + 5 + 2 * i));
  c->y1 = f32(Be16(blk + 1));
  c->y2 = f32(Be16(blk + 3));
}

// N coded blocks, one per chain, a sample of each in turn: the chains are
// independent, so their recursions overlap. Each sample is the same
// expression, in the same order, as a lone chain computes it.
template <s32 N>
void CodedBlocks(const u8* const* blk, Chain* c, f32* const* out) {
  f32 k0[N], k1[N], y1[N], y2[N];
  const f32* t[N];
  for (s32 j = 0; j < N; ++j) {
    const s32 p = (blk[j][0] >> 4) & 3;  // indexes past 3 would leave the coefficients
    k0[j] = xafilterf[p][0];
    k1[j] = xafilterf[p][1];
    t[j] = xatablef[blk[j][0] & 15];
    y1[j] = c[j].y1;
    y2[j] = c[j].y2;
  }
  for (s32 i = 0; i < kBlock; ++i) {
    for (s32 j = 0; j < N; ++j) {
      const u8 byte = blk[j][1 + i / 2];
      const s32 code = (i & 1) ? byte & 15 : byte >> 4;
      const f32 y = k0[j] * y1[j] + k1[j] * y2[j] + t[j][code];
      out[j][i] = y;
      y2[j] = y1[j];
      y1[j] = y;
    }
  }
  for (s32 j = 0; j < N; ++j) {
    c[j].y1 = y1[j];
    c[j].y2 = y2[j];
  }
}

void Serial(const u8* data, u32 bytes, Chain* c, s32 blocks, f32* out) {
  for (s32 b = 0; b < blocks; ++b, out += kBlock) {
    u8 pad[kRawBytes];
    bool raw;
    const u8* blk = Fetch(data, bytes, c, pad, &raw);
    if (raw) {
      RawBlock(blk, c, out);
    } else {
      const u8* const one[1] = {blk};
      f32* const to[1] = {out};
      CodedBlocks<1>(one, c, to);
    }
  }
}

// A long run of blocks is cut into kChains pieces decoded side by side. Every
// piece but the first starts kWarmup blocks early from silence; the history
// of such a decode falls onto the true one within a few dozen blocks (the
// filters are stable and the data drives them), after which its samples are
// the true samples. Where a piece's history at its first own block is not
// bit for bit the true history there, the rest is decoded again one block at
// a time, so the result is always that of the lone chain.
constexpr s32 kChains = 4;
constexpr s32 kWarmup = 48;
constexpr s32 kSplitBlocks = 16 * kWarmup;

void Split(const u8* data, u32 bytes, Chain* whole, s32 blocks, f32* out) {
  // Steps each chain takes: piece j starts at start[j] - kWarmup and writes its
  // warm-up over the end of piece j - 1, which writes the true samples later.
  const s32 steps = (blocks + (kChains - 1) * kWarmup) / kChains;
  s32 first[kChains], start[kChains];
  first[0] = start[0] = 0;
  for (s32 j = 1; j < kChains; ++j) {
    start[j] = start[j - 1] + (j == 1 ? steps : steps - kWarmup);
    first[j] = start[j] - kWarmup;
  }
  // Byte positions of the pieces' first blocks.
  Chain c[kChains];
  {
    Chain scan = *whole;
    s32 j = 1;
    for (s32 b = 0; b < first[kChains - 1] + 1 && j < kChains; ++b) {
      if (b == first[j]) c[j++] = {scan.pos, 0.0f, 0.0f};
      const bool raw = scan.pos < bytes && data[scan.pos] == kRawMark;
      scan.pos += raw ? kRawBytes : kCodedBytes;
    }
  }
  c[0] = *whole;
  Chain atStart[kChains];  // each piece's history when it reaches its own first block
  Chain atEnd[kChains];    // and at the end of its own blocks
  for (s32 s = 0; s < steps; ++s) {
    const u8* blk[kChains];
    f32* to[kChains];
    bool raw[kChains], anyRaw = false;
    u8 pad[kChains][kRawBytes];
    for (s32 j = 0; j < kChains; ++j) {
      if (first[j] + s == start[j]) atStart[j] = c[j];
      blk[j] = Fetch(data, bytes, &c[j], pad[j], &raw[j]);
      to[j] = out + size_t(first[j] + s) * kBlock;
      anyRaw = anyRaw || raw[j];
    }
    if (!anyRaw) {
      CodedBlocks<kChains>(blk, c, to);
      continue;
    }
    for (s32 j = 0; j < kChains; ++j) {
      if (raw[j]) {
        RawBlock(blk[j], &c[j], to[j]);
      } else {
        const u8* const one[1] = {blk[j]};
        f32* const at[1] = {to[j]};
        CodedBlocks<1>(one, &c[j], at);
      }
    }
  }
  for (s32 j = 0; j < kChains; ++j) atEnd[j] = c[j];
  // The last piece ends the run: its leftover blocks follow it one by one.
  const s32 done = first[kChains - 1] + steps;
  Serial(data, bytes, &c[kChains - 1], blocks - done, out + size_t(done) * kBlock);
  atEnd[kChains - 1] = c[kChains - 1];
  // Check each junction against the true history, in order.
  Chain truth = atEnd[0];
  for (s32 j = 1; j < kChains; ++j) {
    const bool same = std::memcmp(&atStart[j].y1, &truth.y1, sizeof(f32)) == 0 &&
                      std::memcmp(&atStart[j].y2, &truth.y2, sizeof(f32)) == 0;
    if (!same) {
      truth.pos = atStart[j].pos;
      Serial(data, bytes, &truth, blocks - start[j], out + size_t(start[j]) * kBlock);
      *whole = truth;
      return;
    }
    truth = atEnd[j];
  }
  *whole = truth;
}

}  // namespace

void CKivXABLKDecf::DecodeBlocks(s32 blocks, f32* out) {
  Chain c{packet.datapos, packet.y1, packet.y2};
  if (blocks >= kSplitBlocks)
    Split(data, bytes, &c, blocks, out);
  else
    Serial(data, bytes, &c, blocks, out);
  packet.y1 = c.y1;
  packet.y2 = c.y2;
  packet.datapos = c.pos;
}

s32 CKivXABLKDecf::Decode(f32* out, s32 n) {
  if (framesleft <= 0 || n <= 0) return 0;
  const s32 m = n < framesleft ? n : framesleft;
  s32 done = 0;
  if (leftover > 0) {
    const s32 t = leftover < m ? leftover : m;
    std::memcpy(out, buffer + leftoverpos, sizeof(f32) * size_t(t));
    leftover -= t;
    leftoverpos += t;
    done = t;
  }
  const s32 rest = m - done;
  const s32 blocks = rest / kBlock;
  if (blocks) {
    DecodeBlocks(blocks, out + done);
    done += blocks * kBlock;
  }
  const s32 r = m - done;
  if (r > 0) {
    DecodeBlocks(1, buffer);
    std::memcpy(out + done, buffer, sizeof(f32) * size_t(r));
    leftover = kBlock - r;
    leftoverpos = r;
    done += r;
  }
  framesleft -= done;
  if (framesleft <= 0) {
    framesleft = 0;
    leftover = 0;
  }
  packet.samples = framesleft;
  return done;
}

}  // namespace Snd

// ---------------------------------------------------------------------------
// PCM stages
// ---------------------------------------------------------------------------
namespace {
s32 SFILTER_unpackf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKF_STATE* s = static_cast<UNPACKF_STATE*>(state);
  if (s->position >= s->frames) return -1;
  const s32 avail = s->frames - s->position < n ? s->frames - s->position : n;
  if (s->output) {
    decode16x87(avail, s->data + 2 * size_t(s->position), out);
    Zero(out + avail, n - avail);
  }
  s->position += n;
  return 1;
}
s32 SFILTER_unpackfgetframe(void* state) { return static_cast<UNPACKF_STATE*>(state)->position; }

s32 SFILTER_unpacklf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKLF_STATE* s = static_cast<UNPACKLF_STATE*>(state);
  s32 done = 0;
  while (done < n) {
    const s32 room = s->loopend - s->position + 1;
    const s32 take = n - done < room ? n - done : room;
    if (take > 0) {
      if (s->output) decode16x87(take, s->data + 2 * size_t(s->position), out + done);
      s->position += take;
      done += take;
    }
    if (s->position > s->loopend) s->position = s->loopstart;
  }
  return 1;
}
s32 SFILTER_unpacklfgetframe(void* state) { return static_cast<UNPACKLF_STATE*>(state)->position; }

s32 SFILTER_unpackpf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKPF_STATE* s = static_cast<UNPACKPF_STATE*>(state);
  if (s->taken) SNDPKTPLAYI_freeframes(s->player, s->channel, u32(s->taken));
  s->taken = 0;
  s32 done = 0;
  while (done < n) {
    if (s->packetframes < 0 || s->position >= s->packetframes) {
      u32 frames = 0, cont = 0, bytes = 0;
      const void* p = SNDPKTPLAYI_getbytes(s->player, s->channel, &frames, &cont, &bytes);
      if (!p) break;
      s->packet = p == SND_PKT_NOSAMPLES ? nullptr : static_cast<const u8*>(p);
      // Frames past the packet's bytes play as silence.
      if (s->packet && bytes && frames > bytes / 2) s->packet = nullptr;
      s->packetframes = s32(frames);
      s->position = 0;
      continue;
    }
    const s32 avail = s->packetframes - s->position;
    const s32 take = n - done < avail ? n - done : avail;
    if (s->packet)
      decode16x87(take, s->packet + 2 * size_t(s->position), out + done);
    else
      Zero(out + done, take);
    s->position += take;
    done += take;
  }
  s->taken = done;
  if (done > 0) Zero(out + done, n - done);
  return done;
}
}  // namespace

void SFILTER_unpackfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKF_STATE* s = static_cast<UNPACKF_STATE*>(state);
  s->hdr.process = SFILTER_unpackf;
  s->hdr.restore = nullptr;
  s->data = static_cast<const u8*>(p->data);
  s->position = 0;
  s->frames = p->frames < 0 ? 0 : p->frames;
  if (p->datasize && s32(p->datasize / 2) < s->frames) s->frames = s32(p->datasize / 2);
  s->output = p->output;
  const_cast<UNPACKINITPARAMS*>(p)->position = SFILTER_unpackfgetframe;
}

void SFILTER_unpacklfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKLF_STATE* s = static_cast<UNPACKLF_STATE*>(state);
  s->hdr.process = SFILTER_unpacklf;
  s->hdr.restore = nullptr;
  s->data = static_cast<const u8*>(p->data);
  s->position = 0;
  // A loop must lie inside the data and not be empty, or the stage would spin.
  s32 last = p->frames - 1;
  if (p->datasize && s32(p->datasize / 2) - 1 < last) last = s32(p->datasize / 2) - 1;
  s->loopend = p->loopend < last ? p->loopend : last;
  if (s->loopend < 0) s->loopend = 0;
  s->loopstart = p->loopstart < 0 ? 0 : p->loopstart > s->loopend ? s->loopend : p->loopstart;
  s->output = p->output;
  const_cast<UNPACKINITPARAMS*>(p)->position = SFILTER_unpacklfgetframe;
}

void SFILTER_unpackpfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKPF_STATE* s = static_cast<UNPACKPF_STATE*>(state);
  s->hdr.process = SFILTER_unpackpf;
  s->hdr.restore = nullptr;
  s->packet = nullptr;
  s->packetframes = -1;
  s->position = 0;
  s->player = p->packetplayer;
  s->taken = 0;
  s->output = p->output;
  s->channel = u8(p->channel);
  const_cast<UNPACKINITPARAMS*>(p)->position = nullptr;
}

// ---------------------------------------------------------------------------
// XA stages
// ---------------------------------------------------------------------------
namespace {
using Snd::CKivXABLKDecf;

CKivXABLKDecf* NewXa() { return new CKivXABLKDecf(); }

// Bytes of n coded frames when nothing else bounds them.
u32 XaBytes(s32 frames) { return frames <= 0 ? 0 : u32((frames + 27) / 28) * kRawBytes; }

s32 SFILTER_unpackxaf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKXAF_STATE* s = static_cast<UNPACKXAF_STATE*>(state);
  if (s->position >= s->frames) return -1;
  const s32 got = s->dec ? s->dec->Decode(out, n) : 0;
  s->position += got;
  if (got < n) {
    Zero(out + got, n - got);
    if (!s->dec) s->position = s->frames;
    return n;
  }
  return got;
}
void SFILTER_unpackxafrestore(void* state) {
  UNPACKXAF_STATE* s = static_cast<UNPACKXAF_STATE*>(state);
  delete s->dec;
  s->dec = nullptr;
}
s32 SFILTER_unpackgetframexaf(void* state) { return static_cast<UNPACKXAF_STATE*>(state)->position; }

s32 SFILTER_unpackxalf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKXALF_STATE* s = static_cast<UNPACKXALF_STATE*>(state);
  if (!s->dec) {
    Zero(out, n);
    return 0;
  }
  if (s->version <= 2 && !s->primed && s->data) {
    s->primed = 1;
    s->dec->Feed(s->data, s->datasize, s->blockstart);
  }
  s32 done = 0;
  s32 dry = 0;  // feeds in a row that gave nothing
  while (done < n) {
    const s32 got = s->dec->Decode(out + done, n - done);
    if (got > 0) {
      done += got;
      s->position += got;
      dry = 0;
      continue;
    }
    if (++dry > 2) break;  // an empty loop: nothing more to give
    if (s->version >= 3) {
      if (!s->loopdata) break;
      s->dec->Feed(s->loopdata, s->loopdatasize, s->loopend - s->loopstart + 1);
      s->position = s->loopstart;
      continue;
    }
    if (!s->data) break;  // no data: silence
    const u32 offset = u32(s->blockstart / 28) * kCodedBytes;
    const u32 avail = s->datasize > offset ? s->datasize - offset : 0;
    s->dec->Feed(s->data + (offset <= s->datasize ? offset : 0), avail, s->blockend - s->blockstart + 1);
    s->position = s->blockstart;
    if (!s->captured) {
      s->captured = 1;
      s->history = s->dec->GetState();
    } else {
      s->dec->SetState(s->history);
      f32 discard[28];
      const s32 skip = s->loopstart % 28;
      s->position += s->dec->Decode(discard, skip);
    }
  }
  Zero(out + done, n - done);
  return done;
}
void SFILTER_unpackxalfrestore(void* state) {
  UNPACKXALF_STATE* s = static_cast<UNPACKXALF_STATE*>(state);
  delete s->dec;
  s->dec = nullptr;
}
s32 SFILTER_unpackgetframexalf(void* state) { return static_cast<UNPACKXALF_STATE*>(state)->position; }

s32 SFILTER_unpackxapf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKXAPF_STATE* s = static_cast<UNPACKXAPF_STATE*>(state);
  if (s->taken) SNDPKTPLAYI_freeframes(s->player, s->channel, u32(s->taken));
  s->taken = 0;
  if (!s->dec) return 0;
  s32 done = 0;
  while (done < n) {
    const s32 got = s->dec->Decode(out + done, n - done);
    if (got > 0) {
      done += got;
      s->position += got;
      continue;
    }
    u32 frames = 0, cont = 0, bytes = 0;
    const void* p = SNDPKTPLAYI_getbytes(s->player, s->channel, &frames, &cont, &bytes);
    if (!p) {
      if (done > 0) Zero(out + done, n - done);
      break;
    }
    s->packetframes = s32(frames);
    s->position = 0;
    if (p == SND_PKT_NOSAMPLES || frames == 0) {
      // A packet without samples for this channel plays as silence.
      const s32 t = s32(frames) < n - done ? s32(frames) : n - done;
      Zero(out + done, t);
      done += t;
      continue;
    }
    const u8* d = static_cast<const u8*>(p);
    u32 size = bytes ? bytes : XaBytes(s32(frames));
    if (s->version <= 2) {
      if (size < 4) size = 4;  // what is missing reads as silence
      if (!bytes || bytes >= 4) s->dec->SetState({f32(Be16(d)), f32(Be16(d + 2))});
      d += 4;
      size -= 4;
    }
    s->packet = d;
    s->dec->Feed(d, bytes ? size : XaBytes(s32(frames)), s32(frames));
  }
  s->taken = done;
  return done;
}
void SFILTER_unpackxapfrestore(void* state) {
  UNPACKXAPF_STATE* s = static_cast<UNPACKXAPF_STATE*>(state);
  delete s->dec;
  s->dec = nullptr;
}
}  // namespace

void SFILTER_unpackxafinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKXAF_STATE* s = static_cast<UNPACKXAF_STATE*>(state);
  s->hdr.process = SFILTER_unpackxaf;
  s->hdr.restore = SFILTER_unpackxafrestore;
  s->data = static_cast<const u8*>(p->data);
  s->frames = p->frames < 0 ? 0 : p->frames;
  s->position = 0;
  s->dec = NewXa();
  if (s->dec && s->data) s->dec->Feed(s->data, p->datasize ? p->datasize : XaBytes(s->frames), s->frames);
  const_cast<UNPACKINITPARAMS*>(p)->position = SFILTER_unpackgetframexaf;
}

void SFILTER_unpackxalfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKXALF_STATE* s = static_cast<UNPACKXALF_STATE*>(state);
  s->hdr.process = SFILTER_unpackxalf;
  s->hdr.restore = SFILTER_unpackxalfrestore;
  s->data = static_cast<const u8*>(p->data);
  s->frames = p->frames;
  s->datasize = p->datasize ? p->datasize : XaBytes(p->frames);
  s->loopdata = static_cast<const u8*>(p->loopdata);
  s->loopdatasize = p->loopdatasize ? p->loopdatasize : XaBytes(p->loopend - p->loopstart + 1);
  s->loopend = p->loopend < 0 ? 0 : p->loopend;
  s->loopstart = p->loopstart < 0 ? 0 : p->loopstart > s->loopend ? s->loopend : p->loopstart;
  s->version = p->version;
  s->position = 0;
  s->captured = s->primed = 0;
  s->blockstart = s->loopstart / 28 * 28;
  s->blockend = s->loopend;
  s->history = {};
  s->dec = NewXa();
  if (s->dec && s->version >= 3 && s->data) s->dec->Feed(s->data, s->datasize, s->loopstart);
  const_cast<UNPACKINITPARAMS*>(p)->position = SFILTER_unpackgetframexalf;
}

void SFILTER_unpackxapfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKXAPF_STATE* s = static_cast<UNPACKXAPF_STATE*>(state);
  s->hdr.process = SFILTER_unpackxapf;
  s->hdr.restore = SFILTER_unpackxapfrestore;
  s->packet = nullptr;
  s->packetframes = 0;
  s->position = 0;
  s->version = p->version;
  s->player = p->packetplayer;
  s->taken = 0;
  s->channel = u8(p->channel);
  s->dec = NewXa();
  const_cast<UNPACKINITPARAMS*>(p)->position = nullptr;
}
