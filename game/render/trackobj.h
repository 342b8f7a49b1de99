// Track rendering: track model, sky and lights, scoring towers, ambient objects, track map and victory lane.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"

// Loads the track for rendering: banners, the track render model of the
// track's render index, its shadows and fog; the stretch flag goes to 1.
void TrackObjInit();
// Unloads shadows, banners and the track render model.
void TrackObjShutdown();
// Allocates the visibility-poll buffer.
void PollInit();
// Frees the visibility-poll buffer.
void PollShutdown();
// Starts optics.
void OpticsInit(s32 effectResFile);
// Stops optics.
void OpticsShutdown();
// Creates the crowd camera flashes.
void CameraFlashInit();
// Removes the crowd camera flashes.
void CameraFlashShutdown();
// Loads the sky dome, clouds and sun flare.
void SkyObjAddObjType();
// Unloads the sky.
void SkyObjDelObjType();
// Creates the pace-car light bar.
void PaceLightsInit();
// Marks the pace-car lights stopped.
void PaceLightsShutdown();
// Creates the track-light optics.
void TrackLightsInitOptics();
// Frees the track-light optics.
void TrackLightsShutdownOptics();
// Loads the track-light textures.
void LLTracklightInstallTextures();
// Unloads the track-light textures.
void LLTracklightUninstallTextures();
// Sets up the scoring towers.
void ScoringTowerInit();
// Frees the scoring towers.
void ScoringTowerShutdown();
// Creates the ambient track objects.
void SimpleObjInit();
// Frees the ambient track objects.
void SimpleObjShutdown();
// Starts the victory-lane scene.
void VictoryLaneInit();
// Stops the victory-lane scene.
void VictoryLaneShutdown();
// Whether the victory lane plays after this race.
u8 VictoryLaneCanPlay();
// Forgets that a victory lane may play (a restarted race earns it again).
void VictoryLaneResetCanPlay();
struct Car_t;
// Blinks the caution lights while they are on.
void TrackLightsCautionBlink(u32 ticks);
// Refreshes the scoring tower's digits when asked to.
void ScoringTowerProcess();
// Moves the ambient track objects by the ticks given.
void SimpleObjUpdate(u32 ticks);
void TrkObjDynStretchUpdate();
void TrackShadowCarUpdate();
// The victory-lane scene: the winner's car, its lights, its animation.
Car_t* VictoryLaneGetWinningCar();
// The shown driver's keys for the decal query: player slot and driver id.
void VictoryLaneGetDriverData(s32* player, s32* driverId);
void VLAnimProcess(f32 ticks);
// Asks the scoring tower to redraw its digits.
void ScoringTowerSetUpdateFlag();
// One frame of the victory-lane scene in a stage of its group, and of the
// end-of-game credits; the cleanup when the scene ends.
void VictoryLaneProcess(s32 stage);
void VictoryLaneEndCreditsProcess(s32 stage);
void VictoryLaneCleanup();
// Lets the track's stretchable objects move with the cars (1) or not.
void TrkObjSetDynStretch(u8 on);
// Relaunches every ambient track object.
void SimpleObjReset();
// At the end of a race: picks the winner's scene and whether it plays.
void VictoryLaneCalcWinningDriver();
// Caution lights on (blinking) or off.
void TrackLightsSetCaution(u8 on);

// ---- track render model (low level) ----------------------------------------------------
struct TMModel_T;
struct TMTexture_t;
struct TMClut_t;
struct Car_t;

// Saved matrix references of the pit-stall props: one per prop id.
inline constexpr u32 kTrackObjSavedRefs = 430;
// Stalls that carry props, and the prop groups of a stall: id g x 43 + stall.
inline constexpr s32 kTrackObjPropStalls = 43;
inline constexpr s32 kTrackObjPropGroups = 10;
// Effects-file entries of the environment map by day and at night.
inline constexpr u32 kTrackObjEnvDayEntry = 54;
inline constexpr u32 kTrackObjEnvNightEntry = 55;
// Model centimetres to world feet.
inline constexpr f32 kTrackObjCmToFt = 0.0328084f;
// The track model's draw passes (scene-graph nodes).
enum TrackObjNodeE : u32 {
  TRACKNODE_SURFACE = 0, TRACKNODE_SURFACE_OVERLAY = 1, TRACKNODE_OBJECTS_A = 2, TRACKNODE_OBJECTS_B = 3,
  TRACKNODE_OBJECT_OVERLAY = 4, TRACKNODE_ALPHA = 5, TRACKNODE_CUTOUT = 6, TRACKNODE_TRANSLUCENT = 7,
};
// Viewport kinds of the fade-distance scale.
enum LLTrackObjVptFadeE : u32 { LLTRACKOBJ_VPTFADE_FULL = 0, LLTRACKOBJ_VPTFADE_MIRROR = 1 };

extern s32 _LLTrack_aSavedXFormRef[kTrackObjSavedRefs];
extern u8 _TrackObj_bStretchEnabled;

// Loads entry index of tk_rend.dat; an entry that is not a model leaves the
// track undrawn.
void LLTrackObjInit(u32 index);
// The same from an entry already read into a main-heap block of size bytes,
// which the module owns from then on (freed at shutdown).
void LLTrackObjInitImage(u8* image, u32 size);
void LLTrackObjShutdown();
void LLTrackObjProcessVpt(u32 vpt);
// The clip pass of a viewport from its projection and camera matrices.
void LLTrackObjClip(const Mat_t* projection, const Mat_t* camera, u32 vpt);
void LLTrackObjRenderBegin();
void LLTrackObjRenderSurface();
void LLTrackObjRenderSurfaceZBias();
void LLTrackObjRenderObjects();
void LLTrackObjRenderAlpha();
void LLTrackObjRenderEnd();
TMTexture_t* LLTrackObjGetTexture(const char* name);
TMClut_t* LLTrackObjGetClut(const char* name, s32 index);
// The bound track model; null while none is loaded.
TMModel_T* LLTrackObjGetTrackModel();
struct TMMaterialList_t;
// The track model's material list; null while none is loaded.
TMMaterialList_t* LLTrackObjGetMaterialList();
f32 LLTrackObjGetFadeDistScale(u32 kind);
// Pit-stall props of stalls first..last (0..42) off or back on.
void LLTrackObj_TurnOffPits_Range(s32 first, s32 last);
void LLTrackObj_TurnOnPits_Range(s32 first, s32 last);
// The instance record of a named instance id (0..429) of the loaded model, or null.
struct TMInstanceDef_T;
TMInstanceDef_T* LLTrackObjGetPropInstance(s32 id);
// The environment map's texture and palette (null until loaded).
TMTexture_t* LLTrackObjGetEnvTexture();
TMClut_t* LLTrackObjGetEnvClut();
// The loaded track model's instance matrices and their count.
const Mat_t* LLTrackObjGetInstanceMatrices(u32* count);
void LtrkSetDynStretch(u32 vpt, f32 factor);
// The stretch factor of a squared momentum under a camera type, the flag on.
f32 TrkObjDynStretchFactor(u8 enabled, s32 cameraType, f32 momentumSqr);
// The last factor handed over for a viewport (1.0 before any).
f32 TrkObjGetDynStretch(u32 vpt);

// Pit banners and fog of the track (built with the sky and banners).
void PitBnrInit();
void PitBnrLoadBanners();
void PitBnrUnloadBanners();
u32 LLFogInit(u32 index);
// The sky of a viewport; fog on (1) or off.
void LLSkyObjDrawVpt(u32 vpt);
void LLFogEnable(u8 on);
// The per-viewport fade scales of the geometry instances (null: none).
void GeomInstRenderBindFadeDistScales(const f32* scales, u32 count);
// Blimp and banner plane, scoring tower, track lamps.
void LLSimpleObjClipUpdate();
void LLSimpleObjRenderAll();
void LLScoringTowerRender();
void LLTracklightRender();
// The victory-lane scene, and whether its car is in view.
void VictoryLaneDraw();
u8 VictoryLaneIsCarVisible();
