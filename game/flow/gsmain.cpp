// The program's start-up, main loop and shutdown.
#include "game/flow/gsmain.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Source/Common/Resource/resman.h"
#include "Source/Common/absent/absent.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/main/consolelib.h"
#include "Source/NGC/main/platform_main.h"
#include "Source/NGC/main/veltra_main.h"
#include "game/flow/fmmodules.h"
#include "game/flow/gsflow.h"
#include "platform/os.h"
#include "platform/card.h"
#include "platform/script.h"
#include "ui/host/uilistener_standin.h"
#include "platform/vi.h"

u8 bExitGame = 0;
u8 bGoToMemoryManager = 0;

void QuitVeltra(unsigned char goToMenu) {
  bExitGame = 1;
  bGoToMemoryManager = goToMenu;
}

namespace {

std::FILE* g_log = nullptr;

void LogLine(const char* line) {
  if (!g_log) return;
  std::fputs(line, g_log);
  std::fputc('\n', g_log);
  std::fflush(g_log);
}

bool ParseCount(const char* text, s64* out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end || v < 0) return false;
  *out = s64(v);
  return true;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool VeltraParseOptions(int argc, char** argv, const char* defaultDisc, VeltraOptionsT* out, std::string* error) {
  *out = VeltraOptionsT{};
  out->disc = defaultDisc ? defaultDisc : "";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (int used = PlatVideoTakeOption(argv[i], value, &out->video, error)) {
      if (used < 0) return false;
      i += used - 1;
    } else if (arg == "--virtual") {
      out->virtualClock = true;
    } else if (arg == "--disc" || arg == "--frames" || arg == "--script" || arg == "--card-a" || arg == "--card-b") {
      if (!value) {
        *error = arg + " needs a value";
        return false;
      }
      ++i;
      if (arg == "--disc") {
        out->disc = value;
      } else if (arg == "--script") {
        out->script = value;
      } else if (arg == "--card-a" || arg == "--card-b") {
        (arg == "--card-a" ? out->cardA : out->cardB) = value;
      } else if (!ParseCount(value, &out->frames)) {
        *error = std::string("--frames needs a whole number of frames, not \"") + value + "\"";
        return false;
      }
    } else {
      *error = "unknown option \"" + arg + "\"";
      return false;
    }
  }
  return true;
}

// A reset restarts the console; on the host the run ends here, so say why.
static void LogReset(const PlatResetRequest& request) {
  if (g_log) {
    std::fprintf(g_log, "veltra: system reset (kind %d, menu %d)\n", static_cast<int>(request.reset),
                 static_cast<int>(request.forceMenu));
    std::fflush(g_log);
  }
}

int VeltraRun(const VeltraOptionsT& options, std::FILE* log) {
  if (!IsFolder(options.disc)) {
    std::fprintf(stderr, "veltra: --disc %s: no such folder\n", options.disc.c_str());
    return 2;
  }
  g_log = log;
  // Every way out lets go of the caller's log: it may be closed after the run.
  auto releaseLog = [] {
    FlowManagerC::SetLogFunc(nullptr);
    VeltraMainSetLogFunc(nullptr);
    g_log = nullptr;
  };
  PlatSetDiscRoot(options.disc.c_str());
  PlatSetClockMode(options.virtualClock ? PlatClockMode::Virtual : PlatClockMode::Real);
  PlatSetResetHook(LogReset);
  bExitGame = 0;
  bGoToMemoryManager = 0;
  if (log) AbsentPrintSubsystems(log);
  VeltraMainSetLogFunc(LogLine);
  FlowManagerC::SetLogFunc(LogLine);

  VeltraMainInit();
  for (s32 chan = 0; chan < 2; ++chan) {
    const std::string& card = chan == 0 ? options.cardA : options.cardB;
    if (!card.empty() && !PlatCardInsertFile(chan, card.c_str())) {
      std::fprintf(stderr, "veltra: --card-%c %s: unusable card image\n", 'a' + chan, card.c_str());
      VeltraMainShutdown();
      releaseLog();
      return 2;
    }
  }
  {
    std::string error;
    if (!PlatVideoApplyOptions(options.video, &error)) {
      std::fprintf(stderr, "veltra: %s\n", error.c_str());
      VeltraMainShutdown();
      releaseLog();
      return 2;
    }
  }
  UIListenerStandInReset();
  UIListenerStandInRegisterScript();
  // Devices register their script words while the engine starts, so the
  // script is read once they are all known.
  if (!options.script.empty()) {
    std::string error;
    if (!PlatScriptLoadFile(options.script.c_str(), &error)) {
      std::fprintf(stderr, "veltra: --script %s: %s\n", options.script.c_str(), error.c_str());
      VeltraMainShutdown();
      releaseLog();
      return 2;
    }
  }
  ResManInit();
  flowManager.Init();
  flowManager.SetVerboseFlags(0);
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
  if (options.frames == 0) QuitVeltra(0);
  while (!bExitGame) {
    u32 retrace = VIGetRetraceCount();
    flowManager.Process();
    ++frames;
    if (frames == options.frames) QuitVeltra(0);
    SysCheckReset();
    // Unless a frame's work waited for the display, wait here: frames keep to
    // the retrace rate.
    if (VIGetRetraceCount() == retrace) VIWaitForRetrace();
  }

  // Modes, race and interface stop before the main group's engine modules.
  for (int id = FG_NUM_GROUPS - 1; id >= 0; --id)
    if (flowManager.IsGroupStarted(id)) flowManager.StopGroup(id);
  flowManager.Shutdown();
  VeltraMainShutdown();
  PlatVideoStopPresenters();
  if (log) std::fprintf(log, "veltra: orderly shutdown after %lld frames\n", static_cast<long long>(frames));
  if (log) std::fflush(log);
  releaseLog();
  if (bGoToMemoryManager) PlatformGoToMemoryManager();
  return 0;
}
