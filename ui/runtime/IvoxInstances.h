// The instance objects behind the handles: shapes, static texts, morphs,
// buttons, text fields, sprites and movie roots, the timeline step of sprites
// and the frame controls of their movies.
#pragma once
#include "ui/runtime/IvoxDisplayList.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxText.h"

// Event flags of clip events and handlers.
enum IvoxClipEvent : u32 {
  kIvoxEventLoad = 0x1,
  kIvoxEventEnterFrame = 0x2,
  kIvoxEventUnload = 0x4,
  kIvoxEventInitialize = 0x200,
  kIvoxEventKeyPress = 0x20000,
};

// Sprite flags word.
constexpr u32 kIvoxSpritePlaying = 0x40;
constexpr u32 kIvoxSpriteLoadPending = 0x80;
constexpr u32 kIvoxSpriteRenderMask = 0x30;
constexpr u32 kIvoxSpriteRenderCustom = 0x10;
constexpr u32 kIvoxSpriteRenderOrdinary = 0x20;

extern u32 gIvoxOptFlags;
// Frame jumps merge from a plan of the replay where they can (tests turn it
// off to compare with the replay).
extern bool gIvoxPlannedJumps;
// Bumped whenever an image is resolved, linked or put back, or a character
// record the runtime made is freed, so a cached replay plan is never stale.
extern u32 gIvoxImageGeneration;
extern u32 gNullInput;

class IvoxCharacterShapeInst : public IvoxCharacterInst {};
class IvoxCharacterStaticTextInst : public IvoxCharacterInst {};
class IvoxCharacterMorphInst : public IvoxCharacterInst {
 public:
  float m_fRatio = 0;
};

class IvoxCharacterButtonInst : public IvoxCharacterInst {
 public:
  void PreDestroy() override { m_list.PreDestroy(); }
  IvoxCIH* DisplayListHead() const override { return m_list.Head(); }
  u32 m_uHandlerFlags = 0;
  u32 m_uState = 0;
  IvoxDisplayList m_list;
};

class IvoxCharacterSpriteInst : public IvoxCharacterInst {
 public:
  IvoxCharacterSpriteInst();
  ~IvoxCharacterSpriteInst() override;
  void PreDestroy() override { m_list.PreDestroy(); }
  void DestroyGCPointers() override;
  IvoxNativeHash* Members() override { return m_pMembers; }
  IvoxCIH* DisplayListHead() const override { return m_list.Head(); }
  IvoxCharacterSpriteInst* AsSprite() override { return this; }

  int FrameCount() const;
  bool Playing() const { return m_uFlags & kIvoxSpritePlaying; }
  void SetPlaying(bool on) { m_uFlags = on ? m_uFlags | kIvoxSpritePlaying : m_uFlags & ~kIvoxSpritePlaying; }

  s32 m_iCurrentFrame = -1;
  u32 m_uFlags = kIvoxSpritePlaying | kIvoxSpriteLoadPending;
  const u8* m_pClipActions = nullptr;  // an event-action set in the image
  IvoxDisplayList m_list;
  s32 m_iStamp = 0;
  u32 m_uOwnsCharacter = 0;
  IvoxHash* m_pMembers;
};

class IvoxCharacterAnimationInst : public IvoxCharacterSpriteInst {
 public:
  explicit IvoxCharacterAnimationInst(IvoxSharedPtr<IvoxFile> file) : m_file(file) {}
  void PreDestroy() override { m_list.clear(); }
  u32 m_uAccumulatedMs = 0;
  IvoxSharedPtr<IvoxFile> m_file;
};

// A movie of a sprite or file root: frames of controls.
class IvoxMovie {
 public:
  explicit IvoxMovie(const IvoxCharacter* character);
  int FrameCount() const;
  // False when the frame surely holds no frame actions (every control was
  // read and none was one).
  bool doFrameControls(IvoxDisplayList* list, IvoxCIH* handle, int frame) const;
  void queueFrameActions(IvoxCIH* handle, int frame) const;
  void runFrameActions(IvoxCIH* handle, int frame) const;
  int labelToFrame(const KivStringC* label) const;
  // What replaying frames 0 to frame of the character's timeline (the
  // movie's own) into a fresh list
  // would leave there; false when the replay could run a script, call the
  // host or place anything but unnamed shapes, static texts and morphs.
  bool planReplay(const IvoxCharacter* character, int frame, IvoxReplayPlan* plan) const;

 private:
  const u8* Control(int frame, u32 k, u32* count) const;
  const IvoxCharacter* m_pCharacter;
};

// The sprite part of the handle's instance inst (neither null nor the head
// marker), or null.
inline IvoxCharacterSpriteInst* IvoxSpriteInstOf(const IvoxCIH* h, IvoxCharacterInst* inst) {
  return h->m_uSpriteInst ? static_cast<IvoxCharacterSpriteInst*>(inst) : inst->AsSprite();
}
// The sprite of a handle (sprite or animation), or null.
inline IvoxCharacterSpriteInst* IvoxSpriteOf(const IvoxCIH* h) {
  if (!h || !h->isDefined()) return nullptr;
  const u32 kind = h->getVtblIndex();
  if (kind != IvoxVFT_CharacterSpriteInst && kind != IvoxVFT_CharacterAnimationInst) return nullptr;
  IvoxCharacterInst* inst = h->m_pInstance;
  if (!inst || inst == kIvoxHeadMarker) return nullptr;
  return IvoxSpriteInstOf(h, inst);
}
// gotoAndPlay / gotoAndStop with the frame argument on the value stack.
IvoxValue* IvoxGotoAndX(IvoxCIH* h, int argc, bool play);
// The file root of the file that defines a character (the character itself
// for roots).
IvoxCharacter* IvoxRootOf(const IvoxCharacter* c);
