// The CPU-mixer device inside the sound library (driver and voice layer use).
#pragma once
#include "Source/Common/sndlib/sndlib.h"

struct SNDFILTERDEF;
inline constexpr s32 kSndMaxCpuVoices = 32;

s32 SNDDRV_initmixer();
void SNDDRV_restoremixer();
void SNDDRV_mixvoicefree(s32 mixvoice);
bool SndCpuMixerRunning();
bool SndCpuVoice(s32 voice);
// Audio thread: one slice; frame callback: adds the last slice to the return.
void SndCpuRenderSlice();
void SndCpuInject(void* auxbuffers);
void SndCpuSetVol(s32 voice);
void SndCpuSetPan(s32 voice, const f32* gains);
s32 SndCpuSetPitch(s32 master);
s32 SndCpuTimeMult(s32 master, u16 mult);
s32 SndCpuFxLevel(s32 master, s32 bus);
s32 SndCpuGetFrame(s32 master);
s32 SndCpuFilterAdd(s32 master, const SNDFILTERDEF* def);
void SndCpuStop(s32 master);
s32 SndCpuPacketPlay(s32 player, s32 master, u16 timemult, u16 lowpass, u16 highpass, const SNDSAMPLEFORMAT* f,
                     const SNDSAMPLEATTR* a);
// A bank timbre coded for the mixer; base is the bank it was checked in.
s32 SndCpuTimbrePlay(const SNDIPATCHHEADER* h, const void* base, s32 master, u16 timemult, u16 lowpass,
                     u16 highpass);
