// DSP voice driver: AX voices for a sound's channels, one-shot and looping
// samples from auxiliary RAM, the 100 Hz serve, transfers to auxiliary RAM
// and the double-buffered rings that feed packet play to DSP voices.
//
// Sections: [state] [voices] [samples] [serve] [aux RAM and transfers]
//           [packet channels]
#include <algorithm>
#include <cstring>

#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "platform/byteorder.h"
#include "platform/cache.h"

// Plays sounds on AX voices of the DSP. A timbre or packet sound fills its master channel record,
// takes one AX voice per channel through SNDDRV_allocateaxvoice, and then gets addresses and
// decoder state. iSNDserve drives what follows: it refills packet rings, frees one-shots that have
// stopped, and releases voices queued by the drop callback. All of this shares snddrv, whose
// slots, transfer table and packet channels SndDrvInitState must set up first. Sample data reaches
// auxiliary RAM through SNDDRV_dmapost, whose callback frees the transfer's slot.
SndDriverState snddrv{};

// ============================================================================
// [state]
// ============================================================================

void SndDrvInitState() {
  // An id of -1 marks a free slot. Zero is a valid transfer id, so a table that was merely zeroed
  // would look full and SNDDRV_dmapost would refuse every request.
  for (SndTransfer& x : snddrv.xfer) {
    x = SndTransfer{};
    x.id = -1;
  }
  // Rounds up to a 32-byte boundary, so 0x1004 becomes 0x1020. The store needs up to 31 spare
  // bytes beyond kSndSilenceBytes for this.
  const uintptr_t p = reinterpret_cast<uintptr_t>(snddrv.silencestore);
  snddrv.silencemain = reinterpret_cast<u8*>((p + 31) & ~uintptr_t(31));
  std::memset(snddrv.silencemain, 0, kSndSilenceBytes);
  // With notacquired set, SNDDRV_axvoice gives null for the slot until a voice is allocated;
  // startpos -1 keeps it out of the one-shot scan in iSNDserve.
  for (SndDspSlot& s : snddrv.slots) {
    s = SndDspSlot{};
    s.startpos = -1;
    s.pktchan = -1;
    s.notacquired = 1;
  }
  snddrv.freecount = 0;
  for (SNDDRVPKTCHAN*& pc : snddrv.pktchans) pc = nullptr;
}

// A byte address: SNDPLATFORM_playtimbre doubles it for ADPCM nibbles and halves it for 16-bit
// samples.
u32 SNDDRV_silenceaddr() { return snddrv.silence; }

// What the voice library writes back after each frame, read whole.
void SndDrvReadVoice(const AXVPB* ax, u16* state, u32* address) {
  const OSIntrState s = OSDisableInterrupts();
  if (state) *state = ax->pb.state;
  if (address) *address = ax->pb.addr.currentAddress;
  OSRestoreInterrupts(s);
}

// Tests notacquired and not just the pointer, because a slot queued for release keeps its AX
// pointer until SNDDRV_freenextframe and must not be driven meanwhile.
AXVPB* SNDDRV_axvoice(s32 voice) {
  if (voice < 0 || voice >= SND_MAXDSPVOICES) return nullptr;
  const SndDspSlot& s = snddrv.slots[voice];
  return s.notacquired ? nullptr : s.ax;
}

// ============================================================================
// [voices]
// ============================================================================

namespace {

// Maps the sound library's priority to AX's range by dividing by three: 60 gives 20, 0 is raised
// to 1, and 100 gives 33, which becomes 30. The value 101 asks for a voice that AX may not take
// away.
u32 AxPriority(s32 priority) {
  if (priority == 101) return AX_PRIORITY_NODROP;
  s32 p = priority / 3;
  if (p < 1) p = 1;
  if (p > 31) p = 30;
  return u32(p);
}

bool Quad() { return Snd::gTotalOutputChannels >= 4 || sndgs.opts.channels >= 4; }

}  // namespace

// Releases the slot's mixer channel and channel record, then deals with the AX voice by mode. Mode
// 0 frees it at once, mode 2 queues it for SNDDRV_freenextframe, and mode 1 just forgets the
// pointer because AX has already taken the voice back. Out-of-range voices are ignored.
void SNDDRV_freeaxvoice(s32 voice, s32 mode) {
  if (voice < 0 || voice >= SND_MAXDSPVOICES) return;
  SndDspSlot& s = snddrv.slots[voice];
  if (s.ax) SNDDRV_DSPMixerReleaseChannel(s.ax);
  s.startpos = -1;
  if (voice < sndgs.totalvoices && Chan(voice).state != 0) SNDVOICEI_free(voice);
  if (mode == 0) {
    if (s.ax && !s.notacquired) AXFreeVoice(s.ax);
    if (s.freenext) --snddrv.freecount;
    s.freenext = 0;
    s.ax = nullptr;
  } else if (mode == 2) {
    // The pointer stays in the slot so that SNDDRV_freenextframe can free it. The freenext test
    // stops a second call from counting the same voice twice.
    if (!s.notacquired && s.ax && !s.freenext) {
      s.freenext = 1;
      ++snddrv.freecount;
    }
  } else {
    if (s.freenext) --snddrv.freecount;
    s.freenext = 0;
    s.ax = nullptr;
  }
  s.playing = 0;
  // Set after the branches, since they need to know whether the slot held a voice on entry.
  s.notacquired = 1;
}

// AX calls this when it takes a voice away; userContext holds the voice number given at
// acquisition. One lost channel ends the whole sound: if voices 4 and 5 form a stereo pair and 5
// is dropped, 5 is forgotten with mode 1 and 4 is queued with mode 2. A master of -1 means the
// voice is its own master.
void SNDDRV_callbackdropvoice(AXVPB* vpb) {
  const s32 dropped = s32(vpb->userContext);
  if (dropped < 0 || dropped >= SND_MAXDSPVOICES || !sndgs.chanpub) return;
  const CHANPUB& c = Chan(dropped);
  const s32 master = c.master == -1 ? dropped : c.master;
  CHANPUB m = Chan(master);  // a copy: freeing changes the record
  SNDDRV_freeaxvoice(dropped, 1);
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
    const s32 v = m.voices[k];
    if (v >= 0 && v != dropped) SNDDRV_freeaxvoice(v, 2);
  }
  if (master != dropped && Chan(master).state != 0) SNDVOICEI_free(master);
}

// Frees the AX voices queued by mode 2. The scan ends as soon as freecount reaches zero, so the
// count must match the number of freenext flags or queued voices would be left behind.
void SNDDRV_freenextframe() {
  for (s32 v = 0; v < SND_MAXDSPVOICES && snddrv.freecount > 0; ++v) {
    SndDspSlot& s = snddrv.slots[v];
    if (!s.freenext) continue;
    if (s.ax) AXFreeVoice(s.ax);
    s.ax = nullptr;
    s.freenext = 0;
    --snddrv.freecount;
  }
}

// Acquires an AX voice for each channel of the sound, or none: returns 1 on success, and 0 after
// undoing the partial work. The master's channel count and voice list must be filled in and valid
// beforehand, as the voice numbers index the slots directly.
s32 SNDDRV_allocateaxvoice(s32 voice) {
  const CHANPUB& m = Chan(voice);
  const u32 prio = AxPriority(m.priority);
  s32 failed = -1;
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
    const s32 v = m.voices[k];
    SndDspSlot& s = snddrv.slots[v];
    // Storing a new pointer over the queued one would lose the old voice, and the leftover flag
    // would make SNDDRV_freenextframe free the new one.
    if (s.freenext && s.ax) {  // its old AX voice was still waiting to go
      AXFreeVoice(s.ax);
      s.freenext = 0;
      --snddrv.freecount;
    }
    AXVPB* ax = AXAcquireVoice(prio, SNDDRV_callbackdropvoice, u32(v));
    if (!ax) {
      s.notacquired = 1;
      s.ax = nullptr;
      failed = k;
      break;
    }
    s.ax = ax;
    s.notacquired = 0;
    const CHANPUB& c = Chan(v);
    // A muted pan leaves all gains at zero. Fold-down target 0 feeds the first two outputs
    // equally; other targets derive the gains from the azimuth.
    f32 g[SND_MAXCHANNELS] = {};
    if (!c.mutepan) {
      if (Snd::gFoldDownTarget == 0)
        g[0] = g[1] = 0.7071068f;
      else
        SNDI_aztospkrvol(c.azimuth, g);
    }
    std::memcpy(s.gains, g, sizeof g);
    const bool lfe = k == 5;
    // Scales to nearly the top of a signed 16-bit range: volume 1.0 with dry level 127 gives 127 x
    // 258 = 32766.
    const s32 dry = s32(c.volume * f32(c.drylevel) * 258.0f);
    // Channel index 5 sends nothing to the effect bus, and with four or more outputs its dry
    // signal is muted as well.
    const u16 aux = lfe ? 0 : u16(s32(c.volume * c.fxlevels[0] * 32767.0f));
    SNDDRV_DSPMixerInitChannel(ax, lfe && Quad() ? kMixNoDry : 0, dry, aux, 0, g, c.azimuth,
                               c.mutepan || (lfe && Quad()));
  }
  if (failed < 0) return 1;
  // Walks back from the channel that failed: a failure at index 2 clears slots 2, 1 and 0. The
  // failed slot has a null pointer, so there is nothing to release for it.
  for (s32 k = failed; k >= 0; --k) {
    const s32 v = m.voices[k];
    SndDspSlot& s = snddrv.slots[v];
    if (s.ax && !s.notacquired) {
      SNDDRV_DSPMixerReleaseChannel(s.ax);
      AXFreeVoice(s.ax);
    }
    s.ax = nullptr;
    s.notacquired = 1;
    s.playing = 0;
  }
  // Copied before the records are freed, because SNDVOICEI_free changes the record that m refers
  // to.
  const CHANPUB mc = m;
  for (s32 k = failed; k >= 0; --k)
    if (Chan(mc.voices[k]).state != 0) SNDVOICEI_free(mc.voices[k]);
  return 0;
}

// ============================================================================
// [samples]
// ============================================================================

namespace {

// Loop and end addresses must not sit on a frame's header nibbles.
u32 OffHeader(u32 nibble) { return (nibble & 15) < 2 ? (nibble & ~15u) + 2 : nibble; }

// Reads a 40-byte big-endian block: sixteen coefficients in bytes 0 to 31, then gain,
// predictor/scale and the two history samples. A null block leaves everything zero.
void ReadCoefs(const u8* block, AXPBADPCM* p) {
  *p = AXPBADPCM{};
  if (!block) return;
  for (int i = 0; i < 16; ++i) p->coefs[i] = s16(plat::be16(block + i * 2));
  p->gain = plat::be16(block + 32);
  p->predScale = plat::be16(block + 34);
  p->yn1 = s16(plat::be16(block + 36));
  p->yn2 = s16(plat::be16(block + 38));
}

}  // namespace

// Starts a sample held in auxiliary RAM, or passes the sound to the CPU mixer when its render mode
// lacks the DSP bit. The header is checked before the channel record changes; the record must then
// be filled before allocation, which loops over its channel count. Returns 0 or an error code.
s32 SNDPLATFORM_playtimbre(const SNDIPATCHHEADER* h, const void* bank, s32 voice, u16 timemult, u16 lowpass,
                           u16 highpass) {
  CHANPUB& m = Chan(voice);
  if (!(m.rendermode & SND_RENDER_DSP))
    return SndCpuMixerRunning() ? SndCpuTimbrePlay(h, bank, voice, timemult, lowpass, highpass)
                                : SND_ERR_NOTONCONSOLE;
  if (h->samplerep != SND_REP_PCM16 && h->samplerep != SND_REP_DSPADPCM) return SND_ERR_NOTPOSSIBLE;
  // The header's channel count comes from the bank: it must fit the voice
  // list, and every channel needs a voice reserved for it.
  if (h->channels < 1 || h->channels > s32(SND_MAXCHANNELS)) return SND_ERR_NOTPOSSIBLE;
  for (s32 k = 0; k < h->channels; ++k)
    if (m.voices[k] < 0 || m.voices[k] >= SND_MAXDSPVOICES) return SND_ERR_NOVOICE;
  m.samplerate = h->samplerate;
  m.framecount = h->framecount;
  m.channels = u8(h->channels);
  m.samplerep = h->samplerep;
  // A negative loop end marks a one-shot.
  const bool looping = h->loopend >= 0;
  const bool adpcm = h->samplerep == SND_REP_DSPADPCM;
  const u32 aram = h->sampleaddr ? plat::be32(h->sampleaddr) : 0;
  u32 base, stride, loopstart, end;
  if (adpcm) {
    // AX addresses ADPCM in nibbles, two per byte. A frame is 16 nibbles holding 14 samples after
    // a two-nibble header, so each channel takes whole frames: 28 samples need 32 nibbles, 29 need
    // 48.
    base = aram * 2;
    stride = (h->framecount + 13) / 14 * 16;
    loopstart = looping ? u32(h->loopstart) * 8 / 7 : 0;
    end = (looping ? u32(h->loopend) : h->framecount - 1) * 8 / 7;
  } else {
    // PCM addresses count 16-bit samples, with the channels stored one after another. From byte
    // 0x4000 with 1000 frames, channel 1 starts at 8192 + 1000 = 9192.
    base = aram / 2;
    stride = h->framecount;
    loopstart = looping ? u32(h->loopstart) : 0;
    end = looping ? u32(h->loopend) : h->framecount - 1;
  }
  // Set on the master's slot alone, so the scan in iSNDserve finds a finished sound once and frees
  // all its channels from there.
  snddrv.slots[voice].startpos = s32(base);
  if (!SNDDRV_allocateaxvoice(voice)) return SND_ERR_NOVOICE;
  for (s32 k = 0; k < m.channels; ++k) {
    Snd::Hal::SetPan(m.voices[k]);
    Snd::Hal::SetVol(m.voices[k]);
  }
  SNDPLATFORM_setpitch(voice);
  SNDPLATFORM_setfxlevel(voice, 0);
  const u32 silence = adpcm ? snddrv.silence * 2 : snddrv.silence / 2;
  for (s32 k = 0; k < m.channels; ++k) {
    const s32 v = m.voices[k];
    AXVPB* ax = snddrv.slots[v].ax;
    const u32 start = base + stride * u32(k);
    AXPBADDR a{};
    a.loopFlag = looping ? 1 : 0;
    a.format = adpcm ? AX_PB_FORMAT_ADPCM : AX_PB_FORMAT_PCM16;
    // A one-shot gets the silent block as its loop address, in the same units as the sample.
    a.loopAddress = looping ? start + loopstart : silence;
    a.endAddress = start + end - 2;  // kept: may drop the last samples
    a.currentAddress = start;
    AXPBADPCM p{};
    AXPBADPCMLOOP lp{};
    if (adpcm) {
      // Skips the first frame's header nibbles; its predictor and scale come from the coefficient
      // block instead.
      a.currentAddress = start + 2;
      // Sample 28 maps to nibble 28 x 8 / 7 = 32, which is a header position, so it moves to 34.
      if (looping) a.loopAddress = OffHeader(a.loopAddress);
      a.endAddress = OffHeader(a.endAddress);
      ReadCoefs(h->coefs[k], &p);
      // Gives the decoder the predictor and history belonging to the loop point, since those left
      // from the sample's end would not match the data there.
      if (looping && h->loopcontext[k]) {
        lp.loopPredScale = plat::be16(h->loopcontext[k]);
        lp.loopYn1 = s16(plat::be16(h->loopcontext[k] + 2));
        lp.loopYn2 = s16(plat::be16(h->loopcontext[k] + 4));
      }
    } else {
      p.gain = 0x800;
    }
    AXSetVoiceSrcType(ax, AX_SRC_TYPE_LINEAR);
    AXSetVoiceAdpcm(ax, &p);
    AXSetVoiceAdpcmLoop(ax, &lp);
    AXSetVoiceAddr(ax, &a);
    // Comes last, so the voice does not run before its addresses and decoder state are in place.
    AXSetVoiceState(ax, AX_PB_STATE_RUN);
    snddrv.slots[v].playing = 1;
  }
  return 0;
}

// Stops every channel of a sound and frees its records. Returns SND_ERR_DEAD when a channel of a
// DSP sound had no AX voice, though the remaining channels are still stopped.
s32 SNDPLATFORM_stop(s32 voice) {
  CHANPUB m = Chan(voice);  // a copy: freeing changes the record
  if (!(m.rendermode & SND_RENDER_DSP)) {
    // Must precede the frees below, because SndCpuStop reads the voice list from the live record.
    SndCpuStop(voice);
    for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
      if (m.voices[k] >= 0 && Chan(m.voices[k]).state != 0) SNDVOICEI_free(m.voices[k]);
    return 0;
  }
  s32 r = 0;
  SndDspSlot& ms = snddrv.slots[voice];
  // Unlinks the packet channel so that iSNDserve skips it and stops asking for packets.
  if (ms.pktchan >= 0) {
    if (SNDDRVPKTCHAN* pc = snddrv.pktchans[ms.pktchan]) pc->voice = -1;
    ms.pktchan = -1;
  }
  // A record with no channel count yet is treated as having one channel, so the voice itself is
  // still released.
  const s32 n = m.channels < 1 ? 1 : m.channels;
  for (s32 k = 0; k < n && k < s32(SND_MAXCHANNELS); ++k) {
    const s32 v = m.voices[k];
    if (v < 0) continue;
    AXVPB* ax = SNDDRV_axvoice(v);
    if (!ax) {
      r = SND_ERR_DEAD;
      if (Chan(v).state != 0) SNDVOICEI_free(v);  // a voice never started still goes
      continue;
    }
    AXSetVoiceState(ax, AX_PB_STATE_STOP);
    SNDDRV_freeaxvoice(v, 0);
  }
  return r;
}

// ============================================================================
// [serve]
// ============================================================================

namespace {
void FillWithPackets(SNDDRVPKTCHAN* pc, s32 h);
u8 PostHalf(SNDDRVPKTCHAN* pc, s32 h, u8 mask);
}

// Starts all channels of a packet sound looping over their rings. For a ring at byte 0 the voice
// plays samples 0 to (0 + 3070) / 2 = 1535 and wraps.
void SndDrvStartPacketChannel(SNDDRVPKTCHAN* pc) {
  const CHANPUB& m = Chan(pc->voice);
  SNDPLATFORM_setpitch(pc->voice);
  for (s32 k = 0; k < pc->channels; ++k) {
    const s32 v = m.voices[k];
    AXVPB* ax = SNDDRV_axvoice(v);
    if (!ax) continue;
    Snd::Hal::SetPan(v);
    Snd::Hal::SetVol(v);
    AXPBADPCM p{};
    p.gain = 0x800;
    AXSetVoiceAdpcm(ax, &p);
    AXPBADDR a{};
    a.loopFlag = 1;
    a.format = AX_PB_FORMAT_PCM16;
    a.loopAddress = a.currentAddress = pc->ring[k] / 2;
    a.endAddress = (pc->ring[k] + 3070) / 2;
    AXSetVoiceAddr(ax, &a);
    AXSetVoiceState(ax, AX_PB_STATE_RUN);
    snddrv.slots[v].playing = 1;
  }
}

// The periodic pass: packet rings first, then finished one-shots, then the queued AX voices and
// the mixer update.
void iSNDserve() {
  for (SNDDRVPKTCHAN* pc : snddrv.pktchans) {
    if (!pc || pc->voice < 0) continue;
    // Counts 2, 1, 0 and then wraps, which sets the top bit on the third pass and starts the
    // voices. The wait leaves time for the silence posted by SNDPLATFORM_packetplay to reach the
    // ring.
    if (!(pc->countdown & 0x80)) {
      --pc->countdown;
      if (pc->countdown & 0x80) SndDrvStartPacketChannel(pc);
    }
    AXVPB* ax = SNDDRV_axvoice(Chan(pc->voice).voices[0]);
    if (!ax || !(pc->countdown & 0x80)) continue;
    u32 address = 0;
    SndDrvReadVoice(ax, nullptr, &address);
    const u8 now = address > pc->midpoint ? 1 : 0;
    // A refused half may be posted again while the other half is playing. The staging buffers hold
    // a single half, so this has to succeed before the next refill overwrites them.
    if (pc->unsent && now != pc->unsenthalf) {
      pc->unsent = PostHalf(pc, pc->unsenthalf, pc->unsent);
      if (!pc->unsent) pc->halfframes[pc->unsenthalf] = u16(pc->halfframes[pc->unsenthalf] + pc->unsentframes);
    }
    // The play position has crossed into the other half, so the one just finished is reported as
    // played and refilled. Its count is cleared first because FillWithPackets adds to it.
    if (now != pc->half) {
      const u8 done = pc->half;
      if (pc->unsent) {
        // Its half came round before the transfer could be posted: those
        // frames were never heard, so they leave without a played report.
        for (s32 k = 0; k < pc->channels; ++k) SNDPKTPLAYI_dropframes(pc->player, k, pc->unsentframes);
        pc->unsent = 0;
        pc->unsentframes = 0;
      }
      for (s32 k = 0; k < pc->channels; ++k) SNDPKTPLAYI_freeframes(pc->player, k, pc->halfframes[done]);
      pc->halfframes[done] = 0;
      FillWithPackets(pc, done);
      pc->half = now;
    }
  }
  SNDPKTPLAYI_flushcallbackdata();
  for (s32 v = 0; v < SND_MAXDSPVOICES && v < sndgs.totalvoices; ++v) {
    SndDspSlot& s = snddrv.slots[v];
    // Packet sounds have startpos -1 and are passed over here; they end through SNDPLATFORM_stop
    // or a dropped voice.
    if (s.notacquired || !s.ax || s.playing != 1 || s.startpos < 0) continue;
    u16 state = AX_PB_STATE_RUN;
    SndDrvReadVoice(s.ax, &state, nullptr);
    if (state != AX_PB_STATE_STOP) continue;
    // A one-shot reached its end: free its sound's voices.
    const CHANPUB m = Chan(v);
    for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
      const s32 cv = m.voices[k];
      if (cv >= 0 && snddrv.slots[cv].playing) SNDDRV_freeaxvoice(cv, 0);
    }
  }
  SNDDRV_freenextframe();
  SNDDRV_DSPMixerUpdate();
}

// ============================================================================
// [aux RAM and transfers]
// ============================================================================

u32 SNDPLATFORM_memalloc(s32, u32 size) {
  size = (size + 31) & ~31u;
  // Both hooks must be set before either is used, so that a block returns to the allocator it came
  // from. The hooks must not change while blocks are held.
  if (sndgs.opts.aramallocfn && sndgs.opts.aramfreefn) return sndgs.opts.aramallocfn(size);
  return SNDARAM_alloc(size);
}

s32 SNDPLATFORM_memfree(s32, u32 address) {
  if (sndgs.opts.aramallocfn && sndgs.opts.aramfreefn)
    sndgs.opts.aramfreefn(address);
  else
    SNDARAM_free(address);
  return 0;
}

// A value of -1 selects the configured default for that end. An end at or below the base gives an
// empty pool.
s32 SNDPLATFORM_memlimits(s32 base, s32 end) {
  const u32 b = base == -1 ? sndgs.opts.arambase : u32(base);
  const u32 e = end == -1 ? sndgs.opts.arambase + sndgs.opts.aramsize : u32(end);
  SNDARAM_setpool(b, e > b ? e - b : 0);
  return 0;
}

namespace {

// Finds the slot by the address of its request and marks it free. SNDPLATFORM_downloadcomplete
// then no longer finds the id and reports the transfer as done.
void DmaCallback(uintptr_t request) {
  for (SndTransfer& x : snddrv.xfer) {
    if (reinterpret_cast<uintptr_t>(&x.req) != request) continue;
    snddrv.lastdone = x.id;
    x.id = -1;
    return;
  }
}

}  // namespace

// Queues a copy from main memory to auxiliary RAM. A negative slot picks a free one and gives it a
// new id; otherwise the given slot is posted again under its old id. Interrupts stay off because
// the completion callback changes the same table. Returns the id, or a negative code when all
// slots are busy.
s32 SNDDRV_dmapost(u32 priority, const void* source, u32 dest, u32 length, s32 slot) {
  const OSIntrState st = OSDisableInterrupts();
  s32 at = slot;
  if (at < 0) {
    for (s32 i = 0; i < kSndTransferSlots && at < 0; ++i)
      if (snddrv.xfer[i].id == -1) at = i;
    if (at < 0) {  // every slot busy: refused rather than overwriting one in flight
      OSRestoreInterrupts(st);
      return SND_ERR_NOVOICE;
    }
    snddrv.xfer[at].id = snddrv.xferid;
    // Wraps from 0x7FFFFFFF to 0, which keeps ids from being mistaken for the free mark or an
    // error code.
    snddrv.xferid = (snddrv.xferid + 1) & 0x7FFFFFFF;
  }
  SndTransfer& x = snddrv.xfer[at];
  x.priority = priority;
  x.source = source;
  x.dest = dest;
  // Transfers go in 32-byte units, so 50 bytes become 64; the source must be readable up to the
  // rounded length.
  x.length = (length + 31) & ~31u;
  x.posted = sndgs.tick;
  // Kept in a local because the callback may reset x.id to -1 once interrupts are back on.
  const s32 id = x.id;
  ARQPostRequest(&x.req, u32(id), ARQ_TYPE_MRAM_TO_ARAM, priority, reinterpret_cast<uintptr_t>(source), dest,
                 x.length, DmaCallback);
  OSRestoreInterrupts(st);
  return id;
}

s32 SNDPLATFORM_download(s32, const void* source, u32 destination, u32 size) {
  // The transfer reads main memory, not the cache, so written data must be flushed first. The
  // source must stay unchanged until the transfer completes.
  DCFlushRange(const_cast<void*>(source), size);
  return SNDDRV_dmapost(ARQ_PRIORITY_LOW, source, destination, size, -1);
}

s32 SNDPLATFORM_downloadcomplete(s32 id) {
  // A refused transfer never landed: give the refusal back, neither done (1)
  // nor pending (0), so a caller polling for 1 is not told it arrived.
  if (id < 0) return id;
  const OSIntrState st = OSDisableInterrupts();
  s32 r = 1;
  for (s32 i = 0; i < kSndTransferSlots; ++i) {
    SndTransfer& x = snddrv.xfer[i];
    if (x.id != id) continue;
    r = 0;
    // After more than 200 ticks the request is withdrawn and posted again in the same slot, so the
    // caller's id stays valid. It is reposted only if the removal reports success.
    if (sndgs.tick - x.posted > 200 && ARQRemoveRequest(&x.req))
      SNDDRV_dmapost(x.priority, x.source, x.dest, x.length, i);
    break;
  }
  OSRestoreInterrupts(st);
  return r;
}

s32 SNDPLATFORM_outputlatency() { return SND_ERR_NOTONCONSOLE; }
s32 SNDPROFILE_outputlatency() { return sndgs.inited ? SNDPLATFORM_outputlatency() : 0; }

// ============================================================================
// [packet channels]
// ============================================================================

u32 SNDPLATFORM_packetoverhead() { return u32((sizeof(SNDDRVPKTCHAN) + 15) & ~size_t(15)); }

// Builds a packet channel in the caller's memory, which must hold SNDPLATFORM_packetoverhead()
// bytes. The rings share one auxiliary RAM block, spaced kSndRingBytes apart.
s32 SNDPLATFORM_packetplaycreate(s32 channel, void* memory) {
  if (channel < 0 || channel >= kSndMaxPacketChannels) return SND_ERR_NOARAM;
  auto* pc = static_cast<SNDDRVPKTCHAN*>(memory);
  std::memset(pc, 0, sizeof *pc);
  const u32 ring = SNDPLATFORM_memalloc(Snd::kDeviceDsp, kSndRingBytes * SND_MAXCHANNELS);
  if (!ring) return SND_ERR_NOVOICE;
  for (u32 k = 0; k < SND_MAXCHANNELS; ++k) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(pc->staging[k]);
    pc->stagingptr[k] = reinterpret_cast<u8*>((p + 31) & ~uintptr_t(31));
    pc->ring[k] = ring + kSndRingBytes * k;
  }
  pc->voice = -1;
  pc->player = channel;
  snddrv.pktchans[channel] = pc;
  return 0;
}

// Freeing ring[0] releases the rings of all channels, as they are one block. The sound must be
// stopped beforehand, since its voices read from these rings; the channel's own memory stays with
// the caller.
s32 SNDPLATFORM_packetplaydestroy(s32 channel) {
  if (channel < 0 || channel >= kSndMaxPacketChannels || !snddrv.pktchans[channel]) return SND_ERR_DEAD;
  SNDPLATFORM_memfree(Snd::kDeviceDsp, snddrv.pktchans[channel]->ring[0]);
  snddrv.pktchans[channel] = nullptr;
  return 0;
}

// Links a packet channel to a voice, resets its counters and posts silence for the first half of
// each ring. The voices start later, when iSNDserve has run the countdown down.
s32 SNDPLATFORM_packetplay(s32 channel, s32 voice, u16, u16, u16, const SNDSAMPLEFORMAT* f, const SNDSAMPLEATTR*) {
  SNDDRVPKTCHAN* pc = snddrv.pktchans[channel];
  // The ring refill copies frames x 2 bytes: only 16-bit PCM fits it.
  if (!pc || f->samplerep != SND_REP_PCM16) return SND_ERR_NOTPOSSIBLE;
  CHANPUB& m = Chan(voice);
  m.samplerate = f->samplerate;
  m.channels = f->channels;
  m.samplerep = f->samplerep;
  pc->voice = s8(voice);
  pc->channels = f->channels;
  snddrv.slots[voice].pktchan = s8(channel);
  std::memset(pc->halfframes, 0, sizeof pc->halfframes);
  std::memset(pc->packet, 0, sizeof pc->packet);
  pc->unsent = 0;
  pc->unsentframes = 0;
  pc->packetbytes = pc->packetpos = 0;
  pc->countdown = 2;
  // Playback begins in half 0, so the first check sees a change from 1 to 0 and fills half 1 while
  // the silence plays.
  pc->half = 1;
  snddrv.slots[voice].startpos = -1;
  if (!SNDDRV_allocateaxvoice(voice)) {
    pc->voice = -1;
    snddrv.slots[voice].pktchan = -1;
    return SND_ERR_NOVOICE;
  }
  for (s32 k = 0; k < f->channels; ++k) {
    // For a ring at byte 0 this is (0 + 1535) / 2 = 767: samples up to 767 belong to half 0, later
    // ones to half 1.
    if (k == 0) pc->midpoint = (pc->ring[0] / 2 + (pc->ring[0] + 3070) / 2) / 2;
    std::memset(pc->stagingptr[k], 0, kSndHalfBytes);
    DCFlushRange(pc->stagingptr[k], kSndHalfBytes);
    SNDDRV_dmapost(ARQ_PRIORITY_HIGH, pc->stagingptr[k], pc->ring[k], kSndHalfBytes, -1);
    const s32 v = m.voices[k];
    if (AXVPB* ax = SNDDRV_axvoice(v)) AXSetVoiceSrcType(ax, AX_SRC_TYPE_LINEAR);
    snddrv.slots[v].playing = 1;
  }
  return 0;
}

namespace {

// Posts the staged half h for the channels in mask; returns those refused.
u8 PostHalf(SNDDRVPKTCHAN* pc, s32 h, u8 mask) {
  u8 refused = 0;
  for (s32 k = 0; k < pc->channels; ++k) {
    // Lets a retry send just the channels refused before. If the second of two channels is
    // refused, the result is 2, which becomes the next mask.
    if (!(mask & (1u << k))) continue;
    if (SNDDRV_dmapost(ARQ_PRIORITY_HIGH, pc->stagingptr[k], pc->ring[k] + u32(h) * kSndHalfBytes, kSndHalfBytes,
                       -1) < 0)
      refused = u8(refused | (1u << k));
  }
  return refused;
}

// Fills the staging buffers with one half's worth of packet data and posts them to ring half h. A
// packet may span halves: with 600 bytes of room, a 1000-byte packet gives 600 now and its last
// 400 at the next fill.
void FillWithPackets(SNDDRVPKTCHAN* pc, s32 h) {
  u32 filled = 0;
  u32 frames = 0;
  while (filled < kSndHalfBytes) {
    if (!pc->packet[0] && pc->packetbytes == 0) {
      u32 frames = 0, cont = 0;
      bool any = false;
      for (s32 k = 0; k < pc->channels; ++k) {
        const void* p = SNDPKTPLAYI_get(pc->player, k, &frames, &cont);
        // SND_PKT_NOSAMPLES counts as a packet but has no data, so that channel plays silence for
        // its length. Null from all channels means nothing is queued.
        pc->packet[k] = p == SND_PKT_NOSAMPLES ? nullptr : static_cast<const u8*>(p);
        any = any || p != nullptr;
      }
      if (!any) {
        for (s32 k = 0; k < pc->channels; ++k) std::memset(pc->stagingptr[k] + filled, 0, kSndHalfBytes - filled);
        break;
      }
      pc->packetbytes = s32(frames * 2);
      pc->packetpos = 0;
    }
    if (pc->packetpos >= pc->packetbytes) {
      for (const u8*& p : pc->packet) p = nullptr;
      pc->packetbytes = pc->packetpos = 0;
      continue;
    }
    const u32 n = std::min<u32>(kSndHalfBytes - filled, u32(pc->packetbytes - pc->packetpos));
    for (s32 k = 0; k < pc->channels; ++k) {
      if (pc->packet[k])
        std::memcpy(pc->stagingptr[k] + filled, pc->packet[k] + pc->packetpos, n);
      else
        std::memset(pc->stagingptr[k] + filled, 0, n);
    }
    // Counts packet frames and leaves out the zero padding, so the later played report matches
    // what the player supplied.
    frames += n / 2;
    pc->packetpos += s32(n);
    filled += n;
  }
  for (s32 k = 0; k < pc->channels; ++k) DCFlushRange(pc->stagingptr[k], kSndHalfBytes);
  const u8 all = u8((1u << pc->channels) - 1);
  pc->unsent = PostHalf(pc, h, all);
  if (pc->unsent) {
    // Not in the ring yet: retried on later passes, counted once it is.
    pc->unsenthalf = u8(h);
    pc->unsentframes = u16(frames);
  } else {
    pc->halfframes[h] = u16(pc->halfframes[h] + frames);
  }
}

}  // namespace
