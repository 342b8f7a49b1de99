// Console layer of start-up: heap placement and the platform libraries.
#include "Source/NGC/main/platform_main.h"

#include <cmath>

#include "Source/Common/fileio/fileasync.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"
#include "platform/vi.h"
#include "platform/vm.h"

// Writable: start-up fills in the main and sound-event heaps' placement.
MemHeapDef_t _VeltraMainInit_MainHeap = {"MAIN", MEM_HEAP_MAIN, 0, 0, 128, 10};
MemHeapDef_t _VeltraMainInit_DBHeap = {"DB", MEM_HEAP_DB, plat::kDbHeapAddr, plat::kDbHeapSize, 8, 10};
MemHeapDef_t _VeltraMainInit_VmemHeap = {"SWAP", MEM_HEAP_SWAP, plat::kSwapHeapAddr, 0xC8000, 32, 10};
MemHeapDef_t _VeltraMainInit_SndEventHeap = {"SND_EVT", MEM_HEAP_SND_EVT, 0, 0x5000, 32, 10};
MemHeapDef_t _VeltraMainInit_AuxRamHeap = {"AUXRAM", MEM_HEAP_AUXRAM, 0, 0, 32, 10};
u32 _VeltraMainInit_uHeapAdjustment = 0;

MainQuantRegT _MainInit_QuantRegs[8];

void _MainInitFastCast() {
  for (MainQuantRegT& r : _MainInit_QuantRegs) r = {QUANT_FLOAT, 0, QUANT_FLOAT, 0};
  _MainInit_QuantRegs[2] = {QUANT_U8, 0, QUANT_U8, 0};
  _MainInit_QuantRegs[3] = {QUANT_U16, 0, QUANT_U16, 0};
  _MainInit_QuantRegs[4] = {QUANT_S8, 0, QUANT_S8, 0};
  _MainInit_QuantRegs[5] = {QUANT_S16, 0, QUANT_S16, 0};
  _MainInit_QuantRegs[6] = {QUANT_S16, 15, QUANT_S16, 0};
  _MainInit_QuantRegs[7] = {QUANT_S16, 0, QUANT_S16, 0};
}

f32 MainQuantLoad(int reg, s32 raw) {
  const MainQuantRegT& r = _MainInit_QuantRegs[reg & 7];
  f32 v;
  switch (r.eLoadType) {
    case QUANT_U8: v = f32(u8(raw)); break;
    case QUANT_U16: v = f32(u16(raw)); break;
    case QUANT_S8: v = f32(s8(raw)); break;
    case QUANT_S16: v = f32(s16(raw)); break;
    default: v = f32(raw); break;
  }
  return std::ldexp(v, -int(r.uLoadScale));
}

// Stores truncate toward zero and saturate at the type's range, as the
// processor's quantised stores do.
s32 MainQuantStore(int reg, f32 value) {
  const MainQuantRegT& r = _MainInit_QuantRegs[reg & 7];
  f32 v = std::ldexp(value, int(r.uStoreScale));
  auto clamp = [v](f32 lo, f32 hi) { return s32(v < lo ? lo : v > hi ? hi : std::trunc(v)); };
  switch (r.eStoreType) {
    case QUANT_U8: return clamp(0.0f, 255.0f);
    case QUANT_U16: return clamp(0.0f, 65535.0f);
    case QUANT_S8: return clamp(-128.0f, 127.0f);
    case QUANT_S16: return clamp(-32768.0f, 32767.0f);
    default: return s32(v);
  }
}

void PlatformInitPreLLAPI() {
  OSInit();
  _MainInitFastCast();
  DVDInit();
  VIInit();
  // The page pool comes out of the arena, so this precedes reading its bounds.
  VMInit(kVeltraVmPagePoolBytes, kVeltraAuxRamVmBase, kVeltraAuxRamVmSize);
  VMSetPageReplacementPolicy(0);

  // A console with more than the retail 24 MiB still gets a 24 MiB main heap.
  u32 hi = OSGetArenaHi();
  if (hi > plat::kArenaCap) hi = plat::kArenaCap + _VeltraMainInit_uHeapAdjustment;
  u32 lo = OSGetArenaLo();
  _VeltraMainInit_MainHeap.HeapAddr = lo;
  _VeltraMainInit_MainHeap.HeapSize = hi - lo - _VeltraMainInit_SndEventHeap.HeapSize;
  _VeltraMainInit_SndEventHeap.HeapAddr = lo + _VeltraMainInit_MainHeap.HeapSize;
  _VeltraMainInit_DBHeap.HeapAddr = plat::kDbHeapAddr;

  // The external heap ends where the virtual-memory window begins.
  _VeltraMainInit_AuxRamHeap.HeapAddr = AuxRamInit() + 256;
  _VeltraMainInit_AuxRamHeap.HeapSize = kVeltraAuxRamVmBase - _VeltraMainInit_AuxRamHeap.HeapAddr;
}

void PlatformInitMemHeaps() {
  MemInitHeap(&_VeltraMainInit_MainHeap);
  VMAlloc(_VeltraMainInit_DBHeap.HeapAddr, _VeltraMainInit_DBHeap.HeapSize);
  MemInitHeap(&_VeltraMainInit_DBHeap);
  VMAlloc(_VeltraMainInit_VmemHeap.HeapAddr, _VeltraMainInit_VmemHeap.HeapSize);
  MemInitHeap(&_VeltraMainInit_VmemHeap);
  MemInitHeap(&_VeltraMainInit_SndEventHeap);
  // At most 128 block records, kept in heap 1, aligned to 32.
  MemInitExternHeap(MEM_HEAP_AUXRAM, MEM_HEAP_MAIN, _VeltraMainInit_AuxRamHeap.HeapAddr,
                    _VeltraMainInit_AuxRamHeap.HeapSize, 128, 32);
}

void PlatformInitPostLLAPI() {
  static const f32 kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  FileAsyncSetErrorColor(kWhite);
  FileAsyncSetErrorGameName(kVeltraGameTitle);
}

void PlatformShutdown() {}

void PlatformGoToMemoryManager() {
  // Hot reset with the system menu forced: the console shows its own menu.
  OSResetSystem(1, 0, 1);
}
