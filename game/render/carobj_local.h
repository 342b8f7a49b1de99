// Car objects: the low-level module state shared by the car-object, material
// and drawing files.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/carobj.h"

struct Car_t;

inline constexpr s32 CAROBJ_NUM_COMMON_LIBS = 7;
enum : s32 {
  CAROBJ_LIB_TIREMARK = 0, CAROBJ_LIB_DRIVER, CAROBJ_LIB_UNIVERSAL, CAROBJ_LIB_DAMAGE, CAROBJ_LIB_WINSPEC,
  CAROBJ_LIB_ENV, CAROBJ_LIB_ENVWIN,
};
// Material of a decal slot.
enum : s32 { CAROBJ_MAT_DECALHI = 0, CAROBJ_MAT_DECALLO, CAROBJ_MAT_WINHI, CAROBJ_MAT_WINLO };

struct CarObjDecalSlot_t {
  u32 uCustom;            // created car's record + 1 (1-4), 0 none
  s32 iCacheIndex;        // -1 none
  TMTexture_t* pLoTex;    // main-memory copies of the low-resolution decal
  TMClut_t* pLoClut;
  u32 uDetail;            // 0 high-resolution decal shown, 128 otherwise
  TMMaterial_t* apMat[4];
};

// A created car of the race: its decal and banner buffers (texture files
// holding the template until a bake patches them) and the libraries over them.
struct CarObjCustomCar_t {
  s32 iCarId;             // -1 unused
  void* pDecal;
  u32 uDecalSize;
  void* pBanner;
  u32 uBannerSize;
  TMTexLib_t DecalLib;    // registered as "CarDecal" while its materials are built
  TMTexLib_t BannerLib;
  TexMatTypeHdr_t* pIGDecal;  // the bake's in-game decal, when the service gave one
};
// A created car's pit banner, at its position in the decal list.
struct CarObjPitBnr_t {
  s32 iCarId;             // -1 none
  TMTexture_t* pTex;
};

struct LLCarObjRenderInfo_t {
  TMModel_T aBody[5];
  TMModel_T aPace[5];
  TMModel_T aUnderside[2];
  void* apBodyRes[5];
  void* apPaceRes[5];
  void* apUndersideRes[2];
  TMTexLib_t aCommonLibs[CAROBJ_NUM_COMMON_LIBS];
  void* apCommonRes[CAROBJ_NUM_COMMON_LIBS];
  TMMaterialList_t Materials;  // four per slot, then universal and driver
  TMMaterial_t* pUniversalMat;
  TMMaterial_t* pDriverMat;
  u16* pDriverPalettes;        // 44 x 16 colours
  TMClut_t aDriverCluts[CAROBJ_MAX_CARS];
  TMShader_T* pTireShader;
  TMShader_T* apShaders[6];    // decal, low decal, window, low window, mirror, low mirror
  Car_t* apSorted[CAROBJ_MAX_CARS];
  s32 iNumSorted;
  s32 iNumSlots;
  s32 iPool;                   // -1 none
  CarObjDecalSlot_t aSlots[CAROBJ_MAX_CARS];
  // Neutral materials for cars without a decal slot, over the template livery.
  CarObjDecalSlot_t NoSlot;
  TMTexLib_t TemplateLib;
  void* pTemplateRes;
  CarObjCustomCar_t aCustom[4];
  Car_t* apHiPri[4];
  s32 iNumHiPri;
  u32 uFlags;                  // bit 0 rebuild part lists, bit 1 a repair is pending
  u8 bDrawDriver;
  u8 bDrawSeatDetail;
  u8 bNight;
  u8 bUp;
  s32 iSeries;
  s32 iCarModel;
  TMMaterialDef_T* pMatDefs;   // built at init in the main heap
  TMMaterialDef_T* pCustomMatDefs;  // the created cars' (their baked "DECALHI")
  TMTexture_t ClearShadow;     // no track shadow (texels in the main heap)
  u8* pClearShadowTexels;
};
extern LLCarObjRenderInfo_t _LLCarObj_RenderInfo;
extern s16 _CarDecalResIDList[CAROBJ_MAX_CARS];
extern s32 _NumCarDecals;
extern u32 _CarObj_uNumCars;
extern Car_t* _CarObj_pWinningCar;
extern const s32 CarObj_ZoneToNode[11];
extern CarObjPitBnr_t _LLCarObj_CustomPitBnrs[CAROBJ_MAX_CARS];

// Models carry a form for each damage shape (stock bodies 0-3).
inline constexpr u32 CAROBJ_NUM_VARIANTS = 4;
// The model variant a car is drawn and blended with: its setup's damage-shape
// index (0 when unset).
s32 CarObjModelVariant(const Car_t* car);
bool CarObjIsLocalHuman(const Car_t* car);
// The stored environment-scroll interval: twice the database's value, at least 5.
u32 CarObjReadEnvScrollIntervals();
// Resource ids of the common libraries: tire mark, driver, universal, damage,
// window specular, environment, window environment.
extern u32 _LLCarObj_uCommonTexResNames[CAROBJ_NUM_COMMON_LIBS];

// The decal id list of the race's drivers (44 entries at most).
void _GetCarDecalsFromDB();
// Night materials, shaders and environment textures for the next set-up
// (the environment's day stage sets it; day until then).
void LLCarObjSetNight(u8 night);
// Low-level set-up over a decal id list, and its undoing.
void LLCarObjInit(const s16* decals, s32 count, s32 series, s32 carModel);
void LLCarObjShutdown();
// Low level (materials, decals and cache).
void _LLCarObjLoadTex(const s16* decals, s32 count);
void _LLCarObjUnloadTex();
void _LLCarObjLoadCarDecals(const s16* decals, s32 count);
// Created cars' bakes, bounded (entries below -1 of the decal list); the
// decal and banner templates are loaded into buffers the bake patches.
void _LLCarObjMakeCustomCarTex(const s16* decals, s32 count);
// Frees a created car's buffers and libraries.
void _LLCarObjFreeCustomCar(CarObjCustomCar_t& c);
// Keeps only the winning car's decal slot, moved to slot 0.
void LLCarObjVicLanePreShutdown(Car_t* win);
void _LLCarObjMakeMaterials();
void _LLCarObjMakeDecalMats();
void _LLCarObjMakeNonDecalMats();
void _LLCarObjReplicateDriverCluts();
void _LLCarObjResetMaterials();
// Binds a car's track-shadow textures (quad, curve, height shear) into
// texture states 1 to 3 of a high car material, or the quad shadow into
// state 1 of a low one; a car under no shadow gets clear ones.
void _LLCarObjBindShadowTex(TMMaterial_t* mat, const Car_t* car, bool high);
const TMTexture_t* _LLCarObjClearShadowTex();
void _LLCarObjMakeDriverClut(Car_t* car);
void _LLCarObjUpdateTexCache();
void _LLCarObjVicLaneUpdateTexCache();
bool _LLCarObjIsHiPri(const Car_t* car);
// The decal-slot record of a car: its own, or the neutral one.
CarObjDecalSlot_t* _LLCarObjSlotOf(const Car_t* car);
// The driver palette of a car (null without a slot).
TMClut_t* _LLCarObjDriverClutOf(const Car_t* car);
// Cars the current frame draws.
void _LLCarObjSortCars();
void _LLCarObjRebuildParts(Car_t* car);
void _LLCarObjBlendCars();
void LLCarObjRenderAll();
// Binds the car shaders of the normal or the mirror view into every sorted
// car's slot materials.
void _LLCarObjAssignShaders(bool mirror);
void LLCarObjVicLaneRenderAll();

// A created car's bake: the step run until the factory is done (by default
// the factory's step and the music driver, answering the factory's status),
// and how many steps the loop waits before it gives up (tests replace the step).
using CarObjBakeStepT = s32 (*)();
void CarObjSetBakeStep(CarObjBakeStepT step);
inline constexpr s32 CAROBJ_BAKE_STEPS = 600;
inline constexpr s32 CAROBJ_MAX_CREATED = 4;
inline constexpr s32 CAROBJ_BAKE_DONE = 2;
inline constexpr u32 CAROBJ_DECAL_TEMPLATE = 382;   // resource file 2
inline constexpr u32 CAROBJ_BANNER_TEMPLATE = 2843; // resource file 0
