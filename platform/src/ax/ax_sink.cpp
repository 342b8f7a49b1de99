// The frame clock on the dispatcher and the sinks: null, WAV file, device.
//
// [SECTION] frame clock
// [SECTION] WAV sink
// [SECTION] start, stop and options
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "../os_local.h"
#include "ax_local.h"
#include "platform/axsink.h"
#include "platform/byteorder.h"
#include "platform/hostalloc.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace plat::ax {

namespace {

constexpr u32 kN = AX_FRAME_SAMPLES;
constexpr s64 kFrameTicks = OS_TIMER_CLOCK / 200;  // 5 ms
// A real clock this far behind (a debugger stop) skips the lost frames.
constexpr s64 kMaxBehind = 12 * kFrameTicks;

struct IntrGuard {
  OSIntrState s = OSDisableInterrupts();
  ~IntrGuard() { OSRestoreInterrupts(s); }
};

void (*g_log)(const char*) = nullptr;

// ---- WAV sink state; changed under the interrupt lock ---------------------
struct Wav {
  std::FILE* f = nullptr;
  char path[512] = {};
  u32 channels = 0;          // 0: the layout is not fixed yet
  u64 pendingSilence = 0;    // frames of leading silence, written once it is
  u64 dataBytes = 0;
  bool failed = false;
};
Wav g_wav;
bool g_device = false;
bool g_mixHeard = false;  // the frame being mixed is heard

struct Clock {
  bool running = false;
  s64 nextAt = 0;
  PlatEventId event = 0;
  u64 frames = 0;
};
Clock g_clock;

// ============================================================================
// [SECTION] WAV sink
// ============================================================================

// A WAV data chunk holds at most 4 GiB less its header.
constexpr u64 kMaxData = 0xFFFFFFFFull - 36;

void WavFail(const char* why) {
  if (g_wav.failed) return;
  g_wav.failed = true;
  char line[640];
  std::snprintf(line, sizeof line, "sound: %s: %s; the rest of the run is not written", g_wav.path, why);
  Log(line);
}

// The header on disk is brought up to date this often, so a run that ends
// without closing the file (a reset, a second signal, a crash) still leaves a
// WAV file whose sizes match what was written.
constexpr u64 kSyncBytes = 64 * 1024;

void WavSync() {
  if (std::fflush(g_wav.f) != 0) return WavFail(std::strerror(errno));
  u8 header[44];
  PlatWavHeader(g_wav.channels, AX_SAMPLE_RATE, u32(g_wav.dataBytes), header);
  if (::pwrite(fileno(g_wav.f), header, sizeof header, 0) != ssize_t(sizeof header))
    WavFail(std::strerror(errno));
}

void WavWrite(const s16* frame, u32 channels) {
  if (!g_wav.f || g_wav.failed) return;
  u8 bytes[kN * 4 * 2];
  u32 n = 0;
  const u32 outCh = g_wav.channels;
  s16 folded[kN * 2];
  if (channels == 4 && outCh == 2) {
    PlatAudioFoldToStereo(frame, kN, folded);
    frame = folded;
    channels = 2;
  }
  for (u32 i = 0; i < kN; ++i)
    for (u32 c = 0; c < outCh; ++c) {
      const s16 s = c < channels ? frame[i * channels + c] : 0;
      plat::put_le16(bytes + n, u16(s));
      n += 2;
    }
  if (g_wav.dataBytes + n > kMaxData) return WavFail("the file reached the WAV size limit");
  if (std::fwrite(bytes, 1, n, g_wav.f) != n) return WavFail(std::strerror(errno));
  const u64 before = g_wav.dataBytes;
  g_wav.dataBytes += n;
  if (before / kSyncBytes != g_wav.dataBytes / kSyncBytes) WavSync();
}

void WavFix(u32 channels) {
  g_wav.channels = channels;
  static const s16 zeros[kN * 4] = {};
  for (; g_wav.pendingSilence; --g_wav.pendingSilence) WavWrite(zeros, channels);
}

void WavClose() {
  if (!g_wav.f) return;
  if (!g_wav.channels) WavFix(S().modeSet && S().mode == AX_MODE_SURROUND ? 4 : 2);
  u8 header[44];
  PlatWavHeader(g_wav.channels, AX_SAMPLE_RATE, u32(g_wav.dataBytes), header);
  if (std::fseek(g_wav.f, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 44, g_wav.f) != 44) WavFail(std::strerror(errno));
  if (std::fclose(g_wav.f) != 0) WavFail(std::strerror(errno));
  g_wav = Wav{};
}

bool WavOpen(const char* path, std::string* error) {
  plat::HostAllocScope host;
  std::FILE* f = std::fopen(path, "wb");
  if (!f) {
    *error = std::string("--wav ") + path + ": " + std::strerror(errno);
    return false;
  }
  u8 header[44];
  PlatWavHeader(2, AX_SAMPLE_RATE, 0, header);
  if (std::fwrite(header, 1, 44, f) != 44) {
    *error = std::string("--wav ") + path + ": " + std::strerror(errno);
    std::fclose(f);
    return false;
  }
  IntrGuard g;
  g_wav = Wav{};
  g_wav.f = f;
  std::snprintf(g_wav.path, sizeof g_wav.path, "%s", path);
  S().modeSet = false;
  return true;
}

// ============================================================================
// [SECTION] frame clock
// ============================================================================

void Frame(void*);

void Schedule() {
  g_clock.event = PlatScheduleInterrupt(g_clock.nextAt, Frame, nullptr);
}

void Frame(void*) {
  if (!g_clock.running) return;
  PlatAudioRunFrame(nullptr);
  g_clock.nextAt += kFrameTicks;
  const s64 now = OSGetTime();
  if (g_clock.nextAt < now - kMaxBehind) g_clock.nextAt = now + kFrameTicks;
  Schedule();
}

}  // namespace

void Log(const char* line) {
  if (g_log) g_log(line);
}

// The layout waits for the first sound: a mode the program sets before it
// (a restart into surround at boot) decides the file's channels.
void SinkModeSet() { S().modeSet = true; }

bool Audible(const s16* frame, u32 channels) {
  for (u32 i = 0; i < kN * channels; ++i)
    if (frame[i]) return true;
  return false;
}

void SinkFrame(const s16* frame, u32 channels) {
  if (g_wav.f) {
    if (!g_wav.channels && S().inited && Audible(frame, channels)) WavFix(channels);
    if (!g_wav.channels) ++g_wav.pendingSilence;  // silence so far (nothing runs before AXInit)
    else WavWrite(frame, channels);
  }
  if (g_device) {
    s16 stereo[kN * 2];
    if (channels == 4) PlatAudioFoldToStereo(frame, kN, stereo);
    DevicePush(channels == 4 ? stereo : frame);
  }
}

}  // namespace plat::ax

namespace plat::internal {
// Platform reset: the clock's event is gone; the sink closes, voices reset.
void AxReset() {
  using namespace plat::ax;
  OSIntrState s = OSDisableInterrupts();
  g_clock = Clock{};
  WavClose();
  S().inited = false;
  S().mode = AX_MODE_STEREO;
  ResetVoices();
  OSRestoreInterrupts(s);
  if (g_device) {
    u64 late, dropped;
    DeviceClose(&late, &dropped);
    g_device = false;
  }
}
}  // namespace plat::internal

using namespace plat::ax;

// ============================================================================
// [SECTION] start, stop and options
// ============================================================================

void PlatWavHeader(u32 channels, u32 sampleRate, u32 dataBytes, u8 out[44]) {
  std::memcpy(out, "RIFF", 4);
  plat::put_le32(out + 4, dataBytes > 0xFFFFFFFFu - 36 ? 0xFFFFFFFFu : dataBytes + 36);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  plat::put_le32(out + 16, 16);
  plat::put_le16(out + 20, 1);  // integer PCM
  plat::put_le16(out + 22, u16(channels));
  plat::put_le32(out + 24, sampleRate);
  plat::put_le32(out + 28, sampleRate * channels * 2);
  plat::put_le16(out + 32, u16(channels * 2));
  plat::put_le16(out + 34, 16);
  std::memcpy(out + 36, "data", 4);
  plat::put_le32(out + 40, dataBytes);
}

void PlatAudioFoldToStereo(const s16* quad, u32 frames, s16* stereo) {
  for (u32 i = 0; i < frames; ++i) {
    const f32 l = quad[i * 4], r = quad[i * 4 + 1], ls = quad[i * 4 + 2], rs = quad[i * 4 + 3];
    const f32 lt = l - 0.866f * ls - 0.5f * rs;
    const f32 rt = r + 0.5f * ls + 0.866f * rs;
    stereo[i * 2] = s16(lt < -32768.0f ? -32768.0f : lt > 32767.0f ? 32767.0f : lt);
    stereo[i * 2 + 1] = s16(rt < -32768.0f ? -32768.0f : rt > 32767.0f ? 32767.0f : rt);
  }
}

int PlatAudioTakeOption(const char* arg, const char* value, PlatAudioOptions* out, std::string* error) {
  if (std::strcmp(arg, "--wav") != 0) return 0;
  if (!value || !*value) {
    *error = "--wav needs a FILE";
    return -1;
  }
  out->wavFile = value;
  return 2;
}

void PlatAudioSetLogFunc(void (*log)(const char* line)) { g_log = log; }

void PlatAudioStartClock() {
  IntrGuard g;
  if (g_clock.running) return;
  g_clock.running = true;
  g_clock.frames = 0;
  g_clock.nextAt = OSGetTime() + kFrameTicks;
  Schedule();
}

u64 PlatAudioFrames() {
  IntrGuard g;
  return g_clock.frames;
}

bool PlatAudioFrameHeard() { return g_mixHeard; }

bool PlatAudioOpenWav(const char* path, std::string* error) { return WavOpen(path, error); }

bool PlatAudioStart(const PlatAudioOptions& options, std::string* error) {
  if (!options.wavFile.empty()) {
    if (!WavOpen(options.wavFile.c_str(), error)) return false;
  } else if (PlatGetClockMode() == PlatClockMode::Real) {
    std::string why;
    if (DeviceOpen(&why)) {
      IntrGuard g;
      g_device = true;
    } else {
      Log(("sound: " + why + "; the run is silent").c_str());
    }
  }
  PlatAudioStartClock();
  return true;
}

void PlatAudioStop() {
  {
    IntrGuard g;
    if (g_clock.running) PlatCancelInterrupt(g_clock.event);
    g_clock.running = false;
    WavClose();
  }
  bool device;
  {
    IntrGuard g;
    device = g_device;
    g_device = false;
  }
  if (device) {
    u64 late = 0, dropped = 0;
    DeviceClose(&late, &dropped);
    char line[160];
    std::snprintf(line, sizeof line, "sound: %llu late frames played as silence, %llu frames dropped",
                  static_cast<unsigned long long>(late), static_cast<unsigned long long>(dropped));
    Log(line);
  }
}

u32 PlatAudioRunFrame(s16* out) {
  IntrGuard g;
  s16 local[AX_FRAME_SAMPLES * 4];
  g_mixHeard = out || g_wav.f || g_device;
  const u32 channels = MixFrame(local, g_mixHeard);
  g_mixHeard = false;
  ++g_clock.frames;
  SinkFrame(local, channels);
  if (out) std::memcpy(out, local, sizeof(s16) * AX_FRAME_SAMPLES * channels);
  return channels;
}
