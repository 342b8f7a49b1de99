// A lightning challenge for the AI tests: scenario car k races as car k, and
// one car has a turn event under way (every car at lap 1.5).
#pragma once
#include <vector>

#include "game/modes/lightning_local.h"

namespace aitest {
inline const lightning::FieldT kMidLap = {
    [](s32) { return s16(1); },  [](s32) { return 0.5f; },      [](s32) { return 0.5f; },
    [](s32 c) { return c; },     [](s32) { return s32(-1); },   [](s32) { return u8(0); },
    [](s32) { return u8(0); },   [](s32) { return 100.0f; },    [](s32) { return s32(2); },
    [](s32) { return s32(0); },  [] { return s32(-1); },        [](s32) { return u8(0); },
    [] { return 0.0f; },
};
// Cars 0..cars-1 in the challenge; `eventCar` has the event (-1: none due).
inline void ScriptChallenge(s32 cars, s32 eventCar) {
  lightning::SetField(&kMidLap);
  lightning::ChallengeRowT c{};
  c.id = 1;
  c.startingLap = 1;
  c.totalLaps = 5;
  c.carCount = cars;
  for (s32& t : c.taskType) t = -1;
  std::vector<lightning::CarRowT> rows(static_cast<size_t>(cars));
  for (s32 k = 0; k < cars; ++k) rows[size_t(k)].scenarioId = rows[size_t(k)].carId = k;
  const lightning::EventRowT turn = {eventCar, 1.0f, 2.0f, 1, 0.25f, 0.0f};
  lightning::BuildDefinition(c, rows.data(), cars, &turn, eventCar >= 0 ? 1 : 0);
  for (s32 k = 0; k < cars; ++k) ScenarioDefGetCarAtIndex(k)->carIndex = k;
  ScenarioSetActive(1);
}
inline void EndChallenge() {
  ScenarioDefKillStruct();
  lightning::SetField(nullptr);
}
}  // namespace aitest
