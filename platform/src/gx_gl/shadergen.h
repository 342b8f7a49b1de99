// GLSL generation for the GL back end.
#pragma once
#include <string>

#include "platform/gx_backend.h"

namespace plat::gx::gl {

// The bytes of the fragment state a program depends on; values that are
// uniforms (registers, konst colours, references, fog range, matrices) are
// left out, so states differing only in them share a program.
std::string ProgramKey(const FragmentState& s);
// True when stage i samples a loaded texture through its map.
bool StageSamples(const FragmentState& s, u32 i);
// True when the program blends with the destination itself (read from the
// buffer in place, or from a copy of it) rather than leaving it to GL's
// blending, whose rounding differs from the hardware's.
bool ShaderBlends(const FragmentState& s);
// True when stage i is warped by an indirect stage.
bool StageWarped(const FragmentState& s, u32 i);

extern const char* const kVertexShader;

}  // namespace plat::gx::gl
