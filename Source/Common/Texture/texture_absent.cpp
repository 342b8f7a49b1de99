// Rendering engine is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "Source/Common/Texture/texture.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"VramInit", ABSENT_INIT, "Vram"},
    {"VramShutdown", ABSENT_SHUTDOWN, "Vram"},
    {"VptInit", ABSENT_INIT, "Vpt"},
    {"VptShutdown", ABSENT_SHUTDOWN, "Vpt"},
    {"VptClose", ABSENT_FREE, "Vpt"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/Texture", kCalls);
}  // namespace

void VramInit(const VramInitBlock_t*) { g_absent.Call("VramInit"); }
void VramShutdown() { g_absent.Call("VramShutdown"); }
void VptInit(const VptInitBlock_t*) { g_absent.Call("VptInit"); }
void VptShutdown() { g_absent.Call("VptShutdown"); }
void VptClose(VptViewport_t*) { g_absent.Call("VptClose"); }
