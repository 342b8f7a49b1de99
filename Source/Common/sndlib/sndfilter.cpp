// Filter stages: the pull-chain framework, the one-pole low-pass, the 9-tap
// FIR high-pass with its designer, the linear pitch resampler, the output
// converter, the effect-bus globals and the group filter controls.
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"

namespace {
// Packs the sort key so that one unsigned compare orders by priority, then channel, then spare.
// Priority 2, channel 1, spare 0 gives 0x20100.
u32 OrderWord(const SNDFILTERHDR* s) { return u32(s->priority) << 16 | u32(s->channel) << 8 | s->spare; }

void ClearLinks(SNDFILTERHDR* h) {
  h->next = h->prev = nullptr;
  h->unused0 = h->unused1 = 0;
}
}  // namespace

// With no next stage the result is 0, which the low-pass and the resampler take as the end of
// input because they stop on anything below 1.
s32 SFILTER_pull(SNDFILTERHDR* hdr, s32 n, f32* in, f32* other) {
  SNDFILTERHDR* next = hdr->next;
  if (!next) return 0;
  // The next stage writes into our scratch (in), using our output as its scratch.
  return next->process(next, n, other, in, next->channel);
}

// Keeps the list in ascending key order. The compare is strict, so a stage whose key equals one
// already listed goes in front of it. Since a stage pulls from its next, higher keys sit nearer
// the source.
void SFILTER_add(SNDFILTERHDR** head, SNDFILTERHDR* stage) {
  const u32 key = OrderWord(stage);
  SNDFILTERHDR* before = nullptr;
  SNDFILTERHDR* at = *head;
  while (at && OrderWord(at) < key) {
    before = at;
    at = at->next;
  }
  stage->prev = before;
  stage->next = at;
  if (at) at->prev = stage;
  if (before)
    before->next = stage;
  else
    *head = stage;
}

void SFILTER_remove(SNDFILTERHDR** head, SNDFILTERHDR* stage) {
  // A null stage, an empty list or a stage that is not linked here changes nothing. A removed
  // stage gets its links cleared, so it no longer points into the chain.
  if (!*head || !stage) return;
  if (*head == stage) {
    *head = stage->next;
    if (*head) (*head)->prev = nullptr;
    stage->next = stage->prev = nullptr;
    return;
  }
  for (SNDFILTERHDR* at = (*head)->next; at; at = at->next) {
    if (at != stage) continue;
    if (at->prev) at->prev->next = at->next;
    if (at->next) at->next->prev = at->prev;
    stage->next = stage->prev = nullptr;
    return;
  }
}

// ---------------------------------------------------------------------------
// One-pole low-pass
// ---------------------------------------------------------------------------
void SFILTER_createLPFRC(LPFRCSTATE* s) {
  s->hdr.process = SFILTER_lpfRC;
  s->hdr.restore = nullptr;
  ClearLinks(&s->hdr);
  s->y = 0.0f;
}

// Sets the feedback and input gains, which creation leaves unset, so this must run with a nonzero
// p1 before the first block. With p0 = 6000, p1 = 48000 and p2 = 256, w is 0.25 and g is 1, giving
// b = 0.25 and a = 0.75. They add up to g, so a constant input passes at unity when p2 is 256. The
// running y is kept.
void SFILTER_modifyLPFRC(LPFRCSTATE* s, s32 p0, s32 p1, s32 p2) {
  if (p1 == 0) return;
  const f32 w = 2.0f * f32(p0) / f32(p1);
  const f32 g = f32(p2) / 256.0f;
  s->b = w * g;
  s->a = (1.0f - w) * g;
}

s32 SFILTER_lpfRC(void* state, s32 n, f32* scratch, f32* out, s32) {
  LPFRCSTATE* s = static_cast<LPFRCSTATE*>(state);
  const s32 r = SFILTER_pull(&s->hdr, n, scratch, out);
  if (r < 1) return r;
  // The last output carries over between blocks, so the filter runs on without a step at block
  // edges. An ended pull returns earlier and leaves it alone.
  f32 y = s->y;
  const f32 a = s->a, b = s->b;
  for (s32 i = 0; i < n; ++i) {
    y = a * y + b * scratch[i];
    out[i] = y;
  }
  s->y = y;
  return n;
}

// ---------------------------------------------------------------------------
// FIR high-pass
// ---------------------------------------------------------------------------
void SNDI_fir8init(SNDFIRSTATE* s) {
  for (f32& h : s->h) h = 0.0f;
}

// The nine taps are symmetric, so five coefficients serve: samples at equal distance from the
// centre are added first and share one. h[0] is the previous input and h[7] the one eight back.
// The centre is h[3], so the output lags by four samples.
void SNDI_fir8(SNDFIRSTATE* s, s32 n, const f32* in, f32* out) {
  f32 h[8];
  std::memcpy(h, s->h, sizeof h);
  const f32* c = s->c;
  for (s32 i = 0; i < n; ++i) {
    const f32 x = in[i];
    out[i] = c[0] * (x + h[7]) + c[1] * (h[0] + h[6]) + c[2] * (h[1] + h[5]) + c[3] * (h[2] + h[4]) + c[4] * h[3];
    // Shifts from the oldest end down, so each value is copied before it is overwritten.
    for (s32 k = 7; k > 0; --k) h[k] = h[k - 1];
    h[0] = x;
  }
  std::memcpy(s->h, h, sizeof h);
}

// Designs a windowed sinc. c[4] is the centre tap and c[3] to c[0] lie one to four samples from
// it. f1 and f2 are fractions of half the sample rate. Type 2 is a low-pass at f2, type 3 a
// high-pass at f1, and the default a band between them.
void calcFIRCoeffs(SNDFIRSTATE* s, s32 type) {
  constexpr f32 kPi = 3.1415927f;
  constexpr f32 kQuarterPi = 0.7853982f;
  if ((type == 3 || type == 4) && s->f1 > 0.8f) s->f1 = 0.8f;
  const f32 f1 = s->f1, f2 = s->f2;
  f32* c = s->c;
  // The centre tap is the limit of sin(x)/x at zero, set here because the loop below would divide
  // by zero at k = 0.
  switch (type) {
    case 2: c[4] = f2; break;
    case 3: c[4] = f1; break;
    default: c[4] = f2 - f1; break;
  }
  for (s32 k = 1; k <= 4; ++k) {
    const f32 kp = f32(k) * kPi;
    f32 v;
    if (type == 2)
      v = SNDI_sin(f2 * kp) / kp;
    else if (type == 3)
      v = SNDI_sin(f1 * kp) / kp;
    else
      v = 2.0f * SNDI_sin((f2 - f1) * kp / 2.0f) * SNDI_cos((f2 + f1) * kp / 2.0f) / kp;
    c[4 - k] = v;
  }
  f32 sum = 0.0f;
  for (s32 i = 0; i <= 4; ++i) {
    // Hamming window: 0.08 at the outermost tap, rising to 1 at the centre.
    const f32 w = 0.54f - 0.46f * SNDI_cos(f32(i) * kQuarterPi);
    if (type == 3) {
      // Negating the low-pass taps here and adding 1 to the centre afterwards turns them into a
      // high-pass. The sum alternates signs to measure the gain at half the sample rate, where a
      // high-pass should be at unity.
      c[i] = -c[i] * w;
      sum += (i & 1) ? -c[i] : c[i];
    } else {
      c[i] = c[i] * w;
      sum += c[i];
    }
  }
  if (type == 3) {
    c[4] += 1.0f;
    sum += 1.0f;
  }
  // The sum covers one half plus the centre, so doubling it counts the centre twice and one copy
  // comes off. Dividing by the magnitude keeps the taps' signs; a zero gain leaves them unscaled.
  const f32 g = 2.0f * sum - c[4];
  const f32 d = g >= 0.0f ? g : -g;
  if (d == 0.0f) return;
  for (s32 i = 0; i <= 4; ++i) c[i] /= d;
}

void SFILTER_createHPFFIR8(HPFSTATE* s) {
  s->hdr.process = SFILTER_hpfFIR8;
  s->hdr.restore = nullptr;
  ClearLinks(&s->hdr);
  SNDI_fir8init(&s->fir);
}

// The shifts make f1 about 2 * p0 / p1: 6000 and 48000 give 46 / 187, or 0.246. A p1 from 0 to 255
// keeps the old coefficients.
void SFILTER_modifyHPFFIR8(HPFSTATE* s, s32 p0, s32 p1) {
  const s32 den = p1 >> 8;
  if (den == 0) return;
  s->fir.f1 = f32(p0 >> 7) / f32(den);
  calcFIRCoeffs(&s->fir, 3);
}

s32 SFILTER_hpfFIR8(void* state, s32 n, f32* scratch, f32* out, s32) {
  HPFSTATE* s = static_cast<HPFSTATE*>(state);
  s32 r = n;
  // Without a next stage this filters what the caller already put in scratch, rather than
  // reporting the end as SFILTER_pull would.
  if (s->hdr.next) {
    r = SFILTER_pull(&s->hdr, n, scratch, out);
    if (r < 1) return r;
  }
  SNDI_fir8(&s->fir, n, scratch, out);
  return r;
}

// ---------------------------------------------------------------------------
// Pitch resampler
// ---------------------------------------------------------------------------
void rsflc(s32 n, const f32* src, f32* out, u32* position, u32* fraction, u32 step) {
  // 1.5258e-5 is a touch below 1/65536; kept as the library has it.
  constexpr f32 kScale = 1.5258e-5f;
  // Position and fraction form a 16.16 read point. Each output also reads src[p + 1], so the
  // source must extend one sample past the last position used.
  u32 p = *position, f = *fraction;
  for (s32 i = 0; i < n; ++i) {
    out[i] = src[p] + (src[p + 1] - src[p]) * (f32(f) * kScale);
    f += step;
    p += f >> 16;
    f &= 0xFFFF;
  }
  *position = p;
  *fraction = f;
}

void SFILTER_rsfinit(RSFSTATE* s, s32, s32) {
  s->hdr.process = SFILTER_rsf;
  s->hdr.restore = nullptr;
  ClearLinks(&s->hdr);
  s->step = 0x10000;
  s->phase = 0;
  s->primed = 0;
  s->kept = 0;
  for (f32& c : s->carried) c = 0.0f;
  s->interp = rsflc;
}

// Steps are 16.16, so the cap is four input samples per output.
void SFILTER_rsfsetpitch(RSFSTATE* s, u32 step) { s->step = step > 0x40000 ? 0x40000 : step; }

s32 SFILTER_rsf(void* state, s32 n, f32* scratch, f32* out, s32) {
  RSFSTATE* s = static_cast<RSFSTATE*>(state);
  // After the input ends, the carried samples become silence and count as primed, so a later call
  // starts from four zeros.
  auto ended = [s](s32 r) {
    for (f32& c : s->carried) c = 0.0f;
    s->primed = 1;
    return r;
  };
  // At unity pitch the input goes straight to out without interpolation. Out needs room for n + 4
  // samples, as the last four are held for the next block.
  if (s->step == 0x10000) {
    s32 r;
    if (s->primed) {
      std::memcpy(out, s->carried, sizeof s->carried);
      r = SFILTER_pull(&s->hdr, n, out + 4, scratch);
    } else {
      r = SFILTER_pull(&s->hdr, n + 4, out, scratch);
    }
    if (r < 1) return ended(r);
    std::memcpy(s->carried, out + n, sizeof s->carried);
    s->primed = 1;
    return n;
  }
  // Whole input samples this block consumes. A step of 0x18000 with n = 3 and phase 0x8000 gives 5
  // and leaves phase 0. It can be 0 at low pitch; then a primed stage skips the pull and works
  // from the carried samples.
  const u32 need = (u32(s->step) * u32(n) + s->phase) >> 16;
  s32 r;
  if (s->primed) {
    std::memcpy(scratch, s->carried, sizeof s->carried);
    r = need ? SFILTER_pull(&s->hdr, s32(need), scratch + 4, out) : 1;
  } else {
    r = SFILTER_pull(&s->hdr, s32(need) + 4, scratch, out);
  }
  if (r < 1) return ended(r);
  u32 pos = 0, frac = s->phase;
  s->interp(n, scratch, out, &pos, &frac, s->step);
  s->phase = frac;
  // The interpolator advances by the same total, so pos equals need and exactly four unread
  // samples remain to carry.
  std::memcpy(s->carried, scratch + pos, sizeof s->carried);
  s->primed = 1;
  return n;
}

// ---------------------------------------------------------------------------
// Output converter
// ---------------------------------------------------------------------------
void SFILTER_ft24_32init(FT24_32STATE* s) {
  s->hdr.process = SFILTER_ft24_32;
  s->hdr.restore = nullptr;
  ClearLinks(&s->hdr);
}

// In-range values are cut toward zero, so 1.9 gives 1 and -1.9 gives -1. Clamping comes first to
// keep the cast within range.
s32 SFILTER_ft24_32conv(s32 n, const f32* in, s32* out) {
  for (s32 i = 0; i < n; ++i) {
    const f32 v = in[i];
    // -32767, not -32768: kept as the mixer has always clamped.
    if (v >= 32767.0f)
      out[i] = 32767;
    else if (v <= -32767.0f)
      out[i] = -32767;
    else if (v == v)
      out[i] = s32(v);
    else
      out[i] = 0;  // not a number
  }
  return n;
}

// Converts what the caller left in the input buffer, without pulling. The output buffer then holds
// integers despite its f32 type.
s32 SFILTER_ft24_32(void*, s32 n, f32* in, f32* out, s32) {
  return SFILTER_ft24_32conv(n, in, reinterpret_cast<s32*>(out));
}

// ---------------------------------------------------------------------------
// Effect-bus globals
// ---------------------------------------------------------------------------
namespace {
struct FxGlobals {
  bool created;
  u32* block;  // wet buffer pointers' slots, bus flags, declick levels
  f32** wet;
  SNDLINKNODE** lists;
} g_fx;
}  // namespace

void MIX_createFxglobals() {
  if (g_fx.created) return;
  const s32 buses = Snd::gMaxFxBuses < 1 ? 1 : Snd::gMaxFxBuses;
  // Three 4-byte words per bus. With 4 buses that is 48 bytes, with flags from word 4 and declick
  // levels from word 8.
  g_fx.block = static_cast<u32*>(SNDMEMI_allocz(12 * buses));
  g_fx.wet = static_cast<f32**>(SNDMEMI_allocz(s32(sizeof(f32*)) * buses));
  g_fx.lists = static_cast<SNDLINKNODE**>(SNDMEMI_allocz(s32(sizeof(SNDLINKNODE*)) * buses));
  // All or nothing: one failed allocation releases the rest and leaves created false, so a later
  // call can try again.
  if (!g_fx.block || !g_fx.wet || !g_fx.lists) {
    SNDMEMI_free(g_fx.block);
    SNDMEMI_free(g_fx.wet);
    SNDMEMI_free(g_fx.lists);
    g_fx = {};
    return;
  }
  // SNDMEMI_allocz does not clear its block.
  std::memset(g_fx.block, 0, size_t(12 * buses));
  std::memset(g_fx.wet, 0, sizeof(f32*) * size_t(buses));
  std::memset(g_fx.lists, 0, sizeof(SNDLINKNODE*) * size_t(buses));
  sndmix_cpu.wetbuffers = g_fx.wet;
  sndmix_cpu.busflags = reinterpret_cast<s32*>(g_fx.block + buses);
  sndmix_cpu.busdeclick = reinterpret_cast<f32*>(g_fx.block + 2 * buses);
  g_fx.created = true;
}

void MIX_destroyFxglobals() {
  if (!g_fx.created) return;
  // The count is read afresh, so gMaxFxBuses must not change between creation and destruction.
  const s32 buses = Snd::gMaxFxBuses < 1 ? 1 : Snd::gMaxFxBuses;
  for (s32 b = 0; b < buses; ++b) {
    SNDLINKNODE* node = g_fx.lists[b];
    while (node) {
      SNDLINKNODE* next = node->next;
      SNDMEMI_free(node);
      node = next;
    }
  }
  SNDMEMI_free(g_fx.lists);
  SNDMEMI_free(g_fx.wet);
  SNDMEMI_free(g_fx.block);
  g_fx = {};
  sndmix_cpu.wetbuffers = nullptr;
  sndmix_cpu.busflags = nullptr;
  sndmix_cpu.busdeclick = nullptr;
}

f32* MIX_getwetbuffer(s32 bus) {
  if (!g_fx.created || bus < 0 || bus >= Snd::gMaxFxBuses) return nullptr;
  return g_fx.wet[bus];
}

// ---------------------------------------------------------------------------
// Group controls
// ---------------------------------------------------------------------------
namespace {
// CPU voices are numbered straight after the DSP ones: with 48 DSP and 16 CPU voices they are 48
// to 63.
bool IsCpuVoice(s32 v) {
  return sndmix_cpu.created && v >= sndgs.applied.dspvoices && v < sndgs.applied.dspvoices + sndmix_cpu.voices;
}

// Runs fn under the library lock for each voice iSNDpatchkey yields. Returns the master voice, or
// the negative lookup result without calling fn; what fn's calls return is dropped.
template <typename Fn>
s32 ForGroup(s32 handle, Fn fn) {
  SNDSYS_entercritical();
  const s32 master = SNDVOICEI_get(handle);
  if (master < 0) {
    SNDSYS_leavecritical();
    return master;
  }
  s32 it = -1;
  while (iSNDpatchkey(master, &it) == 1) fn(it);
  SNDSYS_leavecritical();
  return master;
}
}  // namespace

s32 SNDPLATFORM_lowpass(s32 voice, s32 cutoff) {
  const CHANPUB& m = Chan(voice);
  if (!IsCpuVoice(voice)) return 0;
  // The mixer takes the cutoff as a fraction of half its rate, so 6000 at 48000 becomes 0.25, and
  // a voice index counted from the first CPU voice.
  const f32 half = f32(sndmix_cpu.rate) / 2.0f;
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (IsCpuVoice(m.voices[k])) MIX_setlowpass(m.voices[k] - sndgs.applied.dspvoices, f32(cutoff) / half);
  return 0;
}

s32 SNDPLATFORM_highpass(s32 voice, s32 cutoff) {
  const CHANPUB& m = Chan(voice);
  if (!IsCpuVoice(voice)) return 0;
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (IsCpuVoice(m.voices[k])) MIX_sethighpass(m.voices[k] - sndgs.applied.dspvoices, cutoff);
  return 0;
}

s32 SNDCTRL_lowpass(s32 handle, s32 cutoff) {
  return ForGroup(handle, [cutoff](s32 v) { SNDPLATFORM_lowpass(v, cutoff); });
}

s32 SNDCTRL_highpass(s32 handle, s32 cutoff) {
  return ForGroup(handle, [cutoff](s32 v) { SNDPLATFORM_highpass(v, cutoff); });
}

s32 SNDCTRL_filteradd(s32 handle, const SNDFILTERDEF* def) {
  return ForGroup(handle, [def](s32 v) { SNDPLATFORM_filteradd(v, def); });
}

s32 SNDCTRL_drylevel(s32 handle, s32 level) {
  return ForGroup(handle, [level](s32 v) {
    const CHANPUB& m = Chan(v);
    for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
      // Clamped before narrowing, since 200 would wrap to -56 in an s8.
      Chan(m.voices[k]).drylevel = s8(level < 0 ? 0 : level > 127 ? 127 : level);
      Snd::Hal::SetDry(m.voices[k]);
    }
  });
}

s32 SNDfxlevel(s32 handle, s32 bus, s32 level) {
  // Checked up front because bus indexes each voice's fxlevels array.
  if (bus < 0 || bus >= Snd::gMaxFxBuses) return SND_ERR_UNSUPPORTED;
  return ForGroup(handle, [bus, level](s32 v) {
    const CHANPUB& m = Chan(v);
    // The factor is 1/127, so level 127 stores 1.0. The channels' levels are stored before the
    // platform call that applies them.
    for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
      Chan(m.voices[k]).fxlevels[bus] = f32(level) * 0.007874016f;
    SNDPLATFORM_setfxlevel(v, bus);
  });
}
