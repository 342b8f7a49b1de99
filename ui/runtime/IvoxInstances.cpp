// Instance objects, procedural properties, the sprite timeline step with its
// frame jump and clip events, and the frame controls of movies.
#include "ui/runtime/IvoxInstances.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <typeinfo>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxInput.h"
#include "ui/runtime/IvoxMemberNames.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

using namespace ivoximg;

u32 gIvoxOptFlags = 0;
bool gIvoxPlannedJumps = true;
u32 gIvoxImageGeneration = 0;

namespace {
u8* Ptr(u32 a) { return reinterpret_cast<u8*>(uintptr_t(a)); }
constexpr u32 kInitSpent = 0x80000000u;
}  // namespace

IvoxCharacter* IvoxRootOf(const IvoxCharacter* c) {
  if (!c) return nullptr;
  if (c->Type() == kAnimation) return const_cast<IvoxCharacter*>(c);
  return c->Root();
}

// ---------------------------------------------------------------------------
// Sprite instances
// ---------------------------------------------------------------------------
IvoxCharacterSpriteInst::IvoxCharacterSpriteInst() : m_pMembers(new IvoxHash(8)) {
  if (gpGlobalMovieclipPrototype) m_pMembers->SetProtoGC(gpGlobalMovieclipPrototype);
}

IvoxCharacterSpriteInst::~IvoxCharacterSpriteInst() {
  m_list.PreDestroy();
  // A sweep deletes the collectable values itself.
  if (!IvoxGC::sSweeping) m_pMembers->DestroyGCPointers();
  delete m_pMembers;
  if (m_uOwnsCharacter && m_pCharacter) {
    IvoxMemFree(m_pCharacter);
    ++gIvoxImageGeneration;
  }
}

void IvoxCharacterSpriteInst::DestroyGCPointers() { m_pMembers->DestroyGCPointers(); }

int IvoxCharacterSpriteInst::FrameCount() const { return m_pCharacter ? int(m_pCharacter->FrameCount()) : 0; }

// ---------------------------------------------------------------------------
// Movies and frame controls
// ---------------------------------------------------------------------------
IvoxMovie::IvoxMovie(const IvoxCharacter* character) : m_pCharacter(character) {}

namespace {
// IvoxCharacter::FrameCount, read inline by every frame step.
inline int FramesOf(const IvoxCharacter* c) {
  if (!c) return 0;
  const u32 t = c->Type();
  return t == kSprite || t == kAnimation ? int(c->Word(kMovie + kMovieFrameCount)) : 0;
}
}  // namespace

int IvoxMovie::FrameCount() const { return FramesOf(m_pCharacter); }

// Every frame step reads controls: kept inline (all callers are here).
inline __attribute__((always_inline)) const u8* IvoxMovie::Control(int frame, u32 k, u32* count) const {
  const u8* frames = m_pCharacter->Pointer(kMovie + kMovieFrames);
  const u8* f = frames + u32(frame) * kFrameSize;
  *count = W(f + kFrameControlCount);
  return k < *count ? Ptr(W(Ptr(W(f + kFrameControls)) + 4 * k)) : nullptr;
}

namespace {
// IvoxDisplayList::moveObject's steps, kept inline in the control walk:
// every playing timeline moves something each frame.
inline __attribute__((always_inline)) void MoveEntry(IvoxCIH* head, const u8* control, u32 flags) {
  const int depth = s32(W(control + kPlaceDepth));
  IvoxCIH* h = head->m_pNext;
  while (h && h->m_iDepth < depth) h = h->m_pNext;
  if (!h || h->m_iDepth != depth || !h->m_pInstance) return;
  if (!h->HasProcedural()) {
    if (flags & kPlaceHasColour) h->m_cxform = IvoxCXFormFromCompact(control + kPlaceColour);
    if (flags & kPlaceHasMatrix) {
      const u8* mp = control + kPlaceMatrix;
      h->m_matrix = {plat::bef32(mp), plat::bef32(mp + 4), plat::bef32(mp + 8), plat::bef32(mp + 12),
                     plat::bef32(mp + 16), plat::bef32(mp + 20)};
    }
  }
  if (!h->isDefined()) return;
  const u32 kind = h->getVtblIndex();
  if (kind == IvoxVFT_CharacterMorphInst) {
    static_cast<IvoxCharacterMorphInst*>(h->m_pInstance)->m_fRatio = plat::bef32(control + kPlaceRatio);
  } else if (kind == IvoxVFT_CharacterSpriteInst || kind == IvoxVFT_CharacterAnimationInst) {
    if (IvoxCharacterSpriteInst* sprite = IvoxSpriteOf(h)) {
      if (flags & kPlaceHasClipActions)
        sprite->m_pClipActions = reinterpret_cast<const u8*>(uintptr_t(W(control + kPlaceClipActions)));
      h->associateInstToClass();
    }
  }
}

// The control walk of a frame of character (a sprite or file root; frame
// within its frames): inline in the frame step, which runs it for every
// playing sprite each frame. False when the frame surely holds no frame
// actions.
inline __attribute__((always_inline)) bool ControlWalk(const IvoxCharacter* character, IvoxDisplayList* list,
                                                       IvoxCIH* handle, int frame) {
  // The frame's control table is read once: the image stays while the
  // instance does, and the walk stops as soon as the instance goes.
  const u8* const f = character->Pointer(kMovie + kMovieFrames) + u32(frame) * kFrameSize;
  const u32 n = W(f + kFrameControlCount);
  const u8* const table = n ? Ptr(W(f + kFrameControls)) : nullptr;
  // A script run by a control may take the instance, and the list, away.
  IvoxCharacterInst* const inst = handle->m_pInstance;
  bool actions = false;
  u32 k = 0;
  // A lone move is the usual frame of a playing timeline: a first control
  // that moves goes ahead of the loop. A moved clip's class binding may run
  // a constructor: the loop's test follows it.
  if (n && handle->isDefined()) {
    const u8* ctl = Ptr(W(table));
    if (ctl && W(ctl) == kCtlPlace) {
      const u32 flags = W(ctl + kPlaceFlags);
      if (!(flags & kPlaceHasChar) && (flags & kPlaceMove)) {
        MoveEntry(list->Head(), ctl, flags);
        k = 1;
      }
    }
  }
  for (; k < n && handle->isDefined() && handle->m_pInstance == inst; ++k) {
    u8* ctl = Ptr(W(table + 4 * k));
    if (!ctl) break;
    const u32 type = W(ctl);
    if (type == kCtlPlace) {  // by far the most frequent: ahead of the switch
      const u32 flags = W(ctl + kPlaceFlags);
      if (!(flags & kPlaceHasChar) && (flags & kPlaceMove))
        MoveEntry(list->Head(), ctl, flags);
      else
        list->placeObject(ctl, handle);
      continue;
    }
    switch (type) {
      case kCtlAction: actions = true; break;
      case kCtlRemove: list->removeObjectControl(ctl); break;
      case kCtlBackground:
        if (!gbBackgroundColorSet) {
          if (gIvoxFuncs.pfnSetBackgroundColour) gIvoxFuncs.pfnSetBackgroundColour(W(ctl + 4));
          gbBackgroundColorSet = 1;
        }
        break;
      case kCtlSound: {
        IvoxCharacter* root = IvoxRootOf(handle->m_pInstance ? handle->m_pInstance->m_pCharacter : nullptr);
        const u32 index = W(ctl + kSoundChar);
        if (!root || index >= root->Word(kRootCharCount)) break;
        IvoxCharacter* sound = IvoxCharacter::At(W(root->Pointer(kRootCharTable) + 4 * index));
        if (sound && sound->Type() == kSound && gIvoxFuncs.pfnStartSound)
          gIvoxFuncs.pfnStartSound(sound->Handle(kHandle), nullptr);
        break;
      }
      case kCtlInitActions: {
        // Spent controls keep their index under bit 31, so the image can be
        // given back as it was stored.
        const u32 index = W(ctl + kInitSprite);
        if (index & kInitSpent) break;
        SetW(ctl + kInitSprite, index | kInitSpent);
        gIvoxActionInterpreter.runStream(Ptr(W(ctl + kInitStream)), handle, -1);
        break;
      }
      default: break;
    }
  }
  return actions || k < n;
}
}  // namespace

void IvoxDisplayList::moveObject(const u8* control, u32 flags) { MoveEntry(m_pHead, control, flags); }

bool IvoxMovie::doFrameControls(IvoxDisplayList* list, IvoxCIH* handle, int frame) const {
  if (frame < 0 || frame >= FrameCount()) return false;
  return ControlWalk(m_pCharacter, list, handle, frame);
}

void IvoxMovie::queueFrameActions(IvoxCIH* handle, int frame) const {
  if (frame < 0 || frame >= FrameCount() || !gpPool) return;
  u32 n = 0;
  Control(frame, 0, &n);
  for (u32 k = 0; k < n; ++k) {
    const u8* ctl = Control(frame, k, &n);
    if (ctl && W(ctl) == kCtlAction) gpPool->addActionBack(ctl + kCtlStream, handle, gNullInput);
  }
}

void IvoxMovie::runFrameActions(IvoxCIH* handle, int frame) const {
  if (frame < 0 || frame >= FrameCount()) return;
  u32 n = 0;
  Control(frame, 0, &n);
  for (u32 k = 0; k < n; ++k) {
    const u8* ctl = Control(frame, k, &n);
    if (ctl && W(ctl) == kCtlAction) gIvoxActionInterpreter.runStream(Ptr(W(ctl + kCtlStream)), handle, -1);
  }
}

namespace {
IvoxMatrix PlacedMatrix(const u8* control) {
  const u8* mp = control + kPlaceMatrix;
  return {plat::bef32(mp),      plat::bef32(mp + 4),  plat::bef32(mp + 8),
          plat::bef32(mp + 12), plat::bef32(mp + 16), plat::bef32(mp + 20)};
}

// The planned entry at depth, or where it would go.
int PlanSlot(const IvoxReplayPlan* plan, s32 depth) {
  int i = 0;
  while (i < plan->count && plan->entries[i].depth < depth) ++i;
  return i;
}

// A place-object control as IvoxDisplayList::placeObject applies it to a
// list that only the replay has filled.
bool PlanPlace(const u8* ctl, IvoxCharacter* root, int frame, IvoxReplayPlan* plan) {
  const u32 flags = W(ctl + kPlaceFlags);
  const s32 depth = s32(W(ctl + kPlaceDepth));
  const int i = PlanSlot(plan, depth);
  IvoxReplayPlan::Entry* e = i < plan->count && plan->entries[i].depth == depth ? &plan->entries[i] : nullptr;
  if (flags & kPlaceHasChar) {
    if (!root) return true;
    const u32 index = W(ctl + kPlaceChar);
    if (index >= root->Word(kRootCharCount)) return true;
    IvoxCharacter* c = IvoxCharacter::At(W(root->Pointer(kRootCharTable) + 4 * index));
    if (!c) return false;
    const u32 type = c->Type();
    if (type != kShape && type != kStaticText && type != kMorph) return false;
    if (flags & kPlaceHasName) {
      const char* name = reinterpret_cast<const char*>(Ptr(W(ctl + kPlaceName)));
      if (name && *name) return false;
    }
    if (!e) {
      if (plan->count == IvoxReplayPlan::kMaxEntries) return false;
      for (int k = plan->count; k > i; --k) plan->entries[k] = plan->entries[k - 1];
      ++plan->count;
      e = &plan->entries[i];
      e->depth = depth;
      e->type = type;
      e->placementFrame = frame;
      e->matrix = {1, 0, 0, 1, 0, 0};
      e->colour = {{1, 1, 1, 1}, {0, 0, 0, 0}};
    }
    e->character = c;
    e->clipDepth = s32(W(ctl + kPlaceClipDepth));
  } else if (!(flags & kPlaceMove) || !e) {
    return true;
  }
  if (flags & kPlaceHasColour) e->colour = IvoxCXFormFromCompact(ctl + kPlaceColour);
  if (flags & kPlaceHasMatrix) e->matrix = PlacedMatrix(ctl);
  e->ratio = plat::bef32(ctl + kPlaceRatio);
  return true;
}
}  // namespace

bool IvoxMovie::planReplay(const IvoxCharacter* character, int frame, IvoxReplayPlan* plan) const {
  plan->count = 0;
  plan->frameActions = false;
  IvoxCharacter* root = IvoxRootOf(character);
  for (int f = 0, frames = FrameCount(); f <= frame && f < frames; ++f) {
    u32 n = 0;
    Control(f, 0, &n);
    for (u32 k = 0; k < n; ++k) {
      const u8* ctl = Control(f, k, &n);
      if (!ctl) break;
      switch (W(ctl)) {
        case kCtlPlace:
          if (!PlanPlace(ctl, root, f, plan)) return false;
          break;
        case kCtlRemove: {
          const s32 depth = s32(W(ctl + kRemoveDepth));
          const int i = PlanSlot(plan, depth);
          if (i < plan->count && plan->entries[i].depth == depth) {
            for (int j = i + 1; j < plan->count; ++j) plan->entries[j - 1] = plan->entries[j];
            --plan->count;
          }
          break;
        }
        case kCtlBackground:
          if (!gbBackgroundColorSet) return false;
          break;
        case kCtlSound: return false;
        case kCtlInitActions:
          if (!(W(ctl + kInitSprite) & kInitSpent)) return false;
          break;
        case kCtlAction:
          if (f == frame) plan->frameActions = true;
          break;
        default: break;
      }
    }
  }
  return true;
}

int IvoxMovie::labelToFrame(const KivStringC* label) const {
  IvoxNativeHash* labels = m_pCharacter ? m_pCharacter->Labels() : nullptr;
  IvoxValue* v = labels ? labels->Lookup(label) : nullptr;
  return v ? v->toInteger() : -1;
}

// ---------------------------------------------------------------------------
// The timeline step
// ---------------------------------------------------------------------------
namespace {
// Whether a table may hold "onEnterFrame" (queueClipEvents's handler lookup
// for the enter-frame event can find something); a bit test every frame.
const u16 kEnterFrameHash = KivStringC::HashOf("onEnterFrame");
inline bool EnterFrameHandlerPossible() { return IvoxKeyHashEverStored(kEnterFrameHash); }
}  // namespace

// ---------------------------------------------------------------------------
// The planned merge
// ---------------------------------------------------------------------------
// Shapes, static texts and morphs run no script when they come or go, so the
// merge of a replay made of them needs no replayed handles: each planned
// entry that meets an entry on stage at its depth and frame is replaced in
// place (the merge's replace step, with an instance object made from the
// plan), and the entries on stage that meet none are removed.
namespace {
bool PlainKind(u32 kind) {
  return kind == IvoxVFT_CharacterShapeInst || kind == IvoxVFT_CharacterStaticTextInst ||
         kind == IvoxVFT_CharacterMorphInst;
}
}  // namespace

namespace {
// A fresh instance object for a character type in place of inst.
template <class T>
IvoxCharacterInst* Renew(IvoxCharacterInst* inst) {
  if (typeid(*inst) != typeid(T)) {
    delete inst;
    return new T();
  }
  static_cast<T*>(inst)->~T();
  return ::new (static_cast<void*>(inst)) T();
}
IvoxCharacterInst* RenewInstance(IvoxCharacterInst* inst, u32 type) {
  switch (type) {
    case kShape: return Renew<IvoxCharacterShapeInst>(inst);
    case kStaticText: return Renew<IvoxCharacterStaticTextInst>(inst);
    default: return Renew<IvoxCharacterMorphInst>(inst);
  }
}
// The handle kind of a planned entry's character type.
IvoxVirtualFunctionTable_Indices PlainKindFor(u32 type) {
  return type == kStaticText ? IvoxVFT_CharacterStaticTextInst
         : type == kMorph    ? IvoxVFT_CharacterMorphInst
                             : IvoxVFT_CharacterShapeInst;
}
}  // namespace

// Inline: only the frame jumps here use it.
inline __attribute__((always_inline)) bool IvoxDisplayList::mergePlan(const IvoxReplayPlan& plan,
                                                                       IvoxNativeHash* members, bool* plainOnly) {
  const IvoxReplayPlan::Entry* const end = plan.entries + plan.count;
  const IvoxReplayPlan::Entry* n = plan.entries;
  int entries = 0;  // the timeline's entries on stage
  bool plain = true;  // no entry above the timeline's depths
  for (IvoxCIH* o = m_pHead->m_pNext; o; o = o->m_pNext) {
    if (o->m_iDepth >= s32(kMaxTimelineDepth)) {
      plain = false;
      break;
    }
    if (!o->isDefined() || !o->m_pInstance || !PlainKind(o->getVtblIndex())) return false;
    ++entries;
    if (n == end) continue;
    if (n->depth < o->m_iDepth) return false;  // would be moved in
    if (n->depth == o->m_iDepth && n->placementFrame == o->m_pInstance->m_iPlacementFrame) ++n;
  }
  if (n != end) return false;
  // Every entry met its planned one in order: the walk below removes none.
  const bool exact = entries == plan.count;

  n = plan.entries;
  IvoxCIH* p = m_pHead;
  // Nothing in this walk registers a handle or queues an action, so a pool
  // that holds none at the start holds none for any entry (and one that
  // does is asked again for each).
  IvoxAnimationPoolData* const pool = gpPool;
  const bool poolWork = pool && (pool->HoldsRegistrations() || pool->Focus() || pool->HasQueuedActions());
  for (IvoxCIH* o = p->m_pNext; o && o->m_iDepth < s32(kMaxTimelineDepth); o = p->m_pNext) {
    if (!exact &&
        (n == end || n->depth != o->m_iDepth || n->placementFrame != o->m_pInstance->m_iPlacementFrame)) {
      removeObject(o);
      continue;
    }
    // ClearCIH's work for these kinds, then the merge's. These kinds hold no
    // values and run nothing as they go; an instance object of the class
    // wanted is renewed in place (its fields set as a new one's would be),
    // another is made anew. Shapes, static texts and morphs join no set.
    if (poolWork) {
      if (pool->MayHoldRegistrations(o)) pool->ForgetHandle(o);
      if (pool->HasQueuedActions()) pool->removeActionFor(o);
    }
    IvoxCharacterInst* inst = o->m_pInstance;
    const IvoxVirtualFunctionTable_Indices kind = PlainKindFor(n->type);
    o->m_pInstance = nullptr;
    o->m_uSpriteInst = 0;
    o->m_iScriptPlaced = 0;
    o->m_uFlags &= ~1u;
    if (o->getVtblIndex() != kind) {
      inst->PreDestroy();
      inst->DestroyGCPointers();
      inst = RenewInstance(inst, n->type);
    }
    inst->m_iPlacementFrame = n->placementFrame;
    inst->m_pCharacter = n->character;
    inst->m_iClipDepth = n->clipDepth;
    if (kind == IvoxVFT_CharacterMorphInst) static_cast<IvoxCharacterMorphInst*>(inst)->m_fRatio = n->ratio;
    o->m_pInstance = inst;
    o->setVtblIndex(kind);
    o->setIsDefined(1);
    o->m_matrix = n->matrix;
    o->m_cxform = n->colour;
    if (o->HasProcedural()) o->FreeProcedural();
    if (o->m_name.Size()) {
      if (members && members->Lookup(&o->m_name) == o) members->Unset(&o->m_name);
      o->SetName(KivStringC());
    }
    if (pool) pool->addNewInstance(o);
    ++n;
    p = o;
  }
  // The walk left only defined shapes, texts and morphs when there was no
  // other entry: a tick of the list would find nothing to run.
  if (plainOnly) *plainOnly = plain;
  return true;
}

namespace {
// Plans that could be built, by character and frame. A plan reads only image
// data, the background flag and the spent marks of initialisation actions;
// the marks are only ever set while an image stays, so a built plan holds
// until the generation moves.
struct CachedPlan {
  const IvoxCharacter* character = nullptr;
  int frame = -1;
  u32 generation = 0;
  s32 background = 0;
  IvoxReplayPlan plan;
  // Merges reading the plan in place; a jump made meanwhile (the merge runs
  // no script, but the host hears its reports) does not build over it.
  int readers = 0;
};
constexpr int kCachedPlans = 8;
CachedPlan gCachedPlans[kCachedPlans];

// The slot of the last plan found (a key's only slot, so asking it first
// finds what the lookup by key would).
CachedPlan* gpLastPlan = &gCachedPlans[0];

// The movie is c's own.
CachedPlan* CachedPlanFor(const IvoxMovie& movie, const IvoxCharacter* c, int frame) {
  CachedPlan* const last = gpLastPlan;
  if (last->character == c && last->frame == frame && last->generation == gIvoxImageGeneration &&
      last->background == gbBackgroundColorSet)
    return last;
  const uintptr_t key = reinterpret_cast<uintptr_t>(c) >> 4;
  CachedPlan& slot = gCachedPlans[(key ^ (key >> 7) ^ u32(frame) * 5u) % kCachedPlans];
  gpLastPlan = &slot;
  if (slot.character == c && slot.frame == frame && slot.generation == gIvoxImageGeneration &&
      slot.background == gbBackgroundColorSet)
    return &slot;
  if (slot.readers) return nullptr;
  slot.character = nullptr;
  if (!movie.planReplay(c, frame, &slot.plan)) return nullptr;
  slot.character = c;
  slot.frame = frame;
  slot.generation = gIvoxImageGeneration;
  slot.background = gbBackgroundColorSet;
  return &slot;
}

// A jump whose replay could run no script merges from a plan of the replay.
// The answer: 0 when it did not (nothing done), else kPlanMerged with
// kPlanActions when the frame holds frame actions and kPlanPlainOnly as
// mergePlan's plainOnly (in bits, so nothing goes through memory).
constexpr u32 kPlanMerged = 1, kPlanActions = 2, kPlanPlainOnly = 4;
u32 JumpByPlan(IvoxCharacterSpriteInst* s, const IvoxMovie& movie, int frame) {
  if (!gIvoxPlannedJumps) return 0;
  CachedPlan* cached = CachedPlanFor(movie, s->m_pCharacter, frame);
  if (!cached) return 0;
  const int current = s->m_iCurrentFrame;
  s->m_iCurrentFrame = frame;
  ++cached->readers;
  bool plainOnly = false;
  const bool merged = s->m_list.mergePlan(cached->plan, s->m_pMembers, &plainOnly);
  --cached->readers;
  if (merged)
    return kPlanMerged | (cached->plan.frameActions ? kPlanActions : 0) | (plainOnly ? kPlanPlainOnly : 0);
  s->m_iCurrentFrame = current;
  return 0;
}
}  // namespace


namespace {
// The replay of frames 0 to frame into a fresh state, merged into the list
// on stage (a jump that no plan covers), then the jump's frame actions.
__attribute__((noinline)) void JumpByReplay(IvoxCIH* self, IvoxCharacterSpriteInst* s, const IvoxMovie& movie,
                                            int frame) {
  IvoxDisplayListState* old = s->m_list.getState();
  IvoxHash* oldMembers = s->m_pMembers;
  IvoxDisplayListState* fresh = IvoxDisplayListState::Create();
  auto* freshMembers = new IvoxHash(8);
  s->m_list.useState(fresh);
  s->m_pMembers = freshMembers;
  s->m_iCurrentFrame = 0;
  for (int f = 0; f <= frame && f < s->FrameCount(); ++f) {
    s->m_iCurrentFrame = f;
    movie.doFrameControls(&s->m_list, self, f);
    if (self->m_pInstance != s) {
      // A script took the instance away during the replay; it took the
      // replayed state with it, and what was on stage goes now.
      IvoxDisplayList gone(old);
      gone.PreDestroy();
      oldMembers->DestroyGCPointers();
      delete oldMembers;
      return;
    }
  }
  s->m_iCurrentFrame = frame;
  s->m_list.useState(old);
  s->m_pMembers = oldMembers;
  s->m_list.mergeState(fresh, freshMembers, oldMembers);
  if (self->m_pInstance != s) return;
  s->m_iStamp = s->m_iCurrentFrame;
  movie.queueFrameActions(self, s->m_iCurrentFrame);
}

// A jump of self (sprite s) to a frame of its own other than the current
// one and the next: planned when it can be, else replayed (inline: every
// wrap of a playing timeline is one). True when the list is left with
// defined shapes, texts and morphs alone (a planned merge saw to it).
inline __attribute__((always_inline)) bool JumpFar(IvoxCIH* self, IvoxCharacterSpriteInst* s, const IvoxMovie& movie,
                                                   int frame) {
  const u32 planned = JumpByPlan(s, movie, frame);
  if (!planned) {
    JumpByReplay(self, s, movie, frame);
    return false;
  }
  if (self->m_pInstance != s) return false;
  s->m_iStamp = s->m_iCurrentFrame;
  // Queueing runs nothing: the list stays as the merge left it.
  if (planned & kPlanActions) movie.queueFrameActions(self, s->m_iCurrentFrame);
  return planned & kPlanPlainOnly;
}

// The jump of a sprite handle h whose sprite is s.
void JumpTo(IvoxCIH* h, IvoxCharacterSpriteInst* s, int frame) {
  if (frame < 0 || frame >= FramesOf(s->m_pCharacter) || frame == s->m_iCurrentFrame) return;
  IvoxCIH* const self = h;
  IvoxMovie movie(s->m_pCharacter);
  if (frame != s->m_iCurrentFrame + 1) {
    JumpFar(self, s, movie, frame);
    return;
  }
  s->m_iCurrentFrame = frame;
  movie.doFrameControls(&s->m_list, self, frame);
  if (self->m_pInstance != s) return;
  s->m_iStamp = s->m_iCurrentFrame;
  movie.queueFrameActions(self, s->m_iCurrentFrame);
}
}  // namespace

void IvoxCIH::jumpToFrame(int frame) {
  if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(this)) JumpTo(this, s, frame);
}

namespace {
// One frame step of a handle held by the caller (IvoxCIH::tickHeld); kept
// inline in the tick walk, which runs it for every sprite each frame.
inline __attribute__((always_inline)) void StepHeld(IvoxCIH* self) {
  if (self->isKind(IvoxVFT_CharacterButtonInst)) {
    static_cast<IvoxCharacterButtonInst*>(self->m_pInstance)->m_list.tick();
    return;
  }
  // A set m_uSpriteInst is only ever found on a defined sprite or root
  // handle whose instance is that sprite (it goes whenever the instance does).
  IvoxCharacterSpriteInst* s =
      self->m_uSpriteInst ? static_cast<IvoxCharacterSpriteInst*>(self->m_pInstance) : IvoxSpriteOf(self);
  if (!s) return;
  // Whether a script run on the way (controls, with the class binding of
  // moved clips, and clip events) took the instance away; queueing runs none.
  auto gone = [self, s] { return !self->isDefined() || self->m_pInstance != s; };
  IvoxMovie movie(s->m_pCharacter);
  s->m_iStamp = 0;
  if (s->Playing()) {
    const int next = s->m_uOwnsCharacter ? 0 : s->m_iCurrentFrame + 1;
    const int frames = FramesOf(s->m_pCharacter);
    s->m_iCurrentFrame = next;
    if (next < frames) {
      // doFrameControls without its checks: next is below frames, so the
      // character is a sprite or root with that frame.
      const bool actions = next >= 0 && ControlWalk(s->m_pCharacter, &s->m_list, self, next);
      if (gone()) return;
      if (s->Playing()) {
        s->m_iStamp = -next;
        if (actions) movie.queueFrameActions(self, next);
        s->m_iStamp = next;
      }
    } else if (next == 1 && frames == 1) {
      s->m_iCurrentFrame = 0;
    } else {  // a shorter character taken over mid-play wraps too
      // JumpTo(self, s, 0): with frames, next is at least 1, so frame 0 is
      // neither the current frame nor the next. A wrap has no enter-frame
      // event.
      const bool plainOnly = frames > 0 && JumpFar(self, s, movie, 0);
      if (!plainOnly && !gone()) s->m_list.tick();
      return;
    }
  }
  const bool pending = s->m_uFlags & kIvoxSpriteLoadPending;
  // Nothing to queue without clip actions or a handler name ever stored.
  if (!(gIvoxOptFlags & 2) && (!pending || self->isKind(IvoxVFT_CharacterAnimationInst)) &&
      (s->m_pClipActions || EnterFrameHandlerPossible())) {
    self->queueClipEvents(kIvoxEventEnterFrame, gNullInput, 1);
    if (gone()) return;
  }
  if (s->m_uFlags & kIvoxSpriteLoadPending) {
    s->m_uFlags &= ~kIvoxSpriteLoadPending;
    self->queueClipEvents(kIvoxEventLoad, gNullInput, 1);
    if (gone()) return;
  }
  s->m_list.tick();
}
}  // namespace

void IvoxCIH::tickHeld() { StepHeld(this); }

void IvoxDisplayList::tickEntries() {
  // An entry may remove itself or others while it ticks. While it keeps its
  // place the walk goes on from its successor; otherwise it resumes at the
  // first entry deeper than the one just ticked, so every entry ticks.
  for (IvoxCIH* h = m_pHead->m_pNext; h;) {
    const int depth = h->m_iDepth;
    IvoxCIH* next = h->m_pNext;
    const u32 kind = h->getVtblIndex();
    if (!h->isDefined() || (kind != IvoxVFT_CharacterSpriteInst && kind != IvoxVFT_CharacterAnimationInst &&
                            kind != IvoxVFT_CharacterButtonInst)) {
      // Nothing runs for it, and the list holds it already.
      if (h->isDefined() && (!next || next->m_iDepth > depth)) {
        h = next;
        continue;
      }
      h = m_pHead->m_pNext;
      while (h && h->m_iDepth <= depth) h = h->m_pNext;
      continue;
    }
    if (next) __builtin_prefetch(next->m_pInstance);  // the next step's first read
    h->Hold();
    StepHeld(h);
    const bool inPlace = h->isDefined() && h->m_pNext == next && h->m_iDepth == depth;
    h->LetGo();
    if (inPlace && (!next || next->m_iDepth > depth)) {
      h = next;
      continue;
    }
    h = m_pHead->m_pNext;
    while (h && h->m_iDepth <= depth) h = h->m_pNext;
  }
}

IvoxValue* IvoxGotoAndX(IvoxCIH* h, int argc, bool play) {
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  IvoxValue* arg = gIvoxActionInterpreter.top();
  if (argc < 1 || !s || !arg) return gpUndefinedValue;
  int target;
  if (arg->isString()) {
    target = IvoxMovie(s->m_pCharacter).labelToFrame(&static_cast<IvoxString*>(arg)->str) + 1;
  } else {
    target = arg->toInteger();
  }
  target -= 1;
  if (target < 0) return gpUndefinedValue;
  h->jumpToFrame(target);
  s->SetPlaying(play);
  return gpUndefinedValue;
}

// ---------------------------------------------------------------------------
// Clip events
// ---------------------------------------------------------------------------
namespace {
constexpr struct {
  const char* name;
  u32 flag;
} kClipEvents[12] = {{"onEnterFrame", 0x2},  {"onPress", 0x400},   {"onRelease", 0x800},
                     {"onReleaseOutside", 0x1000}, {"onMouseDown", 0x10}, {"onMouseUp", 0x20},
                     {"onMouseMove", 0x8}, {"onKeyUp", 0x80},     {"onKeyDown", 0x40},
                     {"onLoad", 0x1},       {"onUnload", 0x4},     {"onData", 0x100}};
constexpr const char* kInputHandlers[6] = {"onPress", "onRelease", "onReleaseOutside",
                                           "onMouseDown", "onMouseUp", "onMouseMove"};

// The runtime's fixed name of a handler; the table's order never changes,
// so each index is found once.
const KivStringC& FixedName(int event) {
  static int index[12] = {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
  if (index[event] == -2) {
    index[event] = -1;
    for (int i = 0; i < StringPool::kNumConstants; ++i)
      if (std::strcmp(StringPool::saConstant[i].c_str(), kClipEvents[event].name) == 0) index[event] = i;
  }
  static KivStringC empty;
  return index[event] >= 0 ? StringPool::saConstant[index[event]] : empty;
}

// Runs a stream now with the value stack set aside.
void RunNow(IvoxCIH* h, u8* stream) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  const int n = in.StackCount();
  IvoxValue** saved = n ? static_cast<IvoxValue**>(IvoxMemAlloc(u32(n) * u32(sizeof(IvoxValue*)))) : nullptr;
  for (int i = 0; i < n; ++i) {
    saved[i] = in.at(n - 1 - i);
    saved[i]->AddRef();
  }
  while (in.StackCount()) in.pop();
  auto* frame = new IvoxFrameStack();
  const bool framePushed = in.pushLocalFrame(frame);
  in.runStream(stream, h, -1);
  if (framePushed) in.popLocalFrame();
  while (in.StackCount()) in.pop();
  for (int i = 0; i < n; ++i) {
    in.push(saved[i]);
    saved[i]->Release();
  }
  if (saved) IvoxMemFreeSize(saved, u32(n) * u32(sizeof(IvoxValue*)));
}
}  // namespace

int IvoxCIH::queueClipEvents(u32 mask, u32 input, int includeHandlers) {
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(this);
  if (!s || !gpPool) return 0;
  int any = 0;
  if (const u8* set = s->m_pClipActions) {
    const u8* entries = Ptr(W(set + kClipEntries));
    for (u32 i = 0, n = W(set + kClipCount); i < n; ++i) {
      const u8* e = entries + i * kClipEntrySize;
      if (!(W(e) & mask)) continue;
      const u8* streamWord = e + kClipEntryStream;
      if (mask == kIvoxEventUnload || mask == kIvoxEventInitialize) {
        RunNow(this, Ptr(W(streamWord)));
        any = 1;
      } else if (mask == kIvoxEventEnterFrame) {
        any |= gpPool->addActionFront(streamWord, this, gNullInput);
      } else if (mask == kIvoxEventKeyPress) {
        if (W(e + 4) == (input >> 17)) any |= gpPool->addActionFront(streamWord, this, input);
      } else {
        any |= gpPool->addActionBack(streamWord, this, input);
      }
      if (!isDefined() || m_pInstance != s) return 1;
    }
  }
  if (!includeHandlers) return any;
  for (int e = 0; e < 12; ++e) {
    if (!(kClipEvents[e].flag & mask)) continue;
    const KivStringC& name = FixedName(e);
    if (!IvoxKeyHashEverStored(name.Hash())) continue;
    if (IvoxValue* v = s->m_pMembers->Lookup(&name)) {
      any |= gpPool->addFunctionFront(this, v, 0, input);
      continue;
    }
    IvoxValue* p = s->m_pMembers->GetPrototype();
    IvoxNativeHash* t = p ? p->getNativeHashVirtual() : nullptr;
    IvoxValue* found = t ? t->Lookup(&name) : nullptr;
    IvoxValue* q = s->m_pMembers->GetProto();
    for (int links = 0; !found && q && links < kIvoxMaxChainLinks; ++links) {
      IvoxNativeHash* qt = q->getNativeHashVirtual();
      if (!qt) break;
      found = qt->Lookup(&name);
      q = qt->GetProto();
    }
    // Script functions bound to another instance are the function layer's;
    // until it exists a handler found on a prototype is queued as it is.
    if (found && found->isDefined()) any |= gpPool->addFunctionFront(this, found, 0, input);
  }
  return any;
}

void IvoxCIH::doInitActions() {
  if (!isKind(IvoxVFT_CharacterAnimationInst)) return;
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(this);
  IvoxCharacter* root = s ? s->m_pCharacter : nullptr;
  if (!root) return;
  const u8* imports = root->Pointer(kRootImports);
  for (u32 i = 0, n = root->Word(kRootImportCount); i < n; ++i) {
    IvoxFile* file = IvoxCharacterAnimation::ImportFile(root, int(i));
    const auto* other = file && file->state == IvoxFile_Linked ? static_cast<IvoxCharacter*>(file->root) : nullptr;
    if (!other) continue;
    const char* wanted = reinterpret_cast<const char*>(Ptr(W(imports + i * kImportSize + kImportName)));
    const u8* exports = other->Pointer(kRootExports);
    s32 index = -1;
    for (u32 e = 0, ne = other->Word(kRootExportCount); e < ne; ++e)
      if (Ivox_stricmp(reinterpret_cast<const char*>(Ptr(W(exports + e * kExportSize + kExportName))), wanted) == 0 ||
          KivStringC(reinterpret_cast<const char*>(Ptr(W(exports + e * kExportSize + kExportName)))) == wanted) {
        index = s32(W(exports + e * kExportSize + kExportIndex));
        break;
      }
    if (index < 0 || other->FrameCount() == 0) continue;
    IvoxMovie movie(other);
    u32 nc = 0;
    const u8* frames = other->Pointer(kMovie + kMovieFrames);
    nc = W(frames + kFrameControlCount);
    const u8* ctls = Ptr(W(frames + kFrameControls));
    for (u32 k = 0; k < nc; ++k) {
      const u8* ctl = Ptr(W(ctls + 4 * k));
      if (W(ctl) == kCtlInitActions && W(ctl + kInitSprite) == u32(index)) {
        gIvoxActionInterpreter.runStream(Ptr(W(ctl + kInitStream)), this, -1);
        break;
      }
    }
    if (!isDefined()) return;
  }
}

void IvoxCIH::associateInstToClass() {
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(this);
  if (!s || s->m_uOwnsCharacter) return;
  auto* proto = new IvoxPrototype();
  s->m_pMembers->SetPrototypeGC(proto);
  s->m_pMembers->SetProtoGC(gpGlobalMovieclipPrototype);
  // A class registered under the name the character is exported as.
  IvoxCharacter* root = IvoxRootOf(s->m_pCharacter);
  // A constructor may take the handle off the stage, and with it the last
  // reference but the one held here: held to the end.
  bool held = false;
  if (root && gpObjRegistrationHash && root != s->m_pCharacter) {
    const u8* exports = root->Pointer(kRootExports);
    const u8* table = root->Pointer(kRootCharTable);
    for (u32 e = 0, ne = root->Word(kRootExportCount); e < ne; ++e) {
      const u32 index = W(exports + e * kExportSize + kExportIndex);
      if (index >= root->Word(kRootCharCount) || IvoxCharacter::At(W(table + 4 * index)) != s->m_pCharacter) continue;
      KivStringC name(reinterpret_cast<const char*>(Ptr(W(exports + e * kExportSize + kExportName))));
      IvoxValue* ctor = gpObjRegistrationHash->Lookup(&name);
      if (ctor && ctor->isDefined()) {
        IvoxNativeHash* ct = ctor->getNativeHashVirtual();
        if (IvoxValue* cp = ct ? ct->GetPrototype() : nullptr)
          if (cp->isDefined()) s->m_pMembers->SetProtoGC(cp);
        AddRef();
        held = true;
        tick();
        if (m_pInstance == s) {
          m_uFlags |= 3;
          IvoxActionInterpreter& in = gIvoxActionInterpreter;
          const int base = in.StackCount();
          in.callFunction(this, ctor, 0);
          while (in.StackCount() > base) in.pop();
          m_uFlags &= ~2u;
        }
      }
      break;
    }
  }
  // The input set learns of handlers along the prototype chain.
  IvoxValue* q = m_pInstance == s ? s->m_pMembers->GetProto() : nullptr;
  for (int links = 0; q && links < kIvoxMaxChainLinks; ++links) {
    IvoxNativeHash* t = q->getNativeHashVirtual();
    if (!t) break;
    bool hit = false;
    for (const char* name : kInputHandlers)
      if (t->Lookup(KivStringC(name))) hit = true;
    if (hit) {
      if (gpPool) gpPool->m_inputSet.Add(this);
      break;
    }
    q = t->GetProto();
  }
  if (held) Release();
}

namespace {
constexpr u32 kHandlerFlags[18] = {0x100,      0xFFFFFFFF, 0xFFFFFFFF, 0x2,  0x40,  0x80,
                                   0xFFFFFFFF, 0x1,        0x10,       0x8,  0x20,  0x400,
                                   0x800,      0x1000,     0x4000,     0x2000, 0xFFFFFFFF, 0x4};
}  // namespace

void IvoxSpriteUpdateObjectMethods(IvoxCIH* h, const KivStringC* name, bool cleared) {
  if (h->isKind(IvoxVFT_CharacterButtonInst)) {
    IvoxButtonUpdateObjectMethods(h, name, cleared);
    return;
  }
  IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
  if (!s) return;
  const IvoxWordEntry* e = SpriteMembersIndex::in_word_set(name->c_str(), name->Size());
  if (!e || e->id < SpriteMembersIndex::kFirstHandler || e->id >= SpriteMembersIndex::kFirstHandler + 18) return;
  const u32 flag = kHandlerFlags[e->id - SpriteMembersIndex::kFirstHandler];
  if (cleared) {
    s->m_uFlags &= ~(flag << 8);
  } else {
    s->m_uFlags |= flag << 8;
    if (gpPool) gpPool->m_inputSet.Add(h);
  }
}

// ---------------------------------------------------------------------------
// Procedural properties
// ---------------------------------------------------------------------------
namespace {
float NormAngle(float v) {
  const float pi = 3.14159265f;
  v = std::fmod(v, pi);
  if (v >= pi / 2) v -= pi;
  if (v < -pi / 2) v += pi;
  return v;
}
}  // namespace

void IvoxCIH::setupProceduralProperty() {
  if (m_pProcedural) return;
  m_pProcedural = static_cast<float*>(IvoxMemAlloc(kNumProcedural * sizeof(float)));
  float* p = m_pProcedural;
  for (int i = 0; i < kNumProcedural; ++i) p[i] = 0;
  const IvoxMatrix& m = m_matrix;
  p[kPropX] = m.tx;
  p[kPropY] = m.ty;
  const float r1 = NormAngle(std::atan2(m.b, m.a));
  const float r2 = NormAngle(std::atan2(-m.c, m.d));
  const float r = r2 + NormAngle(r1 - r2) * 0.5f;
  p[kPropRotation] = r * 57.295776f;
  const float cr = std::cos(r);
  if (cr > -0.0001f && cr < 0.0001f) {
    const float sr = std::sin(r);
    p[kPropXScale] = m.b / sr * 100.0f;
    p[kPropYScale] = -m.c / sr * 100.0f;
  } else {
    p[kPropXScale] = m.a / cr * 100.0f;
    p[kPropYScale] = m.d / cr * 100.0f;
  }
  p[kPropAlpha] = m_cxform.scale[0] * 100.0f;
  p[kPropRed] = m_cxform.translate[1] * 255.0f;
  p[kPropGreen] = m_cxform.translate[2] * 255.0f;
  p[kPropBlue] = m_cxform.translate[3] * 255.0f;
  p[kPropVisible] = 1.0f;
}

void IvoxCIH::setProceduralProperty(int property, float value, bool scriptPlaced) {
  setupProceduralProperty();
  float* p = m_pProcedural;
  p[property] = value;
  const float r = p[kPropRotation] * 0.017453294f;
  const float sx = p[kPropXScale] * 0.01f, sy = p[kPropYScale] * 0.01f;
  const float c = std::cos(r), s = std::sin(r);
  m_matrix = {sx * c, sx * s, -sy * s, sy * c, p[kPropX], p[kPropY]};
  m_cxform.scale[0] = p[kPropAlpha] * 0.01f;
  m_cxform.translate[1] = p[kPropRed] * 0.003921569f;
  m_cxform.translate[2] = p[kPropGreen] * 0.003921569f;
  m_cxform.translate[3] = p[kPropBlue] * 0.003921569f;
  m_iScriptPlaced = scriptPlaced ? 1 : 0;
}

void IvoxCIH::FreeProcedural() {
  if (m_pProcedural) IvoxMemFreeSize(m_pProcedural, kNumProcedural * sizeof(float));
  m_pProcedural = nullptr;
}
