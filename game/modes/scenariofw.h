// The scenario framework of the speed zone: a scripted challenge staged in a
// race (its field, placement, start lap, scripted AI actions and assists),
// its car manager and the scripted AI actions.
#pragma once
#include "platform/types.h"

struct Car_t;
class ScenarioRuleMgrC;

enum ScenarioCarPlacementE : s32 { SCENARIO_PLACEMENT_STANDARD = 0, SCENARIO_PLACEMENT_RANDOM = 1 };
enum ScenarioAIActionProcessingE : s32 { SCN_ACTION_HIGH = 0, SCN_ACTION_LOW = 1, SCN_ACTION_TELEPORT = 2 };
enum ScenarioAIActionStateE : s32 { SCN_ACTION_WAITING = 0, SCN_ACTION_ACTIVE = 1, SCN_ACTION_DONE = 2 };

// A car's standard placement, from its scenario car row.
struct ScenarioCarStdPlacementT {
  s32 lineType = 0;
  s32 lineIndex = 0;
  f32 lapFraction = 0.0f;
  s32 aiState = 2;
  s8 speedOffset = 0;
  s8 lateralOffset = 0;
  u8 visible = 1;
  u8 damageAllowed = 1;
};

// A car's start condition, percent each.
struct ScenarioCarStartT {
  s8 tireWear[4] = {};
  s8 tireDamage[4] = {};
  s8 dead = 0;
  s8 engineDamage = 0;
  s8 secondDamage = 0;
  s8 fuelUsed = 0;
  s32 lapOffset = 0;
};

// A scripted behaviour of one car, active inside a window of its
// race-completed value.
class ScenarioAIActionC {
 public:
  explicit ScenarioAIActionC(ScenarioAIActionProcessingE kind);
  virtual ~ScenarioAIActionC() = default;
  virtual void Execute(Car_t* car) = 0;
  // Moves the window state on for the car's value; 1 while active.
  u8 Eval(Car_t* car);
  // The same for a given race-completed value.
  u8 EvalAt(f32 completed);

  f32 m_fStart = 0.0f;
  f32 m_fEnd = 0.0f;
  ScenarioAIActionProcessingE m_eKind;
  s32 m_iState = SCN_ACTION_WAITING;
};

class ScenarioActConstrainLinesC : public ScenarioAIActionC {
 public:
  explicit ScenarioActConstrainLinesC(s32 instance);
  void Execute(Car_t* car) override;
  // The fast line to change to from where the car is (-1 none).
  s32 ChooseNextLine(Car_t* car);

  f32 m_fIntervalA = 0.0f, m_fIntervalB = 0.0f;
  s32 m_aiLines[3] = {-1, -1, -1};
  s32 m_iNumLines = 0;
  f32 m_fNextChange = 0.0f;  // game seconds; 0.0 unset
};

class ScenarioActMirrorSpeedC : public ScenarioAIActionC {
 public:
  explicit ScenarioActMirrorSpeedC(s32 instance);
  void Execute(Car_t* car) override;

  f32 m_fDistLimit = 0.0f;
  f32 m_fSpeedScale = 1.0f;
  f32 m_fMaxDecel = 0.0f;
  f32 m_fMaxThrottle = 1.0f;
  f32 m_afLastPoint[3] = {};
  u8 m_bHavePoint = 0;
};

class ScenarioActDoNothingC : public ScenarioAIActionC {
 public:
  explicit ScenarioActDoNothingC(s32 instance);
  void Execute(Car_t*) override {}
};

// The mirror-speed target speed (ft/s) from the two line positions
// (segment + t), the line's segment count, the AI car's speed, the player
// point's distance and speed, the distance limit and speed scale.
f32 ScenarioMirrorTargetSpeed(f32 sAi, f32 sPlayer, s32 segments, f32 vAi, f32 dist, f32 vPlayer, f32 limit,
                              f32 scale);

class ScenarioCarC {
 public:
  ScenarioCarC(s32 scenarioId, u16 index);
  ~ScenarioCarC();
  ScenarioCarC(const ScenarioCarC&) = delete;
  ScenarioCarC& operator=(const ScenarioCarC&) = delete;

  void ResetFromDB();
  void CreateAIActions();
  void GroupAIActions();
  void DestroyAIActions();
  void ResetAIActions();
  void Reset();
  u8 EvalHiPriorityActions();
  u8 EvalLoPriorityActions();
  void ExecHiPriorityActions();
  void ExecLoPriorityActions();
  void ProcessTeleportActions();
  void GetStdPlacement(ScenarioCarStdPlacementT* out) const { *out = m_sPlacement; }
  void ResetPosition(const ScenarioCarStdPlacementT* p);
  void ResetDamage();
  void SimulateLaps(s32 laps, f32 lapTime);
  void SimulateLaps(s32 laps, s32 lapOffset, f32 lapTime);
  // Adds an action (tests and the teleport path use it); grouped again.
  void AddAction(ScenarioAIActionC* action);

  s32 m_iScenarioId;
  u16 m_uIndex;
  s32 m_iCarId = -1;
  Car_t* m_pCar = nullptr;
  s8 m_cSetId = 0;
  u32 m_uNumActions = 0;
  ScenarioAIActionC** m_ppActions = nullptr;
  u32 m_uNumHigh = 0, m_uNumLow = 0, m_uNumTeleport = 0;
  ScenarioAIActionC** m_ppHigh = nullptr;
  ScenarioAIActionC** m_ppLow = nullptr;
  ScenarioAIActionC** m_ppTeleport = nullptr;
  ScenarioCarStdPlacementT m_sPlacement;
  ScenarioCarStartT m_sStart;
};

// The speed-zone scenario's car manager; its first word is its car count.
class ScenarioCarMgrC {
 public:
  ScenarioCarMgrC() = default;
  explicit ScenarioCarMgrC(s32 scenarioId);
  ~ScenarioCarMgrC();
  ScenarioCarMgrC(const ScenarioCarMgrC&) = delete;
  ScenarioCarMgrC& operator=(const ScenarioCarMgrC&) = delete;

  s32 m_iNumCars = 0;
  void SelectCars();
  void AssociateCars();
  void SetInitialPositions();
  void SetStdRacerInitialPositions();
  void SetRandRacerInitialPositions();
  void AdvanceToStartLap();
  void Reset();
  ScenarioCarC* CarToScenarioCar(Car_t* car);
  ScenarioCarC* GetCar(s32 index) const { return index >= 0 && index < m_iNumCars ? m_ppCars[index] : nullptr; }
  // The AI's scenario manoeuvres: whether one of the car's high (low)
  // priority actions is active (0 once the scenario is finished), and
  // running the active actions of that priority.
  u8 EvalHighManeuver(Car_t* car);
  u8 EvalLowManeuver(Car_t* car);
  void ExecuteHighManeuver(Car_t* car);
  void ExecuteLowManeuver(Car_t* car);
  // Once per car-physics update: the teleport actions of every car.
  void UpdateTeleportedCars();

  ScenarioCarC** m_ppCars = nullptr;
  ScenarioCarC* m_apCache[44] = {};
  static s32 s_iInstances;
};

class ScenarioC {
 public:
  ScenarioC();
  virtual ~ScenarioC();
  ScenarioC(const ScenarioC&) = delete;
  ScenarioC& operator=(const ScenarioC&) = delete;

  virtual void SetActive();
  virtual void SetFinished();
  virtual void SetEndImmediately();
  virtual u8 DidPlayerWin() = 0;
  virtual void Reset();
  // One frame of the scenario's own logic.
  virtual void Update();
  virtual void LoadScenario(s32 id);
  virtual void UnloadScenario();
  virtual void InitDataToDefaults();

  void ResetData();
  void InitDataFromDB();
  void ExpungePlayer(s32 cause);
  // The scenario cannot be played as set up: at its green it ends at once,
  // failed, with the reason as its end text.
  void Refuse(const char* reason);
  u8 Refused() const { return m_bRefused; }
  void SetEndString(const char* text);
  const char* GetEndString() const { return m_szEndText; }
  s32 GetScenarioID() const { return m_iScenarioId; }
  u8 IsActive() const { return m_bActive; }
  // 1 once the scenario is over; 1 when it must stop at once.
  u8 IsFinished();
  u8 EndImmediately();
  // Game time (ms) at which the finished scenario leaves the race.
  u32 GetExitTime();
  void SetExitTime(u32 t) { m_uExitTime = t; }
  s32 GetSkillLevel();
  // The scenario's forced assists.
  void GetAssistSettings(u8* autoBrake, s32* stability, u8* drivingLine);
  void GetCarPlacementInfo(ScenarioCarPlacementE* kind, s8* placementId) const;
  void GetAllowedFastLineIndices(s8 lines[3]) const;
  void GetCarPlacementSpacing(f32* a, f32* b) const;
  void ActivateAIModifiers();
  ScenarioCarMgrC* GetCarMgr();
  ScenarioRuleMgrC* GetRuleMgr() const { return m_pRuleMgr; }
  s32 GetStartLap() const { return m_iStartLap; }
  f32 GetStartTime() const { return m_fStartTime; }
  char* LengthText() { return m_szLength; }

  s32 m_iScenarioId = -1;
  u8 m_bActive = 0;
  u8 m_bFinished = 0;
  u8 m_bEndImmediately = 0;
  s32 m_iStartLap = 0;
  f32 m_fAISpeedModifier = 1.0f;  // before the first load: no change
  f32 m_fAIPassingModifier = 1.0f;
  f32 m_fAIBlockingModifier = 1.0f;
  f32 m_fStartTime = 0.0f;
  char m_szEndText[50] = {};
  u32 m_uExitTime = 0;
  u8 m_bRefused = 0;
  char m_szRefusal[50] = {};
  char m_szLength[7] = {};
  u8 m_bBrakeAssist = 0;
  s32 m_iStability = 0;
  u8 m_bSteeringAssist = 0;
  s32 m_iSkillLevel = -1;
  s32 m_iDefaultCamera = -1;
  ScenarioCarPlacementE m_ePlacement = SCENARIO_PLACEMENT_STANDARD;
  s8 m_cPlacementId = -1;

  ScenarioCarMgrC* m_pCarMgr = nullptr;
  ScenarioRuleMgrC* m_pRuleMgr = nullptr;
  static s32 s_iInstances;
};

// The current speed-zone scenario and its car manager; null while none.
extern ScenarioC* SZScn_pObj;
extern ScenarioCarMgrC* ScnCarMgr_pObj;

namespace scn {
// The window rule of an action: the new state for a race-completed value.
s32 ActionWindowState(s32 state, f32 start, f32 end, f32 completed);
// Random placement: the next line pick (index into the allowed lines)
// given how many are allowed and the last line; draws from the race stream.
s32 PickRandomLine(const s8 lines[3], s32 n, s32 last);
// The lap fraction moved on by a gap in feet on a track of so many miles,
// wrapped into 0..1.
f32 AdvanceLapFraction(f32 fraction, f32 gapFeet, f32 trackMiles);
// Game time in seconds.
f32 Now();
}  // namespace scn
