// Career: the garage upgrades a career car carries into a race.
#pragma once
#include "platform/types.h"

// Bought upgrade levels, one per car attribute.
struct CareerUpgrades_t {
  f32 afLevel[8];
};
// The career's bought upgrade levels.
void CareerMgrGetUpgrades(CareerUpgrades_t* out);
// The setup's upgrade byte for a level of an attribute; 0 in series 4.
s8 CareerGarageMgrGetUpgradeValue(f32 level, s32 attribute);
// The garage's engine, aerodynamics and suspension stats of a series (50..100).
f32 CareerGarageMgrGetEngineStats(s32 series);
f32 CareerGarageMgrGetAerodynamicsStats(s32 series);
f32 CareerGarageMgrGetSuspensionStats(s32 series);
// The player's hero-versus-villain level, -3..3 (positive toward hero).
s32 CareerPlayerLevelGetHvsV();

// ---- Series status ------------------------------------------------------------
// 0 none, 1 driver under contract, 2 team owner.
enum SeriesStatusE : s32 { SERIES_STATUS_NONE = 0, SERIES_STATUS_DRIVER = 1, SERIES_STATUS_OWNER = 2 };
s32 SeriesGetStatus(s32 series);
// Stores a status; entering a series adds it to the schedule.
void SeriesSetStatus(s32 series, s32 status);
// The highest (smallest-numbered) series with that status, or -1.
s32 SeriesGetHighestOwnerSeries();
s32 SeriesGetHighestDriverSeries();
s32 SeriesGetHighestSeries();
s32 SeriesGetStartupCost(s32 series);
void SeriesSetStartYear(s32 series, s16 year);
s16 SeriesGetStartYear(s32 series);
s32 _SeriesIntToEnum(s8 value);

// ---- Crew and garage ------------------------------------------------------------
// 0-3 the crew chief of series 0-3, 4 pit crew skill, 5 pit crew speed.
enum CrewStat_e : s32 { CREW_CHIEF0 = 0, CREW_CHIEF1, CREW_CHIEF2, CREW_CHIEF3, CREW_PIT_SKILL, CREW_PIT_SPEED };
enum CarStat_e : s32 { CARSTAT_ENGINE = 0, CARSTAT_AERO = 1, CARSTAT_SUSPENSION = 2 };
s32 CareerTeamMgrGetStarLevel(s32 stat);
s32 CareerTeamMgrGetStarPrice(s32 stat, s32 level);
// 1 when the balance is below the price.
s32 CareerTeamMgrCanBuy(s32 stat, s32 level, s32 price);
// 0 bought, 1 short of money.
s32 CareerTeamMgrBuyStarUpgrade(s32 stat);
s32 CareerTeamMgrGetChiefSalary();
s32 CareerTeamMgrGetCrewSalary();
void CareerTeamMgrPaySalaries();
void CareerTeamMgrSetPittingStats();
f32 CareerGarageMgrGetStats(s32 series, s32 stat);
void CareerGarageMgrSetStats(s32 series, s32 stat, f32 value);
s32 CareerGarageMgrGetStarLevel(s32 series, s32 stat);
s32 CareerGarageMgrGetCarStatLevel(s32 series);
s32 CareerGarageMgrGetStarPrice(s32 series, s32 stat, s32 level);
// 2 prestige tier reached, 1 short of money, 0 may buy.
s32 CareerGarageMgrCanBuy(s32 series, s32 stat, s32 level, s32 price);
// 0 bought, else as CanBuy.
s32 CareerGarageMgrBuyStarUpgrade(s32 series, s32 stat);

// ---- Player ratings --------------------------------------------------------------
s32 CareerPlayerRatingsGetMaxFanSupportForSeries(s32 series);
s32 CareerPlayerLevelGetHvsVPercentToNextLevel();
struct SeasonAppointmentT;
void CareerPlayerRatingsUpdateAfterAppt(const SeasonAppointmentT* appt);
void CareerPlayerRatingsUpdateAfterRace(u8 started, u8 position, s32 series);
void CareerPlayerRatingsUpdateAfterQualifying(u8 position, s32 series);
void CareerPlayerRatingsUpdateAfterMinigame(s32 score);
void CareerPlayerRatingsLoseFansForDenyingAutograph(s32 fans);
void CareerPlayerRatingsGetLastApptRatings(s32* prestige, s32* fans, s32* hvsv);
// Lets tests without a field of cars say how many allies (true) and grudges
// (false) the player has; null counts the racing cars.
using CareerRespectCountT = s32 (*)(bool allies);
void CareerPlayerRatingsSetRespectCount(CareerRespectCountT count);
// Stores a rating clamped to its column's range ('RPLP', 'SAFC', 'RVVH').
void _CPRSetRating(s32 value, u32 column);

// ---- Contracts ('STNC' game data; 'OTNC' offers, 'TNCC' current, 'HTNC' history)
// Every term follows from a prestige through fixed formulas. Names go into
// the caller's buffer of the given size.
class ContractManagerC {
 public:
  static void Create() {}
  static void Destroy() {}
  static s32 GetSeries(s32 contract);
  static s32 GetSponsorType(s32 contract);
  static s32 GetSponsorID(s32 contract);
  static s32 GetBasePrestige(s32 contract);
  static s32 GetOfferedPrestige(s32 contract);
  static s32 GetProperPrestige(s32 contract);
  static s32 GetPerRaceIncome(s32 contract);
  static f32 GetPercentMerchandise(s32 contract);
  static f32 GetPercentWinnings(s32 contract);
  static s32 GetCarModel(s32 contract);
  static void GetCarNumber(s32 contract, char* out, u32 size);
  static void GetCarName(s32 contract, char* out, u32 size);
  static s32 GetCurrentContractID(s32 series);
  static s32 GetCurrentPrestige(s32 series);
  static s32 GetCurrentPerRaceIncome(s32 series);
  static f32 GetCurrentPercentMerchandise(s32 series);
  static f32 GetCurrentPercentWinnings(s32 series);
  static s32 GetCurrentCarEngine(s32 series);
  static s32 GetCurrentCarSuspension(s32 series);
  static s32 GetCurrentCarAero(s32 series);
  static s32 GetCurrentTeamSkill(s32 series);
  static s32 GetCurrentTeamSpeed(s32 series);
  static s32 GetNumCurrentOffers(s32 series);
  // The series' open offers in table order, at most room of them; answers the count.
  static s32 GetCurrentOffers(s32 series, s32* out, s32 room);
  static s8 GetExpectedFinish(s32 series);
  static u8 MetExpectations(s32 series, s8 rank);
  static f32 ComputePercentMerchandise(s8 prestige);
  static f32 ComputePercentWinnings(s8 prestige);
  static s32 ComputeLinearValue(s8 prestige);
  static f32 ComputeParabolicValue(s8 prestige);
  static s32 ComputeCarEngine(s8 prestige);
  static s32 ComputeCarSuspension(s8 prestige);
  static s32 ComputeCarAero(s8 prestige);
  static s32 ComputeTeamSpeed(s8 prestige);
  static s32 ComputeTeamSkill(s8 prestige);
  static s8 ComputeExpectedFinish(s8 prestige, s32 field);
  static void SignContract(s32 series, s32 contract);
  static void EndCurrentContract(s32 series);
  static void RestoreOriginalDriver(s32 car);
  static void EvaluatePlayer(s32 series, u8 direct);
  static void OfferContract(s32 contract);
  // Reports a testing session's result.
  static void ReportTestingResults(s32 scenarioId, s32 result);
  static void StoreRaceResults(s32 series, u16 race, u8 position);
  static void ProcessEndOfYear(s32 series, s8 rank);
  static void UnlockContract(s32 contract);
  static s32 GetContractIDFromCarID(s32 car);
  static s32 ContractHistoryNumRows(s32 year);
  static s32 ContractHistoryGetContractID(s32 year, s32 row);
  static void ContractHistoryGetTeamName(s32 year, s32 row, char* out, u32 size);
  static s32 ContractHistoryGetEarnings(s32 year, s32 row);
  static s32 ContractHistoryGetSeries(s32 year, s32 row);
  static void ContractHistoryGetSeriesString(s32 year, s32 row, char* out, u32 size);
  static f32 ContractHistoryGetPercentMerchandise(s32 year, s32 contract);
};

// ---- Sponsors ('PMPS' maps, 'RGPS' groups, 'NIPS' sponsors, 'CSPS' schemes;
// 'RCPS' current, 'FOPS' offers, 'THPS' history)
class SponsorManagerC {
 public:
  static void Create() {}
  static void Destroy() {}
  static void GetSponsorName(s32 map, char* out, u32 size);
  static s32 GetCarNumber(s32 map);
  static s32 GetCarModel(s32 map);
  static void GetCarTypeName(s32 map, char* out, u32 size);
  static s32 GetIndividualSponsor(s32 map, s32 place);
  static s32 GetBasePrestige(s32 map);
  static s32 GetProperPrestige(s32 map);
  static s32 GetLevel(s32 map);
  static s32 GetBasePay(s32 map);
  static s32 GetSigningBonus(s32 map, s32 series);
  static s8 GetExpectedFinish(s32 map);
  static u8 MetExpectations(s32 map, s8 rank);
  static s32 GetCurrentSponsorID(s32 series);
  static u8 HasSponsor(s32 series);
  static s8 GetCurrentPrestige(s32 series);
  static s32 GetCurrentLevel(s32 series);
  static s32 GetCurrentBasePay(s32 series);
  static s32 GetNoSponsorID(s32 series);
  static f32 GetSeriesMultiplier(s32 series);
  static s32 PrestigeToLevel(s32 prestige);
  static void GetNewOffers(s32 series, s32* a, s32* b, s32* c);
  // Signing a map without a 'PMPS' row is refused (answers 0).
  static u8 SignSponsor(s32 series, s32 map);
  static void LockSponsor(s32 map);
  static s32 SelectRandomSponsor(s32 series, s8 low, s8 high);
  static void GenerateWarnings(s32 series);
  static void ProcessEndOfYear(s32 series);
  static s32 ConstructCarFromSponsorMap(s32 map, u8 colours);
  static void ConstructColorFromSponsorScheme(s32 car, s32 scheme, u32 column);
  static s32 SponsorHistoryNumRows();
  static s32 SponsorHistoryGetSponsorID(s32 row);
  static void SponsorHistoryGetSponsorName(s32 row, char* out, u32 size);
  static s32 SponsorHistoryGetYear(s32 row);
  static s32 SponsorHistoryGetEarnings(s32 row);
  static void SponsorHistoryAddEarnings(s32 series, s32 amount);
};

// ---- Career manager ------------------------------------------------------------
void CareerMgrStartNewYear();
s32 CareerMgrGetPlayerOriginalCarId(s32 series);
void CareerMgrSetPlayerCarId(s32 series, s32 car);
void CareerMgrCacheDriverInfo(s32 car);
void CareerMgrUpdateSponsorPayouts(s32 series, s8 unused);
void CareerMgrUpdateMerchandising();
void CareerMgrWipePrevMerchandiseSales();
// The series the career's front end shows; setting it also sets the series
// of the car-baking and create-a-driver screens.
s32 CareerGetFESeries();
void CareerSetFESeries(s32 series);
