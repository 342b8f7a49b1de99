// The quick cautions are not built yet: what the pit-now handler tells them
// answers from this table (every call journaled).
#include "Source/Common/absent/absent.h"
#include "game/race/quickcaution.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"QCSetCarPosBeforeLastPit", ABSENT_FREE, "QC"},
    {"QCSetCarPittedLastCaution", ABSENT_FREE, "QC"},
    {"QCCancelPitQuery", ABSENT_FREE, "QC"},
};
AbsentTableC g_absent(5, "Race control", "game/race", kCalls);
}  // namespace

void QCSetCarPosBeforeLastPit(s32) { g_absent.Call("QCSetCarPosBeforeLastPit"); }
void QCSetCarPittedLastCaution(s32, u8) { g_absent.Call("QCSetCarPittedLastCaution"); }
void QCCancelPitQuery(Car_t*) { g_absent.Call("QCCancelPitQuery"); }
