// Showdown challenges: another driver challenges the career player to a
// one-on-one race, booked on a free Monday and passed on by the agent.
#pragma once
#include "platform/types.h"

// After a finished career appointment: looks for a challenger and books his showdown.
void ShowdownGenerateChallenges();
s32 ShowdownGetChallengerCarId(s32 showdown);
// The agent's texts of a challenge message (its parameter 1 the showdown),
// written into out (room bytes, terminated).
void ShowdownGetAgentDisplayString(s16 message, char* out, u32 room);
void ShowdownGetAgentSummaryString(s16 message, char* out, u32 room);
void ShowdownSetRecentCardUnlocked(s16 card);
s16 ShowdownGetRecentCardUnlocked();
