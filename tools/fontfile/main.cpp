// fontfile: writes "FNTG" font files from TrueType faces.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cli/cli.h"
#include "fontfile/fontfile.h"

namespace {

// Parses the options, renders a TrueType face into font-image bytes, and writes them either raw or
// as a C++ array. The built-in font and a free-form font take separate routes to the same byte
// buffer, and one shared step then writes it. Exit status 2 marks a bad option or value, 1 a
// failed build or write.
constexpr const char* kUsage =
    "usage: fontfile [--size PX] [--line PX] [--outline] [--no-kerning] FONT.ttf OUT.fnt\n"
    "       fontfile --system FONT.ttf OUT.fnt\n"
    "       fontfile --system-source FONT.ttf OUT.cpp\n"
    "Renders codes 32-126 and the program's ten higher codes of a TrueType face into a\n"
    "font file; --system writes the built-in font, --system-source its C++ bytes.\n";

bool WriteSource(const std::vector<u8>& bytes, const std::string& path, std::string* error) {
  std::string s =
      "// The built-in font, written by tools/fontfile --system-source from DejaVu Sans.\n"
      "#include \"Source/Common/Font/font.h\"\n\n"
      "alignas(32) const u8 _SystemFontData[kSystemFontSize] = {\n";
  char hex[16];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%s0x%02x,", i % 16 ? " " : "    ", bytes[i]);
    s += hex;
    // Ends the line after 16 values, and also after the last value when the final line is short.
    if (i % 16 == 15 || i + 1 == bytes.size()) s += "\n";
  }
  s += "};\n";
  return cli::WriteFile(path, std::vector<u8>(s.begin(), s.end()), error);
}

int Main(int argc, char** argv) {
  fontfile::TrueTypeOptions opt;
  std::string mode;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if ((a == "--size" || a == "--line") && i + 1 < argc) {
      const int v = std::atoi(argv[++i]);
      // atoi gives 0 for text that is not a number, so this range check refuses that too. The
      // upper bound is what the u8 line height can hold.
      if (v <= 0 || v > 255) {
        std::fprintf(stderr, "fontfile: %s wants 1 to 255\n", a.c_str());
        return 2;
      }
      if (a == "--size") opt.PixelSize = u32(v);
      else opt.LineHeight = u8(v);
    } else if (a == "--outline") {
      opt.Outline = true;
    } else if (a == "--no-kerning") {
      opt.Kerning = false;
    } else if (a == "--system" || a == "--system-source") {
      mode = a;
    } else if (cli::IsOption(a.c_str())) {
      std::fprintf(stderr, "fontfile: unknown option \"%s\"\n", a.c_str());
      return 2;
    } else {
      files.push_back(a);
    }
  }
  if (files.size() != 2) {
    return cli::Refuse();
  }
  std::vector<u8> bytes;
  std::string error;
  bool ok;
  // In both system modes BuildSystemFont uses its own fixed options, so --size, --line, --outline
  // and --no-kerning have no effect on the result.
  if (!mode.empty()) {
    ok = fontfile::BuildSystemFont(files[0], &bytes, &error);
  } else {
    fontfile::Font f;
    ok = fontfile::FromTrueType(files[0], fontfile::SystemFontCodes(), opt, &f, &error) &&
         fontfile::Build(f, &bytes, &error);
  }
  // Writing is tried only after a good build, so error still holds the first failure's reason.
  if (ok) ok = mode == "--system-source" ? WriteSource(bytes, files[1], &error) : cli::WriteFile(files[1], bytes, &error);
  if (!ok) {
    std::fprintf(stderr, "fontfile: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("fontfile", kUsage, Main, argc, argv); }
