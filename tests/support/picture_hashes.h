// A hash of every picture a run presents, taken from its frame hook: two runs
// that show the same pictures give the same list.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

struct TestPictureHashesT {
  std::vector<u64> hashes;  // one a presented picture, in order
  u32 presented = 0;

  // Once a frame: takes the shown picture when one was presented since the
  // last call. The list lives in host memory.
  void Take();
};

// The hash of a file's bytes (0 when it cannot be read).
u64 TestFileHash(const std::string& path);
