// mkdisc DIR: builds the sample disc into DIR from the data writers.
#include <cstdio>
#include <filesystem>
#include <string>

#include "resfile/discfiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdisc DIR\n");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  std::string error;
  if (!resfile::WriteDiscFiles(argv[1], &error)) {
    std::fprintf(stderr, "mkdisc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
