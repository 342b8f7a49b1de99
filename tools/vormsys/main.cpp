// vormsys: writes the race audio's audio-core descriptors.
//   vormsys system OUT   the system descriptor (nsound.dat resource 5)
//   vormsys compat OUT   the compatibility descriptor (resource 6)
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "vormsys/vormsys.h"

namespace {

constexpr const char* kUsage =
    "usage: vormsys system OUT   writes the system descriptor\n"
    "       vormsys compat OUT   writes the compatibility descriptor\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  const std::string what = argc == 3 ? argv[1] : "";
  if ((what != "system" && what != "compat") || cli::IsOption(argv[2])) {
    return cli::Refuse();
  }
  std::string error;
  if (!cli::WriteFile(argv[2], what == "system" ? vormsys::SystemDescriptor() : vormsys::CompatDescriptor(), &error)) {
    std::fprintf(stderr, "vormsys: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("vormsys", kUsage, Main, argc, argv); }
