// Race audio: the game sound layer, its banks and the race speech gate.
#pragma once
#include "platform/types.h"
using NSndSwapDoneFuncT = void (*)();

struct SndBankInfo_t;
struct SNDPLAYOPTS;
struct ResFileT;

// Patch-bank slots; 0 and 3..7 share one audio-RAM heap (the swappable banks).
enum NSndPatchBankE : s32 {
  NSND_PATCHBANK_FRONTEND = 0,
  NSND_PATCHBANK_RESIDENT_A = 1,
  NSND_PATCHBANK_RESIDENT_B = 2,
  NSND_PATCHBANK_NIGHT_PRERACE = 3,
  NSND_PATCHBANK_PITROW = 4,
  NSND_PATCHBANK_RACE = 5,
  NSND_PATCHBANK_CRASH = 6,
  NSND_PATCHBANK_PASSBY = 7,
  NSND_PATCHBANK_AUTOGRAPH = 8,
  NSND_NUM_PATCHBANKS = 9,
};
// Event-script bank slots.
enum NSndAemsBankE : s32 {
  NSND_AEMSBANK_ENGINE = 0,
  NSND_AEMSBANK_ENGINE_B = 1,
  NSND_AEMSBANK_AMBIENCE = 2,
  NSND_AEMSBANK_EVENTS = 3,
  NSND_NUM_AEMSBANKS = 4,
};
// Volume settings, each 0 up to its maximum.
enum NSndSettingsE : s32 {
  NSND_SETTING_MASTER = 0,
  NSND_SETTING_MENU_FX = 1,
  NSND_SETTING_MUSIC = 2,
  NSND_SETTING_MUSIC_RACE = 3,
  NSND_SETTING_SPOTTER = 4,
  NSND_SETTING_ANNOUNCER = 5,
  NSND_SETTING_SPOTTER_REEL = 6,
  NSND_SETTING_ANNOUNCER_REEL = 7,
  NSND_SETTING_FRONTEND_SPEECH = 8,
  NSND_SETTING_STREAM_FX = 9,
  NSND_SETTING_ENGINES = 10,
  NSND_SETTING_EFFECTS = 11,
  NSND_SETTING_MOVIE_CAP = 12,
  NSND_NUM_SETTINGS = 13,
};

// Starts the audio library and the stream system.
void NSndInitMinimal();
// Stops the audio library and the stream system.
void NSndShutdownMinimal();
// Starts the game sound layer.
void NSndInit();
// Stops the game sound layer.
void NSndShutdown();
// 1 between NSndInit and NSndShutdown.
u8 NSndIsActive();
// Stops and starts the audio library again with the resident banks.
void NSndRestart();
// Patch banks: load at once (the bank record), load through a main-memory
// buffer (done is called when it has landed), unload, unload every slot
// sharing the slot's heap, 1 when loaded.
SndBankInfo_t* NSndLoadPatchBank(s32 slot, s32 bank);
void NSndAsyncLoadPatchBank(s32 slot, s32 bank, void* buffer, u32 size, NSndSwapDoneFuncT done);
void NSndUnloadPatchBank(s32 slot);
void NSndUnloadSwappablePatchBanks(s32 slot);
u8 NSndPatchBankIsLoaded(s32 slot);
// The custom effect resource, handed over uninterpreted.
void NSndLoadCustomFX(s32 resource);
void NSndUnloadCustomFX();
// A front-end effect from slot 0, else slot 1; -1 when neither is loaded.
s32 NSndPlayMenuFX(u16 patch);
void NSndStopMenuFX(s32 voice);
// A patch of a loaded slot; its voice handle, 0 when the slot cannot play.
s32 NSndPlayPatch(s32 slot, u16 patch, SNDPLAYOPTS* options);
void NSndStopPatch(s32 voice);
// Moves current toward target by at most step along the shorter way round
// the 16-bit circle, never past it.
u16 NSndRampAzimuth(u16 current, u16 target, u16 step);
// The output mode last taken from the settings; a setting's level and maximum.
s32 NSndGetMode();
s32 NSndGetVolume(s32 setting);
s32 NSndGetMaxVolume(s32 setting);
// Nothing to unload: sequences are not used.
struct SndSeqInfo_t;
void NSndUnloadMIDI(SndSeqInfo_t* seq);
// The open nsound.dat (null before NSndInit).
ResFileT* NSndGetSoundFile();
// Race audio's trace: every entry point of the sound layer with its
// arguments as text, for tests and tools (null: none).
using NSndTraceFuncT = void (*)(const char* call, const char* args);
void NSndSetTrace(NSndTraceFuncT fn);
NSndTraceFuncT NSndGetTrace();
// Clears the crash sound queue.
void NSndCollisionInit();
// Nothing to free.
void NSndCollisionShutdown();
// Clears the damage sound state.
void NSndDamageInit();
// Releases the damage sounds.
void NSndDamageShutdown();
// Clears the debris sounds.
void NSndDebrisInit();
// Does nothing.
void NSndDebrisShutdown();
// Clears the effect slots.
void NSndFXInit();
// Stops the streamed effects.
void NSndFXShutdown();
// Starts the player engine sounds.
void NSndEngineInit();
// Releases the player engine sounds.
void NSndEngineShutdown();
// Starts the computer car engine sounds.
void NSndAIEngineInit();
// Releases the computer car engine sounds.
void NSndAIEngineShutdown();
// Sets up pass-by sounds and loads their bank.
void NSndFDInit();
// Stops pass-by sounds and unloads their bank.
void NSndFDShutdown();
// Starts the in-race sound manager.
void NSndGameInit();
// Stops the in-race sound manager.
void NSndGameShutdown();
// Sets up the pit sounds.
void NSndPitInit();
// Releases the pit sounds.
void NSndPitShutdown();
// Clears the scrape sounds.
void NSndScrapesInit();
// Releases the scrape sounds.
void NSndScrapesShutdown();
// Starts tire and skid sounds.
void NSndTiresInit();
// Releases tire and skid sounds.
void NSndTiresShutdown();
// Starts the wind sound.
void NSndWindInit();
// Releases the wind sound.
void NSndWindShutdown();
// Loads an event-script bank.
void NSndLoadAemsBank(s32 slot, s32 bank);
// Loads an event-script bank with its stream data.
void NSndLoadAemsBankWithStream(s32 slot, s32 bank, s32 stream);
// Unloads an event-script bank slot.
void NSndUnloadAemsBank(s32 slot);
// Swaps a patch bank into the shared sound buffer.
void NSndGameSwapBanks(s32 slot, NSndSwapDoneFuncT pDone);
// Starts race speech.
void NSpeechInit();
// Stops race speech.
void NSpeechShutdown();
// Resets race speech for a new race.
void NSpeechRaceInit();
// Clears the speech queue and purges the speech streams.
void NSpeechStopPlaying();
// True while the in-race sound manager runs.
u8 NSndGameIsActive();
// Keeps the race sounds serviced while the race is paused.
void NSndGameUpdateDuringPause(f32 ticks);
// Pauses and resumes the race sounds.
void NSndGamePause();
void NSndGameResume();
// Pauses and resumes race speech.
void NSpeechPause();
void NSpeechResume();
// Applies the sound settings stored in the database.
void NSndRefreshSettings();
// What the settings reach beyond the layer (built with their own modules).
void NSndGameRefreshSettings();
void NSpeechSetVoices(u8 announcer, u8 spotter, u8 crew, u8 extra);
struct Car_t;
// The commentator's line on a crash of that cause.
void NSpeechPlayCrashOccurred(Car_t* car, s32 cause);
// Per-frame work of the sound layer.
void NSndProcess();
// Mutes (1) or unmutes (0) the player's engines, the computer cars' engines
// and the wind; the update applies the setting.
void NSndEngineMute(u8 mute);
void NSndEngineResume();
void NSndEngineUpdate();
void NSndAIEngineMute(u8 mute);
void NSndAIEngineUpdate();
void NSndWindMute(u8 mute);
void NSndWindUpdate();
// The theme music of the race weekend.
void NSndFXStartThemeMusic();
void NSndFXStopThemeMusic();
// Stops and forgets every player-engine, computer-engine and wind sound (leaving a replay).
void NSndEnginePurgeAllInstances();
void NSndAIEnginePurgeAllInstances();
void NSndWindPurge();
// Caps the master volume while a movie plays (1), normal again (0).
void NSndSetFmvVolumeAsMaxVolume(u8 on);
// The commentator's introduction of the race.
void NSpeechPlayRaceIntro();
// A pace-car line for a local player (line 2: the pace car is about to lap
// the pitting player).
void NSpeechPlayPaceCar(s32 line, s32 player);
// ---- race logic's sounds and speech ----
void NSndFXPlayOneShot(s32 sound);
void NSndGamePurgeSoundEvents(Car_t* car);
// Engine sounds of players and AI unmuted and resumed.
void NSndGameResumeEngines();
void NSndPitAmbienceInit();
void NSpeechPlayWrongWay(Car_t* car);
void NSpeechPlayPreGreen();
void NSpeechPlayLightningStart();
void NSpeechPlayLightningFinish(Car_t* car);
void NSpeechPlayStartingLineup();
void NSpeechPlayStartingLineupRow(s32 row, Car_t* first, Car_t* second);

struct Vec4_t;
// Queues a suspension-bottoming sound for the car.
void NSndCollisionCarSuspensionGround(Car_t* car, const Vec4_t* position, f32 intensity);
// Speech event 31 for a local player's car standing still.
void NSpeechPlayCamper(Car_t* car);
// Blown-engine and repair sounds of the focus player.
void NSndDamageBlowEngine();
void NSndStartDamageRepairSound();
// The spotter's blown-tire call: tire zone 11..14, local player index.
void NSpeechPlayBlownTire(s32 zone, s32 player);
// One frame of the in-race sound, by the race ticks run (at least 1).
void NSndGameUpdate(f32 ticks);
// True while the in-race sound is paused.
u8 NSndGameIsPaused();
void NSpeechPlayTooFastInPits(Car_t* car);
void NSpeechPlayPitLocation(Car_t* car);
void NSpeechPlayLeaderPitting();
// ---- pit stop sounds and speech ----
struct PitManagerOptions_t;
// The crew chief names the service of a player's stop; the car leaves the
// stall (grade 0 fast .. 2 slow); a player's or a computer car's car leaves
// pit road.
void NSpeechPlayPitService(Car_t* car, const PitManagerOptions_t* options);
void NSpeechPlayExitPitStall(Car_t* car, u32 grade);
void NSpeechPlayExitPitRow(Car_t* car);
void NSpeechPlayAIExitPitRow(Car_t* car);
// The pit ambience loop of a pit sound slot: start, instances playing, stop.
void NSndPitLoopAmbientStart(s32 slot);
s32 NSndPitGetNumInstances(s32 slot);
void NSndPitLoopStop(s32 slot);
// Called when the pit bank swap is done.
void NSndPitBankSwapComplete();
// Pit crew and tool sounds by kind 0..13 (loops 0..3, one-shots 4..13) at a
// world point; the crew ambience at the computer cars' stalls, once per pit
// action pass; the repair sound's pause (it does nothing).
struct Vec3_t;
void NSndPitPlayOneShot(s32 kind, const Vec3_t* position);
void NSndPitLoopStart(s32 kind, const Vec3_t* position);
void NSndPitAmbience();
void NSndPauseDamageRepairSound(u8 pause);

// ---- what the race events play ----
// Crash sounds: points in the car's body frame (the second point in the
// other car's), intensity the contact's magnitude.
void NSndCollisionCarGround(Car_t* car, const Vec4_t* point, f32 intensity);
void NSndCollisionCarWall(Car_t* car, const Vec4_t* point, f32 intensity);
void NSndCollisionCarCar(Car_t* car, Car_t* other, const Vec4_t* point, const Vec4_t* otherPoint, f32 intensity);
// Car-to-car scrape and tire-stamp sounds at a world point.
void NSndScrapesStartCarCar(Car_t* car, Car_t* other, const Vec4_t* point, f32 intensity);
void NSndScrapesContinueCarScrape(Car_t* car, Car_t* other, const Vec4_t* point, f32 intensity);
u8 NSndScrapesCarCarIsStarted(Car_t* car, Car_t* other);
void NSndScrapesCarCarDonut(Car_t* car, Car_t* other, const Vec4_t* point);
// The underside striking the ground (a point in the car's body frame).
void NSndCollisionCarBottomGround(Car_t* car, const Vec4_t* point);
// Wall and roof scrapes of a human car at a world point (contact 0..1
// softens the wall's), the rim of a blown tire, and the sparking layer.
struct Vec3_t;
void NSndScrapesStartCarWall(Car_t* car, const Vec3_t* point, f32 contact);
void NSndScrapesContinueWallScrape(Car_t* car, const Vec3_t* point, f32 contact);
void NSndScrapesStartRoofToGround(Car_t* car, const Vec3_t* point, f32 contact);
void NSndScrapesContinueRoofScrape(Car_t* car, const Vec3_t* point, f32 contact);
void NSndScrapesStartBlownTire(Car_t* car, f32 amount);
void NSndScrapesContinueBlownTire(Car_t* car, const Vec3_t* point);
void NSndScrapesSetSparking(u8 on);
// The spotter on a contact between two cars (kind 1 light, 2 hard) and on a
// player's car hitting the wall.
void NSpeechPlayCarContact(Car_t* car, Car_t* other, s32 kind);
void NSpeechPlayWallContact(Car_t* car);
// The burst of a blown tire (CphTireLocT).
void NSndTiresBlownTire(Car_t* car, s32 tire);
// Speech lines of flags, laps, places, damage and rivals.
void NSpeechPlayFlagEvent();
void NSpeechPlayBonus(Car_t* car);
void NSpeechPlayInterval(Car_t* car);
void NSpeechPlayLapCounts(Car_t* car);
void NSpeechPlayLapTime(Car_t* car, s32 seconds, s32 hundredths);
void NSpeechPlayLapTimeCommentary(Car_t* car);
void NSpeechPlayHalfway(Car_t* car);
void NSpeechPlayChangedRacePos(Car_t* car, s32 newPlace, s32 oldPlace);
void NSpeechPlayPassing(Car_t* car, Car_t* other);
void NSpeechPlayDamageStatus(Car_t* car, u32 location, u32 severity);
void NSpeechPlayTireStatus(Car_t* car, u32 location, u32 code);
void NSpeechPlayOutOfRace(Car_t* car, s32 type, s32 cause);
void NSpeechPlayQualifyFinish(Car_t* car);
void NSpeechPlayRaceFinish(Car_t* car);
void NSpeechPlayRespectChange(u8 oldRating, u8 newRating);
void NSpeechPlayRivalAction(Car_t* car, u32 a, u32 b);
// A positional one-shot effect at a world point, and the sound of a flying
// part striking a surface (magnitude of the contact force, part type,
// surface value, number of contacts).
struct FlyingPart_t;
void NSndFXPlayPositionalOneShot(s32 sound, const Vec4_t* position);

// ---- effects list
// Thirty fixed effects; requests claim one of 25 slots, the per-frame update
// plays them. Streamed effects use logical stream 7, or 9 for ids 20..29.
enum NSndFXSoundE : s32 {
  NSND_FX_FLYING_PART = 10,
  NSND_FX_COUNTDOWN_BEEP = 11,
  NSND_FX_COUNTDOWN_GO = 12,
  NSND_FX_SPEEDZONE_BONUS = 13,
  NSND_FX_SPEEDZONE_FINISH = 14,
  NSND_FX_SPEEDZONE_GOLD = 15,
  NSND_FX_SPEEDZONE_PENALTY = 16,
  NSND_FX_SPEEDZONE_OVER = 17,
  NSND_FX_SPEEDZONE_LOOP = 18,
  NSND_FX_CELEBRATION = 19,
  NSND_FX_VICTORY_LANE_FIRST = 20,
  NSND_FX_VICTORY_LANE_LAST = 24,
  NSND_FX_THEME_FIRST = 25,
  NSND_FX_THEME_LAST = 29,
};
inline constexpr s32 NSND_FX_NUM = 30;
inline constexpr s32 NSND_FX_SLOTS = 25;
// A loop or streamed effect: its slot, -1 when none is free; stopping a slot
// outside the table does nothing.
s32 NSndFXLoopStart(s32 sound);
void NSndFXLoopStop(s32 slot);
s32 NSndFXStreamStart(s32 sound);
void NSndFXStreamStop(s32 slot);
void NSndFXUpdate();
void NSndFXPause();
void NSndFXResume();
// The theme effect of a series.
s32 NSndFXGetSeriesTheme(s32 series);
// For tests and tools: a slot's state (-1 outside the table) with its voice,
// stream resource and effect; the highest slot in use; the theme's slot.
s32 NSndFXGetSlotState(s32 slot, s32* voice, s32* resource, s32* effect);
s32 NSndFXGetLastInstance();
s32 NSndFXGetThemeSlot();
// Azimuth and level (0..32767) of a sound of that type at a world point
// heard from the nearest listener, and of one without position.
struct Vec3_t;
void NSndGameCalcGenericSoundParams(const Vec3_t* position, u16* azimuth, s32* volume, s32 type);
void NSndGameCalcNonScaledSoundParams(u16* azimuth, s32* volume, s32 type);
void NSndDebrisPlay(FlyingPart_t* part, const Vec4_t* position, f32 magnitude, u8 partType, u32 surface, s32 contacts);
// ---- the race sound manager ----
// A viewport's camera changed (its listener's doppler restarts); a car's
// fire on or off (type 17 engine, 18 fuel tank).
void NSndGameCameraChanged(s32 vptType);
void NSndGameFireStarter(Car_t* car, u8 on, s32 type);

// ---- race speech ----
// 1 while a speech line is queued on a speech stream.
u8 NSpeechIsPlaying();
// The spotter: a neighbour alongside (1 when the line was handed on), cars
// stopped or slow ahead (keeps the player's last warning lap), a car back
// in the race, a car gaining.
u32 NSpeechPlayNeighbor(Car_t* neighbour, Car_t* player, u32 a, u32 b);
void NSpeechPlayRaceWarnings(Car_t* car);
void NSpeechPlayCarReturning(Car_t* car);
void NSpeechPlayGainer(Car_t* gainer, Car_t* player, u32 a, u32 b);
// A car broken down, named by its number's speech id; severity 0.9 is the worst.
void NSpeechPlayBreakdown(s32 numberSpeechId, f32 severity);
// A black-flag warning (offence 1, 6, 7 or 8; first nonzero the first warning).
void NSpeechPlayBlackFlagWarning(s32 offence, s32 first);
// Quick-caution lines: the reordering of the first player's car, pits open.
void NSpeechPlayCautionReordering(Car_t* car);
void NSpeechPlayPitsOpen(Car_t* car);
// Contact with a wall or another car (kind 1 or 2), fuel warnings, a crew fumble.
void NSpeechPlayWallContact(Car_t* car);
void NSpeechPlayCarContact(Car_t* a, Car_t* b, s32 kind);
void NSpeechPlayFuelStatus(Car_t* car, u32 a);
void NSpeechPlayPitFumble(s32 a, s32 b);
// The lightning challenge's disqualification and events.
void NSpeechPlayLightningDisqualify(s32 task);
void NSpeechPlayLightningEvent(s32 a, s32 b, s32 c);
// A career phone message, spoken at once unless speech plays.
void NSpeechPlayPhoneMessage(s32 message);
// The highlight show's commentary on the standings, and its sign-off.
void NSpeechPlayDravinCommentary();
void NSpeechPlayDravinSignoff();
