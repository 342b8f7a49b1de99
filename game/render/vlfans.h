// Autograph fans: the per-draw dressing of the male and female fan figures
// (switch nodes and texture choices).
#pragma once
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
