// silog: writes a saved-input log for playback from its text form, or prints
// a recorded log as text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "silog/silog.h"

namespace {
// Converts a saved-input log to or from its text form: Body picks the direction from the first
// argument, holds the whole source and result in memory, and exits with 1 when a step fails.
constexpr const char* kUsage =
    "usage: silog write TEXT LOG | silog dump LOG OUT\n"
    "write: turns a text of records (\"<ms> input <type> <state> <controller>\", \"<ms> pointer <x> <y>\",\n"
    "\"<ms> word <n>\", \"<ms> linked <name>\", \"<ms> grab\") into a saved-input log.\n"
    "dump: prints a log as that text into OUT (\"-\" for standard output).\n";

int Body(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  // strcmp gives nonzero on a mismatch, so this refuses a first word that differs from both.
  if (argc != 4 || (std::strcmp(argv[1], "write") && std::strcmp(argv[1], "dump"))) return cli::Refuse();
  std::string error;
  if (std::strcmp(argv[1], "write") == 0) {
    std::string text;
    std::vector<u8> log;
    // The chain stops at the first failure, so LOG is not written when TEXT cannot be read or
    // converted.
    if (!cli::ReadText(argv[2], &text, &error) || !silog::Write(text, &log, &error) ||
        !cli::WriteFile(argv[3], log, &error)) {
      std::fprintf(stderr, "silog: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::vector<u8> log;
  std::string text;
  if (!cli::ReadFile(argv[2], &log, &error)) {
    std::fprintf(stderr, "silog: %s\n", error.c_str());
    return 1;
  }
  // A failed dump does not return here: whatever text holds by then is still written out, and the
  // failure decides the exit status at the end.
  const bool ok = silog::Dump(log, &text, &error);
  if (std::strcmp(argv[3], "-") == 0) {
    std::fputs(text.c_str(), stdout);
  } else if (!cli::WriteFile(argv[3], std::vector<u8>(text.begin(), text.end()), &error)) {
    std::fprintf(stderr, "silog: %s\n", error.c_str());
    return 1;
  }
  if (!ok) std::fprintf(stderr, "silog: %s\n", error.c_str());
  return ok ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) { return cli::Run("silog", kUsage, Body, argc, argv); }
