// Library spine: options, start-up and shutdown, the lock, the audio thread
// and its service tiers (audio frame, 100 Hz, variable timer; the main
// thread's service clients).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "platform/axsink.h"
#include "platform/interrupt.h"

// Options are gathered and clamped before start-up, then frozen while the library runs.
// SNDSYSI_init sets up the heap, the per-voice records and the bank table, and SNDPLATFORM_init
// then sets up aux RAM, AX and the audio thread. From there the AX callback drives everything:
// each frame it injects the last rendered slice and has AudioPass render the next, and every
// second pass also runs the 100 Hz server and the variable timer. All of this shares sndgs and
// snddrv, with voice work done under the lock reached through gMutexLockFn. Shutdown must stop the
// thread before it frees anything.
SndGlobalState sndgs{};

namespace Snd {
s32 outputmode = kOutputSurround;
void* pheap = nullptr;
s32 heapsize = 0;
f32 gMasterVol = 1.0f;
s32 gMaxFxBuses = 1;
s32 gTotalOutputChannels = 2;
// The lock and unlock pointers form a pair and must change together, or one mutex would be locked
// and another unlocked.
void (*gMutexLockFn)() = DefaultMutexLockFn;
void (*gMutexUnlockFn)() = DefaultMutexUnlockFn;
VariableTimerClient* gVariableTimerList = nullptr;
s32 gVariableTimerTick = 0;
f32 gVariableTimerPeriod = 20.0f;
}  // namespace Snd

namespace {

OSMutex g_sndMutex;

// Fields laid out before randomseed describe the limits of the hardware; only those from
// randomseed to the end of the struct are taken from a caller. Moving a field across this point
// changes whether callers can set it.
constexpr u32 kSettableAt = offsetof(SNDSYSOPTS, randomseed);

void FillDefaults(SNDSYSOPTS* o) {
  *o = SNDSYSOPTS{};
  o->minsamplerate = o->maxsamplerate = 32000;
  o->minchannels = 1;
  o->maxchannels = 4;
  o->maxcpuvoices = 32;
  o->maxdspvoices = SND_MAXDSPVOICES;
  o->numdevicecaps = 2;
  o->devicecaps[0] = 0x220;
  o->devicecaps[1] = 0x24;
  o->randomseed = 0;
  o->maxbanks = 16;
  o->samplerate = 32000;
  o->cpuvoices = 8;
  o->dspvoices = SND_MAXDSPVOICES;
  o->timerperiod = -1.0f;
  o->stealequal = 1;
  o->initsaram = 1;
  o->maxpacketchannels = 8;
  o->channels = 2;
  o->extrachannels = 0;
  o->numdevices = 2;
  o->devices[0] = 0x220;
  o->devices[1] = 0x24;
  // The first 256 bytes of user aux RAM stay outside the pool, because SNDPLATFORM_init downloads
  // silence there. With a base of 0x4000 the pool starts at 0x4100 and takes 0x7FBF00 bytes,
  // ending at 0x800000.
  o->arambase = ARGetBaseAddress() + 256;
  o->aramsize = 0x800000 - o->arambase;
}

void CopySettable(SNDSYSOPTS* dst, const SNDSYSOPTS* src) {
  std::memcpy(reinterpret_cast<u8*>(dst) + kSettableAt, reinterpret_cast<const u8*>(src) + kSettableAt,
              sizeof(SNDSYSOPTS) - kSettableAt);
}

// SNDPLATFORM_outputset: clamps a copy; running systems keep their options.
void OutputSet(const SNDSYSOPTS* in) {
  SNDSYSOPTS c = sndgs.opts;
  CopySettable(&c, in);
  // While running, the caller's values are replaced by the applied ones and nothing is stored
  // below, so the call has no effect.
  if (sndgs.inited) CopySettable(&c, &sndgs.applied);
  c.samplerate = 32000;
  // The minimum comes from the library's own limits, not the caller's. With the defaults, 0
  // channels become 1, 6 become 4, and 40 CPU voices become 32.
  if (c.channels < c.minchannels) c.channels = c.minchannels;
  if (c.channels > c.maxchannels) c.channels = c.maxchannels;
  if (c.cpuvoices > c.maxcpuvoices) c.cpuvoices = c.maxcpuvoices;
  if (c.dspvoices > c.maxdspvoices) c.dspvoices = c.maxdspvoices;
  if (c.maxpacketchannels > kSndMaxPacketChannels) c.maxpacketchannels = kSndMaxPacketChannels;
  if (!sndgs.inited) {
    // The voice total sizes the record block in SNDSYSI_init and bounds every voice loop, so it
    // may change only before start-up.
    sndgs.totalvoices = s16(c.cpuvoices + c.dspvoices);
    sndgs.opts = c;
  }
  sndgs.applied = sndgs.opts;
}

// Reads the whole option set, alters one field and writes it all back, so the other fields keep
// their values. The result is 0 even when the library is running and the change is dropped.
s32 ChangeOpts(void (*change)(SNDSYSOPTS*, s32), s32 v) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  change(&o, v);
  return SNDSYS_setopts(&o);
}

}  // namespace

// ---- options ---------------------------------------------------------------------

s32 SNDSYS_getopts(SNDSYSOPTS* out) {
  if (!sndgs.optsfilled) {
    FillDefaults(&sndgs.opts);
    sndgs.applied = sndgs.opts;
    sndgs.optsfilled = true;
  }
  *out = sndgs.opts;
  return 0;
}

s32 SNDSYS_setopts(const SNDSYSOPTS* in) {
  if (!sndgs.optsfilled) {
    // The copy is thrown away; the call is made to fill the defaults. OutputSet clamps against the
    // limits in sndgs.opts, and with those still zero it would clamp channels and voices to 0.
    SNDSYSOPTS tmp;
    SNDSYS_getopts(&tmp);
  }
  OutputSet(in);
  return 0;
}

namespace Snd {

s32 System::SetMaxBanks(s32 banks) {
  return ChangeOpts([](SNDSYSOPTS* o, s32 v) { o->maxbanks = u16(v); }, banks);
}

s32 System::CapOutputMode(OutputMode mode, bool* supported) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  *supported = mode == kOutputMono || mode == kOutputSurround || (mode == kOutputStereo && o.maxchannels >= 2);
  return 0;
}

s32 System::SetOutputMode(OutputMode mode) {
  bool ok = false;
  CapOutputMode(mode, &ok);
  if (!ok) return SND_ERR_UNSUPPORTED;
  // A supported mode set while running is ignored but still returns 0. Init turns the stored mode
  // into 1, 2 or 4 channels.
  if (!IsInited()) outputmode = mode;
  return 0;
}

s32 System::SetVoices(Device device, s32 count) {
  if (device != kDeviceCpu && device != kDeviceDsp) return SND_ERR_UNSUPPORTED;
  if (IsInited()) return 0;
  if (device == kDeviceCpu) return ChangeOpts([](SNDSYSOPTS* o, s32 v) { o->cpuvoices = u8(v); }, count);
  return ChangeOpts([](SNDSYSOPTS* o, s32 v) { o->dspvoices = u8(v); }, count);
}

s32 System::SetSndInitsAram(bool on) {
  return ChangeOpts([](SNDSYSOPTS* o, s32 v) { o->initsaram = u8(v); }, on ? 1 : 0);
}

s32 System::SetAbortHandler(void (*handler)(const char*)) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.aborthandler = handler;
  return SNDSYS_setopts(&o);
}

s32 Profile::SetFunctionProfiler(void (*enter)(const char*), void (*leave)(const char*)) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.profenter = enter;
  o.profleave = leave;
  return SNDSYS_setopts(&o);
}

s32 GlobalFxProcessor::SetMaxBuses(s32 buses) {
  // The effect level array is laid out with this stride at start-up, so changing it later would
  // make the records' pointers disagree with the loop bounds.
  if (!System::IsInited()) gMaxFxBuses = buses;
  return 0;
}

s32 Memory::SetHeap(Device device, void* base, s32 size) {
  if (device == kDeviceCpu) {
    // The CPU heap is only remembered here. It stays the caller's memory, must last until
    // shutdown, and is cleared when Init runs.
    pheap = base;
    heapsize = size;
    return 0;
  }
  if (device == kDeviceDsp) {
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    // For the DSP, base is an aux-RAM address carried in a pointer, not main memory. It should
    // leave out the 256 bytes at ARGetBaseAddress, which are overwritten with silence at start-up.
    o.arambase = u32(reinterpret_cast<uintptr_t>(base));
    o.aramsize = u32(size);
    return SNDSYS_setopts(&o);
  }
  return SND_ERR_UNSUPPORTED;
}

s32 System::Init(s32) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.channels = outputmode == kOutputMono ? 1 : outputmode == kOutputStereo ? 2 : 4;
  SNDSYS_setopts(&o);
  SNDSYSI_init(pheap, heapsize);
  return 0;  // the caller asks IsInited
}

bool System::IsInited() { return sndgs.inited == 1; }

s32 System::Restore() {
  SNDSYS_restore();
  // The heap is forgotten, so SetHeap must be called again before the next Init; with a null heap
  // SNDSYSI_init refuses to start.
  pheap = nullptr;
  return 0;
}

void DefaultMutexLockFn() { OSLockMutex(&g_sndMutex); }
void DefaultMutexUnlockFn() { OSUnlockMutex(&g_sndMutex); }
void VormMutexLock() { Vorm::System::Lock(); }
void VormMutexUnlock() { Vorm::System::Unlock(); }

void System::VectorToVormMutex() {
  // The swap must happen while nobody holds the lock: a section entered through the old mutex
  // would otherwise leave through the new one. LockMutex recognises the mutex in use by comparing
  // these same function pointers.
  if (gMutexLockFn == VormMutexLock) return;
  gMutexLockFn = VormMutexLock;
  gMutexUnlockFn = VormMutexUnlock;
}

}  // namespace Snd

// ---- lock -------------------------------------------------------------------------

void SNDSYS_entercritical() {
  Snd::gMutexLockFn();
  // The depth changes only while the lock is held: it goes up after locking and down before
  // unlocking. SndDrvStopThread uses it to release nested holds.
  ++sndgs.depth;
}

void SNDSYS_leavecritical() {
  --sndgs.depth;
  Snd::gMutexUnlockFn();
}

// ---- start and stop -----------------------------------------------------------------

s32 SNDSYSI_init(void* heap, s32 size) {
  if (sndgs.inited) return 0;
  if (!heap || size <= 0) return SND_ERR_NOVOICE;
  // Whatever the caller had in the heap is lost. The clearing must come before SNDMEMI_init, which
  // sets up the allocator over the same memory.
  std::memset(heap, 0, size_t(size));
  SNDMEMI_init(heap, size);
  // A zero total means no options were ever applied, so the defaults are pushed through OutputSet
  // to compute it.
  if (sndgs.totalvoices == 0) {
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    if (s32 r = SNDSYS_setopts(&o); r < 0) return r;
  }
  SNDI_randomseed(sndgs.opts.randomseed);
  OSInitMutex(&g_sndMutex);
  sndgs.inited = 1;
  s32 r = 0;
  SNDSYS_entercritical();
  const s32 total = sndgs.totalvoices;
  // One block holds every record followed by every effect level. With 2 buses, voice 3's levels
  // start at float index 6 after the last record.
  const size_t rec = sizeof(CHANPUB) + sizeof(f32) * size_t(Snd::gMaxFxBuses);
  u8* block = static_cast<u8*>(SNDMEMI_allocz(s32(rec * size_t(total))));
  sndgs.banktable = SNDMEMI_allocz(s32(sndgs.opts.maxbanks) * 64);
  if (!block || !sndgs.banktable) {
    r = SND_ERR_NOVOICE;
  } else {
    std::memset(block, 0, rec * size_t(total));
    std::memset(sndgs.banktable, 0, size_t(sndgs.opts.maxbanks) * 64);
    // Records first, then each record's effect levels.
    sndgs.chanpub = reinterpret_cast<CHANPUB*>(block);
    f32* levels = reinterpret_cast<f32*>(block + sizeof(CHANPUB) * size_t(total));
    for (s32 v = 0; v < total; ++v) {
      CHANPUB& c = sndgs.chanpub[v];
      c.handle = -1;
      c.master = -1;
      c.fxlevels = levels + v * Snd::gMaxFxBuses;
      for (s32 b = 0; b < Snd::gMaxFxBuses; ++b) c.fxlevels[b] = 1.0f;
    }
  }
  SNDSYS_leavecritical();
  // The client lists are emptied before SNDPLATFORM_init starts the thread that walks them.
  // Clients must therefore register after start-up; an earlier registration is lost.
  sndgs.num100hz = 0;
  sndgs.numservice = 0;
  sndgs.tick = 0;
  Snd::gMasterVol = 1.0f;
  if (r == 0) r = SNDPLATFORM_init(0);
  if (r < 0) {
    SNDPLATFORM_restore();
    sndgs.chanpub = nullptr;
    sndgs.inited = 0;
    SNDMEMI_restore();
    return r;
  }
  // Computed after SNDPLATFORM_init because that call can raise the channel count from 3 to 4.
  Snd::gTotalOutputChannels = sndgs.opts.channels + sndgs.opts.extrachannels;
  SNDI_spkrconfig();
  SNDI_precalcaztospkrvol();
  return 0;
}

s32 SNDSYS_restore() {
  if (!sndgs.inited) return SND_ERR_NOTRUNNING;
  // The audio thread goes first, so nothing it serves is taken from under it;
  // the modules' hooks next, while the voices, the aux-RAM pool and AX they
  // give back to are still there; the device last.
  SndDrvStopThread();
  // Each module's hook may be null when that module is not in use. The inited flag stays set until
  // the end, so SNDSYS_remove100hzclient still works when called on the way down.
  if (sndgs.aemsrestore) sndgs.aemsrestore();
  if (sndgs.aemsstreamrestore) sndgs.aemsstreamrestore();
  if (sndgs.strmdestroyall) sndgs.strmdestroyall();
  if (sndgs.midirestore) sndgs.midirestore();
  if (sndgs.bankremove) sndgs.bankremove(-1);
  SNDPLATFORM_restore();
  SNDI_freespkrtable();
  SNDSYS_entercritical();
  if (sndgs.chanpub) SNDMEMI_free(sndgs.chanpub);
  if (sndgs.banktable) SNDMEMI_free(sndgs.banktable);
  sndgs.chanpub = nullptr;
  sndgs.banktable = nullptr;
  SNDSYS_leavecritical();
  const s32 r = SNDMEMI_restore();
  sndgs.inited = 0;
  sndgs.num100hz = 0;
  sndgs.numservice = 0;
  return r;
}

// ---- services ---------------------------------------------------------------------------

void SNDSYS_service() {
  if (!sndgs.inited) return;
  for (s32 i = 0; i < sndgs.numservice; ++i) sndgs.serviceclients[i]();
}

s32 iSNDserveraddclient(void (*fn)()) {
  if (sndgs.numservice >= kSndMaxServiceClients) return SND_ERR_NOVOICE;
  sndgs.serviceclients[sndgs.numservice++] = fn;
  return 0;
}

void iSNDserverremoveclient(void (*fn)()) {
  for (s32 i = 0; i < sndgs.numservice; ++i) {
    if (sndgs.serviceclients[i] != fn) continue;
    // The later clients move down one place, which keeps the order of service.
    for (s32 j = i; j + 1 < sndgs.numservice; ++j) sndgs.serviceclients[j] = sndgs.serviceclients[j + 1];
    --sndgs.numservice;
    return;
  }
}

s32 SNDSYS_add100hzclient(void (*fn)()) {
  if (!sndgs.inited) return SND_ERR_NOTRUNNING;
  if (sndgs.num100hz >= kSndMax100HzClients) return SND_ERR_NOVOICE;
  sndgs.clients100hz[sndgs.num100hz++] = fn;
  return 0;
}

void SNDSYS_remove100hzclient(void (*fn)()) {
  if (!sndgs.inited) return;
  SNDSYS_entercritical();
  for (s32 i = 0; i < sndgs.num100hz; ++i) {
    if (sndgs.clients100hz[i] != fn) continue;
    for (s32 j = i; j + 1 < sndgs.num100hz; ++j) sndgs.clients100hz[j] = sndgs.clients100hz[j + 1];
    --sndgs.num100hz;
    break;
  }
  SNDSYS_leavecritical();
}

u32 SNDSYS_tick() { return sndgs.tick; }
s32 SNDSYS_totalvoices() { return sndgs.totalvoices; }
CHANPUB* SNDSYS_chanpub(s32 voice) {
  return sndgs.chanpub && voice >= 0 && voice < sndgs.totalvoices ? &sndgs.chanpub[voice] : nullptr;
}

// ---- 100 Hz tier ------------------------------------------------------------------------

void SNDSYSI_100hzserver() {
  ++sndgs.tick;
  iSNDserve();
  for (s32 i = 0; i < sndgs.num100hz; ++i) {
    // The pointer is kept because the client may remove itself during the call; the comparison
    // afterwards needs to know who was in the slot.
    void (*fn)() = sndgs.clients100hz[i];
    fn();
    if (i < sndgs.num100hz && sndgs.clients100hz[i] != fn) --i;  // it removed itself: the next moved up
  }
  for (s32 v = 0; v < sndgs.totalvoices; ++v) {
    CHANPUB& c = Chan(v);
    if (c.state == 0) continue;
    bool changed = false;
    // Only a voice that is its own master steps the pitch table; a linked voice is skipped here.
    // The step wraps to 0 at the end, so the table loops.
    if (c.master == -1 && c.pitchmod && c.pitchmodlength) {
      if (++c.pitchmodstep >= c.pitchmodlength) c.pitchmodstep = 0;
      c.linearpitch = 0;
      iSNDcalcpitch(v);
      SndHalSendPitch(v);
    }
    if (c.volmod && c.volmodlength) {
      if (++c.volmodstep >= c.volmodlength) c.volmodstep = 0;
      changed = true;
    }
    if (c.faderate != 0.0f) {
      c.fadelevel += c.faderate;
      changed = true;
      // Testing the direction first lets one check serve both fades, and landing on the target
      // removes any overshoot from the last step.
      if ((c.faderate >= 0.0f && c.fadelevel >= c.fadetarget) || (c.faderate < 0.0f && c.fadelevel <= c.fadetarget)) {
        c.fadelevel = c.fadetarget;
        c.faderate = 0.0f;
      }
      // A fade to 0 leaves the voice playing silently; a negative target makes it stop. From 0.5
      // with a rate of -0.25 and a target of -1, the levels are 0.25, 0, then -0.25, which stops
      // the sound on the third pass. A linked voice stops through its master's handle.
      if (c.fadelevel < 0.0f) {
        SNDstop(c.master == -1 ? c.handle : Chan(c.master).handle);
        continue;
      }
    }
    if (c.envelope && c.state == 1) {
      --c.envremaining;
      if (c.envdelta != 0) {
        c.envlevel += c.envdelta;
        changed = true;
      }
      if (c.envremaining <= 0) {
        ++c.envindex;
        // Running past the last point ends the sound. To hold the last level instead, give that
        // point a negative duration.
        if (c.envindex >= c.envpoints) {
          SNDstop(c.master == -1 ? c.handle : Chan(c.master).handle);
          continue;
        }
        const SNDENVPOINT& p = c.envelope[c.envindex];
        c.envremaining = p.Duration() < 0 ? kSndHoldForever : p.Duration();
        // Levels are 16.16 fixed point. Going from 100 to 50 over 10 passes gives (3276800 -
        // 6553600) / 10 = -327680, or 5 levels down per pass. The division starts from the level
        // actually reached, so rounding from one segment does not carry into the next, and 64 bits
        // keep the product from overflowing.
        c.envdelta = c.envremaining ? s32((s64(p.StepLevel()) * 65536 - c.envlevel) / c.envremaining) : 0;
        if (c.envremaining == 0) {  // no time to ramp: the level is reached at once
          c.envlevel = s32(p.StepLevel()) * 65536;
          // The point lasts one pass: the next countdown reaches 0 and moves on to the following
          // point.
          c.envremaining = 1;
          changed = true;
        }
      }
    }
    if (changed) {
      iSNDcalcvol(v);
      Snd::Hal::SetVol(v);
    }
  }
}

void SNDSYSI_variabletimerservice() {
  if (Snd::gVariableTimerTick == snddrv.lasttimertick) return;
  snddrv.lasttimertick = Snd::gVariableTimerTick;
  // The next link is read after the callback returns, so a client must not free its own node while
  // it is being called.
  for (Snd::VariableTimerClient* c = Snd::gVariableTimerList; c; c = c->next)
    if (c->fn) c->fn(c->arg);
}

// ---- the audio thread --------------------------------------------------------------------

namespace {

// One pass of the audio thread: the CPU mixer's slice and, every other
// frame, the 100 Hz server and the variable timer's clients. Under the lock.
void AudioPass() {
  if (!snddrv.stop) SndCpuRenderSlice();
  // The flag is tested again because SndDrvStopThread sets it without holding the lock, possibly
  // while the slice is being rendered.
  if (!snddrv.stop && (snddrv.everyother & 1)) {
    SNDSYSI_100hzserver();
    snddrv.timeracc += snddrv.timerinc;
    // At a period of 20 ms the increment is 0.5, so successive passes give 0.5, 1.0, 1.5 and 2.0,
    // rounded to 1, 1, 2 and 2. The clients run only when the value changes, here on every second
    // pass.
    Snd::gVariableTimerTick = s32(std::lround(snddrv.timeracc));
    if (snddrv.timeracc > 30.0f) snddrv.timeracc -= 30.0f;  // kept: the tick may repeat a value
    SNDSYSI_variabletimerservice();
  }
}

// The mutex behind the library's lock, when it is one of ours.
OSMutex* LockMutex() {
  if (Snd::gMutexLockFn == Snd::DefaultMutexLockFn) return &g_sndMutex;
  if (Snd::gMutexLockFn == Snd::VormMutexLock) return Vorm::System::LockMutex();
  // A lock installed from outside has no mutex to inspect, so the caller falls back to waking the
  // thread.
  return nullptr;
}

// A frame nobody hears, under the virtual clock: the pass the woken thread
// would run first once the frame's interrupts are over runs right there
// instead, sparing two hand-overs a frame. Where the thread would have waited
// for the lock, it is woken as before.
void AudioPassAfterFrame(void*) {
  if (snddrv.stop) return;
  OSMutex* m = LockMutex();
  if (!m || m->owner) {
    OSWakeupThread(&snddrv.queue);
    return;
  }
  Snd::gMutexLockFn();
  AudioPass();
  Snd::gMutexUnlockFn();
}

void AudioCallback(void* data, void*) {
  SndCpuInject(data);  // the slice rendered after the last frame
  ++snddrv.everyother;
  // Only a thread asleep on the queue takes a wake-up; one that is not is
  // left as it is.
  if (!PlatAudioFrameHeard() && snddrv.queue.sleepers && snddrv.thread &&
      PlatRunAfterInterrupts(AudioPassAfterFrame, nullptr))
    return;
  const OSIntrState s = OSEnableInterrupts();
  OSWakeupThread(&snddrv.queue);
  OSRestoreInterrupts(s);
}

void* AudioThread(void*) {
  while (!snddrv.stop) {
    Snd::gMutexLockFn();
    AudioPass();
    Snd::gMutexUnlockFn();
    if (snddrv.stop) break;
    // The lock is already released here, so other threads can use the library until the next frame
    // wakes this one.
    OSSleepThread(&snddrv.queue);
  }
  return nullptr;
}

}  // namespace

s32 SNDPLATFORM_init(s32 mode) {
  SNDDRV_DSPMixerInit(sndgs.opts.channels);
  // A period of -1 means the default of 20 ms; anything else is held between 10 and 100, so the
  // timer fires at most once per 100 Hz pass.
  f32 period = sndgs.opts.timerperiod == -1.0f ? 20.0f : sndgs.opts.timerperiod;
  if (!(period <= 100.0f)) period = 100.0f;  // also not-a-number
  if (period < 10.0f) period = 10.0f;
  Snd::gVariableTimerPeriod = period;
  snddrv.timerinc = 10.0f / period;
  snddrv.timeracc = 0.0f;
  snddrv.lasttimertick = 0;
  Snd::gVariableTimerTick = 0;
  if (sndgs.opts.initsaram && !snddrv.arinited) {
    static u32 blocks[1];
    ARInit(blocks, 0);
    ARQInit();
    snddrv.arinited = true;
  }
  SndDrvInitState();
  if (mode == 0) {
    if (!(sndgs.opts.aramallocfn && sndgs.opts.aramfreefn)) {
      // With 8 packet channels, at least 8 DSP voices and 16 banks this asks for 26 entries. The
      // built-in pool is skipped when the options supply both an allocate and a free function.
      const u32 n = std::min<u32>(sndgs.opts.maxpacketchannels, sndgs.opts.dspvoices) + 2 + sndgs.opts.maxbanks;
      if (SNDARAM_init(n) < 0) return SND_ERR_NOVOICE;
      SNDARAM_setpool(sndgs.opts.arambase, sndgs.opts.aramsize);
    }
    snddrv.silence = SNDPLATFORM_memalloc(Snd::kDeviceDsp, kSndSilenceBytes);
    if (!snddrv.silence) return SND_ERR_NOARAM;
    const s32 id = SNDPLATFORM_download(Snd::kDeviceDsp, snddrv.silencemain, snddrv.silence, kSndSilenceBytes);
    const s32 id2 = SNDPLATFORM_download(Snd::kDeviceDsp, snddrv.silencemain, ARGetBaseAddress(), 256);
    while (!SNDPLATFORM_downloadcomplete(id) || !SNDPLATFORM_downloadcomplete(id2)) OSYieldThread();
    if (id < 0 || id2 < 0) return SND_ERR_NOARAM;
  }
  AIInit(nullptr);
  AXInit();
  AXSetCompressor(0);
  if (sndgs.opts.channels > 2) {
    AXSetMode(AX_MODE_SURROUND);
    sndgs.opts.channels = 4;
  } else {
    AXSetMode(AX_MODE_STEREO);
  }
  SndVoiceReset();
  SndPktReset();
  SNDDRV_initmixer();  // without it, CPU voices stay unplayable (-15)
  // The queue, the stop flag and the frame count must be ready before the thread is resumed, since
  // it reads them at once. The callback is registered last because it wakes that queue.
  OSInitThreadQueue(&snddrv.queue);
  snddrv.stop = false;
  snddrv.everyother = 0;
  snddrv.thread = OSCreateThread(AudioThread, nullptr, 32768, 1);
  snddrv.thread_running = snddrv.thread != nullptr;
  if (snddrv.thread) OSResumeThread(snddrv.thread);
  AXRegisterAuxACallback(AudioCallback, nullptr);
  sndgs.inited = 1;
  return 0;
}

void SndDrvStopThread() {
  // With the callback gone, no new frame can wake the thread or run a pass in its place while it
  // is being stopped.
  AXRegisterAuxACallback(nullptr, nullptr);
  // Let go of the lock completely, so the thread can finish its pass.
  const u8 depth = sndgs.depth;
  for (u8 i = 0; i < depth; ++i) SNDSYS_leavecritical();
  if (snddrv.thread) {
    // Stopped by its flag; cancelling ends it at its next sleep even when
    // this wake-up comes before it sleeps.
    snddrv.stop = true;
    OSWakeupThread(&snddrv.queue);
    OSCancelThread(snddrv.thread);
    OSJoinThread(snddrv.thread, nullptr);
    snddrv.thread = nullptr;
    snddrv.thread_running = false;
  }
}

void SNDPLATFORM_restore() {
  SndDrvStopThread();  // already done on the way down: then nothing to do
  SNDSYS_entercritical();
  for (s32 v = 0; v < SND_MAXDSPVOICES && v < sndgs.totalvoices; ++v)
    if (snddrv.slots[v].ax) SNDDRV_freeaxvoice(v, 0);
  SNDSYS_leavecritical();
  SNDDRV_restoremixer();
  SNDARAM_restore();
  AXQuit();
}
