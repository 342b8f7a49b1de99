// The virtual-memory library over the host's memory map.
#include "platform/vm.h"

#include "platform/memmap.h"

namespace {
struct VmT {
  u32 pageBytes = 0, aramBase = 0, aramBytes = 0, policy = 0;
};
VmT g_vm;
}  // namespace

void VMInit(u32 pageBytes, u32 aramBase, u32 aramBytes) { g_vm = VmT{pageBytes, aramBase, aramBytes, 0}; }
void VMSetPageReplacementPolicy(u32 policy) { g_vm.policy = policy; }
u32 VMAlloc(u32 addr, u32 size) { return plat::MemMapContains(addr, size) ? 1 : 0; }
