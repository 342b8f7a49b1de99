// Race presentation is not built yet: the frame-buffer copies and the render
// bin set-up answer from this table.
#include "Source/Common/absent/absent.h"
#include "game/render/llframebuffer.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"LLGlibRenderInit", ABSENT_INIT, "GlibRender"},
    {"LLGlibRenderShutdown", ABSENT_SHUTDOWN, "GlibRender"},
    {"LLFrameBufferCopyFrame", ABSENT_FREE, "FrameBuffer"},
    {"LLFrameBufferBind", ABSENT_FREE, "FrameBuffer"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render/llframebuffer", kCalls);
}  // namespace

u32 LLGlibRenderInit(u32) { return g_absent.Call("LLGlibRenderInit", 1); }
u32 LLGlibRenderShutdown() { return g_absent.Call("LLGlibRenderShutdown", 1); }
void LLFrameBufferCopyFrame(u8) { g_absent.Call("LLFrameBufferCopyFrame"); }
void LLFrameBufferBind() { g_absent.Call("LLFrameBufferBind"); }
