// The graphics frame driver is not built yet: its entry points answer from
// this table (the graphics library reads as not started).
#include "Source/Common/absent/absent.h"
#include "Source/Common/glib/glib.h"

namespace {
constexpr AbsentCallT kGlibCalls[] = {
    {"GlibIsActive", ABSENT_QUERY_UP, "Glib"},
    {"GlibSyncFrame", ABSENT_USE, "Glib"},
};
AbsentTableC g_glibAbsent(7, "Rendering engine", "Source/Common/glib", kGlibCalls);
}  // namespace

u32 GlibIsActive() { return g_glibAbsent.Call("GlibIsActive"); }
void GlibSyncFrame() { g_glibAbsent.Call("GlibSyncFrame"); }
