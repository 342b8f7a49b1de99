// The speed-zone scenario: a framework scenario scored by points or time
// against three medal goals, with its stored bests and unlocks.
#pragma once
#include "game/modes/scenariofw.h"
#include "game/modes/stylepoints.h"

class SZScenarioC : public ScenarioC {
 public:
  SZScenarioC();
  ~SZScenarioC() override;

  void SetActive() override;
  void SetFinished() override;
  void SetEndImmediately() override;
  u8 DidPlayerWin() override;
  void Reset() override;
  void Update() override;
  void LoadScenario(s32 speedZoneId) override;
  void UnloadScenario() override;
  void InitDataToDefaults() override;

  void InitDataFromDB();
  void ApplyShareDraftTweaks();
  u8 IsPointsBased() const { return m_iGoalType == 0; }
  u8 IsTimeBased() const { return m_iGoalType == 1; }
  s32 GetPoints() const { return m_iPoints; }
  f32 GetTime() const { return m_fTime; }
  s32 GetMedalLevel() const { return m_iMedal; }
  s32 GetScenarioType() const { return m_iType; }
  s32 GetSpeedzoneSkillLevel() const { return s32(m_uLevel); }
  f32 GetEngineUpgrade() const { return m_fEngineUpgrade; }
  s32 GetSpeedZoneId() const { return m_iSpeedZoneId; }
  f32 GetGoalTime(SpeedZone_MedalE medal) const;
  s32 GetGoalPoints(SpeedZone_MedalE medal) const;
  void ApplyBonus(f32 amount);
  void ApplyPenalty(f32 amount);
  void InvalidateScore();
  void DisplayHUDMessage(const char* text, u32 time, s32 amount);
  void ClearHack() { m_bShareDraftUsed = 1; }
  s32 GetNextSpeedZoneScenarioID() const;
  u8 NextLevelNewlyUnlocked() const { return m_bNextUnlocked; }
  void UpdateMedalLevel();
  void UpdateTime();
  void UpdateDBResults();
  // Test hooks: the score as it stands.
  void SetPoints(s32 p) { m_iPoints = p; }
  void SetTime(f32 t) { m_fTime = t; }

  s32 m_iSpeedZoneId = -1;
  s32 m_iType = 6;
  u32 m_uLevel = 0;
  f32 m_fGold = 0.0f, m_fSilver = 0.0f, m_fBronze = 0.0f;
  f32 m_fStartValue = 0.0f;
  s32 m_iGoalType = -1;
  s32 m_iMedal = 0;
  u8 m_bNextUnlocked = 0;
  s32 m_iPoints = 0;
  f32 m_fTime = 0.0f;
  f32 m_fLastTimeUpdate = 0.0f;
  u8 m_bHintShown = 0;
  u8 m_bShareDraftUsed = 0;
  f32 m_fFourth = 0.0f;
  f32 m_fScoreMax = 0.0f;
  f32 m_fScoreMin = 0.0f;
  f32 m_fEngineUpgrade = 0.0f;
  f32 m_fTweakDraft = 1.0f;
  f32 m_fTweakRespect = 1.0f;
  s16 m_sTicking = -1;

 private:
  void UpdateHacks();
};

// A speed-zone scenario's engine upgrade as the human car's upgrade slot 0:
// clamped to -100..100, truncated (NaN reads 0).
s8 CarSpeedZoneEngineUpgrade(f32 upgrade);

// The running speed-zone scenario (the same object as SZScn_pObj).
extern SZScenarioC* SZScenario_pObj;

namespace scn {
s32 ToInt(f32 v);
// The medal of a score against the three goals (points: at least; time: at
// most).
s32 MedalFor(u8 timeBased, f32 score, f32 gold, f32 silver, f32 bronze);
s32 ClampPoints(s32 points, f32 amount, f32 maximum, f32 minimum);
f32 ClampTime(f32 time, f32 amount, f32 maximum, f32 minimum);
// Whether a new result replaces the stored best.
u8 ResultReplaces(u8 timeBased, s32 medal, f32 score, s32 storedMedal, f32 storedScore);
// A type-1 challenge's start points from its start value.
s32 DraftStartPoints(f32 startValue);
}  // namespace scn
