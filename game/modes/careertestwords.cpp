// The career's test words. Words are read at their retrace (interrupt
// context) and queued; the main thread carries each out once the career
// waits at its screen, through the screen handlers' own messages.
#include "game/modes/careertestwords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "game/flow/gamemanager.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"
#include "game/flow/fggroups.h"
#include "game/flow/racegroup.h"
#include "game/flow/testwords.h"
#include "game/modes/agent.h"
#include "game/modes/career.h"
#include "game/modes/merchandise.h"
#include "game/modes/seasonmgr.h"
#include "game/race/autodrive.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
constexpr s32 kNumSeries = 5;
constexpr s32 kBackupRoom = 16;
constexpr u16 kNoRace = 0xFFFF;
constexpr u16 kRaceSession = 0x20;

// Screen handlers and their messages.
constexpr u32 kGameFlow = 0, kPhone = 3, kSponsor = 5, kContract = 6, kSilly = 9, kStory = 1, kTuneup = 18,
              kPitCrew = 21, kSimulation = 62, kMerch = 100;

constexpr char kSqlBackupCar[] =
    "select 'PMRC'.'DIRC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = 'PMRC'.'DIRC' where "
    "'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82";

// A word as read: its arguments after "career", joined by spaces. Fixed
// records, so the queue outlives the game's heaps, which each run makes anew.
struct WordT {
  char text[96];
};

struct QueueT {
  static constexpr u32 kCap = 64;
  std::mutex lock;
  WordT words[kCap];
  u32 head = 0, count = 0;
  bool overflowed = false;
};
QueueT& Q() {
  static QueueT q;
  return q;
}

// The autopilot under way (main thread only).
struct AutoT {
  bool on = false;
  s32 years = 0;
  bool raceFirst = false;
  s32 state = 0;
};
AutoT g_auto;
bool g_waitLogged = false;

bool Number(const std::string& text, long lo, long hi, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

s32 SendForInt(u32 handler, u16 message, std::initializer_list<s32> args = {}, u32 field = 0) {
  FenraMessage out;
  GMSend(handler, message, args, &out);
  const s32 v = out.GetNumFields() > field ? out.GetIntField(field) : -1;
  out.Clear();
  return v;
}

int Stage(int group) { return flowManager.IsGroupStarted(group) ? flowManager.GetActiveStage(group) : -1; }

// The career waits at its screen: the front end up, nothing on its way.
bool AtCareerScreen() {
  return Stage(FG_CAREER) == FS_CAREER_MANAGEMENT && Stage(FG_INTERFACE) == FS_INTERFACE_FRONTEND &&
         !flowManager.IsGroupStarted(FG_SIMULATION) && !flowManager.IsGroupStarted(FG_RACE) &&
         flowManager.GetNumQueuedTransitions() == 0 && VuiIsStarted();
}

// The races still to run, in calendar order.
std::vector<SeasonAppointmentT>* g_sink = nullptr;
std::vector<SeasonAppointmentT> RacesLeft() {
  std::vector<SeasonAppointmentT> races;
  SeasonDateC first(0, 0, 0), last(0, 0, 0);
  SeasonScheduleC::GetDateOfFirstAppointment(&first);
  SeasonScheduleC::GetDateOfLastAppointment(&last);
  g_sink = &races;
  SeasonScheduleC::IterateAppointments(0, first.m_uWeek, first.m_uDay, last.m_uWeek, last.m_uDay,
                                       [](const SeasonAppointmentT* a) {
                                         const u32 att = u32(SeasonScheduleC::GetAppointmentAttendance(a));
                                         if ((a->sessions & kRaceSession) && att <= 1) g_sink->push_back(*a);
                                       });
  g_sink = nullptr;
  return races;
}

// The event page's start: the day's slots are read, and the slot holding
// the appointment is started (simulated only, or raced after the days
// before it). False when the day shows no such appointment.
bool StartAppointment(const SeasonAppointmentT& a, bool simulateOnly) {
  GMSend(kStory, 3, {s32(a.week), s32(a.day)});
  FenraMessage out;
  GMSend(kStory, 15, {s32(a.week), s32(a.day)}, &out);
  s32 slot = -1;
  for (s32 i = 0; i < 2 && slot < 0; ++i)
    if (out.GetNumFields() >= 7 && out.GetIntField(3 + u32(i)) == a.raceId && out.GetIntField(5 + u32(i)) == a.sessions)
      slot = i;
  out.Clear();
  if (slot < 0) {
    GSLog("career: race %u is not on its day's page", unsigned(a.raceId));
    return false;
  }
  GMSend(kStory, 8, {s32(a.day), slot, simulateOnly ? 1 : 0});
  return true;
}

bool Simulate(s32 races) {
  const std::vector<SeasonAppointmentT> left = RacesLeft();
  if (left.empty()) {
    GSLog("career: no race left to simulate");
    return false;
  }
  const size_t at = std::min<size_t>(size_t(races > 0 ? races : 1), left.size()) - 1;
  const SeasonAppointmentT& target = left[at];
  GSLog("career: simulate through race %u (week %u, day %u)", unsigned(target.raceId), unsigned(target.week) + 1,
        unsigned(target.day));
  return StartAppointment(target, true);
}

bool RaceNext() {
  SeasonAppointmentT next;
  SeasonScheduleC::GetNextRaceToAttend(&next);
  if (next.raceId == kNoRace) {
    GSLog("career: no race left in the year");
    return false;
  }
  GSLog("career: race %u (week %u, day %u)", unsigned(next.raceId), unsigned(next.week) + 1, unsigned(next.day));
  return StartAppointment(next, false);
}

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

// ---- the choices --------------------------------------------------------------------------

bool NewYear() {
  if (SeasonMgrEndOfYear() == 2) {
    GSLog("career: the career is over; no new year");
    return false;
  }
  GMSend(kStory, 31);
  GSLog("career: new year %d", int(SeasonDateC::GetCurYear()));
  return true;
}

// The contract screen of the series: its kth offer signed.
bool SignContract(s32 series, s32 k) {
  GMSend(kStory, 50, {series});
  const s32 n = SendForInt(kContract, 2);
  if (k < 1 || k > n) {
    GSLog("career: series %d has no contract offer %d", int(series), int(k));
    return false;
  }
  const s32 contract = SendForInt(kContract, 3, {k - 1});
  GMSend(kContract, 4, {contract});
  GSLog("career: contract %d signed in series %d", int(contract), int(series));
  return true;
}

// The sponsor screen of the series: its kth offer signed.
bool SignSponsor(s32 series, s32 k) {
  GMSend(kStory, 50, {series});
  const s32 map = k >= 1 && k <= 3 ? SendForInt(kSponsor, 0, {}, u32(k - 1)) : -1;
  if (map > 0) GMSend(kSponsor, 4, {map});
  if (map <= 0 || SendForInt(kSponsor, 5) != map) {
    GSLog("career: series %d has no sponsor offer %d", int(series), int(k));
    return false;
  }
  GSLog("career: sponsor %d signed in series %d", int(map), int(series));
  return true;
}

// A team of the player's own: no screen message founds one, so the career's
// own calls do.
bool FoundTeam(s32 series) {
  const s32 cost = SeriesGetStartupCost(series);
  if (SeriesGetStatus(series) == SERIES_STATUS_OWNER || EconomyManagerC::GetBalance() < cost) {
    GSLog("career: no team founded in series %d (cost %d)", int(series), int(cost));
    return false;
  }
  ContractManagerC::EndCurrentContract(series);
  EconomyManagerC::Withdraw(cost);
  SeriesSetStatus(series, SERIES_STATUS_OWNER);
  SeriesSetStartYear(series, s16(SeasonDateC::GetCurYear()));
  GSLog("career: team founded in series %d", int(series));
  return true;
}

bool Hire(s32 series, s32 driver) {
  if (!HiredDriverManagerC::IsBackupDriver(driver)) {
    GSLog("career: driver %d is no backup driver", int(driver));
    return false;
  }
  GMSend(kStory, 50, {series});
  GMSend(kStory, 114, {driver});
  if (HiredDriverManagerC::GetHiredBackupDriver(series) != driver) {
    GSLog("career: backup driver %d not hired for series %d", int(driver), int(series));
    return false;
  }
  GSLog("career: backup driver %d hired for series %d", int(driver), int(series));
  return true;
}

void Fire(s32 driver) {
  GMSend(kStory, 115, {driver});
  GSLog("career: backup driver %d fired", int(driver));
}

bool BuyCrewStar(s32 stat) {
  const s32 r = SendForInt(kPitCrew, 1, {stat});
  GSLog("career: crew star %d %s", int(stat), r == 0 ? "bought" : "refused");
  return r == 0;
}

bool BuyGarageStar(s32 series, s32 stat) {
  GMSend(kStory, 50, {series});
  const s32 r = SendForInt(kTuneup, 2, {stat});
  GSLog("career: garage star %d of series %d %s (%d)", int(stat), int(series), r == 0 ? "bought" : "refused", int(r));
  return r == 0;
}

void PriceMerchandise(s32 series, s32 index, s32 price) {
  GMSend(kStory, 50, {series});
  GMSend(kMerch, 0);
  const s32 n = SendForInt(kMerch, 1);
  if (index >= n) {
    GSLog("career: series %d sells no item %d", int(series), int(index));
  } else {
    GMSend(kMerch, 4, {index, price});
    GSLog("career: merchandise %d of series %d priced %d", int(index), int(series),
          int(SendForInt(kMerch, 2, {index}, 3)));
  }
  GMSend(kMerch, 5);
}

void SillySeason() {
  GMSend(kSilly, 2);
  GSLog("career: silly season, %d drivers retire", int(SendForInt(kSilly, 0)));
}

// The inbox as the phone keeps it, with what the screen does not show
// (each message's kind, answers and parameter).
void ListPhone() {
  char summary[256], body[512];
  for (s32 i = 0; i < AgentGetNumCurrentMessages(); ++i) {
    const s16 id = AgentGetMessageID(i);
    AgentGetSummaryString(id, summary, sizeof summary);
    AgentGetDisplayString(id, body, sizeof body);
    GSLog("phone: %d type %d status %d answers %d parameter %d: %s: %s", int(id), int(AgentGetMessageType(id)),
          int(AgentGetResponseStatus(id)), int(AgentGetResponses(id)), int(AgentGetIntParameter(id, 1)), summary, body);
  }
}

bool Answer(s32 id, s32 answer) {
  if (!(AgentGetResponses(s16(id)) & answer)) {
    GSLog("phone: message %d takes no answer %d", int(id), int(answer));
    return false;
  }
  GMSend(kPhone, 4, {id, answer});
  GSLog("phone: message %d answered %d", int(id), int(answer));
  return true;
}

// Every message that offers answers gets its first (lowest) one.
void AnswerMessages() {
  for (s32 i = 0; i < AgentGetNumCurrentMessages(); ++i) {
    const s16 id = AgentGetMessageID(i);
    const s32 answers = AgentGetResponses(id);
    if (AgentGetResponseStatus(id) != AGENT_STATUS_NEW || answers == 0) continue;
    GMSend(kPhone, 4, {id, answers & -answers});
  }
}

// The first offer of the highest series with offers where the player has
// no place; a team without a sponsor signs its first offer.
void SignFirstOffers() {
  for (s32 s = 0; s < kNumSeries; ++s) {
    if (SeriesGetStatus(s) != SERIES_STATUS_NONE) continue;
    s32 offer = 0;
    if (ContractManagerC::GetCurrentOffers(s, &offer, 1) == 1) {
      SignContract(s, 1);
      break;
    }
  }
  // Left without a place and without an offer, the player founds a team in
  // the lowest series he can pay for, as he would to go on racing.
  bool placed = false;
  for (s32 s = 0; s < kNumSeries; ++s) placed = placed || SeriesGetStatus(s) != SERIES_STATUS_NONE;
  for (s32 s = kNumSeries - 2; !placed && s >= 0; --s)
    if (EconomyManagerC::GetBalance() >= SeriesGetStartupCost(s)) placed = FoundTeam(s);
  if (!placed)
    GSLog("career: no place, no offer and no team within reach (balance %d, prestige %d)",
          int(EconomyManagerC::GetBalance()), int(CareerPlayerRatingsGetPrestige()));
  for (s32 s = 0; s < kNumSeries; ++s)
    if (SeriesGetStatus(s) == SERIES_STATUS_OWNER && !SponsorManagerC::HasSponsor(s)) SignSponsor(s, 1);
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

void LogDate() {
  SeasonDateC date(0, 0, 0);
  SeasonDateC::GetCurDate(&date);
  SeasonAppointmentT next;
  SeasonScheduleC::GetNextRaceToAttend(&next);
  GSLog("career: year %u week %u day %u; %d%% complete; end of year %d; next race %d", unsigned(date.m_uYear),
        unsigned(date.m_uWeek) + 1, unsigned(date.m_uDay), int(SeasonMgrGetPctComplete()), int(SeasonMgrEndOfYear()),
        next.raceId == kNoRace ? -1 : int(next.raceId));
}

// ---- the autopilot ------------------------------------------------------------------------
// Each year: the cheapest backup driver for every series without one; with
// raceFirst the first race raced with the computer at the player's wheel
// and left at its closing menu; the rest of the year simulated; every
// message answered with its first answer; the report, the silly season, the
// new year, and the first offer signed where the player has no place (or
// no sponsor). True once the years are over.
enum { HIRE_AND_RACE, RACED, SIMULATE, kAutoPhases };

bool AutoStep(AutoT* a) {
  if (a->state >= kAutoPhases * a->years) return true;
  const s32 phase = a->state % kAutoPhases;
  if (phase == HIRE_AND_RACE) {
    for (s32 s = 0; s < kNumSeries; ++s) {
      if (SeriesGetStatus(s) == SERIES_STATUS_NONE || HiredDriverManagerC::GetHiredBackupDriver(s) != -1) continue;
      const s32 d = CheapestBackup(s);
      if (d >= 0) Hire(s, d);
    }
    a->state += a->raceFirst && RaceNext() ? 1 : 2;
    if (a->state % kAutoPhases == RACED) {
      RaceAutoDriveSet(-1);
      return false;
    }
  } else if (phase == RACED) {
    a->state += 1;
  }
  if (Simulate(99)) return false;
  ListPhone();
  AnswerMessages();
  GSLog("career: year %d of %d done", int(a->state / kAutoPhases + 1), int(a->years));
  CareerTestReport();
  LogChampions();
  if (SeasonMgrEndOfYear() == 2) {
    GSLog("career: the career is over");
    a->state = kAutoPhases * a->years;
    return true;
  }
  SillySeason();
  NewYear();
  SignFirstOffers();
  a->state += 1;
  return a->state >= kAutoPhases * a->years;
}

// The autopilot's own race: the weekend hub's Start Race (or a testing
// session's press-start screen) is pressed, and the computer drives the race
// to its closing menu, which the menu's own choice leaves.
void LeaveRestingRace() {
  const int race = Stage(FG_RACE);
  if (flowManager.GetQueuedTransition(FG_RACE) != -1 || flowManager.GetQueuedTransition(FG_INTERFACE) != -1) return;
  const bool onHub = race == FS_RACE_RACEWEEKEND && Stage(FG_INTERFACE) == FS_INTERFACE_RACEWEEKEND;
  // A testing session waits on its press-start screen: START, on pad 0.
  if (onHub && Stage(FG_SPEED_ZONE) == FS_SPEEDZONE_PRESSSTART &&
      flowManager.GetQueuedTransition(FG_SPEED_ZONE) == -1) {
    GSLog("career: the testing session is started");
    if (VuiIsStarted()) IvoxCallFunction("_global.IGMenuHide", nullptr, nullptr, 0);
    GMSend(kGameFlow, 23, {0});
    return;
  }
  // A race waits on the weekend hub for its Start Race; the hub closes
  // first, as the player's choice closes it.
  if (onHub && !flowManager.IsGroupStarted(FG_SPEED_ZONE) && RaceWeekendGetSession() != RWSESSION_QUIT) {
    GSLog("career: the race is started from the weekend hub");
    if (VuiIsStarted()) IvoxCallFunction("_global.IGMenuHide", nullptr, nullptr, 0);
    RaceWeekendUiStateStartSession(RWSESSION_RACE_IN_PROGRESS);
    return;
  }
  u16 message = 0;
  // The post-race menu shows over the highlights that follow a race too.
  if (race == FS_RACE_POSTRACEMENU || race == FS_RACE_VICTORYLANE_POSTRACEMENU ||
      (race == FS_RACE_REPLAY && FGRaceReplayAfterRace()))
    message = 11;  // Continue
  if (race == FS_RACE_BLACKFLAG_MENU) message = 10;  // Quit Race
  if (message == 0) return;
  GSLog("career: the raced appointment is left (race stage %d)", race);
  if (VuiIsStarted()) IvoxCallFunction("_global.IGMenuHide", nullptr, nullptr, 0);
  GMSend(kGameFlow, message);
}

// ---- the word ------------------------------------------------------------------------------

bool CheckCareer(const std::vector<std::string>& args, std::string* error) {
  long v = 0, x = 0, y = 0;
  const size_t n = args.size();
  const std::string a = n > 1 ? args[1] : "";
  const bool ok =
      ((a == "year" || a == "silly" || a == "phone" || a == "report") && n == 2) ||
      (a == "sim" && (n == 2 || (n == 3 && Number(args[2], 1, 99, &v)))) ||
      (a == "auto" && (n == 3 || (n == 4 && args[3] == "race")) && Number(args[2], 1, 20, &v)) ||
      (a == "contract" && n == 4 && Number(args[2], 0, 4, &v) && Number(args[3], 1, 8, &x)) ||
      (a == "sponsor" && n == 4 && Number(args[2], 0, 4, &v) && Number(args[3], 1, 3, &x)) ||
      (a == "team" && n == 3 && Number(args[2], 0, 4, &v)) ||
      (a == "hire" && n == 4 && Number(args[2], 0, 4, &v) && Number(args[3], 0, 0x7FFFFFFF, &x)) ||
      (a == "fire" && n == 3 && Number(args[2], 0, 0x7FFFFFFF, &v)) ||
      (a == "crew" && n == 3 && Number(args[2], 0, 5, &v)) ||
      (a == "garage" && n == 4 && Number(args[2], 0, 4, &v) && Number(args[3], 0, 2, &x)) ||
      (a == "merch" && n == 5 && Number(args[2], 0, 4, &v) && Number(args[3], 0, 15, &x) &&
       Number(args[4], 0, 0x7FFFFFFF, &y)) ||
      (a == "answer" && n == 4 && Number(args[2], 0, 65535, &v) && Number(args[3], 1, 16, &x));
  if (!ok)
    *error =
        "test career takes auto YEARS [race], year, sim [N], contract SERIES K, sponsor SERIES K, team SERIES, "
        "hire SERIES DRIVER, fire DRIVER, crew STAT, garage SERIES STAT, merch SERIES ITEM PRICE, silly, phone, "
        "answer ID ANSWER or report";
  return ok;
}

void ApplyCareer(const std::vector<std::string>& args) {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.count == QueueT::kCap) {
    q.overflowed = true;
    return;
  }
  WordT& w = q.words[(q.head + q.count++) % QueueT::kCap];
  size_t at = 0;
  w.text[0] = '\0';
  for (size_t i = 1; i < args.size(); ++i)
    at += size_t(std::snprintf(w.text + at, at < sizeof w.text ? sizeof w.text - at : 0, "%s%s", i > 1 ? " " : "",
                               args[i].c_str()));
}

bool Head(WordT* out) {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.overflowed) {
    q.overflowed = false;
    GSLog("career: more than %u test words wait; the later ones are dropped", unsigned(QueueT::kCap));
  }
  if (q.count == 0) return false;
  *out = q.words[q.head];
  return true;
}
void Pop() {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.count == 0) return;
  q.head = (q.head + 1) % QueueT::kCap;
  --q.count;
}

// Carries one word out; false while it goes on (the autopilot).
bool Carry(const WordT& word) {
  const std::vector<std::string> args = TestWordsSplit(word.text);
  if (args.empty()) return true;
  const std::string& a = args[0];
  const auto num = [&](size_t i) { return i < args.size() ? s32(std::strtol(args[i].c_str(), nullptr, 10)) : 0; };
  if (a == "auto") {
    if (!g_auto.on) g_auto = AutoT{true, num(1), args.size() == 3, 0};
    if (!AutoStep(&g_auto)) return false;
    g_auto = AutoT{};
  } else if (a == "year") {
    NewYear();
  } else if (a == "sim") {
    Simulate(args.size() == 2 ? num(1) : 1);
  } else if (a == "contract") {
    SignContract(num(1), num(2));
  } else if (a == "sponsor") {
    SignSponsor(num(1), num(2));
  } else if (a == "team") {
    FoundTeam(num(1));
  } else if (a == "hire") {
    Hire(num(1), num(2));
  } else if (a == "fire") {
    Fire(num(1));
  } else if (a == "crew") {
    BuyCrewStar(num(1));
  } else if (a == "garage") {
    BuyGarageStar(num(1), num(2));
  } else if (a == "merch") {
    PriceMerchandise(num(1), num(2), num(3));
  } else if (a == "silly") {
    SillySeason();
  } else if (a == "phone") {
    ListPhone();
  } else if (a == "answer") {
    Answer(num(1), num(2));
  } else {
    LogDate();
    CareerTestReport();
  }
  return true;
}
}  // namespace

void CareerTestReport() {
  for (s32 s = 0; s < kNumSeries; ++s) {
    GSLog("career: series %d status %d contract %d prestige %d sponsor %d backup %d garage %d %d %d", int(s),
          int(SeriesGetStatus(s)), int(ContractManagerC::GetCurrentContractID(s)),
          int(ContractManagerC::GetCurrentPrestige(s)), int(SponsorManagerC::GetCurrentSponsorID(s)),
          int(HiredDriverManagerC::GetHiredBackupDriver(s)), int(CareerGarageMgrGetEngineStats(s)),
          int(CareerGarageMgrGetAerodynamicsStats(s)), int(CareerGarageMgrGetSuspensionStats(s)));
  }
  f32 skill = -1.0f, speed = -1.0f;
  gm::Run("select 'KSPC' into \x86 and 'PSPC' into \x86 from 'ERAC'", &skill, &speed);
  GSLog("career: pit crew skill %.3f speed %.3f", double(skill), double(speed));
  GSLog("career: crew %d %d %d %d %d %d", int(CareerTeamMgrGetStarLevel(0)), int(CareerTeamMgrGetStarLevel(1)),
        int(CareerTeamMgrGetStarLevel(2)), int(CareerTeamMgrGetStarLevel(3)), int(CareerTeamMgrGetStarLevel(4)),
        int(CareerTeamMgrGetStarLevel(5)));
  GSLog("career: balance %d, lifetime earnings %d, prestige %d, fans %d, hero-versus-villain %d",
        int(EconomyManagerC::GetBalance()), int(EconomyManagerC::GetLifetimeEarnings()),
        int(CareerPlayerRatingsGetPrestige()), int(CareerPlayerRatingsGetFanSupport()),
        int(CareerPlayerRatingsGetHvsV()));
}

void CareerTestWordsAdd() {
  // Added once for the program; a later run of the game keeps it.
  static const bool added = TestWordsAdd(TestWordT{"career", CheckCareer, ApplyCareer});
  (void)added;
  // The test words said after a career word wait for it.
  TestWordsAddRoom(CareerTestWordsBusy, nullptr);
}

void CareerTestWordsReset() {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  q.head = q.count = 0;
  q.overflowed = false;
  g_auto = AutoT{};
  g_waitLogged = false;
}

bool CareerTestWordsBusy() {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  return q.count != 0;
}

void CareerTestWordsProcess() {
  WordT w;
  if (!Head(&w)) return;
  // A simulation the words started goes on when it pauses, as the
  // simulation screen's continue (62/4) would have it.
  if (Stage(FG_SIMULATION) == FS_SIMULATION_PAUSE && flowManager.GetQueuedTransition(FG_SIMULATION) == -1) {
    GMSend(kSimulation, 4);
    return;
  }
  // The autopilot's race is driven to its closing menu and left there.
  if (g_auto.on && flowManager.IsGroupStarted(FG_RACE)) {
    LeaveRestingRace();
    return;
  }
  if (!AtCareerScreen()) {
    if (!g_waitLogged && !g_auto.on) GSLog("career: test career %s waits for the career's screen", w.text);
    g_waitLogged = true;
    return;
  }
  g_waitLogged = false;
  if (Carry(w)) Pop();
}
