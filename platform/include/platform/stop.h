// Requests from outside the game to stop it: Ctrl+C (SIGINT), SIGTERM and
// the window's close request. The main loop reads them once a frame and
// stops in order; the exit code says what asked.
#pragma once

enum class PlatStopReason { kNone, kInterrupt, kTerminate, kWindowClosed };

// Catches SIGINT and SIGTERM as stop requests; a second signal while a stop is
// already asked for ends the process at once, as the signal would have.
// PlatStopRestoreSignals puts back what was there before.
void PlatStopCatchSignals();
void PlatStopRestoreSignals();
// Records a request (the first one wins until cleared).
void PlatStopRequest(PlatStopReason reason);
PlatStopReason PlatStopRequested();
void PlatStopClear();
// The exit code of a run stopped for the reason: 130 for SIGINT, 143 for
// SIGTERM, 0 for the window's close (and for none).
int PlatStopExitCode(PlatStopReason reason);
// What asked, for the log ("SIGINT", "SIGTERM", "the window's close request").
const char* PlatStopReasonText(PlatStopReason reason);
