// gcmp: compresses or decompresses a file with any registered codec.
//   gcmp c CODEC IN OUT          compress (codec: none, rle, huff, lzm, lzh or id)
//   gcmp d CODEC IN OUT [SIZE]   decompress (SIZE: the known raw size, if any)
//   gcmp seeds DIR               write the fuzz seed corpora into DIR
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "gcmp/gcmptool.h"

namespace {

constexpr const char* kUsage =
    "usage: gcmp c CODEC IN OUT          compress IN into OUT\n"
    "       gcmp d CODEC IN OUT [SIZE]   decompress IN into OUT (SIZE: the raw size in bytes, if known)\n"
    "       gcmp seeds DIR               write the fuzz seed corpora into DIR\n"
    "CODEC: none, rle, huff, lzm, lzh or its number (0, 1, 2, 3, 5)\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  std::string cmd = argc > 1 ? argv[1] : "";
  std::string error;
  if (cmd == "seeds" && argc == 3) {
    if (!cli::MakeFolders(argv[2], &error)) {
      std::fprintf(stderr, "gcmp: %s\n", error.c_str());
      return 1;
    }
    if (!gcmptool::WriteSeeds(argv[2])) {
      std::fprintf(stderr, "gcmp: cannot write seeds into %s\n", argv[2]);
      return 1;
    }
    return 0;
  }
  if ((cmd != "c" && cmd != "d") || argc < 5 || argc > 6 || (cmd == "c" && argc == 6)) return cli::Refuse();
  int codec = gcmptool::CodecByName(argv[2]);
  if (codec < 0) {
    std::fprintf(stderr, "gcmp: unknown codec \"%s\" (none, rle, huff, lzm, lzh or 0, 1, 2, 3, 5)\n", argv[2]);
    return 2;
  }
  u64 size = 0;
  const bool sized = argc == 6;
  if (sized && !cli::ParseDecimal(argv[5], 0xFFFFFFF0u, &size))
    return cli::Refuse(std::string("SIZE must be a whole decimal number of bytes from 0 to 4294967280, not \"") +
                       argv[5] + "\"");
  std::vector<u8> in;
  if (!cli::ReadFile(argv[3], &in, &error)) {
    std::fprintf(stderr, "gcmp: %s\n", error.c_str());
    return 1;
  }
  if (in.size() > 0xFFFFFFF0u) {
    std::fprintf(stderr, "gcmp: %s: too large (at most 4294967280 bytes)\n", argv[3]);
    return 1;
  }
  gcmptool::SetUp();
  std::vector<u8> out;
  // A raw size of 0 is decoded as an unknown size that must come out empty
  // (the codecs take 0 to mean unknown).
  bool ok = cmd == "c" ? gcmptool::CompressToHost(u32(codec), in, out)
                       : gcmptool::DecompressToHost(u32(codec), in, out, u32(size)) && (!sized || out.size() == size);
  if (!ok) {
    std::fprintf(stderr, "gcmp: %s of %s failed: %s\n", cmd == "c" ? "compression" : "decompression", argv[3],
                 cmd == "c" ? "the output would exceed 4294967280 bytes"
                 : sized    ? "damaged data, or the raw size is not SIZE"
                            : "damaged data, or more than 4294967280 bytes");
    return 1;
  }
  if (!cli::WriteFile(argv[4], out, &error)) {
    std::fprintf(stderr, "gcmp: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("gcmp", kUsage, Main, argc, argv); }
