// Fuzzes what the save layer reads from a card: directory names (slot numbers
// parsed from them, the display list) and the header block of a listed file.
#include <cstddef>
#include <cstring>

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/Memory/mem.h"
#include "game/db/savefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    MemInitParms_t mp{};
    MemInit(&mp);
    return true;
  }();
  (void)ready;
  MemCardInit(nullptr);  // no checksum type: header checks fail closed
  std::memset(_MemCardData.Dir, 0, sizeof _MemCardData.Dir);
  size_t names = size / 32 > MEMCARD_MAX_FILES ? MEMCARD_MAX_FILES : size / 32;
  for (size_t i = 0; i < names; ++i) std::memcpy(_MemCardData.Dir[i].EntryName, data + 32 * i, 32);
  MemCardSortFileList(int(names) + (size % 7 == 0 ? 50 : 0));
  std::memset(_MemCardData.HdrBuffer, 0, sizeof _MemCardData.HdrBuffer);
  std::memcpy(_MemCardData.HdrBuffer, data, size < MEMCARD_HDR_READ_SIZE ? size : MEMCARD_HDR_READ_SIZE);
  for (int i = 0; i < MemCardGetNumFiles(); ++i) {
    const int slot = MemCardGetFileIndexByDisplayIndex(i);
    if (slot < 0 || slot >= int(MEMCARD_MAX_FILES)) __builtin_trap();
    MemCardValidateHdr(s8(_MemCardData.Files[slot].dirIndex), 0);
    char text[16], date[16], time[16];
    MemCardGetFileInfo(s8(slot), text, sizeof text, date, sizeof date, time, sizeof time, nullptr, nullptr, nullptr);
  }
  MemCardGetFirstAvailableSlot();
  return 0;
}
