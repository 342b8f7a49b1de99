// Patch player: plays the timbres of a patch whose key and velocity windows
// fit, each on fresh voices, and ties several into one group under the last
// one started; reports timbres' user data.
#include <algorithm>

#include "Source/Common/sndlib/sndlib_local.h"

namespace {

// The group key handed out last. Zero marks a voice without a group and is skipped.
u8 g_groupcounter = 0;

// Layers one patch may start; past that the play fails as out of voices.
constexpr s32 kMaxLayers = 128;

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Frees the voices of one sound, passing over unset entries and voices that are already idle.
void FreeChannels(s32 master) {
  const CHANPUB m = Chan(master);  // a copy: freeing changes the record
  for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k)
    if (m.voices[k] >= 0 && Chan(m.voices[k]).state != 0) SNDVOICEI_free(m.voices[k]);
}

}  // namespace

// Steps through the keys 1 to 255, wrapping from 255 to 1, until no active voice uses one. The key
// is not reserved: it counts as taken only once a voice's group is set to it.
s32 SNDBANKI_findfreekey() {
  for (s32 tries = 0; tries < 255; ++tries) {
    g_groupcounter = u8(g_groupcounter + 1);
    if (g_groupcounter == 0) g_groupcounter = 1;
    bool taken = false;
    for (s32 v = 0; v < sndgs.totalvoices && !taken; ++v) taken = Chan(v).state != 0 && Chan(v).group == g_groupcounter;
    if (!taken) return g_groupcounter;
  }
  return g_groupcounter;  // more groups than voices cannot be
}

// Reports at most four entries, last one first, each to every registered callback. Zeroing the
// count keeps a second call on the same header from reporting them again.
void SNDBANKI_userdatacallback(SNDIPATCHHEADER* h, s32 type) {
  for (s32 i = std::min<s32>(h->userdatacount, 4) - 1; i >= 0; --i) {
    SNDUSERDATACBINFO info{type, h->userdata[i], h->userdatasize[i], 0, 0};
    for (s32 c = 0; c < sndgs.numuserdata && c < kSndMaxUserDataCallbacks; ++c)
      if (sndgs.userdatacallbacks[c]) sndgs.userdatacallbacks[c](&info);
  }
  h->userdatacount = 0;
}

// Plays one timbre on new voices, moving to the next render mode when allocation or the platform
// refuses. Returns the handle, or the last error once the modes run out.
s32 SNDBANKI_playtimbre(s32 bank, s32 index, const void* base, SNDPLAYOPTS* opts, SNDIPATCHHEADER* h, s32 key,
                        s32 /*velocity: the options' velocity scales the volume*/, s32 patchpitch) {
  const s32 n = h->channels;
  if (n < 1 || n > s32(SND_MAXCHANNELS)) return SND_ERR_NOVOICE;
  const SNDENVPOINT* env = h->envelope ? h->envelope : SND_defaultenvelope;
  s32 result = SND_ERR_NOVOICE;
  s32 device = 0;
  while (const u16 mode = SNDI_validrendermode(&device, h->rendermode)) {
    s32 first, end, handle;
    SNDPLATFORM_getvoicerange(mode, &first, &end);
    const s32 master = SNDVOICEI_alloc(n, h->priority, &handle, first, end);
    if (master < 0) {
      result = master;
      continue;
    }
    CHANPUB& m = Chan(master);
    const s32 pan = Clamp(s32(h->pan) + (h->panrange ? randrange(h->panrange) : 0), 0, 127);
    m.baseazimuth = SNDI_pantoazimuth(pan);
    // Counts in hundredths of a key: root key 60 played at key 64 with fine tune 10 gives 10 + 400
    // = 410, before the patch's shared pitch is added.
    s32 detune = s32(h->finetune) - (s32(h->rootkey) - key) * 100 + patchpitch;
    if (h->pitchrange) detune += randrange(h->pitchrange);
    m.detune = s16(Clamp(detune, -32768, 32767));
    m.bendcurve = h->bendcurve;
    m.bendrange = u16(h->bendrange * 100);
    m.bend = opts->bend;
    // A negative duration holds the first point without end.
    const s32 remaining = env[0].Duration() < 0 ? kSndHoldForever : env[0].Duration();
    const s32 level = s32(h->envstartlevel) * 65536;
    // The change per unit of time, in 16.16 fixed point: from level 0 to 100 over 50 units is
    // 131072, or 2.0. A duration of zero gets no slope, which avoids dividing by zero.
    const s32 delta = remaining ? s32((s64(env[0].StepLevel()) * 65536 - level) / remaining) : 0;
    m.pitchmod = h->pitchmod;
    m.pitchmodlength = h->pitchmodlength;
    m.pitchmoddepth = h->pitchmoddepth;
    // Drawn once, outside the channel loop, so all channels of the timbre start at the same
    // modulation step.
    const u8 volmodstep = h->volmodstart ? u8(iSNDrandom() % h->volmodstart) : 0;
    m.pitchmodstep = h->pitchmodrandom && h->pitchmodlength ? u8(iSNDrandom() % h->pitchmodlength) : 0;
    m.timemult = opts->timemult;
    m.pitchmult = opts->pitchmult;
    m.linearpitch = 0;
    m.bank = s16(bank);
    m.patch = s16(index);
    m.framecount = h->framecount;
    m.samplerate = h->samplerate;
    m.samplerep = h->samplerep;
    m.channels = u8(n);
    iSNDcalcpitch(master);
    const s32 vol = Clamp(s32(h->volume) + (h->volumerange ? randrange(h->volumerange) : 0), 0, 127);
    // Velocity scales the volume: 100 at velocity 64 gives 6400 / 127, cut to 50.
    const s8 samplevol = s8(vol * opts->velocity / 127);
    const f32 fade = f32(opts->vol) / 127.0f;
    // The library's default envelope has one point, whatever the timbre says.
    const s8 envpoints = s8(env == SND_defaultenvelope ? 1 : h->envpoints);
    for (s32 k = 0; k < n; ++k) {
      CHANPUB& c = Chan(m.voices[k]);
      m.azoffsets[k] = u16(h->azimuth[k] - SNDI_attrazimuth(n, k));
      c.rendermode = mode;
      c.samplevol = samplevol;
      c.fadelevel = fade;
      c.faderate = 0.0f;
      c.drylevel = opts->drylevel;
      c.volumecurve = h->volumecurve;
      c.volmod = h->volmod;
      c.volmodlength = h->volmodlength;
      c.volmodstep = volmodstep;
      c.envelope = env;
      c.envlevel = level;
      c.envremaining = remaining;
      c.envdelta = delta;
      c.envpoints = envpoints;
      c.envindex = 0;
      c.releasepoint = env == SND_defaultenvelope ? -1 : h->releasepoint;
      c.mutepan = k == 5 ? 1 : 0;
      for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) c.fxlevels[b] = f32(opts->fxlevel0) / 127.0f;
      iSNDcalcvol(m.voices[k]);
    }
    // Only a mono timbre follows the caller's azimuth and elevation; with more channels, each
    // takes its place from the fold-down table.
    if (n == 1) {
      m.azimuth = u16(m.baseazimuth + opts->azimuth + m.azoffsets[0]);
      m.elevation = opts->elevation;
    } else {
      for (s32 k = 0; k < n; ++k) {
        CHANPUB& c = Chan(m.voices[k]);
        c.azimuth = u16(Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][n - 1][k] * 256 + m.azoffsets[k]);
        c.elevation = 0;
      }
    }
    const s32 r = SNDPLATFORM_playtimbre(h, base, master, opts->timemult, opts->lowpasscutoff, opts->highpasscutoff);
    if (r < 0) {
      FreeChannels(master);
      result = r;
      continue;
    }
    return handle;
  }
  return result;
}

// Walks the timbres in order and starts each one that fits. The result is the last started layer's
// handle, or SND_ERR_NOVOICE if none fits. Without a base, the patch itself serves as one.
s32 SNDBANKI_playpatch(const void* base, const void* patch, s32 bank, s32 index, SNDPLAYOPTS* opts) {
  if (!patch) return SND_ERR_DEAD;
  if (!base) base = patch;
  const s32 group = SNDBANKI_findfreekey();
  const s32 key = opts->keynum, velocity = opts->velocity;
  const u8* p = static_cast<const u8*>(patch) + 4;
  s32 sounds[kMaxLayers];
  s32 count = 0;
  s32 last = SND_ERR_NOVOICE;
  s32 patchpitch = 0;
  bool first = true;
  SNDIPATCHHEADER h;
  s32 more;
  do {
    more = SNDI_parsetimbre(&p, &h);
    // Drawn from the first timbre even if that one does not fit, then shared, so the layers stay
    // in tune with each other.
    if (first && h.patchpitchrange) patchpitch = randrange(h.patchpitchrange);
    first = false;
    // In this do-while, continue jumps to the test of more, so a skipped last timbre still ends
    // the walk.
    if (velocity < h.velocitylow || velocity > h.velocityhigh || key < h.keylow || key > h.keyhigh) continue;
    s32 r = count < kMaxLayers ? SNDBANKI_playtimbre(bank, index, base, opts, &h, key, velocity, patchpitch)
                               : SND_ERR_NOVOICE;
    if (r < 0) {
      // One failed layer fails the whole patch, so the layers already started are stopped.
      for (s32 i = 0; i < count; ++i) SNDstop(sounds[i]);
      return r;
    }
    sounds[count++] = r;
    last = r;
    SNDBANKI_userdatacallback(&h, 1);
  } while (more);
  // Layers that are already over are dropped, so their voices are not put into the group.
  s32 live = 0;
  for (s32 i = 0; i < count; ++i)
    if (!SNDover(sounds[i])) sounds[live++] = sounds[i];
  // A lone survivor needs no group, so its key and leader mark are cleared.
  if (live == 1) {
    CHANPUB& c = Chan(sounds[0] & 0xFF);
    c.group = 0;
    c.groupleader = 0;
  } else if (live > 1) {
    for (s32 i = 0; i < live; ++i) {
      CHANPUB& c = Chan(sounds[i] & 0xFF);
      c.group = u8(group);
      c.groupleader = 0;
    }
    // Exactly one layer leads: the last one still live.
    Chan(sounds[live - 1] & 0xFF).groupleader = 1;
  }
  return last;
}
