// vuiproj: builds UI_PROJ.DAT and its group files from vmvc scenes.
//   vuiproj [--fonts FONTS.DAT] OUTDIR GROUPFILE SCENE... [-- GROUPFILE SCENE...]...
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "resfile/resfile.h"
#include "vuiproj/vuiproj.h"

namespace {

constexpr const char* kUsage =
    "usage: vuiproj [--fonts FONTS.DAT] OUTDIR GROUPFILE SCENE... [-- GROUPFILE SCENE...]...\n"
    "Compiles the scenes into movies and writes OUTDIR/UI_PROJ.DAT and each group file; with --fonts,\n"
    "every text's font and size must be one of the file's list.\n";

int Main(int argc, char** argv) {
  std::string error;
  std::vector<vuiproj::FontSize> fonts;
  bool checkFonts = false;
  if (argc > 2 && std::strcmp(argv[1], "--fonts") == 0) {
    std::vector<u8> image;
    if (!resfile::ReadFile(argv[2], image)) return cli::Fail(std::string("cannot read ") + argv[2]);
    if (!vuiproj::ReadFontList(image, &fonts, &error)) return cli::Fail(std::string(argv[2]) + ": " + error);
    checkFonts = true;
    // Drops the option and its file, so that argv[1] is OUTDIR with or without --fonts.
    argv += 2;
    argc -= 2;
  }
  // A lone -- is let through because it separates groups below.
  for (int i = 1; i < argc; ++i)
    if (cli::IsOption(argv[i]) && std::strcmp(argv[i], "--") != 0) return cli::RefuseOption(argv[i]);
  if (argc < 4) return cli::Refuse();
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  // Starts true so that the first word opens a group before any scene uses groups.back(). OUT
  // A.DAT s1 s2 -- B.DAT s3 gives A.DAT two scenes and B.DAT one; a repeated or trailing -- adds
  // no group.
  bool newGroup = true;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      newGroup = true;
      continue;
    }
    if (newGroup) {
      groups.push_back({argv[i], {}});
      newGroup = false;
      continue;
    }
    std::string text;
    if (!cli::ReadText(argv[i], &text, &error)) return cli::Fail(error);
    groups.back().second.push_back(text);
  }
  // The flag, not the list's length, decides: a font list with no entries is still checked
  // against, while a null pointer skips the check.
  if (!vuiproj::WriteProject(argv[1], groups, &error, checkFonts ? &fonts : nullptr)) return cli::Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("vuiproj", kUsage, Main, argc, argv); }
