// The CPU mixer: renders the voices the DSP cannot play (the library's own
// codings, time-stretched and filtered voices) through their stage chains,
// 160 frames a slice, into float channel and effect-bus buffers, and
// converts the channels to 32-bit integers for the audio frame.
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"

// Renders each playing voice by asking the head of its stage chain for samples, then adds them to
// the channel and effect-bus buffers at the voice's dry and wet gains. MIX_create must run first,
// because voice calls find no voice until it has. MIX_playinit then builds a fresh chain, the
// pitch and filter setters add to it, and MIX_play starts it. MIX_audioslice does the mixing, and
// MIX_stop frees the chain and leaves a level behind that the next slice fades out. All of this
// shares the one global state below.
SNDMIXSTATE sndmix_cpu;

namespace Snd {
u16 gFastestTimeMultFixedPoint = 4096;
}

namespace {
// The channel buffers hold exactly this many samples, so no slice may be longer.
constexpr s32 kSlice = 160;
constexpr s32 kRamp = 16;

void* NewFromHeap(u32 size) { return SNDMEMI_allocz(s32(size)); }
void DeleteFromHeap(void* p) { SNDMEMI_free(p); }

// Moves a pointer up by at most 63 bytes, so the block needs that much to spare: 0x1010 becomes
// 0x1040. Keep the unaligned pointer too, as that is the one to free.
f32* Align64(void* p) {
  const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63);
  return reinterpret_cast<f32*>(a);
}

// Returns null before MIX_create, after MIX_destroy and for an index out of range, which makes the
// public voice calls harmless no-ops in those cases.
SNDMIXVOICE* Voice(s32 v) {
  if (!sndmix_cpu.created || v < 0 || v >= sndmix_cpu.voices) return nullptr;
  return &sndmix_cpu.voice[v];
}

s32 Buses() { return Snd::gMaxFxBuses < 1 ? 1 : Snd::gMaxFxBuses; }
// Does not check b, so callers must keep it from 0 to Buses() - 1.
bool BusExists(s32 b) { return sndmix_cpu.busflags && sndmix_cpu.busflags[b] && sndmix_cpu.wetbuffers[b]; }

s32 Row(s32 rep) {
  switch (rep) {
    case 7: return 0;
    case 10: return 1;
    case 4: return 2;
    case 22: return 3;
    case 16: return 4;
    case 23: return 5;
    default: return -1;
  }
}

// The column order (one-shot, loop, packet) must match the column MIX_playinit picks.
void Register(s32 row, UNPACKINITFN oneshot, s32 s0, UNPACKINITFN loop, s32 s1, UNPACKINITFN packet, s32 s2) {
  sndmix_cpu.unpackers[row][0] = {oneshot, s0};
  sndmix_cpu.unpackers[row][1] = {loop, s1};
  sndmix_cpu.unpackers[row][2] = {packet, s2};
}

// Gives zeroed raw memory without running a constructor, so T must be plain data with the stage
// header first. Returns null when the heap is out of room.
template <typename T>
T* NewStage() {
  void* p = SNDMEMI_allocz(s32(sizeof(T)));
  if (p) std::memset(p, 0, sizeof(T));
  return static_cast<T*>(p);
}

// Reads next before freeing a stage, and calls restore while the state still exists. The shortcut
// pointers lead into the freed stages, so they must be cleared along with the chain.
void FreeChain(SNDMIXVOICE& v) {
  SNDFILTERHDR* s = v.chain;
  while (s) {
    SNDFILTERHDR* next = s->next;
    if (s->restore) s->restore(s);
    SNDMEMI_free(s);
    s = next;
  }
  v.chain = nullptr;
  v.decoder = nullptr;
  v.timestretch = nullptr;
  v.resampler = nullptr;
  v.lowpass = nullptr;
  v.highpass = nullptr;
  v.position = nullptr;
}

// Adds a level that dies away over 16 samples: 1700 gives 1600, 1500 and so on down to 100. This
// lets the last sample of a stopped voice sink to zero without a click.
void FadeIn(f32* buf, f32 level) {
  for (s32 i = 0; i < kRamp; ++i) buf[i] += level * f32(kRamp - i) / 17.0f;
}

// Mixes 16 samples at a gain stepping from current to target; target becomes current.
void RampMix(const f32* src, f32* dst, f32* current, f32 target) {
  const f32 c = *current;
  if (c == target) {
    if (c != 0.0f) sndmix_cpu.mix(kRamp, src, dst, c);
  } else {
    const f32 d = target - c;
    // The steps are seventeenths, so the last sample is one step short of the target and the
    // samples after the ramp land on it. From 0 to 17 the gains run 1, 2, up to 16.
    for (s32 i = 0; i < kRamp; ++i) dst[i] += src[i] * (c + f32(i + 1) * d / 17.0f);
  }
  *current = target;
}
}  // namespace

void mixc(s32 count, const f32* source, f32* destination, f32 gain) {
  for (s32 i = 0; i < count; ++i) destination[i] += source[i] * gain;
}

void MIX_reset() {
  sndmix_cpu.mix = mixc;
  sndmix_cpu.decode16 = decode16x87;
}

// A second call while the mixer exists returns 0 and ignores the new parameters.
s32 MIX_create(const SNDMIXPARAMS* p) {
  if (sndmix_cpu.created) return 0;
  SNDMIXSTATE& m = sndmix_cpu;
  // Starting from all null lets a failed create tell which blocks were allocated.
  m = SNDMIXSTATE{};
  CODASetNew(NewFromHeap);
  CODASetDelete(DeleteFromHeap);
  Snd::Coda::System::SetMemCpy(Snd::Util::MemCpy);
  m.rate = p->rate;
  m.fastest = p->fastest ? p->fastest : 4096;
  m.voices = p->voices;
  // The per-channel arrays have six entries.
  m.channels = p->channels < 1 ? 1 : p->channels > 6 ? 6 : p->channels;
  m.voicefree = p->voicefree;
  SNDSYS_entercritical();
  MIX_createFxglobals();
  // Room for the slowest speed and for the resampler's largest pull at 4.0.
  s32 frames = 640 * 4096 / m.fastest;
  // At normal speed (4096) the first figure is 640, but the resampler can pull 4 * 160 + 5 = 645,
  // so that wins and is rounded up to 656.
  if (frames < SFILTER_rsfmaxpull(kSlice)) frames = SFILTER_rsfmaxpull(kSlice);
  frames = (frames + 15) & ~15;
  m.scratchframes = frames;
  void* b0 = SNDMEMI_allocz(frames * 4 + 64);
  void* b1 = SNDMEMI_allocz(frames * 4 + 64);
  bool ok = b0 && b1;
  m.decodescratch = b0 ? Align64(b0) : nullptr;
  m.voicescratch = b1 ? Align64(b1) : nullptr;
  for (s32 c = 0; c < m.channels; ++c) {
    // 160 floats take 640 bytes, and the other 64 leave room for Align64.
    m.chanblock[c] = SNDMEMI_allocz(704);
    ok = ok && m.chanblock[c];
    m.chanbuf[c] = m.chanblock[c] ? Align64(m.chanblock[c]) : nullptr;
  }
  const s32 buses = Buses();
  // One allocation holds all voice records, followed by the gains: for each voice its current wet
  // gains, then its targets. With 2 buses, voice 1 has wet at floats 4 and 5 and wettarget at 6
  // and 7.
  const s32 record = s32(sizeof(SNDMIXVOICE)) + 2 * buses * s32(sizeof(f32));
  u8* voices = m.voices ? static_cast<u8*>(SNDMEMI_allocz(record * m.voices)) : nullptr;
  ok = ok && (voices || !m.voices);
  if (voices) {
    std::memset(voices, 0, size_t(record) * m.voices);
    m.voice = reinterpret_cast<SNDMIXVOICE*>(voices);
    f32* gains = reinterpret_cast<f32*>(voices + sizeof(SNDMIXVOICE) * m.voices);
    for (s32 v = 0; v < m.voices; ++v) {
      m.voice[v].wet = gains + 2 * buses * v;
      m.voice[v].wettarget = gains + 2 * buses * v + buses;
    }
  }
  m.scratchblock[0] = b0;
  m.scratchblock[1] = b1;
  // Set before the failure test because MIX_destroy does nothing while it is false. MIX_destroy
  // also enters the critical section itself, so it is left first.
  m.created = true;
  if (!ok) {
    SNDSYS_leavecritical();
    MIX_destroy();
    return SND_ERR_NOVOICE;
  }
  Register(0, SFILTER_unpackfinit, sizeof(UNPACKF_STATE), SFILTER_unpacklfinit, sizeof(UNPACKLF_STATE),
           SFILTER_unpackpfinit, sizeof(UNPACKPF_STATE));
  Register(1, SFILTER_unpackxafinit, sizeof(UNPACKXAF_STATE), SFILTER_unpackxalfinit, sizeof(UNPACKXALF_STATE),
           SFILTER_unpackxapfinit, sizeof(UNPACKXAPF_STATE));
  // Reps 4 and 22 share the same unpackers.
  for (s32 row = 2; row <= 3; ++row)
    Register(row, SFILTER_unpackquorvelfinit, sizeof(UNPACKQUORVELF_STATE), SFILTER_unpackquorvellfinit,
             sizeof(UNPACKQUORVELLF_STATE), SFILTER_unpackquorvelpfinit, sizeof(UNPACKQUORVELPF_STATE));
  MIX_reset();
  for (s32 c = 0; c < m.channels; ++c) {
    SFILTER_ft24_32init(&m.converters[c]);
    std::memset(m.chanbuf[c], 0, sizeof(f32) * kSlice);
  }
  SNDSYS_leavecritical();
  return 0;
}

void MIX_destroy() {
  SNDMIXSTATE& m = sndmix_cpu;
  if (!m.created) return;
  SNDSYS_entercritical();
  // The chains go first, since their heads live in the voice array freed below. That array's block
  // also holds the wet gains.
  for (s32 v = 0; v < m.voices && m.voice; ++v) FreeChain(m.voice[v]);
  MIX_destroyFxglobals();
  SNDMEMI_free(m.voice);
  // These are the raw blocks, not the aligned pointers made from them.
  SNDMEMI_free(m.scratchblock[0]);
  SNDMEMI_free(m.scratchblock[1]);
  for (s32 c = 0; c < 6; ++c) SNDMEMI_free(m.chanblock[c]);
  m = SNDMIXSTATE{};
  SNDSYS_leavecritical();
}

// Drops every stage of the voice's previous sound, so pitch, filters and user stages must be set
// again after this call. Gain targets survive it. The voice stays silent until MIX_play.
s32 MIX_playinit(s32 voice, s32 rep, s32 mode, const void* data, const void* loopdata, const void* tsdata,
                 s32 channels, s32 frames, s32 loopstart, s32 loopend, u32 datasize, u32 loopdatasize,
                 s32 version, s32 channel, s32 tssize, s32 packetplayer) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v) return SND_ERR_DEAD;
  FreeChain(*v);
  v->channel = u8(channel);
  // Mode 0 takes packets. Mode 1 loops only with a loop end above 0, and everything else plays
  // once.
  const s32 column = mode == 0 ? 2 : (mode == 1 && loopend > 0) ? 1 : 0;
  const s32 row = Row(rep);
  // A rep with no row, or a row with no unpacker, gets no decoder stage.
  if (row >= 0 && sndmix_cpu.unpackers[row][column].init) {
    const auto& u = sndmix_cpu.unpackers[row][column];
    SNDFILTERHDR* st = static_cast<SNDFILTERHDR*>(SNDMEMI_allocz(u.size));
    if (st) {
      std::memset(st, 0, size_t(u.size));
      UNPACKINITPARAMS p{};
      p.data = data;
      p.loopdata = loopdata;
      p.channels = channels;
      p.frames = frames;
      p.loopstart = loopstart;
      p.loopend = loopend;
      p.output = 1;
      p.voice = voice;
      p.version = version;
      p.datasize = datasize;
      p.loopdatasize = loopdatasize;
      p.packetplayer = packetplayer;
      p.channel = channel;
      u.init(st, &p);
      // Written after init, so these values hold whatever init left in the header.
      st->priority = SND_PRI_DECODER;
      st->channel = u8(channel);
      SFILTER_add(&v->chain, st);
      v->decoder = st;
      v->position = p.position;
    }
  }
  if (tsdata) {
    TIMESTRETCHSTATE* ts = NewStage<TIMESTRETCHSTATE>();
    if (ts) {
      // Without a given size the block is taken to be 65,541 bytes long, which bounds its splice
      // table.
      SFILTER_timestretchinit(ts, tsdata, tssize ? tssize : 6 + 0xFFFF, -1);
      ts->player = packetplayer;
      ts->hdr.priority = SND_PRI_TIMESTRETCH;
      ts->hdr.channel = u8(channel);
      SFILTER_add(&v->chain, &ts->hdr);
      v->timestretch = ts;
    }
  }
  v->state = 1;
  return 0;
}

// Copies the targets straight into the current gains, so a sound starts at its set level without a
// ramp. Clearing last means a stop before the first rendered slice adds no fade.
void MIX_play(s32 voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v) return;
  v->gainschanged = 0;
  v->last = 0.0f;
  std::memcpy(v->dry, v->drytarget, sizeof v->dry);
  std::memcpy(v->wet, v->wettarget, sizeof(f32) * size_t(Buses()));
  v->state = 2;
}

// Adds the voice's last sample, scaled by each gain, to the declick levels: 1000 at a dry gain of
// 0.5 leaves 500. Levels of several voices stopped between slices add up. It does not call
// voicefree.
void MIX_stop(s32 voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v) return;
  for (s32 c = 0; c < sndmix_cpu.channels; ++c) sndmix_cpu.declick[c] += v->last * v->dry[c];
  for (s32 b = 0; b < Buses(); ++b)
    if (BusExists(b)) sndmix_cpu.busdeclick[b] += v->last * v->wet[b];
  FreeChain(*v);
  v->state = 0;
}

// Used when a source ends by itself. The chain is already freed and the voice idle when voicefree
// hears of it.
void MIXI_stop(s32 voice) {
  MIX_stop(voice);
  if (sndmix_cpu.voicefree) sndmix_cpu.voicefree(voice);
}

// Sets only the target, which the next slice reaches through a 16-sample ramp.
void SNDMIX_setdrygain(s32 voice, s32 channel, f32 gain) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v || channel < 0 || channel >= 6) return;
  v->drytarget[channel] = gain;
  v->gainschanged = 1;
}

void SNDMIX_setwetgain(s32 voice, s32 bus, f32 gain) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v || bus < 0 || bus >= Buses()) return;
  v->wettarget[bus] = gain;
  v->gainschanged = 1;
}

void MIX_setpitch(s32 voice, u32 step) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v) return;
  if (!v->resampler) {
    RSFSTATE* r = NewStage<RSFSTATE>();
    if (!r) return;
    SFILTER_rsfinit(r, 0, 0);
    r->hdr.priority = SND_PRI_RESAMPLE;
    r->hdr.channel = v->channel;
    SFILTER_add(&v->chain, &r->hdr);
    v->resampler = r;
  }
  // Steps are 16.16, and the cap of 4.0 is the one the scratch buffers were sized for in
  // MIX_create.
  SFILTER_rsfsetpitch(v->resampler, step > 0x40000 ? 0x40000 : step);
}

// Has no effect unless MIX_playinit was given time-stretch data, as the stage is made only there.
void MIX_settimemult(s32 voice, s32 mult) {
  SNDMIXVOICE* v = Voice(voice);
  if (v && v->timestretch) SFILTER_timestretchsetratio(v->timestretch, mult);
}

// The cutoff is a fraction of half the sample rate, and 1.0 or more takes the stage out
// altogether.
void MIX_setlowpass(s32 voice, f32 cutoff) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v) return;
  if (cutoff >= 1.0f) {
    if (v->lowpass) {
      // Unlink before freeing, and clear the shortcut, or the next pull or setter would use freed
      // memory.
      SFILTER_remove(&v->chain, &v->lowpass->hdr);
      SNDMEMI_free(v->lowpass);
      v->lowpass = nullptr;
    }
    return;
  }
  if (!v->lowpass) {
    LPFRCSTATE* l = NewStage<LPFRCSTATE>();
    if (!l) return;
    SFILTER_createLPFRC(l);
    l->hdr.priority = SND_PRI_LOWPASS;
    l->hdr.channel = v->channel;
    SFILTER_add(&v->chain, &l->hdr);
    v->lowpass = l;
  }
  // At 48,000 Hz a cutoff of 0.25 gives 6,000 Hz. Cutoff and rate are both passed times 256, so
  // that becomes 1,536,000 against 12,288,000.
  const f32 hz = cutoff * f32(sndmix_cpu.rate) / 2.0f;
  SFILTER_modifyLPFRC(v->lowpass, s32(hz * 256.0f), s32(sndmix_cpu.rate * 256), 256);
}

// Here the cutoff is in whole Hz, unlike the low-pass fraction, and anything below 1 removes the
// stage.
void MIX_sethighpass(s32 voice, s32 cutoff) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v) return;
  if (cutoff < 1) {
    if (v->highpass) {
      SFILTER_remove(&v->chain, &v->highpass->hdr);
      SNDMEMI_free(v->highpass);
      v->highpass = nullptr;
    }
    return;
  }
  if (!v->highpass) {
    HPFSTATE* h = NewStage<HPFSTATE>();
    if (!h) return;
    SFILTER_createHPFFIR8(h);
    h->hdr.priority = SND_PRI_HIGHPASS;
    h->hdr.channel = v->channel;
    SFILTER_add(&v->chain, &h->hdr);
    v->highpass = h;
  }
  SFILTER_modifyHPFFIR8(v->highpass, cutoff * 256, s32(sndmix_cpu.rate * 256));
}

s32 MIX_filteradd(s32 voice, s32 channel, const SNDFILTERDEF* def) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v || !def || !def->filter) return SND_ERR_DEAD;
  // The state must at least hold the stage header, which is filled in below whatever size the
  // definition asks for.
  const s32 size = def->statesize < s32(sizeof(SNDFILTERHDR)) ? s32(sizeof(SNDFILTERHDR)) : def->statesize;
  SNDFILTERHDR* st = static_cast<SNDFILTERHDR*>(SNDMEMI_allocz(size));
  if (!st) return SND_ERR_NOVOICE;
  std::memset(st, 0, size_t(size));
  if (def->filterinit) def->filterinit(st, 0, channel, 0);
  // The header is filled after filterinit, so the definition's values win over anything it wrote
  // there.
  st->process = def->filter;
  st->restore = def->filterrestore;
  st->priority = def->priority;
  st->channel = u8(channel);
  SFILTER_add(&v->chain, st);
  return 0;
}

// Returns -1 when the voice has no decoder or no position function.
s32 MIX_getframe(s32 voice) {
  SNDMIXVOICE* v = Voice(voice);
  if (!v || !v->position || !v->decoder) return -1;
  return v->position(v->decoder);
}

void SNDMIX_setmasterlowpass() {}

void MIX_audioslice(s32** out, s32 frames) {
  SNDMIXSTATE& m = sndmix_cpu;
  if (!m.created) return;
  if (frames > kSlice) frames = kSlice;
  const s32 buses = Buses();
  for (s32 b = 0; b < buses; ++b) {
    // Each declick level is faded into the buffer once and then zeroed, so a stopped voice is not
    // heard again in the next slice.
    if (!BusExists(b) || m.busdeclick[b] == 0.0f) continue;
    FadeIn(m.wetbuffers[b], m.busdeclick[b]);
    m.busdeclick[b] = 0.0f;
  }
  for (s32 c = 0; c < m.channels; ++c) {
    std::memset(m.chanbuf[c], 0, sizeof(f32) * kSlice);
    if (m.declick[c] != 0.0f) FadeIn(m.chanbuf[c], m.declick[c]);
    m.declick[c] = 0.0f;
  }
  f32* vs = m.voicescratch;
  for (s32 i = 0; i < m.voices; ++i) {
    SNDMIXVOICE& v = m.voice[i];
    if (v.state != 2) continue;
    SNDFILTERHDR* head = v.chain;
    s32 offset = 0;
    // Changed gains split the slice: 16 frames are pulled and ramped, then the rest (144 of 160)
    // is pulled and mixed at the reached gains.
    if (v.gainschanged) {
      v.gainschanged = 0;
      const s32 r = head ? head->process(head, kRamp, m.decodescratch, vs, head->channel) : 0;
      if (r > 0) {
        v.last = vs[kRamp - 1];
        for (s32 b = 0; b < buses; ++b)
          if (BusExists(b)) RampMix(vs, m.wetbuffers[b], &v.wet[b], v.wettarget[b]);
        for (s32 c = 0; c < m.channels; ++c) RampMix(vs, m.chanbuf[c], &v.dry[c], v.drytarget[c]);
      } else {
        // With nothing to ramp, the gains jump to their targets.
        std::memcpy(v.dry, v.drytarget, sizeof v.dry);
        std::memcpy(v.wet, v.wettarget, sizeof(f32) * size_t(buses));
        if (r < 0) {
          MIXI_stop(i);
          continue;
        }
      }
      // Applies even when nothing was produced, so those 16 frames stay silent and the rest keeps
      // its place.
      offset = kRamp;
    }
    const s32 rest = frames - offset;
    if (rest <= 0 || !head) continue;
    const s32 r = head->process(head, rest, m.decodescratch, vs, head->channel);
    if (r < 0) {
      MIXI_stop(i);
      continue;
    }
    if (r == 0) continue;
    // Kept for MIX_stop, which fades out from this sample.
    v.last = vs[rest - 1];
    for (s32 c = 0; c < m.channels; ++c)
      if (v.dry[c] != 0.0f) m.mix(rest, vs, m.chanbuf[c] + offset, v.dry[c]);
    for (s32 b = 0; b < buses; ++b)
      if (BusExists(b) && v.wet[b] != 0.0f) m.mix(rest, vs, m.wetbuffers[b] + offset, v.wet[b]);
  }
  // Runs once all voices are mixed, so the bus sums are complete, and before the channels turn
  // into integers.
  if (m.fxprocessor) m.fxprocessor(frames);
  for (s32 c = 0; c < m.channels; ++c) {
    if (!out || !out[c]) continue;
    if (SNDFILTERHDR* f = m.master[c]) {
      // The channel goes in through the scratch argument and the result lands in decodescratch,
      // which the voices no longer need at this point.
      f->process(f, frames, m.chanbuf[c], m.decodescratch, f->channel);
      SFILTER_ft24_32conv(frames, m.decodescratch, out[c]);
    } else {
      SFILTER_ft24_32conv(frames, m.chanbuf[c], out[c]);
    }
  }
}
