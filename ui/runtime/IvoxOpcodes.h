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
// The operand kind of every byte in one byte each, kIvoxNoOpcode for bytes
// without an entry: what the stream walks read per opcode.
constexpr u8 kIvoxNoOpcode = 0xFF;
extern const u8 kIvoxOperandOf[256];
// The opcode of a name (without the prefix), or -1.
int IvoxOpcodeByName(const char* name);

constexpr u32 kIvoxFunctionRecordSize = 24;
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
