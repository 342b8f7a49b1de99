// Rendering engine is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "Source/Common/Font/font.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"FontInit", ABSENT_INIT, "Font"},
    {"FontShutdown", ABSENT_SHUTDOWN, "Font"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/Font", kCalls);
}  // namespace

void FontInit(const FontInitParms_t*) { g_absent.Call("FontInit"); }
void FontShutdown() { g_absent.Call("FontShutdown"); }
