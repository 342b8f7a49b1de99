// dbbuild OUT [SOURCE]: writes a database image from a source file (default:
// the game database's source). dbbuild --season-tables: prints the season
// tables' rows made by rule, as the database source holds them;
// dbbuild --career-tables the career's.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "dbbuild/dbbuild.h"
#include "dbbuild/careertables.h"
#include "dbbuild/seasontables.h"

namespace {

// Turns the command line into one of three jobs: printing either set of generated rows to stdout,
// or building an image and writing it to OUT. The build reads the source, makes the image in
// memory and only then writes, so a failed read or build ends the run before OUT is written.
constexpr const char* kUsage =
    "usage: dbbuild OUT [SOURCE]\n"
    "       dbbuild --season-tables\n"
    "       dbbuild --career-tables\n"
    "Writes the database image OUT built from the statements in SOURCE (default: the game's own database).\n"
    "--season-tables prints the season calendars, points and history rows that the game's source holds.\n"
    "--career-tables prints the career's rating, price, contract and sponsor rows that the game's source holds.\n";

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "dbbuild: %s\n", message.c_str());
  return code;
}

int Main(int argc, char** argv) {
  // Matches only as the sole argument; with a second one, argc is 3 and control falls through to
  // the checks below.
  if (argc == 2 && std::string(argv[1]) == "--season-tables") {
    std::fputs(dbbuild::SeasonTablesSource().c_str(), stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--career-tables") {
    std::fputs(dbbuild::CareerTablesSource().c_str(), stdout);
    return 0;
  }
  if (argc < 2 || argc > 3) {
    return cli::Refuse();
  }
  // Runs before any file is read or written, so a mistyped option is not taken for OUT or SOURCE.
  for (int i = 1; i < argc; ++i)
    if (cli::IsOption(argv[i])) return Fail(std::string("unknown option \"") + argv[i] + "\"", 2);
  std::string source = dbbuild::kVeltraSource;
  std::string error;
  if (argc > 2) {
    if (!cli::ReadText(argv[2], &source, &error)) return Fail(error);
    if (source.find_first_not_of(" \t\r\n") == std::string::npos) return Fail(std::string(argv[2]) + ": no statements");
  }
  std::vector<u8> image;
  // Captured by reference, so the image and error text filled in by BuildImage are still here
  // after the engine call returns.
  bool ok = dbbuild::WithEngine([&] { return dbbuild::BuildImage(source, &image, &error); });
  if (!ok) return Fail(error);
  if (!cli::WriteFile(argv[1], image, &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("dbbuild", kUsage, Main, argc, argv); }
