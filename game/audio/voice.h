// Race speech inside race audio: the gate table, the queue hand-over and the
// per-player position records the entry points share.
#pragma once
#include "platform/types.h"

struct Car_t;
struct SPCHType_SampleRequestData;

inline constexpr u32 NSPEECH_NUM_EVENTS = 123;
inline constexpr s32 NSPEECH_NONE = 999;  // a speech id that names nothing

// Voice groups.
enum : u32 {
  NSPEECH_VOICE_SPOTTER = 1,
  NSPEECH_VOICE_ANNOUNCER = 2,
  NSPEECH_VOICE_CREW = 4,
  NSPEECH_VOICE_LAPTIME = 8,
};

struct NSpeechValid_t {
  u32 eventId;  // 123 in rows not used
  f32 interval;
  f32 lastPlay;
  f32 lastPlaySlot1;
  f32 chance;
  u16 raceTypes;
  u16 stages;
  u32 voices;
  const char* name;
};

struct NSpeechPlayerStatus_t {
  s32 position;
  u8 gained;
  u8 lost;
  u8 halfwaySaid;
  s8 netChange;
};

extern NSpeechValid_t _speechValid[NSPEECH_NUM_EVENTS];
extern NSpeechPlayerStatus_t _NSpeechPlayerStatus[4];
extern u32 _NSpeechVoiceFlags;
extern u8 _bSpeechPaused;

// 1 when the event may play now for that player slot (and its time is taken).
u8 _NSpeechCanPlay(s32 event, s8 slot);
// Queues the event with the first count of the nine parameters (0..9).
void _NSpeechPlay(s32 event, s32 count, s32 p1 = 0, s32 p2 = 0, s32 p3 = 0, s32 p4 = 0, s32 p5 = 0, s32 p6 = 0,
                  s32 p7 = 0, s32 p8 = 0, s32 p9 = 0);
// The queue goes to the library at once (channel 0).
void _NSpeechFlush();
// Reports a player's pending position change.
void _NSpeechActuallyPlayChangedRacePos(s32 slot);
// The track's announcer set (1 radio network, 2 broadcast) and the race-number flag.
s32 _NSpeechGetTrackBroadcastType();
s32 _NSpeechGetRaceNumFlag();
// The speech library's phrase request: routed to a speech stream by the
// event's voices (front end, marketing reel), dropped while paused or when
// the event has no gate row.
void _NSpeechSampleRequestCallback(SPCHType_SampleRequestData* request);
// Draws of race speech, from race audio's own stream: [0, 1) and 0..n-1.
f32 _NSpeechRandF();
s32 _NSpeechRand(s32 n);
// Position classes of a 0-based position (0 = leader).
s32 _NSpeechHalfwayClass(s32 pos);
s32 _NSpeechFinishClass(s32 pos);
s32 _NSpeechQualifyClass(s32 pos);
s32 _NSpeechGainedClass(s32 pos);
s32 _NSpeechLostClass(s32 pos);
// For tests of the callers: a function that answers the gate in place of
// the table (null: the table).
using NSpeechGateFuncT = u8 (*)(s32 event, s8 slot);
void NSpeechSetGateOverride(NSpeechGateFuncT fn);
// Clears the player records and the pit reference positions.
void _NSpeechResetPlayers();
