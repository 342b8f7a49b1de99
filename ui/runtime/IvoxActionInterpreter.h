// The action interpreter's stacks and registers, and the calls that native
// code makes into scripts.
//
// Pushes and pops are checked: a push onto a full stack or a pop from an
// empty one is refused and reported, and ends the running stream, which puts
// the stacks back to the depths it started with. A top-level run has an
// opcode budget, so an endless loop cannot hang the game. Script functions do
// not run yet: a call runs native functions only and yields undefined for
// anything else.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/ivox.h"

class IvoxCIH;
class IvoxScriptFunction;
struct IvoxHashItem;

class IvoxActionInterpreter {
 public:
  static constexpr int kNumRegisters = 4;
  // Opcodes one top-level run may execute before it is ended.
  static constexpr u32 kOpcodeBudget = 10000000;
  // The budget in force: kOpcodeBudget unless a harness that runs untrusted
  // scripts by the thousand wants endless loops to end sooner.
  static u32 OpcodeBudget() { return s_uOpcodeBudget; }
  static void SetOpcodeBudget(u32 budget) { s_uOpcodeBudget = budget ? budget : kOpcodeBudget; }

  // One running stream.
  struct LocalContextT {
    u8* pc;
    IvoxCIH* thisInstance;
    IvoxValue* target;  // one reference, or null
    u8* targetEnd;      // a With block's end, or null
    IvoxValue* super;
    s32 returned;
    uintptr_t limit;  // the last address a function body may reach
  };
  using Handler = void (*)(IvoxActionInterpreter*, LocalContextT*);
  static constexpr int kNumTableEntries = 0xB9;
  // Filled by the handler families as the program starts; an empty entry
  // ends the run as at End. Sized for every byte so the run loop indexes it
  // unchecked; entries from kNumTableEntries on stay empty.
  static Handler sGlobalTable[256];
  struct RegisterHandlers {
    RegisterHandlers(std::initializer_list<std::pair<u8, Handler>> entries) {
      for (const auto& e : entries) sGlobalTable[e.first] = e.second;
    }
  };

  // Runs a stream on instance: length -1 for a frame-style run to End with
  // the instance as `this`, else a function body of length bytes that leaves
  // one result. Returns where the run stopped.
  // readsSuper false: nothing in the run can read `super` and asking for it
  // would tell nobody anything (see runScriptFunction).
  u8* runStream(u8* stream, IvoxCIH* instance, s32 length, bool readsSuper = true);
  // Ends the running top-level run (a refused push or pop, a spent budget).
  void Abort(const char* why);
  // Whether the run loop will run the opcode at c->pc as it stands (no
  // aborted run, no With end there, inside the body, budget left).
  bool NextRuns(const LocalContextT* c) const { return RunsAt(c, c->pc, 0); }
  // The same for the opcode at p with ahead opcodes run before it.
  bool RunsAt(const LocalContextT* c, const u8* p, u32 ahead) const {
    return !m_bAbort && p != c->targetEnd && reinterpret_cast<uintptr_t>(p) < c->limit &&
           m_uOpcodes + ahead < s_uOpcodeBudget;
  }
  // Counts opcodes that a handler ran as part of its own.
  void CountRun(u32 n) { m_uOpcodes += n; }
  // Whether a handler may run the opcode at c->pc as part of its own (a
  // comparison its branch, a register store its pop): the run loop would
  // run it next and check nothing that could stop it there. Takes the
  // opcode byte and counts it when so.
  bool TakeNext(LocalContextT* c, u8 op) {
    if (*c->pc != op || !NextRuns(c)) return false;
    ++c->pc;
    ++m_uOpcodes;
    return true;
  }
  bool Aborted() const { return m_bAbort; }
  int RunDepth() const { return m_iRunDepth; }
  // Frees the values queued while nothing of theirs can be left: at an empty
  // stack all of them, at the running stream's starting depth those queued
  // since it started (the stack below it, the handlers that called it and
  // its own set-up hold only older ones), once a batch has gathered. A loop
  // inside a call would pile its temporaries up until the outermost stream
  // ended otherwise. Large batches: freeing a growing text's old copies a
  // few at a time scatters the heap.
  static constexpr int kTemporariesBatch = 1024;
  void FlushTemporaries() {
    if (!gpValuesToRelease) return;
    const int queued = gpValuesToRelease->Count();
    if (m_iStackCount == 0) {
      if (queued) gpValuesToRelease->ReleaseValues();
    } else if (m_iStackCount == m_iRunBaseValues && queued - m_iRunMark >= kTemporariesBatch) {
      gpValuesToRelease->ReleaseValuesAbove(m_iRunMark);
    }
  }
  u32 OpcodesRun() const { return m_uOpcodes; }

  // The dictionary that DefineDictionary set.
  u32 m_uDictCount = 0;
  u8* m_pDictItems = nullptr;  // the resolved item words (32-bit, big-endian)
  IvoxValue* DictItem(u32 i) const;
  // The input word of the queued action that runs.
  u32 m_uCurrentInput = 0;

  // The local-frame stack: a push takes a reference, a pop gives it back.
  bool pushLocalFrame(IvoxValue* frame);
  void popLocalFrame();
  IvoxValue* localFrameTop() const {
    return m_iLocalFrameCount ? static_cast<IvoxValue*>(m_localFrames.items[m_iLocalFrameCount - 1]) : nullptr;
  }
  int LocalFrameCount() const { return m_iLocalFrameCount; }
  int ThisCount() const { return m_iThisCount; }

  void initStacks(const IvoxInitParmsT& parms);
  void shutdownStacks();
  // Empties the value stack and the registers (they may hold level handles).
  void releaseValues();
  // Releases the registers and sets them to undefined.
  void clearRegisters();
  IvoxValue* Register(int i) const { return m_apRegisters[i]; }
  void StoreRegister(int i, IvoxValue* value) {
    if (i < 0 || i >= kNumRegisters) return;
    if (value) value->AddRefInline();
    IvoxValue* old = m_apRegisters[i];
    m_apRegisters[i] = value;
    if (old) old->ReleaseInline();
  }

  // The value stack. A push takes a reference unless the value is
  // release-at-end; a pop releases it likewise. Both answer false when the
  // stack refuses (full, empty).
  bool push(IvoxValue* value) {
    if (m_iStackCount >= m_iStackSize) return PushFull();
    if (!value->IsReleaseAtEnd()) value->AddRefInline();
    m_ppStack[m_iStackCount++] = value;
    return true;
  }
  bool pop() {
    if (m_iStackCount == 0) return PopEmpty();
    IvoxValue* v = m_ppStack[--m_iStackCount];
    if (!v->IsReleaseAtEnd()) v->ReleaseInline();
    return true;
  }
  // Room for n more values: that many pushes cannot be refused, and
  // pushRoomy skips the check.
  bool HasRoom(u32 n) const { return m_iStackCount <= m_iStackSize && u32(m_iStackSize - m_iStackCount) >= n; }
  void pushRoomy(IvoxValue* value) {
    if (!value->IsReleaseAtEnd()) value->AddRefInline();
    m_ppStack[m_iStackCount++] = value;
  }
  // The slots themselves, for a run of pushes that HasRoom allowed: write
  // the values (each with its push's reference) above StackCount, then set
  // the new count.
  IvoxValue** StackSlots() const { return m_ppStack; }
  void SetStackCountAfterPushes(int n) { m_iStackCount = n; }
  IvoxValue* top() const { return m_iStackCount ? m_ppStack[m_iStackCount - 1] : nullptr; }
  // Entry i below the top (0: the top), or null past the bottom.
  IvoxValue* at(int i) const { return i >= 0 && i < m_iStackCount ? m_ppStack[m_iStackCount - 1 - i] : nullptr; }
  int StackCount() const { return m_iStackCount; }
  int StackSize() const { return m_iStackSize; }

  // Variables, targets and paths. getVariable never answers null; setVariable
  // answers 1 when the name had an owner. Segments and leaves longer than 255
  // bytes leave a path unresolved.
  IvoxValue* getVariable(IvoxValue* context, IvoxValue* target, const KivStringC* name, int passOn,
                         int searchLocals);
  int setVariable(IvoxValue* context, IvoxValue* target, const KivStringC* name, IvoxValue* value, int assign,
                  int searchLocals);
  static int getContext(IvoxValue* context, IvoxValue* target, const KivStringC* name, IvoxValue** owner,
                        KivStringC& leaf);
  // What getVariable(instance, none, "super", 1, 1) gives, without the walk.
  IvoxValue* getSuper(IvoxCIH* instance);
  // setVariable(instance, none, name, value, 0, 1) inside a call's local
  // frame; plain: IvoxIsPlainName(name), which lets it skip the clip members.
  void bindParameter(IvoxCIH* instance, const KivStringC* name, bool plain, IvoxValue* value);
  static int getContext(IvoxValue* context, IvoxValue* target, const KivStringC* name, IvoxValue** owner,
                        char* leaf);
  // The slot of the top local frame that holds a plain name
  // (IvoxIsPlainNameCached), or null. For such a name and no target it is
  // what getVariable reads first and what setVariable assigns to.
  inline IvoxHashItem* localSlot(const KivStringC* name) const;
  static IvoxValue* getObject(IvoxValue* context, IvoxValue* target, const KivStringC* path);
  static void valueToObject(IvoxValue* context, IvoxValue* target, IvoxValue* value, IvoxValue** object);
  static void getName(IvoxCIH* instance, KivStringC& out);
  static void getName2(IvoxCIH* instance, KivStringC& out);
  // The value a path names relative to object (native callers).
  IvoxValue* getVariable(IvoxValue* object, const char* path);
  // Stores value as member name of object (native callers).
  void setVariable(IvoxValue* object, const KivStringC* name, IvoxValue* value);
  // Calls function with `this` and the top argc stack entries as arguments;
  // consumes them and leaves one result on the stack.
  void callFunction(IvoxValue* thisValue, IvoxValue* function, int argc);
  // Whether another script call would overflow the local-frame or this stack.
  bool CallStacksFull() const;
  // One report a session for each kind of call refused there (frame: a
  // CallFrame).
  void ReportNestedTooDeep(bool frame);
  // Arguments of the native call in progress (0 outside one).
  int NativeArgc() const { return m_iNativeArgc; }

  // The this and with stacks, and the depth of method calls, that name
  // resolution reads. A push onto a full stack is refused.
  // A this push takes a reference and a pop gives it back.
  bool pushThis(IvoxValue* v);
  void popThis();
  IvoxValue* thisTop() const { return m_iThisCount ? static_cast<IvoxValue*>(m_this.items[m_iThisCount - 1]) : nullptr; }
  bool pushWith(IvoxValue* v) { return PushRaw(m_with, m_iWithCount, v); }
  void popWith() { if (m_iWithCount) --m_iWithCount; }
  IvoxValue* withTop() const { return m_iWithCount ? static_cast<IvoxValue*>(m_with.items[m_iWithCount - 1]) : nullptr; }
  int m_iMethodCallDepth = 0;

  // The global functions; clips answer their names (not members of _global).
  static IvoxValue* cbCallMethod_setInterval(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_clearInterval(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_isNaN(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_unescape(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_escape(IvoxValue* thisValue, int argc);
  static IvoxValue* cbCallMethod_boolean(IvoxValue* thisValue, int argc);

  // URL-encoded variables: one name=value pair decoded (the last '=' splits
  // it); answers where the next pair starts, or null when none does.
  static const char* urlDecode(const char* text, KivStringC& name, KivStringC& value);
  // Sets each variable of the text the host gives for url (null: the host's
  // own) as a string.
  void loadVariables(IvoxValue* context, IvoxValue* target, const KivStringC* url);
  static int isFSCommand(const char* url);
  static int doFSCommand(const char* url, const char* arguments);

  // Action streams of a movie image: resolve turns pointer operands into
  // addresses and constant indexes into values, unresolve turns them back.
  // stream is the stream's address, imageStart the movie data block's;
  // constants is the constant table whose item word holds its address during
  // the file's resolve; counter numbers the file's constant references in walk
  // order. Streams are validated before they get here.
  static void resolveStream(u8* stream, u8* imageStart, u8* constants, int* counter);
  static void unresolveStream(u8* stream, u8* imageStart, int* counter);
  static void _parseStream(u8* stream, u8* imageStart, u8* constants, int* counter);
  // One stream of a file being resolved through the validator's plan
  // (IvoxLoadPlan), its entries from plan on: pointer words and push item
  // lists, as the stream walk resolves them. Answers the entry after the
  // stream's end entry; counter gains the stream's items.
  static const u32* resolvePlanned(const u32* plan, const u32* planEnd, u8* imageStart, u8* constants, int* counter);
  // Where the opcode at pc (its first operand byte) continues: past its
  // operand. Handlers with operands, GotoLabel's included, step pc with it.
  static u8* _skipOperand(u8 op, u8* pc);

 private:
  static inline u32 s_uOpcodeBudget = kOpcodeBudget;
  void runScriptFunction(IvoxValue* thisValue, IvoxScriptFunction* fn, int argc);
  // localSlot when the top local frame is no call frame (or there is none).
  IvoxHashItem* localSlotOther(const KivStringC* name) const;
  // The table of the top local frame when that is a call's frame, else null.
  void TopFrameChanged();
  IvoxNativeHash* m_pTopFrameTable = nullptr;
  bool PushFull();
  bool PopEmpty();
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
  int m_iLocalFrameCount = 0;
  int m_iRunDepth = 0;
  int m_iRunBaseValues = -1;  // the running stream's starting stack depth
  int m_iRunMark = 0;         // and the pending-release count then
  u32 m_uOpcodes = 0;
  bool m_bAbort = false;
  int m_iNativeArgc = 0;

  IvoxValue** m_ppStack = nullptr;
  int m_iStackSize = 0;
  int m_iStackCount = 0;
  Stack m_localFrames, m_with, m_setTarget, m_this;
  IvoxValue* m_apRegisters[kNumRegisters] = {};
  bool m_bOverflowReported = false;
  bool m_bThisFullReported = false;
  bool m_bFramesFullReported = false;
  u32 m_uDepthReported = 0;  // bit 0 calls, bit 1 frame calls
};
extern IvoxActionInterpreter gIvoxActionInterpreter;

// The frame a GotoFrame-style operand names (label or number), -1 if none.
int IvoxFrameOfValue(IvoxValue* v, IvoxActionInterpreter::LocalContextT* c);

// Names read from a movie's code (variable names, parameter names) as
// strings with their hashes computed: the same few names are read and bound
// again and again (a sort calls its comparator thousands of times). Keyed by
// the text's address and checked against the text itself, so a movie loaded
// over another's memory cannot mislead it. Take a copy of the result: a
// later call may reuse the entry.
const KivStringC& IvoxCodeName(const char* text);
// The same, with whether the name is plain (IvoxIsPlainName).
const KivStringC& IvoxCodeName(const char* text, bool* plain);
// A one-segment name that no clip or text-field instance serves as a member
// of its own: set or read on an instance, it goes to the locals or members.
bool IvoxIsPlainName(const KivStringC& name);
// A plain name that is no special name of member lookups either (this,
// _root, Math ... and registerClass): on a plain object it names an own
// member or one along the prototype chain.
bool IvoxIsOrdinaryMemberName(const KivStringC& name);
// The two, kept with the text's hash after the first call.
inline u32 IvoxNameFlags(const KivStringC& name) {
  u32 flags = name.HashFlags();
  if (!(flags & KivStringC::kHashFlagsKnown)) {
    if (name.Size() == 0) return 0;  // the shared empty text keeps no flags
    flags = KivStringC::kHashFlagsKnown;
    if (IvoxIsPlainName(name)) {
      flags |= KivStringC::kHashFlagPlain;
      if (IvoxIsOrdinaryMemberName(name)) flags |= KivStringC::kHashFlagOrdinary;
    }
    name.SetHashFlags(flags);
  }
  return flags;
}
inline bool IvoxIsPlainNameCached(const KivStringC& name) {
  return IvoxNameFlags(name) & KivStringC::kHashFlagPlain;
}
inline bool IvoxIsOrdinaryMemberNameCached(const KivStringC& name) {
  return IvoxNameFlags(name) & KivStringC::kHashFlagOrdinary;
}
inline IvoxHashItem* IvoxActionInterpreter::localSlot(const KivStringC* name) const {
  if (IvoxNativeHash* h = m_pTopFrameTable) return IvoxIsPlainNameCached(*name) ? h->FindItem(name) : nullptr;
  return localSlotOther(name);
}
// Gives the kept names back (runtime start and shutdown).
void IvoxClearCodeNames();
