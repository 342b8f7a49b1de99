// Scene object 0 as the create-a-car screen reaches it.
#include "ui/screens/createacar_scene.h"

#include "ui/fe3d/fe3dscene.h"

namespace {
// Forwards part and texture requests to object 0 of the current front-end scene, looked up afresh
// on every call so that no pointer is kept across a scene change. Without a scene or object, reads
// answer 0 and writes do nothing. The setters change the object first, then store the same state.
FE3DObject* Object0() {
  FE3DScene* s = FE3DScene::Current();
  return s ? s->GetObject(0) : nullptr;
}
}  // namespace

bool CreateACarSceneHasObject() { return Object0() != nullptr; }
void CreateACarSceneForceUpdate() {
  if (FE3DObject* o = Object0()) o->SetForceUpdate(1);
}
u32 CreateACarScenePart(u32 part) {
  FE3DObject* o = Object0();
  return o ? o->GetSwappablePartState(part) : 0;
}
void CreateACarSceneSetPart(u32 part, u32 state) {
  if (FE3DObject* o = Object0()) {
    o->SetSwappablePartState(part, state);
    o->SaveSwappablePartStateToDB(part, state);
  }
}
u32 CreateACarSceneTexture(u32 which) {
  FE3DObject* o = Object0();
  return o ? o->GetTextureState(which) : 0;
}
void CreateACarSceneSetTexture(u32 which, u32 state) {
  if (FE3DObject* o = Object0()) {
    o->SetTextureState(which, state);
    o->SaveTextureStateToDB(which, state);
  }
}
