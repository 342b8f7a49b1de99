// The autograph mini-game's host: offer, settings, scores, crowd sounds and
// the garage backdrop.
//
// The score table keeps levels 0-3: the interface counts its levels from 1
// and would write past a one-entry table. The crowd reactions read the level
// last stored. Each stored score cues the active fans, so they try for an
// autograph and turn glad or mad with the player's success. The crowd's and
// the reactions' draws come from the presentation stream; the offer draws
// the game's stream, as it decides what the career does next.
#include "game/render/autograph.h"

#include <cmath>
#include <cstring>

#include "Source/Common/glib/glib.h"
#include "Source/Common/sndlib/sndlib.h"
#include "Source/Common/sound/snd.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsound.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/render/aggarage.h"
#include "game/render/animintf.h"
#include "game/render/presrand.h"
#include "game/render/vllight.h"
#include "game/time/gamerand.h"
#include "ui/fe3d/fe3dscene.h"

u8 _Autograph_bActive = 0;
u8 _Autograph_bShouldOfferGame = 0;
u32 _Autograph_uIntroTimeLeft = 0;
s32 _Autograph_iCurrentLevel = 0;
s32 _Autograph_SoundCrowdNoiseHandle = -1;
s16 _Autograph_iSoundLastPatchIndex = -1;
u16 _Autograph_uSoundFeedbackCounter = 0;
u16 _Autograph_uSoundFeedbackMax = kAutographSoundPeriod;
f32 _Autograph_CamPos[3] = {7.5f, 5.0f, 0.0f};
f32 _Autograph_CamOrient[3] = {-4.5f, 270.0f, 0.0f};
s32 _Autograph_CurrentHit[kAutographNumLevels] = {};
s32 _Autograph_CurrentAttempted[kAutographNumLevels] = {};
s32 _Autograph_Multiplier = 0;
// Resource file filled in at start-up; heap 1, 2 resident slots, no dynamic
// or virtual slots, asynchronous priority 2, no dynamic buffers.
AnimFileSetup_t _AnimAG_FileSetup = {nullptr, 1, 2, 0, 0, 0, 2, nullptr};

namespace {
// select the settings row holding the fan support (given as both bounds)
constexpr char kSqlSettings[] =
    "select 'TNCU' into \x84 and 'VTNI' into \x86 and 'EFIL' into \x86 from 'TSGA' where 'NIMF' <= \x82 and "
    "'XAMF' >= \x82";
constexpr char kSqlOfferChance[] = "select 'NCHC' into \x86 from 'FOGA' where 'NIMF' <= \x82 and 'XAMF' >= \x82";

bool LevelOk(s32 level, const char* what) {
  if (level >= 0 && level < kAutographNumLevels) return true;
  GSLog("autograph: %s of level %d refused (levels 0-%d)", what, int(level), int(kAutographNumLevels - 1));
  return false;
}

s32 PlayFromBank(u16 patch, s8 volume) {
  SNDPLAYOPTS o;
  SndFillPatchOpts(&o);
  o.vol = volume;
  return NSndPlayPatch(kAutographBankSlot, patch, &o);
}

// The level whose score the reactions read: the one last stored.
s32 ScoreLevel() { return _Autograph_iCurrentLevel >= 0 && _Autograph_iCurrentLevel < kAutographNumLevels ? _Autograph_iCurrentLevel : 0; }
}  // namespace

void AutographInit() {
  if (!_Autograph_bActive) {
    // A new game starts from an empty table: the reactions read the level
    // last stored, which must not be a previous game's.
    std::memset(_Autograph_CurrentHit, 0, sizeof _Autograph_CurrentHit);
    std::memset(_Autograph_CurrentAttempted, 0, sizeof _Autograph_CurrentAttempted);
    _Autograph_iCurrentLevel = 0;
    _Autograph_Multiplier = 0;
    _Autograph_uSoundFeedbackCounter = 0;
    _Autograph_iSoundLastPatchIndex = -1;
    VLLightInit();
    _Autograph_uIntroTimeLeft = Autograph_GarageSceneGetIntroDuration();
    Autograph_GarageSceneInit();
    if (SndEnabled()) {
      NSndLoadPatchBank(kAutographBankSlot, kAutographBank);
      _Autograph_SoundCrowdNoiseHandle = PlayFromBank(kAutographPatchNoise, kAutographNoiseVolume);
    }
    _Autograph_bActive = 1;
  }
  _Autograph_CurrentHit[0] = 0;
  _Autograph_CurrentAttempted[0] = 0;
}

void AutographShutdown() {
  if (_Autograph_bActive) {
    GlibSyncFrame();
    VLLightSetGenerateState(VLLIGHT_GEN_STOPPED);
    VLLightShutdown();
    _Autograph_bShouldOfferGame = 0;
    Autograph_GarageSceneShutdown();
    if (SndEnabled()) {
      // Unloading stops every voice of the bank; the stop after it is harmless.
      NSndUnloadPatchBank(kAutographBankSlot);
      SndStopPatch(_Autograph_SoundCrowdNoiseHandle);
      _Autograph_SoundCrowdNoiseHandle = -1;
    }
  }
  _Autograph_bActive = 0;
}

void AutographProcess() {
  if (!_Autograph_bActive) return;
  if (_Autograph_uIntroTimeLeft == 0) {
    Autograph_GarageSceneAnimate(1);
    FE3DSceneSetCamera(_Autograph_CamPos, _Autograph_CamOrient);
  } else {
    --_Autograph_uIntroTimeLeft;
  }
  if (SndEnabled()) _AutographProcessSounds();
}

void AutographDraw() {
  if (AutographIsIntroDone()) Autograph_GarageSceneDraw();
}

u8 AutographIsIntroDone() { return _Autograph_uIntroTimeLeft == 0 ? 1 : 0; }

u32 AutographOpcodeProcess(void*, u32, u32) { return 0; }
u32 AutographOpcodeSkip(void*, u32, u32) { return 0; }

void AutographAnimInit() {
  AnimIntfSetupForGame("chardat.dat", &_AnimAG_FileSetup, AutographOpcodeProcess, AutographOpcodeSkip,
                       AnimExtnRelocateFile);
}

u32 AutographGetSettings(u16* pCount, f32* pIntervalMs, s32* pLifetimeFrames, s32* pFixed) {
  u16 count = 0;
  f32 interval = 0.0f, lifetime = 0.0f;
  const s32 fans = CareerPlayerRatingsGetFanSupport();
  const u32 e = u32(QDbCompilePerformOp(nullptr, kSqlSettings, &count, &interval, &lifetime, fans, fans));
  if (pCount) *pCount = count;
  if (pIntervalMs) *pIntervalMs = interval * 1000.0f;
  if (pLifetimeFrames) {
    // Truncated toward zero; a lifetime past the s32 range (or NaN) is none.
    const f32 frames = lifetime * kAutographFramesPerSecond;
    *pLifetimeFrames = std::isfinite(frames) && std::fabs(frames) < 2147483520.0f ? s32(frames) : 0;
  }
  if (pFixed) *pFixed = kAutographSettingsConstant;
  return e;
}

void AutographStartLevel(s32 level) { Autograph_GarageSceneStartLevel(level); }
void AutographStopLevel() { Autograph_GarageSceneStopLevel(); }

u32 AutographSuccessPct(s32 hits, s32 attempts) {
  const f32 p = f32(hits) * 100.0f / f32(attempts);
  if (std::isnan(p) || p <= 0.0f) return 0;
  if (p >= 4294967296.0f) return 0xFFFFFFFFu;
  if (p >= 2147483648.0f) return u32(s32(p - 2147483648.0f)) | 0x80000000u;
  return u32(s32(p));
}

void AutographSetScore(s32 hits, s32 attempts, s32 multiplier, s32 level) {
  if (!LevelOk(level, "score")) return;
  _Autograph_CurrentAttempted[level] = attempts;
  _Autograph_CurrentHit[level] = hits;
  _Autograph_Multiplier = multiplier;
  _Autograph_iCurrentLevel = level;
  Autograph_GarageSceneSetSuccessPct(AutographSuccessPct(hits, attempts));
  Autograph_GarageSceneCueFans();
}

void AutographGetScore(s32 level, s32* pHits, s32* pAttempts, s32* pMultiplier) {
  const bool ok = LevelOk(level, "score read");
  if (pHits) *pHits = ok ? _Autograph_CurrentHit[level] : 0;
  if (pAttempts) *pAttempts = ok ? _Autograph_CurrentAttempted[level] : 0;
  if (pMultiplier) *pMultiplier = _Autograph_Multiplier;
}

s32 AutographGetNumLevelsCompleted() { return _Autograph_iCurrentLevel + 1; }

f32 AutographGetOfferChance(s32 fans) {
  f32 chance = 0.0f;
  QDbCompilePerformOp(nullptr, kSqlOfferChance, &chance, fans, fans);
  return chance;
}

u8 AutographChooseToOfferGame() {
  const f32 chance = AutographGetOfferChance(CareerPlayerRatingsGetFanSupport());
  const f32 r = RangeRandF(0.0f, 100.0f);
  _Autograph_bShouldOfferGame = r <= chance ? 1 : 0;
  return _Autograph_bShouldOfferGame;
}

u8 AutographShouldOfferGame() { return _Autograph_bShouldOfferGame; }
void AutographResetOfferGameState() { _Autograph_bShouldOfferGame = 0; }

void AutographPlaySound(u16 patch) {
  if (SndEnabled() && NSndPatchBankIsLoaded(kAutographBankSlot)) PlayFromBank(patch, kAutographReactionVolume);
}

void _AutographProcessSounds() {
  ++_Autograph_uSoundFeedbackCounter;
  if (_Autograph_uSoundFeedbackCounter <= _Autograph_uSoundFeedbackMax) return;
  _Autograph_uSoundFeedbackMax = kAutographSoundPeriod;
  _Autograph_uSoundFeedbackCounter = 0;
  const s32 level = ScoreLevel();
  const f32 ratio = f32(_Autograph_CurrentHit[level]) / f32(_Autograph_CurrentAttempted[level]);
  // With no attempts the ratio is infinite or NaN: neither is below the draw.
  const bool groan = ratio < PresPosRandF();
  s16 patch;
  do {
    patch = groan ? s16(10 + PresRand32(9)) : s16(1 + PresRand32(8));
  } while (patch == _Autograph_iSoundLastPatchIndex);
  _Autograph_iSoundLastPatchIndex = patch;
  PlayFromBank(u16(patch), kAutographReactionVolume);
}
