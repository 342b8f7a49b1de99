// Fuzzes UI project tables (resource 0 of UI_PROJ.DAT): the table check,
// the in-place conversion and relocation, and the movie search.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_setup.h"
#include "ui/host/fenra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  static bool up = [] {
    FuzzMemUp(0x400000);
    return true;
  }();
  (void)up;
  VELTRA_LSAN_ENABLE();
  if (size > (1u << 20)) return 0;
  void* block = MemAllocMem(u32(size ? size : 4), 0, 0);
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  FenraProject p;
  if (p.OpenTable(block, u32(size))) {
    const FenraProjFileT* t = p.Table();
    for (u32 i = 0; i < t->uNumMovies; ++i)
      if (p.FindMovie(t->aMovies[i].uKey) != &t->aMovies[i]) __builtin_trap();
    for (u32 g = 0; g < t->uNumGroups; ++g) (void)std::strlen(t->aGroups[g].strFileName);
    // The bytes from 12 on as a name, when they end inside the table.
    if (size > 12 && std::memchr(static_cast<const u8*>(block) + 12, 0, size - 12))
      p.FindMovie(FenraProject::HashMovieName(reinterpret_cast<const char*>(t) + 12));
    p.Close();
  }
  return 0;
}
