// Drawing of motion-object shadows: each registered object's shadow geometry
// skinned again through each of its shadow matrices and drawn twice, first
// marking the footprint in depth, then colouring it once.
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/dmsdw.h"
#include "game/render/motobj.h"
#include "platform/gx.h"

namespace {
struct LLDMSdwInfo_t {
  GXColor Colour;
};
LLDMSdwInfo_t _LLDMSdw_Info = {{0, 0, 0, 0}};
constexpr f32 kMarkDepth = 0.99999f;
constexpr f32 kDrawDepth = 0.99998f;
constexpr u32 kMaxParts = 256;
}  // namespace

void LLDMShadowInit() { _LLDMSdw_Info.Colour = {0, 0, 0, 128}; }
void LLDMShadowShutdown() {}

void LLDMShadowPreRender() {
  TMRenderBindShader(nullptr);
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_FALSE, GX_SRC_REG, GX_SRC_REG, 0, GX_DF_NONE, GX_AF_NONE);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
  GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
  GXSetTevOp(GX_TEVSTAGE0, GX_PASSCLR);
  TMRenderBindMaterialList(nullptr);
  TMRenderSetBlendMode(TMRENDER_BLEND_ALPHA);
  GXSetChanMatColor(GX_COLOR0A0, _LLDMSdw_Info.Colour);
}

void _LLDMShadowRender(MotObj_t* o) {
  if (!o || !DMSdwCasts(o->uObjFlags)) return;
  LLMotObjDef_t& d = o->Def;
  LLMotObjShadow_t* s = d.pShadow;
  if (!s || !s->pModel || !s->pMatrices || !d.Frame.Src) return;
  u16 parts[kMaxParts];
  const u32 n = LLMotGeomBuildPartList(parts, kMaxParts, s->pModel, &s->NodeStates);
  TMRenderBindModel(s->pModel);
  TMRenderBindClusterObj(&s->ClusterObj);
  // The shadow matrix gives the plane's height.
  Mat_t local = d.LocalMat;
  local.m[MAT_Z] = 0.0f;
  for (u32 k = 0; k < s->NumShadows; ++k) {
    Mat_t m;
    MatMulMatrices(&m, &s->pMatrices[k], &local);
    MatPush();
    MatCat(&m);
    LLMotObjSetupSkelRoot(&d.Frame, d.pSkel, d.Scale);
    TMClusterObjSynthesizeMatrices(&s->ClusterObj, s->pModel->pSkeleton, s->pModel->pClusterList,
                                   reinterpret_cast<const CharRefAngle_t*>(d.Frame.Src));
    MatPop();
    TMRenderSetZRange(kMarkDepth, kMarkDepth);
    TMRenderSetZMode(1, GX_ALWAYS, 1);
    GXSetColorUpdate(GX_FALSE);
    TMRenderGeomList(parts, n);
    TMRenderSetZRange(kDrawDepth, kDrawDepth);
    TMRenderSetZMode(1, GX_LESS, 1);
    GXSetColorUpdate(GX_TRUE);
    TMRenderGeomList(parts, n);
  }
}

void LLDMShadowRender(DMSdwObj_t* list) {
  for (DMSdwObj_t* e = list; e; e = e->pNext) _LLDMShadowRender(e->pObj);
}

void LLDMShadowPostRender() {
  GXSetColorUpdate(GX_TRUE);
  // The characters drawn next light their material colour from this
  // register, and none of their shaders sets it: left at the shadow colour
  // they would come out black.
  GXSetChanMatColor(GX_COLOR0A0, GXColor{255, 255, 255, 255});
  TMRenderSetZMode(1, GX_LEQUAL, 1);
  TMRenderSetZRange(0.0f, 1.0f);
  TMRenderBindClusterObj(nullptr);
  TMRenderBindModel(nullptr);
  TMRenderBindShader(nullptr);
}
