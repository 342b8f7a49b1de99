// What the HUD's screen handler asks of the gauges manager: each message
// operation reads the HUD's request (int field 0 the player where one is
// read) and answers in the other record.
#pragma once
#include "platform/types.h"

struct FenraMessage;

using GaugesMsgOpT = void (*)(const FenraMessage& in, FenraMessage* out);

void GaugesMgr_GetInterval(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateRPM(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateSpeed(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateFPS(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateFuel(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateGear(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateDraft(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_Init(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetMaxLaps(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetPosition(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdateLapTime(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_UpdatePitTime(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetCurLap(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetVisibility(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetWrongWay(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetDraftingMsgState(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetTimeInfo(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetRepairMsg(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetFlag(const FenraMessage& in, FenraMessage* out);
void GaugesMgr_GetViewportMode(const FenraMessage& in, FenraMessage* out);
void SZHudMgr_Update(const FenraMessage& in, FenraMessage* out);

// The track-map switch of a player (1 shows the map).
void GaugesMgr_SetTrackMapVisibility(s32 player, u8 visible);
// The 15 damage zones of a player's car as digits, in a text of at least 16 bytes.
void GaugesMgr_GetDamageMap(s32 player, char* out);
