#pragma once
#include <string>
#include <vector>

#include "Source/Common/stream/stream.h"
#include "platform/types.h"

// Heaps, a disc folder and the file module, started once; the stream
// module's critical section is created too.
void StreamTestEnv();
const std::string& StreamTestDiscRoot();

struct GotChunk {
  u32 type;
  std::vector<u8> payload;
};

// Plays tap 1 to the end, releasing every chunk as it is taken. Fails the
// test when the stream stalls (stopped with nothing to take) for too long.
std::vector<GotChunk> Drain(STREAMHANDLE tap);
