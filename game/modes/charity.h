// Charity events: special races a career offers once the player's prestige
// is high enough, run with the player and the elite cars of their series.
#pragma once
#include "platform/types.h"

// The event's race, -1 when there is no such event.
s32 CharityEventGetRaceID(s32 charity);
// The event of a race, -1 when the race is no charity event.
s32 RaceGetCharityEventID(s32 race);
// The event's bonus and style points (0 when there is no such event).
s32 CharityEventGetBonus(s32 charity);
s32 CharityEventGetStylePoints(s32 charity);
void CharityEventAcceptOffer(s32 charity);
// After a career appointment: offers at most one event; 1 when one was offered.
s32 CharityEventsEvaluatePlayer();
