// Lights: the track render file's light chunk turned into two hardware light
// set-ups (main and second light), bound for every lit model.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "platform/gx.h"
#include "platform/types.h"

struct LightParms_t {
  Vec3_t vDir;      // world space, unit length
  Vec3_t vViewDir;  // the camera's rotation of vDir, per viewport
  GXColor Ambient;
  GXColor Color;
  GXColor Specular;
  f32 fSpecPower;
};

// Light-definition types of the chunk.
enum LightTypeE : u32 { LIGHT_TYPE_AMBIENT = 0, LIGHT_TYPE_MAIN = 1 };
// Colour channels of a definition are scaled by this and held to 0..128.
inline constexpr f32 kLightChannelScale = 128.0f;
// The database's specular power is scaled by this.
inline constexpr f32 kLightSpecPowerScale = 6.0f;

extern const LightParms_t _Light_DefaultParm;
extern LightParms_t Light_CurParms[2];
extern GXLightObj _Light_GXLightObj[2];

// Defaults into both sets, the chunk's definitions over them (chunk may be
// null), set 0's specular from the database.
void LightInit(const TMLightChunk_t* chunk);
// Binds both sets; a power of 0 or more replaces set 0's for this bind.
void LightBind(f32 power);
// Binds one set as one hardware light (attenuation from its own power).
void LightBindDirParm(GXLightID id, GXLightObj* obj, const LightParms_t* parms);
// 1 once LightInit has run.
u8 LightIsInitialised();
// A definition channel as a light byte: x 128, held to 0..128, truncated.
u8 LightChannelByte(f32 channel);
