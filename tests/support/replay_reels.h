// Replay reels in tests: a decoder of what the recorder keeps, a builder of
// stored event records, a hook logging the live cars' poses per recorded
// tick, the recorder's trace lines and a hash of every reel buffer.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/replay/racerecord.h"
#include "platform/types.h"

struct ReplayKeyFrame {
  f32 pos[3];
  u32 angles[3];
  u8 tire[4][3];
  u16 rpm;
  s8 halfSpeed;  // sign-extended as playback reads it
};
ReplayKeyFrame ReplayDecodeKeyFrame(const KeyFrameDataT& k);

struct ReplayEvent {
  u16 type;
  u16 payloadBytes;
  u32 tick;
  std::vector<u8> payload;
  u32 Word(u32 i) const;
};

struct ReplayReel {
  u32 slot;
  u32 samples;
  u32 startTick;
  u32 empty;
  f32 priority;
  ReplayEvent trigger;
  std::vector<u32> stamps;                          // one per sample
  std::vector<std::vector<ReplayKeyFrame>> frames;  // [sample][car]
  std::vector<ReplayEvent> events;
};
// The reel in a slot of the five-reel set (or slot 0 of the single reel).
ReplayReel ReplayDecodeReel(u32 slot);
// Events of a stored-record buffer, walked as the scorer walks them.
std::vector<ReplayEvent> ReplayDecodeEvents(const u8* buffer, u32 count, u32 bytes);

// A stored record: header (type, payload bytes, tick, source 0), payload,
// zeroed padding to the record's stride.
std::vector<u8> ReplayBuildRecord(u16 type, const void* payload, u16 payloadBytes, u32 tick);
// Appends records to a reel's event buffer as the observer does.
void ReplayBuildReelEvents(u32 slot, const std::vector<std::vector<u8>>& records);

// The live pose of every racer at each recorded tick, from the recorder's
// tick hook.
struct ReplayPose {
  f32 pos[3];
  s32 angles[3];
};
void ReplayPoseLogStart();
void ReplayPoseLogStop();
const std::map<u32, std::vector<ReplayPose>>& ReplayPoseLog();

// The recorder's trace lines (reel opened, closed, scored, stored).
void ReplayTraceStart();
void ReplayTraceStop();
const std::vector<std::string>& ReplayTraceLines();

// FNV-1a over the reel headers, key frames, stamps, event buffers and repair
// entries of the set in use.
u64 ReplayReelsHash();
