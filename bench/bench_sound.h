// Shared by the sound benchmarks: the host, heaps, disc, files and the race
// sound layer brought up over the sample disc (VELTRA_DISC, or "disc").
// VELTRA_BENCH_REAL_CLOCK=1 runs on the real clock, as the game runs on
// screen, where a bench allows it (the virtual clock's deterministic
// scheduler makes every lock dearer).
#pragma once
#include <cstdlib>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "game/audio/music.h"
#include "game/audio/nsound.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "platform/os.h"

namespace benchsound {

inline void Up(bool realClockAllowed) {
  static FilevDevice_t device = {{FILE_DEVICE_CD}, {""}, 1};
  static FilevDeviceList_t devices = {{&device}, 1};
  const bool real = realClockAllowed && std::getenv("VELTRA_BENCH_REAL_CLOCK") != nullptr;
  PlatSetClockMode(real ? PlatClockMode::Real : PlatClockMode::Virtual);
  OSInit();
  plat::MemMapInit();
  static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase, 0x1000000u, 64, 0};
  MemInitParms_t mp{};
  mp.pMainHeapDef = &kMain;
  MemInit(&mp);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
  static const MemHeapDef_t kEvt = {"SND_EVT", MEM_HEAP_SND_EVT, MEM_HEAP_MAIN, 0x40000, 32, 10};
  MemInitHeap(&kEvt);
  const char* disc = std::getenv("VELTRA_DISC");
  PlatDvdSetRoot(disc ? disc : "disc");
  FileSetDeviceList(&devices);
  FileSetDefaultDevice(0);
  FileInitParmT fp{};
  fp.uMaxFiles = fp.uMaxOpenFiles = 8;
  FileInit(&fp);
  ResInit(8);
  MusicInit();
  NSndInitMinimal();
  NSndInit();
}

}  // namespace benchsound
