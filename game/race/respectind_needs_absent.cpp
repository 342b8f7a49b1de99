// The viewport manager, the HUD's passing indicator, car objects and the
// quad renderer are not built yet: the respect indicators' calls answer from
// this table (every call journaled; no viewport, no indicator, no camera;
// quads are journaled with their texture, colour, place and size).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/respectind_local.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"RespectIndCameraClipPoint", ABSENT_FREE, "Vpt"},
    {"LLRespectIndInit", ABSENT_INIT, "LLRespectInd"},
    {"LLRespectIndShutdown", ABSENT_SHUTDOWN, "LLRespectInd"},
    {"LLRespectIndDrawQuad", ABSENT_USE, "LLRespectInd"},
    {"LLRespectIndScreenWidth", ABSENT_FREE, "LLRespectInd"},
    {"LLRespectIndScreenHeight", ABSENT_FREE, "LLRespectInd"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);
}  // namespace

// A test that answers 1 gets every car at the middle of the screen.
bool RespectIndCameraClipPoint(s32, const Vec4_t*, Vec4_t* clip) {
  if (!g_absent.Call("RespectIndCameraClipPoint")) return false;
  *clip = Vec4_t{0.0f, 0.0f, 0.5f, 1.0f};
  return true;
}
void LLRespectIndInit() { g_absent.Call("LLRespectIndInit"); }
void LLRespectIndShutdown() { g_absent.Call("LLRespectIndShutdown"); }
void LLRespectIndDrawQuad(s32 texture, const u8 rgba[4], f32 x, f32 y, f32 w, f32 h) {
  char text[96];
  std::snprintf(text, sizeof text, "%d %u,%u,%u,%u %.1f %.1f %.1f %.1f", int(texture), rgba[0], rgba[1], rgba[2],
                rgba[3], double(x), double(y), double(w), double(h));
  g_absent.CallArg("LLRespectIndDrawQuad", text);
}
f32 LLRespectIndScreenWidth() { return f32(g_absent.Call("LLRespectIndScreenWidth", 640)); }
f32 LLRespectIndScreenHeight() { return f32(g_absent.Call("LLRespectIndScreenHeight", 448)); }
