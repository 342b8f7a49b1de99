// Math, Key, Mouse, LoadVars, Sound, TextFormat and Color.
#include "ui/runtime/IvoxMiscObjects.h"

#include <cmath>
#include <cstring>

#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxCharacter.h"
#include "ui/runtime/IvoxInstances.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxWordTable.h"
#include "ui/runtime/Ivox_local.h"

namespace {
// Supplies the built-in members of the script objects Math, Key, Mouse, LoadVars, Sound,
// TextFormat and Color. A member lookup matches the name and answers with a value, or with a
// method that IvoxMethod provides from a cache slot and a native routine. Routines receive self
// and an argument count and read their arguments by position, so they test the count first. The
// cache slots are static and shared by all objects of a kind, and the CleanNativeFunctions methods
// clean them. Input, listeners and host calls go through the global interpreter, gpPool and
// gIvoxFuncs. Sound and Color hold a counted reference to a clip but check its instance again on
// use.
IvoxValue* Arg(int i, int argc) { return IvoxArg(i, argc); }
float FloatArg(int i, int argc) { return Arg(i, argc)->toFloat(); }

// Truncation toward zero; NaN and values beyond the range saturate low/high.
int Truncate(float f) {
  // NaN has to be tested first: it fails both range comparisons and would reach the cast, which is
  // undefined for it. 2147483648.0f is the first float above the int range, while -2147483648.0f
  // still fits, hence >= on one side and < on the other. 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(f)) return int(0x80000000u);
  if (f >= 2147483648.0f) return 0x7FFFFFFF;
  if (f < -2147483648.0f) return int(0x80000000u);
  return int(f);
}

// A defined sprite or animation handle that still has its instance.
IvoxCIH* LiveClip(IvoxCIH* h) {
  if (!h || !h->isDefined() || !h->m_pInstance) return nullptr;
  const u32 k = h->getVtblIndex();
  return k == IvoxVFT_CharacterSpriteInst || k == IvoxVFT_CharacterAnimationInst ? h : nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// Math
// ---------------------------------------------------------------------------
namespace {
enum : s32 {
  // Codes start at 1, leaving slot 0 of the arrays below empty. kMathCodes is their size, so a new
  // code belongs before it and needs a routine at the same position.
  kSin = 1, kCos, kAtan2, kRound, kMin, kMax, kAbs, kAcos, kAsin, kAtan, kCeil, kExp, kFloor, kLog, kPow, kRandom,
  kSqrt, kTan, kMathCodes
};
constexpr ivoxwords::Table<18, 64> kMathMembers{std::array<IvoxWordEntry, 18>{{
    {"sin", kSin}, {"cos", kCos}, {"atan2", kAtan2}, {"round", kRound}, {"min", kMin}, {"max", kMax},
    {"abs", kAbs}, {"acos", kAcos}, {"asin", kAsin}, {"atan", kAtan}, {"ceil", kCeil}, {"exp", kExp},
    {"floor", kFloor}, {"log", kLog}, {"pow", kPow}, {"random", kRandom}, {"sqrt", kSqrt}, {"tan", kTan},
}}};

// Makes a separate routine for each function at compile time. A missing argument gives undefined
// and extra ones are ignored. The plain wrappers below give the template one float signature each,
// since the std functions are overloaded.
template <float (*F)(float)>
IvoxValue* Unary(IvoxValue*, int argc) {
  return argc > 0 ? IvoxFloat::Create(F(FloatArg(0, argc))) : gpUndefinedValue;
}
float Sin(float x) { return std::sin(x); }
float Cos(float x) { return std::cos(x); }
float Tan(float x) { return std::tan(x); }
float Asin(float x) { return std::asin(x); }
float Acos(float x) { return std::acos(x); }
float Atan(float x) { return std::atan(x); }
float Exp(float x) { return std::exp(x); }
float Log(float x) { return std::log(x); }
float Sqrt(float x) { return std::sqrt(x); }
float Ceil(float x) { return std::ceil(x); }
float Floor(float x) { return std::floor(x); }

IvoxValue* MathAtan2(IvoxValue*, int argc) {
  // The first argument is y and the second x, as in the C library.
  return argc > 1 ? IvoxFloat::Create(std::atan2(FloatArg(0, argc), FloatArg(1, argc))) : gpUndefinedValue;
}
IvoxValue* MathPow(IvoxValue*, int argc) {
  return argc > 1 ? IvoxFloat::Create(std::pow(FloatArg(0, argc), FloatArg(1, argc))) : gpUndefinedValue;
}
IvoxValue* MathMin(IvoxValue*, int argc) {
  if (argc <= 1) return gpUndefinedValue;
  const float a = FloatArg(0, argc), b = FloatArg(1, argc);
  // A comparison with NaN is false, so the first argument is returned: min(NaN, 3) is NaN but
  // min(3, NaN) is 3. MathMax behaves the same way.
  return IvoxFloat::Create(a >= b ? b : a);
}
IvoxValue* MathMax(IvoxValue*, int argc) {
  if (argc <= 1) return gpUndefinedValue;
  const float a = FloatArg(0, argc), b = FloatArg(1, argc);
  return IvoxFloat::Create(a <= b ? b : a);
}
IvoxValue* MathRound(IvoxValue*, int argc) {
  if (argc <= 0) return gpUndefinedValue;
  const float x = FloatArg(0, argc);
  // Adding half away from zero and then truncating rounds halves outward: 2.5 becomes 3 and -2.5
  // becomes -3. Zero takes the second branch and -0.5 truncates to 0. NaN stays NaN and ends as
  // the lowest int.
  const float s = (x > 0 || std::isnan(x)) ? x + 0.5f : x - 0.5f;  // single-precision sums
  return IvoxInteger::Create(Truncate(s));
}
IvoxValue* MathAbs(IvoxValue*, int argc) {
  if (argc <= 0) return gpUndefinedValue;
  // Works on integers: the argument is converted before its sign is looked at, so no fraction
  // survives.
  const int v = Arg(0, argc)->toInteger();
  // Negating as unsigned avoids signed overflow. The lowest int has no positive counterpart and
  // comes back unchanged.
  return IvoxInteger::Create(v < 0 ? int(0u - u32(v)) : v);
}
// Scales a 32-bit random number by 2 to the power -32, so 0x40000000 becomes 0.25.
IvoxValue* MathRandom(IvoxValue*, int) { return IvoxFloat::Create(IvoxMathMethods::RandomOf(IvoxRand())); }

IvoxNativeFunction* s_math[kMathCodes] = {};
// Indexed by the codes above, so the order must match the enum: entry 4 is kRound and MathRound.
const IvoxNativeRoutine kMathRoutines[kMathCodes] = {
    nullptr,        Unary<Sin>,   Unary<Cos>,  MathAtan2,    MathRound,   MathMin,    MathMax,
    MathAbs,        Unary<Acos>,  Unary<Asin>, Unary<Atan>,  Unary<Ceil>, Unary<Exp>, Unary<Floor>,
    Unary<Log>,     MathPow,      MathRandom,  Unary<Sqrt>,  Unary<Tan>,
};
}  // namespace

IvoxValue* IvoxMathObj::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? kMathMembers.Find(name->c_str(), name->Size()) : nullptr;
  return e ? IvoxMethod(s_math[e->id], kMathRoutines[e->id]) : nullptr;
}
void IvoxMathMethods::CleanNativeFunctions() { IvoxCleanMethods(s_math); }
// Rounded to the nearest float first, so the top 128 outputs give 1.0.
float IvoxMathMethods::RandomOf(u32 r) { return std::ldexp(float(r), -32); }

// ---------------------------------------------------------------------------
// Key and Mouse
// ---------------------------------------------------------------------------
const s32 IvoxKeyMethods::BUTTONACTIONCODE_TO_KEYCODE[20] = {-1, 37, 39, 36, 35, 45, 46, -1, 8,  -1,
                                                             -1, -1, -1, 13, 38, 40, 33, 34, 9,  27};
namespace {
enum : s32 {
  // Method ids start at 100, above the largest key code in the table (46), so one comparison tells
  // a constant from a method. Subtracting kGetCode gives the index into s_key and kKeyRoutines, 0
  // for getCode to 5 for getAscii.
  kGetCode = 100, kGetController, kAddListener, kRemoveListener, kGetAnalogStickInfo, kGetAscii
};
constexpr ivoxwords::Table<24, 64> kKeyMembers{std::array<IvoxWordEntry, 24>{{
    {"BACKSPACE", 8},  {"CAPSLOCK", 20},  {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
    {"ENTER", 13},     {"ESCAPED", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 34},
    {"PGUP", 33},      {"RIGHT", 39},     {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38},
    {"getCode", kGetCode},                {"getController", kGetController},  {"addListener", kAddListener},
    {"removeListener", kRemoveListener}, {"getAnalogStickInfo", kGetAnalogStickInfo}, {"getAscii", kGetAscii},
}}};

// The current input is packed into one word: the code from bit 17 up and the controller in bits 2
// to 9. The word 0x820010 holds code 65 and controller 4. The code has at most 15 bits, so it is
// never negative.
u32 InputWord() { return gIvoxActionInterpreter.m_uCurrentInput; }
int InputCode(u32 w) { return int(w >> 17); }
int InputController(u32 w) { return int((w >> 2) & 0xFF); }
// Codes 0 to 19 are button actions and go through the table, so 1 becomes 37, the LEFT key; some
// map to -1. Other codes pass through unchanged.
int KeyCodeOf(int c) {
  return c >= 0 && c < 20 ? IvoxKeyMethods::BUTTONACTIONCODE_TO_KEYCODE[c] : c;
}

// Letters are reported by their capital, so 'a' (97) gives 65. Codes up to 19 are translated as
// button actions whatever the controller, and codes 20 to 31 and those above 126 stay as they are.
IvoxValue* KeyGetCode(IvoxValue*, int) {
  int c = InputCode(InputWord());
  if (c >= 32 && c <= 126) {
    if (c >= 'a' && c <= 'z') c -= 32;
  } else if (c <= 19) {
    c = KeyCodeOf(c);
  }
  return IvoxInteger::Create(c);
}
IvoxValue* KeyGetAscii(IvoxValue*, int) {
  const u32 w = InputWord();
  int c = InputCode(w);
  // Unlike getCode, a low code is translated only when the controller field is not 0, and letters
  // keep their case. Code 8 with controller 0 stays 8, while code 1 with controller 2 becomes 37.
  if (InputController(w) != 0 && c <= 19) c = KeyCodeOf(c);
  return IvoxInteger::Create(c);
}
// Scripts see the controller field less 2, so a field of 2 is controller 0 and a field of 0 reads
// as -2.
IvoxValue* KeyGetController(IvoxValue*, int) { return IvoxInteger::Create(InputController(InputWord()) - 2); }
IvoxValue* KeyGetAnalogStickInfo(IvoxValue*, int) {
  const u32 w = InputWord();
  auto* o = new IvoxObject();
  // Held while the members are created and given up before the return, so the caller receives the
  // object without a counted reference of its own.
  o->AddRef();
  o->m_hash.Set(KivStringC("controller"), IvoxInteger::Create(InputController(w) - 2));
  const int code = InputCode(w);
  // Code 501 reads stick 0 and code 502 stick 1. For other input, or without a pool, the object
  // carries only the controller.
  if (gpPool && (code == 501 || code == 502)) {
    const IvoxAnalogStickInfo& s = gpPool->Stick(code == 502 ? 1 : 0);
    o->m_hash.Set(KivStringC("fXAxisValue"), IvoxFloat::Create(s.fXAxisValue));
    o->m_hash.Set(KivStringC("fYAxisValue"), IvoxFloat::Create(s.fYAxisValue));
  }
  o->Release();
  return o;
}

template <bool Mouse>
IvoxValueSet<IvoxAnimationPoolData::kListenerSetSize>* ListenerSet() {
  // The sets live in the pool, so there are none without it and callers have to test for null.
  if (!gpPool) return nullptr;
  return Mouse ? &gpPool->m_mouseListeners : &gpPool->m_keyListeners;
}
// A full set refuses the listener (reported once) instead of searching
// for a free slot forever.
template <bool Mouse>
IvoxValue* AddListener(IvoxValue*, int argc) {
  // A call with any other number of arguments is ignored. The script gets undefined whether or not
  // the listener was added.
  IvoxValue* v = argc == 1 ? Arg(0, argc) : nullptr;
  auto* set = ListenerSet<Mouse>();
  if (v && v->isDefined() && set) set->Add(v);
  return gpUndefinedValue;
}
template <bool Mouse>
IvoxValue* RemoveListener(IvoxValue*, int argc) {
  IvoxValue* v = argc == 1 ? Arg(0, argc) : nullptr;
  auto* set = ListenerSet<Mouse>();
  // True only if the value was in the set. A wrong argument count, an undefined value or a missing
  // pool gives false.
  const bool removed = v && v->isDefined() && set && set->Remove(v);
  return IvoxBoolean::Create(removed);
}

IvoxNativeFunction* s_key[6] = {};
const IvoxNativeRoutine kKeyRoutines[6] = {KeyGetCode,           KeyGetController, AddListener<false>,
                                           RemoveListener<false>, KeyGetAnalogStickInfo, KeyGetAscii};
IvoxNativeFunction* s_mouse[2] = {};
const IvoxNativeRoutine kMouseRoutines[2] = {AddListener<true>, RemoveListener<true>};
}  // namespace

IvoxValue* IvoxKey::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  // Only the global Key object itself answers. Another object that reaches this lookup gets
  // nothing, so the constants do not appear on it.
  if (self != gpGlobalKeyObject || !self || !self->isDefined()) return nullptr;
  const IvoxWordEntry* e = kKeyMembers.Find(name->c_str(), name->Size());
  if (!e) return nullptr;
  // Constants are answered as plain integers, so LEFT yields 37 without touching the method cache.
  if (e->id < kGetCode) return IvoxInteger::Create(e->id);
  return IvoxMethod(s_key[e->id - kGetCode], kKeyRoutines[e->id - kGetCode]);
}
void IvoxKeyMethods::CleanNativeFunctions() { IvoxCleanMethods(s_key); }

IvoxValue* IvoxMouse::objectMemberLookup(IvoxValue*, const KivStringC* name) const {
  if (std::strcmp(name->c_str(), "addListener") == 0) return IvoxMethod(s_mouse[0], kMouseRoutines[0]);
  if (std::strcmp(name->c_str(), "removeListener") == 0) return IvoxMethod(s_mouse[1], kMouseRoutines[1]);
  return nullptr;
}
void IvoxMouseMethods::CleanNativeFunctions() { IvoxCleanMethods(s_mouse); }

// ---------------------------------------------------------------------------
// LoadVars
// ---------------------------------------------------------------------------
namespace {
// kLoaded and kContentType name values, not methods, so their places in kLoadVarsRoutines are
// null.
enum : s32 { kLoad = 1, kSend, kSendAndLoad, kLvBytesTotal, kLvBytesLoaded, kLoaded, kLvToString, kContentType };
constexpr ivoxwords::Table<8, 16> kLoadVarsMembers{std::array<IvoxWordEntry, 8>{{
    {"load", kLoad}, {"send", kSend}, {"sendAndLoad", kSendAndLoad}, {"getBytesTotal", kLvBytesTotal},
    {"getBytesLoaded", kLvBytesLoaded}, {"loaded", kLoaded}, {"toString", kLvToString},
    {"contentType", kContentType},
}}};

IvoxLoadVars* AsLoadVars(IvoxValue* v) {
  return v && v->isKind(IvoxVFT_LoadVars) ? static_cast<IvoxLoadVars*>(v) : nullptr;
}
void SetLoaded(IvoxValue* v, u32 on) {
  if (IvoxLoadVars* lv = AsLoadVars(v)) lv->m_uLoaded = on;
}
// Every member but the prototype links (which live outside the slots).
void ClearVariables(IvoxNativeHash* h) {
  // Starts again from the first item each round, because Unset removes the item that an iterator
  // would stand on. The key is taken as a KivStringC before the item goes. The loop ends only
  // because each pass removes one.
  while (IvoxHashItem* it = h->getFirstItem()) {
    KivStringC key = it->Key();
    h->Unset(key);
  }
}
KivStringC Encoded(IvoxValue* v) { return v ? v->urlEncode() : KivStringC(); }

// wantResponse is 0 for send and 1 for sendAndLoad.
void SendVariables(const KivStringC& url, const KivStringC& target, const KivStringC& method,
                   const KivStringC& variables, int wantResponse) {
  // The host may leave sending out.
  if (gIvoxFuncs.pfnSendVariables)
    gIvoxFuncs.pfnSendVariables(url.c_str(), target.c_str(), method.c_str(), variables.c_str(), wantResponse);
}

IvoxValue* LvLoad(IvoxValue* self, int argc) {
  // The flag drops before any check, so a call that returns false leaves "loaded" false.
  SetLoaded(self, 0);
  if (argc != 1) return IvoxBoolean::Create(false);
  const KivStringC url = IvoxText(Arg(0, argc));
  IvoxNativeHash* h = self && self->isDefined() ? self->getNativeHashVirtual() : nullptr;
  if (!h) return IvoxBoolean::Create(false);
  // self is used again after the clearing and loading, so a reference is held across both.
  self->AddRef();
  ClearVariables(h);
  gIvoxActionInterpreter.loadVariables(self, nullptr, &url);
  SetLoaded(self, 1);
  self->Release();
  return IvoxBoolean::Create(true);
}
// Takes one to three arguments: address, target and method, the last two empty when not given. The
// result reports only that the count was right, not what the host did with the request.
IvoxValue* LvSend(IvoxValue* self, int argc) {
  if (argc < 1 || argc > 3) return IvoxBoolean::Create(false);
  const KivStringC url = IvoxText(Arg(0, argc));
  const KivStringC target = argc > 1 ? IvoxText(Arg(1, argc)) : KivStringC();
  const KivStringC method = argc > 2 ? IvoxText(Arg(2, argc)) : KivStringC();
  SendVariables(url, target, method, Encoded(self), 0);
  return IvoxBoolean::Create(true);
}
IvoxValue* LvSendAndLoad(IvoxValue* self, int argc) {
  SetLoaded(self, 0);
  if (argc < 1 || argc > 3) return IvoxBoolean::Create(false);
  const KivStringC url = IvoxText(Arg(0, argc));
  IvoxValue* target = argc > 1 ? Arg(1, argc) : nullptr;
  const KivStringC method = argc > 2 ? IvoxText(Arg(2, argc)) : KivStringC();
  // Has to come before ClearVariables, since the text sent is built from the members that are
  // about to be removed.
  SendVariables(url, KivStringC(), method, Encoded(self), 1);
  IvoxNativeHash* h = self && self->isDefined() ? self->getNativeHashVirtual() : nullptr;
  if (!h) return IvoxBoolean::Create(false);
  self->AddRef();
  // The target is optional and may be null here, and it is passed on to loadVariables that way.
  if (target) target->AddRef();
  ClearVariables(h);
  gIvoxActionInterpreter.loadVariables(target, nullptr, nullptr);
  SetLoaded(self, 1);
  if (target) target->Release();
  self->Release();
  return IvoxBoolean::Create(true);
}
template <bool Total>
IvoxValue* LvBytes(IvoxValue*, int) {
  // The host may leave either function out, and the count is then 0.
  int (*f)(const char*, IvoxGetBytesEnum) = Total ? gIvoxFuncs.pfnGetBytesTotal : gIvoxFuncs.pfnGetBytesLoaded;
  return IvoxFloat::Create(f ? float(f(nullptr, IvoxGetBytesEnum_LoadVars)) : 0.0f);
}
IvoxValue* LvToString(IvoxValue* self, int) { return IvoxString::Create(Encoded(self)); }

IvoxNativeFunction* s_loadVars[kContentType + 1] = {};
const IvoxNativeRoutine kLoadVarsRoutines[kContentType + 1] = {
    nullptr, LvLoad, LvSend, LvSendAndLoad, LvBytes<true>, LvBytes<false>, nullptr, LvToString, nullptr};
}  // namespace

IvoxValue* IvoxLoadVars::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? kLoadVarsMembers.Find(name->c_str(), name->Size()) : nullptr;
  if (!e) return nullptr;
  // Has to be answered before the routine table is used, where this code and kContentType have no
  // entry.
  if (e->id == kLoaded) return IvoxBoolean::Create(m_uLoaded != 0);
  if (e->id == kContentType) return IvoxString::Create("application/x-www-form-urlencoded");
  return IvoxMethod(s_loadVars[e->id], kLoadVarsRoutines[e->id]);
}
void IvoxLoadVars::CleanNativeFunctions() { IvoxCleanMethods(s_loadVars); }

// ---------------------------------------------------------------------------
// Sound
// ---------------------------------------------------------------------------
namespace {
IvoxSound* AsSound(IvoxValue* v) { return v && v->isKind(IvoxVFT_Sound) ? static_cast<IvoxSound*>(v) : nullptr; }
}  // namespace

// Searches the exports of the file that the owner clip belongs to and remembers the sound for a
// later start. The first export with the name decides: if it is not a sound, the search still
// stops and the sound attached before stays. The script gets undefined in every case.
IvoxValue* IvoxSound::sMethod_attachSound(IvoxValue* self, int argc) {
  IvoxSound* s = AsSound(self);
  if (!s) return gpUndefinedValue;
  const KivStringC name = argc > 0 ? IvoxText(Arg(0, argc)) : KivStringC();
  IvoxCharacter* root = s->Root();
  if (!root) return gpUndefinedValue;
  const u32 count = root->Word(ivoximg::kRootExportCount);
  const u8* exports = root->Pointer(ivoximg::kRootExports);
  for (u32 e = 0; exports && e < count; ++e) {
    const u8* entry = exports + e * ivoximg::kExportSize;
    // Image words are 32 bits wide and hold addresses here, so the value is widened through
    // uintptr_t before it becomes a pointer.
    const char* exported = reinterpret_cast<const char*>(uintptr_t(ivoximg::W(entry + ivoximg::kExportName)));
    if (!exported || Ivox_stricmp(exported, name.c_str()) != 0) continue;
    const u32 index = ivoximg::W(entry + ivoximg::kExportIndex);
    // The index comes from the image, so it is checked against the character count before the
    // table is read. Entries are 4 bytes, so index 3 is read at byte 12.
    if (index < root->Word(ivoximg::kRootCharCount)) {
      IvoxCharacter* c = IvoxCharacter::At(ivoximg::W(root->Pointer(ivoximg::kRootCharTable) + 4 * index));
      if (c && c->Type() == ivoximg::kSound) {
        // Handle and name are set together, because start passes both to the host as a pair.
        s->m_pSound = c->Handle(ivoximg::kHandle);
        s->m_pExportName = exported;
      }
    }
    break;
  }
  return gpUndefinedValue;
}
IvoxValue* IvoxSound::sMethod_start(IvoxValue* self, int) {
  IvoxSound* s = AsSound(self);
  // A stored handle is not enough. Root() must still find a live owner instance, so a sound whose
  // clip is gone is not started.
  if (s && s->m_pSound && s->Root() && gIvoxFuncs.pfnStartSound)
    gIvoxFuncs.pfnStartSound(s->m_pSound, s->m_pExportName);
  return gpUndefinedValue;
}
IvoxValue* IvoxSound::sMethod_stop(IvoxValue*, int) { return gpUndefinedValue; }

IvoxNativeFunction* IvoxSound::psMethod_attachSound = nullptr;
IvoxNativeFunction* IvoxSound::psMethod_start = nullptr;
IvoxNativeFunction* IvoxSound::psMethod_stop = nullptr;

namespace {
enum : s32 { kAttachSound = 1, kStart, kStop };
constexpr ivoxwords::Table<3, 8> SoundMembersIndex{std::array<IvoxWordEntry, 3>{{
    {"attachSound", kAttachSound},
    {"start", kStart},
    {"stop", kStop},
}}};
}  // namespace

// Only a movie-clip handle becomes the owner, through a counted reference that DestroyGCPointers
// gives back. With no owner Root() answers null, and attachSound and start do nothing.
IvoxSound::IvoxSound(IvoxValue* context) : IvoxObject(8, IvoxVFT_Sound) {
  if (context && context->isMovieClipHandle()) {
    m_pOwner = static_cast<IvoxCIH*>(context);
    m_pOwner->AddRef();
  }
}
// Index 0 is the owner, even when it is null, and the hash's pointers follow one place later, so
// index 3 here is index 2 in the hash.
IvoxValue* IvoxSound::GetGCPointer(int i) const { return i == 0 ? m_pOwner : m_hash.GetGCPointer(i - 1); }
void IvoxSound::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  if (m_pOwner) visit(m_pOwner);
  m_hash.VisitGCPointers(visit);
}
void IvoxSound::DestroyGCPointers() {
  if (IvoxCIH* h = m_pOwner) {
    // The member is emptied before Release, so code that runs because of the release no longer
    // finds the old owner.
    m_pOwner = nullptr;
    h->Release();
  }
  m_hash.DestroyGCPointers();
}
IvoxCharacter* IvoxSound::Root() const {
  if (!m_pOwner || !m_pOwner->isDefined() || !m_pOwner->m_pInstance) return nullptr;
  return IvoxRootOf(m_pOwner->m_pInstance->m_pCharacter);
}
IvoxValue* IvoxSound::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? SoundMembersIndex.Find(name->c_str(), name->Size()) : nullptr;
  // Ids start at 1, so 0 can stand for a name that was not found.
  switch (e ? e->id : 0) {
    case kAttachSound:
      return IvoxMethod(psMethod_attachSound, sMethod_attachSound);
    case kStart:
      return IvoxMethod(psMethod_start, sMethod_start);
    case kStop:
      return IvoxMethod(psMethod_stop, sMethod_stop);
    default:
      return nullptr;
  }
}
void IvoxSound::CleanNativeFunctions() {
  IvoxCleanMethod(psMethod_attachSound);
  IvoxCleanMethod(psMethod_start);
  IvoxCleanMethod(psMethod_stop);
}

// ---------------------------------------------------------------------------
// TextFormat
// ---------------------------------------------------------------------------
namespace {
// These four members have a stored value here. The other names in the table are recognised but
// carry none.
enum : s32 { kAlign = 1, kColor = 5, kFont = 6, kSize = 14 };
constexpr ivoxwords::Table<16, 32> kTextFormatMembers{std::array<IvoxWordEntry, 16>{{
    {"align", 1}, {"blockIndent", 2}, {"bold", 3}, {"bullet", 4}, {"color", 5}, {"font", 6}, {"indent", 7},
    {"italic", 8}, {"leading", 9}, {"leftMargin", 10}, {"rightMargin", 11}, {"tabStops", 12}, {"target", 13},
    {"size", 14}, {"underline", 15}, {"url", 16},
}}};
// The alignment a text names, or -1 for a text that names none.
int AlignOf(const char* t) {
  // Boolean texts count as well: "true" means left and "false" means none.
  if (std::strcmp(t, "left") == 0 || std::strcmp(t, "true") == 0) return IvoxStringAlignment_Left;
  if (std::strcmp(t, "center") == 0) return IvoxStringAlignment_Center;
  if (std::strcmp(t, "right") == 0) return IvoxStringAlignment_Right;
  if (std::strcmp(t, "false") == 0 || std::strcmp(t, "none") == 0) return IvoxStringAlignment_None;
  return -1;
}
}  // namespace

// Reads the font, size and colour from positions 0 to 2 and the alignment from position 6;
// positions 3 to 5 are not looked at. An undefined font or alignment leaves the default in place.
IvoxTextFormat* IvoxTextFormat::Construct(int argc) {
  auto* t = new IvoxTextFormat();
  TextFormat& f = t->m_format;
  if (argc > 0 && Arg(0, argc)->isDefined()) Arg(0, argc)->toString(f.font);
  if (argc > 1) f.size = FloatArg(1, argc);
  if (argc > 2) f.color = Arg(2, argc)->toInteger();
  if (argc > 6 && Arg(6, argc)->isDefined()) {
    const int a = AlignOf(IvoxText(Arg(6, argc)).c_str());
    // A text that names no alignment becomes none here, whereas objectMemberSet keeps the previous
    // alignment.
    f.align = a < 0 ? IvoxStringAlignment_None : a;
  }
  return t;
}

IvoxValue* IvoxTextFormat::objectMemberLookup(IvoxValue* self, const KivStringC* name) const {
  const IvoxWordEntry* e = self ? kTextFormatMembers.Find(name->c_str(), name->Size()) : nullptr;
  if (!e) return nullptr;
  const TextFormat& f = m_format;
  switch (e->id) {
    case kAlign:
      if (f.align == IvoxStringAlignment_Left) return IvoxString::Create("left");
      if (f.align == IvoxStringAlignment_Right) return IvoxString::Create("right");
      if (f.align == IvoxStringAlignment_Center) return IvoxString::Create("center");
      return gpUndefinedValue;
    // The test for -1, which marks an unset colour, has to precede the mask: masked, it would read
    // as 0xFFFFFF, plain white. The mask drops the top byte, so 0x01FF8800 reads as 0xFF8800.
    case kColor: return f.color == -1 ? gpUndefinedValue : IvoxInteger::Create(f.color & 0xFFFFFF);
    case kFont: return IvoxString::Create(f.font);
    // -1 marks a size that was not set, and scripts see it as undefined.
    case kSize: return f.size == -1.0f ? gpUndefinedValue : IvoxFloat::Create(f.size);
    default: return nullptr;
  }
}

// Returns 1 for a name in the table and 0 for one that is not. A null value is stored as if it
// were undefined.
int IvoxTextFormat::objectMemberSet(IvoxValue*, const KivStringC* name, IvoxValue* value) {
  const IvoxWordEntry* e = kTextFormatMembers.Find(name->c_str(), name->Size());
  if (!e) return 0;
  if (!value) value = gpUndefinedValue;
  TextFormat& f = m_format;
  switch (e->id) {
    case kAlign: {
      const int a = AlignOf(IvoxText(value).c_str());
      if (a >= 0) f.align = a;
      break;
    }
    case kColor: f.color = value->toInteger(); break;
    case kFont: value->toString(f.font); break;
    case kSize: f.size = value->toFloat(); break;
    default: break;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Color
// ---------------------------------------------------------------------------
namespace {
IvoxScriptColour* AsColour(IvoxValue* v) {
  return v && v->isKind(IvoxVFT_ScriptColour) ? static_cast<IvoxScriptColour*>(v) : nullptr;
}
// The guard shared by the four Color methods. It gives null when self is not a Color object or its
// clip no longer has an instance.
IvoxCIH* TargetOf(IvoxValue* self) {
  IvoxScriptColour* c = AsColour(self);
  return c ? LiveClip(c->m_pTarget) : nullptr;
}
}  // namespace

IvoxValue* IvoxScriptColour::sMethod_setRGB(IvoxValue* self, int argc) {
  IvoxCIH* t = TargetOf(self);
  if (!t || argc <= 0) return gpUndefinedValue;
  // The colour is packed as 0xRRGGBB, so 0xFF8000 gives red 255, green 128 and blue 0.
  const int c = Arg(0, argc)->toInteger();
  t->setProceduralProperty(IvoxCIH::kPropRed, float((c >> 16) & 0xFF), false);
  t->setProceduralProperty(IvoxCIH::kPropGreen, float((c >> 8) & 0xFF), false);
  t->setProceduralProperty(IvoxCIH::kPropBlue, float(c & 0xFF), false);
  t->m_iScriptPlaced = 1;
  // With the scales of red, green and blue at zero, only the offsets decide the colour, which
  // makes it flat. Index 0 is alpha and is left alone, so transparency survives.
  t->m_cxform.scale[1] = t->m_cxform.scale[2] = t->m_cxform.scale[3] = 0.0f;
  return gpUndefinedValue;
}
IvoxValue* IvoxScriptColour::sMethod_getRGB(IvoxValue* self, int) {
  IvoxCIH* t = TargetOf(self);
  if (!t) return gpUndefinedValue;
  // Runs before the three reads below, which take their values from the procedural properties.
  t->setupProceduralProperty();
  const int r = Truncate(t->getProceduralProperty(IvoxCIH::kPropRed));
  const int g = Truncate(t->getProceduralProperty(IvoxCIH::kPropGreen));
  const int b = Truncate(t->getProceduralProperty(IvoxCIH::kPropBlue));
  // The shifts are done on unsigned values to avoid signed overflow. Red 255, green 128 and blue 0
  // give 0xFF8000, the value setRGB would take.
  return IvoxInteger::Create(int(u32(r) << 16 | u32(g) << 8 | u32(b)));
}

namespace {
// Member name, index into the transform (0 alpha, 1 red, 2 green, 3 blue),
// whether it is an offset.
struct TransformMember {
  const char* name;
  int channel;
  bool offset;
};
// The order in which the members are created on the returned object, scales first and then
// offsets; kSetOrder goes channel by channel instead.
const TransformMember kGetOrder[8] = {{"ra", 1, false}, {"ga", 2, false}, {"ba", 3, false}, {"aa", 0, false},
                                      {"rb", 1, true},  {"gb", 2, true},  {"bb", 3, true},  {"ab", 0, true}};
const TransformMember kSetOrder[8] = {{"ra", 1, false}, {"rb", 1, true}, {"ga", 2, false}, {"gb", 2, true},
                                      {"ba", 3, false}, {"bb", 3, true}, {"aa", 0, false}, {"ab", 0, true}};
}  // namespace

IvoxValue* IvoxScriptColour::sMethod_getTransform(IvoxValue* self, int argc) {
  IvoxCIH* t = TargetOf(self);
  if (!t || argc != 0) return gpUndefinedValue;
  auto* o = new IvoxObject();
  o->AddRef();
  for (const TransformMember& m : kGetOrder) {
    // Scales are shown as percentages and offsets in steps of 1/255, both cut to integers. A scale
    // of 1.0 gives 100, and an offset of 0.5 gives 127.5 and so 127.
    const float v = m.offset ? t->m_cxform.translate[m.channel] * 255.0f : t->m_cxform.scale[m.channel] * 100.0f;
    o->m_hash.Set(KivStringC(m.name), IvoxInteger::Create(Truncate(v)));
  }
  o->Release();
  return o;
}
IvoxValue* IvoxScriptColour::sMethod_setTransform(IvoxValue* self, int argc) {
  IvoxCIH* t = TargetOf(self);
  IvoxValue* o = argc > 0 ? Arg(0, argc) : nullptr;
  // Only a value of the plain Object kind is accepted; for anything else the transform stays as it
  // was.
  if (!t || !o || !o->isKind(IvoxVFT_Object)) return gpUndefinedValue;
  IvoxNativeHash& h = static_cast<IvoxObject*>(o)->m_hash;
  for (const TransformMember& m : kSetOrder) {
    IvoxValue* v = h.Lookup(KivStringC(m.name));
    // Absent members leave their channel unchanged, so a script can pass just the ones it wants to
    // alter.
    if (!v) continue;
    // Values pass through an integer, so fractions are lost, and they are not clamped. An "ra" of
    // 50 becomes a scale of 0.5, and an "rb" of -255 becomes an offset of about -1. The factor
    // 0.003921569 is 1/255.
    const float n = float(v->toInteger());
    if (m.offset)
      t->m_cxform.translate[m.channel] = n * 0.003921569f;
    else
      t->m_cxform.scale[m.channel] = n * 0.01f;
  }
  return gpUndefinedValue;
}

IvoxNativeFunction* IvoxScriptColour::psMethod_setRGB = nullptr;
IvoxNativeFunction* IvoxScriptColour::psMethod_getRGB = nullptr;
IvoxNativeFunction* IvoxScriptColour::psMethod_getTransform = nullptr;
IvoxNativeFunction* IvoxScriptColour::psMethod_setTransform = nullptr;

namespace {
// The members in the order they are compared, each with its method and cache.
struct ColourMember {
  const char* name;
  IvoxNativeRoutine routine;
  // Points at the class's static cache pointer, so lookup and clean-up work on the same slot and
  // this table can be constant.
  IvoxNativeFunction** cache;
};
const ColourMember kColourMembers[4] = {
    {"setRGB", IvoxScriptColour::sMethod_setRGB, &IvoxScriptColour::psMethod_setRGB},
    {"getRGB", IvoxScriptColour::sMethod_getRGB, &IvoxScriptColour::psMethod_getRGB},
    {"getTransform", IvoxScriptColour::sMethod_getTransform, &IvoxScriptColour::psMethod_getTransform},
    {"setTransform", IvoxScriptColour::sMethod_setTransform, &IvoxScriptColour::psMethod_setTransform},
};
}  // namespace

IvoxScriptColour::IvoxScriptColour(IvoxValue* target) : IvoxObject(8, IvoxVFT_ScriptColour) {
  // Other kinds of value are not taken as a target, and the methods then answer undefined. The
  // reference taken here is given back in DestroyGCPointers.
  if (target && (target->isKind(IvoxVFT_CharacterSpriteInst) || target->isKind(IvoxVFT_CharacterAnimationInst))) {
    m_pTarget = static_cast<IvoxCIH*>(target);
    m_pTarget->AddRef();
  }
}
// The target occupies index 0 and shifts the hash's pointers by one, as the owner does in
// IvoxSound.
IvoxValue* IvoxScriptColour::GetGCPointer(int i) const { return i == 0 ? m_pTarget : m_hash.GetGCPointer(i - 1); }
void IvoxScriptColour::VisitGCPointers(void (*visit)(IvoxValue*)) const {
  if (m_pTarget) visit(m_pTarget);
  m_hash.VisitGCPointers(visit);
}
void IvoxScriptColour::DestroyGCPointers() {
  if (IvoxCIH* h = m_pTarget) {
    // Emptied before Release for the same reason as the owner of a sound.
    m_pTarget = nullptr;
    h->Release();
  }
  m_hash.DestroyGCPointers();
}
IvoxValue* IvoxScriptColour::objectMemberLookup(IvoxValue*, const KivStringC* name) const {
  // Compares one by one through Ivox_stricmp, not through a word table. The methods are found even
  // when the target is gone, since each checks it when called.
  for (const ColourMember& m : kColourMembers)
    if (Ivox_stricmp(name->c_str(), m.name) == 0) return IvoxMethod(*m.cache, m.routine);
  return nullptr;
}
void IvoxScriptColour::CleanNativeFunctions() {
  for (const ColourMember& m : kColourMembers) IvoxCleanMethod(*m.cache);
}
