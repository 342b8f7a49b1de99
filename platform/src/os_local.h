// Internals shared by the host OS, video and script files.
#pragma once
#include "platform/types.h"
#include "platform/vi.h"

namespace plat::internal {

// Start-state resets run by PlatReset, in this order, after the dispatcher
// has stopped.
void OsResetState();
void ViReset();
void ScriptReset();
void AxReset();
void InputReset();  // pad/pad_local.h

// Lets go of every level of the interrupt lock the calling thread holds and
// returns how many; OsReacquire takes them back.
u32 IntrReleaseAll();
void IntrReacquire(u32 depth);

// The graphics library wrote a picture into an external frame buffer; the
// presenter shows the display's buffer at the next retrace.
void ViFrameWritten(const void* xfb);
// Retrace n: shows the display's picture when it changed.
// The processor wrote [p, p+n) back to memory (a data-cache flush): a
// picture written into the shown external buffer is presented too.
void ViMemoryWritten(const void* p, u32 n);
void ViPresentReset();
void ViPresent(u32 retrace, const VIRenderMode* mode, const void* xfb, bool black);

[[noreturn]] void Fatal(const char* message);

}  // namespace plat::internal
