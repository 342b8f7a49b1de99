// Rendering engine is not built yet: these entry points answer from
// this table (every call journaled, init and shutdown pairs checked, queries
// neutral).
#include "Source/Common/absent/absent.h"
#include "Source/Common/tmrender/tmrender.h"

namespace {
// Every entry point hands its own name to one shared table object, whose rows give that name a
// kind and a subsystem. The three init and shutdown pairs each carry a matching subsystem string,
// and the other rows are marked as free calls. Nothing is drawn here, and arguments are dropped
// apart from the shader path.
constexpr AbsentCallT kCalls[] = {
    {"TMRenderInit", ABSENT_INIT, "TMRender"},
    {"TMRenderShutdown", ABSENT_SHUTDOWN, "TMRender"},
    {"TMMaterialListInit", ABSENT_INIT, "TMMaterialList"},
    {"TMMaterialListShutdown", ABSENT_SHUTDOWN, "TMMaterialList"},
    {"TMMaterialInit", ABSENT_INIT, "TMMaterial"},
    {"TMMaterialShutdown", ABSENT_SHUTDOWN, "TMMaterial"},
    {"TMRenderBeginFrame", ABSENT_FREE, "TMRender"},
    {"TMRenderEndFrame", ABSENT_FREE, "TMRender"},
    {"TMRenderBeginViewport", ABSENT_FREE, "TMRender"},
    {"TMShaderLibGetShader", ABSENT_FREE, "TMRender"},
    {"TMRenderBindShader", ABSENT_FREE, "TMRender"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/tmrender", kCalls);
}  // namespace

// The string repeats the first field of a kCalls row, so keep both in step when renaming.
void TMRenderInit() { g_absent.Call("TMRenderInit"); }
void TMRenderShutdown() { g_absent.Call("TMRenderShutdown"); }
void TMMaterialListInit(u32) { g_absent.Call("TMMaterialListInit"); }
void TMMaterialListShutdown() { g_absent.Call("TMMaterialListShutdown"); }
void TMMaterialInit(const u32*) { g_absent.Call("TMMaterialInit"); }
void TMMaterialShutdown() { g_absent.Call("TMMaterialShutdown"); }
void TMRenderBeginFrame() { g_absent.Call("TMRenderBeginFrame"); }
void TMRenderEndFrame() { g_absent.Call("TMRenderEndFrame"); }
void TMRenderBeginViewport() { g_absent.Call("TMRenderBeginViewport"); }
// No shader library yet: every lookup finds nothing.
TMShader_T* TMShaderLibGetShader(const char* pShaderPath) {
  // A null path is passed on as an empty string, so the table gets a valid C string either way.
  g_absent.CallArg("TMShaderLibGetShader", pShaderPath ? pShaderPath : "");
  return nullptr;
}
void TMRenderBindShader(TMShader_T*) { g_absent.Call("TMRenderBindShader"); }
