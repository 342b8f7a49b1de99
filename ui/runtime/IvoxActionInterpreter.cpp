// Interpreter stacks, registers and native calls into scripts.
#include "ui/runtime/IvoxActionInterpreter.h"

#include <cstdlib>
#include <cstring>

#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/Ivox_local.h"

// Sets up, empties and frees the interpreter's stacks and registers, and handles refused pushes
// and pops. initStacks must run before anything is pushed, and shutdownStacks gives values back
// before it frees the arrays that hold them. The last two functions let native code read and store
// script variables through the general lookups.
IvoxActionInterpreter gIvoxActionInterpreter;

void IvoxActionInterpreter::MakeStack(Stack& s, int size) {
  // The stored size is the raised one, at least 1, because FreeStack must hand the allocator the
  // same byte count.
  s.size = size < 1 ? 1 : size;
  s.items = static_cast<void**>(IvoxMemAlloc(u32(s.size) * u32(sizeof(void*))));
  std::memset(s.items, 0, size_t(s.size) * sizeof(void*));
}
void IvoxActionInterpreter::FreeStack(Stack& s) {
  if (s.items) IvoxMemFreeSize(s.items, u32(s.size) * u32(sizeof(void*)));
  s = Stack();
}

// Overwrites the array pointers without freeing them, so a second call needs shutdownStacks in
// between.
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
  m_bOverflowReported = m_bThisFullReported = m_bFramesFullReported = false;
  m_uDepthReported = 0;
  m_iThisCount = m_iWithCount = m_iNativeArgc = m_iMethodCallDepth = 0;
}

void IvoxActionInterpreter::releaseValues() {
  while (m_iStackCount) pop();
  while (m_iLocalFrameCount) popLocalFrame();
  while (m_iThisCount) popThis();
  for (IvoxValue*& r : m_apRegisters) {
    IvoxValue* old = r;
    // The slot is emptied before the release, so nothing that runs during it can reach the dying
    // value through the register.
    r = nullptr;
    if (old) old->Release();
  }
}

void IvoxActionInterpreter::shutdownStacks() {
  // Has to come first: the pops read the arrays freed below.
  releaseValues();
  // The value stack is kept as a typed pointer and a size, so a Stack is rebuilt from them for
  // FreeStack.
  Stack values{reinterpret_cast<void**>(m_ppStack), m_iStackSize};
  FreeStack(values);
  m_ppStack = nullptr;
  m_iStackSize = 0;
  FreeStack(m_localFrames);
  FreeStack(m_with);
  FreeStack(m_setTarget);
  FreeStack(m_this);
  m_iThisCount = m_iWithCount = m_iLocalFrameCount = 0;
  m_pTopFrameTable = nullptr;
  m_uDictCount = 0;
  m_pDictItems = nullptr;
}

void IvoxActionInterpreter::clearRegisters() {
  for (IvoxValue*& r : m_apRegisters) {
    IvoxValue* old = r;
    r = gpUndefinedValue;
    if (old) old->Release();
  }
}

// Reports only the first overflow until initStacks clears the flag, but ends the running stream on
// each one. The false passes through push to its caller.
bool IvoxActionInterpreter::PushFull() {
  if (!m_bOverflowReported) {
    m_bOverflowReported = true;
    IvoxReport("value stack full (%d entries)", m_iStackSize);
  }
  if (m_iRunDepth > 0) Abort(nullptr);
  return false;
}

bool IvoxActionInterpreter::PopEmpty() {
  if (m_iRunDepth > 0) Abort("value stack empty");
  return false;
}

IvoxValue* IvoxActionInterpreter::getVariable(IvoxValue* object, const char* path) {
  if (!object || !path) return gpUndefinedValue;
  KivStringC name(path);
  return getVariable(object, nullptr, &name, 1, 1);
}

void IvoxActionInterpreter::setVariable(IvoxValue* object, const KivStringC* name, IvoxValue* value) {
  if (!object) return;
  // Passes 0 for searchLocals, where getVariable above passes 1, so the store is aimed at the
  // object and not at a script's local of the same name.
  setVariable(object, nullptr, name, value, 1, 0);
}

