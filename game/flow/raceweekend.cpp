// Race weekend: the sessions of the current event, the current one with its
// countdown, and the moves between sessions the interface and race state ask for.
//
// [SECTION] Session list
// [SECTION] Current session
// [SECTION] Interface requests
// [SECTION] Leaving qualifying and the heat race
#include <cstring>

#include "Source/Common/glib/glib.h"
#include "game/flow/fggroups.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gamemanager_local.h"
#include "game/flow/gsflow.h"
#include "game/flow/racegroup.h"
#include "game/modes/allstar.h"
#include "game/world/car.h"
#include "game/race/input.h"
#include "game/race/racelogic.h"
#include "game/race/racemonitor.h"
#include "game/race/racestate.h"
#include "game/race/respect.h"
#include "game/render/carobj.h"
#include "game/render/trackmap.h"
#include "game/render/trackobj.h"
#include "game/time/gametime.h"
#include "ui/host/vui.h"

// ---- [SECTION] Session list ----------------------------------------------------
namespace {
// Entries 0 to _RWknd_iNumSessions - 1 are in use, in the order the weekend runs them. The
// functions below find a session by its id, but the current one is kept as an index into this
// array.
RaceWeekendSession_t _RWknd_aSessionList[kRaceWeekendMaxSessions];
s32 _RWknd_iNumSessions = 0;
// The value kRaceWeekendMaxSessions means no current session: the count can never exceed it, so
// Current() gives null.
s32 _RWknd_iCurrSession = kRaceWeekendMaxSessions;
// In TIMEGetTime() milliseconds. Meaningful only while the current entry's seconds is not -1.
u32 _RWknd_fSessionExpireTime = 0;
u8 _RWknd_bCanProcess = 1;
// [0] is set on entering the interface state and [1] once a session start is under way;
// ExitUiState zeroes all four.
u8 _RW_RaceWeekendUiState[4] = {};
// The race type last queued from here, for the stage the race group goes to.
s32 g_queuedRaceType = -1;

// Leaves _RWknd_iCurrSession alone. With a count of 0 Current() is null, but an old index counts
// again as soon as enough entries are added, so callers set the session afterwards.
void Clear() {
  for (RaceWeekendSession_t& e : _RWknd_aSessionList) {
    e.session = RWSESSION_NONE;
    e.seconds = -1;
    std::memset(e.name, 0, sizeof e.name);
  }
  _RWknd_iNumSessions = 0;
}

void Add(s32 session, s32 seconds, const char* name) {
  if (_RWknd_iNumSessions >= kRaceWeekendMaxSessions) return;
  RaceWeekendSession_t& e = _RWknd_aSessionList[_RWknd_iNumSessions++];
  e.session = session;
  e.seconds = seconds;
  // Copies at most size - 1 characters and relies on Clear() having zeroed the name for the
  // terminator.
  std::strncpy(e.name, name, sizeof e.name - 1);
}

const RaceWeekendSession_t* Current() {
  if (_RWknd_iCurrSession < 0 || _RWknd_iCurrSession >= _RWknd_iNumSessions) return nullptr;
  return &_RWknd_aSessionList[_RWknd_iCurrSession];
}

// Race types set in this file go through here, because ExitUiState picks the race group's stage
// from g_queuedRaceType.
void QueueRaceType(s32 type) {
  g_queuedRaceType = type;
  RSStartRaceType(type);
}

bool AllPlayersQualified() { return QualifyPlayerAllPlayersHaveQualifyTimes() != 0; }
}  // namespace

void RaceWeekendReset() {
  // A reset forgets the old list as well, so no stale session is read after it.
  Clear();
  _RWknd_iCurrSession = kRaceWeekendMaxSessions;
  _RWknd_bCanProcess = 1;
}

void RaceWeekendInitSessionList() {
  const u16 m = GameGetRaceSessions();
  Clear();
  Add(RWSESSION_WAITING, -1, "Waiting . . .");
  if (m & RACESESSION_PRACTICE) Add(RWSESSION_PRACTICE, 300, "Practice");
  if (m & RACESESSION_QUALIFY) {
    f32 best = 0.0f, worst = 0.0f;
    QualifyAIGetBestWorstTrackPoleTimes(GameGetActiveSeries(), &best, &worst);
    // Four and a half times the worst pole time, rounded to whole seconds: a worst time of 50.0
    // gives 225.5, cut to 225.
    Add(RWSESSION_QUALIFY, s32(worst * 4.5f + 0.5f), "Qualify");
  }
  if (m & RACESESSION_HEAT) Add(RWSESSION_HEAT, -1, "Sorvic 125");
  if (m & RACESESSION_HAPPY_HOUR) Add(RWSESSION_HAPPY_HOUR, 300, "Happy Hour");
  if (m & RACESESSION_RACE) {
    Add(RWSESSION_RACE_READY, 30, "Race Ready");
    Add(RWSESSION_RACE_IN_PROGRESS, -1, "Race In Progress");
  }
  Add(RWSESSION_QUIT, -1, "Quit");

  if (m & RACESESSION_PRACTICE) {
    // With every player's qualifying time already there, practice is passed over and the weekend
    // opens at happy hour, if the event has one.
    if (AllPlayersQualified() && (m & RACESESSION_HAPPY_HOUR)) {
      RaceWeekendSetSessionImmediate(RWSESSION_HAPPY_HOUR);
      QueueRaceType(2);
    } else {
      RaceWeekendSetSessionImmediate(RWSESSION_PRACTICE);
    }
  } else {
    RaceWeekendSetSessionImmediate(RWSESSION_RACE_IN_PROGRESS);
  }
}

const RaceWeekendSession_t* RaceWeekendGetSessionList(s32* count) {
  if (count) *count = _RWknd_iNumSessions;
  return _RWknd_aSessionList;
}

// ---- [SECTION] Current session ------------------------------------------------------
void RaceWeekendSetSessionImmediate(s32 s) {
  s32 index = -1;
  if (_RWknd_iNumSessions > 0 && _RWknd_aSessionList[0].session == s) {
    index = 0;
  } else {
    for (s32 i = 1; i < _RWknd_iNumSessions; ++i)
      if (_RWknd_aSessionList[i].session == s) {
        index = i;
        break;
      }
  }
  // A session that is not in the list changes nothing: the current index and the countdown stay as
  // they were.
  if (index < 0) return;
  if (s >= RWSESSION_PRACTICE && s <= RWSESSION_RACE_IN_PROGRESS) RaceManagerTimeCriticalSet(1);
  const s32 seconds = _RWknd_aSessionList[index].seconds;
  // An entry of 1 second expires after 16 ms; others get their full length, so 30 gives now +
  // 30000. An entry of -1 leaves the old expire time, which RaceWeekendGetSessionTimer does not
  // read for such a session.
  if (seconds == 1)
    _RWknd_fSessionExpireTime = TIMEGetTime() + 16;
  else if (seconds != -1)
    _RWknd_fSessionExpireTime = TIMEGetTime() + u32(seconds) * 1000u;
  _RWknd_iCurrSession = index;
  if (flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_INTERFACE) &&
      flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_RACEWEEKEND) {
    // This call comes back here with the same session. It ends there because
    // RaceWeekendUiStateStartSession sets flag [1] first, so the inner call fails this test; that
    // flag must stay set before the inner call.
    if (!_RW_RaceWeekendUiState[1] && s == RWSESSION_QUIT) RaceWeekendUiStateStartSession(RWSESSION_QUIT);
  }
}

s32 RaceWeekendGetSession() {
  const RaceWeekendSession_t* e = Current();
  return e ? e->session : RWSESSION_NONE;
}

const char* RaceWeekendGetSessionName() {
  const RaceWeekendSession_t* e = Current();
  return e ? e->name : "";
}

u8 RaceWeekendHasQualify() {
  for (s32 i = 0; i < _RWknd_iNumSessions; ++i)
    if (_RWknd_aSessionList[i].session == RWSESSION_QUALIFY) return 1;
  return 0;
}

f32 RaceWeekendGetSessionTimer() {
  const RaceWeekendSession_t* e = Current();
  if (!e || e->seconds == -1) return -1.0f;
  // The unsigned difference is read as signed, so it holds across a wrap of the clock and goes
  // negative after expiry: 500 ms late gives -0.5.
  return f32(s32(_RWknd_fSessionExpireTime - TIMEGetTime())) * 0.001f;
}

// Moves on only from the waiting entry, to whichever entry follows it. It does not look at the
// countdown, so an expired session stays current.
void RaceWeekendProcess() {
  if (!_RWknd_bCanProcess) return;
  const RaceWeekendSession_t* e = Current();
  if (e && e->session == RWSESSION_WAITING && _RWknd_iCurrSession + 1 < _RWknd_iNumSessions)
    RaceWeekendSetSessionImmediate(_RWknd_aSessionList[_RWknd_iCurrSession + 1].session);
}

void RaceWeekendSetCanProcess(u8 on) { _RWknd_bCanProcess = on; }

// ---- [SECTION] Interface requests ------------------------------------------------------
namespace {
// A quit asked for leaves without a session even when the list has no quit
// entry to make current (a speed-zone testing session builds no list):
// queuing the race again would restart the session the player left.
void ExitUiState(bool quitting = false) {
  std::memset(_RW_RaceWeekendUiState, 0, sizeof _RW_RaceWeekendUiState);
  if (quitting || RaceWeekendGetSession() == RWSESSION_QUIT) return;
  flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_IN_GAME);
  if (flowManager.IsGroupStarted(FG_QUICK_RACE)) flowManager.QueueTransition(FG_QUICK_RACE, FS_QUICKRACE_RACE);
  // Types 0 and 2 go straight to the race stage, others through the transition stage. The type
  // must therefore be queued before ExitUiState is called: happy hour's 2 gives FS_RACE_RACE,
  // StartRace's 3 gives FS_RACE_TRANSITIONTORACE.
  FGRaceQueueTransition(g_queuedRaceType == 0 || g_queuedRaceType == 2 ? FS_RACE_RACE : FS_RACE_TRANSITIONTORACE);
}

void StartRace() {
  _RW_RaceWeekendUiState[1] = 1;
  _RWknd_bCanProcess = 0;
  QueueRaceType(3);
  ExitUiState();
}

// Results are generated only when at least one player still lacks a qualifying time.
void MergePlayersIfNeeded() {
  if (!AllPlayersQualified()) QualifyPlayerGenerateQualifyingResults();
}
}  // namespace

void RaceWeekendUiStateEnter() {
  _RW_RaceWeekendUiState[0] = 1;
  _RW_RaceWeekendUiState[1] = _RW_RaceWeekendUiState[2] = _RW_RaceWeekendUiState[3] = 0;
  // Starting a session turns processing off; coming back to the interface state turns it on again.
  _RWknd_bCanProcess = 1;
}

void RaceWeekendUiStateStartSession(s32 s) {
  _RW_RaceWeekendUiState[1] = 1;
  if (s == RWSESSION_RACE_IN_PROGRESS) {
    // StartRace has already run ExitUiState, so the race and heat branches return early; falling
    // through would queue the transitions a second time.
    StartRace();
    AllStarSetSorvicComplete(1);
    MergePlayersIfNeeded();
    return;
  }
  if (s == RWSESSION_HEAT) {
    StartRace();
    MergePlayersIfNeeded();
    GameManagerResetData();
    RMOShutdown();
    RMOInit();
    return;
  }
  _RWknd_bCanProcess = 0;
  switch (s) {
    case RWSESSION_PRACTICE: QueueRaceType(0); break;
    case RWSESSION_QUALIFY:
      QueueRaceType(1);
      // Skipped when qualifying is already current, since setting it again would restart its
      // countdown.
      if (RaceWeekendGetSession() != RWSESSION_QUALIFY) RaceWeekendSetSessionImmediate(RWSESSION_QUALIFY);
      break;
    case RWSESSION_HAPPY_HOUR:
      QueueRaceType(2);
      MergePlayersIfNeeded();
      break;
    case RWSESSION_QUIT: RaceWeekendSetSessionImmediate(RWSESSION_QUIT); break;
    default: break;
  }
  ExitUiState(s == RWSESSION_QUIT);
}

// ---- [SECTION] Leaving qualifying and the heat race -----------------------------------------
void RaceWeekendExitQualify() {
  const s32 local = GameGetNumPlayersLocal() > kPlayerMax ? kPlayerMax : GameGetNumPlayersLocal();
  bool anyQualified = false;
  for (s32 p = 0; p < local; ++p)
    if (CarIsQualified(CarGetPlayerCar(p))) anyQualified = true;
  // Once one local player has qualified, the others take their fastest lap as qualifying time:
  // 48.2 is copied, while 9999.99 or more leaves the car unqualified. With nobody qualified, the
  // race type and positions stay untouched, yet both transitions below are still queued.
  if (anyQualified) {
    for (s32 p = 0; p < local; ++p) {
      Car_t* car = CarGetPlayerCar(p);
      if (CarIsQualified(car)) continue;
      const f32 lap = RMOGetFastestLapTime(p);
      if (lap < 9999.99f) CarSetQualifyingTime(car, lap);
    }
    if (GameGetAllStarType() != 3) {
      QueueRaceType(2);
      CarSetPracticePositions();
    }
  }
  FGRaceQueueTransition(FS_RACE_TRANSITIONFROMPRACTICE);
  flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_RACEWEEKEND);
}

void RaceWeekendExitSorvic125() {
  GlibSyncFrame();
  RaceLogicPartialInit();
  RaceManagerResume(0, 1);
  GaugesMgr_SetEnable(0);
  RumbleSuspendSurfaceRumble(1);
  RaceManagerLogicExit();
  QueueRaceType(2);
  // The track map and respect indicator are shut down before the game, car and car object data is
  // reset, and built again only afterwards. Keep the two inits below the resets.
  TrackMapShutdown();
  RespectIndShutdown();
  GameManagerResetData();
  FMLogicalCar.GSReset();
  CarObjReset();
  TrackMapInit();
  RespectIndInit();
  RMOShutdown();
  RMOInit();
  QueueRaceType(2);
  // Also starts happy hour's countdown afresh, provided the event lists that session.
  RaceWeekendSetSessionImmediate(RWSESSION_HAPPY_HOUR);
  CarSetPracticePositions();
  FGRaceQueueTransition(FS_RACE_TRANSITIONFROMSORVIC);
}
