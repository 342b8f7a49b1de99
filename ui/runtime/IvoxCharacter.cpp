// Character records: bounds and the collector's walk.
#include "ui/runtime/IvoxCharacter.h"

#include "ui/runtime/IvoxHash.h"

using namespace ivoximg;

// Answers questions about character records straight from their big-endian bytes, with the type
// word deciding which fields may be read. Types that lack the wanted part give a zero rectangle,
// null or 0. The collector's count and its indexed lookup both go through Walk, so their numbering
// agrees. They descend through linked characters until they reach sprites, whose label tables
// supply the values.
IvoxRect IvoxCharacter::Bounds() const {
  const u32 t = Type();
  if (t != kShape && t != kStaticText) return {};
  return {Float(8), Float(12), Float(16), Float(20)};
}

IvoxNativeHash* IvoxCharacter::Labels() const {
  const u32 t = Type();
  if (t != kSprite && t != kAnimation) return nullptr;
  return reinterpret_cast<IvoxNativeHash*>(Pointer(kMovie + kMovieLabels));
}

u32 IvoxCharacter::FrameCount() const {
  const u32 t = Type();
  return t == kSprite || t == kAnimation ? Word(kMovie + kMovieFrameCount) : 0;
}

namespace {
// Each part of a character's walk: the characters it refers to, or its own
// label table. visit answers true to stop.
template <class F>
bool Walk(const IvoxCharacter* c, F&& visit) {
  switch (c->Type()) {
    case kFont: {
      const u8* glyphs = c->Pointer(kFontGlyphs);
      // A zero entry in the glyph table becomes a null character and is skipped, so gaps in the
      // table are harmless.
      for (u32 i = 0, n = c->Word(kFontGlyphCount); i < n; ++i)
        if (IvoxCharacter* g = IvoxCharacter::At(W(glyphs + 4 * i)))
          if (visit(g)) return true;
      return false;
    }
    case kButton: {
      const u8* recs = c->Pointer(kButtonRecords);
      for (u32 i = 0, n = c->Word(kButtonRecordCount); i < n; ++i)
        if (IvoxCharacter* r = IvoxCharacter::At(W(recs + i * kButtonRecordSize + kButtonRecordChar)))
          if (visit(r)) return true;
      if (const u8* sounds = c->Pointer(kButtonSounds))
        for (u32 i = 0; i < kButtonSoundSlots; ++i)
          if (IvoxCharacter* s = IvoxCharacter::At(W(sounds + 4 * i)))
            if (visit(s)) return true;
      return false;
    }
    case kMorph: {
      if (IvoxCharacter* s = c->Reference(kMorphStart))
        if (visit(s)) return true;
      if (IvoxCharacter* e = c->Reference(kMorphEnd))
        if (visit(e)) return true;
      return false;
    }
    case kAnimation: {
      const u8* table = c->Pointer(kRootCharTable);
      for (u32 i = 0, n = c->Word(kRootCharCount); i < n; ++i) {
        IvoxCharacter* e = IvoxCharacter::At(W(table + 4 * i));
        // Reaching the record itself ends the walk, since visiting it would start the same walk
        // again and recurse without end.
        if (e == c) break;
        if (e && visit(e)) return true;
      }
      return false;
    }
    default: return false;
  }
}
}  // namespace

int IvoxCharacter::GetNumGCPointers() const {
  if (Type() == kSprite) {
    const IvoxNativeHash* h = Labels();
    return h ? h->GetNumGCPointers() : 0;
  }
  int n = 0;
  Walk(this, [&](IvoxCharacter* c) {
    n += c->GetNumGCPointers();
    // Answering false keeps the walk going, so the total covers each visited character.
    return false;
  });
  return n;
}

IvoxValue* IvoxCharacter::GetGCPointer(int index) const {
  if (index < 0) return nullptr;
  if (Type() == kSprite) {
    const IvoxNativeHash* h = Labels();
    return h && index < h->GetNumGCPointers() ? h->GetGCPointer(index) : nullptr;
  }
  IvoxValue* found = nullptr;
  Walk(this, [&](IvoxCharacter* c) {
    const int n = c->GetNumGCPointers();
    if (index < n) {
      found = c->GetGCPointer(index);
      return true;
    }
    // Makes index relative to the next character. With characters owning 2 and 3 values, index 4
    // becomes 2 after the first and selects the second's value 2.
    index -= n;
    return false;
  });
  return found;
}
