// The OpenGL back end: the embedded frame buffer is a frame-buffer object
// (RGBA8 colour, 24-bit depth) in an off-screen context (EGL surfaceless on
// Mesa, then the EGL device platform, then a hidden SDL2 window); the fragment
// stage runs as GLSL 330 generated from the packed fragment state, one program
// per distinct state, with the texture environment in integers exactly as the
// reference rasterizer (platform/gx_ref.h) computes it.
#pragma once
#include <memory>
#include <string>

#include "platform/gx_backend.h"

namespace plat::gx {

class GlBackend : public Backend {
 public:
  ~GlBackend() override = default;
  // Programs generated so far (equal fragment states share one).
  virtual size_t ProgramCount() const = 0;
  // GL textures held, and texture uploads made so far.
  virtual size_t TextureCount() const = 0;
  virtual u64 TextureUploads() const = 0;
  // Which way the context was made ("EGL surfaceless" ...).
  virtual const char* ContextKind() const = 0;
  // Waits until every command so far has run (for measurements).
  virtual void Finish() = 0;
  // Whether blending programs read the buffer in place (the driver lets a
  // program read its own target) rather than a copy made before each run of
  // triangles. Off forces the copies (tests check both ways agree); on takes
  // effect only where the driver can.
  virtual bool ReadsBufferInPlace() const = 0;
  virtual void SetReadBufferInPlace(bool on) = 0;
};

// A GL back end with its own context, or null with *why when none can be had
// (or the build has no GL).
std::unique_ptr<GlBackend> CreateGlBackend(std::string* why);

// The generated fragment shader of a state (for tests and failure reports);
// with fetchDst a blending program reads the buffer it draws into.
std::string GenerateFragmentShader(const FragmentState& state, bool fetchDst = false);

// Installs the back end for runs that want pictures: GL when a context can be
// had, else the reference rasterizer with *warning set. With the environment
// variable CI set a missing GL context is an error: false with *warning.
// VELTRA_PICTURES=reference chooses the reference rasterizer outright.
bool InstallPictureBackend(std::string* warning);
// Puts the recording back end back and frees the picture back end.
void RemovePictureBackend();

}  // namespace plat::gx
