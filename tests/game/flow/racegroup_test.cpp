// The race group's frame work, stage by stage, through a test double that
// stands in for the race subsystems: each stage runs its steps in the order
// the race loop needs (draw first, then the controllers, the race, cameras,
// sound and environment, and close the frame last), and the asking steps
// leave out what they should.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/gsflowstages.h"
#include "game/flow/racegroup.h"

namespace {

// What the asking steps answer; the steps seen.
struct AnswersT {
  s32 notLoadingUi = 1, started = 1, notLightning = 1, notLoading = 1, flashes = 1, replayCameras = 1;
};
AnswersT g_answers;
std::string g_seen;

s32 Double(FGRaceStepE step) {
  if (!g_seen.empty()) g_seen += ", ";
  g_seen += FGRaceStepName(step);
  switch (step) {
    case FGR_ASK_NOT_LOADING_UI: return g_answers.notLoadingUi;
    case FGR_ASK_STARTED: return g_answers.started;
    case FGR_ASK_NOT_LIGHTNING: return g_answers.notLightning;
    case FGR_ASK_NOT_LOADING:
    case FGR_ASK_NOT_LOADING_SOUND: return g_answers.notLoading;
    case FGR_ASK_FLASHES: return g_answers.flashes;
    case FGR_ASK_REPLAY_CAMERAS: return g_answers.replayCameras;
    default: return 1;
  }
}

std::string RunFrame(int stage, const AnswersT& answers) {
  g_answers = answers;
  g_seen.clear();
  FGRaceSetStepDouble(Double);
  FGRaceRunStage(stage);
  FGRaceSetStepDouble(nullptr);
  return g_seen;
}

AnswersT With(s32 AnswersT::*field, s32 value) {
  AnswersT a;
  a.*field = value;
  return a;
}

TEST(RaceGroupFrame, EveryStageRunsItsStepsInOrder) {
  const std::string race = "render, input, race, pre-green, cameras, sound, flashes?, flashes, environment, render end, stand-in";
  const std::string caution = "render, input, race, cameras, sound, flashes, render end, stand-in";
  const std::string menu = "render, input, render end, stand-in";
  struct Case {
    int stage;
    AnswersT answers;
    std::string steps;
  } cases[] = {
      {FS_RACE_RACEWEEKEND, {},
       "not loading ui?, render, started?, weekend, not lightning?, race, cameras, sound, environment, render end, "
       "input, stand-in"},
      // Still loading in the interface group: nothing at all.
      {FS_RACE_RACEWEEKEND, With(&AnswersT::notLoadingUi, 0), "not loading ui?"},
      // The weekend was left while drawing: the frame stops there.
      {FS_RACE_RACEWEEKEND, With(&AnswersT::started, 0), "not loading ui?, render, started?"},
      // A lightning challenge's weekend neither races nor moves the cameras.
      {FS_RACE_RACEWEEKEND, With(&AnswersT::notLightning, 0),
       "not loading ui?, render, started?, weekend, not lightning?, sound, environment, render end, input, stand-in"},
      {FS_RACE_REPLAY, {},
       "time, render, replay highlights, input, replay cameras?, cameras, environment, render end"},
      {FS_RACE_REPLAY, With(&AnswersT::replayCameras, 0),
       "time, render, replay highlights, input, replay cameras?, environment, render end"},
      {FS_RACE_QC_WRECKREPLAY, {},
       "time, render, replay wreck, input, replay cameras?, cameras, environment, render end"},
      {FS_RACE_POSTRACEMENU, {}, menu},
      {FS_RACE_BLACKFLAG_MENU, {}, menu},
      {FS_RACE_MARKETING, {}, "time, render, render end, replay marketing, input, cameras, environment"},
      {FS_RACE_RACEINTRO, {},
       "not loading, else sound?, render, input, race, intro, cameras, sound, flashes, render end, stand-in"},
      // While the loading screen is up the intro only keeps the sound going.
      {FS_RACE_RACEINTRO, With(&AnswersT::notLoading, 0), "not loading, else sound?, sound while loading"},
      {FS_RACE_RACEPREGREEN, {},
       "not loading?, render, input, race, pre-green, cameras, sound, environment, flashes, to race, render end"},
      {FS_RACE_RACEPREGREEN, With(&AnswersT::notLoading, 0), "not loading?"},
      {FS_RACE_RACE, {}, race},
      // Crowd flashes only in races, qualifying and lightning challenges.
      {FS_RACE_RACE, With(&AnswersT::flashes, 0),
       "render, input, race, pre-green, cameras, sound, flashes?, environment, render end, stand-in"},
      {FS_RACE_ALLSTAR_RESTART, {}, race},
      {FS_RACE_QC_PITTING, {}, race},
      {FS_RACE_QC_OUT_OF_FUEL, {}, race},
      {FS_RACE_QC_RESTART, {}, race},
      {FS_RACE_QC_FINISH, {}, race},
      {FS_RACE_POSTRACE, {}, race},
      {FS_RACE_ALLSTAR_PACE_BREAK, {}, caution},
      {FS_RACE_QC_COOLDOWN, {}, caution},
      {FS_RACE_QC_PACECAR, {}, caution},
      {FS_RACE_QC_POSTPIT_PACE, {}, caution},
      {FS_RACE_BLACKFLAG_COOLDOWN, {}, caution},
      {FS_RACE_CELEBRATION, {},
       "render, celebration, input, race, cameras, sound, flashes, environment, render end, stand-in"},
      {FS_RACE_VICTORYLANE_POSTRACEMENU, {},
       "victory-lane render, input, cameras, victory-lane render end, stand-in"},
      // The pause: no race, but game time, drawing and input go on.
      {FS_RACE_PAUSE, {}, "render, input, time, render end, stand-in"},
      {FS_RACE_TRANSITIONTOPREGREEN, {}, "stand-in"},
      {FS_RACE_VICTORYLANE, {}, "stand-in"},
      // Stages whose work is their own stage change run no steps.
      {FS_RACE_TRANSITIONTORACE, {}, ""},
      {FS_RACE_RESUME, {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RunFrame(c.stage, c.answers), c.steps) << "stage " << c.stage;
}

}  // namespace
