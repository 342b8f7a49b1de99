// UI services: 3D viewports in screens, the listener, services, keyboard, baking and front-end cars.
#pragma once
#include "platform/types.h"
#include "ui/host/fenraveltra.h"
#include "ui/host/uiservice.h"
struct TMTexture_t;
struct TexMatTypeHdr_t;

class BakingFactoryC {
 public:
  // Creates the baking factory.
  static void Init();
  // Destroys the baking factory.
  static void Shutdown();
  // The factory's frame of car baking.
  static void Process();
  // 2 when every queued bake is done.
  static s32 GetStatus();
};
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
// Loads the front-end car models.
void UISCarObjInitModel();
// Frees the front-end car models.
void UISCarObjShutdownModel();
// Binds a texture to a front-end car slot (0 to 7).
void UISCarObjInitTexture(TMTexture_t* pTexture, s32 slot);
// Releases a slot's texture.
void UISCarObjShutdownTexture(s32 slot);
class BakeableCarC {
 public:
  // Creates the four bakeable cars.
  static void InitCars(s32 mode, u8 flag);
  // Destroys the four bakeable cars.
  static void ShutdownCars();
  // Sets the series of the four per-player custom cars.
  static void SetSeriesAll(s32 series);
  // The skin id of a player-created car.
  static s32 GetSkinIDFromCarID(s32 carId);
  // The in-game bakeable car of a created car (null without one).
  static BakeableCarC* GetByCarID(s32 carId);
  // The texture file the in-game livery is baked into; queues the bake.
  void SetIGDecal(TexMatTypeHdr_t* target);
  void QueueItem();
  TMTexture_t* GetIGDecal();
  s32 GetSkinID();
};
class BakeableBannerC {
 public:
  // Creates and destroys the four in-game bakeable pit banners.
  static void InitBanners();
  static void ShutdownBanners();
  // The bakeable banner of a created car (null without one).
  static BakeableBannerC* GetByCarID(s32 carId);
  void SetIGDecal(TexMatTypeHdr_t* target);
  void QueueItem();
  TMTexture_t* GetIGDecal();
};
// Bakes a created car's in-game livery into the bake buffer (null when
// nothing was baked), its pit banner into a texture file; copies baked
// texels into a destination texture file.
TexMatTypeHdr_t* CustomCarMemIGBakeInOven(s32 carId, s32 output);
TexMatTypeHdr_t* CustomCarMemIGBakeBannerInOven(s32 carId, TexMatTypeHdr_t* texture);
void LLCustomCarTexPatchTex(TexMatTypeHdr_t* dest, TexMatTypeHdr_t* baked);
// The texture slot of a player's baked custom car.
TMTexture_t* CustomCarMemGetCustomTextureSlot(s32 player);
// Bakes a custom car's number into a driver-number image of a UI library
// (palette: the clut's raw colours).
void CustomCarMemBakeUINumber(u16 item, u8 small, u8 inRace, TMTexture_t* texture, void* palette);
// Unloads a player's create-a-car layer textures.
void CustomCarMemFEUnLoadAllTexs(s32 player);
// Opens the car-parts resource slots.
void CarPartsResMgrInit();
// Frees the slots.
void CarPartsResMgrShutdown();
class FECarSkinMgrC {
 public:
  // Creates the front-end car-skin manager.
  static void Create();
  // Destroys it.
  static void Destroy();
  // Finishes the skins that have loaded and drops the unused ones.
  static void ProcessAndPruneLoadedSkins();
};
