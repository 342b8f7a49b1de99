// The members scripts reach on a string value: `length` and twelve methods
// over the UTF-8 text.
#include <climits>

#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxWordTable.h"
#include "ui/runtime/StringPool.h"

namespace {
// Member names on a string value turn here into a length or a native function, and the routines
// behind those functions build the results. objectMemberLookup finds the name in kStringMembers
// and uses its id as the index into both s_methods and kRoutines, so the ids, the word table and
// the routine array must change together. A routine gets the string as self and fetches its
// arguments by index through Arg. Input it cannot use gives gpUndefinedValue; otherwise the answer
// is a new value and self keeps its text.
enum : s32 {
  kLength = 1, kCharAt, kCharCodeAt, kConcat, kFromCharCode, kIndexOf, kLastIndexOf, kSlice, kSplit, kSubstr,
  kSubstring, kToLowerCase, kToUpperCase, kNumCodes
};
constexpr ivoxwords::Table<13, 32> kStringMembers{std::array<IvoxWordEntry, 13>{{
    {"length", kLength}, {"charAt", kCharAt}, {"charCodeAt", kCharCodeAt}, {"concat", kConcat},
    {"fromCharCode", kFromCharCode}, {"indexOf", kIndexOf}, {"lastIndexOf", kLastIndexOf}, {"slice", kSlice},
    {"split", kSplit}, {"substr", kSubstr}, {"substring", kSubstring}, {"toLowerCase", kToLowerCase},
    {"toUpperCase", kToUpperCase},
}}};

IvoxValue* Arg(int i, int argc) { return IvoxArg(i, argc); }
int IntArg(int i, int argc) {
  IvoxValue* v = Arg(i, argc);
  return v ? v->toInteger() : 0;
}
// Points into the value itself without a copy. charAt, charCodeAt and split build on it and so
// answer undefined for a value that is no string, while the methods built on TextOf work on
// whatever text the value converts to.
const KivStringC* OwnText(IvoxValue* v) {
  return v && v->isString() ? &static_cast<IvoxString*>(v)->str : nullptr;
}
KivStringC TextOf(IvoxValue* v) {
  KivStringC t;
  if (v) v->toString(t);
  return t;
}

// The character at index n of the string's own text (a missing index is 0).
const char* CharacterAt(IvoxValue* self, int argc) {
  const KivStringC* text = OwnText(self);
  if (!text) return nullptr;
  const int n = argc > 0 ? IntArg(0, argc) : 0;
  if (n < 0) return nullptr;
  return text->UTF8_GetBuffer(n);
}

IvoxValue* charAt(IvoxValue* self, int argc) {
  const char* p = CharacterAt(self, argc);
  if (!p) return gpUndefinedValue;
  IvoxString* r = IvoxString::CreateSpare();
  r->str.UTF8_Append(p, 1);
  return r;
}

IvoxValue* charCodeAt(IvoxValue* self, int argc) {
  const char* p = CharacterAt(self, argc);
  if (!p) return gpUndefinedValue;
  int code = 0;
  KivStringC::UTF8_ReadCharacter(p, &code);
  IvoxString* r = IvoxString::CreateSpare();
  // The code goes back as decimal text, not as an integer: "A" gives the string "65".
  r->str.Format("%d", code);
  return r;
}

IvoxValue* concat(IvoxValue* self, int argc) {
  IvoxString* r = IvoxString::Create(TextOf(self));
  for (int i = 0; i < argc; ++i) r->str += TextOf(Arg(i, argc));
  return r;
}

IvoxValue* fromCharCode(IvoxValue*, int argc) {
  IvoxString* r = IvoxString::CreateSpare();
  // Two bytes a code is an estimate; longer characters still fit because the appends grow the
  // string.
  if (argc > 0) r->str.ReserveSize(u32(argc) * 2);
  KivStringC one;
  for (int i = 0; i < argc; ++i) {
    one.UTF8_Initialize(IntArg(i, argc));
    r->str += one;
  }
  return r;
}

IvoxValue* indexOf(IvoxValue* self, int argc) {
  if (argc <= 0) return gpUndefinedValue;
  const KivStringC search = TextOf(Arg(0, argc));
  int start = argc == 2 ? IntArg(1, argc) : 0;
  if (start < 0) start = 0;
  return IvoxInteger::Create(TextOf(self).UTF8_Find(search.c_str(), start));
}

IvoxValue* lastIndexOf(IvoxValue*, int) { return gpUndefinedValue; }

IvoxValue* slice(IvoxValue* self, int argc) {
  if (argc <= 0) return gpUndefinedValue;
  const KivStringC text = TextOf(self);
  const long len = text.UTF8_Size();
  long start = IntArg(0, argc);
  long end = argc > 1 ? IntArg(1, argc) : 9999999;
  // Negative positions count from the end. For "hello", slice(-3, -1) gives start 2 and end 4, so
  // "ll". The clamps must follow this step: slice(-10) first becomes -5 and then 0.
  if (start < 0) start += len;
  if (end < 0) end += len;
  start = start < 0 ? 0 : start > len ? len : start;
  end = end < 0 ? 0 : end > len ? len : end;
  return IvoxString::Create(end > start ? text.UTF8_Mid(int(start), int(end - start)) : KivStringC());
}

IvoxValue* split(IvoxValue* self, int argc) {
  auto* a = new IvoxArray();
  a->AddRef();
  const KivStringC* text = OwnText(self);
  if (!text) {
    a->Release();
    return gpUndefinedValue;
  }
  if (argc <= 0) {
    a->set(0, self);
    a->Release();
    return a;
  }
  const KivStringC sep = TextOf(Arg(0, argc));
  const int limit = argc > 1 ? IntArg(1, argc) : 999999;
  int stored = 0;
  // An empty separator goes to the branch that cuts the text into single characters. A limit of 0
  // or less enters neither branch and gives an empty array.
  if (limit > 0 && sep.Size() != 0) {
    int at = 0;
    for (;;) {
      // For "a,b,c" and "," the hits at 1 and 3 store "a" and "b", then the miss stores the rest,
      // "c". A text that ends in the separator stores an empty last piece. The offset moves on
      // each round because the separator is not empty here.
      const int f = text->Find(sep.c_str(), at);
      if (f < 0) {
        a->set(stored++, IvoxString::Create(text->Mid(at)));
        break;
      }
      a->set(stored++, IvoxString::Create(text->Mid(at, f - at)));
      if (stored >= limit) break;
      at = f + int(sep.Size());
    }
  } else if (limit > 0) {
    KivStringC one;
    for (const char* p = text->c_str(); stored < limit;) {
      int c;
      p = KivStringC::UTF8_ReadCharacter(p, &c);
      if (!c) break;
      one.UTF8_Initialize(c);
      a->set(stored++, IvoxString::Create(one));
    }
  }
  a->Release();
  return a;
}

IvoxValue* substr(IvoxValue* self, int argc) {
  if (argc <= 0) return gpUndefinedValue;
  const KivStringC text = TextOf(self);
  long start = IntArg(0, argc);
  const int length = argc > 1 ? IntArg(1, argc) : 9999999;
  // A negative start counts from the end: for "hello", substr(-3, 2) starts at 2 and gives "ll".
  if (start < 0) start += text.UTF8_Size();
  if (start < INT_MIN) start = INT_MIN;
  return IvoxString::Create(text.UTF8_Mid(int(start), length));
}

IvoxValue* substring(IvoxValue* self, int argc) {
  if (argc <= 0) return gpUndefinedValue;
  int a = IntArg(0, argc);
  int b = argc > 1 ? IntArg(1, argc) : 9999999;
  // Bounds may come in either order: for "hello", substring(4, 1) becomes 1 and 4 and gives "ell".
  // Negative bounds become 0, not a distance from the end as in slice.
  if (a > b) std::swap(a, b);
  if (a < 0) a = 0;
  if (b < 0) b = 0;
  if (a > b) std::swap(a, b);
  return IvoxString::Create(TextOf(self).UTF8_Mid(a, int(long(b) - a)));
}

IvoxValue* toLowerCase(IvoxValue* self, int) {
  IvoxString* r = IvoxString::Create(TextOf(self));
  r->str.UTF8_MakeLower();
  return r;
}
IvoxValue* toUpperCase(IvoxValue* self, int) {
  IvoxString* r = IvoxString::Create(TextOf(self));
  r->str.UTF8_MakeUpper();
  return r;
}

IvoxNativeFunction* s_methods[kNumCodes] = {};
// Indexed by member id, so the order must match the enum. Slots 0 and kLength stay null.
const IvoxNativeRoutine kRoutines[kNumCodes] = {nullptr,     nullptr, charAt,    charCodeAt, concat,
                                                fromCharCode, indexOf, lastIndexOf, slice,   split,
                                                substr,      substring, toLowerCase, toUpperCase};
}  // namespace

IvoxValue* IvoxString::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? kStringMembers.Find(name->c_str(), name->Size()) : nullptr;
  if (!e) return gpUndefinedValue;
  // length has no routine, so it must be answered before the method tables are used.
  if (e->id == kLength) {
    KivStringC text;
    self->toString(text);
    return IvoxInteger::Create(text.UTF8_Size());
  }
  return IvoxMethod(s_methods[e->id], kRoutines[e->id]);
}

void IvoxString::CleanNativeFunctions() { IvoxCleanMethods(s_methods); }
