// Lights: chunk to parameter sets, and the hardware binds.
#include "game/render/light.h"

#include <algorithm>
#include <cmath>

#include "Source/Common/q7db/q7db_sql.h"

// Turns a track's light definitions and a database row into two parameter sets, then loads them
// into the GX lights. LightInit starts both sets from these defaults, so whatever the chunk or the
// query leaves out keeps its default. The binds read ViewDir, which LightInit only resets, so it
// must be brought up to date for the viewport before a bind.
const LightParms_t _Light_DefaultParm = {
    {0, 0, -1}, {0, 0, -1}, {60, 60, 70, 0}, {140, 140, 120, 255}, {210, 205, 180, 255}, 150.0f,
};
LightParms_t Light_CurParms[2] = {_Light_DefaultParm, _Light_DefaultParm};
GXLightObj _Light_GXLightObj[2];

namespace {
u8 s_initialised = 0;

// select 'KCRT'.'RCPS' into :u8 and 'KCRT'.'GCPS' into :u8 and 'KCRT'.'BCPS' into :u8 and 'KCRT'.'LCSS' into :f32
// and 'KCRT'.'WPPS' into :f32 from 'KCRT' inner join 'FNIG' on 'KCRT'.'DIRT' = 'FNIG'.'DIRT'
constexpr char kSqlSpecular[] =
    "\x91 'KCRT'.'RCPS' \x97 \x83 \xB8 'KCRT'.'GCPS' \x97 \x83 \xB8 'KCRT'.'BCPS' \x97 \x83 \xB8 'KCRT'.'LCSS' \x97 "
    "\x86 \xB8 'KCRT'.'WPPS' \x97 \x86 \x96 'KCRT' \x98 \x99 'FNIG' \x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";

// The fourth byte is left alone, so a set keeps its default alpha.
void SetRgb(u8 c[4], const Vec4_t& v) {
  c[0] = LightChannelByte(v.vx);
  c[1] = LightChannelByte(v.vy);
  c[2] = LightChannelByte(v.vz);
}

u8 SpecByte(u8 b, f32 scale) {
  const f32 v = f32(b) * scale;
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : u8(v);
}

// The angle terms 0, 0, 1 and distance terms power / 2, 0, 1 - power / 2 shape a GX specular
// highlight: a power of 150 gives 75, 0 and -74.
void InitLight(GXLightObj* obj, const LightParms_t& p, f32 power) {
  GXInitLightAttn(obj, 0.0f, 0.0f, 1.0f, power * 0.5f, 0.0f, 1.0f - power * 0.5f);
  GXInitLightColor(obj, LightColor(p.Color));
  GXInitSpecularDir(obj, -p.ViewDir.vx, -p.ViewDir.vy, -p.ViewDir.vz);
}
}  // namespace

// A channel of 0.5 gives 64 and 1.5 is held at 128. Written as a negated test, the first check
// also turns a NaN into 0.
u8 LightChannelByte(f32 channel) {
  const f32 v = channel * kLightChannelScale;
  if (!(v > 0.0f)) return 0;
  return v >= kLightChannelScale ? u8(kLightChannelScale) : u8(v);
}

void LightInit(const TMLightChunk_t* chunk) {
  Light_CurParms[0] = Light_CurParms[1] = _Light_DefaultParm;
  const TMLightDef_t* defs = chunk ? chunk->pLightDefs.get() : nullptr;
  const u32 n = defs ? chunk->nLightDefs : 0;
  for (u32 i = 0; i < n; ++i) {
    const TMLightDef_t& d = defs[i];
    if (d.LightType == LIGHT_TYPE_AMBIENT) {
      SetRgb(Light_CurParms[0].Ambient, d.LightColor);
      SetRgb(Light_CurParms[1].Ambient, d.LightColor);
      continue;
    }
    // A type other than ambient or main lands in set 1, and a later definition for the same set
    // replaces an earlier one.
    LightParms_t& p = Light_CurParms[d.LightType == LIGHT_TYPE_MAIN ? 0 : 1];
    SetRgb(p.Color, d.LightColor);
    // The file is y-up; the world is z-up.
    Vec3_t dir = {d.Direction.vx, -d.Direction.vz, d.Direction.vy};
    const f32 len2 = dir.vx * dir.vx + dir.vy * dir.vy + dir.vz * dir.vz;
    if (len2 > 0.0f) Vec3Normalize(&dir, &dir);
    p.Dir = dir;
  }
  u8 r = 0, g = 0, b = 0;
  f32 scale = 0, power = 0;
  // When the query fails, the default specular colour and power stand.
  if (QDbCompilePerformOp(nullptr, kSqlSpecular, &r, &g, &b, &scale, &power) == QDB_ERROR_NONE) {
    u8* s = Light_CurParms[0].Specular;
    s[0] = SpecByte(r, scale);
    s[1] = SpecByte(g, scale);
    s[2] = SpecByte(b, scale);
    Light_CurParms[0].SpecPower = power * kLightSpecPowerScale;
  }
  s_initialised = 1;
}

u8 LightIsInitialised() { return s_initialised; }

void LightBind(f32 power) {
  const LightParms_t& p0 = Light_CurParms[0];
  const LightParms_t& p1 = Light_CurParms[1];
  // The override reaches the light object only; SpecPower in the set is unchanged for the next
  // bind.
  InitLight(&_Light_GXLightObj[0], p0, power >= 0.0f ? power : p0.SpecPower);
  GXSetTevKColor(GX_KCOLOR0, LightColor(p0.Specular));
  GXLoadLightObjImm(&_Light_GXLightObj[0], GX_LIGHT0);
  GXInitLightColor(&_Light_GXLightObj[1], LightColor(p1.Color));
  GXInitSpecularDir(&_Light_GXLightObj[1], -p1.ViewDir.vx, -p1.ViewDir.vy, -p1.ViewDir.vz);
  GXLoadLightObjImm(&_Light_GXLightObj[1], GX_LIGHT1);
  GXSetChanAmbColor(GX_COLOR0A0, LightColor(p0.Ambient));
}

void LightBindDirParm(GXLightID id, GXLightObj* obj, const LightParms_t* parms) {
  if (!obj || !parms) return;
  InitLight(obj, *parms, parms->SpecPower);
  GXSetTevKColor(GX_KCOLOR0, LightColor(parms->Specular));
  GXLoadLightObjImm(obj, id);
}
