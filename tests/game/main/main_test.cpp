// Start-up, main loop and shutdown: heap placement, the command line, whole
// runs of the program and the two maths routines of the main init.
#include "build_paths.h"
#include <gtest/gtest.h>

#include "support/engine_state.h"

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "platform/memmap.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "Source/NGC/main/mainmath.h"
#include "Source/NGC/main/platform_main.h"
#include "game/flow/gsmain.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {

// Each case moves the arena top, places the heaps again and checks that they fill the range from
// lo to wantEnd without a gap. In the last case the top is kArenaCap - 0x10000, so the upper
// 0x5000 bytes start at kArenaCap - 0x15000 and the main heap has to end exactly there.
TEST(HeapPlacement, ArenaAboveTheCapGivesA24MiBMainHeap) {
  struct Case {
    u32 arenaHi;
    u32 wantEnd;
  };
  const u32 lo = OSGetArenaLo();
  // The arena top is shared by the whole test process, so it is put back after the loop. The loop
  // uses EXPECT, not ASSERT, so a failing case cannot return before that happens.
  const u32 savedHi = OSGetArenaHi();
  const Case cases[] = {
      {plat::kArenaCap, plat::kArenaCap},              // exactly the cap: no change
      {plat::kArenaCap + 0x800000, plat::kArenaCap},   // larger console: capped
      {plat::kArenaCap - 0x10000, plat::kArenaCap - 0x10000},
  };
  for (const Case& c : cases) {
    OSSetArenaHi(c.arenaHi);
    PlatformInitPreLLAPI();
    EXPECT_EQ(_VeltraMainInit_MainHeap.HeapAddr, lo);
    EXPECT_EQ(_VeltraMainInit_SndEventHeap.HeapAddr, c.wantEnd - 0x5000) << std::hex << c.arenaHi;
    EXPECT_EQ(_VeltraMainInit_SndEventHeap.HeapAddr + _VeltraMainInit_SndEventHeap.HeapSize, c.wantEnd);
    EXPECT_EQ(_VeltraMainInit_MainHeap.HeapAddr + _VeltraMainInit_MainHeap.HeapSize,
              _VeltraMainInit_SndEventHeap.HeapAddr);
  }
  OSSetArenaHi(savedHi);
}

TEST(HeapPlacement, FixedHeapsAndTheExternalHeapEndingAtTheVmWindow) {
  PlatformInitPreLLAPI();
  EXPECT_STREQ(_VeltraMainInit_DBHeap.HeapName, "DB");
  EXPECT_EQ(_VeltraMainInit_DBHeap.HeapAddr, plat::kDbHeapAddr);
  EXPECT_EQ(_VeltraMainInit_DBHeap.HeapSize, plat::kDbHeapSize);
  EXPECT_EQ(_VeltraMainInit_VmemHeap.HeapAddr, plat::kSwapHeapAddr);
  EXPECT_EQ(_VeltraMainInit_VmemHeap.HeapSize, 0xC8000u);
  EXPECT_EQ(_VeltraMainInit_VmemHeap.HeapID, 0x10u);
  EXPECT_EQ(_VeltraMainInit_MainHeap.BlockAlign, 128);
  // The heap begins 256 bytes past the base. The check calls AuxRamInit again, so it also relies
  // on a repeated call returning the base that the placement used.
  EXPECT_EQ(_VeltraMainInit_AuxRamHeap.HeapAddr, AuxRamInit() + 256);
  // The end is fixed rather than the size: a higher base must make this heap smaller by the same
  // amount.
  EXPECT_EQ(_VeltraMainInit_AuxRamHeap.HeapAddr + _VeltraMainInit_AuxRamHeap.HeapSize, 0xA84000u);
}

// The registers have to be set up before any load or store. Loading through 6 divides by 32768, so
// 0x4000 gives 0.5, while storing through 6 does not scale and 1234.0 stays 1234. Storing through
// 2 clamps 300 to 255, and storing through 5 cuts toward zero, so -2.75 becomes -2 and not -3.
TEST(FastCast, RegistersConvertIntegersAndFixedPoint) {
  _MainInitFastCast();
  EXPECT_EQ(MainQuantLoad(2, 200), 200.0f);
  EXPECT_EQ(MainQuantLoad(4, -3), -3.0f);
  EXPECT_EQ(MainQuantLoad(6, 0x4000), 0.5f);
  EXPECT_EQ(MainQuantLoad(6, -0x8000), -1.0f);
  EXPECT_EQ(MainQuantStore(2, 300.0f), 255);
  EXPECT_EQ(MainQuantStore(5, -2.75f), -2);
  EXPECT_EQ(MainQuantStore(6, 1234.0f), 1234);
}

TEST(Options, CommandLines) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    std::string disc;
    s64 frames;
    bool virt;
  };
  // Without --frames the count stays at -1, so a typed -1 is refused instead of passing for "not
  // given", while 0 is a valid count. In the refused rows the last three values are placeholders
  // that are not compared.
  const Case cases[] = {
      {{}, true, "DEF", -1, false},
      {{"--virtual", "--frames", "300"}, true, "DEF", 300, true},
      {{"--disc", "/tmp/d", "--frames", "0"}, true, "/tmp/d", 0, false},
      {{"--frames"}, false, "", 0, false},
      {{"--frames", "x3"}, false, "", 0, false},
      {{"--frames", "-1"}, false, "", 0, false},
      {{"--bogus"}, false, "", 0, false},
  };
  for (const Case& c : cases) {
    // Element 0 stands for the program name, so the empty case still passes a count of 1. No null
    // pointer follows the last argument, as one would in main, so the parser must stop at the
    // count: a lone "--frames" has no element after it to read.
    std::vector<char*> argv = {const_cast<char*>("veltra")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    VeltraOptionsT o;
    std::string err;
    bool ok = VeltraParseOptions(int(argv.size()), argv.data(), "DEF", &o, &err);
    ASSERT_EQ(ok, c.ok) << (c.args.empty() ? "" : c.args[0]);
    if (!ok) {
      EXPECT_FALSE(err.empty());
      continue;
    }
    EXPECT_EQ(o.disc, c.disc);
    EXPECT_EQ(o.frames, c.frames);
    EXPECT_EQ(o.virtualClock, c.virt);
  }
}

// Runs the program in this process and returns its log as text. The record of absent calls is
// cleared first, because it outlives a run and would otherwise make a second log differ from the
// first.
std::string RunToText(const VeltraOptionsT& o, int* rc) {
  AbsentResetAll();
  // The start-up list of absent calls alone runs to many kilobytes.
  std::vector<char> buf(1 << 20, '\0');
  // The stream is given one byte less than the buffer, so the last zero stays in place and the
  // text is terminated even when the log fills all the space.
  std::FILE* f = fmemopen(buf.data(), buf.size() - 1, "w");
  *rc = VeltraRun(o, f);
  // Closing flushes what the stream still holds; the buffer is complete only after this.
  std::fclose(f);
  return buf.data();
}

VeltraOptionsT VirtualRun(s64 frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  return o;
}

TEST(Run, StartsMainAndInterfaceThenStopsDownwardAndShutsDown) {
  int rc = -1;
  std::string log = RunToText(VirtualRun(5), &rc);
  EXPECT_EQ(rc, 0);
  const char* order[] = {
      "init: PlatformInitPreLLAPI",
      "init: DSInit",
      "init: MemInit",
      "init: PlatformInitMemHeaps",
      "init: SysInit",
      "init: TrashInit",
      "init: PlatformInitPostLLAPI",
      "flow: start group 0 \"Main Group\" at stage 0 \"Main Stage\"",
      "flow: start group 1 \"Interface_Group\" at stage 2 \"Interface Boot\"",
      "flow: stop group 1 \"Interface_Group\"",
      "flow: stop group 0 \"Main Group\"",
      "shutdown: SysShutdown",
      "shutdown: MemDumpShutdown",
      "shutdown: PlatformShutdown",
      "shutdown: MemShutdown",
      "shutdown: DSShutdown",
      "veltra: orderly shutdown after 5 frames",
  };
  // Each search starts where the previous line was found, so a line that appears only earlier in
  // the log counts as missing. Starting on the match and not after it is enough, since no entry is
  // the beginning of another.
  size_t at = 0;
  for (const char* line : order) {
    size_t p = log.find(line, at);
    ASSERT_NE(p, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    at = p;
  }
  // The rendering engine is built whole: not listed as absent.
  EXPECT_EQ(log.find("absent: subsystem 7 "), std::string::npos) << log;
  EXPECT_EQ(bExitGame, 1);
  EXPECT_EQ(bGoToMemoryManager, 0);
}

TEST(Run, TwoRunsLogTheSame) {
  int rc1 = -1, rc2 = -1;
  std::string a = RunToText(VirtualRun(30), &rc1);
  std::string b = RunToText(VirtualRun(30), &rc2);
  EXPECT_EQ(rc1, 0);
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(a, b);
}

TEST(Run, ZeroFramesRunsNoFrame) {
  int rc = -1;
  std::string log = RunToText(VirtualRun(0), &rc);
  EXPECT_EQ(rc, 0);
  EXPECT_NE(log.find("after 0 frames"), std::string::npos) << log;
}

TEST(Run, UnavailableScriptAndMissingDiscAreRefused) {
  VeltraOptionsT o = VirtualRun(1);
  o.script = "input.txt";
  int rc = -1;
  RunToText(o, &rc);
  EXPECT_EQ(rc, 2);
  // Fresh options drop the script, so the second refusal can come only from the disc folder.
  o = VirtualRun(1);
  o.disc = "/nonexistent/veltra-disc";
  RunToText(o, &rc);
  EXPECT_EQ(rc, 2);
}

TEST(RunDeathTest, GoingToTheMemoryManagerResetsTheSystem) {
  // The call ends the process, so it runs in a child process and the remaining tests go on.
  EXPECT_EXIT(PlatformGoToMemoryManager(), ::testing::ExitedWithCode(0), "");
}

TEST(Run, ProgramLogsTheSameTwiceAndExitsZero) {
  const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
  if (std::FILE* probe = std::fopen(exe.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << exe << " is not built";
  }
  auto run = [&](int* status) {
    std::string out;
    // popen reads standard output only; 2>&1 brings the error stream into the compared text as
    // well.
    std::FILE* p = popen((exe + " --virtual --frames 300 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p)) out += buf;
    *status = p ? pclose(p) : -1;
    return out;
  };
  int s1 = -1, s2 = -1;
  std::string a = run(&s1), b = run(&s2);
  // Two runs that both failed to start would give equal empty texts, so the statuses are checked
  // apart from the comparison.
  EXPECT_EQ(s1, 0);
  EXPECT_EQ(s2, 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("orderly shutdown after 300 frames"), std::string::npos) << a;
}

TEST(Run, WavOfAVirtualRunIsSilenceAsLongAsTheRun) {
  const std::string path = TestTempFolder("mainwav") + "/run.wav";
  VeltraOptionsT o = VirtualRun(600);
  o.audio.wavFile = path;
  int rc = -1;
  std::string log = RunToText(o, &rc);
  ASSERT_EQ(rc, 0) << log;
  const s64 elapsed = OSGetTime();  // the virtual clock starts at 0 with the run
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<u8> bytes(1 << 16);
  size_t size = 0, n;
  bool silent = true;
  std::vector<u8> header(44);
  // Reading the 44 header bytes first leaves only sample data for the loop, so neither the size
  // nor the silence check sees the header.
  ASSERT_EQ(std::fread(header.data(), 1, 44, f), 44u);
  while ((n = std::fread(bytes.data(), 1, bytes.size(), f)) > 0) {
    size += n;
    for (size_t i = 0; i < n; ++i) silent = silent && bytes[i] == 0;
  }
  std::fclose(f);
  EXPECT_TRUE(silent);
  // These are 5 ms audio frames, not video frames, and the division drops an unfinished one. Each
  // holds 160 samples of 2 channels at 2 bytes, or 640 bytes; 10 s make 2000 frames and 1,280,000
  // bytes.
  const u64 frames = u64(elapsed / (OS_TIMER_CLOCK / 200));
  EXPECT_EQ(size, frames * 160 * 2 * 2) << "virtual time " << elapsed;
  EXPECT_GE(frames, 2000u) << "600 frames at 60 Hz last at least 10 s";
}

TEST(Run, ProgramWritesTheSameWavTwice) {
  const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
  if (std::FILE* probe = std::fopen(exe.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << exe << " is not built";
  }
  const std::string dir = TestTempFolder("mainwav2");
  auto run = [&](const std::string& wav) {
    std::string cmd = exe + " --virtual --frames 600 --wav " + wav + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<u8> out;
    if (std::FILE* f = std::fopen(wav.c_str(), "rb")) {
      u8 buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
      std::fclose(f);
    }
    return out;
  };
  std::vector<u8> a = run(dir + "/a.wav"), b = run(dir + "/b.wav");
  // The lower bound keeps two missing or cut-off files from passing as equal.
  EXPECT_GE(a.size(), 44u + 2000u * 640u) << "600 frames at 60 Hz last at least 10 s";
  EXPECT_EQ(a, b);
}

TEST(Run, ProgramDumpsWithoutADisplay) {
  // --dump draws off screen: no display is needed, and with CI set a missing
  // GL context fails the run instead of falling back to the slow reference.
  const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
  if (std::FILE* probe = std::fopen(exe.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    GTEST_SKIP() << exe << " is not built";
  }
  const std::string dir = TestTempFolder("maindump");
  std::string out;
  std::FILE* p = popen(("env -u DISPLAY -u WAYLAND_DISPLAY " + exe + " --virtual --frames 30 --dump " + dir + " 2>&1").c_str(), "r");
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  const int status = p ? pclose(p) : -1;
  EXPECT_EQ(status, 0) << out;
  const char* ci = std::getenv("CI");
  // An unset or empty CI accepts the fallback, so a machine without a GL context can still pass.
  if (ci && *ci) {
    EXPECT_EQ(out.find("reference rasterizer"), std::string::npos) << out;
  }
  EXPECT_NE(out.find("orderly shutdown after 30 frames"), std::string::npos) << out;
}

TEST(MainMaths, Move3dMovesAlongTheRotatedYAxis) {
  Vec4_t p = {1.0f, 2.0f, 3.0f, 7.0f};
  Move3d(&p, 0, 0, 5.0f);
  EXPECT_FLOAT_EQ(p.vy, 7.0f);
  EXPECT_FLOAT_EQ(p.vx, 1.0f);
  EXPECT_FLOAT_EQ(p.vw, 7.0f);
  // A quarter turn about z turns +y toward -x.
  Vec4_t q = {0, 0, 0, 0};
  // A whole turn is 0x1000000, so 0x400000 is a quarter, and a move of 2 along +y ends at x = -2.
  // The sine and cosine are not exact here, hence the tolerance.
  Move3d(&q, 0x400000, 0, 2.0f);
  EXPECT_NEAR(q.vx, -2.0f, 1e-5f);
  EXPECT_NEAR(q.vy, 0.0f, 1e-5f);
}

TEST(MainMaths, EulerToOrientKeepsTranslationAndSetsBottomRow) {
  // The routine works on the engine matrix stack, as the matrix flow module
  // leaves it.
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000u, 0x400000u, 16, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  ASSERT_EQ(MemInit(&parms), 0u);
  MathInit();
  ASSERT_EQ(MatInit(3), 0u);
  ASSERT_EQ(MatNewStack(2, 8), 0u);
  MatSetStack(2);
  Mat_t m;
  // Filling with 9 shows which elements the routine writes: the rotation and the bottom row must
  // lose it, while 3, 7 and 11 hold the translation and must come through unchanged.
  for (int i = 0; i < 16; ++i) m.m[i] = 9.0f;
  m.m[3] = 4.0f;
  m.m[7] = 5.0f;
  m.m[11] = 6.0f;
  Orient3_t a = {0, 0, 0x1000000};  // a whole turn masks to none
  MathBasicEulerToOrientMat(&a, &m);
  const float want[16] = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want[i], 1e-6f) << i;
  // Shutdown runs in the reverse of the set-up order, so the matrix module goes while the heaps
  // still exist.
  MatShutdown();
  MemShutdown();
}

}  // namespace
