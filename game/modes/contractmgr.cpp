// Contract manager: which contracts are offered to a career driver and when
// (directly, or after a testing session), signing one, the terms that follow
// from its prestige, the results recorded under it and the year's end, when
// every contract ends and a renewal may be offered. All state is in tables.
//
// [SECTION] Statements
// [SECTION] Terms
// [SECTION] Look-ups
// [SECTION] Actions
// [SECTION] History
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/agent.h"
#include "game/modes/allstar.h"
#include "game/modes/career.h"
#include "game/modes/careermodes_local.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/race/racesim.h"

// ---- [SECTION] Statements ------------------------------------------------------
namespace {
// The marker bytes in the statements must match the C++ type bound to them: in the calls below
// \x80 goes with s8, \x82 with s32, \x83 with u8, \x84 with u16, \x85 with u32 and \x88 with text.
// Arguments follow the order of the markers, so in a select the outputs come before the keys, and
// in an update the new values come before the keys.
constexpr auto kSqlSeries = modesdb::Tokenise("select 'SRES' into \x80 from 'STNC' where 'ITNC' = \x82");
constexpr auto kSqlKind = modesdb::Tokenise("select 'PTRS' into \x80 from 'STNC' where 'ITNC' = \x82");
constexpr auto kSqlWho = modesdb::Tokenise("select 'DIRS' into \x82 from 'STNC' where 'ITNC' = \x82");
constexpr auto kSqlBase = modesdb::Tokenise("select 'SRPC' into \x80 from 'STNC' where 'ITNC' = \x82");
constexpr auto kSqlPay = modesdb::Tokenise("select 'RLAS' into \x82 from 'STNC' where 'ITNC' = \x82");
constexpr auto kSqlScenarioContract = modesdb::Tokenise("select 'ITNC' into \x82 from 'STNC' where 'INSS' = \x82");
constexpr auto kSqlMarkOffered = modesdb::Tokenise("update 'STNC' set 'DRFO' = 1 where 'ITNC' = \x82");
constexpr auto kSqlUnlock = modesdb::Tokenise("update 'STNC' set 'KCOL' = 0 where 'ITNC' = \x82");
constexpr auto kSqlFromCar = modesdb::Tokenise("select 'ITNC' into \x82 from 'STNC' where 'PTRS' = 1 and 'DIRS' = \x82");
// Contracts not yet offered whose 'RPLP' the player has reached, lowest first. EvaluatePlayer
// takes the first row that suits it, so this order decides which contract comes next.
constexpr auto kSqlCandidates = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'STNC' where 'SRES' = \x82 and 'DRFO' = 0 and 'RPLP' <= \x82 order by 'RPLP'");
constexpr auto kSqlFetchCandidate = modesdb::Tokenise("fetch next \x8A 'ITNC' into \x82 and 'INSS' into \x82");
constexpr auto kSqlOffered = modesdb::Tokenise("select 'SERP' into \x80 from 'OTNC' where 'ITNC' = \x82");
constexpr auto kSqlInsOffer = modesdb::Tokenise("insert into 'OTNC' set 'ITNC' = \x82 and 'SERP' = \x82");
constexpr auto kSqlDelOffers = modesdb::Tokenise("delete from 'OTNC' where 'ITNC' = \x82");
// An offer row holds only the contract and its prestige; the join is needed to pick offers by
// series.
constexpr auto kSqlOffers = modesdb::Tokenise(
    "declare \x8A cursor for select * from 'OTNC' inner join 'STNC' on 'STNC'.'ITNC' = 'OTNC'.'ITNC' where "
    "'STNC'.'SRES' = \x82");
constexpr auto kSqlFetchOffer = modesdb::Tokenise("fetch next \x8A 'OTNC'.'ITNC' into \x82");
constexpr auto kSqlCurrent = modesdb::Tokenise("select 'ITNC' into \x82 from 'TNCC' where 'SRES' = \x82");
constexpr auto kSqlCurrentPrestige = modesdb::Tokenise("select 'SRPC' into \x80 from 'TNCC' where 'SRES' = \x82");
constexpr auto kSqlSetCurrent = modesdb::Tokenise("update 'TNCC' set 'ITNC' = \x82 and 'SRPC' = \x82 where 'SRES' = \x82");
constexpr auto kSqlField = modesdb::Tokenise("select 'RMUN' into \x82 from 'LESR' where 'SRES' = \x82");
// The counters start at 0 because StoreRaceResults reads the row, adds to it and writes it back.
constexpr auto kSqlInsHistory = modesdb::Tokenise(
    "insert into 'HTNC' set 'RAEY' = \x82 and 'SRES' = \x82 and 'ITNC' = \x82 and 'SERP' = \x82 and 'NRAE' = 0 and "
    "'CARN' = 0 and 'NIWN' = 0 and 'FTMN' = 0 and 'TTMN' = 0");
constexpr auto kSqlHistoryRow = modesdb::Tokenise(
    "select 'CARN' into \x82 and 'NIWN' into \x82 and 'FTMN' into \x82 and 'TTMN' into \x82 and 'NRAE' into \x82 from "
    "'HTNC' where 'SRES' = \x82 and 'ITNC' = \x82 and 'RAEY' = \x82");
constexpr auto kSqlSetHistoryRow = modesdb::Tokenise(
    "update 'HTNC' set 'CARN' = \x82 and 'NIWN' = \x82 and 'FTMN' = \x82 and 'TTMN' = \x82 and 'NRAE' = \x82 where "
    "'SRES' = \x82 and 'ITNC' = \x82 and 'RAEY' = \x82");
constexpr auto kSqlYearRows = modesdb::Tokenise("declare \x8A cursor for select * from 'HTNC' where 'RAEY' = \x82");
constexpr auto kSqlFetchYearRow = modesdb::Tokenise(
    "fetch next \x8A 'ITNC' into \x82 and 'SRES' into \x80 and 'NRAE' into \x82 and 'SERP' into \x80");
constexpr auto kSqlRevenue = modesdb::Tokenise("select 'RERM' into \x82 and 'WRRE' into \x82 and 'SDWA' into \x82 from 'PERE'");
constexpr auto kSqlMerchRows = modesdb::Tokenise("declare \x8A cursor for select * from 'SCRM' where 'SRES' = \x82");
constexpr auto kSqlFetchMerch = modesdb::Tokenise("fetch next \x8A 'PTRM' into \x82 and 'UQSP' into \x82 and 'MASP' into \x82");
constexpr auto kSqlMerchHistory = modesdb::Tokenise(
    "select 'NAUQ' into \x82 and 'TFRP' into \x82 from 'SHMC' where 'ITNC' = \x82 and 'RAEY' = \x82 and 'PTRM' = \x82");
constexpr auto kSqlSetMerchHistory = modesdb::Tokenise(
    "update 'SHMC' set 'NAUQ' = \x82 and 'TFRP' = \x82 where 'ITNC' = \x82 and 'RAEY' = \x82 and 'PTRM' = \x82");
constexpr auto kSqlInsMerchHistory = modesdb::Tokenise(
    "insert into 'SHMC' set 'ITNC' = \x82 and 'RAEY' = \x82 and 'PTRM' = \x82 and 'NAUQ' = \x82 and 'TFRP' = \x82");
constexpr auto kSqlPointsRace = modesdb::Tokenise("select 'TPSI' into \x83 from 'ECAR' where 'DIAR' = \x85");
constexpr auto kSqlScenarioRace = modesdb::Tokenise("select 'DIAR' into \x84 from 'CSZS' where 'ISZS' = \x82");
constexpr auto kSqlCarModel = modesdb::Tokenise("select 'LDMC' into \x80 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlCarNumber = modesdb::Tokenise("select 'DMNC' into \x88 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlCarName = modesdb::Tokenise("select 'MANC' into \x88 from 'KSRC' where 'DIRC' = \x82");
constexpr auto kSqlOriginalDriver = modesdb::Tokenise("select 'IDRO' into \x82 from 'SRAC' where 'DIRC' = \x82");
constexpr auto kSqlSetCarDriver = modesdb::Tokenise("update 'PMRC' set 'DIRD' = \x82 where 'DIRC' = \x82");
constexpr auto kSqlSeriesName = modesdb::Tokenise("select 'SIDE' into \x88 from 'NSER' where 'LAVE' = \x82");

// The low points for merchandise and winnings are fractions of 1 (0.5 is prestige 50), while the
// parabolic ones further down are in whole prestige points.
constexpr f32 kMerchLowPoint = 0.5f, kMerchScale = 0.95f, kMerchMinimum = 0.01f;
constexpr f32 kWinLowPoint = 0.5f, kWinScale = 0.6f, kWinMinimum = 0.1f;
constexpr f32 kLinearSlope = 1.0f, kLinearMinimum = 50.0f, kLinearMaximum = 100.0f;
constexpr f32 kParabolicLowPoint = 50.0f, kParabolicScale = 0.02f, kParabolicMinimum = 50.0f;
constexpr u16 kSessionRace = 0x20;
constexpr s32 kOfferMessage = 7;
constexpr s32 kTestingType = 6;  // the special-format type of a testing session
constexpr u32 kNameRoom = 256;  // the widest text column read here

// Text from the database is read into a room of its own, then copied into
// the caller's buffer within its size.
void CopyOut(char* out, u32 size, const char* text) {
  // Output is cut to fit and still ends in a zero byte. The "%s" keeps a percent sign in a name
  // from being read as a format.
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s", text);
}
s32 Year() { return SeasonDateC::GetCurYear(); }
// Pay per race: whole money in double, so 60 % of 5000 is 3000, not 2999.
s32 PayOf(s32 prestige, s32 pay) {
  // The clamp comes before the cast, so the -1 prestige that EndCurrentContract stores pays 0 and
  // a large product stops at kMaxBalance. Prestige above 100 pays more than the base: 110 % of
  // 5000 is 5500.
  return s32(std::clamp(f64(prestige) * 0.01 * f64(pay), 0.0, f64(EconomyManagerC::kMaxBalance)));
}
}  // namespace

// ---- [SECTION] Terms -------------------------------------------------------------
f32 ContractManagerC::ComputePercentMerchandise(s8 p) {
  // A parabola with its lowest point at prestige 50: 50 gives 0.01, 80 gives 0.95 * 0.09 + 0.01 =
  // 0.0955, and 100 gives 0.2475.
  const f32 x = f32(p) * 0.01f - kMerchLowPoint;
  return kMerchScale * (x * x) + kMerchMinimum;
}
f32 ContractManagerC::ComputePercentWinnings(s8 p) {
  // Same shape as the merchandise share but flatter and from a higher floor: 50 gives 0.1, 80
  // gives 0.154, 100 gives 0.25.
  const f32 x = f32(p) * 0.01f - kWinLowPoint;
  return kWinScale * (x * x) + kWinMinimum;
}
s32 ContractManagerC::ComputeLinearValue(s8 p) {
  // Prestige is used as the value itself, held to 50..100: 30 gives 50, 80 gives 80, 110 gives
  // 100.
  return s8(s32(std::clamp(kLinearSlope * f32(p), kLinearMinimum, kLinearMaximum)));
}
f32 ContractManagerC::ComputeParabolicValue(s8 p) {
  // Grows slowly near 50 and faster towards 100: 80 gives 0.02 * 900 + 50 = 68, 100 gives 100.
  // Unlike the linear value it has no upper limit.
  const f32 d = f32(p) - kParabolicLowPoint;
  return kParabolicScale * (d * d) + kParabolicMinimum;
}
s32 ContractManagerC::ComputeCarEngine(s8 p) { return ComputeLinearValue(p); }
s32 ContractManagerC::ComputeCarSuspension(s8 p) { return ComputeLinearValue(p); }
s32 ContractManagerC::ComputeCarAero(s8 p) { return ComputeLinearValue(p); }
s32 ContractManagerC::ComputeTeamSpeed(s8 p) { return ComputeLinearValue(p); }
// The fraction is cut off. The result fits an s8 up to prestige 112, which gives 126.88 and so
// 126.
s32 ContractManagerC::ComputeTeamSkill(s8 p) { return s8(s32(ComputeParabolicValue(p))); }
s8 ContractManagerC::ComputeExpectedFinish(s8 p, s32 field) {
  // A straight line through two points: prestige 100 expects place 1 and prestige 40 expects the
  // last place of the field. With 43 cars, prestige 70 expects 1 + 42 * 30 / 60 = 22. Above 100
  // the line drops below 1, so 110 gives -6, which no real place can meet.
  const f32 a = f32(field - 1) * -0.016666668f;
  const f32 r = a * f32(p) + (1.0f - 100.0f * a);
  // Held in floats first: a huge field from a damaged table gives a finish no
  // whole number holds.
  return s8(s32(std::clamp(r, -128.0f, 127.0f)));
}

// ---- [SECTION] Look-ups -----------------------------------------------------------
s32 ContractManagerC::GetSeries(s32 c) {
  // The result of Run is not checked in this and several later look-ups; the 0 set here is the
  // value meant for an unknown id. A caller can't tell it from series 0.
  s8 v = 0;
  modesdb::Run(kSqlSeries, &v, c);
  return v;
}
s32 ContractManagerC::GetSponsorType(s32 c) {
  s8 v = 0;
  modesdb::Run(kSqlKind, &v, c);
  return v;
}
s32 ContractManagerC::GetSponsorID(s32 c) {
  s32 v = 0;
  modesdb::Run(kSqlWho, &v, c);
  return v;
}
s32 ContractManagerC::GetBasePrestige(s32 c) {
  s8 v = 0;
  modesdb::Run(kSqlBase, &v, c);
  return v;
}
s32 ContractManagerC::GetOfferedPrestige(s32 c) {
  s8 v = 0;
  modesdb::Run(kSqlOffered, &v, c);
  return v;
}
// The prestige that a contract's terms should be shown with: the running one if it is signed, else
// that of its offer, else its base. The current contract is tested first because a renewal at
// year's end puts an offer row beside it; its old terms hold until EndCurrentContract clears it.
s32 ContractManagerC::GetProperPrestige(s32 c) {
  const s32 series = GetSeries(c);
  if (GetCurrentContractID(series) == c) return GetCurrentPrestige(series);
  s8 v = 0;
  if (modesdb::Run(kSqlOffered, &v, c) == QDB_ERROR_NONE) return v;
  return GetBasePrestige(c);
}
s32 ContractManagerC::GetPerRaceIncome(s32 c) {
  s32 pay = 0;
  modesdb::Run(kSqlPay, &pay, c);
  return PayOf(GetProperPrestige(c), pay);
}
f32 ContractManagerC::GetPercentMerchandise(s32 c) { return ComputePercentMerchandise(s8(GetProperPrestige(c))); }
f32 ContractManagerC::GetPercentWinnings(s32 c) { return ComputePercentWinnings(s8(GetProperPrestige(c))); }
s32 ContractManagerC::GetCarModel(s32 c) {
  // Type 1 means the sponsor id is really a car id in 'SRAC'. With other types it is an id for
  // SponsorManagerC, and the same split applies to the number, the name and the signing.
  if (GetSponsorType(c) != 1) return SponsorManagerC::GetCarModel(GetSponsorID(c));
  s8 model = 0;
  modesdb::Run(kSqlCarModel, &model, GetSponsorID(c));
  return model;
}
// Car numbers are kept as text for type 1 and as a number for sponsors, so both are brought to
// text here. If the text can't be read, the caller's buffer is left as it was, so it should be set
// beforehand.
void ContractManagerC::GetCarNumber(s32 c, char* out, u32 size) {
  char text[kNameRoom] = {};
  if (GetSponsorType(c) == 1) {
    if (modesdb::Run(kSqlCarNumber, text, GetSponsorID(c)) != QDB_ERROR_NONE) return;
  } else {
    std::snprintf(text, sizeof text, "%d", int(SponsorManagerC::GetCarNumber(GetSponsorID(c))));
  }
  CopyOut(out, size, text);
}
void ContractManagerC::GetCarName(s32 c, char* out, u32 size) {
  // Room for two full names, the space between them and the end.
  char text[2 * kNameRoom + 2] = {};
  if (GetSponsorType(c) == 1) {
    if (modesdb::Run(kSqlCarName, text, GetSponsorID(c)) != QDB_ERROR_NONE) return;
  } else {
    char name[kNameRoom] = {}, type[kNameRoom] = {};
    SponsorManagerC::GetSponsorName(GetSponsorID(c), name, sizeof name);
    SponsorManagerC::GetCarTypeName(GetSponsorID(c), type, sizeof type);
    std::snprintf(text, sizeof text, "%s %s", name, type);
  }
  CopyOut(out, size, text);
}

// EndCurrentContract stores -1 when a series has no contract, which is why callers test for c > 0
// and not for 0.
s32 ContractManagerC::GetCurrentContractID(s32 series) {
  s32 v = 0;
  modesdb::Run(kSqlCurrent, &v, series);
  return v;
}
s32 ContractManagerC::GetCurrentPrestige(s32 series) {
  s8 v = 0;
  modesdb::Run(kSqlCurrentPrestige, &v, series);
  return v;
}
// Uses the prestige stored with the signed contract directly, without the offer and base steps of
// GetProperPrestige.
s32 ContractManagerC::GetCurrentPerRaceIncome(s32 series) {
  const s32 c = GetCurrentContractID(series);
  s32 pay = 0;
  modesdb::Run(kSqlPay, &pay, c);
  return PayOf(GetCurrentPrestige(series), pay);
}
f32 ContractManagerC::GetCurrentPercentMerchandise(s32 s) { return ComputePercentMerchandise(s8(GetCurrentPrestige(s))); }
f32 ContractManagerC::GetCurrentPercentWinnings(s32 s) { return ComputePercentWinnings(s8(GetCurrentPrestige(s))); }
s32 ContractManagerC::GetCurrentCarEngine(s32 s) { return ComputeCarEngine(s8(GetCurrentPrestige(s))); }
s32 ContractManagerC::GetCurrentCarSuspension(s32 s) { return ComputeCarSuspension(s8(GetCurrentPrestige(s))); }
s32 ContractManagerC::GetCurrentCarAero(s32 s) { return ComputeCarAero(s8(GetCurrentPrestige(s))); }
s32 ContractManagerC::GetCurrentTeamSkill(s32 s) { return ComputeTeamSkill(s8(GetCurrentPrestige(s))); }
s32 ContractManagerC::GetCurrentTeamSpeed(s32 s) { return ComputeTeamSpeed(s8(GetCurrentPrestige(s))); }

s32 ContractManagerC::GetNumCurrentOffers(s32 series) {
  modesdb::Cursor c(kSqlOffers, series);
  s32 id = 0, n = 0;
  while (c.Fetch(kSqlFetchOffer, &id)) ++n;
  return n;
}
// The room is tested before each fetch, so out never gets more than room entries. The return value
// is the number written, which can be less than GetNumCurrentOffers.
s32 ContractManagerC::GetCurrentOffers(s32 series, s32* out, s32 room) {
  modesdb::Cursor c(kSqlOffers, series);
  s32 id = 0, n = 0;
  while (n < room && c.Fetch(kSqlFetchOffer, &id)) out[n++] = id;
  return n;
}
s8 ContractManagerC::GetExpectedFinish(s32 series) {
  s32 field = 0;
  modesdb::Run(kSqlField, &field, series);
  return ComputeExpectedFinish(s8(GetCurrentPrestige(series)), field);
}
// A smaller rank is better and meeting the expected place exactly is enough: with 22 expected, 22
// passes and 23 fails.
u8 ContractManagerC::MetExpectations(s32 series, s8 rank) { return rank <= GetExpectedFinish(series) ? 1 : 0; }
// Finds only contracts of type 1, since a sponsor id could have the same number as a car id.
s32 ContractManagerC::GetContractIDFromCarID(s32 car) {
  s32 c = -1;
  if (modesdb::Run(kSqlFromCar, &c, car) != QDB_ERROR_NONE) return -1;
  return c;
}

// ---- [SECTION] Actions ------------------------------------------------------------
void ContractManagerC::OfferContract(s32 c) {
  // The mark takes the contract out of kSqlCandidates. Without it the next EvaluatePlayer would
  // find the same contract again and add a second offer row.
  modesdb::Run(kSqlMarkOffered, c);
  // A first offer is made at base prestige. Renewals don't come through here, because
  // ProcessEndOfYear stores its own raised prestige.
  modesdb::Run(kSqlInsOffer, c, GetBasePrestige(c));
  AgentAddContractMessage(kOfferMessage, GetSeries(c), c, 0);
}

// Looks for at most one new contract. With direct set it is offered at once; otherwise a testing
// session is booked, and the offer follows only from its result in ReportTestingResults.
void ContractManagerC::EvaluatePlayer(s32 series, u8 direct) {
  if (RSIM_IsCurrentlySimulating()) return;
  const s32 status = SeriesGetStatus(series);
  // An owner gets no offers. A driver already under contract is tested for another only in series
  // 0, but direct offers still reach him: ProcessEndOfYear depends on that, as it calls this while
  // the old contract still runs.
  if (status == SERIES_STATUS_OWNER || (!direct && status == SERIES_STATUS_DRIVER && series != 0)) return;
  s32 contract = -1, scenario = -1;
  {
    // The inner block ends the cursor before OfferContract or kSqlMarkOffered change 'STNC', the
    // table it walks.
    modesdb::Cursor c(kSqlCandidates, series, CareerPlayerRatingsGetPrestige());
    s32 id = 0, inss = -1;
    while (c.Fetch(kSqlFetchCandidate, &id, &inss)) {
      // A testing session needs a scenario. Contracts without one are passed over, not stopped at,
      // so they don't hold back a later one that has it.
      if (!direct && inss == -1) continue;
      contract = id;
      scenario = inss;
      break;
    }
  }
  if (contract < 0) return;
  if (direct) {
    OfferContract(contract);
    return;
  }
  if (scenario == -1) return;
  SeasonDateC slot(0, 0, 0);
  // With no free Tuesday nothing has been marked yet, so the contract is still a candidate at the
  // next call.
  if (!SeasonScheduleC::FindNextOpenSlot(series, DAY_TUESDAY, DAY_TUESDAY, &slot)) return;
  u16 race = 0xFFFF;
  modesdb::Run(kSqlScenarioRace, &race, scenario);
  // A session is booked only on a race the game runs as one: any other race
  // would be raced or simulated as a full career race in a field without the
  // player's car. The contract stays open for a later offer.
  if (AllStarGetTypeByRaceId(race) != kTestingType) {
    GSLog("career: no testing session for contract %d: race %u is not one", int(contract), unsigned(race));
    return;
  }
  GSLog("career: testing session for contract %d booked on race %u (week %u, day %u)", int(contract), unsigned(race),
        unsigned(slot.m_uWeek) + 1, unsigned(slot.m_uDay));
  AgentAddTestingMessage(slot.m_uWeek, s32(slot.m_uDay), contract, race);
  // Marked only after the slot and the race have passed their checks. From here the contract is
  // not picked again, and a poor test result does not clear the mark.
  modesdb::Run(kSqlMarkOffered, contract);
  SeasonAppointmentT appt{};
  appt.raceId = race;
  appt.sessions = kSessionRace;
  appt.week = slot.m_uWeek;
  appt.day = slot.m_uDay;
  SeasonScheduleC::AddAppointment(&appt);
}

// The way back from the session booked in EvaluatePlayer: the contract is found again through its
// scenario. Only result 3 brings an offer; 1 and 2 are passed on in the agent's report, and other
// values are reported as 0.
void ContractManagerC::ReportTestingResults(s32 scenario, s32 result) {
  if (RSIM_IsCurrentlySimulating()) {
    GSLog("career: simulated testing session of scenario %d: no report", int(scenario));
    return;
  }
  s32 c = 0;
  if (modesdb::Run(kSqlScenarioContract, &c, scenario) != QDB_ERROR_NONE) return;
  GSLog("career: testing session of scenario %d for contract %d: medal %d%s", int(scenario), int(c), int(result),
        result == 3 ? ", contract offered" : "");
  if (result == 3) OfferContract(c);
  else AgentAddTestingReportMessage(result == 2 || result == 1 ? result : 0, c);
}

void ContractManagerC::SignContract(s32 series, s32 c) {
  // Read before the status changes, since it decides below whether the series is new to the
  // player.
  const s32 old = SeriesGetStatus(series);
  SeriesSetStatus(series, SERIES_STATUS_DRIVER);
  AllStarUpdateSeasonSchedule();
  // A series entered part way through the year needs its appointments added first, and then its
  // past events simulated so that it catches up with the date. A player who already has a place
  // there has both.
  if (old == SERIES_STATUS_NONE) {
    SeasonScheduleC::AddSeries(series, 0, DAY_MONDAY);
    RSIM_SimulatePastEvents(series);
  }
  // The contract must be on offer: the signed prestige is that of the offer row, which may be a
  // raised renewal and not the base. It has to be read before the next statement deletes that row.
  s8 prestige = 0;
  if (modesdb::Run(kSqlOffered, &prestige, c) != QDB_ERROR_NONE) return;
  // Removes the offers of this contract only; other offers in the series stay open.
  modesdb::Run(kSqlDelOffers, c);
  modesdb::Run(kSqlSetCurrent, c, s32(prestige), series);
  // Opens this year's history row. StoreRaceResults only updates a row that exists, so without
  // this no results would be kept for the contract.
  modesdb::Run(kSqlInsHistory, Year(), series, c, s32(prestige));
  // A type 1 contract already names its car; for other sponsors one has to be built.
  const s32 car = GetSponsorType(c) == 1 ? GetSponsorID(c) : SponsorManagerC::ConstructCarFromSponsorMap(GetSponsorID(c), 1);
  DriverRequest(0, car, 0);
  CareerMgrSetPlayerCarId(series, car);
}

// Puts the driver recorded in 'SRAC' back into the car's row in 'PMRC'. If the car is not found,
// nothing is written.
void ContractManagerC::RestoreOriginalDriver(s32 car) {
  s32 driver = -1;
  if (modesdb::Run(kSqlOriginalDriver, &driver, car) == QDB_ERROR_NONE) modesdb::Run(kSqlSetCarDriver, driver, car);
}

void ContractManagerC::EndCurrentContract(s32 series) {
  // Only a driver's contract ends here; an owner's status is left alone.
  if (SeriesGetStatus(series) != SERIES_STATUS_DRIVER) return;
  const s32 c = GetCurrentContractID(series);
  // Must come before the contract is cleared, as the car is found through it. Only type 1 has a
  // car with a driver of its own to return to.
  if (c > 0 && GetSponsorType(c) == 1) RestoreOriginalDriver(GetSponsorID(c));
  modesdb::Run(kSqlSetCurrent, -1, -1, series);
  SeriesSetStatus(series, SERIES_STATUS_NONE);
}

// Adds one race to the contract's history for the year. Call it once per race, while the revenue
// and merchandise tables hold that race's figures, because each call adds to the totals.
void ContractManagerC::StoreRaceResults(s32 series, u16 race, u8 position) {
  const s32 c = GetCurrentContractID(series), y = Year();
  s32 races = 0, wins = 0, top5 = 0, top10 = 0, earnings = 0;
  const bool found = modesdb::Run(kSqlHistoryRow, &races, &wins, &top5, &top10, &earnings, series, c, y) == QDB_ERROR_NONE;
  u8 points = 0;
  modesdb::Run(kSqlPointsRace, &points, u32(race));
  // Only a race with this flag equal to 1 counts in the statistics; earnings and merchandise below
  // are added for other races too.
  if (points == 1) {
    // Position counts from 0, so 9 is tenth, 4 is fifth and 0 is the win. The counts overlap:
    // position 3 raises the top ten, the top five and the races, but not the wins.
    if (position <= 9) ++top10;
    if (position <= 4) ++top5;
    if (position == 0) ++wins;
    ++races;
  }
  s32 merch = 0, winnings = 0, awards = 0;
  modesdb::Run(kSqlRevenue, &merch, &winnings, &awards);
  // Summed in 64 bits so that large amounts can't overflow before the limit is applied.
  earnings = s32(std::clamp<s64>(s64(earnings) + merch + winnings + awards, 0, EconomyManagerC::kMaxBalance));
  if (found) modesdb::Run(kSqlSetHistoryRow, races, wins, top5, top10, earnings, series, c, y);
  // The merchandise sold under the contract, by year and kind.
  modesdb::Cursor items(kSqlMerchRows, series);
  s32 kind = 0, quantity = 0, amount = 0;
  // One total is kept for each contract, year and kind: a kind sold before is added to, and the
  // first sale of a kind inserts its row.
  while (items.Fetch(kSqlFetchMerch, &kind, &quantity, &amount)) {
    s32 sold = 0, profit = 0;
    if (modesdb::Run(kSqlMerchHistory, &sold, &profit, c, y, kind) == QDB_ERROR_NONE)
      modesdb::Run(kSqlSetMerchHistory, careermodes::ClampMoney(s64(sold) + quantity),
                   careermodes::ClampMoney(s64(profit) + amount), c, y, kind);
    else
      modesdb::Run(kSqlInsMerchHistory, c, y, kind, quantity, amount);
  }
}

// The order matters: the renewal and the new offers need the running contract and the driver's
// status, and EndCurrentContract wipes both, so it comes last.
void ContractManagerC::ProcessEndOfYear(s32 series, s8 rank) {
  const s32 c = GetCurrentContractID(series);
  s32 p = GetCurrentPrestige(series);
  // A year that ends without a contract renews nothing.
  if (c > 0 && MetExpectations(series, rank)) {
    // A renewal is worth ten more prestige but also asks for more: with 43 cars, going from 60 to
    // 70 moves the expected place from 29 to 22.
    p += 10;
    // Keeps the direct offers below from picking this contract as well and offering it a second
    // time at base prestige.
    modesdb::Run(kSqlMarkOffered, c);
    modesdb::Run(kSqlInsOffer, c, s32(s8(p)));
    AgentAddContractMessage(kOfferMessage, series, c, 0);
  }
  // Each call offers at most one contract and marks it, so the next call moves on to the following
  // candidate: up to three new offers, fewer if candidates run out.
  for (int i = 0; i < 3; ++i) EvaluatePlayer(series, 1);
  EndCurrentContract(series);
}

void ContractManagerC::UnlockContract(s32 c) { modesdb::Run(kSqlUnlock, c); }

// ---- [SECTION] History ----------------------------------------------------------
namespace {
struct HistoryRow {
  s32 contract = 0, earnings = 0;
  s8 series = -1, prestige = 0;
};
// Rows have no number of their own, so a row is found by walking the year's cursor from the start.
// The statement sets no order, and the index only means the place in that walk. A row that is
// negative or past the end returns false and leaves out untouched. Each getter below repeats the
// walk.
bool HistoryAt(s32 year, s32 row, HistoryRow* out) {
  modesdb::Cursor c(kSqlYearRows, year);
  HistoryRow r;
  for (s32 i = 0; c.Fetch(kSqlFetchYearRow, &r.contract, &r.series, &r.earnings, &r.prestige); ++i)
    if (i == row) {
      *out = r;
      return true;
    }
  return false;
}
}  // namespace

s32 ContractManagerC::ContractHistoryNumRows(s32 year) {
  modesdb::Cursor c(kSqlYearRows, year);
  HistoryRow r;
  s32 n = 0;
  while (c.Fetch(kSqlFetchYearRow, &r.contract, &r.series, &r.earnings, &r.prestige)) ++n;
  return n;
}
s32 ContractManagerC::ContractHistoryGetContractID(s32 year, s32 row) {
  HistoryRow r;
  // 0 stands for no such row. Take row numbers from 0 up to ContractHistoryNumRows for the same
  // year.
  return HistoryAt(year, row, &r) ? r.contract : 0;
}
void ContractManagerC::ContractHistoryGetTeamName(s32 year, s32 row, char* out, u32 size) {
  HistoryRow r;
  if (HistoryAt(year, row, &r)) GetCarName(r.contract, out, size);
}
s32 ContractManagerC::ContractHistoryGetEarnings(s32 year, s32 row) {
  HistoryRow r;
  return HistoryAt(year, row, &r) ? r.earnings : 0;
}
s32 ContractManagerC::ContractHistoryGetSeries(s32 year, s32 row) {
  HistoryRow r;
  // The 0 for a missing row is also a real series, so check the row count first.
  return HistoryAt(year, row, &r) ? r.series : 0;
}
void ContractManagerC::ContractHistoryGetSeriesString(s32 year, s32 row, char* out, u32 size) {
  HistoryRow r;
  if (!HistoryAt(year, row, &r)) return;
  // Used when the row exists but its series is outside 0..3 or has no name. When the row itself is
  // missing, the caller's buffer is not touched.
  char text[kNameRoom] = "Non-existent Series";
  if (r.series >= 0 && r.series <= 3) {
    char name[kNameRoom] = {};
    if (modesdb::Run(kSqlSeriesName, name, s32(r.series)) == QDB_ERROR_NONE) std::snprintf(text, sizeof text, "%s", name);
  }
  CopyOut(out, size, text);
}
// Takes a contract id, not a row number, and uses the first match in that year. The share comes
// from the prestige stored in the history row at signing, so a later renewal at higher prestige
// doesn't change past years.
f32 ContractManagerC::ContractHistoryGetPercentMerchandise(s32 year, s32 contract) {
  modesdb::Cursor c(kSqlYearRows, year);
  HistoryRow r;
  while (c.Fetch(kSqlFetchYearRow, &r.contract, &r.series, &r.earnings, &r.prestige))
    if (r.contract == contract) return ComputePercentMerchandise(r.prestige);
  // No row for this contract in that year. A real share from the formula is at least 0.01, so 0
  // can't be mistaken for one.
  return 0.0f;
}
