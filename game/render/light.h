// The race's two light sets: the main light and the second light, bound for
// every lit model.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct LightParms_t {
  Vec3_t Dir;      // world space, unit length
  Vec3_t ViewDir;  // the camera's rotation applied to Dir, per viewport
  u8 Ambient[4];
  u8 Color[4];
  u8 Specular[4];
  f32 SpecPower;
};
// Set 0 the main light, set 1 the second light.
extern LightParms_t Light_CurParms[2];

// Binds both sets; a power of 0 or more replaces set 0's specular power for
// this bind, a negative one keeps it.
void LightBind(f32 power);
