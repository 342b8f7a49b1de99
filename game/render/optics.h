// Optics: sun, flare and lamp effects (built with the second share of the
// race presentation; until then every effect request answers null).
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

// An effect's parameter block: sizes at +4 and +8, colour at +12, direction
// at +52.
struct OpticsParmBlock_t {
  u32 uType;
  f32 afSize[2];
  f32 afColor[4];
  u8 aReserved[24];
  Vec3_t vDir;
};
static_assert(sizeof(OpticsParmBlock_t) == 64);

struct OpticsEffect_t {
  OpticsParmBlock_t* pFirst;
  u8 bOn;
  Vec3_t vPos;
};

extern OpticsParmBlock_t OPTICS_PARM_EFFECT_LIGHT;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_VOLUMETRIC;
// The sun by day and at dusk (the sky's).
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_SUN;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_SUN_DUSK;

// Creates an effect from a block; null when none could be made.
OpticsEffect_t* OpticsAddEffect(const OpticsParmBlock_t* block);
void OpticsRemoveEffect(OpticsEffect_t* effect);
void OpticsCopyEffectParmBlock(OpticsParmBlock_t* dst, const OpticsParmBlock_t* src);
