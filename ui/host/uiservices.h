// UI services: 3D viewports in screens, the listener, services, keyboard, baking and front-end cars.
#pragma once
#include "platform/types.h"
#include "ui/host/fenraveltra.h"
#include "ui/host/uiservice.h"
#include "ui/customcar/bakeable.h"
#include "ui/customcar/fecarskinmgr.h"
struct TMTexture_t;
struct TexMatTypeHdr_t;

// Allocates the UI listener record.
void UIListenerInit();
// Frees the UI listener record.
void UIListenerShutdown();
// Enables the music pop-up.
void KivBrellInit(u8 mode);
// Disables the music pop-up.
void KivBrellShutdown();
// The now-playing pop-up: nonzero while enabled; show (album, song, artist)
// and hide it.
u8 KivBrellIsEnabled();
void KivBrellShow(const char* album, const char* song, const char* artist);
void KivBrellHide();
// Bakes a custom car's number into a driver-number image of a UI library
// (palette: the clut's raw colours).
void CustomCarMemBakeUINumber(u16 item, u8 small, u8 inRace, TMTexture_t* texture, void* palette);
// Unloads a player's create-a-car layer textures.
void CustomCarMemFEUnLoadAllTexs(s32 player);
// Bakes a created car's in-game livery (null when nothing was baked), its
// pit banner (size: the banner layer's bytes); copies a baked texture into a
// texture file of the same layout, tiled.
TexMatTypeHdr_t* CustomCarMemIGBakeInOven(s32 carId, s32 output);
TexMatTypeHdr_t* CustomCarMemIGBakeBannerInOven(s32 carId, u32* size);
void LLCustomCarTexPatchTex(TexMatTypeHdr_t* src, TexMatTypeHdr_t* dst);
// Opens the car-parts resource slots.
void CarPartsResMgrInit();
// Frees the slots.
void CarPartsResMgrShutdown();
