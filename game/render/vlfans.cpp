// Autograph fans: switch-node tables and texture choices.
#include "game/render/vlfans.h"

const u8 _LLVLMaleFan_aBodyTypes[4] = {0, 1, 2, 3};
const u8 _LLVLMaleFan_aHeadTypes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const u8 _LLVLMaleFan_aShirtTypes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
// Variant 0 has no sunglasses; variant 1 those of the body type.
const u8 _LLVLMaleFan_aShadesTypes[8] = {255, 255, 255, 255, 0, 1, 2, 3};

namespace {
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
  const u64 k = u64(variant) * 4u + body;
  *node = body < 4 && k < size ? table[k] : old;
}
}  // namespace

void _LLVLMaleFanSetNodes(LLMotGeomState_t* st, const LLVLMaleFanGeomData_t* g) {
  if (!st || !g) return;
  const LLMotGeomState_t old = *st;
  for (u8& s : st->State) s = u8(kLLVLMaleFanNoNode);
  st->State[0] = g->Body < 4 ? _LLVLMaleFan_aBodyTypes[g->Body] : old.State[0];
  st->State[4] = g->SecondBody < 4 ? _LLVLMaleFan_aBodyTypes[g->SecondBody] : old.State[4];
  Pick(&st->State[1], _LLVLMaleFan_aHeadTypes, Count(_LLVLMaleFan_aHeadTypes), g->Head, g->Body, old.State[1]);
  Pick(&st->State[2], _LLVLMaleFan_aShirtTypes, Count(_LLVLMaleFan_aShirtTypes), g->Shirt, g->Body, old.State[2]);
  Pick(&st->State[3], _LLVLMaleFan_aShadesTypes, Count(_LLVLMaleFan_aShadesTypes), g->Sunglasses, g->Body,
       old.State[3]);
}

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
