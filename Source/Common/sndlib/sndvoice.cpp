// Voices: allocation with priority stealing, groups, the public controls and
// the device-independent layer that sends each change to its device.
#include <cmath>

#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"

namespace {

// Advances in steps of 256, leaving the low byte of a handle free for the voice index.
s32 g_lasthandle = 0;
s16 g_reserved[SND_MAXCHANNELS];
s32 g_numreserved = 0;

bool InUse(s32 v) { return Chan(v).state != 0; }
bool IsDsp(const CHANPUB& c) { return (c.rendermode & SND_RENDER_DSP) != 0; }

// The master voice's handle for any voice of a sound.
s32 OwnerHandle(s32 v) {
  const CHANPUB& c = Chan(v);
  return c.master == -1 ? c.handle : Chan(c.master).handle;
}

// The handle is left in place: state 0 already makes SNDVOICEI_get reject it. The time stamp lets
// SNDVOICEI_alloc reuse the voice that has been free longest.
void FreeOne(s32 v) {
  CHANPUB& c = Chan(v);
  c.state = 0;
  c.group = 0;
  c.groupleader = 0;
  c.time = sndgs.tick;
}

}  // namespace

void SndVoiceReset() {
  g_numreserved = 0;
  for (s32 v = 0; v < sndgs.totalvoices; ++v) {
    CHANPUB& c = Chan(v);
    c.state = 0;
    c.handle = -1;
    c.master = -1;
  }
}

void SNDplaysetdef(SNDPLAYOPTS* o) {
  *o = SNDPLAYOPTS{127, 64, 60, 127, 127, 0, 0, 0, 4096, 4096, 4096, 0xFFFF, 0};
}

void SND_attrsetdef(SNDSAMPLEATTR* a) {
  *a = SNDSAMPLEATTR{};
  a->vol = 127;
  a->pan = 64;
  a->platformver = 2;
  a->rendermode = SND_RENDER_DSP;
}

// Limits the time multiplier to 1.0 to 2.0 in units of 1/4096, the same bounds SNDCTRL_timemult
// applies.
void SNDI_checkplayopts(SNDPLAYOPTS* o) {
  if (o->timemult < 4096) o->timemult = 4096;
  if (o->timemult > 8192) o->timemult = 8192;
}

// Gives the half-open index range for a render mode: DSP voices come first, CPU voices after them.
// DSP wins if both bits are set, and neither bit gives an empty range, in which no voice can be
// allocated.
void SNDPLATFORM_getvoicerange(u16 rendermode, s32* first, s32* end) {
  if (rendermode & SND_RENDER_DSP) {
    *first = 0;
    *end = sndgs.opts.dspvoices;
  } else if (rendermode & SND_RENDER_CPU) {
    *first = sndgs.opts.dspvoices;
    *end = sndgs.totalvoices;
  } else {
    *first = *end = 0;
  }
}

// Finds the next device that can serve the mode. The cursor moves on before the device is tested,
// so calling again with the same variable resumes after the last match, and 0 means none are left.
// A bit group the caller leaves empty is filled from the device.
u16 SNDI_validrendermode(s32* device, u16 rendermode) {
  constexpr u16 kClass = 0x70C, kFeature = 0x60;
  while (*device < sndgs.opts.numdevices && *device < 2) {
    const u16 dev = sndgs.opts.devices[*device];
    ++*device;
    u16 cls = dev & kClass, feat = dev & kFeature;
    if (rendermode & kClass) {
      cls = rendermode & dev & kClass;
      if (!cls) continue;
    }
    if (rendermode & kFeature) {
      feat = rendermode & dev & kFeature;
      if (!feat) continue;
    }
    if (cls | feat) return cls | feat;
  }
  return 0;
}

// ---- allocation --------------------------------------------------------------------

bool SNDVOICEI_isreserved(s32 voice, s32 n) {
  for (s32 i = 0; i < n && i < g_numreserved; ++i)
    if (g_reserved[i] == voice) return true;
  return false;
}

// Reserves count voices, first from the free ones and then by stealing, and returns the index of
// the master. Nothing is stopped or changed on a voice until the full count is found, so a failed
// request leaves playing sounds alone.
s32 SNDVOICEI_alloc(s32 count, s32 priority, s32* handle, s32 first, s32 end) {
  g_numreserved = 0;
  g_lasthandle += 256;
  if (g_lasthandle < 0) g_lasthandle = 0;
  if (count < 1 || count > s32(SND_MAXCHANNELS)) return SND_ERR_NOVOICE;
  if (first < 0) first = 0;
  if (end > sndgs.totalvoices) end = sndgs.totalvoices;
  while (g_numreserved < count) {
    s32 best = -1;
    for (s32 v = first; v < end; ++v) {
      if (InUse(v) || SNDVOICEI_isreserved(v, g_numreserved)) continue;
      // The strict comparison gives the lower index when two voices were freed at the same tick.
      if (best < 0 || Chan(v).time < Chan(best).time) best = v;
    }
    if (best < 0) break;
    g_reserved[g_numreserved++] = s16(best);
  }
  // Without stealequal only strictly lower priorities can be taken: a request at 50 may steal 49
  // and below.
  const s32 threshold = sndgs.opts.stealequal ? priority : priority - 1;
  while (g_numreserved < count) {
    s32 best = -1;
    for (s32 v = first; v < end; ++v) {
      const CHANPUB& c = Chan(v);
      // No in-use test is needed: this pass runs only once the range has no unreserved free voice
      // left. Priorities above 100 are exempt from stealing.
      if (SNDVOICEI_isreserved(v, g_numreserved) || c.priority > 100 || c.priority > threshold) continue;
      if (best < 0 || c.priority < Chan(best).priority ||
          (c.priority == Chan(best).priority && c.time < Chan(best).time))
        best = v;
    }
    if (best < 0) break;
    g_reserved[g_numreserved++] = s16(best);
  }
  if (g_numreserved < count) return SND_ERR_NOVOICE;
  // Sorting makes the lowest index the master, whose index goes into the handle: voices 7 and 3
  // make voice 3 the master, and a base of 0x500 gives handle 0x503.
  for (s32 i = 1; i < count; ++i)
    for (s32 j = i; j > 0 && g_reserved[j] < g_reserved[j - 1]; --j) std::swap(g_reserved[j], g_reserved[j - 1]);
  const s32 h = g_lasthandle | g_reserved[0];
  for (s32 i = 0; i < count; ++i) {
    const s32 v = g_reserved[i];
    // Stealing one channel stops the whole sound it belongs to, through its master's handle. The
    // state is tested again for each voice because an earlier stop may have released this one too.
    if (InUse(v)) SNDstop(OwnerHandle(v));
    if (SNDDRV_axvoice(v)) SNDDRV_freeaxvoice(v, 0);  // an owner no handle reaches still lets go
    CHANPUB& c = Chan(v);
    c.state = 1;
    c.priority = u8(priority);
    c.time = sndgs.tick;
    c.group = 0;
    c.groupleader = 0;
  }
  CHANPUB& m = Chan(g_reserved[0]);
  m.handle = h;
  m.bank = -1;
  m.patch = -1;
  for (s32 i = 0; i < s32(SND_MAXCHANNELS); ++i) m.voices[i] = i < count ? g_reserved[i] : -1;
  m.master = -1;
  for (s32 i = 1; i < count; ++i) {
    CHANPUB& c = Chan(g_reserved[i]);
    // Secondary voices have no handle of their own and are reached through the master, which lists
    // them in voices.
    c.handle = -1;
    c.master = g_reserved[0];
  }
  *handle = h;
  return g_reserved[0];
}

// Frees a voice, but keeps a group's leader in state 2 while other members play, so its handle
// still resolves. With leader A and members B and C, freeing A only marks it, freeing B releases
// B, and freeing C releases both C and A.
void SNDVOICEI_free(s32 voice) {
  CHANPUB& c = Chan(voice);
  if (!c.group) {
    FreeOne(voice);
    return;
  }
  s32 counted = 0, leader = -1;
  for (s32 v = 0; v < sndgs.totalvoices; ++v) {
    const CHANPUB& o = Chan(v);
    if (o.group != c.group || o.master != -1 || o.handle < 0) continue;
    // The voice being freed is still counted here, so a count of 1 means it is the last one.
    if (o.state == 1 || o.state == 2) ++counted;
    if (o.groupleader && o.state != 0) leader = v;
  }
  if (counted <= 1) {
    FreeOne(voice);
  } else if (leader >= 0 && leader != voice && Chan(leader).state == 2 && counted == 2) {
    FreeOne(voice);
    FreeOne(leader);
  } else if (leader == voice && c.state == 1) {
    c.state = 2;
  } else {
    FreeOne(voice);
  }
}

// The low byte selects the voice and the whole handle must match, so a handle from before the
// voice was reused is refused. State 2 still counts as alive.
s32 SNDVOICEI_get(s32 handle) {
  if (handle < 0 || !sndgs.chanpub) return SND_ERR_DEAD;
  const s32 v = handle & 0xFF;
  if (v >= sndgs.totalvoices) return SND_ERR_DEAD;
  const CHANPUB& c = Chan(v);
  if (c.state == 0 || c.handle != handle) return SND_ERR_DEAD;
  return v;
}

// Steps through the playing master voices of a sound. The iterator must start at -1; an ungrouped
// voice is returned once, a group in ascending index order. The group is read again on each call,
// so a leader held in state 2 keeps the walk going while its members are freed.
s32 iSNDpatchkey(s32 voice, s32* iterator) {
  const CHANPUB& c = Chan(voice);
  if (!c.group) {
    if (*iterator == -1) {
      *iterator = voice;
      return 1;
    }
    return 0;
  }
  for (s32 v = *iterator + 1; v < sndgs.totalvoices; ++v) {
    const CHANPUB& o = Chan(v);
    if (o.group == c.group && o.state == 1 && o.handle >= 0 && o.master == -1) {
      *iterator = v;
      return 1;
    }
  }
  return 0;
}

// ---- pitch and volume -------------------------------------------------------------------

void iSNDcalcpitch(s32 voice) {
  CHANPUB& c = Chan(voice);
  // linearpitch is a cache and 0 marks it stale, so whoever changes the bend must clear it first.
  if (c.linearpitch == 0) {
    s32 cents = c.detune;
    if (c.bendrange) {
      const s32 pos = c.bendcurve ? c.bendcurve[c.bend & 127] : c.bend;
      // 64 is the centre of the bend. A range of 200 with the position at 96 adds 200 * 32 / 64 =
      // 100 cents.
      cents += (s32(c.bendrange) * (pos - 64)) >> 6;
    }
    if (c.pitchmod && c.pitchmodlength) cents += ((c.pitchmod[c.pitchmodstep] - 64) * c.pitchmoddepth) >> 6;
    const s32 lin = iSNDdetunetolinear(cents);
    // The floor of 1 keeps a very low pitch from looking like the stale mark.
    c.linearpitch = u16(lin > 0xFFFF ? 0xFFFF : lin < 1 ? 1 : lin);
  }
  const u32 p = u32(c.linearpitch) * c.pitchmult / 4096;
  c.pitch = u16(p > 0xFFFF ? 0xFFFF : p);
}

void iSNDcalcvol(s32 voice) {
  CHANPUB& c = Chan(voice);
  // 16129 is 127 * 127, so a sample volume and an envelope level both at 127 leave just the fade
  // level.
  f32 vol = f32(c.samplevol) * c.fadelevel * f32(c.envlevel >> 16) / 16129.0f;
  if (c.volmod && c.volmodlength) vol *= f32(c.volmod[c.volmodstep]) / 127.0f;
  if (c.volumecurve) {
    const f32 x = vol * 127.0f;
    s32 i = s32(x >= 0 ? x + 0.5f : x - 0.5f);
    i = i < 0 ? 0 : i > 127 ? 127 : i;
    vol = f32(c.volumecurve[i]) / 127.0f;
  }
  // Master volume comes after the curve lookup, so it scales the result without moving the point
  // read on the curve.
  c.volume = vol * Snd::gMasterVol;
}

// ---- device layer ---------------------------------------------------------------------------

void SndHalSendPitch(s32 voice) {
  const CHANPUB& c = Chan(voice);
  // SNDPLATFORM_setpitch already covers every channel of the sound from its master.
  if (c.master != -1) return;
  SNDPLATFORM_setpitch(voice);
}

s32 SNDPLATFORM_setpitch(s32 voice) {
  const CHANPUB& m = Chan(voice);
  if (!IsDsp(m)) return SndCpuVoice(m.voices[0]) ? SndCpuSetPitch(voice) : SND_ERR_NOTONCONSOLE;
  // Integer ratio in 1/4096 units: a sample at half the output rate gives 2048, and with a pitch
  // of 4096 the final ratio is 0.5.
  const u32 base = u32(m.samplerate) * 4096 / kSndOutputRate;
  const f32 ratio = f32(base * m.pitch / 4096) / 4096.0f;
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
    AXVPB* ax = SNDDRV_axvoice(m.voices[k]);
    if (!ax) return SND_ERR_DEAD;
    AXSetVoiceSrcRatio(ax, ratio);
  }
  return 0;
}

s32 SNDPLATFORM_timemult(s32 voice, u16 mult) {
  const CHANPUB& m = Chan(voice);
  return IsDsp(m) ? 0 : SndCpuTimeMult(voice, mult);  // DSP voices keep their speed
}

s32 SNDPLATFORM_filteradd(s32 voice, const void* filter) {
  const CHANPUB& m = Chan(voice);
  if (IsDsp(m)) return SND_ERR_NOTPOSSIBLE;
  if (!SndCpuVoice(m.voices[0])) return SND_ERR_NOTONCONSOLE;
  return SndCpuFilterAdd(voice, static_cast<const SNDFILTERDEF*>(filter));
}

s32 SNDPLATFORM_getcurframe(s32 voice) {
  const CHANPUB& m = Chan(voice);
  if (!IsDsp(m) && SndCpuVoice(m.voices[0])) return SndCpuGetFrame(voice);
  AXVPB* ax = SNDDRV_axvoice(voice);
  if (!ax) return SND_ERR_DEAD;
  const s32 start = snddrv.slots[voice].startpos;
  u32 address = 0;
  SndDrvReadVoice(ax, nullptr, &address);
  const s32 pos = s32(address) - start;
  // DSP ADPCM addresses count nibbles, and 16 of them carry 14 samples after a two-nibble header,
  // hence 7/8: 160 nibbles are 140 frames.
  return m.samplerep == SND_REP_DSPADPCM ? pos * 7 / 8 : pos;
}

s32 SNDPLATFORM_setfxlevel(s32 voice, s32 bus) {
  const CHANPUB& m = Chan(voice);
  if (!IsDsp(m)) return SndCpuVoice(m.voices[0]) ? SndCpuFxLevel(voice, bus) : SND_ERR_NOTONCONSOLE;
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
    const s32 v = m.voices[k];
    AXVPB* ax = SNDDRV_axvoice(v);
    if (!ax) continue;
    const CHANPUB& c = Chan(v);
    // The send follows the computed volume, so iSNDcalcvol has to run before this. Channel 5 sends
    // nothing.
    const f32 level = k == 5 ? 0.0f : c.volume * c.fxlevels[bus < Snd::gMaxFxBuses ? bus : 0];
    SNDDRV_DSPMixerSetAuxBus(ax, u16(s32(level * 32767.0f)), 1);
  }
  return 0;
}

namespace Snd::Hal {

void SetVol(s32 voice) {
  if (SndCpuVoice(voice)) {
    SndCpuSetVol(voice);
    return;
  }
  const CHANPUB& c = Chan(voice);
  // Full volume with a dry level of 127 gives 127 * 258 = 32766.
  if (AXVPB* ax = SNDDRV_axvoice(voice)) SNDDRV_DSPMixerSetVol(ax, s32(c.volume * f32(c.drylevel) * 258.0f));
}

void SetDry(s32 voice) { SetVol(voice); }

void SetPan(s32 voice) {
  SndDspSlot* slot = voice < SND_MAXDSPVOICES ? &snddrv.slots[voice] : nullptr;
  const CHANPUB& c = Chan(voice);
  f32 g[SND_MAXCHANNELS] = {};
  // Muted panning leaves all gains at zero.
  if (c.mutepan) {
  } else if (gFoldDownTarget == 0) {
    // 0.7071 on both sides gives equal power, and the azimuth plays no part.
    g[0] = g[1] = 0.7071068f;
  } else {
    SNDI_aztospkrvol(c.azimuth, g);
  }
  if (SndCpuVoice(voice)) SndCpuSetPan(voice, g);
  if (!slot) return;
  // The gains are stored even when the slot holds no AX voice yet.
  for (s32 i = 0; i < s32(SND_MAXCHANNELS); ++i) slot->gains[i] = g[i];
  if (slot->ax) SNDDRV_DSPMixerSetPan(slot->ax, g, c.azimuth, c.mutepan != 0);
}

}  // namespace Snd::Hal

// ---- public controls ---------------------------------------------------------------------------

namespace {
// Resolves the handle and runs f on each playing master voice of the sound. Returns the voice
// index, or the negative error without calling f.
template <class F>
s32 ForSound(s32 handle, F f) {
  const s32 v = SNDVOICEI_get(handle);
  if (v < 0) return v;
  s32 it = -1;
  while (iSNDpatchkey(v, &it)) f(it);
  return v;
}
template <class F>
void ForChannels(s32 master, F f) {
  const CHANPUB& m = Chan(master);
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (m.voices[k] >= 0) f(m.voices[k], k);
}
}  // namespace

s32 SNDstop(s32 handle) {
  return ForSound(handle, [](s32 v) { SNDPLATFORM_stop(v); });
}

// A group leader held in state 2 counts as not over, since its handle still resolves.
s32 SNDover(s32 handle) { return SNDVOICEI_get(handle) < 0 ? 1 : 0; }

s32 SNDvol(s32 handle, s32 vol) {
  const f32 level = f32(vol) / 127.0f;
  return ForSound(handle, [level](s32 m) {
    bool changed = false;
    ForChannels(m, [&](s32 v, s32) {
      CHANPUB& c = Chan(v);
      // Setting a volume cancels a running fade, even when the level is already the requested one.
      c.faderate = 0.0f;
      if (c.fadelevel != level) {
        c.fadelevel = level;
        iSNDcalcvol(v);
        Snd::Hal::SetVol(v);
        changed = true;
      }
    });
    // Done once after the loop because the call goes over all channels itself and needs their new
    // volumes.
    if (changed) SNDPLATFORM_setfxlevel(m, 0);
  });
}

s32 SNDmastervol(s32 vol) {
  SNDSYS_entercritical();
  Snd::gMasterVol = f32(vol) / 127.0f;
  for (s32 v = 0; v < sndgs.totalvoices; ++v) {
    if (!InUse(v)) continue;
    iSNDcalcvol(v);
    Snd::Hal::SetVol(v);
  }
  SNDSYS_leavecritical();
  return 0;
}

s32 SND3dpos(s32 handle, u16 azimuth, s16 elevation) {
  if (elevation < -16384) elevation = -16384;
  if (elevation > 16383) elevation = 16383;
  return ForSound(handle, [=](s32 m) {
    CHANPUB& c = Chan(m);
    if (c.channels != 1) return;
    // The sum wraps at 65536, one full turn: 60000 + 10000 becomes 4464.
    c.azimuth = Snd::gFoldDownTarget == 0 ? 0 : u16(c.baseazimuth + azimuth + c.azoffsets[0]);
    c.elevation = elevation;
    Snd::Hal::SetPan(m);
  });
}

s32 SNDpitchmult(s32 handle, u16 mult) {
  return ForSound(handle, [=](s32 m) {
    CHANPUB& c = Chan(m);
    if (c.pitchmult == mult) return;
    // The cached linearpitch stays valid, because the multiplier is applied after it.
    c.pitchmult = mult;
    iSNDcalcpitch(m);
    SndHalSendPitch(m);
  });
}

s32 SNDpitchbend(s32 handle, s32 bend) {
  return ForSound(handle, [=](s32 m) {
    CHANPUB& c = Chan(m);
    if (!c.bendrange || c.bend == s8(bend)) return;
    c.bend = s8(bend);
    // Marks the cached pitch stale; otherwise iSNDcalcpitch would ignore the new bend.
    c.linearpitch = 0;
    iSNDcalcpitch(m);
    SndHalSendPitch(m);
  });
}

s32 SNDCTRL_timemult(s32 handle, s32 mult) {
  if (mult < 4096) mult = 4096;
  if (mult > 8192) mult = 8192;
  ForSound(handle, [=](s32 m) {
    Chan(m).timemult = u16(mult);
    SNDPLATFORM_timemult(m, u16(mult));
  });
  return 0;
}

s32 SNDCTRL_getprogvol(s32 handle) {
  const s32 v = SNDVOICEI_get(handle);
  if (v < 0) return v;
  // Undoes the division by 127 in SNDvol; rounding keeps a float just under 100 from reading back
  // as 99.
  return s32(std::lround(Chan(v).fadelevel * 127.0f));
}
