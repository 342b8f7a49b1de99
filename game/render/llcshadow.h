// Car shadows, low level: the "MSDW" shadow models (relocation, template
// matching), and one shadow drawn as a strip stretched along the light,
// moved with the car and projected along the light onto the ground plane.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/vector/vector.h"
#include "platform/ptr32.h"
#include "platform/types.h"

// A template record of the file (24 bytes).
struct SdwTemplate_t {
  char acName[16];
  u8 uNumVerts;
  u8 uFirstTex;
  u8 uPad0;
  u8 uFirstIndex;
  u8 uFirstStretch;
  u8 auPad[3];
};
static_assert(sizeof(SdwTemplate_t) == 24);
// The file header; offsets from the file's start until relocated ("RSDW"),
// then addresses (null for none).
struct SdwModel_t {
  char acMagic[4];
  u16 uNumTemplates;
  u16 uNumVerts;
  Ptr32<f32> pVerts;      // three floats a vertex, car space (ft)
  Ptr32<f32> pTexCoords;  // two floats a template vertex
  Ptr32<u8> pFurther;
  Ptr32<s8> pIndexList;   // -1 no vertex
  Ptr32<f32> pStretch;
  Ptr32<SdwTemplate_t> pTemplates;
};
static_assert(sizeof(SdwModel_t) == 32);
inline constexpr u32 SDW_HEADER_BYTES = 32;
inline constexpr s32 SDW_NUM_TEMPLATES = 13;
extern const char* const _CarSdw_strTemplateNames[SDW_NUM_TEMPLATES];

// Turns a loaded "MSDW" file (big-endian) into host order and addresses, in
// place; true for a relocated model ("RSDW" already is one). Offsets that
// leave the file or are misaligned count as none; a template whose index,
// texture pair, stretch weight or vertex runs past its array ends there; a
// file that does not lie in the console map is refused.
bool SdwRelocateShadow(void* data, u32 size);

struct CarSdwTemplate_t {
  const SdwTemplate_t* pRecord;  // null: the model lacks it
  Vec3_t** ppVerts;              // per template vertex, null for no vertex
  s32* piIndex;                  // -1 for no vertex
};
struct CarSdwDraw_t {
  const SdwModel_t* pModel;
  Vec3_t* pWork;  // one per model vertex
  Vec3_t LightDir;
  f32 fElevation;
  Vec2_t HorzDir;
  CarSdwTemplate_t aTemplates[SDW_NUM_TEMPLATES];
};
struct CarSdwParm_t {
  u32 uColour;           // RGBA
  const f32* pPlane;     // a, b, c, d
  const Vec3_t* pLightDir;
  const Mat_t* pCarMatrix;
  f32 fAmount;
  u32 uTemplate;
  u32 uVptMask;
};

// Matches the model's templates to the thirteen names; false without memory.
bool CarSdwInitDrawInfo(CarSdwDraw_t* info, const SdwModel_t* model);
void CarSdwShutdownDrawInfo(CarSdwDraw_t* info);
void CarSdwSetDrawInfoLightDir(CarSdwDraw_t* info, const Vec3_t* dir, f32 elevation);

// The shadow material over the texture library, and the track's depth value.
void llCShadowInit(void* texLibRes, u32 size);
void llCShadowShutdown();
void llCShadowLogicalInit(s32 cars);
void llCShadowLogicalShutdown();
void llCShadowPreDraw();
void llCShadowPostDraw();
// Draws one shadow; false when nothing was sent (no template, no vertex, a
// light parallel to the ground plane).
bool llCShadowDraw(CarSdwDraw_t* info, const CarSdwParm_t* parm);
// The projected strip of the last draw (tests and the bench).
u32 llCShadowLastStrip(const Vec3_t** verts);
// Depth range end for a database value (held to 0..40).
f32 llCShadowDepthEnd(f32 value);
// The depth range end of the shadow pass.
struct llCShadowInfo_t {
  f32 fDepthEnd;
};
extern llCShadowInfo_t llCShadow_Info;
