// Rendering engine is not built yet: the animation library's entry points
// answer from this table (every call journaled, queries neutral).
#include "Source/Common/Anim/anim.h"
#include "Source/Common/absent/absent.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"AnimSetUserOpcodeCallbacks", ABSENT_FREE, "Anim"},
    {"AnimSeqGetOpcodeParameter", ABSENT_FREE, "Anim"},
};
AbsentTableC g_absent(7, "Rendering engine", "Source/Common/Anim", kCalls);
}  // namespace

void AnimSetUserOpcodeCallbacks(AnimUserOpcodeFuncT, AnimUserOpcodeFuncT) {
  g_absent.Call("AnimSetUserOpcodeCallbacks");
}
// No frame list plays: a parameter reads as "every state".
u32 AnimSeqGetOpcodeParameter() { return g_absent.Call("AnimSeqGetOpcodeParameter", 0xFFFF); }
