// Tagged patches: the tag reader, the timbre parser that fills a timbre
// header, the stream description of a patch or generic header, and the
// bounded check every bank's patches pass before registration (the reader
// itself trusts its data).
#include <algorithm>
#include <cstring>

#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"

const SNDENVPOINT SND_defaultenvelope[1] = {SNDENVPOINT(-1, 127)};

namespace {

constexpr u8 kPad = 0xFC, kEnd = 0xFF, kNext = 0xFE, kMark = 0xFD;
constexpr s32 kSlots = 43 + 46;  // tags 0..42 and 128..173

s32 SlotOf(u32 tag) {
  if (tag <= 42) return s32(tag);
  if (tag >= 128 && tag <= 173) return s32(tag - 128 + 43);
  return -1;
}

// Per-channel tags, channel 0 first.
constexpr u8 kOffsetTags[6] = {136, 137, 148, 149, 162, 163};
constexpr u8 kLoopOffsetTags[6] = {26, 38, 39, 40, 41, 42};
constexpr u8 kStretchTags[6] = {152, 153, 154, 155, 164, 165};
constexpr u8 kAzimuthTags[6] = {156, 157, 158, 159, 166, 167};
constexpr u8 kCoefTags[6] = {143, 144, 145, 171, 172, 173};
constexpr u8 kLoopContextTags[6] = {141, 142, 139, 168, 169, 170};

struct Slots {
  s32 value[kSlots];
  const u8* data[kSlots];
  u32 length[kSlots];
  bool present[kSlots];
  s32 Value(u32 tag) const { return value[SlotOf(tag)]; }
  const u8* Data(u32 tag) const { return data[SlotOf(tag)]; }
  bool Has(u32 tag) const { return present[SlotOf(tag)]; }
  void Default(u32 tag, s32 v) { value[SlotOf(tag)] = v; }
};

void Defaults(Slots* s) {
  std::memset(s, 0, sizeof *s);
  s->Default(128, 2);
  s->Default(130, 1);
  s->Default(2, 127);
  s->Default(4, 127);
  s->Default(7, 60);
  s->Default(8, -1);
  s->Default(9, 1);
  s->Default(12, 64);
  s->Default(160, SND_REP_PCM16);
  s->Default(14, 127);
  s->Default(140, SND_RENDER_DSP);
  s->Default(28, 127);
  s->Default(37, 1);
  s->Default(132, 24000);
  s->Default(134, -1);
  s->Default(135, -1);
}

// A reference: the object lies at the tag's data plus its value.
const u8* Ref(const Slots& s, u32 tag) { return s.Has(tag) ? s.Data(tag) + s.Value(tag) : nullptr; }

u8 Lo8(s32 v) { return u8(v); }

}  // namespace

// ---- tag reader --------------------------------------------------------------------------

s32 SNDI_gettag(SNDTAGINFO* t) {
  const u8* p = t->position;
  while (*p == kPad) ++p;
  if (*p == kEnd) {
    t->position = p;
    return 0;
  }
  const u8 first = *p++;
  t->tag = first;
  if (first == kNext || first == kMark) {
    t->data = p;
    t->length = 0;
    t->value = 0;
    t->position = p;
    return 1;
  }
  u32 length = *p++;
  if (length == 0xFF) {
    length = plat::be32(p);
    p += 4;
  }
  t->data = p;
  t->length = length;
  if (length <= 4) t->value = SNDI_getb(p, s32(length));
  t->position = p + length;
  return 1;
}

// ---- timbre parser -------------------------------------------------------------------------

s32 SNDI_parsetimbre(const u8** position, SNDIPATCHHEADER* h) {
  Slots s;
  Defaults(&s);
  *h = SNDIPATCHHEADER{};
  h->timbrestart = *position;
  SNDTAGINFO t{};
  t.position = *position;
  s32 more = 0;
  s32 userdata = 0;
  while (SNDI_gettag(&t)) {
    if (t.tag == kNext) {
      more = 1;
      break;
    }
    const s32 slot = SlotOf(t.tag);
    if (slot < 0) continue;  // unknown tags and the 0xFD marker
    // Longer data has no value: keep 0 rather than the previous tag's.
    s.value[slot] = t.length <= 4 ? t.value : 0;
    s.data[slot] = t.data;
    s.length[slot] = t.length;
    s.present[slot] = true;
    if (t.tag == 20 && userdata < 4) {  // room for four blocks
      h->userdata[userdata] = t.data;
      h->userdatasize[userdata] = s32(t.length);
      ++userdata;
    }
    for (s32 k = 0; k < 6; ++k) {
      if (t.tag != kStretchTags[k]) continue;
      h->tsdata[k] = t.data;
      h->tsdatasize[k] = u16(t.length);
    }
  }
  h->patchpitchrange = u16(s.Value(36));
  h->platformver = Lo8(s.Value(128));
  // The voice lists hold six channels: any other count plays nothing.
  const s32 channels = s8(s.Value(130));
  h->channels = s8(channels >= 1 && channels <= s32(SND_MAXCHANNELS) ? channels : 0);
  h->finetune = s16(s.Value(16));
  h->pitchrange = s16(s.Value(17));
  h->velocitylow = Lo8(s.Value(1));
  h->velocityhigh = Lo8(s.Value(2));
  h->keylow = Lo8(s.Value(3));
  h->keyhigh = Lo8(s.Value(4));
  h->priority = Lo8(s.Value(6));
  h->rootkey = Lo8(s.Value(7));
  h->releasepoint = s8(s.Value(8));
  h->envpoints = Lo8(s.Value(9));
  h->bendrange = Lo8(s.Value(10));
  h->pan = Lo8(s.Value(12));
  h->panrange = Lo8(s.Value(13));
  h->samplerep = Lo8(s.Value(160));
  h->volume = Lo8(s.Value(14));
  h->volumerange = Lo8(s.Value(15));
  h->fxlevel = Lo8(s.Value(19));
  h->userdatacount = s8(userdata);
  h->rendermode = u16(s.Value(140));
  h->envstartlevel = Lo8(s.Value(28));
  h->volmodlength = Lo8(s.Value(30));
  h->volmodstart = Lo8(s.Value(31));
  h->pitchmodlength = Lo8(s.Value(33));
  h->pitchmodrandom = Lo8(s.Value(35));
  h->tag37 = Lo8(s.Value(37));
  h->volumecurve = reinterpret_cast<const s8*>(Ref(s, 18));
  h->bendcurve = reinterpret_cast<const s8*>(Ref(s, 23));
  h->envelope = s.Has(25) ? reinterpret_cast<const SNDENVPOINT*>(Ref(s, 25)) : SND_defaultenvelope;
  h->volmod = reinterpret_cast<const s8*>(Ref(s, 29));
  h->pitchmod = reinterpret_cast<const s8*>(Ref(s, 32));
  h->pitchmoddepth = s16(s.Value(34));
  h->samplerate = u16(s.Value(132));
  h->framecount = u32(s.Value(133));
  h->loopstart = s.Value(134);
  h->loopend = s.Value(135);
  h->sampleaddr = s.Data(138);
  for (s32 k = 0; k < 6; ++k) {
    h->sampleoffsets[k] = u32(s.Value(kOffsetTags[k]));
    h->loopoffsets[k] = u32(s.Value(kLoopOffsetTags[k]));
    if (k < 2 || k < h->channels) {
      h->coefs[k] = s.Data(kCoefTags[k]);
      h->loopcontext[k] = s.Data(kLoopContextTags[k]);
    }
  }
  const bool foldstereo = Snd::gFoldDownTarget == 1 && h->channels == 2;
  for (s32 k = 0; k < h->channels; ++k)
    h->azimuth[k] = u16((foldstereo ? 0 : s.Value(kAzimuthTags[k])) + SNDI_attrazimuth(h->channels, k));
  *position = t.position;
  return more;
}

// ---- stream descriptions -------------------------------------------------------------------

namespace {

void DefaultAzimuths(const SNDSAMPLEFORMAT* f, SNDSAMPLEATTR* a) {
  for (s32 k = 0; k < f->channels && k < s32(SND_MAXCHANNELS); ++k) a->azimuth[k] = SNDI_attrazimuth(f->channels, k);
}

}  // namespace

void SNDI_patchtohdrgen(const void*, const void* header, SNDSAMPLEFORMAT* f, SNDSAMPLEATTR* a, SNDSAMPLEDESC* d) {
  f->channels = 1;
  f->samplerate = 48000;
  f->samplerep = 10;
  d->totalframes = 0;
  SNDTAGINFO t{};
  t.position = static_cast<const u8*>(header) + 8;
  s32 userdata = 0;
  while (SNDI_gettag(&t) && t.tag != kNext) {
    switch (t.tag) {
      case 130: f->channels = u8(t.value); break;
      case 132: f->samplerate = u16(t.value); break;
      case 133: d->totalframes = u32(t.value); break;
      case 160: f->samplerep = u8(t.value); break;
      case 20:
        if (userdata < 4) {
          a->puserdata[userdata] = t.data;
          a->userdatasize[userdata++] = s32(t.length);
        }
        break;
      default: break;
    }
  }
  a->rendermode = SND_RENDER_CPU;
  a->platformver = 3;
  DefaultAzimuths(f, a);
}

void SNDI_patchtohdr(const void* base, const void* patch, SNDSAMPLEFORMAT* f, SNDSAMPLEATTR* a, SNDSAMPLEDESC* d,
                     u8* generic) {
  *f = SNDSAMPLEFORMAT{};
  *a = SNDSAMPLEATTR{};
  *d = SNDSAMPLEDESC{};
  const u8* p = static_cast<const u8*>(patch);
  if (generic) *generic = 0;
  if (std::memcmp(p, "GSTR", 4) == 0) {
    if (generic) *generic = 1;
    SND_attrsetdef(a);
    SNDI_patchtohdrgen(base, patch, f, a, d);
    return;
  }
  SND_attrsetdef(a);
  f->samplerate = 24000;
  f->channels = 1;
  f->samplerep = SND_REP_PCM16;
  u16 rendermode = SND_RENDER_DSP;
  const u8* addr138 = nullptr;
  u32 offsets[6] = {};
  u16 azoff[6] = {};
  s32 userdata = 0;
  SNDTAGINFO t{};
  t.position = p + 4;
  while (SNDI_gettag(&t)) {
    const u32 tag = t.tag;
    for (s32 k = 0; k < 6; ++k) {
      if (tag == kAzimuthTags[k]) azoff[k] = u16(t.value);
      if (tag == kOffsetTags[k]) offsets[k] = u32(t.value);
      if (tag == kStretchTags[k]) {
        // A copy the caller owns from now on.
        void* copy = t.length ? SNDMEMI_allocz(s32(t.length)) : nullptr;
        if (copy) std::memcpy(copy, t.data, t.length);
        a->ptsdata[k] = copy;
        a->tsdatasize[k] = s32(t.length);
      }
    }
    switch (tag) {
      case 160: f->samplerep = u8(t.value); break;
      case 128: a->platformver = u8(t.value); break;
      case 130: f->channels = u8(t.value); break;
      case 132: f->samplerate = u16(t.value); break;
      case 133: d->totalframes = u32(t.value); break;
      case 138: addr138 = t.data; break;
      case 19: a->fxlevel0 = s8(t.value); break;
      case 10: a->bendrange = s8(t.value); break;
      case 6: a->priority = s8(t.value); break;
      case 140: rendermode = u16(t.value); break;
      case 20:
        if (userdata < 4) {
          a->puserdata[userdata] = t.data;
          a->userdatasize[userdata++] = s32(t.length);
        }
        break;
      default: break;
    }
  }
  a->rendermode = rendermode;
  const s32 n = std::min<s32>(f->channels, s32(SND_MAXCHANNELS));
  const bool foldstereo = Snd::gFoldDownTarget == 1 && f->channels == 2;
  const u8* b = static_cast<const u8*>(base);
  for (s32 k = n - 1; k >= 0; --k) {
    a->azimuth[k] = u16((foldstereo ? 0 : azoff[k]) + SNDI_attrazimuth(f->channels, k));
    if ((rendermode & SND_RENDER_CPU) || rendermode == 0) d->psamples[k] = b + offsets[k];
    if ((rendermode & 0x308) && addr138) {
      const u32 at = plat::be32(addr138) + (offsets[k] - offsets[0]);
      d->psamples[k] = reinterpret_cast<const void*>(uintptr_t(at));
    }
  }
}

// ---- validation ------------------------------------------------------------------------------

namespace {

// What the check keeps of each tag, by tag number: every tag lands in a
// slot (the ones it ignores in a spare one), so the walk does not branch on
// the tag; the values are read once the timbre ends.
enum : u8 {
  kV9, kV30, kV31, kV33, kV128, kV130, kV133, kV134, kV135, kV140, kV160,
  kVOffset,                  // six sample offsets, channel 0 first
  kVLoopOffset = kVOffset + 6,  // six loop-data offsets
  kValues = kVLoopOffset + 6
};
enum : u8 { kR18 = kValues, kR23, kR25, kR29, kR32, kAddr, kSpare, kCheckSlots };
constexpr s32 kRefs = kAddr - kR18;

struct Role {
  u8 slot[256];
  u8 minlength[256];
};
constexpr Role MakeRoles() {
  Role r{};
  for (u8& x : r.slot) x = kSpare;
  const u8 tags[kVOffset] = {9, 30, 31, 33, 128, 130, 133, 134, 135, 140, 160};
  for (u8 i = 0; i < kVOffset; ++i) r.slot[tags[i]] = i;
  for (u8 k = 0; k < 6; ++k) {
    r.slot[kOffsetTags[k]] = u8(kVOffset + k);
    r.slot[kLoopOffsetTags[k]] = u8(kVLoopOffset + k);
  }
  const u8 refs[kAddr - kR18 + 1] = {18, 23, 25, 29, 32, 138};
  for (u8 i = 0; i <= kAddr - kR18; ++i) r.slot[refs[i]] = u8(kR18 + i);
  for (u8 t : kCoefTags) r.minlength[t] = 40;
  for (u8 t : kLoopContextTags) r.minlength[t] = 6;
  r.minlength[138] = 4;
  return r;
}
constexpr Role kRoles = MakeRoles();
constexpr s32 kCheckDefaults[kValues] = {1, 0, 0, 0, 2, 1, 0, -1, -1, SND_RENDER_DSP, SND_REP_PCM16};

struct Checked {
  const u8* data[kCheckSlots] = {};
  u64 length[kCheckSlots];  // read only where data is set
  s32 value[kValues];
  const u8* ref[kRefs];
  s32 refvalue[kRefs];
  bool address;
};

// SNDI_getb, here where the compiler can see it.
inline s32 Getb(const u8* p, u64 n) {
  switch (n) {
    case 1: return s8(p[0]);
    case 2: return s16(u16(p[0] << 8 | p[1]));
    case 3: return s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8) >> 8;
    case 4: return s32(u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3]);
    default: return 0;
  }
}

bool Inside(const SNDPATCHBOUNDS& b, const u8* at, u64 size) {
  return at >= b.begin && at <= b.end && size <= u64(b.end - at);
}

// Reads the kept tags: false when a reference is longer than 4 bytes.
bool Finish(Checked* c) {
  for (s32 i = 0; i < kValues; ++i) c->value[i] = c->data[i] ? Getb(c->data[i], c->length[i]) : kCheckDefaults[i];
  for (s32 r = 0; r < kRefs; ++r) {
    c->ref[r] = c->data[kR18 + r];
    if (c->ref[r] && c->length[kR18 + r] > 4) return false;
    c->refvalue[r] = c->ref[r] ? Getb(c->ref[r], c->length[kR18 + r]) : 0;
  }
  c->address = c->data[kAddr] != nullptr;
  return true;
}

// The table a reference names, or null when it leaves the bounds.
const u8* RefTable(const SNDPATCHBOUNDS& b, const Checked& c, s32 r, u64 size) {
  const s64 at = s64(c.ref[r] - b.begin) + c.refvalue[r];
  const s64 span = s64(b.end - b.begin);
  return at >= 0 && at <= span && size <= u64(span - at) ? b.begin + at : nullptr;
}

constexpr u8 kRepXa = 10;
constexpr u8 kXaRawMark = 0xEE;

// XA-style ADPCM: the bytes of the blocks that hold the first `frames`
// samples from `at`, or -1 when a block leaves the bounds or one of the
// first `coded` blocks is a raw block.
s64 XaSpan(const u8* at, const u8* end, u64 frames, u64 coded) {
  const u64 blocks = (frames + 27) / 28, room = u64(end - at);
  u64 pos = 0;
  for (u64 i = 0; i < blocks; ++i) {
    if (pos >= room) return -1;
    const bool raw = at[pos] == kXaRawMark;
    if (raw && i < coded) return -1;
    pos += raw ? 61 : 15;
    if (pos > room) return -1;
  }
  return s64(pos);
}

// A CPU-mixer timbre plays from main memory: each channel's coded data
// (counted from the bank start) and loop data (from channel 0's data) lie
// in the resident part, as far as its decoder reads them for the way the
// mixer plays it (a loop end above 0 loops).
bool CpuSound(const Checked& c, const SNDPATCHBOUNDS& b) {
  const s32 channels = s8(c.value[kV130]);
  const u32 frames = u32(c.value[kV133]);
  const s32 loopstart = c.value[kV134], loopend = c.value[kV135];
  if (frames == 0) return false;
  if (loopend >= 0 && (loopstart < 0 || loopstart > loopend || u32(loopend) >= frames)) return false;
  const bool looping = loopend > 0;
  const u8 rep = Lo8(c.value[kV160]);
  const u8 version = Lo8(c.value[kV128]);
  const u64 span = u64(b.end - b.begin);
  const u64 first = u32(c.value[kVOffset]);
  for (s32 k = 0; k < channels; ++k) {
    const u64 at = u32(c.value[kVOffset + k]);
    if (at >= span) return false;
    const u8* data = b.begin + at;
    const u64 loopat = first + u32(c.value[kVLoopOffset + k]);
    const u8* loop = loopat < span ? b.begin + loopat : nullptr;
    switch (rep) {
      case SND_REP_PCM16:
        if (u64(frames) * 2 > span - at) return false;
        break;
      case kRepXa:
        if (!looping) {
          if (XaSpan(data, b.end, frames, 0) < 0) return false;
        } else if (version >= 3) {
          // The data up to the loop start, then the loop region from the loop data.
          if (XaSpan(data, b.end, u64(loopstart), 0) < 0) return false;
          if (!loop || XaSpan(loop, b.end, u64(loopend - loopstart) + 1, 0) < 0) return false;
        } else {
          // Up to the loop end; the loop re-enters at the block of the loop
          // start, found by counting coded blocks only.
          if (XaSpan(data, b.end, u64(loopend) + 1, u64(loopstart) / 28) < 0) return false;
        }
        break;
      case 4:
      case 22:  // frames of the block codec, walked bit by bit
        if (!looping) {
          if (Snd::quorvelspan(data, span - at, frames, version > 2) < 0) return false;
        } else {
          // The data before the loop, then the loop data, both in the marker format.
          if (Snd::quorvelspan(data, span - at, u64(loopstart), true) < 0) return false;
          if (!loop || Snd::quorvelspan(loop, span - loopat, u64(loopend - loopstart) + 1, true) < 0) return false;
        }
        break;
      default:  // no decoder reads it (the play refuses it)
        break;
    }
  }
  return true;
}

bool TimbreSound(const Checked& c, SNDPATCHBOUNDS* b) {
  const s32 channels = s8(c.value[kV130]);
  if (channels < 1 || channels > s32(SND_MAXCHANNELS)) return false;
  const u64 envpoints = std::max<u64>(Lo8(c.value[kV9]), 1);
  const u64 sizes[kRefs] = {128, 128, envpoints * 8, std::max<u64>(Lo8(c.value[kV30]), Lo8(c.value[kV31])),
                            Lo8(c.value[kV33])};
  for (s32 r = 0; r < kRefs; ++r) {
    if (!c.ref[r]) continue;
    const u8* table = RefTable(*b, c, r, sizes[r]);
    if (!table) return false;
    if (r == kR25 - kR18)  // levels 0..127, or the envelope's steps overflow
      for (u64 i = 0; i < envpoints; ++i)
        if (plat::be32(table + i * 8 + 4) > 127) return false;
  }
  if ((u16(c.value[kV140]) & SND_RENDER_CPU) && !b->stream && !CpuSound(c, *b)) return false;
  if (!(u16(c.value[kV140]) & SND_RENDER_DSP)) return true;
  // A DSP timbre is pointed at its data in aux RAM when the bank registers:
  // it needs the address field, and its channels inside the sample data.
  if (!c.address) return false;
  const u32 frames = u32(c.value[kV133]);
  const s32 loopstart = c.value[kV134], loopend = c.value[kV135];
  if (frames == 0) return false;
  if (loopend >= 0 && (loopstart < 0 || loopstart > loopend || u32(loopend) >= frames)) return false;
  const u8 rep = Lo8(c.value[kV160]);
  u64 perchannel = 0;
  if (rep == SND_REP_DSPADPCM)
    perchannel = (u64(frames) + 13) / 14 * 8;
  else if (rep == SND_REP_PCM16)
    perchannel = u64(frames) * 2;
  const u32 offset = u32(c.value[kVOffset]);
  if (b->origin == 0) b->origin = offset;  // as resolution sets it
  const s64 rel = s64(offset) - b->origin;
  return rel >= 0 && u64(rel) + perchannel * u64(channels) <= b->samplesize;
}

}  // namespace

s32 SNDI_validpatch(const u8* patch, SNDPATCHBOUNDS* b) {
  if (!Inside(*b, patch, 4)) return SND_ERR_DEAD;
  // Bank patches are always read as "PT" patches, whatever their first bytes.
  const bool generic = b->stream && Inside(*b, patch, 8) && std::memcmp(patch, "GSTR", 4) == 0;
  const u8* p = patch + (generic ? 8 : 4);
  const u8* const end = b->end;
  for (;;) {  // one timbre a pass
    Checked c;
    bool last = false;
    for (;;) {
      if (p >= end) return SND_ERR_DEAD;
      const u8 first = *p;
      if (first >= kMark) {  // 0xFD marker, 0xFE next timbre, 0xFF end
        ++p;
        if (first == kMark) continue;
        last = first == kEnd;
        break;
      }
      if (first == kPad) {
        ++p;
        continue;
      }
      if (end - p < 2) return SND_ERR_DEAD;
      u64 length = p[1];
      p += 2;
      if (length == 0xFF) {
        if (end - p < 4) return SND_ERR_DEAD;
        length = plat::be32(p);
        p += 4;
      }
      if (length > u64(end - p) || length < kRoles.minlength[first]) return SND_ERR_DEAD;
      const u8 slot = kRoles.slot[first];
      c.data[slot] = p;
      c.length[slot] = length;
      p += length;
    }
    if (generic) {  // a generic header is one tag run
      b->last = p - 1;
      return 0;
    }
    if (!Finish(&c) || !TimbreSound(c, b)) return SND_ERR_DEAD;
    if (last) {
      b->last = p - 1;
      return 0;
    }
  }
}
