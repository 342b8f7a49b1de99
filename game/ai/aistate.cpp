// AI state machine: the dispatch tables of the 16 states, the per-tick
// execute and transition steps over the state buckets, and the one
// operation that changes a car's state.
#include <cstring>

#include "game/ai/aicore.h"
#include "game/ai/aiservices.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/world/car.h"

namespace {
using EnterFn = void (*)(Car_t*, s32);
using ExitFn = void (*)(Car_t*, s32);
using CarFn = void (*)(Car_t*);

// Marks the table entries whose bucket the Race state's group execute takes
// whole; it is only ever compared against.
void AISRaceStateExecuteAlias(Car_t*) {}

#define AI_ENTRY(S) &AIS##S##StateEnter,
constexpr EnterFn kEnter[AI_NUM_STATES] = {nullptr, AI_STATE_LIST(AI_ENTRY)};
#undef AI_ENTRY
#define AI_ENTRY(S) &AIS##S##StateExit,
constexpr ExitFn kExit[AI_NUM_STATES] = {nullptr, AI_STATE_LIST(AI_ENTRY)};
#undef AI_ENTRY
#define AI_ENTRY(S) &AIS##S##StateTransition,
constexpr CarFn statetransition[AI_NUM_STATES] = {nullptr, AI_STATE_LIST(AI_ENTRY)};
#undef AI_ENTRY

constexpr CarFn _RaceNormalStateExecute[AI_NUM_STATES] = {
    nullptr,
    &AISPreRaceStateExecute,
    &AISRaceStateExecuteAlias,
    &AISPlayerControlStateExecute,
    &AISPlayerRemoteControlStateExecute,
    &AISPitDrivingStateExecute,
    &AISPitWaitStateExecute,
    &AISPostRaceStateExecute,
    &AISPaceCarOutStateExecute,
    &AISPaceCarPacingStateExecute,
    &AISPaceStateExecute,
    &AISCoolDownStateExecute,
    &AISQCPitStateExecute,
    &AISTutorialStateExecute,
    &AISRemoteAIControlStateExecute,
    &AISPregreenQualifyStateExecute,
};
// During a race weekend pre-race cars race, and cool-down and quick-caution
// pit cars are left alone.
constexpr CarFn _RaceWeekendStateExecute[AI_NUM_STATES] = {
    nullptr,
    &AISRaceStateExecuteAlias,
    &AISRaceStateExecuteAlias,
    &AISPlayerControlStateExecute,
    &AISPlayerRemoteControlStateExecute,
    &AISPitDrivingStateExecute,
    &AISPitWaitStateExecute,
    &AISPostRaceStateExecute,
    &AISPaceCarOutStateExecute,
    &AISPaceCarPacingStateExecute,
    &AISPaceStateExecute,
    nullptr,
    nullptr,
    &AISTutorialStateExecute,
    &AISRemoteAIControlStateExecute,
    &AISPregreenQualifyStateExecute,
};

bool ValidState(s32 s) { return s >= 0 && s < AI_NUM_STATES; }
}  // namespace

void AIStateProcesses(Car_t* const (*buckets)[AI_UPDATES_PER_TICK + 1]) {
  // The race type holds for the tick: asked once, not once a state.
  const CarFn* table = RSRaceTypeIsRaceWeekend() ? _RaceWeekendStateExecute : _RaceNormalStateExecute;
  for (s32 s = 0; s < AI_NUM_STATES; ++s) {
    const CarFn fn = table[s];
    Car_t* const* row = buckets[s];
    if (fn == &AISRaceStateExecuteAlias) {
      AISRaceStateExecute(row);
    } else if (fn && row[0]) {
      for (s32 k = 0; k <= AI_UPDATES_PER_TICK && row[k]; ++k) fn(row[k]);
    }
  }
}

void AIStateTransitions(Car_t* const (*buckets)[AI_UPDATES_PER_TICK + 1]) {
  for (s32 s = 0; s < AI_NUM_STATES; ++s) {
    Car_t* const* row = buckets[s];
    if (!row[0] || !statetransition[s]) continue;
    for (s32 k = 0; k <= AI_UPDATES_PER_TICK && row[k]; ++k) statetransition[s](row[k]);
  }
}

void AIStateDataInit(AIStateData_t* data, s32 state) {
  data->eState = state;
  std::memset(data->aData, 0, sizeof data->aData);
}

void AIStateChange(Car_t* car, s32 newState) {
  AICarData_t* d = AICarGetData(car);
  // A state outside the table would index past the dispatch tables.
  if (!d || !ValidState(newState)) return;
  const s32 i = car->iCarIndex;
  const s32 old = RMOGetCarState(i);
  if (old != newState) {
    AIManeuverDataInit(&d->CurManeuver);
    AIManeuverDataInit(&d->PrevManeuver);
    AIManeuverStaticDataInit(&d->ManeuverStatic);
    AIManeuverResetSpeedHandicap(car);
  }
  if (ValidState(old) && kExit[old]) kExit[old](car, newState);
  RMOSetCarState(i, newState);
  AIStateDataInit(&d->StateData, newState);
  d->StateData.eState = newState;
  if (kEnter[newState]) kEnter[newState](car, old);
}
