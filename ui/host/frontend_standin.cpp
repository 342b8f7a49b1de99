// Front-end stand-in: script words in place of the front-end screens.
//
//   fe quickrace RACE [PLAYERS]   start a quick race (1-4 local players)
//   fe demo [RACE]                start the attract-mode demo race (on that race id)
//   fe season | career | playoff | lightning | speedzone
//                                 enter that mode (its group starts)
//   fe prologue                   start the prologue and its race
//   fe movies                     open the movie player
//   fe race RACE                  in a mode's own screen, race that race id
//   fe session practice|qualify|happyhour|race
//                                 the session the race-weekend screen starts next
//                                 (the race unless chosen)
//   fe pause | resume | restart   in a race (restart also in a post-race menu)
//   fe quit                       leave a race, a mode's screen or the movie player
//   fe exit                       back on the front end, stop the program in order
//   fe laps N                     later races run N laps (0: their share of the distance)
//   fe drive ai [PLAYER]          from the green on, the computer drives that local
//                                 player's car (1-4; all of them when not given)
//
// A word is taken on the retrace it is due and acted on by the next frame
// of the interface or race group where it fits; a word that does not fit
// where the flow is waits until it does (a race word says once that it
// waits). The race words fit only where the race and interface groups'
// transition tables allow the changes they make. A front end left idle for
// the attract-mode time-out starts the demo race.
#include "ui/host/frontend_standin.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/db/dbutil.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsmain.h"
#include "game/flow/gsflow.h"
#include "game/flow/movie.h"
#include "game/flow/racegroup.h"
#include "game/ai/aicore.h"
#include "game/world/ptrack.h"
#include "game/modes/speedzone.h"
#include "game/race/autodrive.h"
#include "game/race/input.h"
#include "game/race/inputpad.h"
#include "game/race/racemanager.h"
#include "game/race/racestate.h"
#include "game/time/gametime.h"
#include "platform/script.h"

namespace {
enum ChoiceE : u32 {
  CHOICE_NONE,
  CHOICE_QUICK_RACE,
  CHOICE_DEMO,
  CHOICE_PAUSE,
  CHOICE_RESUME,
  CHOICE_RESTART,
  CHOICE_QUIT,
  CHOICE_SEASON,
  CHOICE_CAREER,
  CHOICE_PLAYOFF,
  CHOICE_LIGHTNING,
  CHOICE_SPEEDZONE,
  CHOICE_PROLOGUE,
  CHOICE_MOVIES,
  CHOICE_RACE,
  CHOICE_SESSION,
  CHOICE_EXIT,
  CHOICE_LAPS,
  CHOICE_DRIVE,
};

struct WordT {
  const char* word;
  ChoiceE choice;
};
constexpr WordT kWords[] = {
    {"quickrace", CHOICE_QUICK_RACE}, {"demo", CHOICE_DEMO},         {"pause", CHOICE_PAUSE},
    {"resume", CHOICE_RESUME},        {"restart", CHOICE_RESTART},   {"quit", CHOICE_QUIT},
    {"season", CHOICE_SEASON},        {"career", CHOICE_CAREER},     {"playoff", CHOICE_PLAYOFF},
    {"lightning", CHOICE_LIGHTNING},  {"speedzone", CHOICE_SPEEDZONE}, {"prologue", CHOICE_PROLOGUE},
    {"movies", CHOICE_MOVIES},        {"race", CHOICE_RACE},         {"session", CHOICE_SESSION},
    {"exit", CHOICE_EXIT},            {"laps", CHOICE_LAPS},         {"drive", CHOICE_DRIVE},
};

struct SessionWordT {
  const char* word;
  s32 session;
};
constexpr SessionWordT kSessions[] = {{"practice", RWSESSION_PRACTICE},
                                      {"qualify", RWSESSION_QUALIFY},
                                      {"happyhour", RWSESSION_HAPPY_HOUR},
                                      {"race", RWSESSION_RACE_IN_PROGRESS}};
s32 SessionOf(const std::string& word) {
  for (const SessionWordT& s : kSessions)
    if (word == s.word) return s.session;
  return -1;
}

// Whether the last frame was in the front end: arriving there starts the
// attract-mode idle time.
bool g_inFrontEnd = false;

// The race word whose wait the log has told (main thread only).
u32 g_waitLogged = CHOICE_NONE;

// Written by the script on the interrupt dispatcher, read on the main thread.
std::atomic<u32> g_choice{CHOICE_NONE};
std::atomic<u32> g_race{0};
std::atomic<u32> g_players{1};
std::atomic<u32> g_session{RWSESSION_RACE_IN_PROGRESS};
// The demo's race id (0x10000: the demo draws its own).
std::atomic<u32> g_demoRace{0x10000};
// Set by "fe exit": the program stops once it is back on an idle front end.
std::atomic<bool> g_exit{false};

bool ParseNumber(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Check(const std::vector<std::string>& args, std::string* error) {
  if (args.empty()) {
    *error =
        "fe needs a choice: quickrace RACE [PLAYERS], demo, season, career, playoff, lightning, speedzone, "
        "prologue, movies, race RACE, pause, resume, restart, quit, exit, laps N or drive ai [PLAYER]";
    return false;
  }
  for (const WordT& w : kWords) {
    if (args[0] != w.word) continue;
    long v = 0;
    if (w.choice == CHOICE_QUICK_RACE) {
      if (args.size() < 2 || args.size() > 3 || !ParseNumber(args[1], 0, 0xFFFE, &v)) {
        *error = "fe quickrace needs a race id (0-65534) and at most a player count";
        return false;
      }
      if (args.size() == 3 && !ParseNumber(args[2], 1, 4, &v)) {
        *error = "fe quickrace takes 1 to 4 local players";
        return false;
      }
    } else if (w.choice == CHOICE_RACE) {
      if (args.size() != 2 || !ParseNumber(args[1], 0, 0xFFFE, &v)) {
        *error = "fe race needs a race id (0-65534)";
        return false;
      }
    } else if (w.choice == CHOICE_DEMO) {
      if (args.size() > 2 || (args.size() == 2 && !ParseNumber(args[1], 0, 0xFFFE, &v))) {
        *error = "fe demo takes at most a race id (0-65534)";
        return false;
      }
    } else if (w.choice == CHOICE_LAPS) {
      if (args.size() != 2 || !ParseNumber(args[1], 0, 9999, &v)) {
        *error = "fe laps needs a number of laps (0-9999)";
        return false;
      }
    } else if (w.choice == CHOICE_DRIVE) {
      if (args.size() < 2 || args.size() > 3 || args[1] != "ai" || (args.size() == 3 && !ParseNumber(args[2], 1, 4, &v))) {
        *error = "fe drive takes ai and at most a local player (1-4)";
        return false;
      }
    } else if (w.choice == CHOICE_SESSION) {
      if (args.size() != 2 || SessionOf(args[1]) < 0) {
        *error = "fe session takes practice, qualify, happyhour or race";
        return false;
      }
    } else if (args.size() != 1) {
      *error = "fe " + args[0] + " takes no value";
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
    if (w.choice == CHOICE_QUICK_RACE || w.choice == CHOICE_RACE)
      g_race = u32(std::strtol(args[1].c_str(), nullptr, 10));
    if (w.choice == CHOICE_SESSION) {
      g_session = u32(SessionOf(args[1]));
      return;  // a setting for the weekend screen, not a choice to act on
    }
    if (w.choice == CHOICE_LAPS) {
      GameSetLapsOverride(s32(std::strtol(args[1].c_str(), nullptr, 10)));
      return;  // a setting, not a choice to act on
    }
    if (w.choice == CHOICE_DRIVE) {
      RaceAutoDriveSet(args.size() == 3 ? s32(std::strtol(args[2].c_str(), nullptr, 10)) - 1 : -1);
      return;  // a setting, not a choice to act on
    }
    if (w.choice == CHOICE_EXIT) {
      g_exit = true;
      return;  // waits beside any other choice
    }
    if (w.choice == CHOICE_DEMO)
      g_demoRace = args.size() == 2 ? u32(std::strtol(args[1].c_str(), nullptr, 10)) : 0x10000u;
    if (w.choice == CHOICE_QUICK_RACE) g_players = args.size() == 3 ? u32(std::strtol(args[2].c_str(), nullptr, 10)) : 1u;
    g_choice = w.choice;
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

// A race id the database has no row for starts nothing: the player stays on
// the screen, and the log says why.
bool RaceKnown(u32 race) {
  if (GameRaceIdHasRow(u16(race))) return true;
  GSLog("frontend: race %u has no row in the race table; nothing starts", unsigned(race));
  return false;
}

// The race set up in the database can race: its track entry loads with a
// start slot for every car, and its computer speeds load. Otherwise the log
// says why and nothing starts.
bool RaceDataReady(u32 race) {
  s32 cars = race <= 0xFFFF ? GameGetMaxNumRacersForSeriesPointsRace(GameGetSeriesFromRaceId(u16(race))) : 43;
  if (cars > 43 || cars < 1) cars = 43;
  std::string why;
  if (PTrackCheck(u32(cars), &why) && AISpeedsCheck(&why)) return true;
  if (race <= 0xFFFF)
    GSLog("frontend: race %u cannot run: %s; nothing starts", unsigned(race), why.c_str());
  else
    GSLog("frontend: the demo race cannot run: %s; nothing starts", why.c_str());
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

// The front end: start a quick race, the demo race or a mode.
bool FromFrontEnd(ChoiceE choice) {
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
  if (choice == CHOICE_QUICK_RACE) {
    if (!RaceKnown(g_race.load())) return true;
    GameSetRaceId(u16(g_race.load()));
    if (!RaceDataReady(g_race.load())) return true;
    const u8 players = u8(g_players.load());
    GSLog("frontend: quick race %u with %u player(s)", unsigned(g_race.load()), unsigned(players));
    GameStartQuickRace(players, players);
    // Player i drives with the controller in port i, while ports hold
    // controllers; a race with none runs without one, as it always has.
    s32 ports[4];
    s32 assigned = 0;
    while (assigned < players && assigned < 4 && InputMgrSupportedPad(u8(assigned))) {
      ports[assigned] = assigned;
      ++assigned;
    }
    InputMgrSetPlayersToController(assigned, ports);
    GameSetGameMode(GAMEMODE_QUICK_RACE);
    GameSetRaceId(u16(g_race.load()));
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
    return true;
  }
  if (choice == CHOICE_DEMO) {
    const u32 race = g_demoRace.load();
    if (race <= 0xFFFF && !RaceKnown(race)) return true;
    StartDemo("", race);
    return true;
  }
  return false;
}

// A mode's own screen: race a race id, or leave the mode.
bool InMode(ChoiceE choice) {
  if (Started(FG_RACE) || flowManager.GetNumQueuedTransitions() > 0) return false;
  if (Stage(FG_INTERFACE) != FS_INTERFACE_FRONTEND) return false;
  const u16 race = u16(g_race.load());
  if (choice == CHOICE_RACE) {
    // The play-off races its own schedule and a speed-zone word names a scenario.
    const bool byRaceId = Stage(FG_DRAVIN) != FS_DRAVIN_MANAGEMENT && Stage(FG_SPEED_ZONE) != FS_SPEEDZONE_SETUP;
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
      GSLog("frontend: lightning challenge race %u", unsigned(race));
      GameSetRaceId(race);
      RSStartRaceType(5);
      flowManager.QueueTransition(FG_LIGHTNING, FS_LIGHTNING_SCENARIO_RACE);
      return flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME) != 0;
    }
    if (Stage(FG_SPEED_ZONE) == FS_SPEEDZONE_SETUP) {
      GSLog("frontend: speed-zone scenario %u", unsigned(race));
      SpeedZoneMgrStartScenario(s32(race));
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

// The groups' transition tables, which say where each race word fits.
const FGRaceC kRaceTables;
const FGInterfaceC kInterfaceTables;

bool RaceMayGo(int from, int to) { return GSTransitionListed(kRaceTables.GSGetTransitionList(), from, to); }
bool InterfaceMayGo(int from, int to) {
  return GSTransitionListed(kInterfaceTables.GSGetTransitionList(), from, to);
}

// In a race: pause, resume, restart and quit as the pause and post-race menus
// give them, each only where its group's tables allow it.
bool InRace(ChoiceE choice) {
  const int race = Stage(FG_RACE);
  if (race < 0 || flowManager.GetQueuedTransition(FG_RACE) != -1 ||
      flowManager.GetQueuedTransition(FG_INTERFACE) != -1)
    return false;
  const char* word = choice == CHOICE_PAUSE     ? "pause"
                     : choice == CHOICE_RESUME  ? "resume"
                     : choice == CHOICE_RESTART ? "restart"
                     : choice == CHOICE_QUIT    ? "quit"
                                                : "";
  const int ui = Stage(FG_INTERFACE);
  const int to = FrontEndStandInRaceStageFor(word, race, ui);
  if (to < 0) {
    // Said once per word, so a run's log shows what it waits for.
    if (g_waitLogged != choice) {
      GSLog("frontend: %s waits (race stage %d, interface stage %d)", word, race, ui);
      g_waitLogged = choice;
    }
    return false;
  }
  GSLog("frontend: %s", word);
  const auto interfaceTo = [](int stage) {
    if (Stage(FG_INTERFACE) != stage) flowManager.QueueTransition(FG_INTERFACE, stage);
  };
  switch (choice) {
    case CHOICE_PAUSE: interfaceTo(FS_INTERFACE_PAUSE); break;
    case CHOICE_RESUME:
      RaceManagerResume(1, 1);
      RaceManagerSetPausePlayer(-2);
      interfaceTo(FS_INTERFACE_IN_GAME);
      break;
    case CHOICE_RESTART: interfaceTo(FS_INTERFACE_IN_GAME); break;
    case CHOICE_QUIT:
      // The weekend screen quits through its own session.
      if (race == FS_RACE_RACEWEEKEND) RaceWeekendUiStateStartSession(RWSESSION_QUIT);
      break;
    default: return false;
  }
  return FGRaceQueueTransition(to) != 0;
}
}  // namespace

namespace {
bool InAMode() {
  for (int g : {FG_SEASON, FG_CAREER, FG_DRAVIN, FG_LIGHTNING, FG_SPEED_ZONE, FG_PROLOGUE})
    if (Started(g)) return true;
  return false;
}
}  // namespace

int FrontEndStandInRaceStageFor(const char* word, int race, int ui) {
  const std::string w = word ? word : "";
  int to = -1;
  int uiTo = -1;
  if (w == "pause") {
    to = FS_RACE_PAUSE;
    uiTo = FS_INTERFACE_PAUSE;
  } else if (w == "resume") {
    to = FS_RACE_RESUME;
    uiTo = FS_INTERFACE_IN_GAME;
  } else if (w == "restart") {
    to = FS_RACE_RESTART;
    uiTo = FS_INTERFACE_IN_GAME;
  } else if (w == "quit") {
    // The victory lane's menu quits through its own stage; the session's end
    // then takes the interface back to the front end (or on to the weekend).
    to = race == FS_RACE_VICTORYLANE_POSTRACEMENU ? FS_RACE_VICTORYLANE_QUIT : FS_RACE_QUIT;
    if (!InterfaceMayGo(ui, FS_INTERFACE_LOADINGFRONTEND) && !InterfaceMayGo(ui, FS_INTERFACE_LOADINGDEMOTOFE))
      return -1;
  } else {
    return -1;
  }
  if (!RaceMayGo(race, to)) return -1;
  // An interface already where the word takes it needs no change.
  if (uiTo >= 0 && ui != uiTo && !InterfaceMayGo(ui, uiTo)) return -1;
  return to;
}

void FrontEndStandInRegisterScript() { PlatScriptRegisterDevice("fe", PlatScriptDevice{Check, Apply}); }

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
  if (!Check(args, &why)) {
    if (error) *error = why;
    return false;
  }
  Apply(args);
  return true;
}

void FrontEndStandInReset() {
  g_choice = CHOICE_NONE;
  g_session = RWSESSION_RACE_IN_PROGRESS;
  g_inFrontEnd = false;
  g_waitLogged = CHOICE_NONE;
  g_demoRace = 0x10000;
  g_exit = false;
  GameSetLapsOverride(0);
  RaceAutoDriveClear();
}

void FrontEndStandInProcess() {
  // On the race-weekend screen the player starts the race session.
  if (Stage(FG_RACE) == FS_RACE_RACEWEEKEND && Stage(FG_INTERFACE) == FS_INTERFACE_RACEWEEKEND &&
      flowManager.GetQueuedTransition(FG_RACE) == -1 && flowManager.GetQueuedTransition(FG_INTERFACE) == -1 &&
      RaceWeekendGetSession() != RWSESSION_QUIT && g_choice.load() != CHOICE_QUIT) {
    const s32 session = s32(g_session.exchange(RWSESSION_RACE_IN_PROGRESS));
    GSLog("frontend: start the %s session", session == RWSESSION_PRACTICE      ? "practice"
                                            : session == RWSESSION_QUALIFY     ? "qualifying"
                                            : session == RWSESSION_HAPPY_HOUR  ? "happy hour"
                                                                               : "race");
    RaceWeekendUiStateStartSession(session);
    // A challenge or a speed-zone scenario runs as its own race type.
    if (Started(FG_LIGHTNING)) RSStartRaceType(5);
    if (Started(FG_SPEED_ZONE)) RSStartRaceType(7);
    return;
  }
  // The speed zone's press-start screen loads the scenario's race.
  if (Stage(FG_SPEED_ZONE) == FS_SPEEDZONE_PRESSSTART && Stage(FG_INTERFACE) == FS_INTERFACE_FRONTEND &&
      flowManager.GetNumQueuedTransitions() == 0) {
    GSLog("frontend: speed-zone start pressed");
    flowManager.QueueTransition(FG_SPEED_ZONE, FS_SPEEDZONE_RACE);
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
    return;
  }
  const bool inFrontEnd = Stage(FG_INTERFACE) == FS_INTERFACE_FRONTEND;
  if (inFrontEnd && !g_inFrontEnd) DemoTimerReset();
  g_inFrontEnd = inFrontEnd;
  // The movie player returns to the front end when the player leaves it.
  if (Stage(FG_INTERFACE) == FS_INTERFACE_MOVIEPLAYER) {
    if (g_choice.load() == CHOICE_QUIT && flowManager.GetQueuedTransition(FG_INTERFACE) == -1) {
      GSLog("frontend: leave the movie player");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND);
      g_choice = CHOICE_NONE;
    }
    return;
  }
  const ChoiceE choice = ChoiceE(g_choice.load());
  if (choice == CHOICE_NONE && g_exit.load() && inFrontEnd && flowManager.GetNumQueuedTransitions() == 0 &&
      !Started(FG_RACE) && !InAMode()) {
    GSLog("frontend: exit");
    g_exit = false;
    QuitVeltra(0);
    return;
  }
  if (choice == CHOICE_NONE) {
    // Attract mode: a front end nobody touches shows the demo race. A mode's
    // own screens are not idle time.
    if (inFrontEnd && flowManager.GetNumQueuedTransitions() == 0 && !InAMode() && DemoTimerCheck(DEMOTIMER_2)) {
      StartDemo(" (attract mode)");
      DemoTimerReset();
    }
    return;
  }
  DemoTimerReset();
  bool done = false;
  switch (choice) {
    case CHOICE_PAUSE:
    case CHOICE_RESUME:
    case CHOICE_RESTART: done = InRace(choice); break;
    case CHOICE_QUIT: done = Started(FG_RACE) ? InRace(choice) : InMode(choice); break;
    case CHOICE_RACE: done = InMode(choice); break;
    default: done = !InAMode() && FromFrontEnd(choice); break;
  }
  if (done) {
    g_choice = CHOICE_NONE;
    g_waitLogged = CHOICE_NONE;
  }
}
