// Fuzzes event-module banks: the bank is checked against its size; a sound
// one is loaded (its sample banks registered), one instance of every race
// class is created, 200 timer ticks run with member data drawn from the
// input, the instances are released, and the bank is removed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "vormsys/vormsys.h"

namespace {

// Banks, the library heap, descriptors and class instances lie in the
// console map: the module system keeps their addresses in 32 bits.
constexpr u32 kHeapAt = plat::kMainRamBase + 0x00C00000u, kHeapSize = 204800;
constexpr u32 kBankAt = plat::kMainRamBase + 0x01000000u;
constexpr u32 kLowAt = plat::kMainRamBase + 0x01600000u;

struct Bump : Kiv::Allocator::IAllocator {
  u8* next = nullptr;
  u8* end = nullptr;
  void* Alloc(u32 size, Kiv::TagValuePair&) override {
    if (u32(end - next) < size + 16) return nullptr;
    u8* p = next;
    next += (size + 15) & ~15u;
    return p;
  }
  void Free(void*, u32) override {}
  void AddRef() override {}
  void Release() override {}
} g_alloc;

u8* g_system = nullptr;

bool Up() {
  PlatReset();
  PlatSetClockMode(PlatClockMode::Virtual);
  OSInit();
  plat::MemMapInit();
  Snd::outputmode = Snd::kOutputStereo;
  Snd::Memory::SetHeap(Snd::kDeviceCpu, plat::MemMapPtr(kHeapAt), kHeapSize);
  Snd::System::Init(0);
  Vorm::System::Init();
  Vorm::System::SetAllocator(&g_alloc);
  const std::vector<u8> sys = vormsys::SystemDescriptor();
  g_system = static_cast<u8*>(plat::MemMapPtr(kLowAt));
  std::memcpy(g_system, sys.data(), sys.size());
  return Snd::System::IsInited() && Vorm::System::Subscribe(g_system) == 0;
}

void* Keep(void* block, u32, u32) { return block; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = Up();
  if (!up) __builtin_trap();
  if (size > 0x400000) return 0;
  // Checked from a heap copy of exactly its size, so a read past the bank
  // is caught; then loaded from the console map.
  std::vector<u8> copy(data, data + size);
  if (SNDAEMSI_validate(copy.data(), u32(copy.size())) < 0) return 0;
  u8* bank = static_cast<u8*>(plat::MemMapPtr(kBankAt));
  std::memcpy(bank, data, size);
  g_alloc.next = g_system + 0x10000;
  g_alloc.end = g_system + 0x100000;
  const s32 handle = SNDAEMS_addmodulebank(bank, u32(size), "AEMS04", 0, Keep);
  if (handle < 0) return 0;
  Vorm::Class* objects[24] = {};
  alignas(16) s32 members[256] = {};
  u32 rng = 0x9E3779B9u;
  for (size_t i = 0; i < size; ++i) rng = rng * 31 + data[i];
  auto draw = [&] {
    rng = rng * 1664525u + 1013904223u;
    return s32(rng >> 8) - (1 << 23);
  };
  for (u32 i = 0; i < 24; ++i) {
    if (vormsys::kClasses[i].global) continue;
    Vorm::ClassHandle h;
    if (h.Set({vormsys::kClasses[i].name, vormsys::kSystemId, s16(vormsys::kClasses[i].id)}) != 0) continue;
    Vorm::Class::CreateInstance(h, members, &objects[i]);
  }
  for (u32 tick = 0; tick < 200; ++tick) {
    for (Vorm::Class* c : objects) {
      if (!c) continue;
      for (s32& m : members) m = draw();
      c->SetMemberData(members);
    }
    SNDAEMSI_timerupdate(nullptr);
    if (tick == 150)
      for (Vorm::Class*& c : objects)
        if (c) c->Release(), c = nullptr;
  }
  if (SNDAEMS_removemodulebank(handle) != 0) __builtin_trap();
  return 0;
}
