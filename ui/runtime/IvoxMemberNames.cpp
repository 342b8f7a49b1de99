// The fixed member-name tables: each word list is a declarative table, and a
// hash table over it is built at compile time; a lookup compares the bytes
// exactly.
#include "ui/runtime/IvoxMemberNames.h"

#include <array>
#include <cstring>

namespace {
// Answers whether a run of bytes is one of a fixed set of words and, if so, which id it carries,
// for three separate vocabularies. The compiler turns each word array into a WordTable of slots,
// so nothing has to be initialised before the first lookup and the shared data is read-only. A
// lookup filters by length, hashes the bytes, probes the slots and confirms a candidate by
// comparison. The in_word_set functions at the end only choose the table. Building and searching
// must use the same hash, or words that are present would be missed.
constexpr u32 WordHash(const char* text, unsigned int length) {
  u32 h = 0x811C9DC5u;
  // The u8 cast stops bytes above 127 from being sign-extended where char is signed, so the hash
  // does not depend on the platform.
  for (unsigned int i = 0; i < length; ++i) h = (h ^ u8(text[i])) * 16777619u;
  return h ^ length;
}
// Stands in for strlen, which is not constexpr and so could not be used while the tables are
// built.
constexpr unsigned int Length(const char* s) {
  unsigned int n = 0;
  while (s[n]) ++n;
  return n;
}

// Slots hold entry index + 1 (0: empty), linear probing.
template <size_t N, size_t Slots>
struct WordTable {
  // Only a reference is kept, so the word array must live as long as the table; both are namespace
  // constants here.
  const std::array<IvoxWordEntry, N>& words;
  // Inclusive bounds passed in by hand. A word outside them would still get a slot, but Find would
  // reject it before looking.
  unsigned int minLength, maxLength;
  std::array<u16, Slots> slots{};

  constexpr WordTable(const std::array<IvoxWordEntry, N>& w, unsigned int lo, unsigned int hi)
      : words(w), minLength(lo), maxLength(hi) {
    // At most half the slots are filled, so both probe loops are sure to meet an empty one and
    // end. The power of two lets a mask replace the modulo.
    static_assert(Slots >= 2 * N && (Slots & (Slots - 1)) == 0);
    for (size_t i = 0; i < N; ++i) {
      u32 s = WordHash(w[i].name, Length(w[i].name)) & (Slots - 1);
      while (slots[s]) s = (s + 1) & (Slots - 1);
      slots[s] = u16(i + 1);
    }
  }
  const IvoxWordEntry* Find(const char* text, unsigned int length) const {
    if (!text || length < minLength || length > maxLength) return nullptr;
    // Nothing is ever removed from a table, so the first empty slot proves that the word is
    // absent.
    for (u32 s = WordHash(text, length) & (Slots - 1); slots[s]; s = (s + 1) & (Slots - 1)) {
      const IvoxWordEntry& e = words[slots[s] - 1];
      // The lengths are compared first, so memcmp stays inside both texts, and text needs no
      // terminator.
      if (Length(e.name) == length && std::memcmp(e.name, text, length) == 0) return &e;
    }
    return nullptr;
  }
};

// The level ids are not contiguous: _level9 is 15 but _level10 is 21. Code that wants the level
// number has to take it from the text, not from the id.
constexpr std::array<IvoxWordEntry, 36> kObjectWords = {{
    {"_target", 1},   {"this", 2},      {"_root", 3},     {"Key", 4},       {"Math", 5},      {"_level0", 6},
    {"_level1", 7},   {"_level2", 8},   {"_level3", 9},   {"_level4", 10},  {"_level5", 11},  {"_level6", 12},
    {"_level7", 13},  {"_level8", 14},  {"_level9", 15},  {"_parent", 16},  {"extern", 17},   {"super", 18},
    {"_global", 19},  {"Mouse", 20},    {"_level10", 21}, {"_level11", 22}, {"_level12", 23}, {"_level13", 24},
    {"_level14", 25}, {"_level15", 26}, {"_level16", 27}, {"_level17", 28}, {"_level18", 29}, {"_level19", 30},
    {"_level20", 31}, {"_level21", 32}, {"_level22", 33}, {"_level23", 34}, {"_level24", 35}, {"String", 36},
}};

constexpr std::array<IvoxWordEntry, 73> kSpriteWords = {{
    {"_x", 1},
    {"_y", 2},
    {"_xscale", 3},
    {"_yscale", 4},
    {"_currentframe", 5},
    {"_totalframes", 6},
    {"_alpha", 7},
    {"_visible", 8},
    {"_width", 9},
    {"_height", 10},
    {"_rotation", 11},
    {"_target", 12},
    {"_framesloaded", 13},
    {"_name", 14},
    {"_droptarget", 15},
    {"_url", 16},
    {"_highquality", 17},
    {"_focusrect", 18},
    {"_soundbuftime", 19},
    {"_quality", 20},
    {"_xmouse", 21},
    {"_ymouse", 22},
    {"extern", 23},
    {"setInterval", 24},
    {"clearInterval", 25},
    {"isNaN", 26},
    {"unescape", 27},
    {"escape", 28},
    {"Boolean", 29},
    {"attachMovie", 100},
    {"duplicateMovieClip", 101},
    {"getURL", 102},
    {"gotoAndPlay", 103},
    {"gotoAndStop", 104},
    {"loadMovie", 105},
    {"loadVariables", 106},
    {"play", 107},
    {"prevFrame", 108},
    {"removeMovieClip", 109},
    {"stop", 110},
    {"getBytesLoaded", 111},
    {"getBytesTotal", 112},
    {"nextFrame", 113},
    {"createTextField", 114},
    {"getDepth", 115},
    {"createEmptyMovieClip", 116},
    {"getBounds", 117},
    {"hitTest", 118},
    {"removeTextField", 119},
    {"swapDepths", 120},
    {"unloadMovie", 121},
    {"setMask", 122},
    {"getNewTextFormat", 123},
    {"getTextFormat", 124},
    {"setTextFormat", 125},
    {"onData", 200},
    {"onDragOut", 201},
    {"onDragOver", 202},
    {"onEnterFrame", 203},
    {"onKeyDown", 204},
    {"onKeyUp", 205},
    {"onKillFocus", 206},
    {"onLoad", 207},
    {"onMouseDown", 208},
    {"onMouseMove", 209},
    {"onMouseUp", 210},
    {"onPress", 211},
    {"onRelease", 212},
    {"onReleaseOutside", 213},
    {"onRollOut", 214},
    {"onRollOver", 215},
    {"onSetFocus", 216},
    {"onUnload", 217},
}};

// Some words also occur in kSpriteWords under another id (_height is 19 here and 10 there), so an
// id means something only together with its table.
constexpr std::array<IvoxWordEntry, 23> kTextWords = {{
    {"autoSize", 1},   {"background", 2}, {"backgroundColor", 3}, {"border", 4},      {"borderColor", 5},
    {"hscroll", 6},    {"length", 7},     {"maxChars", 8},        {"maxscroll", 9},   {"multiline", 10},
    {"scroll", 11},    {"text", 12},      {"textColor", 13},      {"textHeight", 14}, {"textWidth", 15},
    {"type", 16},      {"variable", 17},  {"wordWrap", 18},       {"_height", 19},    {"_width", 20},
    {"getNewTextFormat", 21}, {"setTextFormat", 22}, {"getTextFormat", 23},
}};

constexpr WordTable<36, 128> kObjectTable(kObjectWords, 3, 8);
// Twice 73 is 146, so 128 slots would fail the assertion. The bounds come from "_x" (2) and
// "createEmptyMovieClip" (20).
constexpr WordTable<73, 256> kSpriteTable(kSpriteWords, 2, 20);
constexpr WordTable<23, 64> kTextTable(kTextWords, 4, 16);
}  // namespace

const IvoxWordEntry* ObjectIndex::in_word_set(const char* text, unsigned int length) {
  return kObjectTable.Find(text, length);
}
const IvoxWordEntry* SpriteMembersIndex::in_word_set(const char* text, unsigned int length) {
  return kSpriteTable.Find(text, length);
}
const IvoxWordEntry* TextMembersIndex::in_word_set(const char* text, unsigned int length) {
  return kTextTable.Find(text, length);
}
