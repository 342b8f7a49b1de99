// The script Array class and the array literal opcode.
#include "ui/runtime/IvoxArray.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/IvoxWordTable.h"
#include "ui/runtime/Ivox_local.h"

// Implements the script array as one growable block of slots plus a hash that is consulted for
// names that are neither built-in members nor whole numbers. A slot is a value pointer whose
// lowest bit marks a garbage-collected value, and a zero slot is a hole that reads as undefined.
// Each filled slot owns one reference, and slots at or past the length stay zero, which set relies
// on when it releases whatever a slot held before. Member lookup hands out cached native methods,
// which fetch their arguments by index and mostly store through set; moves within the block shift
// the raw slots without touching reference counts. Sorting works on a held copy, because a script
// comparator can change the array while it runs.
IvoxCIH* IvoxScriptFunctionInstance(IvoxValue* function);

namespace {
// The codes index s_methods and kRoutines, which are sized by kSortOn. kToString lies just past
// their end, so it must be mapped to another code before it is used as an index.
enum : s32 {
  kLength = 1, kConcat, kJoin, kPop, kPush, kShift, kUnshift, kReverse, kSort, kSplice, kSlice, kSortOn, kToString
};
constexpr ivoxwords::Table<13, 32> kArrayMembers{std::array<IvoxWordEntry, 13>{{
    {"length", kLength}, {"concat", kConcat}, {"join", kJoin}, {"pop", kPop}, {"push", kPush},
    {"shift", kShift}, {"unshift", kUnshift}, {"reverse", kReverse}, {"sort", kSort}, {"splice", kSplice},
    {"slice", kSlice}, {"sortOn", kSortOn}, {"toString", kToString},
}}};

// Method caches by member code (toString shares join's).
IvoxNativeFunction* s_methods[kSortOn + 1] = {};
// Indexed by member code, so the order must follow the enum. Entries 0 and kLength are null
// because no method has code 0 and the lookup answers length itself.
const IvoxNativeRoutine kRoutines[kSortOn + 1] = {
    nullptr,
    nullptr,
    IvoxArray::sMethod_concat,
    IvoxArray::sMethod_join,
    IvoxArray::sMethod_pop,
    IvoxArray::sMethod_push,
    IvoxArray::sMethod_shift,
    IvoxArray::sMethod_unshift,
    IvoxArray::sMethod_reverse,
    IvoxArray::sMethod_sort,
    IvoxArray::sMethod_splice,
    IvoxArray::sMethod_slice,
    IvoxArray::sMethod_sortOn,
};

// Shared by every array and by all the places that refuse a length, so the limit is reported once
// per run and not once per array.
bool s_capReported = false;

// Null for a missing value or another kind. The methods test this first and answer undefined,
// since a script can call them on any object.
IvoxArray* Self(IvoxValue* v) { return v && v->isKind(IvoxVFT_Array) ? static_cast<IvoxArray*>(v) : nullptr; }
IvoxValue* Arg(int i, int argc) { return IvoxArg(i, argc); }
// A missing argument counts as 0.
int IntArg(int i, int argc) {
  IvoxValue* v = Arg(i, argc);
  return v ? v->toInteger() : 0;
}
// A name parsed as a whole base-10 integer (white space and a sign first).
bool WholeInteger(const char* name, long* out) {
  if (!*name) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(name, &end, 10);
  if (*end || end == name) return false;
  *out = errno == ERANGE ? (v < 0 ? LONG_MIN : LONG_MAX) : v;
  return true;
}
// A long can be wider than an int, and a plain cast could turn a huge index into a small one that
// names a real element.
int ClampInt(long v) { return v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : int(v); }
}  // namespace

// ---------------------------------------------------------------------------
// Storage
// ---------------------------------------------------------------------------
uintptr_t IvoxArray::Tag(IvoxValue* v) { return reinterpret_cast<uintptr_t>(v) | (v->IsGarbageCollected() ? 1u : 0u); }
void IvoxArray::ReleaseSlot(uintptr_t s) {
  if (s) Slot(s)->Release();
}

// Passes a value that was just taken out of a slot to the caller, along with the duty to give up
// the slot's reference. If that was the last reference, releasing it now could destroy the value
// before the script sees it, so the count is set to 0 directly and the value is queued for a later
// release. The flag marks it as queued, and a value already flagged is not queued again.
IvoxValue* IvoxArray::HandBack(IvoxValue* v) {
  if (v->getRefCount() == 1 && !v->IsReleaseAtEnd() && gpValuesToRelease) {
    v->setRefCount(0);
    v->SetReleaseAtEnd();
    gpValuesToRelease->PushValue(v);
  } else {
    v->Release();
  }
  return v;
}

IvoxArray::~IvoxArray() {
  for (int i = 0; i < m_iLength; ++i) {
    const uintptr_t s = m_pElements[i];
    // Only untagged elements are released here. The collectable ones belong to DestroyGCPointers,
    // and a tagged slot still present at this point is left alone.
    if (s && !(s & 1)) {
      m_pElements[i] = 0;
      Slot(s)->Release();
    }
  }
  if (m_pElements) IvoxMemFree(m_pElements);
}

// Counts every slot, holes and plain values included, and then the hash's pointers. With 3
// elements, indexes 0 to 2 are slots and index 3 is the hash's pointer 0.
int IvoxArray::GetNumGCPointers() const { return m_hash.GetNumGCPointers() + (m_pElements ? m_iLength : 0); }
IvoxValue* IvoxArray::GetGCPointer(int i) const {
  const int n = m_pElements ? m_iLength : 0;
  // Null for a hole or an untagged value, so a caller walking the indexes has to accept nulls.
  if (i < n) return (m_pElements[i] & 1) ? Slot(m_pElements[i]) : nullptr;
  return m_hash.GetGCPointer(i - n);
}
// Reaches the same pointers as the indexed walk but skips the null entries. The block can be null
// only while the length is 0, when the loop does not run.
void IvoxArray::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  for (int i = 0; i < m_iLength; ++i)
    if (m_pElements[i] & 1) visit(Slot(m_pElements[i]));
  m_hash.VisitGCPointers(visit);
}
void IvoxArray::DestroyGCPointers() {
  m_hash.DestroyGCPointers();
  for (int i = 0; i < m_iLength; ++i) {
    const uintptr_t s = m_pElements[i];
    if (s & 1) {
      // The slot is cleared before the release, because in a cycle the release can lead back to
      // this array, which must not find the reference a second time. The length stays, so the
      // element becomes a hole.
      m_pElements[i] = 0;
      Slot(s)->Release();
    }
  }
}

// Makes room for n slots without changing the length. False means n is over the limit and nothing
// was changed.
bool IvoxArray::_reserve(int n) {
  if (n <= m_iCapacity) return true;
  if (n > kMaxLength) {
    if (!s_capReported) IvoxReport("array of more than %d elements refused", kMaxLength);
    s_capReported = true;
    return false;
  }
  // Capacity doubles from 8, so a request for 9 slots gives 16 and repeated pushes copy the block
  // only now and then.
  int cap = 8;
  while (cap < n) cap *= 2;
  auto* slots = static_cast<uintptr_t*>(IvoxMemAlloc(u32(cap) * u32(sizeof(uintptr_t))));
  // New slots must start as zero: set treats any other content as an old element and releases it.
  std::memset(slots, 0, size_t(cap) * sizeof(uintptr_t));
  if (m_pElements) {
    // The raw slots move with their references, so no counts change.
    std::memcpy(slots, m_pElements, size_t(m_iCapacity) * sizeof(uintptr_t));
    IvoxMemFree(m_pElements);
  }
  m_pElements = slots;
  m_iCapacity = cap;
  return true;
}

// Stores value at index and grows the array as needed. Writing index 5 of a 2-element array makes
// the length 6 and leaves 2 to 4 as holes. A negative index or one at the limit is ignored, and
// null is stored as undefined.
void IvoxArray::set(int index, IvoxValue* value) {
  if (index < 0 || index >= kMaxLength || !_reserve(index + 1)) {
    if (index >= kMaxLength && !s_capReported) IvoxReport("array of more than %d elements refused", kMaxLength);
    if (index >= kMaxLength) s_capReported = true;
    return;
  }
  if (!value) value = gpUndefinedValue;
  // The new reference is taken before the old one is given up, so storing the value a slot already
  // holds cannot destroy it.
  value->AddRef();
  const uintptr_t old = m_pElements[index];
  m_pElements[index] = Tag(value);
  if (index >= m_iLength) m_iLength = index + 1;
  // Released last, when slot and length are already up to date, because a release can set off
  // further work that looks at this array.
  ReleaseSlot(old);
}

IvoxValue* IvoxArray::get(int index) const {
  if (index < 0 || index >= m_iLength || !m_pElements[index]) return gpUndefinedValue;
  return Slot(m_pElements[index]);
}

int IvoxArray::_isIndex(const char* name) {
  long v = 0;
  char* end = nullptr;
  v = std::strtol(name, &end, 10);
  // strtol gives 0 both for a real zero and for no number at all, so a zero result counts only
  // when the name starts with the digit 0: "0" passes, "abc" does not.
  return v != 0 || name[0] == '0';
}

void IvoxArray::toString(KivStringC& out, const char* separator) const {
  out.Clear();
  // An array that contains itself, or nesting deep enough to exhaust the
  // native stack, gives the empty text.
  static int s_depth = 0;
  if (m_bConverting || s_depth >= kMaxTextNesting) return;
  m_bConverting = true;
  ++s_depth;
  KivStringC text;
  for (int i = 0; i < m_iLength; ++i) {
    // A hole adds no text but keeps its separators: 1, hole, 3 joins as "1,,3".
    if (m_pElements[i]) {
      Slot(m_pElements[i])->toString(text);
      out += text;
    }
    if (i + 1 < m_iLength) out += separator;
  }
  --s_depth;
  m_bConverting = false;
}

// ---------------------------------------------------------------------------
// Members
// ---------------------------------------------------------------------------
IvoxValue* IvoxArray::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  // The built-in names are served only when there is a self value, and they come before any hash
  // entry of the same name.
  if (self) {
    if (const IvoxWordEntry* e = kArrayMembers.Find(name->c_str(), name->Size())) {
      if (e->id == kLength) return IvoxInteger::Create(m_iLength);
      // toString runs join, which uses a comma when it gets no argument.
      const int code = e->id == kToString ? kJoin : e->id;
      return IvoxMethod(s_methods[code], kRoutines[code]);
    }
  }
  long index;
  // A whole number is answered from the slots alone. A negative index or one past the end gives
  // undefined without a look in the hash.
  if (WholeInteger(name->c_str(), &index)) return get(ClampInt(index));
  IvoxValue* v = m_hash.Lookup(name);
  return v ? v : gpUndefinedValue;
}

int IvoxArray::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  // Answers 0 for a name it does not take as an element; "length" is one of those.
  if (!_isIndex(name->c_str())) return 0;
  set(ClampInt(std::strtol(name->c_str(), nullptr, 10)), value);
  return 1;
}

void IvoxArray::CleanNativeFunctions() { IvoxCleanMethods(s_methods); }

// ---------------------------------------------------------------------------
// Methods
// ---------------------------------------------------------------------------
IvoxValue* IvoxArray::sMethod_concat(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  auto* r = new IvoxArray();
  r->AddRef();  // kept while elements are stored
  for (int i = 0; i < a->m_iLength; ++i) r->set(r->m_iLength, a->get(i));
  for (int k = 0; k < argc; ++k) {
    IvoxValue* v = Arg(k, argc);
    // An array argument is opened one level only: [1] with the arguments [2,[3]] and 4 gives
    // [1,2,[3],4]. Holes are read through get, so the result holds undefined in their place.
    if (IvoxArray* inner = Self(v)) {
      const int n = inner->m_iLength;
      for (int i = 0; i < n; ++i) r->set(r->m_iLength, inner->get(i));
    } else {
      r->set(r->m_iLength, v);
    }
  }
  r->Release();
  return r;
}

IvoxValue* IvoxArray::sMethod_join(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  KivStringC sep(",");
  if (argc > 0) Arg(0, argc)->toString(sep);
  KivStringC out;
  a->toString(out, sep.c_str());
  return IvoxString::Create(out);
}

IvoxValue* IvoxArray::sMethod_pop(IvoxValue* thisValue, int) {
  IvoxArray* a = Self(thisValue);
  if (!a || a->m_iLength == 0) return gpUndefinedValue;
  const uintptr_t s = a->m_pElements[--a->m_iLength];
  // Cleared so that the slot past the new length is zero again; its reference now passes through
  // HandBack.
  a->m_pElements[a->m_iLength] = 0;
  return s ? HandBack(Slot(s)) : gpUndefinedValue;
}

IvoxValue* IvoxArray::sMethod_push(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  // The length is read again for each argument because set moves it. At the limit set stores
  // nothing and the length returned stays as it was.
  for (int i = 0; i < argc; ++i) a->set(a->m_iLength, Arg(i, argc));
  return IvoxInteger::Create(a->m_iLength);
}

IvoxValue* IvoxArray::sMethod_shift(IvoxValue* thisValue, int) {
  IvoxArray* a = Self(thisValue);
  if (!a || a->m_iLength == 0) return gpUndefinedValue;
  const uintptr_t s = a->m_pElements[0];
  std::memmove(a->m_pElements, a->m_pElements + 1, size_t(a->m_iLength - 1) * sizeof(uintptr_t));
  // After the move the last element stands in two slots with one reference, so the stale copy has
  // to be zeroed.
  a->m_pElements[--a->m_iLength] = 0;
  return s ? HandBack(Slot(s)) : gpUndefinedValue;
}

IvoxValue* IvoxArray::sMethod_unshift(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  // Room is made before anything moves; if it is refused, the array is unchanged and its old
  // length is returned.
  if (argc > 0 && a->_reserve(a->m_iLength + argc)) {
    std::memmove(a->m_pElements + argc, a->m_pElements, size_t(a->m_iLength) * sizeof(uintptr_t));
    a->m_iLength += argc;
    for (int i = 0; i < argc; ++i) {
      // After the move this slot can still show an element that now lives argc places further on.
      // Without the zero, set would release that element's only slot reference.
      a->m_pElements[i] = 0;
      a->set(i, Arg(i, argc));
    }
  }
  return IvoxInteger::Create(a->m_iLength);
}

IvoxValue* IvoxArray::sMethod_reverse(IvoxValue* thisValue, int) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  // Swaps raw slots, so tags and references travel with them. The middle element of an odd length
  // stays put.
  for (int i = 0, j = a->m_iLength - 1; i < j; ++i, --j) {
    const uintptr_t t = a->m_pElements[i];
    a->m_pElements[i] = a->m_pElements[j];
    a->m_pElements[j] = t;
  }
  return a;
}

// ---------------------------------------------------------------------------
// Sorting: a private copy, each element held while the comparisons run, is
// merge-sorted (stable, and safe whatever a comparator answers) and stored
// back in place of what the array then holds. The comparator and the field
// name belong to the call, so a sort started inside a comparator is its own.
// ---------------------------------------------------------------------------
namespace {
struct SortContext {
  IvoxValue* comparator;  // script or native function, or null
  const KivStringC* field;
  int Compare(IvoxValue* a, IvoxValue* b) const;
};

// Strips the tag bit; a hole becomes undefined, so comparisons never get a null.
IvoxValue* Element(uintptr_t s) {
  return s ? reinterpret_cast<IvoxValue*>(s & ~uintptr_t(1)) : gpUndefinedValue;
}

// Compares as text, byte by byte, so the number 10 sorts before 9.
int DefaultCompare(IvoxValue* a, IvoxValue* b) {
  KivStringC ta, tb;
  a->toString(ta);
  b->toString(tb);
  return std::strcmp(ta.c_str(), tb.c_str());
}

// Two objects compare by the named member and two arrays by the element at the field's number.
// Mixed kinds, other kinds and objects lacking the member count as equal and so keep their order.
int FieldCompare(IvoxValue* a, IvoxValue* b, const KivStringC& field) {
  if (a->isKind(IvoxVFT_Object) && b->isKind(IvoxVFT_Object)) {
    IvoxValue* x = static_cast<IvoxObject*>(a)->m_hash.Lookup(field);
    IvoxValue* y = static_cast<IvoxObject*>(b)->m_hash.Lookup(field);
    return x && y ? DefaultCompare(x, y) : 0;
  }
  if (a->isKind(IvoxVFT_Array) && b->isKind(IvoxVFT_Array)) {
    const int i = std::atoi(field.c_str());
    return DefaultCompare(static_cast<IvoxArray*>(a)->get(i), static_cast<IvoxArray*>(b)->get(i));
  }
  return 0;
}

// The temporaries a comparison makes (its result, the values its body
// computes) are garbage once its result is read, and no stack slot of the
// caller holds them: they go at once rather than piling up, one set per
// comparison, until the running script ends.
int ScriptCompare(IvoxValue* fn, IvoxValue* a, IvoxValue* b) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  // Once the script has aborted, comparisons answer 0 without a call. The merge then runs to its
  // end and SortArray can still put the elements back.
  if (in.Aborted()) return 0;
  // Taken before the call, so that only what the comparison queues is released afterwards and
  // values queued earlier survive.
  const int queued = gpValuesToRelease ? gpValuesToRelease->Count() : 0;
  // Pushed in reverse order, which leaves a on top.
  if (!in.push(b)) return 0;
  if (!in.push(a)) return 0;
  IvoxValue* self = IvoxScriptFunctionInstance(fn);
  in.callFunction(self ? self : gpUndefinedValue, fn, 2);
  if (in.Aborted()) return 0;
  IvoxValue* r = in.top();
  // The result is read before the pop and the release below, either of which may destroy it.
  const int c = r ? r->toInteger() : 0;
  if (r) in.pop();
  if (gpValuesToRelease) gpValuesToRelease->ReleaseValuesAbove(queued);
  return c;
}

// A field takes precedence over a comparator; with neither, the text decides.
int SortContext::Compare(IvoxValue* a, IvoxValue* b) const {
  if (field) return FieldCompare(a, b, *field);
  if (comparator) return ScriptCompare(comparator, a, b);
  return DefaultCompare(a, b);
}

// The elements lie anywhere in the heap and a comparison reads both: the next
// candidates from either side start loading while this one runs.
inline void PrefetchElement(uintptr_t s) { __builtin_prefetch(reinterpret_cast<const void*>(s & ~uintptr_t(1))); }

// Merges bottom-up in runs of 1, 2, 4 and so on. With n = 5 the last pass has width 4 and merges
// items 0 to 3 with item 4. Each step writes exactly one slot, so contradictory answers from a
// comparator can spoil the order but never lose or double an element.
void MergeSort(uintptr_t* items, uintptr_t* scratch, int n, const SortContext& ctx) {
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      // Both bounds stop at n, so a leftover run without a partner is simply copied.
      const int mid = lo + width < n ? lo + width : n;
      const int hi = lo + 2 * width < n ? lo + 2 * width : n;
      int i = lo, j = mid, k = lo;
      if (hi < n) PrefetchElement(items[hi]);  // the next merge's first pair
      if (hi + width < n) PrefetchElement(items[hi + width]);
      while (i < mid && j < hi) {
        if (i + 1 < mid) PrefetchElement(items[i + 1]);
        if (j + 1 < hi) PrefetchElement(items[j + 1]);
        // The right item goes first only when it is strictly smaller; taking it on a tie would
        // break stability.
        if (ctx.Compare(Element(items[j]), Element(items[i])) < 0)
          scratch[k++] = items[j++];
        else
          scratch[k++] = items[i++];
      }
      while (i < mid) scratch[k++] = items[i++];
      while (j < hi) scratch[k++] = items[j++];
    }
    std::memcpy(items, scratch, size_t(n) * sizeof(uintptr_t));
  }
}
}  // namespace

namespace {
// elements and length refer to the array's own fields, so they follow any growth or reallocation a
// comparator causes. Fewer than two elements need no work.
void SortArray(IvoxArray* a, uintptr_t*& elements, int& length, const SortContext& ctx) {
  const int n = length;
  if (n < 2) return;
  // The comparator may drop the last outside reference to the array, so the sort keeps its own
  // until the end.
  a->AddRef();
  const size_t bytes = size_t(n) * sizeof(uintptr_t);
  auto* items = static_cast<uintptr_t*>(IvoxMemAlloc(u32(bytes)));
  auto* scratch = static_cast<uintptr_t*>(IvoxMemAlloc(u32(bytes)));
  std::memcpy(items, elements, bytes);
  for (int i = 0; i < n; ++i) {
    if (i + 8 < n) PrefetchElement(items[i + 8]);
    // Holds each element in case the comparator removes it from the array. These references later
    // become the array's own.
    if (items[i]) Element(items[i])->AddRef();
  }
  if (ctx.comparator) ctx.comparator->AddRef();
  MergeSort(items, scratch, n, ctx);
  if (ctx.comparator) ctx.comparator->Release();
  // What the array holds now (a comparator may have changed it) goes; the
  // sorted copy takes over its references.
  for (int i = 0; i < length; ++i) {
    const uintptr_t s = elements[i];
    // Emptied before the release, so nothing reached through the release finds a value that is
    // going away.
    elements[i] = 0;
    if (s) Element(s)->Release();
  }
  length = 0;
  a->_reserve(n);
  std::memcpy(elements, items, bytes);
  // Slots past n were zeroed by the loop above, so elements that a comparator added are gone and
  // the length is n again.
  length = n;
  IvoxMemFree(items);
  IvoxMemFree(scratch);
  a->Release();
}
}  // namespace

IvoxValue* IvoxArray::sMethod_sort(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  SortContext ctx{argc > 0 ? Arg(0, argc) : nullptr, nullptr};
  SortArray(a, a->m_pElements, a->m_iLength, ctx);
  return gpUndefinedValue;
}

IvoxValue* IvoxArray::sMethod_sortOn(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  // Without a field name the array is left as it was.
  if (!a || argc <= 0) return gpUndefinedValue;
  KivStringC field;
  Arg(0, argc)->toString(field);
  SortContext ctx{nullptr, &field};
  SortArray(a, a->m_pElements, a->m_iLength, ctx);
  return gpUndefinedValue;
}

// Start and count are clamped to the elements there are, so a negative one
// or a start past the end cannot reach outside the storage.
IvoxValue* IvoxArray::sMethod_splice(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a || argc <= 0) return gpUndefinedValue;
  const int len = a->m_iLength;
  long start = IntArg(0, argc);
  // A negative start counts from the end: -2 with 5 elements is 3. One still negative after that
  // becomes 0.
  if (start < 0) start += len;
  if (start < 0) start = 0;
  if (start > len) start = len;
  // With only a start given, everything from there on is removed.
  long count = len - start;
  if (argc > 1) count = IntArg(1, argc);
  if (count > len - start) count = len - start;
  if (count < 0) count = 0;
  const int s = int(start), c = int(count);
  if (c > 0) {
    // The removed slots are set aside and released only once the array is consistent again,
    // because those releases can reach it.
    auto* removed = static_cast<uintptr_t*>(IvoxMemAlloc(u32(c) * u32(sizeof(uintptr_t))));
    std::memcpy(removed, a->m_pElements + s, size_t(c) * sizeof(uintptr_t));
    std::memmove(a->m_pElements + s, a->m_pElements + s + c, size_t(len - s - c) * sizeof(uintptr_t));
    std::memset(a->m_pElements + len - c, 0, size_t(c) * sizeof(uintptr_t));
    a->m_iLength -= c;
    // A removed element may hold a reference to this array, so it is kept alive while they go.
    a->AddRef();
    for (int i = 0; i < c; ++i) a->ReleaseSlot(removed[i]);
    IvoxMemFree(removed);
    a->Release();
  }
  // Arguments after start and count are inserted at start: splice(1, 2, x) on [a,b,c,d] first
  // leaves [a,d], then gives [a,x,d]. With a lone start n is -1 and nothing is inserted.
  const int n = argc - 2;
  if (n > 0 && a->_reserve(a->m_iLength + n)) {
    std::memmove(a->m_pElements + s + n, a->m_pElements + s, size_t(a->m_iLength - s) * sizeof(uintptr_t));
    a->m_iLength += n;
    for (int i = 0; i < n; ++i) {
      // The slot may still show an element that has moved up, so it is zeroed before set can
      // release it.
      a->m_pElements[s + i] = 0;
      a->set(s + i, Arg(2 + i, argc));
    }
  }
  return a;
}

IvoxValue* IvoxArray::sMethod_slice(IvoxValue* thisValue, int argc) {
  IvoxArray* a = Self(thisValue);
  if (!a) return gpUndefinedValue;
  const int len = a->m_iLength;
  long start = 0, end = len;
  if (argc > 0) {
    start = IntArg(0, argc);
    if (start < 0) start += len;
  }
  if (argc > 1) {
    end = IntArg(1, argc);
    if (end < 0)
      end += len;
    else if (end > len)
      end = len;
  }
  // A reversed range, or a bound still negative after adding the length, gives undefined; start
  // equal to end gives an empty array. For 5 elements, slice(-2) copies 3 and 4.
  if (start > end || start < 0 || end < 0) return gpUndefinedValue;
  auto* r = new IvoxArray();
  r->AddRef();
  for (long i = start; i < end; ++i) r->set(r->m_iLength, a->get(int(i)));
  r->Release();
  return r;
}

// A single non-negative integer, or a float without a fraction, is a length; anything else is the
// list of elements. So 3 gives three elements and 1.5 gives an array holding 1.5.
IvoxArray* IvoxArray::Construct(int argc) {
  auto* a = new IvoxArray();
  a->AddRef();
  IvoxValue* only = argc == 1 ? Arg(0, argc) : nullptr;
  if (only && ((only->isInteger() && only->toInteger() >= 0) ||
               (only->isFloat() && std::fmod(IvoxFloat::GetFloat(only), 1.0f) == 0.0f))) {
    long n = only->toInteger();
    if (n > kMaxLength) {
      if (!s_capReported) IvoxReport("array of more than %d elements refused", kMaxLength);
      s_capReported = true;
      n = kMaxLength;
    }
    // Storing undefined in the last place sets the length and leaves the earlier slots as holes.
    if (n > 0) a->set(int(n - 1), gpUndefinedValue);
  } else {
    for (int i = 0; i < argc; ++i) a->set(i, Arg(i, argc));
  }
  a->Release();
  return a;
}

// ---------------------------------------------------------------------------
// InitArray: element 0 is the value on top.
// ---------------------------------------------------------------------------
namespace {
// Takes the element count from the top of the stack, then that many values, and pushes the array
// in their place. A negative count gives an empty array.
void _FunctionIvoxActionInitArray(IvoxActionInterpreter* in, IvoxActionInterpreter::LocalContextT*) {
  IvoxValue* top = in->top();
  if (!top) {
    in->Abort("value stack empty");
    return;
  }
  int count = top->toInteger();
  in->pop();
  if (count < 0) count = 0;
  if (count > in->StackCount()) count = in->StackCount();  // what is not there is not taken
  auto* a = new IvoxArray();
  a->AddRef();
  // All the values are stored before any is popped, so the array holds its own references when
  // they leave the stack.
  for (int i = 0; i < count; ++i) a->set(i, in->at(i));
  for (int i = 0; i < count; ++i) in->pop();
  in->push(a);
  a->Release();
}

const IvoxActionInterpreter::RegisterHandlers s_arrayHandlers{{IvoxActionInitArray, _FunctionIvoxActionInitArray}};
}  // namespace
