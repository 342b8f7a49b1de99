// The frame clock: 5 ms frames on the dispatcher, an audio thread woken by
// every frame, and the WAV sink's length and layout.
#include "ax_support.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cli/cli.h"
#include "platform/vi.h"
#include "support/engine_state.h"

namespace {

constexpr s64 kFrameTicks = OS_TIMER_CLOCK / 200;

class AxClock : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
  }
  void TearDown() override {
    PlatAudioStop();
    AXQuit();
    PlatReset();
  }
};

// The library's pattern: the frame callback wakes a priority-1 thread that
// does its pass under a mutex and sleeps again.
struct AudioThread {
  OSThreadQueue queue;
  OSMutex mutex;
  std::atomic<int> passes{0};
  std::atomic<bool> stop{false};
};
AudioThread g_at;

void WakeOnFrame(void*, void*) {
  OSIntrState s = OSEnableInterrupts();
  OSWakeupThread(&g_at.queue);
  OSRestoreInterrupts(s);
}
void* AudioThreadMain(void*) {
  while (!g_at.stop) {
    OSLockMutex(&g_at.mutex);
    ++g_at.passes;
    OSUnlockMutex(&g_at.mutex);
    OSSleepThread(&g_at.queue);
  }
  return nullptr;
}

TEST_F(AxClock, EveryFrameRunsTheAudioThreadOnceInVirtualTime) {
  g_at.passes = 0;
  g_at.stop = false;
  OSInitThreadQueue(&g_at.queue);
  OSInitMutex(&g_at.mutex);
  const s64 t0 = OSGetTime();
  AIInit(nullptr);
  AXInit();
  AXRegisterAuxACallback(WakeOnFrame, nullptr);
  OSThread* t = OSCreateThread(AudioThreadMain, nullptr, 32768, 1);
  OSResumeThread(t);
  EXPECT_EQ(g_at.passes.load(), 1);
  while (PlatAudioFrames() < 40) OSYieldThread();
  EXPECT_EQ(PlatAudioFrames(), 40u);
  EXPECT_EQ(OSGetTime() - t0, 40 * kFrameTicks);
  EXPECT_EQ(g_at.passes.load(), 41);
  // Stopped by flag, woken and joined, outside the mutex.
  g_at.stop = true;
  OSWakeupThread(&g_at.queue);
  OSJoinThread(t, nullptr);
  EXPECT_EQ(g_at.passes.load(), 41);
}

// The layout is that of the mode in force at the first sound (or at the end
// of a silent run): a restart into another mode before any sound changes it.
TEST_F(AxClock, AWavFileIsAsLongAsTheRunInTheLayoutOfTheFirstMode) {
  struct Case {
    const char* name;
    bool init;
    u32 mode;
    bool then;     // a restart after some silent frames ...
    u32 thenMode;  // ... into this mode
    u32 channels;
  };
  const Case cases[] = {
      {"never started: stereo silence", false, 0, false, 0, 2},
      {"stereo", true, AX_MODE_STEREO, false, 0, 2},
      {"surround after silence", true, AX_MODE_SURROUND, false, 0, 4},
      {"stereo, surround before any sound", true, AX_MODE_STEREO, true, AX_MODE_SURROUND, 4},
      {"surround, stereo before any sound", true, AX_MODE_SURROUND, true, AX_MODE_STEREO, 2},
  };
  const std::string path = TestTempFolder("axclock") + "/run.wav";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatReset();
    PlatSetClockMode(PlatClockMode::Virtual);
    PlatAudioOptions o;
    o.wavFile = path;
    std::string error;
    ASSERT_TRUE(PlatAudioStart(o, &error)) << error;
    const s64 t0 = OSGetTime();
    while (PlatAudioFrames() < 7) OSYieldThread();
    if (c.init) {
      AXInit();
      AXSetMode(c.mode);
    }
    if (c.then) {
      const u64 at = PlatAudioFrames();
      while (PlatAudioFrames() < at + 3) OSYieldThread();
      AXQuit();
      AXInit();
      AXSetMode(c.thenMode);
    }
    // Some time that is not a whole number of frames.
    VIInit();
    for (int i = 0; i < 5; ++i) VIWaitForRetrace();
    const s64 elapsed = OSGetTime() - t0;
    PlatAudioStop();
    AXQuit();
    std::vector<u8> bytes;
    ASSERT_TRUE(cli::ReadFile(path, &bytes, &error)) << error;
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(plat::le16(bytes.data() + 22), c.channels);
    EXPECT_EQ(plat::le32(bytes.data() + 24), 32000u);
    const u64 frames = u64(elapsed / kFrameTicks);
    EXPECT_EQ(plat::le32(bytes.data() + 40), frames * AX_FRAME_SAMPLES * c.channels * 2);
    EXPECT_EQ(bytes.size(), 44 + frames * AX_FRAME_SAMPLES * c.channels * 2);
    for (size_t i = 44; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
  }
}

TEST_F(AxClock, AWavFileThatCannotBeWrittenIsRefusedWithItsName) {
  PlatAudioOptions o;
  o.wavFile = "/nonexistent/veltra/out.wav";
  std::string error;
  EXPECT_FALSE(PlatAudioStart(o, &error));
  EXPECT_NE(error.find("/nonexistent/veltra/out.wav"), std::string::npos) << error;
  EXPECT_EQ(PlatAudioFrames(), 0u);
}

TEST(AxRealClock, FramesFollowTheWallClock) {
  PlatReset();
  const auto t0 = std::chrono::steady_clock::now();  // before: the clock counts from its start
  PlatAudioStartClock();
  // However busy the machine, the frames come: wait for them.
  while (PlatAudioFrames() < 10) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
  EXPECT_GE(PlatAudioFrames(), 10u);
  EXPECT_GE(ms.count(), 40) << "ten frames take 50 ms";
  PlatAudioStop();
  PlatReset();
}

}  // namespace
