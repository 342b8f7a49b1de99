// The CPU side of the sound library: the filter-stage framework with its
// stages (low-pass, high-pass, pitch resampler, output converter), the
// library's own codings (16-bit PCM, XA-style ADPCM, the block speech codec)
// as decoder stages, the time stretch and the CPU mixer that pulls them.
//
// Samples are 32-bit floats on the 16-bit scale. A stage's process function
// writes n samples to its output buffer and returns > 0 (produced), 0
// (nothing this time) or < 0 (the source ended).
#pragma once
#include <cstddef>

#include "platform/types.h"

struct SNDFILTERHDR;
using SNDFILTERFN = s32 (*)(void* state, s32 n, f32* scratch, f32* out, s32 channel);
using SNDFILTERRESTOREFN = void (*)(void* state);

// The first fields of every stage state.
struct SNDFILTERHDR {
  SNDFILTERFN process;
  SNDFILTERRESTOREFN restore;
  SNDFILTERHDR* next;  // toward the source
  u32 unused0;
  SNDFILTERHDR* prev;  // toward the head
  u32 unused1;
  u16 priority;
  u8 channel;
  u8 spare;
};

inline constexpr u16 SND_PRI_LOWPASS = 40;
inline constexpr u16 SND_PRI_HIGHPASS = 80;
inline constexpr u16 SND_PRI_RESAMPLE = 160;
inline constexpr u16 SND_PRI_TIMESTRETCH = 200;
inline constexpr u16 SND_PRI_DECODER = 240;

// Pulls n samples from the stage after hdr into in (its scratch / output
// swap): the stage's result.
s32 SFILTER_pull(SNDFILTERHDR* hdr, s32 n, f32* in, f32* other);

void SFILTER_add(SNDFILTERHDR** head, SNDFILTERHDR* stage);
void SFILTER_remove(SNDFILTERHDR** head, SNDFILTERHDR* stage);

struct LPFRCSTATE {
  SNDFILTERHDR hdr;
  f32 y, a, b;
};
void SFILTER_createLPFRC(LPFRCSTATE* s);
void SFILTER_modifyLPFRC(LPFRCSTATE* s, s32 p0, s32 p1, s32 p2);
s32 SFILTER_lpfRC(void* state, s32 n, f32* scratch, f32* out, s32 channel);

struct SNDFIRSTATE {
  f32 h[8];  // past inputs, newest first
  f32 c[5];  // c4 is the centre tap
  f32 f1, f2;
};
struct HPFSTATE {
  SNDFILTERHDR hdr;
  SNDFIRSTATE fir;
};
void SNDI_fir8init(SNDFIRSTATE* s);
void SNDI_fir8(SNDFIRSTATE* s, s32 n, const f32* in, f32* out);
// Types: 2 low-pass at f2, 3 high-pass at f1, 4 band-pass f1..f2.
void calcFIRCoeffs(SNDFIRSTATE* s, s32 type);
void SFILTER_createHPFFIR8(HPFSTATE* s);
void SFILTER_modifyHPFFIR8(HPFSTATE* s, s32 p0, s32 p1);
s32 SFILTER_hpfFIR8(void* state, s32 n, f32* scratch, f32* out, s32 channel);

using SNDRSINTERPFN = void (*)(s32 n, const f32* source, f32* out, u32* position, u32* fraction, u32 step);
struct RSFSTATE {
  SNDFILTERHDR hdr;
  u32 step;   // 16.16
  u32 phase;  // fraction of the next read position
  SNDRSINTERPFN interp;
  s16 primed;
  s16 kept;
  f32 carried[4];
};
void SFILTER_rsfinit(RSFSTATE* s, s32 interpolation, s32 quality);
void SFILTER_rsfsetpitch(RSFSTATE* s, u32 step);
s32 SFILTER_rsf(void* state, s32 n, f32* scratch, f32* out, s32 channel);
void rsflc(s32 n, const f32* source, f32* out, u32* position, u32* fraction, u32 step);
// The most input one block of n outputs can pull at the highest step (4.0).
inline constexpr s32 SFILTER_rsfmaxpull(s32 n) { return 4 * n + 1 + 4; }

struct FT24_32STATE {
  SNDFILTERHDR hdr;
};
void SFILTER_ft24_32init(FT24_32STATE* s);
// Floats to 32-bit integers: truncated, clamped to -32767..32767 (out is s32*).
s32 SFILTER_ft24_32(void* state, s32 n, f32* in, f32* out, s32 channel);
s32 SFILTER_ft24_32conv(s32 n, const f32* in, s32* out);

// A user filter, added to a CPU-mixer voice.
struct SNDFILTERDEF {
  SNDFILTERFN filter;
  s32 statesize;
  void (*filterinit)(void* state, s32 id, s32 channel, s32 zero);
  SNDFILTERRESTOREFN filterrestore;
  u16 priority;
};

// Effect-bus globals of the mixer.
void MIX_createFxglobals();
void MIX_destroyFxglobals();
f32* MIX_getwetbuffer(s32 bus);

// Controls on a sound's group.
s32 SNDCTRL_lowpass(s32 handle, s32 cutoff);
s32 SNDCTRL_highpass(s32 handle, s32 cutoff);
s32 SNDCTRL_filteradd(s32 handle, const SNDFILTERDEF* def);
s32 SNDCTRL_drylevel(s32 handle, s32 level);
s32 SNDfxlevel(s32 handle, s32 bus, s32 level);
s32 SNDPLATFORM_lowpass(s32 voice, s32 cutoff);
s32 SNDPLATFORM_highpass(s32 voice, s32 cutoff);

// ---------------------------------------------------------------------------
// Decoders
// ---------------------------------------------------------------------------
using CODANEWFN = void* (*)(u32 size);
using CODADELETEFN = void (*)(void* p);
void CODASetNew(CODANEWFN fn);
void CODASetDelete(CODADELETEFN fn);
void* CODANew(u32 size);
void CODADelete(void* p);

// What the mixer hands an unpacker's init function. Sizes bound every read
// of the coded data (0: the decoder's own estimate).
struct UNPACKINITPARAMS {
  const void* data;
  const void* loopdata;
  s32 channels;
  s32 frames;
  s32 loopstart;
  s32 loopend;  // inclusive
  u8 output;
  s32 voice;
  s32 interpolation;
  s32 version;
  s32 (*position)(void* state);
  u32 datasize;
  u32 loopdatasize;
  s32 packetplayer;  // the feeding player (packet stages)
  s32 channel;
};
using UNPACKINITFN = void (*)(void* state, const UNPACKINITPARAMS* params);

// 16-bit big-endian PCM to floats.
void decode16x87(s32 n, const void* source, f32* out);

namespace Snd {
struct XAFSTATE {
  f32 y1, y2;
};
struct MXAPACKETF {
  s32 samples;
  f32 y1, y2;
  u32 datapos;
  f32* outpos;
};
extern const f32 xafilterf[4][2];
extern const f32 xatablef[16][16];

class CKivXABLKDecf {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  CKivXABLKDecf();
  // 0, or -1 for null data or while frames of the last feed are left.
  s32 Feed(const void* data, u32 bytes, s32 frames);
  // Samples written to out (at most n and the frames left).
  s32 Decode(f32* out, s32 n);
  XAFSTATE GetState() const { return {packet.y1, packet.y2}; }
  void SetState(const XAFSTATE& s) {
    packet.y1 = s.y1;
    packet.y2 = s.y2;
  }
  s32 FramesLeft() const { return framesleft; }

 private:
  void DecodeBlocks(s32 blocks, f32* out);
  u32 unused = 0;
  s32 leftover = 0;
  s32 framesleft = 0;
  u32 bytes = 0;
  s32 leftoverpos = 0;
  f32 history[2] = {};
  f32 buffer[28] = {};
  MXAPACKETF packet = {};
  const u8* data = nullptr;
};

struct QUORVELFSTATE {
  u32 bitbuffer;
  s32 pending;
  s32 reset;
};
struct QUORVELSTATE_CODA {
  const u8* base;  // the fed data
  u32 bytepos;     // the next byte to load
  u32 bitbuffer;
  s32 bitcount;
  u32 size;  // bytes at or past it load as zeros
  s32 halfrate;
  s32 threshold;
  f32 gain[64];
  f32 k[12];
  f32 mem[12];
  f32 exc[324 + 432];  // history, then the frame buffer
};
extern const f32 quorvelQ[64];
u32 getbits(QUORVELSTATE_CODA* s, s32 n);
void discardbits(QUORVELSTATE_CODA* s, s32 n);
void readsamples(QUORVELSTATE_CODA* s, s32 table, f32* dest, s32 stride, s32 count);
// Fills the positions of the other parity than phase from the coded ones.
void interpolate(f32* r, s32 phase);
void reftolpc(const f32* k, f32* p);
void filter(QUORVELSTATE_CODA* s, const f32* p, s32 first, s32 blocks);
void decodequorvel(QUORVELSTATE_CODA* s);
void primebits(QUORVELSTATE_CODA* s, u32 at);
// The bytes of coded data (from its first byte, the stream header's) that
// give `samples` samples, read as a reset decoder reads them (the marker
// format when `markers`); -1 when they pass `room` bytes.
s64 quorvelspan(const u8* data, u64 room, u64 samples, bool markers);

class CQuorvelBLKDecf {
 public:
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p);
  CQuorvelBLKDecf();
  s32 Feed(const void* data, u32 size, s32 samples);
  s32 Decode(f32* out, s32 n);
  QUORVELFSTATE GetState() const { return {st.bitbuffer, pending, reset}; }
  void SetState(const QUORVELFSTATE& s) {
    st.bitbuffer = s.bitbuffer;
    pending = s.pending;
    reset = s.reset;
  }
  void SetCodecVersion(s32 v) { version = v; }
  s32 SamplesLeft() const { return left; }
  QUORVELSTATE_CODA st = {};

 private:
  void initquorvel(const u8* data, s32 reset);
  s32 pending = 0;
  u32 marker = 0;  // byte offset in the fed data
  u32 feedsize = 0;
  s32 left = 0;
  s32 reset = 0;
  s32 rawflag = 0;
  s32 version = 1;
};
}  // namespace Snd

// Unpack stages: states and entry points (init, process, restore, position).
struct UNPACKF_STATE {  // PCM one-shot
  SNDFILTERHDR hdr;
  const u8* data;
  s32 position, frames;
  u8 output;
};
struct UNPACKLF_STATE {  // PCM looping
  SNDFILTERHDR hdr;
  const u8* data;
  s32 position, loopstart, loopend;
  u8 output;
};
struct UNPACKPF_STATE {  // PCM from packets
  SNDFILTERHDR hdr;
  const u8* packet;
  s32 packetframes, position, player, taken;
  u8 output, channel;
};
struct UNPACKXAF_STATE {
  SNDFILTERHDR hdr;
  Snd::CKivXABLKDecf* dec;
  const u8* data;
  s32 frames, position;
};
struct UNPACKXALF_STATE {
  SNDFILTERHDR hdr;
  Snd::CKivXABLKDecf* dec;
  s32 position, loopstart, loopend;
  const u8* loopdata;
  s32 version;
  const u8* data;
  s32 frames;
  u8 captured, primed;
  s32 blockstart, blockend;
  Snd::XAFSTATE history;
  u32 datasize, loopdatasize;
};
struct UNPACKXAPF_STATE {
  SNDFILTERHDR hdr;
  Snd::CKivXABLKDecf* dec;
  const u8* packet;
  s32 packetframes, position, version, player, taken;
  u8 channel;
};
struct UNPACKQUORVELF_STATE {
  SNDFILTERHDR hdr;
  s32 frames, position, version;
  Snd::CQuorvelBLKDecf* dec;
};
struct UNPACKQUORVELLF_STATE {
  SNDFILTERHDR hdr;
  Snd::CQuorvelBLKDecf* dec;
  s32 position, loopstart, loopend;
  const u8* loopdata;
  u32 loopdatasize;
};
struct UNPACKQUORVELPF_STATE {
  SNDFILTERHDR hdr;
  const u8* packet;
  s32 packetframes, player, taken;
  u16 position;
  s32 version;
  Snd::CQuorvelBLKDecf* dec;
  u8 channel;
};

void SFILTER_unpackfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpacklfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackpfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackxafinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackxalfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackxapfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackquorvelfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackquorvellfinit(void* state, const UNPACKINITPARAMS* p);
void SFILTER_unpackquorvelpfinit(void* state, const UNPACKINITPARAMS* p);

// ---------------------------------------------------------------------------
// Time stretch
// ---------------------------------------------------------------------------
struct TIMESTRETCHSTATE {
  SNDFILTERHDR hdr;
  const u8* table;
  const u8* tableend;  // one past the last splice byte
  s32 player;
  f32 ratio;
  f32 error;
  s32 seglen;
  s32 inputleft;
  s32 pending;
  s32 outbuffered;
  s32 outpos;
  f32 saved[510];
  f32 outbuf[1020];
  u8* block;  // 19,024 bytes: input buffer from byte 8, work buffer from byte 9,520
};
inline constexpr s32 SND_TS_BLOCKBYTES = 19024;
inline constexpr s32 SND_TS_INPUTFRAMES = 2378;
// data: the time-stretch block; size: its bytes (the splice table ends there).
void SFILTER_timestretchinit(TIMESTRETCHSTATE* s, const void* data, s32 size, s32 voice);
void SFILTER_timestretchsetratio(TIMESTRETCHSTATE* s, s32 multiplier);
s32 SFILTER_timestretch(void* state, s32 n, f32* scratch, f32* out, s32 channel);
void SFILTER_timestretchrestore(void* state);

// ---------------------------------------------------------------------------
// CPU mixer
// ---------------------------------------------------------------------------
struct SNDMIXVOICE {
  u8 state;  // 0 idle, 1 set up, 2 playing
  u8 gainschanged;
  f32 dry[6], drytarget[6];
  f32* wet;
  f32* wettarget;
  f32 last;
  SNDFILTERHDR* chain;
  s32 (*position)(void* state);
  SNDFILTERHDR* decoder;
  TIMESTRETCHSTATE* timestretch;
  RSFSTATE* resampler;
  LPFRCSTATE* lowpass;
  HPFSTATE* highpass;
  u8 channel;  // the voice channel its stages serve
};

namespace Snd {
extern u16 gFastestTimeMultFixedPoint;
}

struct SNDMIXPARAMS {
  u32 rate;
  u16 fastest;  // 4.12
  u8 voices;
  u8 channels;
  u32 zero;
  void (*voicefree)(s32 mixvoice);
};

struct SNDMIXSTATE {
  u32 rate;
  u16 fastest;
  u8 voices;
  u8 channels;
  void (*voicefree)(s32 mixvoice);
  struct {
    UNPACKINITFN init;
    s32 size;
  } unpackers[6][3];
  void (*fxprocessor)(s32 frames);
  s32* busflags;
  f32* busdeclick;
  f32** wetbuffers;
  f32* decodescratch;
  f32* voicescratch;
  void* scratchblock[2];
  s32 scratchframes;
  f32* chanbuf[6];
  void* chanblock[6];
  f32 declick[6];
  FT24_32STATE converters[6];
  SNDFILTERHDR* master[6];
  SNDMIXVOICE* voice;
  void (*mix)(s32 count, const f32* source, f32* destination, f32 gain);
  void (*decode16)(s32 n, const void* source, f32* out);
  bool created;
};
extern SNDMIXSTATE sndmix_cpu;

s32 MIX_create(const SNDMIXPARAMS* params);
void MIX_destroy();
void MIX_reset();
// data / loop data sizes bound the decoders' reads (0: unknown).
s32 MIX_playinit(s32 voice, s32 rep, s32 mode, const void* data, const void* loopdata, const void* tsdata,
                 s32 channels, s32 frames, s32 loopstart, s32 loopend, u32 datasize, u32 loopdatasize,
                 s32 version, s32 channel, s32 tssize = 0, s32 packetplayer = -1);
void MIX_play(s32 voice);
void MIX_stop(s32 voice);
void MIXI_stop(s32 voice);
void SNDMIX_setdrygain(s32 voice, s32 channel, f32 gain);
void SNDMIX_setwetgain(s32 voice, s32 bus, f32 gain);
void MIX_setpitch(s32 voice, u32 step);
void MIX_settimemult(s32 voice, s32 mult);
void MIX_setlowpass(s32 voice, f32 cutoff);
void MIX_sethighpass(s32 voice, s32 cutoff);
s32 MIX_filteradd(s32 voice, s32 channel, const SNDFILTERDEF* def);
s32 MIX_getframe(s32 voice);
void SNDMIX_setmasterlowpass();
void mixc(s32 count, const f32* source, f32* destination, f32 gain);
// One slice of frames (160) into out[channel] (32-bit integers).
void MIX_audioslice(s32** out, s32 frames);
