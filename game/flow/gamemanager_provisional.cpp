// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "game/flow/gamemanager.h"

namespace {
// Answers the game manager, race weekend, qualifying, player and loading calls without doing their
// work: each function reports its own name to one shared journal object and, where it returns
// something, converts what the journal hands back. Game mode, active series and race id are the
// exception, since their setters store the value in file variables that the matching getters pass
// on. Other setters drop their arguments, so setting a lap count or a session does not change what
// the getters give. The name a function passes is spelled as in its row here.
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
    {"GameSetRaceId", ABSENT_FREE, "GameManager"},
    {"GameGetRaceId", ABSENT_FREE, "GameManager"},
    {"GameSetRestart", ABSENT_FREE, "GameManager"},
    {"RaceWeekendGetSession", ABSENT_FREE, "RaceWeekend"},
    {"RaceWeekendSetSessionImmediate", ABSENT_FREE, "RaceWeekend"},
    {"RaceWeekendReset", ABSENT_FREE, "RaceWeekend"},
    {"RaceWeekendInitSessionList", ABSENT_FREE, "RaceWeekend"},
    {"QualifyPlayerAllPlayersHaveQualifyTimes", ABSENT_FREE, "Qualify"},
    {"QualifyPlayerGenerateQualifyingResults", ABSENT_FREE, "Qualify"},
    {"GameGetAllStarType", ABSENT_FREE, "GameManager"},
    {"GameGetAllStarRaceType", ABSENT_FREE, "GameManager"},
    {"GameSetNumLaps", ABSENT_FREE, "GameManager"},
    {"GameGetTotalLaps", ABSENT_FREE, "GameManager"},
    {"GameGetNumLaps", ABSENT_FREE, "GameManager"},
};
// The rows are constexpr, so they are ready before this object is constructed. The unnamed
// namespace keeps it apart from the object of the same name in the provisional field file.
AbsentTableC g_absent(3, "Game flow and game setup (provisional)", "game/flow", kCalls);
}  // namespace

void GameManagerInit() { g_absent.Call("GameManagerInit"); }
void GameManagerShutdown() { g_absent.Call("GameManagerShutdown"); }
void GameManagerUseGameplaySettings(u8) { g_absent.Call("GameManagerUseGameplaySettings"); }
s32 GameGetNumPlayers() { return s32(g_absent.Call("GameGetNumPlayers", u32(1))); }
s32 GameGetNumPlayersLocal() { return s32(g_absent.Call("GameGetNumPlayersLocal", u32(1))); }
s32 GameGetActiveProductionCarModel() { return s32(g_absent.Call("GameGetActiveProductionCarModel", u32(0))); }
// The field queries build on this number: with 43 racers and 1 player, GameGetNumAI works out 42
// and GameGetNumCars 44.
s32 GameGetNumRacers() { return s32(g_absent.Call("GameGetNumRacers", u32(43))); }
void RaceWeekendUiStateEnter() { g_absent.Call("RaceWeekendUiStateEnter"); }
void QualifyClearAllStats() { g_absent.Call("QualifyClearAllStats"); }
void PlayerStartup() { g_absent.Call("PlayerStartup"); }
// None of the pointers is read or kept, so the caller's strings and data need not outlive the
// call.
void PlayerAssign(s32, s32, const char*, s32, const char*, const void*) { g_absent.Call("PlayerAssign"); }
void PlayerShutdown() { g_absent.Call("PlayerShutdown"); }
void LoadingBeginLoad(s32) { g_absent.Call("LoadingBeginLoad"); }
void LoadingEndLoad() { g_absent.Call("LoadingEndLoad"); }

namespace {
// Starting values, which the getters pass on until the first set.
s32 g_gameMode = -1;
s32 g_series = 0;
u16 g_raceId = 0xFFFF;
}  // namespace

// Any mode is stored as given, with no range check.
void GameSetGameMode(s32 mode) {
  g_absent.Call("GameSetGameMode");
  g_gameMode = mode;
}
// The trip through u32 keeps negative modes: -1 becomes 0xFFFFFFFF and converts back to -1.
s32 GameGetGameMode() { return s32(g_absent.Call("GameGetGameMode", u32(g_gameMode))); }
void GameSetActiveSeries(s32 series) {
  g_absent.Call("GameSetActiveSeries");
  g_series = series;
}
s32 GameGetActiveSeries() { return s32(g_absent.Call("GameGetActiveSeries", u32(g_series))); }
void GameSetRaceId(u16 raceId) {
  g_absent.Call("GameSetRaceId");
  g_raceId = raceId;
}
// Widening to u32 adds only zero bits, so narrowing back loses nothing: 0xFFFF stays 65535.
u16 GameGetRaceId() { return u16(g_absent.Call("GameGetRaceId", u32(g_raceId))); }
void GameSetRestart(u8) { g_absent.Call("GameSetRestart"); }
// Passes no answer of its own and does not follow RaceWeekendSetSessionImmediate, which only
// journals the session.
s32 RaceWeekendGetSession() { return s32(g_absent.Call("RaceWeekendGetSession")); }
void RaceWeekendSetSessionImmediate(s32 session) {
  char text[16];
  // The longest s32, -2147483648, takes 11 characters and a terminator, so 16 bytes always hold
  // it.
  std::snprintf(text, sizeof text, "%d", int(session));
  g_absent.CallArg("RaceWeekendSetSessionImmediate", text);
}
void RaceWeekendReset() { g_absent.Call("RaceWeekendReset"); }
void RaceWeekendInitSessionList() { g_absent.Call("RaceWeekendInitSessionList"); }
// Passes 1 whether or not QualifyPlayerGenerateQualifyingResults has run.
u8 QualifyPlayerAllPlayersHaveQualifyTimes() { return u8(g_absent.Call("QualifyPlayerAllPlayersHaveQualifyTimes", 1)); }
void QualifyPlayerGenerateQualifyingResults() { g_absent.Call("QualifyPlayerGenerateQualifyingResults"); }
s32 GameGetAllStarType() { return s32(g_absent.Call("GameGetAllStarType", u32(-1))); }
s32 GameGetAllStarRaceType() { return s32(g_absent.Call("GameGetAllStarRaceType", u32(-1))); }
void GameSetNumLaps(s32) { g_absent.Call("GameSetNumLaps"); }
s32 GameGetTotalLaps() { return s32(g_absent.Call("GameGetTotalLaps")); }
s32 GameGetNumLaps() { return s32(g_absent.Call("GameGetNumLaps")); }
