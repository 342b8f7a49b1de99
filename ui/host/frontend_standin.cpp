// Front-end stand-in: script words in place of the mode screens.
//
//   fe season | career | playoff | lightning | speedzone
//                                 enter that mode (its group starts)
//   fe challenge ID               on the lightning screen: run that challenge
//                                 (fe race ID there does the same)
//   fe prologue                   start the prologue and its race
//   fe movies                     open the movie player
//   fe season new SERIES SIZE     a new season of the series (0-4) with the schedule
//                                 size (0 short, 1 medium, 2 standard); player 1
//                                 takes a car of the series
//   fe season continue            go on with the stored season
//   fe season sim [N]             on the season's screen, simulate through the Nth
//                                 race still to run (the next when not given)
//   fe playoff new RANK           a new play-off with player 1 starting at the rank
//                                 (1-10), the other contenders in the driver list's order
//   fe career new | continue      a new career (contract 1 in series 3), or the stored one
//   fe career sim [N]             on the career's screen, simulate through the Nth race
//   fe career year                the new year (contracts and sponsors end or renew)
//   fe career contract SERIES K   sign the Kth contract offer of the series (1-8)
//   fe career sponsor SERIES K    sign the Kth sponsor offer of the series (1-3)
//   fe career team SERIES         found a team in the series
//   fe career hire SERIES DRIVER  hire a backup driver for the series
//   fe career fire DRIVER         fire a backup driver
//   fe career crew STAT           buy a crew star (0-3 chiefs, 4 skill, 5 speed)
//   fe career garage SERIES STAT  buy a car star (0 engine, 1 aerodynamics, 2 suspension)
//   fe career auto YEARS [race]   play whole years: backup drivers race, the year
//                                 simulated (with race: its first race raced with
//                                 the computer at the wheel); the first offers are
//                                 signed, a report after each year
//   fe phone list                 on the career's screen, log the agent's messages
//   fe phone answer ID ANSWER     answer a message (1, 2, 4, 8 or 16)
//   fe merch SERIES ITEM PRICE    price a merchandise item of a series
//   fe silly season               retire the year's top-series drivers
//   fe race [RACE]                in a mode's own screen, race that race id; without
//                                 one, the season's next race (what comes before it
//                                 simulated) or the play-off's next race
//   fe seed N                     start the game's random stream again from N
//   fe report                     log the date, the schedule, the standings and a
//                                 digest of every saved table
//   fe card save|load SLOT        save to (load from) the card in slot A, file SLOT (0-2)
//   fe points                     log the style points and the tasks completed (new ones marked)
//   fe cards list                 log every reward card: unlocked, switched on, price
//   fe cards buy NUMBER LEVEL     buy the card with style points
//   fe quit                       leave a mode's screen or the movie player
//   fe length PCT                 the race length setting of later races (4, 8, 12, 25,
//                                 50 or 100 % of the distance), as the options screen sets it
//   test drive ai [PLAYER]          from the green on, the computer drives that local
//                                 player's car (1-4; all of them when not given)
//   test watch CAR [TYPE] | off     a test word: while a race runs (pre-green, green,
//                                 caution), player 1's view is held on car CAR (0-43,
//                                 43 the pace car) with user camera TYPE (0 near chase
//                                 when not given; 1-3, 7-9, 24)
//
// The test device's words (no screen has them; tests and benches measure
// races with them) share the queue:
//
//   test demo [RACE]              start the attract-mode demo race (on that race id)
//   test exit                     back on the front end, stop the program in order:
//                                 a race is waited out and its closing menu left
//                                 by its Continue, a mode's screen is left
//   test laps N                   later races run N laps (0: their share of the distance)
//
// Words queue in the order they come (the script's retraces, then its
// lines) and are acted on one at a time, each by the next frame of the
// interface or race group where it fits; the settings (laps, length, drive,
// watch) take effect when they reach the head. A word that does not fit yet waits
// and says so once in the log. A word that cannot fit where the flow rests
// (the front end, a mode's own screen, the movie player) or in a race (the
// race's screens take the pad) is dropped with a log line, so the words after
// it go on. "exit" leaves whatever rests (the post-race menu, the movie
// player, a mode) and waits out a race or the demo. A race starts, pauses and
// ends on its screens, by pad. Attract mode is the front-end screens'.
#include "ui/host/frontend_standin.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "game/db/dbutil.h"
#include "game/modes/seasonmgr.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsmain.h"
#include "game/flow/gsflow.h"
#include "game/flow/movie.h"
#include "game/flow/racegroup.h"
#include "game/flow/testwords.h"
#include "game/ai/aicore.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "game/modes/speedzone.h"
#include "game/race/autodrive.h"
#include "game/race/input.h"
#include "game/race/inputpad.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "platform/script.h"
#include "game/modes/lightning_local.h"
#include "ui/host/frontend_cardwords.h"
#include "ui/host/fenramessage.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"
#include "ui/host/frontend_careerwords.h"
#include "ui/host/frontend_seasonwords.h"
#include "ui/screens/msghandlers.h"
#include "game/modes/careertestwords.h"

namespace {
enum ChoiceE : u32 {
  CHOICE_NONE,
  CHOICE_DEMO,
  CHOICE_QUIT,
  CHOICE_SEASON,
  CHOICE_CAREER,
  CHOICE_PLAYOFF,
  CHOICE_LIGHTNING,
  CHOICE_SPEEDZONE,
  CHOICE_PROLOGUE,
  CHOICE_MOVIES,
  CHOICE_RACE,
  CHOICE_EXIT,
  CHOICE_LAPS,
  CHOICE_LENGTH,
  CHOICE_DRIVE,
  CHOICE_SEASON_NEW,
  CHOICE_SEASON_CONTINUE,
  CHOICE_SEASON_SIM,
  CHOICE_PLAYOFF_NEW,
  CHOICE_CAREER_NEW,
  CHOICE_CAREER_CONTINUE,
  CHOICE_CAREER_SIM,
  CHOICE_CAREER_DO,
  CHOICE_CAREER_AUTO,
  CHOICE_SEED,
  CHOICE_REPORT,
  CHOICE_CARD,
  CHOICE_POINTS,
  CHOICE_CARDS_LIST,
  CHOICE_CARDS_BUY,
  CHOICE_PHONE,
  CHOICE_MERCH,
  CHOICE_SILLY,
  CHOICE_CHALLENGE,
  CHOICE_WATCH,
};

struct WordT {
  const char* word;
  ChoiceE choice;
};
constexpr WordT kWords[] = {
    {"demo", CHOICE_DEMO},            {"quit", CHOICE_QUIT},
    {"season", CHOICE_SEASON},        {"career", CHOICE_CAREER},     {"playoff", CHOICE_PLAYOFF},
    {"lightning", CHOICE_LIGHTNING},  {"speedzone", CHOICE_SPEEDZONE}, {"prologue", CHOICE_PROLOGUE},
    {"movies", CHOICE_MOVIES},        {"race", CHOICE_RACE},
    {"watch", CHOICE_WATCH},
    {"exit", CHOICE_EXIT},             {"laps", CHOICE_LAPS}, {"length", CHOICE_LENGTH},        {"drive", CHOICE_DRIVE},
    {"seed", CHOICE_SEED},            {"report", CHOICE_REPORT},     {"card", CHOICE_CARD},
    {"points", CHOICE_POINTS},        {"cards", CHOICE_CARDS_LIST},  {"phone", CHOICE_PHONE},
    {"merch", CHOICE_MERCH},          {"silly", CHOICE_SILLY},       {"challenge", CHOICE_CHALLENGE},
};

// A race word without a race id: the mode's next race.
constexpr u32 kNextRace = 0x10000;

// Whether the last frame was in the front end: arriving there starts the
// attract-mode idle time.
bool g_inFrontEnd = false;

// A word taken from the script (or FrontEndStandInSay), waiting its turn.
struct PendingT {
  ChoiceE choice = CHOICE_NONE;
  u32 race = 0;        // race; demo: 0x10000 when the demo draws its own
  u32 players = 1;     // career and card words' second value
  s32 value = 0;       // laps; length; drive: the player (-1 all)
  u64 serial = 0;      // the word's place in the run, for its wait line
  char text[48] = {};  // the words, for the log
};

// Written by the script on the interrupt dispatcher, read on the main thread;
// fixed storage, so neither side allocates.
struct QueueT {
  std::mutex lock;
  static constexpr u32 kCap = 256;
  PendingT words[kCap];
  u32 head = 0, count = 0;
  u64 serial = 0;
  bool overflowed = false;
};
QueueT& Q() {
  static QueueT q;
  return q;
}

void Push(const PendingT& w) {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  if (q.count == QueueT::kCap) {
    q.overflowed = true;
    return;
  }
  PendingT& slot = q.words[(q.head + q.count) % QueueT::kCap];
  slot = w;
  slot.serial = ++q.serial;
  ++q.count;
}

bool Head(PendingT* out) {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  if (!q.count) return false;
  *out = q.words[q.head];
  return true;
}

void Pop() {
  QueueT& q = Q();
  std::lock_guard<std::mutex> g(q.lock);
  if (!q.count) return;
  q.head = (q.head + 1) % QueueT::kCap;
  --q.count;
}

// The word whose wait the log has told (main thread only).
u64 g_waitLogged = 0;

// A simulation under way was started by a word (main thread only).
bool g_wordSimulation = false;

// The race lengths the options screen offers, in percent of the distance.
bool IsRaceLength(long pct) { return pct == 4 || pct == 8 || pct == 12 || pct == 25 || pct == 50 || pct == 100; }

bool ParseNumber(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The words of the test device ("test demo", "test laps", "test exit",
// "test drive", "test watch"): they share the queue so they keep their order
// with the front-end words.
bool IsTestWord(const std::string& word) {
  return word == "demo" || word == "laps" || word == "exit" || word == "drive" || word == "watch";
}

bool Check(const std::vector<std::string>& args, std::string* error, bool testDevice) {
  if (!args.empty() && IsTestWord(args[0]) != testDevice) {
    *error = testDevice ? "test takes demo [RACE], laps N, exit, drive ai [PLAYER] or watch CAR [TYPE] | off"
                        : "fe " + args[0] + " is the test word \"test " + args[0] + "\"";
    return false;
  }
  if (args.empty() && testDevice) {
    *error = "test needs a word: demo [RACE], laps N, exit, drive or watch";
    return false;
  }
  if (args.empty()) {
    *error =
        "fe needs a choice: season, career, playoff, lightning, speedzone, prologue, movies, race [RACE], "
        "challenge ID, quit, length PCT, season new SERIES SIZE, season continue, season sim [N], playoff new RANK, "
        "seed N, report or card save|load SLOT";
    return false;
  }
  for (const WordT& w : kWords) {
    if (args[0] != w.word) continue;
    long v = 0;
    if (w.choice == CHOICE_RACE) {
      if (args.size() > 2 || (args.size() == 2 && !ParseNumber(args[1], 0, 0xFFFE, &v))) {
        *error = "fe race takes at most a race id (0-65534)";
        return false;
      }
    } else if (w.choice == CHOICE_SEASON && args.size() > 1) {
      const bool ok = (args[1] == "new" && args.size() == 4 && ParseNumber(args[2], 0, 4, &v) &&
                       ParseNumber(args[3], 0, 2, &v)) ||
                      (args[1] == "continue" && args.size() == 2) ||
                      (args[1] == "sim" && (args.size() == 2 || (args.size() == 3 && ParseNumber(args[2], 1, 99, &v))));
      if (!ok) {
        *error = "fe season takes new SERIES (0-4) SIZE (0-2), continue, or sim [N] (1-99)";
        return false;
      }
    } else if (w.choice == CHOICE_CAREER && args.size() > 1) {
      const std::string& a = args[1];
      const size_t n = args.size();
      long x = 0;
      const bool ok = ((a == "new" || a == "continue" || a == "year") && n == 2) ||
                      (a == "sim" && (n == 2 || (n == 3 && ParseNumber(args[2], 1, 99, &v)))) ||
                      (a == "contract" && n == 4 && ParseNumber(args[2], 0, 4, &v) && ParseNumber(args[3], 1, 8, &x)) ||
                      (a == "sponsor" && n == 4 && ParseNumber(args[2], 0, 4, &v) && ParseNumber(args[3], 1, 3, &x)) ||
                      (a == "team" && n == 3 && ParseNumber(args[2], 0, 4, &v)) ||
                      (a == "hire" && n == 4 && ParseNumber(args[2], 0, 4, &v) && ParseNumber(args[3], 0, 0x7FFFFFFF, &x)) ||
                      (a == "fire" && n == 3 && ParseNumber(args[2], 0, 0x7FFFFFFF, &v)) ||
                      (a == "crew" && n == 3 && ParseNumber(args[2], 0, 5, &v)) ||
                      (a == "garage" && n == 4 && ParseNumber(args[2], 0, 4, &v) && ParseNumber(args[3], 0, 2, &x)) ||
                      (a == "auto" && (n == 3 || (n == 4 && args[3] == "race")) && ParseNumber(args[2], 1, 20, &v));
      if (!ok) {
        *error =
            "fe career takes new, continue, sim [N], year, contract SERIES K, sponsor SERIES K, team SERIES, hire "
            "SERIES DRIVER, fire DRIVER, crew STAT, garage SERIES STAT or auto YEARS [race]";
        return false;
      }
    } else if (w.choice == CHOICE_PHONE) {
      long x = 0;
      const bool ok = (args.size() == 2 && args[1] == "list") ||
                      (args.size() == 4 && args[1] == "answer" && ParseNumber(args[2], 0, 65535, &v) &&
                       ParseNumber(args[3], 1, 16, &x));
      if (!ok) {
        *error = "fe phone takes list, or answer ID (0-65535) ANSWER (1-16)";
        return false;
      }
    } else if (w.choice == CHOICE_SILLY) {
      if (args.size() != 2 || args[1] != "season") {
        *error = "fe silly takes season";
        return false;
      }
    } else if (w.choice == CHOICE_MERCH) {
      long x = 0;
      if (args.size() != 4 || !ParseNumber(args[1], 0, 4, &v) || !ParseNumber(args[2], 0, 5, &x) ||
          !ParseNumber(args[3], 0, 999999, &x)) {
        *error = "fe merch takes SERIES (0-4) ITEM (0-5) PRICE (0-999999)";
        return false;
      }
    } else if (w.choice == CHOICE_PLAYOFF && args.size() > 1) {
      if (args[1] != "new" || args.size() != 3 || !ParseNumber(args[2], 1, 10, &v)) {
        *error = "fe playoff takes new and a starting rank (1-10)";
        return false;
      }
    } else if (w.choice == CHOICE_CARD) {
      if (args.size() != 3 || (args[1] != "save" && args[1] != "load") || !ParseNumber(args[2], 0, 2, &v)) {
        *error = "fe card takes save or load and a slot (0-2)";
        return false;
      }
    } else if (w.choice == CHOICE_CARDS_LIST) {
      const bool ok = (args.size() == 2 && args[1] == "list") ||
                      (args.size() == 4 && args[1] == "buy" && ParseNumber(args[2], 0, 32767, &v) &&
                       ParseNumber(args[3], 0, 127, &v));
      if (!ok) {
        *error = "fe cards takes list, or buy NUMBER (0-32767) LEVEL (0-127)";
        return false;
      }
    } else if (w.choice == CHOICE_SEED) {
      if (args.size() != 2 || !ParseNumber(args[1], 0, 0x7FFFFFFF, &v)) {
        *error = "fe seed needs a seed (0-2147483647)";
        return false;
      }
    } else if (w.choice == CHOICE_DEMO) {
      if (args.size() > 2 || (args.size() == 2 && !ParseNumber(args[1], 0, 0xFFFE, &v))) {
        *error = "test demo takes at most a race id (0-65534)";
        return false;
      }
    } else if (w.choice == CHOICE_CHALLENGE) {
      if (args.size() != 2 || !ParseNumber(args[1], 0, 0x7FFF, &v)) {
        *error = "fe challenge needs a challenge id (0-32767)";
        return false;
      }
    } else if (w.choice == CHOICE_LAPS) {
      if (args.size() != 2 || !ParseNumber(args[1], 0, 9999, &v)) {
        *error = "test laps needs a number of laps (0-9999)";
        return false;
      }
    } else if (w.choice == CHOICE_LENGTH) {
      if (args.size() != 2 || !ParseNumber(args[1], 0, 100, &v) || !IsRaceLength(v)) {
        *error = "fe length takes 4, 8, 12, 25, 50 or 100";
        return false;
      }
    } else if (w.choice == CHOICE_DRIVE) {
      if (args.size() < 2 || args.size() > 3 || args[1] != "ai" || (args.size() == 3 && !ParseNumber(args[2], 1, 4, &v))) {
        *error = "test drive takes ai and at most a local player (1-4)";
        return false;
      }
    } else if (w.choice == CHOICE_WATCH) {
      long type = CAMTYPE_NEAR_CHASE;
      const bool off = args.size() == 2 && args[1] == "off";
      if (!off && (args.size() < 2 || args.size() > 3 || !ParseNumber(args[1], 0, CAR_MAX - 1, &v) ||
                   (args.size() == 3 && (!ParseNumber(args[2], 0, CAMTYPE_NUM - 1, &type) ||
                                         !CamGameIsUserCamera(s32(type)))))) {
        *error = "test watch takes a car (0-43) and at most a user camera type (0-3, 7-9, 24), or off";
        return false;
      }
    } else if (args.size() != 1) {
      *error = (testDevice ? "test " : "fe ") + args[0] + " takes no value";
      return false;
    }
    return true;
  }
  *error = "fe does not know \"" + args[0] + "\"";
  return false;
}

void Apply(const std::vector<std::string>& args) {
  for (const WordT& w : kWords) {
    if (args[0] != w.word) continue;
    PendingT p;
    p.choice = w.choice;
    std::string text;
    for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
    std::snprintf(p.text, sizeof p.text, "%s", text.c_str());
    const auto number = [&](size_t i) { return std::strtol(args[i].c_str(), nullptr, 10); };
    switch (w.choice) {
      case CHOICE_RACE: p.race = args.size() == 2 ? u32(number(1)) : kNextRace; break;
      case CHOICE_CHALLENGE:
        p.choice = CHOICE_RACE;
        p.race = args.size() == 2 ? u32(number(1)) : kNextRace;
        break;
      case CHOICE_SEASON:
        if (args.size() > 1 && args[1] == "new") {
          p.choice = CHOICE_SEASON_NEW;
          p.race = u32(number(2));
          p.value = s32(number(3));
        } else if (args.size() > 1 && args[1] == "continue") {
          p.choice = CHOICE_SEASON_CONTINUE;
        } else if (args.size() > 1) {
          p.choice = CHOICE_SEASON_SIM;
          p.value = args.size() == 3 ? s32(number(2)) : 1;
        }
        break;
      case CHOICE_CAREER:
        if (args.size() > 1) {
          const std::string& a = args[1];
          const auto at = [&](size_t i) { return args.size() > i ? s32(number(i)) : 0; };
          constexpr const char* kActions[] = {"year", "contract", "sponsor", "team", "hire", "fire", "crew", "garage"};
          if (a == "new") p.choice = CHOICE_CAREER_NEW;
          if (a == "continue") p.choice = CHOICE_CAREER_CONTINUE;
          if (a == "sim") {
            p.choice = CHOICE_CAREER_SIM;
            p.value = args.size() == 3 ? at(2) : 1;
          }
          if (a == "auto") {
            p.choice = CHOICE_CAREER_AUTO;
            p.value = at(2);
            p.players = args.size() == 4 ? 1 : 0;  // 1: the first race raced
          }
          for (u32 k = 0; k < std::size(kActions); ++k)
            if (a == kActions[k]) {
              p.choice = CHOICE_CAREER_DO;
              p.race = k;
              p.value = at(2);
              p.players = u32(at(3));
            }
        }
        break;
      // The phone and merchandise screens' words act on the career's screen.
      case CHOICE_PHONE:
        p.choice = CHOICE_CAREER_DO;
        p.race = args[1] == "list" ? FE_CAREER_PHONE_LIST : FE_CAREER_PHONE_ANSWER;
        p.value = args.size() == 4 ? s32(number(2)) : 0;
        p.players = args.size() == 4 ? u32(number(3)) : 0;
        break;
      case CHOICE_SILLY:
        p.choice = CHOICE_CAREER_DO;
        p.race = FE_CAREER_SILLY;
        break;
      case CHOICE_MERCH:
        p.choice = CHOICE_CAREER_DO;
        p.race = FE_CAREER_MERCH;
        p.value = s32(number(1));
        p.players = u32(number(2)) | (u32(number(3)) << 8);
        break;
      case CHOICE_PLAYOFF:
        if (args.size() > 1) {
          p.choice = CHOICE_PLAYOFF_NEW;
          p.value = s32(number(2));
        }
        break;
      case CHOICE_SEED: p.value = s32(number(1)); break;
      case CHOICE_CARDS_LIST:
        if (args[1] == "buy") {
          p.choice = CHOICE_CARDS_BUY;
          p.race = u32(number(2));
          p.value = s32(number(3));
        }
        break;
      case CHOICE_CARD:
        p.players = args[1] == "save" ? 1u : 0u;
        p.value = s32(number(2));
        break;
      case CHOICE_DEMO: p.race = args.size() == 2 ? u32(number(1)) : 0x10000u; break;
      case CHOICE_LAPS:
      case CHOICE_LENGTH: p.value = s32(number(1)); break;
      case CHOICE_DRIVE: p.value = args.size() == 3 ? s32(number(2)) - 1 : -1; break;
      case CHOICE_WATCH:
        p.value = args[1] == "off" ? -1 : s32(number(1));
        p.race = args.size() == 3 ? u32(number(2)) : u32(CAMTYPE_NEAR_CHASE);
        break;
      default: break;
    }
    Push(p);
    return;
  }
}

bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }
int Stage(int group) { return Started(group) ? flowManager.GetActiveStage(group) : -1; }

// The controller a player chose with: the first port holding one; -1 when
// none does (a headless run), so no player waits for a controller.
s32 FrontEndController() {
  for (s32 port = 0; port < 4; ++port)
    if (InputMgrSupportedPad(u8(port))) return port;
  return -1;
}

// update 'PPGS' set 'NLRS' = :u32
constexpr char kSqlSetRaceLength[] = "\x9C 'PPGS' \x9E 'NLRS' = \x85";

// A race id the database has no row for starts nothing: the player stays on
// the screen, and the log says why.
bool RaceKnown(u32 race) {
  if (GameRaceIdHasRow(u16(race))) return true;
  GSLog("frontend: race %u has no row in the race table; nothing starts", unsigned(race));
  return false;
}

// The cars' models and physics open as a resource file. Open already (the
// interface's car resource module holds it), it is ready: a close here would
// end the file for every user of the shared open, and the race's cars would
// load nothing from it.
bool CarDataCheck(std::string* why) {
  if (ResIsOpen("cardata.dat")) return true;
  ResFileT* file = ResOpenDevice("cardata.dat", FILE_DEVICE_DEFAULT);
  if (!file) {
    *why = std::string("cardata.dat ") + ResManOpenFailure(SysGetLastError());
    return false;
  }
  ResClose(file);
  return true;
}

// The race set up in the database can race: its track entry loads with a
// start slot for every car, its computer speeds load and the car data opens.
// Otherwise the log says why, nothing starts and the run ends with a failure:
// the disc's data is damaged.
bool RaceDataReady(u32 race) {
  s32 cars = race <= 0xFFFF ? GameGetMaxNumRacersForSeriesPointsRace(GameGetSeriesFromRaceId(u16(race))) : 43;
  if (cars > 43 || cars < 1) cars = 43;
  std::string why;
  if (PTrackCheck(u32(cars), &why) && AISpeedsCheck(&why) && CarDataCheck(&why)) return true;
  if (race <= 0xFFFF)
    GSLog("frontend: race %u cannot run: %s; nothing starts", unsigned(race), why.c_str());
  else
    GSLog("frontend: the demo race cannot run: %s; nothing starts", why.c_str());
  VeltraNoteFailure();
  return false;
}

void StartDemo(const char* why, u32 race = 0x10000) {
  if (race <= 0xFFFF) {
    GSLog("frontend: demo race on race %u%s", unsigned(race), why);
    DbUtilStartDemoRaceOn(u16(race));
  } else {
    GSLog("frontend: demo race%s", why);
    DbUtilStartDemoRace();
  }
  if (!RaceDataReady(race)) return;
  flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGDEMO);
}

// The front end: start the demo race or a mode.
bool FromFrontEnd(const PendingT& w) {
  const ChoiceE choice = w.choice;
  if (Stage(FG_INTERFACE) != FS_INTERFACE_FRONTEND || flowManager.GetNumQueuedTransitions() > 0) return false;
  // The ports are read first: the choice may come on the front end's first
  // frame, before its frame has scanned them; a controller found only once
  // the demo runs would end it.
  InputMgrDeviceScan();
  switch (choice) {
    case CHOICE_SEASON:
      GSLog("frontend: season");
      GameSetGameMode(GAMEMODE_SEASON);
      flowManager.StartGroup(FG_SEASON, -1);
      return true;
    case CHOICE_CAREER:
      GSLog("frontend: career");
      GameSetGameMode(GAMEMODE_CAREER);
      flowManager.StartGroup(FG_CAREER, -1);
      return true;
    case CHOICE_SEASON_NEW:
    case CHOICE_SEASON_CONTINUE:
      if (Started(FG_SEASON)) return false;
      if (choice == CHOICE_SEASON_NEW) {
        GSLog("frontend: new season");
        gm::Run("update 'DOMG' set 'RTSS' = 0");
        gm::Run("delete from 'SQRD'");
      } else {
        GSLog("frontend: continue the season");
        DbUtilRestoreData(FG_SEASON, 0);
      }
      GameSetGameMode(GAMEMODE_SEASON);
      flowManager.StartGroup(FG_SEASON, -1);
      StylePointsManagerC::SetAchievementCompleted(6);
      return true;
    case CHOICE_CAREER_NEW:
    case CHOICE_CAREER_CONTINUE:
      if (Started(FG_CAREER)) return false;
      if (choice == CHOICE_CAREER_NEW) {
        GSLog("frontend: new career");
        gm::Run("update 'DOMG' set 'RTSC' = 0");
      } else {
        GSLog("frontend: continue the career");
        DbUtilRestoreData(FG_CAREER, 0);
      }
      GameSetGameMode(GAMEMODE_CAREER);
      flowManager.StartGroup(FG_CAREER, -1);
      return true;
    case CHOICE_PLAYOFF_NEW:
      if (Started(FG_DRAVIN)) return false;
      GSLog("frontend: new play-off");
      gm::Run("update 'DOMG' set 'TSHC' = 0");
      gm::Run("update 'RDHC' set 'DIRD' = -1");
      GameSetGameMode(GAMEMODE_PLAYOFF);
      flowManager.StartGroup(FG_SEASON, FS_SEASON_IDLE);
      flowManager.StartGroup(FG_DRAVIN, FS_DRAVIN_INIT_NEW);
      StylePointsManagerC::SetAchievementCompleted(165);
      return true;
    case CHOICE_PLAYOFF:
      // A new play-off; the season group idles beside it.
      if (Started(FG_DRAVIN)) return false;
      GSLog("frontend: play-off");
      GameSetGameMode(GAMEMODE_PLAYOFF);
      flowManager.StartGroup(FG_SEASON, FS_SEASON_IDLE);
      flowManager.StartGroup(FG_DRAVIN, FS_DRAVIN_INIT_NEW);
      return true;
    case CHOICE_LIGHTNING:
      GSLog("frontend: lightning challenges");
      GameSetGameMode(GAMEMODE_LIGHTNING);
      flowManager.StartGroup(FG_LIGHTNING, -1);
      return true;
    case CHOICE_SPEEDZONE:
      GSLog("frontend: speed zone");
      GameSetGameMode(GAMEMODE_SPEED_ZONE);
      flowManager.StartGroup(FG_SPEED_ZONE, -1);
      return true;
    case CHOICE_PROLOGUE:
      GSLog("frontend: prologue");
      PrologueBegin(FrontEndController());
      return true;
    case CHOICE_MOVIES:
      GSLog("frontend: movie player");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_MOVIEPLAYER);
      return true;
    default: break;
  }
  if (choice == CHOICE_DEMO) {
    const u32 race = w.race;
    if (race <= 0xFFFF && !RaceKnown(race)) return true;
    StartDemo("", race);
    return true;
  }
  return false;
}

// A mode's own screen: race a race id, or leave the mode.
bool InMode(const PendingT& w) {
  const ChoiceE choice = w.choice;
  if (Started(FG_RACE) || flowManager.GetNumQueuedTransitions() > 0) return false;
  if (Stage(FG_INTERFACE) != FS_INTERFACE_FRONTEND) return false;
  const u16 race = u16(w.race);
  if (choice == CHOICE_RACE && w.race == kNextRace) {
    // The season's and the career's screens race their next appointment;
    // the play-off's does below.
    if (Stage(FG_SEASON) == FS_SEASON_MANAGEMENT || Stage(FG_CAREER) == FS_CAREER_MANAGEMENT) {
      g_wordSimulation = FeSeasonRaceNext();
      return true;
    }
    if (Stage(FG_DRAVIN) != FS_DRAVIN_MANAGEMENT) {
      GSLog("frontend: race needs a race id here");
      return true;
    }
  }
  if (choice == CHOICE_RACE) {
    // The play-off races its own schedule and a speed-zone word names a scenario.
    const bool byRaceId = Stage(FG_DRAVIN) != FS_DRAVIN_MANAGEMENT && Stage(FG_SPEED_ZONE) != FS_SPEEDZONE_SETUP &&
                          Stage(FG_LIGHTNING) != FS_LIGHTNING_SCENARIO_SETUP;
    if (byRaceId && !RaceKnown(race)) return true;
    if (Stage(FG_SEASON) == FS_SEASON_MANAGEMENT) {
      GSLog("frontend: season race %u", unsigned(race));
      GameSetRaceId(race);
      return flowManager.QueueTransition(FG_SEASON, FS_SEASON_RACE) != 0;
    }
    if (Stage(FG_CAREER) == FS_CAREER_MANAGEMENT) {
      GSLog("frontend: career race %u", unsigned(race));
      GameSetRaceId(race);
      return flowManager.QueueTransition(FG_CAREER, FS_CAREER_RACE) != 0;
    }
    if (Stage(FG_DRAVIN) == FS_DRAVIN_MANAGEMENT) {
      // The play-off races the next race of its own schedule.
      GSLog("frontend: play-off race");
      return flowManager.QueueTransition(FG_DRAVIN, FS_DRAVIN_RACE) != 0;
    }
    if (Stage(FG_LIGHTNING) == FS_LIGHTNING_SCENARIO_SETUP) {
      // As the select screen does: the challenge sets up its own race.
      GSLog("frontend: lightning challenge %u", unsigned(race));
      ScenarioInit(s32(race));
      flowManager.QueueTransition(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_RACE);
      return flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME) != 0;
    }
    if (Stage(FG_SPEED_ZONE) == FS_SPEEDZONE_SETUP) {
      // As the select screen does: the chosen scenario sets up its race;
      // the in-game module loads it.
      GSLog("frontend: speed-zone scenario %u", unsigned(race));
      SpeedZoneMgrCacheId(s32(race));
      SpeedZoneMgrSetupGameInfo();
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
      return flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_PRESSSTART) != 0;
    }
    return false;
  }
  if (choice != CHOICE_QUIT) return false;
  struct LeaveT {
    int group, stage, shutdown;
    const char* name;
  };
  static constexpr LeaveT kLeave[] = {
      {FG_DRAVIN, FS_DRAVIN_MANAGEMENT, FS_DRAVIN_SHUTDOWN, "play-off"},
      {FG_SEASON, FS_SEASON_MANAGEMENT, FS_SEASON_SHUTDOWN, "season"},
      {FG_CAREER, FS_CAREER_MANAGEMENT, FS_CAREER_SHUTDOWN, "career"},
      {FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP, FS_LIGHTNING_SHUTDOWN, "lightning challenges"},
      {FG_SPEED_ZONE, FS_SPEEDZONE_SETUP, FS_SPEEDZONE_SHUTDOWN, "speed zone"},
  };
  for (const LeaveT& l : kLeave) {
    if (Stage(l.group) != l.stage) continue;
    GSLog("frontend: leave the %s", l.name);
    flowManager.QueueTransition(l.group, l.shutdown);
    // The idle season beside the play-off ends with it.
    if (l.group == FG_DRAVIN && Stage(FG_SEASON) == FS_SEASON_IDLE)
      flowManager.QueueTransition(FG_SEASON, FS_SEASON_SHUTDOWN);
    return true;
  }
  return false;
}

}  // namespace

namespace {
bool InAMode() {
  for (int g : {FG_SEASON, FG_CAREER, FG_DRAVIN, FG_LIGHTNING, FG_SPEED_ZONE, FG_PROLOGUE})
    if (Started(g)) return true;
  return false;
}

// Where the flow is, as far as the words care.
enum SituationE {
  SIT_MOVING,       // between places: loading, changing stage, a mode on its way
  SIT_FRONT_END,    // the idle front end, no mode
  SIT_MODE_SCREEN,  // a mode's own screen
  SIT_MOVIES,       // the movie player
  SIT_DEMO,         // the demo race, which goes back to the front end by itself
  SIT_RACE,         // a player's race
};

// A mode at its own screen, with its name for the log; null when none is.
const char* ModeScreen() {
  struct ScreenT {
    int group, stage;
    const char* name;
  };
  static constexpr ScreenT kScreens[] = {
      {FG_DRAVIN, FS_DRAVIN_MANAGEMENT, "the play-off's screen"},
      {FG_SEASON, FS_SEASON_MANAGEMENT, "the season's screen"},
      {FG_CAREER, FS_CAREER_MANAGEMENT, "the career's screen"},
      {FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP, "the lightning challenges' screen"},
      {FG_SPEED_ZONE, FS_SPEEDZONE_SETUP, "the speed zone's screen"},
  };
  for (const ScreenT& m : kScreens)
    if (Stage(m.group) == m.stage) return m.name;
  return nullptr;
}

SituationE Situation() {
  const int ui = Stage(FG_INTERFACE);
  if (Started(FG_RACE) &&
      (ui == FS_INTERFACE_LOADINGDEMO || ui == FS_INTERFACE_DEMO || ui == FS_INTERFACE_LOADINGDEMOTOFE))
    return SIT_DEMO;
  if (flowManager.GetNumQueuedTransitions() > 0) return SIT_MOVING;
  if (ui == FS_INTERFACE_MOVIEPLAYER) return SIT_MOVIES;
  if (Started(FG_RACE)) {
    // The prologue's race goes on in the prologue's own way.
    return Started(FG_PROLOGUE) ? SIT_MOVING : SIT_RACE;
  }
  if (ui != FS_INTERFACE_FRONTEND) return SIT_MOVING;
  if (ModeScreen()) return SIT_MODE_SCREEN;
  return InAMode() ? SIT_MOVING : SIT_FRONT_END;
}

// A race stage that waits for a player: the pause and post-race menus.
bool RaceRests(int stage) {
  return stage == FS_RACE_PAUSE || stage == FS_RACE_POSTRACEMENU || stage == FS_RACE_VICTORYLANE_POSTRACEMENU ||
         stage == FS_RACE_BLACKFLAG_MENU;
}

// The menus a race closes on.
// The post-race menu shows over the highlights that follow the race too.
bool RaceClosing(int stage) {
  return stage == FS_RACE_POSTRACEMENU || stage == FS_RACE_VICTORYLANE_POSTRACEMENU ||
         (stage == FS_RACE_REPLAY && FGRaceReplayAfterRace());
}

// Leaves the race's closing menu as its Continue does: the game flow's
// message for the mode (a lightning challenge and a speed-zone scenario go
// back to their own screens, any other race ends its weekend). The victory
// lane's menu quits through the victory lane's own stage.
bool LeaveClosingMenu() {
  const int race = Stage(FG_RACE);
  if (!RaceClosing(race) || flowManager.GetQueuedTransition(FG_RACE) != -1 ||
      flowManager.GetQueuedTransition(FG_INTERFACE) != -1)
    return false;
  if (VuiIsStarted()) IvoxCallFunction("_global.IGMenuHide", nullptr, nullptr, 0);
  if (race == FS_RACE_VICTORYLANE_POSTRACEMENU) {
    GSLog("frontend: quit the victory lane's menu");
    return FGRaceQueueTransition(FS_RACE_VICTORYLANE_QUIT) != 0;
  }
  const u16 message = Started(FG_LIGHTNING)                            ? 24
                      : Started(FG_SPEED_ZONE) && !Started(FG_CAREER) ? 25
                                                                       : 11;
  GSLog("frontend: quit the race by the post-race menu's Continue");
  FenraMessage in, out;
  MsgGameFlow(message, in, &out);
  out.Clear();
  return true;
}

bool IsFrontEndWord(ChoiceE c) {
  switch (c) {
    case CHOICE_SEASON_CONTINUE:
    case CHOICE_CAREER_NEW:
    case CHOICE_CAREER_CONTINUE:
    case CHOICE_DEMO:
    case CHOICE_SEASON:
    case CHOICE_CAREER:
    case CHOICE_PLAYOFF:
    case CHOICE_LIGHTNING:
    case CHOICE_SPEEDZONE:
    case CHOICE_PROLOGUE:
    case CHOICE_MOVIES: return true;
    default: return false;
  }
}

bool IsSetting(ChoiceE c) {
  return c == CHOICE_LAPS || c == CHOICE_LENGTH || c == CHOICE_DRIVE || c == CHOICE_WATCH;
}

// "watch": the car (-1 none) and camera type player 1's view is held on.
s32 g_watchCar = -1;
s32 g_watchType = CAMTYPE_NEAR_CHASE;
bool g_watchTaken = false;  // the log has said the view was taken

// While the race runs (not its replays, pit sequences or menus) the view goes
// back to the watched car whenever a cut or a button took it elsewhere.
void HoldWatch() {
  if (g_watchCar < 0) return;
  const int stage = Stage(FG_RACE);
  if (stage != FS_RACE_RACEPREGREEN && stage != FS_RACE_RACE && stage != FS_RACE_QC_COOLDOWN &&
      stage != FS_RACE_QC_PACECAR && stage != FS_RACE_QC_POSTPIT_PACE && stage != FS_RACE_QC_RESTART)
    return;
  Car_t* car = CarGetByIndex(g_watchCar);
  const s32 layout = VptManagerGetVptFromPlayerId(0);
  CamMain_t* cam = CamGameGetCamera(layout);
  if (!car || !car->pPhysObj || !cam) return;
  if (cam->type == g_watchType && cam->focusType == CAMFOCUS_CAR && cam->pFocus == car) return;
  CamGameChangeType(layout, g_watchType);
  CamMain_t* now = CamGameGetCamera(layout);
  if (!now) return;
  CamMainFollow(now, CAMFOCUS_CAR, car, 0);
  CamMainWarpToDest(now);
  if (!g_watchTaken) GSLog("frontend: the view is on car %d (camera type %d)", int(g_watchCar), int(g_watchType));
  g_watchTaken = true;
}

enum FateE {
  FATE_DONE,  // acted on
  FATE_STEP,  // acted on, and the word stays for its next step ("exit")
  FATE_WAIT,  // may fit later
  FATE_DROP,  // cannot fit where the flow is
};

// Where a dropped word was said, for the log.
std::string Where(SituationE sit) {
  switch (sit) {
    case SIT_FRONT_END: return "on the front end";
    case SIT_MODE_SCREEN: return std::string("on ") + ModeScreen();
    case SIT_MOVIES: return "in the movie player";
    case SIT_DEMO: return "in the demo race";
    case SIT_RACE: {
      const int race = Stage(FG_RACE);
      const char* name = race == FS_RACE_PAUSE                      ? "the pause menu"
                         : race == FS_RACE_POSTRACEMENU             ? "the post-race menu"
                         : race == FS_RACE_VICTORYLANE_POSTRACEMENU ? "the victory lane's menu"
                         : race == FS_RACE_BLACKFLAG_MENU           ? "the black-flag menu"
                                                                    : nullptr;
      if (name) return std::string("on ") + name;
      return "in a player's race (its screens take the pad)";
    }
    case SIT_MOVING: break;
  }
  return "here";
}

void ApplySetting(const PendingT& w) {
  switch (w.choice) {
    case CHOICE_LAPS: GameSetLapsOverride(w.value); break;
    case CHOICE_LENGTH:
      gm::Run(kSqlSetRaceLength, u32(w.value));
      GSLog("frontend: race length %d%%", int(w.value));
      break;
    case CHOICE_DRIVE: RaceAutoDriveSet(w.value); break;
    case CHOICE_WATCH:
      g_watchCar = w.value;
      g_watchType = s32(w.race);
      g_watchTaken = false;
      if (w.value < 0) GSLog("frontend: the view is no longer held");
      else GSLog("frontend: the view holds camera type %d on car %d", int(g_watchType), int(g_watchCar));
      break;
    default: break;
  }
}

// "exit": from an idle front end the program stops in order; whatever rests
// on the way there is left (a race's closing menu by its Continue, a mode's
// screen once its simulation is over); a race or the demo under way is
// waited out.
FateE Exit(SituationE sit) {
  // The test words said before it go first (a career word, a card job).
  if (TestWordsBusy()) return FATE_WAIT;
  switch (sit) {
    case SIT_FRONT_END:
      GSLog("frontend: exit");
      QuitVeltra(0);
      return FATE_DONE;
    case SIT_MODE_SCREEN: {
      if (Started(FG_SIMULATION)) return FATE_WAIT;
      PendingT quit;
      quit.choice = CHOICE_QUIT;
      return InMode(quit) ? FATE_STEP : FATE_WAIT;
    }
    case SIT_MOVIES:
      GSLog("frontend: leave the movie player");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND);
      return FATE_STEP;
    case SIT_RACE: return LeaveClosingMenu() ? FATE_STEP : FATE_WAIT;
    default: return FATE_WAIT;
  }
}

// The word whose first step (starting its mode) is done (main thread only).
u64 g_stepDone = 0;

// A new season or play-off: the mode starts from the front end, then the
// word's second step sets it up on the mode's own screen.
FateE NewMode(const PendingT& w, SituationE sit) {
  if (g_stepDone != w.serial) {
    if (sit == SIT_FRONT_END) {
      if (!FromFrontEnd(w)) return FATE_WAIT;
      g_stepDone = w.serial;
      return FATE_STEP;
    }
    return sit == SIT_DEMO ? FATE_WAIT : FATE_DROP;
  }
  const bool season = w.choice == CHOICE_SEASON_NEW;
  if (sit != SIT_MODE_SCREEN || Started(FG_SIMULATION)) return FATE_WAIT;
  if (season ? Stage(FG_SEASON) != FS_SEASON_MANAGEMENT : Stage(FG_DRAVIN) != FS_DRAVIN_MANAGEMENT)
    return FATE_WAIT;
  g_stepDone = 0;
  if (season)
    FeSeasonStartYear(s32(w.race), w.value);
  else
    FePlayoffSetUp(w.value);
  return FATE_DONE;
}

// The career autopilot's word under way and its state (main thread only).
u64 g_autoWord = 0;
s32 g_autoState = 0;

// The card word under way and its step (main thread only).
u64 g_cardWord = 0;
s32 g_cardStep = 0;

// Seed, report, card, points and cards: on a mode's screen or the idle front
// end. A card
// job goes on, step by step, until the memory-card group is done.
FateE Anywhere(const PendingT& w, SituationE sit) {
  if (w.choice == CHOICE_CARD && g_cardWord == w.serial) {
    if (!FeCardStep(w.players != 0, w.value, &g_cardStep)) return FATE_STEP;
    g_cardWord = 0;
    return FATE_DONE;
  }
  if (sit == SIT_FRONT_END || (sit == SIT_MODE_SCREEN && !Started(FG_SIMULATION))) {
    if (w.choice == CHOICE_CARD) {
      g_cardWord = w.serial;
      g_cardStep = 0;
      FeCardStep(w.players != 0, w.value, &g_cardStep);
      return FATE_STEP;
    }
    if (w.choice == CHOICE_SEED)
      FeReseed(u32(w.value));
    else if (w.choice == CHOICE_POINTS)
      FePoints();
    else if (w.choice == CHOICE_CARDS_LIST)
      FeCardsList();
    else if (w.choice == CHOICE_CARDS_BUY)
      FeCardsBuy(s32(w.race), w.value);
    else {
      FeReport();
      if (Started(FG_CAREER)) FeCareerReport();
    }
    return FATE_DONE;
  }
  if (sit == SIT_MOVIES) return FATE_DROP;
  if (sit == SIT_RACE && RaceRests(Stage(FG_RACE))) return FATE_DROP;
  return FATE_WAIT;
}

FateE Act(const PendingT& w) {
  const SituationE sit = Situation();
  if (w.choice == CHOICE_EXIT) return Exit(sit);
  if (w.choice == CHOICE_CARD && g_cardWord == w.serial) return Anywhere(w, sit);
  if (sit == SIT_MOVING) return FATE_WAIT;
  if (w.choice == CHOICE_SEASON_NEW || w.choice == CHOICE_PLAYOFF_NEW) return NewMode(w, sit);
  if (w.choice == CHOICE_SEED || w.choice == CHOICE_REPORT || w.choice == CHOICE_CARD || w.choice == CHOICE_POINTS ||
      w.choice == CHOICE_CARDS_LIST || w.choice == CHOICE_CARDS_BUY)
    return Anywhere(w, sit);
  // A simulation under way ends before the mode's screen takes a word.
  if (sit == SIT_MODE_SCREEN && Started(FG_SIMULATION)) return FATE_WAIT;
  // The autopilot's own race runs to its closing menu, which it leaves.
  if (w.choice == CHOICE_CAREER_AUTO && g_autoWord == w.serial && sit == SIT_RACE) {
    return LeaveClosingMenu() ? FATE_STEP : FATE_WAIT;
  }
  if (w.choice == CHOICE_CAREER_SIM || w.choice == CHOICE_CAREER_DO || w.choice == CHOICE_CAREER_AUTO) {
    if (sit != SIT_MODE_SCREEN || Stage(FG_CAREER) != FS_CAREER_MANAGEMENT) return FATE_DROP;
    if (w.choice == CHOICE_CAREER_SIM) {
      g_wordSimulation = FeSeasonSimulate(w.value);
    } else if (w.choice == CHOICE_CAREER_DO) {
      FeCareerAction(s32(w.race), w.value, s32(w.players));
    } else {
      if (g_autoWord != w.serial) {
        g_autoWord = w.serial;
        g_autoState = 0;
      }
      bool simulating = false;
      if (!FeCareerAutoStep(w.value, w.players != 0, &g_autoState, &simulating)) {
        g_wordSimulation = simulating;
        return FATE_STEP;
      }
      g_autoWord = 0;
    }
    return FATE_DONE;
  }
  if (w.choice == CHOICE_SEASON_SIM) {
    if (sit != SIT_MODE_SCREEN || Stage(FG_SEASON) != FS_SEASON_MANAGEMENT) return FATE_DROP;
    g_wordSimulation = FeSeasonSimulate(w.value);
    return FATE_DONE;
  }
  if (IsFrontEndWord(w.choice)) {
    if (sit == SIT_FRONT_END) return FromFrontEnd(w) ? FATE_DONE : FATE_WAIT;
    // The demo goes back to the front end by itself.
    return sit == SIT_DEMO ? FATE_WAIT : FATE_DROP;
  }
  if (w.choice == CHOICE_RACE) {
    if (sit != SIT_MODE_SCREEN) return FATE_DROP;
    return InMode(w) ? FATE_DONE : FATE_DROP;
  }
  if (w.choice == CHOICE_QUIT) {
    if (sit == SIT_FRONT_END) return FATE_DROP;
    if (sit == SIT_MODE_SCREEN) return InMode(w) ? FATE_DONE : FATE_DROP;
    if (sit == SIT_MOVIES) {
      GSLog("frontend: leave the movie player");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND);
      return FATE_DONE;
    }
  }
  // A race, the demo among them, is left on its own screens.
  return FATE_DROP;
}
}  // namespace

namespace {
bool CheckFrontEnd(const std::vector<std::string>& args, std::string* error) { return Check(args, error, false); }
bool CheckTest(const std::vector<std::string>& args, std::string* error) {
  if (!args.empty())
    if (const TestWordT* w = TestWordsFind(args[0])) return w->check(args, error);
  return Check(args, error, true);
}
// Words other rooms added wait for the front end's frame; the rest share the
// stand-in's queue.
void ApplyTest(const std::vector<std::string>& args) {
  if (!args.empty() && TestWordsFind(args[0]))
    TestWordsQueue(args);
  else
    Apply(args);
}
}  // namespace

void FrontEndStandInRegisterScript() { PlatScriptRegisterDevice("fe", PlatScriptDevice{CheckFrontEnd, Apply}); }

void TestWordsRegisterScript() { PlatScriptRegisterDevice("test", PlatScriptDevice{CheckTest, ApplyTest}); }

bool FrontEndStandInSay(const char* words, std::string* error) {
  std::vector<std::string> args;
  std::string w;
  for (const char* p = words; ; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!w.empty()) args.push_back(w);
      w.clear();
      if (!*p) break;
    } else {
      w += *p;
    }
  }
  std::string why;
  if (!Check(args, &why, !args.empty() && IsTestWord(args[0]))) {
    if (error) *error = why;
    return false;
  }
  Apply(args);
  return true;
}

void FrontEndStandInReset() {
  TestWordsReset();
  {
    QueueT& q = Q();
    std::lock_guard<std::mutex> g(q.lock);
    q.head = q.count = 0;
    q.serial = 0;
    q.overflowed = false;
  }
  g_inFrontEnd = false;
  g_waitLogged = 0;
  g_stepDone = 0;
  g_wordSimulation = false;
  g_cardWord = 0;
  g_cardStep = 0;
  g_autoWord = 0;
  g_autoState = 0;
  GameSetLapsOverride(0);
  RaceAutoDriveClear();
  g_watchCar = -1;
  g_watchType = CAMTYPE_NEAR_CHASE;
  g_watchTaken = false;
}

void FrontEndStandInLoadDone() { LoadingSetFlipOk(1); }

void FrontEndStandInProcess() {
  {
    QueueT& q = Q();
    std::lock_guard<std::mutex> g(q.lock);
    if (q.overflowed) {
      q.overflowed = false;
      GSLog("frontend: more than %u words wait; the later ones are dropped", unsigned(QueueT::kCap));
    }
  }
  // A simulation a word started goes on by itself when it pauses, as the
  // simulation screen's continue would have it.
  if (!Started(FG_SIMULATION)) g_wordSimulation = false;
  if (g_wordSimulation && Stage(FG_SIMULATION) == FS_SIMULATION_PAUSE &&
      flowManager.GetQueuedTransition(FG_SIMULATION) == -1)
    flowManager.QueueTransition(FG_SIMULATION, FS_SIMULATION_END);
  // The settings at the head take effect at once.
  PendingT w;
  while (Head(&w) && IsSetting(w.choice)) {
    ApplySetting(w);
    Pop();
  }
  HoldWatch();
  const bool inFrontEnd = Stage(FG_INTERFACE) == FS_INTERFACE_FRONTEND;
  if (inFrontEnd && !g_inFrontEnd) DemoTimerReset();
  g_inFrontEnd = inFrontEnd;
  // Attract mode is the front-end screens' own: they start the demo.
  if (!Head(&w)) return;
  DemoTimerReset();
  switch (Act(w)) {
    case FATE_DONE:
      Pop();
      g_waitLogged = 0;
      break;
    case FATE_STEP: g_waitLogged = 0; break;
    case FATE_WAIT:
      // Said once per word, so a run's log shows what it waits for.
      if (g_waitLogged != w.serial) {
        GSLog("frontend: %s waits (race stage %d, interface stage %d)", w.text, Stage(FG_RACE), Stage(FG_INTERFACE));
        g_waitLogged = w.serial;
      }
      break;
    case FATE_DROP:
      GSLog("frontend: %s cannot apply %s; dropped", w.text, Where(Situation()).c_str());
      Pop();
      g_waitLogged = 0;
      break;
  }
}
