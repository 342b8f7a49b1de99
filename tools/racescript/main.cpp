// racescript: writes the scripted race of the sound recording: a quick race
// whose one player drives with pad words, brushes the outside wall on lap 2
// and runs into a car alongside on lap 3.
//
//   racescript [--race ID] [--laps N] [--disc DIR] [--frames N] OUT
//
// The program runs the race twice on the virtual clock. First the computer
// drives the player's car (test drive ai) and its path round the track is
// noted. Then the player drives: each racing frame a steering wheel follows
// that path (the point 70 ft ahead) and keeps the computer's speed there,
// and its stick and triggers become pad lines two retraces on; the lines are
// loaded into the running script, so the written script, run again, drives
// the same race. On lap 2 the aim moves towards the outside wall until the
// car scrapes it; then it catches the nearest car ahead, keeps beside it until
// lap 3 and leans on it until they touch.
//
// RACESCRIPT_DEBUG=1 logs the player's car every 30 retraces;
// RACESCRIPT_REPLAY=FILE runs a written script instead and logs the same, so
// that a replay can be compared with the run that wrote it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/ai/aicore.h"
#include "game/audio/nsndcontacts.h"
#include "game/flow/fggroups.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/flow/gsmain.h"
#include "game/race/racemonitor.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/script.h"
#include "platform/vi.h"
#include "support/quickrace_route.h"

namespace {

constexpr f32 kTicksPerSecond = 60.0f;  // body velocities are per race tick

struct Point {
  f32 x, y, speed;
};

std::string g_base;              // the script before any pad line
std::vector<std::string> g_pad;  // "RETRACE pad 0 ..." lines added
std::vector<Point> g_path;       // the computer's path (second run: read)
bool g_recording = false;
s32 g_stick = 0, g_throttle = 0, g_brake = 0;
s64 g_lastFrame = 0;
// Lap 2: the wall. Lap 3: the car alongside.
enum class Stage { kFollow, kToWall, kAfterWall, kToCar, kDone } g_stage = Stage::kFollow;
f32 g_offset = 0.0f;  // ft towards the wall
s32 g_heldFrames = 0;
s32 g_target = -1;
f32 g_want = 0.0f;   // the speed wanted while catching a car
f32 g_cx = 0.0f, g_cy = 0.0f;  // the middle of the track

bool Racing() {
  return flowManager.IsInitialized() && flowManager.IsGroupStarted(FG_RACE) &&
         flowManager.GetActiveStage(FG_RACE) == FS_RACE_RACE;
}

void Reload(u32 retrace) {
  std::stringstream all;
  std::istringstream base(g_base);
  std::string line;
  while (std::getline(base, line)) {
    char* end = nullptr;
    const unsigned long at = std::strtoul(line.c_str(), &end, 10);
    if (end != line.c_str() && at > retrace) all << line << "\n";
  }
  for (const std::string& l : g_pad)
    if (std::strtoul(l.c_str(), nullptr, 10) > retrace) all << l << "\n";
  std::string error;
  if (!PlatScriptLoad(all.str(), &error)) std::fprintf(stderr, "racescript: %s\n", error.c_str());
}

void Say(u32 at, const std::string& words) { g_pad.push_back(std::to_string(at) + " pad 0 " + words); }

// The path point nearest (x, y), then `ahead` ft further along.
Point Ahead(f32 x, f32 y, f32 ahead) {
  size_t best = 0;
  f32 bestD = 1e30f;
  for (size_t i = 0; i < g_path.size(); ++i) {
    const f32 dx = g_path[i].x - x, dy = g_path[i].y - y;
    if (dx * dx + dy * dy < bestD) bestD = dx * dx + dy * dy, best = i;
  }
  f32 run = 0.0f;
  size_t i = best;
  for (size_t k = 0; k < g_path.size() && run < ahead; ++k) {
    const size_t j = (i + 1) % g_path.size();
    run += std::hypot(g_path[j].x - g_path[i].x, g_path[j].y - g_path[i].y);
    i = j;
  }
  return g_path[i];
}

void Record(Car_t* car) {
  if (!car || RMOGetLapNum(car->iCarIndex) != 2) return;
  const Vec4_t& p = car->pPhysObj->vPosition;
  const Vec4_t& v = car->pPhysObj->vVelocity;
  g_path.push_back({p.vx, p.vy, std::hypot(v.vx, v.vy) * kTicksPerSecond});
}

void Drive(Car_t* car, u32 retrace) {
  if (std::getenv("RACESCRIPT_DEBUG") && car && retrace % 30 == 0)
    std::fprintf(stderr, "r %u state %d lap %d pct %.2f pos %.0f %.0f v %.1f stick %d thr %d br %d stage %d\n", retrace,
                 int(RMOGetCarState(car->iCarIndex)), int(RMOGetLapNum(car->iCarIndex)),
                 double(RMOGetLapPctComplete(car->iCarIndex)), double(car->pPhysObj->vPosition.vx),
                 double(car->pPhysObj->vPosition.vy), double(std::hypot(car->pPhysObj->vVelocity.vx, car->pPhysObj->vVelocity.vy) * kTicksPerSecond),
                 g_stick, g_throttle, g_brake, int(g_stage));
  if (!car || RMOGetCarState(car->iCarIndex) != AI_STATE_PLAYERCONTROL || g_path.empty()) return;
  const s32 me = car->iCarIndex;
  const Vec4_t& p = car->pPhysObj->vPosition;
  const Vec4_t& v = car->pPhysObj->vVelocity;
  const f32 speed = std::hypot(v.vx, v.vy) * kTicksPerSecond;  // ft/s
  Point aim = Ahead(p.vx, p.vy, 70.0f);
  const f32 pathSpeed = aim.speed;
  const s32 lap = RMOGetLapNum(me);
  // Outwards from the middle of the track.
  f32 ox = p.vx - g_cx, oy = p.vy - g_cy;
  const f32 ol = std::max(1.0f, std::hypot(ox, oy));
  ox /= ol, oy /= ol;
  switch (g_stage) {
    case Stage::kFollow:
      if (lap == 2 && RMOGetLapPctComplete(me) > 0.3f) g_stage = Stage::kToWall;
      break;
    case Stage::kToWall:
      g_offset += 0.5f;
      if (_nsndScrapes.scrapes[NSND_SCRAPE_WALL].car == car || g_offset > 60.0f) {
        if (++g_heldFrames > 10) g_stage = Stage::kAfterWall;
      }
      break;
    case Stage::kAfterWall:
      g_offset = std::max(0.0f, g_offset - 1.0f);
      if (g_offset == 0.0f) g_stage = Stage::kToCar;
      break;
    case Stage::kToCar: {
      // Catch the nearest car ahead, come alongside and lean on it.
      const f32 sp = std::max(0.01f, std::hypot(v.vx, v.vy));
      const f32 fx = v.vx / sp, fy = v.vy / sp;
      auto where = [&](s32 i, f32* along, f32* side) {
        const f32 dx = cars[i].pPhysObj->vPosition.vx - p.vx, dy = cars[i].pPhysObj->vPosition.vy - p.vy;
        *along = dx * fx + dy * fy;
        *side = -dx * fy + dy * fx;
      };
      f32 along = 0.0f, side = 0.0f;
      if (g_target < 0) {
        f32 best = 400.0f;
        for (s32 i = 0; i < GameGetNumCars() && i < CAR_MAX; ++i) {
          if (i == me || !cars[i].pPhysObj || cars[i].cPlayerIndex >= 0) continue;
          where(i, &along, &side);
          if (along > -4.0f && along < best && std::fabs(side) < 40.0f) best = along, g_target = i;
        }
      }
      if (g_target >= 0) {
        where(g_target, &along, &side);
        const Vec4_t& t = cars[g_target].pPhysObj->vPosition;
        const Vec4_t& tv = cars[g_target].pPhysObj->vVelocity;
        const f32 theirs = std::hypot(tv.vx, tv.vy) * kTicksPerSecond;
        if (along > 20.0f || lap < 3) {
          // Close up beside it (10 ft to its side), and wait there for lap 3.
          const f32 off = side > 0.0f ? -10.0f : 10.0f;
          aim = Point{t.vx - fy * off + tv.vx * 20.0f, t.vy + fx * off + tv.vy * 20.0f,
                      along > 20.0f ? theirs + 30.0f : theirs};
        } else {
          // Alongside: lean into it.
          aim = Point{t.vx + tv.vx * 20.0f, t.vy + tv.vy * 20.0f, theirs + 3.0f};
        }
        g_want = aim.speed;
      }
      if (_nsndScrapes.scrapes[NSND_SCRAPE_CAR].car == car) g_stage = Stage::kDone;
      break;
    }
    case Stage::kDone:
      break;
  }
  aim.x += ox * g_offset, aim.y += oy * g_offset;

  // Steering: the angle from the way the car goes to the aim point.
  const f32 tx = aim.x - p.vx, ty = aim.y - p.vy;
  const f32 cross = v.vx * ty - v.vy * tx, dot = v.vx * tx + v.vy * ty;
  const f32 angle = speed > 5.0f ? std::atan2(cross, dot) : 0.0f;
  s32 stick = s32(std::lround(-angle * 600.0f));
  stick = std::clamp(stick, -127, 127) / 4 * 4;
  // Speed: the computer's at the aim point.
  // A little under the computer's speed: the player's car runs on its full
  // tyre model. Lift further while the wheel is hard over.
  const f32 want = g_stage == Stage::kToCar && g_target >= 0 ? std::min(g_want, pathSpeed * 1.05f)
                                                              : aim.speed * (std::abs(stick) > 100 ? 0.8f : 0.9f);
  const f32 err = want - speed;
  s32 throttle = std::clamp(s32(160 + err * 12.0f), 0, 255);
  s32 brake = err < -3.0f ? std::clamp(s32((-err - 3.0f) * 25.0f), 0, 255) : 0;
  throttle = throttle / 32 * 32, brake = brake / 32 * 32;
  const u32 at = retrace + 2;
  bool changed = false;
  if (stick != g_stick) Say(at, "stick " + std::to_string(stick) + " 0"), g_stick = stick, changed = true;
  if (throttle != g_throttle) Say(at, "trigger r " + std::to_string(throttle)), g_throttle = throttle, changed = true;
  if (brake != g_brake) Say(at, "trigger l " + std::to_string(brake)), g_brake = brake, changed = true;
  if (changed) Reload(retrace);
}

void OnFrame(s64 frame) {
  g_lastFrame = frame;
  if (!Racing() || !cars) return;
  Car_t* car = CarGetPlayerCar(0);
  if (std::getenv("RACESCRIPT_REPLAY")) {
    const u32 r = VIGetRetraceCount();
    if (car && r % 30 == 0)
      std::fprintf(stderr, "r %u state %d lap %d pct %.2f pos %.0f %.0f\n", r, int(RMOGetCarState(car->iCarIndex)),
                   int(RMOGetLapNum(car->iCarIndex)), double(RMOGetLapPctComplete(car->iCarIndex)),
                   double(car->pPhysObj->vPosition.vx), double(car->pPhysObj->vPosition.vy));
    return;
  }
  if (g_recording)
    Record(car);
  else
    Drive(car, VIGetRetraceCount());
}

bool RunOnce(const std::string& disc, s64 frames, const std::string& script) {
  std::string path = "/tmp/racescript_run." + std::to_string(getpid());
  std::ofstream(path) << script;
  VeltraOptionsT o;
  o.disc = disc;
  o.virtualClock = true;
  o.frames = frames;
  o.script = path;
  o.frameHook = OnFrame;
  std::FILE* log = std::fopen("/dev/null", "w");
  const int rc = VeltraRun(o, log);
  if (log) std::fclose(log);
  std::remove(path.c_str());
  return rc == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int race = 54, laps = 4;
  long frames = 9000;
  std::string disc, out;
  const char* usage = "usage: racescript [--race ID] [--laps N] [--disc DIR] [--frames N] OUT\n";
  // --help anywhere on the line wins.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--race" && i + 1 < argc) race = std::atoi(argv[++i]);
    else if (a == "--laps" && i + 1 < argc) laps = std::atoi(argv[++i]);
    else if (a == "--disc" && i + 1 < argc) disc = argv[++i];
    else if (a == "--frames" && i + 1 < argc) frames = std::atol(argv[++i]);
    else if (!a.empty() && a[0] != '-' && out.empty()) out = a;
    else {
      std::fprintf(stderr, "racescript: %s: unknown or incomplete option\n%s", a.c_str(), usage);
      return 2;
    }
  }
  if (out.empty() || disc.empty()) {
    std::fprintf(stderr, "racescript: OUT and --disc DIR are needed\n");
    return 2;
  }
  // From boot through the menus to the race, by pad.
  QuickRaceT route = QuickRaceStored(race);
  route.before = "test laps " + std::to_string(laps);
  PadRouteT path, driven;
  std::string error;
  if (!QuickRaceRoute(route, &driven, &error)) {
    std::fprintf(stderr, "racescript: %s\n", error.c_str());
    return 2;
  }
  route.before += "\ntest drive ai";
  QuickRaceRoute(route, &path, &error);
  // First run: the computer's path, in a child (a second race in one process
  // starts from what the first left behind).
  if (const char* replay = std::getenv("RACESCRIPT_REPLAY")) {
    std::ifstream in(replay);
    std::stringstream text;
    text << in.rdbuf();
    return RunOnce(disc, frames, text.str()) ? 0 : 1;
  }
  const std::string pathFile = out + ".path";
  const pid_t child = fork();
  if (child == 0) {
    g_recording = true;
    g_base = path.Text();
    RunOnce(disc, frames, g_base);
    std::ofstream f(pathFile);
    for (const Point& q : g_path) f << q.x << " " << q.y << " " << q.speed << "\n";
    _exit(g_path.empty() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  {
    std::ifstream f(pathFile);
    Point q;
    while (f >> q.x >> q.y >> q.speed) g_path.push_back(q);
  }
  std::remove(pathFile.c_str());
  if (g_path.size() < 100) {
    std::fprintf(stderr, "racescript: the computer's lap was not noted (%zu points)\n", g_path.size());
    return 1;
  }
  for (const Point& q : g_path) g_cx += q.x / f32(g_path.size()), g_cy += q.y / f32(g_path.size());
  g_base = driven.Text();
  RunOnce(disc, frames, g_base);
  std::ofstream f(out);
  f << "# A quick race on the short flat oval in a 29-car series, four laps, reached\n"
       "# from boot by pad through the menus with the stored settings. The one player\n"
       "# drives in the chase camera with pad words (written by tools/racescript):\n"
       "# the outside wall on lap 2, a car alongside on lap 3.\n"
    << g_base;
  for (const std::string& l : g_pad) f << l << "\n";
  std::printf("racescript: %zu pad lines; wall %s, car %s\n", g_pad.size(),
              g_stage >= Stage::kAfterWall ? "reached" : "not reached", g_stage == Stage::kDone ? "touched" : "not touched");
  return 0;
}
