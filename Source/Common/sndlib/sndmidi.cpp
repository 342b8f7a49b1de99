// The MIDI-style sequence player (16 sequences, 24 shared note slots, a
// 100 Hz client) and the release of a sound into its envelope's release part.
// Nothing in the game loads a sequence; tests start one from raw events.
#include <cstring>

#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"

namespace {

// Plays event streams by starting bank sounds and remembering their handles in note slots that the
// sequences share. The 100 Hz server works out from the tempo how many ticks are due, and each
// tick reads events that start, release or adjust those notes. SNDmidiinit must run first, since
// it marks the handles empty and registers the server. A sequence in state 3 is playing; it moves
// to state 2 when it is stopped or when its end event is reached and its last note has died away.
// SNDrelease works on any sound handle, not just on sequence notes.
constexpr s32 kSequences = 16, kSlots = 24, kChannels = 16;

struct Sequence {
  u32 elapsed, done;
  const u8* read;
  const u8* loop;
  // Volume is fixed point with 16 fraction bits.
  s32 handle, volume, step, target;
  s16 azimuth;
  u16 pitch, tempo;
  u8 loops, wait, state;
  s16 bank, drums;
  // Packed per channel: pan in the top 10 bits, then volume (7), bend (7) and program (8).
  u32 channels[kChannels];
};
struct NoteSlot {
  s32 handle;
  // A velocity of 255 marks a note already released.
  u8 sequence, channel, key, velocity;
};

struct Midi {
  Sequence seq[kSequences];
  NoteSlot slots[kSlots];
  s32 last;
  // Not reset by Clear, so handles from before a restart are not handed out again at once.
  s32 serial;
} g_ms;

u32 Pan(u32 c) { return c >> 22; }
u32 Vol(u32 c) { return (c >> 15) & 127; }
u32 Bend(u32 c) { return (c >> 8) & 127; }
u32 Program(u32 c) { return c & 255; }
u32 WithPan(u32 c, u32 v) { return (c & 0x003FFFFFu) | (v & 1023) << 22; }
u32 WithVol(u32 c, u32 v) { return (c & ~(127u << 15)) | (v & 127) << 15; }
u32 WithBend(u32 c, u32 v) { return (c & ~(127u << 8)) | (v & 127) << 8; }
u32 WithProgram(u32 c, u32 v) { return (c & ~255u) | (v & 255); }

// Scales the channel volume by the whole part of the sequence volume: 127 with 127 << 16 gives 127
// * 127 / 128 = 126.
s32 NoteVol(const Sequence& s, u32 chan) { return s32(Vol(s.channels[chan]) * u32(s.volume >> 16 & 0xFFFF) / 128); }
// Pan is kept in steps of 64, so the shift restores a 16-bit azimuth; the sum wraps at 65536.
u16 NoteAz(const Sequence& s, u32 chan) { return u16((Pan(s.channels[chan]) << 6) + u16(s.azimuth)); }

bool Sounding(s32 h) { return h >= 0 && SNDVOICEI_get(h) >= 0; }

template <class F>
void ForNotes(s32 index, s32 chan, F f) {
  for (NoteSlot& n : g_ms.slots)
    if (n.handle >= 0 && n.sequence == index && (chan < 0 || n.channel == chan)) f(n);
}

bool Over(s32 index) {
  bool over = true;
  ForNotes(index, -1, [&](NoteSlot& n) { over = over && !Sounding(n.handle); });
  return over;
}

// Cuts the notes at once, without their release. Clearing the handle makes later calls with the
// old one fail as dead.
void Stop(s32 index) {
  ForNotes(index, -1, [](NoteSlot& n) {
    SNDstop(n.handle);
    n = NoteSlot{-1, 0, 255, 0, 0};
  });
  g_ms.seq[index].state = 2;
  g_ms.seq[index].handle = -1;
}

// Expects p at the start of an event: the wait byte, then the status, then the data.
bool IsEnd(const u8* p) { return (p[1] & 0xF0) == 0xF0 && p[2] == 0x2F; }

void NoteOn(s32 index, u32 chan, const u8*& p) {
  Sequence& s = g_ms.seq[index];
  const u8 key = *p++;
  s32 free = -1;
  for (s32 i = 1; i <= kSlots && free < 0; ++i) {
    // The search starts after the slot last given, so that one is tried last.
    const s32 k = (g_ms.last + i) % kSlots;
    if (!Sounding(g_ms.slots[k].handle)) free = k;
  }
  // Read before the drop test, so the reader stays in step with the events even when no slot is
  // free.
  const u8 velocity = *p++;
  if (free < 0) return;  // every slot sounds: the note is dropped
  g_ms.last = free;
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  o.azimuth = NoteAz(s, chan);
  o.pitchmult = s.pitch;
  o.vol = s8(NoteVol(s, chan));
  o.bend = s8(Bend(s.channels[chan]));
  o.velocity = s8(velocity & 127);
  o.keynum = s8(key & 127);
  s32 h;
  // On channel 9 with a drum bank the key picks the patch, and every drum plays at key 60.
  if (chan == 9 && s.drums >= 0) {
    o.keynum = 60;
    h = SNDBANK_play(s.drums, key, &o);
  } else {
    h = SNDBANK_play(s.bank, s32(Program(s.channels[chan])), &o);
  }
  NoteSlot& n = g_ms.slots[free];
  // A failed play stores its negative result, which leaves the slot free.
  n.handle = h;
  n.velocity = velocity;
  if (h >= 0) {
    n.sequence = u8(index);
    n.channel = u8(chan);
    n.key = key;
  }
}

void NoteOff(s32 index, u32 chan, const u8*& p) {
  const u8 key = *p++;
  ++p;
  for (NoteSlot& n : g_ms.slots)
    if (n.handle >= 0 && n.sequence == index && n.channel == chan && n.key == key && n.velocity != 255) {
      SNDrelease(n.handle);
      // When the same key sounds twice, the next note-off then finds the other note.
      n.velocity = 255;
      break;
    }
}

void Control(s32 index, u32 chan, const u8*& p) {
  Sequence& s = g_ms.seq[index];
  const u8 controller = *p++;
  const u8 value = *p++;
  switch (controller) {
    case 7:
      s.channels[chan] = WithVol(s.channels[chan], value);
      ForNotes(index, s32(chan), [&](NoteSlot& n) { SNDvol(n.handle, NoteVol(s, chan)); });
      break;
    case 10:
      s.channels[chan] = WithPan(s.channels[chan], SNDI_pantoazimuth(value) / 64);
      ForNotes(index, s32(chan), [&](NoteSlot& n) { SND3dpos(n.handle, NoteAz(s, chan), 0); });
      break;
    case 20: s.loop = s.read = p; break;
    case 30:
      // 127 means no count is running, so it is taken from the event. A value of 2 jumps back
      // twice, so the passage plays three times; at 0 the event is passed over.
      if (s.loops >= 127) s.loops = value;
      if (s.loops > 0) {
        --s.loops;
        p = s.loop;
      }
      break;
    default: break;
  }
}

// One sequence tick; false when the sequence stopped.
void ProcessTick(s32 index) {
  Sequence& s = g_ms.seq[index];
  if (s.wait) --s.wait;
  // The end is tested before the wait, so a sequence whose next event is the end stops at the
  // first tick with no note sounding.
  if (IsEnd(s.read)) {
    if (Over(index)) Stop(index);
    return;
  }
  if (s.wait) return;
  do {
    const u8* event = s.read;
    const u8* p = s.read;
    const u8 wait = *p++;
    const u8 status = *p++;
    const u32 chan = status & 15;
    s.read = p;
    switch (status & 0xF0) {
      case 0x80: NoteOff(index, chan, p); break;
      case 0x90: NoteOn(index, chan, p); break;
      case 0xB0: Control(index, chan, p); break;
      case 0xC0: s.channels[chan] = WithProgram(s.channels[chan], *p++); break;
      case 0xE0: {
        // A 14-bit value of which the upper 7 bits are kept: 8192 becomes 64.
        const u32 value = p[1] * 128u + p[0];
        p += 2;
        s.channels[chan] = WithBend(s.channels[chan], value / 128);
        ForNotes(index, s32(chan), [&](NoteSlot& n) { SNDpitchbend(n.handle, s32(value / 128)); });
        break;
      }
      case 0xF0:
        if (*p == 0x2F) {
          if (!Over(index)) {  // the end waits for the last note
            s.read = event;
            s.wait = 1;
          } else {
            Stop(index);
          }
          return;
        }
        ++p;
        break;
      default: ++p; break;
    }
    s.read = p;
    // The wait runs after its event: 3 delays the next event by three ticks, while 0 handles it in
    // this same tick.
    s.wait = wait;
  } while (s.wait == 0 && s.state == 3);
}

void Fade(s32 index) {
  Sequence& s = g_ms.seq[index];
  s.volume += s.step;
  if ((s.step < 0 && s.volume <= s.target) || (s.step > 0 && s.volume >= s.target)) {
    s.volume = s.target;
    s.step = 0;
  }
  if (s.volume < 0) {
    SNDseqstop(s.handle);
    return;
  }
  ForNotes(index, -1, [&](NoteSlot& n) { SNDvol(n.handle, NoteVol(s, n.channel)); });
}

void Clear() {
  for (NoteSlot& n : g_ms.slots) n = NoteSlot{-1, 0, 255, 0, 0};
  for (Sequence& s : g_ms.seq) {
    s = Sequence{};
    s.handle = -1;
  }
  // Makes the first search begin at slot 0.
  g_ms.last = kSlots - 1;
}

}  // namespace

void SNDI_midiserver() {
  for (s32 i = 0; i < kSequences; ++i) {
    Sequence& s = g_ms.seq[i];
    if (s.state != 3) continue;
    if (s.step) {
      Fade(i);
      if (s.state != 3) continue;
    }
    const u32 e = s.elapsed++;
    // Ticks due come from the total elapsed, so rounding never adds up. At tempo 120 calls 0 to 4
    // run one tick each, and call 5 runs two (600 / 100 = 6), giving 120 ticks per 100 calls.
    while (s.state == 3 && s.done <= u32(u64(e) * s.tempo / 100)) {
      ProcessTick(i);
      ++s.done;
    }
  }
}

s32 SNDmidiinit() {
  SNDSYS_entercritical();
  Clear();
  SNDSYS_add100hzclient(SNDI_midiserver);
  sndgs.midirestore = [] { SNDmidirestore(); };
  SNDSYS_leavecritical();
  return 0;
}

s32 SNDmidirestore() {
  SNDSYS_entercritical();
  // Enters the critical section again while it is held, so the lock has to nest.
  SNDmidistopall();
  SNDSYS_remove100hzclient(SNDI_midiserver);
  sndgs.midirestore = nullptr;
  SNDSYS_leavecritical();
  return 0;
}

s32 SNDmidistopall() {
  SNDSYS_entercritical();
  for (const Sequence& s : g_ms.seq) SNDseqstop(s.handle);
  SNDSYS_leavecritical();
  return 0;
}

s32 SNDseqstop(s32 handle) {
  const s32 index = handle & 31;
  // The low 5 bits give the sequence; the comparison of the whole handle below rejects one from an
  // earlier start.
  if (handle < 0 || index >= kSequences) return SND_ERR_DEAD;
  SNDSYS_entercritical();
  s32 r = 0;
  if (g_ms.seq[index].handle != handle)
    r = SND_ERR_DEAD;
  else if (g_ms.seq[index].state == 0)
    r = SND_ERR_READER;
  else
    Stop(index);
  SNDSYS_leavecritical();
  return r;
}

s32 SNDMIDII_teststart(const u8* events, s32 bank, s32 drumbank, u16 tempo, s32 volume) {
  SNDSYS_entercritical();
  s32 r = SND_ERR_NOVOICE;
  for (s32 i = 0; i < kSequences; ++i) {
    Sequence& s = g_ms.seq[i];
    if (s.state == 3) continue;
    s = Sequence{};
    // 26 bits of serial above 5 bits of index keep the handle non-negative: serial 1 in sequence 2
    // gives 34.
    g_ms.serial = (g_ms.serial + 1) & 0x3FFFFFF;
    s.handle = g_ms.serial << 5 | i;
    // The events are not copied, so they must stay in place while the sequence plays.
    s.read = s.loop = events;
    s.volume = volume;
    s.pitch = 4096;
    s.tempo = tempo;
    s.loops = 127;
    s.wait = 1;
    s.state = 3;
    s.bank = s16(bank);
    s.drums = s16(drumbank);
    for (u32& c : s.channels) c = WithProgram(WithBend(WithVol(WithPan(0, SNDI_pantoazimuth(64) / 64), 127), 64), 0);
    r = s.handle;
    break;
  }
  SNDSYS_leavecritical();
  return r;
}

s32 SNDMIDII_state(s32 index) { return index >= 0 && index < kSequences ? g_ms.seq[index].state : -1; }
u32 SNDMIDII_ticksdone(s32 index) { return index >= 0 && index < kSequences ? g_ms.seq[index].done : 0; }
s32 SNDMIDII_slothandle(s32 slot) { return slot >= 0 && slot < kSlots ? g_ms.slots[slot].handle : -1; }

// Returns the voice number, or a negative error when the handle is no longer live.
s32 SNDrelease(s32 handle) {
  SNDSYS_entercritical();
  const s32 v = SNDVOICEI_get(handle);
  if (v < 0) {
    SNDSYS_leavecritical();
    return v;
  }
  s32 it = -1;
  while (iSNDpatchkey(v, &it)) {
    const CHANPUB& m = Chan(it);
    for (s32 k = 0; k < m.channels && k < s32(SND_MAXCHANNELS); ++k) {
      if (m.voices[k] < 0) continue;
      CHANPUB& c = Chan(m.voices[k]);
      const s32 rp = c.releasepoint;
      if (rp < 0 || rp >= c.envpoints || !c.envelope) {  // no release part: the sound stops
        if (c.state) SNDPLATFORM_stop(it);
        break;
      }
      // Only moves forward, so a second release does not restart the release part.
      if (c.envindex < rp) {
        const SNDENVPOINT& p = c.envelope[rp];
        c.envindex = s8(rp);
        c.envremaining = p.Duration() < 0 ? kSndHoldForever : p.Duration();
        // A zero duration jumps straight to the level, which also avoids dividing by zero below.
        if (c.envremaining == 0) {
          c.envlevel = p.StepLevel() * 65536;
          c.envdelta = 0;
          c.envremaining = 1;
        } else {
          // Spreads the change over the remaining steps: from 127 to 0 in 50 steps is -8323072 /
          // 50 = -166461 a step.
          c.envdelta = s32((s64(p.StepLevel()) * 65536 - c.envlevel) / c.envremaining);
        }
      }
    }
  }
  SNDSYS_leavecritical();
  return v;
}
