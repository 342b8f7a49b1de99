// Internals of the quick cautions, for their own files and their tests.
#pragma once
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"

inline constexpr s32 QC_MAX_CARS = 44;

struct QCPitQuery_t {
  u8 asked;
  u8 eligible;
  u8 pastQueryEnd;
};

// The one record of the quick-caution module, cleared by QCInit.
struct QCData_t {
  u32 ticks;
  Car_t* firstCautionCar;
  u8 lappedLine[QC_MAX_CARS];
  u8 primaryLine[QC_MAX_CARS];
  u8 prePitPaceOrder[QC_MAX_CARS];
  u8 prePitLapsDown[QC_MAX_CARS];
  u8 pittingList[QC_MAX_CARS];
  s32 snapshotLapsDown[QC_MAX_CARS];
  u8 snapshotPositions[QC_MAX_CARS];
  Car_t* luckyDog;
  u8 lappedCount;
  u8 primaryCount;
  u8 prePitOrderValid;
  u8 pittingCount;
  QCPitQuery_t pitQueries[4];
  s32 yellowTicks;
  f32 stageTimer;
  u8 cautionLaps;
  u8 initialised;
  u8 pitsOpen;
  f32 savedLapFractions[QC_MAX_CARS];
  u8 pittingEntered;
  u8 pittingDone;
  u8 engineSmoke[4];
  u8 countsFromNextCrossing[QC_MAX_CARS];
  u8 pittedLastCaution[QC_MAX_CARS];
  s32 posBeforeLastPit[QC_MAX_CARS];
};
extern QCData_t _QC_Data;
extern u8 _QC_bTransitioningToRestart;
extern u8 _QC_bTransitionStarted;
extern u8 _QC_bTeleportationDone;
extern u8 _QC_bButtonThrough;

// A test may answer the race table's caution-lap count instead of the
// database (negative restores the database).
void QCSetCautionLapsOverride(s32 laps);
// The race flow's active stage and the stage asked for (the race logic's
// hooks, which a test may take over).
int QCActiveStage();
u8 QCRequestStage(int stage);

// ---- sequence ---------------------------------------------------------------------
void _QCPlayerControlTransferProcess();
u8 _QCQuickCautionShouldStart();
void _QCToggleDamageAllowed(u8 on);
void _QCHandleLimitedRepairs();
void _QCTeleportToRestart();

// ---- caution line -------------------------------------------------------------------
void _QCGetCurrentLapPercents(f32* out);
void _QCTransitionOutOfPaceCar();
void _QCRearrangeFieldBasedOnSnapshot(u32 table);
void _QCCalculateRestartLines();
void _QCCalculateAllStarDoubleFileRestartLines();
void _QCTeleportCarsToInitPos(u32 table, u8 withPaceCar, u32 paceTable);
void _QCTeleportCarsToSavedLapPercents(const f32* fractions);
void _QCEnforceGreenWhiteCheckeredRule();
u8 _QCUseLastLapsOfRaceRestartRules();
void _QCPostPitPaceLineUp();
void _QCRestartLineUp();
void _QCTeleportToFinish();
u8 _QCBlownTires(s32 car);
s32 _QCLineCompare(void* a, void* b);
s32 _QCLineLastLapsOfRaceCompare(void* a, void* b);
s32 _QCRearrangeForPittingCompare(void* a, void* b);
s32 _QCRearrangeForFinishCompare(void* a, void* b);
s32 _QCLineForPittingCompare(void* a, void* b);

// ---- lap simulation -------------------------------------------------------------------
void _QCCalculateLapsToSimBeforePitting(const f32* start, const f32* end, f32* laps);
void _QCCalculateLapsToSimAfterPitting(f32 extra, const f32* start, const f32* end, f32* laps);
void _QCCalculateLapsToSimForSimpleTransition(f32 extra, const f32* start, const f32* end, f32* laps);
void _QCSimulateLaps(const f32* start, const f32* end, const f32* laps, u8 pitting);
// One lap at pace in seconds: track length x 3600 / recorded speed; 0 when
// the recorded speed is not positive (no time passes rather than forever).
f32 _QCPaceLapTime();
// A test may fix the pace lap time in seconds (negative restores the track's).
void QCSetPaceLapTimeOverride(f32 seconds);

// ---- pitting ----------------------------------------------------------------------------
void _QCTransitionToPitting(int from);
void _QCTeleportToPitting();
void _QCPittingLogic();
void _QCSimulatePittingPostPitting();
void _QCSimulatePittingPostCooldown();
void _QCClearEffectsForPitting();
void _QCEngineSmokeForPlayer(s32 player);
void _QCCompleteStop(Car_t* car);
