// The autograph scene's garage.
#include "game/render/autographgarage.h"

#include "game/render/aggarage.h"
#include "game/render/agscene_ll.h"
#include "game/render/animintf.h"
#include "platform/gx.h"

// Keeps one garage figure loaded for the scene and lends its model and material list to the motion
// objects. The figure has to be loaded before objects are added, because an object added earlier
// gets null for both. Drawing goes through the motion objects; the scene's own render call draws
// nothing.
LLVLFigure_t _LLAutographGarage_Data = {};

void LLAutograph_GarageSceneInit() {
  // The model's own 22 materials (one texture and one constant each).
  LLVLFigureLoad(&_LLAutographGarage_Data, AnimIntf_Resource, kLLAutographGarageModel, kLLAutographGarageSkelScale,
                 _AutographGarage_pPropSkelRes[kLLAutographGarageSkel], nullptr, 0, AnimIntf_Resource,
                 kLLAutographGarageTex, "AutographProps");
}

void LLAutograph_GarageSceneShutdown() { LLVLFigureFree(&_LLAutographGarage_Data); }

void LLAutograph_GarageSceneRender() {}

void LLAutographGarage_AnimObjAdd(LLMotObjDef_t* d, const AutographPropParm_t* prop) {
  if (!d || !prop) return;
  LLVLFigure_t& g = _LLAutographGarage_Data;
  LLMotObjParm_t p{};
  p.Scale = kLLVLFanRootScale;
  // Skeletons 0 and 1 are accepted; an index of 2 or more gives a null skeleton.
  p.pSkel = prop->uSkelIndex < 2 ? _AutographGarage_pPropSkelRes[prop->uSkelIndex] : nullptr;
  p.pModel = g.bInited ? &g.Model : nullptr;
  p.pMatList = g.bInited ? &g.MatList : nullptr;
  p.bShadow = prop->bShadow;
  LLMotObjAdd(d, &p);
}

void LLAutographGarage_AnimObjDel(LLMotObjDef_t* d) { LLMotObjDel(d); }

void LLAutographGarage_AnimObjDraw(LLMotObjDef_t* d) {
  if (!d) return;
  // One texture coordinate set, passed through unchanged, and both sides of each polygon drawn.
  // This state is not restored afterwards.
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
  GXSetCullMode(GX_CULL_NONE);
  LLMotObjDraw_OptionallySetLights(d, 1);
}
