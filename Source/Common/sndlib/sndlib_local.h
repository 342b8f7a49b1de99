// Sound library internals shared between its modules (and its tests).
#pragma once
#include "Source/Common/sndlib/sndlib.h"
#include "platform/ar.h"
#include "platform/os.h"

#include <atomic>

inline constexpr s32 kSndMax100HzClients = 6;
inline constexpr s32 kSndMaxServiceClients = 16;
inline constexpr s32 kSndMaxUserDataCallbacks = 4;
inline constexpr s32 kSndTransferSlots = 64;
inline constexpr s32 kSndMaxPacketChannels = 32;
inline constexpr s32 kSndMixChannels = 64;
inline constexpr u32 kSndOutputRate = 32000;
inline constexpr u32 kSndSilenceBytes = 1280;
inline constexpr u32 kSndRingBytes = 3072;  // per channel: two halves of 1,536
inline constexpr u32 kSndHalfBytes = 1536;
inline constexpr s32 kSndHoldForever = 2147483647;

// System state.
struct SndGlobalState {
  SNDSYSOPTS opts;
  SNDSYSOPTS applied;  // options in force
  bool optsfilled;
  u8 inited;
  u8 depth;
  s8 num100hz;
  s8 numservice;
  s16 totalvoices;
  u32 tick;
  s8 numuserdata;
  void (*clients100hz[kSndMax100HzClients])();
  void (*serviceclients[kSndMaxServiceClients])();
  void (*userdatacallbacks[kSndMaxUserDataCallbacks])(SNDUSERDATACBINFO*);
  void (*aemsrestore)();
  void (*aemsstreamrestore)();
  void (*strmdestroyall)();
  void (*midirestore)();
  void (*bankremove)(s32);
  CHANPUB* chanpub;
  void* banktable;
  u16 attrazimuth[6][6];  // reference directions by channel count - 1
};
extern SndGlobalState sndgs;
inline CHANPUB& Chan(s32 v) { return sndgs.chanpub[v]; }

// DSP voice slot.
struct SndDspSlot {
  f32 gains[SND_MAXCHANNELS];
  s32 startpos;
  s8 pktchan;
  u8 freenext;
  u8 playing;
  u8 notacquired;
  AXVPB* ax;
};

struct SndTransfer {
  s32 id;
  ARQRequest req;
  u32 priority;
  const void* source;
  u32 dest;
  u32 length;
  u32 posted;
};

// DSP packet channel, placed at the start of a packet player's memory.
struct SNDDRVPKTCHAN {
  u8 staging[SND_MAXCHANNELS][1600];
  u8* stagingptr[SND_MAXCHANNELS];
  s8 voice;
  u8 half;
  u8 countdown;
  u8 channels;
  u32 ring[SND_MAXCHANNELS];
  u32 midpoint;
  u16 halfframes[SND_MAXCHANNELS];
  const u8* packet[SND_MAXCHANNELS];
  s32 packetbytes;
  s32 packetpos;
  s32 player;  // its packet player's index
  // A half whose transfer was refused: the channels still to post (bits), which
  // half, and its frames, counted as played only once posted in time.
  u8 unsent;
  u8 unsenthalf;
  u16 unsentframes;
};

struct SndDriverState {
  SndDspSlot slots[SND_MAXDSPVOICES];
  SNDDRVPKTCHAN* pktchans[kSndMaxPacketChannels];
  u32 silence;       // bytes
  u8* silencemain;   // 32-byte-aligned zeros in main memory
  u8 silencestore[kSndSilenceBytes + 32];
  s32 freecount;
  SndTransfer xfer[kSndTransferSlots];
  s32 xferid;
  s32 lastdone;
  OSThread* thread;
  OSThreadQueue queue;
  f32 timerinc;
  f32 timeracc;
  s32 lasttimertick;
  std::atomic<u32> everyother;
  std::atomic<bool> stop;
  bool arinited;
  bool thread_running;
};
extern SndDriverState snddrv;

// DSP mix channels.
struct SndMixChannel {
  AXVPB* vpb;
  u32 flags;
  s32 volume;
  s32 curvolume;
  u16 cur[9], target[9];
};
inline constexpr u32 kMixNoDry = 0x4;
inline constexpr u32 kMixVolChanged = 0x10000000u;
inline constexpr u32 kMixVolSettling = 0x20000000u;
inline constexpr u32 kMixMixChanged = 0x40000000u;
inline constexpr u32 kMixMixSettling = 0x80000000u;
extern SndMixChannel sndmix[kSndMixChannels];

// Speaker tables.
extern u8* sndaztospkr[4];
extern void* sndaztospkr_buf;

// Per-voice pitch and volume to the device.
void SndHalSendPitch(s32 voice);
void SndDrvReadVoice(const AXVPB* ax, u16* state, u32* address);
void SndDrvStartPacketChannel(SNDDRVPKTCHAN* pc);
s32 SNDPLATFORM_packetplay(s32 channel, s32 voice, u16 timemult, u16 lowpass, u16 highpass,
                           const SNDSAMPLEFORMAT* format, const SNDSAMPLEATTR* attr);
s32 SNDDRV_dmapost(u32 priority, const void* source, u32 dest, u32 length, s32 slot);
void SndDrvInitState();
// Stops and joins the audio thread, letting go of the lock; the device stays up.
void SndDrvStopThread();
void SndPktReset();
void SndVoiceReset();
s32 SNDPLATFORM_init(s32 mode);
void SNDPLATFORM_restore();
// Bytes of the background bank transfer posted so far (0 when none runs).
u32 SndBankTransferred();
