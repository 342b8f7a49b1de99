// sndrender: plays a script of timed sound-library lines (banks, patches,
// stop, vol, pitch, pan) on the host voice engine in the virtual clock and
// writes the output as a WAV file (see sndrender.h).
//   sndrender SCRIPT OUT.wav [--channels 1|2|4] [--log]
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/cli.h"
#include "sndrender/sndrender.h"

namespace {

constexpr const char* kUsage =
    "usage: sndrender SCRIPT OUT.wav [--channels 1|2|4] [--log]\n"
    "SCRIPT lines: MS bank NAME FILE [async] | MS patch SOUND BANK INDEX [key K] [vel V] [vol V] [pan AZ] |\n"
    "MS stop SOUND | MS vol SOUND V | MS pitch SOUND MULT | MS pan SOUND AZIMUTH | MS end\n"
    "--log prints each line's result (a handle or an error code).\n";

int Main(int argc, char** argv) {
  std::vector<std::string> pos;
  sndrender::Options o;
  bool printLog = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--channels" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v != "1" && v != "2" && v != "4") {
        std::fprintf(stderr, "sndrender: --channels takes 1, 2 or 4, not \"%s\"\n", v.c_str());
        return 2;
      }
      o.channels = u32(std::stoul(v));
    } else if (a == "--log") {
      printLog = true;
    } else if (cli::IsOption(a)) {
      std::fprintf(stderr, "sndrender: unknown option \"%s\"\n", a.c_str());
      return 2;
    } else {
      pos.push_back(a);
    }
  }
  if (pos.size() != 2) {
    return cli::Refuse();
  }
  std::string text, error;
  if (!cli::ReadText(pos[0], &text, &error)) {
    std::fprintf(stderr, "sndrender: %s\n", error.c_str());
    return 1;
  }
  std::vector<std::string> log;
  if (!sndrender::Render(text, std::filesystem::path(pos[0]).parent_path().string(), pos[1], o, &log, &error)) {
    std::fprintf(stderr, "sndrender: %s: %s\n", pos[0].c_str(), error.c_str());
    return 1;
  }
  if (printLog)
    for (const std::string& l : log) std::printf("%s\n", l.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("sndrender", kUsage, Main, argc, argv); }
