// The career is not built yet: the garage and contract calls of the race
// simulator and draft sharing answer from this table (every call journaled,
// queries neutral: garage stats of 50, a neutral hero-versus-villain level).
#include <cstdio>

#include "Source/Common/absent/absent.h"
#include "game/modes/career.h"
#include "game/modes/seasonmgr.h"
#include "game/modes/speedzone.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"CareerGarageMgrGetEngineStats", ABSENT_FREE, "Career"},
    {"CareerGarageMgrGetAerodynamicsStats", ABSENT_FREE, "Career"},
    {"CareerGarageMgrGetSuspensionStats", ABSENT_FREE, "Career"},
    {"CareerPlayerLevelGetHvsV", ABSENT_FREE, "Career"},
    {"ContractManagerC::ReportTestingResults", ABSENT_FREE, "Contract"},
};
AbsentTableC g_absent(14, "Career, season and game modes", "game/modes", kCalls);

}  // namespace

f32 CareerGarageMgrGetEngineStats(s32) { return f32(g_absent.Call("CareerGarageMgrGetEngineStats", 50)); }
f32 CareerGarageMgrGetAerodynamicsStats(s32) { return f32(g_absent.Call("CareerGarageMgrGetAerodynamicsStats", 50)); }
f32 CareerGarageMgrGetSuspensionStats(s32) { return f32(g_absent.Call("CareerGarageMgrGetSuspensionStats", 50)); }
s32 CareerPlayerLevelGetHvsV() { return s32(g_absent.Call("CareerPlayerLevelGetHvsV")); }
void ContractManagerC::ReportTestingResults(s32, s32) { g_absent.Call("ContractManagerC::ReportTestingResults"); }
