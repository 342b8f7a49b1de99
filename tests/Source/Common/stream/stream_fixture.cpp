// Shared set-up for the stream-reader tests.
#include "Source/Common/stream/stream_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {
FilevDevice_t g_gameDevice = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
FilevDeviceList_t g_gameList = {{&g_gameDevice}, 1};
}  // namespace

const std::string& StreamTestDiscRoot() {
  static std::string root = [] {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/veltra_stream_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    mkdir((dir + "/data").c_str(), 0755);
    return dir;
  }();
  return root;
}

void StreamTestEnv() {
  static bool done = [] {
    static const MemHeapDef_t mainHeap = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x10000, 0x800000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &mainHeap;
    MemInit(&mp);
    PlatDvdSetRoot(StreamTestDiscRoot().c_str());
    FileSetDeviceList(&g_gameList);
    FileSetDefaultDevice(0);
    FileInitParmT p{};
    p.uMaxFiles = 16;
    p.uMaxOpenFiles = 16;
    FileInit(&p);
    StreamInit();
    return true;
  }();
  (void)done;
}

std::vector<GotChunk> Drain(STREAMHANDLE tap) {
  std::vector<GotChunk> out;
  int idle = 0;
  for (;;) {
    STREAMCHUNKHDR* c = STREAM_get(tap);
    if (c) {
      idle = 0;
      u32 size = STREAM_chunksize(c);
      // The chunk size includes the 8-byte header, so a 20-byte chunk yields 12 payload bytes.
      // They are copied out before the release, after which the ring may use the space again.
      const u8* p = reinterpret_cast<const u8*>(c) + 8;
      out.push_back({STREAM_chunktype(c), std::vector<u8>(p, p + size - 8)});
      STREAM_release(tap, c);
      continue;
    }
    // Asked only when a get came back empty, so chunks still waiting are taken before the loop
    // ends.
    if (STREAM_isendofstream(tap)) break;
    // Taking a chunk sets idle back to zero, so this limits consecutive empty polls, not the
    // length of the stream.
    if (++idle > 2000000) {
      ADD_FAILURE() << "stream stalled in state " << STREAM_state(tap);
      break;
    }
    OSYieldThread();
  }
  return out;
}
