// Big files of every layout through a dynamic slot: the virtual files they
// give, then the container's unload.
#include "Source/Common/animsequencer/animsequencer.h"
#include "fuzz_anim_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size < 1 || size > (1u << 18)) return 0;
  AnimInit(data[0] % 3);
  static AnimFileDynBufferDef_t dyn = {1u << 18, 0, 0, nullptr};
  AnimFileSetup_t setup{nullptr, MEM_HEAP_MAIN, 1, 1, 6, 0, 2, &dyn};
  if (AnimFileStart(&setup) == 0) {
    alignas(8) static SeqncrSequence_t seq{};
    AnimFileCopySeqDynamic(0, data + 1, u32(size - 1), &seq);
    animfuzz::Range(AnimFileGetSlotInfo(1)->pFile, size - 1);
    for (u32 v = 2; v < AnimFileGetNumSlots(); ++v)
      if (const AnimFileFormat_t* f = AnimFileGetPtrFromSlot(v)) animfuzz::WalkFile(f);
    AnimFileUnloadSlotDynamic(0);
    for (u32 v = 0; v < 6; ++v)
      if (AnimFileGetVirtualLoadStatus(v)) std::abort();
    AnimFileStop();
  }
  AnimShutdown();
  return 0;
}
