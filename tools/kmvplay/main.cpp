// kmvplay FILE INDEX DIR: decodes movie INDEX of the movie file FILE (such as
// movies.dat) through the movie player and writes its frames to
// DIR/frame_NNNN.png.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "kmvplay/kmvplay.h"

namespace {

constexpr const char* kUsage =
    "usage: kmvplay FILE INDEX DIR\n"
    "Decodes movie INDEX of the movie file FILE through the movie player and writes its frames to\n"
    "DIR/frame_NNNN.png (DIR is made if missing).\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  if (argc != 4) return cli::Refuse();
  u64 index = 0;
  if (!cli::ParseDecimal(argv[2], 0xFFFFFFFFu, &index))
    return cli::Refuse(std::string("INDEX must be a whole decimal number, not \"") + argv[2] + "\"");
  std::vector<u8> file;
  std::string error;
  if (!cli::ReadFile(argv[1], &file, &error)) return cli::Fail(error);
  if (!cli::MakeFolders(argv[3], &error)) return cli::Fail(error);
  u32 frames = 0;
  if (!kmvplay::PlayToPngs(file, u32(index), argv[3], &frames, &error)) return cli::Fail(error);
  std::printf("%u frames\n", frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("kmvplay", kUsage, Main, argc, argv); }
