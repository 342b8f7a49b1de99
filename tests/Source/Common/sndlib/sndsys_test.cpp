// Start-up, options, the lock, client tables, the timer and shutdown.
#include <gtest/gtest.h>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/ax.h"
#include "platform/axsink.h"
#include "sndgen/sndgen.h"
#include "support/sndlib_harness.h"

namespace {

// Stops the library after each test but does not start it, because some tests change settings on a
// stopped library and others need their own start options. Down is therefore also called when the
// library never ran or was already shut down. Tests on a stopped library reset sndgs themselves,
// as settings live in that global.
class SndSys : public ::testing::Test {
 protected:
  void TearDown() override { sndtest::Down(); }
};

// Sets options before start-up. Too many voices are cut to the device's limit (60 DSP voices
// become 48, 40 CPU voices become 32), and the other device keeps its default. An unsupported
// device returns an error and leaves both defaults, 8 and 48.
TEST_F(SndSys, OptionsClampAndRefuseAsTheCapabilitiesSay) {
  struct Case {
    Snd::Device device;
    s32 count;
    s32 result;
    u8 cpu, dsp;
  };
  const Case cases[] = {
      {Snd::kDeviceDsp, 40, 0, 8, 40},
      {Snd::kDeviceDsp, 60, 0, 8, 48},
      {Snd::kDeviceCpu, 40, 0, 32, 48},
      {Snd::Device(1), 10, SND_ERR_UNSUPPORTED, 8, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Goes back to the defaults; otherwise the 40 DSP voices of the first case would still show in
    // the CPU case.
    sndgs = SndGlobalState{};
    EXPECT_EQ(Snd::System::SetVoices(c.device, c.count), c.result);
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    EXPECT_EQ(o.cpuvoices, c.cpu);
    EXPECT_EQ(o.dspvoices, c.dsp);
    EXPECT_EQ(o.samplerate, 32000);
    // The DSP and the CPU mixer.
    EXPECT_EQ(o.numdevices, 2);
    EXPECT_EQ(o.devices[0], 0x220);
    EXPECT_EQ(o.devices[1], 0x24);
  }
  sndgs = SndGlobalState{};
  SNDSYSOPTS o;
  // Reads the options first so that setting them back changes only the three fields edited here.
  SNDSYS_getopts(&o);
  o.maxpacketchannels = 60;
  o.channels = 9;
  o.samplerate = 48000;
  SNDSYS_setopts(&o);
  SNDSYS_getopts(&o);
  // Oversized values are clamped without an error: 60 to 32, 9 to 4, and 48,000 to 32,000.
  EXPECT_EQ(o.maxpacketchannels, 32);
  EXPECT_EQ(o.channels, 4);
  EXPECT_EQ(o.samplerate, 32000);
}

TEST_F(SndSys, OutputModesAreCheckedAgainstTheChannelCapability) {
  sndgs = SndGlobalState{};
  bool ok = false;
  EXPECT_EQ(Snd::System::CapOutputMode(Snd::kOutputStereo, &ok), 0);
  EXPECT_TRUE(ok);
  Snd::System::CapOutputMode(Snd::OutputMode(2), &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Snd::System::SetOutputMode(Snd::OutputMode(2)), SND_ERR_UNSUPPORTED);
  // With a single channel stereo is refused but surround still passes, so a mode's acceptance does
  // not simply follow the number of channels.
  sndgs.opts.maxchannels = 1;
  Snd::System::CapOutputMode(Snd::kOutputStereo, &ok);
  EXPECT_FALSE(ok);
  Snd::System::CapOutputMode(Snd::kOutputSurround, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Snd::Memory::SetHeap(Snd::Device(1), nullptr, 0), SND_ERR_UNSUPPORTED);
}

TEST_F(SndSys, TimerPeriodsAreClampedAndTimerClientsRunOnTheirTicks) {
  struct Case {
    f32 period;
    f32 used;
  };
  // Covers the range of 10 to 100 ms from both sides: 5 becomes 10, 250 becomes 100 and 40 stays.
  // A negative period selects 20 ms instead of the lower limit.
  for (const Case& c : {Case{-1.0f, 20.0f}, Case{5.0f, 10.0f}, Case{250.0f, 100.0f}, Case{40.0f, 40.0f}}) {
    SCOPED_TRACE(c.period);
    sndtest::Options o;
    o.timerperiod = c.period;
    ASSERT_TRUE(sndtest::Up(o));
    EXPECT_EQ(Snd::gVariableTimerPeriod, c.used);
    // The period is taken at start-up, so the library has to stop before the next case.
    sndtest::Down();
  }
  ASSERT_TRUE(sndtest::Up());
  static int calls;
  // A static keeps its value when the test is repeated in one process, so it is cleared here.
  calls = 0;
  // Static, because the callback is a plain function pointer and cannot capture a local counter.
  static Snd::VariableTimerClient client{nullptr, 0, [](void*) { ++calls; }, nullptr};
  SNDSYS_entercritical();
  // Linked under the lock together with reading the tick, so the client and t0 start from the same
  // moment.
  Snd::gVariableTimerList = &client;
  const u32 t0 = SNDSYS_tick();
  SNDSYS_leavecritical();
  sndtest::RunFrames(40);  // 20 ticks of 100 Hz
  SNDSYS_entercritical();
  const u32 ticks = SNDSYS_tick() - t0;
  // Unlinked under the same lock as the final reading, so no call comes after the ticks are
  // counted.
  Snd::gVariableTimerList = nullptr;
  SNDSYS_leavecritical();
  EXPECT_EQ(ticks, 20u);
  // 200 ms at 20 ms a call make ten; one more or less depends on the timer's phase when the client
  // was linked.
  EXPECT_NEAR(calls, 10, 1);  // every second tick at 20 ms
}

// Once the library runs, the setters still return 0 but change nothing: after asking for 10 and
// then 4 DSP voices there are still 48. Success here does not mean the value was taken.
TEST_F(SndSys, SettingsWhileRunningAreAcceptedAndIgnored) {
  ASSERT_TRUE(sndtest::Up());
  EXPECT_EQ(Snd::System::SetVoices(Snd::kDeviceDsp, 10), 0);
  EXPECT_EQ(Snd::System::SetOutputMode(Snd::kOutputMono), 0);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.dspvoices = 4;
  o.stealequal = 0;
  SNDSYS_setopts(&o);
  SNDSYS_getopts(&o);
  EXPECT_EQ(o.dspvoices, 48);
  EXPECT_EQ(o.stealequal, 1);
  // 48 DSP voices and 8 CPU voices.
  EXPECT_EQ(SNDSYS_totalvoices(), 56);
  EXPECT_EQ(Snd::outputmode, Snd::kOutputStereo);
  EXPECT_EQ(Snd::System::SetMaxBanks(3), 0);
  SNDSYS_getopts(&o);
  EXPECT_EQ(o.maxbanks, 16);
}

namespace order {
// Clients take no argument, so they record their call order in a global.
std::vector<int> g_calls;
void A() { g_calls.push_back(1); }
void B() { g_calls.push_back(2); }
void C() { g_calls.push_back(3); }
void D() { g_calls.push_back(4); }
}  // namespace order

// Checks two separate tables: six clients run by the 100 Hz server and sixteen run by
// SNDSYS_service.
TEST_F(SndSys, ClientTablesKeepOrderOnRemovalAndRefuseWhenFull) {
  ASSERT_TRUE(sndtest::Up());
  using namespace order;
  // Holding the lock keeps the audio thread from running the server, so the calls recorded come
  // only from the test.
  SNDSYS_entercritical();
  ASSERT_EQ(SNDSYS_add100hzclient(A), 0);
  ASSERT_EQ(SNDSYS_add100hzclient(B), 0);
  ASSERT_EQ(SNDSYS_add100hzclient(C), 0);
  SNDSYS_remove100hzclient(D);  // not registered: nothing changes
  SNDSYS_remove100hzclient(B);
  g_calls.clear();
  SNDSYSI_100hzserver();
  EXPECT_EQ(g_calls, (std::vector<int>{1, 3}));
  // A and C are left, so four more fill the table of six. One function may be registered several
  // times and then takes one entry each time.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(SNDSYS_add100hzclient(D), 0);
  EXPECT_EQ(SNDSYS_add100hzclient(D), SND_ERR_NOVOICE);  // six is the table
  EXPECT_EQ(sndgs.num100hz, 6);
  // Removes A, then C, then D four times, as each removal takes out a single entry.
  for (int i = 0; i < 6; ++i) SNDSYS_remove100hzclient(i < 2 ? (i ? C : A) : D);
  SNDSYS_leavecritical();

  // B goes in at even places and A at odd ones, so B is first.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(iSNDserveraddclient(i % 2 ? A : B), 0);
  EXPECT_EQ(iSNDserveraddclient(C), SND_ERR_NOVOICE);
  g_calls.clear();
  SNDSYS_service();
  EXPECT_EQ(g_calls.size(), 16u);
  iSNDserverremoveclient(B);
  g_calls.clear();
  SNDSYS_service();
  // Only the first B is gone: the A behind it moves to the front and 15 entries are left.
  EXPECT_EQ(g_calls.front(), 1);
  EXPECT_EQ(g_calls.size(), 15u);
  // Seven B and eight A remain, and the table must end up empty.
  for (int i = 0; i < 15; ++i) iSNDserverremoveclient(i < 7 ? B : A);
  EXPECT_EQ(sndgs.numservice, 0);
}

// Shuts down from a thread that holds the lock two deep. The audio thread needs that lock too, so
// shutdown has to give up both levels for the thread to finish, and leave the depth at 0.
TEST_F(SndSys, ShutdownWhileTheMainThreadHoldsTheLockTwiceJoinsTheThread) {
  ASSERT_TRUE(sndtest::Up());
  sndtest::RunFrames(6);
  SNDSYS_entercritical();
  SNDSYS_entercritical();
  EXPECT_EQ(sndgs.depth, 2);
  EXPECT_GE(SNDSYS_restore(), 0);
  EXPECT_FALSE(Snd::System::IsInited());
  EXPECT_EQ(snddrv.thread, nullptr);
  EXPECT_EQ(sndgs.depth, 0);
  // A second shutdown is reported as an error and does no work.
  EXPECT_EQ(SNDSYS_restore(), SND_ERR_NOTRUNNING);
  // Frames go on without the library; nothing serves them.
  sndtest::RunFrames(4);
}

// Filled by the shutdown hook, a plain function without captures, and read after the library has
// gone down.
struct HookSeen {
  s32 voice = -1;
  int calls = 0;
  bool threadgone = false, poolup = false, voiceup = false;
} g_hook;

// Shutdown hooks may still free aux RAM and voices, so they have to run while the pool and voices
// exist, but after the audio thread has ended so that nothing runs beside them.
TEST_F(SndSys, ShutdownHooksRunAfterTheThreadAndBeforeThePoolAndVoicesGo) {
  ASSERT_TRUE(sndtest::Up());
  const sndtest::Sample s =
      sndtest::MakeSample({sndgen::Tone(sndgen::Wave::Sine, 440, 32000, 3200, 0.5, 1)}, SND_REP_PCM16, 32000, 0);
  const s32 snd = sndtest::Play(s.Header(), sndtest::DefaultOpts());
  ASSERT_GE(snd, 0);
  sndtest::RunFrames(2);
  g_hook = {};
  // The low byte of a sound's handle is its voice number.
  g_hook.voice = snd & 0xFF;
  // A module giving back its aux RAM and voices on the way down, as banks and streams do.
  sndgs.bankremove = [](s32) {
    ++g_hook.calls;
    g_hook.threadgone = snddrv.thread == nullptr;
    g_hook.voiceup = SNDDRV_axvoice(g_hook.voice) != nullptr;
    // Allocating a block is the proof that the pool is still up, 0 meaning failure; it is given
    // back at once.
    const u32 block = SNDPLATFORM_memalloc(Snd::kDeviceDsp, 64);
    g_hook.poolup = block != 0;
    if (block) SNDPLATFORM_memfree(Snd::kDeviceDsp, block);
  };
  EXPECT_GE(SNDSYS_restore(), 0);
  // Clears the hook so that later shutdowns do not call it.
  sndgs.bankremove = nullptr;
  EXPECT_EQ(g_hook.calls, 1);
  EXPECT_TRUE(g_hook.threadgone);
  EXPECT_TRUE(g_hook.poolup);
  EXPECT_TRUE(g_hook.voiceup);
}

TEST_F(SndSys, TheLockCanBeTheRegistryMutex) {
  // The registry has to be initialised before the library is pointed at its mutex.
  Vorm::System::Init();
  ASSERT_TRUE(sndtest::Up());
  Snd::System::VectorToVormMutex();
  Snd::System::VectorToVormMutex();  // twice is once
  EXPECT_EQ(Snd::gMutexLockFn, Snd::VormMutexLock);
  SNDSYS_entercritical();
  // The sound lock is now the same mutex, already held by this thread, so this call returns only
  // because the owner may take it again.
  Vorm::System::Lock();  // re-entered by its owner
  Vorm::System::Unlock();
  SNDSYS_leavecritical();
  sndtest::RunFrames(4);
  // Stops the library before the functions are swapped back, so none of its locking runs across
  // the change.
  sndtest::Down();
  // These pointers are process-wide; left alone, they would make later tests use the registry
  // mutex.
  Snd::gMutexLockFn = Snd::DefaultMutexLockFn;
  Snd::gMutexUnlockFn = Snd::DefaultMutexUnlockFn;
}

}  // namespace
