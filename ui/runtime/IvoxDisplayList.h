// Display lists: the depth-ordered instances a sprite, button or movie root
// shows, with placement, removal, the frame-jump merge, drawing with masks,
// the per-frame tick and bounds.
#pragma once
#include "ui/runtime/IvoxAnimation.h"

class IvoxNativeHash;

struct IvoxDisplayListState {
  IvoxCIH* head;  // a kind-27 handle with the head marker; entries follow
  static IvoxDisplayListState* Create();
  // Gives the head back; the entries must be gone or moved.
  static void Destroy(IvoxDisplayListState* state);
  // Frees the spare states kept for reuse (shutdown).
  static void ClearSpares();

  // The first entry whose depth is not below depth: found when equal;
  // previous is the last entry with a smaller depth (the head when none).
  void findInst(int depth, IvoxCIH** previous, IvoxCIH** found) const { FindIn(head, depth, previous, found); }
  static void FindIn(IvoxCIH* head, int depth, IvoxCIH** previous, IvoxCIH** found);
  void insert(IvoxCIH* previous, IvoxCIH* handle);
  void insert(int depth, IvoxCIH* handle);
  void remove(IvoxCIH* handle);
  int getLength() const;
  IvoxCIH* getValue(int index) const;
};

// An IvoxnCXForm: the compact colour of a place-object control, 8 bytes
// (alpha, red, green, blue multiply, then the offsets), each byte / 255.
IvoxCXForm IvoxCXFormFromCompact(const u8* bytes);

// What replaying a sprite's frames from 0 leaves in a fresh list, when the
// replay runs no script and touches nothing but shapes, static texts and
// morphs placed without names (built by IvoxMovie::planReplay).
struct IvoxReplayPlan {
  static constexpr int kMaxEntries = 32;
  struct Entry {
    s32 depth;
    u32 type;  // the character type the instance was made for
    IvoxCharacter* character;
    s32 clipDepth;
    s32 placementFrame;
    float ratio;
    IvoxMatrix matrix;
    IvoxCXForm colour;
  };
  int count = 0;
  bool frameActions = false;  // the last frame replayed holds frame actions
  Entry entries[kMaxEntries];
};

class IvoxDisplayList {
 public:
  static constexpr int kMaxMasks = 32;

  IvoxDisplayList();
  // A list over an existing state, which it then owns.
  explicit IvoxDisplayList(IvoxDisplayListState* state) : m_pState(state), m_pHead(state ? state->head : nullptr) {}
  ~IvoxDisplayList();
  IvoxDisplayList(const IvoxDisplayList&) = delete;
  IvoxDisplayList& operator=(const IvoxDisplayList&) = delete;
  void PreDestroy();

  IvoxDisplayListState* getState() const { return m_pState; }
  void useState(IvoxDisplayListState* state) {
    m_pState = state;
    m_pHead = state ? state->head : nullptr;
  }
  IvoxCIH* Head() const { return m_pHead; }

  // The handle at depth (reused when present unless replace), created with
  // an instance of character's type; null for types without instances.
  IvoxCIH* instantiateCharacter(int depth, IvoxCharacter* character, const KivStringC* name, IvoxCIH* parent,
                                bool replace, int clipDepth, bool* created);
  IvoxCIH* placeObject(IvoxCIH* existing, int depth, IvoxCharacter* character, const KivStringC* name,
                       IvoxCIH* parent, bool replace, int clipDepth, const IvoxCXForm* colour,
                       const IvoxMatrix* matrix, const u8* clipActions, float ratio, IvoxValue* initObject);
  IvoxCIH* placeObjectNCXForm(IvoxCIH* existing, int depth, IvoxCharacter* character, const KivStringC* name,
                              IvoxCIH* parent, bool replace, int clipDepth, const u8* colour,
                              const IvoxMatrix* matrix, const u8* clipActions, float ratio);
  // The timeline's place-object control (its body in the image).
  void placeObject(const u8* control, IvoxCIH* parent);
  // The same for a control that moves an entry (no character), flags read.
  void moveObject(const u8* control, u32 flags);
  void removeObject(IvoxCIH* handle);
  void removeObject(int depth);
  void removeObjectControl(const u8* control);
  void removeClonedObject(IvoxCIH* handle);

  void render(IvoxRenderingContext* context, IvoxMaskRenderOperation op);
  void _getBoundingRect(IvoxRenderingContext* context, IvoxRect* rect);
  // Ticks the sprites, movie roots and buttons of the list; a list of
  // shapes and texts alone has nothing to run and is only looked over.
  void tick() {
    for (const IvoxCIH* h = m_pHead->m_pNext; h; h = h->m_pNext) {
      const u32 kind = h->getVtblIndex();
      if (h->isUndefined() || kind == IvoxVFT_CharacterSpriteInst || kind == IvoxVFT_CharacterAnimationInst ||
          kind == IvoxVFT_CharacterButtonInst) {
        tickEntries();
        return;
      }
    }
  }
  void clear();
  // The frame-jump merge of a replayed state into the list on stage.
  void mergeState(IvoxDisplayListState* newState, IvoxNativeHash* newMembers, IvoxNativeHash* members);
  // The same merge for a planned replay whose entries each take the place of
  // an entry on stage at their depth and frame: done without building the
  // replayed state. False (nothing done) when the plan does not fit the list.
  // plainOnly, when given, learns whether the list holds nothing but the
  // defined shapes, texts and morphs the merge left (its tick runs nothing).
  bool mergePlan(const IvoxReplayPlan& plan, IvoxNativeHash* members, bool* plainOnly = nullptr);
  static void _addToSetCaches(IvoxCIH* handle, bool created);

 private:
  void tickEntries();

  IvoxDisplayListState* m_pState;
  IvoxCIH* m_pHead;  // the state's head, kept here: every walk starts from it
  bool* m_pAlive = nullptr;  // cleared when the list goes while a merge runs
};

// Draws one instance on the context path or the clip-transform path.
void _drawCharacterInst(IvoxRenderingContext* context, IvoxCIH* handle, IvoxMaskRenderOperation op);
void _drawCharacterInstOpti(IvoxRenderingContext* context, IvoxCIH* handle, IvoxMaskRenderOperation op);
// The clip-transform path's walk of a list from its first entry.
void IvoxRenderListOpti(IvoxCIH* first, IvoxRenderingContext* context, IvoxMaskRenderOperation op);
void IvoxReportMaskStackFull(const IvoxCIH* h);

// The drawing walk of a list with its mask stack: draw(handle, operation)
// draws one entry.
template <class Draw>
inline void IvoxRenderWalk(IvoxCIH* first, IvoxMaskRenderOperation op, Draw&& draw) {
  IvoxCIH* masks[IvoxDisplayList::kMaxMasks];
  int n = 0;
  auto clipOf = [](const IvoxCIH* h) { return h->m_pInstance ? h->m_pInstance->m_iClipDepth : -1; };
  for (IvoxCIH* h = first; h; h = h->m_pNext) {
    if (h->isUndefined() || h->getVtblIndex() == IvoxVFT_CharacterLevelInst) continue;
    const int clip = clipOf(h);
    if (clip >= 0) {
      if (n == IvoxDisplayList::kMaxMasks) {
        IvoxReportMaskStackFull(h);
        continue;
      }
      int pos = 0;
      while (pos < n && clipOf(masks[pos]) >= clip) ++pos;
      for (int k = n; k > pos; --k) masks[k] = masks[k - 1];
      masks[pos] = h;
      ++n;
      draw(h, IvoxMaskRenderOperation_Add);
    } else {
      while (n > 0 && clipOf(masks[n - 1]) < h->m_iDepth) draw(masks[--n], IvoxMaskRenderOperation_Subtract);
      draw(h, op);
    }
  }
  while (n > 0) {
    draw(masks[0], IvoxMaskRenderOperation_Subtract);
    for (int k = 1; k < n; ++k) masks[k - 1] = masks[k];
    --n;
  }
}
