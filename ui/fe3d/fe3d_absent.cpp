// The front-end 3D scene is not built yet: its messages are journaled and
// left unhandled, and placeholders draw nothing.
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "ui/fe3d/fe3dscene.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"FE3DScene::OnSceneMsg", ABSENT_FREE, "FE3DScene"},
    {"FE3DScene::OnObjMsg", ABSENT_FREE, "FE3DScene"},
    {"FE3DScene::RenderObject", ABSENT_FREE, "FE3DScene"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/fe3d", kCalls);

u32 CallNumber(const char* name, u32 n) {
  char arg[16];
  std::snprintf(arg, sizeof arg, "%u", unsigned(n));
  return g_absent.CallArg(name, arg, 0);
}
}  // namespace

u8 FE3DScene::OnSceneMsg(u16 message, const FenraMessage&, FenraMessage*) {
  return u8(CallNumber("FE3DScene::OnSceneMsg", message));
}
u8 FE3DScene::OnObjMsg(u16 message, const FenraMessage&, FenraMessage*) {
  return u8(CallNumber("FE3DScene::OnObjMsg", message));
}
void FE3DScene::RenderObject(u32 index) { CallNumber("FE3DScene::RenderObject", index); }
