// The console's memory, mapped at fixed low host addresses.
//
// Every engine heap lives inside these mappings, so any heap address fits in
// a 32-bit field. Everything stays below 0x7FFF0000, where AddressSanitizer's
// shadow begins. Game code names console addresses only through these names.
#pragma once
#include "platform/types.h"

namespace plat {

// Main RAM: 24 MiB. On the console it starts at 0x80000000.
inline constexpr u32 kMainRamBase = 0x10000000u;
inline constexpr u32 kMainRamSize = 0x01800000u;
// Where the console caps the main heap's end (its 0x81800000).
inline constexpr u32 kArenaCap = kMainRamBase + 0x01800000u;

// The virtual-memory window that holds the DB and SWAP heaps. The console
// maps it at 0x7E000000; that address is low enough to use as it is.
inline constexpr u32 kVmWindowBase = 0x7E000000u;
inline constexpr u32 kVmWindowSize = 0x00200000u;
// The DB heap holds 0xC0000 bytes, not the console's 0xB4000: the sample
// database, every subsystem's tables filled, outgrew that budget, and a save
// loads its tables beside the live ones before they are replaced.
inline constexpr u32 kDbHeapSize = 0xC0000u;
inline constexpr u32 kDbHeapAddr = kVmWindowBase;
inline constexpr u32 kSwapHeapAddr = kVmWindowBase + kDbHeapSize;  // 0xC8000 bytes

// The locked-cache scratch (16 KiB).
inline constexpr u32 kLockedCacheBase = 0x7F000000u;
inline constexpr u32 kLockedCacheSize = 0x4000u;

// Auxiliary RAM is not addressable by the processor: a separate buffer,
// addressed by offset.
inline constexpr u32 kAuxRamSize = 0x01000000u;

// Maps the regions above; safe to call more than once. Aborts with a clear
// message if the host refuses an address.
void MemMapInit();

// True when [addr, addr + size) lies inside one of the mapped regions.
bool MemMapContains(u32 addr, u32 size);

// Clears [addr, addr + size) inside the mapped regions. Pages the host has
// never handed the process (neither resident nor swapped out) already read as
// zero and are left alone, so a heap's start-up clear does not fault in the
// whole arena. A range outside the regions is cleared whole.
void MemMapZero(u32 addr, u32 size);

// Host address of a 32-bit console-map address, and back.
inline void* MemMapPtr(u32 addr) { return reinterpret_cast<void*>(static_cast<uintptr_t>(addr)); }
inline u32 MemMapAddr(const void* p) { return static_cast<u32>(reinterpret_cast<uintptr_t>(p)); }

// The auxiliary-RAM buffer (kAuxRamSize bytes).
u8* AuxRamBuffer();

}  // namespace plat
