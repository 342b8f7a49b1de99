#include <atomic>

#include "platform/interrupt.h"

namespace {
void MarkDone(void* flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  PlatNotifyWaiters();
}
bool IsDone(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load(); }
}  // namespace

// Handlers raised for "now" run in the order they were raised, so a marker
// raised last runs after all of them.
void PlatDrainInterrupts() {
  if (PlatInInterrupt()) return;
  std::atomic<bool> done{false};
  PlatRaiseInterrupt(MarkDone, &done);
  PlatBlockUntil(IsDone, &done);
}
