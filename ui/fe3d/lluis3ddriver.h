// The front-end driver figure: its renderer (the created driver's skeleton,
// model, face and recoloured uniform, or another driver's figure set) and
// the scene object (kind 0) that poses by the player's hero-or-villain
// level, fidgets and wears the look the create-a-driver screens edit.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "Source/Common/vector/vector.h"
#include "game/render/motobj.h"
#include "game/render/vlcrew.h"
#include "platform/types.h"
#include "ui/fe3d/fe3dscene.h"

struct ResFileT;
struct CharSkel_t;

// Resources of the created driver and of figure set r (5r + 782 on).
inline constexpr u32 kLLUIS3DCreatedSkeleton = 747, kLLUIS3DCreatedModel = 758;
inline constexpr u32 kLLUIS3DFirstFace = 15, kLLUIS3DFirstSuit = 37;
inline constexpr u32 kLLUIS3DFigureBase = 782, kLLUIS3DFigureStride = 5;
inline constexpr u32 kLLUIS3DGenericSuit = 785;
inline constexpr f32 kLLUIS3DRootScale = 6.5616803f;
inline constexpr u32 kLLUIS3DMaterials = 10;
inline constexpr s32 kLLUIS3DDefaultDevice = 44;

struct LLUIS3DDriverParm_t {
  f32 afTeam1[4];  // 0..255
  f32 afTeam2[4];
  u32 uResourceId;
  u8 bCreatedDriver;
};

struct LLUIS3DMatDef_t {
  const char* pName;
  const char* pTexture;  // null: no shader and no texture
};
extern const LLUIS3DMatDef_t _LLUIS3DDriver_aMatDefs[kLLUIS3DMaterials];

struct LLUIS3DDriverRes_t {
  u32 uSkeleton, uModel, uFace, uSuit;
};
// The resources a figure asks for (the created driver's face and uniform by
// the create-a-driver record).
LLUIS3DDriverRes_t LLUIS3DDriverResources(u32 resourceId, u8 created);

// One loaded figure. Each scene object owns one, so destroying an object
// never frees what another draws.
struct LLUIS3DFigure_t {
  u8 bLoaded;
  u8 bCreated;
  ResFileT* pCharDat;
  ResFileT* pCharTex;
  ResFileT* pTexFile;  // where the face and suit came from
  LLUIS3DDriverRes_t Res;  // what is loaded (uSuit: the id asked for)
  u32 uSuitLoaded;         // the resource it came from (36 for a built uniform)
  CharSkel_t* pSkel;
  void* pModelRes;
  TMModel_T Model;
  u8 bModel;
  TMMaterialDefList_T* pMatDefs;
  TMMaterialList_t MatList;
  void* pFaceRes;
  TMTexLib_t FaceLib;
  void* pSuitRes;
  TMTexLib_t SuitLib;
  f32 afTeam1[3], afTeam2[3];
};

// Loads the figure of parm (shutting down what f held); a figure whose
// resources are missing loads figure set 0, and failing that stays
// unloaded (0).
u8 LLUIS3DDriverInit(LLUIS3DFigure_t* f, const LLUIS3DDriverParm_t* parm);
void LLUIS3DDriverShutdown(LLUIS3DFigure_t* f);
void LLUIS3DDriverObjAdd(LLUIS3DFigure_t* f, MotObj_t* m, const Vec3_t* pos);
void LLUIS3DDriverObjDel(LLUIS3DFigure_t* f, MotObj_t* m);
// The created driver's face (0) or suit (1) by its value; other figures keep theirs.
void LLUIS3DDriverObjUpdateTexture(LLUIS3DFigure_t* f, MotObj_t* m, u32 which, u32 value);
void LLUIS3DDriverDraw(LLUIS3DFigure_t* f, MotObj_t* m, u8 alpha);

// ---- the scene object ----------------------------------------------------------------------
inline constexpr s32 kFE3DCreatedDriverId = 4321;
inline constexpr u32 kFE3DDriverStates = 25;
inline constexpr u32 kFE3DDriverObjType = 7;
// The figure's motions in the character file, kept resident once loaded.
inline constexpr u32 kFE3DDriverMotions = 746;
inline constexpr u32 kFE3DDriverParts = 5;
// Set in the character's event bits when the current state's clip ends.
inline constexpr u32 kFE3DDriverClipDone = 0x100;

// The state a finished clip moves on to; -1: the state loops.
s32 FE3DDriverNextState(u32 state);
// The state an animation request asks for from the current one, the pose
// by the player's hero-or-villain level.
u32 FE3DDriverRequestedState(s32 request, u32 current, s32 level);
// The figure resource of a driver's series-0 car ('DOMV'); 0 when none.
u32 FE3DDriverResourceOfDriver(s32 driverId);

class FE3DDriverObj : public FE3DObject {
 public:
  FE3DDriverObj();
  ~FE3DDriverObj() override;

  void SetPosition(const Vec3_t* p) override { m_Pos = *p; }
  void SetOrientation(const Vec3_t* d) override { m_Orient = *d; }
  void SetScale(f32 s) override { m_fScale = s; }
  void SetSwappablePartState(u32 part, u32 state) override;
  void SaveSwappablePartStateToDB(u32 part, u32 state) override;
  void SaveTextureStateToDB(u32 which, u32 state) override;
  void SetTextureState(u32 which, u32 state) override;
  void SetModelAlpha(u8 a) override { m_uAlpha = a; }
  void SetForceUpdate(u8 f) override { m_bForceUpdate = f; }
  void GetPosition(Vec3_t* out) const override { *out = m_Pos; }
  void GetOrientation(Vec3_t* out) const override { *out = m_Orient; }
  f32 GetScale() const override { return m_fScale; }
  u32 GetSwappablePartState(u32 part) const override;
  u32 LoadSwappablePartStateFromDB(u32 part) const override;
  u32 LoadTextureStateFromDB(u32 which) const override;
  u32 GetTextureState(u32 which) const override { return which <= 1 ? u32(m_aiTexture[which]) : 0; }
  s32 GetShiftedResourceId(s32 delta) const override;
  u8 GetModelAlpha() const override { return m_uAlpha; }
  void SelectNextAnimation(s32 request) override;
  void Update() override;
  void Render() override;
  void StartLoadingModel(s32 driverId) override;
  u8 IsModelLoaded() const override { return 1; }
  void UseLoadedModel() override {}

  // For the screens and tests.
  u8 IsLoaded() const { return m_bLoaded; }
  u16 GetAnimationState() const { return m_uAnimState; }
  u32 GetLoadedResourceId() const { return m_uResourceId; }
  u32 GetLoads() const { return m_uLoads; }
  u8 IsCreatedDriver() const { return m_bCreated; }
  u8 GetStoredPart(u32 part) const { return part < kFE3DDriverParts ? m_auParts[part] : 0; }
  MotObj_t* GetMotionObject() { return m_pCrew ? &m_pCrew->Mot : nullptr; }
  const LLUIS3DFigure_t& GetFigure() const { return m_Figure; }
  void SetAnimationSpeed(f32 s) { m_fAnimSpeed = s; }
  // Ends the animation: no finished report, inactive, both channels stopped.
  void EndAnimation();

 private:
  void ReloadModel();

  u32 m_uReserved = 0;
  VLCrewObj_t* m_pCrew = nullptr;  // the motion object, with the crew record its opcodes read
  u32 m_uResourceId = 758;
  u8 m_bLoaded = 0;
  u8 m_bForceUpdate = 0;
  f32 m_fScale = 1.0f;
  Vec3_t m_Pos = {0, 0, 0};
  Vec3_t m_Orient = {0, 0, 0};
  u16 m_uAnimState = 0;
  f32 m_fAnimSpeed = 1.0f;
  Vec3_t m_StartPos = {0, 0, 0};
  u8 m_auParts[kFE3DDriverParts] = {};
  u8 m_bCreated = 1;
  u8 m_uAlpha = 255;
  s32 m_aiTexture[2] = {0, 0};
  u32 m_uLoads = 0;
  u16 m_uFrameCounter = 0;  // animated updates of the motion object
  LLUIS3DFigure_t m_Figure{};
};
