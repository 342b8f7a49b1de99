// The action interpreter's stacks and registers, and the calls that native
// code makes into scripts.
//
// Pushes and pops are checked: a push onto a full stack or a pop from an
// empty one is refused and reported. Script functions do not run yet: a
// variable path names a level or nothing, and a call yields undefined.
#pragma once
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/ivox.h"

class IvoxActionInterpreter {
 public:
  static constexpr int kNumRegisters = 4;

  void initStacks(const IvoxInitParmsT& parms);
  void shutdownStacks();
  // Empties the value stack and the registers (they may hold level handles).
  void releaseValues();
  // Releases the registers and sets them to undefined.
  void clearRegisters();
  IvoxValue* Register(int i) const { return m_apRegisters[i]; }
  void StoreRegister(int i, IvoxValue* value);

  // The value stack. A push takes a reference unless the value is
  // release-at-end; a pop releases it likewise. Both answer false when the
  // stack refuses (full, empty).
  bool push(IvoxValue* value);
  bool pop();
  IvoxValue* top() const { return m_iStackCount ? m_ppStack[m_iStackCount - 1] : nullptr; }
  int StackCount() const { return m_iStackCount; }
  int StackSize() const { return m_iStackSize; }

  // The value a variable path names relative to object.
  IvoxValue* getVariable(IvoxValue* object, const char* path);
  // Calls function with `this` and the top argc stack entries as arguments;
  // consumes them and leaves one result on the stack.
  void callFunction(IvoxValue* thisValue, IvoxValue* function, int argc);

 private:
  struct Stack {
    void** items = nullptr;
    int size = 0;
  };
  void MakeStack(Stack& s, int size);
  void FreeStack(Stack& s);

  IvoxValue** m_ppStack = nullptr;
  int m_iStackSize = 0;
  int m_iStackCount = 0;
  Stack m_localFrames, m_with, m_setTarget, m_this;
  IvoxValue* m_apRegisters[kNumRegisters] = {};
  bool m_bOverflowReported = false;
};
extern IvoxActionInterpreter gIvoxActionInterpreter;
