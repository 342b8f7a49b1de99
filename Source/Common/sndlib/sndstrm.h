// Sound streams: long audio read chunk by chunk through the stream reader
// ("SCHl" header, "SCDl" data, "SCEl" end) and played through a packet
// player, with a queue of requests, faders, directions, effect and filter
// settings and progress reports.
#pragma once
#include "Source/Common/stream/stream.h"
#include "Source/Common/sndlib/sndcpu.h"
#include "Source/Common/sndlib/sndlib.h"

struct SNDSTREAMSTATUS {
  s32 outstandingrequests;
  s32 currentrequest;
  u32 timebuffered;  // ms
};

struct SNDREQUESTSTATUS {
  s32 state;  // 0 queued without data, 1 pending, 2 executing, 3 completed
  u32 currenttime, timetoend, timebuffered;  // ms
};

inline constexpr u32 SNDSTRM_CHUNK_HEADER = 0x6C484353u;  // "SCHl" read little-endian
inline constexpr u32 SNDSTRM_CHUNK_DATA = 0x6C444353u;    // "SCDl"
inline constexpr u32 SNDSTRM_CHUNK_END = 0x6C454353u;     // "SCEl"

s32 SNDSTRM_overheadtap(s32 requests, s32 packets);
s32 SNDSTRM_overhead(s32 requests, s32 packets);
// memory must lie in the low map: queued chunks carry its addresses in 32 bits.
s32 SNDSTRM_create(SNDPLAYOPTS* opts, s32 requests, s32 packets, void* memory, s32 size);
s32 SNDSTRM_createtap(STREAMHANDLE tap, SNDPLAYOPTS* opts, s32 requests, s32 packets, void* memory, s32 size);
s32 SNDSTRM_destroy(s32 stream);
s32 SNDSTRM_queuefile(s32 stream, s32 hold, const void* file, s32 option);
s32 SNDSTRM_queuemem(s32 stream, s32 hold, const void* memory);
s32 SNDSTRM_queuerequestid(s32 stream, s32 hold, STREAMREQUESTID request);
s32 SNDSTRMI_queue(s32 stream, s32 hold, const void* source, s32 request, s32 mode);
s32 SNDSTRM_purge(s32 stream);
s32 SNDSTRM_status(s32 stream, SNDSTREAMSTATUS* status);
s32 SNDSTRM_requeststatus(s32 request, SNDREQUESTSTATUS* status);
s32 SNDSTRM_setvol(s32 stream, s32 channel, f32 volume);
s32 SNDSTRM_autovol(s32 stream, s32 ms, s32 volume);
s32 SNDSTRM_setazimuth(s32 stream, s32 channel, f32 degrees);
s32 SNDSTRM_fxlevel(s32 stream, s32 bus, s32 level);
s32 SNDSTRM_drylevel(s32 stream, s32 level);
s32 SNDSTRM_lowpass(s32 stream, s32 cutoff);
s32 SNDSTRM_highpass(s32 stream, s32 cutoff);
s32 SNDSTRM_pitchmult(s32 stream, s32 mult);
s32 SNDSTRM_timemult(s32 stream, s32 mult);
s32 SNDSTRM_getprogvol(s32 stream);
s32 SNDSTRM_setgreedylevel(s32 stream, s32 level);
s32 SNDSTRM_setfilter(s32 stream, const SNDFILTERDEF* def);
void SNDSTRMI_service();
// Bytes per second of a format (for the hold and status estimates).
u32 SNDSTRMI_datarate(const SNDSAMPLEFORMAT* format);
// The packet player and the sound handle of a stream (tests, tools).
s32 SNDSTRMI_player(s32 stream);
s32 SNDSTRMI_voice(s32 stream);
u8 SNDSTRMI_state(s32 stream);
f32 SNDSTRMI_channelvolume(s32 stream, s32 channel);

namespace Snd {
extern const s16 gAzimuthSpacingsLut[6][6];
}
