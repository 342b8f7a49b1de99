// Fuzzes the interface's input handler: random channels, command codes and
// values (NaN, infinities, tiny and huge ones among them) through
// VuiAddUserInput on a started front-end interface, with the exclusive
// channel, the colour picker's tuning and resets changing now and then. The
// sanitizers catch any write outside the repeat table, the stick table and
// the runtime's input queue; the queue never holds more than its size.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "fuzz_setup.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "ui/host/fenra.h"
#include "ui/host/vui.h"
#include "ui/runtime/IvoxAnimation.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_vui_input: %s\n", what);
  std::abort();
}

void Quiet(const char*) {}

bool Up() {
  // What the set-up makes (the layers' critical sections among it) lives as
  // long as the process.
  VELTRA_LSAN_DISABLE();
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {{'M', 'A', 'I', 'N'}, MEM_HEAP_MAIN, plat::kMainRamBase, 0xC00000u, 32, 0};
  MemInitParms_t parms{};
  parms.pMainHeapDef = &kMain;
  if (MemInit(&parms) != 0) Fail("no heap");
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  static FilevDevice_t device = {{FILE_DEVICE_CD, FILE_DEVICE_CD}, {"data/", ""}, 2};
  static FilevDeviceList_t list = {{&device}, 1};
  FileSetDeviceList(&list);
  FileSetDefaultDevice(0);
  FileInitParmT fp{};
  fp.uMaxFiles = fp.uMaxOpenFiles = 8;
  FileInit(&fp);
  ResInit(8);
  PlatDvdSetRoot("/nonexistent/veltra-no-disc");
  // No disc: the fonts and the project are missing, which the layer reports.
  VuiSetLogFunc(Quiet);
  VuiStart(1);
  if (!VuiIsStarted() || !gpPool) Fail("the interface did not start");
  VELTRA_LSAN_ENABLE();
  return true;
}

struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t Next() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  u32 Word() { return u32(Next()) | u32(Next()) << 8 | u32(Next()) << 16 | u32(Next()) << 24; }
};

f32 Value(Bytes& in) {
  static const f32 kValues[] = {0.0f, 1.0f, 0.5f, -1.0f, -0.0f, 1e-30f, 1e30f,
                                std::numeric_limits<f32>::infinity(), -std::numeric_limits<f32>::infinity(),
                                std::numeric_limits<f32>::quiet_NaN()};
  const u8 k = in.Next();
  if (k < 200) return kValues[k % (sizeof kValues / sizeof kValues[0])];
  f32 v;
  const u32 w = in.Word();
  std::memcpy(&v, &w, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = Up();
  (void)up;
  Bytes in{data, size};
  VuiResetAllTimedInputs();
  VuiClearExclusiveChannel();
  VuiColorPickerInputTimers(0);
  gpPool->DiscardInputs();
  for (int i = 0; i < 4096 && in.n; ++i) {
    const u8 op = in.Next();
    if (op < 8) {
      VuiSetExclusiveChannel(s32(in.Next() % 10) - 2);
    } else if (op < 12) {
      VuiColorPickerInputTimers(in.Next() & 1);
    } else if (op < 14) {
      VuiResetAllTimedInputs();
    } else {
      // Channels past the repeat table and the stick table, codes past
      // every table.
      const u32 channel = op < 200 ? in.Next() % 12 : in.Word();
      const u32 code = op < 230 ? in.Next() % 48 : in.Word();
      VuiAddUserInput(channel, code, Value(in));
    }
    if (gpPool->QueuedInputs() < 0 || gpPool->QueuedInputs() > 64) Fail("the input queue ran past its size");
    if ((i & 31) == 31) gpPool->DiscardInputs();
  }
  return 0;
}
