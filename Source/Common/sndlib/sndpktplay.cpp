// Packet player: a producer submits packets of frames; the driver takes them
// per channel; released packets and played frames go back to the producer as
// callbacks, queued while the driver works and delivered in one batch.
#include <cstring>

#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"

namespace {

// One packet as the ring stores it. It holds pointers to the producer's samples, not the samples
// themselves, so that memory must stay valid until the release callback.
struct PktSlot {
  u32 serial;
  // The frame count sits above bit 0 and the continuation flag in bit 0: 2001 means 1000 frames
  // with the flag set.
  u32 framesword;
  const void* samples[SND_MAXCHANNELS];
  u32 bytes[SND_MAXCHANNELS];
};

// Sits in the caller's memory, behind the platform's overhead. The ring runs past its one declared
// entry to the end of that memory.
struct PktPlayer {
  s32 voice;
  // Running packet counts since the last start, not ring positions. completed follows the slowest
  // channel's taken count, and released trails it by at most one.
  u32 submitted, released, completed;
  u32 taken[SND_MAXCHANNELS];
  u16 readpos[SND_MAXCHANNELS];
  u16 queued[SND_MAXCHANNELS];
  s16 slots;
  // The one channel whose frame reports are counted, so a stereo packet is not counted twice.
  u8 reportchan;
  s16 releasepos, writepos;
  // Frames move from queued to in flight when the last channel takes their packet, and leave in
  // flight when they are reported played or dropped.
  u32 framesqueued, framesinflight;
  void* memory;
  SNDPKTRELEASEFN release;
  SNDPKTFRAMESFN frames;
  void* user;
  SNDSAMPLEFORMAT format;
  const void* tsdata[SND_MAXCHANNELS];
  PktSlot ring[1];  // slots entries
};

struct CallbackEntry {
  u16 kind;  // 1 release, 0 frames
  u16 player;
  u64 value;  // a frame count, or a sample pointer
};

constexpr u32 kQueueSize = 96;
struct PacketState {
  CallbackEntry queue[kQueueSize];
  u32 count;
  PktPlayer* players[kSndMaxPacketChannels];
} sndpps;

void Deliver(const CallbackEntry& e);

// Taken with offsetof because sizeof would already include one ring slot.
constexpr u32 kPlayerHead = u32(offsetof(PktPlayer, ring));

PktPlayer* Get(s32 p) { return p >= 0 && p < kSndMaxPacketChannels ? sndpps.players[p] : nullptr; }

s32 Channels(const PktPlayer& p) { return p.format.channels; }

void Queue(u16 kind, u16 player, u64 value) {
  // A full queue is delivered first rather than dropping what is owed.
  if (sndpps.count >= kQueueSize) SNDPKTPLAYI_flushcallbackdata();
  sndpps.queue[sndpps.count++] = {kind, player, value};
}

// Asks whether even the slowest channel has taken more than count packets: with taken 3 and 2, a
// count of 1 passes and 2 does not. A player that was never started has zero channels and is
// treated as having one, so the loop cannot pass without a check.
bool AllTakenBeyond(const PktPlayer& p, u32 count) {
  const s32 n = Channels(p) < 1 ? 1 : Channels(p);
  for (s32 k = 0; k < n; ++k)
    if (p.taken[k] <= count) return false;
  return true;
}

}  // namespace

void SndPktReset() {
  sndpps.count = 0;
  for (PktPlayer*& p : sndpps.players) p = nullptr;
}

// Memory size for a ring of that many slots. Submitting keeps one slot spare, so 4 slots queue 3
// packets.
s32 SNDPKTPLAY_overhead(s32 slots) {
  return s32(SNDPLATFORM_packetoverhead() + kPlayerHead + sizeof(PktSlot) * u32(slots < 0 ? 0 : slots));
}

// Returns the index of the first free player. The memory must hold at least two slots, the
// smallest ring that can queue a packet beside the spare slot.
s32 SNDPKTPLAY_create(SNDPKTRELEASEFN release, SNDPKTFRAMESFN frames, void* user, void* memory, s32 size) {
  SNDSYS_entercritical();
  s32 index = -1;
  const s32 max = sndgs.opts.maxpacketchannels;
  for (s32 i = 0; i < max && i < kSndMaxPacketChannels && index < 0; ++i)
    if (!sndpps.players[i]) index = i;
  s32 r = index;
  if (index < 0) {
    r = SND_ERR_NOVOICE;
  } else if (size < SNDPKTPLAY_overhead(2) || SNDPLATFORM_packetplaycreate(index, memory) < 0) {
    r = SND_ERR_NOARAM;
  } else {
    auto* p = reinterpret_cast<PktPlayer*>(static_cast<u8*>(memory) + SNDPLATFORM_packetoverhead());
    // Only the head is cleared; submit fills each ring slot before it is read.
    std::memset(p, 0, kPlayerHead);
    // Rounds down: room for 2.5 slots gives 2, and the rest stays unused.
    p->slots = s16((u32(size) - SNDPLATFORM_packetoverhead() - kPlayerHead) / sizeof(PktSlot));
    p->voice = -1;
    p->memory = memory;
    p->release = release;
    p->frames = frames;
    p->user = user;
    sndpps.players[index] = p;
  }
  SNDSYS_leavecritical();
  return r;
}

// Tries one render mode after another until a driver accepts the voices, then returns the voice
// handle; if none does, the last error is returned. Counters and ring positions restart at zero,
// so packets must be submitted after the start, not before it.
s32 SNDPKTPLAY_start(s32 player, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr, SNDPLAYOPTS* opts) {
  PktPlayer* p = Get(player);
  if (!p) return SND_ERR_DEAD;
  if (format->channels < 1 || format->channels > SND_MAXCHANNELS) return SND_ERR_UNSUPPORTED;
  // Restarting a playing player: its never-stolen voices go first.
  if (p->voice >= 0) SNDPKTPLAY_stop(player);
  SNDI_checkplayopts(opts);
  p->submitted = p->released = p->completed = 0;
  p->releasepos = p->writepos = 0;
  p->framesqueued = p->framesinflight = 0;
  p->format = *format;
  const s32 n = format->channels;
  for (s32 k = 0; k < s32(SND_MAXCHANNELS); ++k) {
    p->taken[k] = 0;
    p->readpos[k] = p->queued[k] = 0;
    p->tsdata[k] = k < n ? attr->ptsdata[k] : nullptr;
  }
  s32 result = SND_ERR_NOVOICE;
  s32 device = 0;
  while (u16 mode = SNDI_validrendermode(&device, attr->rendermode)) {
    s32 first, end, handle;
    SNDPLATFORM_getvoicerange(mode, &first, &end);
    const s32 master = SNDVOICEI_alloc(n, 101, &handle, first, end);  // never stolen
    if (master < 0) {
      result = SND_ERR_NOVOICE;
      continue;
    }
    p->voice = handle;
    p->reportchan = u8(SNDPKTPLAYI_gethighchannel(master, n));
    CHANPUB& m = Chan(master);
    m.framecount = 0;
    m.samplerate = format->samplerate;
    m.samplerep = format->samplerep;
    m.channels = u8(n);
    m.baseazimuth = 0;
    m.detune = attr->detune;
    m.pitchmult = opts->pitchmult;
    m.bend = opts->bend;
    m.fxlevels[0] = f32(opts->fxlevel0) / 127.0f;
    m.group = 0;
    m.pitchmod = nullptr;
    m.bendcurve = nullptr;
    m.bendrange = u16(attr->bendrange * 100);
    m.linearpitch = 0;
    const f32 fade = f32(opts->vol) / 127.0f;
    for (s32 k = 0; k < n; ++k) {
      const s32 v = m.voices[k];
      CHANPUB& c = Chan(v);
      // Stored as the distance from the channel's default angle. Angles wrap at 65536, so an
      // offset of -256 is kept as 65280 and still adds up correctly.
      m.azoffsets[k] = u16(attr->azimuth[k] - SNDI_attrazimuth(n, k));
      c.baseazimuth = 0;
      c.rendermode = mode;
      c.drylevel = opts->drylevel;
      c.samplevol = attr->vol;
      // A single point with no end, a zero delta and an endless remaining time keep the envelope
      // at full level. It is static because the voice keeps the pointer after this call returns.
      static const SNDENVPOINT kHold[1] = {{-1, 127}};
      c.envelope = kHold;
      c.envpoints = 1;
      c.envindex = 0;
      c.releasepoint = -1;
      c.envlevel = 127 << 16;
      c.envdelta = 0;
      c.envremaining = kSndHoldForever;
      c.fadelevel = fade;
      c.faderate = 0.0f;
      c.volume = fade * Snd::gMasterVol;
      c.volmod = nullptr;
      c.volmodlength = 0;
      c.volumecurve = nullptr;
      c.mutepan = k == 5 ? 1 : 0;
      c.elevation = 0;
      if (n > 1) {
        c.azimuth = u16(Snd::gAzimuthFoldDownLut[Snd::gFoldDownTarget][n - 1][k] * 256 + m.azoffsets[k]);
      } else {
        c.azimuth = u16(opts->azimuth + m.azoffsets[0]);
        c.elevation = opts->elevation;
      }
      iSNDcalcvol(v);
    }
    iSNDcalcpitch(master);
    const s32 r = (mode & SND_RENDER_DSP) ? SNDPLATFORM_packetplay(player, master, opts->timemult,
                                                                      opts->lowpasscutoff, opts->highpasscutoff,
                                                                      format, attr)
                   : SndCpuMixerRunning() ? SndCpuPacketPlay(player, master, opts->timemult, opts->lowpasscutoff,
                                                             opts->highpasscutoff, format, attr)
                                          : SND_ERR_NOTONCONSOLE;
    if (r < 0) {
      // Works on a copy because freeing voices changes the master's record. The state test skips
      // voices that are already free.
      const CHANPUB mc = Chan(master);
      for (s32 k = 0; k < n; ++k)
        if (Chan(mc.voices[k]).state != 0) SNDVOICEI_free(mc.voices[k]);
      p->voice = -1;
      result = r;
      continue;
    }
    return handle;
  }
  return result;
}

// Returns the packet's serial, counted from 0 since the start.
s32 SNDPKTPLAY_submit(s32 player, const SNDPACKET* packet) {
  PktPlayer* p = Get(player);
  if (!p) return SND_ERR_DEAD;
  const s32 n = Channels(*p) < 1 ? 1 : Channels(*p);
  // The fullest channel decides. The spare slot protects the packet taken last: its release waits
  // for the next take, and until then its slot must not be overwritten.
  for (s32 k = 0; k < n; ++k)
    if (p->queued[k] >= u16(p->slots - 1)) return SND_ERR_QUEUEFULL;
  PktSlot& s = p->ring[p->writepos];
  s.serial = p->submitted++;
  s.framesword = packet->framesword;
  for (u32 k = 0; k < SND_MAXCHANNELS; ++k) {
    s.samples[k] = packet->psamples[k];
    s.bytes[k] = packet->channelbytes[k];
  }
  for (s32 k = 0; k < n; ++k) ++p->queued[k];
  p->framesqueued += packet->framesword >> 1;
  if (++p->writepos >= p->slots) p->writepos = 0;
  return s32(s.serial);
}

// With 4 slots and channels holding 1 and 2 packets, 4 - 1 - 2 leaves room for one.
s32 SNDPKTPLAY_submitspace(s32 player) {
  PktPlayer* p = Get(player);
  if (!p) return SND_ERR_DEAD;
  s32 most = 0;
  for (s32 k = 0; k < Channels(*p); ++k) most = p->queued[k] > most ? p->queued[k] : most;
  return p->slots - 1 - most;
}

s32 SNDPKTPLAY_framesoutstanding(s32 player) {
  PktPlayer* p = Get(player);
  return p ? s32(p->framesqueued + p->framesinflight) : SND_ERR_DEAD;
}

s32 SNDPKTPLAY_stop(s32 player) {
  PktPlayer* p = Get(player);
  if (!p) return SND_ERR_DEAD;
  SNDSYS_entercritical();
  // Callbacks already owed are delivered before the voice is stopped.
  SNDPKTPLAYI_flushcallbackdata();
  if (p->voice >= 0) SNDstop(p->voice);
  for (const void*& t : p->tsdata) t = nullptr;  // the CPU mixer's stretch data would be freed here
  p->voice = -1;
  SNDSYS_leavecritical();
  return 0;
}

s32 SNDPKTPLAY_purge(s32) { return SND_ERR_NOTONCONSOLE; }

// The memory stays with the caller. Callbacks still queued are not flushed here; Deliver skips
// them while the index has no player.
s32 SNDPKTPLAY_destroy(s32 player) {
  PktPlayer* p = Get(player);
  if (!p) return SND_ERR_DEAD;
  SNDSYS_entercritical();
  if (p->voice >= 0) SNDstop(p->voice);
  SNDPLATFORM_packetplaydestroy(player);
  sndpps.players[player] = nullptr;
  SNDSYS_leavecritical();
  return 0;
}

const void* SNDPKTPLAYI_get(s32 player, s32 channel, u32* frames, u32* continuation) {
  u32 bytes;
  return SNDPKTPLAYI_getbytes(player, channel, frames, continuation, &bytes);
}

// Gives a channel its next packet, or null when it has none, leaving the outputs unwritten. A
// packet without samples for this channel returns SND_PKT_NOSAMPLES, so it cannot be mistaken for
// an empty queue.
const void* SNDPKTPLAYI_getbytes(s32 player, s32 channel, u32* frames, u32* continuation, u32* bytes) {
  PktPlayer* p = Get(player);
  if (!p || channel < 0 || channel >= s32(SND_MAXCHANNELS)) return nullptr;
  // Releases a packet one call after its last channel took it. In stereo, taken counts of 1 and 0
  // hold packet 0 back; at 1 and 1 the next call by either channel releases it. This comes before
  // the empty test so that a dry queue still releases its last packet.
  if (p->released < p->submitted && AllTakenBeyond(*p, p->released)) {
    if (p->release) Queue(1, u16(player), reinterpret_cast<uintptr_t>(p->ring[p->releasepos].samples[0]));
    if (++p->releasepos >= p->slots) p->releasepos = 0;
    ++p->released;
  }
  if (p->queued[channel] == 0) return nullptr;
  const PktSlot& s = p->ring[p->readpos[channel]];
  *frames = s.framesword >> 1;
  *continuation = s.framesword & 1;
  *bytes = s.bytes[channel];
  if (++p->readpos[channel] >= p->slots) p->readpos[channel] = 0;
  ++p->taken[channel];
  // True only when the slowest channel has just caught up, so the packet in hand is number
  // completed and its frame count is the right one to move.
  if (AllTakenBeyond(*p, p->completed)) {
    ++p->completed;
    p->framesqueued -= *frames;
    p->framesinflight += *frames;
  }
  --p->queued[channel];
  return s.samples[channel] ? s.samples[channel] : SND_PKT_NOSAMPLES;
}

void SNDPKTPLAYI_freeframes(s32 player, s32 channel, u32 frames) {
  PktPlayer* p = Get(player);
  if (!p || channel != p->reportchan) return;
  // Capped so the unsigned count cannot wrap: reporting 160 frames with 100 in flight leaves 0.
  p->framesinflight -= frames < p->framesinflight ? frames : p->framesinflight;
  if (p->frames && frames > 0) Queue(0, u16(player), frames);  // a dry pass played nothing
}

// Takes frames out of flight as SNDPKTPLAYI_freeframes does, but without telling the producer they
// were played.
void SNDPKTPLAYI_dropframes(s32 player, s32 channel, u32 frames) {
  PktPlayer* p = Get(player);
  if (!p || channel != p->reportchan) return;
  p->framesinflight -= frames < p->framesinflight ? frames : p->framesinflight;
}

void SNDPKTPLAYI_flushcallbackdata() {
  // Taken out as a batch: callbacks may queue more, delivered in the next batch.
  while (sndpps.count) {
    CallbackEntry batch[kQueueSize];
    const u32 n = sndpps.count;
    std::memcpy(batch, sndpps.queue, n * sizeof(CallbackEntry));
    // Cleared before delivery; clearing it afterwards would lose whatever the callbacks queue.
    sndpps.count = 0;
    for (u32 i = 0; i < n; ++i) Deliver(batch[i]);
  }
}

namespace {
void Deliver(const CallbackEntry& e) {
  {
    // Looked up for each entry, since an earlier callback in the batch may have destroyed the
    // player.
    PktPlayer* p = Get(e.player);
    if (!p) return;
    if (e.kind == 1 && p->release)
      p->release(reinterpret_cast<const void*>(static_cast<uintptr_t>(e.value)), p->user);
    else if (e.kind == 0 && p->frames)
      p->frames(e.player, u32(e.value), p->user);
  }
}
}  // namespace

s32 SNDPKTPLAYI_voicetopackethandle(s32 voice) {
  for (s32 i = 0; i < kSndMaxPacketChannels; ++i) {
    const PktPlayer* p = sndpps.players[i];
    // The low byte of a handle is the voice number. The whole handle must also resolve to that
    // voice, so a matching low byte alone is not enough.
    if (p && p->voice >= 0 && (p->voice & 0xFF) == voice && SNDVOICEI_get(p->voice) == voice) return i;
  }
  return -1;
}

// Returns the channel, not the voice, that has the highest voice number: voices 12, 9 and 14 give
// 2.
s32 SNDPKTPLAYI_gethighchannel(s32 master, s32 channels) {
  const CHANPUB& m = Chan(master);
  s32 best = 0;
  for (s32 k = 1; k < channels && k < s32(SND_MAXCHANNELS); ++k)
    if (m.voices[k] > m.voices[best]) best = k;
  return best;
}
