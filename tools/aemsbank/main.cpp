// aemsbank: writes event-module banks of the sample disc's graphs.
//   aemsbank CLASS OUT.aems   the graph of a race class (engines: rpm to pitch,
//                             throttle to volume; others: looped noise) over
//                             a generated sample bank
//   aemsbank seeds DIR        the fuzz seeds of fuzz_aemsbank
#include <cstdio>
#include <string>

#include "aemsbank/aemsbank.h"
#include "cli/cli.h"
#include "vormsys/vormsys.h"

namespace {

constexpr const char* kUsage =
    "usage: aemsbank CLASS OUT.aems   writes a bank of the race class's graph\n"
    "       aemsbank seeds DIR        writes fuzz seeds under DIR\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  if (argc != 3 || cli::IsOption(argv[1]) || cli::IsOption(argv[2])) {
    return cli::Refuse();
  }
  std::string error;
  const std::string what = argv[1];
  if (what == "seeds") {
    if (!aemsbank::WriteSeeds(argv[2], &error)) {
      std::fprintf(stderr, "aemsbank: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  const vormsys::ClassRow* row = nullptr;
  for (const vormsys::ClassRow& r : vormsys::kClasses)
    if (what == r.name && !r.global) row = &r;
  if (!row) {
    std::fprintf(stderr, "aemsbank: no race class named %s\n", what.c_str());
    return 1;
  }
  std::vector<u8> image;
  if (!aemsbank::DiscBank({aemsbank::ClassGraph(*row)}, &image, &error) ||
      !cli::WriteFile(argv[2], image, &error)) {
    std::fprintf(stderr, "aemsbank: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("aemsbank", kUsage, Main, argc, argv); }
