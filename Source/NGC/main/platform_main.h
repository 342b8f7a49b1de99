// Console layer of start-up and exit: processor and memory set-up before any
// engine module runs, the heap definitions, and the return to the console's
// menu.
#pragma once
#include "Source/Common/Memory/mem.h"
#include "platform/types.h"

// Filled in at start-up where the table says so.
extern MemHeapDef_t _VeltraMainInit_MainHeap;
extern MemHeapDef_t _VeltraMainInit_DBHeap;
extern MemHeapDef_t _VeltraMainInit_VmemHeap;
extern MemHeapDef_t _VeltraMainInit_SndEventHeap;
extern MemHeapDef_t _VeltraMainInit_AuxRamHeap;
// Added to the 24 MiB cap of the main heap's end.
extern u32 _VeltraMainInit_uHeapAdjustment;

// Where the external heap ends: the virtual-memory window starts here in
// auxiliary RAM.
inline constexpr u32 kVeltraAuxRamVmBase = 0xA84000u;
inline constexpr u32 kVeltraAuxRamVmSize = 0x17C000u;
inline constexpr u32 kVeltraVmPagePoolBytes = 512000u;

// The title shown on the disc-error screen.
inline constexpr const char* kVeltraGameTitle = "Veltra";

// OS, fast-cast registers, disc, video, virtual memory, heap placement and
// auxiliary RAM.
void PlatformInitPreLLAPI();
// Creates MAIN, DB, SWAP, SND_EVT and the external AUXRAM heap.
void PlatformInitMemHeaps();
// Disc-error screen colour and title.
void PlatformInitPostLLAPI();
void PlatformShutdown();
// Hot reset into the console's own menu.
void PlatformGoToMemoryManager();

// Quantisation register set-up for paired-single loads and stores.
enum MainQuantTypeE : u8 { QUANT_FLOAT = 0, QUANT_U8 = 4, QUANT_U16 = 5, QUANT_S8 = 6, QUANT_S16 = 7 };
struct MainQuantRegT {
  MainQuantTypeE eLoadType;
  u8 uLoadScale;  // the value is scaled by 2^-scale on load
  MainQuantTypeE eStoreType;
  u8 uStoreScale;
};
extern MainQuantRegT _MainInit_QuantRegs[8];
void _MainInitFastCast();
// The conversions the registers provide: integer to float and back, and
// 1.15 fixed point (register 6) to float.
f32 MainQuantLoad(int reg, s32 raw);
s32 MainQuantStore(int reg, f32 value);
