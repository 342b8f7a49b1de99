// Race control is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/race/eventqueue.h"
#include "game/race/racelogic.h"
#include "game/race/quickcaution.h"
#include "game/race/racemonitor.h"
#include "game/race/respect.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"QCInit", ABSENT_INIT, "QC"},
    {"QCShutdown", ABSENT_SHUTDOWN, "QC"},
    {"QCProcess", ABSENT_FREE, "QC"},
    {"QCStageIsQuickCaution", ABSENT_FREE, "QC"},
    {"QCIsZeroLaps", ABSENT_FREE, "QC"},
    {"QCGetScaledCautionLaps", ABSENT_FREE, "QC"},
    {"QCCrossFinishLine", ABSENT_FREE, "QC"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void QCInit() { g_absent.Call("QCInit"); }
void QCShutdown() { g_absent.Call("QCShutdown"); }
void QCProcess(s32) { g_absent.Call("QCProcess"); }
u8 QCStageIsQuickCaution() { return u8(g_absent.Call("QCStageIsQuickCaution")); }
u8 QCIsZeroLaps() { return u8(g_absent.Call("QCIsZeroLaps")); }
s32 QCGetScaledCautionLaps() { return s32(g_absent.Call("QCGetScaledCautionLaps")); }
void QCCrossFinishLine(Car_t*) { g_absent.Call("QCCrossFinishLine"); }
