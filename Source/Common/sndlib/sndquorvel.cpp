// The block speech codec: 432-sample frames of 12 reflection coefficients
// and four 108-sample subframes with a long-term predictor and a ternary or
// table-coded residual, decoded through a 12th-order all-pole filter; and its
// unpack stages.
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"

namespace Snd {

namespace {
// Decodes a variable-length bit stream into float samples and wraps the decoder in three unpack
// stages: one plays once, one loops, one takes packets from a packet player. Feed hands over a
// block of bytes with a sample count, then Decode pulls frames from it on demand and keeps the
// unread part of the last frame between calls. Bit reader, predictor history, filter memory and
// gain table share one state struct, so blocks have to be decoded in order, and a block fed
// without reset relies on what the previous one left there. quorvelspan walks the same bits
// without synthesis, to measure them.
constexpr f32 kQPos[31] = {0.051587f, 0.103175f, 0.154762f, 0.206349f, 0.257937f, 0.309524f, 0.361111f, 0.412698f,
                           0.464286f, 0.515873f, 0.56746f,  0.619048f, 0.670635f, 0.698611f, 0.724405f, 0.750198f,
                           0.775992f, 0.801786f, 0.827579f, 0.853373f, 0.879167f, 0.90496f,  0.930754f, 0.951637f,
                           0.958085f, 0.964534f, 0.970982f, 0.977431f, 0.983879f, 0.990327f, 0.996776f};

// The table is odd around index 32, which is zero: v[33] is 0.051587 and v[31] is -0.051587. v[0]
// has no partner and stays 0. Every magnitude is below 1, which keeps the filter built from these
// reflection coefficients stable.
struct QTable {
  f32 v[64];
  constexpr QTable() : v{} {
    for (s32 i = 1; i <= 31; ++i) {
      v[32 + i] = kQPos[i - 1];
      v[32 - i] = -kQPos[i - 1];
    }
  }
};
constexpr QTable kQ;

// Table residual codes, first bit first: value, code per state, next state.
enum Kind : u8 { kValue, kEscape, kRun };
struct Code {
  s8 value;
  const char* bits[2];
  u8 next;
  Kind kind;
};
// Within a state no code is a prefix of another and together they fill the bit space, so any 8
// bits select exactly one row. Magnitudes of 2 and up lead to state 1, where their codes are one
// bit shorter and those of 1 and -1 one bit longer.
constexpr Code kCodes[] = {
    {0, {"00", "00"}, 0, kValue},
    {-1, {"01", "010"}, 0, kValue},
    {1, {"10", "011"}, 0, kValue},
    {-2, {"1100", "100"}, 1, kValue},
    {2, {"1101", "101"}, 1, kValue},
    {-3, {"11100", "1100"}, 1, kValue},
    {3, {"11101", "1101"}, 1, kValue},
    {-4, {"111100", "11100"}, 1, kValue},
    {4, {"111101", "11101"}, 1, kValue},
    {-5, {"1111100", "111100"}, 1, kValue},
    {5, {"1111101", "111101"}, 1, kValue},
    {-6, {"11111100", "1111100"}, 1, kValue},
    {6, {"11111101", "1111101"}, 1, kValue},
    {0, {"11111110", "1111110"}, 1, kEscape},
    {0, {"11111111", "1111111"}, 0, kRun},
};

struct Entry {
  s8 value;
  u8 length;
  u8 next;
  Kind kind;
};
struct Lut {
  Entry e[2][256];
  constexpr Lut() : e{} {
    for (s32 st = 0; st < 2; ++st)
      for (const Code& c : kCodes) {
        u32 bits = 0, len = 0;
        // The first bit of a code becomes the lowest index bit, because the reader consumes from
        // the bottom. "1100" gives 3 with length 4, and its entry is then copied to 3, 19, 35 and
        // on to 243, for each pattern of the four bits that follow.
        for (const char* p = c.bits[st]; *p; ++p, ++len) bits |= u32(*p == '1') << len;
        for (u32 hi = 0; hi < (256u >> len); ++hi) e[st][bits | hi << len] = {c.value, u8(len), c.next, c.kind};
      }
  }
};
constexpr Lut kLut;

constexpr s32 kFrame = 432;
constexpr s32 kSub = 108;
constexpr s32 kHistory = 324;

// bytepos keeps counting past the end while zeros are returned; quorvelspan needs that to notice
// an overrun.
u32 LoadByte(QUORVELSTATE_CODA* s) {
  const u32 v = s->bytepos < s->size ? s->base[s->bytepos] : 0;
  ++s->bytepos;
  return v;
}
s16 Be16At(const u8* base, u32 size, u64 pos) {
  if (pos + 2 > size) return 0;
  return s16(u16(base[pos] << 8 | base[pos + 1]));
}
}  // namespace

const f32 quorvelQ[64] = {
#define Q8(i) kQ.v[i], kQ.v[i + 1], kQ.v[i + 2], kQ.v[i + 3], kQ.v[i + 4], kQ.v[i + 5], kQ.v[i + 6], kQ.v[i + 7]
    Q8(0), Q8(8), Q8(16), Q8(24), Q8(32), Q8(40), Q8(48), Q8(56),
#undef Q8
};

void primebits(QUORVELSTATE_CODA* s, u32 at) {
  s->bytepos = at;
  s->bitbuffer = LoadByte(s);
  s->bitcount = 8;
}

u32 getbits(QUORVELSTATE_CODA* s, s32 n) {
  const u32 v = s->bitbuffer & ((1u << n) - 1);
  discardbits(s, n);
  return v;
}

// Keeps bitcount between 8 and 15, so 8 bits can be peeked at any time. The single refill byte is
// enough only while n is at most 8: from a count of 8, dropping 8 leaves 0 and the new byte
// restores 8.
void discardbits(QUORVELSTATE_CODA* s, s32 n) {
  s->bitbuffer >>= n;
  s->bitcount -= n;
  if (s->bitcount <= 7) {
    s->bitbuffer |= LoadByte(s) << s->bitcount;
    s->bitcount += 8;
  }
}

// Writes count values at every stride-th slot of dest and leaves the slots between alone, so the
// caller has to clear or fill them. The code state starts at 0 on each call and does not carry
// over between subframes.
void readsamples(QUORVELSTATE_CODA* s, s32 table, f32* dest, s32 stride, s32 count) {
  if (!table) {
    for (s32 j = 0; j < count; ++j) {
      const u32 peek = s->bitbuffer & 3;
      if (!(peek & 1)) {
        dest[j * stride] = 0.0f;
        discardbits(s, 1);
      } else {
        dest[j * stride] = (peek & 2) ? 2.0f : -2.0f;
        discardbits(s, 2);
      }
    }
    return;
  }
  s32 state = 0;
  s32 j = 0;
  while (j < count) {
    const Entry& e = kLut.e[state][s->bitbuffer & 0xFF];
    discardbits(s, e.length);
    state = e.next;
    if (e.kind == kValue) {
      dest[j++ * stride] = f32(e.value);
    } else if (e.kind == kRun) {
      s32 z = 7 + s32(getbits(s, 6));
      if (z > count - j) z = count - j;  // cut at the subframe's end
      for (; z > 0; --z) dest[j++ * stride] = 0.0f;
    } else {
      // Escapes start where the table values end. The bits 1, 1, 0, 1 mean two steps up, stop,
      // positive, which gives 9.
      s32 mag = 7;
      // Past the fed data the reader gives zeros, so this ends.
      while (getbits(s, 1)) ++mag;
      dest[j++ * stride] = getbits(s, 1) ? f32(mag) : -f32(mag);
    }
  }
}

// Fills the slots whose parity differs from phase. The taps sit at odd distances, so they read
// coded samples and never a value written by this loop. Neighbours outside the subframe count as
// zero: at p = 1 the terms for -2 and -4 drop out.
void interpolate(f32* r, s32 phase) {
  auto at = [r](s32 i) { return i < 0 || i >= kSub ? 0.0f : r[i]; };
  for (s32 p = 1 - (phase & 1); p < kSub; p += 2)
    r[p] = 0.59738594f * (at(p - 1) + at(p + 1)) - 0.11459156f * (at(p - 3) + at(p + 3)) +
           0.01803268f * (at(p - 5) + at(p + 5));
}

// Feeds an impulse through the lattice form of the filter and solves the direct-form coefficients
// from the first 13 outputs, which determine a 12th-order all-pole filter completely. With only
// k[0] = 0.5 set, h starts 1, -0.5, 0.25, and p becomes -0.5 followed by zeros.
void reftolpc(const f32* k, f32* p) {
  f32 b[13] = {};
  f32 h[13];
  for (s32 t = 0; t <= 12; ++t) {
    f32 f = t == 0 ? 1.0f : 0.0f;
    f32 nb[13];
    for (s32 m = 12; m >= 1; --m) {
      f = f - k[m - 1] * b[m - 1];
      nb[m] = b[m - 1] + k[m - 1] * f;
    }
    nb[0] = f;
    h[t] = f;
    std::memcpy(b, nb, sizeof b);
  }
  for (s32 n = 1; n <= 12; ++n) {
    f32 v = h[n];
    for (s32 i = 1; i < n; ++i) v -= p[i - 1] * h[n - i];
    p[n - 1] = v;
  }
}

// Filters in place. mem is a ring of the last 12 outputs: slot 11 - i still holds the output from
// 12 samples back when tap 12 reads it, and is overwritten only afterwards. Working in whole
// blocks of 12 brings the ring index back to its start, so mem carries over between runs and
// frames.
void filter(QUORVELSTATE_CODA* s, const f32* p, s32 first, s32 blocks) {
  f32* x = s->exc + kHistory + first;
  f32* mem = s->mem;
  for (s32 b = 0; b < blocks; ++b, x += 12) {
    for (s32 i = 0; i < 12; ++i) {
      f32 y = x[i];
      for (s32 n = 1; n <= 12; ++n) y += p[n - 1] * mem[(11 - i + n) % 12];
      x[i] = y;
      mem[11 - i] = y;
    }
  }
}

void decodequorvel(QUORVELSTATE_CODA* s) {
  f32 target[12];
  const u32 c1 = getbits(s, 6);
  // The first coefficient's index also picks the residual code for the whole frame. With a
  // threshold of 22, index 20 selects the table code and index 22 the ternary one.
  const s32 table = s32(c1) < s->threshold;
  target[0] = quorvelQ[c1];
  for (s32 i = 1; i < 4; ++i) target[i] = quorvelQ[getbits(s, 6)];
  // Five bits reach only the middle of the table, indices 16 to 47, so these coefficients stay
  // between -0.750198 and 0.724405.
  for (s32 i = 4; i < 12; ++i) target[i] = quorvelQ[16 + getbits(s, 5)];
  f32 step[12];
  for (s32 i = 0; i < 12; ++i) step[i] = (target[i] - s->k[i]) * 0.25f;

  for (s32 j = 0; j < 4; ++j) {
    // The lag runs from 108 to 363. Being at least one subframe long, it never refers to samples
    // the loop below has yet to write.
    const s32 lag = kSub + s32(getbits(s, 8));
    const f32 gp = f32(getbits(s, 4)) * 0.06666667f;
    f32 ge = s->gain[getbits(s, 6)];
    f32 r[kSub] = {};
    if (!s->halfrate) {
      readsamples(s, table, r, 1, kSub);
    } else {
      const s32 a = s32(getbits(s, 1));
      const s32 z = s32(getbits(s, 1));
      readsamples(s, table, r + a, 2, kSub / 2);
      // When z is set the uncoded slots stay zero; otherwise they are interpolated and the gain is
      // halved.
      if (!z) {
        interpolate(r, a);
        ge *= 0.5f;
      }
    }
    const s32 first = kHistory + j * kSub;
    for (s32 i = 0; i < kSub; ++i) {
      const s32 from = first + i - lag;
      // Lags past the stored history read silence.
      const f32 prev = from >= 0 ? s->exc[from] : 0.0f;
      s->exc[first + i] = gp * prev + ge * r[i];
    }
  }
  // This has to come before the filter calls. They turn the frame area into output in place, while
  // the predictor needs the unfiltered excitation as its history.
  std::memmove(s->exc, s->exc + kFrame, sizeof(f32) * kHistory);

  // The first three blocks of 12 use coefficients one, two and three quarters of the way to the
  // new target, and the remaining 396 samples use the target itself.
  static constexpr s32 kRuns[4][2] = {{0, 1}, {12, 1}, {24, 1}, {36, 33}};
  for (const auto& run : kRuns) {
    for (s32 i = 0; i < 12; ++i) s->k[i] += step[i];
    f32 p[12];
    reftolpc(s->k, p);
    filter(s, p, run[0], run[1]);
  }
}

// Returns the bytes that the frames covering samples take up, or -1 when they run past room. Whole
// frames are counted, so 1000 samples cost three. Any change to the bit layout in decodequorvel or
// initquorvel has to be repeated here.
s64 quorvelspan(const u8* data, u64 room, u64 samples, bool markers) {
  if (samples == 0) return 0;
  QUORVELSTATE_CODA s{};
  s.base = data;
  s.size = room < 0xFFFFFFFFu ? u32(room) : 0xFFFFFFFFu;
  bool raw = markers && room > 0 && data[0] == 0xEE;
  primebits(&s, markers ? 1 : 0);
  const u32 halfrate = getbits(&s, 1);
  const s32 threshold = 32 - s32(getbits(&s, 4));
  discardbits(&s, 4);
  discardbits(&s, 6);
  const u64 frames = (samples + kFrame - 1) / kFrame;
  u64 end = 0;  // bytes read so far
  f32 r[kSub];
  for (u64 f = 0; f < frames; ++f) {
    // The frame's bits, as decodequorvel reads them.
    const s32 table = s32(getbits(&s, 6)) < threshold;
    for (s32 i = 1; i < 4; ++i) discardbits(&s, 6);
    for (s32 i = 4; i < 12; ++i) discardbits(&s, 5);
    for (s32 j = 0; j < 4; ++j) {
      discardbits(&s, 8);
      discardbits(&s, 4);
      discardbits(&s, 6);
      if (!halfrate) {
        readsamples(&s, table, r, 1, kSub);
      } else {
        const s32 a = s32(getbits(&s, 1));
        discardbits(&s, 1);
        readsamples(&s, table, r + a, 2, kSub / 2);
      }
    }
    // Bits delivered; the reader's look-ahead byte is not needed.
    const u64 bits = u64(s.bytepos) * 8 - u64(s.bitcount);
    end = (bits + 7) / 8;
    if (end > room) return -1;
    if (!markers) continue;
    // At least 8 bits are always buffered, so the last byte loaded is wholly unread. It is where
    // this frame's raw block starts or, without one, the next marker byte.
    u64 at = u64(s.bytepos) - 1;
    if (raw) {
      s32 count = Be16At(s.base, s.size, at + 2);
      if (count < 0) count = 0;
      at += 4 + 2 * u64(count);
      if (at > room) return -1;
      end = at;
    }
    raw = at < room && data[at] == 0xEE;
    if (at + 1 >= 0xFFFFFFFFu) return -1;
    primebits(&s, u32(at + 1));
  }
  return s64(end);
}

// Being noexcept, a null return makes the new expression yield null without running the
// constructor, which is why callers test the result.
void* CQuorvelBLKDecf::operator new(size_t size) noexcept { return CODANew(u32(size)); }
void CQuorvelBLKDecf::operator delete(void* p) { CODADelete(p); }

CQuorvelBLKDecf::CQuorvelBLKDecf() = default;

// Without reset no header bits are consumed, and the old gains, threshold and histories stay in
// force. The gains form a geometric series: b = 3 and ratio = 20 give 32, 33.92 and so on, each
// 1.06 times the last.
void CQuorvelBLKDecf::initquorvel(const u8*, s32 r) {
  if (!r) return;
  const u32 half = getbits(&st, 1);
  const u32 h = getbits(&st, 4);
  const u32 b = getbits(&st, 4);
  const u32 ratio = getbits(&st, 6);
  st.halfrate = s32(half);
  st.threshold = 32 - s32(h);
  st.gain[0] = 8.0f * f32(b + 1);
  const f32 factor = 1.04f + 0.001f * f32(ratio);
  for (s32 i = 1; i < 64; ++i) st.gain[i] = st.gain[i - 1] * factor;
  std::memset(st.k, 0, sizeof st.k);
  std::memset(st.mem, 0, sizeof st.mem);
  std::memset(st.exc, 0, sizeof st.exc);
}

// Refuses new data while samples of the previous block are still owed. Resetting pending also
// drops the tail of the last frame: 1000 samples need 1296 decoded, and the extra 296 are never
// output.
s32 CQuorvelBLKDecf::Feed(const void* data, u32 size, s32 samples) {
  if (!data || left > 0) return -1;
  const u8* d = static_cast<const u8*>(data);
  left = samples < 0 ? 0 : samples;
  pending = 0;
  marker = 0;
  feedsize = size;
  st.base = d;
  st.size = size;
  u32 start = 0;
  if (version == 1) {
    rawflag = size > 0 && d[0] == 0xEE;
    start = 1;
  }
  primebits(&st, start);
  initquorvel(d + start, reset);
  return 0;
}

s32 CQuorvelBLKDecf::Decode(f32* out, s32 n) {
  if (left <= 0 || n <= 0) return 0;
  const s32 m = n < left ? n : left;
  s32 wanted = m;
  f32* frame = st.exc + kHistory;
  for (;;) {
    const s32 take = wanted < pending ? wanted : pending;
    std::memcpy(out, frame + (kFrame - pending), sizeof(f32) * size_t(take));
    out += take;
    pending -= take;
    wanted -= take;
    if (wanted == 0) break;
    decodequorvel(&st);
    pending = kFrame;
    if (version != 1) continue;
    u64 at = st.bytepos - 1;
    if (rawflag) {
      const s32 offset = Be16At(st.base, st.size, at);
      s32 count = Be16At(st.base, st.size, at + 2);
      if (count < 0) count = 0;
      for (s32 i = 0; i < count; ++i) {
        // The raw samples replace output only. Predictor history and filter memory were saved
        // apart from this area, so later frames decode as if the patch had not happened.
        const s32 to = offset + i;
        // Samples outside the frame are not written.
        if (to >= 0 && to < kFrame) frame[to] = f32(Be16At(st.base, st.size, at + 4 + 2 * u64(i)));
      }
      at += 4 + 2 * u64(count);
      rawflag = 0;
    }
    rawflag = at < st.size && st.base[at] == 0xEE;
    primebits(&st, at + 1 < 0xFFFFFFFFu ? u32(at + 1) : 0xFFFFFFFFu);
    marker = at < 0xFFFFFFFFu ? u32(at) : 0xFFFFFFFFu;
  }
  left -= m;
  return m;
}

}  // namespace Snd

// ---------------------------------------------------------------------------
// Unpack stages
// ---------------------------------------------------------------------------
namespace {
using Snd::CQuorvelBLKDecf;

void ZeroRest(f32* out, s32 n) {
  if (n > 0) std::memset(out, 0, sizeof(f32) * size_t(n));
}

CQuorvelBLKDecf* NewResetDecoder() {
  CQuorvelBLKDecf* d = new CQuorvelBLKDecf();
  if (!d) return nullptr;
  Snd::QUORVELFSTATE st = d->GetState();
  st.reset = 1;
  d->SetState(st);
  return d;
}

// A short or empty read is padded with silence and still returns 1; the end is reported as -1 on
// the following call.
s32 SFILTER_unpackquorvelf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKQUORVELF_STATE* s = static_cast<UNPACKQUORVELF_STATE*>(state);
  if (s->position >= s->frames) return -1;
  const s32 got = s->dec ? s->dec->Decode(out, n) : 0;
  s->position += got;
  if (!s->dec || got == 0) s->position = s->frames;  // nothing more will come
  ZeroRest(out + got, n - got);
  return 1;
}
void SFILTER_unpackquorvelfrestore(void* state) {
  UNPACKQUORVELF_STATE* s = static_cast<UNPACKQUORVELF_STATE*>(state);
  delete s->dec;
  s->dec = nullptr;
}
s32 SFILTER_unpackgetframequorvelf(void* state) { return static_cast<UNPACKQUORVELF_STATE*>(state)->position; }

s32 SFILTER_unpackquorvellf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKQUORVELLF_STATE* s = static_cast<UNPACKQUORVELLF_STATE*>(state);
  s32 done = 0;
  s32 dry = 0;
  while (s->dec && done < n) {
    const s32 got = s->dec->Decode(out + done, n - done);
    done += got;
    s->position += got;
    if (got > 0) {
      dry = 0;
      continue;
    }
    if (++dry > 1 || !s->loopdata) break;  // an empty loop gives silence
    // loopend is inclusive, so the loop from 100 to 499 has 400 samples.
    const s32 k = s->loopend - s->loopstart + 1;
    s->position = s->loopstart;
    s->dec->SetState({0, 0, 1});
    s->dec->Feed(s->loopdata, s->loopdatasize ? s->loopdatasize : u32(4 * k), k);
  }
  ZeroRest(out + done, n - done);
  return 1;
}
void SFILTER_unpackquorvellfrestore(void* state) {
  UNPACKQUORVELLF_STATE* s = static_cast<UNPACKQUORVELLF_STATE*>(state);
  delete s->dec;
  s->dec = nullptr;
}
s32 SFILTER_unpackgetframequorvellf(void* state) { return static_cast<UNPACKQUORVELLF_STATE*>(state)->position; }

s32 SFILTER_unpackquorvelpf(void* state, s32 n, f32*, f32* out, s32) {
  UNPACKQUORVELPF_STATE* s = static_cast<UNPACKQUORVELPF_STATE*>(state);
  // Frames handed out by one call are given back at the start of the next, even when that call
  // asks for nothing.
  if (s->taken) SNDPKTPLAYI_freeframes(s->player, s->channel, u32(s->taken));
  s->taken = 0;
  if (n < 1 || !s->dec) return 0;
  s32 done = 0;
  while (done < n) {
    const s32 got = s->dec->Decode(out + done, n - done);
    s->position = u16(s->position + got);
    s->taken += got;
    done += got;
    if (done >= n) break;
    u32 frames = 0, cont = 0, bytes = 0;
    const void* p = SNDPKTPLAYI_getbytes(s->player, s->channel, &frames, &cont, &bytes);
    if (!p) {
      if (s->taken > 0) ZeroRest(out + done, n - done);
      s->packetframes = 0;
      break;
    }
    s->position = 0;
    s->packetframes = s32(frames);
    if (p == SND_PKT_NOSAMPLES || frames == 0) {
      const s32 t = s32(frames) < n - done ? s32(frames) : n - done;
      ZeroRest(out + done, t);
      done += t;
      continue;
    }
    s->packet = static_cast<const u8*>(p);
    Snd::QUORVELFSTATE st = s->dec->GetState();
    // A continuing packet keeps the decoder's state and carries no parameter header; any other
    // packet starts afresh.
    st.reset = cont ? 0 : 1;
    s->dec->SetState(st);
    s->dec->SetCodecVersion(s->version > 2 ? 1 : 0);
    // The packet's first byte is not coded data; its bytes bound the reader.
    s->dec->Feed(s->packet + 1, bytes ? (bytes > 1 ? bytes - 1 : 0) : 4 * frames, s32(frames));
  }
  return done;
}
void SFILTER_unpackquorvelpfrestore(void* state) {
  UNPACKQUORVELPF_STATE* s = static_cast<UNPACKQUORVELPF_STATE*>(state);
  delete s->dec;
  s->dec = nullptr;
}
}  // namespace

void SFILTER_unpackquorvelfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKQUORVELF_STATE* s = static_cast<UNPACKQUORVELF_STATE*>(state);
  s->hdr.process = SFILTER_unpackquorvelf;
  s->hdr.restore = SFILTER_unpackquorvelfrestore;
  s->frames = p->frames < 0 ? 0 : p->frames;
  s->position = 0;
  s->version = p->version;
  s->dec = NewResetDecoder();
  if (s->dec) {
    s->dec->SetCodecVersion(s->version > 2 ? 1 : 0);
    if (p->data) s->dec->Feed(p->data, p->datasize ? p->datasize : u32(4 * s->frames), s->frames);
  }
  const_cast<UNPACKINITPARAMS*>(p)->position = SFILTER_unpackgetframequorvelf;
}

void SFILTER_unpackquorvellfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKQUORVELLF_STATE* s = static_cast<UNPACKQUORVELLF_STATE*>(state);
  s->hdr.process = SFILTER_unpackquorvellf;
  s->hdr.restore = SFILTER_unpackquorvellfrestore;
  s->position = 0;
  s->loopend = p->loopend < 0 ? 0 : p->loopend;
  s->loopstart = p->loopstart < 0 ? 0 : p->loopstart > s->loopend ? s->loopend : p->loopstart;
  s->loopdata = static_cast<const u8*>(p->loopdata);
  s->loopdatasize = p->loopdatasize;
  s->dec = NewResetDecoder();
  // Only the part before the loop is fed here. With loopstart 0 the first read comes back empty
  // and the process function moves straight on to the loop data.
  if (s->dec && p->data)
    s->dec->Feed(p->data, p->datasize ? p->datasize : u32(4 * s->loopstart), s->loopstart);
  const_cast<UNPACKINITPARAMS*>(p)->position = SFILTER_unpackgetframequorvellf;
}

void SFILTER_unpackquorvelpfinit(void* state, const UNPACKINITPARAMS* p) {
  UNPACKQUORVELPF_STATE* s = static_cast<UNPACKQUORVELPF_STATE*>(state);
  s->hdr.process = SFILTER_unpackquorvelpf;
  s->hdr.restore = SFILTER_unpackquorvelpfrestore;
  s->packet = nullptr;
  s->packetframes = p->frames;
  s->player = p->packetplayer;
  s->taken = 0;
  s->position = 0;
  s->version = p->version;
  s->channel = u8(p->channel);
  s->dec = new CQuorvelBLKDecf();
  const_cast<UNPACKINITPARAMS*>(p)->position = nullptr;
}
