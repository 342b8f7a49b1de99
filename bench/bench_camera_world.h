// The engine services a camera benchmark stands on: heap, maths, matrices,
// objects, viewports and cameras, and the sample short oval's physical
// track loaded from the track generator.
#pragma once
#include <vector>

#include "Source/Common/Camera/camera.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/ds/ds.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/viewport/viewport.h"
#include "game/camera/cammain.h"
#include "game/world/ptrack_query.h"
#include "platform/memmap.h"
#include "trackgen/trackgen.h"

namespace benchcam {
// Starts the services and loads the track; `entry` keeps the track's bytes.
inline void WorldUp(std::vector<u8>* entry) {
  MemInitParms_t mp{};
  MemInit(&mp);
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
  MemInitHeap(&kMain);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  MathInit();
  MatInit(3);
  DSInit();
  ObjInit(4);
  const VptInitBlock_t block = {8, 12, 80, 0, 8, nullptr};
  VptInit(&block);
  CamInit(27, 3, CamType_CameraList, 0);
  trackgen::Track t;
  trackgen::Generate(trackgen::SampleTracks()[0], &t, nullptr);
  *entry = t.phys;
  PtkLoadFromMemory(entry->data(), u32(entry->size()));
}

// The point at tt (0..1) of a segment's quadratic curve, raised 1 ft.
inline Vec3_t SegPoint(const Vec3_t* cv, f32 tt) {
  const f32 u = 1.0f - tt;
  return Vec3_t{u * u * cv[0].vx + 2 * u * tt * cv[1].vx + tt * tt * cv[2].vx,
                u * u * cv[0].vy + 2 * u * tt * cv[1].vy + tt * tt * cv[2].vy,
                u * u * cv[0].vz + 2 * u * tt * cv[1].vz + tt * tt * cv[2].vz + 1.0f};
}
}  // namespace benchcam
