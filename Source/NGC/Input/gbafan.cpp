// Handheld link state per port: only its status word is used.
#include <cstring>

#include "Source/NGC/Input/llperiph.h"
#include "platform/os.h"

namespace {
struct GFState_type {
  u32 status;
  u32 readyTick;
  u8 rest[0x260 - 8];
};
GFState_type _GFState[PER_NGCDEVICE_MAX];
}  // namespace

void Init_GFLink() {
  GBAInit();
  std::memset(_GFState, 0, sizeof _GFState);
}

u32 GetState_GFLink(u32 port) {
  if (port >= PER_NGCDEVICE_MAX) return 0;
  GFState_type& s = _GFState[port];
  if (s.status >= 2 && s.status <= 4) return s.status;
  u8 status = 0;
  const u32 now = OSGetTick();
  if (GBAGetStatus(s32(port), &status) == GBA_READY) {
    s.readyTick = now;
    s.status = 1;
  } else if (now - s.readyTick >= OS_BUS_CLOCK / 4) {
    s.status = 0;
  }
  return s.status;
}

// No link service thread runs in this game: nothing to wake.
void GBAFanServiceLink() {}
