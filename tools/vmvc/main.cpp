// vmvc: compiles a scene description into an interface-movie file.
//   vmvc SCENE OUT          the movie file (movie data, constants, assets)
//   vmvc --image SCENE OUT  the bare image: OUT.dat (movie data), OUT.cst (constants)
//   vmvc --seeds DIR        the fuzz seed corpus
//   vmvc --asm SCRIPT       a script translated to assembler text, printed
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/cli.h"
#include "resfile/resfile.h"
#include "ui/runtime/IvoxValidate.h"
#include "vmvc/vmvc.h"

static void* Alloc(u32 n) { return std::malloc(n ? n : 1); }
static void Free(void* p, u32) { std::free(p); }

namespace {

constexpr const char* kUsage =
    "usage: vmvc [--image] SCENE OUT | vmvc --asm SCRIPT | vmvc --seeds DIR\n"
    "Compiles a scene description into an interface-movie file OUT (with --image, the bare image\n"
    "OUT.dat and OUT.cst); --asm prints a script as assembler text; --seeds writes the fuzz seeds.\n";

int Main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (cli::IsOption(first) && first != "--seeds" && first != "--asm" && first != "--image")
    return cli::RefuseOption(first);
  std::string error;
  if (argc == 3 && std::strcmp(argv[1], "--seeds") == 0) {
    if (!cli::MakeFolders(argv[2], &error)) return cli::Fail(error);
    return vmvc::WriteSeeds(argv[2]) ? 0 : cli::Fail(std::string("cannot write seeds into ") + argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--asm") == 0) {
    // A script translated to assembler text, printed.
    std::string text, assembly;
    if (!cli::ReadText(argv[2], &text, &error)) return cli::Fail(error);
    if (!vmvc::CompileScript(text, &assembly, &error)) {
      std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
      return 1;
    }
    std::fputs(assembly.c_str(), stdout);
    return 0;
  }
  const bool bare = argc == 4 && std::strcmp(argv[1], "--image") == 0;
  if (argc != 3 && !bare) return cli::Refuse();
  for (int i = bare ? 2 : 1; i < argc; ++i)
    if (cli::IsOption(argv[i])) return cli::RefuseOption(argv[i]);
  const char* in = argv[bare ? 2 : 1];
  const std::string out = argv[bare ? 3 : 2];
  std::string text;
  if (!cli::ReadText(in, &text, &error)) return cli::Fail(error);
  vmvc::Image image;
  std::string dir = in;
  dir = dir.find('/') == std::string::npos ? "." : dir.substr(0, dir.rfind('/'));
  if (!vmvc::Compile(text, &image, &error, &dir)) {
    std::fprintf(stderr, "%s:%s\n", in, error.c_str() + 4);
    return 1;
  }
  // The runtime would refuse what the validator refuses.
  char why[200];
  if (!IvoxValidateImage(image.movie.data(), u32(image.movie.size()), image.constants.data(),
                         u32(image.constants.size()), {Alloc, Free}, why, sizeof why)) {
    std::fprintf(stderr, "%s: the movie would be refused: %s\n", in, why);
    return 1;
  }
  bool ok;
  if (bare) {
    ok = resfile::WriteFile(out + ".dat", image.movie) && resfile::WriteFile(out + ".cst", image.constants);
  } else {
    std::vector<u8> file;
    ok = vmvc::WriteMovieFile(image, &file, &error) && resfile::WriteFile(out, file);
  }
  if (!ok) {
    std::fprintf(stderr, "vmvc: cannot write %s %s\n", out.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("vmvc", kUsage, Main, argc, argv); }
