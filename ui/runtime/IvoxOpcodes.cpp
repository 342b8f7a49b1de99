// The opcode table, one row per opcode that has an entry.
#include "ui/runtime/IvoxOpcodes.h"

#include <cstring>

namespace {
struct Row {
  u8 op;
  const char* name;
  IvoxOperand operand;
  bool empty;
};
constexpr IvoxOperand N = IvoxOperand_None;
constexpr Row kRows[] = {
    {0x00, "End", N, false},
    {0x04, "NextFrame", N, false},
    {0x05, "PrevFrame", N, false},
    {0x06, "Play", N, false},
    {0x07, "Stop", N, false},
    {0x08, "ToggleQuality", N, true},
    {0x09, "StopSounds", N, true},
    {0x0A, "Add", N, false},
    {0x0B, "Subtract", N, false},
    {0x0C, "Multiply", N, false},
    {0x0D, "Divide", N, false},
    {0x0E, "Equals", N, false},
    {0x0F, "LessThan", N, false},
    {0x10, "And", N, false},
    {0x11, "Or", N, false},
    {0x12, "Not", N, false},
    {0x13, "StringEquals", N, false},
    {0x14, "StringLength", N, true},
    {0x15, "SubString", N, false},
    {0x17, "Pop", N, false},
    {0x18, "ToInteger", N, false},
    {0x1C, "GetVariable", N, false},
    {0x1D, "SetVariable", N, false},
    {0x20, "SetTarget2", N, false},
    {0x21, "StringAdd", N, false},
    {0x22, "GetProperty", N, false},
    {0x23, "SetProperty", N, false},
    {0x24, "CloneSprite", N, false},
    {0x25, "RemoveSprite", N, false},
    {0x26, "Trace", N, false},
    {0x27, "StartDragMovie", N, true},
    {0x28, "StopDragMovie", N, true},
    {0x29, "StringLessThan", N, true},
    {0x30, "Random", N, false},
    {0x31, "MBLength", N, true},
    {0x32, "Ord", N, true},
    {0x33, "Chr", N, false},
    {0x34, "GetTimer", N, false},
    {0x35, "MBSubString", N, true},
    {0x36, "MBOrd", N, true},
    {0x37, "MBChr", N, true},
    {0x3A, "Delete", N, false},
    {0x3B, "Delete2", N, false},
    {0x3C, "DefineLocal", N, false},
    {0x3D, "CallFunction", N, false},
    {0x3E, "Return", N, false},
    {0x3F, "Modulo", N, false},
    {0x40, "NewObject", N, false},
    {0x41, "DefineLocal2", N, false},
    {0x42, "InitArray", N, false},
    {0x43, "InitObject", N, false},
    {0x44, "TypeOf", N, false},
    {0x45, "TargetPath", N, false},
    {0x46, "Enumerate", N, false},
    {0x47, "Add2", N, false},
    {0x48, "LessThan2", N, false},
    {0x49, "Equals2", N, false},
    {0x4A, "ToNumber", N, false},
    {0x4B, "ToString", N, false},
    {0x4C, "PushDuplicate", N, false},
    {0x4D, "StackSwap", N, true},
    {0x4E, "GetMember", N, false},
    {0x4F, "SetMember", N, false},
    {0x50, "Increment", N, false},
    {0x51, "Decrement", N, false},
    {0x52, "CallMethod", N, false},
    {0x53, "NewMethod", N, false},
    {0x55, "Enumerate2", N, false},
    {0x56, "PushThis", N, false},
    {0x58, "PushGlobal", N, false},
    {0x59, "Push0", N, false},
    {0x5A, "Push1", N, false},
    {0x5B, "CallFuncAndPop", N, false},
    {0x5C, "CallFuncSetVar", N, false},
    {0x5D, "CallMethodPop", N, false},
    {0x5E, "CallMethodSetVar", N, false},
    {0x60, "BitAnd", N, false},
    {0x61, "BitOr", N, false},
    {0x62, "BitXor", N, false},
    {0x63, "BitLShift", N, false},
    {0x64, "BitRShift", N, false},
    {0x65, "BitURShift", N, true},
    {0x66, "StrictEquals", N, false},
    {0x67, "Greater", N, false},
    {0x70, "PushThisVariable", N, false},
    {0x71, "PushGlobalVariable", N, false},
    {0x72, "PushZeroSetVar", N, false},
    {0x73, "PushTrue", N, false},
    {0x74, "PushFalse", N, false},
    {0x75, "PushNULL", N, false},
    {0x76, "PushUndefined", N, false},
    {0x81, "GotoFrame", IvoxOperand_S32, false},
    {0x83, "GetUrl", IvoxOperand_Text2, false},
    {0x87, "StoreRegister", IvoxOperand_S32, false},
    {0x88, "DefineDictionary", IvoxOperand_Items, false},
    {0x8A, "WaitForFrame", N, true},
    {0x8B, "SetTarget", IvoxOperand_Text, false},
    // Its handler does nothing but step over the operand.
    {0x8C, "GotoLabel", IvoxOperand_Text, true},
    {0x94, "With", IvoxOperand_BlockEnd, false},
    {0x96, "Push", IvoxOperand_Items, false},
    {0x99, "BranchAlways", IvoxOperand_Branch, false},
    {0x9A, "GetUrl2", N, false},
    {0x9B, "DefineFunction", IvoxOperand_Function, false},
    {0x9D, "BranchIfTrue", IvoxOperand_Branch, false},
    {0x9E, "CallFrame", N, false},
    {0x9F, "GotoFrame2", IvoxOperand_S32, false},
    {0xA1, "PushString", IvoxOperand_Text, false},
    {0xA2, "PushStringDictByte", IvoxOperand_U8, false},
    {0xA3, "PushStringDictWord", IvoxOperand_U16, false},
    {0xA4, "PushStringGetVar", IvoxOperand_Text, false},
    {0xA5, "PushStringGetMember", IvoxOperand_Text, false},
    {0xA6, "PushStringSetVar", IvoxOperand_Text, false},
    {0xA7, "PushStringSetMember", IvoxOperand_Text, false},
    {0xAE, "StringDictByteGetVar", IvoxOperand_U8, false},
    {0xAF, "StringDictByteGetMember", IvoxOperand_U8, false},
    {0xB0, "DictCallFuncPop", IvoxOperand_U8, false},
    {0xB1, "DictCallFuncSetVar", IvoxOperand_U8, false},
    {0xB2, "DictCallMethodPop", IvoxOperand_U8, false},
    {0xB3, "DictCallMethodSetVar", IvoxOperand_U8, false},
    {0xB4, "PushFloat", IvoxOperand_U32, false},
    {0xB5, "PushByte", IvoxOperand_S8, false},
    {0xB6, "PushWord", IvoxOperand_S16, false},
    {0xB7, "PushDWord", IvoxOperand_U32, false},
    {0xB8, "BranchIfFalse", IvoxOperand_Branch, false},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 124, "124 entries, End included");

struct Table {
  IvoxOpcodeInfo info[256] = {};
  constexpr Table() {
    for (const Row& r : kRows) info[r.op] = {r.name, r.operand, r.empty};
  }
};
constexpr Table kTable;
}  // namespace

// Spells out the 256 entries of a constexpr table as a plain array's initialiser.
#define IVOX_E8(E, i) E(i), E(i + 1), E(i + 2), E(i + 3), E(i + 4), E(i + 5), E(i + 6), E(i + 7)
#define IVOX_E64(E, i) \
  IVOX_E8(E, i), IVOX_E8(E, i + 8), IVOX_E8(E, i + 16), IVOX_E8(E, i + 24), IVOX_E8(E, i + 32), IVOX_E8(E, i + 40), \
      IVOX_E8(E, i + 48), IVOX_E8(E, i + 56)
#define IVOX_E256(E) IVOX_E64(E, 0), IVOX_E64(E, 64), IVOX_E64(E, 128), IVOX_E64(E, 192)

#define IVOX_INFO(i) kTable.info[i]
const IvoxOpcodeInfo kIvoxOpcodeTable[256] = {IVOX_E256(IVOX_INFO)};
#undef IVOX_INFO

namespace {
struct Kinds {
  u8 kind[256] = {};
  constexpr Kinds() {
    for (u8& k : kind) k = kIvoxNoOpcode;
    for (const Row& r : kRows) kind[r.op] = r.operand;
  }
};
constexpr Kinds kKinds;
}  // namespace

#define IVOX_KIND(i) kKinds.kind[i]
const u8 kIvoxOperandOf[256] = {IVOX_E256(IVOX_KIND)};
#undef IVOX_KIND
#undef IVOX_E256
#undef IVOX_E64
#undef IVOX_E8

int IvoxOpcodeByName(const char* name) {
  for (const Row& r : kRows)
    if (std::strcmp(r.name, name) == 0) return r.op;
  return -1;
}
