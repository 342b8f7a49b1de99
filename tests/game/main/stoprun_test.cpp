// The program as a user meets it: Ctrl+C, SIGTERM and the window's close stop
// it in order with their exit codes; a window with no display, a results file
// that cannot be written and a disc that is a file are refused up front; the
// start-up listing of absent subsystems is short unless asked to be long.
#include "build_paths.h"
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_state.h"
#include "veltra_exe.h"
#include "support/veltra_run.h"

#include "Source/Common/absent/absent.h"
#include "game/flow/gsmain.h"
#include "platform/stop.h"

namespace {

std::string RunLogged(const VeltraOptionsT& o, int* rc) {
  AbsentResetAll();
  std::vector<char> buf(1 << 20, '\0');
  std::FILE* f = fmemopen(buf.data(), buf.size() - 1, "w");
  *rc = VeltraRun(o, f);
  std::fclose(f);
  return buf.data();
}

VeltraOptionsT Virtual(s64 frames) {
  VeltraOptionsT o;
  o.disc = TestDiscRoot();
  o.virtualClock = true;
  o.frames = frames;
  return o;
}

// What the frame hook does at frame 10.
int g_signal = 0;
bool g_close = false;
void AskToStop(s64 frame) {
  if (frame != 10) return;
  if (g_signal) raise(g_signal);
  if (g_close) PlatStopRequest(PlatStopReason::kWindowClosed);
}

// A signal or the window's close during the run stops it in order at the end
// of that frame, whatever --frames says, with the signal's exit code.
TEST(Stop, SignalsAndTheWindowsCloseStopTheRunInOrder) {
  struct Case {
    int signal;
    bool close;
    int rc;
    const char* says;
  } cases[] = {
      {SIGINT, false, 130, "veltra: stop asked by SIGINT"},
      {SIGTERM, false, 143, "veltra: stop asked by SIGTERM"},
      {0, true, 0, "veltra: stop asked by the window's close request"},
  };
  for (const Case& c : cases) {
    g_signal = c.signal;
    g_close = c.close;
    VeltraOptionsT o = Virtual(-1);
    o.frameHook = AskToStop;
    int rc = -1;
    const std::string log = RunLogged(o, &rc);
    EXPECT_EQ(rc, c.rc) << c.says;
    const size_t at = log.find(c.says);
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find("flow: stop group 0 \"Main Group\"", at), std::string::npos) << log;
    EXPECT_NE(log.find("veltra: orderly shutdown after 11 frames", at), std::string::npos) << log;
  }
  g_signal = 0;
  g_close = false;
  // The handlers are given back after the run.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// The program itself, headless and with no frame limit: a signal sent once
// it reached the front end stops it in order with 128 + the signal.
TEST(Stop, TheProgramStopsInOrderOnASignal) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::string script = TestTempFolder("stoprun") + "/popups.script";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("20 popup 0\n40 popup 0\n", f);
    std::fclose(f);
  }
  for (int sig : {SIGINT, SIGTERM}) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      execl(exe.c_str(), exe.c_str(), "--virtual", "--wav", "/dev/null", "--script", script.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string log;
    char buf[4096];
    bool sent = false;
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
      log.append(buf, size_t(n));
      if (!sent && log.find("-> 5 \"Interface Frontend\"") != std::string::npos) {
        kill(pid, sig);
        sent = true;
      }
    }
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(sent) << log;
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig << "\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << log;
    EXPECT_NE(log.find(sig == SIGINT ? "stop asked by SIGINT" : "stop asked by SIGTERM"), std::string::npos) << log;
    EXPECT_NE(log.find("veltra: orderly shutdown after"), std::string::npos) << log;
  }
}

// --window with no display, or one that cannot be reached, says why and
// exits 2 before anything runs.
TEST(Window, WithoutADisplayTheProgramSaysWhyAndExitsNonZero) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  for (const char* env : {"env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER",
                          "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:987"}) {
    int rc = -1;
    const std::string out = Shell(std::string(env) + " " + exe + " --virtual --frames 30 --window", &rc);
    EXPECT_EQ(rc, 2) << env << "\n" << out;
    EXPECT_NE(out.find("veltra: --window: "), std::string::npos) << out;
    EXPECT_TRUE(out.find("no display") != std::string::npos || out.find("no window support") != std::string::npos)
        << out;
    EXPECT_EQ(out.find("orderly shutdown"), std::string::npos) << out;
  }
}

// A results file that cannot be written, and a disc that is not a folder,
// are refused before the run with exit code 2 and the reason.
TEST(Options, UnusableResultsFileAndDiscAreRefusedUpFront) {
  const std::string dir = TestTempFolder("stoprun");
  const std::string file = dir + "/plain.txt";
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  struct Case {
    const char* name;
    std::string results, disc;
    const char* says;
  } cases[] = {
      {"results in a missing folder", dir + "/no/such/folder/r.json", "", "--results "},
      {"results that is a folder", dir, "", "is a folder, not a file"},
      {"results under a file", file + "/r.json", "", "cannot be written"},
      {"disc that is a file", "", file, "not a folder"},
      {"disc that does not exist", "", dir + "/nowhere", "no such folder"},
  };
  for (const Case& c : cases) {
    VeltraOptionsT o = Virtual(5);
    o.results = c.results;
    if (!c.disc.empty()) o.disc = c.disc;
    testing::internal::CaptureStderr();
    int rc = -1;
    const std::string log = RunLogged(o, &rc);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 2) << c.name;
    EXPECT_NE(err.find(c.says), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(log.find("flow: start group"), std::string::npos) << c.name;
  }
  // A file that can be written is not left behind by the check.
  VeltraOptionsT o = Virtual(5);
  o.results = dir + "/new.json";
  std::remove(o.results.c_str());
  int rc = -1;
  RunLogged(o, &rc);
  EXPECT_EQ(rc, 0);
  struct stat st;
  EXPECT_NE(::stat(o.results.c_str(), &st), 0);
}

// Start-up lists the absent subsystems one line each with a count; --verbose
// names every function.
TEST(Options, NoAbsentListingOnceEverySubsystemIsBuilt) {
  int rc = -1;
  const std::string brief = RunLogged(Virtual(1), &rc);
  ASSERT_EQ(rc, 0);
  VeltraOptionsT o = Virtual(1);
  o.verbose = true;
  const std::string verbose = RunLogged(o, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(brief.find("absent: "), std::string::npos) << brief;
  EXPECT_EQ(verbose.find("absent: "), std::string::npos) << verbose;
  std::vector<char*> argv = {const_cast<char*>("veltra"), const_cast<char*>("--verbose")};
  VeltraOptionsT parsed;
  std::string err;
  ASSERT_TRUE(VeltraParseOptions(int(argv.size()), argv.data(), "DEF", &parsed, &err)) << err;
  EXPECT_TRUE(parsed.verbose);
}

// The help lists every option and says that --frames counts frames while
// scripts count retraces.
TEST(Options, HelpNamesEveryOptionAndHowFramesAndRetracesDiffer) {
  const std::string help = VeltraHelp();
  for (const char* option : {"--disc", "--frames", "--virtual", "--script", "--card-a", "--card-b", "--dump",
                             "--window", "--wav", "--seed", "--results", "--marketing", "--verbose", "--help"})
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos) << option << "\n" << help;
  EXPECT_NE(help.find("script times count retraces"), std::string::npos) << help;
}

// A drive state said while the game loads (the front end, then the demo)
// brings up the disc-error screen at the next frame; the log says when it
// comes, with its text, and when the state changes back and it is left. A
// controller plugged in then ends the demo.
TEST(Disc, AStateSaidWhileLoadingShowsTheScreenAndIsLogged) {
  AbsentResetAll();
  int rc = -1;
  const std::string log = TestRunVeltra(Virtual(4000),
                                        "20 popup 0\n40 popup 0\n60 test demo 3\n62 disc cover-open\n300 disc ready\n"
                                        "340 plug 0 pad\n341 test exit\n",
                                        &rc);
  EXPECT_EQ(rc, 0) << log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(log,
                             {"disc: the drive reports cover-open: the disc-error screen shows \"The Disc Cover is "
                              "open.\" \"If you want to continue the game,\" \"please close the Disc Cover.\"",
                              "disc: the drive reports ready: the disc-error screen is left after", "frontend: exit",
                              "veltra: orderly shutdown"},
                             &missing))
      << missing << "\n" << log;
  // Shown from the first frame after the state came until it went.
  const size_t at = log.find("is left after ");
  ASSERT_NE(at, std::string::npos);
  const int retraces = std::atoi(log.c_str() + at + 14);
  EXPECT_GT(retraces, 150) << log;
  EXPECT_LE(retraces, 240) << log;
}

}  // namespace
