// What a new user meets first: bad options refused before any start-up line,
// a first line that says what a run with nobody at the pad does, a log kept
// short of motor lines unless --verbose, and a WAV file that is whole
// however the run ends.
#include "build_paths.h"
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/engine_state.h"
#include "support/veltra_run.h"
#include "veltra_exe.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"
#include "platform/byteorder.h"
#include "platform/pad.h"
#include "platform/stop.h"

namespace {

std::string RunLogged(const VeltraOptionsT& o, int* rc) {
  AbsentResetAll();
  return TestRunVeltra(o, "", rc);
}

VeltraOptionsT Virtual(s64 frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  return o;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A dump folder that is a file and a script that cannot be read are refused
// with exit 2 before the engine starts: no start-up line is printed.
TEST(NewUser, BadDumpAndScriptAreRefusedBeforeStartUp) {
  const std::string dir = TestTempFolder("newuser");
  const std::string file = dir + "/plain.txt";
  WriteFile(file, "x");
  struct Case {
    const char* name;
    std::string dump, script;
    const char* says;
  } cases[] = {
      {"dump to a file", file, "", "--dump "},
      {"dump under a file", file + "/frames", "", "--dump "},
      {"missing script", "", dir + "/no-such.script", "cannot open script "},
      {"script that is a folder", "", dir, "is a folder, not a script"},
  };
  for (const Case& c : cases) {
    VeltraOptionsT o = Virtual(5);
    o.video.dumpDir = c.dump;
    o.script = c.script;
    testing::internal::CaptureStderr();
    int rc = -1;
    const std::string log = RunLogged(o, &rc);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 2) << c.name;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(log.find("init: "), std::string::npos) << c.name << ": " << log;
    EXPECT_EQ(log.find("absent: "), std::string::npos) << c.name;
  }
}

// With neither a window nor a script nor a frame count nobody answers the
// boot's popup: the first line says so and what to do instead.
s64 g_stopAt = -1;
void StopAt(s64 frame) {
  if (frame == g_stopAt) PlatStopRequest(PlatStopReason::kWindowClosed);
}
TEST(NewUser, ARunWithNobodyAtThePadSaysHowToPlayFirst) {
  VeltraOptionsT o = Virtual(-1);
  g_stopAt = 60;
  o.frameHook = StopAt;
  int rc = -1;
  const std::string log = RunLogged(o, &rc);
  EXPECT_EQ(rc, 0) << log;
  const std::string first = log.substr(0, log.find('\n'));
  EXPECT_NE(first.find("nobody answers the start-up popup"), std::string::npos) << first;
  EXPECT_NE(first.find("--window"), std::string::npos) << first;
  EXPECT_NE(first.find("--script"), std::string::npos) << first;
  // A run with a frame count or a script is not told.
  const std::string counted = RunLogged(Virtual(30), &rc);
  EXPECT_EQ(counted.find("nobody answers"), std::string::npos);
  EXPECT_NE(counted.find("a script line \"<retrace> popup N\" presses button N"), std::string::npos) << counted;
}

// Motor changes are logged only with --verbose; they are recorded either way.
void Rumble(s64 frame) {
  if (frame == 10) PADControlMotor(0, PAD_MOTOR_RUMBLE);
  if (frame == 12) PADControlMotor(0, PAD_MOTOR_STOP);
}
TEST(NewUser, MotorLinesAreForVerbose) {
  for (bool verbose : {false, true}) {
    VeltraOptionsT o = Virtual(20);
    o.verbose = verbose;
    o.frameHook = Rumble;
    int rc = -1;
    const std::string log = RunLogged(o, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(log.find("input: motor 0 on") != std::string::npos, verbose) << log;
  }
}

// The WAV file's header matches what is in the file however the run ends:
// its frame count, `test exit`, a signal (stopped in order), a reset (the
// process ends without returning) and a second signal (ended at once).
struct WavHeader {
  u32 riff = 0, data = 0;
  size_t fileSize = 0;
};
WavHeader ReadWav(const std::string& path) {
  WavHeader h;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return h;
  u8 b[44] = {};
  if (std::fread(b, 1, 44, f) == 44) {
    h.riff = plat::le32(b + 4);
    h.data = plat::le32(b + 40);
  }
  std::fseek(f, 0, SEEK_END);
  h.fileSize = size_t(std::ftell(f));
  std::fclose(f);
  return h;
}

// Runs the program with --wav and a script; `signals` signals are sent once
// the front end is reached. Returns the exit status.
int RunProgram(const std::string& wav, const std::string& script, int signals, std::string* log) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const std::string exe = Veltra();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    execl(exe.c_str(), exe.c_str(), "--virtual", "--wav", wav.c_str(), "--script", script.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  char buf[4096];
  ssize_t n;
  int sent = 0;
  while ((n = read(out[0], buf, sizeof buf)) > 0) {
    log->append(buf, size_t(n));
    if (sent < signals && log->find("-> 5 \"Interface Frontend\"") != std::string::npos) {
      while (sent < signals) {
        kill(pid, SIGINT);
        if (++sent < signals) usleep(200 * 1000);  // the first is taken before the second comes
      }
    }
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(NewUser, TheWavFileIsWholeHoweverTheRunEnds) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string dir = TestTempFolder("newuserwav");
  struct Case {
    const char* name;
    const char* script;
    int signals;
  } cases[] = {
      {"test exit", "20 popup 0\n40 popup 0\n600 test exit\n", 0},
      {"reset", "20 popup 0\n40 popup 0\n600 reset down\n605 reset up\n", 0},
      {"one signal", "20 popup 0\n40 popup 0\n", 1},
      {"two signals", "20 popup 0\n40 popup 0\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string script = dir + "/run.script", wav = dir + "/run.wav";
    WriteFile(script, c.script);
    std::remove(wav.c_str());
    std::string log;
    RunProgram(wav, script, c.signals, &log);
    const WavHeader h = ReadWav(wav);
    ASSERT_GE(h.fileSize, 44u) << log;
    EXPECT_GT(h.data, 0u) << "the header counts the sound written\n" << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    EXPECT_EQ(h.riff, h.data + 36);
    EXPECT_EQ(h.data % 4, 0u);
    if (c.signals == 2) {
      // Ended at once: the header counts what had reached the file by its last update.
      EXPECT_LE(h.data, h.fileSize - 44);
    } else {
      EXPECT_EQ(h.data, h.fileSize - 44) << log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
    }
  }
}

}  // namespace

namespace {
// The fuzz script's help lists every target with its longest input, as it says.
TEST(NewUser, FuzzHelpListsEveryTargetsInputLength) {
  const std::string root = VELTRA_SOURCE_DIR;
  int rc = -1;
  const std::string help = Shell("bash " + root + "/scripts/fuzz.sh --help", &rc);
  ASSERT_EQ(rc, 0) << help;
  EXPECT_NE(help.find("longest input"), std::string::npos) << help;
  int targets = 0;
  for (const auto& e : std::filesystem::directory_iterator(root + "/fuzz")) {
    const std::string name = e.path().stem().string();
    if (e.path().extension() != ".cpp" || name.rfind("fuzz_", 0) != 0) continue;
    ++targets;
    EXPECT_TRUE(std::regex_search(help, std::regex("\n  " + name + " +[0-9]+\n"))) << name;
  }
  EXPECT_GT(targets, 50);
}
}  // namespace
