// The career's test words ("test career ..."): what the career screens'
// messages do, said from a script, and an autopilot that plays whole years
// with them. Each choice sends the message its screen would send; the few
// things no screen shows (the career's state, the agent's inbox) are
// reported to the log.
#pragma once
#include "platform/types.h"

// Adds the word "career" to the test device.
void CareerTestWordsAdd();
// Forgets every word not yet carried out and the autopilot's state.
void CareerTestWordsReset();
// Carries out the words in order, each once the career waits at its screen
// (main thread, once a frame).
void CareerTestWordsProcess();
// True while a career word waits or the autopilot runs.
bool CareerTestWordsBusy();
// The career's state: series, contracts, sponsors, crew, garage, money.
void CareerTestReport();
