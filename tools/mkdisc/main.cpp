// mkdisc DIR: builds the sample disc into DIR from the data writers.
#include <cstdio>
#include <filesystem>
#include <string>

#include "qkl/qkl.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdisc DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  // Quick-load indexes; they list no resource files until the disc holds some.
  const std::string dir = argv[1];
  if (!qkl::WriteIndexFile(dir + "/fe.qkl", qkl::Writer()) || !qkl::WriteIndexFile(dir + "/game.qkl", qkl::Writer())) {
    std::fprintf(stderr, "mkdisc: cannot write the quick-load indexes\n");
    return 1;
  }
  return 0;
}
