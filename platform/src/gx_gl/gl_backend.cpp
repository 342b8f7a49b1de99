// The GL back end: an off-screen context, the embedded buffer as a
// frame-buffer object, generated programs cached by the packed fragment state.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "../gx_ref/setup.h"
#include "../os_local.h"
#include "platform/gx_gl.h"
#include "platform/gx_ref.h"
#include "platform/hostalloc.h"
#include "shadergen.h"

#if VELTRA_HAVE_GL
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#if VELTRA_HAVE_SDL2
#include <SDL.h>
#endif
#endif

namespace plat::gx {

#if VELTRA_HAVE_GL
namespace {

// ---- contexts -------------------------------------------------------------------------------

struct Context {
  // A context comes either from EGL (dpy and ctx) or from SDL (window and sdl), never from both.
  // Each method tests ctx first to decide which library to call.
  EGLDisplay dpy = EGL_NO_DISPLAY;
  EGLContext ctx = EGL_NO_CONTEXT;
#if VELTRA_HAVE_SDL2
  SDL_Window* window = nullptr;
  SDL_GLContext sdl = nullptr;
#endif
  const char* kind = "";

  // Skips the bind when the context is already current, so running every command through here
  // stays cheap on one thread. A bind fails while another thread holds the context, and that ends
  // in Fatal.
  void MakeCurrent() {
    bool ok = true;
    if (ctx != EGL_NO_CONTEXT) {
      if (eglGetCurrentContext() != ctx) ok = eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx);
    }
#if VELTRA_HAVE_SDL2
    else if (sdl && SDL_GL_GetCurrentContext() != sdl) {
      ok = SDL_GL_MakeCurrent(window, sdl) == 0;
    }
#endif
    // Bound to another thread: a command from here would find no context.
    if (!ok) plat::internal::Fatal("gx gl: the context is bound to another thread");
  }
  // Unbinds the context from the calling thread, so another thread can bind it.
  void LetGo() {
    // Only a context current on this thread is unbound. Called from a thread that holds some other
    // context, or none, this leaves the thread's binding as it was.
    if (ctx != EGL_NO_CONTEXT) {
      if (eglGetCurrentContext() == ctx) eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      return;
    }
#if VELTRA_HAVE_SDL2
    if (sdl && SDL_GL_GetCurrentContext() == sdl) SDL_GL_MakeCurrent(window, nullptr);
#endif
  }
  // Unbinds first because EGL puts off destroying a context while it is current. The handles are
  // cleared as they go, so a second call does nothing, and a half-made SDL pair (a window without
  // a context) is handled too. The SDL context goes before the window it was made for.
  void Release() {
    if (ctx != EGL_NO_CONTEXT) {
      eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      // The display stays initialised: other back ends in the process share it.
      eglDestroyContext(dpy, ctx);
      ctx = EGL_NO_CONTEXT;
    }
#if VELTRA_HAVE_SDL2
    if (sdl) SDL_GL_DeleteContext(sdl), sdl = nullptr;
    if (window) SDL_DestroyWindow(window), window = nullptr;
#endif
  }
};

// Makes a 3.3 core context on one display and leaves it current. *out is written only on success,
// so after a failure the caller can try the next display with the same Context.
bool EglContextOn(EGLDisplay dpy, Context* out) {
  EGLint major = 0, minor = 0;
  if (dpy == EGL_NO_DISPLAY || !eglInitialize(dpy, &major, &minor)) return false;
  // The context is bound with no surface at all, which needs the surfaceless extension. Drawing
  // goes to frame-buffer objects instead.
  if (!epoxy_has_egl_extension(dpy, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_API)) {
    return false;
  }
  // EGL_SURFACE_TYPE defaults to window-capable configs. Zero lifts that demand, so a display that
  // offers no window configs can still match.
  const EGLint cfgAttrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
  EGLConfig cfg = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(dpy, cfgAttrs, &cfg, 1, &count) || count < 1) {
    // No matching config is not the end: with this extension a context can be made without one.
    if (!epoxy_has_egl_extension(dpy, "EGL_KHR_no_config_context")) return false;
    cfg = EGL_NO_CONFIG_KHR;
  }
  const EGLint ctxAttrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                             EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext ctx = eglCreateContext(dpy, cfg, EGL_NO_CONTEXT, ctxAttrs);
  if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
    if (ctx != EGL_NO_CONTEXT) eglDestroyContext(dpy, ctx);
    return false;
  }
  out->dpy = dpy;
  out->ctx = ctx;
  return true;
}

// Tries the ways to a context in order: Mesa's surfaceless platform, then up to eight EGL devices,
// then a hidden SDL window. The first success sets kind and returns with the context current. *why
// is written only when all of them fail.
bool MakeContext(Context* c, std::string* why) {
  // Client extensions are asked for with EGL_NO_DISPLAY because they must be known before any
  // display exists. Without the platform base extension, eglGetPlatformDisplayEXT cannot be
  // called, so both EGL routes are skipped.
  const bool clientExts = epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base");
  if (clientExts && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
    EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (EglContextOn(d, c)) return c->kind = "EGL surfaceless", true;
  }
  if (clientExts && epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_device")) {
    EGLDeviceEXT devices[8];
    EGLint n = 0;
    if (eglQueryDevicesEXT(8, devices, &n))
      for (EGLint i = 0; i < n; ++i) {
        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
        if (EglContextOn(d, c)) return c->kind = "EGL device", true;
      }
  }
#if VELTRA_HAVE_SDL2
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program stops in order on its own
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    c->window = SDL_CreateWindow("veltra-gl", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (c->window) c->sdl = SDL_GL_CreateContext(c->window);
    if (c->sdl) return c->kind = "SDL hidden window", true;
    // The window may exist although its context could not be made. Release destroys it, so a
    // failed attempt leaves the Context empty.
    c->Release();
  }
#endif
  *why = "no OpenGL 3.3 context: neither EGL (surfaceless or device) nor a hidden window could make one";
  return false;
}

// ---- the back end ---------------------------------------------------------------------------

struct Program {
  GLuint id = 0;
  // Uniform locations, looked up once after linking. GL gives -1 for a uniform the linked program
  // does not use, and SetUniforms skips the work for those.
  GLint reg, konst, mapSize, indMtx, indScale, alphaRef, fog, fogColor;
};

struct SamplerParams {
  u8 wrapS = 0xFF, wrapT = 0, minF = 0, magF = 0;  // never a real mode: the first bind sets all
  f32 minLod = 0, maxLod = 0, bias = 0;
  bool operator==(const SamplerParams& o) const {
    return wrapS == o.wrapS && wrapT == o.wrapT && minF == o.minF && magF == o.magF && minLod == o.minLod &&
           maxLod == o.maxLod && bias == o.bias;
  }
};

// Any mode other than repeat or mirror clamps to the edge.
GLenum Wrap(u8 w) { return w == GX_REPEAT ? GL_REPEAT : (w == GX_MIRROR ? GL_MIRRORED_REPEAT : GL_CLAMP_TO_EDGE); }
GLenum MinFilter(u8 f) {
  static const GLenum k[6] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                              GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
  // A filter number past the table falls back to plain linear instead of reading beyond its end.
  return f < 6 ? k[f] : GL_LINEAR;
}
GLenum DepthFunc(u8 f) {
  static const GLenum k[8] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  // The mask keeps the index inside the eight entries whatever the byte holds; LogicOp does the
  // same with sixteen.
  return k[f & 7];
}
GLenum LogicOp(u8 op) {
  static const GLenum k[16] = {GL_CLEAR, GL_AND, GL_AND_REVERSE, GL_COPY, GL_AND_INVERTED, GL_NOOP,
                               GL_XOR, GL_OR, GL_NOR, GL_EQUIV, GL_INVERT, GL_OR_REVERSE,
                               GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
  return k[op & 15];
}

// Position takes 4 floats, two colours 4 each and eight texture coordinates 3 each: 4 + 8 + 24 =
// 36. The attribute offsets in Init (0, 4, 8, then 12 + 3t) and the copies in DrawPrimitive must
// change together with this.
constexpr u32 kFloatsPerVertex = 36;

class GlBackendImpl final : public GlBackend {
 public:
  // Makes the context and every GL object that lives as long as the back end. It returns false
  // with *why set at the first failure and leaves what it has made to the destructor.
  bool Init(std::string* why) {
    if (!MakeContext(&ctx_, why)) return false;
    // epoxy packs the version as major times ten plus minor, so 3.3 is 33.
    if (epoxy_gl_version() < 33) {
      *why = "the OpenGL context is older than 3.3";
      return false;
    }
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colorRb_);
    glGenRenderbuffers(1, &depthRb_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kEfbWidth, kEfbHeight);
    glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kEfbWidth, kEfbHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *why = "the embedded buffer's frame-buffer object is incomplete";
      return false;
    }
    // RGB565_Z16 draws into a 5/6/5 colour buffer beside it (same depth), so
    // blending happens before the rounding as on the hardware; a driver
    // without one keeps the 8-bit buffer.
    glGenFramebuffers(1, &fbo565_);
    glGenRenderbuffers(1, &colorRb565_);
    glBindRenderbuffer(GL_RENDERBUFFER, colorRb565_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB565, kEfbWidth, kEfbHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo565_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb565_);
    // Both frame buffers hold the same depth renderbuffer, so a change of format has only colour
    // to move.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glDeleteFramebuffers(1, &fbo565_);
      fbo565_ = 0;
    } else {
      // Both colour buffers start as zeros and therefore agree, which is what the empty dirty_ box
      // claims from the start. The scissor test is not on yet, so these clears reach the whole
      // buffer.
      glClearColor(0, 0, 0, 0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kEfbWidth, kEfbHeight);
    glClearColor(0, 0, 0, 0);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizei stride = kFloatsPerVertex * sizeof(f32);
    glEnableVertexAttribArray(0);
    // The vertex array records the layout together with the buffer bound now. DrawPrimitive may
    // later give vbo_ new storage without repeating these calls, since the buffer's name stays the
    // same.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(f32)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(f32)));
    for (int t = 0; t < 8; ++t) {
      glEnableVertexAttribArray(3 + t);
      glVertexAttribPointer(3 + t, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>((12 + 3 * t) * sizeof(f32)));
    }
    glGenSamplers(8, samplers_);
    // One white texel stands in for maps without a decoded texture. Its top level is set to 0 so
    // that it counts as complete even when a sampler asks for mipmaps.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    const u8 px[4] = {255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    vs_ = Compile(GL_VERTEX_SHADER, gl::kVertexShader, why);
    if (!vs_) return false;
    // The scissor test stays on from here, so each draw and clear must set its box first.
    // SwitchFormat turns it off only around its copy.
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DITHER);  // the 5/6/5 buffer rounds as the reference does
    canFetch_ = epoxy_has_gl_extension("GL_EXT_shader_framebuffer_fetch");
    fetch_ = canFetch_;
    return true;
  }

  ~GlBackendImpl() override {
    plat::HostAllocScope host;
    if (ctx_.ctx != EGL_NO_CONTEXT
#if VELTRA_HAVE_SDL2
        || ctx_.sdl
#endif
    ) {
      // GL names can be deleted only with their context current, so this comes before Release.
      // Names that Init never reached are 0, which the delete calls ignore.
      ctx_.MakeCurrent();
      for (auto& p : programs_) glDeleteProgram(p.second.id);
      for (auto& t : textures_) glDeleteTextures(1, &t.second.id);
      if (vs_) glDeleteShader(vs_);
      glDeleteTextures(1, &white_);
      if (dstTex_) glDeleteTextures(1, &dstTex_);
      glDeleteSamplers(8, samplers_);
      glDeleteBuffers(1, &vbo_);
      glDeleteVertexArrays(1, &vao_);
      glDeleteRenderbuffers(1, &colorRb_);
      glDeleteRenderbuffers(1, &colorRb565_);
      if (fbo565_) glDeleteFramebuffers(1, &fbo565_);
      glDeleteRenderbuffers(1, &depthRb_);
      glDeleteFramebuffers(1, &fbo_);
    }
    ctx_.Release();
  }

  void SetAnyThread(bool on) override {
    // Taking the lock waits for a command that another thread is still running under it. Once the
    // mode is off again, the context stays with the thread that issues the next command, and
    // commands from other threads then end in Fatal.
    std::lock_guard<std::mutex> lk(bindLock_);
    anyThread_ = on;
    // The caller lets go now, so the first command from elsewhere can bind.
    if (on) ctx_.LetGo();
  }

  size_t ProgramCount() const override { return programs_.size(); }
  size_t TextureCount() const override { return textures_.size(); }
  u64 TextureUploads() const override { return uploads_; }
  bool ReadsBufferInPlace() const override { return fetch_; }
  // A request the driver cannot meet leaves this off. It can change between draws because
  // ProgramFor keys the two kinds of program apart.
  void SetReadBufferInPlace(bool on) override { fetch_ = on && canFetch_; }
  const char* ContextKind() const override { return ctx_.kind; }
  void Finish() override {
    // The driver (a compiler among it) allocates with the global operators.
    plat::HostAllocScope host;
    Bound bound(*this);
    glFinish();
  }

  // Turns the draw into screen-space triangles, finds the program for its state, sets uniforms,
  // textures and fixed state, and uploads the vertices. The triangles then go out in one call or
  // through DrawBlended. Last, dirty_ grows by the area drawn.
  void DrawPrimitive(const FragmentState& s, const Draw& draw) override {
    plat::HostAllocScope host;
    Bound bound(*this);
    // Comes before the early returns, so even a draw that yields no triangles changes the format.
    // It must also precede SetPipeline and DrawBlended, which pick their frame buffer by
    // pixelFmt_.
    SwitchFormat(s.pixelFmt);
    tris_.clear();
    raster::Assemble(s, draw, &tris_);
    if (tris_.empty()) return;
    const Program* p = ProgramFor(s);
    // A program that could not be built drops this draw. The failure is not cached, so the next
    // draw with the same state tries again.
    if (!p) return;
    glUseProgram(p->id);
    SetUniforms(s, *p);
    BindMaps(s);
    SetPipeline(s);
    verts_.resize(tris_.size() * kFloatsPerVertex);
    f32* o = verts_.data();
    for (const raster::SVert& v : tris_) {
      // Vertices arrive in buffer pixels, but GL divides by w itself. Multiplying by w first
      // cancels that divide while keeping perspective interpolation: x = kEfbWidth / 2 becomes 0
      // and x = kEfbWidth becomes w, which divides to 1. Y is not flipped, so row 0 of the frame
      // buffer is row 0 here, and scissor boxes and reads need no flip either.
      const f32 w = v.w;
      o[0] = (v.x * (2.0f / kEfbWidth) - 1.0f) * w;
      o[1] = (v.y * (2.0f / kEfbHeight) - 1.0f) * w;
      o[2] = (v.z * 2.0f - 1.0f) * w;
      o[3] = w;
      std::memcpy(o + 4, v.col, sizeof v.col);
      std::memcpy(o + 12, v.tex, sizeof v.tex);
      o += kFloatsPerVertex;
    }
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const GLsizeiptr bytes = GLsizeiptr(verts_.size() * sizeof(f32));
    // The buffer only grows. When the data fits, the storage is first replaced by an empty one of
    // the same size, so the driver need not wait for earlier draws that still read the old
    // contents.
    if (bytes > vboSize_) {
      glBufferData(GL_ARRAY_BUFFER, bytes, verts_.data(), GL_STREAM_DRAW);
      vboSize_ = bytes;
    } else {
      glBufferData(GL_ARRAY_BUFFER, vboSize_, nullptr, GL_STREAM_DRAW);
      glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts_.data());
    }
    // A program reading the buffer in place sees each triangle over the
    // ones before it, so the whole draw goes at once.
    if (gl::ShaderBlends(s) && !fetch_) DrawBlended(s);
    else glDrawArrays(GL_TRIANGLES, 0, GLsizei(tris_.size()));
    // The pixels this draw may have touched, for a later change of format.
    f32 x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const raster::SVert& v : tris_) x0 = std::min(x0, v.x), y0 = std::min(y0, v.y), x1 = std::max(x1, v.x), y1 = std::max(y1, v.y);
    // Within the buffer before they become integers (a vertex may lie far off screen).
    auto fit = [](f32 v, f32 hi) { return v >= 0.0f ? std::min(v, hi) : 0.0f; };
    x0 = fit(x0, f32(kEfbWidth)), x1 = fit(x1, f32(kEfbWidth)), y0 = fit(y0, f32(kEfbHeight)), y1 = fit(y1, f32(kEfbHeight));
    const GLint sx0 = GLint(s.scissor[0]), sy0 = GLint(s.scissor[1]);
    const GLint sx1 = GLint(std::min(s.scissor[0] + s.scissor[2], kEfbWidth));
    const GLint sy1 = GLint(std::min(s.scissor[1] + s.scissor[3], kEfbHeight));
    // The box is rounded outwards and clipped to the scissor, with its far edge exclusive. A
    // triangle spanning x 10.2 to 20.5 marks 10 up to 22: floor gives 10, and ceil gives 21 plus
    // one for margin.
    dirty_[0] = std::min(dirty_[0], std::max(sx0, GLint(std::max(0.0f, std::floor(x0)))));
    dirty_[1] = std::min(dirty_[1], std::max(sy0, GLint(std::max(0.0f, std::floor(y0)))));
    dirty_[2] = std::max(dirty_[2], std::min(sx1, GLint(std::min(f32(kEfbWidth), std::ceil(x1) + 1))));
    dirty_[3] = std::max(dirty_[3], std::min(sy1, GLint(std::min(f32(kEfbHeight), std::ceil(y1) + 1))));
  }

  // rect is x, y, width and height. glClear obeys the scissor and the write masks, so those are
  // what limit the clear to the box and to the chosen channels. They stay set afterwards, and
  // SetPipeline sets what the next draw needs.
  void Clear(const u32 rect[4], GXColor c, u32 z, bool colorMask, bool alphaMask, bool zMask) override {
    plat::HostAllocScope host;
    Bound bound(*this);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo());
    Scissor(rect[0], rect[1], rect[2], rect[3]);
    glColorMask(colorMask, colorMask, colorMask, alphaMask);
    glDepthMask(zMask);
    glDisable(GL_COLOR_LOGIC_OP);
    glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    // Depth is a 24-bit number, scaled here to GL's 0 to 1: 0xFFFFFF becomes 1.0, the far plane.
    glClearDepth(f64(z & 0xFFFFFF) / 16777215.0);
    glClear((colorMask || alphaMask ? GL_COLOR_BUFFER_BIT : 0) | (zMask ? GL_DEPTH_BUFFER_BIT : 0));
    // The other colour buffer takes the clear too (the depth is shared), so
    // a draw in either format starts from it.
    if (fbo565_ && (colorMask || alphaMask)) {
      glBindFramebuffer(GL_FRAMEBUFFER, Fbo() == fbo_ ? fbo565_ : fbo_);
      glClear(GL_COLOR_BUFFER_BIT);
      glBindFramebuffer(GL_FRAMEBUFFER, Fbo());
      // Drawn pixels the clear covers need not move across any more.
      const s64 r0 = rect[0], r1 = rect[1], r2 = s64(rect[0]) + rect[2], r3 = s64(rect[1]) + rect[3];
      // Only a clear of colour and alpha together leaves the two buffers equal, and only if it
      // covers the whole dirty box. Otherwise the box stays and is copied at the next change of
      // format. The edges are summed in 64 bits so that a large rect cannot wrap.
      if (colorMask && alphaMask && r0 <= dirty_[0] && r1 <= dirty_[1] && r2 >= dirty_[2] && r3 >= dirty_[3])
        dirty_[0] = dirty_[1] = kEfbWidth + kEfbHeight, dirty_[2] = dirty_[3] = 0;
    }
  }

  // Fills rgba with rect[2] by rect[3] pixels of four bytes, top row first. Parts of the box
  // beyond the right or bottom edge repeat the last column or row.
  void ReadColor(const u32 rect[4], u8* rgba) override {
    plat::HostAllocScope host;
    Bound bound(*this);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo());
    const u32 x0 = std::min(rect[0], kEfbWidth - 1), y0 = std::min(rect[1], kEfbHeight - 1);
    const u32 w = std::min(rect[2], kEfbWidth - x0), h = std::min(rect[3], kEfbHeight - y0);
    // RGBA6_Z24 alone reports the alpha it holds. For other formats both paths below write 255.
    const bool noAlpha = pixelFmt_ != GX_PF_RGBA6_Z24;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A box inside the buffer (every copy of the picture) is read straight
    // into place.
    if (w && h && x0 == rect[0] && y0 == rect[1] && w == rect[2] && h == rect[3]) {
      glReadPixels(GLint(x0), GLint(y0), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, rgba);
      if (noAlpha)
        for (size_t i = 3; i < size_t(w) * h * 4; i += 4) rgba[i] = 255;
      return;
    }
    std::vector<u8> buf(size_t(w) * h * 4);
    if (w && h) glReadPixels(GLint(x0), GLint(y0), GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    // Each output pixel is clamped into the part that was read. With x two short of kEfbWidth and
    // a width of 4, two columns are read and the output takes columns 0, 1, 1, 1.
    for (u32 y = 0; y < rect[3]; ++y) {
      u32 sy = std::min(rect[1] + y, kEfbHeight - 1) - y0;
      for (u32 x = 0; x < rect[2]; ++x) {
        u32 sx = std::min(rect[0] + x, kEfbWidth - 1) - x0;
        u8* o = rgba + (size_t(y) * rect[2] + x) * 4;
        if (w && h) std::memcpy(o, &buf[(size_t(std::min(sy, h - 1)) * w + std::min(sx, w - 1)) * 4], 4);
        if (noAlpha) o[3] = 255;
      }
    }
  }

  u32 ReadZ(u32 x, u32 y) override {
    // Outside the buffer the answer is the farthest depth.
    if (x >= kEfbWidth || y >= kEfbHeight) return 0xFFFFFF;
    plat::HostAllocScope host;
    Bound bound(*this);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo());
    GLuint z = 0;
    glReadPixels(GLint(x), GLint(y), 1, 1, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, &z);
    // GL spreads depth over all 32 bits, so the top 24 give the same scale Clear takes: 1.0 reads
    // as 0xFFFFFFFF and returns 0xFFFFFF.
    return z >> 8;
  }

 private:
  // One command's hold on the context. While commands may come from any
  // thread it is taken under the lock and let go again at the end.
  class Bound {
   public:
    explicit Bound(GlBackendImpl& b) : b_(b) {
      if (b_.anyThread_.load()) lock_ = std::unique_lock<std::mutex>(b_.bindLock_);
      b_.ctx_.MakeCurrent();
    }
    ~Bound() {
      // Whether the lock was taken tells which mode the command began in, even if anyThread_ has
      // changed since. The members are destroyed after this body, so the context is let go while
      // the lock is still held and the next thread finds it free.
      if (lock_.owns_lock()) b_.ctx_.LetGo();
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

   private:
    GlBackendImpl& b_;
    std::unique_lock<std::mutex> lock_;
  };

  // Returns 0 on failure, with the driver's log in *why and the shader already deleted. On success
  // the caller owns the shader.
  static GLuint Compile(GLenum type, const std::string& src, std::string* why) {
    GLuint sh = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(sh, 1, &p, nullptr);
    glCompileShader(sh);
    GLint ok = 0;
    glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetShaderInfoLog(sh, sizeof log, nullptr, log);
      *why = std::string("shader does not compile: ") + log;
      glDeleteShader(sh);
      return 0;
    }
    return sh;
  }

  const Program* ProgramFor(const FragmentState& s) {
    const bool fetch = fetch_ && gl::ShaderBlends(s);
    std::string key = gl::ProgramKey(s);
    // The same state needs a different program when it reads the buffer in place, so that choice
    // is part of the key.
    key.push_back(fetch ? 1 : 0);
    auto it = programs_.find(key);
    if (it != programs_.end()) return &it->second;
    std::string why;
    std::string src = GenerateFragmentShader(s, fetch);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, src, &why);
    if (!fs) {
      std::fprintf(stderr, "gx gl: %s\n%s", why.c_str(), src.c_str());
      return nullptr;
    }
    Program p;
    p.id = glCreateProgram();
    glAttachShader(p.id, vs_);
    glAttachShader(p.id, fs);
    glLinkProgram(p.id);
    // The shader is still attached, so GL only marks it here and frees it along with the program.
    // vs_ is shared by all programs and stays.
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048] = {};
      glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
      std::fprintf(stderr, "gx gl: program does not link: %s\n", log);
      glDeleteProgram(p.id);
      return nullptr;
    }
    // glUniform calls act on the program in use. The texture units never change, so they are set
    // once here: maps 0 to 7 on units 0 to 7, and the copy of the destination on kDstUnit.
    glUseProgram(p.id);
    for (int m = 0; m < 8; ++m) {
      char name[16];
      std::snprintf(name, sizeof name, "uMap[%d]", m);
      glUniform1i(glGetUniformLocation(p.id, name), m);
    }
    glUniform1i(glGetUniformLocation(p.id, "uDst"), GLint(kDstUnit));
    p.reg = glGetUniformLocation(p.id, "uReg");
    p.konst = glGetUniformLocation(p.id, "uKonst");
    p.mapSize = glGetUniformLocation(p.id, "uMapSize");
    p.indMtx = glGetUniformLocation(p.id, "uIndMtx");
    p.indScale = glGetUniformLocation(p.id, "uIndScale");
    p.alphaRef = glGetUniformLocation(p.id, "uAlphaRef");
    p.fog = glGetUniformLocation(p.id, "uFog");
    p.fogColor = glGetUniformLocation(p.id, "uFogColor");
    // Pointers into an unordered_map survive later insertions, and entries are never erased while
    // the back end lives, so the caller may hold on to the result.
    return &programs_.emplace(std::move(key), p).first->second;
  }

  // Expects p to be the program in use. Registers and constants go over as integers, so their
  // values reach the shader unscaled.
  void SetUniforms(const FragmentState& s, const Program& p) {
    GLint reg[16], k[16];
    for (int r = 0; r < 4; ++r) {
      reg[r * 4] = s.tevRegs[r].r, reg[r * 4 + 1] = s.tevRegs[r].g, reg[r * 4 + 2] = s.tevRegs[r].b;
      reg[r * 4 + 3] = s.tevRegs[r].a;
      k[r * 4] = s.kColors[r].r, k[r * 4 + 1] = s.kColors[r].g, k[r * 4 + 2] = s.kColors[r].b, k[r * 4 + 3] = s.kColors[r].a;
    }
    if (p.reg >= 0) glUniform4iv(p.reg, 4, reg);
    if (p.konst >= 0) glUniform4iv(p.konst, 4, k);
    if (p.mapSize >= 0) {
      f32 sz[16];
      for (int m = 0; m < 8; ++m) {
        const Texture* t = s.maps[m].texture;
        // A map without a texture is given the size of the one-texel white_ that TextureFor binds
        // for it.
        sz[m * 2] = t ? f32(t->width) : 1.0f, sz[m * 2 + 1] = t ? f32(t->height) : 1.0f;
      }
      glUniform2fv(p.mapSize, 8, sz);
    }
    if (p.indMtx >= 0) {
      glUniform1fv(p.indMtx, 18, &s.indMtx[0][0][0]);
      f32 sc[3];
      // Each matrix has a power-of-two scale: an exponent of -1 gives 0.5, and 3 gives 8.
      for (int i = 0; i < 3; ++i) sc[i] = std::ldexp(1.0f, s.indMtxExp[i]);
      glUniform1fv(p.indScale, 3, sc);
    }
    if (p.alphaRef >= 0) glUniform3i(p.alphaRef, s.alphaRef0, s.alphaRef1, s.dstAlpha);
    if (p.fog >= 0) {
      glUniform4f(p.fog, s.fogStart, s.fogEnd, s.fogNear, s.fogFar);
      glUniform3i(p.fogColor, s.fogColor.r, s.fogColor.g, s.fogColor.b);
    }
  }

  // A decoded texture keeps its GL texture across decodes: a texture read
  // again (a frame copy each frame) uploads into the same one.
  GLuint TextureFor(const Texture* t) {
    if (!t || t->rgba.empty()) return white_;
    // A texture from no source of the cache keys on its decode alone.
    const u64 key = t->source ? t->source : t->serial | (u64(1) << 63);
    auto it = textures_.find(key);
    // The serial names one decode. While it matches, the GL texture already holds these pixels and
    // nothing is uploaded.
    if (it != textures_.end() && it->second.serial == t->serial) return it->second.id;
    // Decoded textures are many over a run; old uploads go when the table
    // grows large.
    if (it == textures_.end() && textures_.size() >= 1024) {
      for (auto& e : textures_) glDeleteTextures(1, &e.second.id);
      textures_.clear();
    }
    GlTexture& g = textures_[key];
    const u32 levels = t->levels ? t->levels : 1;
    // With size and level count unchanged, the existing storage is overwritten in place. Any
    // difference specifies every level anew under the same name.
    const bool same = g.id && g.width == t->width && g.height == t->height && g.levels == levels;
    if (!g.id) glGenTextures(1, &g.id);
    g.serial = t->serial;
    g.width = t->width, g.height = t->height, g.levels = levels;
    ++uploads_;
    glBindTexture(GL_TEXTURE_2D, g.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    u32 w = t->width, h = t->height;
    size_t off = 0;
    for (u32 l = 0; l < levels; ++l) {
      if (off + size_t(w) * h * 4 > t->rgba.size()) break;
      if (same)
        glTexSubImage2D(GL_TEXTURE_2D, GLint(l), 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE,
                        t->rgba.data() + off);
      else
        glTexImage2D(GL_TEXTURE_2D, GLint(l), GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t->rgba.data() + off);
      // Levels lie one after another, four bytes a pixel, each side halving down to at least 1. An
      // 8 by 4 texture with three levels takes 128, 32 and 8 bytes, at offsets 0, 128 and 160.
      off += size_t(w) * h * 4;
      w = std::max(1u, w / 2), h = std::max(1u, h / 2);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    return g.id;
  }

  void BindMaps(const FragmentState& s) {
    for (u32 m = 0; m < 8; ++m) {
      const TexBinding& b = s.maps[m];
      glActiveTexture(GL_TEXTURE0 + m);
      glBindTexture(GL_TEXTURE_2D, TextureFor(b.texture));
      // Wrap and filter modes live in a sampler object per unit, which overrides the texture's
      // own. One texture can thus be bound to two maps with different modes. The last values are
      // remembered so that only changes reach the driver.
      SamplerParams sp{b.wrapS, b.wrapT, b.minFilter, b.magFilter, b.minLod, b.maxLod, b.lodBias};
      if (!(sp == samplerParams_[m])) {
        samplerParams_[m] = sp;
        GLuint smp = samplers_[m];
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, GLint(Wrap(b.wrapS)));
        glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, GLint(Wrap(b.wrapT)));
        glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER, GLint(MinFilter(b.minFilter)));
        glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, b.magFilter == GX_LINEAR ? GL_LINEAR : GL_NEAREST);
        glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, b.minLod);
        glSamplerParameterf(smp, GL_TEXTURE_MAX_LOD, b.maxLod);
        glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, b.lodBias);
      }
      glBindSampler(m, samplers_[m]);
    }
  }

  // Clamps the box to the buffer. One that lies wholly outside gets zero width or height, so
  // nothing is drawn.
  void Scissor(u32 x, u32 y, u32 w, u32 h) {
    u32 x0 = std::min(x, kEfbWidth), y0 = std::min(y, kEfbHeight);
    u32 x1 = std::min(x + w, kEfbWidth), y1 = std::min(y + h, kEfbHeight);
    glScissor(GLint(x0), GLint(y0), GLsizei(x1 > x0 ? x1 - x0 : 0), GLsizei(y1 > y0 ? y1 - y0 : 0));
  }

  // Without reading in place, a program that blends reads the destination
  // from dstTex_, a copy of the buffer. Triangles go in runs whose boxes do not overlap, each run after
  // a copy of its box, so a triangle blends over those drawn before it.
  void DrawBlended(const FragmentState& s) {
    if (!dstTex_) {
      glGenTextures(1, &dstTex_);
      glBindTexture(GL_TEXTURE_2D, dstTex_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kEfbWidth, kEfbHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glActiveTexture(GL_TEXTURE0 + kDstUnit);
    glBindTexture(GL_TEXTURE_2D, dstTex_);
    // No sampler object on this unit, so the copy is read with its own nearest filtering and the
    // program gets unmixed pixels.
    glBindSampler(kDstUnit, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo());
    const GLint sx0 = GLint(s.scissor[0]), sy0 = GLint(s.scissor[1]);
    const GLint sx1 = GLint(std::min(s.scissor[0] + s.scissor[2], kEfbWidth));
    const GLint sy1 = GLint(std::min(s.scissor[1] + s.scissor[3], kEfbHeight));
    struct Box {
      GLint x0, y0, x1, y1;
    };
    // The pixel box of triangle t, widened by one pixel on each side for rounding and then clipped
    // to the scissor. A triangle outside the scissor gets an empty box, whose near edge is not
    // below its far edge.
    auto boxOf = [&](size_t t) {
      f32 x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
      for (size_t v = t * 3; v < t * 3 + 3; ++v) {
        x0 = std::min(x0, tris_[v].x), x1 = std::max(x1, tris_[v].x);
        y0 = std::min(y0, tris_[v].y), y1 = std::max(y1, tris_[v].y);
      }
      auto fit = [](f32 v, f32 hi) { return v >= 0.0f ? std::min(v, hi) : 0.0f; };
      Box b{GLint(std::floor(fit(x0, f32(kEfbWidth)))) - 1, GLint(std::floor(fit(y0, f32(kEfbHeight)))) - 1,
            GLint(std::ceil(fit(x1, f32(kEfbWidth)))) + 1, GLint(std::ceil(fit(y1, f32(kEfbHeight)))) + 1};
      b.x0 = std::max(b.x0, sx0), b.y0 = std::max(b.y0, sy0), b.x1 = std::min(b.x1, sx1), b.y1 = std::min(b.y1, sy1);
      return b;
    };
    const size_t count = tris_.size() / 3;
    std::vector<Box> run;
    size_t first = 0;
    // Draws triangles first up to but not including end, after copying the union of their boxes to
    // the same place in dstTex_. With first 3 and end 5 that is 6 vertices from vertex 9. Empty
    // boxes add nothing to the union, and a run made only of them is not drawn.
    auto flush = [&](size_t end) {
      Box u{kEfbWidth, kEfbHeight, 0, 0};
      for (const Box& b : run)
        if (b.x0 < b.x1 && b.y0 < b.y1)
          u.x0 = std::min(u.x0, b.x0), u.y0 = std::min(u.y0, b.y0), u.x1 = std::max(u.x1, b.x1),
          u.y1 = std::max(u.y1, b.y1);
      if (u.x0 < u.x1 && u.y0 < u.y1) {
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, u.x0, u.y0, u.x0, u.y0, u.x1 - u.x0, u.y1 - u.y0);
        glDrawArrays(GL_TRIANGLES, GLint(first * 3), GLsizei((end - first) * 3));
      }
      run.clear();
      first = end;
    };
    for (size_t t = 0; t < count; ++t) {
      const Box b = boxOf(t);
      // The limit bounds the work: each triangle is compared with at most kRunLimit boxes. Far
      // edges are exclusive, so boxes that merely touch, such as 0 to 10 and 10 to 20, share a
      // run.
      bool overlaps = run.size() >= kRunLimit;
      for (const Box& r : run)
        overlaps = overlaps || (b.x0 < r.x1 && r.x0 < b.x1 && b.y0 < r.y1 && r.y0 < b.y1);
      // Triangle t is not part of this flush. It starts the next run, whose copy then includes
      // what was just drawn beneath it.
      if (overlaps) flush(t);
      run.push_back(b);
    }
    flush(count);
  }
  static constexpr GLuint kDstUnit = 8;
  static constexpr size_t kRunLimit = 64;

  // One embedded buffer on the console: when a draw changes between the
  // 8-bit and the 5/6/5 colour buffers, the picture so far (a clear made
  // under the old format among it) moves across.
  void SwitchFormat(u8 fmt) {
    const bool was565 = pixelFmt_ == GX_PF_RGB565_Z16, is565 = fmt == GX_PF_RGB565_Z16;
    // The copy is needed only if a separate 5/6/5 buffer exists and something was drawn since the
    // two last agreed.
    if (fbo565_ && was565 != is565 && dirty_[0] < dirty_[2] && dirty_[1] < dirty_[3]) {
      const GLint* d = dirty_;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, was565 ? fbo565_ : fbo_);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, is565 ? fbo565_ : fbo_);
      // A blit obeys the scissor test, so the box left by an earlier draw would cut the copy
      // short.
      glDisable(GL_SCISSOR_TEST);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glBlitFramebuffer(d[0], d[1], d[2], d[3], d[0], d[1], d[2], d[3], GL_COLOR_BUFFER_BIT, GL_NEAREST);
      glEnable(GL_SCISSOR_TEST);
      glBindFramebuffer(GL_FRAMEBUFFER, is565 ? fbo565_ : fbo_);
    }
    // The two buffers agree now, so the box is emptied by turning it inside out. Its near edges
    // lie beyond any pixel and its far edges at 0, so the next draw's min and max set all four.
    if (was565 != is565) dirty_[0] = dirty_[1] = kEfbWidth + kEfbHeight, dirty_[2] = dirty_[3] = 0;
    pixelFmt_ = fmt;
  }

  // The colour buffer of the pixel format drawn last.
  GLuint Fbo() const { return pixelFmt_ == GX_PF_RGB565_Z16 && fbo565_ ? fbo565_ : fbo_; }

  // Sets the fixed state again for each draw, because Clear and earlier draws leave their own
  // behind.
  void SetPipeline(const FragmentState& s) {
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo());
    glBindVertexArray(vao_);
    Scissor(s.scissor[0], s.scissor[1], s.scissor[2], s.scissor[3]);
    if (s.zEnable) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(DepthFunc(s.zFunc));
      glDepthMask(s.zUpdate ? GL_TRUE : GL_FALSE);
    } else {
      // With the depth test off GL writes no depth either, so the depth mask needs no change here.
      glDisable(GL_DEPTH_TEST);
    }
    const bool rgb565 = s.pixelFmt == GX_PF_RGB565_Z16;
    // RGB565_Z16 has no alpha, so alpha writes are masked even where the 8-bit buffer stands in
    // for it.
    glColorMask(s.colorUpdate, s.colorUpdate, s.colorUpdate, s.alphaUpdate && !rgb565 ? GL_TRUE : GL_FALSE);
    glDisable(GL_COLOR_LOGIC_OP);
    switch (s.blendType) {
      case GX_BM_BLEND:  // in the program, from a copy of the buffer
        glDisable(GL_BLEND);
        break;
      case GX_BM_SUBTRACT:
        glEnable(GL_BLEND);
        // Gives destination minus source, clamped at 0: 200 minus 50 is 150, and 200 minus 250 is
        // 0. With a constant destination alpha, the factors one and zero store the program's alpha
        // instead of subtracting it.
        glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, s.dstAlphaEnable ? GL_FUNC_ADD : GL_FUNC_REVERSE_SUBTRACT);
        glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ONE, s.dstAlphaEnable ? GL_ZERO : GL_ONE);
        break;
      case GX_BM_LOGIC:
        glDisable(GL_BLEND);
        glEnable(GL_COLOR_LOGIC_OP);
        glLogicOp(LogicOp(s.logicOp));
        break;
      default:
        glDisable(GL_BLEND);
        break;
    }
  }

  Context ctx_;
  std::mutex bindLock_;
  std::atomic<bool> anyThread_{false};
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0, fbo565_ = 0, colorRb565_ = 0, vao_ = 0, vbo_ = 0, vs_ = 0, white_ = 0;
  GLuint dstTex_ = 0;
  bool canFetch_ = false, fetch_ = false;  // the driver can / blending programs do read the buffer in place
  GLuint samplers_[8] = {};
  // What each sampler object was last given. BindMaps must keep this in step with samplers_, or a
  // changed mode would be missed.
  SamplerParams samplerParams_[8];
  GLsizeiptr vboSize_ = 0;
  u8 pixelFmt_ = 0;
  // Box of pixels drawn since the colour buffers last agreed (x0, y0, x1, y1).
  GLint dirty_[4] = {GLint(kEfbWidth + kEfbHeight), GLint(kEfbWidth + kEfbHeight), 0, 0};
  std::unordered_map<std::string, Program> programs_;
  struct GlTexture {
    u64 serial = 0;
    GLuint id = 0;
    u32 width = 0, height = 0, levels = 0;
  };
  std::unordered_map<u64, GlTexture> textures_;  // by the texture's source
  u64 uploads_ = 0;
  // Kept between draws only to reuse their memory; both are refilled by each draw that reaches
  // them.
  std::vector<raster::SVert> tris_;
  std::vector<f32> verts_;
};

}  // namespace

std::unique_ptr<GlBackend> CreateGlBackend(std::string* why) {
  plat::HostAllocScope host;
  auto b = std::make_unique<GlBackendImpl>();
  // A failed Init destroys the object on return, and its destructor releases whatever context was
  // made. The host allocation scope was opened first, so it still covers that.
  if (!b->Init(why)) return nullptr;
  return b;
}

#else

std::unique_ptr<GlBackend> CreateGlBackend(std::string* why) {
  *why = "this build has no OpenGL (libepoxy was not found)";
  return nullptr;
}

#endif

namespace {
// Owns the installed back end. SetBackend receives only the raw pointer, so this must outlive its
// use there.
std::unique_ptr<Backend> g_picture;
}

// Picks the back end: the reference rasterizer on request, else GL, else the reference rasterizer
// with a warning. It returns false, installing nothing, only when GL fails and CI is set to a
// non-empty value. *warning is written only when GL was tried and failed.
bool InstallPictureBackend(std::string* warning) {
  plat::HostAllocScope host;
  // VELTRA_PICTURES=reference draws with the reference rasterizer even where
  // GL exists: the pictures every build and machine must agree on.
  const char* chosen = std::getenv("VELTRA_PICTURES");
  if (chosen && std::string(chosen) == "reference") {
    g_picture = std::make_unique<RefBackend>();
    SetBackend(g_picture.get());
    return true;
  }
  std::string why;
  if (auto gl = CreateGlBackend(&why)) {
    g_picture = std::move(gl);
    SetBackend(g_picture.get());
    return true;
  }
  const char* ci = std::getenv("CI");
  if (ci && *ci) {
    *warning = "CI is set and " + why;
    return false;
  }
  *warning = why + "; pictures come from the reference rasterizer (slow)";
  g_picture = std::make_unique<RefBackend>();
  SetBackend(g_picture.get());
  return true;
}

void RemovePictureBackend() {
  plat::HostAllocScope host;
  // Detaches before destroying, so the current back end never points at a freed object. One that
  // someone else has set since is left in place.
  if (GetBackend() == g_picture.get()) SetBackend(nullptr);
  g_picture.reset();
}

}  // namespace plat::gx
