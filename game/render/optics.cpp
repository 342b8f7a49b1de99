// Optical effects: the templates, the effect and element pools, the shared
// glow textures and the effects' visibility polls.
#include "game/render/optics.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/resman.h"
#include "game/flow/gamemanager.h"
#include "game/render/optics_local.h"
#include "game/render/poll.h"

// type, size, colour, facing, placement, test, position, direction, flicker
// amplitude and period, depth bias, fade rate, class.
OpticalEffectParmBlock OPTICS_PARM_EFFECT_SUN = {
    0, {300, 300}, {1, 1, 1, 1}, 0, 0, 1, {-550, -2000, 900}, {0, 0, 0}, 0.042f, 4, 0, 0.1f, 0};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_SUN_DUSK = {
    7, {300, 300}, {1.2f, 0.84f, 0.72f, 1}, 0, 0, 1, {-700, -2000, 400}, {0, 0, 0}, 0.042f, 4, 0, 0.1f, 0};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_LIGHT = {
    5, {15, 15}, {1, 1, 1, 1}, 0, 1, 2, {108, -22, 70}, {1, 0, 0}, 0.033f, 2, 0, 0.25f, 1};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_VOLUMETRIC = {
    6, {100, 100}, {1, 1, 1, 1}, 2, 1, 0, {108, -22, 70}, {1, 0, 0}, 0.0f, 0, 0, 1.0f, 1};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_HEAD_LIGHT = {
    8, {10, 10}, {0.5f, 0.75f, 1, 2}, 0, 1, 2, {108, -22, 70}, {0, 1, 0}, 0.033f, 2, 64, 0.25f, 2};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_BRAKE_LIGHT = {
    5, {20, 20}, {1, 0, 0, 1}, 1, 1, 2, {108, -22, 70}, {1, 0, 0}, 0.033f, 2, 64, 0.25f, 2};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_RED_FLASHING_LIGHT = {
    5, {7, 7}, {1, 0, 0, 1.1f}, 0, 1, 2, {108, -22, 70}, {1, 0, 0}, 0.033f, 2, 128, 0.25f, 2};
OpticalEffectParmBlock OPTICS_PARM_EFFECT_CAMERA_FLASH = {
    5, {30, 30}, {1, 1, 1, 1.9f}, 0, 1, 2, {108, -22, 70}, {1, 0, 0}, 0.033f, 2, 0, 0.25f, 3};

// Positions above 1 lie past the screen centre, and negative ones on the far side of the flare
// from the centre.
OpticsSecondaryParmBlock OPTICS_PARM_SECONDARY_FLARES[kOpticsSunFlares] = {
    {1, 76, {0.04f, 0.023f, 0.04f, 1}, 1.71f},   {3, 37, {0.046f, 0.08f, 0.08f, 1}, 1.49f},
    {1, 11, {0.13f, 0.06f, 0.13f, 1}, 0.62f},    {3, 40, {0.092f, 0.031f, 0.085f, 1}, 0.52f},
    {2, 36, {0.03f, 0.082f, 0.046f, 1}, 0.42f},  {3, 30, {0.164f, 0.12f, 0.12f, 1}, 0.3f},
    {2, 20, {0.082f, 0.04f, 0.036f, 1}, 0.2f},   {1, 60, {0.092f, 0.04f, 0.04f, 1}, -0.17f},
    {2, 16, {0.08f, 0.046f, 0.092f, 1}, -0.32f}, {4, 150, {0.125f, 0.125f, 0.125f, 1}, -0.48f},
};

OpticalEffect_T* pOpticalEffectList[kOpticsMaxEffects] = {};
// A high-water mark: it rises as new entries are handed out and does not fall when an effect is
// removed.
u32 NumOpticalEffects = 0;
OpticsResource_T OpticsResInfo[OPTICS_RES_NUM] = {};

namespace {
OpticalEffect_T* _pEffectBlock = nullptr;
OpticsElement_T* _pElementPool = nullptr;
OpticsElement_T* _pOpticsElementPool[kOpticsMaxElements] = {};
u32 _ElementPoolSize = 0;
u8 _OpticsInit = 0;

// Hands out unused entries in order until all 200 have been taken once, and only then searches for
// a removed one. Null means every entry is in use.
OpticalEffect_T* TakeEffect() {
  if (NumOpticalEffects < kOpticsMaxEffects) {
    OpticalEffect_T* e = pOpticalEffectList[NumOpticalEffects++];
    e->bInUse = 1;
    return e;
  }
  for (OpticalEffect_T* e : pOpticalEffectList)
    if (!e->bInUse) {
      e->bInUse = 1;
      return e;
    }
  return nullptr;
}

// Works like TakeEffect, with the type value as the free mark.
OpticsElement_T* TakeElement() {
  OpticsElement_T* el = nullptr;
  if (_ElementPoolSize < kOpticsMaxElements) {
    el = _pOpticsElementPool[_ElementPoolSize++];
  } else {
    for (OpticsElement_T* x : _pOpticsElementPool)
      if (x->uType == kOpticsNoElement) {
        el = x;
        break;
      }
  }
  // Marks the element as taken until the caller sets its real type. Being one past the last
  // texture type, 9 is ignored by LoadRes and UnloadRes.
  if (el) el->uType = 9;
  return el;
}

void FreeElement(OpticsElement_T* el) {
  *el = {};
  el->uType = kOpticsNoElement;
}

// A missing or empty entry leaves the library empty: the effect draws nothing.
void LoadRes(u32 type) {
  if (type >= OPTICS_RES_NUM) return;
  OpticsResource_T& r = OpticsResInfo[type];
  // The reference counts even if the load below fails, so UnloadRes stays balanced. Later users do
  // not retry until the count has dropped to 0 and risen again.
  if (r.iRefCount++ > 0) return;
  r.TexLib = {};
  ResFileT* f = ResManGetResource(ResManFileT(r.iResFile));
  if (f && r.uResIndex < ResGetNumResources(f) && ResGetSize(f, r.uResIndex)) {
    r.pData = ResLoad(f, r.uResIndex, MEM_HEAP_MAIN);
    if (r.pData) TMTexLibLoad(&r.TexLib, r.pData, ResGetSize(f, r.uResIndex));
  }
}

// Unloads the library before the data it was loaded from. The reference count is left alone, so
// shutdown can call this whatever the count is.
void UnloadTextures(OpticsResource_T& r) {
  if (r.pData) TMTexLibUnload(&r.TexLib);
  r.TexLib = {};
  ResFileT* f = ResManGetResource(ResManFileT(r.iResFile));
  if (f && r.pData && ResIsLoaded(f, r.uResIndex)) ResUnLoad(f, r.uResIndex);
  r.pData = nullptr;
}

void UnloadRes(u32 type) {
  if (type >= OPTICS_RES_NUM) return;
  OpticsResource_T& r = OpticsResInfo[type];
  if (r.iRefCount <= 0) return;
  if (--r.iRefCount == 0) UnloadTextures(r);
}

// Scales 1.0 to 128 and truncates: 0.5 gives 64 and 1.9 gives 243. Negative values become 0, and
// 2.0, which would be 256, is held at 255.
u8 ColorByte(f32 c) {
  const f32 v = c * 128.0f;
  return u8(v <= 0.0f ? 0 : v >= 255.0f ? 255 : u32(v));
}

// Slots numbered like the viewport types; the mirror never polls.
bool SlotPolls(u32 s) {
  // One player uses slot 0, two use slots 2 and 3, and three or four use slots 4 to 7. The answer
  // is taken when an effect is added, so a later change in player count does not alter its polls.
  if (s == 1) return false;
  switch (GameGetNumPlayers()) {
    case 1: return s == 0;
    case 2: return s == 2 || s == 3;
    case 3:
    case 4: return s >= 4;
    default: return true;
  }
}

// Guards against pointers from outside the pool; after shutdown the block is null and nothing
// passes.
bool InPool(const OpticalEffect_T* e) {
  return _pEffectBlock && e >= _pEffectBlock && e < _pEffectBlock + kOpticsMaxEffects;
}
}  // namespace

// Allocates both pools, marks every entry free and points the texture table at the effects file.
// The ready flag is set last, so if either allocation fails OpticsAddEffect keeps returning null.
void OpticsInit(s32 effectResFile) {
  if (!_pEffectBlock)
    _pEffectBlock = static_cast<OpticalEffect_T*>(
        MemHAllocMem(MEM_HEAP_DEFAULT, sizeof(OpticalEffect_T) * kOpticsMaxEffects, MEM_FLAG_ALIGN32, 0));
  if (!_pElementPool)
    _pElementPool = static_cast<OpticsElement_T*>(
        MemHAllocMem(MEM_HEAP_DEFAULT, sizeof(OpticsElement_T) * kOpticsMaxElements, MEM_FLAG_ALIGN32, 0));
  // Both pools or neither: whichever allocation succeeded is given back.
  if (!_pEffectBlock || !_pElementPool) {
    if (_pEffectBlock) MemFree(_pEffectBlock);
    if (_pElementPool) MemFree(_pElementPool);
    _pEffectBlock = nullptr, _pElementPool = nullptr;
    return;
  }
  for (u32 i = 0; i < kOpticsMaxEffects; ++i) {
    std::memset(static_cast<void*>(&_pEffectBlock[i]), 0, sizeof(OpticalEffect_T));
    pOpticalEffectList[i] = &_pEffectBlock[i];
  }
  for (u32 i = 0; i < kOpticsMaxElements; ++i) {
    // Clearing to zero is not enough here, since type 0 is the sun texture and the element would
    // look taken.
    FreeElement(&_pElementPool[i]);
    _pOpticsElementPool[i] = &_pElementPool[i];
  }
  // Type t maps to entry 34 + t, so the light glow, type 5, is entry 39. Nothing is loaded until
  // an effect asks for it.
  for (u32 t = 0; t < OPTICS_RES_NUM; ++t) OpticsResInfo[t] = {effectResFile, kOpticsFirstResource + t, nullptr, 0, {}};
  NumOpticalEffects = 0;
  _ElementPoolSize = 0;
  VisTestInit();
  _OpticsInit = 1;
}

void OpticsShutdown() {
  if (!_OpticsInit) return;
  // Effects may still be live, so textures are released whatever their count, and before the pools
  // go.
  for (OpticsResource_T& r : OpticsResInfo)
    if (r.iRefCount > 0) UnloadTextures(r);
  MemFree(_pEffectBlock);
  MemFree(_pElementPool);
  _pEffectBlock = nullptr, _pElementPool = nullptr;
  for (OpticalEffect_T*& e : pOpticalEffectList) e = nullptr;
  for (OpticsElement_T*& e : _pOpticsElementPool) e = nullptr;
  // The count must drop along with the cleared list, because OpticsGetNumInUse dereferences every
  // entry below it.
  NumOpticalEffects = 0;
  _ElementPoolSize = 0;
  VisTestShutdown();
  _OpticsInit = 0;
}

// Takes an effect and its main element, copies the block into them and acquires the glow texture.
// The block is not kept, so the caller may change it afterwards.
OpticalEffect_T* OpticsAddEffect(const OpticalEffectParmBlock* b) {
  if (!_OpticsInit || !b) return nullptr;
  OpticalEffect_T* e = TakeEffect();
  if (!e) return nullptr;
  OpticsElement_T* el = TakeElement();
  if (!el) {
    // Gives the effect entry back, or it would stay taken with nothing to draw.
    e->bInUse = 0;
    return nullptr;
  }
  e->pFirst = el;
  e->uFacing = b->uFacing;
  e->uPlacement = b->uPlacement;
  e->uVisTest = b->uVisTest;
  e->vPos = b->vPos;
  e->vDir = b->vDir;
  e->fFlickerAmp = b->fFlickerAmp;
  e->uFlickerPeriod = b->uFlickerPeriod;
  e->uDepthBias = b->uDepthBias;
  e->fFadeRate = b->fFadeRate;
  e->uClass = b->uClass;
  el->uType = b->uType;
  el->afSize[0] = b->afSize[0], el->afSize[1] = b->afSize[1];
  for (u32 k = 0; k < 4; ++k) el->afColor[k] = b->afColor[k], el->auColor[k] = ColorByte(b->afColor[k]);
  el->fScale = 1.0f;
  // Needs the real type, so it follows the copy that replaces the provisional 9.
  LoadRes(el->uType);
  e->auBytes[0] = ColorByte(b->fFlickerAmp);
  e->uFlickerCount = 0;
  e->uNumSecondaries = 0;
  e->bOn = 1;
  for (u32 s = 0; s < kOpticsSlots; ++s) {
    OpticsSlot_T& slot = e->aSlot[s];
    // Each slot starts hidden and fully faded out.
    slot.bVisible = 0, slot.fFade = 0.0f, slot.bLastPollState = 0;
    // Only effects using the poll test get requests, and only in slots that poll; with two players
    // that is two requests per effect.
    slot.pPoll = e->uVisTest == kOpticsTestPoll && SlotPolls(s) ? PollAddRequest(POLL_TYPE_DEPTH) : nullptr;
  }
  return e;
}

void OpticsAddSecondary(OpticalEffect_T* e, const OpticsSecondaryParmBlock* b) {
  // The limit is checked before an element is taken, so a refused flare uses up nothing.
  if (!e || !b || !InPool(e) || e->uNumSecondaries >= kOpticsMaxSecondaries) return;
  OpticsElement_T* el = TakeElement();
  if (!el) return;
  el->uType = b->uType;
  el->afSize[0] = el->afSize[1] = b->fSize;
  for (u32 k = 0; k < 4; ++k) el->afColor[k] = b->afColor[k], el->auColor[k] = ColorByte(b->afColor[k]);
  el->fScale = 1.0f;
  e->aSecondary[e->uNumSecondaries++] = {el, b->fAxisPos};
  LoadRes(el->uType);
}

void OpticsRemoveEffect(OpticalEffect_T* e) {
  // Removal clears the in-use flag, so removing the same effect twice does nothing the second
  // time.
  if (!e || !InPool(e) || !e->bInUse) return;
  if (OpticsElement_T* el = e->pFirst) {
    // The texture reference must go first, because FreeElement overwrites the type that identifies
    // it.
    UnloadRes(el->uType);
    FreeElement(el);
  }
  // The secondaries go back too, or they would stay taken until shutdown.
  for (u32 i = 0; i < e->uNumSecondaries && i < kOpticsMaxSecondaries; ++i)
    if (OpticsElement_T* el = e->aSecondary[i].pElement) {
      UnloadRes(el->uType);
      FreeElement(el);
    }
  // Clearing the whole entry also resets the in-use flag, which makes it available to TakeEffect
  // again.
  std::memset(static_cast<void*>(e), 0, sizeof *e);
}

void OpticsCopyEffectParmBlock(OpticalEffectParmBlock* dst, const OpticalEffectParmBlock* src) {
  if (dst && src) std::memcpy(dst, src, sizeof *dst);
}

// A non-null result may still be an empty library, since a failed load keeps its reference.
TMTexLib_t* LLOpticsGetTexLib(u32 type) {
  return type < OPTICS_RES_NUM && OpticsResInfo[type].iRefCount >= 1 ? &OpticsResInfo[type].TexLib : nullptr;
}

u32 OpticsGetNumEffects() { return NumOpticalEffects; }
u32 OpticsGetNumElements() { return _ElementPoolSize; }
// Counts flags below the high-water mark; entries above it have never been handed out.
u32 OpticsGetNumInUse() {
  u32 n = 0;
  for (u32 i = 0; i < NumOpticalEffects; ++i) n += pOpticalEffectList[i]->bInUse;
  return n;
}
s32 OpticsGetResRefCount(u32 type) { return type < OPTICS_RES_NUM ? OpticsResInfo[type].iRefCount : 0; }
