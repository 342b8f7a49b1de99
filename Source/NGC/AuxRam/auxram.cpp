// Auxiliary-RAM service: starts the aux-RAM library and transfer queue and
// copies blocks between main memory and aux RAM, waiting for completion.
#include "Source/Common/AuxRam/auxram.h"

#include "Source/NGC/AuxRam/auxram_local.h"
#include "platform/ar.h"
#include "platform/os.h"

std::atomic<s32> _AuxRam_DMACount{0};
u32 _AuxRam_ARBlocks[1];
s64 _AuxRam_RetryTicks = 2 * s64(OS_TIMER_CLOCK);
std::atomic<u32> _AuxRam_Reposts{0};

namespace {

// A transfer and whether its completion is still owed to the counter.
struct AuxRamXfer {
  ARQRequest req{};
  std::atomic<bool> owed{true};
};

void Transfer(u32 type, uintptr_t source, uintptr_t dest, u32 length) {
  AuxRamXfer x;
  _AuxRam_DMACount.fetch_add(1);
  ARQPostRequest(&x.req, 1, type, ARQ_PRIORITY_LOW, source, dest, length, AuxRamARQCallback);
  for (;;) {
    const s64 start = OSGetTime();
    while (x.owed.load() && OSGetTime() - start < _AuxRam_RetryTicks) OSYieldThread();
    if (!x.owed.load()) break;
    // Post again only a post that was still waiting in the queue, dropped
    // first so only one can complete. One that is no longer queued is in
    // flight or completing (its callback still to run): posting it again
    // would leave a post of this stack request behind once we return.
    if (!ARQRemoveRequest(&x.req)) continue;
    ARQPostRequest(&x.req, 1, type, ARQ_PRIORITY_LOW, source, dest, length, AuxRamARQCallback);
    _AuxRam_Reposts.fetch_add(1);
  }
  // The callback may still be returning on the dispatcher; the request must
  // outlive it.
  OSIntrState s = OSDisableInterrupts();
  OSRestoreInterrupts(s);
}

}  // namespace

void AuxRamARQCallback(uintptr_t request) {
  auto* x = reinterpret_cast<AuxRamXfer*>(request);
  if (x->owed.exchange(false)) _AuxRam_DMACount.fetch_sub(1);
}

u32 AuxRamInit() {
  ARInit(_AuxRam_ARBlocks, 1);
  ARQInit();
  return ARGetBaseAddress();
}

// The host has no data cache to flush before the copy.
void AuxRamUpload(u32 aramAddr, const void* mainAddr, u32 length) {
  Transfer(ARQ_TYPE_MRAM_TO_ARAM, reinterpret_cast<uintptr_t>(mainAddr), aramAddr, length);
}

// The host has no data cache to invalidate after the copy.
void AuxRamDownload(void* mainAddr, u32 aramAddr, u32 length) {
  Transfer(ARQ_TYPE_ARAM_TO_MRAM, aramAddr, reinterpret_cast<uintptr_t>(mainAddr), length);
}
