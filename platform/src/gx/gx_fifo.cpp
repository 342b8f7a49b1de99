// Graphics library start-up, FIFO, synchronisation, breakpoints, render
// modes and the journal.
//
// [SECTION] state and journal
// [SECTION] render modes
// [SECTION] FIFO and synchronisation
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gx_local.h"
#include "platform/interrupt.h"
#include "platform/memmap.h"

namespace plat::gx::internal {

// ---- [SECTION] state and journal -----------------------------------------------------

State& S() {
  // Built on the first call. ResetState rebuilds the object in place, so its address stays the
  // same.
  static State* s = plat::HostNew<State>();
  return *s;
}
// Kept outside State, so ResetState does not touch it, and atomic because waiters test it while
// other code clears it.
std::atomic<bool> g_breakArmed{false};

bool Journaling() {
  Backend* b = GetBackend();
  return b && b->Journaling();
}

void Note(const char* fmt, ...) {
  plat::HostAllocScope host;  // the journal is host memory
  // Longer journal lines are cut to 255 characters plus the terminator.
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  GetBackend()->Call(line);
}

bool InMap(const void* p, size_t n) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  // Tested before narrowing to 32 bits: 0x100001000 would otherwise be looked up as 0x1000.
  if (a > 0xFFFFFFFFu || n > 0xFFFFFFFFu) return false;
  return plat::MemMapContains(u32(a), u32(n));
}

const u8* MapEnd(const void* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  struct R {
    u32 base, size;
  };
  static constexpr R kRegions[] = {{plat::kMainRamBase, plat::kMainRamSize},
                                   {plat::kVmWindowBase, plat::kVmWindowSize},
                                   {plat::kLockedCacheBase, plat::kLockedCacheSize}};
  // The result is one past the last byte of the whole region holding p, or null when p lies in
  // none of them.
  for (const R& r : kRegions)
    if (a >= r.base && a < uintptr_t(r.base) + r.size) return static_cast<const u8*>(plat::MemMapPtr(r.base)) + r.size;
  return nullptr;
}

namespace {
bool BreakReleased(void*) { return !g_breakArmed.load(); }
}  // namespace

void Gate() {
  State& s = S();
  // An armed breakpoint stops the caller here until the flag is cleared; interrupt handlers go
  // straight through.
  if (g_breakArmed.load() && !PlatInInterrupt()) PlatBlockUntil(BreakReleased, nullptr);
  // No command bytes are stored here; the offset just moves on 32 a call and wraps, so a 64-byte
  // FIFO goes 0, 32, 0. The size test avoids a remainder by zero.
  if (s.fifo.size) s.fifo.writeOffset = (s.fifo.writeOffset + 32) % s.fifo.size;
}

void ResetState() {
  State& s = S();
  // GXInit fills in the FIFO before calling this, so it is carried across the rebuild. The
  // callbacks held in the state are not.
  GXFifoObj fifo = s.fifo;
  s.~State();
  new (&s) State();
  s.fifo = fifo;
  // Start values: identity matrices everywhere, one channel, one stage.
  for (u32 row = 0; row < 64; ++row) {
    for (u32 c = 0; c < 4; ++c) {
      // Each group of three rows forms a 3 by 4 identity: row 4 has its 1 in column 1, since 4 % 3
      // is 1.
      s.posMem[row][c] = (c == row % 3) ? 1.0f : 0.0f;
      s.postMem[row][c] = (c == row % 3) ? 1.0f : 0.0f;
    }
  }
  for (u32 row = 0; row < 32; ++row)
    for (u32 c = 0; c < 3; ++c) s.nrmMem[row][c] = (c == row % 3) ? 1.0f : 0.0f;
  for (u32 i = 0; i < 8; ++i) {
    s.currentTexMtx[i] = GX_IDENTITY;
    s.texGen[i] = {GX_TG_MTX2x4, u8(GX_TG_TEX0 + i), 0, GX_IDENTITY, GX_PTIDENTITY};
  }
  for (auto& f : s.fmt)
    for (auto& a : f) a = {1, GX_F32, 0};
  FragmentState& fr = s.frag;
  fr.numTevStages = 1;
  for (u32 i = 0; i < 16; ++i) {
    TevStage& st = fr.stages[i];
    st.texCoord = u8(GX_TEXCOORD0);
    st.texMap = u8(GX_TEXMAP0);
    st.channel = u8(GX_COLOR0A0);
    // A stage adds its last input to a blend of the first three; with those zero, the rasterised
    // colour passes through, and alpha likewise.
    const u8 cin[4] = {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC};
    const u8 ain[4] = {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA};
    std::memcpy(st.colorIn, cin, 4);
    std::memcpy(st.alphaIn, ain, 4);
    st.colorClamp = st.alphaClamp = 1;
    st.kColorSel = GX_TEV_KCSEL_1;
    st.kAlphaSel = GX_TEV_KASEL_1;
  }
  for (u32 t = 0; t < 4; ++t)
    for (u32 c = 0; c < 4; ++c) fr.swapTable[t][c] = u8(c);
  fr.alphaComp0 = fr.alphaComp1 = GX_ALWAYS;
  fr.zEnable = 1;
  fr.zFunc = GX_LEQUAL;
  fr.zUpdate = 1;
  fr.zBeforeTex = 1;
  fr.blendSrc = GX_BL_SRCALPHA;
  fr.blendDst = GX_BL_INVSRCALPHA;
  fr.logicOp = GX_LO_COPY;
  fr.colorUpdate = fr.alphaUpdate = 1;
  fr.dither = 1;
  fr.cullMode = GX_CULL_BACK;
  fr.lineWidth = fr.pointSize = 6;
  fr.numChans = 0;
  fr.numTexGens = 1;
  // The count is held in both the state and its fragment part, so both start at the same value.
  s.numTexGens = 1;
  fr.scissor[2] = 640;
  fr.scissor[3] = 480;
  fr.viewport[2] = 640;
  fr.viewport[3] = 480;
  fr.viewport[5] = 1.0f;
  for (auto& c : s.chan) c = {0, GX_SRC_REG, GX_SRC_VTX, GX_DF_NONE, GX_AF_NONE, 0};
  s.ambColor[0] = s.ambColor[1] = {0, 0, 0, 0};
  s.matColor[0] = s.matColor[1] = {255, 255, 255, 255};
  s.dispDstW = 640;
  s.dispDstH = 480;
  s.dispSrc[2] = 640;
  s.dispSrc[3] = 480;
  s.inited = true;
}

}  // namespace plat::gx::internal

using namespace plat::gx;
using namespace plat::gx::internal;

// ---- [SECTION] render modes -------------------------------------------------------------

#define GX_MODE(tv, w, efb, xfb, vh, xfbmode, field, aa, f0, f1, f2, f3, f4, f5, f6) \
  {tv, w, efb, xfb, 40, 0, 640, vh, xfbmode, field, aa, {}, {f0, f1, f2, f3, f4, f5, f6}}
// Field and anti-aliased modes keep their shapes but are drawn as plain ones.
GXRenderModeObj GXNtsc240Ds = GX_MODE(VI_TVMODE_NTSC_DS, 640, 240, 240, 480, VI_XFBMODE_SF, 0, 0, 0, 0, 21, 22, 21, 0, 0);
GXRenderModeObj GXNtsc240DsAa = GX_MODE(VI_TVMODE_NTSC_DS, 640, 240, 240, 480, VI_XFBMODE_SF, 0, 1, 0, 0, 21, 22, 21, 0, 0);
GXRenderModeObj GXNtsc240Int = GX_MODE(VI_TVMODE_NTSC_INT, 640, 240, 240, 480, VI_XFBMODE_SF, 1, 0, 0, 0, 21, 22, 21, 0, 0);
GXRenderModeObj GXNtsc240IntAa = GX_MODE(VI_TVMODE_NTSC_INT, 640, 240, 240, 480, VI_XFBMODE_SF, 1, 1, 0, 0, 21, 22, 21, 0, 0);
// As GXCopyDisp groups the taps, these weigh the line above 16, the line itself 32 and the line
// below 16, out of 64. Taps of 0, 0, 21, 22, 21, 0, 0 leave each line unchanged.
GXRenderModeObj GXNtsc480IntDf = GX_MODE(VI_TVMODE_NTSC_INT, 640, 480, 480, 480, VI_XFBMODE_DF, 0, 0, 8, 8, 10, 12, 10, 8, 8);
GXRenderModeObj GXNtsc480Int = GX_MODE(VI_TVMODE_NTSC_INT, 640, 480, 480, 480, VI_XFBMODE_DF, 0, 0, 0, 0, 21, 22, 21, 0, 0);
// 242 drawn lines fill 480 external ones, a vertical scale of about 1.98.
GXRenderModeObj GXNtsc480IntAa = GX_MODE(VI_TVMODE_NTSC_INT, 640, 242, 480, 480, VI_XFBMODE_DF, 0, 1, 4, 8, 12, 16, 12, 8, 4);
GXRenderModeObj GXNtsc480Prog = GX_MODE(VI_TVMODE_NTSC_PROG, 640, 480, 480, 480, VI_XFBMODE_SF, 0, 0, 0, 0, 21, 22, 21, 0, 0);
#undef GX_MODE

void GXAdjustForOverscan(const GXRenderModeObj* in, GXRenderModeObj* out, u16 hor, u16 ver) {
  GXRenderModeObj m = *in;
  // Half-height external buffers lose half as many lines as the display.
  u16 xfbVer = m.xfbHeight < m.viHeight ? ver : u16(ver * 2);
  // With ver 16, GXNtsc480Int loses 32 lines from all three heights and ends at 448. GXNtsc240Ds
  // loses 16 from its 240-line buffers but 32 from the display. GXNtsc480IntAa loses 32 external
  // lines but 16 of its 242 drawn ones.
  u16 efbVer = m.efbHeight < m.xfbHeight ? u16(xfbVer / 2) : xfbVer;
  m.fbWidth = u16(m.fbWidth - hor * 2);
  m.efbHeight = u16(m.efbHeight - efbVer);
  m.xfbHeight = u16(m.xfbHeight - xfbVer);
  m.viXOrigin = u16(m.viXOrigin + hor);
  m.viYOrigin = u16(m.viYOrigin + ver);
  m.viWidth = u16(m.viWidth - hor * 2);
  m.viHeight = u16(m.viHeight - ver * 2);
  *out = m;
}

// ---- [SECTION] FIFO and synchronisation -------------------------------------------------------

GXFifoObj* GXInit(void* base, u32 size) {
  State& s = S();
  s.fifo = {static_cast<u8*>(base), size, 0};
  // ResetState leaves this flag alone; still armed, it would block the next Gate.
  g_breakArmed = false;
  ResetState();
  ResetTextures();
  GX_NOTE("GXInit %u", size);
  return &s.fifo;
}

GXFifoObj* GXGetCPUFifo() { return &S().fifo; }
GXFifoObj* GXGetGPFifo() { return &S().fifo; }

void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr) {
  u8* w = fifo && fifo->base ? fifo->base + fifo->writeOffset : nullptr;
  if (readPtr) *readPtr = w;  // the processor has read everything issued
  if (writePtr) *writePtr = w;
}

void GXFlush() {
  Gate();
  GX_NOTE("GXFlush");
}

namespace {
void RunDrawDoneCallback(void*) {
  if (GXDrawDoneCallback cb = S().drawDoneCb) cb();
}
}  // namespace

void GXSetDrawDone() {
  Gate();
  GX_NOTE("GXSetDrawDone");
  // The callback is looked up again when the interrupt is delivered, so one replaced or cleared in
  // between takes effect.
  if (S().drawDoneCb) PlatRaiseInterrupt(RunDrawDoneCallback, nullptr);
}
void GXWaitDrawDone() {
  Gate();
  GX_NOTE("GXWaitDrawDone");
}
void GXDrawDone() {
  Gate();
  GX_NOTE("GXDrawDone");
}
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback cb) {
  GXDrawDoneCallback old = S().drawDoneCb;
  S().drawDoneCb = cb;
  return old;
}
void GXPixModeSync() {
  Gate();
  GX_NOTE("GXPixModeSync");
}
void GXTexModeSync() {
  Gate();
  GX_NOTE("GXTexModeSync");
}
void GXAbortFrame() {
  GX_NOTE("GXAbortFrame");
  // There is no Gate in this call, as it would block on the very breakpoint being released. The
  // flag is cleared before the wake-up because waiters test it again.
  g_breakArmed = false;
  PlatNotifyWaiters();
}

void GXEnableBreakPt(void* breakPt) {
  GX_NOTE("GXEnableBreakPt");
  (void)breakPt;
  // The address plays no part: the next gated call outside an interrupt waits, wherever the FIFO
  // stands.
  g_breakArmed = true;
}
void GXDisableBreakPt() {
  // The exchange lets one caller see the armed flag, so the callback runs once per arming and not
  // at all when nothing was armed.
  bool was = g_breakArmed.exchange(false);
  if (was) {
    if (GXBreakPtCallback cb = S().breakPtCb) cb();
    PlatNotifyWaiters();
  }
}
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback cb) {
  GXBreakPtCallback old = S().breakPtCb;
  S().breakPtCb = cb;
  return old;
}

void GXInvalidateVtxCache() {
  Gate();
  GX_NOTE("GXInvalidateVtxCache");
}
void GXInvalidateTexAll() {
  Gate();
  GX_NOTE("GXInvalidateTexAll");
  MarkTexturesStale();
}

// Nothing is redirected; the caller gets its own pointer back.
void* GXRedirectWriteGatherPipe(void* ptr) { return ptr; }
void GXRestoreWriteGatherPipe() {}
// Not journaled: it changes how commands reach the back end, not what they draw.
void PlatGXDrawFromAnyThread(GXBool on) { GetBackend()->SetAnyThread(on != GX_FALSE); }
GXBool PlatGXDrawsPictures() { return GetBackend()->WantsVertices() ? GX_TRUE : GX_FALSE; }

GXStats GXGetStats() { return S().stats; }
void GXResetStats() { S().stats = GXStats{}; }
