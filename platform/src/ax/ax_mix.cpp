// One audio frame: sync, fetch and resample, envelope, nine mix paths per
// voice, the auxiliary-A callback, output routing and 16-bit clamping.
//
// [SECTION] sample fetch
// [SECTION] voice rendering
// [SECTION] frame
#include <cstring>

#include "ax_local.h"
#include "platform/memmap.h"

namespace plat::ax {

namespace {

constexpr u32 kN = AX_FRAME_SAMPLES;
constexpr s32 kMinus3dB = 23170;  // 0.7071 in 1.15

s16 Clamp16(s64 v) { return s16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// ============================================================================
// [SECTION] sample fetch
// ============================================================================

// Auxiliary RAM outside its size reads as zero.
inline u8 Byte(const u8* aux, u64 at) { return at < plat::kAuxRamSize ? aux[at] : 0; }

// The next `count` input samples of a voice into dst, advancing its address:
// through the end address inclusive, then to the loop (with the loop's
// predictor/scale and history) or stopped, after which samples are zero. The
// state lives in locals for the run and goes back into the block after.
void FetchAdpcm(AXPB& pb, const u8* aux, s32* dst, u32 count) {
  u32 addr = pb.addr.currentAddress;
  const u32 end = pb.addr.endAddress;
  u32 ps = pb.adpcm.predScale;
  s32 y1 = pb.adpcm.yn1, y2 = pb.adpcm.yn2;
  bool run = pb.state == AX_PB_STATE_RUN;
  s64 c0 = 0, c1 = 0, mul = 0;
  auto header = [&](u32 newPs) {
    ps = newPs;
    const u32 pair = (ps >> 4) & 7;  // a block holds eight pairs
    c0 = pb.adpcm.coefs[pair * 2];
    c1 = pb.adpcm.coefs[pair * 2 + 1];
    mul = s64(2048) << (ps & 15);
  };
  // On a header nibble: read the frame's header, move to its first sample.
  auto enter = [&] {
    if ((addr & 15) >= 2) return;
    const u32 frame = addr & ~15u;
    header(Byte(aux, u64(frame) / 2));
    addr = frame + 2;
  };
  header(ps);
  u32 k = 0;
  for (; k < count && run; ++k) {
    enter();
    const u8 b = Byte(aux, u64(addr) / 2);
    const s32 nib = s32((addr & 1) ? (b & 15) : (b >> 4));
    const s64 v = (nib >= 8 ? nib - 16 : nib) * mul + c0 * y1 + c1 * y2 + 1024;
    s64 y = v >> 11;
    if (u64(y + 32768) > 0xFFFF) [[unlikely]]  // a branch keeps the clamp off the history's chain
      y = y < 0 ? -32768 : 32767;
    y2 = y1;
    y1 = s32(y);
    dst[k] = y1;
    if (addr < end) {
      ++addr;
      enter();
    } else if (pb.addr.loopFlag) {
      addr = pb.addr.loopAddress;
      header(pb.adpcmLoop.loopPredScale);
      y1 = pb.adpcmLoop.loopYn1;
      y2 = pb.adpcmLoop.loopYn2;
      enter();
    } else {
      run = false;
    }
  }
  for (; k < count; ++k) dst[k] = 0;
  pb.addr.currentAddress = addr;
  pb.state = run ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
  pb.adpcm.predScale = u16(ps);
  pb.adpcm.yn1 = s16(y1);
  pb.adpcm.yn2 = s16(y2);
}

// The same for 16-bit big-endian PCM (and silence for a format this library
// does not play, whose address still moves).
void FetchPcm(AXPB& pb, const u8* aux, s32* dst, u32 count) {
  u32 addr = pb.addr.currentAddress;
  const u32 end = pb.addr.endAddress;
  const bool pcm16 = pb.addr.format == AX_PB_FORMAT_PCM16;
  bool run = pb.state == AX_PB_STATE_RUN;
  u32 k = 0;
  for (; k < count && run; ++k) {
    const u64 at = u64(addr) * 2;
    dst[k] = pcm16 ? s16(u16(Byte(aux, at) << 8 | Byte(aux, at + 1))) : 0;
    if (addr < end) ++addr;
    else if (pb.addr.loopFlag) addr = pb.addr.loopAddress;
    else run = false;
  }
  for (; k < count; ++k) dst[k] = 0;
  pb.addr.currentAddress = addr;
  pb.state = run ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
}

// What FetchAdpcm and FetchPcm do to a voice's address, state and (ADPCM)
// frame header without producing samples: for frames nobody hears. The
// decoder's history is not kept, so such a voice, if heard later, starts
// from a stale history until its next loop.
void SkipSamples(AXPB& pb, const u8* aux, u32 count) {
  u32 addr = pb.addr.currentAddress;
  const u32 end = pb.addr.endAddress;
  const bool adpcm = pb.addr.format == AX_PB_FORMAT_ADPCM;
  u32 ps = pb.adpcm.predScale;
  bool run = pb.state == AX_PB_STATE_RUN;
  auto enter = [&] {
    if (!adpcm || (addr & 15) >= 2) return;
    const u32 frame = addr & ~15u;
    ps = Byte(aux, u64(frame) / 2);
    addr = frame + 2;
  };
  // A sample a step, as the fetches take them; inside an ADPCM frame no step
  // meets a header, so a run of samples up to the frame's end (or the
  // sound's) is one step.
  for (u32 k = 0; k < count && run;) {
    enter();
    if (addr < end) {
      u32 step = count - k < end - addr ? count - k : end - addr;
      if (adpcm && step > 16 - (addr & 15)) step = 16 - (addr & 15);
      addr += step;
      k += step;
      enter();
      continue;
    }
    ++k;
    if (pb.addr.loopFlag) {
      addr = pb.addr.loopAddress;
      if (adpcm) {
        ps = pb.adpcmLoop.loopPredScale;
        pb.adpcm.yn1 = pb.adpcmLoop.loopYn1;
        pb.adpcm.yn2 = pb.adpcmLoop.loopYn2;
      }
      enter();
    } else {
      run = false;
    }
  }
  pb.addr.currentAddress = addr;
  pb.state = run ? AX_PB_STATE_RUN : AX_PB_STATE_STOP;
  if (adpcm) pb.adpcm.predScale = u16(ps);
}

// ============================================================================
// [SECTION] voice rendering
// ============================================================================

// Wider vector units where the processor has them; integer results are the
// same on every path (the golden output of a sanitizer build, which keeps one
// path, equals a release build's). Sanitizers cannot run the clones' resolver,
// which runs before they start.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define AX_VECTOR_CLONES
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define AX_VECTOR_CLONES
#endif
#endif
#ifndef AX_VECTOR_CLONES
#define AX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif

AX_VECTOR_CLONES void Interpolate(const s32* e, u32 frac, u32 step, s32* out) {
  u64 p = frac;
  for (u32 i = 0; i < kN; ++i) {
    p += step;
    const u32 k = u32(p >> 16);
    const s32 h0 = e[k], h1 = e[k + 1];
    out[i] = h0 + s32((s64(h1 - h0) * s64(p & 0xFFFF)) >> 16);
  }
}

// 160 resampled input samples of one voice. What the frame needs is fetched
// first; output i falls at frac + (i + 1) * step past the older of the two
// held samples.
void Resample(AXVPB& v, VoiceRun& r, s32* out, bool heard) {
  AXPB& pb = v.pb;
  // The ratio may be written straight into the block: keep it within 0..4,
  // which is what the fetch buffer holds.
  const u32 step = pb.srcType == AX_SRC_TYPE_NONE ? 0x10000u : (pb.ratio < 0x40000u ? pb.ratio : 0x40000u);
  const u64 last = u64(r.frac) + u64(kN) * step;
  const u32 fetches = u32(last >> 16);  // at most 640
  s32 e[2 + 4 * kN];
  e[0] = r.h0;
  e[1] = r.h1;
  const bool ran = pb.state == AX_PB_STATE_RUN;
  if (!heard) {
    SkipSamples(pb, plat::AuxRamBuffer(), fetches);
    r.frac = u32(last & 0xFFFF);
    r.h0 = r.h1 = 0;
    r.drain = ran && pb.state != AX_PB_STATE_RUN;
    return;
  }
  if (pb.addr.format == AX_PB_FORMAT_ADPCM) FetchAdpcm(pb, plat::AuxRamBuffer(), e + 2, fetches);
  else FetchPcm(pb, plat::AuxRamBuffer(), e + 2, fetches);
  Interpolate(e, r.frac, step, out);
  r.frac = u32(last & 0xFFFF);
  r.h0 = s16(e[fetches]);
  r.h1 = s16(e[fetches + 1]);
  r.drain = ran && pb.state != AX_PB_STATE_RUN;
}

// Level of sample i is the level before it; after each of the first `left`
// samples it moves by delta, kept within 0..0xFFFF.
u32 RampLength(u32 left) { return left < kN ? left : kN; }

AX_VECTOR_CLONES void ApplyEnvelope(VoiceRun& r, s32* x) {
  s32 level = r.ve.currentVolume;
  const s32 delta = r.veRampLeft ? r.ve.currentDelta : 0;
  const u32 n = delta ? RampLength(r.veRampLeft) : 0;
  for (u32 i = 0; i < kN; ++i) {
    x[i] = Clamp16((x[i] * level) >> 15);
    if (i < n) {
      level += delta;
      level = level < 0 ? 0 : level > 0xFFFF ? 0xFFFF : level;
    }
  }
  r.ve.currentVolume = u16(level);
  r.veRampLeft -= r.veRampLeft ? RampLength(r.veRampLeft) : 0;
  if (!r.veRampLeft) r.ve.currentDelta = 0;
}

AX_VECTOR_CLONES void MixPath(const s32* __restrict x, s32* __restrict acc, u16* level, s16* delta, bool ramp, u32 rampN) {
  s32 l = *level;
  const s32 d = ramp ? *delta : 0;
  const u32 n = d ? rampN : 0;
  u32 i = 0;
  if (n) {
    const s32 last = l + d * s32(n);
    if (last >= 0 && last <= 0xFFFF) {  // no clamping inside the ramp
      for (; i < n; ++i) acc[i] += (x[i] * (l + d * s32(i))) >> 15;
      l = last;
    } else {
      for (; i < n; ++i) {
        acc[i] += (x[i] * l) >> 15;
        l += d;
        l = l < 0 ? 0 : l > 0xFFFF ? 0xFFFF : l;
      }
    }
  }
  if (l)
    for (; i < kN; ++i) acc[i] += (x[i] * l) >> 15;
  *level = u16(l);
}

// Buses of one frame, by mix path.
struct Buses {
  s32 b[AX_MIX_PATHS][kN];
};

// A level moved n times by one delta, kept within 0..0xFFFF at each step:
// the steps all go one way, so clamping once at the end gives the same.
s32 Ramped(s32 level, s32 delta, u32 n) {
  const s64 v = s64(level) + s64(delta) * s64(n);
  return s32(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
}

// The envelope's level after a frame, as ApplyEnvelope leaves it.
void EnvelopeLevelOnly(VoiceRun& r) {
  const s32 delta = r.veRampLeft ? r.ve.currentDelta : 0;
  const u32 n = delta ? RampLength(r.veRampLeft) : 0;
  r.ve.currentVolume = u16(Ramped(r.ve.currentVolume, delta, n));
  r.veRampLeft -= r.veRampLeft ? RampLength(r.veRampLeft) : 0;
  if (!r.veRampLeft) r.ve.currentDelta = 0;
}

// A ramp's end level without the samples it scales, as MixPath leaves it.
void RampLevelOnly(u16* level, s16* delta, bool ramp, u32 rampN) {
  const s32 d = ramp ? *delta : 0;
  *level = u16(Ramped(*level, d, d ? rampN : 0));
}

void RenderVoice(AXVPB& v, VoiceRun& r, Buses& buses, bool heard) {
  // Sync: directly written parameters count from this frame.
  if (v.sync & AX_SYNC_USER_VE) {
    r.ve = v.pb.ve;
    r.veRampLeft = AX_RAMP_SAMPLES;
  }
  if (v.sync & AX_SYNC_USER_MIX) {
    r.mix = v.pb.mix;
    r.mixRampLeft = AX_RAMP_SAMPLES;
  }
  if (v.sync & AX_SYNC_USER_MIXCTRL) r.mixerCtrl = v.pb.mixerCtrl;
  v.sync = 0;

  alignas(32) s32 x[kN];
  Resample(v, r, x, heard);
  if (heard) ApplyEnvelope(r, x);
  else EnvelopeLevelOnly(r);
  const u32 rampN = RampLength(r.mixRampLeft);
  for (u32 p = 0; p < AX_MIX_PATHS; ++p) {
    const bool ramp = (r.mixerCtrl & AX_MIXCTRL_RAMP(p)) != 0 && r.mixRampLeft;
    if (!ramp && !(r.mixerCtrl & AX_MIXCTRL_PATH(p))) continue;
    if (heard) MixPath(x, buses.b[p], &r.mix.level[p], &r.mix.delta[p], ramp, rampN);
    else RampLevelOnly(&r.mix.level[p], &r.mix.delta[p], ramp, rampN);
  }
  r.mixRampLeft -= rampN;
  if (!r.mixRampLeft)
    for (s16& d : r.mix.delta) d = 0;

  // Write-back.
  v.pb.ve = r.ve;
  v.pb.mix = r.mix;
}

}  // namespace

// ============================================================================
// [SECTION] frame
// ============================================================================

u32 MixFrame(s16* out, bool heard) {
  State& st = S();
  const bool quad = st.mode == AX_MODE_SURROUND;
  const u32 channels = quad ? 4 : 2;
  if (!st.inited) {
    std::memset(out, 0, sizeof(s16) * kN * channels);
    return channels;
  }
  static Buses buses;
  std::memset(&buses, 0, sizeof buses);
  for (u32 i = 0; i < AX_MAX_VOICES; ++i) {
    AXVPB& v = st.vpb[i];
    VoiceRun& r = st.run[i];
    if (!r.acquired || (v.pb.state != AX_PB_STATE_RUN && !r.drain)) continue;
    RenderVoice(v, r, buses, heard);
  }

  // Auxiliary A goes to the callback and comes back.
  static s32 aux[4][kN];
  s32* ret[4] = {aux[0], aux[1], aux[2], aux[3]};
  std::memcpy(aux[0], buses.b[AX_MIX_AUXA_L], sizeof aux[0]);
  std::memcpy(aux[1], buses.b[AX_MIX_AUXA_R], sizeof aux[1]);
  std::memcpy(aux[2], buses.b[AX_MIX_AUXA_S], sizeof aux[2]);
  std::memcpy(aux[3], buses.b[AX_MIX_AUXB_S], sizeof aux[3]);
  const bool auxBack = st.auxA != nullptr;
  if (auxBack) st.auxA(ret, st.auxAContext);

  // Sums in 64 bits: the callback may leave any 32-bit values.
  const s32* L = buses.b[AX_MIX_L];
  const s32* R = buses.b[AX_MIX_R];
  const s32* Sur = buses.b[AX_MIX_S];
  const s64 back = auxBack ? 1 : 0;
  for (u32 i = 0; i < kN; ++i) {
    const s64 s = (Sur[i] * s64(kMinus3dB)) >> 15;
    if (!quad) {
      const s64 as = (aux[2][i] * s64(kMinus3dB)) >> 15;
      out[i * 2] = Clamp16(L[i] + s + back * (aux[0][i] + as));
      out[i * 2 + 1] = Clamp16(R[i] + s + back * (aux[1][i] + as));
    } else {
      out[i * 4] = Clamp16(L[i] + back * aux[0][i]);
      out[i * 4 + 1] = Clamp16(R[i] + back * aux[1][i]);
      out[i * 4 + 2] = Clamp16(buses.b[AX_MIX_AUXB_L][i] + s + back * aux[2][i]);
      out[i * 4 + 3] = Clamp16(buses.b[AX_MIX_AUXB_R][i] + s + back * aux[3][i]);
    }
  }
  return channels;
}

}  // namespace plat::ax
