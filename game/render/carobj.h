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

// ---- what the race frame draws of the cars ----
// Empties the list of cars whose decals load first (at most four).
void LLCarObjResetATexHiPri();
// Puts a featured car on that list; null cars and a fifth entry are ignored.
void LLCarObjAddATexHiPri(Car_t* car);
// Chooses each car's level of detail per viewport.
void LLCarLODUpdate();
// Car work before the previous frame is finished, and after it.
void LLCarObjPreSyncSetup();
void LLCarObjPostSyncSetup();
void LLCarObjVicLanePreSyncSetup();
void LLCarObjVicLanePostSyncSetup();
// Draws every car of the current viewport (the victory lane's car).
void CarObjRenderAll();
void CarObjVicLaneRenderAll();
// After the last viewport of a frame.
void LLCarObjPostDraw();
// Car shadows and the characters' shadows of the current viewport.
void CarSdwDrawAll();
void DMSdwRender();
// The car lights of the night series, one object for the race.
class CarLightsC {
 public:
  static CarLightsC& Instance();
  void Update();
};
