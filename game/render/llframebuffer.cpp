// Frame-buffer copies: the finished picture copied into one block of main
// memory, whole or box-downsampled into one of four quarter buffers, and
// bound as texture map 0 for the effects that sample it.
//
// The transfer-tag list builders of a dynamic-model renderer that once lived
// beside this module are not carried: nothing calls them.
#include "game/render/llframebuffer.h"

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "platform/gx.h"

namespace {
u32 _LLFrameBuffer_iBufferWidth = 0;
u32 _LLFrameBuffer_iBufferHeight = 0;
u8* _LLFrameBuffer_pFrameBuffer = nullptr;
u8* _LLFrameBuffer_apQuarterBuffers[4] = {};
u8 _LLFrameBuffer_bWantToUseQuarter = 0;
u8 _LLFrameBuffer_bUseQuarter = 0;
s32 _LLFrameBuffer_iActiveQuarter = 0;
// A failed start is reported once; the calls after it do nothing quietly.
u8 _LLFrameBuffer_bReported = 0;

void ReportMissing(const char* what) {
  if (_LLFrameBuffer_bReported) return;
  _LLFrameBuffer_bReported = 1;
  GSLog("frame buffer: %s without a copy block; copies and binds do nothing", what);
}
}  // namespace

bool LLFrameBufferInit() {
  LLFrameBufferShutdown();
  _LLFrameBuffer_bWantToUseQuarter = 0;
  _LLFrameBuffer_bUseQuarter = 0;
  _LLFrameBuffer_iActiveQuarter = 0;
  _LLFrameBuffer_bReported = 0;
  _LLFrameBuffer_iBufferWidth = GlibGetScreenWidth();
  _LLFrameBuffer_iBufferHeight = GlibGetScreenHeight();
  const u32 w = _LLFrameBuffer_iBufferWidth, h = _LLFrameBuffer_iBufferHeight;
  // Texture sizes are 16-bit and at most 1024 texels a side.
  if (w < 2 || h < 2 || w > 1024 || h > 1024) {
    GSLog("frame buffer: screen %ux%u cannot be copied to a texture", unsigned(w), unsigned(h));
    _LLFrameBuffer_bReported = 1;
    return false;
  }
  const u32 full = GXGetTexBufferSize(u16(w), u16(h), GX_TF_RGBA8, GX_FALSE, 0);
  const u32 quarter = GXGetTexBufferSize(u16(w / 2), u16(h / 2), GX_TF_RGBA8, GX_FALSE, 0);
  const u32 size = full > quarter * 4 ? full : quarter * 4;
  _LLFrameBuffer_pFrameBuffer = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, size, MEM_FLAG_ALIGN32, 0));
  if (!_LLFrameBuffer_pFrameBuffer) {
    GSLog("frame buffer: no memory for the %u-byte copy block", unsigned(size));
    _LLFrameBuffer_bReported = 1;
    return false;
  }
  // A bind before the first copy samples black, not what the heap held.
  std::memset(_LLFrameBuffer_pFrameBuffer, 0, size);
  for (u32 i = 0; i < 4; ++i) _LLFrameBuffer_apQuarterBuffers[i] = _LLFrameBuffer_pFrameBuffer + i * quarter;
  return true;
}

void LLFrameBufferShutdown() {
  if (_LLFrameBuffer_pFrameBuffer) MemFree(_LLFrameBuffer_pFrameBuffer);
  _LLFrameBuffer_pFrameBuffer = nullptr;
  for (u8*& q : _LLFrameBuffer_apQuarterBuffers) q = nullptr;
  _LLFrameBuffer_bUseQuarter = 0;
}

void LLFrameBufferCopyFrame(u8 clear) {
  if (!_LLFrameBuffer_pFrameBuffer) {
    ReportMissing("copy");
    return;
  }
  const u16 w = u16(_LLFrameBuffer_iBufferWidth), h = u16(_LLFrameBuffer_iBufferHeight);
  _LLFrameBuffer_bUseQuarter = _LLFrameBuffer_bWantToUseQuarter && !LoadingIsLoading() ? 1 : 0;
  GXSetTexCopySrc(0, 0, w, h);
  // The copy takes no filter; the display copy's filter is put back after,
  // as the two share the setting.
  GXSetCopyFilter(GX_FALSE, nullptr, GX_FALSE, nullptr);
  if (_LLFrameBuffer_bUseQuarter) {
    GXSetTexCopyDst(u16(w / 2), u16(h / 2), GX_TF_RGBA8, GX_TRUE);
    GXCopyTex(_LLFrameBuffer_apQuarterBuffers[_LLFrameBuffer_iActiveQuarter], clear ? GX_TRUE : GX_FALSE);
  } else {
    GXSetTexCopyDst(w, h, GX_TF_RGBA8, GX_FALSE);
    GXCopyTex(_LLFrameBuffer_pFrameBuffer, clear ? GX_TRUE : GX_FALSE);
  }
  GlibSetCopyFilter(1);
}

void LLFrameBufferBind() {
  if (!_LLFrameBuffer_pFrameBuffer) {
    ReportMissing("bind");
    return;
  }
  GXPixModeSync();
  GXTexObj obj;
  if (_LLFrameBuffer_bUseQuarter)
    GXInitTexObj(&obj, _LLFrameBuffer_apQuarterBuffers[_LLFrameBuffer_iActiveQuarter],
                 u16(_LLFrameBuffer_iBufferWidth / 2), u16(_LLFrameBuffer_iBufferHeight / 2), GX_TF_RGBA8, GX_CLAMP,
                 GX_CLAMP, GX_FALSE);
  else
    GXInitTexObj(&obj, _LLFrameBuffer_pFrameBuffer, u16(_LLFrameBuffer_iBufferWidth),
                 u16(_LLFrameBuffer_iBufferHeight), GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, GX_FALSE);
  GXInitTexObjLOD(&obj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, GX_FALSE, GX_FALSE, GX_ANISO_1);
  GXLoadTexObj(&obj, GX_TEXMAP0);
}

void LLFrameBufferSetQuarterBufferActive(u8 on) { _LLFrameBuffer_bWantToUseQuarter = on ? 1 : 0; }
u8 LLFrameBufferQuarterBufferActive() { return _LLFrameBuffer_bUseQuarter; }

void LLFrameBufferSetActiveQuarter(s32 index) {
  if (index < 0 || index > 3) {
    GSLog("frame buffer: quarter %d refused (0-3)", int(index));
    return;
  }
  _LLFrameBuffer_iActiveQuarter = index;
}

const u8* LLFrameBufferGetBlock() { return _LLFrameBuffer_pFrameBuffer; }
const u8* LLFrameBufferGetQuarter(u32 index) {
  return index < 4 ? _LLFrameBuffer_apQuarterBuffers[index] : nullptr;
}
