// Fuzzes the native script classes: byte-driven method calls with argument
// lists drawn from a pool of values (numbers, texts, plain objects, arrays
// that contain themselves, dates, formats, tints, XML and LoadVars objects,
// the singletons and the results of earlier calls), member stores, `new`
// of every class name and collections. No call may crash, and at shutdown
// every block must be back with the host and the collector's list empty.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_ivox_host.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxArray.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxNative.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"
#include "ui/runtime/ivox.h"

namespace {
using fuzzivox::g_live;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_ivox_classes: %s\n", what);
  std::abort();
}

const char* const kMembers[] = {
    // String
    "length", "charAt", "charCodeAt", "concat", "fromCharCode", "indexOf", "lastIndexOf", "slice", "split", "substr",
    "substring", "toLowerCase", "toUpperCase",
    // Array
    "join", "pop", "push", "shift", "unshift", "reverse", "sort", "sortOn", "splice", "toString",
    // Date
    "getDate", "getDay", "getTimezoneOffset", "getUTCDay", "getYear", "setDate", "setFullYear", "setHours",
    "setMonth", "setUTCFullYear", "setUTCHours", "setUTCMonth", "setYear", "setMinutes", "setUTCDate",
    // Math, Key, Mouse
    "sin", "atan2", "round", "min", "max", "abs", "pow", "random", "sqrt", "log", "getCode", "getAscii",
    "getController", "addListener", "removeListener", "getAnalogStickInfo", "ESCAPED",
    // LoadVars, Sound, TextFormat, Color, XML
    "load", "send", "sendAndLoad", "getBytesTotal", "loaded", "contentType", "attachSound", "start", "stop", "align",
    "color", "font", "size", "bold", "setRGB", "getRGB", "getTransform", "setTransform", "firstChild", "childNodes",
    "attributes", "nodeName", "hasChildNodes", "parseXml", "status", "registerClass", "0", "2", "-1", " 1", "1e2",
    "2abc"};
constexpr int kNumMembers = int(sizeof kMembers / sizeof kMembers[0]);
const char* const kClasses[] = {"Array", "Date", "TextFormat", "Color", "XML", "LoadVars", "Sound", "MovieClip",
                                "Object", "array"};
const char* const kTexts[] = {"", "a,b,,c", "abc", "x€y", "center", "left", "10", "-3", "1e2", "a=1&b=2"};
constexpr int kSlots = 16;

// The fuzz host's heap is small: values past these sizes take part in no
// further calls, so repeated concatenation cannot exhaust it.
bool Small(const IvoxValue* v) {
  if (v->isKind(IvoxVFT_Array)) return static_cast<const IvoxArray*>(v)->Length() <= 2048;
  if (v->isString()) return static_cast<const IvoxString*>(v)->str.Size() <= 8192;
  return true;
}

class Run {
 public:
  Run() {
    for (int i = 0; i < kSlots; ++i) Put(i, gpUndefinedValue);
    // The pool's values are the collector's roots.
    IvoxGC::RegisterTraceObject(
        this, [](void*) { return kSlots; }, [](void* r, int i) { return static_cast<Run*>(r)->slots[i]; });
  }
  ~Run() {
    for (IvoxValue*& v : slots) {
      v->Release();
      v = nullptr;
    }
  }
  void Put(int i, IvoxValue* v) {
    v->AddRef();
    if (slots[i]) slots[i]->Release();
    slots[i] = v;
  }
  IvoxValue* Make(uint8_t kind, uint8_t x) {
    switch (kind % 9) {
      case 0: return IvoxInteger::Create(int8_t(x) * 10 + int8_t(x) % 10);
      case 1: return IvoxFloat::Create(float(int8_t(x)) / 4.0f);
      case 2: return IvoxString::Create(kTexts[x % 10]);
      case 3: return new IvoxObject();
      case 4: {  // an array that holds itself and a neighbour
        auto* a = new IvoxArray();
        a->AddRef();
        a->set(0, a);
        a->set(x % 4 + 1, slots[x % kSlots]);
        a->Release();
        return a;
      }
      case 5: return gpGlobalMathObject;
      case 6: return gpGlobalKeyObject;
      case 7: return IvoxBoolean::Create(x & 1);
      default: return gpGlobalMouseObject;
    }
  }
  void Step(const uint8_t* p) {
    IvoxActionInterpreter& in = gIvoxActionInterpreter;
    const int op = p[0] % 8;
    IvoxValue* self = slots[p[1] % kSlots];
    switch (op) {
      case 0:
      case 1:
      case 2: {  // a method call with up to four arguments
        KivStringC name(kMembers[p[2] % kNumMembers]);
        IvoxValue* fn = in.getVariable(self, nullptr, &name, 1, 0);
        fn->AddRef();
        const int argc = p[3] % 5;
        bool small = Small(self);
        for (int i = 0; i < argc; ++i) small = small && Small(slots[(p[3] / 5 + i * 7) % kSlots]);
        if (!small) {
          fn->Release();
          break;
        }
        for (int i = argc - 1; i >= 0; --i) in.push(slots[(p[3] / 5 + i * 7) % kSlots]);
        in.callFunction(self, fn, argc);
        fn->Release();
        Put(p[0] / 8 % kSlots, in.top());
        in.pop();
        break;
      }
      case 3: {  // a member store
        KivStringC name(kMembers[p[2] % kNumMembers]);
        in.setVariable(self, &name, slots[p[3] % kSlots]);
        break;
      }
      case 4: {  // new of a class with up to seven arguments
        const int argc = p[3] % 8;
        if (!Small(slots[(p[3] / 8) % kSlots])) break;
        for (int i = argc - 1; i >= 0; --i) in.push(slots[(p[3] / 8 + i * 5) % kSlots]);
        KivStringC name(kClasses[p[2] % 10]);
        IvoxObject* o = IvoxCreateNativeObject(nullptr, &name, argc);
        for (int i = 0; i < argc; ++i) in.pop();
        Put(p[0] / 8 % kSlots, o);
        break;
      }
      case 5: Put(p[1] % kSlots, Make(p[2], p[3])); break;
      case 6: {  // a member read
        KivStringC name(kMembers[p[2] % kNumMembers]);
        Put(p[3] % kSlots, in.getVariable(self, nullptr, &name, 1, 0));
        break;
      }
      default:
        if (p[2] & 1)
          IvoxGC::GarbageCollection(false);
        else
          gpValuesToRelease->ReleaseValues();
        break;
    }
  }

 private:
  IvoxValue* slots[kSlots] = {};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool up = fuzzivox::HostUp("FUZZCLS");
  (void)up;
  IvoxInitialize(nullptr);
  {
    Run run;
    for (size_t i = 0; i + 4 <= size && i < 4 * 1000; i += 4) run.Step(data + i);
    if (gIvoxActionInterpreter.StackCount() != 0) Fail("a call left values on the stack");
  }
  IvoxShutdown(0);
  if (IvoxGC::sFirstIvoxValue) Fail("collectable values left after shutdown");
  if (g_live != 0) Fail("host blocks left after shutdown");
  return 0;
}
