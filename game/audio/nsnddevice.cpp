#include "game/audio/nsnddevice.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/audio/nsndgame.h"
#include "game/audio/nsndstream.h"
#include "game/audio/nsound.h"
#include "game/flow/gamemanager.h"
#include "game/race/eventqueue.h"
#include "game/race/racemanager.h"
#include "game/world/car.h"
#include "game/world/physobj.h"
#include "platform/axsink.h"
#include "platform/hostalloc.h"
#include "platform/script.h"

namespace {

using Words = std::vector<std::string>;

std::mutex g_lock;
std::vector<Words>* g_due = nullptr;  // host memory
std::FILE* g_traceFile = nullptr;     // `trace FILE`: race audio's trace, a line a call
u64 g_traceFrame = 0;                 // the audio frame of the trace's last line

// Before the first line of a later audio frame, "@ FRAME": the lines after it
// were said while that frame (5 ms, 160 samples of the WAV) was the latest.
void ToFile(const char* call, const char* args) {
  if (!g_traceFile) return;
  const u64 frame = PlatAudioFrames();
  if (frame != g_traceFrame) std::fprintf(g_traceFile, "@ %llu\n", static_cast<unsigned long long>(frame));
  g_traceFrame = frame;
  std::fprintf(g_traceFile, "%s%s%s\n", call, *args ? " " : "", args);
}

// `race FILE`: the race as sound must never change it. Each race tick a frame
// sees, "T TICK HASH" (every car's body: pose, motion, forces); each event
// posted, "E TICK TYPE HASH" (its payload).
std::FILE* g_raceFile = nullptr;
u32 g_raceTick = ~0u;

u64 Fnv(const void* data, size_t n, u64 h = 0xcbf29ce484222325ull) {
  const u8* b = static_cast<const u8*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 0x100000001b3ull;
  return h;
}

// A payload names cars by their low-heap addresses, which move with what the
// sound layer allocated before the race (surround takes more): each word that
// is a car's address is hashed as the car's index instead.
u64 PayloadHash(const _VeltraEvent_t* e) {
  const u8* p = EQPayload(e);
  const s32 n = cars ? GameGetNumCars() : 0;
  u64 h = 0xcbf29ce484222325ull;
  size_t i = 0;
  for (; i + 4 <= e->payloadBytes; i += 4) {
    u32 w;
    std::memcpy(&w, p + i, 4);
    for (s32 c = 0; c < n && c < CAR_MAX && w; ++c)
      if (w == EQCarToSlot(&cars[c])) {
        w = 0xCA000000u | u32(c);
        break;
      }
    h = Fnv(&w, 4, h);
  }
  return Fnv(p + i, e->payloadBytes - i, h);
}

void RaceEvent(const _VeltraEvent_t* e) {
  if (!g_raceFile) return;
  std::fprintf(g_raceFile, "E %u %u %016llx\n", unsigned(_RM_uActualTicks), unsigned(e->type),
               static_cast<unsigned long long>(PayloadHash(e)));
}

void RacePoses() {
  if (!g_raceFile || !cars || _RM_uActualTicks == g_raceTick) return;
  g_raceTick = _RM_uActualTicks;
  u64 h = 0xcbf29ce484222325ull;
  const s32 n = GameGetNumCars();
  for (s32 i = 0; i < n && i < CAR_MAX; ++i)
    if (const PhysObj_t* b = cars[i].pPhysObj) h = Fnv(b, offsetof(PhysObj_t, uRestRequest) + sizeof b->uRestRequest, h);
  std::fprintf(g_raceFile, "T %u %016llx\n", unsigned(g_raceTick), static_cast<unsigned long long>(h));
}

// The settings columns; all but the output mode are signed bytes.
constexpr const char* kColumns[] = {"LOVM", "MOCS", "VFSS", "VOCS", "VGNS", "VUMS", "NHCS", "VPSF"};

std::string Column(std::string w) {
  if (w.size() == 6 && w.front() == '\'' && w.back() == '\'') w = w.substr(1, 4);
  for (const char* c : kColumns)
    if (w == c) return w;
  return "";
}

bool Number(const std::string& w, long lo, long hi, long* out) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(w.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  if (out) *out = v;
  return true;
}

bool Check(const Words& a, std::string* error) {
  auto bad = [&](const char* why) {
    *error = std::string("nsnd ") + (a.empty() ? "" : a[0]) + ": " + why;
    return false;
  };
  if (a.empty()) return bad("a word is needed (set, menu, preview, family, trace, race)");
  const std::string& w = a[0];
  if (w == "set") {
    if (a.size() != 3 || Column(a[1]).empty()) return bad("set COLUMN VALUE (LOVM MOCS VFSS VOCS VGNS VUMS NHCS VPSF)");
    const bool mode = Column(a[1]) == "NHCS";
    if (!Number(a[2], mode ? -2147483648L : -128, mode ? 2147483647L : 127, nullptr))
      return bad(mode ? "NHCS takes a 32-bit value" : "a settings column takes -128..127");
    return true;
  }
  if (w == "menu") return (a.size() == 2 && Number(a[1], 0, 65535, nullptr)) || bad("menu PATCH (0..65535)");
  if (w == "preview")
    return (a.size() == 2 && (a[1] == "off" || Number(a[1], 0, NSND_NUM_SETTINGS - 1, nullptr))) ||
           bad("preview SETTING (0..12) | preview off");
  if (w == "family")
    return (a.size() == 3 && NSndFamilyFromName(a[1].c_str()) >= 0 && (a[2] == "on" || a[2] == "off")) ||
           bad("family NAME on|off (ENGINE AIENGINE AIPACK TERRAIN SKIDS BLOWN_TIRE WIND CAR_CAR_DONUT COLLISION "
               "CAR_CRASH FX SCRAPE_CAR2WALL SCRAPE_CAR2CAR SCRAPE_RIM2GROUND)");
  if (w == "trace") return a.size() == 2 || bad("trace FILE");
  if (w == "race") return a.size() == 2 || bad("race FILE");
  return bad("unknown word");
}

void Apply(const Words& a) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> l(g_lock);
  if (!g_due) g_due = new std::vector<Words>();
  g_due->push_back(a);
}

void Run(const Words& a) {
  const std::string& w = a[0];
  const long v = std::strtol(a.back().c_str(), nullptr, 0);
  if (w == "set") {
    const std::string c = Column(a[1]);
    // update 'DNSC' set 'COLUMN' = :i8 (the output mode :i32)
    const std::string sql = "\x9C"" 'DNSC' \x9E"" '" + c + "' = " + (c == "NHCS" ? "\x82" : "\x80");
    const QDbErrorE e = QDbCompilePerformOp(nullptr, sql.c_str(), s32(v));
    if (e != QDB_ERROR_NONE) std::fprintf(stderr, "NSnd device: 'DNSC' not written (%d)\n", int(e));
    NSndRefreshSettings();
    return;
  }
  if (w == "menu") {
    NSndPlayMenuFX(u16(v));
    return;
  }
  if (w == "family") {
    // The switches hold for a whole race: set between races only.
    if (NSndGameIsActive()) {
      std::fprintf(stderr, "NSnd device: family %s not switched during a race\n", a[1].c_str());
      return;
    }
    gNSndFamilyEnabled[NSndFamilyFromName(a[1].c_str())] = a[2] == "on" ? 1 : 0;
    return;
  }
  if (w == "trace") {
    if (g_traceFile) std::fclose(g_traceFile);
    g_traceFile = std::fopen(a[1].c_str(), "w");
    g_traceFrame = 0;
    if (!g_traceFile) std::fprintf(stderr, "NSnd device: cannot write %s\n", a[1].c_str());
    NSndSetTrace(g_traceFile ? ToFile : nullptr);
    return;
  }
  if (w == "race") {
    if (g_raceFile) std::fclose(g_raceFile);
    g_raceFile = std::fopen(a[1].c_str(), "w");
    if (!g_raceFile) std::fprintf(stderr, "NSnd device: cannot write %s\n", a[1].c_str());
    EQSetTraceFunc(g_raceFile ? RaceEvent : nullptr);
    return;
  }
  if (a[1] == "off")
    NSndStreamPurge(NSND_STREAM_PREVIEW);
  else
    NSndStreamQueueFile(NSND_STREAM_PREVIEW, NSndStreamGetSettingsResID(s32(v)), 0);
}

}  // namespace

void NSndDeviceRegisterScript() { PlatScriptRegisterDevice("nsnd", PlatScriptDevice{Check, Apply}); }

void NSndDeviceProcess() {
  // The device's own containers live in host memory; the sound layer takes
  // engine memory from its heaps by id.
  plat::HostAllocScope host;
  std::vector<Words> due;
  {
    std::lock_guard<std::mutex> l(g_lock);
    if (g_due) due.swap(*g_due);
  }
  for (const Words& a : due) Run(a);
  RacePoses();
}

void NSndDeviceShutdown() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> l(g_lock);
  if (g_traceFile) {
    NSndSetTrace(nullptr);
    std::fclose(g_traceFile);
    g_traceFile = nullptr;
  }
  if (g_raceFile) {
    EQSetTraceFunc(nullptr);
    std::fclose(g_raceFile);
    g_raceFile = nullptr;
  }
  g_raceTick = ~0u;
  for (u8& f : gNSndFamilyEnabled) f = 1;
  delete g_due;
  g_due = nullptr;
}
