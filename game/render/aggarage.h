// The autograph mini-game's backdrop: the garage with a crowd of fans in
// front of the camera, sized by the player's fan support and drawn anew for
// every level, whose moods follow the player's success.
#pragma once
#include "Source/Common/char/char.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/agfans.h"
#include "game/render/motobj.h"
#include "platform/types.h"

inline constexpr u32 kAGPropSkelFirst = 774;   // 774, 775 (the garage uses the second)
inline constexpr u32 kAGCrowdSkelFirst = 776;  // 776 male, 777 female
inline constexpr u32 kAGAnimFile = 773;
inline constexpr u32 kAGLocatorModel = 778;
inline constexpr u32 kAGGarageObjType = 7;
inline constexpr u32 kAGGarageMostObjects = 50;
inline constexpr u16 kAGGarageAnimIndex = 2;
inline constexpr u32 kAGSceneListSize = 256;
inline constexpr f32 kAGLocatorScale = 0.0328084f;     // locator centimetres to the scene's feet
inline constexpr f32 kAGDegreesToAngle = 46603.38f;    // degrees to 2^24 units a turn
inline constexpr s32 kAGTexDevice = 44;
inline constexpr f32 kAGPhaseFrames = 500.0f;
inline constexpr u32 kAGGarageFlagShadow = 0x10;

// A locator of model 778's "Loca" chunk as stored (seven big-endian words).
struct AGLocator_t {
  u8 Pos[3][4];  // f32 centimetres
  u8 Rot[3][4];  // f32 degrees
  u8 Kind[4];    // u32: 0 male waves, 1 female waves, 2 male peers, 3 female peers
};
static_assert(sizeof(AGLocator_t) == 28);
struct TMLocatorChunk_t {
  u8 Count[4];  // u32, big-endian
  AGLocator_t aLocators[1];
};

// A crowd record: the locator's kind and its fan (null for another kind).
struct VLCrowdRec_t {
  u32 uKind;
  void* pObj;
};

struct AGCrowdSizeRow_t {
  u8 bEnabled;
  s32 iMinFanSupport;  // negative: the end row
  u32 uLowest;
  u32 uBound;          // sizes lowest .. bound - 1
};
struct AGCrowdMoodRow_t {
  u8 bEnabled;
  u32 uLowestLevel;  // 0: the end row
  u32 uHighestLevel;
  u32 uMinFrames;
  u32 uMinSuccessPct;
  u32 uChancePct;
};
extern const AGCrowdSizeRow_t _AG_aCrowdSize[4];
extern const AGCrowdMoodRow_t _AG_aCrowdMood[19];

// The garage object.
struct AutographProp_t {
  ObjHdr_t Hdr;
  LLMotObjDef_t Def;
  Character_t Char;
  u32 uFlags;
};
enum AGPropFuncE : u32 { AGPROP_FUNC_BEGIN = 0, AGPROP_FUNC_END, AGPROP_FUNC_PROCESS, AGPROP_FUNC_DRAW, AGPROP_NUM_FUNCS };

struct AutographGarageData_t {
  ObjListHdr_t* pObjList;
  AutographProp_t* pGarage;
};

// Settings.
extern u32 _AutographGarage_uCrowdLimit;
extern u32 _AutographGarage_uDbgCrowdSize;
extern u8 _AutographGarage_uProbFemale;
extern u8 _AutographGarage_bMalesOnly;
extern u8 _AutographGarage_bFemalesOnly;
extern u32 _AG_uDurationOfIntroInTicks;
// Resources and scene state.
extern CharSkel_t* _AutographGarage_pPropSkelRes[2];
extern CharSkel_t* _AutographGarage_pCrowdSkelRes[2];
extern ResFileT* Autograph_TexFile;
extern u32 _AutographGarage_uMaxCrowdSize;
extern VLCrowdRec_t* _VL_Data_Crowd_pCrowdObjList;
extern u32 _VL_Data_Crowd_uNumMales;
extern u32 _VL_Data_Crowd_uNumFemales;
extern u32 _AG_uLevelTicks;
extern u32 _AG_uCurrentLevel;
extern u32 _AG_uCurrentCrowdSize;
extern u32 _AG_uCurrentSuccessPct;
extern u32 _AG_uFramesDrawn;  // scene draws since start-up
extern AutographGarageData_t _AutographGarage_Data;

void Autograph_GarageSceneInit();
void Autograph_GarageSceneShutdown();
void Autograph_GarageSceneDraw();
void Autograph_GarageSceneAnimate(s32 unused);
u32 Autograph_GarageSceneGetIntroDuration();
void Autograph_GarageSceneStartLevel(s32 level);
void Autograph_GarageSceneStopLevel();
void Autograph_GarageSceneSetSuccessPct(u32 pct);
u8 Autograph_GarageSceneIsFanHappy();
u32 Autograph_GarageSceneGetWaveAnim();
u32 Autograph_GarageSceneGetPeerAnim();
u32 Autograph_GarageSceneGetGladAnim();
u32 Autograph_GarageSceneGetMadAnim();
u32 Autograph_GarageSceneGetTryAnim();
// Cues every active fan (each stored score does).
void Autograph_GarageSceneCueFans();
void AutographPropScaleTMSkel(TMSkeleton_t* pSkel, f32 factor);
// The "Loca" chunk of a model resource (loaded and relocated), or null.
TMLocatorChunk_t* _AutographGarage_LoadLocatorFile(u32 resId);
u32 _AutographGarage_CalcCrowdSize();
void _AutographGarage_InitCrowdData();
void _AutographGarage_InitCrowdAnimInfo();
void _AutographGarage_StopCrowdAnims();
// The kind of a locator after the sex draw: the female probability, then
// males-only and females-only; kinds past 3 are kept.
u32 _AutographGarage_ChooseKind(u32 kind, u32 draw);
u32 AGLocatorCount(const TMLocatorChunk_t* pChunk);
