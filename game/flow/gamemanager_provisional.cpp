// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/flow/gamemanager.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GameManagerInit", ABSENT_FREE, "GameManager"},
    {"GameManagerShutdown", ABSENT_FREE, "GameManager"},
    {"GameManagerUseGameplaySettings", ABSENT_FREE, "GameManager"},
    {"GameGetNumPlayers", ABSENT_FREE, "GameManager"},
    {"GameGetNumPlayersLocal", ABSENT_FREE, "GameManager"},
    {"GameGetActiveProductionCarModel", ABSENT_FREE, "GameManager"},
    {"GameGetNumRacers", ABSENT_FREE, "GameManager"},
    {"RaceWeekendUiStateEnter", ABSENT_FREE, "RaceWeekend"},
    {"QualifyClearAllStats", ABSENT_FREE, "Qualify"},
    {"PlayerStartup", ABSENT_FREE, "Player"},
    {"PlayerAssign", ABSENT_FREE, "Player"},
    {"PlayerShutdown", ABSENT_FREE, "Player"},
    {"LoadingBeginLoad", ABSENT_FREE, "Loading"},
    {"LoadingEndLoad", ABSENT_FREE, "Loading"},
    {"GameSetGameMode", ABSENT_FREE, "GameManager"},
    {"GameGetGameMode", ABSENT_FREE, "GameManager"},
    {"GameSetActiveSeries", ABSENT_FREE, "GameManager"},
    {"GameGetActiveSeries", ABSENT_FREE, "GameManager"},
};
AbsentTableC g_absent(3, "Game flow and game setup (provisional)", "game/flow", kCalls);
}  // namespace

void GameManagerInit() { g_absent.Call("GameManagerInit"); }
void GameManagerShutdown() { g_absent.Call("GameManagerShutdown"); }
void GameManagerUseGameplaySettings(u8) { g_absent.Call("GameManagerUseGameplaySettings"); }
s32 GameGetNumPlayers() { return s32(g_absent.Call("GameGetNumPlayers", u32(1))); }
s32 GameGetNumPlayersLocal() { return s32(g_absent.Call("GameGetNumPlayersLocal", u32(1))); }
s32 GameGetActiveProductionCarModel() { return s32(g_absent.Call("GameGetActiveProductionCarModel", u32(0))); }
s32 GameGetNumRacers() { return s32(g_absent.Call("GameGetNumRacers", u32(43))); }
void RaceWeekendUiStateEnter() { g_absent.Call("RaceWeekendUiStateEnter"); }
void QualifyClearAllStats() { g_absent.Call("QualifyClearAllStats"); }
void PlayerStartup() { g_absent.Call("PlayerStartup"); }
void PlayerAssign(s32, s32, const char*, s32, const char*, const void*) { g_absent.Call("PlayerAssign"); }
void PlayerShutdown() { g_absent.Call("PlayerShutdown"); }
void LoadingBeginLoad(s32) { g_absent.Call("LoadingBeginLoad"); }
void LoadingEndLoad() { g_absent.Call("LoadingEndLoad"); }

namespace {
s32 g_gameMode = -1;
s32 g_series = 0;
}  // namespace

void GameSetGameMode(s32 mode) {
  g_absent.Call("GameSetGameMode");
  g_gameMode = mode;
}
s32 GameGetGameMode() { return s32(g_absent.Call("GameGetGameMode", u32(g_gameMode))); }
void GameSetActiveSeries(s32 series) {
  g_absent.Call("GameSetActiveSeries");
  g_series = series;
}
s32 GameGetActiveSeries() { return s32(g_absent.Call("GameGetActiveSeries", u32(g_series))); }
