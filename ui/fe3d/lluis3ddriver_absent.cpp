// The driver figure is not built here yet: its scene object is refused, so
// a kind-0 create makes nothing.
#include "Source/Common/absent/absent.h"
#include "ui/fe3d/lluis3ddriver.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"FE3DDriverObjNew", ABSENT_FREE, "LLUIS3DDriver"},
};
AbsentTableC g_absent(13, "UI host layer, screens and front-end 3D", "ui/fe3d", kCalls);
}  // namespace

FE3DObject* FE3DDriverObjNew() {
  g_absent.Call("FE3DDriverObjNew");
  return nullptr;
}
