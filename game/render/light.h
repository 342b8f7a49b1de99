// Lights: the track render file's light chunk turned into the race's two
// light sets (the main light and the second light), bound for every lit
// model.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "platform/gx.h"
#include "platform/types.h"

struct LightParms_t {
  Vec3_t Dir;      // world space, unit length
  Vec3_t ViewDir;  // the camera's rotation applied to Dir, per viewport
  u8 Ambient[4];
  u8 Color[4];
  u8 Specular[4];
  f32 SpecPower;
};

// Light-definition types of the chunk.
enum LightTypeE : u32 { LIGHT_TYPE_AMBIENT = 0, LIGHT_TYPE_MAIN = 1 };
// Colour channels of a definition are scaled by this and held to 0..128.
inline constexpr f32 kLightChannelScale = 128.0f;
// The database's specular power is scaled by this.
inline constexpr f32 kLightSpecPowerScale = 6.0f;

extern const LightParms_t _Light_DefaultParm;
// Set 0 the main light, set 1 the second light.
extern LightParms_t Light_CurParms[2];
extern GXLightObj _Light_GXLightObj[2];

// Defaults into both sets, the chunk's definitions over them (chunk may be
// null), set 0's specular from the database.
void LightInit(const TMLightChunk_t* chunk);
// Binds both sets; a power of 0 or more replaces set 0's specular power for
// this bind, a negative one keeps it.
void LightBind(f32 power);
// Binds one set as one hardware light (attenuation from its own power).
void LightBindDirParm(GXLightID id, GXLightObj* obj, const LightParms_t* parms);
// 1 once LightInit has run.
u8 LightIsInitialised();
// A definition channel as a light byte: x 128, held to 0..128, truncated.
u8 LightChannelByte(f32 channel);
// A set's four colour bytes as a GX colour.
inline GXColor LightColor(const u8 c[4]) { return GXColor{c[0], c[1], c[2], c[3]}; }
