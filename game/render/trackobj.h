// Track rendering: track model, sky and lights, scoring towers, ambient objects, track map and victory lane.
#pragma once
#include "platform/types.h"

// Loads the track for rendering.
void TrackObjInit();
// Unloads the track render model.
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
// Loads the track map.
void TrackMapInit();
// Frees the track map.
void TrackMapShutdown();
// Starts the victory-lane scene.
void VictoryLaneInit();
// Stops the victory-lane scene.
void VictoryLaneShutdown();
// Whether the victory lane plays after this race.
u8 VictoryLaneCanPlay();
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
void VLLightProcess();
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
// Shows or hides the track map in the spare quarter of a three-player screen.
void TrackMap3PlayerDisplayMap(u8 on);
// At the end of a race: picks the winner's scene and whether it plays.
void VictoryLaneCalcWinningDriver();
// Caution lights on (blinking) or off.
void TrackLightsSetCaution(u8 on);

// ---- what the race frame draws of the track ----
// Fade-distance scale of a fade kind (0 one viewport, 1-3 split screens,
// 4 the mirror).
f32 LLTrackObjGetFadeDistScale(u32 kind);
// Per-viewport set-up of the track's passes, then the passes.
void LLTrackObjProcessVpt(u32 vpt);
void LLTrackObjRenderBegin();
void LLTrackObjRenderSurface();
void LLTrackObjRenderSurfaceZBias();
void LLTrackObjRenderObjects();
void LLTrackObjRenderAlpha();
void LLTrackObjRenderEnd();
// The sky of a viewport; fog on (1) or off.
void LLSkyObjDrawVpt(u32 vpt);
void LLFogEnable(u8 on);
// The per-viewport fade scales of the geometry instances (null: none).
void GeomInstRenderBindFadeDistScales(f32* pScales, u32 count);
// Blimp and banner plane, scoring tower, track lamps.
void LLSimpleObjClipUpdate();
void LLSimpleObjRenderAll();
void LLScoringTowerRender();
void LLTracklightRender();
// The victory-lane scene, and whether its car is in view.
void VictoryLaneDraw();
u8 VictoryLaneIsCarVisible();
