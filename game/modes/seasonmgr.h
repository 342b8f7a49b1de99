// Season, career and play-off managers and their statistics.
#pragma once
#include "game/modes/unlock.h"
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
// Backup drivers the career player hires to race a series in his place
// ('DHAC'); an empty singleton over the table.
class HiredDriverManagerC {
 public:
  static void Create() {}
  static void Destroy() {}
  // The driver hired to race the series in the player's place; -1 if none.
  static s32 GetHiredBackupDriver(s32 series);
  // The series a driver is hired for; -1 if none.
  static s32 GetHiredSeries(s32 driverId);
  // A hired driver's salary in the series he was hired for.
  static s32 GetHiredBackupDriverSalary(s32 driverId);
  // A driver's salary per race in a series, from his car's popularity.
  static s32 GetBackupDriverSalary(s32 series, s32 driverId);
  // The backup drivers in table order, at most room of them; answers the count.
  static s32 GetBackupDriverList(s32* out, s32 room);
  static void HireBackupDriver(s32 series, s32 driverId);
  // Releases a driver (series -1).
  static void FireBackupDriver(s32 driverId);
  // Withdraws a driver's salary after a race he ran.
  static void PayHiredBackupDriver(s32 driverId);
  // True for one of the player's backup drivers.
  static u8 IsBackupDriver(s32 driverId);
  // Record that driver's last race.
  static void SetLastRaceId(s32 driverId, u32 raceId);
  static void SetLastRaceEarnings(s32 driverId, u32 amount);
  static void SetLastRaceEndPosition(s32 driverId, s32 position);
  static constexpr s32 s_uMinSalary = 1500;
  static constexpr s32 s_uMaxSalary = 125000;
  static constexpr s32 s_uMinPopularity = 0;
  static constexpr s32 s_uMaxPopularity = 100;
};
// Days of the season calendar's week.
enum DayE : u32 {
  DAY_MONDAY = 0,
  DAY_TUESDAY = 1,
  DAY_WEDNESDAY = 2,
  DAY_THURSDAY = 3,
  DAY_FRIDAY = 4,
  DAY_SATURDAY = 5,
  DAY_SUNDAY = 6,
};
// A date of the season calendar: 52 weeks of 7 days a year. The current date
// is the one row of 'TDES'; every read goes to the table.
class SeasonDateC {
 public:
  // The current date.
  SeasonDateC();
  SeasonDateC(u16 year, u8 week, u32 day) : m_uYear(year), m_uWeek(week), m_uDay(day) {}
  // (year x 52 + week) x 7 + day, in unsigned 32-bit arithmetic.
  u32 CountDays() const;
  bool operator<(const SeasonDateC& o) const;
  bool operator<=(const SeasonDateC& o) const;
  // The next day (the value only, never the stored date).
  SeasonDateC& operator++();

  // The current season year; 2004 outside the season and career groups.
  static u16 GetCurYear();
  static u8 GetCurWeek();
  static u32 GetCurDay();
  // The current date, and setting it (whole or by year, week or day).
  static void GetCurDate(SeasonDateC* out);
  static void SetCurDate(const SeasonDateC* date);
  static void SetCurYear(u16 year);
  static void SetCurWeek(u8 week);
  static void SetCurDay(u32 day);
  // Moves the stored date on by one day.
  static void AdvanceCurDateByOneDay();

  u16 m_uYear;
  u8 m_uWeek;
  u32 m_uDay;
};
// Stores a driver's qualifying time (ms) when it beats the stored one.
u8 SeasonStatMgrUpdateDriverQualifyingTimeIfBetter(s32 driverId, s32 series, s32 ms);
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
// Starts a year for a series: years is 0 for a new season or play-off, 1 at
// a career's rollover. Answers 0.
s32 SeasonMgrStartNewYear(s32 years, s32 series);
// 0 season not complete, 1 year complete, 2 final career year complete.
s32 SeasonMgrEndOfYear();
// Unlocks the championship card once the championship is won.
void SeasonMgrUnlockChampionshipCard();
// Puts back the career driver a testing session lent out.
void CareerMgrRestoreCachedDriverInfo();
// The play-off's "go straight on to the next race" mark.
u8 DravinMgrGetContinueToNextRaceFlag();
void DravinMgrSetContinueToNextRaceFlag(u8 on);
// AttendanceE: 0 not attended, 1 in progress, 2 attended, 3 attended by the
// hired backup driver. Unattended is 0 or 1; complete is 2 or 3.
enum AttendanceE : u8 {
  ATTEND_NOT = 0,
  ATTEND_IN_PROGRESS = 1,
  ATTEND_ATTENDED = 2,
  ATTEND_BACKUP = 3,
};
// The schedule of the current season: rows of 'DHCS', one year only. Holds no
// data of its own.
class SeasonScheduleC {
 public:
  // At most two appointments on a day.
  static constexpr u8 s_uMaxNumApptsPerDay = 2;
  // At most 16 race appointments in a week.
  static constexpr u32 kMaxRacesPerWeek = 16;

  static void Create() {}
  static void Destroy() {}
  // Deletes every appointment.
  static void Clear();
  // Adds a series' sessions from the full calendar from (week, day) on; a race
  // already under way is left out whole.
  static void AddSeries(s32 series, u8 week, u32 day);
  // Adds a series' races from the shorter calendar of the size, from the week
  // on, each on Sunday.
  static void AddSeries(s32 series, u8 week, u32 day, s32 size);
  // Deletes the series' appointments dated on or after (week, day).
  static void RemoveSeries(s32 series, u8 week, u32 day);
  // Merges each race's session rows into its race row, week by week.
  static void MergeRaceSessionsByWeek();
  static void MergeRaceSessions(u8 week);
  // Renumbers the weeks so the weeks with appointments run on from week 0.
  static void RemoveEmptyWeeks();
  static void AddAppointment(const SeasonAppointmentT* appt);
  static void RemoveAppointment(const SeasonAppointmentT* appt);
  static void SetAppointmentAttendance(const SeasonAppointmentT* appt, u32 attendance);

  // Counts and lists of one day; out has room for the matching count (at most
  // two).
  static u32 GetNumAppointments(u8 week, u32 day);
  static u32 GetNumUnattendedAppointments(u8 week, u32 day);
  static s32 GetNumActiveAppointments(const SeasonDateC* date);
  static void GetAppointments(u8 week, u32 day, SeasonAppointmentT* out);
  static void GetUnattendedAppointments(u8 week, u32 day, SeasonAppointmentT* out);

  static u8 HasAppointmentBeenScheduled(const SeasonAppointmentT* appt);
  // The appointment's AttendanceE.
  static s32 GetAppointmentAttendance(const SeasonAppointmentT* appt);

  // Whole-schedule counts; a series of -1 counts every series.
  static u32 GetTotalNumAppointments(s32 series = -1);
  static u32 GetNumRacesAttended(s32 series = -1);
  static u32 GetNumCompleteAppointments(s32 series);
  static u8 GetPctComplete(s32 series = -1);
  // As GetPctComplete with the race being finished counted complete.
  static u8 GetPctCompleteForVL(s32 series);
  static void GetDateOfFirstAppointment(SeasonDateC* out, s32 series = -1);
  static void GetDateOfLastAppointment(SeasonDateC* out, s32 series = -1);

  // The earliest unattended race (any appointment) from today; race id 0xFFFF
  // if none.
  static void GetNextRaceToAttend(SeasonAppointmentT* out);
  static void GetNextAppointmentToAttend(SeasonAppointmentT* out);
  // The latest complete race of the series up to today; race id 0xFFFF if none.
  static void GetLastRaceAttendedInASeries(s32 series, SeasonAppointmentT* out);
  // The latest appointment of a series before a date (or on it when inclusive);
  // race id 0xFFFF if none.
  static void GetLatestAppointmentInASeries(SeasonAppointmentT* out, s32 series, const SeasonDateC* date,
                                            u8 inclusive);
  // Calls fn for every appointment from (fromWeek, fromDay) to (toWeek,
  // toDay) inclusive, day by day (the year is not used: one year is held).
  using IterateFn = void (*)(const SeasonAppointmentT* appt);
  static void IterateAppointments(s32 year, u8 fromWeek, u32 fromDay, u8 toWeek, u32 toDay, IterateFn fn);
  // A free day from tomorrow to before the last appointment, within the days
  // [first, last], with room and no race of the series; 1 if found.
  static s32 FindNextOpenSlot(s32 series, u32 first, u32 last, SeasonDateC* out);
};
// The career's money ('RAEC' balance and lifetime earnings, 'PERE' the last
// race's revenue report); an empty singleton over the tables.
class EconomyManagerC {
 public:
  static void Create() {}
  static void Destroy() {}
  // The career player's bank balance.
  static s32 GetBalance();
  // Sets the balance (clamped to its limits).
  static void SetBalance(s32 balance);
  // Credits career income of a kind (a four-character id, first character
  // in the top byte; -1 not reported) in a series.
  static void Deposit(s32 amount, u32 kind, s32 series);
  // Takes money out without a test of funds (callers test first).
  static void Withdraw(s32 amount);
  static s32 GetLifetimeEarnings();
  static void SetLifetimeEarnings(s32 amount);
  static constexpr s32 kMinBalance = -999999999;
  static constexpr s32 kMaxBalance = 999999999;
};
// x rounded down to whole thousands.
s32 Economy_CurrencyMod(f32 x);
// Updates the career player's ratings after a charity event.
void CareerPlayerRatingsUpdateAfterCharity(u16 raceId);
// The player's career prestige.
int CareerPlayerRatingsGetPrestige();
// The player's prestige level.
s32 CareerPlayerRatingsGetPrestigeLevel();
// The player's hero-versus-villain rating.
s32 CareerPlayerRatingsGetHvsV();
// The player's fan support.
s32 CareerPlayerRatingsGetFanSupport();
// The racing cars that respect player 0 (allies) and those that do not (grudges).
s32 CareerPlayerRatingsGetNumAllies();
s32 CareerPlayerRatingsGetNumGrudges();
// The engine upgrade (percent) the career gives computer cars.
s8 CareerMgrGetAIEngineUpgradeFactor();

// ---- season manager: settings, years and queries ------------------------------
// The mode SeasonMgrInit starts.
enum SeasonMgrModeE : s32 {
  SEASONMGR_MODE_SEASON = 0,
  SEASONMGR_MODE_CAREER = 1,
  SEASONMGR_MODE_PLAYOFF = 2,
};
// The length of a season's schedule; 3 is one the player built.
enum ScheduleSizeTypeE : s32 {
  SCHEDULE_SIZE_SHORT = 0,
  SCHEDULE_SIZE_MEDIUM = 1,
  SCHEDULE_SIZE_STANDARD = 2,
  SCHEDULE_SIZE_CUSTOM = 3,
};
// The player's driver id in the season, statistics and contract tables.
constexpr s32 kSeasonPlayerDriverId = 4321;
// The race settings chosen for a season or career.
struct SeasonMgrConfigT {
  u8 numPlayers;
  s32 raceLength;
  s32 pits;
  s32 damage;
  s32 yellows;
  s32 pitMode;
  u8 aiCars;
  u8 assists;
};
void SeasonMgrConfig(const SeasonMgrConfigT* config);
// Day 0, week 0, then year + n.
void SeasonMgrIncrementYear(u32 n);
// Years completed since 2004.
s16 SeasonMgrGetNumYears();
s32 SeasonMgrGetMaxNumYears();
u8 SeasonMgrIsFinalYear();
// Retires up to three top-series drivers at the end of a career year; the
// number retired.
s32 SeasonMgrRetireDrivers();
// This year's retirements: the driver, his series-0 car and the driver who
// takes the car (-1 none).
struct SMRetireeT {
  s32 driver = -1, car = -1, replacement = -1;
};
inline constexpr s32 kSMMaxRetirees = 3;
extern SMRetireeT SMRetiredDrivers[kSMMaxRetirees];
extern s32 SMNumRetiredDrivers;
// The retirements' count of series-0 drivers who could retire, and whether
// a driver is among this year's retirees.
s32 _SeasonMgrGetNumPotentialRetirees();
u8 _SeasonMgrIsDriverRetiring(s32 driver);
u8 SeasonMgrIsPointsLeader(s32 driver, s32 series);
// Play-off starting points for championship rank r: 5050 - 5 (r - 1).
u16 SeasonMgrGetInitialPointsForDravin(u8 rank);
u8 SeasonMgrUsingCustomSchedule();
// 'STES'.'YTSS'; -1 when the table yields nothing.
s32 SeasonMgrGetScheduleSizeType();
void SeasonMgrSetScheduleSizeType(s32 size);

// ---- season statistics -------------------------------------------------------
struct SSMSeasonStats_t {
  f32 topSpeed;
  f32 fixed;  // 9999.99
  u32 earnings;
  u16 racesStarted;
  u16 poles;
  u16 wins;
  u16 topFives;
  u16 topTens;
  u16 unused;
  u16 champion;
  u16 points;
  u16 lapsLed;
  u16 lapsCompleted;
  u8 avgStart;
  u8 avgFinish;
  u8 bestFinish;
  u8 rank;
};
struct SSMDriverRaceStats_t {
  u8 finish;
  u8 start;
  f32 topSpeed;
  s32 lapsLed;
  s32 lapsCompleted;
  s32 earnings;
  s32 racePoints;
  s32 bonusPoints;
};
struct TieBreakList_t {
  s32 driver;
  s32 value;
  u8 stillTied;
};
void SeasonStatMgrProcessEndOfYear();
void SeasonStatMgrProcessAfterRace(const SeasonAppointmentT* appt);
void SeasonStatMgrUpdateChampion(s32 series);
void SeasonStatMgrUpdatePoleStats(s32 series);
s32 SeasonStatMgrGetSeasonStats(s32 driver, s32 series, SSMSeasonStats_t* out);
void SeasonStatMgrGetLastRaceStats(s32 driver, s32 series, SSMDriverRaceStats_t* out);
s32 SeasonStatMgrGetPlayerSeasonRank(s32 id, s32 series);
// The player's owned team's 0-based place in the series.
s32 SeasonStatMgrGetOwnedTeamSeasonRank(s32 series);
s32 SeasonStatMgrGetChampion(s32 series);
s32 SeasonStatMgrGetChampionshipWins(s32 driver, s32 series);
s32 SeasonStatMgrGetPlayedChampionshipWins(s32 driver, s32 series);
u8 SeasonStatMgrDriverIsPoleWinner(s32 driver, s16 year, s32 series);
s32 SeasonStatMgrGetNonFantasyAIDriverAtInverseRank(u8 n, s32 series);
s32 SeasonStatMgrGetAIDriverFanSupport(s32 driver, s32 series);
// Orders a tied list by first-race day, then first-race finish; drivers equal
// on both keep their order. Answers the number of entries.
s32 SeasonStatMgrBreakTie_Initial(s32 count, TieBreakList_t* list, s32 year, s32 series);

// ---- play-off -------------------------------------------------------------------
void DravinMgrCreateSchedule();
void DravinMgrInitDriverInfo();
u8 DravinMgrGetPlayersInitialRank();
// Clamped to 1..10.
void DravinMgrSetPlayersInitialRank(s32 rank);
s32 DravinMgrCalculateSkillPoints(s32 skill, s8 pitMode, s8 damage, u8 rank, u8 assists);
s32 DravinMgrCalculateSkillPoints();

// Which flow groups the season modules see as started: the flow manager's
// answer (null), or a test's stand-in.
using SeasonGroupQueryT = u8 (*)(int group);
void SeasonModesSetGroupQuery(SeasonGroupQueryT query);
