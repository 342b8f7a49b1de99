// Autograph fans: loading the male and female fan figures (model, crowd
// skeleton, texture library, material list), adding them as motion objects,
// and the per-draw dressing (switch nodes, texture and palette choices).
#pragma once
#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/motobj.h"
#include "platform/types.h"

struct LLVLMaleFanGeomData_t {
  u32 Body;  // 0-3
  u32 Head;
  u32 Shirt;
  u32 Sunglasses;
  u32 SecondBody;
};

// Texture choice lists of the fans' trousers, hair and photo.
enum LLVLFanTexListE : u32 { LLVLFAN_TEX_TROUSERS = 0, LLVLFAN_TEX_HAIR = 1, LLVLFAN_TEX_PHOTO = 2 };

inline constexpr u32 kLLVLMaleFanNoNode = 255;
extern const u8 _LLVLMaleFan_aBodyTypes[4];
extern const u8 _LLVLMaleFan_aHeadTypes[8];
extern const u8 _LLVLMaleFan_aShirtTypes[8];
extern const u8 _LLVLMaleFan_aShadesTypes[8];

// The male fan's switch nodes: all 255, then nodes 0 and 4 the body types of
// the two body words, 1 the head, 2 the shirt and 3 the sunglasses of
// [4 x variant + body]. A value past its table keeps that node as it was.
void _LLVLMaleFanSetNodes(LLMotGeomState_t* st, const LLVLMaleFanGeomData_t* g);
// The texture name of a choice, or null past the list.
const char* LLVLFanTextureName(u8 bFemale, u32 list, u32 index);

// Resources: the models in the character file (AnimIntf_Resource), the
// textures in the autograph texture file (Autograph_TexFile).
inline constexpr u32 kLLVLMaleFanModel = 779, kLLVLFemaleFanModel = 780;
inline constexpr u32 kLLVLMaleFanTex = 49, kLLVLFemaleFanTex = 50;
inline constexpr f32 kLLVLFanSkelScale = 1.0f;
inline constexpr f32 kLLVLFanRootScale = 6.5616803f;

// A fan's material definition: name, shader "ComOnePassSL", one texture.
struct LLVLFanMatDef_t {
  const char* pName;
  const char* pTexture;
};
extern const LLVLFanMatDef_t _LLVLFemaleFan_aMatDefs[10];
extern const LLVLFanMatDef_t _LLVLMaleFan_aMatDefs[12];

// A loaded figure: its model and texture resources, the bound model, the
// texture library, the material definitions (in the heap, where the model's
// 32-bit fields reach them) and the material list.
struct LLVLFigure_t {
  u8 bInited;
  ResFileT* pModelFile;
  u32 uModelId;
  ResFileT* pTexFile;
  u32 uTexId;
  u8 bTexLoaded;
  TMModel_T Model;
  TMTexLib_t TexLib;
  TMMaterialDefList_T* pMatDefs;  // null: the model's own
  TMMaterialList_t MatList;
};
extern LLVLFigure_t _LLVLFemaleFan_Data;
extern LLVLFigure_t _LLVLMaleFan_Data;

// Loads a figure: the model (relocated and bound, its bones scaled, its
// clusters remapped onto the skeleton and, given definitions, its materials
// remapped onto them), then the texture library registered under the name
// while the material list resolves its textures. False (and nothing held)
// when the model, skeleton or textures are missing or refused.
bool LLVLFigureLoad(LLVLFigure_t* f, ResFileT* modelFile, u32 modelId, f32 skelScale, const CharSkel_t* skel,
                    const LLVLFanMatDef_t* defs, u32 numDefs, ResFileT* texFile, u32 texId, const char* libName);
void LLVLFigureFree(LLVLFigure_t* f);
// Binds a texture of the figure's library (with its palette 0) to a
// material; an unknown name (null: past its list) keeps the material's.
void LLVLFigureBindTexture(LLVLFigure_t* f, u32 material, const char* name);
// Binds palette `palette` of a texture to a material; a palette past the
// texture's keeps the material's.
void LLVLFigureBindPalette(LLVLFigure_t* f, u32 material, const char* name, u32 palette);
