// The career words of the front-end stand-in. Each action does what one
// screen message does, so it can be re-pointed at that message once the
// screens exist.
#include "ui/host/frontend_careerwords.h"

#include "game/modes/careertestwords.h"

#include <algorithm>

#include "game/flow/gamemanager.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"
#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/merchandise.h"
#include "game/modes/seasonmgr.h"
#include "game/race/autodrive.h"
#include "ui/host/frontend_seasonwords.h"

namespace {
constexpr char kSqlBackupCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82";
constexpr s32 kNumSeries = 5;
constexpr s32 kBackupRoom = 16;

// The cheapest backup driver who has a car of the series and races nowhere
// else for the player; -1 when none.
s32 CheapestBackup(s32 series) {
  s32 list[kBackupRoom];
  const s32 n = HiredDriverManagerC::GetBackupDriverList(list, kBackupRoom);
  s32 best = -1, bestSalary = 0;
  for (s32 i = 0; i < n; ++i) {
    s32 car = -1;
    if (HiredDriverManagerC::GetHiredSeries(list[i]) != -1 ||
        gm::Run(kSqlBackupCar, &car, list[i], series) != QDB_ERROR_NONE)
      continue;
    const s32 salary = HiredDriverManagerC::GetBackupDriverSalary(series, list[i]);
    if (best < 0 || salary < bestSalary) {
      best = list[i];
      bestSalary = salary;
    }
  }
  return best;
}

}  // namespace

void FeCareerReport() { CareerTestReport(); }

namespace {
// Every message that offers answers gets its first (lowest) one.
void AnswerMessages() {
  for (s32 i = 0; i < AgentGetNumCurrentMessages(); ++i) {
    const s16 id = AgentGetMessageID(i);
    const s32 answers = AgentGetResponses(id);
    if (AgentGetResponseStatus(id) != AGENT_STATUS_NEW || answers == 0) continue;
    AgentSendResponse(id, answers & -answers);
  }
}

// The first offer of the highest series with offers where the player has
// no place; a team without a sponsor signs its first offer.
void SignFirstOffers() {
  for (s32 s = 0; s < kNumSeries; ++s) {
    if (SeriesGetStatus(s) != SERIES_STATUS_NONE) continue;
    s32 offer = 0;
    if (ContractManagerC::GetCurrentOffers(s, &offer, 1) == 1) {
      FeCareerAction(FE_CAREER_CONTRACT, s, 1);
      break;
    }
  }
  // Left without a place and without an offer, the player founds a team in
  // the lowest series he can pay for, as he would to go on racing.
  bool placed = false;
  for (s32 s = 0; s < kNumSeries; ++s) placed = placed || SeriesGetStatus(s) != SERIES_STATUS_NONE;
  for (s32 s = kNumSeries - 2; !placed && s >= 0; --s)
    if (EconomyManagerC::GetBalance() >= SeriesGetStartupCost(s)) placed = FeCareerAction(FE_CAREER_TEAM, s, 0);
  // Every contract is offered once: with those his prestige reaches used up
  // and no money for a team, the player sits the year out.
  if (!placed)
    GSLog("career: no place, no offer and no team within reach (balance %d, prestige %d)",
          int(EconomyManagerC::GetBalance()), int(CareerPlayerRatingsGetPrestige()));
  for (s32 s = 0; s < kNumSeries; ++s)
    if (SeriesGetStatus(s) == SERIES_STATUS_OWNER && !SponsorManagerC::HasSponsor(s)) FeCareerAction(FE_CAREER_SPONSOR, s, 1);
}
// The drivers each series of the player's calendar crowned this year.
void LogChampions() {
  const s32 year = s32(SeasonDateC::GetCurYear());
  for (s32 s = 0; s < kNumSeries; ++s) {
    if (SeriesGetStatus(s) == SERIES_STATUS_NONE) continue;
    u32 n = 0;
    s32 driver = -1;
    gm::Run("select count(*) into \x85 from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 and 'KNRC' = 1", &n, year, s);
    gm::Run("select 'DIRD' into \x82 from 'SSRD' where 'RAEY' = \x82 and 'SRES' = \x82 and 'KNRC' = 1", &driver, year, s);
    GSLog("career: series %d has %u champion(s) in %d, driver %d", int(s), unsigned(n), int(year), int(driver));
  }
}
}  // namespace

bool FeCareerAction(s32 action, s32 a, s32 b) {
  switch (action) {
    case FE_CAREER_YEAR:
      if (SeasonMgrEndOfYear() == 2) {
        GSLog("career: the career is over; no new year");
        return false;
      }
      CareerMgrStartNewYear();
      GSLog("career: new year %d", int(SeasonDateC::GetCurYear()));
      return true;
    case FE_CAREER_CONTRACT: {
      s32 offers[8] = {};
      const s32 n = ContractManagerC::GetCurrentOffers(a, offers, 8);
      if (b < 1 || b > n) {
        GSLog("career: series %d has no contract offer %d", int(a), int(b));
        return false;
      }
      ContractManagerC::SignContract(a, offers[b - 1]);
      GSLog("career: contract %d signed in series %d", int(offers[b - 1]), int(a));
      return true;
    }
    case FE_CAREER_SPONSOR: {
      s32 offers[3] = {-1, -1, -1};
      SponsorManagerC::GetNewOffers(a, &offers[0], &offers[1], &offers[2]);
      if (b < 1 || b > 3 || offers[b - 1] == -1 || !SponsorManagerC::SignSponsor(a, offers[b - 1])) {
        GSLog("career: series %d has no sponsor offer %d", int(a), int(b));
        return false;
      }
      GSLog("career: sponsor %d signed in series %d", int(offers[b - 1]), int(a));
      return true;
    }
    case FE_CAREER_TEAM: {
      const s32 cost = SeriesGetStartupCost(a);
      if (SeriesGetStatus(a) == SERIES_STATUS_OWNER || EconomyManagerC::GetBalance() < cost) {
        GSLog("career: no team founded in series %d (cost %d)", int(a), int(cost));
        return false;
      }
      ContractManagerC::EndCurrentContract(a);
      EconomyManagerC::Withdraw(cost);
      SeriesSetStatus(a, SERIES_STATUS_OWNER);
      SeriesSetStartYear(a, s16(SeasonDateC::GetCurYear()));
      GSLog("career: team founded in series %d", int(a));
      return true;
    }
    case FE_CAREER_HIRE:
      if (!HiredDriverManagerC::IsBackupDriver(b)) {
        GSLog("career: driver %d is no backup driver", int(b));
        return false;
      }
      HiredDriverManagerC::HireBackupDriver(a, b);
      GSLog("career: backup driver %d hired for series %d", int(b), int(a));
      return true;
    case FE_CAREER_FIRE:
      HiredDriverManagerC::FireBackupDriver(a);
      GSLog("career: backup driver %d fired", int(a));
      return true;
    case FE_CAREER_CREW: {
      const s32 r = CareerTeamMgrBuyStarUpgrade(a);
      GSLog("career: crew star %d %s", int(a), r == 0 ? "bought" : "refused");
      return r == 0;
    }
    case FE_CAREER_GARAGE: {
      const s32 r = CareerGarageMgrBuyStarUpgrade(a, b);
      GSLog("career: garage star %d of series %d %s (%d)", int(b), int(a), r == 0 ? "bought" : "refused", int(r));
      return r == 0;
    }
    case FE_CAREER_PHONE_LIST: {
      char summary[256], body[512];
      for (s32 i = 0; i < AgentGetNumCurrentMessages(); ++i) {
        const s16 id = AgentGetMessageID(i);
        AgentGetSummaryString(id, summary, sizeof summary);
        AgentGetDisplayString(id, body, sizeof body);
        GSLog("phone: %d type %d status %d answers %d parameter %d: %s: %s", int(id), int(AgentGetMessageType(id)),
              int(AgentGetResponseStatus(id)), int(AgentGetResponses(id)), int(AgentGetIntParameter(id, 1)), summary,
              body);
      }
      return true;
    }
    case FE_CAREER_PHONE_ANSWER:
      if (!(AgentGetResponses(s16(a)) & b)) {
        GSLog("phone: message %d takes no answer %d", int(a), int(b));
        return false;
      }
      AgentSendResponse(s16(a), b);
      GSLog("phone: message %d answered %d", int(a), int(b));
      return true;
    case FE_CAREER_SILLY:
      GSLog("career: silly season, %d drivers retire", int(SeasonMgrRetireDrivers()));
      return true;
    case FE_CAREER_MERCH:
      MerchandiseManagerC::SetCurrentPrice(b & 0xFF, a, b >> 8);
      GSLog("career: merchandise %d of series %d priced %d", int(b & 0xFF), int(a), int(b >> 8));
      return true;
    default: return false;
  }
}

bool FeCareerAutoStep(s32 years, bool raceFirst, s32* state, bool* simulating) {
  // state: kAutoPhases x the years done + the phase of the year under way.
  enum { HIRE_AND_RACE, RACED, SIMULATE, kAutoPhases };
  *simulating = false;
  if (*state >= kAutoPhases * years) return true;
  const s32 phase = *state % kAutoPhases;
  if (phase == HIRE_AND_RACE) {
    for (s32 s = 0; s < kNumSeries; ++s) {
      if (SeriesGetStatus(s) == SERIES_STATUS_NONE || HiredDriverManagerC::GetHiredBackupDriver(s) != -1) continue;
      const s32 d = CheapestBackup(s);
      if (d >= 0) FeCareerAction(FE_CAREER_HIRE, s, d);
    }
    // The year's first race is raced, the computer at the player's wheel.
    *state += raceFirst && FeSeasonRaceNext() ? 1 : 2;
    if (*state % kAutoPhases == RACED) {
      RaceAutoDriveSet(-1);
      *simulating = true;
      return false;
    }
  } else if (phase == RACED) {
    *state += 1;
  }
  // Simulate until no race of the year is left.
  if (FeSeasonSimulate(99)) {
    *simulating = true;
    return false;
  }
  FeCareerAction(FE_CAREER_PHONE_LIST, 0, 0);
  AnswerMessages();
  GSLog("career: year %d of %d done", int(*state / kAutoPhases + 1), int(years));
  FeReport();
  FeCareerReport();
  LogChampions();
  if (SeasonMgrEndOfYear() == 2) {
    // The last year is over: no year is left to play.
    GSLog("career: the career is over");
    *state = kAutoPhases * years;
    return true;
  }
  FeCareerAction(FE_CAREER_SILLY, 0, 0);
  FeCareerAction(FE_CAREER_YEAR, 0, 0);
  SignFirstOffers();
  *state += 1;
  return *state >= kAutoPhases * years;
}
