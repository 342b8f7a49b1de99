// The host's sound device through SDL2: the frame clock pushes stereo frames
// into a bounded queue that the device's own thread pulls from.
#include <string>

#include "ax_local.h"
#include "platform/hostalloc.h"

#if VELTRA_HAVE_SDL2
#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat::ax {

namespace {

constexpr u32 kN = AX_FRAME_SAMPLES;
constexpr u32 kStartFrames = 4;   // 20 ms queued before the device starts pulling
constexpr u32 kMaxFrames = 12;    // 60 ms at most

struct Device {
  SDL_AudioDeviceID id = 0;
  std::mutex m;
  s16 ring[kMaxFrames][kN * 2];
  u32 head = 0, count = 0;
  u32 pos = 0;         // samples of the head frame already played
  bool primed = false;
  u64 late = 0, dropped = 0;
};
Device* g_dev = nullptr;

// Device thread: plays queued frames; a frame missing when it is needed is
// silence and counted once.
void Pull(void*, Uint8* stream, int len) {
  Device& d = *g_dev;
  std::lock_guard<std::mutex> g(d.m);
  s16* out = reinterpret_cast<s16*>(stream);
  u32 want = u32(len) / 4;  // stereo s16 frames
  if (!d.primed && d.count >= kStartFrames) d.primed = true;
  bool short_ = false;
  while (want) {
    if (!d.primed || d.count == 0) {
      std::memset(out, 0, size_t(want) * 4);
      short_ = d.primed;
      break;
    }
    const u32 take = std::min(want, kN - d.pos);
    std::memcpy(out, d.ring[d.head] + d.pos * 2, size_t(take) * 4);
    out += take * 2;
    want -= take;
    d.pos += take;
    if (d.pos == kN) {
      d.pos = 0;
      d.head = (d.head + 1) % kMaxFrames;
      --d.count;
    }
  }
  if (short_) ++d.late;
}

// The sound driver library prints its own errors on stderr when no card
// answers; the program says it once in its own words, so the driver is quiet.
void NoDriverMessage(const char*, int, const char*, int, const char*, ...) {}
void QuietSoundDriver() {
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
  if (!lib) lib = dlopen("libasound.so.2", RTLD_LAZY);
  if (!lib) return;
  auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
  if (set) set(NoDriverMessage);
  // The library stays loaded: the handler is its for the rest of the run.
}

}  // namespace

bool DeviceOpen(std::string* error) {
  plat::HostAllocScope host;
  QuietSoundDriver();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = std::string("no sound device (") + SDL_GetError() + ")";
    return false;
  }
  g_dev = new Device;
  SDL_AudioSpec want{}, have{};
  want.freq = AX_SAMPLE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 256;
  want.callback = Pull;
  g_dev->id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_dev->id) {
    *error = std::string("no sound device (") + SDL_GetError() + ")";
    delete g_dev;
    g_dev = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_dev->id, 0);
  return true;
}

void DevicePush(const s16* stereo) {
  if (!g_dev) return;
  Device& d = *g_dev;
  std::lock_guard<std::mutex> g(d.m);
  if (d.count == kMaxFrames) {  // the oldest goes
    d.head = (d.head + 1) % kMaxFrames;
    d.pos = 0;
    --d.count;
    ++d.dropped;
  }
  std::memcpy(d.ring[(d.head + d.count) % kMaxFrames], stereo, sizeof d.ring[0]);
  ++d.count;
}

void DeviceClose(u64* late, u64* dropped) {
  if (!g_dev) return;
  plat::HostAllocScope host;
  SDL_CloseAudioDevice(g_dev->id);
  *late = g_dev->late;
  *dropped = g_dev->dropped;
  delete g_dev;
  g_dev = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace plat::ax

#else

namespace plat::ax {
bool DeviceOpen(std::string* error) {
  *error = "no sound device (built without SDL2)";
  return false;
}
void DevicePush(const s16*) {}
void DeviceClose(u64* late, u64* dropped) { *late = *dropped = 0; }
}  // namespace plat::ax

#endif
