// The `vlane` script word (tests and dumps):
//   N vlane SCENE      the next race's end plays scene SCENE (0-23) alone,
//                      whoever won, instead of the scenes its result chooses,
//                      straight after the post-race stage
//   N vlane off        back to the result's choice
#pragma once
#include "platform/types.h"

void VictoryLaneRegisterScript();
// The scene a script asked for, -1 when none; taking it forgets it.
s32 VictoryLaneTakeScriptScene();
void VictoryLaneScriptReset();
