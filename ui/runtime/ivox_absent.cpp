// Vector-UI runtime is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "ui/runtime/ivox.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"IvoxSeedRand", ABSENT_FREE, "Ivox"},
    {"IvoxCallFunction", ABSENT_FREE, "Ivox"},
};
AbsentTableC g_absent(12, "Vector-UI runtime", "ui/runtime", kCalls);
}  // namespace

void IvoxSeedRand(u32) { g_absent.Call("IvoxSeedRand"); }
void IvoxCallFunction(const char* path) { g_absent.CallArg("IvoxCallFunction", path ? path : ""); }
