// Fuzzes the audio-core descriptors as the sound facade loads them: the
// input is a system descriptor and a compatibility descriptor (a 4-byte
// big-endian length of the first, then the first, then the second). Each is
// checked against its size; sound ones are subscribed and loaded, every
// class of the race list is created with member data and released, and both
// are removed again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"
#include "platform/memmap.h"
#include "vormsys/vormsys.h"

namespace {

constexpr u32 kLowAt = plat::kMainRamBase + 0x01000000u;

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

bool Up() {
  plat::MemMapInit();
  Vorm::System::Init();
  Vorm::System::SetAllocator(&g_alloc);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = Up();
  (void)up;
  if (size < 4 || size > 0x100000) return 0;
  const u32 first = plat::be32(data);
  if (first > size - 4) return 0;
  std::vector<u8> sys(data + 4, data + 4 + first), compat(data + 4 + first, data + size);
  const bool sysOk = SNDAEMSI_validatesystem(sys.data(), u32(sys.size())) == 0;
  const bool compatOk = SNDAEMSI_validatecompat(compat.data(), u32(compat.size())) == 0;
  u8* low = static_cast<u8*>(plat::MemMapPtr(kLowAt));
  u8* sysAt = low;
  u8* compatAt = low + ((sys.size() + 15) & ~size_t(15));
  // An empty part has no data to copy (and no pointer to give memcpy).
  if (!sys.empty()) std::memcpy(sysAt, sys.data(), sys.size());
  if (!compat.empty()) std::memcpy(compatAt, compat.data(), compat.size());
  g_alloc.next = low + 0x200000;
  g_alloc.end = low + 0x400000;
  if (sysOk && Vorm::System::Subscribe(sysAt) != 0) __builtin_trap();
  if (compatOk && Snd::Aems::AddAems1CompatibilitySystem(compatAt, u32(compat.size())) != 0) __builtin_trap();
  alignas(16) s32 members[256] = {};
  for (const vormsys::ClassRow& r : vormsys::kClasses) {
    if (r.global) continue;
    Vorm::ClassHandle h;
    if (h.Set({r.name, vormsys::kSystemId, s16(r.id)}) != 0) continue;
    Vorm::Class* c = nullptr;
    if (Vorm::Class::CreateInstance(h, members, &c) == 0 && c) {
      c->SetMemberData(members);
      c->Release();
    }
  }
  if (compatOk) Snd::Aems::RemoveAems1CompatibilitySystem();
  if (sysOk) Vorm::System::Unsubscribe(sysAt);
  return 0;
}
