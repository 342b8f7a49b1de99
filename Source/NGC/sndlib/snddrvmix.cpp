// The CPU-mixer device of the DSP driver: starts and stops the mixer, renders
// a slice per audio frame on the audio thread, hands the finished slice to
// the auxiliary-A return, and drives CPU voices (packet play, volume, pan,
// pitch, time, filters and effect sends) for the voice layer.
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/NGC/sndlib/snddrvmix.h"
#include "platform/byteorder.h"

namespace {
// Plays voices through the CPU mixer, whose voices are numbered after the DSP ones. A timbre or
// packet sound sets up its mixer voices and StartVoices sets them going. SndCpuRenderSlice then
// mixes 160 samples per channel and copies them to the front buffers, from which SndCpuInject adds
// them to the auxiliary return. Those two share the front buffers and the fresh flag, so the
// renderer changes them with interrupts disabled. SNDDRV_initmixer must succeed first; until then
// the voice calls do nothing or report failure.
struct CpuDrv {
  bool running;
  s32 channels;
  // The blocks as allocated, kept for freeing; out holds the 32-byte aligned pointers into them.
  void* outblock[6];
  s32* out[6];
  s32 front[6][160];  // the last finished slice, read by the frame callback
  bool fresh;
  // Last pan gains of each mixer voice, kept so that a volume change can be applied without a new
  // pan.
  f32 pan[kSndMaxCpuVoices][SND_MAXCHANNELS];
} g_cpu;

s32 DspVoices() { return sndgs.opts.dspvoices; }

// With 64 DSP voices and 32 mixer voices, numbers 64 to 95 qualify. While the mixer is off no
// voice does, which turns the setters below into no-ops.
bool IsCpu(s32 voice) {
  return g_cpu.running && voice >= DspVoices() && voice < DspVoices() + sndmix_cpu.voices;
}
s32 MixVoice(s32 voice) { return voice - DspVoices(); }

s32 Rows(s32 rep) { return rep == 7 || rep == 10 || rep == 4 || rep == 22 ? 1 : 0; }
}  // namespace

bool SndCpuVoice(s32 voice) { return IsCpu(voice); }
bool SndCpuMixerRunning() { return g_cpu.running; }

// Given to the mixer as its voice-end callback. Stops the other mixer channels of the same sound
// and frees their records, leaving the master's record for last. A voice whose record is already
// free is ignored.
void SNDDRV_mixvoicefree(s32 mixvoice) {
  const s32 v = DspVoices() + mixvoice;
  if (v >= sndgs.totalvoices || Chan(v).state == 0) return;
  const CHANPUB& c = Chan(v);
  const s32 master = c.master == -1 ? v : c.master;
  CHANPUB m = Chan(master);  // a copy: freeing changes the record
  // The sound ends when any of its channels ends.
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
    const s32 cv = m.voices[k];
    if (cv >= 0 && cv != v && IsCpu(cv)) MIX_stop(MixVoice(cv));
    if (cv >= 0 && cv != master && Chan(cv).state != 0) SNDVOICEI_free(cv);
  }
  if (Chan(master).state != 0) SNDVOICEI_free(master);
}

// Creates the mixer and its output buffers. Returns 0 without doing anything if it already runs or
// no CPU voices are configured; in the latter case it stays off.
s32 SNDDRV_initmixer() {
  if (g_cpu.running) return 0;
  if (sndgs.opts.cpuvoices == 0) return 0;
  // Clamps the output count to between 2 and 4, so 1 becomes 2 and 6 becomes 4. SndCpuInject
  // relies on this limit for its channel tables.
  const s32 channels = sndgs.opts.channels < 2 ? 2 : sndgs.opts.channels > 4 ? 4 : sndgs.opts.channels;
  SNDMIXPARAMS p{kSndOutputRate, Snd::gFastestTimeMultFixedPoint, sndgs.opts.cpuvoices, u8(channels), 0,
                 SNDDRV_mixvoicefree};
  if (MIX_create(&p) < 0) return SND_ERR_NOVOICE;
  SNDSYS_entercritical();
  g_cpu.channels = channels;
  bool ok = true;
  for (s32 c = 0; c < channels; ++c) {
    // A slice takes 160 samples x 4 bytes = 640 bytes; the other 32 leave room for the alignment.
    g_cpu.outblock[c] = SNDMEMI_allocz(672);
    ok = ok && g_cpu.outblock[c];
    if (g_cpu.outblock[c])
      g_cpu.out[c] = reinterpret_cast<s32*>((reinterpret_cast<uintptr_t>(g_cpu.outblock[c]) + 31) & ~uintptr_t(31));
  }
  // The frame callback reads these with interrupts disabled.
  const OSIntrState s = OSDisableInterrupts();
  std::memset(g_cpu.front, 0, sizeof g_cpu.front);
  g_cpu.fresh = false;
  // Set once the buffers are ready, and only if every allocation succeeded.
  g_cpu.running = ok;
  OSRestoreInterrupts(s);
  SNDSYS_leavecritical();
  if (!ok) {
    // Called after leaving the critical section, because it enters that section itself. It also
    // frees whichever buffers were obtained.
    SNDDRV_restoremixer();
    return SND_ERR_NOVOICE;
  }
  return 0;
}

void SNDDRV_restoremixer() {
  SNDSYS_entercritical();
  const OSIntrState s = OSDisableInterrupts();
  // Cleared before the buffers go, so that the frame callback and new render calls return early.
  g_cpu.running = false;
  OSRestoreInterrupts(s);
  for (s32 c = 0; c < 6; ++c) {
    SNDMEMI_free(g_cpu.outblock[c]);
    g_cpu.outblock[c] = nullptr;
    g_cpu.out[c] = nullptr;
  }
  SNDSYS_leavecritical();
  MIX_destroy();
}

void SndCpuRenderSlice() {
  if (!g_cpu.running) return;
  MIX_audioslice(g_cpu.out, 160);
  // The mix itself runs with interrupts on; they are held off just for the copy, so the callback
  // cannot read a half-written slice.
  const OSIntrState s = OSDisableInterrupts();
  for (s32 c = 0; c < g_cpu.channels; ++c) std::memcpy(g_cpu.front[c], g_cpu.out[c], sizeof g_cpu.front[c]);
  g_cpu.fresh = true;
  OSRestoreInterrupts(s);
}

// Adds the latest slice to the auxiliary buffers, on top of what they already hold. Clearing fresh
// means each slice is used once: if no new one is ready, nothing is added instead of repeating the
// old one.
void SndCpuInject(void* data) {
  if (!g_cpu.running || !g_cpu.fresh || !data) return;
  s32** aux = static_cast<s32**>(data);
  // Mixer channels in speaker order; the return buffers are L, R, then the
  // rear pair's left and right in surround.
  static constexpr s32 kStereo[2] = {1, 0};
  // Mixer channel 0 goes to the right buffer, 1 to rear right, 2 to rear left and 3 to left.
  static constexpr s32 kQuad[4] = {1, 3, 2, 0};
  const bool quad = g_cpu.channels >= 4;
  for (s32 c = 0; c < g_cpu.channels; ++c) {
    s32* dst = aux[quad ? kQuad[c] : kStereo[c & 1]];
    for (s32 i = 0; i < 160; ++i) dst[i] += g_cpu.front[c][i];
  }
  g_cpu.fresh = false;
}

// ---------------------------------------------------------------------------
// CPU voices
// ---------------------------------------------------------------------------
void SndCpuSetVol(s32 voice) {
  if (!IsCpu(voice)) return;
  const CHANPUB& c = Chan(voice);
  const s32 mv = MixVoice(voice);
  // Dry level 127 at volume 1.0 gives a level of 1.0, which the stored pan gain then scales for
  // each output. The effect sends below depend on neither pan nor dry level.
  const f32 level = c.volume * f32(c.drylevel) / 127.0f;
  for (s32 k = 0; k < g_cpu.channels; ++k) SNDMIX_setdrygain(mv, k, level * g_cpu.pan[mv][k]);
  for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) SNDMIX_setwetgain(mv, b, c.volume * c.fxlevels[b]);
}

void SndCpuSetPan(s32 voice, const f32* gains) {
  if (!IsCpu(voice)) return;
  // The caller's array must hold SND_MAXCHANNELS gains, even when fewer outputs are in use.
  std::memcpy(g_cpu.pan[MixVoice(voice)], gains, sizeof(f32) * SND_MAXCHANNELS);
  SndCpuSetVol(voice);
}

s32 SndCpuSetPitch(s32 master) {
  const CHANPUB& m = Chan(master);
  // Multiplies before dividing to keep the fraction. A sample at half the output rate gives 2048;
  // with pitch 4096 the step is 2048 x 16 = 0x8000, or half a sample per output sample.
  const u32 base = u32(m.samplerate) * 4096 / kSndOutputRate;
  const u32 step = (base * m.pitch / 4096) * 16;  // 4.12 to 16.16
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (IsCpu(m.voices[k])) MIX_setpitch(MixVoice(m.voices[k]), step);
  return 0;
}

s32 SndCpuTimeMult(s32 master, u16 mult) {
  const CHANPUB& m = Chan(master);
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (IsCpu(m.voices[k])) MIX_settimemult(MixVoice(m.voices[k]), mult);
  return 0;
}

s32 SndCpuFxLevel(s32 master, s32 bus) {
  const CHANPUB& m = Chan(master);
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
    const s32 v = m.voices[k];
    if (!IsCpu(v) || bus < 0 || bus >= Snd::gMaxFxBuses) continue;
    const CHANPUB& c = Chan(v);
    // Channel index 5 gets no effect send, matching SNDDRV_allocateaxvoice.
    SNDMIX_setwetgain(MixVoice(v), bus, k == 5 ? 0.0f : c.volume * c.fxlevels[bus]);
  }
  return 0;
}

// Reads the position from the sound's first channel; -1 means that channel is not a mixer voice.
s32 SndCpuGetFrame(s32 master) {
  const CHANPUB& m = Chan(master);
  return IsCpu(m.voices[0]) ? MIX_getframe(MixVoice(m.voices[0])) : -1;
}

s32 SndCpuFilterAdd(s32 master, const SNDFILTERDEF* def) {
  const CHANPUB& m = Chan(master);
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (IsCpu(m.voices[k])) MIX_filteradd(MixVoice(m.voices[k]), k, def);
  return 0;
}

// Stops the mixer voices and leaves the channel records to the caller. A channel count of zero is
// treated as one.
void SndCpuStop(s32 master) {
  const CHANPUB& m = Chan(master);
  const s32 n = m.channels < 1 ? 1 : m.channels;
  for (s32 k = 0; k < n && k < s32(SND_MAXCHANNELS); ++k)
    if (m.voices[k] >= 0 && IsCpu(m.voices[k])) MIX_stop(MixVoice(m.voices[k]));
}

namespace {
// Starts a set-up sound's voices: directions, volume, pitch, speed, effect
// send and filters, then plays every channel.
void StartVoices(s32 master, s32 channels, u16 timemult, u16 lowpass, u16 highpass) {
  const CHANPUB& m = Chan(master);
  for (s32 k = 0; k < channels; ++k) {
    Snd::Hal::SetPan(m.voices[k]);
    Snd::Hal::SetVol(m.voices[k]);
  }
  SndCpuSetPitch(master);
  SndCpuTimeMult(master, timemult);
  SndCpuFxLevel(master, 0);
  // A cutoff of 0, or one at or above half the output rate, leaves the filter off.
  if (lowpass > 0 && lowpass < kSndOutputRate / 2) SNDPLATFORM_lowpass(master, lowpass);
  if (highpass > 0 && highpass < kSndOutputRate / 2) SNDPLATFORM_highpass(master, highpass);
  // A separate loop, so that all channels are set up before the first one starts.
  for (s32 k = 0; k < channels; ++k) MIX_play(MixVoice(m.voices[k]));
}
}  // namespace

// Plays a timbre straight from the resident part of its bank. All checks come before the channel
// record or any mixer voice is touched, so a refusal leaves both as they were.
s32 SndCpuTimbrePlay(const SNDIPATCHHEADER* h, const void* base, s32 master, u16 timemult, u16 lowpass,
                     u16 highpass) {
  CHANPUB& m = Chan(master);
  // The data is bounded only by the resident part of the bank whose check
  // held it there: a timbre of no bank, or not coded for the mixer, is not played.
  const BANKVER5* bank = SNDBANKI_bank(m.bank);
  if (!bank || base != bank || !(h->rendermode & SND_RENDER_CPU)) return SND_ERR_NOTONCONSOLE;
  if (!Rows(h->samplerep) || h->channels < 1 || h->channels > s32(SND_MAXCHANNELS)) return SND_ERR_NOTPOSSIBLE;
  for (s32 k = 0; k < h->channels; ++k)
    if (!IsCpu(m.voices[k])) return SND_ERR_NOVOICE;
  const u8* start = reinterpret_cast<const u8*>(bank);
  const u32 resident = plat::be32(bank->residentsize);
  for (s32 k = 0; k < h->channels; ++k)
    if (h->sampleoffsets[k] >= resident) return SND_ERR_NOTPOSSIBLE;
  m.samplerate = h->samplerate;
  m.framecount = h->framecount;
  m.channels = u8(h->channels);
  m.samplerep = h->samplerep;
  for (s32 k = 0; k < h->channels; ++k) {
    const u32 at = h->sampleoffsets[k];
    // Added in 64 bits so that large offsets cannot wrap back into range. With 0x1000 resident
    // bytes, a first offset of 0x400 and a loop offset of 0x200, the loop data starts at 0x600
    // with 0xA00 bytes left. A position past the end gives no loop data.
    const u64 loopat = u64(h->sampleoffsets[0]) + h->loopoffsets[k];
    const u8* loop = loopat < resident ? start + loopat : nullptr;
    MIX_playinit(MixVoice(m.voices[k]), h->samplerep, 1, start + at, loop, h->tsdata[k], h->channels,
                 s32(h->framecount), h->loopstart, h->loopend, resident - at, loop ? u32(resident - loopat) : 0,
                 h->platformver, k, h->tsdatasize[k]);
  }
  StartVoices(master, h->channels, timemult, lowpass, highpass);
  return 0;
}

// Sets up mixer voices for packet data: they get the player number, with no sample pointers or
// lengths. The record's sample rate, channel count and pitch must already be set, since
// SndCpuSetPitch reads them when the voices start.
s32 SndCpuPacketPlay(s32 player, s32 master, u16 timemult, u16 lowpass, u16 highpass, const SNDSAMPLEFORMAT* f,
                     const SNDSAMPLEATTR* a) {
  CHANPUB& m = Chan(master);
  if (!Rows(f->samplerep)) return SND_ERR_NOTPOSSIBLE;
  for (s32 k = 0; k < f->channels; ++k)
    if (!IsCpu(m.voices[k])) return SND_ERR_NOVOICE;
  m.framecount = 0;
  for (s32 k = 0; k < f->channels; ++k) {
    const s32 v = m.voices[k];
    MIX_playinit(MixVoice(v), f->samplerep, 0, nullptr, nullptr, a->ptsdata[k], f->channels, 0, 0, 0, 0, 0,
                 a->platformver, k, a->tsdatasize[k], player);
  }
  StartVoices(master, f->channels, timemult, lowpass, highpass);
  return 0;
}
