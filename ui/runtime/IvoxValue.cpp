// Script values: reference counting, the pending-release vector, conversions
// and the small value classes.
#include "ui/runtime/IvoxValue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/StringPool.h"

// Script values live and die here: the code creates, counts, converts and frees them. A
// constructor queues the new value in gpValuesToRelease, and a flush later keeps it if its count
// is nonzero or tears it down through ForceDelete. Release can put a value back in that queue, so
// the release-at-end bit records whether one entry is already waiting. Conversions test the
// defined bit first, then switch on the kind bits to choose the cast.
IvoxValueVector* gpValuesToRelease = nullptr;
IvoxValue* gpUndefinedValue = nullptr;
IvoxValue* gpExternValue = nullptr;

namespace {
constexpr u32 kDefinedBit = 0x8000u;
constexpr u32 kReleaseAtEndBit = 0x40000000u;
}  // namespace

// Without a vector the flag must come off again: Release returns early while it is set, so the
// value would never be freed.
IvoxValue::IvoxValue(IvoxVirtualFunctionTable_Indices kind)
    : nValueData((kind & 0x3F) | kDefinedBit | kReleaseAtEndBit), nRefCount(0) {
  if (gpValuesToRelease)
    gpValuesToRelease->PushValue(this);
  else
    ClearReleaseAtEnd();
}
// Stays out of the queue with the flag clear, so no flush can free it while its count is still 0.
IvoxValue::IvoxValue(IvoxVirtualFunctionTable_Indices kind, CIH_ONLY)
    : nValueData((kind & 0x3F) | kDefinedBit), nRefCount(0) {}

void* IvoxValue::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
// The virtual destructor makes size that of the derived object, matching what operator new asked
// for.
void IvoxValue::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

void IvoxValue::AddRef() { ++nRefCount; }

void IvoxValue::Release() {
  if (nRefCount == 0) {  // an unbalanced release must not wrap the count
    IvoxReport("release of a value that holds no reference (kind %u)", unsigned(getVtblIndex()));
    return;
  }
  // A flagged value is already queued, and a second entry would make the flush delete it twice.
  if (--nRefCount != 0 || IsReleaseAtEnd()) return;
  // Set even when the value is deleted below, so an AddRef and Release pair during teardown stops
  // at the test above instead of deleting again.
  SetReleaseAtEnd();
  if (gpValuesToRelease && gpValuesToRelease->HasRoom()) {
    gpValuesToRelease->PushValue(this);
    return;
  }
  ForceDelete();
}

void IvoxValue::ForceDelete() {
  PreDestroy();
  DestroyGCPointers();
  DeleteThis();
}

IvoxValue* IvoxValue::objectMemberLookup(IvoxValue*, const KivStringC*) const { return nullptr; }
// Returning 0 means the write was not taken, and setVariable goes on to store it in a table.
int IvoxValue::objectMemberSet(IvoxValue*, const KivStringC*, IvoxValue*) { return 0; }
void IvoxValue::toStringOwn(KivStringC& out) const { out.Clear(); }
void IvoxValue::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  const int n = GetNumGCPointers();
  for (int i = 0; i < n; ++i)
    if (IvoxValue* p = GetGCPointer(i)) visit(p);
}

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
namespace {
// Truncation toward zero; NaN and values beyond the range saturate low/high.
int FloatToInt(float f) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(f)) return int(0x80000000u);
  if (f >= 2147483648.0f) return 0x7FFFFFFF;
  // Strictly less, because -2147483648 itself fits an int.
  if (f < -2147483648.0f) return int(0x80000000u);
  return int(f);
}
}  // namespace

int IvoxValue::toInteger() const {
  if (isUndefined()) return 0;
  switch (getVtblIndex()) {
    case IvoxVFT_String: return std::atoi(static_cast<const IvoxString*>(this)->str.c_str());
    case IvoxVFT_Boolean: return static_cast<const IvoxBooleanBase*>(this)->Get();
    case IvoxVFT_Integer: return static_cast<const IvoxIntegerBase*>(this)->Get();
    case IvoxVFT_Float: return FloatToInt(static_cast<const IvoxFloatBase*>(this)->Get());
    default: return 0;
  }
}

float IvoxValue::toFloat() const {
  if (isUndefined()) return 0.0f;
  switch (getVtblIndex()) {
    case IvoxVFT_String: return Ivox_atoff(static_cast<const IvoxString*>(this)->str.c_str());
    case IvoxVFT_Boolean: return float(u32(static_cast<const IvoxBooleanBase*>(this)->Get()));
    case IvoxVFT_Integer: return float(static_cast<const IvoxIntegerBase*>(this)->Get());
    case IvoxVFT_Float: return static_cast<const IvoxFloatBase*>(this)->Get();
    default: return 0.0f;
  }
}

void IvoxValue::toString(KivStringC& out) const {
  if (isUndefined()) {
    out.Clear();
    return;
  }
  char buf[128];
  switch (getVtblIndex()) {
    case IvoxVFT_String: out = static_cast<const IvoxString*>(this)->str; return;
    case IvoxVFT_Boolean:
      out = StringPool::saConstant[static_cast<const IvoxBooleanBase*>(this)->Get() ? 166 : 51];
      return;
    case IvoxVFT_Integer:
      std::snprintf(buf, sizeof buf, "%d", static_cast<const IvoxIntegerBase*>(this)->Get());
      break;
    case IvoxVFT_Float: {
      const float f = static_cast<const IvoxFloatBase*>(this)->Get();
      // 2.5 leaves a remainder and prints "2.500000", while 3.0 prints "3".
      if (std::isnan(f))
        std::snprintf(buf, sizeof buf, "nan");  // whatever its sign
      else if (std::fmod(double(f), 1.0) != 0.0 || std::isinf(f))
        std::snprintf(buf, sizeof buf, "%f", double(f));
      else
        std::snprintf(buf, sizeof buf, "%d", FloatToInt(f));
      break;
    }
    case IvoxVFT_ScriptFunction: out = "[function]"; return;
    case IvoxVFT_Sound: out = "[sound]"; return;
    case IvoxVFT_Math:
    case IvoxVFT_Key:
    case IvoxVFT_Global:
    case IvoxVFT_ScriptColour:
    case IvoxVFT_Object:
    case IvoxVFT_TextFormat: out = "[object]"; return;
    case IvoxVFT_Prototype: out = "[object (prototype)]"; return;
    case IvoxVFT_MovieClip: out = "[MovieClip]"; return;
    default: toStringOwn(out); return;
  }
  // Reached only by the integer and float cases; the others return first, leaving buf unwritten.
  out = buf;
}

void IvoxValue::toString(char* buffer, u32 size) const {
  if (!buffer || size == 0) return;
  KivStringC text;
  toString(text);
  // With size 4, "hello" is cut to 3 bytes, leaving the last one for the NUL.
  const u32 n = text.Size() < size ? text.Size() : size - 1;
  std::memcpy(buffer, text.c_str(), n);
  buffer[n] = 0;
}

// ---------------------------------------------------------------------------
// The pending-release vector
// ---------------------------------------------------------------------------
IvoxValueVector::IvoxValueVector(int capacity)
    : m_iCapacity(capacity < 1 ? 1 : capacity),
      m_iCount(0),
      m_iStorage(m_iCapacity),
      m_ppItems(static_cast<IvoxValue**>(IvoxMemAlloc(u32(m_iCapacity) * u32(sizeof(IvoxValue*))))) {}
// Frees the array alone; values still queued are not deleted, so flush first.
IvoxValueVector::~IvoxValueVector() { IvoxMemFree(m_ppItems); }
void* IvoxValueVector::operator new(std::size_t size) { return IvoxMemAlloc(u32(size)); }
void IvoxValueVector::operator delete(void* p, std::size_t size) {
  if (p) IvoxMemFreeSize(p, u32(size));
}

// Doubles the storage but leaves m_iCapacity alone, so HasRoom still turns dropped values away at
// the original limit.
void IvoxValueVector::Grow() {
  const int grown = m_iStorage * 2;
  auto** items = static_cast<IvoxValue**>(IvoxMemAlloc(u32(grown) * u32(sizeof(IvoxValue*))));
  std::memcpy(items, m_ppItems, size_t(m_iCount) * sizeof(IvoxValue*));
  IvoxMemFree(m_ppItems);
  m_ppItems = items;
  m_iStorage = grown;
}

// Last in, first out; deletions may queue further values, taken in the same
// flush until the vector is empty.
void IvoxValueVector::ReleaseValues() {
  while (m_iCount != 0) {
    // The count is tested again because a deletion can change it. With A and B queued, deleting B
    // may queue C; this pass then takes C, and the outer loop takes A.
    for (int n = m_iCount; n > 0 && m_iCount > 0; --n) {
      // Popped before deletion, so a value queued meanwhile can reuse the slot or move the array.
      IvoxValue* v = m_ppItems[--m_iCount];
      if (v->getRefCount() != 0)
        v->ClearReleaseAtEnd();
      else
        v->ForceDelete();
    }
  }
}

void IvoxValueVector::ReleaseValuesAbove(int mark) {
  // A negative mark would let the loop read below index 0.
  if (mark < 0) mark = 0;
  // With mark 3 and five queued, entries 4 and 3 go and 0 to 2 stay. Anything those deletions
  // queue lands above the mark and goes too.
  while (m_iCount > mark) {
    IvoxValue* v = m_ppItems[--m_iCount];
    if (v->getRefCount() != 0)
      v->ClearReleaseAtEnd();
    else
      v->ForceDelete();
  }
}

// ---------------------------------------------------------------------------
// Small value classes
// ---------------------------------------------------------------------------
IvoxNone::IvoxNone() : IvoxValue(IvoxVFT_None) {
  setIsDefined(0);
  // The base constructor queues this object if a vector exists; the nonzero count makes the flush
  // keep it, and the empty AddRef and Release never change it.
  setRefCount(4095);
}
IvoxExtern::IvoxExtern() : IvoxValue(IvoxVFT_Extern) { setRefCount(4095); }

// Returns 1 even for a null value, so setVariable treats the write as done and stores nothing
// itself.
int IvoxExtern::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  KivStringC text;
  if (value) value->toString(text);
  gIvoxFuncs.pfnSetExternVariable(name->c_str(), text.c_str());
  return 1;
}

// ---------------------------------------------------------------------------
// Boxed values
// ---------------------------------------------------------------------------

template <class T, IvoxVirtualFunctionTable_Indices Kind>
void IvoxBoxed<T, Kind>::ClearPool() {
  while (IvoxBoxed* v = spFirstFree) {
    // The link shares its storage with the datum and must be read before the value is deleted.
    spFirstFree = v->m_pNextFree;
    v->DestroyGCPointers();
    // A plain delete really returns the memory; DeleteThis would only put the value back on this
    // list.
    delete v;
  }
}

template <class T, IvoxVirtualFunctionTable_Indices Kind>
u32 IvoxBoxed<T, Kind>::FreeCount() {
  u32 n = 0;
  for (IvoxBoxed* v = spFirstFree; v; v = v->m_pNextFree) ++n;
  return n;
}

// ClearPool and FreeCount are defined in this source file, so another boxed type needs its own
// instantiation here to link.
template class IvoxBoxed<s32, IvoxVFT_Boolean>;
template class IvoxBoxed<float, IvoxVFT_Float>;
template class IvoxBoxed<s32, IvoxVFT_Integer>;
