// propgen: writes the track props' resource files.
//   propgen DIR    DIR/tk_sky.dat, as the sample disc holds it
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "propgen/propgen.h"

namespace {
constexpr char kUsage[] = "usage: propgen DIR\n";

int Main(int argc, char** argv) {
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
