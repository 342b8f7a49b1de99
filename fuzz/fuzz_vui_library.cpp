// Fuzzes the UI's two kinds of library over any library file: the layer's
// texture library slots (loaded at once and in the background) and the typed
// library table (texture, raw-data and font libraries, loads, preloads,
// unloads of one, all and everything). The first byte chooses the table's
// type flags and the kind; the rest is the library file LIB.DAT.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Source/Common/Font/font.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "fuzz_setup.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"
#include "ui/host/uiglibrary.h"

namespace {
std::string g_root;

void Up() {
  static bool up = [] {
    FuzzMemUp(0x1000000);
    g_root = FuzzDiscUp("/tmp/fuzz_vui_library_XXXXXX");
    ResInit(16);
    TexInit(MEM_HEAP_MAIN, 1, 1);
    const FontInitParms_t fp = {8, 1, MEM_HEAP_MAIN, 640, 448};
    FontInit(&fp);
    return true;
  }();
  (void)up;
}

void CheckHeap() {
  if (MemCheckSentinelAll(MEM_HEAP_MAIN)) std::abort();
}

void LayerLibrary(bool async) {
  FenraLibraryC lib;
  if (!lib.Set(0, "LIB.DAT", async ? FENRA_LIBTYPE_ASYNC : FENRA_LIBTYPE_PREOPEN)) return;
  const u32 n = lib.m_uNumItems < 8 ? lib.m_uNumItems : 8;
  for (u32 i = 0; i <= n; ++i) lib.Load(u16(i));
  for (int turn = 0; turn < 4; ++turn) lib.Process();
  for (u32 i = 0; i <= n; ++i) (void)lib.Get(u16(i));
  for (u32 i = 0; i <= n; i += 2) lib.Unload(u16(i));
  lib.Clear();
}

void TableLibrary(u32 type, u8 order) {
  const UIGLibrariesInitParms_t p = {2, 1, MEM_HEAP_MAIN};
  UIGLibraryInfo_t* t = UIGLibraryInit(&p);
  if (!t) return;
  if (order & 1) {
    // The same file as resource 0 of a RAM-based file.
    UIGLibrarySetRamBased(t, 0, "PACK.DAT", MEM_HEAP_MAIN, MEM_HEAP_MAIN);
    UIGLibrarySetRamReference(t, 1, 0, 0, MEM_HEAP_MAIN, 0, type);
  } else {
    UIGLibrarySet(t, 1, "LIB.DAT", MEM_HEAP_MAIN, 0, type);
  }
  const s32 n = UIGLibraryReferenceCount(t, 1, 0) >= 0 && t->pEntries[1].nItems < 8 ? t->pEntries[1].nItems : 8;
  if (order & 2) UIGLibraryPreloadItem(t, 1, -1);
  for (s32 i = -1; i <= n; ++i) {
    UIGLibraryLoadItem(t, 1, i);
    (void)UIGLibraryIsItemDataAvailable(t, 1, i);
  }
  UIGLibraryProcess(t);
  UIGLibraryUnLoadItem(t, 1, (order & 4) ? -1 : -2);
  for (s32 i = 0; i <= n; ++i) UIGLibraryUnLoadItem(t, 1, i);
  UIGLibraryShutdown(t);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VELTRA_LSAN_DISABLE();
  Up();
  VELTRA_LSAN_ENABLE();
  if (size < 1 || size > (1u << 20)) return 0;
  const u8 pick = data[0];
  const std::vector<u8> file(data + 1, data + size);
  if (!resfile::WriteFile(g_root + "/LIB.DAT", file)) return 0;
  if (pick & 0x80) {
    std::vector<u8> pack;
    resfile::Options opt;
    opt.Compress = false;
    std::string error;
    if (!resfile::Build({{"inner", file, 0}}, opt, pack, &error) || !resfile::WriteFile(g_root + "/PACK.DAT", pack))
      return 0;
  }
  if ((pick & 3) == 0) {
    LayerLibrary((pick & 4) != 0);
  } else {
    // Raw data, textures or fonts, each maybe in the background, copy
    // dropped or preloaded.
    static const u32 kTypes[4] = {UIGLIBRARY_RAWDATA, UIGLIBRARY_TEXTURE, UIGLIBRARY_FONT, UIGLIBRARY_TEXTURE};
    u32 type = kTypes[pick & 3] | ((pick & 4) ? u32(UIGLIBRARY_UNLOADCOPY) : 0u) | ((pick & 8) ? u32(UIGLIBRARY_PRELOAD) : 0u);
    if ((pick & 3) == 3) type |= UIGLIBRARY_ASYNC;
    TableLibrary(type, u8(((pick >> 7) & 1) | ((pick >> 3) & 6)));
  }
  ResSync(0);
  CheckHeap();
  return 0;
}
