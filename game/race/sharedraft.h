// Draft sharing: a local player drafting another car fills a share meter and
// an intimidate meter; a full meter and its button start a partnership in
// which the partner's respect for the player rises (share) or falls
// (intimidate) while the player stays in its draft.
#pragma once
#include "platform/types.h"

struct Car_t;

enum ShareDraftModeE : s32 { SHAREDRAFT_NONE = 0, SHAREDRAFT_SHARE = 1, SHAREDRAFT_INTIMIDATE = 2 };

struct ShareDraftBonusParams_t {
  f32 fMinDraft;
  u8 uPoints;
  f32 fInterval;
};
struct ShareDraftPenaltyParams_t {
  u8 uPoints;
  f32 fInterval;
  f32 fFactor;
};
struct ShareDraftTweakParams_t {
  f32 fRespectTweak;
  f32 fDraftTweak;
};

// Start and end of the race (the share-draft flow module).
void ShareDraftInit();
void ShareDraftShutdown();
// One tick.
void ShareDraftUpdate();
// A player's draft-sharing button (1 share draft, 2 intimidate).
void ShareDraftBtnPressed(s32 player, s32 mode);
// Ends the player's partnership, if one runs.
void ShareDraftEnd(s8 player);
// The player's mode; 0 when not initialised.
s32 ShareDraftMode(s8 player);
// The partner of the running mode; null when none or not initialised.
Car_t* ShareDraftGetActiveCar(s32 player);
// Mode 1: share meter, mode 2: intimidate meter, else 0.0; 0.0 when not
// initialised.
f32 ShareDraftReadMeter(s8 player, s32 mode);
u8 ShareDraftIsInit();
// Scenario values that replace the database's (before or after the start).
void ShareDraftSetBonusConstants(const ShareDraftBonusParams_t* p);
void ShareDraftSetPenaltyConstants(const ShareDraftPenaltyParams_t* p);
void ShareDraftSetTweakConstants(const ShareDraftTweakParams_t* p);
