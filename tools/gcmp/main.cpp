// gcmp: compresses or decompresses a file with any registered codec.
//   gcmp c CODEC IN OUT          compress (codec: none, rle, huff, lzm, lzh or id)
//   gcmp d CODEC IN OUT [SIZE]   decompress (SIZE: the known raw size, if any)
//   gcmp seeds DIR               write the fuzz seed corpora into DIR
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gcmp/gcmptool.h"

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "seeds" && argc == 3) {
    if (!gcmptool::WriteSeeds(argv[2])) {
      std::fprintf(stderr, "gcmp: cannot write seeds into %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if ((cmd != "c" && cmd != "d") || argc < 5 || argc > 6) {
    std::fprintf(stderr, "usage: gcmp c|d CODEC IN OUT [SIZE]\n       gcmp seeds DIR\n");
    return 2;
  }
  int codec = gcmptool::CodecByName(argv[2]);
  if (codec < 0) {
    std::fprintf(stderr, "gcmp: unknown codec %s\n", argv[2]);
    return 2;
  }
  std::ifstream f(argv[3], std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "gcmp: cannot read %s\n", argv[3]);
    return 1;
  }
  std::vector<u8> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  gcmptool::SetUp();
  std::vector<u8> out;
  bool ok = cmd == "c" ? gcmptool::Compress(u32(codec), in, out)
                       : gcmptool::Decompress(u32(codec), in, out, argc == 6 ? u32(std::strtoul(argv[5], nullptr, 0)) : 0);
  if (!ok) {
    std::fprintf(stderr, "gcmp: %s failed (damaged data or no memory)\n", cmd == "c" ? "compression" : "decompression");
    return 1;
  }
  std::ofstream o(argv[4], std::ios::binary);
  o.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  if (!o) {
    std::fprintf(stderr, "gcmp: cannot write %s\n", argv[4]);
    return 1;
  }
  return 0;
}
