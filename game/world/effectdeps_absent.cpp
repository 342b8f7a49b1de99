// What the car effects and hanging parts ask of race presentation and the
// car renderer before they are built: sparks, skid-mark flags and the car's
// view matrix. Per-tick calls are listed but not journaled, as they would
// flood the journal.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "Source/Common/vector/vector.h"
#include "game/render/effects.h"

namespace {
constexpr AbsentCallT kRenderCalls[] = {
    {"SparksSystemUpdateAll", ABSENT_FREE, "Sparks"},
    {"SparksSystemActive", ABSENT_FREE, "Sparks"},
    {"GetTireSkiddingFlags", ABSENT_FREE, "Skid"},
};
AbsentTableC g_render(8, "Race presentation", "game/render", kRenderCalls);
}  // namespace

void SparksSystemUpdateAll(s32, const Vec4_t*) {}
// No sparks burn while the presentation is absent.
u8 SparksSystemActive(s32, s32) { return 0; }
u8 GetTireSkiddingFlags(s32, s32) { return 0; }

// The car renderer's side of the hanging parts' drawing: the view matrix is
// the identity.
#include "game/render/carobj.h"
namespace {
constexpr AbsentCallT kCarObjCalls[] = {
    {"LLCarObjGetViewMatrix", ABSENT_FREE, "CarObj"},
    {"CarObjMapDamageZoneToSGNode", ABSENT_FREE, "CarObj"},
};
AbsentTableC g_carObj(8, "Race presentation", "game/render", kCarObjCalls);
}  // namespace
void LLCarObjGetViewMatrix(Car_t*, f32 out[3][4]) {
  g_carObj.Call("LLCarObjGetViewMatrix");
  for (int r = 0; r < 3; ++r)
    for (int k = 0; k < 4; ++k) out[r][k] = r == k ? 1.0f : 0.0f;
}
// No body node draws a zone while the car renderer is absent.
s32 CarObjMapDamageZoneToSGNode(Car_t*, s32 zone) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%d", int(zone));
  return s32(g_carObj.CallArg("CarObjMapDamageZoneToSGNode", arg, u32(-1)));
}
