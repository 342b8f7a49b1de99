// Car rendering, car shadows and celebrations.
#pragma once
#include "platform/types.h"

// Sets up car rendering.
void CarObjInit(s32 series, s32 carModel);
// Shuts car rendering down.
void CarObjShutdown();
// Per-race logical car-render set-up.
void CarObjLogicalRenderInit();
// Undoes the logical car-render set-up.
void CarObjLogicalRenderShutdown();
// Loads the car-shadow model.
void CarSdwInit(s32 series, s32 carModel);
// Shuts car shadows down.
void CarSdwShutdown();
// Starts character shadows.
void DMSdwInit();
// Stops character shadows.
void DMSdwShutdown();
// Starts the post-race free drive.
void CelebrationInit();
// Ends the post-race free drive.
void CelebrationShutdown();
// Resets the car render objects.
void CarObjReset();
// True when the car's paint takes the rookie stripe.
bool CarObjShouldCarHaveRookieStripe(s32 carId, s32 texId);
// The rookie-stripe variant of a paint texture id.
s32 CarObjConvertTexIDToRookieStripeTexID(s32 texId);
struct Car_t;
// Shows or hides a car.
void CarObjSetVisibility(Car_t* car, u8 on);
// Draws a car as a ghost or not.
void CarObjSetGhost(Car_t* car, u8 on);
// Damage requests to the car renderer: re-blend the damage model, rebuild
// the damaged and detached parts, repair the drawn car fully.
void LLCarObjUpdateBlendModel(Car_t* car);
void LLCarObjDmgRebuildParts(Car_t* car);
void LLCarObjFullRepair(Car_t* car);
// Raises (by amount x the template value, clamped) or clears the damage of
// palette entries first..last of a car's own palette.
void LLCarPDmgApplyPaletteDamage(s32 car, s32 first, s32 last, f32 amount, u8 templateIndex);
void LLCarPDmgResetPaletteDamage(s32 car, s32 first, s32 last);
// Before the victory lane: frees the render data of every car but the winner's.
void CarObjVicLanePreShutdown();
// One frame of the post-race free drive.
void CelebrationProcess();
// What the drawing of hanging parts needs of the car renderer: the car's view
// matrix (model to view). Its geometry nodes draw through TMRenderGeomNode.
void LLCarObjGetViewMatrix(Car_t* car, f32 out[3][4]);
// The scene node of the car body that draws a damage zone (-1 none).
s32 CarObjMapDamageZoneToSGNode(Car_t* car, s32 zone);

// ---- car objects ---------------------------------------------------------------------
// Render flags of a car (Car_t::render.uFlags).
enum : u32 {
  CAROBJ_FLAP1 = 0x001,
  CAROBJ_FLAP2 = 0x002,
  CAROBJ_BLEND = 0x004,
  CAROBJ_REBUILD = 0x008,
  CAROBJ_GHOST = 0x010,
  CAROBJ_VISIBLE = 0x020,
  CAROBJ_REPAIR = 0x040,
  CAROBJ_HANGING = 0x080,
  CAROBJ_SORTED = 0x100,
  CAROBJ_FORCE_HILOD = 0x200,
  CAROBJ_DAMAGED = 0x400,
};
inline constexpr u32 CAROBJ_NO_SLOT = 65535;
inline constexpr s32 CAROBJ_MAX_CARS = 44;
inline constexpr s32 CAROBJ_ROOKIE_TEX_BASE = 484;

// Series render options: body models LOD 0-4, underside models LOD 0-1 (0
// none), universal and tire-mark textures, option bits.
struct SeriesRenderOpts_t {
  u32 auBody[5];
  u32 auUnderside[2];
  u32 uUniversalTex;
  u32 uTireMarkTex;
  u32 uOptions;
};
inline constexpr u32 CAROBJ_OPT_UNDERSIDE = 1u << 28;
inline constexpr u32 CAROBJ_OPT_MATTE = 1u << 29;
inline constexpr u32 CAROBJ_OPT_NOCULL_OPEN = 1u << 30;
extern const u32 _CarObj_PaceCarResNames[5];
// The options of a series and production car model.
SeriesRenderOpts_t CarObjSeriesRenderOpts(s32 series, s32 carModel);
extern SeriesRenderOpts_t _SeriesRenderOpts;

void CarObjSetForceHiLod(Car_t* car, u8 on);
u8 CarObjGetVisibility(const Car_t* car);
s32 CarObjGetNumRenderCars();
// Draws the cars of the current viewport (race, victory lane).
void CarObjRenderAll();
void CarObjVicLaneRenderAll();
// The per-frame car pipeline around the frame end.
void LLCarObjPreSyncSetup();
void LLCarObjPostSyncSetup();
void LLCarObjVicLanePreSyncSetup();
void LLCarObjVicLanePostSyncSetup();
void LLCarObjPostDraw();
// Bit v for every viewport v the car is visible in.
u32 LLCarObjCalcVptMask(const Car_t* car);
void LLCarObjResetATexHiPri();
struct TMTexture_t;
// The baked pit-banner texture of a created car, or null.
TMTexture_t* LLCarObjGetCustomBnrTex(s32 carId);
// The created-car bake's targets: a texture buffer from the main heap; the
// car's livery patched into a decal texture file and its pit banner copied
// into a banner texture file (each returns the destination, unchanged when
// nothing was baked).
struct TexMatTypeHdr_t;
void* LLCarObjCustomAllocateDecal(u32 size);
TexMatTypeHdr_t* LLCarObjCustomBuildDecal(s32 carId, TexMatTypeHdr_t* dest, u32 size);
TexMatTypeHdr_t* LLCarObjCustomBuildPitBnr(s32 carId, TexMatTypeHdr_t* dest, u32 size);
// The universal library under "universal", for the pit crew's props.
void LLCarObjRegisterUniversalTexLib();
void LLCarObjUnregisterUniversalTexLib();
void LLCarObjAddATexHiPri(Car_t* car);
// The rookie-stripe rules over what the database says of a car.
struct CarObjRookieFacts_t {
  s32 iCarType;       // 4 production
  s32 iPlayerIndex;   // -1, -2 no human player
  s32 iDriverStatus;
  s32 iRookieYear;
  s32 iTexYear;       // year stored for the decal texture id
};
bool CarObjRookieStripeRule(const CarObjRookieFacts_t& facts, bool lightning, bool quickRace, bool seasonFirstYear);
// Chooses each car's level of detail per viewport.
void LLCarLODUpdate();
// Car shadows and the characters' shadows of the current viewport.
void CarSdwDrawAll();
void DMSdwRender();
