// Race recording: key frames of every racer every 9 ticks, world snapshots
// every 31 ticks and reels opened by trigger events, scored by the events
// they hold and kept in four slots (slot 4 is the reel being recorded).
//
// These records are the replay format: fixed layouts, zero-filled with their
// padding before any field is set, copied byte for byte. A car is its car
// index (REPLAY_CAR_NONE for none), never an address; stamps are race ticks.
#pragma once
#include "game/world/bodydamage.h"
#include "game/world/cardamage.h"
#include "platform/types.h"

struct Car_t;

inline constexpr u32 REPLAY_CAR_NONE = 0xFFFFFFFFu;
inline constexpr u32 REPLAY_NUM_REELS = 5;
inline constexpr u32 REPLAY_WORK_REEL = 4;
inline constexpr u32 REPLAY_MAX_CARS = 44;
inline constexpr u32 REPLAY_SAMPLE_TICKS = 9;
inline constexpr u32 REPLAY_WINDOW_SAMPLES = 15;
inline constexpr u32 REPLAY_REEL_SAMPLES = 60;
inline constexpr u32 REPLAY_SINGLE_SAMPLES = 300;
inline constexpr u32 REPLAY_REEL_MAX_TICKS = 600;
inline constexpr u32 REPLAY_EVENT_BYTES = 7168;
inline constexpr u32 REPLAY_SINGLE_EVENT_BYTES = 35840;
inline constexpr u32 REPLAY_SNAPSHOT_TICKS = 31;
inline constexpr u32 REPLAY_REPAIRS_PER_REEL = 5;
inline constexpr u32 REPLAY_LEADIN_TICKS = 150;
inline constexpr u32 REPLAY_TRIGGER_BYTES = 64;
inline constexpr f32 REPLAY_PRIORITY_CAP = 5000000.0f;

// One car at one sample.
struct KeyFrameDataT {
  f32 afPos[3];         // body position (ft)
  u32 auAngles[3];      // body Euler angles, 2^24 per turn
  u8 auTire[4][3];      // slip x 255/64, normalised slip x 255, surface low byte
  u16 uRpm;
  u8 uHalfSpeed;        // mph >> 1 of the signed speed, low byte; read back signed
  u8 uPad;
};
static_assert(sizeof(KeyFrameDataT) == 40);

// One car in a world snapshot.
struct CarWorldStateT {
  CarBodyDamage_t bodyDamage;
  CarDamage_t damage;
  u8 uFuelTankFire;
  u8 uFuelTankSmoke;
  u8 uEngineFire;
  u8 uEngineSmoke;      // 0 none, 1 first kind, 2 second kind
  u8 uSparks13;
  u8 uSparks15;
  u8 uCornerDust;
  u8 uCornerDustParam;  // always 0
  u8 auTireCounter[4];
};

struct TEMP_CHUNK_HEADER {
  CarWorldStateT aCars[REPLAY_MAX_CARS];
  u32 uTick;
  u8 uValid;
};

struct CHUNK_HEADER {
  CarWorldStateT aCars[REPLAY_MAX_CARS];  // world state at the reel's start
  u8 aTrigger[REPLAY_TRIGGER_BYTES];      // the opening event: header and at most 52 payload bytes
  u32 uEmpty;
  f32 fPriority;
  u32 uSamples;
  u32 uEventBytes;
  u32 uEventCount;
  u32 uStartTick;
  u16 uPosition;
  u16 uLap;
  u8 uFirstRepair;
};

struct DAMAGE_REEL_ENTRY {
  CarBodyDamage_t bodyDamage;  // all zero: a repair clears it
  u32 uTick;
  u32 uCar;                    // car index, REPLAY_CAR_NONE when unused
};

enum RecordStateE : u32 { REC_IDLE = 0, REC_START_PENDING = 1, REC_RECORDING = 2 };

struct RecordData_t {
  u32 uState;
  u32 uReel;              // slot being recorded
  u32 uWindowPos;         // key frames
  u32 uWindowFill;        // write position at the last wrap; 0 until then
  u16 uSampleCounter;
  u16 uRacers;
  u32 uReelPos;           // key frames
  u32 uReelElapsed;
  u32 uLastSampleTick;
  u32 uRecordStartTime;
  s16 sRepairIdx;
};

// ---- state (read by playback and tests) ----------------------------------------------------------
extern RecordData_t RecordData;
extern CHUNK_HEADER chunkHeaders[REPLAY_NUM_REELS];
extern TEMP_CHUNK_HEADER tempChunkHeaders[REPLAY_NUM_REELS];
extern u8 uCurTempChunkHeader;
extern u32 tempChunkTicks;
extern DAMAGE_REEL_ENTRY DamageReels[REPLAY_NUM_REELS * REPLAY_REPAIRS_PER_REEL];
extern u32 HlrLastReelLogged;
// Buffers of the set in use (null when none): reel arrays, stamps
// (reel r sample s at r x 60 + s; single reel: s), event buffers, window.
extern KeyFrameDataT* posHighlight[REPLAY_NUM_REELS];
extern u32* posHLRTicks;
extern u8* eventHighlights[REPLAY_NUM_REELS];
extern KeyFrameDataT* posTempQ;
extern u32* posTempTicks;
extern u32 NUM_TEMP_POS_PACKETS;
extern u32 NUM_FINAL_POS_PACKETS;
extern u32 NUM_TEMP_POS_PACKETSMARKETING;
extern u32 NUM_FINAL_POS_PACKETSMARKETING;

// ---- operations ----------------------------------------------------------------------------------
// Declared for race control in game/race/replay.h: the set-ups and clean-ups,
// InitRecordingSystem, ShutdownRecordingSystem, RaceRecord, IsReelEmpty,
// HlrSaveRepairState, MarketingModeActive, SetMarketingMode.
void RaceRecordTurnOff();
void RaceRecordWipeTemporaryBuffer();
void RaceRecordSetRecordStartTime(u32 tick);
u8 HlrUseSingleReel();
// 1 while the recorder has its buffers (a failed set-up leaves it off).
u8 RaceRecordIsReady();

// Bytes a stored event record takes: header, payload and 1 to 4 bytes.
inline u32 RaceRecordEventStride(u32 payloadBytes) {
  const u32 n = payloadBytes + 14;
  return n + (4 - n % 4);
}
// Appends a stored record to a reel's event buffer (dropped past 7,168 bytes).
void _RaceRecordCopyEventToChunk(u32 reel, const u8* record);
// Moves the temp queue's lead-in events into the reel.
void _RaceRecordCopyBackEvents(u32 reel, u32 cutoff);
// The score of a reel's events; sets its event bytes to the walk's end.
f32 _RaceRecordAssignChunkPriority(u32 reel);
// Stores the finished working reel; returns the slot it went to, 4 when it
// stays in the working slot, -1 when discarded.
s32 _RaceRecordEvictOldChunk();
s32 _RaceRecordFindLowestPriorityReel(f32 priority);
// The car of a stored car slot, and the slot of a car.
Car_t* RaceRecordCarOf(u32 slot);
u32 RaceRecordSlotOf(const Car_t* car);
// Float to integer as the records keep it: truncated toward zero through a
// 64-bit signed integer (NaN 0, beyond the range saturated).
s64 RaceRecordTrunc(f32 v);
// A car's key frame and world state, as the recorder takes them.
void RaceRecordKeyFrame(const Car_t* car, KeyFrameDataT* out);
void RaceRecordWorldState(const Car_t* car, CarWorldStateT* out);

// ---- test hooks ----------------------------------------------------------------------------------
// A line per reel opened, closed, scored and stored.
using RaceRecordTraceFuncT = void (*)(const char* line);
void RaceRecordSetTraceFunc(RaceRecordTraceFuncT func);
// Called at the start of every RaceRecord call with its tick (the live cars
// do not move while it records).
using RaceRecordTickHookT = void (*)(u32 tick);
void RaceRecordSetTickHook(RaceRecordTickHookT hook);
// Makes the next set-up allocation fail (n-th allocation from 1; 0 none).
void RaceRecordFailAllocation(u32 n);
