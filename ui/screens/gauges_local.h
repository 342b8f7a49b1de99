// What the HUD manager's files share: the state, the player checks and the
// hint broadcast.
#pragma once
#include <initializer_list>

#include "game/race/gauges.h"

extern GaugesPlayerState_t _GaugesMgr_aPlayerStates[kGaugesMaxPlayers];
extern u8 _GaugesMgr_bEnabled;
extern u8 _GaugesMgr_aIgnoreLetterBox[kGaugesMaxPlayers];
extern u8 _GaugesMgr_bShowLeaderboard;
extern s32 _GaugesMgr_eFlagState;

bool GaugesValidPlayer(s32 player);
// Local players, 0..4.
s32 GaugesLocalPlayers();
// "_global.Hint.Gauges.HINT".Broadcast(argv...), at most 7 texts.
void GaugesHint(const char* hint, int argc, const char* const* argv);
// The same with numbers written "%d".
void GaugesHintInts(const char* hint, std::initializer_list<s32> values);
void _GaugesMgrSwitchMap(s32 player, u32 map);
void _GaugesMgrSwitchMirror(s32 player, u8 on);
// Sets the warning levels from the car's state without a message.
void _GaugesMgrRevertWearMsg(s32 player);
void GaugesResetFuelThresholds();
// The damage check forgets what it judged (a new race).
void GaugesResetJudgedDamage();
