// propgen: writes the track props' resource files.
//   propgen DIR            DIR/tk_sky.dat, tk_score.dat, simpobj.dat and tk_pbnr.dat, as the sample disc holds them
//   propgen --seeds DIR    the fuzz seeds of the props' loaders under DIR/fuzz_trackprops/
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "propgen/propgen.h"

namespace {
constexpr char kUsage[] = "usage: propgen DIR | --seeds DIR\n";

int Main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--seeds") {
    if (cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
    std::string error;
    if (!propgen::WriteSeeds(argv[2], &error)) {
      std::fprintf(stderr, "propgen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 2 || cli::IsOption(argv[1])) return argc == 2 ? cli::RefuseOption(argv[1]) : cli::Refuse();
  std::string error;
  if (!cli::MakeFolders(argv[1], &error) || !propgen::WriteDiscFiles(argv[1], &error)) {
    std::fprintf(stderr, "propgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) { return cli::Run("propgen", kUsage, Main, argc, argv); }
