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
  OpticsParmBlock_t* pFirst;  // the main element: size and colour
  u8 bOn;                     // active flag, set on creation
  Vec3_t vPos;
  Vec3_t vDir;
};

// The pool every owner shares.
inline constexpr u32 kOpticsMaxEffects = 200;

extern OpticsParmBlock_t OPTICS_PARM_EFFECT_LIGHT;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_VOLUMETRIC;
// The sun by day and at dusk (the sky's).
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_SUN;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_SUN_DUSK;

// Creates an effect from a block; null when none could be made.
OpticsEffect_t* OpticsAddEffect(const OpticsParmBlock_t* block);
void OpticsRemoveEffect(OpticsEffect_t* effect);
void OpticsCopyEffectParmBlock(OpticsParmBlock_t* dst, const OpticsParmBlock_t* src);

// Car and crowd lights (their owners copy and change them).
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_HEAD_LIGHT;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_BRAKE_LIGHT;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT;
extern OpticsParmBlock_t OPTICS_PARM_EFFECT_CAMERA_FLASH;

struct TMTexLib_t;
// The glow texture library of a resource type (5: the light glow) while
// optics hold it loaded; null otherwise.
TMTexLib_t* LLOpticsGetTexLib(u32 type);

// Until optics are built the program gets null effects. Tests of the effect
// owners let the stand-in serve plain records (never drawn) from a pool of
// the given size (0: null again, every record freed), and lend a glow
// library.
void OpticsStandInServeEffects(u32 capacity);
u32 OpticsStandInNumEffects();
void OpticsStandInSetGlowLib(TMTexLib_t* lib);
