// Display lists: placement, removal, the frame-jump merge, the mask stack of
// drawing and bounds (the tick walk and the planned merge are with the frame
// step in IvoxInstances.cpp).
#include "ui/runtime/IvoxDisplayList.h"

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxRender.h"
#include "ui/runtime/Ivox_local.h"

using namespace ivoximg;

// ---------------------------------------------------------------------------
// States
// ---------------------------------------------------------------------------
// The head is owned by its state alone: it never enters the collector's list.
// Frame jumps make and drop a state each time, so a few spare states wait in
// a free list until shutdown.
namespace {
constexpr int kSpareStates = 16;
IvoxDisplayListState* s_spare[kSpareStates];
int s_spareCount = 0;
}  // namespace

IvoxDisplayListState* IvoxDisplayListState::Create() {
  if (s_spareCount) return s_spare[--s_spareCount];
  auto* s = static_cast<IvoxDisplayListState*>(IvoxMemAlloc(sizeof(IvoxDisplayListState)));
  auto* head = new IvoxCIH(IvoxVFT_Object, -1);
  IvoxGC::RemoveGCIvoxValue(head);
  head->m_pInstance = kIvoxHeadMarker;
  head->setIsDefined(0);
  head->AddRef();
  s->head = head;
  return s;
}

// The entries must be gone by now: the chain is only cut off at the head, and nothing still linked
// is released.
void IvoxDisplayListState::Destroy(IvoxDisplayListState* s) {
  if (!s) return;
  IvoxCIH* head = s->head;
  head->m_pNext = nullptr;
  if (s_spareCount < kSpareStates) {
    s_spare[s_spareCount++] = s;
    return;
  }
  // The marker stands for no real instance, so it leaves the head before the head is deleted.
  head->m_pInstance = nullptr;
  head->ForceDelete();
  IvoxMemFreeSize(s, sizeof(IvoxDisplayListState));
}

void IvoxDisplayListState::ClearSpares() {
  while (s_spareCount) {
    IvoxDisplayListState* s = s_spare[--s_spareCount];
    s->head->m_pInstance = nullptr;
    s->head->ForceDelete();
    IvoxMemFreeSize(s, sizeof(IvoxDisplayListState));
  }
}

// Entries stand in rising depth order, which this walk relies on. previous is never null, since
// the head serves when nothing lies lower. With entries at 1, 3 and 7, depth 5 gives previous 3
// and found null, depth 3 gives previous 1 and found 3.
void IvoxDisplayListState::FindIn(IvoxCIH* head, int depth, IvoxCIH** previous, IvoxCIH** found) {
  IvoxCIH* prev = head;
  IvoxCIH* e = head->m_pNext;
  while (e && e->m_iDepth < depth) {
    prev = e;
    e = e->m_pNext;
  }
  *previous = prev;
  *found = e && e->m_iDepth == depth ? e : nullptr;
}

// The list takes its own reference here. previous must come from FindIn for the handle's depth, or
// the order breaks.
void IvoxDisplayListState::insert(IvoxCIH* previous, IvoxCIH* handle) {
  handle->m_pNext = previous->m_pNext;
  previous->m_pNext = handle;
  handle->AddRef();
}

// An occupied depth is not refused: the handle goes in front of the entry already there and is the
// one FindIn then returns.
void IvoxDisplayListState::insert(int depth, IvoxCIH* handle) {
  IvoxCIH *prev, *found;
  findInst(depth, &prev, &found);
  handle->m_iDepth = depth;
  insert(prev, handle);
}

// A handle of another list is left alone.
void IvoxDisplayListState::remove(IvoxCIH* handle) {
  // Starting at the head gives the first entry a predecessor too. The list's reference is not
  // released here; the caller gives it back.
  for (IvoxCIH* p = head; p; p = p->m_pNext) {
    if (p->m_pNext == handle) {
      p->m_pNext = handle->m_pNext;
      handle->m_pNext = nullptr;
      return;
    }
  }
}

int IvoxDisplayListState::getLength() const {
  int n = 0;
  for (IvoxCIH* e = head->m_pNext; e; e = e->m_pNext) ++n;
  return n;
}
IvoxCIH* IvoxDisplayListState::getValue(int index) const {
  IvoxCIH* e = head->m_pNext;
  while (e && index-- > 0) e = e->m_pNext;
  return e;
}

// Eight bytes, four scales and then four translations, each 0 to 255 mapped to 0 to 1: 51 becomes
// 0.2.
IvoxCXForm IvoxCXFormFromCompact(const u8* b) {
  IvoxCXForm x;
  for (int i = 0; i < 4; ++i) {
    x.scale[i] = float(b[i]) * (1.0f / 255.0f);
    x.translate[i] = float(b[4 + i]) * (1.0f / 255.0f);
  }
  return x;
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
IvoxDisplayList::IvoxDisplayList() : m_pState(IvoxDisplayListState::Create()), m_pHead(m_pState->head) {}

IvoxDisplayList::~IvoxDisplayList() {
  // Clears the flag a running mergeState watches, so the merge knows its list is gone.
  if (m_pAlive) *m_pAlive = false;
  if (!m_pState) return;
  // A sweep deletes the entries itself; they were unlinked before.
  if (!IvoxGC::sSweeping) clear();
  IvoxDisplayListState::Destroy(m_pState);
  m_pState = nullptr;
  m_pHead = nullptr;
}

// Ends the list ahead of its destructor, which then finds m_pState null and leaves the entries
// alone. The head is gone too, so nothing can be placed afterwards.
void IvoxDisplayList::PreDestroy() {
  if (m_pAlive) *m_pAlive = false;
  if (!m_pState) return;
  if (!IvoxGC::sSweeping) clear();
  IvoxDisplayListState::Destroy(m_pState);
  m_pState = nullptr;
  m_pHead = nullptr;
}

namespace {
IvoxCharacterInst* NewInstanceFor(u32 type) {
  switch (type) {
    case kSprite: return new IvoxCharacterSpriteInst();
    case kButton: return new IvoxCharacterButtonInst();
    case kEditText: return new IvoxCharacterTextInst();
    case kStaticText: return new IvoxCharacterStaticTextInst();
    case kShape: return new IvoxCharacterShapeInst();
    case kMorph: return new IvoxCharacterMorphInst();
    default: return nullptr;
  }
}
// Has to match NewInstanceFor, because the kind decides which instance type later casts assume.
// The default serves shapes only: a type with no instance has been turned away before this is
// called.
IvoxVirtualFunctionTable_Indices KindFor(u32 type) {
  switch (type) {
    case kSprite: return IvoxVFT_CharacterSpriteInst;
    case kButton: return IvoxVFT_CharacterButtonInst;
    case kEditText: return IvoxVFT_CharacterTextInst;
    case kStaticText: return IvoxVFT_CharacterStaticTextInst;
    case kMorph: return IvoxVFT_CharacterMorphInst;
    default: return IvoxVFT_CharacterShapeInst;
  }
}
}  // namespace

// Finds or makes the entry at a depth. An occupied depth without replace keeps its entry and name,
// gets the new parent, character and clip depth, and leaves created false.
IvoxCIH* IvoxDisplayList::instantiateCharacter(int depth, IvoxCharacter* character, const KivStringC* name,
                                               IvoxCIH* parent, bool replace, int clipDepth, bool* created) {
  *created = false;
  IvoxCIH *prev, *h;
  IvoxDisplayListState::FindIn(m_pHead, depth, &prev, &h);
  if (h && replace) {
    removeObject(h);
    h = nullptr;
  }
  if (!h) {
    if (!character) return nullptr;
    IvoxCharacterInst* inst = NewInstanceFor(character->Type());
    if (!inst) return nullptr;
    IvoxCharacterSpriteInst* ps = parent ? IvoxSpriteOf(parent) : nullptr;
    // The merge of a frame jump compares this frame to tell whether old and replayed entry come
    // from the same placement.
    inst->m_iPlacementFrame = ps ? ps->m_iCurrentFrame : -1;
    h = new IvoxCIH(KindFor(character->Type()), depth);
    h->m_pInstance = inst;
    h->m_uSpriteInst = character->Type() == kSprite;
    m_pState->insert(prev, h);
    const u32 t = character->Type();
    if ((t == kSprite || t == kButton) && gpPool) gpPool->addNewInstance(h);
    if (name && name->Size()) {
      h->SetName(*name);
      if (IvoxNativeHash* members = parent ? parent->getNativeHash() : nullptr) members->Set(name, h);
    }
    *created = true;
  }
  h->SetParent(parent);
  h->m_pInstance->m_pCharacter = character ? character : h->m_pInstance->m_pCharacter;
  h->m_pInstance->m_iClipDepth = clipDepth;
  if (*created && h->isKind(IvoxVFT_CharacterTextInst)) static_cast<IvoxCharacterTextInst*>(h->m_pInstance)->Init(h);
  if (h->isKind(IvoxVFT_CharacterButtonInst)) h->gotoState(1);
  return h;
}

IvoxCIH* IvoxDisplayList::placeObject(IvoxCIH* existing, int depth, IvoxCharacter* character, const KivStringC* name,
                                      IvoxCIH* parent, bool replace, int clipDepth, const IvoxCXForm* colour,
                                      const IvoxMatrix* matrix, const u8* clipActions, float ratio,
                                      IvoxValue* initObject) {
  bool created = false;
  IvoxCIH* h = existing;
  if (!h) h = instantiateCharacter(depth, character, name, parent, replace, clipDepth, &created);
  if (!h || !h->m_pInstance) return nullptr;
  // An entry that reports HasProcedural keeps its own matrix and colour; otherwise a null colour
  // or matrix leaves the old value.
  if (!h->HasProcedural()) {
    if (colour) h->m_cxform = *colour;
    if (matrix) h->m_matrix = *matrix;
  }
  IvoxCharacterSpriteInst* sprite = IvoxSpriteOf(h);
  // Only the pointer is kept, so the clip action data must outlive the sprite. It is set before
  // _addToSetCaches, which reads it.
  if (clipActions && sprite) sprite->m_pClipActions = clipActions;
  if (h->isKind(IvoxVFT_CharacterMorphInst)) static_cast<IvoxCharacterMorphInst*>(h->m_pInstance)->m_fRatio = ratio;
  if (created) _addToSetCaches(h, true);
  if (sprite && h->isDefined()) {
    // The init object's values go in before the class is attached, so a constructor finds them
    // already set. Its prototype entries are passed over.
    if (initObject && initObject->isDefined())
      if (IvoxNativeHash* t = initObject->getNativeHashVirtual())
        for (IvoxHashItem* it = t->getFirstItem(); it; it = t->getNextItem(it)) {
          KivStringC key = it->Key();
          if (IvoxIsProtoName(&key) || IvoxIsPrototypeName(&key)) continue;
          gIvoxActionInterpreter.setVariable(h, nullptr, &key, it->Value(), 1, 0);
        }
    // A class constructor may take the handle off the stage: no handle then.
    IvoxCharacterInst* const inst = h->m_pInstance;
    // Hold keeps the handle in memory while the constructor runs. kept is worked out before LetGo,
    // which may free it, and compares the instance as well, since the handle may have been given
    // another.
    h->Hold();
    h->associateInstToClass();
    const bool kept = h->isDefined() && h->m_pInstance == inst;
    h->LetGo();
    if (!kept) return nullptr;
  }
  return h;
}

IvoxCIH* IvoxDisplayList::placeObjectNCXForm(IvoxCIH* existing, int depth, IvoxCharacter* character,
                                             const KivStringC* name, IvoxCIH* parent, bool replace, int clipDepth,
                                             const u8* colour, const IvoxMatrix* matrix, const u8* clipActions,
                                             float ratio) {
  IvoxCXForm x;
  if (colour) x = IvoxCXFormFromCompact(colour);
  return placeObject(existing, depth, character, name, parent, replace, clipDepth, colour ? &x : nullptr, matrix,
                     clipActions, ratio, nullptr);
}

// moveObject is with the control walk (IvoxInstances.cpp), which runs it inline.

void IvoxDisplayList::placeObject(const u8* control, IvoxCIH* parent) {
  const u32 flags = W(control + kPlaceFlags);
  if (!(flags & kPlaceHasChar) && (flags & kPlaceMove)) {
    moveObject(control, flags);
    return;
  }
  const int depth = s32(W(control + kPlaceDepth));
  IvoxMatrix m;
  const u8* mp = control + kPlaceMatrix;
  if (flags & kPlaceHasMatrix)
    m = {plat::bef32(mp), plat::bef32(mp + 4), plat::bef32(mp + 8), plat::bef32(mp + 12), plat::bef32(mp + 16),
         plat::bef32(mp + 20)};
  const IvoxMatrix* matrix = (flags & kPlaceHasMatrix) ? &m : nullptr;
  const u8* colour = (flags & kPlaceHasColour) ? control + kPlaceColour : nullptr;
  const u8* clips = (flags & kPlaceHasClipActions) ? reinterpret_cast<const u8*>(uintptr_t(W(control + kPlaceClipActions)))
                                                   : nullptr;
  const float ratio = plat::bef32(control + kPlaceRatio);
  if (flags & kPlaceHasChar) {
    // Character indices count within the root character's table, so a parent without a root places
    // nothing, as does an index past the table's count. Entries are words of 4 bytes: index 3 is
    // read at offset 12.
    IvoxCharacter* root = parent && parent->m_pInstance ? IvoxRootOf(parent->m_pInstance->m_pCharacter) : nullptr;
    if (!root) return;
    const u32 index = W(control + kPlaceChar);
    if (index >= root->Word(kRootCharCount)) return;
    IvoxCharacter* c = IvoxCharacter::At(W(root->Pointer(kRootCharTable) + 4 * index));
    KivStringC name;
    if (flags & kPlaceHasName) name = reinterpret_cast<const char*>(uintptr_t(W(control + kPlaceName)));
    placeObjectNCXForm(nullptr, depth, c, &name, parent, false, s32(W(control + kPlaceClipDepth)), colour, matrix,
                       clips, ratio);
  } else if (flags & kPlaceMove) {
    IvoxCIH *prev, *h;
    IvoxDisplayListState::FindIn(m_pHead, depth, &prev, &h);
    if (h) placeObjectNCXForm(h, depth, nullptr, nullptr, parent, false, -1, colour, matrix, clips, ratio);
  }
}

void IvoxDisplayList::removeObject(IvoxCIH* h) {
  if (!h || h->isUndefined()) return;
  // The name is removed only while it still leads to this handle; a later clip of the same name
  // keeps its entry.
  if (h->m_pParent && h->m_name.Size())
    if (IvoxNativeHash* t = h->m_pParent->getNativeHash())
      if (t->Lookup(&h->m_name) == h) t->Unset(&h->m_name);
  // Out of this list at once, whoever holds it; Remove gives back the list's
  // reference.
  m_pState->remove(h);
  h->Remove();
}

void IvoxDisplayList::removeObject(int depth) {
  IvoxCIH *prev, *h;
  IvoxDisplayListState::FindIn(m_pHead, depth, &prev, &h);
  if (h) removeObject(h);
}
void IvoxDisplayList::removeObjectControl(const u8* control) { removeObject(s32(W(control + kRemoveDepth))); }

// Goes by the handle's depth, and touches nothing below kMaxTimelineDepth, where the timeline's
// own entries live.
void IvoxDisplayList::removeClonedObject(IvoxCIH* handle) {
  IvoxCIH *prev, *h;
  IvoxDisplayListState::FindIn(m_pHead, handle->m_iDepth, &prev, &h);
  if (h && h->m_iDepth >= s32(kMaxTimelineDepth)) removeObject(h);
}

// Takes the first entry anew each time, because removing one can run scripts that change the list.
void IvoxDisplayList::clear() {
  while (IvoxCIH* h = m_pHead->m_pNext) {
    // removeObject ignores undefined entries, so without this branch the loop would never end.
    if (h->isUndefined()) {
      m_pState->remove(h);
      h->Release();
    } else {
      removeObject(h);
    }
    // Waiting releases are done only while the interpreter's stack is empty; a clear with values
    // on the stack leaves them for later.
    if (gpValuesToRelease && gpValuesToRelease->Count() && gIvoxActionInterpreter.StackCount() == 0)
      gpValuesToRelease->ReleaseValues();
  }
}

// tickEntries is with the frame step (IvoxInstances.cpp), which it runs inline.

void IvoxDisplayList::_addToSetCaches(IvoxCIH* h, bool created) {
  if (!gpPool || !h->m_pInstance || !h->m_pInstance->m_pCharacter) return;
  const u32 type = h->m_pInstance->m_pCharacter->Type();
  if (type == kButton) {
    gpPool->m_buttonSet.Add(h);
  } else if (type == kSprite) {
    // A sprite already in the set is left alone, so a second call queues no second initialize
    // event for it.
    if (gpPool->m_inputSet.Contains(h)) return;
    if (created) h->queueClipEvents(kIvoxEventInitialize, gNullInput, 0);
    IvoxCharacterSpriteInst* s = IvoxSpriteOf(h);
    const u8* set = s ? s->m_pClipActions : nullptr;
    if (!set) return;
    const u8* entries = reinterpret_cast<const u8*>(uintptr_t(W(set + kClipEntries)));
    for (u32 i = 0, n = W(set + kClipCount); i < n; ++i)
      if (W(entries + i * kClipEntrySize) & 0x200F8u) {
        gpPool->m_inputSet.Add(h);
        break;
      }
  }
}

// ---------------------------------------------------------------------------
// Drawing and bounds
// ---------------------------------------------------------------------------
void IvoxReportMaskStackFull(const IvoxCIH* h) {
  static bool reported = false;
  if (!reported) {
    reported = true;
    IvoxReport("more than %d masks at once: the mask at depth %d is not drawn", IvoxDisplayList::kMaxMasks,
               h->m_iDepth);
  }
}

void IvoxDisplayList::render(IvoxRenderingContext* context, IvoxMaskRenderOperation op) {
  if (gIvoxOptFlags & 4) {
    IvoxRenderListOpti(m_pHead->m_pNext, context, op);
    return;
  }
  IvoxRenderWalk(m_pHead->m_pNext, op,
                 [context](IvoxCIH* h, IvoxMaskRenderOperation o) { _drawCharacterInst(context, h, o); });
}

void IvoxDisplayList::_getBoundingRect(IvoxRenderingContext* context, IvoxRect* rect) {
  for (IvoxCIH* h = m_pHead->m_pNext; h; h = h->m_pNext) {
    if (h->isUndefined() || h->isKind(IvoxVFT_CharacterLevelInst)) continue;
    // An entry with a clip depth of 0 or more is a mask and adds nothing to the bounds.
    if (h->m_pInstance && h->m_pInstance->m_iClipDepth >= 0) continue;
    h->_getBoundingRect(context, rect);
  }
}

// ---------------------------------------------------------------------------
// The frame-jump merge
// ---------------------------------------------------------------------------
namespace {
void EnterName(IvoxNativeHash* members, IvoxCIH* h) {
  if (members && h->m_name.Size()) members->Set(&h->m_name, h);
}
// Moves the first entry of the new state after p in the old one.
IvoxCIH* MoveFirst(IvoxDisplayListState* from, IvoxCIH* p, IvoxNativeHash* members) {
  // The source must not be empty, and p must be the place that keeps depths rising. The reference
  // moves with the entry, so no count changes.
  IvoxCIH* n = from->head->m_pNext;
  from->head->m_pNext = n->m_pNext;
  n->m_pNext = p->m_pNext;
  p->m_pNext = n;
  EnterName(members, n);
  return n;
}
// Tells whether the old entry can stay with its state. Shapes, morphs and static texts never
// qualify, nor does a different character or placement frame.
bool SameInstance(IvoxCIH* n, IvoxCIH* o) {
  if (!n->isDefined() || n->getVtblIndex() != o->getVtblIndex()) return false;
  const u32 k = n->getVtblIndex();
  if (k != IvoxVFT_CharacterSpriteInst && k != IvoxVFT_CharacterAnimationInst && k != IvoxVFT_CharacterButtonInst &&
      k != IvoxVFT_CharacterTextInst)
    return false;
  return n->m_pInstance && o->m_pInstance && n->m_pInstance->m_pCharacter == o->m_pInstance->m_pCharacter &&
         n->m_pInstance->m_iPlacementFrame == o->m_pInstance->m_iPlacementFrame;
}
}  // namespace

namespace {
// A temporary list takes over the state so that the entries leave by the usual removal, unload
// actions included; its destructor then finds nothing left. The merge owns newMembers, so it is
// deleted here.
void DropReplay(IvoxDisplayListState* fresh, IvoxNativeHash* newMembers) {
  IvoxDisplayList gone(fresh);
  gone.PreDestroy();
  if (newMembers) {
    newMembers->DestroyGCPointers();
    delete newMembers;
  }
}
}  // namespace

// Unload actions run while entries go. The last settled entry is held, and
// the walk goes on from it; if a script takes this list's owner or that entry
// away, the merge stops and the replayed entries left go too.
void IvoxDisplayList::mergeState(IvoxDisplayListState* fresh, IvoxNativeHash* newMembers, IvoxNativeHash* members) {
  // The list's destructor clears this through m_pAlive. The flag is on the stack because the list
  // itself may be freed during the walk.
  bool alive = true;
  bool* const outer = m_pAlive;
  m_pAlive = &alive;
  IvoxCIH* const head = m_pHead;
  IvoxCIH* p = head;
  // p is the last settled entry. The new one is referenced before the old is released, so settling
  // the same entry twice is harmless; the head is never counted.
  auto settle = [&](IvoxCIH* x) {
    if (x != head) x->AddRef();
    if (p != head) p->Release();
    p = x;
  };
  // Whether the walk can go on after scripts ran.
  auto intact = [&] { return alive && (p == head || p->isDefined()); };
  bool broken = false;
  // Each pass removes o, moves replayed entries in front of it, or settles it, then reads on from
  // p. Old depths 1 and 3 against new 2 and 3, placed on equal frames: 1 goes, 2 moves in, and the
  // two at 3 are matched.
  for (IvoxCIH* o = p->m_pNext; o; o = p->m_pNext) {
    IvoxCIH* n = fresh->head->m_pNext;
    // Depths from here up belong to scripts, and a frame jump leaves them.
    if (o->m_iDepth >= s32(kMaxTimelineDepth)) break;
    // The old entry goes when the replay has nothing at its depth or placed it on another frame.
    // In the second case n stays in fresh and moves in on a later pass or at the end.
    if (!n || n->m_iDepth > o->m_iDepth || (n->m_iDepth == o->m_iDepth && !o->isKind(IvoxVFT_CharacterAnimationInst) &&
                                             (n->m_pInstance ? n->m_pInstance->m_iPlacementFrame : -1) !=
                                                 (o->m_pInstance ? o->m_pInstance->m_iPlacementFrame : -1))) {
      removeObject(o);
      if (!intact()) {
        broken = true;
        break;
      }
      continue;
    }
    if (n->m_iDepth < o->m_iDepth) {
      while (fresh->head->m_pNext && fresh->head->m_pNext->m_iDepth < o->m_iDepth) settle(MoveFirst(fresh, p, members));
      continue;
    }
    // Equal depths: n leaves the new state in either case.
    fresh->head->m_pNext = n->m_pNext;
    n->m_pNext = nullptr;
    settle(o);
    if (SameInstance(n, o) || o->isKind(IvoxVFT_CharacterAnimationInst)) {
      if (!o->m_iScriptPlaced) {
        o->m_matrix = n->m_matrix;
        o->m_cxform = n->m_cxform;
      }
      if (n->m_name.Size() && newMembers && newMembers->Lookup(&n->m_name) == n) newMembers->Unset(&n->m_name);
      n->Remove();
    } else {
      // The old handle stays and takes over the replayed content, so references to the handle
      // hold. What the pool had for the old content is dropped first.
      o->ClearCIH(true);
      if (gpPool) {
        gpPool->removeActionFor(o);
        gpPool->ForgetHandle(o);
      }
      o->m_pInstance = n->m_pInstance;
      o->m_uSpriteInst = n->m_uSpriteInst;
      // n gives up the instance, and below its m_pProcedural, so its Remove cannot take them
      // along.
      n->m_pInstance = nullptr;
      n->m_uSpriteInst = 0;
      o->setVtblIndex(n->getVtblIndex());
      o->setIsDefined(n->isDefined());
      o->m_matrix = n->m_matrix;
      o->m_cxform = n->m_cxform;
      o->FreeProcedural();
      o->m_pProcedural = n->m_pProcedural;
      n->m_pProcedural = nullptr;
      // The old name leaves the table before SetName overwrites it, or it would still lead here.
      if (members && o->m_name.Size() && members->Lookup(&o->m_name) == o) members->Unset(&o->m_name);
      if (n->m_name.Size() && newMembers && newMembers->Lookup(&n->m_name) == n) newMembers->Unset(&n->m_name);
      o->SetName(n->m_name);
      EnterName(members, o);
      // The children of the taken instance now belong to o.
      IvoxCIH* childHead = o->m_pInstance ? o->m_pInstance->DisplayListHead() : nullptr;
      for (IvoxCIH* c = childHead ? childHead->m_pNext : nullptr; c; c = c->m_pNext) c->SetParent(o);
      if (gpPool) gpPool->addNewInstance(o);
      _addToSetCaches(o, false);
      n->Remove();
    }
    if (!intact()) {
      broken = true;
      break;
    }
  }
  if (broken || !alive) {
    if (p != head) p->Release();
    DropReplay(fresh, newMembers);
    // m_pAlive is a member, so it is written only while the list exists. A surrounding merge on
    // the same list watches another flag, and learns of the loss here.
    if (alive) m_pAlive = outer;
    if (outer && !alive) *outer = false;
    return;
  }
  m_pAlive = outer;
  // Script depths stay as they are; what is left of the replay goes before them.
  while (fresh->head->m_pNext) settle(MoveFirst(fresh, p, members));
  if (p != head) p->Release();
  if (newMembers) {
    newMembers->DestroyGCPointers();
    delete newMembers;
  }
  // All entries have moved out by now, so the state can go to the free list empty.
  IvoxDisplayListState::Destroy(fresh);
}

// The planned merge (mergePlan) is with the frame step in IvoxInstances.cpp,
// which runs it inline.
