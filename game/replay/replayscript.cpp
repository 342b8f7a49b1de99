// The script word "replay" (presses the replay screen's buttons: its
// handler's messages, and the game flow's quit-replay message) and the
// per-frame trace of playback.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/flow/gsflow.h"
#include "game/race/quickcaution.h"
#include "game/race/racestate.h"
#include "game/race/replay.h"
#include "game/replay/hlr.h"
#include "game/replay/hlr_local.h"
#include "game/replay/marketing.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"
#include "platform/script.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {
enum WordE : u32 { W_PAUSE, W_SPEED, W_CAMERA, W_NEXT, W_QUIT, W_SKIP, W_COUNT };
constexpr const char* kWords[W_COUNT] = {"pause", "speed", "camera", "next", "quit", "skip"};
// Script lines arrive at interrupt level; the main thread acts on them.
std::atomic<u32> g_pending[W_COUNT];
HlrTraceFuncT g_trace = nullptr;

bool Check(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 1)
    for (const char* w : kWords)
      if (args[0] == w) return true;
  *error = "replay needs one of: pause, speed, camera, next, quit, skip";
  return false;
}

void Apply(const std::vector<std::string>& args) {
  for (u32 i = 0; i < W_COUNT; ++i)
    if (args[0] == kWords[i]) g_pending[i].fetch_add(1);
}

// A button of the replay screen: its message's first answer field.
FenraMessage g_answer;
const FenraMessage& Press(u16 message) {
  FenraMessage in;
  g_answer.Clear();
  MsgReplay(message, in, &g_answer);
  return g_answer;
}

bool Take(WordE w) {
  u32 n = g_pending[w].load();
  while (n > 0)
    if (g_pending[w].compare_exchange_weak(n, n - 1)) return true;
  return false;
}
}  // namespace

void HlrRegisterScript() { PlatScriptRegisterDevice("replay", PlatScriptDevice{Check, Apply}); }
void HlrScriptReset() {
  for (auto& p : g_pending) p = 0;
}

// Acts on the words said since the last frame of a replay of that kind.
void HlrScriptProcess(s32 kind) {
  if (kind == HLR_MARKETING) MarketingScriptProcess();
  if (Take(W_PAUSE)) GSLog("replay: %s", Press(1).GetIntField(0) ? "paused" : "playing");
  if (Take(W_SPEED)) GSLog("replay: %s speed", Press(0).GetIntField(0) ? "normal" : "quarter");
  if (Take(W_CAMERA)) GSLog("replay: camera %s", Press(2).GetText(0));
  if (Take(W_NEXT) && kind == HLR_RACE && !_HlrEndReplay) {
    GSLog("replay: next reel");
    Press(3);
  }
  const bool quit = Take(W_QUIT);
  const bool skip = Take(W_SKIP);
  if (kind == HLR_RACE && quit && !_HlrEndReplay) {
    GSLog("replay: quit");
    // The replay screen's Quit: the screen goes, then the game flow's
    // quit-replay message.
    Press(5);
    FenraMessage in, out;
    MsgGameFlow(12, in, &out);
    out.Clear();
  }
  if (kind == HLR_WRECK && (quit || skip) && !_HlrEndReplay) {
    GSLog("replay: skip");
    QCSetButtonThrough(1);
    WreckReplayQuit();
  }
}

void HlrSetTraceFunc(HlrTraceFuncT func) { g_trace = func; }

namespace {
u64 Mix(u64 h, const void* p, size_t n) {
  const u8* b = static_cast<const u8*>(p);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}
}  // namespace

u64 HlrHashCars(s32 count) {
  u64 h = 14695981039346656037ull;
  for (s32 c = 0; c < count; ++c) {
    const Car_t* car = CarGetByIndex(c);
    if (!car || !car->pPhysObj) continue;
    const PhysObj_t* b = car->pPhysObj;
    h = Mix(h, &b->vPosition.vx, 3 * sizeof(f32));
    h = Mix(h, &b->oAngles, sizeof b->oAngles);
    if (car->pPhysics) h = Mix(h, &car->pPhysics->fSpeed, sizeof(f32));
  }
  return h;
}

void HlrTraceFrame(s32 kind) {
  if (!g_trace) return;
  char line[128];
  std::snprintf(line, sizeof line, "replay %d stage %d entry %d clock %u t %.4f cars %016llx", int(kind),
                int(RSGetRaceStage()), int(HlrChunkIndex), unsigned(_uRaceTicks), double(_HlrReplay_fPercent),
                static_cast<unsigned long long>(HlrHashCars(_HlrNumCars)));
  g_trace(line);
}
