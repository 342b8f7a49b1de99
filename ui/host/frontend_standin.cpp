// Front-end stand-in: script words in place of the front-end screens.
//
//   fe quickrace RACE [PLAYERS]   start a quick race (1-4 local players)
//   fe demo                       start the attract-mode demo race
//   fe pause | resume | restart | quit
//
// A word is taken on the retrace it is due and acted on by the next frame
// of the interface or race group where it fits; a word that does not fit
// where the flow is waits until it does.
#include "ui/host/frontend_standin.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "platform/script.h"

namespace {
enum ChoiceE : u32 { CHOICE_NONE, CHOICE_QUICK_RACE, CHOICE_DEMO, CHOICE_PAUSE, CHOICE_RESUME, CHOICE_RESTART, CHOICE_QUIT };

struct WordT {
  const char* word;
  ChoiceE choice;
};
constexpr WordT kWords[] = {{"quickrace", CHOICE_QUICK_RACE}, {"demo", CHOICE_DEMO},       {"pause", CHOICE_PAUSE},
                            {"resume", CHOICE_RESUME},        {"restart", CHOICE_RESTART}, {"quit", CHOICE_QUIT}};

// Written by the script on the interrupt dispatcher, read on the main thread.
std::atomic<u32> g_choice{CHOICE_NONE};
std::atomic<u32> g_race{0};
std::atomic<u32> g_players{1};

bool ParseNumber(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Check(const std::vector<std::string>& args, std::string* error) {
  if (args.empty()) {
    *error = "fe needs a choice: quickrace RACE [PLAYERS], demo, pause, resume, restart or quit";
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
    if (w.choice == CHOICE_QUICK_RACE) {
      g_race = u32(std::strtol(args[1].c_str(), nullptr, 10));
      g_players = args.size() == 3 ? u32(std::strtol(args[2].c_str(), nullptr, 10)) : 1u;
    }
    g_choice = w.choice;
  }
}

bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }
int Stage(int group) { return Started(group) ? flowManager.GetActiveStage(group) : -1; }

// The front end: start a quick race or the demo race.
bool FromFrontEnd(ChoiceE choice) {
  if (Stage(FG_INTERFACE) != FS_INTERFACE_FRONTEND || flowManager.GetNumQueuedTransitions() > 0) return false;
  if (choice == CHOICE_QUICK_RACE) {
    const u8 players = u8(g_players.load());
    GSLog("frontend: quick race %u with %u player(s)", unsigned(g_race.load()), unsigned(players));
    GameStartQuickRace(players, players);
    GameSetGameMode(GAMEMODE_QUICK_RACE);
    GameSetRaceId(u16(g_race.load()));
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGINGAME);
    return true;
  }
  if (choice == CHOICE_DEMO) {
    GSLog("frontend: demo race");
    DbUtilStartDemoRace();
    flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGDEMO);
    return true;
  }
  return false;
}

// In a race: pause, resume, restart and quit as the pause menu gives them.
bool InRace(ChoiceE choice) {
  const int race = Stage(FG_RACE);
  if (race < 0 || flowManager.GetQueuedTransition(FG_RACE) != -1) return false;
  switch (choice) {
    case CHOICE_PAUSE:
      if (race == FS_RACE_PAUSE || race == FS_RACE_RACEWEEKEND) return false;
      GSLog("frontend: pause");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_PAUSE);
      return FGRaceQueueTransition(FS_RACE_PAUSE) != 0;
    case CHOICE_RESUME:
      if (race != FS_RACE_PAUSE) return false;
      GSLog("frontend: resume");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_IN_GAME);
      return FGRaceQueueTransition(FS_RACE_RESUME) != 0;
    case CHOICE_RESTART:
      if (race != FS_RACE_PAUSE) return false;
      GSLog("frontend: restart");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_IN_GAME);
      return FGRaceQueueTransition(FS_RACE_RESTART) != 0;
    case CHOICE_QUIT:
      GSLog("frontend: quit");
      // The weekend screen quits through its own session; a race through the quit stage.
      if (race == FS_RACE_RACEWEEKEND) {
        RaceWeekendUiStateStartSession(RWSESSION_QUIT);
        return FGRaceQueueTransition(FS_RACE_QUIT) != 0;
      }
      return FGRaceQueueTransition(FS_RACE_QUIT) != 0;
    default: return false;
  }
}
}  // namespace

void FrontEndStandInRegisterScript() { PlatScriptRegisterDevice("fe", PlatScriptDevice{Check, Apply}); }

void FrontEndStandInReset() { g_choice = CHOICE_NONE; }

void FrontEndStandInProcess() {
  // On the race-weekend screen the player starts the race session.
  if (Stage(FG_RACE) == FS_RACE_RACEWEEKEND && Stage(FG_INTERFACE) == FS_INTERFACE_RACEWEEKEND &&
      flowManager.GetQueuedTransition(FG_RACE) == -1 && flowManager.GetQueuedTransition(FG_INTERFACE) == -1 &&
      RaceWeekendGetSession() != RWSESSION_QUIT && g_choice.load() != CHOICE_QUIT) {
    GSLog("frontend: start the race session");
    RaceWeekendUiStateStartSession(RWSESSION_RACE_IN_PROGRESS);
    return;
  }
  const ChoiceE choice = ChoiceE(g_choice.load());
  if (choice == CHOICE_NONE) return;
  const bool done = (choice == CHOICE_QUICK_RACE || choice == CHOICE_DEMO) ? FromFrontEnd(choice) : InRace(choice);
  if (done) g_choice = CHOICE_NONE;
}
