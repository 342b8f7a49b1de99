// Fuzzes sound stream files: the input is queued as one memory request of a
// reader that a stream taps; the stream parses headers (checked tagged
// patches) and data chunks (offsets and frame counts checked against the
// chunk) and the CPU mixer decodes what was queued. Nothing may read outside
// the input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/NGC/sndlib/snddrvmix.h"
#include "Source/Common/sndlib/sndstrm.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace {
alignas(64) u8 g_heap[1 << 20];
bool g_up = false;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_up) {
    g_up = true;
    PlatSetClockMode(PlatClockMode::Virtual);
    OSInit();
    Snd::outputmode = Snd::kOutputStereo;
    Snd::Memory::SetHeap(Snd::kDeviceCpu, g_heap, sizeof g_heap);
    Snd::System::Init(0);
  }
  if (!Snd::System::IsInited()) return 0;
  // The input, then an end chunk, so the request ends whatever the input holds.
  std::vector<u8> bytes(data, data + size);
  const u8 end[8] = {'S', 'C', 'E', 'l', 8, 0, 0, 0};
  bytes.insert(bytes.end(), end, end + 8);
  // Queued chunks carry 32-bit addresses: the ring lies in the console map.
  plat::MemMapInit();
  u8* ring = static_cast<u8*>(plat::MemMapPtr(plat::kMainRamBase + 0x00800000u));
  u8* mem = ring + 32768;
  SNDSYS_entercritical();
  STREAMHANDLE reader = STREAM_create(6, 1, 1, ring, 32768);
  SNDPLAYOPTS opts;
  SNDplaysetdef(&opts);
  const s32 s = reader ? SNDSTRM_createtap(reader, &opts, 4, 16, mem, SNDSTRM_overheadtap(4, 16)) : -1;
  if (s >= 0) {
    const STREAMREQUESTID id = STREAM_queuemem(reader, bytes.data(), s32(bytes.size()), SNDSTRM_CHUNK_END);
    if (id) SNDSTRM_queuerequestid(s, 0, id);
    for (s32 i = 0; i < 40; ++i) {
      SNDSTRMI_service();
      SndCpuRenderSlice();
      SNDSTREAMSTATUS st;
      SNDSTRM_status(s, &st);
    }
    SNDSTRM_destroy(s);
  }
  if (reader) STREAM_destroy(reader);
  SNDSYS_leavecritical();
  return 0;
}
