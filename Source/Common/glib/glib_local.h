// State shared by the frame driver's module half and its console layer.
#pragma once
#include <atomic>

#include "Source/Common/glib/glib.h"
#include "platform/gx.h"

struct GlibLLFifoObj_t {
  u32 GXFifoSize;
  GXFifoObj* pGXFifoObj;
  void* pGXFifoMem;
};

struct GlibLLRenderObj_t {
  GXRenderModeObj RenderModeObj;
  GlibLLFifoObj_t FifoObj[2];
  void* pFrameBuffer[2];
  s16 ScrnWidLog2;
  s16 ScrnHgtLog2;
  u8 iFrame;
};

extern u8 _Glib_ModuleActive;
extern u8 _Glib_bClear;
extern u8 _bVIInt;
extern u8 _Glib_DoubleBuffered;
extern u8 _Glib_Progressive;
extern u32 _Glib_fbSize;
// Read by the retrace handler on the interrupt side.
extern std::atomic<GlibVsyncCallback_t> _Glib_pCallback;
extern std::atomic<GlibVsyncCallback_t> _Glib_pCallbackAfter;
extern std::atomic<u8> _Glib_bBreakPoint;
extern GlibLLInitBlock_t _Glib_LLInfo;
extern GlibLLRenderObj_t _GlibLL_RenderObj;

// Low-level start: 0, or GLIB_ERROR_NOMEMORY with nothing kept.
u32 GlibLLInit(const GlibLLInitBlock_t* pInfo);
// Frees the frame buffers and the FIFO; returns 0.
u32 GlibLLShutdown();
