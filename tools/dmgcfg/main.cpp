// dmgcfg: writes the body-damage configuration.
//   dmgcfg DIR            DIR/dmgcfg.dat, as the sample disc holds it
//   dmgcfg --entry FILE   the bare entry (a fuzz seed)
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "dmgcfg/dmgcfg.h"

namespace {
constexpr char kUsage[] = "usage: dmgcfg DIR | --entry FILE\n";

int Main(int argc, char** argv) {
  if (argc > 1 && cli::IsOption(argv[1]) && std::string(argv[1]) != "--entry") return cli::RefuseOption(argv[1]);
  std::string error;
  if (argc == 3 && std::string(argv[1]) == "--entry") {
    if (cli::IsOption(argv[2])) return cli::RefuseOption(argv[2]);
    if (!cli::WriteFile(argv[2], dmgcfg::SampleEntry(), &error)) {
      std::fprintf(stderr, "dmgcfg: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (argc != 2 || cli::IsOption(argv[1])) {
    return cli::Refuse();
  }
  if (!cli::MakeFolders(argv[1], &error) || !dmgcfg::WriteDiscFile(argv[1], &error)) {
    std::fprintf(stderr, "dmgcfg: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) { return cli::Run("dmgcfg", kUsage, Main, argc, argv); }
