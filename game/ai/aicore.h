// AI core: the AI tick and its car scheduling, the per-car AI data, lines and
// line changes, the state machine, configuration, output, recorded line
// speeds with speed compensation, and kinematic line motion.
//
// The per-car AI data lives in one table indexed by car index (AICarGetData);
// the few fields the race world reads sit in the car record's own AI part
// (`Car_t::ai`): the two line records, the target line, the commanded speed
// (fTargetSpeed), the handicap speed (fTopSpeed) and the motion model.
#pragma once
#include <string>
#include "Source/Common/vector/vector.h"
#include "game/ai/ai.h"
#include "game/world/car.h"
#include "game/world/ptrack_query.h"
#include "platform/types.h"

struct Car_t;

// ---- [SECTION] Constants ------------------------------------------------------------
inline constexpr s32 AI_LINE_NONE = 20;   // no line; in a query: the record's own line
inline constexpr s32 AI_NUM_STATES = 16;
inline constexpr s32 AI_UPDATES_PER_TICK = 6;
inline constexpr f32 AI_MPH_TO_FTPS = 1.4666667f;

enum AICarStateE : s32 {
  AI_STATE_NONE = 0,
  AI_STATE_PRERACE = 1,
  AI_STATE_RACE = 2,
  AI_STATE_PLAYERCONTROL = 3,
  AI_STATE_PLAYERREMOTECONTROL = 4,
  AI_STATE_PITDRIVING = 5,
  AI_STATE_PITWAIT = 6,
  AI_STATE_POSTRACE = 7,
  AI_STATE_PACECAROUT = 8,
  AI_STATE_PACECARPACING = 9,
  AI_STATE_PACE = 10,
  AI_STATE_COOLDOWN = 11,
  AI_STATE_QCPIT = 12,
  AI_STATE_TUTORIAL = 13,
  AI_STATE_REMOTEAICONTROL = 14,
  AI_STATE_PREGREENQUALIFY = 15,
};

enum AIManeuverE : s32 {
  AIM_DRIVE = 0,
  AIM_PIT = 1,
  AIM_PASS = 2,
  AIM_MOVEASIDE = 3,
  AIM_SIDESWIPE = 4,
  AIM_REAREND = 5,
  AIM_QUARTERPANEL = 6,
  AIM_BLOCK = 7,
  AIM_AVOID = 8,
  AIM_RECOVER = 9,
  AIM_TURNAROUND = 10,
  AIM_STOPORDIE = 11,
  AIM_SCENARIOHIGH = 12,
  AIM_SCENARIOLOW = 13,
};

// ---- [SECTION] Records -----------------------------------------------------------------
// A manoeuvre record: which manoeuvre, whether it holds the aim point, its
// target car (car index, -1 none) and its own data.
struct AIManeuver_t {
  s32 eManeuver;
  u8 bHoldAim;
  s32 iTargetCar;
  f32 afData[12];
};
// Manoeuvre data kept across manoeuvre changes.
struct AIManeuverStaticT {
  f32 afData[8];
};
// The state id and the state's own 72 bytes, zero when the state is entered.
struct AIStateData_t {
  s32 eState;
  u8 aData[72];
};
static_assert(sizeof(AIStateData_t) == 76);

// Racing-speed data (kept by the racing-speed services).
struct AISpeedBlock_t {
  u32 uSpeedUpdateTick;
  f32 fLineSpeed;
  f32 fHandicapSpeed;
  f32 fSpeedHandicap;
  f32 fDifficultyMod;
  f32 fSpeedCompMod;
  f32 fAbilityMod;
  f32 fEngineUpgradeMod;
  f32 fManeuverMod;
  f32 fTireWearMod;
  f32 fDraftCompMod;
  f32 fReturnMod;
};

// One car's AI data beyond what the car record carries itself.
struct AICarData_t {
  Vec4_t vTargetPos;
  s32 iTargetSeg;
  f32 fTargetT;
  f32 fTargetInOut;
  f32 fTargetLineInOut;
  f32 fInsideApronInOut, fOutsideApronInOut;
  f32 fInsideCurbInOut, fOutsideCurbInOut;
  AIManeuver_t CurManeuver;
  AIManeuver_t PrevManeuver;
  AIManeuverStaticT ManeuverStatic;
  AIStateData_t StateData;
  f32 fContactManeuverValue;
  u8 bPitStopAborted;
  u8 bRegainControl;
  u32 uPitServiceFlags;
  LineId_t EndLine;
  u32 uPitValue0;
  s16 iPitPlanValue;
  s16 iPitStopLap;
  s16 uPrevPitStopLap;
  u16 uNumPitStops;
  u8 bLeaveStall;
  u8 bPitStopDone;
  u8 bPitDecisionFlag;
  u8 bPitting;
  AISpeedBlock_t Speed;
  u8 bInHumanDraftTrain;
  u8 bDraftingHuman;
  Vec4_t vAimPoint;
  u32 uLateralShiftClass;
  f32 fManeuverTime0, fManeuverTime1;
  s32 iWeavePhase;
  f32 fDrvSpeed, fDrvSpeedSpread, fDrvControl, fDrvDurability, fDrvAggression, fDrvDefence, fDrvPitQuality;
  f32 afContact[2];
  f32 fWeaveNextCheck, fWeaveEnd;
  u8 bWeaving;
  f32 fWeaveOffset;
  u8 uWeaveFlip;
  s32 iUpdateSlot;
  u32 ePrevState;
  u8 bOutOfRace;
  u8 bOutForPoints;
  u8 bWillReturnToRace;
  u8 bReturnedToRace;
  s32 iInStall;      // 1 while parked in its pit stall
  u8 uPitNowAnswer;  // the answer to the pit-now question
  u8 bLeftSections;  // the car has left track sections 1-2; cleared at every green
};

// The module's global record.
struct AIGlobals_t {
  u8 bOn;
  s32 iLastUpdatedCar;
  Car_t* pLeadPlayerCar;  // null when no human player's car qualifies
  f32 fLaneFactor;
  f32 fInsideWallClearance;
  f32 fOutsideWallClearance;
  f32 fTargetInOutDeltaLimit;
  f32 fPitApproachOffset;
  u32 uNumFastLanes;
  u32 uBypassLinesPerPitRoad;
  u8 uNumActiveCars;
  f32 fLastWarningLap[4];
  u8 bLeaderPastStartMark;
  u8 bSpeedOverride;
  f32 fSpeedOverride;
  f32 fPassingModifier;
  f32 fBlockingModifier;
};
extern AIGlobals_t AI_Globals;

// The per-tick schedule: the chosen cars, and the same cars by AI state.
struct AISchedule_t {
  Car_t* apUpdate[AI_UPDATES_PER_TICK];
  Car_t* apBucket[AI_NUM_STATES][AI_UPDATES_PER_TICK + 1];
};

// ---- [SECTION] AI tick (ai.cpp) ---------------------------------------------------------
// Seconds between two decision updates of one car.
f32 AISecondsBetweenUpdates();
void AIActivateSpeedModifierOverride(f32 value);
void AIDeactivateSpeedModifierOverride();
void AIActivateGlobalPassingModifier(f32 value);
void AIDeactivateGlobalPassingModifier();
void AIActivateGlobalBlockingModifier(f32 value);
void AIDeactivateGlobalBlockingModifier();
// Chooses this tick's cars (at most six, round robin) into the schedule.
void AIChooseCarsToUpdate(AISchedule_t* schedule);
// 1 when the car is active and may be scheduled (a car not simulated only in
// proxy state).
u8 AICarIsSchedulable(s32 car);

// ---- [SECTION] Car data and aim points (aicar.cpp) -------------------------------------------
// The AI data of a car (by its index); null for a car outside the table.
// Inline: the AI asks them some ten million times a race.
extern AICarData_t _AICar_aData[CAR_MAX];
inline AICarData_t* AICarGetDataByIndex(s32 car) { return car >= 0 && car < CAR_MAX ? &_AICar_aData[car] : nullptr; }
inline AICarData_t* AICarGetData(const Car_t* car) { return car ? AICarGetDataByIndex(car->iCarIndex) : nullptr; }
u8 AICarIsSeriouslyDamaged(Car_t* car);
u8 AICarIsPitting(const Car_t* car);
u8 AICarIsFacingWrongWay(const Car_t* car);
u8 AICarIsFacingInside(const Car_t* car);
u8 AICarYawIsStable(const Car_t* car);
// The lateral shift a car may make per aim point, in feet.
f32 _AICarGetAllowedLateralShift(const Car_t* car);

// ---- [SECTION] Lines (ailine.cpp) -------------------------------------------------------------
void AILineInit(s32 n);
void AILineShutdown();
AILine_t* AILineGetReference(s32 i);
AILine_t* AILineGetCurrent(s32 i);
void AILineCalcNearestPointsOnCurrentLines();
// 1 when the car arrived on the line by this call.
u8 AILineAttemptLineChange(Car_t* car, s32 type, u8 index);
LineId_t AILineGetNextLine(const Car_t* car);
// The next line from c towards d for a car with that stall and pit road.
LineId_t _AILineGetNext(LineId_t c, LineId_t d, s32 stall, s32 road);
// 1 when the switch from the car's current line to next may happen now.
u8 AILineSwitchIsPossible(const Car_t* car, LineId_t next);
u8 AILineIsCarAtEndOfLine(const Car_t* car);
u8 AILineIsCarOnLine(s32 car, f32 maxInOut, f32 maxDegrees);
inline bool AILineIsPitLineType(s32 type) { return (type >= 2 && type <= 11) || type == 18; }
s32 AILineGetPitRoadIndexFromCurLine(const Car_t* car);
s32 AILineGetStallLineIndex(const LineId_t* pitEntry, s32 stall);
u8 AILinePitToStopStartsBeforePitBypass(const LineId_t* pitToStall, s32 road);
u8 AILineStopToPitEndsAfterPitBypass(const LineId_t* stallToPit, s32 road);
s32 AISSelectFastLine(const Car_t* car);
s32 AISSelectFastLineForPitting(const Car_t* car);
u8 AILDoFastLinesMergeInTurn(s32 kind, s32 a, s32 b);
u8 AILDoFastLinesMerge(const PtkTrackSectionInfo_t* info, s32 a, s32 b);
// The switch table entry from one line type to another (1 outside the table).
u8 AILineSwitchValue(s32 from, s32 to);
// Cache statistics for tests: lookups so far.
u32 AILineGetLookupCount();
// Empties the nearest-point cache.
void AILineClearCache();

// ---- [SECTION] State machine (aistate.cpp) --------------------------------------------------------
void AIStateProcesses(Car_t* const (*buckets)[AI_UPDATES_PER_TICK + 1]);
void AIStateTransitions(Car_t* const (*buckets)[AI_UPDATES_PER_TICK + 1]);
void AIStateDataInit(AIStateData_t* data, s32 state);

// ---- [SECTION] Configuration (aiconfig.cpp) --------------------------------------------------------
void AISetSkillLevel(s32 level);
void AIReadTrackData();
f32 AIGetInsideWallClearance();
f32 AIGetOutsideWallClearance();
f32 AIGetTargetInOutDeltaLimit();
// The shaping of one rating: value x scale, limited to [minimum, maximum].
f32 AIShapeRating(f32 value, f32 scale, f32 minimum, f32 maximum);

// ---- [SECTION] Output (aioutput.cpp) -------------------------------------------------------------
void AIOutput(Car_t* car);
void AIOutputSteering(Car_t* car);
void AIOutputSetMaxThrottle(f32 value);
void AIOutputResetMaxThrottle();
f32 AIOutputGetMaxThrottle();
void AITHConstructor();
void AITHDestructor();
void AITHProcess();

// ---- [SECTION] Line speeds and speed compensation (aispeeds.cpp) ----------------------------------
// Loads a speeds blob already in memory (the constructor's work after the
// read); false when the blob is malformed. The blob must outlive the use.
bool AISpeedsLoadBlob(u8* blob, u32 size);
void AISpeedsUnloadBlob();
// Checks, while no race runs, that the current race's speeds entry loads;
// false with the reason in why otherwise.
bool AISpeedsCheck(std::string* why);
void AISCConstructor();
void AISCDestructor();
f32 AISCCalculate(const Car_t* car);
u8 AISCIsEnabled();
u8 AISCGetTargetPos();
// The speed change (ft/s, -9.5..0) at which the target car covers the laps
// left while the player covers them plus the gap dt.
f32 AISCFormula(f32 dt, f32 lengthFt, f32 lapTime, f32 laps);
// The target position for a career rating in a series (0..4).
u8 AISCCareerTargetPos(f32 rating, s32 series);

// ---- [SECTION] Kinematic line motion (aispline.cpp) --------------------------------------------------
void AICarSetSpeed(Car_t* car);
void AICarSetFakeRPM(Car_t* car);
f32 _AngVelFromAngDiff(s32 a, s32 b, f32 dt);
