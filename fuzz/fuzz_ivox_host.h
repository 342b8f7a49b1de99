// The vector-UI runtime's host for its fuzz targets: an engine heap behind
// the runtime's allocator with a count of live blocks, so a target can
// check that every block went back, and a silent debug print.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/KivString.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace fuzzivox {

constexpr u32 kHeapId = 0x40;
inline long g_live = 0;

inline void* Alloc(unsigned int size) {
  void* p = MemHAllocMem(kHeapId, size, 0, 0);
  if (p) ++g_live;
  return p;
}
inline void Free(void* p) {
  --g_live;
  MemFree(p);
}
inline void FreeSize(void* p, unsigned int) { Free(p); }
inline void Print(const char*, ...) {}

// Memory manager, an 8 MiB heap named `name` and the runtime's callbacks.
// Opcodes one run may take while fuzzing.
constexpr u32 kFuzzOpcodeBudget = 200000;

inline bool HostUp(const char* name) {
  plat::MemMapInit();
  MemInit(nullptr);
  static MemHeapDef_t def = {"", kHeapId, plat::kMainRamBase + 0x200000, 8u << 20, 16, 10};
  std::strncpy(def.HeapName, name, sizeof def.HeapName - 1);
  MemInitHeap(&def);
  gIvoxFuncs.pfnMemAlloc = Alloc;
  gIvoxFuncs.pfnMemFree = Free;
  gIvoxFuncs.pfnMemFreeSize = FreeSize;
  gIvoxFuncs.pfnDebugPrint = Print;
  KivStringC::sIvoxCallbacks = &gIvoxFuncs;
  // A script that loops to the game's budget takes seconds a frame under the
  // sanitizers; a far smaller one still runs every reachable opcode.
  IvoxActionInterpreter::SetOpcodeBudget(kFuzzOpcodeBudget);
  return true;
}

// The fuzz input read a byte at a time; zeros once it is used up.
struct Bytes {
  const uint8_t* p;
  size_t n;
  uint8_t Next() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  int Pick(int count) { return count > 0 ? Next() % count : 0; }
};

// The movie the load callback hands over: g_image, copied into the heap
// (only for the name g_onlyMovie when that is set).
inline vmvc::Image g_image;
inline const char* g_onlyMovie = nullptr;
inline void LoadAnimation(const char* name, IvoxSharedPtr<IvoxFile> file) {
  if (g_onlyMovie && std::strcmp(name, g_onlyMovie) != 0) return;
  void* movie = Alloc(u32(g_image.movie.size()));
  void* constants = Alloc(u32(g_image.constants.size()));
  if (!movie || !constants) {
    std::fprintf(stderr, "fuzz host: heap\n");
    std::abort();
  }
  std::memcpy(movie, g_image.movie.data(), g_image.movie.size());
  std::memcpy(constants, g_image.constants.data(), g_image.constants.size());
  IvoxCompleteAnimationAsyncLoadSized(file, movie, u32(g_image.movie.size()), constants,
                                      u32(g_image.constants.size()), movie);
}
inline void FreeBlock(void* p) { Free(p); }
// Drawing that draws nothing, with distinct render-unit handles.
inline uintptr_t g_handle = 0x100;
inline void* Handle(void*, int) { return reinterpret_cast<void*>(g_handle++); }
inline void FreeHandle(void*) {}
inline void Draw(void*, IvoxMaskRenderOperation) {}
inline void Matrix(IvoxMatrix*) {}
inline void Colour(IvoxCXForm*) {}

// Between frames the interpreter's stacks are empty.
// valuesMayStay: hand-written assembly may push values it never pops, which
// the runtime allows (the stack's own limit refuses a run that overflows it);
// compiled scripts balance their pushes and pops.
inline void CheckStacks(const char* target, const char* when, bool valuesMayStay = false) {
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  if ((in.StackCount() && !valuesMayStay) || in.ThisCount() || in.LocalFrameCount()) {
    std::fprintf(stderr, "%s: after %s: %d values, %d this, %d frames: stacks not empty between frames\n", target,
                 when, in.StackCount(), in.ThisCount(), in.LocalFrameCount());
    std::abort();
  }
}

}  // namespace fuzzivox
