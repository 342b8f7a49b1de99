// saveseeds DIR : writes the save-file fuzz target's seed corpus under
// DIR/fuzz_savefile/.
#include <string>

#include "cli/cli.h"
#include "saveseeds/saveseeds.h"

namespace {

// Checks for exactly one non-option argument, makes that folder, then has WriteSeeds fill it,
// stopping at the first step that fails.
constexpr const char* kUsage =
    "usage: saveseeds DIR\n"
    "Writes the save-file fuzz target's seeds under DIR/fuzz_savefile/ (made if missing).\n";

int Main(int argc, char** argv) {
  if (argc != 2) return cli::Refuse();
  if (cli::IsOption(argv[1])) return cli::RefuseOption(argv[1]);
  std::string error;
  if (!cli::MakeFolders(argv[1], &error)) return cli::Fail(error);
  // WriteSeeds returns a bare bool, so the message can name the folder but not the seed that
  // failed.
  if (!saveseeds::WriteSeeds(argv[1])) return cli::Fail(std::string("writing the seeds under ") + argv[1] + " failed");
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("saveseeds", kUsage, Main, argc, argv); }
