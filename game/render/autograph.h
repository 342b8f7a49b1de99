// The autograph mini-game's host: whether the signing is offered, the
// interface's settings for the player's fan support, the score of each level,
// the crowd's noise and reactions, and the garage backdrop behind the
// interface (a front-end 3D scene object's create, update, draw and destroy).
#pragma once
#include "Source/Common/Anim/anim.h"
#include "platform/types.h"

// Levels the score table keeps (the interface counts levels from 1).
inline constexpr s32 kAutographNumLevels = 4;
inline constexpr u16 kAutographSoundPeriod = 60;
inline constexpr s32 kAutographBankSlot = 8;
inline constexpr s32 kAutographBank = 40;
inline constexpr u16 kAutographPatchNoise = 0;
inline constexpr s8 kAutographNoiseVolume = 50;
inline constexpr s8 kAutographReactionVolume = 100;
// Lifetimes are handed on in frames of this rate.
inline constexpr f32 kAutographFramesPerSecond = 30.0f;
inline constexpr s32 kAutographSettingsConstant = 60;

// Module state (exposed for the scene host and tests).
extern u8 _Autograph_bActive;
extern u8 _Autograph_bShouldOfferGame;
extern u32 _Autograph_uIntroTimeLeft;
extern s32 _Autograph_iCurrentLevel;
extern s32 _Autograph_SoundCrowdNoiseHandle;
extern s16 _Autograph_iSoundLastPatchIndex;
extern u16 _Autograph_uSoundFeedbackCounter;
extern u16 _Autograph_uSoundFeedbackMax;
extern f32 _Autograph_CamPos[3];
extern f32 _Autograph_CamOrient[3];
extern s32 _Autograph_CurrentHit[kAutographNumLevels];
extern s32 _Autograph_CurrentAttempted[kAutographNumLevels];
extern s32 _Autograph_Multiplier;
extern AnimFileSetup_t _AnimAG_FileSetup;

void AutographInit();
void AutographShutdown();
void AutographProcess();
void AutographDraw();
u8 AutographIsIntroDone();
void AutographAnimInit();
// The interface's settings for the player's fan support: count, interval in
// milliseconds, lifetime in frames, and the constant 60; the query's result.
u32 AutographGetSettings(u16* pCount, f32* pIntervalMs, s32* pLifetimeFrames, s32* pFixed);
void AutographStartLevel(s32 level);
void AutographStopLevel();
// Levels outside 0-3 are refused (logged) and leave the table as it was.
void AutographSetScore(s32 hits, s32 attempts, s32 multiplier, s32 level);
// A refused level reads 0 hits and attempts.
void AutographGetScore(s32 level, s32* pHits, s32* pAttempts, s32* pMultiplier);
s32 AutographGetNumLevelsCompleted();
u8 AutographChooseToOfferGame();
u8 AutographShouldOfferGame();
void AutographResetOfferGameState();
void AutographPlaySound(u16 patch);

// hits x 100 / attempts in single precision, as the unsigned value handed to
// the garage (a NaN gives 0, positive infinity 0xFFFFFFFF).
u32 AutographSuccessPct(s32 hits, s32 attempts);
// The offer chance (0-100) of the row holding the fan support; 0 with no row.
f32 AutographGetOfferChance(s32 fanSupport);
// The crowd reactions' per-frame step (sound on, while active).
void _AutographProcessSounds();
u32 AutographOpcodeProcess(void* pUserInfo, u32 opcode, u32 state);
u32 AutographOpcodeSkip(void* pUserInfo, u32 opcode, u32 state);
