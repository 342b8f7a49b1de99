// The action interpreter's stacks and registers, and the calls that native
// code makes into scripts.
//
// Pushes and pops are checked: a push onto a full stack or a pop from an
// empty one is refused and reported. Script functions do not run yet: a call
// runs native functions only and yields undefined for anything else.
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
  // Entry i below the top (0: the top), or null past the bottom.
  IvoxValue* at(int i) const { return i >= 0 && i < m_iStackCount ? m_ppStack[m_iStackCount - 1 - i] : nullptr; }
  int StackCount() const { return m_iStackCount; }
  int StackSize() const { return m_iStackSize; }

  // The value a variable path names relative to object: a level name, or
  // names joined by dots, each resolved as a member and then by name
  // resolution. Undefined when nothing is named.
  IvoxValue* getVariable(IvoxValue* object, const char* path);
  // Stores value as member name of object (the object's own rule first).
  void setVariable(IvoxValue* object, const KivStringC* name, IvoxValue* value);
  // Calls function with `this` and the top argc stack entries as arguments;
  // consumes them and leaves one result on the stack.
  void callFunction(IvoxValue* thisValue, IvoxValue* function, int argc);
  // Arguments of the native call in progress (0 outside one).
  int NativeArgc() const { return m_iNativeArgc; }

  // The this and with stacks, and the depth of method calls, that name
  // resolution reads. A push onto a full stack is refused.
  bool pushThis(IvoxValue* v) { return PushRaw(m_this, m_iThisCount, v); }
  void popThis() { if (m_iThisCount) --m_iThisCount; }
  IvoxValue* thisTop() const { return m_iThisCount ? static_cast<IvoxValue*>(m_this.items[m_iThisCount - 1]) : nullptr; }
  bool pushWith(IvoxValue* v) { return PushRaw(m_with, m_iWithCount, v); }
  void popWith() { if (m_iWithCount) --m_iWithCount; }
  IvoxValue* withTop() const { return m_iWithCount ? static_cast<IvoxValue*>(m_with.items[m_iWithCount - 1]) : nullptr; }
  int m_iMethodCallDepth = 0;

  // The global functions; they answer undefined until the interpreter's
  // global functions run.
  static IvoxValue* cbCallMethod_setInterval(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_clearInterval(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_isNaN(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_unescape(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_escape(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_boolean(IvoxValue* thisValue, int argc);

  // Action streams of a movie image: resolve turns pointer operands into
  // addresses and constant indexes into values, unresolve turns them back.
  // stream is the stream's address, imageStart the movie data block's;
  // constants is the constant table whose item word holds its address during
  // the file's resolve; counter numbers the file's constant references in walk
  // order. Streams are validated before they get here.
  static void resolveStream(u8* stream, u8* imageStart, u8* constants, int* counter);
  static void unresolveStream(u8* stream, u8* imageStart, int* counter);
  static void _parseStream(u8* stream, u8* imageStart, u8* constants, int* counter);
  // Where the opcode at pc (its first operand byte) continues: past its
  // operand. Handlers with operands, GotoLabel's included, step pc with it.
  static u8* _skipOperand(u8 op, u8* pc);

 private:
  struct Stack {
    void** items = nullptr;
    int size = 0;
  };
  void MakeStack(Stack& s, int size);
  void FreeStack(Stack& s);
  static bool PushRaw(Stack& s, int& count, IvoxValue* v) {
    if (count >= s.size) return false;
    s.items[count++] = v;
    return true;
  }
  int m_iThisCount = 0;
  int m_iWithCount = 0;
  int m_iNativeArgc = 0;

  IvoxValue** m_ppStack = nullptr;
  int m_iStackSize = 0;
  int m_iStackCount = 0;
  Stack m_localFrames, m_with, m_setTarget, m_this;
  IvoxValue* m_apRegisters[kNumRegisters] = {};
  bool m_bOverflowReported = false;
};
extern IvoxActionInterpreter gIvoxActionInterpreter;
