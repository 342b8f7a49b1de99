// Speed zone and style points.
#pragma once
#include "platform/types.h"

// Creates the speed-zone scenario object.
void SpeedZoneMgrInit();
// Deletes it.
void SpeedZoneMgrShutdown();
// Loads a scenario and sets race type 7.
void SpeedZoneMgrStartScenario(s32 id);
// Fills the game information for the chosen scenario before its load.
void SpeedZoneMgrSetupGameInfo();
// Puts the running scenario back to its start for a restart.
void SpeedZoneMgrRestartScenario();
// Unloads the scenario.
void SpeedZoneMgrEndScenario();
// The chosen scenario.
s32 SpeedZoneMgrGetCachedId();
// Starts the blocking-arrow overlay.
void SZBlockArrowInit();
// Stops it.
void SZBlockArrowShutdown();
class StylePointsManagerC {
 public:
  // Creates the style-points manager.
  static void Create();
  // Destroys it.
  static void Destroy();
  // Clears the recent-achievements log.
  static void ResetAchievementsLog();
  // Writes the logged achievements to the database.
  static void LogAchievements();
  // The manager, or null while it does not exist.
  static StylePointsManagerC* Instance();
  // Marks the style tasks a player completed in the race just ended.
  void CheckForCompletedTasks(s32 kind, s32 series, s32 trackId, s32 driverId, s32 finishPosition);
  // Marks an achievement done.
  static void SetAchievementCompleted(s32 achievement);
  // A player leads the race into its last lap.
  void PlayerLeadingLastLap();
  // Adds points to the player's style-points bank.
  void AddPoints(s32 points);
  // Keeps the longest drafting time (leading: intimidating).
  void SetDraftingTime(u8 leading, f32 seconds);
  // The style tasks of a qualifying position (from 0).
  void CheckQualifyingTasks(s8 position);
  // Marks the happy-hour style tasks met in the session just left.
  void CheckHappyHourTasks();
  // Keeps the player's allies, grudges and career standing before a race.
  void StorePreRaceStats();
};
