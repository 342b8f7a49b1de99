// The front-end stand-in: until the mode screens exist, script words pick
// what a player would pick in them, and the stand-in queues the same stage changes
// the screens would. Its choices go to the game log.
#pragma once
#include <string>

#include "platform/types.h"

// Registers the script word "fe" with its choices.
void FrontEndStandInRegisterScript();
// Registers the test device "test" (demo [RACE], laps N, exit): words no
// screen has, for tests and benches that measure races rather than menus.
void TestWordsRegisterScript();
// Takes a choice as the script word "fe" would (the words after "fe"); false
// with the reason (when error is not null) for a line the script would refuse.
bool FrontEndStandInSay(const char* words, std::string* error);
// Forgets any choice not yet acted on.
void FrontEndStandInReset();
// The screen shown after a load sets the interface's "Loading" variable to
// "0" once it is up: the frame flip is allowed again.
void FrontEndStandInLoadDone();
// Acts on the pending choice that fits where the flow is (main thread, from
// the interface and race groups' frame work).
void FrontEndStandInProcess();
