// Sound streams: each stream takes its reader's chunks once per game frame,
// turns headers into a sample format and data chunks into packets for its
// packet player, and keeps a queue of requests that play back to back.
#include "Source/Common/sndlib/sndstrm.h"

#include <cmath>
#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"
#include "platform/ptr32.h"

namespace Snd {
// Feeds audio from a chunk reader to a packet player, one slot per stream, with each record built
// inside memory the caller supplies. Queued requests move from a free list to an active list. The
// service call pulls chunks: a header binds to the next request and sets or switches the format,
// and data chunks go to the player without copying. Two player callbacks close the circle, one
// giving chunks back to the reader and the other crediting played frames to requests, which
// retires them. Volume, direction and effect settings live in the record, so they survive purges
// and are applied again at each start.
const s16 gAzimuthSpacingsLut[6][6] = {
    {0}, {-45, 45}, {-45, 45, 0}, {-45, 45, -135, 135}, {-45, 45, 0, -135, 135}, {-45, 45, 0, 0, -135, 135}};
}

namespace {

// A sentinel compared for exact equality, meaning that the channel takes the layout's own
// direction.
constexpr f32 kDefaultDirection = -1000000.0f;
constexpr f32 kUnitsPerDegree = 182.04445f;

struct SNDSTREAMCHANNEL;

// The timer node is embedded here and may hang in the global timer list, so it has to be unlinked
// before the record's memory is given up.
struct StrmChannel {
  f32 direction;
  u8 explicitdir;
  u8 index;
  f32 volume;
  Snd::VariableTimerClient node;
  f32 target;
  f32 step;
  SNDSTREAMCHANNEL* owner;
  bool linked;
};

// node has to stay the first member, because list nodes are cast straight to Request. submitted
// counts frames handed to the player but not yet played, and total stays 0 until a header has been
// parsed.
struct Request {
  SNDLINKNODE node;
  STREAMREQUESTID readerid;
  s32 id;
  u32 datarate;
  u32 played;
  u32 total;
  u32 submitted;
  s32 hold;
  u8 started;
  u8 header;
};

// state is 0 when stopped, 1 when playing, and 2 when a new format waits in next for the old
// packets to drain. tap marks a reader that belongs to the caller. fxlevels points just behind
// this struct.
struct SNDSTREAMCHANNEL {
  STREAMHANDLE reader;
  s32 voice;
  s32 player;
  s32 serial;
  u8 state;
  u8 tap;
  u8 defaultdirs;
  u8 index;
  SNDSAMPLEFORMAT cur, next;
  SNDSAMPLEATTR curattr, nextattr;
  SNDPLAYOPTS opts;
  f32* fxlevels;
  SNDFILTERDEF filter;
  SNDLINKLIST active, free;
  Request* current;
  StrmChannel ch[6];
  s32 highpass;
};

SNDSTREAMCHANNEL* sndss[kSndMaxPacketChannels];
s32 g_count;

u32 Align32(u32 n) { return (n + 31) & ~31u; }
// At least one effect level is always reserved. Creation and the overhead functions both lay out
// memory from this size, so they have to see the same bus count.
u32 RecordBytes() {
  return Align32(u32(sizeof(SNDSTREAMCHANNEL)) + 4u * u32(Snd::gMaxFxBuses < 1 ? 1 : Snd::gMaxFxBuses));
}

SNDSTREAMCHANNEL* Get(s32 s) {
  if (s < 0 || s >= kSndMaxPacketChannels) return nullptr;
  return sndss[s];
}

Request* First(const SNDSTREAMCHANNEL* s) { return reinterpret_cast<Request*>(s->active.head); }
Request* Next(const Request* r) { return reinterpret_cast<Request*>(r->node.next); }

// The attributes own these blocks. Wherever nextattr is copied to curattr, the pointers in
// nextattr are nulled, or the same block would be freed twice.
void FreeTsData(SNDSAMPLEATTR* a) {
  for (s32 k = 0; k < s32(SND_MAXCHANNELS); ++k) {
    if (a->ptsdata[k]) SNDMEMI_free(const_cast<void*>(a->ptsdata[k]));
    a->ptsdata[k] = nullptr;
    a->tsdatasize[k] = 0;
  }
}

void RemoveRequest(SNDSTREAMCHANNEL* s, Request* r) {
  SNDLINKI_remove(&s->active, &r->node);
  SNDLINKI_pushtail(&s->free, &r->node);
  if (s->current == r) s->current = nullptr;
}

s32 RoundHalfAway(f32 v) { return s32(v < 0 ? v - 0.5f : v + 0.5f); }

// The cast to 16 bits wraps negative angles around the circle: -45 degrees becomes -8192 and then
// 57344.
u16 Azimuth(f32 degrees) { return u16(RoundHalfAway(degrees * kUnitsPerDegree)); }

s32 Spread(s32 channels, s32 k) {
  if (channels < 1 || channels > 6 || k < 0 || k >= 6) return 0;
  return Snd::gAzimuthSpacingsLut[channels - 1][k];
}

// The voice of stream channel c, or -1.
s32 ChannelVoice(const SNDSTREAMCHANNEL* s, s32 c) {
  const s32 master = SNDVOICEI_get(s->voice);
  if (master < 0 || s->cur.channels < 1 || s->cur.channels > 6) return -1;
  const s32 k = Snd::gChannelToVoiceIndexLut[s->cur.channels - 1][c];
  if (k < 0 || k >= s->cur.channels) return -1;
  return Chan(master).voices[k];
}

// fadelevel keeps the stream's own volume, without the master volume that goes into volume.
void SendVoiceLevels(s32 v, f32 volume) {
  CHANPUB& c = Chan(v);
  c.fadelevel = volume;
  c.volume = volume * Snd::gMasterVol;
  Snd::Hal::SetVol(v);
}

void UnlinkFader(StrmChannel* c) {
  if (!c->linked) return;
  // Its own next link stays, so a timer pass that is walking it goes on.
  for (Snd::VariableTimerClient** at = &Snd::gVariableTimerList; *at; at = &(*at)->next)
    if (*at == &c->node) {
      *at = c->node.next;
      break;
    }
  c->linked = false;
}

// Runs once per timer tick while linked. The step's sign decides which side of the target counts
// as arrived, and overshoot is clamped. With the stream stopped only the stored volume moves, and
// the next start picks it up.
void StreamFader(void* arg) {
  StrmChannel* c = static_cast<StrmChannel*>(arg);
  c->volume += c->step;
  if ((c->step >= 0.0f && c->volume >= c->target) || (c->step < 0.0f && c->volume <= c->target)) {
    c->volume = c->target;
    c->step = 0.0f;
  }
  SNDSTREAMCHANNEL* s = c->owner;
  if (s->state == 1) {
    const s32 v = ChannelVoice(s, c->index);
    if (v >= 0) {
      SendVoiceLevels(v, c->volume);
      SNDPLATFORM_setfxlevel(SNDVOICEI_get(s->voice), 0);
    }
  }
  if (c->step == 0.0f) UnlinkFader(c);
}

void StreamRemoveFaders(SNDSTREAMCHANNEL* s) {
  for (StrmChannel& c : s->ch) UnlinkFader(&c);
}

bool SameAttributes(const SNDSAMPLEATTR& a, const SNDSAMPLEATTR& b) {
  return a.detune == b.detune && a.priority == b.priority && a.vol == b.vol && a.pan == b.pan &&
         a.fxlevel0 == b.fxlevel0 && a.bendrange == b.bendrange && a.platformver == b.platformver &&
         a.rendermode == b.rendermode && std::memcmp(a.azimuth, b.azimuth, sizeof a.azimuth) == 0;
}

// Starts the player in the current format and puts the stored settings on its new voices. State
// becomes 1 even if no voice is obtained, in which case the settings are left for later.
void SNDSTRMI_startstream(SNDSTREAMCHANNEL* s) {
  const s32 h = SNDPKTPLAY_start(s->player, &s->cur, &s->curattr, &s->opts);
  s->voice = h;
  s->state = 1;
  const s32 master = SNDVOICEI_get(h);
  if (master < 0) return;
  const s32 n = s->cur.channels;
  for (s32 c = 0; c < n; ++c) {
    const s32 v = ChannelVoice(s, c);
    if (v < 0) continue;
    for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) Chan(v).fxlevels[b] = s->fxlevels[b];
    SendVoiceLevels(v, s->ch[c].volume);
  }
  for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) SNDfxlevel(h, b, RoundHalfAway(s->fxlevels[b] * 127.0f));
  // Directions are touched only after SNDSTRM_setazimuth has been used. A direction given to the
  // stream as a whole is spread by channel: 90 degrees in stereo puts the channels at 45 and 135.
  if (!s->defaultdirs) {
    for (s32 c = 0; c < n; ++c) {
      const s32 v = ChannelVoice(s, c);
      if (v < 0) continue;
      const StrmChannel& r = s->ch[c];
      u16 az;
      if (r.direction == kDefaultDirection)
        az = SNDI_attrazimuth(n, Snd::gChannelToVoiceIndexLut[n - 1][c]);
      else if (r.explicitdir)
        az = Azimuth(r.direction);
      else
        az = u16(Azimuth(r.direction) + RoundHalfAway(f32(Spread(n, c)) * kUnitsPerDegree));
      Chan(v).azimuth = az;
      Snd::Hal::SetPan(v);
    }
  }
  if (s->filter.filter) SNDCTRL_filteradd(h, &s->filter);
  if (s->highpass > 0) SNDCTRL_highpass(h, s->highpass);
}

// Bytes of n frames of XA blocks from p, or -1 when they leave [p, end).
s64 XaBytes(const u8* p, const u8* end, u32 frames) {
  // Each block covers 28 frames and its first byte gives its size. 30 frames need two blocks: 30
  // bytes if both are short, 76 if one starts with 0xEE.
  s64 pos = 0;
  const s64 size = end - p;
  for (u32 n = 0; n < frames; n += 28) {
    if (pos >= size) return -1;
    pos += p[pos] == 0xEE ? 61 : 15;
    if (pos > size) return -1;
  }
  return pos;
}

void SNDSTRMI_parseheader(SNDSTREAMCHANNEL* s, STREAMCHUNKHDR* chunk) {
  const u32 size = STREAM_chunksize(chunk) & 0xFFFFFF;
  // The header belongs to the request after the current one, or to the head of the queue when
  // there is no current or no next request.
  Request* r = s->current ? Next(s->current) : First(s);
  if (!r) r = First(s);
  u8* payload = reinterpret_cast<u8*>(chunk) + 8;
  SNDPATCHBOUNDS b{payload, reinterpret_cast<u8*>(chunk) + size, 0x7FFFFFFF, nullptr, 0, true};
  if (!r || size < 12 || SNDI_validpatch(payload, &b) < 0) {
    // A header that cannot be read: its request plays nothing.
    STREAM_release(s->reader, chunk);
    return;
  }
  s->current = r;
  FreeTsData(&s->nextattr);
  SNDSAMPLEDESC desc{};
  u8 generic = 0;
  SNDI_patchtohdr(payload, payload, &s->next, &s->nextattr, &desc, &generic);
  r->started = 0;
  r->total = desc.totalframes;
  r->header = generic;
  // User data points into the chunk, so the callbacks have to run before the chunk is released.
  for (s32 i = 0; i < 4; ++i) {
    if (!s->nextattr.puserdata[i]) continue;
    SNDUSERDATACBINFO info{3, s->nextattr.puserdata[i], s->nextattr.userdatasize[i], -1, r->id};
    for (s32 c = 0; c < sndgs.numuserdata && c < kSndMaxUserDataCallbacks; ++c)
      if (sndgs.userdatacallbacks[c]) sndgs.userdatacallbacks[c](&info);
    s->nextattr.puserdata[i] = nullptr;  // it lives in the chunk given back now
    s->nextattr.userdatasize[i] = 0;
  }
  STREAM_release(s->reader, chunk);
  r->datarate = SNDSTRMI_datarate(&s->next);
  bool stretch = false;
  for (const void* t : s->nextattr.ptsdata) stretch = stretch || t;
  const bool same = std::memcmp(&s->cur, &s->next, sizeof s->cur) == 0 && SameAttributes(s->cur.samplerate ? s->curattr : s->nextattr, s->nextattr);
  // An identical format without stretch data lets the request continue on the running voice, with
  // no gap. Otherwise a playing stream has to drain first, and a stopped one starts at once.
  if (same && s->cur.samplerate && !stretch) {
    FreeTsData(&s->nextattr);
    if (s->state != 1) SNDSTRMI_startstream(s);
  } else if (s->cur.samplerate != 0 && s->state == 1) {
    s->state = 2;  // the service switches once the old data has drained
  } else {
    FreeTsData(&s->curattr);
    s->cur = s->next;
    s->curattr = s->nextattr;
    for (s32 k = 0; k < s32(SND_MAXCHANNELS); ++k) s->nextattr.ptsdata[k] = nullptr;
    SNDSTRMI_startstream(s);
  }
}

void SNDSTRMI_parsedata(SNDSTREAMCHANNEL* s, STREAMCHUNKHDR* chunk) {
  u8* c = reinterpret_cast<u8*>(chunk);
  const u32 size = STREAM_chunksize(chunk) & 0xFFFFFF;
  const s32 n = s->cur.channels;
  Request* r = s->current;
  const u32 frames = size >= 12 ? plat::be32(c + 8) : 0;
  if (!r || n < 1 || n > 6 || frames == 0 || 12 + 4u * u32(n) > size) {
    STREAM_release(s->reader, chunk);
    return;
  }
  SNDPACKET p{};
  p.ssf = s->cur;
  // The low bit is clear on the first packet of a request and set on the following ones.
  p.framesword = frames << 1 | (r->started ? 1u : 0u);
  const u8* end = c + size;
  for (s32 k = 0; k < n; ++k) {
    // Offsets count from the end of the offset table. In stereo the table ends at byte 20, so
    // offset 0 means byte 20 of the chunk.
    const u64 start = 12 + 4 * u64(n) + plat::be32(c + 12 + 4 * k);
    bool ok = start < size;
    if (ok) {
      const u8* at = c + start;
      switch (s->cur.samplerep) {
        case 7: ok = start + 2 * u64(frames) <= size; break;
        case 10: {
          const u32 skip = s->curattr.platformver <= 2 ? 4 : 0;
          ok = start + skip <= size && XaBytes(at + skip, end, frames) >= 0;
          break;
        }
        default: break;  // the block codec's reader is bounded by the bytes
      }
    }
    if (!ok) {
      // Offsets or frame counts past the chunk: given back unread.
      STREAM_release(s->reader, chunk);
      return;
    }
    p.psamples[k] = c + start;
    // Runs to the end of the chunk, not to the next channel's data, so it is an upper bound for
    // the reader.
    p.channelbytes[k] = u32(size - start);
  }
  // The chunk carries its request id and, before channel 0's samples, its
  // own address, for the release callback.
  const u32 id = u32(r->id);
  // From here on the chunk is overwritten, which is why size and all offsets were read first. With
  // one channel at offset 0 the address lands on bytes 12 to 15, the offset table itself.
  std::memcpy(c, &id, 4);
  Ptr32<u8> self(c);
  std::memcpy(static_cast<u8*>(const_cast<void*>(p.psamples[0])) - 4, &self.raw, 4);
  if (SNDPKTPLAY_submit(s->player, &p) < 0) {
    STREAM_release(s->reader, chunk);
    return;
  }
  r->submitted += frames;
  r->started = 1;
}

// Recovers the chunk address stored before channel 0's samples, then the request id at the chunk's
// start. The low byte of the id is the stream slot, and a chunk whose slot is not this stream is
// left alone.
void SNDSTRMI_releasecallback(const void* samples, void* user) {
  SNDSTREAMCHANNEL* s = static_cast<SNDSTREAMCHANNEL*>(user);
  if (!samples || samples == SND_PKT_NOSAMPLES) return;
  Ptr32<u8> self;
  std::memcpy(&self.raw, static_cast<const u8*>(samples) - 4, 4);
  u32 id;
  std::memcpy(&id, self.get(), 4);
  SNDSTREAMCHANNEL* owner = Get(s32(id & 0xFF));
  if (owner != s) return;
  STREAM_release(s->reader, reinterpret_cast<STREAMCHUNKHDR*>(self.get()));
}

void SNDSTRMI_framescallback(s32, u32 frames, void* user) {
  SNDSTREAMCHANNEL* s = static_cast<SNDSTREAMCHANNEL*>(user);
  Request* r = First(s);
  // At most 200 requests take part, then the first goes: kept on purpose.
  for (s32 reps = 0; frames > 0; ++reps) {
    if (!r) return;
    if (reps >= 200) {
      RemoveRequest(s, First(s));
      return;
    }
    // Played frames go to requests in queue order, each taking at most what it has submitted. With
    // 300 and 400 submitted, 500 played frames give 300 to the first and 200 to the second.
    const u32 take = frames < r->submitted ? frames : r->submitted;
    r->played += take;
    r->submitted -= take;
    frames -= take;
    // Fetched before the removal, which moves the node to the free list and changes its link.
    Request* next = Next(r);
    // A total of 0 means no header has been parsed yet, and such a request must not count as
    // finished.
    if (r->played >= r->total && r->total > 0) RemoveRequest(s, r);
    r = next;
  }
}

// Keeps chunks back until enough playing time is buffered: 24000 bytes at 48000 bytes per second
// are 500 ms. A negative hold is never lifted here. A stopped reader ends a hold early, and so
// does a full queue whose reader is not running, since waiting longer might bring nothing more.
bool SNDSTRMI_isheld(SNDSTREAMCHANNEL* s) {
  Request* r = s->current;
  if (!r || r->datarate == 0) return false;
  if (r->hold < 0) return true;
  if (r->hold == 0) return false;
  const u32 bytes = u32(STREAM_gettable(s->reader));
  const u64 ms = u64(bytes < 4000000u ? bytes : 4000000u) * 1000u / r->datarate;
  const s32 state = STREAM_state(s->reader);
  if (ms >= u64(r->hold) || state == STREAM_STOPPED) {
    r->hold = 0;
    return false;
  }
  if (s->free.count > 0 || state == STREAM_RUNNING) return true;
  r->hold = 0;
  return false;
}

void ServiceOne(SNDSTREAMCHANNEL* s) {
  if (s->state == 2) {
    // The old format's frames must all be played before cur is replaced, because the player is
    // stopped and restarted below.
    if (SNDPKTPLAY_framesoutstanding(s->player) > 0) return;
    FreeTsData(&s->curattr);
    s->cur = s->next;
    s->curattr = s->nextattr;
    for (s32 k = 0; k < s32(SND_MAXCHANNELS); ++k) s->nextattr.ptsdata[k] = nullptr;
    SNDPKTPLAY_stop(s->player);
    SNDSTRMI_startstream(s);
  }
  if (SNDSTRMI_isheld(s)) return;
  s32 count = 8;
  if (s->state == 1) {
    count = SNDPKTPLAY_submitspace(s->player);
    if (count <= 0) return;
  }
  s32 parsed = 0;
  for (s32 i = 0; i < count; ++i) {
    STREAMCHUNKHDR* chunk = STREAM_get(s->reader);
    if (!chunk) {
      if (parsed == 0) return;
      continue;
    }
    ++parsed;
    const u32 type = STREAM_chunktype(chunk);
    if (type == SNDSTRM_CHUNK_HEADER) {
      SNDSTRMI_parseheader(s, chunk);
      // One header per pass. It may have put the stream in state 2, and the data behind it must
      // not be submitted until the switch is done.
      return;
    }
    if (type == SNDSTRM_CHUNK_DATA)
      SNDSTRMI_parsedata(s, chunk);
    else
      STREAM_release(s->reader, chunk);
  }
}

void DestroyAll() {
  for (s32 i = 0; i < kSndMaxPacketChannels; ++i)
    if (sndss[i]) SNDSTRM_destroy(i);
}

// Carves the caller's memory into record, requests, packet player and, unless a tap is given, the
// reader, which gets all that remains. SNDSTRM_overheadtap and SNDSTRM_overhead have to describe
// the same layout.
s32 SNDSTRMI_create(STREAMHANDLE tap, SNDPLAYOPTS* opts, s32 requests, s32 packets, void* memory, s32 size) {
  if (!memory || requests < 1 || packets < 2) return SND_ERR_NOVOICE;
  if (size < SNDSTRM_overheadtap(requests, packets)) return SND_ERR_NOVOICE;
  SNDSYS_entercritical();
  s32 index = -1;
  const s32 slots = sndgs.opts.maxpacketchannels < kSndMaxPacketChannels ? sndgs.opts.maxpacketchannels
                                                                          : kSndMaxPacketChannels;
  for (s32 i = 0; i < slots; ++i)
    if (!sndss[i]) {
      index = i;
      break;
    }
  if (index < 0) {
    SNDSYS_leavecritical();
    return SND_ERR_NOVOICE;
  }
  u8* base = static_cast<u8*>(memory);
  SNDSTREAMCHANNEL* s = reinterpret_cast<SNDSTREAMCHANNEL*>(base);
  std::memset(s, 0, RecordBytes());
  s->fxlevels = reinterpret_cast<f32*>(base + sizeof(SNDSTREAMCHANNEL));
  Request* reqs = reinterpret_cast<Request*>(base + RecordBytes());
  SNDLINKI_init(&s->active);
  SNDLINKI_init(&s->free);
  for (s32 i = 0; i < requests; ++i) {
    std::memset(&reqs[i], 0, sizeof(Request));
    SNDLINKI_pushtail(&s->free, &reqs[i].node);
  }
  u8* pkt = base + RecordBytes() + Align32(u32(sizeof(Request)) * u32(requests));
  const s32 pktsize = SNDPKTPLAY_overhead(packets);
  const s32 player = SNDPKTPLAY_create(SNDSTRMI_releasecallback, SNDSTRMI_framescallback, s, pkt, pktsize);
  if (player < 0) {
    SNDSYS_leavecritical();
    return player;
  }
  s->player = player;
  if (tap) {
    s->reader = tap;
    s->tap = 1;
  } else {
    u8* rd = pkt + Align32(u32(pktsize));
    s->reader = STREAM_create(requests + 2, 1, 1, rd, s32(size - (rd - base)));
    if (!s->reader) {
      SNDPKTPLAY_destroy(player);
      SNDSYS_leavecritical();
      return SND_ERR_NOVOICE;
    }
  }
  s->index = u8(index);
  s->voice = -1;
  s->opts = *opts;
  for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) s->fxlevels[b] = f32(opts->fxlevel0) / 127.0f;
  for (s32 c = 0; c < 6; ++c) {
    StrmChannel& ch = s->ch[c];
    ch.index = u8(c);
    ch.explicitdir = 0;
    ch.volume = f32(opts->vol) / 127.0f;
    ch.direction = kDefaultDirection;
    ch.owner = s;
    ch.node.fn = StreamFader;
    ch.node.arg = &ch;
  }
  s->defaultdirs = 1;
  sndss[index] = s;
  // The first stream registers the service and the shutdown hook, and the last one destroyed
  // removes them again.
  if (g_count++ == 0) {
    iSNDserveraddclient(SNDSTRMI_service);
    sndgs.strmdestroyall = DestroyAll;
  }
  if (!s->tap) STREAM_setgreedylevel(s->reader, STREAM_buffersize(s->reader) / 3);
  SNDSYS_leavecritical();
  SNDSTRM_purge(index);
  return index;
}

// Runs fn on a live stream inside the critical section and returns SND_ERR_DEAD for an empty or
// invalid slot. Some functions call one another with the section already held, so it has to nest.
template <typename Fn>
s32 WithStream(s32 stream, Fn fn) {
  SNDSYS_entercritical();
  SNDSTREAMCHANNEL* s = Get(stream);
  const s32 r = s ? fn(s) : SND_ERR_DEAD;
  SNDSYS_leavecritical();
  return r;
}

}  // namespace

// Bytes per second over all channels, used to turn buffered bytes into time. Format 10 in mono at
// 48000 Hz gives 25500. An unlisted format gives 0, which switches holds off.
u32 SNDSTRMI_datarate(const SNDSAMPLEFORMAT* f) {
  const u32 rc = u32(f->samplerate) * f->channels;
  switch (f->samplerep) {
    case 10: return rc * 136 / 256;
    case 4: return rc * 51 / 256;
    case 22: return rc * 102 / 256;
    case 7: return rc * 2;
    case 16:
    case 23: return u32(f->channels) * 8;
    default: return 0;
  }
}

s32 SNDSTRM_overheadtap(s32 requests, s32 packets) {
  return s32(RecordBytes() + Align32(u32(sizeof(Request)) * u32(requests < 0 ? 0 : requests)) +
             Align32(u32(SNDPKTPLAY_overhead(packets))));
}

s32 SNDSTRM_overhead(s32 requests, s32 packets) {
  return SNDSTRM_overheadtap(requests, packets) + s32(STREAM_overhead(requests + 2, 1, 1));
}

s32 SNDSTRM_create(SNDPLAYOPTS* opts, s32 requests, s32 packets, void* memory, s32 size) {
  return SNDSTRMI_create(nullptr, opts, requests, packets, memory, size);
}

s32 SNDSTRM_createtap(STREAMHANDLE tap, SNDPLAYOPTS* opts, s32 requests, s32 packets, void* memory, s32 size) {
  if (!tap) return SND_ERR_NOVOICE;
  return SNDSTRMI_create(tap, opts, requests, packets, memory, size);
}

// Purging has to come first, since both it and the release callback find the stream through its
// slot. Faders are unlinked while the record is still valid, and a tapped reader is left to its
// owner.
s32 SNDSTRM_destroy(s32 stream) {
  SNDSYS_entercritical();
  SNDSTREAMCHANNEL* s = Get(stream);
  if (!s) {
    SNDSYS_leavecritical();
    return SND_ERR_DEAD;
  }
  SNDSTRM_purge(stream);
  StreamRemoveFaders(s);
  sndss[stream] = nullptr;
  if (--g_count == 0) {
    iSNDserverremoveclient(SNDSTRMI_service);
    sndgs.strmdestroyall = nullptr;
  }
  SNDPKTPLAY_destroy(s->player);
  if (!s->tap) STREAM_destroy(s->reader);
  SNDSYS_leavecritical();
  return 0;
}

// Returns the request id or a negative error from the failed step. Mode 0 queues a file, mode 1
// memory, and any other mode adopts a reader request that already exists. If the reader gives id
// 0, the node goes back to the free list.
s32 SNDSTRMI_queue(s32 stream, s32 hold, const void* source, s32 request, s32 mode) {
  return WithStream(stream, [&](SNDSTREAMCHANNEL* s) -> s32 {
    SNDLINKNODE* node = SNDLINKI_pop(&s->free);
    if (!node) return SND_ERR_QUEUEFULL;
    Request* r = reinterpret_cast<Request*>(node);
    STREAMREQUESTID id = 0;
    if (mode == 0)
      id = source ? STREAM_queuefile(s->reader, source, request, SNDSTRM_CHUNK_END) : 0;
    else if (mode == 1)
      id = source ? STREAM_queuemem(s->reader, source, 0, SNDSTRM_CHUNK_END) : 0;
    else
      id = STREAMREQUESTID(request);
    if (id == 0) {
      SNDLINKI_push(&s->free, node);
      return SND_ERR_READER;
    }
    // Steps of 256 leave the low byte free for the slot, so the first request on slot 3 gets id
    // 259 and later calls can find the stream from the id alone.
    s->serial += 256;
    if (s->serial < 0) s->serial = 0;
    // Clearing also wipes the list node, so it must happen before the request is linked.
    std::memset(r, 0, sizeof *r);
    r->readerid = id;
    r->id = s->serial | s->index;
    r->hold = hold;
    SNDLINKI_pushtail(&s->active, &r->node);
    return r->id;
  });
}

s32 SNDSTRM_queuefile(s32 stream, s32 hold, const void* file, s32 option) {
  return SNDSTRMI_queue(stream, hold, file, option, 0);
}
s32 SNDSTRM_queuemem(s32 stream, s32 hold, const void* memory) { return SNDSTRMI_queue(stream, hold, memory, 0, 1); }
s32 SNDSTRM_queuerequestid(s32 stream, s32 hold, STREAMREQUESTID request) {
  return SNDSTRMI_queue(stream, hold, nullptr, s32(request), 2);
}

// Returns the stream to its unstarted state and moves every request to the free list. Stretch data
// is freed before the attributes are cleared, which would lose the pointers. With the sample rate
// back at 0, the next header starts playback afresh.
s32 SNDSTRM_purge(s32 stream) {
  return WithStream(stream, [](SNDSTREAMCHANNEL* s) -> s32 {
    SNDPKTPLAY_stop(s->player);
    s->voice = -1;
    if (!s->tap) STREAM_kill(s->reader);
    FreeTsData(&s->nextattr);
    FreeTsData(&s->curattr);
    while (SNDLINKNODE* n = SNDLINKI_pop(&s->active)) SNDLINKI_pushtail(&s->free, n);
    s->state = 0;
    s->current = nullptr;
    s->cur = s->next = SNDSAMPLEFORMAT{};
    s->curattr = s->nextattr = SNDSAMPLEATTR{};
    return 0;
  });
}

void SNDSTRMI_service() {
  SNDSYS_entercritical();
  for (s32 i = 0; i < kSndMaxPacketChannels; ++i)
    if (SNDSTREAMCHANNEL* s = sndss[i]; s && s->active.count > 0) ServiceOne(s);
  SNDSYS_leavecritical();
}

s32 SNDSTRM_status(s32 stream, SNDSTREAMSTATUS* st) {
  if (st) *st = SNDSTREAMSTATUS{};
  return WithStream(stream, [st](SNDSTREAMCHANNEL* s) -> s32 {
    if (!st) return 0;
    st->outstandingrequests = s->active.count;
    Request* r = First(s);
    st->currentrequest = r ? r->id : 0;
    const s32 fo = SNDPKTPLAY_framesoutstanding(s->player);
    if (s->cur.samplerate == 0) return 0;
    if (fo > 0) {
      st->timebuffered = u32(u64(fo) * 1000u / s->cur.samplerate);
    } else if (r && r->datarate) {
      const u32 bytes = u32(STREAM_gettable(s->reader));
      // The cap keeps the product within 32 bits: 4000000 times 1000 is 4.0 billion, just below
      // the limit of about 4.29 billion.
      st->timebuffered = (bytes < 4000000u ? bytes : 4000000u) * 1000u / r->datarate;
    }
    return 0;
  });
}

s32 SNDSTRM_requeststatus(s32 request, SNDREQUESTSTATUS* st) {
  if (st) *st = SNDREQUESTSTATUS{};
  if (request < 0) return SND_ERR_DEAD;
  return WithStream(request & 0xFF, [request, st](SNDSTREAMCHANNEL* s) -> s32 {
    Request* r = First(s);
    while (r && r->id != request) r = Next(r);
    if (!st) return 0;
    if (!r) {
      // State 3 means the id is no longer in the queue, whether played out, purged or never
      // issued. The head of the queue reports 2 and a later started request 1.
      st->state = 3;
      return 0;
    }
    if (!r->started && r->played == 0) return 0;
    const bool first = r == First(s);
    st->state = first ? 2 : 1;
    const u32 rate = first ? s->cur.samplerate : s->next.samplerate;
    if (rate == 0) return 0;
    // Rounds to the nearest millisecond: 1000 frames at 44100 Hz give 23.
    auto ms = [rate](u64 frames) { return u32((frames * 1000u + rate / 2) / rate); };
    st->currenttime = ms(r->played);
    st->timetoend = ms(r->total > r->played ? r->total - r->played : 0);
    st->timebuffered = ms(r->submitted);
    return 0;
  });
}

s32 SNDSTRM_setvol(s32 stream, s32 channel, f32 volume) {
  return WithStream(stream, [channel, volume](SNDSTREAMCHANNEL* s) -> s32 {
    for (s32 c = 0; c < 6; ++c) {
      if (channel != -1 && channel != c) continue;
      // A fade still running would overwrite the new volume on its next tick.
      UnlinkFader(&s->ch[c]);
      s->ch[c].step = 0.0f;
      s->ch[c].volume = volume;
      if (s->state != 1) continue;
      const s32 v = ChannelVoice(s, c);
      if (v >= 0) SendVoiceLevels(v, volume);
    }
    const s32 master = SNDVOICEI_get(s->voice);
    if (s->state == 1 && master >= 0)
      for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) SNDPLATFORM_setfxlevel(master, b);
    return 0;
  });
}

s32 SNDSTRM_autovol(s32 stream, s32 ms, s32 volume) {
  const f32 target = f32(volume) / 127.0f;
  if (ms <= 0) return SNDSTRM_setvol(stream, -1, target);
  return WithStream(stream, [ms, target](SNDSTREAMCHANNEL* s) -> s32 {
    for (StrmChannel& c : s->ch) {
      // A node already in the list must come out before it is pushed again, or the list would link
      // back into itself. Channels already at the target get a step of 0 and are not linked.
      UnlinkFader(&c);
      c.target = target;
      c.step = (target - c.volume) * Snd::gVariableTimerPeriod / f32(ms);
      if (c.step != 0.0f) {
        c.node.next = Snd::gVariableTimerList;
        Snd::gVariableTimerList = &c.node;
        c.linked = true;
      }
    }
    return 0;
  });
}

// Channel -1 addresses all six, and the direction is stored even when the stream is stopped or has
// fewer channels. Only a single channel with a real angle counts as explicit; a stream-wide angle
// gets the per-channel spread added.
s32 SNDSTRM_setazimuth(s32 stream, s32 channel, f32 degrees) {
  return WithStream(stream, [channel, degrees](SNDSTREAMCHANNEL* s) -> s32 {
    s->defaultdirs = 0;
    const bool deflt = degrees == kDefaultDirection;
    const u16 az = Azimuth(deflt ? 0.0f : degrees);
    const s32 n = s->cur.channels;
    for (s32 c = 0; c < 6; ++c) {
      if (channel != -1 && channel != c) continue;
      s->ch[c].direction = degrees;
      s->ch[c].explicitdir = channel != -1 && !deflt;
      if (s->state != 1 || n < 1 || c >= n) continue;
      const s32 v = ChannelVoice(s, c);
      if (v < 0) continue;
      u16 a;
      if (deflt)
        a = SNDI_attrazimuth(n, Snd::gChannelToVoiceIndexLut[n - 1][c]);
      else if (channel != -1)
        a = az;
      else
        a = u16(az + RoundHalfAway(f32(Spread(n, c)) * kUnitsPerDegree));
      Chan(v).azimuth = a;
      Snd::Hal::SetPan(v);
    }
    return 0;
  });
}

s32 SNDSTRM_fxlevel(s32 stream, s32 bus, s32 level) {
  if (bus < 0 || bus >= Snd::gMaxFxBuses) return SND_ERR_UNSUPPORTED;
  return WithStream(stream, [bus, level](SNDSTREAMCHANNEL* s) -> s32 {
    s->fxlevels[bus] = f32(level) / 127.0f;
    if (s->voice >= 0 && SNDVOICEI_get(s->voice) >= 0) SNDfxlevel(s->voice, bus, level);
    return 0;
  });
}

s32 SNDSTRM_drylevel(s32 stream, s32 level) {
  return WithStream(stream, [level](SNDSTREAMCHANNEL* s) -> s32 {
    // The setters from here on store the value for the next start and also pass it to the voice
    // when there is one.
    s->opts.drylevel = s8(level);
    if (s->voice >= 0) SNDCTRL_drylevel(s->voice, level);
    return 0;
  });
}

s32 SNDSTRM_lowpass(s32 stream, s32 cutoff) {
  return WithStream(stream, [cutoff](SNDSTREAMCHANNEL* s) -> s32 {
    s->opts.lowpasscutoff = u16(cutoff);
    if (s->voice >= 0) SNDCTRL_lowpass(s->voice, cutoff);
    return 0;
  });
}

s32 SNDSTRM_highpass(s32 stream, s32 cutoff) {
  return WithStream(stream, [cutoff](SNDSTREAMCHANNEL* s) -> s32 {
    s->highpass = cutoff;
    if (s->voice >= 0) SNDCTRL_highpass(s->voice, cutoff);
    return 0;
  });
}

s32 SNDSTRM_pitchmult(s32 stream, s32 mult) {
  return WithStream(stream, [mult](SNDSTREAMCHANNEL* s) -> s32 {
    s->opts.pitchmult = u16(mult > 16384 ? 16384 : mult < 0 ? 0 : mult);
    if (s->voice >= 0) SNDpitchmult(s->voice, s->opts.pitchmult);
    return 0;
  });
}

s32 SNDSTRM_timemult(s32 stream, s32 mult) {
  return WithStream(stream, [mult](SNDSTREAMCHANNEL* s) -> s32 {
    s->opts.timemult = u16(mult < 4096 ? 4096 : mult > 8192 ? 8192 : mult);
    if (s->voice >= 0) SNDCTRL_timemult(s->voice, s->opts.timemult);
    return 0;
  });
}

s32 SNDSTRM_getprogvol(s32 stream) {
  return WithStream(stream, [](SNDSTREAMCHANNEL* s) -> s32 {
    if (s->state == 1 && SNDVOICEI_get(s->voice) >= 0) return SNDCTRL_getprogvol(s->voice);
    return s32(std::lround(s->ch[0].volume * 127.0f));
  });
}

s32 SNDSTRM_setgreedylevel(s32 stream, s32 level) {
  return WithStream(stream, [level](SNDSTREAMCHANNEL* s) -> s32 {
    STREAM_setgreedylevel(s->reader, level);
    return 0;
  });
}

s32 SNDSTRM_setfilter(s32 stream, const SNDFILTERDEF* def) {
  return WithStream(stream, [def](SNDSTREAMCHANNEL* s) -> s32 {
    // Takes effect at the next start only; a voice already playing keeps the filter it has. Null
    // clears the stored filter.
    s->filter = def ? *def : SNDFILTERDEF{};
    return 0;
  });
}

s32 SNDSTRMI_player(s32 stream) {
  return WithStream(stream, [](SNDSTREAMCHANNEL* s) -> s32 { return s->player; });
}
s32 SNDSTRMI_voice(s32 stream) {
  return WithStream(stream, [](SNDSTREAMCHANNEL* s) -> s32 { return s->voice; });
}
u8 SNDSTRMI_state(s32 stream) {
  return u8(WithStream(stream, [](SNDSTREAMCHANNEL* s) -> s32 { return s->state; }));
}
// Returns -1 for a dead stream or a channel outside 0 to 5.
f32 SNDSTRMI_channelvolume(s32 stream, s32 channel) {
  f32 v = -1.0f;
  WithStream(stream, [&](SNDSTREAMCHANNEL* s) -> s32 {
    if (channel >= 0 && channel < 6) v = s->ch[channel].volume;
    return 0;
  });
  return v;
}
