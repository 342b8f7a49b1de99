// Rendering engine is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "Source/Common/glib/glib.h"

namespace {
// Stands in for the rendering engine by letting each entry point pass its own name to the shared
// table g_absent and cast what Call returns to its own return type. The callers' arguments are
// dropped, so an init block, a flip flag or a mode value has no effect here. A new wrapper needs a
// row in kCalls whose spelling matches the string it passes.
constexpr AbsentCallT kCalls[] = {
    {"GlibIsActive", ABSENT_QUERY_UP, "Glib"},
    {"GlibSyncFrame", ABSENT_FREE, "Glib"},
    {"GlibInit", ABSENT_INIT, "Glib"},
    {"GlibShutdown", ABSENT_SHUTDOWN, "Glib"},
    {"GlibVsync", ABSENT_FREE, "Glib"},
    {"GlibSetVsyncFlipEnable", ABSENT_FREE, "Glib"},
    {"GlibGetWidescreenMode", ABSENT_FREE, "Glib"},
    {"LLGlibRenderInit", ABSENT_INIT, "GlibRender"},
    {"LLGlibRenderShutdown", ABSENT_SHUTDOWN, "GlibRender"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/glib", kCalls);
}  // namespace

u32 GlibIsActive() { return u32(g_absent.Call("GlibIsActive")); }
void GlibSyncFrame() { g_absent.Call("GlibSyncFrame"); }
void GlibInit(const GlibInitBlock_t*) { g_absent.Call("GlibInit"); }
void GlibShutdown() { g_absent.Call("GlibShutdown"); }
u32 GlibVsync(u8) { return u32(g_absent.Call("GlibVsync")); }
void GlibSetVsyncFlipEnable(u8) { g_absent.Call("GlibSetVsyncFlipEnable"); }
// Call takes a second value here, 65535, and 1 in the two render functions below.
u32 GlibGetWidescreenMode() { return u32(g_absent.Call("GlibGetWidescreenMode", u32(65535))); }
u32 LLGlibRenderInit(u32) { return u32(g_absent.Call("LLGlibRenderInit", u32(1))); }
u32 LLGlibRenderShutdown() { return u32(g_absent.Call("LLGlibRenderShutdown", u32(1))); }
