// Rendering engine is not built yet: the frame calls of the boot group's own
// drawing answer from this table.
#include "Source/Common/absent/absent.h"
#include "Source/Common/glib/glib.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"GlibSetUpRender", ABSENT_FREE, "Glib"},
    {"GlibFinishRender", ABSENT_FREE, "Glib"},
    {"GlibSwapBuffers", ABSENT_FREE, "Glib"},
    {"GlibToggleProgressive", ABSENT_FREE, "Glib"},
    {"GlibSetClear", ABSENT_FREE, "Glib"},
    {"LLFrameBufferCopyFrame", ABSENT_FREE, "Glib"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/glib", kCalls);
}  // namespace

void GlibSetUpRender() { g_absent.Call("GlibSetUpRender"); }
void GlibFinishRender() { g_absent.Call("GlibFinishRender"); }
void GlibSwapBuffers() { g_absent.Call("GlibSwapBuffers"); }
void GlibToggleProgressive(u32) { g_absent.Call("GlibToggleProgressive"); }
void GlibSetClear(u8) { g_absent.Call("GlibSetClear"); }
void LLFrameBufferCopyFrame(u8) { g_absent.Call("LLFrameBufferCopyFrame"); }
