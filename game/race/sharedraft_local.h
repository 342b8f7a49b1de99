// Draft sharing's module record and player records, for its tests.
#pragma once
#include "platform/types.h"

// Holds the draft-sharing state as plain data: one module-wide record of tuning values and player
// count, and per-player records reached through a pointer.
struct Car_t;

struct ShareDraftModuleData_t {
  u8 initialised;
  s8 localPlayers;  // -1 after shutdown
  f32 bonusMinDraft;
  u8 bonusPoints;
  f32 bonusInterval;
  const f32* respectCurve;
  u8 respectCurveLength;
  f32 respectTweak;
  f32 draftTweak;
  u8 penaltyPoints;
  f32 penaltyInterval;
  f32 penaltyFactor;
};
extern ShareDraftModuleData_t _ShareDraft_ModuleData;

// Defaults are not all zero: averagedDraft starts at -1 and heroVillain at 3, so clearing a
// record's memory does not reset it.
struct ShareDraftPlayerStatus_t {
  s32 mode = 0;
  f32 outOfDraftTimer = 0.0f;
  f32 bonusTimer = 0.0f;
  f32 penaltyTimer = 0.0f;
  Car_t* draftPartner = nullptr;
  Car_t* activePartner = nullptr;
  f32 averagedDraft = -1.0f;
  s32 accumulatedGain = 0;
  f32 shareMeter = 0.0f;
  f32 intimidateMeter = 0.0f;
  s8 heroVillain = 3;
};
extern ShareDraftPlayerStatus_t* _ShareDraft_pPlayerStatus;
