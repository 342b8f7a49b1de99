// PROVISIONAL stand-ins with the final interface for the save layer, the
// database utilities' backup and the season manager's query, as the card
// groups call them. They are weak: the owners' definitions replace them at
// link time. The stand-in save file is one card block holding a marker and
// the slot; tests switch the image build and the load to failure.
#include <cstdio>
#include <cstring>

#include "game/db/cardgroup_deps.h"
#include "game/db/cardsave_provisional.h"
#include "game/db/memcardgroup.h"

namespace {
// Lets the card groups run against a minimal save layer whose functions give way to stronger
// definitions at link time. Saving fills one shared block with a text marker and writes it through
// the asynchronous card calls; loading reads it back, and validation looks for the marker. A
// directory read fills a shared entry table, but the number of entries arrives separately through
// MemCardSortFileList and must be set before files are counted or a free slot is sought. Tests
// change the shared fault record to make building or loading fail.
constexpr u32 kFileSize = 8192;
constexpr u32 kHdrSize = 2560;
constexpr int kMaxEntries = 99;
alignas(32) u8 g_buffer[kFileSize];
alignas(32) u8 g_hdr[kHdrSize];
bool g_allocated = false;
MemCEntry_t g_dir[kMaxEntries];
int g_numFiles = 0;
CardSaveProvisionalT g_faults;
}  // namespace

CardSaveProvisionalT& CardSaveProvisional() { return g_faults; }

__attribute__((weak)) void MemCardInit(const ChecksumType_t*) { g_numFiles = 0; }
__attribute__((weak)) void MemCardShutdown() { g_allocated = false; }
__attribute__((weak)) void MemCardAllocateIOBuffer(u8) {
  std::memset(g_buffer, 0, sizeof(g_buffer));
  g_allocated = true;
}
__attribute__((weak)) void MemCardFreeIOBuffer() { g_allocated = false; }
__attribute__((weak)) u32 MemCardGetFileSize() { return kFileSize; }
__attribute__((weak)) bool MemCardSaveToBuffer(char*) {
  if (g_faults.failBuild) return false;
  // Slot 4 gives the text "SAVE 4"; the rest of the block keeps the zeros from
  // MemCardAllocateIOBuffer.
  std::snprintf(reinterpret_cast<char*>(g_buffer), 32, "SAVE %d", MemoryCardGetFileSlot());
  return true;
}
__attribute__((weak)) void MemCardCalculateChecksum() {}
__attribute__((weak)) u8 MemCardValidateChecksum(int bytesRead) {
  // Returns 0 for a good image and 1 for a bad one. A read shorter than 8192 bytes fails even if
  // the marker is there.
  return (u32(bytesRead) == kFileSize && std::memcmp(g_buffer, "SAVE", 4) == 0) ? 0 : 1;
}
__attribute__((weak)) bool MemCardLoadFromBuffer() {
  // Counts attempts, including those that are made to fail.
  ++g_faults.loads;
  return !g_faults.failLoad;
}
__attribute__((weak)) int MemCardSaveWrite(int handle, char*) { return MemCAsyncWrite(handle, g_buffer, kFileSize); }
__attribute__((weak)) int MemCardLoadRead(int handle) { return MemCAsyncRead(handle, g_buffer, kFileSize); }
// The header goes to its own buffer, so reading it leaves the image in g_buffer intact.
__attribute__((weak)) int MemCardReadHdr(int handle) { return MemCAsyncRead(handle, g_hdr, kHdrSize); }
__attribute__((weak)) void MemCardCreateSys(char*, int) {}
__attribute__((weak)) int LLmcWriteSys(int handle, u32 iconAddr, u32 commentAddr) {
  MemCSysInfo_t info = {iconAddr, commentAddr};
  return MemCAsyncSetSysInfo(handle, &info);
}
__attribute__((weak)) int MemCardAsyncGetDir(MemCPortE port, char*) {
  // Cleared first so that no names of an earlier, longer listing remain behind the new entries.
  std::memset(g_dir, 0, sizeof(g_dir));
  return MemCAsyncGetDir(port, "GVLT-9Z*", g_dir, kMaxEntries);
}
// Nothing is reordered; the call just records how many entries of g_dir are in use.
__attribute__((weak)) void MemCardSortFileList(int count) { g_numFiles = count; }
__attribute__((weak)) void MemCardValidateSys(s8, int) {}
__attribute__((weak)) void MemCardValidateHdr(s8, int) {}
__attribute__((weak)) void MemCardGetUniqueNameFromEntry(s8 dirIndex, char* name, int max) {
  std::snprintf(name, size_t(max), "%s", g_dir[dirIndex].EntryName);
}
__attribute__((weak)) void MemCardGenerateUniqueName(char*, int slot, char* name, int max) {
  // Names count from 1 while slots count from 0: slot 0 becomes "GVLT-9ZVeltra1". The prefix
  // matches the directory pattern, so files saved this way are listed again.
  std::snprintf(name, size_t(max), "%sVeltra%d", "GVLT-9Z", slot + 1);
}
__attribute__((weak)) int MemCardGetNumFiles() { return g_numFiles; }
// Builds the name of each slot and looks for it in the listing. With Veltra1 and Veltra3 on the
// card it returns slot 1, whose file is Veltra2.
__attribute__((weak)) int MemCardGetFirstAvailableSlot() {
  for (int slot = 0; slot < kMaxEntries; ++slot) {
    char name[32];
    MemCardGenerateUniqueName(nullptr, slot, name, sizeof(name));
    bool used = false;
    for (int i = 0; i < g_numFiles; ++i) used = used || std::strcmp(g_dir[i].EntryName, name) == 0;
    if (!used) return slot;
  }
  // 99 means that no slot is free. AutosaveFreeEntries refuses at 99 files before it asks.
  return kMaxEntries;
}
__attribute__((weak)) void MemCardGetRequiredSpaceAndEntries(u32* bytes, u32* entries) {
  if (bytes) *bytes = kFileSize;
  if (entries) *entries = 1;
}
__attribute__((weak)) u32 MemCardGetFileEntries() { return 1; }
__attribute__((weak)) bool MemCardEnoughSpace(u32 freeEntries, u32 freeBytes) {
  return freeEntries >= 1 && freeBytes >= kFileSize;
}
__attribute__((weak)) bool MemCardEnoughBootSpace(u32 freeEntries, u32 freeBytes) {
  return MemCardEnoughSpace(freeEntries, freeBytes);
}
__attribute__((weak)) int MemCardGetGenericType(MemCTypeE type) {
  // The range test relies on the enumerators between these two being usable cards. The results are
  // those the probe steps switch on: 1 goes on to mount, the others do not.
  if (type >= MEMC_TYPE_NGC4 && type <= MEMC_TYPE_NGC128) return 1;
  if (type == MEMC_TYPE_NGCNON8) return -3;
  if (type == MEMC_TYPE_OTHER) return -2;
  return 0;
}
__attribute__((weak)) u32 LLmcGetFileSize() { return kFileSize; }
__attribute__((weak)) void LLmcStringFormatSize(s32 bytes, char* text, u32 max, const char*) {
  if (bytes < 0) {
    std::snprintf(text, max, " ");
    return;
  }
  // Rounds up to whole blocks: 8192 bytes give 1, 8193 give 2, and 0 gives "0 blocks". The suffix
  // argument is ignored.
  u32 blocks = (u32(bytes) + 8191) / 8192;
  std::snprintf(text, max, "%u %s", blocks, blocks == 1 ? "block" : "blocks");
}
__attribute__((weak)) void DbUtilBackupData(s32, s32) {}
__attribute__((weak)) u8 SeasonMgrIsActive() { return 0; }
