// kmvplay FILE INDEX DIR: decodes movie INDEX of the movie file FILE (such as
// movies.dat) through the movie player and writes its frames to
// DIR/frame_NNNN.png.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "kmvplay/kmvplay.h"
#include "resfile/resfile.h"

namespace {

constexpr const char* kUsage =
    "usage: kmvplay FILE INDEX DIR\n"
    "Decodes movie INDEX of the movie file FILE through the movie player and writes its frames to\n"
    "DIR/frame_NNNN.png (DIR must exist).\n";

int Main(int argc, char** argv) {
  if (cli::WantsHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  unsigned index = 0;
  char tail = 0;
  if (argc != 4 || std::sscanf(argv[2], "%u%c", &index, &tail) != 1) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::vector<u8> file;
  if (!resfile::ReadFile(argv[1], file)) {
    std::fprintf(stderr, "kmvplay: %s: cannot read\n", argv[1]);
    return 1;
  }
  u32 frames = 0;
  std::string error;
  if (!kmvplay::PlayToPngs(file, index, argv[3], &frames, &error)) {
    std::fprintf(stderr, "kmvplay: %s\n", error.c_str());
    return 1;
  }
  std::printf("%u frames\n", frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return Main(argc, argv); }
