// Sound library: heap, small services, audio-core registry, start-up and the
// service tiers, voices with stealing, envelopes and fades, speaker panning,
// the DSP voice driver with its mix channels and transfers, and the packet
// player.
//
// Results are a handle or count >= 0 or one of the small negative codes below.
// Every call that touches voices, streams or banks runs inside the library
// lock (SNDSYS_entercritical / SNDSYS_leavecritical).
//
// Sections: [codes] [options] [records] [heap] [services] [registry]
//           [system] [panning] [voices] [DSP driver] [packet player]
#pragma once
#include "platform/ptr32.h"
#include "platform/types.h"

struct AXVPB;

// ============================================================================
// [codes]
// ============================================================================
inline constexpr s32 SND_ERR_READER = -1;
inline constexpr s32 SND_ERR_UNSUPPORTED = -5;
inline constexpr s32 SND_ERR_NOARAM = -6;
inline constexpr s32 SND_ERR_NOTPOSSIBLE = -7;
inline constexpr s32 SND_ERR_DEAD = -8;
inline constexpr s32 SND_ERR_NOVOICE = -9;
inline constexpr s32 SND_ERR_QUEUEFULL = -13;
inline constexpr s32 SND_ERR_NOTRUNNING = -14;
inline constexpr s32 SND_ERR_NOTONCONSOLE = -15;
inline constexpr s32 SND_ERR_BUSY = -18;

// Render-mode bits of a voice device.
inline constexpr u16 SND_RENDER_DSP = 0x200;
inline constexpr u16 SND_RENDER_CPU = 0x4;

// Sample representations the DSP plays.
inline constexpr u8 SND_REP_PCM16 = 7;
inline constexpr u8 SND_REP_DSPADPCM = 18;

inline constexpr u32 SND_MAXCHANNELS = 6;
inline constexpr s32 SND_MAXDSPVOICES = 48;

// ============================================================================
// [options]
// ============================================================================
struct SNDSYSOPTS {
  // capabilities (filled by the console layer; read only)
  u16 minsamplerate, maxsamplerate;
  u8 minchannels, maxchannels, maxcpuvoices, maxdspvoices, numdevicecaps;
  u16 devicecaps[2];
  // settable from here on
  u32 randomseed;
  u16 maxbanks;
  u16 samplerate;
  u8 cpuvoices, dspvoices;
  f32 timerperiod;
  u8 stealequal, initsaram, maxpacketchannels, channels, extrachannels, numdevices;
  u16 devices[2];
  u32 arambase, aramsize;
  u32 (*aramallocfn)(u32 size);
  void (*aramfreefn)(u32 address);
  void (*aborthandler)(const char* text);
  void (*profenter)(const char* name);
  void (*profleave)(const char* name);
};

// ============================================================================
// [records]
// ============================================================================
struct SNDPLAYOPTS {
  s8 vol, bend, keynum, velocity, drylevel, fxlevel0;
  u16 azimuth;
  s16 elevation;
  u16 pitchmult, timemult, tempomult, lowpasscutoff, highpasscutoff;
};

struct SNDSAMPLEFORMAT {
  u16 samplerate;
  u8 channels;
  u8 samplerep;
};

struct SNDSAMPLEATTR {
  s16 detune;
  s8 priority, vol, pan, fxlevel0, bendrange;
  u8 platformver;
  u16 rendermode;
  u16 azimuth[SND_MAXCHANNELS];
  const void* ptsdata[SND_MAXCHANNELS];
  s32 tsdatasize[SND_MAXCHANNELS];
  const void* puserdata[4];
  s32 userdatasize[4];
};

// An envelope point as banks store it: {s32 duration in 100 Hz ticks (a
// negative one holds for ever), s32 level 0..127}, big-endian and unaligned.
struct SNDENVPOINT {
  u8 bytes[8] = {};
  constexpr SNDENVPOINT() = default;
  constexpr SNDENVPOINT(s32 duration, s32 level)
      : bytes{u8(u32(duration) >> 24), u8(u32(duration) >> 16), u8(u32(duration) >> 8), u8(duration),
              u8(u32(level) >> 24),    u8(u32(level) >> 16),    u8(u32(level) >> 8),    u8(level)} {}
  constexpr s32 Duration() const { return s32(u32(bytes[0]) << 24 | u32(bytes[1]) << 16 | u32(bytes[2]) << 8 | bytes[3]); }
  constexpr s32 Level() const { return s32(u32(bytes[4]) << 24 | u32(bytes[5]) << 16 | u32(bytes[6]) << 8 | bytes[7]); }
  // The level as the envelope steps use it: 0..127, so no step overflows.
  constexpr s32 StepLevel() const { return Level() < 0 ? 0 : Level() > 127 ? 127 : Level(); }
};
static_assert(sizeof(SNDENVPOINT) == 8 && alignof(SNDENVPOINT) == 1);

// Timbre header: what a patch's tags describe of one sample. The coefficient
// block of a DSP ADPCM channel is 16 big-endian coefficients, then gain,
// predictor/scale, and two history samples (u16 each); a loop context is the
// loop predictor/scale and two history samples.
struct SNDIPATCHHEADER {
  u16 patchpitchrange;
  u8 platformver;
  s8 channels;
  s16 finetune, pitchrange;
  u8 velocitylow, velocityhigh, keylow, keyhigh, priority, rootkey;
  s8 releasepoint;
  u8 envpoints, bendrange, pan, panrange, samplerep, volume, volumerange, fxlevel;
  s8 userdatacount;
  u16 rendermode;
  u8 envstartlevel, volmodlength, volmodstart, pitchmodlength, pitchmodrandom, tag37;
  const s8* volumecurve;
  const s8* bendcurve;
  const SNDENVPOINT* envelope;
  const s8* volmod;
  const s8* pitchmod;
  const void* userdata[4];
  s32 userdatasize[4];
  s16 pitchmoddepth;
  u16 samplerate;
  u32 framecount;
  s32 loopstart, loopend;
  const u8* sampleaddr;  // 4 big-endian bytes: aux-RAM address of channel 0's data
  u32 sampleoffsets[SND_MAXCHANNELS];
  u32 loopoffsets[SND_MAXCHANNELS];
  const void* tsdata[SND_MAXCHANNELS];
  u16 tsdatasize[SND_MAXCHANNELS];
  u16 azimuth[SND_MAXCHANNELS];
  const u8* coefs[SND_MAXCHANNELS];
  const u8* loopcontext[SND_MAXCHANNELS];
  const u8* timbrestart;
};

// Public voice record, one per voice.
struct CHANPUB {
  s32 handle;
  s16 voices[SND_MAXCHANNELS];
  u32 framecount;
  u16 azimuth;
  s16 elevation;
  u16 samplerate;
  u8 samplerep;
  u8 channels;
  u16 rendermode;
  u8 group, groupleader;
  s16 master;
  u8 priority;
  s8 samplevol;
  u32 time;
  f32 faderate, fadetarget, fadelevel;
  s32 envdelta, envlevel, envremaining;
  f32 volume;
  u16 baseazimuth;
  u8 mutepan;
  u16 azoffsets[SND_MAXCHANNELS];
  s8 envpoints, envindex;
  s8 drylevel;
  f32* fxlevels;
  s8 bend;
  u8 volmodlength, pitchmodlength, volmodstep, pitchmodstep;
  u8 state;  // 0 free, 1 in use, 2 released group leader waiting
  u16 timemult;
  const SNDENVPOINT* envelope;
  const s8* volumecurve;
  const s8* bendcurve;
  const s8* volmod;
  const s8* pitchmod;
  s16 pitchmoddepth;
  u16 bendrange;
  s16 detune;
  u16 linearpitch, pitchmult, pitch;
  s16 bank;   // bank handle of a patch sound; -1 for none
  s16 patch;  // its patch index
  s8 releasepoint;  // the envelope point a release jumps to; -1 none
};

struct SNDSAMPLEDESC {
  u32 totalframes;
  const void* psamples[SND_MAXCHANNELS];
};

struct SNDPACKET {
  SNDSAMPLEFORMAT ssf;
  u32 framesword;  // numframes << 1 | continuation
  u32 sizeofsamples;
  const void* psamples[SND_MAXCHANNELS];
  u32 channelbytes[SND_MAXCHANNELS];  // bytes readable from each channel's samples; 0: not known
};

struct SNDLINKNODE {
  SNDLINKNODE* next;
  SNDLINKNODE* prev;
};
struct SNDLINKLIST {
  SNDLINKNODE* head;
  SNDLINKNODE* tail;
  s32 count;
};

// ============================================================================
// [heap] one fixed block; bookkeeping at its top
// ============================================================================
void SNDMEMI_init(void* block, s32 size);
// A 16-byte-aligned block of at least size bytes (not cleared), or null.
void* SNDMEMI_allocz(s32 size);
// Releases the block starting at p; unknown pointers are ignored.
void SNDMEMI_free(void* p);
// Shuts the heap down; returns its peak use in percent.
s32 SNDMEMI_restore();
void SNDMEMI_constrain(s32 offset, s32* size);
s32 SNDmemlimits(s32 base, s32 end);
// Peak use of the library heap in percent.
s32 SNDMEM_gethighwater();

namespace Snd::Util {
void MemCpy(void* dst, const void* src, s32 length);
void SetDefaultAzimuths(CHANPUB* master);
}  // namespace Snd::Util
namespace Snd::Coda {
using MemCpyFn = void (*)(void*, const void*, s32);
extern MemCpyFn gpMemCpy;
namespace System {
void SetMemCpy(MemCpyFn fn);
}
}  // namespace Snd::Coda

// Auxiliary-RAM pool manager (addresses in bytes; 0 is failure).
s32 SNDARAM_init(u32 capacity);
void SNDARAM_setpool(u32 base, u32 size);
u32 SNDARAM_alloc(u32 bytes);
void SNDARAM_free(u32 address);
void SNDARAM_restore();
void SNDARAM_constrain(u32* start, s32* size);

// ============================================================================
// [services]
// ============================================================================
s32 iSNDdetunetolinear(s32 cents);
s32 iSNDsin(s32 angle);  // 1024 steps a turn
f32 SNDI_sin(f32 x);
f32 SNDI_cos(f32 x);
void SNDI_randomseed(u32 seed);
u32 iSNDrandom();
s32 randrange(s32 range);
void SNDLINKI_init(SNDLINKLIST* list);
void SNDLINKI_push(SNDLINKLIST* list, SNDLINKNODE* node);
void SNDLINKI_pushtail(SNDLINKLIST* list, SNDLINKNODE* node);
SNDLINKNODE* SNDLINKI_pop(SNDLINKLIST* list);
void SNDLINKI_remove(SNDLINKLIST* list, SNDLINKNODE* node);
s32 SNDI_getb(const void* data, s32 n);

// The constant tables.
extern const u8 sndcents[256];
extern const u16 sndsintbl[257];
extern const u16 sndpantoazimuthtab[128];
extern const u16 SNDDRV_surroundbalances[256][4];

// ============================================================================
// [registry] the audio-core interface registry
// ============================================================================
namespace Kiv {
struct TagValuePair {
  u32 tag = 0, value = 0, extra = 0;
};
namespace Allocator {
class IAllocator {
 public:
  virtual void* Alloc(u32 size, TagValuePair& tag) = 0;
  virtual void Free(void* block, u32 size) = 0;
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual ~IAllocator() = default;
};
}  // namespace Allocator
}  // namespace Kiv

struct OSMutex;
namespace Vorm {
inline constexpr s32 kNoMemory = -1;
inline constexpr s32 kStale = -3;
inline constexpr s32 kNoSubscriber = -4;
inline constexpr s32 kNotFound = -5;
inline constexpr s32 kMissing = -6;

using Parameter = void*;
class Class;

struct InterfaceId {
  const char* name;
  s16 systemId;
  s16 interfaceId;
};

// Descriptor entries, in place inside a subscribed descriptor.
struct FunctionClient;
struct ClassEntry;
struct FunctionEntry {
  Ptr32<FunctionClient> clients;
  Ptr32<const char> name;
  s16 interfaceId;
  u16 stamp;
};
struct ClassConstructorClient;
struct ClassEntry {
  Ptr32<ClassConstructorClient> clients;
  Ptr32<const char> name;
  s16 interfaceId;
  u16 stamp;
};
struct GlobalVariableEntry {
  Ptr32<FunctionClient> clients;
  u32 value;
  Ptr32<const char> name;
  s16 interfaceId;
  u16 stamp;
};
static_assert(sizeof(FunctionEntry) == 12 && sizeof(ClassEntry) == 12 && sizeof(GlobalVariableEntry) == 16);

// Callbacks sit in 4-byte slots as ids of declared callbacks: a module
// declares its table once with VORM_DECLARE_CALLBACKS.
using FunctionCallback = void (*)(Parameter parameter, u32 user);
using ConstructorCallback = void (*)(Class* instance, Parameter parameter, u32 user);
using DestructorCallback = void (*)(Class* instance, u32 user);
struct CallbackDecl {
  u32 id;
  FunctionCallback function;
  ConstructorCallback constructor;
  DestructorCallback destructor;
};
struct CallbackTable {
  CallbackTable(const CallbackDecl* decls, u32 count);
};
#define VORM_DECLARE_CALLBACKS(table) \
  static const ::Vorm::CallbackTable vormCallbacks_##table(table, u32(sizeof(table) / sizeof(table[0])))
// The declaration behind an id, or null.
const CallbackDecl* FindCallback(u32 id);

// Clients belong to their subscriber, live in the low map and stay in place.
struct FunctionClient {
  Ptr32<FunctionClient> next, previous;
  u32 callback;
  u32 user;
};
struct ClassConstructorClient {
  Ptr32<ClassConstructorClient> next, previous;
  u32 callback;
  u32 user;
};
struct ClassDestructorClient {
  Ptr32<ClassDestructorClient> next, previous;
  u32 callback;
  u32 user;
};
static_assert(sizeof(FunctionClient) == 16 && sizeof(ClassDestructorClient) == 16);

struct FunctionHandle {
  Ptr32<FunctionEntry> entry;
  s32 key;
  s32 Set(const InterfaceId& id);
  s32 SetFast(const InterfaceId& id);
  s32 Valid();
};
struct ClassHandle {
  Ptr32<ClassEntry> entry;
  s32 key = kStale;
  s32 Set(const InterfaceId& id);
  s32 SetFast(const InterfaceId& id);
  s32 Valid();
};
struct GlobalVariableHandle {
  Ptr32<GlobalVariableEntry> entry;
  s32 key = kStale;
  s32 SetFast(const InterfaceId& id);
  s32 Valid();
};
static_assert(sizeof(FunctionHandle) == 8 && sizeof(ClassHandle) == 8);

namespace System {
void Init();
void Restore();
void Lock();
void Unlock();
// The lock's mutex (the sound library's lock once vectored to it).
OSMutex* LockMutex();
void SetAllocator(Kiv::Allocator::IAllocator* allocator);
s32 GetAllocator(Kiv::Allocator::IAllocator** out);
// Publishes a descriptor in place (it must stay put until Unsubscribe); a
// descriptor already subscribed is refused with kMissing.
s32 Subscribe(void* descriptor);
s32 Unsubscribe(void* descriptor);
// The id of the class named name in a subscribed system (systemId's first);
// kNotFound when none has it.
s32 FindClassId(const char* name, s16 systemId, s16* id);
}  // namespace System

namespace Function {
s32 CallFast(FunctionHandle& handle, Parameter parameter);
s32 Subscribe(FunctionHandle& handle, FunctionClient* client);
s32 SubscribeFast(FunctionHandle& handle, FunctionClient* client);
s32 UnsubscribeFast(FunctionHandle& handle, FunctionClient* client);
}  // namespace Function

// A class instance (16 bytes from the registry's allocator).
class Class {
 public:
  Ptr32<ClassEntry> classEntry;
  s32 refCount;
  Ptr32<FunctionClient> memberDataClients;
  Ptr32<ClassDestructorClient> destructorClients;

  static s32 CreateInstance(ClassHandle& handle, Parameter parameter, Class** out);
  static s32 CreateInstanceFast(ClassHandle& handle, Parameter parameter, Class** out);
  static s32 SubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client);
  static s32 UnsubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client);
  s32 Release();
  s32 ReleaseFast();
  s32 AddRef();
  s32 DecRef();
  s32 GetRefCount(s32* out);
  s32 SetMemberData(Parameter parameter);
  s32 SetMemberDataFast(Parameter parameter);
  s32 SubscribeDestructorFast(ClassDestructorClient* client);
  s32 UnsubscribeDestructorFast(ClassDestructorClient* client);
  s32 SubscribeMemberDataFast(FunctionClient* client);
  s32 UnsubscribeMemberDataFast(FunctionClient* client);
};
static_assert(sizeof(Class) == 16);

namespace GlobalVariable {
s32 SetFast(GlobalVariableHandle& handle, const u32* value);
s32 SubscribeFast(GlobalVariableHandle& handle, FunctionClient* client);
s32 UnsubscribeFast(GlobalVariableHandle& handle, FunctionClient* client);
}  // namespace GlobalVariable

extern u16 gUniqueKeyId;
extern u8 gIsInited;
}  // namespace Vorm

// ============================================================================
// [system]
// ============================================================================
namespace Snd {
enum Device : s32 { kDeviceCpu = 0, kDeviceDsp = 2 };
enum OutputMode : s32 { kOutputMono = 0, kOutputStereo = 1, kOutputSurround = 8 };
extern s32 outputmode;
extern void* pheap;
extern s32 heapsize;
extern f32 gMasterVol;
extern s32 gMaxFxBuses;
extern s32 gTotalOutputChannels;
extern void (*gMutexLockFn)();
extern void (*gMutexUnlockFn)();
void DefaultMutexLockFn();
void DefaultMutexUnlockFn();
void VormMutexLock();
void VormMutexUnlock();

// Variable-timer clients, linked by their owners.
struct VariableTimerClient {
  VariableTimerClient* next;
  u32 unused;
  void (*fn)(void* arg);
  void* arg;
};
extern VariableTimerClient* gVariableTimerList;
extern s32 gVariableTimerTick;
extern f32 gVariableTimerPeriod;

namespace System {
s32 SetMaxBanks(s32 banks);
s32 CapOutputMode(OutputMode mode, bool* supported);
s32 SetOutputMode(OutputMode mode);
s32 SetVoices(Device device, s32 count);
s32 SetSndInitsAram(bool on);
s32 SetAbortHandler(void (*handler)(const char*));
// Starts the library on the heap given to Memory::SetHeap. Returns 0 even
// when start-up fails (IsInited tells).
s32 Init(s32 unused);
bool IsInited();
s32 Restore();
void VectorToVormMutex();
}  // namespace System
namespace Profile {
s32 SetFunctionProfiler(void (*enter)(const char*), void (*leave)(const char*));
}
namespace GlobalFxProcessor {
s32 SetMaxBuses(s32 buses);
}
namespace Memory {
s32 SetHeap(Device device, void* base, s32 size);
}
namespace Hal {
void SetVol(s32 voice);
void SetDry(s32 voice);
void SetPan(s32 voice);
}  // namespace Hal
}  // namespace Snd

s32 SNDSYS_getopts(SNDSYSOPTS* out);
s32 SNDSYS_setopts(const SNDSYSOPTS* in);
s32 SNDSYSI_init(void* heap, s32 size);
s32 SNDSYS_restore();
void SNDSYS_entercritical();
void SNDSYS_leavecritical();
void SNDSYS_service();
// Client tables: a full table refuses with -9.
s32 iSNDserveraddclient(void (*fn)());
void iSNDserverremoveclient(void (*fn)());
s32 SNDSYS_add100hzclient(void (*fn)());
void SNDSYS_remove100hzclient(void (*fn)());
void SNDSYSI_100hzserver();
void SNDSYSI_variabletimerservice();
// The library's 100 Hz tick.
u32 SNDSYS_tick();
// Voices: DSP first, then CPU-mixer voices.
s32 SNDSYS_totalvoices();
CHANPUB* SNDSYS_chanpub(s32 voice);

// ============================================================================
// [panning]
// ============================================================================
namespace Snd {
extern s32 gFoldDownTarget;
extern s32 gSpeakerPositions[4];
extern const u8 gAzimuthFoldDownLut[3][6][6];
extern const s8 gChannelToVoiceIndexLut[6][6];
extern const s8 gVoiceIndexToChannelLut[6][6];
}  // namespace Snd
void SNDI_spkrconfig();
s32 SNDI_precalcaztospkrvol();
void SNDI_aztospkrvol(u16 azimuth, f32* gains);
void SNDI_freespkrtable();
void SNDI_equalpower(f32* pair, f32 a, f32 b, f32 angle);
u16 SNDI_pantoazimuth(s32 pan);
// Reference direction of channel c of a sound with n channels.
u16 SNDI_attrazimuth(s32 channels, s32 channel);

// ============================================================================
// [voices]
// ============================================================================
void SNDplaysetdef(SNDPLAYOPTS* opts);
void SND_attrsetdef(SNDSAMPLEATTR* attr);
void SNDI_checkplayopts(SNDPLAYOPTS* opts);
s32 SNDVOICEI_alloc(s32 count, s32 priority, s32* handle, s32 first, s32 end);
void SNDVOICEI_free(s32 voice);
s32 SNDVOICEI_get(s32 handle);
bool SNDVOICEI_isreserved(s32 voice, s32 n);
s32 iSNDpatchkey(s32 voice, s32* iterator);
void iSNDcalcpitch(s32 voice);
void iSNDcalcvol(s32 voice);
u16 SNDI_validrendermode(s32* device, u16 rendermode);
void SNDPLATFORM_getvoicerange(u16 rendermode, s32* first, s32* end);

s32 SNDstop(s32 handle);
s32 SNDover(s32 handle);
s32 SNDvol(s32 handle, s32 vol);
s32 SNDmastervol(s32 vol);
s32 SND3dpos(s32 handle, u16 azimuth, s16 elevation);
s32 SNDpitchmult(s32 handle, u16 mult);
s32 SNDpitchbend(s32 handle, s32 bend);
s32 SNDCTRL_timemult(s32 handle, s32 mult);
s32 SNDCTRL_getprogvol(s32 handle);

s32 SNDPLATFORM_playtimbre(const SNDIPATCHHEADER* header, const void* data, s32 voice, u16 timemult, u16 lowpass,
                           u16 highpass);
s32 SNDPLATFORM_stop(s32 voice);
s32 SNDPLATFORM_setpitch(s32 voice);
s32 SNDPLATFORM_timemult(s32 voice, u16 mult);
s32 SNDPLATFORM_getcurframe(s32 voice);
s32 SNDPLATFORM_setfxlevel(s32 voice, s32 bus);
s32 SNDPLATFORM_filteradd(s32 voice, const void* filter);

// ============================================================================
// [DSP driver] voices on the DSP, mix channels, aux RAM and transfers
// ============================================================================
s32 SNDDRV_allocateaxvoice(s32 voice);
void SNDDRV_freeaxvoice(s32 voice, s32 mode);
void SNDDRV_callbackdropvoice(AXVPB* vpb);
void SNDDRV_freenextframe();
void iSNDserve();
AXVPB* SNDDRV_axvoice(s32 voice);

u32 SNDPLATFORM_memalloc(s32 device, u32 size);
s32 SNDPLATFORM_memfree(s32 device, u32 address);
s32 SNDPLATFORM_memlimits(s32 base, s32 end);
// Posts a transfer to aux RAM; its id, or -9 when every slot is busy.
s32 SNDPLATFORM_download(s32 device, const void* source, u32 destination, u32 size);
s32 SNDPLATFORM_downloadcomplete(s32 id);
s32 SNDPLATFORM_outputlatency();
s32 SNDPROFILE_outputlatency();
u32 SNDPLATFORM_packetoverhead();
s32 SNDPLATFORM_packetplaycreate(s32 channel, void* memory);
s32 SNDPLATFORM_packetplaydestroy(s32 channel);
// Silence in aux RAM (1,280 bytes).
u32 SNDDRV_silenceaddr();

void SNDDRV_DSPMixerInit(s32 channels);
void SNDDRV_DSPMixerResetChannel(s32 channel);
void SNDDRV_DSPMixerInitChannel(AXVPB* vpb, u32 flags, s32 volume, u16 auxA, u16 auxB, const f32* gains,
                                u16 azimuth, bool nopan);
void SNDDRV_DSPMixerSetVol(AXVPB* vpb, s32 volume);
void SNDDRV_DSPMixerSetPan(AXVPB* vpb, const f32* gains, u16 azimuth, bool nopan);
void SNDDRV_DSPMixerSetAuxBus(AXVPB* vpb, u16 level, s32 bus);
void SNDDRV_DSPMixerReleaseChannel(AXVPB* vpb);
void SNDDRV_DSPMixerUpdate();

// ============================================================================
// [packet player]
// ============================================================================
using SNDPKTRELEASEFN = void (*)(const void* samples, void* user);
using SNDPKTFRAMESFN = void (*)(s32 player, u32 frames, void* user);
s32 SNDPKTPLAY_overhead(s32 slots);
s32 SNDPKTPLAY_create(SNDPKTRELEASEFN release, SNDPKTFRAMESFN frames, void* user, void* memory, s32 size);
s32 SNDPKTPLAY_start(s32 player, const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr, SNDPLAYOPTS* opts);
s32 SNDPKTPLAY_submit(s32 player, const SNDPACKET* packet);
s32 SNDPKTPLAY_submitspace(s32 player);
s32 SNDPKTPLAY_framesoutstanding(s32 player);
s32 SNDPKTPLAY_stop(s32 player);
s32 SNDPKTPLAY_purge(s32 player);
s32 SNDPKTPLAY_destroy(s32 player);
const void* SNDPKTPLAYI_get(s32 player, s32 channel, u32* frames, u32* continuation);
// The same with the bytes readable from the samples (0: not known).
const void* SNDPKTPLAYI_getbytes(s32 player, s32 channel, u32* frames, u32* continuation, u32* bytes);
void SNDPKTPLAYI_freeframes(s32 player, s32 channel, u32 frames);
// Frames that left the ring unheard: out of flight, with no played report.
void SNDPKTPLAYI_dropframes(s32 player, s32 channel, u32 frames);
void SNDPKTPLAYI_flushcallbackdata();
s32 SNDPKTPLAYI_voicetopackethandle(s32 voice);
s32 SNDPKTPLAYI_gethighchannel(s32 master, s32 channels);
// A sample pointer that means "a packet without samples for this channel".
inline const void* const SND_PKT_NOSAMPLES = reinterpret_cast<const void*>(intptr_t(-1));

// ============================================================================
// [patches] tagged patches and timbre headers
// ============================================================================
struct SNDTAGINFO {
  const u8* position;
  u32 tag;
  s32 value;  // data of 1..4 bytes as a big-endian number; not set for longer data
  const u8* data;
  u32 length;
};
// One tag: 1 with the tag, 0 at the end mark (which is not consumed).
s32 SNDI_gettag(SNDTAGINFO* info);
// One timbre into the header: 1 when another follows, 0 for the last. A
// channel count outside 1..6 is set to 0, which nothing plays.
s32 SNDI_parsetimbre(const u8** position, SNDIPATCHHEADER* header);
// The first timbre of a patch ("PT") or a generic header ("GSTR") as a
// stream's sample description; *generic (when given) tells which.
void SNDI_patchtohdr(const void* base, const void* patch, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attr,
                     SNDSAMPLEDESC* desc, u8* generic);
void SNDI_patchtohdrgen(const void* base, const void* header, SNDSAMPLEFORMAT* format, SNDSAMPLEATTR* attr,
                        SNDSAMPLEDESC* desc);
// The library's default envelope: one point holding level 127 for ever.
extern const SNDENVPOINT SND_defaultenvelope[1];

// What one timbre of a bank needs to play safely, checked before a bank is
// registered (the tag reader itself has no bounds).
struct SNDPATCHBOUNDS {
  const u8* begin;  // the resident part: every tag and table lies inside
  const u8* end;
  u32 samplesize;   // bytes of sample data; DSP timbres must lie inside
  const u8* last;   // set to where the patch's end mark lies
  s64 origin;       // the first DSP timbre's sample offset; 0 until set (as resolution keeps it)
  bool stream;      // a stream header, which may also be a "GSTR" generic header
};
// 0 when the tag stream from patch (its 4-byte header included) is sound
// within the bounds, else -8. Advances the origin as resolution will.
s32 SNDI_validpatch(const u8* patch, SNDPATCHBOUNDS* bounds);

// ============================================================================
// [banks] sample banks (big-endian; patch offsets follow the header)
// ============================================================================
struct BANKVER5 {
  u8 tag[4];            // "BNKb"
  u8 unused[2];
  u8 count[2];          // patches
  u8 residentsize[4];   // bytes that stay in main memory
  u8 samplesize[4];     // bytes moved to aux RAM
  u8 sampleoffset[4];   // sample data at resident size + this
};
static_assert(sizeof(BANKVER5) == 20);

// 0 when a bank of size bytes is sound (header, patch offsets, every tag,
// references and their tables, channel counts, sample ranges), else -8.
s32 SNDBANKI_validate(const void* bank, u32 size);
// Registration takes the bank's size and refuses (-8) a bank that fails
// validation, and -9 with the table full.
s32 SNDbankadd(s32* handle, BANKVER5* bank, u32 size);
s32 SNDBANK_asyncloadmem(s32* handle, BANKVER5* bank, u32 size);
s32 SNDBANK_asyncloadmemdone();
s32 SNDbankremove(s32 handle);
s32 SNDBANK_play(s32 handle, s32 patch, SNDPLAYOPTS* opts);
u32 SNDbankheadersize(s32 handle);
s32 SNDbankheadercopy(void* destination, s32 handle);
s32 SNDBANKI_valid(s32 handle);
s32 SNDBANKI_alloc();
u8* SNDBANKI_getppatch(BANKVER5* bank, s32 index);
s32 SNDBANKI_asyncresolvepatch(u16 mask, u8* patch, u32 aram, s32* origin);
void SNDBANKI_asyncloadmem100hz();
void SNDBANKI_asyncloadmemresolve();
// The bank in a slot (null when free) and its aux-RAM address.
BANKVER5* SNDBANKI_bank(s32 handle);
u32 SNDBANKI_aram(s32 handle);
s32 SNDPLATFORM_asyncresolvetimbre(SNDIPATCHHEADER* header, u32 data, s32* origin);

// ============================================================================
// [patch player] layers, groups and user data
// ============================================================================
struct SNDUSERDATACBINFO {
  s32 type;  // 0 resolved at load, 1 played, 2 bank removed, 3 stream header read
  const void* pdata;
  s32 size;
  s32 shandle;
  s32 sndstrmrequest;
};
s32 SNDBANKI_playpatch(const void* base, const void* patch, s32 bank, s32 index, SNDPLAYOPTS* opts);
s32 SNDBANKI_playtimbre(s32 bank, s32 index, const void* base, SNDPLAYOPTS* opts, SNDIPATCHHEADER* header,
                        s32 key, s32 velocity, s32 patchpitch);
s32 SNDBANKI_findfreekey();
void SNDBANKI_userdatacallback(SNDIPATCHHEADER* header, s32 type);
