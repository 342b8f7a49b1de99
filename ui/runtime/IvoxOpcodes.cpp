// The opcode table, one row per opcode that has an entry.
#include "ui/runtime/IvoxOpcodes.h"

#include <cstring>

namespace {
// One hand-written list of rows is expanded at compile time into two 256-entry arrays indexed by
// the opcode byte: full records for lookups, and bare operand kinds for stream walks. Bytes
// without a row keep a marker value in each array, so indexing needs no range check. The lookup by
// name searches the rows themselves instead of the arrays. Both arrays must be built from the same
// rows, or a walk and a disassembly would disagree about where an opcode ends.
struct Row {
  // Being a u8, it can index the 256-entry arrays directly without going out of bounds.
  u8 op;
  const char* name;
  // Decides how far a walk steps, so a wrong kind misreads everything after the opcode. For an
  // opcode at offset 5, IvoxOperand_S32 puts the operand at (5 + 1 + 3) & ~3 = 8 and ends it at
  // 12, while IvoxOperand_S8 starts at 6 and ends at 7.
  IvoxOperand operand;
  // Independent of the operand: GotoLabel is marked true and still carries a text pointer that has
  // to be stepped over.
  bool empty;
};
// The high bit of an opcode does not tell whether it has an operand: WaitForFrame (0x8A), GetUrl2
// (0x9A) and CallFrame (0x9E) use this too.
constexpr IvoxOperand N = IvoxOperand_None;
// Row order does not matter to the arrays, which are filled by opcode. Each opcode and each name
// must appear once: a second row for an opcode would silently replace the first in both arrays,
// and a repeated name would find only its first row.
constexpr Row kRows[] = {
    {IvoxActionEnd, "End", N, false},
    {IvoxActionNextFrame, "NextFrame", N, false},
    {IvoxActionPrevFrame, "PrevFrame", N, false},
    {IvoxActionPlay, "Play", N, false},
    {IvoxActionStop, "Stop", N, false},
    {IvoxActionToggleQuality, "ToggleQuality", N, true},
    {IvoxActionStopSounds, "StopSounds", N, true},
    {IvoxActionAdd, "Add", N, false},
    {IvoxActionSubtract, "Subtract", N, false},
    {IvoxActionMultiply, "Multiply", N, false},
    {IvoxActionDivide, "Divide", N, false},
    {IvoxActionEquals, "Equals", N, false},
    {IvoxActionLessThan, "LessThan", N, false},
    {IvoxActionAnd, "And", N, false},
    {IvoxActionOr, "Or", N, false},
    {IvoxActionNot, "Not", N, false},
    {IvoxActionStringEquals, "StringEquals", N, false},
    {IvoxActionStringLength, "StringLength", N, true},
    {IvoxActionSubString, "SubString", N, false},
    {IvoxActionPop, "Pop", N, false},
    {IvoxActionToInteger, "ToInteger", N, false},
    {IvoxActionGetVariable, "GetVariable", N, false},
    {IvoxActionSetVariable, "SetVariable", N, false},
    {IvoxActionSetTarget2, "SetTarget2", N, false},
    {IvoxActionStringAdd, "StringAdd", N, false},
    {IvoxActionGetProperty, "GetProperty", N, false},
    {IvoxActionSetProperty, "SetProperty", N, false},
    {IvoxActionCloneSprite, "CloneSprite", N, false},
    {IvoxActionRemoveSprite, "RemoveSprite", N, false},
    {IvoxActionTrace, "Trace", N, false},
    {IvoxActionStartDragMovie, "StartDragMovie", N, true},
    {IvoxActionStopDragMovie, "StopDragMovie", N, true},
    {IvoxActionStringLessThan, "StringLessThan", N, true},
    {IvoxActionRandom, "Random", N, false},
    {IvoxActionMBLength, "MBLength", N, true},
    {IvoxActionOrd, "Ord", N, true},
    {IvoxActionChr, "Chr", N, false},
    {IvoxActionGetTimer, "GetTimer", N, false},
    {IvoxActionMBSubString, "MBSubString", N, true},
    {IvoxActionMBOrd, "MBOrd", N, true},
    {IvoxActionMBChr, "MBChr", N, true},
    {IvoxActionDelete, "Delete", N, false},
    {IvoxActionDelete2, "Delete2", N, false},
    {IvoxActionDefineLocal, "DefineLocal", N, false},
    {IvoxActionCallFunction, "CallFunction", N, false},
    {IvoxActionReturn, "Return", N, false},
    {IvoxActionModulo, "Modulo", N, false},
    {IvoxActionNewObject, "NewObject", N, false},
    {IvoxActionDefineLocal2, "DefineLocal2", N, false},
    {IvoxActionInitArray, "InitArray", N, false},
    {IvoxActionInitObject, "InitObject", N, false},
    {IvoxActionTypeOf, "TypeOf", N, false},
    {IvoxActionTargetPath, "TargetPath", N, false},
    {IvoxActionEnumerate, "Enumerate", N, false},
    {IvoxActionAdd2, "Add2", N, false},
    {IvoxActionLessThan2, "LessThan2", N, false},
    {IvoxActionEquals2, "Equals2", N, false},
    {IvoxActionToNumber, "ToNumber", N, false},
    {IvoxActionToString, "ToString", N, false},
    {IvoxActionPushDuplicate, "PushDuplicate", N, false},
    {IvoxActionStackSwap, "StackSwap", N, true},
    {IvoxActionGetMember, "GetMember", N, false},
    {IvoxActionSetMember, "SetMember", N, false},
    {IvoxActionIncrement, "Increment", N, false},
    {IvoxActionDecrement, "Decrement", N, false},
    {IvoxActionCallMethod, "CallMethod", N, false},
    {IvoxActionNewMethod, "NewMethod", N, false},
    {IvoxActionEnumerate2, "Enumerate2", N, false},
    {IvoxActionPushThis, "PushThis", N, false},
    {IvoxActionPushGlobal, "PushGlobal", N, false},
    {IvoxActionPush0, "Push0", N, false},
    {IvoxActionPush1, "Push1", N, false},
    {IvoxActionCallFuncAndPop, "CallFuncAndPop", N, false},
    {IvoxActionCallFuncSetVar, "CallFuncSetVar", N, false},
    {IvoxActionCallMethodPop, "CallMethodPop", N, false},
    {IvoxActionCallMethodSetVar, "CallMethodSetVar", N, false},
    {IvoxActionBitAnd, "BitAnd", N, false},
    {IvoxActionBitOr, "BitOr", N, false},
    {IvoxActionBitXor, "BitXor", N, false},
    {IvoxActionBitLShift, "BitLShift", N, false},
    {IvoxActionBitRShift, "BitRShift", N, false},
    {IvoxActionBitURShift, "BitURShift", N, true},
    {IvoxActionStrictEquals, "StrictEquals", N, false},
    {IvoxActionGreater, "Greater", N, false},
    {IvoxActionPushThisVariable, "PushThisVariable", N, false},
    {IvoxActionPushGlobalVariable, "PushGlobalVariable", N, false},
    {IvoxActionPushZeroSetVar, "PushZeroSetVar", N, false},
    {IvoxActionPushTrue, "PushTrue", N, false},
    {IvoxActionPushFalse, "PushFalse", N, false},
    {IvoxActionPushNULL, "PushNULL", N, false},
    {IvoxActionPushUndefined, "PushUndefined", N, false},
    {IvoxActionGotoFrame, "GotoFrame", IvoxOperand_S32, false},
    {IvoxActionGetUrl, "GetUrl", IvoxOperand_Text2, false},
    {IvoxActionStoreRegister, "StoreRegister", IvoxOperand_S32, false},
    {IvoxActionDefineDictionary, "DefineDictionary", IvoxOperand_Items, false},
    {IvoxActionWaitForFrame, "WaitForFrame", N, true},
    {IvoxActionSetTarget, "SetTarget", IvoxOperand_Text, false},
    // Its handler does nothing but step over the operand.
    {IvoxActionGotoLabel, "GotoLabel", IvoxOperand_Text, true},
    {IvoxActionWith, "With", IvoxOperand_BlockEnd, false},
    {IvoxActionPush, "Push", IvoxOperand_Items, false},
    {IvoxActionBranchAlways, "BranchAlways", IvoxOperand_Branch, false},
    {IvoxActionGetUrl2, "GetUrl2", N, false},
    {IvoxActionDefineFunction, "DefineFunction", IvoxOperand_Function, false},
    {IvoxActionBranchIfTrue, "BranchIfTrue", IvoxOperand_Branch, false},
    {IvoxActionCallFrame, "CallFrame", N, false},
    {IvoxActionGotoFrame2, "GotoFrame2", IvoxOperand_S32, false},
    {IvoxActionPushString, "PushString", IvoxOperand_Text, false},
    {IvoxActionPushStringDictByte, "PushStringDictByte", IvoxOperand_U8, false},
    {IvoxActionPushStringDictWord, "PushStringDictWord", IvoxOperand_U16, false},
    {IvoxActionPushStringGetVar, "PushStringGetVar", IvoxOperand_Text, false},
    {IvoxActionPushStringGetMember, "PushStringGetMember", IvoxOperand_Text, false},
    {IvoxActionPushStringSetVar, "PushStringSetVar", IvoxOperand_Text, false},
    {IvoxActionPushStringSetMember, "PushStringSetMember", IvoxOperand_Text, false},
    {IvoxActionStringDictByteGetVar, "StringDictByteGetVar", IvoxOperand_U8, false},
    {IvoxActionStringDictByteGetMember, "StringDictByteGetMember", IvoxOperand_U8, false},
    {IvoxActionDictCallFuncPop, "DictCallFuncPop", IvoxOperand_U8, false},
    {IvoxActionDictCallFuncSetVar, "DictCallFuncSetVar", IvoxOperand_U8, false},
    {IvoxActionDictCallMethodPop, "DictCallMethodPop", IvoxOperand_U8, false},
    {IvoxActionDictCallMethodSetVar, "DictCallMethodSetVar", IvoxOperand_U8, false},
    {IvoxActionPushFloat, "PushFloat", IvoxOperand_U32, false},
    {IvoxActionPushByte, "PushByte", IvoxOperand_S8, false},
    {IvoxActionPushWord, "PushWord", IvoxOperand_S16, false},
    {IvoxActionPushDWord, "PushDWord", IvoxOperand_U32, false},
    {IvoxActionBranchIfFalse, "BranchIfFalse", IvoxOperand_Branch, false},
};
// Catches a row added or dropped without updating the count. It does not detect two rows sharing
// an opcode.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 124, "124 entries, End included");

struct Table {
  // A byte without a row keeps a null name, IvoxOperand_None and false. Its operand then looks the
  // same as that of NextFrame, so the name is what tells a missing entry apart.
  IvoxOpcodeInfo info[256] = {};
  constexpr Table() {
    for (const Row& r : kRows) info[r.op] = {r.name, r.operand, r.empty};
  }
};
constexpr Table kTable;
}  // namespace

// Spells out the 256 entries of a constexpr table as a plain array's initialiser.
#define IVOX_E8(E, i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
// The offsets add up as plain text: IVOX_E64(E, 64) reaches E(64 + 8 + 1), which is index 73, or
// 0x49, Equals2.
#define IVOX_E64(E, i) \
  IVOX_E8(E, i), IVOX_E8(E, i + 8), IVOX_E8(E, i + 16), IVOX_E8(E, i + 24), IVOX_E8(E, i + 32), IVOX_E8(E, i + 40), \
      IVOX_E8(E, i + 48), IVOX_E8(E, i + 56)
// The four blocks must cover 0 to 255 without a gap. Too few initialisers would still compile and
// leave zeros at the end, which the kind array would read as IvoxOperand_None.
#define IVOX_E256(E) IVOX_E64(E, 0), IVOX_E64(E, 64), IVOX_E64(E, 128), IVOX_E64(E, 192)

#define IVOX_INFO(i) kTable.info[i]
// An array cannot be initialised from another array, so each element is named. All of them are
// constant expressions, so the table is ready before any run-time initialiser reads it.
const IvoxOpcodeInfo kIvoxOpcodeTable[256] = {IVOX_E256(IVOX_INFO)};
#undef IVOX_INFO

namespace {
struct Kinds {
  u8 kind[256] = {};
  constexpr Kinds() {
    // Zero is a real kind, IvoxOperand_None, so the zeroed array must be overwritten before the
    // rows go in. Afterwards End (0x00) holds 0 and the unlisted 0x01 holds 0xFF.
    for (u8& k : kind) k = kIvoxNoOpcode;
    for (const Row& r : kRows) kind[r.op] = r.operand;
  }
};
constexpr Kinds kKinds;
}  // namespace

#define IVOX_KIND(i) kKinds.kind[i]
// Takes its values from the same rows as kIvoxOpcodeTable, but a walk reads one byte per opcode
// instead of a whole record.
const u8 kIvoxOperandOf[256] = {IVOX_E256(IVOX_KIND)};
#undef IVOX_KIND
#undef IVOX_E256
#undef IVOX_E64
#undef IVOX_E8

// Compares the whole name, case included, with each row in turn: "Add" gives 10, "Add2" gives 71
// and "IvoxActionAdd" gives -1. The name must not be null, since strcmp reads it. Test the result
// against -1, not for truth, because "End" gives 0.
int IvoxOpcodeByName(const char* name) {
  // The rows all have names, whereas the 256-entry table holds null ones that strcmp could not
  // take.
  for (const Row& r : kRows)
    if (std::strcmp(r.name, name) == 0) return r.op;
  // The int return type keeps this apart from every opcode byte; cast to u8 it would become 0xFF.
  return -1;
}
