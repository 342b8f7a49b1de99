// The validator of stored interface-movie images: one walk over the movie
// data and the constant table against their sizes, before anything is
// resolved. Everything the loader and the stream walker will read or rewrite
// is checked: offsets, counts, texts, character indexes and types, constant
// indexes and kinds, opcodes and operands, branches, function bodies,
// timeline depths, and references that would loop (a button holding itself,
// a sprite placing itself). Structures the loader rewrites may not overlap.
#pragma once
#include "platform/types.h"

// Scratch memory for the walk (about the image's size), given back before
// the call returns. The runtime passes the host's callbacks.
struct IvoxValidateScratch {
  void* (*alloc)(u32 size);
  void (*free)(void* block, u32 size);
};

// What resolve patches, found by the validating walk so that resolve need
// not decode the image again. Pointer words (offset -> address, 0 stays 0)
// are bits of a map, one bit per 4-byte word of the movie: their order does
// not matter. Everything else is a list in walk order (the root's timeline,
// then every sprite and button in table order), one word per entry, a
// 4-aligned movie offset with its kind in the low two bits (IvoxPlanEntry);
// a label entry is followed by its frame number. Records' own fields,
// character slots, the import and export tables are in neither: resolve walks
// the character table for those, calling the host in table order.
enum IvoxPlanEntry : u32 {
  IvoxPlan_Items = 1,     // a push item list operand: count, pointer to indexes
  IvoxPlan_Label = 2,     // a label control; the next word is its frame
  IvoxPlan_Timeline = 3,  // a timeline's end: its movie, whose label table is made
};
class IvoxLoadPlan {
 public:
  explicit IvoxLoadPlan(const IvoxValidateScratch& scratch) : m_s(scratch) {}
  ~IvoxLoadPlan() { Clear(); }
  IvoxLoadPlan(const IvoxLoadPlan&) = delete;
  IvoxLoadPlan& operator=(const IvoxLoadPlan&) = delete;

  // Bit k of word i: the pointer word at movie offset 256 * i + 4 * k.
  const u64* PointerBits() const { return m_bits; }
  u32 PointerBitWords() const { return m_nBits; }
  const u32* Words() const { return m_p; }
  u32 Size() const { return m_n; }
  // Label table slots of every timeline with labels, added up.
  u32 LabelSlots() const { return m_labelSlots; }
  void Clear();

 private:
  friend class IvoxPlanWriter;
  const IvoxValidateScratch m_s;
  u64* m_bits = nullptr;
  u32* m_p = nullptr;
  u32 m_nBits = 0, m_n = 0, m_cap = 0, m_labelSlots = 0;
};

// Answers true when the image is sound; otherwise false with the reason in
// why (NUL-terminated, cut to whySize). plan, when given, receives what
// resolve patches (emptied on a refusal). canonical, when given, tells whether
// a sound image is in the form that unresolve writes (runtime fields at
// their stored values, constant items numbered in walk order): only such an
// image comes back from the runtime byte for byte.
bool IvoxValidateImage(const u8* movie, u32 movieSize, const u8* constants, u32 constantSize,
                       const IvoxValidateScratch& scratch, char* why, u32 whySize, bool* canonical = nullptr,
                       IvoxLoadPlan* plan = nullptr);

// A label table's capacity for n labels (a power of two, at least 2).
constexpr u32 IvoxLabelTableCapacity(u32 n) {
  u32 c = 2;
  while (c < (n > 1 ? 2 * n : 2) && c < 65536) c *= 2;
  return c;
}

// How deep sprites may nest inside one another on the timeline.
constexpr int kIvoxMaxTimelineNesting = 128;
