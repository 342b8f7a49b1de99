// Race presentation is not built yet: the frame-buffer copies and the render
// bin set-up answer from this table.
#include "Source/Common/absent/absent.h"
#include "game/render/llframebuffer.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx.h"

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
// No copy of the last frame exists: the quad drawn with it leaves the picture
// as it is, and samples a live texture rather than whatever was bound last
// (a loading picture already freed).
void LLFrameBufferBind() {
  g_absent.Call("LLFrameBufferBind");
  TMTexture_t white;
  TMTextureMakeNullTexture(&white);
  if (GXGetTexObjData(&white.TexObj)) GXLoadTexObj(&white.TexObj, GX_TEXMAP0);
  GXSetBlendMode(GX_BM_BLEND, GX_BL_ZERO, GX_BL_ONE, GX_LO_NOOP);
}
