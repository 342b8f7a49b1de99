// The victory lane's props (object type 7): hat, pedestal, trophy, four
// tires, the winner's stage, the garage and the invisible car placeholder
// that moves the winning car; and the race girl (type 14) that no scene uses.
#pragma once
#include "game/render/motobj.h"
#include "platform/types.h"

struct Car_t;

constexpr u32 VLPROP_OBJTYPE = 7;
constexpr u32 VLPROP_NUM = 10;
constexpr u32 VLRACEGIRL_OBJTYPE = 14;
constexpr f32 VLPROP_SKEL_SCALE = 0.0328f;
constexpr f32 VLCREW_SKEL_SCALE = 1.0f;
constexpr f32 VL_ROOT_TRANS_SCALE = 6.5616803f;
constexpr u32 VLPROP_SKELETON = 247;

struct VLPropParm_t {
  u32 uTag;
  Vec3_t Pos;
  u32 uFlags;
  u8 uModel;
  u8 uSkel;
  u8 bShadow;
};
extern const VLPropParm_t _VL_PropParms[VLPROP_NUM];

struct LLPropInitParm_t {
  u32 uStageModel, uStageTexture, uStageTrackTexture;
  u32 uGarageModel, uGarageTexture, uGarageTrackTexture;
  u32 uRaceGirl;
  u32 uTrophyModel, uTrophyTexture;
};

struct VLPropObj_t {
  MotObj_t Mot;
  u32 uTag;
  u8 uModel;
  f32 fShadowHeight;
};

u8 VLPropAddObjType(ObjListHdr_t* list, const LLPropInitParm_t* parm);
void VLPropDelObjType();
u8 VLPropOwnsType();
void VLPropAddStageModel();
void VLPropDelStageModel();
void LLVLStageInit();
void LLVLStageShutdown();
void LLVLStageRender();
void LLVLStageSetLocalToWorld(const Mat_t* m);
void VLPropSetCarModelOffset(f32 x, f32 y, f32 z);
// The scene's fixed car position, when it has one, replaces (x, y, z).
void LLVLPropSetCarPosition(f32* x, f32* y, f32* z);
u8 VLPropSceneCarPosition(u32 scene, Vec3_t* out);
// Whether the scene turns the car (X and Y exchanged).
u8 VLPropSceneCarOrientation(u32 scene);
// The car's world position and axes from the placeholder's local point.
void VLPropPlaceCar(u32 scene, const Mat_t* local, Vec3_t placeholder, Vec3_t* pos, Vec3_t axes[3]);
// Whether the pedestal and trophy stay hidden (series 3, a charity event).
u8 VLPropTrophyHidden();
// The series sign's texture (0: series 0 keeps its own).
u32 VLPropSeriesSign(s32 series);
// Whether a source texture may be copied over a target: same size and format.
struct TMTexture_t;
u8 VLPropTexturesMatch(const TMTexture_t* a, const TMTexture_t* b);
// The stage's sign slot (texture and palette) the series sign goes over.
constexpr u32 kVLPropSignSlot = 7;
constexpr u32 VLPROP_PEDESTAL_TEXTURE = 321;
// Copies when alike (size, data size, format, mipmaps; a palette's format
// and entries), 1 copied, 0 left.
u8 VLPropCopyTexture(TMTexture_t* dst, const TMTexture_t* src);
u8 VLPropCopyPalette(TMClut_t* dst, const TMClut_t* src);
// Every texture and palette of src over dst's of the same index where
// alike; the number copied.
u32 VLPropCopyLibrary(TMTexLib_t* dst, const TMTexLib_t* src);
// The sign's first texture and palette over the stage's sign slot; the
// number copied.
u32 VLPropCopySign(TMTexLib_t* stage, const TMTexLib_t* sign);
// What the props loaded and copied.
struct VLPropLoadInfo_t {
  u8 bStageTexture, bTrackTexture, bSign, bTrophyTexture, bPedestalTexture, bHatFromUniform;
  u32 uSignId;
  u32 uTrackCopies, uSignCopies;
};
VLPropLoadInfo_t VLPropGetLoadInfo();
s32 VLPropBegin(ObjHdr_t* obj, s32 ticks);
s32 VLPropEnd(ObjHdr_t* obj, s32 ticks);
s32 VLPropProcess(ObjHdr_t* obj, s32 ticks);
s32 VLPropDraw(ObjHdr_t* obj, s32 ticks);

// The race girl: her type exists but no scene registers it.
extern const u8 _VLRaceGirl_aShadesTypes[2];
u8 VLRaceGirlAddObjType(ObjListHdr_t* list);
void VLRaceGirlDelObjType();
// The resource pair of a draw r (0..3): 467 + 2r, 468 + 2r.
void VLRaceGirlResources(u32 r, u32* model, u32* texture);
