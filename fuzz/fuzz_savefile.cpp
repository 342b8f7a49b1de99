// Fuzzes what the save layer reads from outside: directory names (slot
// numbers parsed from them, the display list), the header block of a listed
// file, and the save icon inside resource 0 of "icons.dat". Seeds: saveseeds.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/Memory/mem.h"
#include "game/db/savefile.h"
#include "game/db/savefile_local.h"
#include "platform/memmap.h"

namespace {

void Start() {
  MemInitParms_t mp{};
  MemInit(&mp);
  MemHeapDef_t main{};
  std::memcpy(main.HeapName, "MAIN", 5);
  main.HeapID = MEM_HEAP_MAIN;
  main.HeapAddr = plat::kMainRamBase;
  main.HeapSize = 0x100000;
  main.BlockAlign = 32;
  MemInitHeap(&main);
  MemSetDefaultHeap(MEM_HEAP_MAIN);
}

// The input as the listing sees it: names at every 32 bytes, the first 2,560
// bytes as the header read of each listed file.
void Listing(const uint8_t* data, size_t size) {
  MemCardInit(ChecksumCRC32QueryType());
  std::memset(_MemCardData.Dir, 0, sizeof _MemCardData.Dir);
  size_t names = size / 32 > MEMCARD_MAX_FILES ? MEMCARD_MAX_FILES : size / 32;
  // Every file has a save's size, so the header check is reached.
  for (size_t i = 0; i < names; ++i) {
    std::memcpy(_MemCardData.Dir[i].EntryName, data + 32 * i, 32);
    _MemCardData.Dir[i].uFileSize = LLmcGetFileSize();
  }
  MemCardSortFileList(int(names) + (size % 7 == 0 ? 50 : 0));
  std::memset(_MemCardData.HdrBuffer, 0, sizeof _MemCardData.HdrBuffer);
  std::memcpy(_MemCardData.HdrBuffer, data, size < MEMCARD_HDR_READ_SIZE ? size : MEMCARD_HDR_READ_SIZE);
  for (int i = 0; i < MemCardGetNumFiles(); ++i) {
    const int slot = MemCardGetFileIndexByDisplayIndex(i);
    if (slot < 0 || slot >= int(MEMCARD_MAX_FILES)) __builtin_trap();
    MemCardValidateSys(s8(_MemCardData.Files[slot].dirIndex), 0);
    MemCardValidateHdr(s8(_MemCardData.Files[slot].dirIndex), 0);
    char text[16], date[16], time[16];
    MemCardGetFileInfo(s8(slot), text, sizeof text, date, sizeof date, time, sizeof time, nullptr, nullptr, nullptr);
  }
  MemCardGetFirstAvailableSlot();
  MemCardShutdown();
}

// The input as a loaded "icons.dat" resource 0, in a block of exactly its
// size so that any read past it is caught.
void Icon(const uint8_t* data, size_t size) {
  u8* file = static_cast<u8*>(std::malloc(size ? size : 1));
  if (size) std::memcpy(file, data, size);
  const u8* texels = _LLmcIconTexels(file, u32(size));
  if (texels) {
    if (texels < file || size_t(texels - file) + MEMCARD_ICON_SIZE > size) __builtin_trap();
    volatile u32 sum = 0;
    for (u32 i = 0; i < MEMCARD_ICON_SIZE; ++i) sum = sum + texels[i];
  }
  std::free(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Start(), true);
  (void)ready;
  Listing(data, size);
  Icon(data, size);
  return 0;
}
