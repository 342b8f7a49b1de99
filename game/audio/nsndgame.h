// The race sound manager: listeners and cars, the mix and mute factors, the
// fire, helicopter and pause ambience, the bank swap, and the voice blocks
// every car-sound family drives its audio-core instances through.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/vector/vector.h"
#include "game/audio/nsndclasses.h"
#include "game/audio/nsound.h"
#include "platform/ptr32.h"
#include "platform/types.h"

struct Car_t;
struct CamMain_t;
struct FlyingPart_t;

// Sound types: the rows of the volume table.
enum NSndTypeE : s32 {
  NSND_TYPE_AI_PACK = 0,
  NSND_TYPE_AI_ENGINE = 1,
  NSND_TYPE_UNUSED2 = 2,
  NSND_TYPE_ENGINE = 3,
  NSND_TYPE_PIT_A = 4,
  NSND_TYPE_PIT_B = 5,
  NSND_TYPE_COLLISION_A = 6,
  NSND_TYPE_COLLISION_B = 7,
  NSND_TYPE_COLLISION_C = 8,
  NSND_TYPE_DEBRIS = 9,
  NSND_TYPE_SCRAPE_WALL = 10,
  NSND_TYPE_SCRAPE_ROOF = 11,
  NSND_TYPE_SCRAPE_CAR = 12,
  NSND_TYPE_SCRAPE_RIM = 13,
  NSND_TYPE_TIRES_A = 14,
  NSND_TYPE_TIRES_B = 15,
  NSND_TYPE_BLOWN_TIRE = 16,
  NSND_TYPE_ENGINE_FIRE = 17,
  NSND_TYPE_FUEL_FIRE = 18,
  NSND_TYPE_HELICOPTER = 19,
  NSND_TYPE_WIND = 20,
  NSND_TYPE_DONUT = 21,
  NSND_TYPE_UNUSED22 = 22,
  NSND_TYPE_AI_SKID = 23,
  NSND_TYPE_DAMAGE = 24,
  NSND_TYPE_REPAIR = 25,
  NSND_TYPE_UNUSED26 = 26,
  NSND_TYPE_FX = 27,
  NSND_TYPE_PASSBY = 28,
  NSND_TYPE_WIND2 = 29,
  NSND_TYPE_CRASH_FX = 30,
  NSND_NUM_TYPES = 31,
};

struct NSndGameVolume_t {
  u32 type;
  u32 setting;
  s32 levels[5];
  f32 scale;
};
extern NSndGameVolume_t _nsndGameVolumes[NSND_NUM_TYPES];

inline constexpr s32 NSND_MAX_CARS = 44;
inline constexpr s32 NSND_MAX_LISTENERS = 4;
// The speed of sound, feet per 60 Hz tick, and its square.
inline constexpr f32 NSND_SOUND_SPEED = 18.12445f;
inline constexpr f32 NSND_SOUND_SPEED_SQ = 328.4957f;

struct NSndListener_t {
  Vec3_t position;
  Vec3_t velocity;
  Orient3_t angle;
  f32 scale;
  f32 speedSq;
  CamMain_t* camera;  // null: no camera this frame, the listener is skipped
  Vec3_t prevPosition;
  u8 cameraChanged;
};

struct NSndCar_t {
  Car_t* car;
  f32 distance;
  f32 perceivedDistance;
  f32 doppler;
  f32 prevDoppler;
  f32 history[12];
  f32 historySum;
  f32 distanceCopy;
  f32 sourceRadialVelocity;
  s32 historyIndex;
  Vec3_t position;
  u16 azimuth;
  u16 carIndex;
  s32 fireType;
  u8 listener;
  u8 focus;
  u8 fireOn;
  u8 fireRestart;
};

// An audio-core instance block: the instance, then its member words.
struct NSndVoiceBlock_t {
  Ptr32<Vorm::Class> instance;
  s32 members[1];  // the class's member count
};

struct NSndGame_t {
  NSndCar_t cars[NSND_MAX_CARS];
  NSndCar_t* sorted[NSND_MAX_CARS];
  s32 numSorted;
  u8 fireRestart;
  s32 fireAzimuth;
  s32 fireVolume;
  s32 fireStart;
  s32 fireDoppler;
  NSndVoiceBlock_t* fire;
  s32 helicopterVolume;
  NSndVoiceBlock_t* helicopter;
  NSndVoiceBlock_t* pause;
  NSndListener_t listeners[NSND_MAX_LISTENERS];
  f32 mixFactor;
  f32 speechDuck;
  f32 replayDuck;
  f32 musicDuck;
  f32 muteFactor;
  u8 active;
  s32 numListeners;  // listeners refreshed this frame
};
// The manager state (tests, the sound stage).
const NSndGame_t* NSndGameGetState();

// ---- audio-core classes and voice blocks ----------------------------------
namespace Vorm {
extern const InterfaceId PauseEventId, TerrainEventId, BumpEventId, ScrapeEventId, DebrisEventId,
    EngineEvent_AICarId, FireEventId, HelicopterEventId, WindEventId, DonutEventId, AmbienceEventId,
    TireBlowEventId, BackfireEventId, ScrapeEvent_AIScrapeId, SkidEvent_MonoId, SkidEvent_StereoId,
    SkidEvent_AISkidId, LoosePartEventId, ScrapeEvent_Car2WallId, ScrapeEvent_Car2CarId,
    ScrapeEvent_Rim2GroundId, GEN5_EngineId, ThePackId, SpatializationModeId, RacePausedId;
extern ClassHandle gPauseEventHandle, gTerrainEventHandle, gBumpEventHandle, gScrapeEventHandle, gDebrisEventHandle,
    gEngineEvent_AICarHandle, gFireEventHandle, gHelicopterEventHandle, gWindEventHandle, gDonutEventHandle,
    gAmbienceEventHandle, gTireBlowEventHandle, gBackfireEventHandle, gScrapeEvent_AIScrapeHandle,
    gSkidEvent_MonoHandle, gSkidEvent_StereoHandle, gSkidEvent_AISkidHandle, gLoosePartEventHandle,
    gScrapeEvent_Car2WallHandle, gScrapeEvent_Car2CarHandle, gScrapeEvent_Rim2GroundHandle, gGEN5_EngineHandle,
    gThePackHandle;
extern GlobalVariableHandle gSpatializationModeHandle, gRacePausedHandle;
}  // namespace Vorm
// The id and handle of a class row (NSndClassE; null for the globals).
const Vorm::InterfaceId& NSndClassId(u32 cls);
Vorm::ClassHandle* NSndClassHandle(u32 cls);

// The one voice-block procedure of every family. Create: allocate the block
// (4 bytes + 4 per member) under the audio-core lock, copy the mirror in
// clamped, create the instance (resolving the handle and retrying once when
// it is refused); null when the allocator refuses the block (logged). Push:
// copy clamped, then set the instance's member data. Release: release the
// instance, free the block, null the pointer. All under the audio lock.
NSndVoiceBlock_t* NSndVoiceCreate(u32 cls, const s32* mirror);
void NSndVoicePush(NSndVoiceBlock_t* block, u32 cls, const s32* mirror);
void NSndVoiceRelease(NSndVoiceBlock_t** block, u32 cls);
// Holds the audio lock (and the voice system's) over a family's pushes, so a
// frame's voices take it once instead of twice each; pushes made inside by
// the holding thread skip their own locking. Nests.
class NSndVoiceBatch {
 public:
  NSndVoiceBatch();
  ~NSndVoiceBatch();
  NSndVoiceBatch(const NSndVoiceBatch&) = delete;
  NSndVoiceBatch& operator=(const NSndVoiceBatch&) = delete;
};
// Voice blocks alive (tests: every create has its release).
s32 NSndVoiceCount();

// ---- family switches (set by `nsnd family` before a race) -----------------
enum NSndFamilyE : s32 {
  NSND_FAMILY_ENGINE, NSND_FAMILY_AIENGINE, NSND_FAMILY_AIPACK, NSND_FAMILY_TERRAIN, NSND_FAMILY_SKIDS,
  NSND_FAMILY_BLOWN_TIRE, NSND_FAMILY_WIND, NSND_FAMILY_CAR_CAR_DONUT, NSND_FAMILY_COLLISION,
  NSND_FAMILY_CAR_CRASH, NSND_FAMILY_FX, NSND_FAMILY_SCRAPE_CAR2WALL, NSND_FAMILY_SCRAPE_CAR2CAR,
  NSND_FAMILY_SCRAPE_RIM2GROUND, NSND_NUM_FAMILIES
};
extern u8 gNSndFamilyEnabled[NSND_NUM_FAMILIES];
#define NSND_ENGINE_ENABLED (gNSndFamilyEnabled[NSND_FAMILY_ENGINE])
// The family of a switch name ("ENGINE" or "NSND_ENGINE_ENABLED"), -1 none.
s32 NSndFamilyFromName(const char* name);
const char* NSndFamilyName(s32 family);

// ---- the manager ----------------------------------------------------------
// Where the listeners' cameras come from: the game camera of a local
// player's viewport (CamGameGetCamera of VptManagerGetVptFromPlayerId)
// unless a sound stage poses its own, one a local player (null: back to the
// game's). With a stage's cameras every local player is a listener.
using NSndCameraSourceT = CamMain_t* (*)(s32 player);
void NSndGameSetCameraSource(NSndCameraSourceT fn);
CamMain_t* NSndGamePlayerCamera(s32 player);
void NSndGameMute(u8 mute);
// The listener records in use this frame and the car records of a slot.
s32 NSndGameGetNumListeners();
// ---- per-car and per-listener parameters ----------------------------------
void NSndGameUpdateCars(f32 ticks);
void NSndGameGetCarByDistance(s32 index, Car_t** out);
void NSndGameGetCarDistance(Car_t* car, f32* distance, f32* perceived, f32* doppler);
f32 NSndGameGetPrevDopplerValue(Car_t* car);
void NSndGameGetCameraInfoByCar(Car_t* car, f32* speedSq, f32* radialVelocity, Vec3_t* velocity);
void NSndGameCalcCarSoundParams(Car_t* car, u16* azimuth, s32* volume, s32 type);
void NSndGameCalcCarOffsetSoundParams(Car_t* car, const Vec3_t* offset, u16* azimuth, s32* volume, s32 type);
void NSndGameCalcCarPositionSoundParams(Car_t* car, const Vec3_t* position, u16* azimuth, s32* volume, s32 type);
void NSndGameCalcDebrisSoundParams(FlyingPart_t* part, const Vec3_t* position, u16* azimuth, s32* volume, s32 type);
void NSndGameCalcGenericSoundParams(const Vec3_t* position, u16* azimuth, s32* volume, s32 type);
void NSndGameCalcNonScaledSoundParams(u16* azimuth, s32* volume, s32 type);
u16 NSndGameReduceStereoSpread(u16 azimuth, s8 percent);
// The azimuth of q from p with heading h (24-bit angle).
u16 NSndGameAzimuth(const Vec3_t& p, const Vec3_t& q, s32 heading);
// Float to integer without undefined behaviour: truncated, saturated at the
// type's limits, NaN gives 0.
s32 NSndSatS32(f32 v);

// ---- the player engines ---------------------------------------------------
struct SndEngineT {
  Car_t* car;
  s8 lastGear;
  s32 rpmCount;
  s32 rpmIndex;
  f32 rpmSamples[10];
  s32 members[16];
  NSndVoiceBlock_t* voice;
};
enum : u32 {
  GEN5_THROTTLE, GEN5_VOLUME_A, GEN5_VOLUME_B, GEN5_LIMITER_DEPTH, GEN5_LIMITER_ON, GEN5_RESERVED5,
  GEN5_CAMERA_PERSPECTIVE, GEN5_RPM, GEN5_GEAR_SHIFT, GEN5_RESERVED9, GEN5_BACKFIRE, GEN5_RESERVED11,
  GEN5_PLAYER_INDEX, GEN5_SHARE_DRAFT, GEN5_RESERVED14, GEN5_RUNNING, GEN5_NUM_MEMBERS
};
extern SndEngineT _Engine[4];
void NSndEnginePurgeAllInstances();
void NSndEnginePause();
void NSndEngineBackfire(Car_t* car);
s32 NSndEngineGetInstance(Car_t* car);
void NSndEngineCameraChanged();

// ---- what the manager calls of families built later -----------------------
void NSndTiresUpdate();
void NSndTiresPurge(Car_t* car);
void NSndCollisionUpdate();
void NSndDebrisUpdate();
void NSndScrapesUpdate();
void NSndScrapesPauseHack();
void NSndScrapesResumeHack();
void NSndScrapesStopCarWall(Car_t* car);
void NSndScrapesStopCarCar(Car_t* car, Car_t* other);
void NSndScrapesStopRoofToGround(Car_t* car);
void NSndScrapesStopBlownTire(Car_t* car);
void NSndDamageUpdate();
void NSndPitUpdate();
void NSndPitPause();
void NSndPitResume();
void NSndWindPurge();
void NSpeechUpdate();
u8 NSpeechShouldDuck();
void NSndFDUpdate();
void NSndFDCameraChanged();
void NSndAIEngineCameraChanged();
void NSndFXUpdate();
void NSndFXPause();
void NSndFXResume();
