// qkl OUT NAME=FILE... : writes a quick-load index holding, for each resource
// file in the order given, its header blocks followed by each of its
// resources in index order. NAME is the name the game opens the file by.
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "platform/byteorder.h"
#include "qkl/qkl.h"

namespace {

// Works in two passes: it first loads the named files into a qkl::Writer, noting their resource
// counts, then asks the writer for each file's header blocks and resources in turn, and finally
// writes what Build returns. Mistakes in the arguments end with code 2, trouble with files or
// names with 1.
constexpr const char* kUsage =
    "usage: qkl OUT NAME=FILE...\n"
    "Writes the quick-load index OUT: for each resource file FILE, opened by the game as NAME,\n"
    "its header blocks and then each of its resources.\n";

int Fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "qkl: %s\n", message.c_str());
  return code;
}

int Main(int argc, char** argv) {
  if (argc < 2) {
    return cli::Refuse();
  }
  if (cli::IsOption(argv[1])) return Fail(std::string("unknown option \"") + argv[1] + "\"", 2);
  qkl::Writer w;
  std::vector<std::pair<std::string, u32>> order;
  std::string error;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    size_t eq = arg.find('=');
    if (cli::IsOption(arg)) return Fail("unknown option \"" + arg + "\"", 2);
    // The first equals sign splits the argument, so "a=b=c" means name "a" and file "b=c"; an
    // empty name or file is refused.
    if (eq == std::string::npos || eq == 0 || eq + 1 == arg.size())
      return Fail("expected NAME=FILE, not \"" + arg + "\"", 2);
    std::vector<u8> image;
    if (!cli::ReadFile(arg.substr(eq + 1), &image, &error)) return Fail(error);
    // The resource count is read from bytes 14 and 15 next, so at least 16 bytes must be there. It
    // is taken before the image is moved into the writer.
    if (image.size() < 16) return Fail(arg.substr(eq + 1) + " is not a resource file (too short)");
    order.push_back({arg.substr(0, eq), plat::be16(&image[14])});
    if (!w.AddFile(arg.substr(0, eq), std::move(image))) {
      std::fprintf(stderr, "qkl: name \"%s\" does not fit: names hold 1 to %zu characters\n", arg.substr(0, eq).c_str(),
                   qkl::Writer::kNameSize - 1);
      return 1;
    }
  }
  for (auto& [name, n] : order) {
    // The first field picks the kind of item, 0 for the header blocks and 1 for resource r.
    if (!w.Add({0, name, 0})) return Fail(name + " is not a resource file (its header blocks cannot be read)");
    for (u32 r = 0; r < n; ++r)
      if (!w.Add({1, name, r})) return Fail(name + ": resource " + std::to_string(r) + " cannot be read");
  }
  if (!cli::WriteFile(argv[1], w.Build(), &error)) return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("qkl", kUsage, Main, argc, argv); }
