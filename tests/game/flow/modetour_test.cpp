// A whole run that walks every stage of the main, interface, race and mode
// groups. The player's choices go through the screens' own handler messages
// (a quick race's set-up, the weekend hub, the pause menu, the modes' menus
// and screens) or the test device (the demo race); the stage changes the absent race, mode and screen subsystems would make are queued
// by a frame hook, one step at a time, each when its group has reached the
// stage it leaves. Race logic's own stage requests are held for the whole
// run: the route leads the race stages, and a request race logic makes from
// a stage the route put it in (the post-race after a caution finish, the end
// of a practice run) would race the route's next step. Every logged change
// must be one its group's transition table lists, every stage of those
// groups must be visited (the lightning group's stage 57 has no module list
// and is never requested), and two runs log the same.
#include <gtest/gtest.h>

#include "game/audio/nsound.h"
#include "support/engine_state.h"
#include "support/veltra_run.h"


#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "flowlist/flowlist.h"
#include "game/modes/racemodes.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsmain.h"
#include "game/flow/movie.h"
#include "game/flow/racegroup.h"
#include "game/flow/testwords.h"
#include "game/modes/lightning_local.h"
#include "game/modes/scenario.h"
#include "game/modes/szscenario.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"
#include "game/race/racelogic.h"
#include "game/race/racelogic_local.h"
#include "game/race/racemanager.h"
#include "game/race/racesim_local.h"
#include "game/world/car.h"
#include "game/time/gametime.h"
#include "game/render/victorylane.h"
#include "platform/memmap.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/host/transition.h"

namespace {
// The scenario the tour swaps in to end a speed-zone race when it wants.
SZScenarioC g_scenario;
bool FinishTheScenario() {
  g_scenario.m_bFinished = 1;
  return true;
}
bool UnfinishTheScenario() {
  g_scenario.m_bFinished = 0;
  return true;
}

// A challenge's race waits on its press-start screen in game: START, as
// that screen sends it (game flow 22 a lightning challenge, 23 a speed-zone
// level). No pad is plugged in this run: the channel -1 binds nobody.
template <u16 kFlow>
bool PressChallengeStart() {
  if (!flowManager.IsGroupStarted(FG_RACE) || flowManager.GetActiveStage(FG_RACE) != FS_RACE_RACEWEEKEND ||
      flowManager.GetActiveStage(FG_INTERFACE) != FS_INTERFACE_RACEWEEKEND || flowManager.GetNumQueuedTransitions() > 0)
    return false;
  FenraMessage in, out;
  in.AddInt(-1);
  GMHandler(0, kFlow, in, &out);
  out.Clear();
  return true;
}

enum StepKindE { SAY, GO, WAIT, AFTER, ANSWER, START, SCENARIO, CHECK };
struct StepT {
  StepKindE kind;
  int group;   // GO, WAIT, AFTER, START
  int from;    // GO: the stage to leave; WAIT: the stage to reach; AFTER: the queued stage; START: the stage
  int to;      // GO, AFTER: the stage to queue
  const char* text = nullptr;  // SAY: the words after "test"; ANSWER: the absent call
  u32 value = 0;               // ANSWER
  bool (*check)() = nullptr;   // CHECK: looks at the run; false to try again next frame
};

StepT Say(const char* words) { return {SAY, 0, 0, 0, words}; }
StepT Go(int group, int from, int to) { return {GO, group, from, to}; }
StepT Wait(int group, int stage) { return {WAIT, group, stage, 0}; }
StepT Answer(const char* call, u32 value) { return {ANSWER, 0, 0, 0, call, value}; }
StepT Start(int group, int stage) { return {START, group, stage, 0}; }
StepT Scenario(bool on) { return {SCENARIO, 0, on ? 1 : 0, 0}; }
StepT Check(bool (*fn)()) { return {CHECK, 0, 0, 0, nullptr, 0, fn}; }

// What the checks saw; written inside the run, so plain values only.
struct SeenT {
  int brandingMovies[4] = {-1, -1, -1, -1};  // PlayMovie arguments before the front end
  u8 queuedFirst = 9, queuedSecond = 9;     // two race-group changes asked for in one frame
  int queuedStage = -1;                     // the race group's queued change after them
  u32 pauseTime[2] = {}, pauseTicks[2] = {};  // game time and race ticks in two pause frames
  int prologueIntroMovies = -1;             // plays of the intro movie once stage 61 is left
  int seasonAfterEmptyAppointment = -1;     // season stage after a simulation ended on 0xFFFF
  int seasonQueuedAfterEmptyAppointment = -2;
  int backupDriverFired = -1;
  int themeMusicQuickRace = -1, themeMusicPrologue = -1;  // theme starts on entering the weekend
  int quickRaceBesideSeason = -2, seasonBesideQuickRace = -2;  // after returning to the front end
  char cautionHooks[1024] = {};    // the quick-caution and all-star hooks of quick race 1
  char raceEntry[256] = {};       // fades and screen transitions from the weekend to the pre-green
  char victoryLaneEntry[256] = {};  // from the replay into the victory lane
  int outOfRaceMarked = -1, outOfRaceInStall = -1;  // a practice car's out-of-race mark before and after
};
SeenT g_seen;

// The calls the checks count, sampled from the journal every frame: the race
// frames journal more calls than the journal keeps between two checks.
struct WatchedCallT {
  const char* call;
  const char* arg;  // null: any
  int count;
};
WatchedCallT g_watched[] = {
    {"NSndFXStartThemeMusic", nullptr, 0},  // from race audio's own trace
};
void OnAudioCall(const char* call, const char*) {
  if (std::strcmp(call, g_watched[0].call) == 0) ++g_watched[0].count;
}
u64 g_lastSerial = 0;
// The race group's stage hooks, fades and screen transitions in call order.
const char* const kTraced[] = {"QCTransition", "AllStarTransition", "LoadingBeginFadeOut",
                               "LoadingEndFadeOut"};
char g_trace[2048];
size_t g_traceLen = 0;

void Trace(const AbsentJournalEntryT& e) {
  for (const char* name : kTraced) {
    if (std::strcmp(e.pCall, name) != 0) continue;
    const int n = std::snprintf(g_trace + g_traceLen, sizeof g_trace - g_traceLen, "%s%s%s%s",
                                g_traceLen ? " " : "", name, e.aArg[0] ? ":" : "", e.aArg);
    if (n > 0 && g_traceLen + size_t(n) < sizeof g_trace) g_traceLen += size_t(n);
  }
}

bool ExpungeThePlayer() {
  ScenarioExpungePlayer();
  return true;
}

void SampleJournal() {
  static AbsentJournalEntryT journal[8192];
  const u32 n = AbsentGetJournal(journal, 8192);
  for (u32 i = 0; i < n; ++i) {
    if (journal[i].uSerial <= g_lastSerial) continue;
    Trace(journal[i]);
    for (WatchedCallT& w : g_watched)
      if (std::strcmp(journal[i].pCall, w.call) == 0 && (!w.arg || std::strcmp(journal[i].aArg, w.arg) == 0))
        ++w.count;
  }
  if (n) g_lastSerial = journal[n - 1].uSerial;
}

// Transitions are built: each begin joins the trace after what the journal holds.
void TraceTransition(s32 type) {
  SampleJournal();
  const int n = std::snprintf(g_trace + g_traceLen, sizeof g_trace - g_traceLen, "%sTransitionBegin:%d",
                              g_traceLen ? " " : "", int(type));
  if (n > 0 && g_traceLen + size_t(n) < sizeof g_trace) g_traceLen += size_t(n);
}

// Every movie the game plays, from the player's trace, since the last clear.
int g_movies[32];
int g_movieCount = 0;
void TraceMovie(u32 index, const char*, u8) {
  if (g_movieCount < 32) g_movies[g_movieCount] = int(index);
  ++g_movieCount;
}
int MoviePlays(int index) {
  int n = 0;
  for (int i = 0; i < std::min(g_movieCount, 32); ++i) n += g_movies[i] == index;
  return n;
}

int JournalCount(const char* call, const char* arg) {
  SampleJournal();
  for (const WatchedCallT& w : g_watched)
    if (std::strcmp(w.call, call) == 0 && ((!w.arg && !arg) || (w.arg && arg && std::strcmp(w.arg, arg) == 0)))
      return w.count;
  return -1;
}

bool SeeBranding() {
  if (GSStageOf(FG_INTERFACE) != FS_INTERFACE_MAINLOADING) return false;
  for (int i = 0; i < std::min(g_movieCount, 4); ++i) g_seen.brandingMovies[i] = g_movies[i];
  return true;
}
bool AskTwoRaceChanges() {
  g_seen.queuedFirst = FGRaceQueueTransition(FS_RACE_QC_COOLDOWN);
  g_seen.queuedSecond = FGRaceQueueTransition(FS_RACE_PAUSE);
  g_seen.queuedStage = flowManager.GetQueuedTransition(FG_RACE);
  return true;
}
template <int I>
bool SeePause() {
  g_seen.pauseTime[I] = gameData.uTime;
  g_seen.pauseTicks[I] = _RM_uActualTicks;
  return true;
}
bool SeePrologueIntro() {
  g_seen.prologueIntroMovies = MoviePlays(1);
  return true;
}
// The play-off screen's "next race": the play-off goes straight on.
bool ContinueToNextRace() {
  DravinMgrSetContinueToNextRaceFlag(1);
  return true;
}
bool SeeSeasonAfterEmptyAppointment() {
  g_seen.seasonAfterEmptyAppointment = GSStageOf(FG_SEASON);
  g_seen.seasonQueuedAfterEmptyAppointment = flowManager.GetQueuedTransition(FG_SEASON);
  return true;
}
bool SeeQuickRaceAndSeason() {
  g_seen.quickRaceBesideSeason = GSStageOf(FG_QUICK_RACE);
  g_seen.seasonBesideQuickRace = GSStageOf(FG_SEASON);
  return true;
}
// The victory lane's choices made since the journal was last cleared.
u32 g_laneChoices = 0;
bool ClearJournal() {
  AbsentClearJournal();
  g_laneChoices = VictoryLaneGetState()->uChoices;
  g_lastSerial = 0;
  for (WatchedCallT& w : g_watched) w.count = 0;
  g_movieCount = 0;
  g_traceLen = 0;
  g_trace[0] = 0;
  return true;
}
template <int Prologue>
bool SeeThemeMusic() {
  (Prologue ? g_seen.themeMusicPrologue : g_seen.themeMusicQuickRace) = JournalCount("NSndFXStartThemeMusic", nullptr);
  return true;
}
// A backup driver for the top series whom the balance cannot pay.
bool HireUnpaidBackupDriver() {
  EconomyManagerC::SetBalance(50);
  HiredDriverManagerC::HireBackupDriver(0, 130);
  return HiredDriverManagerC::GetHiredBackupDriver(0) == 130;
}
bool SeeBackupDriverFired() {
  g_seen.backupDriverFired = HiredDriverManagerC::GetHiredBackupDriver(0) == -1 ? 1 : 0;
  return true;
}

template <size_t N>
bool CopyTrace(char (&out)[N]) {
  SampleJournal();
  const size_t n = std::min(g_traceLen, N - 1);
  std::memcpy(out, g_trace, n);
  out[n] = 0;
  return true;
}
bool SeeCautionHooks() { return CopyTrace(g_seen.cautionHooks); }
bool SeeRaceEntry() { return CopyTrace(g_seen.raceEntry); }
// The scene was chosen at the race's end (built: seen in its state).
bool SeeVictoryLaneEntry() {
  if (GSStageOf(FG_RACE) != FS_RACE_VICTORYLANE) return false;
  CopyTrace(g_seen.victoryLaneEntry);
  if (VictoryLaneGetState()->uChoices != g_laneChoices) {
    std::string t = g_seen.victoryLaneEntry;
    t += t.empty() ? "scene chosen" : " scene chosen";
    std::snprintf(g_seen.victoryLaneEntry, sizeof g_seen.victoryLaneEntry, "%s", t.c_str());
  }
  return true;
}
// A practice car marked out of race (its run over) is back in the race once
// the weekend puts it in its stall.
bool MarkPlayerOutOfRace() {
  Car_t* car = CarGetPlayerCar(0);
  if (!car) return false;
  RLSetOutOfRace(car, 1);
  g_seen.outOfRaceMarked = RLOutOfRace(car);
  return true;
}
bool SeePlayerInStall() {
  if (GSStageOf(FG_RACE) != FS_RACE_RACEWEEKEND) return false;
  Car_t* car = CarGetPlayerCar(0);
  g_seen.outOfRaceInStall = car ? RLOutOfRace(car) : -2;
  return true;
}

// A screen's message, as its movie sends it: handler, message, int fields.
void Send(u32 handler, u16 message, std::initializer_list<int> fields = {}) {
  FenraMessage in, out;
  for (int f : fields) in.AddInt(f);
  GMHandler(handler, message, in, &out);
  out.Clear();
  in.Clear();
}

// A quick race of race 18 as its screens set it up: the main menu's Quick
// Race, the event on the track screen, the players, a driver for each from
// the driver screen's rows, the controllers (none here), then the in-game
// load.
template <int Players>
bool QuickRace18() {
  if (GSStageOf(FG_INTERFACE) != FS_INTERFACE_FRONTEND || flowManager.GetNumQueuedTransitions() != 0) return false;
  GameSetGameMode(GAMEMODE_QUICK_RACE);
  Send(7, 2, {18});
  Send(8, 14, {Players});
  Send(8, 15, {Players});
  Send(8, 0);
  for (int p = 0; p < Players; ++p) Send(8, 2, {p, p, 0});
  // No controller is plugged in this run: no player waits for one.
  Send(8, 17, {-1, -1, -1, -1});
  Send(8, 1);
  Send(0, 0);
  return true;
}

// On the weekend hub, once it is up and idle: "Start Race" (message 6), or
// "Practice" (1).
bool OnHub() {
  return GSStageOf(FG_RACE) == FS_RACE_RACEWEEKEND && GSStageOf(FG_INTERFACE) == FS_INTERFACE_RACEWEEKEND &&
         flowManager.GetNumQueuedTransitions() == 0;
}
bool HubStartRace() {
  if (!OnHub()) return false;
  Send(0, 6);
  return true;
}
// "Start Race", with the pre-green transition (20) queued behind the race
// group's 19 in the same pass.
bool HubStartRaceThroughTransition() {
  if (!OnHub()) return false;
  Send(0, 6);
  if (flowManager.GetQueuedTransition(FG_RACE) == FS_RACE_TRANSITIONTORACE)
    flowManager.QueueTransition(FG_RACE, FS_RACE_TRANSITIONTOPREGREEN);
  return true;
}
bool HubPractice() {
  if (!OnHub()) return false;
  Send(0, 1);
  return true;
}

// The modes as their menus and screens start and leave them: the main
// menu's rows, the mode screens' race and quit messages.
bool SeasonNew() {
  Send(0, 15, {0});
  return true;
}
bool SeasonQuit() {
  Send(0, 16);
  return true;
}
bool CareerStart() {
  Send(1, 7);
  return true;
}
bool CareerQuit() {
  Send(1, 13);
  return true;
}
bool PlayoffNew() {
  Send(0, 32);
  return true;
}
bool PlayoffQuit() {
  Send(0, 34);
  return true;
}
bool LightningStart() {
  Send(0, 13);
  return true;
}
// The first challenge chosen as the select screen chooses it (its cursor
// keeps its place from run to run, so the challenge is named here), then the
// briefing's in-game load.
bool LightningChallenge0() {
  ScenarioInit(0);
  Send(0, 20);
  return true;
}
bool SpeedZoneStart() {
  Send(0, 14);
  return true;
}
bool SpeedZoneQuit() {
  Send(0, 27);
  return true;
}
// The speed zone's select screen on scenario 1, then its start.
bool SpeedZoneScenario1() {
  SpeedZoneMgrCacheId(1);
  Send(0, 21);
  return true;
}
// Back on the main menu: it ends the modes still started.
bool MainMenu() {
  Send(68, 0);
  return true;
}
// The prologue's screen; no controller is plugged in this run.
bool PrologueStart() {
  Send(60, 0, {-1});
  return true;
}
// The race of a mode's screen once its calendar has simulated up to it: the
// stage change the simulation's end makes.
template <int Group, int Stage, u16 Race>
bool ModeRace() {
  GameSetRaceId(Race);
  flowManager.QueueTransition(Group, Stage);
  return true;
}

// The pad's Start in a race: the race group pauses and the interface shows
// the pause menu.
bool PausePressed() {
  if (flowManager.GetNumQueuedTransitions() != 0) return false;
  FGRaceQueueTransition(FS_RACE_PAUSE);
  flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_PAUSE);
  return true;
}
// The pause menu's Resume (message 3) and Quit Race (10).
bool PauseResume() {
  if (GSStageOf(FG_RACE) != FS_RACE_PAUSE || flowManager.GetNumQueuedTransitions() != 0) return false;
  Send(0, 3);
  return true;
}
bool PauseQuit() {
  if (GSStageOf(FG_RACE) != FS_RACE_PAUSE || flowManager.GetNumQueuedTransitions() != 0) return false;
  Send(0, 10);
  return true;
}
// A pad press in the demo ends it.
bool DemoPressed() {
  if (flowManager.GetNumQueuedTransitions() != 0) return false;
  FGRaceQueueTransition(FS_RACE_QUIT);
  return true;
}

constexpr int R = FG_RACE, UI = FG_INTERFACE;
// Waits for the front end with nothing queued: the start of every choice.
StepT FrontEnd() { return Wait(UI, FS_INTERFACE_FRONTEND); }

const std::vector<StepT>& Route() {
  static const std::vector<StepT> route = {
      // Movie player.
      Check(SeeBranding), FrontEnd(), Go(UI, FS_INTERFACE_FRONTEND, FS_INTERFACE_MOVIEPLAYER),
      Go(UI, FS_INTERFACE_MOVIEPLAYER, FS_INTERFACE_FRONTEND),
      // Quick race 1: pause and resume, the quick-caution stages, an all-star
      // break, restart, a return from practice and from the heat race.
      FrontEnd(), Check(ClearJournal), Check(QuickRace18<1>), Go(FG_QUICK_RACE, 66, 67), Go(FG_QUICK_RACE, 67, 66),
      Check(HubStartRace), Wait(R, 28),
      Check(PausePressed), Wait(R, 46), Check(SeePause<0>), Wait(R, 46), Wait(R, 46), Check(SeePause<1>), Check(PauseResume),
      Wait(R, 28), Check(AskTwoRaceChanges), Go(R, 32, 33), Go(R, 33, 34), Go(R, 34, 35), Go(R, 35, 36), Go(R, 36, 38), Go(R, 38, 28),
      Go(R, 28, 32), Go(R, 32, 33), Go(R, 33, 35), Go(R, 35, 37), Go(R, 37, 38), Go(R, 38, 28),
      Go(R, 28, 32), Go(R, 32, 33), Go(R, 33, 35), Go(R, 35, 39), Go(R, 39, 40), Go(R, 40, 29), Wait(R, 30),
      Go(R, 30, 31), Go(R, 31, 28), Wait(R, 28), Check(SeeCautionHooks),
      Go(R, 28, 46), Go(R, 46, 49), Wait(R, 28),
      Go(R, 28, 46), Go(R, 46, 21), Check(HubStartRace), Wait(R, 28),
      Go(R, 28, 22), Check(HubStartRace), Wait(R, 28),
      Go(R, 28, 32), Check(PausePressed), Wait(R, 46), Check(PauseResume), Wait(R, 32), Go(R, 32, 50), Go(R, 50, 51),
      Go(R, 51, 47),
      // Quick race 2: the pre-green transition, the celebration, the replay
      // and the victory lane's scene.
      FrontEnd(), Check(ClearJournal), Check(QuickRace18<2>), Check(HubStartRaceThroughTransition), Go(R, 20, 27),
      Check(SeeThemeMusic<0>), Check(SeeRaceEntry), Wait(R, 28),
      Go(R, 28, 40), Go(R, 40, 41), Check(ClearJournal), Wait(R, 23), Go(R, 23, 42), Check(SeeVictoryLaneEntry),
      Wait(FG_VICTORY_LANE, 182),
      // The scene's shutdown stage asks for 45 itself.
      Go(FG_VICTORY_LANE, 182, 183), Go(FG_VICTORY_LANE, 183, 184), Go(FG_VICTORY_LANE, 184, 185),
      // Quick race 3: the end-game credits instead of the scene.
      FrontEnd(), Check(QuickRace18<1>), Check(HubStartRace), Wait(R, 28), Go(R, 28, 40), Go(R, 40, 41), Wait(R, 23),
      Go(R, 23, 42),
      // The credits' start and end move on by themselves.
      Wait(FG_VICTORY_LANE, 182), Go(FG_VICTORY_LANE, 182, 186), Go(FG_VICTORY_LANE, 187, 188),
      // Quick race 4: practice first (the weekend goes on to its next
      // session), then the post-race menu, a restart, marketing and the
      // quick-race group's own shutdown.
      FrontEnd(), Check(QuickRace18<1>), Check(HubPractice), Wait(R, 28), Check(MarkPlayerOutOfRace),
      Check(PausePressed), Wait(R, 46), Check(PauseQuit), Check(SeePlayerInStall), Check(HubStartRace), Wait(R, 28), Go(R, 28, 24), Go(R, 24, 49), Wait(R, 28), Go(R, 28, 40),
      Go(R, 40, 23), Go(R, 23, 24), Go(R, 24, 47), FrontEnd(), Check(QuickRace18<1>), Check(HubStartRace), Wait(R, 28),
      Go(FG_QUICK_RACE, 67, 68), Go(R, 28, 25), Go(R, 25, 47),
      // The demo race: from the intro to the countdown and the race, and the
      // player's quit ends it (the interface through its stage 16).
      FrontEnd(), Say("demo"), Wait(R, 26), Go(R, 26, 27), Wait(R, 28), Check(DemoPressed),
      // Season with a simulation run beside it.
      FrontEnd(), Check(SeasonNew), Wait(FG_SEASON, 70), Answer("RSIM_NumApptsOnQueue", 1),
      Start(FG_SIMULATION, -1), Wait(FG_SIMULATION, 196), Go(FG_SIMULATION, 196, 194), Wait(FG_SIMULATION, 196),
      Go(FG_SIMULATION, 196, 197), Answer("RSIM_NumApptsOnQueue", 0), Wait(FG_SIMULATION, -1),
      Answer("RSIM_NumApptsOnQueue", 1), Start(FG_SIMULATION, -1),
      Wait(FG_SIMULATION, 196), Go(FG_SIMULATION, 196, 198), Answer("RSIM_NumApptsOnQueue", 0),
      Wait(FG_SIMULATION, -1), Check(SeeSeasonAfterEmptyAppointment),
      FrontEnd(), Check(ModeRace<FG_SEASON, FS_SEASON_RACE, 18>), Check(HubStartRace), Wait(R, 28),
      Check(PausePressed), Wait(R, 46), Check(PauseQuit), FrontEnd(), Check(SeasonQuit),
      // Career.
      FrontEnd(), Check(CareerStart), Wait(FG_CAREER, 75), Go(FG_CAREER, 75, 76), Go(FG_CAREER, 76, 75),
      // A simulation in the career: the backup driver the player cannot pay
      // is let go before the appointment, and an appointment without the
      // player's race ends the run at once.
      Answer("RSIM_NumApptsOnQueue", 1), Check(HireUnpaidBackupDriver),
      Start(FG_SIMULATION, -1), Wait(FG_SIMULATION, 196), Check(SeeBackupDriverFired), Go(FG_SIMULATION, 196, 194),
      Answer("RSIM_NumApptsOnQueue", 0), Wait(FG_SIMULATION, -1),
      Check(ModeRace<FG_CAREER, FS_CAREER_RACE, 85>), Check(HubStartRace), Wait(R, 28), Check(PausePressed),
      Wait(R, 46), Check(PauseQuit), FrontEnd(), Wait(FG_CAREER, 75), Check(CareerQuit),
      // Play-off: straight on from a finished race into the next weekend.
      FrontEnd(), Check(PlayoffNew), Wait(FG_DRAVIN, 202), Check(ContinueToNextRace), Wait(FG_DRAVIN, 203),
      Check(HubStartRace), Wait(R, 28), Check(ContinueToNextRace), Go(R, 28, 24), Go(R, 24, 47), Wait(FG_DRAVIN, 203),
      Check(HubStartRace), Wait(R, 28),
      Check(PausePressed), Wait(R, 46), Check(PauseQuit),
      FrontEnd(), Wait(FG_DRAVIN, 202), Check(PlayoffQuit), FrontEnd(), Start(FG_DRAVIN, 199), Wait(FG_DRAVIN, 202),
      Go(FG_DRAVIN, 202, 204), Start(FG_DRAVIN, 201), Wait(FG_DRAVIN, 202), Go(FG_DRAVIN, 202, 204),
      // Lightning challenge: pause, resume, the results and the quit.
      // The player's car is taken out: five seconds later the challenge leaves the race.
      FrontEnd(), Check(LightningStart), Wait(FG_LIGHTNING, 52), Check(LightningChallenge0), Check(PressChallengeStart<22>), Wait(R, 28),
      Go(FG_LIGHTNING, 53, 54), Go(FG_LIGHTNING, 54, 55), Go(FG_LIGHTNING, 55, 53), Go(FG_LIGHTNING, 53, 54),
      Go(FG_LIGHTNING, 54, 56), Go(FG_LIGHTNING, 56, 53), Check(ExpungeThePlayer), Wait(R, 24),
      Wait(FG_LIGHTNING, 56), Go(R, 24, 47), Wait(FG_LIGHTNING, 52),
      FrontEnd(), Check(MainMenu),
      // Speed zone: the scenario ends the race.
      FrontEnd(), Check(SpeedZoneStart), Wait(FG_SPEED_ZONE, 189), Check(SpeedZoneScenario1), Check(PressChallengeStart<23>), Wait(R, 28), Scenario(true),
      Check(FinishTheScenario), Wait(R, 24), Scenario(false), Check(UnfinishTheScenario),
      Go(R, 24, 47), Wait(FG_SPEED_ZONE, 189), FrontEnd(), Check(SpeedZoneQuit),
      // Prologue: its two movies and its quit.
      FrontEnd(), Check(ClearJournal), Check(PrologueStart), Wait(FG_PROLOGUE, 61), Wait(FG_PROLOGUE, 61),
      Check(SeeThemeMusic<1>), Check(SeePrologueIntro), Wait(R, 28), Wait(FG_PROLOGUE, 61),
      Go(FG_PROLOGUE, 61, 62),
      Go(FG_PROLOGUE, 62, 63), Wait(FG_PROLOGUE, 64), Wait(R, 24), Go(R, 24, 47), FrontEnd(),
      // Back to the front end with a quick race and a season both started:
      // only the quick race stops (the season waits in its race stage).
      Check(SeasonNew), Wait(FG_SEASON, 70), Check(ModeRace<FG_SEASON, FS_SEASON_RACE, 18>), Check(HubStartRace),
      Wait(R, 28), Start(FG_QUICK_RACE, -1), Check(PausePressed),
      Wait(R, 46), Check(PauseQuit), FrontEnd(), Check(SeeQuickRaceAndSeason),
  };
  return route;
}

size_t g_step = 0;
// Where the route waits. The hook runs while the game's heaps take every
// allocation, so it writes into fixed storage only.
char g_blocked[128];
bool g_failedSay = false;

bool Idle(int group) { return GSStageOf(group) != -1 && flowManager.GetQueuedTransition(group) == -1; }

// One step a frame at most; a step waits until its group is where it starts.
void Hook(s64) {
  SampleJournal();
  const std::vector<StepT>& route = Route();
  if (g_failedSay) return;
  if (g_step >= route.size()) {
    QuitVeltra(0);  // the route is done
    return;
  }
  const StepT& s = route[g_step];
  std::snprintf(g_blocked, sizeof g_blocked, "step %zu kind %d group %d stage %d: group in %d, %d queued", g_step,
                int(s.kind), s.group, s.from, GSStageOf(s.group), flowManager.GetNumQueuedTransitions());
  switch (s.kind) {
    case SAY:
      if (!TestWordsSay(s.text, nullptr)) {
        g_failedSay = true;
        return;
      }
      break;
    case GO:
      if (GSStageOf(s.group) != s.from || !Idle(s.group)) return;
      flowManager.QueueTransition(s.group, s.to);
      break;
    case WAIT:
      if (GSStageOf(s.group) != s.from || flowManager.GetNumQueuedTransitions() != 0) return;
      break;
    case AFTER:
      if (flowManager.GetQueuedTransition(s.group) != s.from) return;
      flowManager.QueueTransition(s.group, s.to);
      break;
    case ANSWER:
      // The simulator's queue is real: the tour fills it with appointments
      // of no race instead of answering its count.
      if (std::string(s.text) == "RSIM_NumApptsOnQueue") {
        RSIM_ClearQueuedAppointments();
        SeasonAppointmentT none{};
        none.raceId = 0xFFFF;
        for (u32 i = 0; i < s.value; ++i) _RSIM_QueueAppointment(&none);
        break;
      }
      AbsentSetAnswer(s.text, s.value);
      break;
    case START: flowManager.StartGroup(s.group, s.from); break;
    case SCENARIO: SZScn_pObj = s.from ? &g_scenario : nullptr; break;
    case CHECK:
      if (!s.check()) return;
      break;
  }
  ++g_step;
}

const char kPopups[] = "20 popup 0\n40 popup 0\n";
// Race logic asks for no stage while the route leads.
u8 HoldRaceLogic(int) { return 0; }

std::string RunTour(int* rc) {
  Route();  // built outside the game's heaps
  AbsentResetAll();
  AbsentClearAnswers();
  g_step = 0;
  ClearJournal();
  g_blocked[0] = 0;
  g_failedSay = false;
  g_seen = SeenT{};
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 12000;
  o.frameHook = Hook;
  RLSetStageRequest(HoldRaceLogic);
  MovieSetPlayTrace(TraceMovie);
  NSndSetTrace(OnAudioCall);
  TransitionSetBeginObserver(TraceTransition);
  std::string log = TestRunVeltra(o, kPopups, rc);
  NSndSetTrace(nullptr);
  MovieSetPlayTrace(nullptr);
  TransitionSetBeginObserver(nullptr);
  RLSetStageRequest(nullptr);
  SZScn_pObj = nullptr;
  AbsentClearAnswers();
  return log;
}

TEST(ModeTour, EveryStageOfTheGameGroupsIsVisitedThroughListedChanges) {
  int rc = -1;
  const std::string log = RunTour(&rc);
  EXPECT_EQ(rc, 0);
  ASSERT_FALSE(g_failedSay) << g_blocked;
  ASSERT_EQ(g_step, Route().size()) << g_blocked << "\n" << log;

  // The groups, on a heap of their own, for their stage and transition tables.
  MemInit(nullptr);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 128, 10};
  ASSERT_EQ(MemInitHeap(&kMain), 0u);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  GSFlowManagerC groups;
  groups.Init();
  const FlowVisitT visit = FlowListVisited(groups, log);
  EXPECT_TRUE(visit.unlisted.empty()) << visit.unlisted.front();
  // Only the start-up check's lines (changes the tables lack) say so.
  for (size_t at = log.find("is not in its transition table"); at != std::string::npos;
       at = log.find("is not in its transition table", at + 1)) {
    const size_t begin = log.rfind('\n', at) + 1;
    const std::string line = log.substr(begin, log.find('\n', at) - begin);
    EXPECT_NE(line.find("which the game makes"), std::string::npos) << line;
  }
  for (int id = 0; id < FG_NUM_GROUPS; ++id) {
    // The card groups follow the memory card, not the game.
    if (id == FG_MEMORY_CARD || id == FG_BOOT || id == FG_AUTOSAVE) continue;
    const std::vector<int>& seen = visit.visited[id];
    for (const FlowStageT* s = groups.GetGroup(id)->GSGetStageList(); s->eStageId != -1; ++s) {
      if (s->eStageId == FS_LIGHTNING_QUIT) continue;
      EXPECT_NE(std::find(seen.begin(), seen.end(), s->eStageId), seen.end())
          << "group " << id << " never reached stage " << s->eStageId;
    }
  }
  groups.Shutdown();
  MemShutdown();

  // The edge cases met on the way.
  const SeenT seen = g_seen;
  EXPECT_EQ(seen.brandingMovies[0], 0);
  EXPECT_GE(seen.brandingMovies[1], 3);
  EXPECT_LE(seen.brandingMovies[1], 5);
  EXPECT_EQ(seen.brandingMovies[2], -1);
  EXPECT_EQ(seen.queuedFirst, 1);
  EXPECT_EQ(seen.queuedSecond, 0);
  EXPECT_EQ(seen.queuedStage, FS_RACE_QC_COOLDOWN);
  EXPECT_NE(log.find("race: change to stage 46 refused; stage 32 is queued"), std::string::npos);
  EXPECT_GT(seen.pauseTime[1], seen.pauseTime[0]) << "game time goes on in the pause";
  EXPECT_EQ(seen.pauseTicks[1], seen.pauseTicks[0]) << "the race does not run in the pause";
  EXPECT_EQ(seen.prologueIntroMovies, 1);
  EXPECT_EQ(seen.seasonAfterEmptyAppointment, FS_SEASON_MANAGEMENT);
  EXPECT_EQ(seen.seasonQueuedAfterEmptyAppointment, -1);
  EXPECT_EQ(seen.backupDriverFired, 1);
  EXPECT_EQ(seen.themeMusicQuickRace, 1);
  // The quick-caution and all-star hooks are built (their stage changes are
  // in the flow log); the pace-car stage starts a screen transition.
  EXPECT_STREQ(seen.cautionHooks, "TransitionBegin:1 TransitionBegin:16 TransitionBegin:2");
  // The weekend fades the screen in (the fades out are the loading screens'
  // own now, no longer journaled).
  EXPECT_STREQ(seen.raceEntry, "TransitionBegin:1");
  // (The car renderer's compaction that follows is built: no journal line.)
  // The scene was chosen at the race's end; its start begins transition 2.
  EXPECT_STREQ(seen.victoryLaneEntry, "TransitionBegin:2 scene chosen");
  EXPECT_EQ(seen.outOfRaceMarked, 1);
  EXPECT_EQ(seen.outOfRaceInStall, 0);
  EXPECT_EQ(seen.themeMusicPrologue, 0);
  EXPECT_EQ(seen.quickRaceBesideSeason, -1);
  EXPECT_EQ(seen.seasonBesideQuickRace, FS_SEASON_RACE);
  std::string missing;
  struct Path {
    const char* what;
    std::vector<const char*> lines;
  } paths[] = {
      {"full init", {"-> 1 \"Full Init Stage\"", "-> 5 \"Interface Frontend\""}},
      {"resume into a caution", {"32 \"QC_Cooldown\" -> 46 \"Pause\"", "48 \"Resume\" -> 32 \"QC_Cooldown\""}},
      {"practice returns to the weekend",
       {"46 \"Pause\" -> 21 \"TransitionFromPractice\"", "21 \"TransitionFromPractice\" -> 17 \"RaceWeekend\""}},
      {"demo ends through stage 16", {"frontend: demo race", "14 \"Interface Demo\" -> 16 \"Interface LoadingDemoToFE\""}},
      {"season simulation pauses every appointment", {"195 \"Simulation Run\" -> 196 \"Simulation Pause\""}},
      {"career backup driver pauses before the run", {"193 \"Simulation Check\" -> 196 \"Simulation Pause\""}},
      {"career appointment without the flag ends the run",
       {"195 \"Simulation Run\" -> 197 \"Simulation End\""}},
      {"play-off straight into the next weekend",
       {"203 \"Dravin Race\" -> 202 \"Dravin Management\"",
        "13 \"Interface EndRace\" -> 7 \"Interface RestartIngame\"", "7 \"Interface RestartIngame\" -> 8"}},
      {"lightning quit", {"47 \"Quit\"", "-> 15 \"Interface LoadingFrontend\"",
                          "-> 52 \"Lightning Scenario Setup\""}},
      {"speed zone leaves for the post-race menu", {"191 \"SpeedZone PressStart\" -> 190 \"SpeedZone Race\"",
                                                    "28 \"Race\" -> 24 \"PostRaceMenu\"",
                                                    "190 \"SpeedZone Race\" -> 189 \"SpeedZone Setup\""}},
      {"prologue loads at the pre-green", {"start group 2 \"Race_Group\" at stage 27"}},
  };
  for (const Path& p : paths) {
    size_t at = 0;
    for (const char* line : p.lines) {
      at = log.find(line, at);
      if (at == std::string::npos) {
        ADD_FAILURE() << p.what << ": no \"" << line << "\"";
        break;
      }
    }
  }
  EXPECT_EQ(log.find("-> 1 \"Full Init Stage\""), log.rfind("-> 1 \"Full Init Stage\""));

  int rc2 = -1;
  EXPECT_EQ(RunTour(&rc2), log);
}

// Attract mode: a front end nobody touches for the idle time-out shows the
// demo race; the front-end screens start it, nothing else does.
TEST(ModeTour, AnIdleFrontEndStartsTheDemoRace) {
  AbsentResetAll();
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = 5200;
  int rc = -1;
  const std::string log = TestRunVeltra(o, kPopups, &rc);
  EXPECT_EQ(rc, 0);
  const size_t fe = log.find("-> 5 \"Interface Frontend\"");
  const size_t demo = log.find("-> 9 \"Interface LoadingDemo\"");
  ASSERT_NE(fe, std::string::npos);
  ASSERT_NE(demo, std::string::npos) << log;
  EXPECT_LT(fe, demo);
  EXPECT_NE(log.find("start group 2 \"Race_Group\" at stage 26 \"RaceIntro\"", demo), std::string::npos);
  // Only one demo: the idle time starts again from the demo.
  EXPECT_EQ(demo, log.rfind("-> 9 \"Interface LoadingDemo\""));
  EXPECT_EQ(log.find("frontend: demo race"), std::string::npos);
}

}  // namespace
