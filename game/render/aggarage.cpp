// The autograph garage: the garage object, the crowd built from the locator
// model, crowd sizes by fan support, the fans' starts and the mood decision.
//
// Crowd records are kept for the placed locators only (at most the crowd
// limit), whatever count the file claims; a missing locator model places no
// fans; a size row whose bound is not above its lowest size gives that size
// without a draw. The crowd's draws come from the presentation stream.
#include "game/render/aggarage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/matrix/matrix.h"
#include "game/flow/gsflow.h"
#include "game/modes/seasonmgr.h"
#include "game/render/animintf.h"
#include "game/render/dmsdw.h"
#include "game/render/presrand.h"
#include "platform/byteorder.h"
#include "platform/gx.h"

// Builds and runs the autograph garage: a garage object and a crowd of fans placed by locators
// from a model file. Scene init loads skeletons and animations, registers the garage's object type
// and list, creates fans for the usable locators and then poses the crowd. Per frame, Animate
// advances the fans and Draw renders the scene. Cueing sets an event bit on active fans; their
// transitions then call back here for the next state and for the mood, which depends on level,
// elapsed frames and success. The state is global, so one scene exists at a time, and shutdown has
// to follow init.
u32 _AutographGarage_uCrowdLimit = 15;
// Any value but 0 replaces the size drawn from fan support.
u32 _AutographGarage_uDbgCrowdSize = 0;
// Percentage used by _AutographGarage_ChooseKind; 0 leaves the sex given by the locator.
u8 _AutographGarage_uProbFemale = 35;
u8 _AutographGarage_bMalesOnly = 0;
u8 _AutographGarage_bFemalesOnly = 0;
u32 _AG_uDurationOfIntroInTicks = 60;

CharSkel_t* _AutographGarage_pPropSkelRes[2] = {};
CharSkel_t* _AutographGarage_pCrowdSkelRes[2] = {};
ResFileT* Autograph_TexFile = nullptr;
// Number of crowd records, and the bound of the crowd loops. It is 0 whenever the record array is
// null.
u32 _AutographGarage_uMaxCrowdSize = 0;
VLCrowdRec_t* _VL_Data_Crowd_pCrowdObjList = nullptr;
u32 _VL_Data_Crowd_uNumMales = 0;
u32 _VL_Data_Crowd_uNumFemales = 0;
u32 _AG_uLevelTicks = 0;
u32 _AG_uCurrentLevel = 1;
u32 _AG_uCurrentCrowdSize = 0;
u32 _AG_uCurrentSuccessPct = 0;
u32 _AG_uFramesDrawn = 0;
AutographGarageData_t _AutographGarage_Data = {};
// Whether the scene registered object type 7 (and so deletes it).
static u8 _AutographGarage_bOwnsType = 0;

// Searched from the top, first match wins, so thresholds have to fall from row to row. The last
// number is exclusive: 10 and 21 give 10 to 20 fans. A negative threshold ends the search.
const AGCrowdSizeRow_t _AG_aCrowdSize[4] = {
    {1, 555555, 10, 21},
    {1, 100000, 4, 9},
    {1, 0, 2, 3},
    {0, -1, 0, 0},
};

// The first fitting row decides, so the 1800-frame rows stand before those that need no frames. At
// 75 percent success the chance is 70 percent from frame 1800 on, but 100 percent before it. The
// row whose lowest level is 0 ends the table.
const AGCrowdMoodRow_t _AG_aCrowdMood[19] = {
    {1, 1, 3, 1800, 90, 100}, {1, 1, 3, 1800, 80, 80}, {1, 1, 3, 1800, 70, 70}, {1, 1, 3, 1800, 60, 60},
    {1, 1, 3, 1800, 50, 50},  {1, 1, 3, 1800, 40, 40}, {1, 1, 3, 1800, 30, 30}, {1, 1, 3, 1800, 20, 20},
    {1, 1, 3, 1800, 0, 0},    {1, 1, 3, 0, 90, 100},   {1, 1, 3, 0, 80, 100},   {1, 1, 3, 0, 70, 100},
    {1, 1, 3, 0, 60, 100},    {1, 1, 3, 0, 50, 100},   {1, 1, 3, 0, 40, 100},   {1, 1, 3, 0, 30, 100},
    {1, 1, 3, 0, 1, 100},     {1, 1, 3, 0, 0, 50},     {0, 0, 0, 0, 0, 0},
};

namespace {
// Points into the loaded locator model, so it is valid only until that resource is unloaded.
TMLocatorChunk_t* g_pLocators = nullptr;
// Kept apart from g_pLocators because the model can load and still hold no usable locator chunk;
// it then has to be unloaded all the same.
bool g_bLocatorModelLoaded = false;
bool g_bSkelLoaded[4] = {};

f32 LocF(const u8 (&w)[4]) { return plat::bef32(w); }

// A locator's angle in degrees as 2^24 units a turn, truncated; angles past
// a turn are taken modulo a turn first, and one that is not a number is 0.
AngleT Angle(f32 deg) {
  if (!std::isfinite(deg)) return 0;
  // For 450 degrees the remainder is 90, a quarter turn or 4194304 units.
  return AngleT(std::fmod(deg, 360.0f) * kAGDegreesToAngle);
}

template <size_t N>
u32 Pick(const u32 (&list)[N]) {
  // Counts on PresRand32(n) giving 0 to n - 1, which keeps the index inside the list.
  return list[PresRand32(s32(N))];
}

// ---- the garage object ----
AutographProp_t* PropOf(ObjHdr_t* o) { return reinterpret_cast<AutographProp_t*>(o); }

void PropNew(ObjHdr_t* o, void* p) {
  AutographProp_t* g = PropOf(o);
  // Works on a copy because bShadow is rewritten from the flag bit; null parameters give defaults.
  AutographPropParm_t parm = p ? *static_cast<const AutographPropParm_t*>(p) : AutographPropParm_t{};
  parm.bShadow = (parm.uFlags & kAGGarageFlagShadow) ? 1 : 0;
  LLAutographGarage_AnimObjAdd(&g->Def, &parm);
  g->Def.Pos = {parm.afPos[0], parm.afPos[1], parm.afPos[2]};
  CharAnimInitVars(&g->Char, kAGGarageAnimIndex);
  g->uFlags = parm.uFlags;
  LLMotObjSetNodeState(&g->Def.NodeStates, 0, 0);
}
void PropDel(ObjHdr_t* o) {
  AutographProp_t* g = PropOf(o);
  if (g->uFlags & kAGGarageFlagShadow) DMSdwUnRegisterDef(&g->Def);
  LLAutographGarage_AnimObjDel(&g->Def);
}
s32 PropBegin(ObjHdr_t* o, s32) {
  AutographProp_t* g = PropOf(o);
  g->uFlags |= kAGFanFlagDraw | kAGFanFlagAnimate;
  CharAnimStartState(&g->Char, 0);
  return 0;
}
s32 PropEnd(ObjHdr_t* o, s32) {
  AutographProp_t* g = PropOf(o);
  g->Char.EventBits = 0;
  g->uFlags &= ~(kAGFanFlagDraw | kAGFanFlagAnimate);
  AnimChanStopAnim(&g->Char.AnimHdr, g->Char.Channels, 0);
  AnimChanStopAnim(&g->Char.AnimHdr, g->Char.Channels, 1);
  return 0;
}
s32 PropProcess(ObjHdr_t* o, s32 ticks) {
  AutographProp_t* g = PropOf(o);
  if (!(g->uFlags & kAGFanFlagAnimate)) return 0;
  LLMotAnimCompositeFrame(&g->Def, CharAnimProcess(&g->Char, f32(ticks)));
  u32& ev = g->Char.EventBits;
  // Animation events steer the flags: 0x1 stops animating, 0x2 clears the draw flag, 0x4 sets it.
  // With both 0x2 and 0x4 present the draw flag ends up set, as 0x4 is tested last. The bits are
  // then cleared so each acts once.
  if (ev & 0x1) g->uFlags &= ~kAGFanFlagAnimate;
  if (ev & 0x2) g->uFlags &= ~kAGFanFlagDraw;
  if (ev & 0x4) g->uFlags |= kAGFanFlagDraw;
  ev &= ~0x7u;
  return 0;
}
s32 PropDraw(ObjHdr_t* o, s32) {
  LLAutographGarage_AnimObjDraw(&PropOf(o)->Def);
  return 0;
}

void _AutographGarage_PropAnimObjAddObjType() {
  // Type 7 is also the pit props' and the victory lane's: one owner at a time.
  if (ObjTypeInUse(kAGGarageObjType)) {
    GSLog("autograph: object type %u is taken, the garage is not registered", unsigned(kAGGarageObjType));
    return;
  }
  if (ObjNewType_(kAGGarageObjType, sizeof(AutographProp_t), kAGGarageMostObjects, PropNew, PropDel) != 0) return;
  _AutographGarage_bOwnsType = 1;
  // The handlers attach to the list, so the list has to exist before this function runs.
  if (ObjListHdr_t* l = _AutographGarage_Data.pObjList) {
    ObjSetListObjFunc(l, kAGGarageObjType, AGPROP_FUNC_BEGIN, PropBegin);
    ObjSetListObjFunc(l, kAGGarageObjType, AGPROP_FUNC_END, PropEnd);
    ObjSetListObjFunc(l, kAGGarageObjType, AGPROP_FUNC_PROCESS, PropProcess);
    ObjSetListObjFunc(l, kAGGarageObjType, AGPROP_FUNC_DRAW, PropDraw);
  }
}

void _AutographGarage_InitSceneData() {
  AutographPropParm_t parm{1, {-15.0f, 0.0f, 1.0f}, 0, 0};
  ObjHdr_t* o = ObjNew(kAGGarageObjType, 0, &parm);
  _AutographGarage_Data.pGarage = o ? PropOf(o) : nullptr;
  if (!o) return;
  if (_AutographGarage_Data.pObjList) ObjAddToList(_AutographGarage_Data.pObjList, o);
  const Vec3_t t = {-15.0f, 0.0f, 1.0f};
  MatPushUnit();
  MatTranslate(&t);
  // Half a turn, in the 2^24 units a turn used by Angle.
  MatRotY(0x800000);
  PropOf(o)->Def.LocalMat = *MatGetCurMatrixPtr();
  MatPop();
}

// Fans go before their modules shut down, because deleting one uses the module's list and type.
// uKind decides the cast: 0 and 2 are male, 1 and 3 female.
void _AutographGarage_DeleteCrowd() {
  for (u32 i = 0; _VL_Data_Crowd_pCrowdObjList && i < _AutographGarage_uMaxCrowdSize; ++i) {
    VLCrowdRec_t& r = _VL_Data_Crowd_pCrowdObjList[i];
    if (!r.pObj) continue;
    if (r.uKind == 0 || r.uKind == 2)
      AutographMaleFanDeleteInstance(static_cast<VLMaleFan_t*>(r.pObj));
    else
      AutographFemaleFanDeleteInstance(static_cast<VLFemaleFan_t*>(r.pObj));
    r.pObj = nullptr;
  }
  AutographFemaleFanShutdown();
  AutographMaleFanShutdown();
  if (_VL_Data_Crowd_pCrowdObjList) MemFree(_VL_Data_Crowd_pCrowdObjList);
  _VL_Data_Crowd_pCrowdObjList = nullptr;
  _AutographGarage_uMaxCrowdSize = 0;
  _VL_Data_Crowd_uNumMales = _VL_Data_Crowd_uNumFemales = 0;
  if (g_bLocatorModelLoaded && AnimIntf_Resource) ResUnLoad(AnimIntf_Resource, kAGLocatorModel);
  g_bLocatorModelLoaded = false;
  g_pLocators = nullptr;
  if (Autograph_TexFile) ResClose(Autograph_TexFile);
  Autograph_TexFile = nullptr;
}

// Draws a look for one male fan. Position is left alone, since posing places the fan later from
// its locator. Order matters: moving a draw changes what the ones after it receive from the random
// stream.
void MakeMale(VLMaleFan_Parm_t* p) {
  LLVLMaleFanAddParm_t& d = p->Draw;
  d.Geom.Body = u32(PresRand32(1));
  d.Geom.Head = u32(PresRand32(2));
  d.Geom.Sunglasses = u32(PresRand32(2));
  d.Geom.Shirt = u32(PresRand32(2));
  // One draw, true for 25 of 100 values, sets both uNoPhoto and SecondBody, so the two agree.
  const u32 variant = PresRand32(100) < 25 ? 1 : 0;
  d.uHair = u32(PresRand32(3));
  d.uTrousers = u32(PresRand32(2));
  d.uPhoto = u32(PresRand32(6));
  d.uNoPhoto = variant;
  d.Geom.SecondBody = variant;
  std::memset(d.aColour, 0, sizeof d.aColour);
  d.aColour[5] = u32(PresRand32(4));
  d.aColour[6] = u32(PresRand32(4));
  d.aColour[8] = u32(PresRand32(4));
}

void MakeFemale(VLFemaleFan_Parm_t* p) {
  LLVLFemaleFanAddParm_t& d = p->Draw;
  const u32 variant = PresRand32(100) < 25 ? 1 : 0;
  d.uNode3 = variant;
  d.uNoPhoto = variant;
  d.uHair = u32(PresRand32(5));
  d.uTrousers = u32(PresRand32(2));
  d.uPhoto = u32(PresRand32(6));
  std::memset(d.aColour, 0, sizeof d.aColour);
  d.aColour[1] = u32(PresRand32(4));
}
}  // namespace

u32 AGLocatorCount(const TMLocatorChunk_t* c) { return c ? plat::be32(c->Count) : 0; }

// The low bit stands for female and adding 2 for peering. With the probability at 35, kind 2
// becomes 3 for r 20 and stays 2 for r 60. When both only-flags are set, females win because that
// test comes last. Kinds above 3 pass through.
u32 _AutographGarage_ChooseKind(u32 k, u32 r) {
  if (k > 3) return k;
  const bool female = k == 1 || k == 3;
  bool toFemale = female;
  if (_AutographGarage_uProbFemale != 0) toFemale = r <= _AutographGarage_uProbFemale;
  if (_AutographGarage_bMalesOnly) toFemale = false;
  if (_AutographGarage_bFemalesOnly) toFemale = true;
  const u32 peer = k >= 2 ? 2 : 0;
  return peer + (toFemale ? 1 : 0);
}

void AutographPropScaleTMSkel(TMSkeleton_t* s, f32 factor) {
  if (!s || !s->pBones) return;
  CharBone_t* b = s->pBones.get();
  for (u32 i = 0; i < s->NumBones; ++i) {
    b[i].Pos.vx *= factor;
    b[i].Pos.vy *= factor;
    b[i].Pos.vz *= factor;
  }
}

TMLocatorChunk_t* _AutographGarage_LoadLocatorFile(u32 resId) {
  if (!AnimIntf_Resource) return nullptr;
  void* p = ResLoad(AnimIntf_Resource, resId, MEM_HEAP_MAIN);
  if (!p) return nullptr;
  // Set as soon as the resource is in memory, so _AutographGarage_DeleteCrowd unloads it even if a
  // later step here returns null.
  g_bLocatorModelLoaded = true;
  auto* h = static_cast<TMHeader_t*>(p);
  TMModelResRelocate(h, ResGetSize(AnimIntf_Resource, resId));
  TMModelResChunkHdr_t* hdr = nullptr;
  void* body = TMModelResGetChunk(h, TMChunkId("Loca"), &hdr);
  if (!body || !hdr) return nullptr;
  // A count the chunk cannot hold is cut to what it holds.
  auto* c = static_cast<TMLocatorChunk_t*>(body);
  // Needed before the count is read, and it keeps the unsigned subtraction below from wrapping.
  if (hdr->Length < 4) return nullptr;
  const u32 room = (hdr->Length - 4) / u32(sizeof(AGLocator_t));
  if (AGLocatorCount(c) > room) plat::put_be32(c->Count, room);
  return c;
}

// A fan support of 120000 meets the second row and draws 4 to 8. The result is capped by the
// records available, yet never below 1, even for an empty crowd.
u32 _AutographGarage_CalcCrowdSize() {
  const s32 f = CareerPlayerRatingsGetFanSupport();
  u32 size = 1;
  for (const AGCrowdSizeRow_t& r : _AG_aCrowdSize) {
    if (r.iMinFanSupport < 0) break;
    if (!r.bEnabled || f < r.iMinFanSupport) continue;
    size = r.uBound > r.uLowest ? r.uLowest + u32(PresRand32(s32(r.uBound - r.uLowest))) : r.uLowest;
    break;
  }
  if (_AutographGarage_uDbgCrowdSize) size = _AutographGarage_uDbgCrowdSize;
  size = std::min(size, _AutographGarage_uMaxCrowdSize);
  return size ? size : 1;
}

void _AutographGarage_InitCrowdData() {
  Autograph_TexFile = ResOpenDevice("chartex.dat", kAGTexDevice);
  AutographMaleFanInit();
  AutographFemaleFanInit();
  g_pLocators = _AutographGarage_LoadLocatorFile(kAGLocatorModel);
  if (!g_pLocators) GSLog("autograph: no crowd locators (model %u): the crowd stays empty", kAGLocatorModel);
  _AutographGarage_uMaxCrowdSize = std::min(AGLocatorCount(g_pLocators), _AutographGarage_uCrowdLimit);
  _VL_Data_Crowd_uNumMales = _VL_Data_Crowd_uNumFemales = 0;
  _VL_Data_Crowd_pCrowdObjList =
      _AutographGarage_uMaxCrowdSize
          ? static_cast<VLCrowdRec_t*>(MemHAllocMem(MEM_HEAP_MAIN, _AutographGarage_uMaxCrowdSize * sizeof(VLCrowdRec_t), 0, 0))
          : nullptr;
  // With no memory for records the size drops to 0, so no loop touches the null array.
  if (!_VL_Data_Crowd_pCrowdObjList) _AutographGarage_uMaxCrowdSize = 0;
  for (u32 i = 0; i < _AutographGarage_uMaxCrowdSize; ++i) {
    AGLocator_t& loc = g_pLocators->aLocators[i];
    u32 k = plat::be32(loc.Kind);
    if (k <= 3) {
      const u32 r = _AutographGarage_uProbFemale ? u32(PresRand32(100)) : 0;
      k = _AutographGarage_ChooseKind(k, r);
      plat::put_be32(loc.Kind, k);
    }
    VLCrowdRec_t& rec = _VL_Data_Crowd_pCrowdObjList[i];
    rec.uKind = k;
    // Stays null for kinds above 3 and when adding a fan fails; the other crowd loops skip such
    // records.
    rec.pObj = nullptr;
    if (k == 0 || k == 2) {
      VLMaleFan_Parm_t p{};
      MakeMale(&p);
      rec.pObj = AutographMaleFanAddInstance(&p);
      if (rec.pObj) ++_VL_Data_Crowd_uNumMales;
    } else if (k == 1 || k == 3) {
      VLFemaleFan_Parm_t p{};
      MakeFemale(&p);
      rec.pObj = AutographFemaleFanAddInstance(&p);
      if (rec.pObj) ++_VL_Data_Crowd_uNumFemales;
    }
  }
}

// Runs at init and again for each level, reusing the existing fans. n counts just usable records,
// so the first _AG_uCurrentCrowdSize of them become active even when gaps lie between; the rest
// are posed but neither drawn nor cued.
void _AutographGarage_InitCrowdAnimInfo() {
  _AG_uCurrentCrowdSize = _AutographGarage_CalcCrowdSize();
  u32 n = 0;
  for (u32 i = 0; _VL_Data_Crowd_pCrowdObjList && i < _AutographGarage_uMaxCrowdSize; ++i) {
    const VLCrowdRec_t& rec = _VL_Data_Crowd_pCrowdObjList[i];
    if (rec.uKind > 3 || !rec.pObj) continue;
    const AGLocator_t& loc = g_pLocators->aLocators[i];
    const u8 active = n < _AG_uCurrentCrowdSize ? 1 : 0;
    ++n;
    VLFanAnimInitParms_t parms{};
    parms.uStartState = u16(rec.uKind <= 1 ? Autograph_GarageSceneGetWaveAnim() : Autograph_GarageSceneGetPeerAnim());
    MatPushUnit();
    MatRotZ(Angle(LocF(loc.Rot[2])));
    MatRotY(Angle(LocF(loc.Rot[1])));
    MatRotX(Angle(LocF(loc.Rot[0])));
    parms.Matrix = *MatGetCurMatrixPtr();
    MatPop();
    for (u32 a = 0; a < 3; ++a) parms.afPos[a] = LocF(loc.Pos[a]) * kAGLocatorScale;
    // A random phase keeps fans in the same state from moving in step.
    const f32 phase = PresRangeRandF(0.0f, kAGPhaseFrames);
    if (rec.uKind == 0 || rec.uKind == 2) {
      auto* f = static_cast<VLMaleFan_t*>(rec.pObj);
      f->bActive = active;
      AutographMaleFanInitAnim(f, &parms, phase);
      AutographMaleFanStartAnim(f);
    } else {
      auto* f = static_cast<VLFemaleFan_t*>(rec.pObj);
      f->bActive = active;
      AutographFemaleFanInitAnim(f, &parms, phase);
      AutographFemaleFanStartAnim(f);
    }
  }
}

void _AutographGarage_StopCrowdAnims() {
  for (u32 i = 0; _VL_Data_Crowd_pCrowdObjList && i < _AutographGarage_uMaxCrowdSize; ++i) {
    const VLCrowdRec_t& rec = _VL_Data_Crowd_pCrowdObjList[i];
    if (!rec.pObj) continue;
    if (rec.uKind == 0 || rec.uKind == 2)
      AutographMaleFanStopAnim(static_cast<VLMaleFan_t*>(rec.pObj));
    else
      AutographFemaleFanStopAnim(static_cast<VLFemaleFan_t*>(rec.pObj));
  }
}

// Only marks the active fans; the bit is acted on when the fan is next processed.
void Autograph_GarageSceneCueFans() {
  for (u32 i = 0; _VL_Data_Crowd_pCrowdObjList && i < _AutographGarage_uMaxCrowdSize; ++i) {
    const VLCrowdRec_t& rec = _VL_Data_Crowd_pCrowdObjList[i];
    if (!rec.pObj) continue;
    if (rec.uKind == 0 || rec.uKind == 2) {
      auto* f = static_cast<VLMaleFan_t*>(rec.pObj);
      if (f->bActive) f->Char.EventBits |= kAGFanEventCue;
    } else {
      auto* f = static_cast<VLFemaleFan_t*>(rec.pObj);
      if (f->bActive) f->Char.EventBits |= kAGFanEventCue;
    }
  }
}

void Autograph_GarageSceneInit() {
  _AG_uLevelTicks = 0;
  for (u32 i = 0; i < 4; ++i) {
    // Slots 0 and 1 fill the prop array, 2 and 3 the crowd array, from consecutive resource ids.
    CharSkel_t*& s = i < 2 ? _AutographGarage_pPropSkelRes[i] : _AutographGarage_pCrowdSkelRes[i - 2];
    s = nullptr;
    g_bSkelLoaded[i] = false;
    if (!AnimIntf_Resource) continue;
    const u32 id = kAGPropSkelFirst + i;
    void* p = ResLoad(AnimIntf_Resource, id, MEM_HEAP_MAIN);
    if (!p) continue;
    // Recorded before relocation is tried, so a refused skeleton is still unloaded at shutdown
    // though its pointer stays null.
    g_bSkelLoaded[i] = true;
    if (CharRelocateSkeleton(static_cast<CharSkel_t*>(p), ResGetSize(AnimIntf_Resource, id)) == 0)
      s = static_cast<CharSkel_t*>(p);
    else
      GSLog("autograph: skeleton %u refused", id);
  }
  AnimIntfUnloadAll();
  AnimIntfLoadResident(kAGAnimFile);
  // Order matters from here: list before type, type before the garage object, and crowd records
  // before they are posed.
  _AutographGarage_Data.pObjList = ObjNewList(MEM_HEAP_MAIN, kAGSceneListSize, DS_LIST_LINKEDLIST, nullptr, nullptr,
                                              AGPROP_NUM_FUNCS, OBJ_PROCMODE_SINGLEFUNC, -1);
  _AutographGarage_PropAnimObjAddObjType();
  LLAutograph_GarageSceneInit();
  _AutographGarage_InitSceneData();
  _AutographGarage_InitCrowdData();
  _AutographGarage_InitCrowdAnimInfo();
  LLMotObjVLPlatformDepPostInit();
}

void Autograph_GarageSceneShutdown() {
  _AutographGarage_StopCrowdAnims();
  if (_AutographGarage_Data.pObjList) ObjDelList(_AutographGarage_Data.pObjList);
  _AutographGarage_Data = {};
  LLAutograph_GarageSceneShutdown();
  if (_AutographGarage_bOwnsType) ObjDelType(kAGGarageObjType);
  _AutographGarage_bOwnsType = 0;
  _AutographGarage_DeleteCrowd();
  if (AnimFileGetResidentLoadStatus(kAGAnimFile) == ANIMFILE_STATUS_LOADED) AnimFileUnloadFile(kAGAnimFile);
  for (u32 i = 0; i < 4; ++i) {
    if (g_bSkelLoaded[i] && AnimIntf_Resource) ResUnLoad(AnimIntf_Resource, kAGPropSkelFirst + i);
    g_bSkelLoaded[i] = false;
  }
  _AutographGarage_pPropSkelRes[0] = _AutographGarage_pPropSkelRes[1] = nullptr;
  _AutographGarage_pCrowdSkelRes[0] = _AutographGarage_pCrowdSkelRes[1] = nullptr;
  LLMotObjVLPlatformDepShutdown();
}

void Autograph_GarageSceneDraw() {
  ++_AG_uFramesDrawn;
  // Depth testing and writing are on for the scene only; the last call turns both off again for
  // what is drawn afterwards.
  GXSetZMode(GX_TRUE, GX_LEQUAL, GX_TRUE);
  if (_AutographGarage_Data.pObjList) ObjProcessListFunc(_AutographGarage_Data.pObjList, 0, AGPROP_FUNC_DRAW);
  AutographMaleFanDraw();
  AutographFemaleFanDraw();
  LLAutograph_GarageSceneRender();
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
}

// One call is one frame: fans advance by 1.0 whatever tick count is passed in.
void Autograph_GarageSceneAnimate(s32) {
  AutographMaleFanProcessAnim(1.0f);
  AutographFemaleFanProcessAnim(1.0f);
  ++_AG_uLevelTicks;
}

u32 Autograph_GarageSceneGetIntroDuration() { return _AG_uDurationOfIntroInTicks; }

void Autograph_GarageSceneStartLevel(s32 level) {
  // A negative level becomes a huge unsigned one, which no mood row covers, so the fans then are
  // unhappy.
  _AG_uCurrentLevel = u32(level);
  _AutographGarage_InitCrowdAnimInfo();
}
void Autograph_GarageSceneStopLevel() { _AutographGarage_StopCrowdAnims(); }
void Autograph_GarageSceneSetSuccessPct(u32 pct) { _AG_uCurrentSuccessPct = pct; }

u8 Autograph_GarageSceneIsFanHappy() {
  for (const AGCrowdMoodRow_t& r : _AG_aCrowdMood) {
    if (r.uLowestLevel == 0) break;
    if (!r.bEnabled || _AG_uCurrentLevel < r.uLowestLevel || _AG_uCurrentLevel > r.uHighestLevel) continue;
    if (_AG_uLevelTicks < r.uMinFrames || _AG_uCurrentSuccessPct < r.uMinSuccessPct) continue;
    // With a draw from 0 to 99, a chance of 100 cannot fail and 0 cannot succeed.
    return PresRand32(100) < s32(r.uChancePct) ? 1 : 0;
  }
  return 0;
}

u32 Autograph_GarageSceneGetWaveAnim() { return Pick(kAGWaveStates); }
u32 Autograph_GarageSceneGetPeerAnim() { return Pick(kAGPeerStates); }
u32 Autograph_GarageSceneGetGladAnim() { return Pick(kAGGladStates); }
u32 Autograph_GarageSceneGetMadAnim() { return Pick(kAGMadStates); }
// The list has one entry, so this gives state 23.
u32 Autograph_GarageSceneGetTryAnim() { return Pick(kAGTryStates); }
