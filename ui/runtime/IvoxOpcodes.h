// The opcode table of action streams: every opcode's name, whether the
// interpreter has a handler for it, and how its operand is laid out. The
// stream walker, the validator, the assembler and the disassembler all read
// this one table.
#pragma once
#include "platform/types.h"

enum IvoxOperand : u8 {
  IvoxOperand_None = 0,  // no operand bytes
  IvoxOperand_S32,       // aligned s32 (frame, register, play flag)
  IvoxOperand_Branch,    // aligned s32 offset from the byte after it
  IvoxOperand_Text,      // aligned pointer to a text
  IvoxOperand_Text2,     // aligned pointers to two texts (url, target)
  IvoxOperand_BlockEnd,  // aligned pointer to the first byte after a block
  IvoxOperand_Items,     // aligned item list: count, pointer to indexes
  IvoxOperand_Function,  // aligned DefineFunction record, then the body
  IvoxOperand_U8,        // unaligned byte
  IvoxOperand_U16,       // unaligned big-endian u16
  IvoxOperand_S8,        // unaligned byte, signed
  IvoxOperand_S16,       // unaligned big-endian s16
  IvoxOperand_U32,       // unaligned big-endian 32-bit word (float, s32)
};

// The opcodes that have a table entry, by name.
enum IvoxActionE : u8 {
  IvoxActionEnd = 0x00,
  IvoxActionNextFrame = 0x04,
  IvoxActionPrevFrame = 0x05,
  IvoxActionPlay = 0x06,
  IvoxActionStop = 0x07,
  IvoxActionToggleQuality = 0x08,
  IvoxActionStopSounds = 0x09,
  IvoxActionAdd = 0x0A,
  IvoxActionSubtract = 0x0B,
  IvoxActionMultiply = 0x0C,
  IvoxActionDivide = 0x0D,
  IvoxActionEquals = 0x0E,
  IvoxActionLessThan = 0x0F,
  IvoxActionAnd = 0x10,
  IvoxActionOr = 0x11,
  IvoxActionNot = 0x12,
  IvoxActionStringEquals = 0x13,
  IvoxActionStringLength = 0x14,
  IvoxActionSubString = 0x15,
  IvoxActionPop = 0x17,
  IvoxActionToInteger = 0x18,
  IvoxActionGetVariable = 0x1C,
  IvoxActionSetVariable = 0x1D,
  IvoxActionSetTarget2 = 0x20,
  IvoxActionStringAdd = 0x21,
  IvoxActionGetProperty = 0x22,
  IvoxActionSetProperty = 0x23,
  IvoxActionCloneSprite = 0x24,
  IvoxActionRemoveSprite = 0x25,
  IvoxActionTrace = 0x26,
  IvoxActionStartDragMovie = 0x27,
  IvoxActionStopDragMovie = 0x28,
  IvoxActionStringLessThan = 0x29,
  IvoxActionRandom = 0x30,
  IvoxActionMBLength = 0x31,
  IvoxActionOrd = 0x32,
  IvoxActionChr = 0x33,
  IvoxActionGetTimer = 0x34,
  IvoxActionMBSubString = 0x35,
  IvoxActionMBOrd = 0x36,
  IvoxActionMBChr = 0x37,
  IvoxActionDelete = 0x3A,
  IvoxActionDelete2 = 0x3B,
  IvoxActionDefineLocal = 0x3C,
  IvoxActionCallFunction = 0x3D,
  IvoxActionReturn = 0x3E,
  IvoxActionModulo = 0x3F,
  IvoxActionNewObject = 0x40,
  IvoxActionDefineLocal2 = 0x41,
  IvoxActionInitArray = 0x42,
  IvoxActionInitObject = 0x43,
  IvoxActionTypeOf = 0x44,
  IvoxActionTargetPath = 0x45,
  IvoxActionEnumerate = 0x46,
  IvoxActionAdd2 = 0x47,
  IvoxActionLessThan2 = 0x48,
  IvoxActionEquals2 = 0x49,
  IvoxActionToNumber = 0x4A,
  IvoxActionToString = 0x4B,
  IvoxActionPushDuplicate = 0x4C,
  IvoxActionStackSwap = 0x4D,
  IvoxActionGetMember = 0x4E,
  IvoxActionSetMember = 0x4F,
  IvoxActionIncrement = 0x50,
  IvoxActionDecrement = 0x51,
  IvoxActionCallMethod = 0x52,
  IvoxActionNewMethod = 0x53,
  IvoxActionEnumerate2 = 0x55,
  IvoxActionPushThis = 0x56,
  IvoxActionPushGlobal = 0x58,
  IvoxActionPush0 = 0x59,
  IvoxActionPush1 = 0x5A,
  IvoxActionCallFuncAndPop = 0x5B,
  IvoxActionCallFuncSetVar = 0x5C,
  IvoxActionCallMethodPop = 0x5D,
  IvoxActionCallMethodSetVar = 0x5E,
  IvoxActionBitAnd = 0x60,
  IvoxActionBitOr = 0x61,
  IvoxActionBitXor = 0x62,
  IvoxActionBitLShift = 0x63,
  IvoxActionBitRShift = 0x64,
  IvoxActionBitURShift = 0x65,
  IvoxActionStrictEquals = 0x66,
  IvoxActionGreater = 0x67,
  IvoxActionPushThisVariable = 0x70,
  IvoxActionPushGlobalVariable = 0x71,
  IvoxActionPushZeroSetVar = 0x72,
  IvoxActionPushTrue = 0x73,
  IvoxActionPushFalse = 0x74,
  IvoxActionPushNULL = 0x75,
  IvoxActionPushUndefined = 0x76,
  IvoxActionGotoFrame = 0x81,
  IvoxActionGetUrl = 0x83,
  IvoxActionStoreRegister = 0x87,
  IvoxActionDefineDictionary = 0x88,
  IvoxActionWaitForFrame = 0x8A,
  IvoxActionSetTarget = 0x8B,
  IvoxActionGotoLabel = 0x8C,
  IvoxActionWith = 0x94,
  IvoxActionPush = 0x96,
  IvoxActionBranchAlways = 0x99,
  IvoxActionGetUrl2 = 0x9A,
  IvoxActionDefineFunction = 0x9B,
  IvoxActionBranchIfTrue = 0x9D,
  IvoxActionCallFrame = 0x9E,
  IvoxActionGotoFrame2 = 0x9F,
  IvoxActionPushString = 0xA1,
  IvoxActionPushStringDictByte = 0xA2,
  IvoxActionPushStringDictWord = 0xA3,
  IvoxActionPushStringGetVar = 0xA4,
  IvoxActionPushStringGetMember = 0xA5,
  IvoxActionPushStringSetVar = 0xA6,
  IvoxActionPushStringSetMember = 0xA7,
  IvoxActionStringDictByteGetVar = 0xAE,
  IvoxActionStringDictByteGetMember = 0xAF,
  IvoxActionDictCallFuncPop = 0xB0,
  IvoxActionDictCallFuncSetVar = 0xB1,
  IvoxActionDictCallMethodPop = 0xB2,
  IvoxActionDictCallMethodSetVar = 0xB3,
  IvoxActionPushFloat = 0xB4,
  IvoxActionPushByte = 0xB5,
  IvoxActionPushWord = 0xB6,
  IvoxActionPushDWord = 0xB7,
  IvoxActionBranchIfFalse = 0xB8,
};

struct IvoxOpcodeInfo {
  const char* name;  // without the IvoxAction prefix; null: no table entry
  IvoxOperand operand;
  bool empty;  // the handler does nothing
};

constexpr int kIvoxNumOpcodes = 0xB9;
extern const IvoxOpcodeInfo kIvoxOpcodeTable[256];
// Entry for any byte; bytes without an entry (and above 0xB8) have a null name.
inline const IvoxOpcodeInfo& IvoxOpcode(u8 op) { return kIvoxOpcodeTable[op]; }
// The operand kind of every byte in one byte each, kIvoxNoOpcode for bytes
// without an entry: what the stream walks read per opcode.
constexpr u8 kIvoxNoOpcode = 0xFF;
extern const u8 kIvoxOperandOf[256];
// The opcode of a name (without the prefix), or -1.
int IvoxOpcodeByName(const char* name);

// The DefineFunction operand as stored (big-endian words at an aligned
// address; the loader turns the offsets into pointers); the body follows it.
struct IvoxAction_DefineFunction {
  u32 name;  // text offset; empty text for an anonymous function
  u32 paramCount;
  u32 params;      // offset of paramCount text offsets
  u32 bodyLength;  // body bytes after the record
  u32 dictCount;   // kIvoxStoredDictCount; the dictionary in effect when it last ran
  u32 dict;        // kIvoxStoredDict
};
constexpr u32 kIvoxFunctionRecordSize = sizeof(IvoxAction_DefineFunction);
static_assert(kIvoxFunctionRecordSize == 24);
constexpr u32 kIvoxStoredDictCount = 0x98765432u;
constexpr u32 kIvoxStoredDict = 0x12345678u;

// Where the operand of the opcode at `at` (the opcode byte's offset from a
// 4-aligned base) starts, and the offset just past it; a DefineFunction's end
// is the end of its record (the body follows as ordinary opcodes).
// Operand bytes by kind, in the enum's order; the kinds from S32 to Function
// start at the next multiple of 4.
constexpr u8 kIvoxOperandSizes[] = {0, 4, 4, 4, 8, 4, 8, kIvoxFunctionRecordSize, 1, 2, 1, 2, 4};
constexpr bool IvoxOperandAligned(IvoxOperand k) { return k >= IvoxOperand_S32 && k <= IvoxOperand_Function; }
inline u32 IvoxOperandStart(u8 op, u32 at) {
  return IvoxOperandAligned(IvoxOpcode(op).operand) ? (at + 1 + 3) & ~3u : at + 1;
}
constexpr u32 IvoxOperandSize(IvoxOperand k) { return k <= IvoxOperand_U32 ? kIvoxOperandSizes[k] : 0; }
static_assert(sizeof kIvoxOperandSizes == IvoxOperand_U32 + 1 && IvoxOperandSize(IvoxOperand_Items) == 8 &&
              IvoxOperandSize(IvoxOperand_U8) == 1);
inline u32 IvoxOperandEnd(u8 op, u32 at) { return IvoxOperandStart(op, at) + IvoxOperandSize(IvoxOpcode(op).operand); }
