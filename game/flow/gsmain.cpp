// The program's start-up, main loop and shutdown.
#include "game/flow/gsmain.h"
#include "game/modes/careertestwords.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdint>
#include <filesystem>
#include <iterator>

#include "Source/Common/Resource/resman.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/fileio/fileasync.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/main/platform_main.h"
#include "Source/NGC/main/veltra_main.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gsflow.h"
#include "game/race/autodrive.h"
#include "game/race/raceresults.h"
#include "game/world/car.h"
#include "platform/os.h"
#include "platform/card.h"
#include "platform/input.h"
#include "platform/dvd.h"
#include "platform/gx_backend.h"
#include "platform/script.h"
#include "platform/stop.h"
#include "Source/NGC/sound/snddevice.h"
#include "game/audio/nsnddevice.h"
#include "game/flow/gamemanager.h"
#include "game/replay/hlr.h"
#include "game/replay/marketing.h"
#include "game/render/vlanedevice.h"
#include "game/race/pitscript.h"
#include "game/race/racelogic.h"
#include "ui/host/transition.h"
#include "ui/fe3d/autographhost.h"
#include "game/flow/testwords.h"
#include "game/flow/testwords_run.h"
#include "game/modes/seasontestwords.h"
#include "game/modes/cardtestwords.h"
#include "ui/host/vui.h"
#include "ui/host/uilistener.h"
#include "ui/screens/msghandlers.h"
#include "platform/vi.h"

u8 bExitGame = 0;
u8 bGoToMemoryManager = 0;

void QuitVeltra(unsigned char goToMenu) {
  bExitGame = 1;
  bGoToMemoryManager = goToMenu;
}

namespace {
bool g_failed = false;
}  // namespace

void VeltraNoteFailure() { g_failed = true; }

namespace {

std::FILE* g_log = nullptr;

void LogLine(const char* line) {
  if (!g_log) return;
  std::fputs(line, g_log);
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

// A whole decimal number: digits only, no sign, no blanks.
bool ParseCount(const char* text, s64* out) {
  if (!text || !*text) return false;
  s64 v = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (v > (INT64_MAX - (*p - '0')) / 10) return false;
    v = v * 10 + (*p - '0');
  }
  *out = v;
  return true;
}

struct OptionT {
  const char* name;
  const char* value;  // null for a switch
  const char* help;
};
constexpr OptionT kOptions[] = {
    {"--disc", "DIR", "the folder that acts as the disc (default: the sample disc built with the program)"},
    {"--frames", "N", "stop after N frames of the main loop (a whole decimal number); a frame takes one retrace "
                      "(1/60 s), or several while loading, and script times count retraces"},
    {"--virtual", nullptr, "virtual clock: time moves only when the program waits, so runs repeat exactly"},
    {"--script", "FILE", "scripted input and injected faults, one event a line"},
    {"--card-a", "FILE", "memory-card image in slot A (a missing file becomes a freshly formatted card)"},
    {"--card-b", "FILE", "memory-card image in slot B (likewise)"},
    {"--dump", "DIR", "write every presented frame to DIR/frame_<retrace>.png"},
    {"--window", nullptr, "show the frames in a window"},
    {"--wav", "FILE", "write the sound to FILE (WAV, 32 kHz, 16-bit) instead of playing it"},
    {"--seed", "N", "the run's random seed (a whole decimal number; default 0)"},
    {"--results", "FILE", "write the results of each race that ends to FILE (JSON)"},
    {"--marketing", nullptr, "marketing capture mode: a race is recorded as one reel and looped for capture"},
    {"--verbose", nullptr, "name every function still answered by a stand-in, and log every motor and wheel-force change"},
    {"--help", nullptr, "print this help and exit (also -h)"},
};

// Two names of one file, whether it exists yet or not.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ea), ea);
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, eb), eb);
  return !ea && !eb && ca == cb;
}

// Why path cannot serve as the disc, or empty when it can.
std::string DiscProblem(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "no such folder";
  if (!S_ISDIR(st.st_mode)) return "not a folder (the disc is a folder of the disc's files)";
  return "";
}

// Why the results file cannot be written, or empty when it can. A file that
// does not exist yet is made and removed again, so the check is the same one
// the race's end will meet.
std::string ResultsProblem(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return "is a folder, not a file";
    if (::access(path.c_str(), W_OK) != 0) return std::string("cannot be written: ") + std::strerror(errno);
    return "";
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::string("cannot be written: ") + std::strerror(errno);
  ::close(fd);
  ::unlink(path.c_str());
  return "";
}

}  // namespace

std::string VeltraUsage() {
  std::string u = "usage: veltra";
  for (const OptionT& o : kOptions) {
    if (std::string(o.name) == "--help") continue;
    u += std::string(" [") + o.name + (o.value ? std::string(" ") + o.value : std::string()) + "]";
  }
  return u + "\n";
}

std::string VeltraHelp() {
  std::string h = VeltraUsage() + "Runs the game. Options:\n";
  for (const OptionT& o : kOptions) {
    std::string left = std::string("  ") + o.name + (o.value ? std::string(" ") + o.value : std::string());
    if (left.size() < 18) left.resize(18, ' ');
    h += left + " " + o.help + "\n";
  }
  return h;
}

bool VeltraParseOptions(int argc, char** argv, const char* defaultDisc, VeltraOptionsT* out, std::string* error) {
  *out = VeltraOptionsT{};
  out->disc = defaultDisc ? defaultDisc : "";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const OptionT* opt = nullptr;
    for (const OptionT& o : kOptions)
      if (arg == o.name) opt = &o;
    if (arg == "-h") opt = &kOptions[std::size(kOptions) - 1];
    if (!opt) {
      *error = "unknown option \"" + arg + "\"";
      return false;
    }
    if (!opt->value) {
      if (arg == "--virtual") out->virtualClock = true;
      else if (arg == "--marketing") out->marketing = true;
      else if (arg == "--verbose") out->verbose = true;
      else if (arg == "--window") PlatVideoTakeOption(arg.c_str(), nullptr, &out->video, error);
      else out->help = true;
      continue;
    }
    if (i + 1 >= argc) {
      *error = arg + " needs a value (" + opt->value + ")";
      return false;
    }
    const std::string value = argv[++i];
    if (arg == "--frames") {
      if (!ParseCount(value.c_str(), &out->frames)) {
        *error = "--frames needs a whole decimal number of frames, not \"" + value + "\"";
        return false;
      }
      continue;
    }
    if (arg == "--seed") {
      s64 seed = 0;
      if (!ParseCount(value.c_str(), &seed) || seed > 0xFFFFFFFFll) {
        *error = "--seed needs a whole decimal number from 0 to 4294967295, not \"" + value + "\"";
        return false;
      }
      out->seed = u32(seed);
      continue;
    }
    if (value.empty()) {
      *error = arg + " needs a " + opt->value + ", not an empty name";
      return false;
    }
    if (value[0] == '-') {
      *error = arg + " needs a " + opt->value + ", not \"" + value + "\" (write ./" + value +
               " for a name that starts with -)";
      return false;
    }
    if (arg == "--dump") {
      if (PlatVideoTakeOption(arg.c_str(), value.c_str(), &out->video, error) < 0) return false;
    } else if (arg == "--wav") {
      if (PlatAudioTakeOption(arg.c_str(), value.c_str(), &out->audio, error) < 0) return false;
    } else if (arg == "--disc") out->disc = value;
    else if (arg == "--script") out->script = value;
    else if (arg == "--results") out->results = value;
    else if (arg == "--card-a") out->cardA = value;
    else out->cardB = value;
  }
  if (!out->cardA.empty() && !out->cardB.empty() && SameFile(out->cardA, out->cardB)) {
    *error = "--card-a and --card-b name the same file (" + out->cardB + "): each slot needs its own card";
    return false;
  }
  return true;
}

// A reset restarts the console; on the host the run ends here, so say why.
static void LogReset(const PlatResetRequest& request) {
  if (g_log) {
    std::fprintf(g_log, "veltra: system reset (kind %d, menu %d): the console restarts, so the run ends here\n",
                 static_cast<int>(request.reset), static_cast<int>(request.forceMenu));
    std::fflush(g_log);
  }
  // The process ends without returning: finish the sound file now.
  PlatAudioStop();
}

int VeltraRun(const VeltraOptionsT& options, std::FILE* log) {
  if (const std::string why = DiscProblem(options.disc); !why.empty()) {
    std::fprintf(stderr, "veltra: --disc %s: %s\n", options.disc.c_str(), why.c_str());
    return 2;
  }
  // The results are checked before the race, as the sound and picture files are.
  if (!options.results.empty()) {
    if (const std::string why = ResultsProblem(options.results); !why.empty()) {
      std::fprintf(stderr, "veltra: --results %s: %s\n", options.results.c_str(), why.c_str());
      return 2;
    }
  }
  // A script that cannot be read is refused before start-up, as the files are.
  if (!options.script.empty()) {
    std::string why;
    if (!PlatScriptCheckFile(options.script.c_str(), &why)) {
      std::fprintf(stderr, "veltra: --script: %s\n", why.c_str());
      return 2;
    }
  }
  // So are a dump folder and a window that cannot be had: before any start-up line.
  {
    std::string error;
    if (!PlatVideoApplyOptions(options.video, &error)) {
      std::fprintf(stderr, "veltra: %s\n", error.c_str());
      return 2;
    }
  }
  g_log = log;
  // Nobody answers the start-up popup of a run with neither a window nor a
  // script: say so first, and how to play.
  if (log && !options.video.window && options.script.empty() && options.frames < 0) {
    std::fputs("veltra: no --window and no --script: nobody answers the start-up popup, so this run waits there "
               "until stopped (Ctrl+C); --window plays in a window, --script FILE or --frames N run without one\n",
               log);
    std::fflush(log);
  }
  // Every way out lets go of the caller's log: it may be closed after the run.
  auto releaseLog = [] {
    PlatAudioStop();
    PlatAudioSetLogFunc(nullptr);
    FlowManagerC::SetLogFunc(nullptr);
    GSSetLogFunc(nullptr);
    VeltraMainSetLogFunc(nullptr);
    PlatCardSetLogFunc(nullptr);
    FileAsyncSetLogFunc(nullptr);
    PlatInputSetLogFunc(nullptr);
    VuiSetLogFunc(nullptr);
    TransitionSetLogFunc(nullptr);
    UIListenerSetLogFunc(nullptr);
    g_log = nullptr;
    PlatVideoStopPresenters();
    PlatStopRestoreSignals();
    MathSetRandomSeedSalt(0);
    RaceResultsSetFile("");
    GameSetMarketingSetting(0);
  };
  // Ctrl+C, SIGTERM and the window's close stop the run in order.
  PlatStopClear();
  PlatStopCatchSignals();
  PlatDvdSetRoot(options.disc.c_str());
  PlatSetClockMode(options.virtualClock ? PlatClockMode::Virtual : PlatClockMode::Real);
  PlatSetResetHook(LogReset);
  MathSetRandomSeedSalt(options.seed);
  RaceResultsSetFile(options.results.c_str());
  bExitGame = 0;
  bGoToMemoryManager = 0;
  g_failed = false;
  if (log) {
    if (options.verbose)
      AbsentPrintSubsystems(log);
    else
      AbsentPrintSubsystemCounts(log);
  }
  VeltraMainSetLogFunc(LogLine);
  FlowManagerC::SetLogFunc(LogLine);
  GSSetLogFunc(LogLine);
  PlatCardSetLogFunc(LogLine);
  FileAsyncSetLogFunc(LogLine);
  VuiSetLogFunc(LogLine);
  TransitionSetLogFunc(LogLine);
  UIListenerSetLogFunc(LogLine);
  PlatAudioSetLogFunc(LogLine);
  // The sound's frames run from here, so a WAV file is as long as the run.
  {
    std::string error;
    if (!PlatAudioStart(options.audio, &error)) {
      std::fprintf(stderr, "veltra: %s\n", error.c_str());
      releaseLog();
      return 2;
    }
  }

  CarPhysResetRunCounters();
  VeltraMainInit();
  for (s32 chan = 0; chan < 2; ++chan) {
    const std::string& card = chan == 0 ? options.cardA : options.cardB;
    std::string why;
    // A slot holds the card its option names or none, whatever an earlier
    // run in the same process left there.
    if (card.empty()) PlatCardEject(chan);
    if (!card.empty() && !PlatCardInsertFile(chan, card.c_str(), 16, &why)) {
      std::fprintf(stderr, "veltra: --card-%c %s: %s\n", 'a' + chan, card.c_str(), why.c_str());
      VeltraMainShutdown();
      releaseLog();
      return 2;
    }
  }
  // A run that shows no picture copies no frame (a back end a test installs
  // later draws, and copies, as ever).
  plat::gx::SetCopiesUnseen(options.video.dumpDir.empty() && !options.video.window);
  struct CopiesSeenAgain {
    ~CopiesSeenAgain() { plat::gx::SetCopiesUnseen(false); }
  } copiesSeenAgain;
  PlatInputRegisterScript();
  PlatDvdRegisterScript();
  // Motors and wheel forces change many times a race: their lines are for --verbose.
  PlatInputSetLogFunc(options.verbose ? LogLine : nullptr);
  UIListenerSetInteractive(options.video.window);
  // A window is the interactive game: controllers, else the keyboard.
  if (options.video.window) {
    std::string error;
    if (!PlatInputUseSdl(true, &error)) std::fprintf(stderr, "veltra: %s\n", error.c_str());
  }
  UIListenerResetRecord();
  UIListenerRegisterScript();
  TestWordsReset();
  TestRunWordsReset();
  TestRunWordsAdd();
  SeasonTestWordsRegister();
  CardTestWordsReset();
  CardTestWordsRegister();
  TestWordsRegisterScript();
  CareerTestWordsReset();
  CareerTestWordsAdd();
  TransitionReset();
  MsgGeneralReset();
  VuiRegisterScript();
  SndDeviceRegisterScript();
  NSndDeviceRegisterScript();
  AutographHostRegisterScript();
  HlrScriptReset();
  HlrResetState();
  HlrRegisterScript();
  VictoryLaneScriptReset();
  VictoryLaneRegisterScript();
  PitScriptReset();
  PitScriptRegister();
  RacePreRaceRegisterScript();
  MarketingReset();
  MarketingScriptReset();
  MarketingRegisterScript();
  GameSetMarketingSetting(options.marketing ? 1 : 0);
  // Devices register their script words while the engine starts, so the
  // script is read once they are all known.
  if (!options.script.empty()) {
    std::string error;
    if (!PlatScriptLoadFile(options.script.c_str(), &error)) {
      std::fprintf(stderr, "veltra: --script: %s\n", error.c_str());
      VeltraMainShutdown();
      releaseLog();
      return 2;
    }
  }
  ResManInit();
  flowManager.Init();
  flowManager.SetVerboseFlags(0);
  GSCheckQueuedTransitions(flowManager);
  // Both start their stage's modules at once, so the main stage's engine
  // modules run before the first frame.
  flowManager.StartGroup(FG_MAIN, -1);
  // Without its data the game cannot run: stop in order and say why.
  if (const char* dbError = FMDBGetStartError()) {
    std::fprintf(stderr, "veltra: %s\n", dbError);
    flowManager.StopGroup(FG_MAIN);
    flowManager.Shutdown();
    VeltraMainShutdown();
    releaseLog();
    return 1;
  }
  flowManager.StartGroup(FG_INTERFACE, -1);
  SysEnableReset(1);

  s64 frames = 0;
  PlatStopReason stop = PlatStopReason::kNone;
  if (options.frames == 0) QuitVeltra(0);
  while (!bExitGame) {
    u32 retrace = VIGetRetraceCount();
    if (options.frameHook) options.frameHook(frames);
    RaceAutoDriveFrame();
    flowManager.Process();
    TransitionFrameEnd();
    VuiScriptFrame();
    SndDeviceProcess();
    CareerTestWordsProcess();
    NSndDeviceProcess();
    ++frames;
    if (frames == options.frames) QuitVeltra(0);
    if (stop == PlatStopReason::kNone && (stop = PlatStopRequested()) != PlatStopReason::kNone) {
      char line[96];
      std::snprintf(line, sizeof line, "veltra: stop asked by %s", PlatStopReasonText(stop));
      LogLine(line);
      QuitVeltra(0);
    }
    SysCheckReset();
    // Unless a frame's work waited for the display, wait here: frames keep to
    // the retrace rate.
    if (VIGetRetraceCount() == retrace) VIWaitForRetrace();
  }

  SndDeviceShutdown();
  NSndDeviceShutdown();
  AutographHostShutdown();
  // Modes, race and interface stop before the main group's engine modules.
  for (int id = FG_NUM_GROUPS - 1; id >= 0; --id)
    if (flowManager.IsGroupStarted(id)) flowManager.StopGroup(id);
  flowManager.Shutdown();
  VeltraMainShutdown();
  PlatVideoStopPresenters();
  PlatInputStopSdl();
  if (log) std::fprintf(log, "veltra: orderly shutdown after %lld frames\n", static_cast<long long>(frames));
  if (log) std::fflush(log);
  releaseLog();
  if (bGoToMemoryManager) PlatformGoToMemoryManager();
  if (const int code = PlatStopExitCode(stop)) return code;
  if (VuiScriptFailed()) return 2;  // a `vui expect` line did not hold
  if (const u32 lost = PlatVideoFramesNotWritten()) {
    std::fprintf(stderr, "veltra: %u frames could not be written\n", unsigned(lost));
    return 1;
  }
  return g_failed ? 1 : 0;
}
