// vmvdump: lists an interface-movie file (or a bare image pair).
//   vmvdump MOVIEFILE
//   vmvdump MOVIE.dat CONSTANTS.cst
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "resfile/resfile.h"
#include "vmvdump/vmvdump.h"

namespace {

// Loads the two images of a movie, from one container file or from a pair of bare files, and
// prints the listing that Dump makes of them.
constexpr const char* kUsage =
    "usage: vmvdump MOVIEFILE | vmvdump MOVIE.dat CONSTANTS.cst\n"
    "Prints a listing of an interface movie: characters, timelines, imports, exports and scripts.\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  // argc counts the program name: 2 is a single container, 3 a pair.
  if (argc != 2 && argc != 3) return cli::Refuse();
  std::vector<u8> movie, constants;
  std::string error;
  if (argc == 3) {
    if (!cli::ReadFile(argv[1], &movie, &error) || !cli::ReadFile(argv[2], &constants, &error))
      return cli::Fail(error);
  } else {
    std::vector<u8> file;
    if (!cli::ReadFile(argv[1], &file, &error)) return cli::Fail(error);
    // Entry 0 of the container is the movie image, entry 1 its constants.
    if (!resfile::Extract(file, 0, movie, &error) || !resfile::Extract(file, 1, constants, &error))
      return cli::Fail(std::string(argv[1]) + ": not a movie file: " + error);
  }
  std::string text;
  // On refusal text carries the reason instead of a listing.
  if (!vmvdump::Dump(movie.data(), u32(movie.size()), constants.data(), u32(constants.size()), &text))
    return cli::Fail("refused: " + text);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("vmvdump", kUsage, Main, argc, argv); }
