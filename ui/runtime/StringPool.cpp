// The string pool, the fixed names and the spare string values.
#include "ui/runtime/StringPool.h"

#include <cstring>

#include "ui/runtime/Ivox_local.h"

// Interns script strings in a hash table of chained buckets and recycles dead string values
// through a free list. GetFromPool finds or creates a value and counts a use; RemoveFromPool takes
// one back and unlinks the value at the last. Values that are deleted go to the free list, where
// TakeSpare picks them up before allocating. Initialize must run before any pool lookup, and
// ClearTemporaryPool after Teardown if the strings that Teardown releases are to be freed too.
IvoxString** StringPool::spPool = nullptr;
int StringPool::spPoolSize = 0;
// Linked through mpNext, the same field the bucket chains use, so a string can be in a bucket or
// on this list but not both.
IvoxString* StringPool::spFirstFree = nullptr;
KivStringC StringPool::saConstant[StringPool::kNumConstants];

namespace {
// Alphabetical without regard to case; other code addresses them by index.
constexpr const char* kConstantTexts[StringPool::kNumConstants] = {
    "__proto__", "_alpha", "_currentframe", "_down", "_droptarget", "_focusrect", "_framesloaded", "_global",
    "_height", "_highquality", "_left", "_name", "_quality", "_right", "_rotation", "_soundbuftime",
    "_target", "_totalframes", "_type", "_up", "_url", "_visible", "_width", "_x",
    "_xmouse", "_xscale", "_y", "_ymouse", "_yscale", "aa", "ab", "abs",
    "acos", "Array", "asin", "atan", "atan2", "ba", "bb", "boolean",
    "ceil", "center", "charAt", "charCodeAt", "Color", "concat", "contentType", "controller",
    "cos", "Date", "exp", "false", "floor", "fromCharCode", "function", "fXAxisValue",
    "fYAxisValue", "ga", "gb", "getBytesLoaded", "getBytesTotal", "getDate", "getDay", "getFullYear",
    "getHours", "getMilliseconds", "getMinutes", "getMonth", "getRGB", "getSeconds", "getTime", "getTimezoneOffset",
    "getTransform", "getUTCDate", "getUTCDay", "getUTCFullYear", "getUTCHours", "getUTCMilliseconds",
    "getUTCMinutes", "getUTCMonth",
    "getUTCSeconds", "getYear", "indexOf", "join", "lastIndexOf", "left", "length", "load",
    "loaded", "LoadVars", "log", "max", "min", "movieclip", "NodeName", "NodeValue",
    "none", "null", "number", "object", "onData", "onDragOut", "onDragOver", "onEnterFrame",
    "onKeyDown", "onKeyUp", "onLoad", "onMouseDown", "onMouseMove", "onMouseUp", "onPress", "onRelease",
    "onReleaseOutside", "onRollOut", "onRollOver", "onUnload", "pop", "pow", "prototype", "push",
    "ra", "random", "rb", "reverse", "right", "round", "send", "sendAndLoad",
    "setDate", "setFullYear", "setHours", "setMilliseconds", "setMinutes", "setMonth", "setRGB", "setSeconds",
    "setTime", "setTransform", "setUTCDate", "setUTCFullYear", "setUTCHours", "setUTCMilliseconds",
    "setUTCMinutes", "setUTCMonth",
    "setUTCSeconds", "setYear", "shift", "sin", "slice", "sort", "sortOn", "Sound",
    "splice", "split", "sqrt", "string", "substr", "substring", "super", "tan",
    "target", "TextFormat", "this", "toLowerCase", "toString", "toUpperCase", "true", "undefined",
    "undefKey", "unshift", "UTC", "xMax", "xMin", "XML", "yMax", "yMin",
};
constexpr u32 kLargeText = 33;  // a spare keeps a buffer up to this size
}  // namespace

// ---------------------------------------------------------------------------
// String values and spares
// ---------------------------------------------------------------------------
IvoxString* IvoxString::TakeSpare() {
  IvoxString* s = StringPool::spFirstFree;
  if (!s) return new IvoxString();
  StringPool::spFirstFree = s->mpNext;
  s->mpNext = nullptr;
  // Overwrites the whole word, so no flag from the value's previous life survives.
  s->nValueData = IvoxVFT_String | 0x8000u | 0x40000000u;
  s->nRefCount = 0;
  if (gpValuesToRelease)
    gpValuesToRelease->PushValue(s);
  else
    s->ClearReleaseAtEnd();
  if (!s->str.IsEmpty()) s->str.ReserveSize(0);  // keeps its buffer
  return s;
}

IvoxString* IvoxString::Create(const char* text) {
  IvoxString* s = TakeSpare();
  s->str = text;
  return s;
}
IvoxString* IvoxString::Create(const KivStringC& text) {
  IvoxString* s = TakeSpare();
  s->str = text;
  return s;
}

void IvoxString::ToFreeList() {
  // A capacity of 33 stays with the spare; 34 or more is given up, so idle spares do not hold
  // large blocks.
  if (str.MaxSize() > kLargeText) str.Clear();
  mpNext = StringPool::spFirstFree;
  StringPool::spFirstFree = this;
}

// ---------------------------------------------------------------------------
// The pool
// ---------------------------------------------------------------------------
void StringPool::Initialize(int poolSize) {
  for (int i = 0; i < kNumConstants; ++i) saConstant[i] = KivStringC(kConstantTexts[i]);
  // At least one bucket keeps the modulo in the lookups from dividing by zero.
  if (poolSize < 1) poolSize = 1;
  spPool = static_cast<IvoxString**>(IvoxMemAlloc(u32(poolSize) * u32(sizeof(IvoxString*))));
  std::memset(spPool, 0, size_t(poolSize) * sizeof(IvoxString*));
  spPoolSize = poolSize;
}

// A hash of 700 with 256 buckets gives 188; without a pool the result is -1.
int StringPool::BucketOf(const char* text) { return spPoolSize ? KivStringC::HashOf(text) % spPoolSize : -1; }

IvoxString* StringPool::GetFromPool(const char* text) {
  const u16 h = KivStringC::HashOf(text);
  IvoxString** bucket = &spPool[h % spPoolSize];
  for (IvoxString* s = *bucket; s; s = s->mpNext) {
    // The hash ignores case and has only 16 bits, so it merely filters; strcmp decides, and "Left"
    // and "left" are separate entries in one bucket.
    if (s->str.Hash() == h && std::strcmp(s->str.c_str(), text) == 0) {
      if (s->getGCRoot() < kMaxUses) s->setGCRoot(s->getGCRoot() + 1);
      return s;
    }
  }
  IvoxString* s = IvoxString::Create(text);
  s->str.CalculateHashValue();
  s->mpNext = *bucket;
  *bucket = s;
  // The pool holds a single reference however many uses there are; uses are counted apart, in the
  // GC root field.
  s->AddRef();
  s->setGCRoot(1);
  return s;
}

void StringPool::RemoveFromPool(IvoxString* s) {
  const int uses = s->getGCRoot();
  // At 255 the count has stopped rising and no longer tells the real number of uses, so the string
  // stays until Teardown. Zero means it is not pooled.
  if (uses >= kMaxUses || uses == 0) return;
  s->setGCRoot(uses - 1);
  if (uses != 1) return;
  // Finds the bucket from the text, so a pooled string's text must not change. Walking the links
  // rather than the nodes lets the head be unlinked like any other entry.
  for (IvoxString** link = &spPool[s->str.Hash() % spPoolSize]; *link; link = &(*link)->mpNext) {
    if (*link == s) {
      *link = s->mpNext;
      break;
    }
  }
  // Must precede Release, which may put the string on the free list and set mpNext anew.
  s->mpNext = nullptr;
  s->Release();
}

void StringPool::ClearTemporaryPool() {
  while (IvoxString* s = spFirstFree) {
    spFirstFree = s->mpNext;
    s->DestroyGCPointers();
    s->str.Clear();
    // The qualified call bypasses the override, which would put the string back on the list and
    // keep this loop from ending.
    s->IvoxValue::DeleteThis();
  }
}

u32 StringPool::FreeCount() {
  u32 n = 0;
  for (IvoxString* s = spFirstFree; s; s = s->mpNext) ++n;
  return n;
}

void StringPool::Teardown() {
  for (int b = 0; b < spPoolSize; ++b) {
    IvoxString* s = spPool[b];
    if (!s) continue;
    spPool[b] = nullptr;
    while (s) {
      IvoxString* next = s->mpNext;
      s->mpNext = nullptr;
      // With zero uses, a later RemoveFromPool returns before it touches the freed bucket array.
      s->setGCRoot(0);
      s->Release();
      s = next;
    }
    if (gpValuesToRelease) gpValuesToRelease->ReleaseValues();
  }
  if (spPool) IvoxMemFree(spPool);
  spPool = nullptr;
  spPoolSize = 0;
  for (KivStringC& c : saConstant) c.Clear();
}
