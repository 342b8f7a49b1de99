// Rendering engine is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "Source/Common/tmrender/tmrender.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"TMRenderInit", ABSENT_INIT, "TMRender"},
    {"TMRenderShutdown", ABSENT_SHUTDOWN, "TMRender"},
    {"TMModelInit", ABSENT_INIT, "TMModel"},
    {"TMModelShutdown", ABSENT_SHUTDOWN, "TMModel"},
    {"TMModelResAddChunkType", ABSENT_FREE, "TMModel"},
    {"TMMaterialListInit", ABSENT_INIT, "TMMaterialList"},
    {"TMMaterialListShutdown", ABSENT_SHUTDOWN, "TMMaterialList"},
    {"TMMaterialInit", ABSENT_INIT, "TMMaterial"},
    {"TMMaterialShutdown", ABSENT_SHUTDOWN, "TMMaterial"},
    {"TMTexLibRegistryInit", ABSENT_INIT, "TMTexLib"},
    {"TMTexLibRegistryReset", ABSENT_FREE, "TMTexLib"},
    {"TMTexLibRegistryShutdown", ABSENT_SHUTDOWN, "TMTexLib"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/tmrender", kCalls);
}  // namespace

void TMRenderInit() { g_absent.Call("TMRenderInit"); }
void TMRenderShutdown() { g_absent.Call("TMRenderShutdown"); }
void TMModelInit(u32) { g_absent.Call("TMModelInit"); }
void TMModelShutdown() { g_absent.Call("TMModelShutdown"); }
void TMModelResAddChunkType(u32, void*, u32) { g_absent.Call("TMModelResAddChunkType"); }
void TMMaterialListInit(u32) { g_absent.Call("TMMaterialListInit"); }
void TMMaterialListShutdown() { g_absent.Call("TMMaterialListShutdown"); }
void TMMaterialInit(const u32*) { g_absent.Call("TMMaterialInit"); }
void TMMaterialShutdown() { g_absent.Call("TMMaterialShutdown"); }
void TMTexLibRegistryInit(u32) { g_absent.Call("TMTexLibRegistryInit"); }
void TMTexLibRegistryReset() { g_absent.Call("TMTexLibRegistryReset"); }
void TMTexLibRegistryShutdown() { g_absent.Call("TMTexLibRegistryShutdown"); }
