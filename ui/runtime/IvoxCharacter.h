// Character records: the shapes, texts, fonts, buttons, sprites, sounds,
// images, morphs and static texts of a movie image, read in place. A record
// is big-endian; after the loader has run, its offset fields hold 32-bit
// addresses and its character indexes hold the addresses of the characters.
#pragma once
#include "platform/types.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/ivox.h"

class IvoxValue;
class IvoxNativeHash;

class IvoxCharacter {
 public:
  IvoxCharacter() = delete;
  // The record at an address (null stays null).
  static IvoxCharacter* At(u32 address) { return reinterpret_cast<IvoxCharacter*>(uintptr_t(address)); }
  u32 Address() const { return u32(reinterpret_cast<uintptr_t>(this)); }

  u32 Type() const { return Word(ivoximg::kType); }
  // The file's root record (character 0), once the file is resolved.
  IvoxCharacter* Root() const { return At(Word(ivoximg::kRoot)); }
  u32 Word(u32 offset) const { return ivoximg::W(Bytes() + offset); }
  float Float(u32 offset) const { return plat::bef32(Bytes() + offset); }
  const u8* Bytes() const { return reinterpret_cast<const u8*>(this); }
  u8* Bytes() { return reinterpret_cast<u8*>(this); }
  // A resolved pointer field.
  u8* Pointer(u32 offset) const { return reinterpret_cast<u8*>(uintptr_t(Word(offset))); }
  // A linked character reference.
  IvoxCharacter* Reference(u32 offset) const { return At(Word(offset)); }
  // A host handle field.
  void* Handle(u32 offset) const { return reinterpret_cast<void*>(uintptr_t(Word(offset))); }

  // Shape and static-text bounds; other types have none (zero rectangle).
  IvoxRect Bounds() const;
  // The frame-label table of a sprite or file root, or null.
  IvoxNativeHash* Labels() const;
  // The number of frames of a sprite or file root.
  u32 FrameCount() const;

  // The collectable values that the character owns, in the collector's
  // walk order (only frame-label tables own any).
  int GetNumGCPointers() const;
  IvoxValue* GetGCPointer(int index) const;

 private:
  [[maybe_unused]] u8 m_type[4];
};
