// sndbank: writes a sample bank from a line source (see sndbank.h).
//   sndbank SOURCE OUT.bnk
//   sndbank seeds DIR       the fuzz seeds of fuzz_sndbank, fuzz_sndpatch and
//                           fuzz_nsnd_settings
#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/cli.h"
#include "sndbank/sndbank.h"

namespace {

constexpr const char* kUsage =
    "usage: sndbank SOURCE OUT.bnk   writes the bank that SOURCE describes\n"
    "       sndbank seeds DIR        writes fuzz seeds under DIR\n"
    "SOURCE lines: patch NAME | empty | layer | tone WAVE HZ MS [AMP [SEED]] | noise MS [AMP [SEED]] |\n"
    "wav FILE | rate HZ | adpcm | pcm16 | rep N | cpu | loop START | channels N | set NAME VALUE ... |\n"
    "envelope TICKS:LEVEL ... | volcurve|bendcurve|volmod|pitchmod V ... | userdata HEX\n";

// Returns 0 once the output is written and 1 when a step fails, with the reason on stderr; bad
// arguments return whatever the cli helpers give.
int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  // Both forms take exactly two operands, so one count check serves them before the first word is
  // looked at.
  if (argc != 3 || cli::IsOption(argv[1]) || cli::IsOption(argv[2])) {
    return cli::Refuse();
  }
  std::string error;
  // The word is matched before any file is opened, so a source file of this name has to be given
  // with a path, such as ./seeds.
  if (std::string(argv[1]) == "seeds") {
    if (!sndbank::WriteSeeds(argv[2], &error)) {
      std::fprintf(stderr, "sndbank: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::string text;
  sndbank::Bank bank;
  std::vector<u8> image;
  // Parsing runs only if the read succeeded. It is also handed the source's own directory:
  // "a/b.txt" passes "a".
  if (!cli::ReadText(argv[1], &text, &error) ||
      !sndbank::ParseSource(text, std::filesystem::path(argv[1]).parent_path().string(), &bank, &error)) {
    std::fprintf(stderr, "sndbank: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // The output is written only after the whole image has been built, so a bank that fails to build
  // never reaches WriteFile.
  if (!sndbank::Build(bank, &image, &error) || !cli::WriteFile(argv[2], image, &error)) {
    std::fprintf(stderr, "sndbank: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("sndbank", kUsage, Main, argc, argv); }
