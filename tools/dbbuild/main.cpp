// dbbuild OUT [SOURCE]: writes a database image from a source file (default:
// the game database's source).
#include <cstdio>
#include <fstream>
#include <sstream>

#include "dbbuild/dbbuild.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: dbbuild OUT [SOURCE]\n");
    return 2;
  }
  std::string source = dbbuild::kVeltraSource;
  if (argc > 2) {
    std::ifstream f(argv[2]);
    std::stringstream ss;
    ss << f.rdbuf();
    source = ss.str();
  }
  std::vector<u8> image;
  std::string error;
  bool ok = dbbuild::WithEngine([&] { return dbbuild::BuildImage(source, &image, &error); });
  if (!ok) {
    std::fprintf(stderr, "dbbuild: %s\n", error.c_str());
    return 1;
  }
  std::ofstream(argv[1], std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return 0;
}
