// Fuzzes movie images through the runtime: the input is a big-endian u32
// movie-data size, the movie data, then the constant table. The host
// delivers it for the first request; the runtime validates, resolves and
// links it (or refuses it), runs 60 frames, and at shutdown hands the image
// back. The bytes must come back as delivered and every block must go back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_ivox_host.h"
#include "platform/byteorder.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxValidate.h"
#include "ui/runtime/ivox.h"

namespace {
using fuzzivox::g_live;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_vmv_image: %s\n", what);
  std::abort();
}

std::vector<u8> g_movie, g_constants;
void* g_movieBlock = nullptr;
void* g_constantBlock = nullptr;
bool g_delivered = false;
uintptr_t g_handle = 0;

void LoadAnimation(const char*, IvoxSharedPtr<IvoxFile> file) {
  if (g_delivered) return;  // imports never arrive
  g_delivered = true;
  g_movieBlock = fuzzivox::Alloc(u32(g_movie.size()));
  g_constantBlock = fuzzivox::Alloc(u32(g_constants.size()));
  if (!g_movieBlock || !g_constantBlock) Fail("heap");
  std::memcpy(g_movieBlock, g_movie.data(), g_movie.size());
  std::memcpy(g_constantBlock, g_constants.data(), g_constants.size());
  IvoxCompleteAnimationAsyncLoadSized(file, g_movieBlock, u32(g_movie.size()), g_constantBlock,
                                      u32(g_constants.size()), g_movieBlock);
}
void* ScratchAlloc(u32 n) { return std::malloc(n ? n : 1); }
void ScratchFree(void* p, u32) { std::free(p); }

// A canonical image comes back byte for byte, a refused one untouched.
void FreeAnimation(void* userData) {
  if (userData != g_movieBlock) Fail("another block freed as the movie");
  const u8* now = static_cast<const u8*>(userData);
  char why[200];
  bool canonical = false;
  const bool sound = IvoxValidateImage(g_movie.data(), u32(g_movie.size()), g_constants.data(),
                                       u32(g_constants.size()), {ScratchAlloc, ScratchFree}, why, sizeof why, &canonical);
  if (!sound || canonical) {
    for (size_t i = 0; i < g_movie.size(); ++i) {
      if (now[i] == g_movie[i]) continue;
      std::fprintf(stderr, "fuzz_vmv_image: byte %zu is %02x, was %02x\n", i, now[i], g_movie[i]);
      Fail("movie bytes not restored");
    }
  }
  // A sound image stored in another form comes back renumbered: constant
  // items in walk order, runtime fields at their stored values. The next
  // delivery validates it again.
  fuzzivox::Free(userData);
  g_movieBlock = nullptr;
}
void FreeConstantTable(void* table) {
  if (table != g_constantBlock) Fail("another block freed as the constants");
  if (std::memcmp(table, g_constants.data(), g_constants.size()) != 0) Fail("constant table changed");
  fuzzivox::Free(table);
  g_constantBlock = nullptr;
}
void* Handle(void*, int) { return reinterpret_cast<void*>(g_handle++ & 0xFFFF); }
void* Sound(void*, int, const char* name) {
  if (name) (void)std::strlen(name);
  return Handle(nullptr, 0);
}
void FreeHandle(void*) {}
void Bind(void*, int, void*) {}

bool Up() {
  fuzzivox::HostUp("VMVIMG");
  gIvoxFuncs.pfnLoadAnimation = LoadAnimation;
  gIvoxFuncs.pfnFreeAnimation = FreeAnimation;
  gIvoxFuncs.pfnFreeConstantTable = FreeConstantTable;
  gIvoxFuncs.pfnLoadRenderingUnit = Handle;
  gIvoxFuncs.pfnLoadTexture = Handle;
  gIvoxFuncs.pfnLoadSound = Sound;
  gIvoxFuncs.pfnFreeRenderingUnit = FreeHandle;
  gIvoxFuncs.pfnFreeTexture = FreeHandle;
  gIvoxFuncs.pfnFreeSound = FreeHandle;
  gIvoxFuncs.pfnBindTexture = Bind;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool up = Up();
  (void)up;
  if (size < 4 || size > (1u << 20)) return 0;
  const u32 movieSize = plat::be32(data);
  if (movieSize == 0 || movieSize > size - 4 || size - 4 - movieSize == 0) return 0;
  g_movie.assign(data + 4, data + 4 + movieSize);
  g_constants.assign(data + 4 + movieSize, data + size);
  g_delivered = false;
  g_handle = 0;
  IvoxInitialize(nullptr);
  IvoxLoadAnimation("movie", "_level0");
  // The stage does not place movies yet: the frames run the loader, the
  // linker and the clock.
  for (int frame = 0; frame < 60; ++frame) IvoxUpdate(16);
  IvoxShutdown(0);
  if (g_movieBlock || g_constantBlock) Fail("image not handed back");
  if (g_live != 0) Fail("blocks left after shutdown");
  return 0;
}
