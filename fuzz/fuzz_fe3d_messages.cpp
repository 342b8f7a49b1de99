// Fuzzes the front-end 3D scene's two message tables: random scene and
// object messages with fields of every kind (ints, floats, bools, texts),
// and placeholder draws of random indices, on the sample database. Nothing
// may crash, leak a scene or read outside the object table, and the lights
// must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/matrix/matrix.h"
#include "fuzz_sample_db.h"
#include "game/db/dbutil.h"
#include "game/render/animintf.h"
#include "ui/fe3d/fe3dscene.h"
#include "ui/fe3d/uislight.h"
#include "ui/host/fenramessage.h"

namespace {

// The heaps, the sample database and the matrix stacks, once: loading the
// database is most of an input's cost. A figure scene writes the created
// driver's look to the database, which the next input then reads.
void SetUpOnce() {
  static bool done = [] {
    FuzzSampleImage();
    FuzzMemUp(0x400000);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    FuzzDbHeapUp(plat::kDbHeapSize);
    FuzzSampleDbLoad();
    MatInit(3);
    MatNewStack(MAT_NUM_RESERVED_STACKS, 16);
    return true;
  }();
  (void)done;
}

void Up() {
  VELTRA_LSAN_DISABLE();
  SetUpOnce();
  VELTRA_LSAN_ENABLE();
  MatSetStack(MAT_NUM_RESERVED_STACKS);
  MatResetStack();
  UISLightRestoreDefaults();
}

// What one input made goes.
void Down() {
  FE3DScene::Destroy();
  // The mini-game's animation set-up lives on the main heap.
  AnimIntfShutdownAfterGame();
}

// Reads bytes off the input, zeros past its end.
struct Reader {
  const uint8_t* p;
  const uint8_t* end;
  u8 Byte() { return p < end ? *p++ : 0; }
  u32 Word() {
    u32 v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
};

constexpr u16 kNumbers[] = {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                            21, 22, 23, 24, 25, 26, 27, 28, 100, 7, 8, 19, 20, 29, 0xFFFF};
char g_text[] = "3DModel_1";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 1024) return 0;
  Up();
  Reader r{data, data + size};
  while (r.p < r.end) {
    const u8 op = r.Byte();
    if ((op & 7) == 7) {
      FE3DScene::RenderObject(r.Byte() % 70);
      continue;
    }
    FenraMessage in, out;
    const u32 fields = r.Byte() % 6;
    for (u32 f = 0; f < fields; ++f) {
      const u8 kind = r.Byte();
      switch (kind % 4) {
        case 0: {
          // Small values mostly: kinds, indices, lights.
          const u32 w = r.Word();
          in.AddInt(kind & 0x80 ? int(w) : int(w % 9) - 2);
          break;
        }
        case 1: {
          const u32 w = r.Word();
          f32 v;
          std::memcpy(&v, &w, 4);
          in.AddFloat(kind & 0x80 ? v : f32(s32(w % 2001) - 1000) / 10.0f);
          break;
        }
        case 2: in.AddBool(r.Byte() & 1); break;
        default: in.AddString(g_text); break;
      }
    }
    const u16 number = kNumbers[r.Byte() % (sizeof kNumbers / sizeof kNumbers[0])];
    if (op & 1)
      FE3DScene::OnSceneMsg(number, in, &out);
    else
      FE3DScene::OnObjMsg(number, in, &out);
    for (u32 light = 0; light < 3; ++light) {
      const LightParms_t* l = UISLightGetLightParm(light);
      if (!std::isfinite(l->Dir.vx) || !std::isfinite(l->Dir.vy) || !std::isfinite(l->Dir.vz)) __builtin_trap();
    }
    if (const FE3DScene* s = FE3DScene::Current(); s && s->GetObjectCount() > s->GetCapacity()) __builtin_trap();
  }
  Down();
  return 0;
}
