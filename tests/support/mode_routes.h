// Pad routes into the game's modes, for tours written from tests: each goes
// from boot through the menus as a player's pad would.
#pragma once
#include <string>

#include "support/pad_route.h"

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
