/*
 * Runs the sound library for tests on the calling thread, with the virtual clock supplying audio
 * time. Up resets the library's global state, applies the options and starts it over a heap;
 * MakeSample encodes and uploads wave data, and Play turns the header built from it into sounding
 * voices. Those voices progress only as RunFrames yields to the other threads. Both uploading and
 * playing need a library that Up has started, and handles and auxiliary RAM addresses lose their
 * meaning at Down.
 */
#include "support/sndlib_harness.h"

#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "platform/axsink.h"
#include "platform/byteorder.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "sndenc/sndenc.h"

namespace sndtest {

namespace {
alignas(32) u8 g_heap[204800];
}

bool Up(const Options& o) {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  // The library's state is global and would carry over from an earlier test, so it is put back to
  // its defaults before any setting is written.
  sndgs = SndGlobalState{};
  Snd::gMaxFxBuses = 1;
  Snd::gMutexLockFn = Snd::DefaultMutexLockFn;
  Snd::gMutexUnlockFn = Snd::DefaultMutexUnlockFn;
  Snd::gVariableTimerList = nullptr;
  Snd::outputmode = o.channels == 1 ? Snd::kOutputMono : o.channels == 2 ? Snd::kOutputStereo : Snd::kOutputSurround;
  Snd::System::SetVoices(Snd::kDeviceDsp, o.dspvoices);
  // The options are read first, so that those not set here keep the library's own values.
  SNDSYSOPTS opts;
  SNDSYS_getopts(&opts);
  opts.stealequal = o.stealequal;
  opts.timerperiod = o.timerperiod;
  opts.maxpacketchannels = o.maxpacketchannels;
  SNDSYS_setopts(&opts);
  if (!o.wav.empty()) {
    std::string error;
    if (!PlatAudioOpenWav(o.wav.c_str(), &error)) return false;
  }
  if (o.lowheap) {
    // Takes the block 12 MB into the mapped main RAM. Nothing reserves it here, so no other user
    // of that memory may reach into it.
    plat::MemMapInit();
    Snd::Memory::SetHeap(Snd::kDeviceCpu, plat::MemMapPtr(plat::kMainRamBase + 0x00C00000u), sizeof g_heap);
  } else {
    Snd::Memory::SetHeap(Snd::kDeviceCpu, g_heap, sizeof g_heap);
  }
  Snd::System::Init(0);
  return Snd::System::IsInited();
}

// Checks for a running library first, so it may also follow an Up that gave false.
void Down() {
  if (Snd::System::IsInited()) Snd::System::Restore();
  PlatAudioStop();
  PlatReset();
}

void RunFrames(u32 frames) {
  const u64 target = PlatAudioFrames() + frames;
  while (PlatAudioFrames() < target) OSYieldThread();
}

// Gives 0 when no block can be had, which MakeSample passes on in Sample::aram.
u32 Upload(const std::vector<u8>& bytes) {
  SNDSYS_entercritical();
  const u32 at = SNDPLATFORM_memalloc(Snd::kDeviceDsp, u32(bytes.size()));
  SNDSYS_leavecritical();
  if (!at) return 0;
  // Transfers read main memory when they run: keep the source until then.
  static std::vector<std::vector<u8>> sources;
  // Sources are kept for the life of the process. When the outer vector grows, the inner vectors
  // are moved and their bytes stay put, so pointers already handed out hold.
  sources.push_back(bytes);
  // The source is padded to a multiple of 32 (33 bytes become 64), while the transfer is still
  // told the true size.
  sources.back().resize((bytes.size() + 31) & ~size_t(31));
  const s32 id = SNDPLATFORM_download(Snd::kDeviceDsp, sources.back().data(), at, u32(bytes.size()));
  while (!SNDPLATFORM_downloadcomplete(id)) OSYieldThread();
  return at;
}

Sample MakeSample(const std::vector<std::vector<s16>>& channels, u8 rep, u16 rate, s32 loopStart) {
  Sample s;
  SNDIPATCHHEADER& h = s.base;
  h = SNDIPATCHHEADER{};
  h.platformver = 2;
  h.channels = s8(channels.size());
  h.velocityhigh = h.keyhigh = 127;
  h.rootkey = 60;
  h.releasepoint = -1;
  h.envpoints = 1;
  h.pan = 64;
  h.samplerep = rep;
  h.volume = 127;
  h.rendermode = SND_RENDER_DSP;
  h.envstartlevel = 127;
  h.tag37 = 1;
  h.samplerate = rate;
  const u32 frames = u32(channels[0].size());
  h.framecount = frames;
  h.loopstart = loopStart;
  // The loop end is the index of the last frame, not one past it: 100 frames give 99.
  h.loopend = loopStart >= 0 ? s32(frames - 1) : -1;
  std::vector<u8> data;
  if (rep == SND_REP_PCM16) {
    for (const auto& c : channels) {
      std::vector<u8> b = sndenc::EncodePcm16(c);
      data.insert(data.end(), b.begin(), b.end());
    }
  } else {
    // ADPCM packs 14 samples into 8 bytes and a part-filled block counts whole: 28 samples take 16
    // bytes, 29 take 24. Every channel is resized to this stride, so channel k starts at k *
    // stride.
    const u32 stride = (frames + 13) / 14 * 8;
    for (const auto& c : channels) {
      sndenc::AdpcmChannel a = sndenc::EncodeAdpcm(c, loopStart >= 0 ? u32(loopStart) : sndenc::kNoLoop);
      a.data.resize(stride);
      data.insert(data.end(), a.data.begin(), a.data.end());
      std::vector<u8> cb = sndenc::CoefBlock(a);
      // After the 32 bytes of coefficients come four big-endian words: the gain, the starting
      // predictor and scale, and two history samples, zero because decoding starts from silence.
      cb.resize(40);
      plat::put_be16(cb.data() + 32, 0);
      plat::put_be16(cb.data() + 34, a.predScale);
      plat::put_be16(cb.data() + 36, 0);
      plat::put_be16(cb.data() + 38, 0);
      s.coefs.push_back(cb);
      // The decoder state at the loop start: predictor and scale, then the two samples before it,
      // so that a jump back continues without a click.
      std::vector<u8> lc(6);
      plat::put_be16(lc.data(), a.loopPredScale);
      plat::put_be16(lc.data() + 2, u16(a.loopYn1));
      plat::put_be16(lc.data() + 4, u16(a.loopYn2));
      s.loops.push_back(lc);
    }
  }
  s.aram = Upload(data);
  plat::put_be32(s.addr, s.aram);
  return s;
}

SNDIPATCHHEADER Sample::Header() const {
  SNDIPATCHHEADER h = base;
  h.sampleaddr = addr;
  // As the tag parser does: each channel's default direction for this layout.
  for (s32 k = 0; k < h.channels && k < 6; ++k)
    h.azimuth[k] = u16(Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][h.channels - 1][k] * 256);
  // MakeSample fills coefs and loops in pairs, so one count covers both; for PCM both are empty
  // and the pointers stay as base has them.
  for (size_t k = 0; k < coefs.size() && k < SND_MAXCHANNELS; ++k) {
    h.coefs[k] = coefs[k].data();
    h.loopcontext[k] = loops[k].data();
  }
  return h;
}

SNDPLAYOPTS DefaultOpts() {
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  return o;
}

namespace {
const SNDENVPOINT kDefaultEnvelope[1] = {{-1, 127}};
}

// Tries the render modes on offer until one starts. A failed allocation or start keeps its error
// and goes on to the next mode, so the caller gets the last error, or SND_ERR_NOVOICE when no mode
// was offered. The lock is held throughout, so the voices are filled in completely before it is
// released.
s32 Play(const SNDIPATCHHEADER& hIn, const SNDPLAYOPTS& optsIn) {
  SNDIPATCHHEADER h = hIn;
  SNDPLAYOPTS opts = optsIn;
  SNDI_checkplayopts(&opts);
  const s32 n = h.channels;
  SNDSYS_entercritical();
  s32 result = SND_ERR_NOVOICE;
  s32 device = 0;
  while (u16 mode = SNDI_validrendermode(&device, h.rendermode)) {
    s32 first, end, handle;
    SNDPLATFORM_getvoicerange(mode, &first, &end);
    const s32 master = SNDVOICEI_alloc(n, h.priority, &handle, first, end);
    if (master < 0) {
      result = master;
      continue;
    }
    CHANPUB& m = *SNDSYS_chanpub(master);
    const SNDENVPOINT* env = h.envelope ? h.envelope : kDefaultEnvelope;
    m.baseazimuth = SNDI_pantoazimuth(h.pan);
    // In cents: root key 60 played as key 72 with no fine tune gives 1200, an octave up.
    m.detune = s16(h.finetune - (h.rootkey - opts.keynum) * 100);
    m.bendcurve = h.bendcurve;
    m.bendrange = u16(h.bendrange * 100);
    m.bend = opts.bend;
    m.pitchmod = h.pitchmod;
    m.pitchmodlength = h.pitchmodlength;
    m.pitchmoddepth = h.pitchmoddepth;
    m.pitchmodstep = 0;
    m.timemult = opts.timemult;
    m.pitchmult = opts.pitchmult;
    m.linearpitch = 0;
    iSNDcalcpitch(master);
    // A negative duration means hold, stored as the largest s32. Levels are 16.16 fixed point:
    // going from 0 to 127 over 100 steps gives a delta of 8323072 / 100 = 83230. A zero duration
    // gives delta 0 instead of a division by zero.
    const s32 remaining = env[0].Duration() < 0 ? 2147483647 : env[0].Duration();
    const s32 level = s32(h.envstartlevel) << 16;
    const s32 delta = remaining ? s32((s64(env[0].Level()) * 65536 - level) / remaining) : 0;
    const s8 samplevol = s8(h.volume * opts.velocity / 127);
    const f32 fade = f32(opts.vol) / 127.0f;
    for (s32 k = 0; k < n; ++k) {
      CHANPUB& c = *SNDSYS_chanpub(m.voices[k]);
      // For several channels this keeps only the difference from the layout's default direction,
      // which is added back below; azimuths set by Sample::Header therefore give 0.
      m.azoffsets[k] = u16(h.azimuth[k] - (n > 1 ? Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][n - 1][k] * 256 : 0));
      c.rendermode = mode;
      c.samplevol = samplevol;
      c.fadelevel = fade;
      c.faderate = 0.0f;
      c.drylevel = opts.drylevel;
      c.volumecurve = h.volumecurve;
      c.volmod = h.volmod;
      c.volmodlength = h.volmodlength;
      c.volmodstep = 0;
      c.envelope = env;
      c.envlevel = level;
      c.envremaining = remaining;
      c.envdelta = delta;
      c.envpoints = s8(h.envelope ? h.envpoints : 1);
      c.envindex = 0;
      c.mutepan = k == 5 ? 1 : 0;
      iSNDcalcvol(m.voices[k]);
    }
    if (n == 1) {
      m.azimuth = u16(m.baseazimuth + opts.azimuth + m.azoffsets[0]);
      m.elevation = opts.elevation;
    } else {
      for (s32 k = 0; k < n; ++k) {
        CHANPUB& c = *SNDSYS_chanpub(m.voices[k]);
        c.azimuth = u16(Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][n - 1][k] * 256 + m.azoffsets[k]);
        c.elevation = 0;
      }
    }
    for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) m.fxlevels[b] = f32(opts.fxlevel0) / 127.0f;
    const s32 r = SNDPLATFORM_playtimbre(&h, nullptr, master, opts.timemult, opts.lowpasscutoff, opts.highpasscutoff);
    if (r < 0) {
      // The master's record is copied because freeing voices may change it while its voice list is
      // still being walked. Voices whose state is already 0 are skipped, so none is freed twice.
      const CHANPUB mc = m;
      for (s32 k = 0; k < n; ++k)
        if (SNDSYS_chanpub(mc.voices[k])->state) SNDVOICEI_free(mc.voices[k]);
      result = r;
      continue;
    }
    result = handle;
    break;
  }
  SNDSYS_leavecritical();
  return result;
}

}  // namespace sndtest
