// Event-module stream players: a fixed pool of streams that player modules
// take (stealing from lower priorities), queued from the module bank's stream
// file by a main-thread task and steered with the player's controls.
#include <cstring>

#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "Source/Common/sndlib/sndstrm.h"

using namespace AemsDef;

namespace {

// Slots are spaced by this stride in the caller's memory, and the static_assert below keeps Slot
// from outgrowing it. The stream buffers follow directly after count * 96 bytes.
constexpr s32 kSlotBytes = 96;
constexpr s32 kRequests = 3;
constexpr s32 kPackets = 0x2D;
constexpr s32 kControls = 9;
// Indexed by control kind, in the units Apply takes. Kind 4 is only a placeholder: Live rejects
// it, so its entry is never sent.
constexpr s32 kDefaults[kControls] = {4096, 4096, 32767, 0, 0, 0, 65535, 0, 32767};

// A slot sits on either the active or the free list and keeps its stream across players, so
// handle, stream and values outlive each use.
struct Slot {
  Ptr32<Slot> next, previous;
  s32 handle;
  s32 priority;
  u32 start;
  u8 state;  // 0 waiting to be queued, 1 queued
  u8 active;
  u8 pad[2];
  s32 stream;
  s32 request;
  s32 before;  // ms played by earlier requests of a loop
  Ptr32<const SAMPLEENTRY> entry;
  Ptr32<const char> file;
  s32 base;
  // Last value given to Set for each kind, before clamping. It must match what the stream was
  // told, because Set skips equal values.
  s32 values[kControls];
};
static_assert(sizeof(Slot) <= kSlotBytes);

struct Pool {
  s32 count = 0;
  u8* memory = nullptr;
  Slot* active = nullptr;
  Slot* free = nullptr;
} g_pool;

Slot* At(s32 i) { return reinterpret_cast<Slot*>(g_pool.memory + kSlotBytes * i); }

void Push(Slot*& head, Slot* s) {
  s->previous = nullptr;
  s->next = head;
  if (head) head->previous = s;
  head = s;
}
// head must be the list that holds s. The neighbours are joined before the slot's own links are
// cleared.
void Remove(Slot*& head, Slot* s) {
  if (head == s) head = s->next.get();
  if (Slot* p = s->previous.get()) p->next = s->next.get();
  if (Slot* n = s->next.get()) n->previous = s->previous.get();
  s->next = nullptr;
  s->previous = nullptr;
}

s32 Clamp(s32 v, s32 lo, s32 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Kinds 5 and 8 drop eight bits, so 32767 becomes 127. Kind 3 wraps instead of clamping: 16384
// gives about 90 degrees, and 65536 gives 0.
void Apply(s32 stream, s32 kind, s32 v) {
  switch (kind) {
    case 0: SNDSTRM_pitchmult(stream, Clamp(v, 0, 65535)); break;
    case 1: SNDSTRM_timemult(stream, Clamp(v, Snd::gFastestTimeMultFixedPoint, 8192)); break;
    case 2: SNDSTRM_setvol(stream, -1, f32(Clamp(v, 0, 32767)) / 32767.0f); break;
    case 3: SNDSTRM_setazimuth(stream, -1, f32(v & 0xFFFF) * 360.0f / 65535.0f); break;
    case 5: SNDSTRM_fxlevel(stream, 0, Clamp(v, 0, 32767) >> 8); break;
    case 6: SNDSTRM_lowpass(stream, Clamp(v, 0, 65535)); break;
    case 7: SNDSTRM_highpass(stream, Clamp(v, 0, 65535)); break;
    case 8: SNDSTRM_drylevel(stream, Clamp(v, 0, 32767) >> 8); break;
    default: break;
  }
}
bool Live(s32 kind) { return kind >= 0 && kind < kControls && kind != 4; }

void Set(Slot* s, s32 kind, s32 v) {
  if (!Live(kind) || s->values[kind] == v) return;
  s->values[kind] = v;
  Apply(s->stream, kind, v);
}

// The low seven bits pick the slot, and comparing the whole handle rejects earlier holders. If
// slot 5 was taken as 133 and then again as 261, 133 still leads to slot 5 but no longer matches.
Slot* Named(s32 handle) {
  if (!g_pool.memory || handle < 0) return nullptr;
  const s32 i = handle & 127;
  if (i >= g_pool.count) return nullptr;
  Slot* s = At(i);
  return s->active && s->handle == handle ? s : nullptr;
}

void Free(Slot* s) {
  Remove(g_pool.active, s);
  s->active = 0;
  Push(g_pool.free, s);
}

void SetOutputs(PLAYERSTATE* p, s32 remaining, s32 position) {
  if (!p->outputs) return;
  s32* out = PlayerOutputs(p);
  out[0] = remaining;
  out[1] = position;
}

// Queues nothing itself: state 0 leaves that to SNDAEMSI_streamsystemtask. The controls are sent
// first, so the stream has them before any data is queued.
s32 PlayStream(PLAYERSTATE* p, const SAMPLEENTRY* e) {
  const s32 h = SNDAEMSI_streamgethandle(e->priority);
  if (h < 0) return h;
  Slot* s = At(h & 127);
  s->entry = e;
  s->file = SNDAEMSI_bankstreamname(p->bank.get());
  s->base = SNDAEMSI_bankstreamuser(p->bank.get());
  s->state = 0;
  s32 want[kControls];
  std::memcpy(want, kDefaults, sizeof want);
  for (u32 i = 0; i < p->controls; ++i) {
    PLAYERCONTROL& c = p->control[i];
    if (Live(c.kind)) want[c.kind] = c.input;
    c.applied = c.input;
  }
  // The slot may still carry its last player's settings. Starting from the defaults resets every
  // kind this player lacks, and Set sends only the differences.
  for (s32 k = 0; k < kControls; ++k) Set(s, k, want[k]);
  SetOutputs(p, 0x7FFFFFFF, 0);
  return h;
}

s32 StopStream(PLAYERSTATE* p) {
  Slot* s = Named(p->handle);
  if (!s) return SND_ERR_DEAD;
  SNDSTRM_purge(s->stream);
  // Free only relinks the slot and clears active, so its stream and values can still be read
  // below.
  Free(s);
  if (p->state == 2) {  // paused: the slot is not left muted
    Apply(s->stream, 0, s->values[0]);
    Apply(s->stream, 2, s->values[2]);
  }
  return 0;
}

s32 PauseStream(PLAYERSTATE* p) {
  Slot* s = Named(p->handle);
  if (!s) return SND_ERR_DEAD;
  // Goes round Set on purpose: values keeps the levels from before the pause, for StopStream and
  // UnpauseStream to put back.
  SNDSTRM_setvol(s->stream, -1, 0.0f);
  return SNDSTRM_pitchmult(s->stream, 0);
}

s32 UnpauseStream(PLAYERSTATE* p) {
  Slot* s = Named(p->handle);
  if (!s) return SND_ERR_DEAD;
  for (u32 i = 0; i < p->controls; ++i) {
    PLAYERCONTROL& c = p->control[i];
    if (c.kind == 0 || c.kind == 2) {
      c.applied = c.input;
      s->values[c.kind] = c.input;
    }
  }
  // Sent through Apply, since Set would see an unchanged value and leave the stream muted.
  Apply(s->stream, 0, s->values[0]);
  Apply(s->stream, 2, s->values[2]);
  return 0;
}

// Returns 1 while the stream plays on, and 0 once the player has been reset.
s32 UpdateStream(PLAYERSTATE* p) {
  Slot* s = Named(p->handle);
  if (!s) {  // stolen or freed
    SNDAEMSI_playerreset(p);
    return 0;
  }
  SNDSTREAMSTATUS st;
  SNDSTRM_status(s->stream, &st);
  // The state test matters: a slot still waiting to be queued has no outstanding requests either
  // and would be freed before it started.
  if (s->state == 1 && s->entry->type == 1 && st.outstandingrequests == 0) {
    Free(s);
    SNDAEMSI_playerreset(p);
    return 0;
  }
  for (u32 i = 0; i < p->controls; ++i) {
    PLAYERCONTROL& c = p->control[i];
    if (Live(c.kind) && c.input != s->values[c.kind]) Set(s, c.kind, c.input);
    c.applied = c.input;
  }
  if (p->outputs) {
    if (s->state == 0) {
      SetOutputs(p, 0x7FFFFFFF, 0);
    } else if (st.currentrequest) {
      SNDREQUESTSTATUS rs;
      SNDSTRM_requeststatus(st.currentrequest, &rs);
      if (rs.state == 2) {
        s32* out = PlayerOutputs(p);
        // Only a loop records its first request. If that is 1500 ms in with 500 ms left, before
        // becomes 2000, and a later request at 300 ms reports position 2300. Other streams keep
        // before at 0.
        if (st.currentrequest == s->request) {
          s->before = s32(rs.currenttime + rs.timetoend);
          out[1] = s32(rs.currenttime);
        } else {
          out[0] = s32(rs.timetoend);
          out[1] = s->before + s32(rs.currenttime);
        }
      }
    }
  }
  return 1;
}

}  // namespace

s32 SNDAEMSI_streamgethandle(s32 priority) {
  Slot* s = g_pool.free;
  if (s) {
    Remove(g_pool.free, s);
  } else {
    // Only strictly lower priorities can be stolen: the lowest first, then the earliest start. The
    // signed difference keeps that order when the tick counter wraps, as 0xFFFFFFF0 - 0x10 is
    // negative.
    for (Slot* a = g_pool.active; a; a = a->next.get())
      if (a->priority < priority &&
          (!s || a->priority < s->priority || (a->priority == s->priority && s32(a->start - s->start) < 0)))
        s = a;
    if (!s) return SND_ERR_NOVOICE;
    SNDSTRM_purge(s->stream);
    Remove(g_pool.active, s);
  }
  Push(g_pool.active, s);
  s->active = 1;
  // Adding 128 changes the handle but not the slot index in its low seven bits. The mask keeps the
  // result from going negative, which would read as an error.
  s->handle = (s->handle & 0x3FFFFFFF) + 128;
  s->priority = priority;
  s->start = SNDSYS_tick();
  s->request = -1;
  s->before = 0;
  return s->handle;
}

s32 SNDAEMS_streaminit(void* memory, s32 bytes, s32 count) {
  SNDAEMS_streamrestore();
  if (!memory || count < 1 || count > kSndMaxPacketChannels || bytes < kSlotBytes * count ||
      !Ptr32<u8>::fits(static_cast<u8*>(memory) + bytes))
    return SND_ERR_NOVOICE;
  SNDAEMSplayerplayfn[1] = SNDAEMSplayerplayfn[2] = PlayStream;
  SNDAEMSplayerstopfn[1] = SNDAEMSplayerstopfn[2] = StopStream;
  SNDAEMSplayerpausefn[1] = SNDAEMSplayerpausefn[2] = PauseStream;
  SNDAEMSplayerunpausefn[1] = SNDAEMSplayerunpausefn[2] = UnpauseStream;
  SNDAEMSplayerupdatefn[1] = SNDAEMSplayerupdatefn[2] = UpdateStream;
  sndgs.aemsstreamrestore = [] { SNDAEMS_streamrestore(); };
  SNDSYS_entercritical();
  g_pool.count = count;
  g_pool.memory = static_cast<u8*>(memory);
  // Each stream's equal share of what the slots leave, rounded down to four bytes: 10000 bytes for
  // 3 streams gives 9712 / 3 = 3237, then 3236.
  const s32 per = ((bytes - kSlotBytes * count) / count) & ~3 & 0x7FFFFFFF;
  SNDPLAYOPTS o;
  SNDplaysetdef(&o);
  o.fxlevel0 = 0;
  s32 r = 0;
  for (s32 i = 0; i < count; ++i) {
    Slot* s = At(i);
    std::memset(static_cast<void*>(s), 0, sizeof *s);
    s->stream = -1;
    s->handle = i;
    s->request = -1;
    std::memcpy(s->values, kDefaults, sizeof kDefaults);
    Push(g_pool.free, s);
    // After one failure no more streams are created, but the remaining slots are still filled in
    // with stream -1, which SNDAEMS_streamrestore skips during the cleanup.
    if (r >= 0) {
      s->stream = SNDSTRM_create(&o, kRequests, kPackets, g_pool.memory + kSlotBytes * count + per * i, per);
      if (s->stream < 0) r = s->stream;
    }
  }
  SNDSYS_leavecritical();
  if (r >= 0 && iSNDserveraddclient(SNDAEMSI_streamsystemtask) < 0) r = SND_ERR_NOVOICE;
  if (r < 0) {
    SNDAEMS_streamrestore();
    return r;
  }
  return per - SNDSTRM_overhead(kRequests, kPackets);
}

s32 SNDAEMS_streamrestore() {
  if (!g_pool.memory) return 0;
  // The task goes first, so it can't walk slots whose streams are being destroyed. The memory
  // stays the caller's and is not freed.
  iSNDserverremoveclient(SNDAEMSI_streamsystemtask);
  SNDSYS_entercritical();
  for (s32 i = 0; i < g_pool.count; ++i)
    if (At(i)->stream >= 0) SNDSTRM_destroy(At(i)->stream);
  g_pool = Pool{};
  for (s32 t = 1; t <= 2; ++t) {
    SNDAEMSplayerplayfn[t] = nullptr;
    SNDAEMSplayerstopfn[t] = SNDAEMSplayerpausefn[t] = SNDAEMSplayerunpausefn[t] = SNDAEMSplayerupdatefn[t] = nullptr;
  }
  sndgs.aemsstreamrestore = nullptr;
  SNDSYS_leavecritical();
  return 0;
}

void SNDAEMSI_streamsystemtask() {
  SNDSYS_entercritical();
  sndaems.busy = 1;
  for (Slot* s = g_pool.active; s;) {
    Slot* next = s->next.get();
    const SAMPLEENTRY* e = s->entry.get();
    const bool looping = e && e->type == 2;
    if (e && s->state == 0) {
      s->request = -1;
      s->before = 0;
      // Copied to locals because the critical section is left while the file is queued.
      const s32 stream = s->stream;
      const char* file = s->file.get();
      const s32 at = s->base + e->offset;
      SNDSYS_leavecritical();
      const s32 r = SNDSTRM_queuefile(stream, looping ? 1000 : 0, file, at);
      SNDSYS_entercritical();
      if (looping) s->request = r;
      // Set even when queuing failed: a type 1 stream then has nothing outstanding, and
      // UpdateStream frees it.
      s->state = 1;
    } else if (e && s->state == 1 && looping) {
      // Tops a loop up to kRequests outstanding, each starting at the loop point rather than the
      // entry's offset. A refused request ends the attempt until the next run.
      for (;;) {
        SNDSTREAMSTATUS st;
        SNDSTRM_status(s->stream, &st);
        if (st.outstandingrequests >= kRequests) break;
        const s32 stream = s->stream;
        const char* file = s->file.get();
        const s32 at = s->base + e->loop;
        SNDSYS_leavecritical();
        const s32 r = SNDSTRM_queuefile(stream, 0, file, at);
        SNDSYS_entercritical();
        if (r < 0) break;
      }
    }
    s = next;
  }
  sndaems.busy = 0;
  // Taken and cleared inside the critical section, then that many timer updates are run after
  // leaving it.
  s32 missed = sndaems.missed;
  sndaems.missed = 0;
  SNDSYS_leavecritical();
  while (missed-- > 0) SNDAEMSI_timerupdate(nullptr);
}

s32 SNDAEMSI_streamslot(s32 handle) { return Named(handle) ? handle & 127 : -1; }
// After SNDAEMS_streamrestore count is 0, so every slot gives -1 and the null memory is not
// touched.
s32 SNDAEMSI_streamofslot(s32 slot) { return slot >= 0 && slot < g_pool.count ? At(slot)->stream : -1; }
