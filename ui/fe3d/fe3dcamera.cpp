// The front-end 3D scene's camera record.
#include "ui/fe3d/fe3dscene.h"

FE3DSceneCamera_t FE3DScene_Camera = {};

void FE3DSceneSetCamera(const f32 pos[3], const f32 orient[3]) {
  for (u32 i = 0; i < 3; ++i) {
    FE3DScene_Camera.afPos[i] = pos[i];
    FE3DScene_Camera.afOrient[i] = orient[i];
  }
  ++FE3DScene_Camera.uSets;
}
