// Pad routes into the modes, for tests that play a mode through its screens:
// each returns the route up to a screen, and the caller goes on from there.
#pragma once
#include <string>

#include "support/pad_route.h"

// ---- season -----------------------------------------------------------------------------------
// The season hub's rows below Standings.
enum SeasonHubRowE {
  SEASON_HUB_CALENDAR = 1,
  SEASON_HUB_PLAYOFF_SETUP = 3,
  SEASON_HUB_PLAYOFF_STANDINGS = 4,
  SEASON_HUB_NEW_SEASON = 6,
  SEASON_HUB_CONTINUE_SEASON = 7,
  SEASON_HUB_NEW_PLAYOFF = 8,
  SEASON_HUB_CONTINUE_PLAYOFF = 9,
};

// From boot to the main menu (retrace 520): the autosave question's "Yes",
// the start screen. Lines the caller wants first go in `before`, at retrace
// 100, one a line.
inline PadRouteT SeasonBootRoute(const std::string& before = "") {
  PadRouteT r(1);
  r.Line("plug 0 pad").At(100);
  std::string rest = before;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    if (nl != 0) r.Line(rest.substr(0, nl));
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
  }
  r.At(260).Press("a").At(500).Expect(0, "screens/temp/loader").Press("start");
  return r;
}

// From the main menu to a row of the season hub, chosen.
inline PadRouteT& SeasonHubRow(PadRouteT& r, int row) {
  // The main menu keeps its focus: up to the first row, then Season.
  r.PressN("up", 8, 6).Press("down").Press("a");
  r.PressN("down", row, 6).Wait(10).Press("a");
  return r;
}

// From the main menu through New Season to its calendar: the series (0-3),
// Rookie, 4 percent, the schedule size (0 short, 1 medium, 2 standard), one
// player and the focused driver.
inline PadRouteT& SeasonNewRoute(PadRouteT& r, int series = 0, int size = 0) {
  SeasonHubRow(r, SEASON_HUB_NEW_SEASON);
  r.PressN("down", series, 6).Press("a").Press("a").Press("a");
  r.PressN("down", size, 6).Press("a").Press("a").Press("a", 30);
  return r;
}

// On the calendar: the focused race by A (`race`) or simulated through by X.
// A raced race waits on its weekend hub for SeasonWeekendStart.
inline PadRouteT& SeasonCalendarGo(PadRouteT& r, int row, bool race) {
  r.PressN("down", row, 6).Wait(10).Press(race ? "a" : "x");
  return r;
}

// How far below the weekend hub's first row its "Start Race" lies: a
// season race offers one session more before it than a play-off race.
enum WeekendStartRowE {
  WEEKEND_START_SEASON = 4,
  WEEKEND_START_PLAYOFF = 3,
};

// The weekend hub is up within this many retraces of the choice that loads
// a season or play-off race.
constexpr int kWeekendHubUp = 600;

// The weekend hub's "Start Race", once the in-game menus are up at `at` (by
// default kWeekendHubUp after the last press): the hub starts no race by
// itself.
inline PadRouteT& SeasonWeekendStart(PadRouteT& r, WeekendStartRowE row, int at = -1) {
  r.At(at < 0 ? r.Frame() + kWeekendHubUp : at).Expect(8, "screens/ig/menus").Wait(10);
  r.PressN("down", row, 10).Wait(20).Press("a");
  return r;
}

// From the main menu: Memory Card, Save (a new file) or Load (the first
// file, once the card is read); back on the main menu after.
inline PadRouteT& SeasonCardRoute(PadRouteT& r, bool save) {
  r.PressN("up", 8, 6).PressN("down", 7, 6).Wait(10).Press("a");
  if (save) {
    r.Press("a", 400);
  } else {
    // Load, the first file, "Yes" to losing what is not saved, "OK" to the
    // load's notice.
    r.Press("down").Press("a", 250).Press("a", 100).Press("left").Press("a", 400).Press("a", 40);
  }
  r.Press("b").Press("b");
  return r;
}

// A race's statistics and post-race menu, by A every 30 retraces from `from`
// to `to`: the front end then opens on the mode's screen, whose first row
// (a race already run, a play-off rank) takes an A without starting anything.
inline PadRouteT& SeasonRaceEnd(PadRouteT& r, int from, int to) {
  r.At(from);
  while (r.Frame() < to) r.Press("a", 30);
  return r;
}

// ---- career, lightning challenges and speed zone ----------------------------------------
// From boot to the main menu (the autosave question, the start screen), then
// down to the menu's row `row` (2 Career, 3 Lightning, 4 Speed Zone) and A.
// Lines the caller wants first go in `before`, at retrace 100.
inline PadRouteT ModeMenuRoute(int row, const std::string& before = "") {
  PadRouteT r(1);
  r.Line("plug 0 pad").At(100);
  std::string rest = before;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    r.Line(rest.substr(0, nl));
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
  }
  r.At(260).Press("a").At(500).Expect(0, "screens/temp/loader").Press("start");
  r.PressN("down", row, 10).Press("a", 20);
  return r;
}

// The career's hub, a new career started (its calendar's first init).
inline PadRouteT CareerRoute(const std::string& before = "") { return ModeMenuRoute(2, before); }

// A lightning challenge of the first tier, `steps` to the right of the
// first, through its briefing to the race's press-start screen; START is
// pressed at `start` (the screen shows well before it).
constexpr int kChallengeStart = 1000;
inline PadRouteT LightningRoute(int steps, const std::string& before = "", int start = kChallengeStart) {
  PadRouteT r = ModeMenuRoute(3, before);
  r.PressN("right", steps, 10).Press("a", 20).Press("a", 20);
  r.At(start).Expect(8, "screens/ig/menus").Press("start");
  return r;
}

// A speed-zone level: the type on row `typeRow` of the speed zone's list,
// its level on row `levelRow`, then START on the race's press-start screen.
inline PadRouteT SpeedZoneRoute(int typeRow, int levelRow, const std::string& before = "",
                                int start = kChallengeStart) {
  PadRouteT r = ModeMenuRoute(4, before);
  r.PressN("down", typeRow, 10).Press("a", 20).PressN("down", levelRow, 10).Press("a", 20);
  r.At(start).Expect(8, "screens/ig/menus").Press("start");
  return r;
}
