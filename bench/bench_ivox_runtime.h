// The vector-UI runtime on an engine heap, as the host layer runs it, for
// the runtime's benchmarks: up for the life of the object.
#pragma once
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "Source/Common/Memory/mem.h"
#include "platform/memmap.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/Ivox_local.h"
#include "ui/runtime/ivox.h"
#include "vmvc/vmvc.h"

namespace benchivox {

constexpr u32 kHeapId = 0x40;

inline void* Alloc(unsigned int size) { return MemHAllocMem(kHeapId, size, 0, 0); }
inline void Free(void* p) { MemFree(p); }
inline void FreeSize(void* p, unsigned int) { MemFree(p); }

struct RuntimeUp {
  RuntimeUp() {
    plat::MemMapInit();
    MemInit(nullptr);
    MemDebugSetup(0, nullptr);
    MemHeapDef_t def{};
    std::memcpy(def.HeapName, "BENCH", 6);
    def.HeapID = kHeapId;
    def.HeapAddr = plat::kMainRamBase;
    def.HeapSize = plat::kMainRamSize;
    def.BlockAlign = 16;
    MemInitHeap(&def);
    gIvoxFuncs.pfnMemAlloc = Alloc;
    gIvoxFuncs.pfnMemFree = Free;
    gIvoxFuncs.pfnMemFreeSize = FreeSize;
    IvoxInitialize(nullptr);
  }
  ~RuntimeUp() {
    IvoxShutdown(0);
    MemShutdown();
  }
};

// The movie the load callback hands over, copied into the runtime's heap.
inline vmvc::Image g_image;
inline void LoadAnimation(const char*, IvoxSharedPtr<IvoxFile> file) {
  void* movie = IvoxMemAlloc(u32(g_image.movie.size()));
  void* constants = IvoxMemAlloc(u32(g_image.constants.size()));
  std::memcpy(movie, g_image.movie.data(), g_image.movie.size());
  std::memcpy(constants, g_image.constants.data(), g_image.constants.size());
  IvoxCompleteAnimationAsyncLoadSized(file, movie, u32(g_image.movie.size()), constants,
                                      u32(g_image.constants.size()), movie);
}
inline void FreeBlock(void* block) { IvoxMemFree(block); }
// Installs the loader above (the runtime must be up).
inline void InstallLoader() {
  gIvoxFuncs.pfnLoadAnimation = LoadAnimation;
  gIvoxFuncs.pfnFreeAnimation = FreeBlock;
  gIvoxFuncs.pfnFreeConstantTable = FreeBlock;
}

// A looping two-frame movie whose frames both run the assembler text: each
// iteration enters the next frame, so runs it once.
inline void RunFrames(benchmark::State& state, const std::string& assembly) {
  std::string error;
  const std::string actions = "actions {\n" + assembly + "\n}";
  if (!vmvc::Compile("movie \"bench\"\nms 10\nframe { " + actions + " }\nframe { " + actions + " }\n", &g_image,
                     &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RuntimeUp up;
  InstallLoader();
  IvoxLoadAnimation("bench", "_level0");
  IvoxUpdate(0);
  if (!_IvoxGetAnimationAtLevel(0)->isKind(IvoxVFT_CharacterAnimationInst)) {
    state.SkipWithError("the movie did not reach its level");
    return;
  }
  for (auto _ : state) IvoxUpdate(10);
  IvoxLoadAnimation("", "_level0");
  IvoxUpdate(0);
}

// The same for a script, compiled first.
inline void RunScript(benchmark::State& state, const std::string& script) {
  std::string assembly, error;
  if (!vmvc::CompileScript(script, &assembly, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  RunFrames(state, assembly);
}

}  // namespace benchivox
