// The victory lane's props: their records and models, the stage's track and
// series textures, the car placeholder that moves the winning car, and the
// race girl's type that no scene registers.
#include "game/render/vlprop.h"

#include <cstring>
#include <initializer_list>

#include "Source/Common/Resource/res.h"
#include "Source/Common/char/char.h"
#include "Source/Common/object/object.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/modes/charity.h"
#include "game/render/animintf.h"
#include "game/render/anms.h"
#include "game/render/dmsdw.h"
#include "game/render/trackobj.h"
#include "game/render/victorylane.h"
#include "game/render/vlcrew.h"
#include "game/render/vllight.h"
#include "game/world/car.h"
#include "game/world/physobj.h"

namespace {
// These must spell the same tags as _VL_PropParms, because the add, process and draw functions
// pick a prop's special handling by comparing its record's tag with them.
constexpr u32 kTagCar = VLTag("PCAR"), kTagStage = VLTag("VSTG"), kTagGarage = VLTag("VGRG"), kTagPedestal = VLTag("VPED"),
              kTagTrophy = VLTag("VTRY");
}  // namespace

// A row's index is the number PropAdd receives. The column after the flags is a slot in the model
// list LLVLPropInit loads: 0 hat, 1 pedestal, 2 trophy, 3 tire, 4 stage, 5 garage, so the four
// tires share slot 3. Flag 0x10 asks for a shadow and 0x04 keeps a prop from being drawn. PCAR
// names slot 0 only as a filler, since PropAdd gives it no model.
const VLPropParm_t _VL_PropParms[VLPROP_NUM] = {
    {VLTag("VHAT"), {0, 0, 0}, 0x10, 0, 0, 1}, {VLTag("VPED"), {0, 0, 0}, 0x10, 1, 0, 1},
    {VLTag("VTRY"), {0, 0, 0}, 0x10, 2, 0, 1}, {VLTag("LFTN"), {0, 0, 0}, 0, 3, 0, 1},
    {VLTag("RFTN"), {0, 0, 0}, 0, 3, 0, 1},    {VLTag("LRTN"), {0, 0, 0}, 0, 3, 0, 1},
    {VLTag("RRTN"), {0, 0, 0}, 0, 3, 0, 1},    {VLTag("VSTG"), {0, 0, 0}, 0, 4, 0, 1},
    {VLTag("VGRG"), {0, 0, 0}, 0, 5, 0, 1},    {VLTag("PCAR"), {0, 0, 0}, 0x04, 0, 0, 1},
};
const u8 _VLRaceGirl_aShadesTypes[2] = {255, 0};

// ---- scene rules --------------------------------------------------------------------------
u8 VLPropSceneCarPosition(u32 scene, Vec3_t* out) {
  struct Row {
    u32 scene;
    Vec3_t pos;
  };
  // These points are in the placeholder's local space, so VLPropPlaceCar still passes them through
  // its matrix.
  static const Row kRows[] = {{8, {-10, 0, -26}},     {16, {-19.5f, 0, 25.5f}},      {18, {-7.5f, 0, -23}},
                              {19, {-2.12f, 0, -2}},  {20, {-22.5f, 0, -23.134f}},   {21, {-2.12f, 0, -0.074f}},
                              {22, {-18, 0, -21}},    {23, {-35, 0, -21}}};
  for (const Row& r : kRows)
    if (r.scene == scene) {
      // A null out is allowed, which lets a caller merely ask whether the scene has a fixed
      // position. When no row matches, out is left untouched.
      if (out) *out = r.pos;
      return 1;
    }
  return 0;
}

// This list is independent of the fixed positions: scenes 4, 15 and 17 turn the car without fixing
// it, while 19, 21 and 22 fix it without turning it.
u8 VLPropSceneCarOrientation(u32 scene) {
  switch (scene) {
    case 4: case 8: case 15: case 16: case 17: case 18: case 20: case 23: return 1;
    default: return 0;
  }
}

// The matrix is three rows of four with the translation in elements 3, 7 and 11. Only the position
// goes through it; the axes depend on the scene alone. In scene 8, a matrix that only moves by
// (100, 0, 0) takes the fixed point (-10, 0, -26) to (90, 0, -26), whatever p was.
void VLPropPlaceCar(u32 scene, const Mat_t* m, Vec3_t p, Vec3_t* pos, Vec3_t axes[3]) {
  Vec3_t fixed;
  if (VLPropSceneCarPosition(scene, &fixed)) p = fixed;
  *pos = {m->m[0] * p.vx + m->m[1] * p.vy + m->m[2] * p.vz + m->m[3],
          m->m[4] * p.vx + m->m[5] * p.vy + m->m[6] * p.vz + m->m[7],
          m->m[8] * p.vx + m->m[9] * p.vy + m->m[10] * p.vz + m->m[11]};
  // The turned scenes exchange the car's X and Y; one of them changes sign
  // so the car stays a rotation (a plain exchange would mirror it).
  if (VLPropSceneCarOrientation(scene)) {
    // X cross Y is (0, 1, 0) x (-1, 0, 0) = (0, 0, 1), which equals the Z axis, so this is a
    // quarter turn about Z.
    axes[0] = {0, 1, 0}, axes[1] = {-1, 0, 0}, axes[2] = {0, 0, 1};
  } else {
    axes[0] = {1, 0, 0}, axes[1] = {0, 1, 0}, axes[2] = {0, 0, 1};
  }
}

u8 VLPropTrophyHidden() {
  return GameGetActiveSeries() == 3 || RaceGetCharityEventID(s32(VictoryLaneGetRaceId())) >= 0;
}

u32 VLPropSeriesSign(s32 series) {
  switch (series) {
    case 1: return 682;
    case 2: return 683;
    case 3: return 684;
    default: return 0;
  }
}

// Equal uDataSize is what keeps the copy in VLPropCopyTexture within the target's buffer; a
// missing texture on either side counts as no match.
u8 VLPropTexturesMatch(const TMTexture_t* a, const TMTexture_t* b) {
  return a && b && a->uWidth == b->uWidth && a->uHeight == b->uHeight && a->uDataSize == b->uDataSize &&
         a->TexObj.format == b->TexObj.format && a->nMipmaps == b->nMipmaps;
}

u8 VLPropCopyTexture(TMTexture_t* dst, const TMTexture_t* src) {
  // A texture is not copied onto itself, because memcpy must not be given overlapping ranges.
  if (!VLPropTexturesMatch(dst, src) || !dst->TexObj.image || !src->TexObj.image || dst == src) return 0;
  // The pixels are replaced in place and the target's own texture object stays as it is, so
  // whatever refers to the target shows the new picture without being rebound.
  std::memcpy(const_cast<void*>(dst->TexObj.image), src->TexObj.image, dst->uDataSize);
  return 1;
}

u8 VLPropCopyPalette(TMClut_t* dst, const TMClut_t* src) {
  if (!dst || !src || dst == src || dst->Type != TMCLUTTYPE_CLUT16 || src->Type != TMCLUTTYPE_CLUT16) return 0;
  const GXTlutObj &d = dst->Clut16Obj, &s = src->Clut16Obj;
  if (!d.lut || !s.lut || d.format != s.format || d.numEntries != s.numEntries) return 0;
  // A 16-bit palette takes two bytes an entry, so 256 entries copy 512 bytes.
  std::memcpy(const_cast<void*>(d.lut), s.lut, u32(d.numEntries) * 2u);
  return 1;
}

// Pairs go by index up to the shorter count: with 10 target and 7 source textures only the first 7
// are tried. Textures and palettes are judged separately, so one may be copied while its partner
// is refused.
u32 VLPropCopyLibrary(TMTexLib_t* dst, const TMTexLib_t* src) {
  if (!dst || !src) return 0;
  u32 n = 0;
  for (s32 i = 0; i < dst->nTextures && i < src->nTextures; ++i) n += VLPropCopyTexture(&dst->pTextures[i], &src->pTextures[i]);
  for (s32 i = 0; i < dst->nCluts && i < src->nCluts; ++i) n += VLPropCopyPalette(&dst->pCluts[i], &src->pCluts[i]);
  return n;
}

u32 VLPropCopySign(TMTexLib_t* stage, const TMTexLib_t* sign) {
  if (!stage || !sign || sign->nTextures < 1) return 0;
  u32 n = 0;
  // Slot 7 exists only when the stage has at least 8 textures; the palette has its own check
  // below, so the result is 0, 1 or 2.
  if (stage->nTextures > s32(kVLPropSignSlot)) n += VLPropCopyTexture(&stage->pTextures[kVLPropSignSlot], &sign->pTextures[0]);
  if (stage->nCluts > s32(kVLPropSignSlot) && sign->nCluts >= 1)
    n += VLPropCopyPalette(&stage->pCluts[kVLPropSignSlot], &sign->pCluts[0]);
  return n;
}

// ---- loading ------------------------------------------------------------------------------------
namespace {
constexpr u32 kNumModels = 6;
using PropTex = VLTexLib_t;
// Everything the props share between loading, adding, processing and shutdown. Objects keep
// pointers into aModels and aLists, so these must stay put while props exist.
struct PropLoad {
  bool bOwner = false;
  CharSkel_t* pSkel = nullptr;
  TMModel_T aModels[kNumModels]{};
  TMMaterialList_t aLists[kNumModels]{};
  u32 aModelIds[kNumModels] = {};
  // Set only once a model is fully prepared; it decides whether PropAdd hands the model out and
  // whether shutdown frees it.
  bool aLoaded[kNumModels] = {};
  // Pedestal, trophy, stage, the track's stage texture, the series sign, garage.
  PropTex Pedestal, Trophy, Stage, Track, Sign, Garage;
  VLPropLoadInfo_t Info{};
  LLPropInitParm_t Parm{};
  Vec3_t CarOffset{};
};
PropLoad g_props;
bool g_girlOwner = false;

bool LoadTex(PropTex& t, u32 id) { return VLLoadTexLib(t, AnimIntf_Resource, id); }
void FreeTex(PropTex& t) { VLFreeTexLib(t); }

// Needs the skeleton in g_props already, because the model's clusters are remapped onto it;
// without it no prop gets a model. An id of 0 is treated as having no size and fails the same way.
bool LoadPropModel(u32 slot, u32 id) {
  ResFileT* r = AnimIntf_Resource;
  g_props.aModelIds[slot] = id;
  const u32 size = r && id ? ResGetSize(r, id) : 0;
  if (!size || !g_props.pSkel) {
    GSLog("victory lane: prop model %u is not on the disc", unsigned(id));
    return false;
  }
  auto* h = static_cast<TMHeader_t*>(ResLoad(r, id, 1));
  if (!h) return false;
  TMModelResRelocate(h, size);
  TMModelBindModelRes(&g_props.aModels[slot], h);
  TMModelAllocChannels(&g_props.aModels[slot]);
  TMModelRemapClusters(&g_props.aModels[slot], g_props.pSkel);
  g_props.aLoaded[slot] = true;
  return true;
}

// A model's material list resolves its textures from the libraries given
// (registered under "VLProps" while it is built).
void BuildPropMaterials(u32 slot, std::initializer_list<TMTexLib_t*> libs) {
  // Only the libraries registered here are offered under this name, and they are withdrawn again
  // below, so one prop's build doesn't leave its textures for the next.
  if (!g_props.aLoaded[slot] || !g_props.aModels[slot].pMatDefList) return;
  for (TMTexLib_t* l : libs)
    if (l) TMTexLibRegister("VLProps", l);
  TMMaterialListAllocDefs(&g_props.aLists[slot], g_props.aModels[slot].pMatDefList);
  for (TMTexLib_t* l : libs)
    if (l) TMTexLibUnregister(l);
}
// Gives null for a library that did not load, which BuildPropMaterials skips.
TMTexLib_t* LibOf(PropTex& t) { return t.bLoaded ? &t.Lib : nullptr; }

// The order matters: the skeleton comes before the models, and the track and sign copies are done
// before the materials are built from the stage's library. A failed load leaves its part empty and
// the rest goes on.
void LLVLPropInit(const LLPropInitParm_t* p) {
  g_props.Parm = *p;
  ResFileT* r = AnimIntf_Resource;
  const u32 size = r ? ResGetSize(r, VLPROP_SKELETON) : 0;
  if (size) {
    g_props.pSkel = static_cast<CharSkel_t*>(ResLoad(r, VLPROP_SKELETON, 1));
    // A non-zero result means the skeleton can't be used, so it is unloaded at once and the
    // pointer cleared; shutdown then doesn't unload it again.
    if (g_props.pSkel && CharRelocateSkeleton(g_props.pSkel, size) != 0) {
      ResUnLoad(r, VLPROP_SKELETON);
      g_props.pSkel = nullptr;
    }
  }
  if (!g_props.pSkel) GSLog("victory lane: prop skeleton %u is not usable", unsigned(VLPROP_SKELETON));
  // The order here must agree with the model column of _VL_PropParms and with the slot numbers
  // given to BuildPropMaterials below.
  const u32 ids[kNumModels] = {318, 320, p->uTrophyModel, 319, p->uStageModel, p->uGarageModel};
  for (u32 i = 0; i < kNumModels; ++i) LoadPropModel(i, ids[i]);
  VLPropLoadInfo_t& info = g_props.Info;
  info = {};
  LoadTex(g_props.Pedestal, VLPROP_PEDESTAL_TEXTURE);
  LoadTex(g_props.Trophy, p->uTrophyTexture);
  LoadTex(g_props.Garage, p->uGarageTexture);
  // The stage: the track's own textures over the stage's where alike, then
  // the series sign over its sign slot.
  if (LoadTex(g_props.Stage, p->uStageTexture)) {
    if (LoadTex(g_props.Track, p->uStageTrackTexture))
      info.uTrackCopies = VLPropCopyLibrary(&g_props.Stage.Lib, &g_props.Track.Lib);
    // Done after the track copy so that the sign wins in slot 7 even if the track library has a
    // matching texture there. A sign number of 0 loads nothing.
    if (const u32 sign = VLPropSeriesSign(GameGetActiveSeries()); sign && LoadTex(g_props.Sign, sign))
      info.uSignCopies = VLPropCopySign(&g_props.Stage.Lib, &g_props.Sign.Lib);
  }
  // The hat dresses from the crew's uniform, the tire from the garage's library.
  BuildPropMaterials(0, {LLVLCrewObjGetCrewHatTexInfo()});
  // The crew's hat library has to be available before this runs, or the hat's list is built with
  // no library to look in.
  BuildPropMaterials(1, {LibOf(g_props.Pedestal)});
  BuildPropMaterials(2, {LibOf(g_props.Trophy)});
  BuildPropMaterials(3, {LibOf(g_props.Garage)});
  BuildPropMaterials(4, {LibOf(g_props.Stage)});
  BuildPropMaterials(5, {LibOf(g_props.Garage)});
  info.bStageTexture = g_props.Stage.bLoaded;
  info.bTrackTexture = g_props.Track.bLoaded;
  info.bSign = g_props.Sign.bLoaded;
  info.uSignId = g_props.Sign.uId;
  info.bTrophyTexture = g_props.Trophy.bLoaded;
  info.bPedestalTexture = g_props.Pedestal.bLoaded;
  info.bHatFromUniform = LLVLCrewObjGetCrewHatTexInfo() != nullptr;
}

void LLVLPropShutdown() {
  ResFileT* r = AnimIntf_Resource;
  for (PropTex* t : {&g_props.Pedestal, &g_props.Trophy, &g_props.Stage, &g_props.Track, &g_props.Sign, &g_props.Garage})
    FreeTex(*t);
  for (u32 i = 0; i < kNumModels; ++i) {
    // A slot that failed to load has no list, channels or resource to give back.
    if (!g_props.aLoaded[i]) continue;
    TMMaterialListFree(&g_props.aLists[i]);
    TMModelFreeChannels(&g_props.aModels[i]);
    if (r) ResUnLoad(r, g_props.aModelIds[i]);
  }
  // The skeleton goes last, after the models that were remapped onto it.
  if (g_props.pSkel && r) ResUnLoad(r, VLPROP_SKELETON);
  const bool owner = g_props.bOwner;
  // Clears every pointer and flag, but ownership is carried over because the object type is still
  // registered at this point.
  g_props = PropLoad{};
  g_props.bOwner = owner;
}

void PropAdd(ObjHdr_t* obj, void* parms) {
  auto* o = reinterpret_cast<VLPropObj_t*>(obj);
  // The parameter points to a row number of _VL_PropParms; null or a number past the table falls
  // back to row 0, the hat.
  const u32 i = parms ? *static_cast<const u32*>(parms) : 0;
  const VLPropParm_t& rec = _VL_PropParms[i < VLPROP_NUM ? i : 0];
  const u32 m = rec.uModel < kNumModels ? rec.uModel : 0;
  // The car placeholder is left without a model on purpose: its row names slot 0, so it would
  // otherwise appear as a hat. A prop whose model failed to load is also added, just with nothing
  // to draw.
  const bool have = g_props.aLoaded[m] && rec.uTag != kTagCar;
  const LLMotObjParm_t parm = {0, VLPROP_SKEL_SCALE, g_props.pSkel, have ? &g_props.aModels[m] : nullptr,
                               have ? &g_props.aLists[m] : nullptr, 1};
  LLMotObjAdd(&o->Mot.Def, &parm);
  if (m == 4) o->Mot.Def.Flags |= LLMOTOBJ_FLAG_ALPHATEST;
  o->Mot.Def.Pos = rec.Pos;
  o->Mot.Hdr.Pos = rec.Pos;
  CharAnimInitVars(&o->Mot.Char, 2);
  o->Mot.Char.Keys[1] = 1;
  o->Mot.uObjFlags = rec.uFlags;
  o->Mot.iSeqPlayer = -1;
  o->uTag = rec.uTag;
  o->uModel = u8(m);
  LLMotObjResetState(&o->Mot.Def.NodeStates);
  // Only the hat, pedestal and trophy carry 0x10, and the shadow must also have been created.
  if ((rec.uFlags & 0x10) && o->Mot.Def.pShadow) {
    LLMotObjResetState(&o->Mot.Def.pShadow->NodeStates);
    LLMotObjSetNodeState(&o->Mot.Def.pShadow->NodeStates, 2, 0);
    DMSdwRegisterObject(&o->Mot);
  }
  LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 0, 0);
  if (rec.uTag == kTagPedestal || rec.uTag == kTagTrophy) LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 1, 0);
}

void PropDel(ObjHdr_t* obj) {
  auto* o = reinterpret_cast<VLPropObj_t*>(obj);
  // Taken out of the shadow list first, so the list doesn't keep an object whose data is about to
  // be deleted.
  DMSdwUnRegisterObject(&o->Mot);
  LLMotObjDel(&o->Mot.Def);
}

const AnimStSelectFuncT kPropSel[1] = {AnmsScriptStateSel};
const AnimStObjectTypeStateDef_t _VLProp_StateDef = {1, kPropSel};

// The axes become the columns of the matrix: the turned X axis (0, 1, 0) puts its 1 in element 4.
// The physics object holds the same pose again as separate vectors, and both copies must be
// written together to agree. A missing car or physics object is ignored.
void SetCarPose(Car_t* car, const Vec3_t& pos, const Vec3_t axes[3]) {
  PhysObj_t* o = car ? car->pPhysObj : nullptr;
  if (!o) return;
  Mat_t& m = o->mOrientation;
  for (u32 c = 0; c < 3; ++c) {
    m.m[0 + c] = axes[c].vx;
    m.m[4 + c] = axes[c].vy;
    m.m[8 + c] = axes[c].vz;
  }
  m.m[3] = pos.vx, m.m[7] = pos.vy, m.m[11] = pos.vz;
  o->vXAxis = {axes[0].vx, axes[0].vy, axes[0].vz, 0};
  o->vYAxis = {axes[1].vx, axes[1].vy, axes[1].vz, 0};
  o->vZAxis = {axes[2].vx, axes[2].vy, axes[2].vz, 0};
  o->vPosition = {pos.vx, pos.vy, pos.vz, 0};
}
}  // namespace

u8 VLPropOwnsType() { return g_props.bOwner; }
VLPropLoadInfo_t VLPropGetLoadInfo() { return g_props.Info; }

// Returns 0 before loading anything if the type is taken or can't be created. A null list skips
// the callbacks, and a null parm registers the type without models, so props added then have none.
u8 VLPropAddObjType(ObjListHdr_t* list, const LLPropInitParm_t* parm) {
  if (ObjTypeInUse(VLPROP_OBJTYPE)) {
    GSLog("victory lane: object type %u is taken, the props are not registered", unsigned(VLPROP_OBJTYPE));
    return 0;
  }
  if (ObjNewType_(VLPROP_OBJTYPE, sizeof(VLPropObj_t), VLPROP_NUM, PropAdd, PropDel) != 0) return 0;
  g_props.bOwner = true;
  if (list) {
    ObjSetListObjFunc(list, VLPROP_OBJTYPE, 0, VLPropBegin);
    ObjSetListObjFunc(list, VLPROP_OBJTYPE, 1, VLPropEnd);
    ObjSetListObjFunc(list, VLPROP_OBJTYPE, 2, VLPropProcess);
    ObjSetListObjFunc(list, VLPROP_OBJTYPE, 3, VLPropDraw);
  }
  if (parm) LLVLPropInit(parm);
  AnimStSetUpObjectType(1, &_VLProp_StateDef);
  AnimStSetUpObjectType(2, &_VLProp_StateDef);
  return 1;
}

// Does nothing unless this code registered the type, which protects another user of the same
// number. The final reset also drops ownership, so a second call is harmless.
void VLPropDelObjType() {
  if (!g_props.bOwner) return;
  LLVLPropShutdown();
  ObjDelType(VLPROP_OBJTYPE);
  g_props = PropLoad{};
}

void VLPropAddStageModel() { LLVLStageInit(); }
void VLPropDelStageModel() { LLVLStageShutdown(); }
// The stage is the "VSTG" prop: these have nothing to do.
void LLVLStageInit() {}
void LLVLStageShutdown() {}
void LLVLStageRender() {}
void LLVLStageSetLocalToWorld(const Mat_t*) {}

// Added to the placeholder's animated position each frame, but without effect in scenes with a
// fixed position, which replaces the sum.
void VLPropSetCarModelOffset(f32 x, f32 y, f32 z) { g_props.CarOffset = {x, y, z}; }

void LLVLPropSetCarPosition(f32* x, f32* y, f32* z) {
  Vec3_t p;
  // The caller's values stay as they were when the scene has no fixed position.
  if (!VLPropSceneCarPosition(VictoryLaneGetCurrentScene(), &p)) return;
  *x = p.vx, *y = p.vy, *z = p.vz;
}

s32 VLPropBegin(ObjHdr_t* obj, s32) {
  VLMotBegin(&reinterpret_cast<VLPropObj_t*>(obj)->Mot);
  return 0;
}

s32 VLPropEnd(ObjHdr_t* obj, s32) {
  VLMotEnd(&reinterpret_cast<VLPropObj_t*>(obj)->Mot);
  return 0;
}

s32 VLPropProcess(ObjHdr_t* obj, s32 ticks) {
  auto* o = reinterpret_cast<VLPropObj_t*>(obj);
  // When the animation reports nothing to do, the car is not moved and pending events wait.
  if (!VLMotAnimate(&o->Mot, ticks)) return 0;
  const CharFrame_t& f = o->Mot.Def.Frame;
  if (o->uTag == kTagCar) {
    // The offset is added after scaling: a root X of 2 with an offset of 1 gives 2 x 6.5616803 +
    // 1, about 14.12.
    const Vec3_t p = {f.RootTrans.vx * VL_ROOT_TRANS_SCALE + g_props.CarOffset.vx,
                      f.RootTrans.vy * VL_ROOT_TRANS_SCALE + g_props.CarOffset.vy,
                      f.RootTrans.vz * VL_ROOT_TRANS_SCALE + g_props.CarOffset.vz};
    Vec3_t pos, axes[3];
    VLPropPlaceCar(VictoryLaneGetCurrentScene(), &o->Mot.Def.LocalMat, p, &pos, axes);
    SetCarPose(VictoryLaneGetWinningCar(), pos, axes);
  } else if (o->uTag == kTagStage || o->uTag == kTagGarage) {
    Mat_t m = o->Mot.Def.LocalMat;
    m.m[3] += f.RootTrans.vx * VL_ROOT_TRANS_SCALE;
    m.m[7] += f.RootTrans.vy * VL_ROOT_TRANS_SCALE;
    m.m[11] += f.RootTrans.vz * VL_ROOT_TRANS_SCALE;
    LLVLStageSetLocalToWorld(&m);
  }
  Character_t& c = o->Mot.Char;
  // Animation events switch the object's flags: bit 0x2 hides the prop and 0x4 shows it. Showing
  // is tested last, so it wins if both arrive in one frame.
  if (c.EventBits & 0x1) o->Mot.uObjFlags &= ~0x1u;
  if (c.EventBits & 0x2) o->Mot.uObjFlags &= ~0x2u;
  if (c.EventBits & 0x4) o->Mot.uObjFlags |= 0x2u;
  // Cleared so each event acts once; the higher event bits are left alone.
  c.EventBits &= ~0x7u;
  // Comes after the events, so a show event in the same frame can't bring the pedestal or trophy
  // back.
  if ((o->uTag == kTagPedestal || o->uTag == kTagTrophy) && VLPropTrophyHidden()) o->Mot.uObjFlags &= ~0x2u;
  return 0;
}

s32 VLPropDraw(ObjHdr_t* obj, s32) {
  auto* o = reinterpret_cast<VLPropObj_t*>(obj);
  // Drawing needs 0x2 or 0x8 set and 0x4 clear. No row of _VL_PropParms starts with 0x2 or 0x8, so
  // a prop stays unseen until one is set.
  if (!(o->Mot.uObjFlags & 0xA) || (o->Mot.uObjFlags & 0x4)) return 0;
  VLLightSetMotObjLightMode(o->uTag);
  LLMotObjDraw(&o->Mot.Def);
  if (o->uTag == kTagStage || o->uTag == kTagGarage) {
    // The shadows are rendered right after the ground they fall on, with fog off for them. Fog is
    // then switched on, whatever its state was before.
    LLFogEnable(0);
    DMSdwRender();
    LLFogEnable(1);
  }
  return 0;
}

// ---- the race girl ------------------------------------------------------------------------
void VLRaceGirlResources(u32 r, u32* model, u32* texture) {
  // Wraps any number into 0..3: r = 5 becomes 1 and gives model 469 and texture 470.
  r &= 3;
  *model = 467 + 2 * r;
  *texture = 468 + 2 * r;
}

namespace {
void GirlAdd(ObjHdr_t* obj, void*) {
  auto* o = reinterpret_cast<VLPropObj_t*>(obj);
  // She is added with no skeleton, model or materials, unlike the props.
  const LLMotObjParm_t parm = {0, VLCREW_SKEL_SCALE, nullptr, nullptr, nullptr, 0};
  LLMotObjAdd(&o->Mot.Def, &parm);
  LLMotObjResetState(&o->Mot.Def.NodeStates);
  LLMotObjSetNodeState(&o->Mot.Def.NodeStates, 5, _VLRaceGirl_aShadesTypes[0]);
  CharAnimInitVars(&o->Mot.Char, 3);
  o->Mot.iSeqPlayer = -1;
}
void GirlDel(ObjHdr_t* obj) { LLMotObjDel(&reinterpret_cast<VLPropObj_t*>(obj)->Mot.Def); }
}  // namespace

// Her objects use the props' record and the same four callbacks, so a change to those affects her
// too.
u8 VLRaceGirlAddObjType(ObjListHdr_t* list) {
  if (ObjTypeInUse(VLRACEGIRL_OBJTYPE)) {
    GSLog("victory lane: object type %u is taken, the race girl is not registered", unsigned(VLRACEGIRL_OBJTYPE));
    return 0;
  }
  if (ObjNewType_(VLRACEGIRL_OBJTYPE, sizeof(VLPropObj_t), 1, GirlAdd, GirlDel) != 0) return 0;
  g_girlOwner = true;
  if (list) {
    ObjSetListObjFunc(list, VLRACEGIRL_OBJTYPE, 0, VLPropBegin);
    ObjSetListObjFunc(list, VLRACEGIRL_OBJTYPE, 1, VLPropEnd);
    ObjSetListObjFunc(list, VLRACEGIRL_OBJTYPE, 2, VLPropProcess);
    ObjSetListObjFunc(list, VLRACEGIRL_OBJTYPE, 3, VLPropDraw);
  }
  return 1;
}

void VLRaceGirlDelObjType() {
  // Ownership is tracked apart from the props', so either type can be removed without the other.
  if (!g_girlOwner) return;
  ObjDelType(VLRACEGIRL_OBJTYPE);
  g_girlOwner = false;
}
