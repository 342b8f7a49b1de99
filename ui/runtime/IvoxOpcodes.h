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

struct IvoxOpcodeInfo {
  const char* name;  // without the IvoxAction prefix; null: no table entry
  IvoxOperand operand;
  bool empty;  // the handler does nothing
};

constexpr int kIvoxNumOpcodes = 0xB9;
extern const IvoxOpcodeInfo kIvoxOpcodeTable[256];
// Entry for any byte; bytes without an entry (and above 0xB8) have a null name.
inline const IvoxOpcodeInfo& IvoxOpcode(u8 op) { return kIvoxOpcodeTable[op]; }
// The opcode of a name (without the prefix), or -1.
int IvoxOpcodeByName(const char* name);

constexpr u32 kIvoxFunctionRecordSize = 24;
constexpr u32 kIvoxStoredDictCount = 0x98765432u;
constexpr u32 kIvoxStoredDict = 0x12345678u;

// Where the operand of the opcode at `at` (the opcode byte's offset from a
// 4-aligned base) starts, and the offset just past it; a DefineFunction's end
// is the end of its record (the body follows as ordinary opcodes).
inline u32 IvoxOperandStart(u8 op, u32 at) {
  const IvoxOperand k = IvoxOpcode(op).operand;
  if (k >= IvoxOperand_U8 || k == IvoxOperand_None) return at + 1;
  return (at + 1 + 3) & ~3u;
}
inline u32 IvoxOperandSize(IvoxOperand k) {
  switch (k) {
    case IvoxOperand_None: return 0;
    case IvoxOperand_S32:
    case IvoxOperand_Branch:
    case IvoxOperand_Text:
    case IvoxOperand_BlockEnd: return 4;
    case IvoxOperand_Text2:
    case IvoxOperand_Items: return 8;
    case IvoxOperand_Function: return kIvoxFunctionRecordSize;
    case IvoxOperand_U8:
    case IvoxOperand_S8: return 1;
    case IvoxOperand_U16:
    case IvoxOperand_S16: return 2;
    case IvoxOperand_U32: return 4;
  }
  return 0;
}
inline u32 IvoxOperandEnd(u8 op, u32 at) { return IvoxOperandStart(op, at) + IvoxOperandSize(IvoxOpcode(op).operand); }
