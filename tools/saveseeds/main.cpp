// saveseeds DIR : writes the save-file fuzz target's seed corpus under
// DIR/fuzz_savefile/.
#include <cstdio>

#include "saveseeds/saveseeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: saveseeds DIR\n");
    return 2;
  }
  if (!saveseeds::WriteSeeds(argv[1])) {
    std::fprintf(stderr, "saveseeds: writing the seeds under %s failed\n", argv[1]);
    return 1;
  }
  return 0;
}
