// kmvenc OUT FRAMES WIDTHxHEIGHT [QUANT]: writes a KMV test movie (colour
// bars and a moving gradient) as a chunk stream ended by a chunk of type 0.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chunkstream/chunkstream.h"
#include "cli/cli.h"
#include "kmvenc/kmvenc.h"

namespace {

constexpr const char* kUsage =
    "usage: kmvenc OUT FRAMES WIDTHxHEIGHT [QUANT]\n"
    "Writes a KMV test movie of FRAMES frames (colour bars over a moving gradient) to OUT.\n"
    "Sizes are even, 2 to 1024; QUANT is the quantiser scale, 1 to 127 (default 4).\n";

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  if (argc < 4 || argc > 5) return cli::Refuse();
  // q keeps 4 when the command line has no QUANT.
  unsigned frames = 0, w = 0, h = 0, q = 4;
  char tail = 0;
  // The %c catches trailing text: "640x480" converts two fields and passes, "640x480p" converts
  // three and is refused. A FRAMES of "-1" wraps to 4294967295 and fails the upper limit. Or-ing
  // the sizes lets one test of bit 0 find an odd width or height.
  if (std::sscanf(argv[2], "%u%c", &frames, &tail) != 1 || frames == 0 || frames > 100000 ||
      std::sscanf(argv[3], "%ux%u%c", &w, &h, &tail) != 2 || w < 2 || h < 2 || w > 1024 || h > 1024 ||
      (w | h) & 1 || (argc == 5 && (std::sscanf(argv[4], "%u%c", &q, &tail) != 1 || q < 1 || q > 127))) {
    return cli::Refuse("bad FRAMES, size or QUANT");
  }
  kmvenc::Options o;
  o.quant = s32(q);
  std::vector<kmvenc::Picture> pictures;
  // The whole movie is held as pictures before encoding starts, so memory use grows with FRAMES
  // times the picture area.
  for (unsigned t = 0; t < frames; ++t) pictures.push_back(kmvenc::TestPicture(w, h, t, -1));
  if (!chunkstream::WriteFile(argv[1], kmvenc::EncodeMovie(pictures, o, 0))) {
    std::fprintf(stderr, "kmvenc: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("kmvenc", kUsage, Main, argc, argv); }
