// PROVISIONAL stand-ins with the final interface for the calls the user save
// file makes after a load. They are weak: the owners' definitions replace
// them at link time. Each call is journaled for the tests.
#include <string>
#include <vector>

#include "game/db/userfile_outside.h"
#include "platform/hostalloc.h"

std::vector<std::string>& UserFileOutsideJournal() {
  static std::vector<std::string> journal;
  return journal;
}

namespace {
// The journal outlives the game heaps: its entries are host memory.
void Note(const std::string& entry) {
  plat::HostAllocScope host;
  UserFileOutsideJournal().push_back(entry);
}
}  // namespace

__attribute__((weak)) void UnlockRefresh() { Note("UnlockRefresh"); }
__attribute__((weak)) void NSndRefreshSettings() { Note("NSndRefreshSettings"); }
__attribute__((weak)) void PlaylistMgrJukeboxModeEnd() {
  Note("PlaylistMgrJukeboxModeEnd");
}
__attribute__((weak)) int MemoryCardGetFileSlot() { return 0; }
__attribute__((weak)) u32 MsgGameStatusGetGameProgress() { return 0; }
__attribute__((weak)) int CareerPlayerRatingsGetPrestige() { return 0; }
