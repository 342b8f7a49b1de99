// vmvdump: lists an interface-movie file (or a bare image pair).
//   vmvdump MOVIEFILE
//   vmvdump MOVIE.dat CONSTANTS.cst
#include <cstdio>

#include "resfile/resfile.h"
#include "vmvdump/vmvdump.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: vmvdump MOVIEFILE | vmvdump MOVIE.dat CONSTANTS.cst\n");
    return 2;
  }
  std::vector<u8> movie, constants;
  bool ok;
  if (argc == 3) {
    ok = resfile::ReadFile(argv[1], movie) && resfile::ReadFile(argv[2], constants);
  } else {
    std::vector<u8> file;
    ok = resfile::ReadFile(argv[1], file) && resfile::Extract(file, 0, movie) && resfile::Extract(file, 1, constants);
  }
  if (!ok) {
    std::fprintf(stderr, "vmvdump: cannot read the movie\n");
    return 1;
  }
  std::string text;
  if (!vmvdump::Dump(movie.data(), u32(movie.size()), constants.data(), u32(constants.size()), &text)) {
    std::fprintf(stderr, "vmvdump: refused: %s\n", text.c_str());
    return 1;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
