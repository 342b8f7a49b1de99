// The style-points bank: the points earned and available to spend, the
// achievements completed, and a short log of those completed lately.
#pragma once
#include "platform/types.h"

// The kind of race a task check is for, from the running flow group.
enum StyleTaskTypeE : s32 {
  STYLETASK_OTHER = -1,
  STYLETASK_SINGLE_RACE = 0,
  STYLETASK_SEASON = 5,
  STYLETASK_LIGHTNING = 6,
  STYLETASK_SPEED_ZONE = 7,
  STYLETASK_CAREER = 8,
  STYLETASK_PLAYOFF = 9,
};

// A speed-zone medal; 4 names the fourth goal value in the goal look-ups.
enum SpeedZone_MedalE : s32 {
  SZ_MEDAL_NONE = 0,
  SZ_MEDAL_BRONZE = 1,
  SZ_MEDAL_SILVER = 2,
  SZ_MEDAL_GOLD = 3,
  SZ_MEDAL_FOURTH = 4,
};

class StylePointsManagerC {
 public:
  static constexpr s32 kLogSize = 30;

  // Creates the manager (once).
  static void Create();
  // Destroys it.
  static void Destroy();
  // The manager, or null while it does not exist.
  static StylePointsManagerC* Instance();

  // Adds to both the total ever earned and the points available.
  void AddPoints(s32 points);
  s32 TotalPoints();
  s32 AvailablePoints();
  u8 CanPurchase(s32 price);
  // Spends the price when enough points are available; 1 when spent.
  u8 Purchase(s32 price);

  // Notes an achievement; in the front end it is recorded at once.
  void AchievementCompleted(s16 id);
  // The same on the manager, when it exists.
  static void SetAchievementCompleted(s32 achievement);
  // Records the noted achievements; the log then holds the new ones.
  void LogAchievements();
  u8 WasRecentlyAchieved(s16 id) const;
  // Empties the log and forgets the pre-race values and drafting times.
  void ResetAchievementsLog();
  s32 GetTaskPoints(s16 id);

  // Keeps the player's allies, grudges and career standing before a race.
  void StorePreRaceStats();
  // Keeps the longest shared draft of the race (mode2: draft mode 2).
  void SetDraftingTime(u8 mode2, f32 seconds);
  // The player led the race into its last lap.
  void PlayerLeadingLastLap();

  // Marks the style tasks a player completed in the race just ended.
  void CheckForCompletedTasks(s32 kind, s32 series, s32 physicalTrack, s32 driverId, s32 finishPosition);
  // The style tasks of a qualifying position (from 0).
  void CheckQualifyingTasks(s8 position);
  // Marks the happy-hour style tasks met in the session just left.
  void CheckHappyHourTasks();
  void CheckMerchandiseEarnings(u32 earnings);
  void CheckForSpeedZoneTasks();
  void CheckForChampionshipWins(s32 driver, s32 series);

  void AwardLightningChallengeComplete(s32 challenge);
  void AwardSpeedZoneComplete(u8 levelType, SpeedZone_MedalE medal);
  static s32 GetLightningChallengeSkillPoints(s32 challenge);
  static s32 GetSpeedZonePoints(u8 levelType, SpeedZone_MedalE medal);

 private:
  StylePointsManagerC() = default;
  void LogAchievement(s16 id);
  // Marks an id completed and pays its points; false when done before.
  bool Record(s16 id);
  void Append(s16 id);

  s32 m_iLogCount = 0;
  s16 m_aLog[kLogSize] = {};
  u32 m_uAlliesBefore = 0;
  u32 m_uGrudgesBefore = 0;
  s32 m_iLevelBefore = 0;
  s32 m_iRatingBefore = 0;
  s32 m_iPrestigeBefore = 0;
  f32 m_fDraftTime = 0.0f;
  f32 m_fDraftTimeMode2 = 0.0f;
  u8 m_bLedLastLap = 0;
  u8 m_bStatsStored = 0;

  static StylePointsManagerC* s_pInstance;
};
