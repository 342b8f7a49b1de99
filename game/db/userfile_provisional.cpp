// PROVISIONAL stand-ins with the final interface for the calls the user save
// file makes after a load. They are weak: the owners' definitions replace
// them at link time. Each call is journaled for the tests.
#include <string>
#include <vector>

#include "game/db/userfile_outside.h"

std::vector<std::string>& UserFileOutsideJournal() {
  static std::vector<std::string> journal;
  return journal;
}

__attribute__((weak)) void RumbleEnableByChannel(s32 channel, u8 on) {
  UserFileOutsideJournal().push_back("RumbleEnableByChannel " + std::to_string(channel) + " " + std::to_string(on));
}
__attribute__((weak)) void UnlockRefresh() { UserFileOutsideJournal().push_back("UnlockRefresh"); }
__attribute__((weak)) void NSndRefreshSettings() { UserFileOutsideJournal().push_back("NSndRefreshSettings"); }
__attribute__((weak)) void PlaylistMgrJukeboxModeEnd() {
  UserFileOutsideJournal().push_back("PlaylistMgrJukeboxModeEnd");
}
__attribute__((weak)) void DbUtilRestoreData(s32 group, u8 noQuickRace) {
  UserFileOutsideJournal().push_back("DbUtilRestoreData " + std::to_string(group) + " " + std::to_string(noQuickRace));
}
__attribute__((weak)) int MemoryCardGetFileSlot() { return 0; }
__attribute__((weak)) u32 MsgGameStatusGetGameProgress() { return 0; }
__attribute__((weak)) int CareerPlayerRatingsGetPrestige() { return 0; }
