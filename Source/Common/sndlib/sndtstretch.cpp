// Time stretch: plays a CPU-mixer voice slower (or faster) without changing
// its pitch by repeating or skipping parts of segments at splice points
// chosen when the data was built, crossfading over a whole segment and
// keeping a running error so the output follows the ratio.
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"

namespace {
constexpr s32 kInputOffset = 8;
constexpr s32 kWorkOffset = 9520;

f32* Input(TIMESTRETCHSTATE* s) { return reinterpret_cast<f32*>(s->block + kInputOffset); }
f32* Work(TIMESTRETCHSTATE* s) { return reinterpret_cast<f32*>(s->block + kWorkOffset); }

f32 Abs(f32 v) { return v < 0.0f ? -v : v; }

// Splice length of the segment at the table position, never past a segment.
s32 SpliceLength(const TIMESTRETCHSTATE* s, const u8* table) {
  const s32 k = s->seglen / 2 + *table;
  return k > s->seglen ? s->seglen : k;
}

// One decision: 0 keep, +k lengthen, -k shorten two segments. A used-up
// table ends the stretching: every later segment is kept.
s32 determineaction(const TIMESTRETCHSTATE* s, const u8** table, f32* error, f32 ratio) {
  if (*table >= s->tableend) return 0;
  const s32 L = s->seglen;
  const s32 k = SpliceLength(s, *table);
  const f32 fl = f32(L);
  const f32 keep = fl + *error - ratio * fl;
  if (ratio >= 1.0f) {
    const f32 repeat = f32(L + k) + *error - ratio * fl;
    ++*table;
    if (Abs(keep) < Abs(repeat)) {
      *error = keep;
      return 0;
    }
    *error = repeat;
    return k;
  }
  const f32 skip = f32(2 * L - k) + *error - 2.0f * ratio * fl;
  if (Abs(keep) < Abs(skip) || *table + 1 >= s->tableend) {
    ++*table;
    *error = keep;
    return 0;
  }
  *table += 2;
  *error = skip;
  return -k;
}

void crossfade(const f32* a, const f32* b, f32* out, s32 L, s32 k) {
  const s32 j = k < 0 ? -k : k;
  const f32 dw = (k > 0 ? -1.0f : 1.0f) / f32(L);
  f32 w = k > 0 ? 1.0f : 0.0f;
  for (s32 i = j; i < L; ++i) {
    out[i - j] = w * a[i] + (1.0f - w) * a[i - j];
    w += dw;
  }
  for (s32 i = 0; i < j; ++i) {
    out[L - j + i] = w * b[i] + (1.0f - w) * a[L - j + i];
    w += dw;
  }
}

// Input held (in the input buffer) that n more output frames need, after
// the output already buffered.
s32 stretchframesneeded(const TIMESTRETCHSTATE* s, s32 n) {
  const u8* table = s->table;
  f32 error = s->error;
  const s32 L = s->seglen;
  s32 produced = s->outbuffered;
  s32 pos = 0, left = s->inputleft, held = 0;
  while (produced < n && left >= L) {
    const s32 action = left >= 2 * L ? determineaction(s, &table, &error, s->ratio) : 0;
    const s32 reach = pos + (action == 0 ? L : 2 * L);
    if (reach > SND_TS_INPUTFRAMES) return held;  // more than one call can hold
    if (reach > held) held = reach;
    if (action == 0) {
      pos += L, left -= L, produced += L;
    } else if (action > 0) {
      pos += L, left -= L, produced += L + action;
    } else {
      pos += 2 * L, left -= 2 * L, produced += 2 * L + action;
    }
  }
  if (produced < n && left > 0) {
    const s32 tail = n - produced < left ? n - produced : left;
    if (pos + tail > held) held = pos + tail;
  }
  return held > SND_TS_INPUTFRAMES ? SND_TS_INPUTFRAMES : held;
}
}  // namespace

void SFILTER_timestretchinit(TIMESTRETCHSTATE* s, const void* data, s32 size, s32 voice) {
  s->hdr.process = SFILTER_timestretch;
  s->hdr.restore = SFILTER_timestretchrestore;
  s->player = voice >= 0 ? SNDPKTPLAYI_voicetopackethandle(voice) : -1;
  s->ratio = 1.0f;
  s->error = 0.0f;
  s->pending = s->outbuffered = s->outpos = 0;
  s->seglen = 0;
  s->inputleft = 0;
  s->table = s->tableend = nullptr;
  s->block = nullptr;
  const u8* d = static_cast<const u8*>(data);
  // A half length of 0 gives no segments: the stage stays transparent.
  if (d && size >= 6 && d[1] != 0) {
    s->seglen = 2 * d[1];
    s->inputleft = s32(u32(d[2]) << 24 | u32(d[3]) << 16 | u32(d[4]) << 8 | d[5]);
    if (s->inputleft < 0) s->inputleft = 0;
    s->table = d + 6;
    s->tableend = d + size;
  }
  s->block = static_cast<u8*>(SNDMEMI_allocz(SND_TS_BLOCKBYTES));
  if (s->block)
    std::memset(s->block, 0, SND_TS_BLOCKBYTES);
  else
    s->inputleft = 0;
}

void SFILTER_timestretchsetratio(TIMESTRETCHSTATE* s, s32 multiplier) { s->ratio = f32(multiplier) / 4096.0f; }

void SFILTER_timestretchrestore(void* state) {
  TIMESTRETCHSTATE* s = static_cast<TIMESTRETCHSTATE*>(state);
  SNDMEMI_free(s->block);
  s->block = nullptr;
}

s32 SFILTER_timestretch(void* state, s32 n, f32* scratch, f32* out, s32 channel) {
  TIMESTRETCHSTATE* s = static_cast<TIMESTRETCHSTATE*>(state);
  if ((s->inputleft <= 0 || s->seglen <= 0) && s->pending == 0 && s->outbuffered == 0) {
    SNDFILTERHDR* next = s->hdr.next;
    return next ? next->process(next, n, scratch, out, next->channel) : 0;
  }
  f32* in = Input(s);
  const s32 L = s->seglen;
  // pending: input frames held over from the last call (a kept next segment).
  const s32 held = stretchframesneeded(s, n);
  const s32 pull = held - s->pending;
  if (pull > 0) {
    if (s->player >= 0 && SNDPKTPLAY_framesoutstanding(s->player) < pull) return 0;
    SNDFILTERHDR* next = s->hdr.next;
    const s32 r = next ? next->process(next, pull, Work(s), in + s->pending, next->channel) : 0;
    if (r < 1) return r;
  }
  s32 have = s->pending + (pull > 0 ? pull : 0);
  s32 produced = 0;
  auto hand = [&](void) {
    const s32 t = s->outbuffered < n - produced ? s->outbuffered : n - produced;
    std::memcpy(out + produced, s->outbuf + s->outpos, sizeof(f32) * size_t(t));
    s->outpos += t;
    s->outbuffered -= t;
    produced += t;
  };
  hand();
  s32 pos = 0;
  while (produced < n && s->inputleft >= L) {
    const s32 action = s->inputleft >= 2 * L ? determineaction(s, &s->table, &s->error, s->ratio) : 0;
    if (pos + (action == 0 ? L : 2 * L) > have) break;  // not held (only past the buffer's room)
    const f32* a = in + pos;
    const f32* b = a + L;
    s32 made;
    if (action == 0) {
      std::memcpy(s->outbuf, a, sizeof(f32) * size_t(L));
      made = L;
      pos += L;
      s->inputleft -= L;
    } else if (action > 0) {
      std::memcpy(s->outbuf, a, sizeof(f32) * size_t(action));
      crossfade(a, b, s->outbuf + action, L, action);
      made = L + action;
      pos += L;  // b is the next segment
      s->inputleft -= L;
    } else {
      const s32 k = -action;
      crossfade(a, b, s->outbuf, L, action);
      std::memcpy(s->outbuf + L, b + k, sizeof(f32) * size_t(L - k));
      made = 2 * L - k;
      pos += 2 * L;
      s->inputleft -= 2 * L;
    }
    s->outpos = 0;
    s->outbuffered = made;
    hand();
  }
  if (produced < n && s->inputleft < L && s->inputleft > 0) {
    s32 t = n - produced < s->inputleft ? n - produced : s->inputleft;
    if (t > have - pos) t = have - pos > 0 ? have - pos : 0;
    std::memcpy(out + produced, in + pos, sizeof(f32) * size_t(t));
    produced += t;
    pos += t;
    s->inputleft -= t;
  }
  // Keep what was pulled and not used (a lengthened segment's successor).
  s->pending = have - pos > 0 ? have - pos : 0;
  if (s->pending) std::memmove(in, in + pos, sizeof(f32) * size_t(s->pending));
  if (produced < n && s->inputleft <= 0 && s->pending == 0 && s->hdr.next) {
    // The data is used up: the rest of the block comes straight from the source.
    SNDFILTERHDR* next = s->hdr.next;
    const s32 r = next->process(next, n - produced, Work(s), out + produced, next->channel);
    if (r > 0) produced = n;
  }
  if (produced < n) std::memset(out + produced, 0, sizeof(f32) * size_t(n - produced));
  std::memcpy(scratch, out, sizeof(f32) * size_t(n));
  (void)channel;
  return n;
}
