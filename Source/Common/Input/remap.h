// Remap tables: per device, entries of input codes that combine packet
// buttons and axes into one float each (the device's event vector).
#pragma once
#include "platform/types.h"

using RemapEntryT = u16;

// Input code bits.
inline constexpr u16 REMAP_INDEX = 0x00FF;
inline constexpr u16 REMAP_PRESENT = 0x8000;
inline constexpr u16 REMAP_SIGNED = 0x4000;
inline constexpr u16 REMAP_UNSIGNED = 0x2000;
inline constexpr u16 REMAP_EITHER = 0x1000;
inline constexpr u16 REMAP_NONPOSITIVE = 0x0800;
inline constexpr u16 REMAP_NONNEGATIVE = 0x0400;
inline constexpr u16 REMAP_NEGATE = 0x0200;
inline constexpr u16 REMAP_INVERT = 0x0100;

u32 RemapInit(u32 numTables, u32 entriesPerTable, u32 inputsPerEntry);
u32 RemapShutdown();
u32 RemapSetupEntries(u32 table, u32 firstEntry, u32 count, const RemapEntryT* codes);
// Evaluates one entry on a packet's data area (axis bytes then button bytes).
f32 RemapCheckEntry(u32 table, u32 entry, const void* data);
