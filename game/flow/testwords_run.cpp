// The test device's words for whole runs:
//
//   test demo [RACE]          on the front end, start the attract-mode demo
//                             race (on that race id)
//   test laps N               later races run N laps (0: their share of the distance)
//   test drive ai [PLAYER]    from the green on, the computer drives that local
//                             player's car (1-4; all of them when not given)
//   test watch CAR [TYPE]|off while a race runs (pre-green, green, caution),
//                             player 1's view is held on car CAR (0-43, 43 the
//                             pace car) with user camera TYPE (0 near chase when
//                             not given; 1-3, 7-9, 24)
//   test exit                 stop the program in order from the front end;
//                             whatever rests on the way is left (a race's
//                             closing menu by its Continue, a mode's screen by
//                             its own quit, the movie player) and a race or the
//                             demo under way is waited out
//
// The settings (laps, drive, watch) take effect when their line reaches the
// head of the device's queue. A word that cannot fit where the flow rests (the
// demo word anywhere but the front end) is dropped with a log line, so the
// words after it go on. A race starts, pauses and ends on its screens, by pad.
#include "game/flow/testwords_run.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "game/ai/aicore.h"
#include "game/camera/camgame.h"
#include "game/camera/cammain.h"
#include "game/camera/vptmanager.h"
#include "game/db/dbutil.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsmain.h"
#include "game/flow/racegroup.h"
#include "game/flow/testwords.h"
#include "game/race/autodrive.h"
#include "game/race/input.h"
#include "game/world/car.h"
#include "game/world/ptrack.h"
#include "ui/host/fenramessage.h"
#include "ui/host/gmhandler.h"
#include "ui/host/vui.h"
#include "ui/runtime/ivox.h"

namespace {
// A demo word without a race id: the demo draws its own.
constexpr u32 kOwnRace = 0x10000;

// Screen handlers and the messages the words send as their screens would.
constexpr u32 kGameFlow = 0, kStoryMode = 1, kMainMenu = 68;
constexpr u16 kFlowContinueRace = 11, kFlowContinueLightning = 24, kFlowContinueSpeedZone = 25;
constexpr u16 kFlowQuitSeason = 16, kFlowQuitSpeedZone = 27, kFlowQuitPlayoff = 34;
constexpr u16 kStoryQuitCareer = 13, kMainMenuArrive = 0;

bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }
int Stage(int group) { return Started(group) ? flowManager.GetActiveStage(group) : -1; }

void Send(u32 handler, u16 message) {
  FenraMessage in, out;
  GMHandler(handler, message, in, &out);
  out.Clear();
}

bool ParseNumber(const std::string& text, long lo, long hi, long* out) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}
long Number(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// ---- [SECTION] where the flow rests --------------------------------------------------------

bool InAMode() {
  for (int g : {FG_SEASON, FG_CAREER, FG_DRAVIN, FG_LIGHTNING, FG_SPEED_ZONE, FG_PROLOGUE})
    if (Started(g)) return true;
  return false;
}

enum SituationE {
  SIT_MOVING,       // between places: loading, changing stage, a mode on its way
  SIT_FRONT_END,    // the idle front end, no mode
  SIT_MODE_SCREEN,  // a mode's own screen
  SIT_MOVIES,       // the movie player
  SIT_DEMO,         // the demo race, which goes back to the front end by itself
  SIT_RACE,         // a player's race
};

// A mode's own screen: where it rests, its name for the log, and the message
// its screen sends to leave the mode.
struct ModeScreenT {
  int group, stage;
  const char* name;    // "leave the NAME"
  const char* screen;  // where a dropped word was said
  u32 handler;
  u16 quit;
};
constexpr ModeScreenT kModeScreens[] = {
    {FG_DRAVIN, FS_DRAVIN_MANAGEMENT, "play-off", "the play-off's screen", kGameFlow, kFlowQuitPlayoff},
    {FG_SEASON, FS_SEASON_MANAGEMENT, "season", "the season's screen", kGameFlow, kFlowQuitSeason},
    {FG_CAREER, FS_CAREER_MANAGEMENT, "career", "the career's screen", kStoryMode, kStoryQuitCareer},
    // The challenges' screen has no quit of its own: back on the main menu,
    // the menu ends the mode.
    {FG_LIGHTNING, FS_LIGHTNING_SCENARIO_SETUP, "lightning challenges", "the lightning challenges' screen", kMainMenu,
     kMainMenuArrive},
    {FG_SPEED_ZONE, FS_SPEEDZONE_SETUP, "speed zone", "the speed zone's screen", kGameFlow, kFlowQuitSpeedZone},
};

const ModeScreenT* ModeScreen() {
  for (const ModeScreenT& m : kModeScreens)
    if (Stage(m.group) == m.stage) return &m;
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

// Where a dropped word was said, for the log.
std::string Where() {
  switch (Situation()) {
    case SIT_FRONT_END: return "on the front end";
    case SIT_MODE_SCREEN: return std::string("on ") + ModeScreen()->screen;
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

// ---- [SECTION] demo ------------------------------------------------------------------------

// A race id the database has no row for starts nothing, and the log says why.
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

bool CheckDemo(const std::vector<std::string>& args, std::string* error) {
  long v = 0;
  if (args.size() > 2 || (args.size() == 2 && !ParseNumber(args[1], 0, 0xFFFE, &v))) {
    *error = "test demo takes at most a race id (0-65534)";
    return false;
  }
  return true;
}

TestWordFateE StepDemo(const std::vector<std::string>& args) {
  switch (Situation()) {
    case SIT_MOVING: return TESTWORD_WAIT;
    // The demo goes back to the front end by itself.
    case SIT_DEMO: return TESTWORD_WAIT;
    case SIT_FRONT_END: break;
    default: return TESTWORD_DROP;
  }
  if (Stage(FG_INTERFACE) != FS_INTERFACE_FRONTEND || flowManager.GetNumQueuedTransitions() > 0)
    return TESTWORD_WAIT;
  // The ports are read first: the word may come on the front end's first
  // frame, before its frame has scanned them; a controller found only once
  // the demo runs would end it.
  InputMgrDeviceScan();
  const u32 race = args.size() == 2 ? u32(Number(args[1])) : kOwnRace;
  if (race <= 0xFFFF && !RaceKnown(race)) return TESTWORD_ACTED;
  if (race <= 0xFFFF) {
    GSLog("frontend: demo race on race %u", unsigned(race));
    DbUtilStartDemoRaceOn(u16(race));
  } else {
    GSLog("frontend: demo race");
    DbUtilStartDemoRace();
  }
  if (RaceDataReady(race)) flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGDEMO);
  return TESTWORD_ACTED;
}

// ---- [SECTION] settings --------------------------------------------------------------------

bool CheckLaps(const std::vector<std::string>& args, std::string* error) {
  long v = 0;
  if (args.size() != 2 || !ParseNumber(args[1], 0, 9999, &v)) {
    *error = "test laps needs a number of laps (0-9999)";
    return false;
  }
  return true;
}
TestWordFateE StepLaps(const std::vector<std::string>& args) {
  GameSetLapsOverride(s32(Number(args[1])));
  return TESTWORD_DONE;
}

bool CheckDrive(const std::vector<std::string>& args, std::string* error) {
  long v = 0;
  if (args.size() < 2 || args.size() > 3 || args[1] != "ai" || (args.size() == 3 && !ParseNumber(args[2], 1, 4, &v))) {
    *error = "test drive takes ai and at most a local player (1-4)";
    return false;
  }
  return true;
}
TestWordFateE StepDrive(const std::vector<std::string>& args) {
  RaceAutoDriveSet(args.size() == 3 ? s32(Number(args[2])) - 1 : -1);
  return TESTWORD_DONE;
}

// "watch": the car (-1 none) and camera type player 1's view is held on.
s32 g_watchCar = -1;
s32 g_watchType = CAMTYPE_NEAR_CHASE;
bool g_watchTaken = false;  // the log has said the view was taken

bool CheckWatch(const std::vector<std::string>& args, std::string* error) {
  long v = 0, type = CAMTYPE_NEAR_CHASE;
  const bool off = args.size() == 2 && args[1] == "off";
  if (!off && (args.size() < 2 || args.size() > 3 || !ParseNumber(args[1], 0, CAR_MAX - 1, &v) ||
               (args.size() == 3 &&
                (!ParseNumber(args[2], 0, CAMTYPE_NUM - 1, &type) || !CamGameIsUserCamera(s32(type)))))) {
    *error = "test watch takes a car (0-43) and at most a user camera type (0-3, 7-9, 24), or off";
    return false;
  }
  return true;
}
TestWordFateE StepWatch(const std::vector<std::string>& args) {
  g_watchCar = args[1] == "off" ? -1 : s32(Number(args[1]));
  g_watchType = args.size() == 3 ? s32(Number(args[2])) : s32(CAMTYPE_NEAR_CHASE);
  g_watchTaken = false;
  if (g_watchCar < 0)
    GSLog("frontend: the view is no longer held");
  else
    GSLog("frontend: the view holds camera type %d on car %d", int(g_watchType), int(g_watchCar));
  return TESTWORD_DONE;
}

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

// ---- [SECTION] exit ------------------------------------------------------------------------

// The menus a race closes on. The post-race menu shows over the highlights
// that follow the race too.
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
  const u16 message = Started(FG_LIGHTNING)                            ? kFlowContinueLightning
                      : Started(FG_SPEED_ZONE) && !Started(FG_CAREER) ? kFlowContinueSpeedZone
                                                                       : kFlowContinueRace;
  GSLog("frontend: quit the race by the post-race menu's Continue");
  Send(kGameFlow, message);
  return true;
}

// A mode's screen is left by the message its screen sends to leave it.
bool LeaveModeScreen() {
  if (Started(FG_RACE) || flowManager.GetNumQueuedTransitions() > 0) return false;
  if (Stage(FG_INTERFACE) != FS_INTERFACE_FRONTEND) return false;
  const ModeScreenT* m = ModeScreen();
  if (!m) return false;
  GSLog("frontend: leave the %s", m->name);
  Send(m->handler, m->quit);
  return true;
}

bool CheckExit(const std::vector<std::string>& args, std::string* error) {
  if (args.size() != 1) {
    *error = "test exit takes no value";
    return false;
  }
  return true;
}

// From an idle front end the program stops in order; whatever rests on the
// way there is left (a race's closing menu by its Continue, a mode's screen
// once its simulation is over); a race or the demo under way is waited out.
TestWordFateE StepExit(const std::vector<std::string>&) {
  switch (Situation()) {
    case SIT_FRONT_END:
      GSLog("frontend: exit");
      QuitVeltra(0);
      return TESTWORD_ACTED;
    case SIT_MODE_SCREEN:
      if (Started(FG_SIMULATION)) return TESTWORD_WAIT;
      return LeaveModeScreen() ? TESTWORD_STEP : TESTWORD_WAIT;
    case SIT_MOVIES:
      GSLog("frontend: leave the movie player");
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_FRONTEND);
      return TESTWORD_STEP;
    case SIT_RACE: return LeaveClosingMenu() ? TESTWORD_STEP : TESTWORD_WAIT;
    default: return TESTWORD_WAIT;
  }
}

// The words, in the order the device lists them.
const TestWordT kWords[] = {
    {"demo", CheckDemo, nullptr, StepDemo, Where},     {"laps", CheckLaps, nullptr, StepLaps, Where},
    {"drive", CheckDrive, nullptr, StepDrive, Where},  {"watch", CheckWatch, nullptr, StepWatch, Where},
    {"exit", CheckExit, nullptr, StepExit, Where},
};
}  // namespace

void TestRunWordsAdd() {
  for (const TestWordT& w : kWords)
    if (!TestWordsFind(w.word)) TestWordsAdd(w);
}

void TestRunWordsReset() {
  GameSetLapsOverride(0);
  RaceAutoDriveClear();
  g_watchCar = -1;
  g_watchType = CAMTYPE_NEAR_CHASE;
  g_watchTaken = false;
}

void TestRunWordsRaceFrame() {
  TestWordsProcess(TESTFRAME_OTHER);
  HoldWatch();
}
