// cargen DIR: writes the sample disc's cardata.dat;
// cargen seeds DIR: the fuzz seeds of the car data.
#include <cstdio>
#include <cstring>
#include <string>

#include "cargen/cargen.h"
#include "cli/cli.h"

namespace {
constexpr char kUsage[] =
    "usage: cargen DIR        writes DIR/cardata.dat\n"
    "       cargen seeds DIR  writes the fuzz seeds under DIR/fuzz_cardata and DIR/fuzz_msdw\n";
int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  if (argc == 3 && std::strcmp(argv[1], "seeds") == 0)
    return cargen::WriteSeeds(argv[2]) ? 0 : cli::Fail(std::string("cannot write seeds into ") + argv[2]);
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  if (!cargen::WriteDiscFiles(argv[1], &error)) return cli::Fail(error);
  return 0;
}
}  // namespace

int main(int argc, char** argv) { return cli::Run("cargen", kUsage, Main, argc, argv); }
