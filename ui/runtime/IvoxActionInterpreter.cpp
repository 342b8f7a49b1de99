// Interpreter stacks, registers and native calls into scripts.
#include "ui/runtime/IvoxActionInterpreter.h"

#include <cstdlib>
#include <cstring>

#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"

IvoxActionInterpreter gIvoxActionInterpreter;

void IvoxActionInterpreter::MakeStack(Stack& s, int size) {
  s.size = size < 1 ? 1 : size;
  s.items = static_cast<void**>(IvoxMemAlloc(u32(s.size) * u32(sizeof(void*))));
  std::memset(s.items, 0, size_t(s.size) * sizeof(void*));
}
void IvoxActionInterpreter::FreeStack(Stack& s) {
  if (s.items) IvoxMemFreeSize(s.items, u32(s.size) * u32(sizeof(void*)));
  s = Stack();
}

void IvoxActionInterpreter::initStacks(const IvoxInitParmsT& parms) {
  Stack values;
  MakeStack(values, parms.iStackSize);
  m_ppStack = reinterpret_cast<IvoxValue**>(values.items);
  m_iStackSize = values.size;
  m_iStackCount = 0;
  MakeStack(m_localFrames, parms.iLocalFrameStackSize);
  MakeStack(m_with, parms.iWithStackSize);
  MakeStack(m_setTarget, parms.iSetTargetStackSize);
  MakeStack(m_this, parms.iThisStackSize);
  for (IvoxValue*& r : m_apRegisters) r = nullptr;
  m_bOverflowReported = false;
  m_iThisCount = m_iWithCount = m_iNativeArgc = m_iMethodCallDepth = 0;
}

void IvoxActionInterpreter::releaseValues() {
  while (m_iStackCount) pop();
  for (IvoxValue*& r : m_apRegisters) {
    IvoxValue* old = r;
    r = nullptr;
    if (old) old->Release();
  }
}

void IvoxActionInterpreter::shutdownStacks() {
  releaseValues();
  Stack values{reinterpret_cast<void**>(m_ppStack), m_iStackSize};
  FreeStack(values);
  m_ppStack = nullptr;
  m_iStackSize = 0;
  FreeStack(m_localFrames);
  FreeStack(m_with);
  FreeStack(m_setTarget);
  FreeStack(m_this);
  m_iThisCount = m_iWithCount = 0;
}

void IvoxActionInterpreter::clearRegisters() {
  for (IvoxValue*& r : m_apRegisters) {
    IvoxValue* old = r;
    r = gpUndefinedValue;
    if (old) old->Release();
  }
}

void IvoxActionInterpreter::StoreRegister(int i, IvoxValue* value) {
  if (i < 0 || i >= kNumRegisters) return;
  if (value) value->AddRef();
  IvoxValue* old = m_apRegisters[i];
  m_apRegisters[i] = value;
  if (old) old->Release();
}

bool IvoxActionInterpreter::push(IvoxValue* value) {
  if (m_iStackCount >= m_iStackSize) {
    if (!m_bOverflowReported) {
      m_bOverflowReported = true;
      IvoxReport("value stack full (%d entries)", m_iStackSize);
    }
    return false;
  }
  if (!value->IsReleaseAtEnd()) value->AddRef();
  m_ppStack[m_iStackCount++] = value;
  return true;
}

bool IvoxActionInterpreter::pop() {
  if (m_iStackCount == 0) return false;
  IvoxValue* v = m_ppStack[--m_iStackCount];
  if (!v->IsReleaseAtEnd()) v->Release();
  return true;
}

namespace {
// A level name ("_level0" to "_level24", any case, after an optional slash)
// gives its level; -1 otherwise.
int LevelOfPath(const char* path) {
  if (path[0] == '/') ++path;
  static const char kLevel[] = "_level";
  for (int i = 0; i < 6; ++i) {
    char c = path[i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != kLevel[i]) return -1;
  }
  const char* digits = path + 6;
  const size_t n = std::strlen(digits);
  if (n < 1 || n > 2 || std::strspn(digits, "0123456789") != n) return -1;
  const int level = std::atoi(digits);
  return level > 24 ? -1 : level;
}
}  // namespace

IvoxValue* IvoxActionInterpreter::getVariable(IvoxValue* object, const char* path) {
  if (!path || !*path) return gpUndefinedValue;
  const int level = LevelOfPath(path);
  if (level >= 0) {
    IvoxCIH* h = _IvoxGetAnimationAtLevel(level);
    return h ? static_cast<IvoxValue*>(h) : gpUndefinedValue;
  }
  IvoxValue* v = object;
  for (const char* p = path; v && *p;) {
    const char* dot = std::strchr(p, '.');
    const size_t n = dot ? size_t(dot - p) : std::strlen(p);
    KivStringC name(n);
    name.Append(p, unsigned(n));
    IvoxValue* next = v->objectMemberLookup(v, &name);
    if (!next) next = v->findChild(&name, nullptr);
    v = next;
    p += n + (dot ? 1 : 0);
  }
  return v ? v : gpUndefinedValue;
}

void IvoxActionInterpreter::setVariable(IvoxValue* object, const KivStringC* name, IvoxValue* value) {
  if (!object || object->objectMemberSet(object, name, value)) return;
  if (IvoxNativeHash* h = object->getNativeHashVirtual()) h->Set(name, value);
}

// A native routine reads its arguments in place; they go after it returns.
void IvoxActionInterpreter::callFunction(IvoxValue* thisValue, IvoxValue* function, int argc) {
  IvoxValue* result = gpUndefinedValue;
  if (function && function->isKind(IvoxVFT_NativeFunction)) {
    const int saved = m_iNativeArgc;
    m_iNativeArgc = argc;
    result = static_cast<IvoxNativeFunction*>(function)->m_pRoutine(thisValue, argc);
    m_iNativeArgc = saved;
    if (!result) result = gpUndefinedValue;
  }
  if (!result->IsReleaseAtEnd()) result->AddRef();  // kept alive across the pops
  for (int i = 0; i < argc; ++i) pop();
  push(result);
  if (!result->IsReleaseAtEnd()) result->Release();
}

IvoxValue* IvoxActionInterpreter::cbCallMethod_setInterval(IvoxValue*, int) { return gpUndefinedValue; }
IvoxValue* IvoxActionInterpreter::cbCallMethod_clearInterval(IvoxValue*, int) { return gpUndefinedValue; }
IvoxValue* IvoxActionInterpreter::cbCallMethod_isNaN(IvoxValue*, int) { return gpUndefinedValue; }
IvoxValue* IvoxActionInterpreter::cbCallMethod_unescape(IvoxValue*, int) { return gpUndefinedValue; }
IvoxValue* IvoxActionInterpreter::cbCallMethod_escape(IvoxValue*, int) { return gpUndefinedValue; }
IvoxValue* IvoxActionInterpreter::cbCallMethod_boolean(IvoxValue*, int) { return gpUndefinedValue; }
