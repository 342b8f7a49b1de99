// The season tables by rule: the full calendar of every session of every race
// of the five series, the three shorter calendars, the points by finishing
// place, the award prizes, the fan-support scales and the drivers' history
// before the first calendar year.
#include "dbbuild/seasontables.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace dbbuild {
namespace {
struct Session {
  int week, day, race, sessions;
};
struct Race {
  int race, week, series, sessions;
};

// Session bits: 1 first practice, 2 qualifying, 4 heat race, 16 happy hour,
// 32 race.
constexpr int kPractice = 1, kQualify = 2, kHeat = 4, kHappyHour = 16, kRace = 32;

// Series 0: 26 races to week 30 (race 15 last, five weeks off), then the ten
// play-off races in weeks 31-40: 36 points races.
constexpr int kTopBefore[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 19, 20, 21, 23, 24, 25, 26, 27, 29, 32, 33, 34, 15};
constexpr int kTopOffWeeks[] = {6, 12, 18, 24, 27};
constexpr int kTopPlayoff[] = {28, 40, 18, 30, 17, 16, 1, 31, 14, 22};

// The lower series: first race id, count, first week, week step, the
// qualifying day and the race day. Days are shared out so that no day of a
// week holds more than two sessions of all five series.
struct LowerSeries {
  int series, first, count, week0, step, qualifyDay, raceDay;
};
constexpr LowerSeries kLower[] = {
    {1, 41, 19, 1, 2, 2, 3},
    {2, 63, 21, 0, 2, 1, 2},
    {3, 85, 15, 0, 3, 0, 1},
    {4, 100, 10, 2, 4, 0, 3},
};

bool Off(int week) {
  for (int w : kTopOffWeeks)
    if (w == week) return true;
  return false;
}

void Races(std::vector<Race>* races, std::vector<Session>* sessions) {
  int week = 0;
  std::vector<int> top;
  for (int r : kTopBefore) {
    while (Off(week)) ++week;
    top.push_back(r);
    races->push_back({r, week, 0, 0});
    ++week;
  }
  for (int i = 0; i < 10; ++i) races->push_back({kTopPlayoff[i], 31 + i, 0, 0});
  for (Race& r : *races) {
    // Friday practice and qualifying, Saturday happy hour (and the opener's
    // heat races), Sunday the race.
    sessions->push_back({r.week, 4, r.race, kPractice});
    sessions->push_back({r.week, 4, r.race, kQualify});
    if (r.race == 0) sessions->push_back({r.week, 5, r.race, kHeat});
    sessions->push_back({r.week, 5, r.race, kHappyHour});
    sessions->push_back({r.week, 6, r.race, kRace});
    r.sessions = kPractice | kQualify | kHappyHour | kRace | (r.race == 0 ? kHeat : 0);
  }
  for (const LowerSeries& s : kLower) {
    for (int i = 0; i < s.count; ++i) {
      const int w = s.week0 + i * s.step;
      races->push_back({s.first + i, w, s.series, kQualify | kRace});
      sessions->push_back({w, s.qualifyDay, s.first + i, kQualify});
      sessions->push_back({w, s.raceDay, s.first + i, kRace});
    }
  }
}

// The smallest schedule size (0 short, 1 medium, 2 standard) that holds the
// race at this place of its series' calendar.
int SizeOf(int place) { return place % 4 == 0 ? 0 : place % 2 == 0 ? 1 : 2; }

// Race points by finishing place: a wide gap at the front, then three a place.
int PointsOf(int place) {
  constexpr int kFront[] = {180, 170, 165, 160, 155, 150, 146, 142, 138, 134};
  return place < 10 ? kFront[place] : 130 - 3 * (place - 10);
}
// The purse share of the first ten places (percent); none below.
constexpr double kPurse[] = {18.0, 12.0, 9.0, 7.0, 6.0, 5.0, 4.5, 4.0, 3.5, 3.0};

void Line(std::string* out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Line(std::string* out, const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  *out += buf;
  *out += '\n';
}
}  // namespace

std::string SeasonTablesSource() {
  std::vector<Race> races;
  std::vector<Session> sessions;
  Races(&races, &sessions);
  std::string s;
  Line(&s, "# ---- Season calendars, points and history: written by dbbuild --season-tables; regenerate, do not edit.");
  Line(&s, "table DTSS 320            # full calendar: every session of every race (week, day, race, sessions)");
  Line(&s, "col KEEW uint 8");
  Line(&s, "col YYAD uint 8");
  Line(&s, "col DIAR uint 16");
  Line(&s, "col SCAR uint 16");
  for (const Session& x : sessions) Line(&s, "row %d %d %d %d", x.week, x.day, x.race, x.sessions);
  Line(&s, "table SMNS 128            # shorter calendars: race week, race, sessions, smallest size holding it");
  Line(&s, "col KEEW uint 8");
  Line(&s, "col DIAR uint 16");
  Line(&s, "col SCAR uint 16");
  Line(&s, "col YTSS int 8");
  int place[5] = {};
  for (const Race& r : races) Line(&s, "row %d %d %d %d", r.week, r.race, r.sessions, SizeOf(place[r.series]++));
  Line(&s, "table STNP 43             # by finishing place: purse share (percent), race points");
  Line(&s, "col CALP uint 8");
  Line(&s, "col TCPP float 32");
  Line(&s, "col STNP int 32");
  for (int p = 0; p < 43; ++p) Line(&s, "row %d %.1f %d", p, p < 10 ? kPurse[p] : 0.0, PointsOf(p));
  Line(&s, "table RAWA 8              # awards: prize money (0 the pole award)");
  Line(&s, "col RAWA int 32");
  Line(&s, "col AWER int 32");
  Line(&s, "row 0 10000");
  Line(&s, "table LMSF 8              # fan-support scale by series");
  Line(&s, "col SRES int 8");
  Line(&s, "col CPSF int 32");
  constexpr int kScale[] = {100, 60, 45, 25, 35};
  for (int i = 0; i < 5; ++i) Line(&s, "row %d %d", i, kScale[i]);
  Line(&s, "table TSRD 200            # series-0 drivers' poles, wins and ranks in the years before 2004");
  Line(&s, "col DIRD int 32");
  Line(&s, "col RAEY int 32");
  Line(&s, "col SRES int 8");
  Line(&s, "col LOPN int 32");
  Line(&s, "col NIWN int 32");
  Line(&s, "col KNRC int 32");
  Line(&s, "col RTSR int 32             # starts");
  Line(&s, "col 5POT int 32");
  Line(&s, "col 01PT int 32");
  Line(&s, "col SPST int 32             # sums of start and finish positions");
  Line(&s, "col SPFT int 32");
  Line(&s, "col PNFB int 32");
  Line(&s, "col TNPC int 32");
  // Ranks 1-56 in each year (17 is prime to 56, so the walk meets every rank once);
  // a season of 36 starts whose top finishes and average places follow the rank.
  constexpr int kStarts = 36;
  for (int d = 100; d <= 155; ++d)
    for (int y = 2001; y <= 2003; ++y) {
      const int poles = (d * 7 + y * 3) % 5 == 0 ? 1 + (d + y) % 4 : 0;
      int wins = (d * 3 + y) % 5 < 2 ? 1 + d % 3 : 0;
      // Two more winners of 2003 fill the all-star race's field to 25.
      if (y == 2003 && (d == 107 || d == 110)) wins = 1;
      const int rank = ((d - 100) * 17 + y) % 56 + 1;
      const int top5 = std::min(kStarts, wins + std::max(0, 12 - rank / 4));
      const int top10 = std::min(kStarts, top5 + std::max(0, 8 - rank / 8));
      Line(&s, "row %d %d 0 %d %d %d %d %d %d %d %d 0 %d", d, y, poles, wins, rank, kStarts, top5, top10,
           kStarts * (5 + rank / 2), kStarts * (6 + rank / 2), 4000 - rank * 60);
    }
  return s;
}
}  // namespace dbbuild
