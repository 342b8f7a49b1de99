// Pad words for tours written from a test: presses at fixed retraces, as a
// player's pad would give them, so a run reaches a screen or a race through
// the menus and nothing else.
#pragma once
#include <string>

class PadRouteT {
 public:
  explicit PadRouteT(int frame = 1, int port = 0) : frame_(frame), port_(port) {}

  // Presses a button (down now, up two retraces later), then waits `gap`.
  PadRouteT& Press(const char* button, int gap = 20) {
    Line(std::string("pad ") + std::to_string(port_) + " " + button + " down");
    frame_ += 2;
    Line(std::string("pad ") + std::to_string(port_) + " " + button + " up");
    frame_ += gap - 2 > 0 ? gap - 2 : 0;
    return *this;
  }
  PadRouteT& PressN(const char* button, int times, int gap = 5) {
    for (int i = 0; i < times; ++i) Press(button, gap);
    return *this;
  }
  PadRouteT& Wait(int frames) {
    frame_ += frames;
    return *this;
  }
  PadRouteT& At(int frame) {
    if (frame > frame_) frame_ = frame;
    return *this;
  }
  // Any script line at the current retrace ("test laps 1", "pitstop 0 2").
  PadRouteT& Line(const std::string& words) {
    text_ += std::to_string(frame_) + " " + words + "\n";
    return *this;
  }
  // The run stops (exit 2) when the level does not hold the movie now.
  PadRouteT& Expect(int level, const char* movie) { return Line("vui expect " + std::to_string(level) + " " + movie); }

  int Frame() const { return frame_; }
  const std::string& Text() const { return text_; }

 private:
  int frame_;
  int port_;
  std::string text_;
};

// From boot to the green of the short oval's night race (race 3), one player,
// as tours/quickrace goes: the autosave question, the start screen, Quick
// Race, the first series, Rookie, 4 %, the short oval's events, one player,
// the focused driver, Start Race on the set-up, then "Start Race" on the
// weekend hub. Lines the caller wants before the race (laps, devices) go in
// `before`, at retrace 100.
inline PadRouteT QuickRaceNightRoute(const std::string& before = "") {
  PadRouteT r(1);
  r.Line("plug 0 pad").At(100);
  std::string rest = before;
  while (!rest.empty()) {
    const size_t nl = rest.find('\n');
    r.Line(rest.substr(0, nl));
    rest = nl == std::string::npos ? "" : rest.substr(nl + 1);
  }
  r.At(260).Press("a").At(500).Expect(0, "screens/temp/loader").Press("start");
  r.PressN("a", 4, 20).Press("a", 15).PressN("up", 4, 5).At(640).Press("a", 15).Press("a", 15).Press("a", 20);
  r.PressN("down", 10, 5).At(745).Press("a");
  r.At(1290).Expect(8, "screens/ig/menus").At(1300).PressN("down", 3, 10).At(1340).Press("a");
  return r;
}
