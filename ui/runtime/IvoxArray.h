// The script Array: a growable vector of script values with holes, its
// members, numeric member names as element indexes, and its text form.
//
// A slot is 0 for a hole, else the element's address with bit 0 set when
// the element is collectable; the array holds one reference on each element.
// The collector releases the collectable elements (DestroyGCPointers), the
// destructor the others, so each is released once however the array dies.
#pragma once
#include <cstdint>

#include "ui/runtime/IvoxObjects.h"

class IvoxArray : public IvoxObject {
 public:
  // One array holds at most this many elements; a store past it is refused
  // and reported once.
  static constexpr int kMaxLength = 1 << 20;
  // Arrays nested deeper than this inside one text conversion give the
  // empty text.
  static constexpr int kMaxTextNesting = 256;

  IvoxArray() : IvoxObject(8, IvoxVFT_Array) {}
  ~IvoxArray() override;

  int GetNumGCPointers() const override;
  IvoxValue* GetGCPointer(int i) const override;
  void VisitGCPointers(void (*visit)(IvoxValue*)) const override;
  void DestroyGCPointers() override;
  IvoxValue* objectMemberLookup(IvoxValue* context, const KivStringC* name) const override;
  int objectMemberSet(IvoxValue* context, const KivStringC* name, IvoxValue* value) override;
  void toStringOwn(KivStringC& out) const override { toString(out, ","); }

  // Room for at least n slots; false when n is past the cap.
  bool _reserve(int n);
  // Stores value at index (a negative index or one past the cap: nothing).
  void set(int index, IvoxValue* value);
  // The element, or the undefined value for a hole or outside [0, length).
  IvoxValue* get(int index) const;
  int Length() const { return m_iLength; }
  // The elements' texts joined by separator; an array already being
  // converted (it contains itself) or nested too deep gives the empty text.
  void toString(KivStringC& out, const char* separator) const;
  // Whether an assignment name counts as an index.
  static int _isIndex(const char* name);

  static IvoxValue* sMethod_concat(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_join(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_pop(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_push(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_shift(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_unshift(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_reverse(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_sort(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_sortOn(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_splice(IvoxValue* thisValue, int argc);
  static IvoxValue* sMethod_slice(IvoxValue* thisValue, int argc);
  static void CleanNativeFunctions();

  // The array `new Array(...)` builds from the arguments on the stack.
  static IvoxArray* Construct(int argc);

 private:
  static IvoxValue* Slot(uintptr_t s) { return reinterpret_cast<IvoxValue*>(s & ~uintptr_t(1)); }
  static uintptr_t Tag(IvoxValue* v);
  void ReleaseSlot(uintptr_t s);
  // Hands a removed element back as a temporary that owns the array's
  // reference, so every caller sees it freed once.
  static IvoxValue* HandBack(IvoxValue* v);

  uintptr_t* m_pElements = nullptr;
  int m_iCapacity = 0;
  int m_iLength = 0;
  mutable bool m_bConverting = false;
};
