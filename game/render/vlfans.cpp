// Autograph fans: loading, adding and dressing the two fan figures.
#include "game/render/vlfans.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/char/char.h"
#include "game/flow/gsflow.h"
#include "game/render/aggarage.h"
#include "game/render/agscene_ll.h"
#include "game/render/animintf.h"
#include "platform/gx.h"

// Loads the two autograph fan figures, adds them as motion objects and dresses them for each draw.
// A load fills one static LLVLFigure_t per sex with the model, material definitions, texture
// library and material list. The add functions pass pointers into that figure to the motion
// object, so Init has to come before the add if the fan is to be drawn. Each draw turns its
// parameters into texture names, palettes and switch states. The material list belongs to the
// figure and not to the object, so what one draw binds stays bound for the next.
const u8 _LLVLMaleFan_aBodyTypes[4] = {0, 1, 2, 3};
const u8 _LLVLMaleFan_aHeadTypes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const u8 _LLVLMaleFan_aShirtTypes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
// Variant 0 has no sunglasses; variant 1 those of the body type.
const u8 _LLVLMaleFan_aShadesTypes[8] = {255, 255, 255, 255, 0, 1, 2, 3};

namespace {
// LLVLFanTextureName repeats the lengths of these four lists as plain numbers (2, 5, 3 and 6), so
// a name added or removed here means changing its bound there as well.
constexpr const char* kTrousers[] = {"PANTS_JEANS", "PANTS_KHAKI"};
constexpr const char* kFemaleHair[] = {"HAIR01", "HAIR02", "HAIR03", "HAIR04", "HAIR05"};
constexpr const char* kMaleHair[] = {"HAIR01", "HAIR02", "HAIR03"};
constexpr const char* kPhotos[] = {"PHOTO1", "PHOTO2", "PHOTO3", "PHOTO4", "PHOTO5", "PHOTO6"};

template <u32 N>
constexpr u32 Count(const u8 (&)[N]) {
  return N;
}

// Sets a node from table[4 x variant + body] when both are inside the table.
void Pick(u8* node, const u8* table, u32 size, u32 variant, u32 body, u8 old) {
  // Widened to 64 bits because the variant arrives unchecked: in 32 bits 0x40000000 x 4 wraps to 0
  // and would pass for variant 0. In a table of 8, variant 1 with body 2 gives entry 6, while
  // variant 2 starts at 8 and keeps the old value.
  const u64 k = u64(variant) * 4u + body;
  *node = body < 4 && k < size ? table[k] : old;
}
}  // namespace

void _LLVLMaleFanSetNodes(LLMotGeomState_t* st, const LLVLMaleFanGeomData_t* g) {
  if (!st || !g) return;
  // Copied before the fill below wipes the nodes, as it is the only source left for a node that
  // must keep its state.
  const LLMotGeomState_t old = *st;
  for (u8& s : st->State) s = u8(kLLVLMaleFanNoNode);
  st->State[0] = g->Body < 4 ? _LLVLMaleFan_aBodyTypes[g->Body] : old.State[0];
  st->State[4] = g->SecondBody < 4 ? _LLVLMaleFan_aBodyTypes[g->SecondBody] : old.State[4];
  Pick(&st->State[1], _LLVLMaleFan_aHeadTypes, Count(_LLVLMaleFan_aHeadTypes), g->Head, g->Body, old.State[1]);
  Pick(&st->State[2], _LLVLMaleFan_aShirtTypes, Count(_LLVLMaleFan_aShirtTypes), g->Shirt, g->Body, old.State[2]);
  // Sunglasses 1 with body 2 reads entry 6, state 2. Sunglasses 0 reads 255, the same value as an
  // unset node.
  Pick(&st->State[3], _LLVLMaleFan_aShadesTypes, Count(_LLVLMaleFan_aShadesTypes), g->Sunglasses, g->Body,
       old.State[3]);
}

// Null is an ordinary answer here: LLVLFigureBindTexture returns on it at once. The sex matters
// for hair alone, so index 3 is HAIR04 for her and null for him.
const char* LLVLFanTextureName(u8 bFemale, u32 list, u32 index) {
  switch (list) {
    case LLVLFAN_TEX_TROUSERS: return index < 2 ? kTrousers[index] : nullptr;
    case LLVLFAN_TEX_HAIR:
      if (bFemale) return index < 5 ? kFemaleHair[index] : nullptr;
      return index < 3 ? kMaleHair[index] : nullptr;
    case LLVLFAN_TEX_PHOTO: return index < 6 ? kPhotos[index] : nullptr;
    default: return nullptr;
  }
}

// ---- loading ---------------------------------------------------------------------------------
const LLVLFanMatDef_t _LLVLFemaleFan_aMatDefs[10] = {
    {"hairM", "HAIR"},   {"shirtM", "SHIRT"}, {"armsM", "ARM"}, {"handM", "HAND"},   {"pantsM", "PANTS"},
    {"shoeM", "SHOES"}, {"faceM", "FACE"},   {"eyeM", "EYE"},  {"photoM", "PHOTO"}, {"hatM", "HAT"},
};
// The row number is the material number that LLVLMaleFanDraw binds by (4 PantsM, 7 HairM, 10
// photoM), so moving a row sends its textures to another material.
const LLVLFanMatDef_t _LLVLMaleFan_aMatDefs[12] = {
    {"FaceM", "FACE"},     {"HandsM", "HANDS"},          {"ArmM", "ARM"},       {"ShoesM", "SHOES"},
    {"PantsM", "PANTS"},   {"PoloShirtM", "POLOSHIRT"}, {"TShirtM", "TSHIRT"}, {"HairM", "HAIR"},
    {"CapM", "CAP"},       {"ShadesM", "SHADES"},       {"photoM", "PHOTO"},   {"hatM", "HAT"},
};
LLVLFigure_t _LLVLFemaleFan_Data = {};
LLVLFigure_t _LLVLMaleFan_Data = {};

namespace {
constexpr const char* kFanShader = "ComOnePassSL";

// The definitions as one heap block: the list, its records, then the texts.
TMMaterialDefList_T* NewDefs(const LLVLFanMatDef_t* defs, u32 n) {
  // This sum has to match what put writes below, since strcpy checks no bound. "hairM" with "HAIR"
  // takes 5 + 4 characters and 2 terminators, 11 bytes; the shader name is counted once because
  // the records share it.
  u32 text = 0;
  for (u32 i = 0; i < n; ++i) text += u32(std::strlen(defs[i].pName) + std::strlen(defs[i].pTexture) + 2);
  text += u32(std::strlen(kFanShader) + 1);
  const u32 head = u32(sizeof(TMMaterialDefList_T) + n * sizeof(TMMaterialDef_T));
  // The list and its records point into this same block, so the one MemFree in LLVLFigureFree
  // releases everything and no part can be freed or moved alone.
  auto* block = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, head + text, MEM_FLAG_ALIGN32, 0));
  if (!block) return nullptr;
  std::memset(block, 0, head + text);
  auto* list = reinterpret_cast<TMMaterialDefList_T*>(block);
  auto* d = reinterpret_cast<TMMaterialDef_T*>(block + sizeof(TMMaterialDefList_T));
  char* t = reinterpret_cast<char*>(block + head);
  auto put = [&t](const char* s) {
    char* at = t;
    std::strcpy(t, s);
    t += std::strlen(s) + 1;
    return at;
  };
  const char* shader = put(kFanShader);
  for (u32 i = 0; i < n; ++i) {
    d[i].pName = put(defs[i].pName);
    d[i].pShaderName = shader;
    d[i].nTextureNames = 1;
    d[i].pTextureNames[0] = put(defs[i].pTexture);
  }
  list->nMaterialDefs = n;
  list->pMaterialDefs = d;
  return list;
}

// Scales the bone offsets in place, so a second call would multiply them again. The fans pass
// kLLVLFanSkelScale, which is 1 and leaves their offsets as they are.
void ScaleBones(TMModel_T* m, f32 scale) {
  TMSkeleton_t* s = m->pSkeleton;
  CharBone_t* b = s ? s->pBones.get() : nullptr;
  if (!b) return;
  for (u32 i = 0; i < s->NumBones; ++i) b[i].Pos = {b[i].Pos.vx * scale, b[i].Pos.vy * scale, b[i].Pos.vz * scale};
}

// The number of states of a switch node of the figure's model (0: none).
u32 NodeStates(const LLVLFigure_t& f, u32 node) {
  // The 0 for a missing node makes the draw's less-than test fail for any requested state, so the
  // switch is then left alone.
  const TMSGNode_t* n = TMSwapGetNode(f.Model.pSGHeader, node);
  return n ? n->nStates : 0;
}

// The draws' common set-up: one generator (mesh coordinate, identity).
void OneTexGen() {
  GXSetNumTexGens(1);
  GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
}
}  // namespace

// Each resource is noted in the figure once it is held, so that LLVLFigureFree can undo a load
// that stops halfway. bInited is set last, and the binds and draws test it before they use the
// figure.
bool LLVLFigureLoad(LLVLFigure_t* f, ResFileT* modelFile, u32 modelId, f32 skelScale, const CharSkel_t* skel,
                    const LLVLFanMatDef_t* defs, u32 numDefs, ResFileT* texFile, u32 texId, const char* libName) {
  if (!f) return false;
  // A live figure is freed first, or the clearing below would lose its pointers. A failed load
  // needs no such step, having already released what it held.
  if (f->bInited) LLVLFigureFree(f);
  *f = {};
  const u32 modelSize = modelFile ? ResGetSize(modelFile, modelId) : 0;
  const u32 texSize = texFile ? ResGetSize(texFile, texId) : 0;
  // Checked before anything is read, so this refusal has nothing to release. A null file counts as
  // size 0.
  if (!modelSize || !texSize || !skel) {
    GSLog("figures: %s cannot load (model %u: %u bytes, textures %u: %u bytes, %s skeleton)", libName,
          unsigned(modelId), unsigned(modelSize), unsigned(texId), unsigned(texSize), skel ? "a" : "no");
    return false;
  }
  auto* h = static_cast<TMHeader_t*>(ResLoad(modelFile, modelId, MEM_HEAP_MAIN));
  if (!h) return false;
  f->pModelFile = modelFile;
  f->uModelId = modelId;
  TMModelResRelocate(h, modelSize);
  TMModelReset(&f->Model);
  TMModelBindModelRes(&f->Model, h);
  // The steps below work on the skeleton, the clusters and the material definitions, so a model
  // without them is turned away here.
  if (!f->Model.pGeometry || !f->Model.pSkeleton || !f->Model.pClusterList || !f->Model.pMatDefList) {
    GSLog("figures: %s model %u refused", libName, unsigned(modelId));
    LLVLFigureFree(f);
    return false;
  }
  TMModelAllocChannels(&f->Model);
  ScaleBones(&f->Model, skelScale);
  TMModelRemapClusters(&f->Model, skel);
  if (defs) {
    f->pMatDefs = NewDefs(defs, numDefs);
    // Comes before TMMaterialListAllocDefs, which builds the material list from the model's
    // definitions. If the block could not be allocated, the load still goes on.
    if (f->pMatDefs) TMModelRemapMaterials(&f->Model, f->pMatDefs);
  }
  void* tex = ResLoad(texFile, texId, MEM_HEAP_MAIN);
  if (!tex) {
    GSLog("figures: %s textures %u could not be read", libName, unsigned(texId));
    LLVLFigureFree(f);
    return false;
  }
  f->pTexFile = texFile;
  f->uTexId = texId;
  // Set before the library is checked, so that an entry refused for having no textures is still
  // unloaded.
  f->bTexLoaded = 1;
  TMTexLibLoad(&f->TexLib, tex, texSize);
  // An entry that is not a material texture file gives an empty library.
  if (f->TexLib.nTexNodes == 0) {
    GSLog("figures: %s textures %u are not a texture file", libName, unsigned(texId));
    LLVLFigureFree(f);
    return false;
  }
  TMTexLibRegister(libName, &f->TexLib);
  TMMaterialListAllocDefs(&f->MatList, f->Model.pMatDefList);
  // The name has done its work once the list is built; later binds search the figure's own TexLib
  // directly.
  TMTexLibUnregister(&f->TexLib);
  f->bInited = 1;
  return true;
}

// Also cleans up after a half-finished load, which is why the resources have their own tests. It
// relies on the load having cleared the figure at the start, since stale pointers would be
// released a second time.
void LLVLFigureFree(LLVLFigure_t* f) {
  if (!f) return;
  if (f->bTexLoaded) {
    TMTexLibUnload(&f->TexLib);
    if (f->pTexFile && ResIsLoaded(f->pTexFile, f->uTexId)) ResUnLoad(f->pTexFile, f->uTexId);
  }
  TMMaterialListFree(&f->MatList);
  TMModelFreeChannels(&f->Model);
  if (f->pModelFile) ResUnLoad(f->pModelFile, f->uModelId);
  if (f->pMatDefs) MemFree(f->pMatDefs);
  TMModelReset(&f->Model);
  *f = {};
}

void LLVLFigureBindTexture(LLVLFigure_t* f, u32 material, const char* name) {
  if (!f || !f->bInited || !name) return;
  const TMTexNode_t* node = TMTexLibGetTexNode(&f->TexLib, name);
  TMTexture_t* tex = TMTexLibGetTextureByTexNode(node);
  if (!tex) return;
  TMMaterialListSelect(&f->MatList, s32(material));
  TMMaterialStateBindTextureClut(0, tex, TMTexLibGetClutByTexNode(node, 0));
  TMMaterialSelect(nullptr);
}

void LLVLFigureBindPalette(LLVLFigure_t* f, u32 material, const char* name, u32 palette) {
  if (!f || !f->bInited || !name) return;
  const TMTexNode_t* node = TMTexLibGetTexNode(&f->TexLib, name);
  TMTexture_t* tex = TMTexLibGetTextureByTexNode(node);
  // The texture test has to stand first, so that the node's palette count is read only once a
  // texture was found through it. A texture with 4 palettes takes 0 to 3.
  if (!tex || palette >= u32(node->nCluts)) return;
  TMMaterialListSelect(&f->MatList, s32(material));
  TMMaterialStateBindTextureClut(0, tex, TMTexLibGetClutByTexNode(node, s32(palette)));
  TMMaterialSelect(nullptr);
}

// ---- the fans --------------------------------------------------------------------------------
void LLVLFemaleFanInit() {
  // The crowd skeleton and both resource files must be in place by now, as a null one makes the
  // load refuse. The 10 is the row count of the definition table and has to follow it.
  LLVLFigureLoad(&_LLVLFemaleFan_Data, AnimIntf_Resource, kLLVLFemaleFanModel, kLLVLFanSkelScale,
                 _AutographGarage_pCrowdSkelRes[1], _LLVLFemaleFan_aMatDefs, 10, Autograph_TexFile,
                 kLLVLFemaleFanTex, "VLFemaleFan");
}
void LLVLMaleFanInit() {
  LLVLFigureLoad(&_LLVLMaleFan_Data, AnimIntf_Resource, kLLVLMaleFanModel, kLLVLFanSkelScale,
                 _AutographGarage_pCrowdSkelRes[0], _LLVLMaleFan_aMatDefs, 12, Autograph_TexFile, kLLVLMaleFanTex,
                 "VLMaleFan");
}
void LLVLFemaleFanShutdown() { LLVLFigureFree(&_LLVLFemaleFan_Data); }
void LLVLMaleFanShutdown() { LLVLFigureFree(&_LLVLMaleFan_Data); }

namespace {
// The object receives addresses inside the static figure, whose contents the shutdown clears, so
// delete the object before shutting the figure down.
void AddFan(LLMotObjDef_t* d, LLVLFigure_t& f, CharSkel_t* skel) {
  if (!d) return;
  // A fan that did not load still animates on its skeleton; it draws nothing.
  LLMotObjParm_t p{};
  p.Scale = kLLVLFanRootScale;
  p.pSkel = skel;
  p.pModel = f.bInited ? &f.Model : nullptr;
  p.pMatList = f.bInited ? &f.MatList : nullptr;
  LLMotObjAdd(d, &p);
}
}  // namespace

void LLVLFemaleFanObjAdd(LLMotObjDef_t* d) {
  AddFan(d, _LLVLFemaleFan_Data, _AutographGarage_pCrowdSkelRes[1]);
  // Her legs, torso and head always draw; her draw switches node 3.
  if (d)
    for (u32 n = 0; n < 3; ++n) LLMotObjSetNodeState(&d->NodeStates, n, 0);
}
void LLVLMaleFanObjAdd(LLMotObjDef_t* d) { AddFan(d, _LLVLMaleFan_Data, _AutographGarage_pCrowdSkelRes[0]); }
void LLVLFemaleFanObjDel(LLMotObjDef_t* d) { LLMotObjDel(d); }
void LLVLMaleFanObjDel(LLMotObjDef_t* d) { LLMotObjDel(d); }

void LLVLFemaleFanDraw(LLMotObjDef_t* d, const LLVLFemaleFanAddParm_t* p) {
  LLVLFigure_t& f = _LLVLFemaleFan_Data;
  if (!d || !p || !f.bInited) return;
  OneTexGen();
  if (p->uNode3 < NodeStates(f, 3)) LLMotObjSetNodeState(&d->NodeStates, 3, u8(p->uNode3));
  // Material numbers are rows of _LLVLFemaleFan_aMatDefs: 4 pantsM, 0 hairM, 8 photoM, 1 shirtM.
  // uTrousers 1 puts PANTS_KHAKI on row 4; uTrousers 2 has no name, so the trousers of the
  // previous draw remain.
  LLVLFigureBindTexture(&f, 4, LLVLFanTextureName(1, LLVLFAN_TEX_TROUSERS, p->uTrousers));
  LLVLFigureBindTexture(&f, 0, LLVLFanTextureName(1, LLVLFAN_TEX_HAIR, p->uHair));
  if (!p->uNoPhoto) LLVLFigureBindTexture(&f, 8, LLVLFanTextureName(1, LLVLFAN_TEX_PHOTO, p->uPhoto));
  LLVLFigureBindPalette(&f, 1, "SHIRT", p->aColour[1]);
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  LLMotObjDraw_OptionallySetLights(d, 1);
}

void LLVLMaleFanDraw(LLMotObjDef_t* d, const LLVLMaleFanAddParm_t* p) {
  LLVLFigure_t& f = _LLVLMaleFan_Data;
  if (!d || !p || !f.bInited) return;
  OneTexGen();
  LLVLFigureBindTexture(&f, 4, LLVLFanTextureName(0, LLVLFAN_TEX_TROUSERS, p->uTrousers));
  LLVLFigureBindTexture(&f, 7, LLVLFanTextureName(0, LLVLFAN_TEX_HAIR, p->uHair));
  if (!p->uNoPhoto) LLVLFigureBindTexture(&f, 10, LLVLFanTextureName(0, LLVLFAN_TEX_PHOTO, p->uPhoto));
  // aColour is indexed by the material number itself, so the index and the bound material have to
  // change together.
  LLVLFigureBindPalette(&f, 5, "POLOSHIRT", p->aColour[5]);
  LLVLFigureBindPalette(&f, 6, "TSHIRT", p->aColour[6]);
  LLVLFigureBindPalette(&f, 8, "CAP", p->aColour[8]);
  // Has to run before the draw call, so that the figure is drawn with this fan's body, head, shirt
  // and sunglasses.
  _LLVLMaleFanSetNodes(&d->NodeStates, &p->Geom);
  GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
  LLMotObjDraw_OptionallySetLights(d, 0);
}
