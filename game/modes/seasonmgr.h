// Season, career and play-off managers and their statistics.
#pragma once
#include "platform/types.h"

// Starts the season manager (0 season, 1 career, 2 play-off).
void SeasonMgrInit(s32 mode);
// Stops the season manager.
void SeasonMgrShutdown();
// True while a season, career or play-off runs.
u8 SeasonMgrIsActive();
// Starts the career managers.
void CareerMgrInit();
// Stops the career managers.
void CareerMgrShutdown();
// Marks the season statistics manager started.
void SeasonStatMgrInit();
// Wipes the season statistics tables.
void SeasonStatMgrShutdown();
// Rebuilds unlocked content from the database.
void UnlockRefresh();

// The 12-byte appointment record of the season schedule.
struct SeasonAppointmentT {
  u16 raceId;    // 0xFFFF none
  u16 sessions;  // RaceSessionE bits
  u8 week;
  u8 pad[3];
  u32 day;
};
// Copies out the appointment being run (race id 0xFFFF when none).
void SeasonMgrGetCurrentAppt(SeasonAppointmentT* out);
// Percent (0-100) of the season schedule completed.
s32 SeasonMgrGetPctComplete();
// The season player's rating.
f32 SeasonMgrGetPlayerRating();
// The car the career player drives in the series; -1 when none.
s32 CareerMgrGetPlayerCarId(s32 series);
// The career player's rating.
f32 CareerMgrGetPlayerRating();
// Clears the stored qualifying times of the series.
void SeasonStatMgrWipeDriverQualifyingStatsPerSeries(s32 series);
// Makes the legend cars eligible only where unlocked.
void UnlockRefreshLegendDrivers();
// 1 and *position 0 when an enabled qualify card exists for the track.
s32 UnlockApplyQualifyCard(s32 player, s32* position, s32 trackId);
// True when the race is a charity event.
u8 RaceIsCharityEvent(s32 raceId);
// Fills the charity field; returns the number of drivers entered.
s32 CharityEventSelectDrivers(s32 raceId);
// The car the player drives in a showdown; -1 when none.
s32 ShowdownGetPlayerCarId(s32 showdownId);
// The showdown of a race.
s32 ShowdownGetShowdownId(u16 raceId);
// Selects the challenger; returns the number of AI cars added.
s32 ShowdownSelectAIDriver(u16 raceId);
class HiredDriverManagerC {
 public:
  // The driver hired to race the series in the player's place; -1 if none.
  static s32 GetHiredBackupDriver(s32 series);
  // His salary in the series he was hired for.
  static s32 GetHiredBackupDriverSalary(s32 series);
  // Releases him.
  static void FireBackupDriver(s32 series);
  // True for one of the player's hired backup drivers.
  static u8 IsBackupDriver(s32 driverId);
  // Record that driver's last race.
  static void SetLastRaceId(s32 driverId, u32 raceId);
  static void SetLastRaceEarnings(s32 driverId, u32 amount);
  static void SetLastRaceEndPosition(s32 driverId, s32 position);
};
class SeasonDateC {
 public:
  // The current season year; 2004 outside the season and career.
  static s32 GetCurYear();
  // The current date, and setting it (whole or by week or day).
  static void GetCurDate(SeasonDateC* out);
  static void SetCurDate(const SeasonDateC* date);
  static void SetCurWeek(u8 week);
  static void SetCurDay(u32 day);
  s32 m_iYear = 2004;
  u8 m_uWeek = 0;
  u32 m_uDay = 0;
};
// Stores a driver's qualifying time (ms) when it beats the stored one.
void SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(s32 driverId, s32 series, s32 ms);
// Works out the season awards after a race.
void SeasonStatMgrCalculateAwards();

// ---- appointments and years, as the mode flow groups use them ----------------
// Sets the game up for an appointment of the season or the career.
void SeasonMgrStartAppt(const SeasonAppointmentT* appt);
void CareerMgrStartAppt(const SeasonAppointmentT* appt);
// Books the result of the appointment just raced.
void SeasonMgrFinishAppt();
void CareerMgrFinishAppt();
// The next appointment of the schedule (race id 0xFFFF when none), and a way
// to set it.
void SeasonMgrGetNextAppt(SeasonAppointmentT* out);
void SeasonMgrSetNextAppt(const SeasonAppointmentT* appt);
// Starts a new season year.
void SeasonMgrStartNewYear(s32 a, s32 b);
// 0 season not complete, 1 year complete, 2 final career year complete.
s32 SeasonMgrEndOfYear();
// Unlocks the championship card once the championship is won.
void SeasonMgrUnlockChampionshipCard();
// Puts back the career driver a testing session lent out.
void CareerMgrRestoreCachedDriverInfo();
// The play-off's "go straight on to the next race" mark.
u8 DravinMgrGetContinueToNextRaceFlag();
void DravinMgrSetContinueToNextRaceFlag(u8 on);
class SeasonScheduleC {
 public:
  // The next unattended race appointment from today; race id 0xFFFF if none.
  static void GetNextRaceToAttend(SeasonAppointmentT* out);
  // The next appointment the player attends (race id 0xFFFF if none).
  static void GetNextAppointmentToAttend(SeasonAppointmentT* out);
  // Calls fn for every appointment from (fromWeek, fromDay) to (toWeek,
  // toDay) of the year, in calendar order.
  using IterateFn = void (*)(const SeasonAppointmentT* appt);
  static void IterateAppointments(s32 year, u8 fromWeek, u32 fromDay, u8 toWeek, u32 toDay, IterateFn fn);
  // 0 simulated, 1 attended by the player, other values skipped.
  static s32 GetAppointmentAttendance(const SeasonAppointmentT* appt);
  // Appointments still active on a date.
  static s32 GetNumActiveAppointments(const SeasonDateC* date);
  // The latest appointment of a series up to a date (race id 0xFFFF if none).
  static void GetLatestAppointmentInASeries(SeasonAppointmentT* out, s32 series, const SeasonDateC* date,
                                            u8 dayHasActive);
};
class EconomyManagerC {
 public:
  // The career player's bank balance.
  static s32 GetBalance();
  // Credits career income of a kind (a four-character id, first character
  // in the top byte) in a series.
  static void Deposit(s32 amount, u32 kind, s32 series);
};
// Updates the career player's ratings after a charity event.
void CareerPlayerRatingsUpdateAfterCharity(u16 raceId);
// The player's career prestige.
int CareerPlayerRatingsGetPrestige();
// The engine upgrade (percent) the career gives computer cars.
s8 CareerMgrGetAIEngineUpgradeFactor();
// 1 while the reward card is locked at that level.
u8 UnlockIsCardLocked(s32 card, s32 level);
