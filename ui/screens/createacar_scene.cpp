// Scene object 0 as the create-a-car screen reaches it.
#include "ui/screens/createacar_scene.h"

bool CreateACarSceneHasObject() { return false; }
void CreateACarSceneForceUpdate() {}
u32 CreateACarScenePart(u32) { return 0; }
void CreateACarSceneSetPart(u32, u32) {}
u32 CreateACarSceneTexture(u32) { return 0; }
void CreateACarSceneSetTexture(u32, u32) {}
