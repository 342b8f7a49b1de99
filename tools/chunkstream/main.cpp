// chunkstream OUT ENDTYPE TYPE:FILE...: writes a chunk stream, one chunk per
// TYPE:FILE pair (the file's bytes as payload), ended by a chunk of ENDTYPE.
// Types are numbers (0x prefix for hexadecimal).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "chunkstream/chunkstream.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: chunkstream OUT ENDTYPE [TYPE:FILE...]\n");
    return 2;
  }
  chunkstream::Writer w;
  u32 endType = u32(std::strtoul(argv[2], nullptr, 0));
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    size_t colon = arg.find(':');
    if (colon == std::string::npos) {
      std::fprintf(stderr, "chunkstream: expected TYPE:FILE, got %s\n", argv[i]);
      return 2;
    }
    std::ifstream f(arg.substr(colon + 1), std::ios::binary);
    if (!f) {
      std::fprintf(stderr, "chunkstream: cannot read %s\n", arg.c_str() + colon + 1);
      return 1;
    }
    std::vector<u8> payload((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    w.Add(u32(std::strtoul(arg.substr(0, colon).c_str(), nullptr, 0)), payload);
  }
  w.Add(endType, nullptr, 0);
  if (!chunkstream::WriteFile(argv[1], w.Bytes())) {
    std::fprintf(stderr, "chunkstream: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
