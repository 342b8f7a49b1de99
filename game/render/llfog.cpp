// Distance fog of the track: its settings come from the track table, and
// the hardware fog follows them while the race frame asks for fog.
#include "Source/Common/q7db/q7db_sql.h"
#include "game/render/skyobj.h"
#include "platform/gx.h"

LLFogSettings_t _LLFog_Settings = {};

namespace {
// select mode, start, end, red, green, blue and the enabled flag of the track's fog
constexpr char kSqlFog[] =
    "\x91 'KCRT'.'EDMF' \x97 \x85 \xB8 'KCRT'.'TSGF' \x97 \x86 \xB8 'KCRT'.'DNGF' \x97 \x86 \xB8 'KCRT'.'RGOF' \x97 \x83 "
    "\xB8 'KCRT'.'GGOF' \x97 \x83 \xB8 'KCRT'.'BGOF' \x97 \x83 \xB8 'KCRT'.'NEGF' \x97 \x83 \x96 'KCRT' \x98 \x99 'FNIG' "
    "\x9D 'KCRT'.'DIRT' = 'FNIG'.'DIRT'";
}  // namespace

u32 LLFogInit(u32 index) {
  LLFogSettings_t& f = _LLFog_Settings;
  if (index == 255) index = f.uTrack;
  LLFogSettings_t n = {};
  const u32 rc = QDbCompilePerformOp(nullptr, kSqlFog, &n.uMode, &n.fStart, &n.fEnd, &n.r, &n.g, &n.b, &n.bEnabled);
  // A track the table cannot answer for has no fog.
  if (rc != QDB_ERROR_NONE) n = {};
  n.bInitialised = 1;
  n.uTrack = u16(index);
  f = n;
  return rc;
}

void LLFogEnable(u8 on) {
  const LLFogSettings_t& f = _LLFog_Settings;
  if (on && f.bEnabled) {
    GXSetFog(GX_FOG_PERSP_EXP2, f.fStart, f.fEnd, kFogNear, kFogFar, GXColor{f.r, f.g, f.b, 255});
  } else {
    GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, kFogNear, kFogFar, GXColor{0, 0, 0, 255});
  }
}
