// What the create-a-car screen asks of the front-end scene's object 0 (the
// created driver's figure, or the car): neutral while there is none.
#pragma once
#include "platform/types.h"

bool CreateACarSceneHasObject();
// Has the scene reload object 0 (a new bake for a car).
void CreateACarSceneForceUpdate();
u32 CreateACarScenePart(u32 part);
// Sets the part and keeps it in the database.
void CreateACarSceneSetPart(u32 part, u32 state);
u32 CreateACarSceneTexture(u32 which);
// Sets the texture state and keeps it in the database.
void CreateACarSceneSetTexture(u32 which, u32 state);
