// The autograph crowd's fans. Both kinds share one implementation; each has
// its own object type, list, state definition and low-level figure.
#include "game/render/agfans.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "game/flow/gsflow.h"
#include "game/render/aggarage.h"

namespace {

// Runs the female and male crowd fans through one class template, with a small traits type per
// kind supplying the object type, pool size and low-level calls. Init registers the type, the list
// and the animation states; Add then creates fans, InitAnim poses one and StartAnim lets it move.
// ProcessAll and DrawAll walk the list and reach the fans through the registered Process and Draw
// functions. Process also lets a cued fan change mood, asking the garage scene for the next state.
// The statics belong to each template instance, so the two kinds never share a list or count.
bool InList(u32 s, const u32* list, u32 n) {
  for (u32 i = 0; i < n; ++i)
    if (list[i] == s) return true;
  return false;
}
template <size_t N>
bool In(u32 s, const u32 (&list)[N]) {
  return InList(s, list, N);
}

// Per kind: the object type, the low-level figure, and the module's state.
template <typename FanT, typename ParmT>
struct FanKind;

template <>
struct FanKind<VLFemaleFan_t, VLFemaleFan_Parm_t> {
  static constexpr u32 kType = kAGFanObjTypeFemale;
  static constexpr u32 kMost = kAGFanMostFemales;
  static constexpr u8 kMale = 0;
  static void LLInit() { LLVLFemaleFanInit(); }
  static void LLShutdown() { LLVLFemaleFanShutdown(); }
  static void LLAdd(LLMotObjDef_t* d) { LLVLFemaleFanObjAdd(d); }
  static void LLDel(LLMotObjDef_t* d) { LLVLFemaleFanObjDel(d); }
  static void LLDraw(VLFemaleFan_t* f) { LLVLFemaleFanDraw(&f->Def, &f->Draw); }
};
template <>
struct FanKind<VLMaleFan_t, VLMaleFan_Parm_t> {
  static constexpr u32 kType = kAGFanObjTypeMale;
  static constexpr u32 kMost = kAGFanMostMales;
  static constexpr u8 kMale = 1;
  static void LLInit() { LLVLMaleFanInit(); }
  static void LLShutdown() { LLVLMaleFanShutdown(); }
  static void LLAdd(LLMotObjDef_t* d) { LLVLMaleFanObjAdd(d); }
  static void LLDel(LLMotObjDef_t* d) { LLVLMaleFanObjDel(d); }
  static void LLDraw(VLMaleFan_t* f) { LLVLMaleFanDraw(&f->Def, &f->Draw); }
};

template <typename FanT, typename ParmT>
class FanModule {
  using K = FanKind<FanT, ParmT>;

 public:
  // The cast holds only while Hdr is the first member of the fan structs.
  static FanT* Of(ObjHdr_t* o) { return reinterpret_cast<FanT*>(o); }

  // Runs from ObjNew with Add's parameters. The new fan starts inactive, with neither flag set, so
  // the caller sets bActive before InitAnim and StartAnim.
  static void New(ObjHdr_t* o, void* p) {
    FanT* f = Of(o);
    const ParmT* parm = static_cast<const ParmT*>(p);
    K::LLAdd(&f->Def);
    if (parm) {
      f->Def.Pos = {parm->afPos[0], parm->afPos[1], parm->afPos[2]};
      f->Draw = parm->Draw;
    }
    CharAnimInitVars(&f->Char, kAGFanAnimIndex);
    f->uFlags = 0;
    f->bActive = 0;
  }
  static void Del(ObjHdr_t* o) { K::LLDel(&Of(o)->Def); }

  // Clearing the event bits also drops a cue that has not been acted on.
  static void Stop(FanT* f) {
    AnimChanStopAnim(&f->Char.AnimHdr, f->Char.Channels, 0);
    AnimChanStopAnim(&f->Char.AnimHdr, f->Char.Channels, 1);
    f->Char.EventBits = 0;
    f->uFlags &= ~(kAGFanFlagDraw | kAGFanFlagAnimate);
  }

  static s32 Begin(ObjHdr_t* o, s32) {
    FanT* f = Of(o);
    if (f->bActive)
      f->uFlags |= kAGFanFlagDraw | kAGFanFlagAnimate;
    else
      f->uFlags &= ~(kAGFanFlagDraw | kAGFanFlagAnimate);
    CharAnimStartState(&f->Char, 0);
    return 0;
  }
  static s32 End(ObjHdr_t* o, s32) {
    Stop(Of(o));
    return 0;
  }
  static s32 Process(ObjHdr_t* o, s32 ticks) {
    FanT* f = Of(o);
    if (!(f->uFlags & kAGFanFlagAnimate)) return 0;
    // The frame is composed before the transition, so a state chosen below shows from the next
    // call.
    LLMotAnimCompositeFrame(&f->Def, CharAnimProcess(&f->Char, f32(u32(ticks))));
    // Every state's own handler is empty; then the transitions.
    _AGFanTransitions(&f->Char, f->bActive, K::kMale);
    return 0;
  }
  static s32 Draw(ObjHdr_t* o, s32) {
    FanT* f = Of(o);
    if (f->uFlags & kAGFanFlagDraw) K::LLDraw(f);
    return 0;
  }

  static void Init() {
    // A repeated Init tears the old setup down first, so the list and type are not created twice.
    if (s_bInited) Shutdown();
    // A type someone else holds is left to them: the fans then add nothing.
    if (ObjTypeInUse(K::kType))
      GSLog("autograph: object type %u is taken, the fans are not registered", unsigned(K::kType));
    else
      s_bOwnsType = ObjNewType_(K::kType, sizeof(FanT), K::kMost, New, Del) == 0;
    s_pList = ObjNewList(MEM_HEAP_MAIN, kAGFanListSize, DS_LIST_LINKEDLIST, nullptr, nullptr, AGFAN_NUM_FUNCS,
                         OBJ_PROCMODE_SINGLEFUNC, -1);
    if (s_pList) {
      ObjSetListObjFunc(s_pList, K::kType, AGFAN_FUNC_BEGIN, Begin);
      ObjSetListObjFunc(s_pList, K::kType, AGFAN_FUNC_END, End);
      ObjSetListObjFunc(s_pList, K::kType, AGFAN_FUNC_PROCESS, Process);
      ObjSetListObjFunc(s_pList, K::kType, AGFAN_FUNC_DRAW, Draw);
    }
    K::LLInit();
    CharAnimInitStateSel(s_aSel, kAGFanNumStates);
    s_Def = {u16(kAGFanNumStates), s_aSel};
    AnimStSetUpObjectType(kAGFanAnimIndex, &s_Def);
    s_bInited = 1;
    s_uCount = 0;
  }
  static void Shutdown() {
    if (s_pList) ObjDelList(s_pList);
    s_pList = nullptr;
    K::LLShutdown();
    // Only a type this module registered is removed; another owner's registration stays.
    if (s_bOwnsType) ObjDelType(K::kType);
    s_bOwnsType = false;
    s_bInited = 0;
    s_uCount = 0;
  }
  // Returns null when the object or its place in the list cannot be had, and deletes the unlisted
  // object so it does not leak. The fan goes back through Delete.
  static FanT* Add(const ParmT* p) {
    ObjHdr_t* o = ObjNew(K::kType, 0, const_cast<ParmT*>(p));
    if (!o) return nullptr;
    if (!s_pList || ObjAddToList(s_pList, o) != 0) {
      ObjDel(o);
      return nullptr;
    }
    ++s_uCount;
    return Of(o);
  }
  static void Delete(FanT* f) {
    if (!f) return;
    // Taken off the list before it is deleted, so the list walks never meet a dead object.
    if (s_pList) ObjRemoveFromList(s_pList, &f->Hdr);
    ObjDel(&f->Hdr);
    if (s_uCount) --s_uCount;
  }
  // Poses a fan without setting it going: Animate is cleared until StartAnim. The draw flag
  // follows bActive, which therefore has to be set beforehand. The phase moves the animation on
  // before the pose is composed, so fans in one state can start at different points.
  static void InitAnim(FanT* f, const VLFanAnimInitParms_t* p, f32 phase) {
    if (!f || !p) return;
    f->uFlags = f->bActive ? (f->uFlags | kAGFanFlagDraw) : (f->uFlags & ~kAGFanFlagDraw);
    f->uFlags &= ~kAGFanFlagAnimate;
    CharAnimStartState(&f->Char, p->uStartState);
    LLMotAnimCompositeFrame(&f->Def, CharAnimProcess(&f->Char, phase));
    f->Def.LocalMat = p->Matrix;
    // Elements 3, 7 and 11 are the translation column of the row-ordered matrix; they are set
    // after the copy, which would overwrite them.
    f->Def.LocalMat.m[3] = p->afPos[0];
    f->Def.LocalMat.m[7] = p->afPos[1];
    f->Def.LocalMat.m[11] = p->afPos[2];
  }
  static void StartAnim(FanT* f) {
    if (!f) return;
    f->uFlags = f->bActive ? (f->uFlags | kAGFanFlagDraw) : (f->uFlags & ~kAGFanFlagDraw);
    // Set for inactive fans too: they animate without being drawn.
    f->uFlags |= kAGFanFlagAnimate;
  }
  static void StopAnim(FanT* f) {
    if (f) Stop(f);
  }
  static void ProcessAll(f32 frames) {
    // The fraction is dropped: 1.5 frames advance one tick, and 0.5 none.
    if (s_bInited && s_pList) ObjProcessListFunc(s_pList, u32(frames), AGFAN_FUNC_PROCESS);
  }
  static void DrawAll() {
    if (s_bInited && s_pList) ObjProcessListFunc(s_pList, 0, AGFAN_FUNC_DRAW);
  }
  static u32 Count() { return s_uCount; }

 private:
  static inline ObjListHdr_t* s_pList = nullptr;
  static inline u8 s_bInited = 0;
  static inline bool s_bOwnsType = false;
  static inline u32 s_uCount = 0;
  static inline AnimStSelectFuncT s_aSel[kAGFanNumStates] = {};
  static inline AnimStObjectTypeStateDef_t s_Def = {};
};

using Female = FanModule<VLFemaleFan_t, VLFemaleFan_Parm_t>;
using Male = FanModule<VLMaleFan_t, VLMaleFan_Parm_t>;
}  // namespace

// Looks up the row for the current state. A cued active fan goes from 2 to 23, then on a later cue
// to 5, 6 or 7 if happy or 12 or 13 if not, and from there to a wave state. Because 0 means no
// move, state 0 cannot be a target.
u32 _AGFanNextState(u32 s, u8 active, u8 cued, u8 male) {
  if (!cued) return 0;
  if (In(s, kAGWaveStates)) return active ? Autograph_GarageSceneGetTryAnim() : 0;
  if (In(s, kAGGladStates) || In(s, kAGMadStates))
    return (!male || active) ? Autograph_GarageSceneGetWaveAnim() : 0;
  if (In(s, kAGPeerStates)) return active ? Autograph_GarageSceneGetPeerAnim() : 0;
  if (In(s, kAGTryStates) && active)
    return Autograph_GarageSceneIsFanHappy() ? Autograph_GarageSceneGetGladAnim() : Autograph_GarageSceneGetMadAnim();
  return 0;
}

void _AGFanTransitions(Character_t* c, u8 active, u8 male) {
  if (!c) return;
  const u32 next = _AGFanNextState(AnimStGetCurrentState(&c->StInfo), active, (c->EventBits & kAGFanEventCue) ? 1 : 0,
                                   male);
  if (!next) return;
  // One cue buys one move, so going from wave through try to glad takes the bit being set twice.
  c->EventBits &= ~kAGFanEventCue;
  CharAnimStartState(c, next);
}

// Plain functions over the two template instances, which other files cannot name because they sit
// in an unnamed namespace.
void AutographFemaleFanInit() { Female::Init(); }
void AutographFemaleFanShutdown() { Female::Shutdown(); }
VLFemaleFan_t* AutographFemaleFanAddInstance(const VLFemaleFan_Parm_t* p) { return Female::Add(p); }
void AutographFemaleFanDeleteInstance(VLFemaleFan_t* f) { Female::Delete(f); }
void AutographFemaleFanInitAnim(VLFemaleFan_t* f, const VLFemaleFanAnimInitParms_t* p, f32 phase) {
  Female::InitAnim(f, p, phase);
}
void AutographFemaleFanStartAnim(VLFemaleFan_t* f) { Female::StartAnim(f); }
void AutographFemaleFanStopAnim(VLFemaleFan_t* f) { Female::StopAnim(f); }
void AutographFemaleFanProcessAnim(f32 frames) { Female::ProcessAll(frames); }
void AutographFemaleFanDraw() { Female::DrawAll(); }
u32 AutographFemaleFanGetCount() { return Female::Count(); }

void AutographMaleFanInit() { Male::Init(); }
void AutographMaleFanShutdown() { Male::Shutdown(); }
VLMaleFan_t* AutographMaleFanAddInstance(const VLMaleFan_Parm_t* p) { return Male::Add(p); }
void AutographMaleFanDeleteInstance(VLMaleFan_t* f) { Male::Delete(f); }
void AutographMaleFanInitAnim(VLMaleFan_t* f, const VLMaleFanAnimInitParms_t* p, f32 phase) {
  Male::InitAnim(f, p, phase);
}
void AutographMaleFanStartAnim(VLMaleFan_t* f) { Male::StartAnim(f); }
void AutographMaleFanStopAnim(VLMaleFan_t* f) { Male::StopAnim(f); }
void AutographMaleFanProcessAnim(f32 frames) { Male::ProcessAll(frames); }
void AutographMaleFanDraw() { Male::DrawAll(); }
u32 AutographMaleFanGetCount() { return Male::Count(); }
