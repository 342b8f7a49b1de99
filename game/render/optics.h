// Optical effects: glows, lens flares and light sprites (the sun and its
// flares, track lamps, the pace car's bar, car lights, crowd flashes), their
// fixed pools, the nine glow textures of effect.dat they share, and the
// visibility polls that fade an effect hidden behind scenery.
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct TMTexLib_t;
struct PollRequest;

// The glow textures: effect.dat entry 34 + type.
enum OpticsResTypeT : u32 {
  OPTICS_RES_SUN = 0,
  OPTICS_RES_FLARE_RING = 1,
  OPTICS_RES_FLARE_HEXAGON = 2,
  OPTICS_RES_FLARE_DISC = 3,
  OPTICS_RES_FLARE_HALO = 4,
  OPTICS_RES_LIGHT_GLOW = 5,
  OPTICS_RES_VOLUMETRIC = 6,
  OPTICS_RES_SUN_DUSK = 7,
  OPTICS_RES_HEAD_LIGHT = 8,
  OPTICS_RES_NUM = 9,
};
inline constexpr u32 kOpticsFirstResource = 34;

// Effect classes; only class 5 shows in the rear-view mirror.
enum : u32 {
  OPTICS_CLASS_SUN = 0,
  OPTICS_CLASS_TRACK_LIGHT = 1,
  OPTICS_CLASS_PACE_CAR = 2,
  OPTICS_CLASS_CAMERA_FLASH = 3,
  OPTICS_CLASS_CAR = 4,
  OPTICS_CLASS_CAR_MIRROR = 5,
};

// Placement and visibility test values.
inline constexpr u32 kOpticsPlaceWorld = 1;  // others: a screen-space sprite
inline constexpr u32 kOpticsTestPoll = 1;
inline constexpr u32 kOpticsTestDepth = 2;
inline constexpr u32 kOpticsFacingDirection = 1;

// An effect's parameters (sizes at +4 and +8, colour at +12, direction at +52).
struct OpticalEffectParmBlock {
  u32 uType;
  f32 afSize[2];
  f32 afColor[4];  // above 1 allowed: colour clamps when drawn, alpha after fading
  u32 uFacing;
  u32 uPlacement;
  u32 uVisTest;
  Vec3_t vPos;
  Vec3_t vDir;
  f32 fFlickerAmp;
  u8 uFlickerPeriod;  // frames; 0 = none
  u8 uDepthBias;
  f32 fFadeRate;  // per drawn frame
  u32 uClass;
};
static_assert(sizeof(OpticalEffectParmBlock) == 80);

// A secondary flare: drawn on the line from the flare through the screen
// centre (0 at the flare, 1 at the centre).
struct OpticsSecondaryParmBlock {
  u32 uType;
  f32 fSize;
  f32 afColor[4];
  f32 fAxisPos;
};
static_assert(sizeof(OpticsSecondaryParmBlock) == 28);

// One drawable sprite; uType is all ones while free.
struct OpticsElement_T {
  u32 uType;
  f32 afSize[2];
  f32 afColor[4];
  u8 auColor[4];  // colour x 128 (kept for the record; not drawn from)
  f32 fScale;
};

inline constexpr u32 kOpticsMaxEffects = 200;
inline constexpr u32 kOpticsMaxElements = 216;
inline constexpr u32 kOpticsMaxSecondaries = 16;
inline constexpr u32 kOpticsMaxPolls = 512;
inline constexpr u32 kOpticsSlots = 8;  // indexed like the viewport types
inline constexpr u32 kOpticsNoElement = 0xFFFFFFFFu;

struct OpticsSecondary_T {
  OpticsElement_T* pElement;
  f32 fAxisPos;
};

struct OpticsSlot_T {
  u8 bVisible;
  f32 fFade;  // 0 to 1
  PollRequest* pPoll;
  u8 bLastPollState;
};

struct OpticalEffect_T {
  OpticsElement_T* pFirst;  // the main element: type, size, colour
  u32 uFacing;
  u32 uPlacement;
  u8 bOn;     // active: the owner hides and shows the effect with it
  u8 bInUse;  // pool bookkeeping
  u32 uVisTest;
  Vec3_t vPos;
  Vec3_t vDir;
  f32 fFlickerAmp;
  u8 uFlickerPeriod;
  u8 uFlickerCount;
  u8 uNumSecondaries;
  u8 uDepthBias;
  f32 fFadeRate;
  OpticsSecondary_T aSecondary[kOpticsMaxSecondaries];
  OpticsSlot_T aSlot[kOpticsSlots];
  u8 auBytes[3];  // flicker amplitude x 128 and two spare bytes (not read)
  u32 uClass;
};

// The templates.
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_SUN;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_SUN_DUSK;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_LIGHT;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_VOLUMETRIC;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_HEAD_LIGHT;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_BRAKE_LIGHT;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT;
extern OpticalEffectParmBlock OPTICS_PARM_EFFECT_CAMERA_FLASH;
inline constexpr u32 kOpticsSunFlares = 10;
extern OpticsSecondaryParmBlock OPTICS_PARM_SECONDARY_FLARES[kOpticsSunFlares];

// Starts the pools and the texture table for the effects file (a fixed-file
// index of the resource manager: 3, effect.dat).
void OpticsInit(s32 effectResFile);
void OpticsShutdown();
// A new effect from a block; null when the effect or element pool is full
// (the owner then goes without).
OpticalEffect_T* OpticsAddEffect(const OpticalEffectParmBlock* block);
// Adds a secondary flare; ignored past 16 or with no element left.
void OpticsAddSecondary(OpticalEffect_T* effect, const OpticsSecondaryParmBlock* block);
// Returns the effect, its elements and their texture references.
void OpticsRemoveEffect(OpticalEffect_T* effect);
void OpticsCopyEffectParmBlock(OpticalEffectParmBlock* dst, const OpticalEffectParmBlock* src);
// The glow texture library of a resource type while an effect holds it.
TMTexLib_t* LLOpticsGetTexLib(u32 type);

// ---- renderer ----------------------------------------------------------------------
struct Vec4_t;
// Projects a world point through the viewport's projection x camera: the
// edge factor (0: rejected, output not written; 1 inside 1.3 screen units).
f32 OpticsWorldToScreenUnit(Vec4_t* out, const Vec3_t* pos);
// Non-zero when a whole-screen position lies inside the viewport type's part.
u8 OpticsIsOnScreen(const Vec4_t* pos, s32 type);
// Draws the live effects into one viewport (slot state by viewport type).
void OpticsDrawEffects(u32 vpt, s32 type);
// The rear-view mirror: car lights only.
void OpticsDrawEffects_RearView(u32 vpt, s32 type);

// ---- state for tests and benches ----------------------------------------------------
u32 OpticsGetNumEffects();    // the high-water count
u32 OpticsGetNumElements();   // the element high-water count
u32 OpticsGetNumInUse();      // effects in use now
s32 OpticsGetResRefCount(u32 type);
// Render items the last viewport draw dropped past a list's 200.
u32 LLOpticsGetDroppedItems();
