// Ten logical sound streams (music, speech, streamed effects, previews) on
// two physical streams of the audio library.
#pragma once
#include "platform/types.h"

struct SndStreamInfo_t;
struct StreamFile_t;

enum NSndStreamLogicalE : s32 {
  NSND_STREAM_MUSIC = 0,
  NSND_STREAM_SPOTTER = 1,
  NSND_STREAM_ANNOUNCER = 2,
  NSND_STREAM_SPOTTER_REEL = 3,
  NSND_STREAM_ANNOUNCER_REEL = 4,
  NSND_STREAM_PREVIEW = 5,
  NSND_STREAM_CHALLENGE = 6,
  NSND_STREAM_FX = 7,
  NSND_STREAM_PHONE = 8,
  NSND_STREAM_FX_MUSIC = 9,
  NSND_STREAM_OWNER_OF_0 = 11,  // whichever logical stream owns physical stream 0
};

inline constexpr u32 NSND_STREAM_BIG_BUF_SIZE = 256000;
inline constexpr u32 NSND_STREAM_SMALL_BUF_SIZE = 65536;
inline constexpr s32 NSND_STREAM_MAX_REQUESTS = 10;
inline constexpr s32 NSND_STREAM_MAX_CHUNKS = 100;
inline constexpr u32 NSND_STREAM_HEAP = 8;
inline constexpr s32 NSND_STREAM_RAMP_MS = 250;

// One audio-library stream and the logical stream that owns it.
class PhysicalSoundStreamC {
 public:
  enum : s32 { kNew = -1, kIdle = 0, kPaused = 1, kPlaying = 2, kFadingOut = 4 };
  PhysicalSoundStreamC(u32 bufferSize, s32 maxRequests, s32 maxChunks, u32 heapId);
  ~PhysicalSoundStreamC();
  PhysicalSoundStreamC(const PhysicalSoundStreamC&) = delete;
  PhysicalSoundStreamC& operator=(const PhysicalSoundStreamC&) = delete;

  s32 GetNumOutstandingRequests();
  s32 QueueFile(StreamFile_t* file, s32 offset, s32 holdTime);
  void Purge();
  void Pause();
  void Resume();
  s32 GetVolume();
  void SetVolume(s32 volume);
  void AutoVolume(s32 ms, s32 volume);

  SndStreamInfo_t* m_pStream;
  s32 m_iOwner;
  s32 m_iState;
};

void NSndStreamInit();
void NSndStreamShutdown();
void NSndStreamProcess();
void NSndStreamRefreshSettings();
// Physical stream 0 lives with the layer, 1 with the race sound manager.
s32 NSndStreamCreate(s32 physical);
void NSndStreamDestroy(s32 physical);
// The library's queue result, -1 without a physical stream.
s32 NSndStreamQueueFile(s32 logical, s32 resource, s32 holdTime);
void NSndStreamPurge(s32 logical);
void NSndStreamPause(s32 logical);
void NSndStreamResume(s32 logical);
s32 NSndStreamGetVol(s32 logical);
void NSndStreamSetVol(s32 logical, s32 volume);
void NSndStreamAutoVol(s32 logical, s32 ms, s32 volume);
void NSndStreamFadeIn(s32 logical, s32 ms, s32 volume);
void NSndStreamFadeOut(s32 logical, s32 ms);
s32 NSndStreamGetNumQueued(s32 logical);
// 0 for music while another logical stream holds physical stream 0.
s32 NSndStreamEnabled(s32 logical);
// The preview resource of a setting, and the setting of a preview resource.
s32 NSndStreamGetSettingsResID(s32 setting);
s32 NSndStreamGetSettingsType(s32 resource);
// For tests and tools: physical stream p (null when absent) and the preview.
PhysicalSoundStreamC* NSndStreamGetPhysical(s32 physical);
s32 NSndStreamGetPreview();
