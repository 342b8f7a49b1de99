// Fuzz target: a car shadow model ("MSDW") as loaded: relocation, template
// matching, then a day and a night record of a car drawn with every
// template. Whatever the file holds, nothing may be read or written outside
// it, its work array or the heap blocks of the draw information.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "fuzz_setup.h"
#include "game/render/carsdw.h"

namespace {
void SetUpOnce() {
  static bool done = [] {
    FuzzMemUp(0x400000);
    MathInit();
    MatInit(3);
    MatNewStack(2, 16);
    MatSetStack(2);
    return true;
  }();
  (void)done;
}

void DrawAll(CarSdwDraw_t* info, const f32* plane, const Vec3_t* dir, const Mat_t* car, f32 amount) {
  for (u32 t = 0; t < u32(SDW_NUM_TEMPLATES); ++t) {
    CarSdwParm_t p{0x010104D2, plane, dir, car, amount, t, 1};
    llCShadowDraw(info, &p);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  SetUpOnce();
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 16)) return 0;
  auto* file = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(size ? size : 1), MEM_FLAG_ALIGN32, 0));
  if (!file) return 0;
  if (size) std::memcpy(file, data, size);
  if (SdwRelocateShadow(file, u32(size))) {
    CarSdwDraw_t info{};
    if (CarSdwInitDrawInfo(&info, reinterpret_cast<const SdwModel_t*>(file))) {
      Mat_t car;
      MatMakeUnitMatrix(&car);
      car.m[3] = 10.0f, car.m[11] = 1.5f;
      const Vec3_t light{0.3f, -0.4f, -1.0f};
      CarSdwSetDrawInfoLightDir(&info, &light, 0.6f);
      CarSdwDayIn_t day{};
      day.X = {1, 0, 0}, day.Y = {0, 1, 0}, day.Z = {0, 0, 1}, day.P = {10.0f, 0.0f, 1.5f};
      day.afPlane[2] = 1.0f;
      day.H = info.HorzDir, day.D = info.LightDir;
      CarSdwDayRec_t dr;
      _CarSdwSetDayCarInfo(day, &dr);
      DrawAll(&info, dr.afPlane, &info.LightDir, &car, dr.fAmount);
      CarSdwNightIn_t night{};
      night.X = day.X, night.Y = day.Y, night.P = day.P;
      night.afPlane[2] = 1.0f;
      night.T = {0.0f, 1.0f};
      night.fLap = 2.3f;
      night.aRows[0] = {12, 30.0f};
      night.aRows[1] = {9, 25.0f};
      CarSdwNightRec_t nr;
      _CarSdwSetNightCarInfo(night, &nr);
      for (s32 k = 0; k < 4; ++k) DrawAll(&info, nr.afPlane, &nr.aLightDir[k], &car, nr.afAmount[k]);
    }
    CarSdwShutdownDrawInfo(&info);
  }
  MemFree(file);
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
  return 0;
}
