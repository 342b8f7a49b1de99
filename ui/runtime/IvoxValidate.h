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

// What resolve patches inside action streams, found by the validating walk
// so that resolve need not decode a stream again. Resolve walks records,
// timelines and controls itself and meets the streams in the validator's
// order (the root's timeline, then every sprite and button in table order);
// each stream's entries end with IvoxPlan_StreamEnd. An entry is a 4-aligned
// movie offset with its kind in the low two bits.
enum IvoxPlanEntry : u32 {
  IvoxPlan_Pointer = 0,    // a pointer word: offset -> address (0 stays 0)
  IvoxPlan_Items = 1,      // a push item list operand: count, pointer to indexes
  IvoxPlan_StreamEnd = 3,  // the stream's last entry (offset 0)
};
class IvoxLoadPlan {
 public:
  explicit IvoxLoadPlan(const IvoxValidateScratch& scratch) : m_s(scratch) {}
  ~IvoxLoadPlan() { Clear(); }
  IvoxLoadPlan(const IvoxLoadPlan&) = delete;
  IvoxLoadPlan& operator=(const IvoxLoadPlan&) = delete;

  const u32* Words() const { return m_p; }
  u32 Size() const { return m_n; }
  // Label table slots of every timeline with labels, added up.
  u32 LabelSlots() const { return m_labelSlots; }
  void Clear();

 private:
  friend class IvoxPlanWriter;
  const IvoxValidateScratch m_s;
  u32* m_p = nullptr;
  u32 m_n = 0, m_cap = 0, m_labelSlots = 0;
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
