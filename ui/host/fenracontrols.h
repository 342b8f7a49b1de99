// The two custom controls the layer serves itself: swappable images (a
// library texture chosen at run time, faded in over the control's shape) and
// interface videos (a video item of the global items library played into a
// texture over the control's shape).
#pragma once
#include "platform/types.h"
#include "ui/host/fenra.h"
#include "ui/host/uiglibrary.h"

struct FenraUV {
  f32 u, v;
};

class FenraSwappableImageC {
 public:
  void SetOpaque(FenraOpaque* opaque) { m_pOpaque = opaque; }
  void CustomRender(const IvoxCXForm& cx, FenraRenderUnit* unit, u16 library, u16 item);
  void SetU(u8 corner, f32 u) {
    if (corner < 4) m_UVs[corner].u = u;
  }
  void SetV(u8 corner, f32 v) {
    if (corner < 4) m_UVs[corner].v = v;
  }
  void SetUnused();
  void SetUsed() { m_bUsed = 1; }
  u8 IsUsed() const { return m_bUsed; }
  void SetFadeFrames(u16 frames) { m_uFadeFrames = frames; }

  u8 m_bUsed = 0;
  FenraOpaque* m_pOpaque = nullptr;
  u16 m_uLibrary = 0xFFFF, m_uItem = 0xFFFF;
  u16 m_uFramesLoaded = 0;
  u16 m_uFadeFrames = 0;
  FenraUV m_UVs[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  // The colour scale (red, green, blue, alpha) of the last drawn image, and
  // the images drawn since the program started (tests).
  static f32 s_fLastScale[4];
  static u32 s_uDraws;

 private:
  void _Draw(const IvoxCXForm& cx, FenraRenderUnit* unit);
  static void _LLDraw(const f32 scale[4], const f32 add[4], const FenraRenderUnitBounds& bounds,
                      const FenraRenderUnitColor& colour, FenraTexture* texture, const FenraUV uvs[4]);
};

class FenraSwappableC {
 public:
  static constexpr u32 kNone = 0xFFFFFFFFu;
  static constexpr u32 kMaxValueChars = 15;

  void Init(u32 uMaxSwappables, FenraOpaque* opaque);
  void Shutdown();
  static bool IsTypeOf(const char* type);
  static FenraSwappableC* GetInstance() { return &s_Instance; }
  void ProcessAction(const char* action);
  const char* GetExternVariable(const char* name);
  u8 SetExternVariable(const char* name, const char* value);
  void CustomRender(const IvoxCXForm& cx, FenraRenderUnit* unit, const char* type, const char* target,
                    const char* customProperties);
  // Reads a control's properties; false when a pair has no '=', a value is
  // longer than 15 characters or a field is missing.
  static bool ParseProperties(const char* properties, u32* id, u16* library, u16* item);
  FenraSwappableImageC* Slot(u32 id) { return id < m_uMaxSwappables ? &m_pNodes[id] : nullptr; }

  u32 m_uUniqueID = kNone;
  FenraSwappableImageC* m_pNodes = nullptr;
  u32 m_uFirstFreeNode = kNone;
  u32 m_uMaxSwappables = 0;
  u8 m_uCurrentVtx = 0;

 private:
  void _Init();
  void _Shutdown();
  char m_szReadBuffer[16] = {};
  static FenraSwappableC s_Instance;
};

class FenraFmv {
 public:
  static constexpr u16 kNone = 0xFFFF;
  static bool IsTypeOf(const char* type);
  static FenraFmv* GetInstance() { return &s_fmvInstance; }
  void ProcessAction(const char* action);
  void CustomRender(const IvoxCXForm& cx, FenraRenderUnit* unit, const char* type, const char* target,
                    const char* properties);
  const char* GetExternVariable(const char* name);
  u8 SetExternVariable(const char* name, const char* value);
  // Back to the start state (no video, corners 0), unloading what it holds.
  void Reset();

  void _Init();
  void _Shutdown();
  void _Play();
  void _Stop();
  bool Valid() const { return m_uFmvLibrary != kNone && m_uFmvItem != kNone; }

  u16 m_uFmvLibrary = kNone, m_uFmvItem = kNone;
  u16 m_uFmvNextLibrary = kNone, m_uFmvNextItem = kNone;
  u8 m_bInited = 0;
  FenraUV m_UVs[4] = {};
  u8 m_uCurrentVtx = 0;

 private:
  void _Draw(const IvoxCXForm& cx, FenraRenderUnit* unit, UIGTexNode_t* node);
  static void _LLSetColorScale(const f32 scale[4], const f32 add[4]);
  void _LLDraw(const FenraRenderUnitBounds& bounds, const FenraRenderUnitColor& colour, UIGTexNode_t* node);
  char m_szReadBuffer[32] = {};
  static FenraFmv s_fmvInstance;
};

// The colour a control's vertices get: the shape's first style colour under
// the control's colour transform, the way shapes are coloured.
void FenraControlColour(const IvoxCXForm& cx, const FenraRenderUnitColor& colour, f32 scale[4], f32 add[4], u8 out[4]);
// Draws a textured four-corner strip over bounds with the texture state
// already loaded in map 0 (and the palette stage when indirect).
void FenraControlQuad(const FenraRenderUnitBounds& b, const u8 colour[4], const FenraUV uvs[4], u8 indirect);
