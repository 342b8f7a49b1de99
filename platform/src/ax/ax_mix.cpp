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
u8 AuxByte(u64 at) { return at < plat::kAuxRamSize ? plat::AuxRamBuffer()[at] : 0; }

// A looping voice wraps after its end address; any other voice stops.
void PastEnd(AXVPB& v, u32* a) {
  AXPB& pb = v.pb;
  if (!pb.addr.loopFlag) {
    pb.state = AX_PB_STATE_STOP;
    return;
  }
  *a = pb.addr.loopAddress;
  if (pb.addr.format == AX_PB_FORMAT_ADPCM) {
    pb.adpcm.predScale = pb.adpcmLoop.loopPredScale;
    pb.adpcm.yn1 = pb.adpcmLoop.loopYn1;
    pb.adpcm.yn2 = pb.adpcmLoop.loopYn2;
  }
}

// On a header nibble: read the frame's header and move to its first sample.
void EnterFrame(AXPB& pb, u32* a) {
  if ((*a & 15) >= 2) return;
  const u32 frame = *a & ~15u;
  pb.adpcm.predScale = AuxByte(u64(frame) / 2);
  *a = frame + 2;
}

// The next input sample of a running voice, advancing its address.
s16 Fetch(AXVPB& v) {
  AXPB& pb = v.pb;
  if (pb.state != AX_PB_STATE_RUN) return 0;
  u32 a = pb.addr.currentAddress;
  s16 s;
  if (pb.addr.format == AX_PB_FORMAT_ADPCM) {
    EnterFrame(pb, &a);
    const u8 b = AuxByte(u64(a) / 2);
    const s32 nib = s32((a & 1) ? (b & 15) : (b >> 4));
    s = AXDecodeAdpcmNibble(nib >= 8 ? nib - 16 : nib, u8(pb.adpcm.predScale), pb.adpcm.coefs, pb.adpcm.yn1,
                            pb.adpcm.yn2);
    pb.adpcm.yn2 = pb.adpcm.yn1;
    pb.adpcm.yn1 = s;
    if (a >= pb.addr.endAddress) {
      PastEnd(v, &a);
      if (pb.state == AX_PB_STATE_RUN) EnterFrame(pb, &a);
    } else {
      ++a;
      EnterFrame(pb, &a);
    }
  } else {
    if (pb.addr.format == AX_PB_FORMAT_PCM16) {
      const u64 at = u64(a) * 2;
      s = s16(u16(AuxByte(at) << 8 | AuxByte(at + 1)));
    } else {
      s = 0;  // a format this library does not play
    }
    if (a >= pb.addr.endAddress) PastEnd(v, &a);
    else ++a;
  }
  pb.addr.currentAddress = a;
  return s;
}

// ============================================================================
// [SECTION] voice rendering
// ============================================================================

// 160 resampled input samples of one voice.
void Resample(AXVPB& v, VoiceRun& r, s32* out) {
  const u32 step = v.pb.srcType == AX_SRC_TYPE_NONE ? 0x10000u : v.pb.ratio;
  u32 frac = r.frac;
  s32 h0 = r.h0, h1 = r.h1;
  for (u32 i = 0; i < kN; ++i) {
    frac += step;
    while (frac >= 0x10000u) {
      frac -= 0x10000u;
      h0 = h1;
      h1 = Fetch(v);
    }
    out[i] = h0 + s32((s64(h1 - h0) * frac) >> 16);
  }
  r.frac = frac;
  r.h0 = s16(h0);
  r.h1 = s16(h1);
}

// Level of sample i is the level before it; after each of the first `left`
// samples it moves by delta, kept within 0..0xFFFF.
u32 RampLength(u32 left) { return left < kN ? left : kN; }

void ApplyEnvelope(VoiceRun& r, s32* x) {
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

void MixPath(const s32* __restrict x, s32* __restrict acc, u16* level, s16* delta, bool ramp, u32 rampN) {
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

void RenderVoice(AXVPB& v, VoiceRun& r, Buses& buses) {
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
  Resample(v, r, x);
  ApplyEnvelope(r, x);
  const u32 rampN = RampLength(r.mixRampLeft);
  for (u32 p = 0; p < AX_MIX_PATHS; ++p) {
    const bool ramp = (r.mixerCtrl & AX_MIXCTRL_RAMP(p)) != 0 && r.mixRampLeft;
    if (!ramp && !(r.mixerCtrl & AX_MIXCTRL_PATH(p))) continue;
    MixPath(x, buses.b[p], &r.mix.level[p], &r.mix.delta[p], ramp, rampN);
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

u32 MixFrame(s16* out) {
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
    if (!r.acquired || v.pb.state != AX_PB_STATE_RUN) continue;
    RenderVoice(v, r, buses);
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
