// Fixed member-name tables: exact, case-sensitive lookups over the names the
// runtime answers itself (the special names of name resolution and the
// members of movie-clip handles). Each answers its entry or null.
#pragma once
#include "platform/types.h"

struct IvoxWordEntry {
  const char* name;
  s32 id;
};

// The special names: _target 1, this 2, _root 3, Key 4, Math 5, _level0-9
// 6-15, _parent 16, extern 17, super 18, _global 19, Mouse 20, _level10-24
// 21-35, String 36.
struct ObjectIndex {
  enum : s32 {
    kTarget = 1, kThis, kRoot, kKey, kMath, kLevel0, kParent = 16, kExtern, kSuper, kGlobal, kMouse, kLevel10,
    kString = 36
  };
  static const IvoxWordEntry* in_word_set(const char* text, unsigned int length);
};

// Movie-clip members: properties 1-22 (the property index + 1), extern 23,
// the global functions 24-29, methods 100-125, event handlers 200-217.
struct SpriteMembersIndex {
  enum : s32 { kExtern = 23, kSetInterval = 24, kBoolean = 29, kFirstMethod = 100, kFirstHandler = 200 };
  static const IvoxWordEntry* in_word_set(const char* text, unsigned int length);
};

// Text-field members: autoSize 1 to setTextFormat 23 (names 4 to 16 long).
struct TextMembersIndex {
  static const IvoxWordEntry* in_word_set(const char* text, unsigned int length);
};
