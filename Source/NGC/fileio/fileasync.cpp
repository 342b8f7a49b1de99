// Disc-error screen: modal, on the main thread, while the drive is in an
// error state. System time is frozen for as long as it shows.
#include "Source/Common/fileio/fileasync.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "Source/Common/Font/font.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/glib/glib.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/system/sys.h"
#include "Source/Common/viewport/viewport.h"
#include "Source/NGC/fileio/fs_cli.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "platform/hostalloc.h"
#include "platform/stop.h"
#include "platform/vi.h"

namespace {

f32 _File_FontColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char* _File_strGameName = nullptr;
u8 _bFileFontInitialized = 0;
Font_t* _FileErrorFont = nullptr;
u8 _File_bSavedVIInt = 1;
u8 _File_bMatrixPushed = 0;

FileErrorScreenOps g_defaultOps;
FileErrorScreenOps* g_ops = &g_defaultOps;

std::mutex g_journalLock;
std::deque<FileErrorJournalEntry> g_journal;

VIRetraceCallback g_savedPre = nullptr;
VIRetraceCallback g_savedPost = nullptr;

thread_local bool tl_InErrorScreen = false;

std::atomic<void (*)(const char*)> g_log{nullptr};

// The drive state as the script word "disc" names it.
const char* StateName(s32 s) {
  switch (s) {
    case DVD_STATE_NO_DISK: return "no-disc";
    case DVD_STATE_COVER_OPEN: return "cover-open";
    case DVD_STATE_WRONG_DISK: return "wrong-disc";
    case DVD_STATE_RETRY: return "retry";
    case DVD_STATE_FATAL_ERROR: return "fatal";
    case DVD_STATE_END: return "ready";
    case DVD_STATE_BUSY: return "ready";  // reading again
    default: return "unknown";
  }
}

struct ErrorLines {
  const char* line[3];
};

// The texts are in the built-in font's 8-bit encoding.
ErrorLines LinesFor(s32 state) {
  switch (state) {
    case DVD_STATE_NO_DISK:
    case DVD_STATE_WRONG_DISK:
      return {{"Please insert the", _File_strGameName ? _File_strGameName : "appropriate", "Game Disc."}};
    case DVD_STATE_COVER_OPEN:
      return {{"The Disc Cover is open.", "If you want to continue the game,", "please close the Disc Cover."}};
    case DVD_STATE_RETRY:
      return {{"The Game Disc could not be read.", "Please read the",
               "Instruction Booklet for more information."}};
    default:
      return {{"An error has occurred.", "Turn the power off and refer to the",
               "Instruction Booklet for further instructions."}};
  }
}

bool IsErrorState(s32 s) {
  return s == DVD_STATE_NO_DISK || s == DVD_STATE_COVER_OPEN || s == DVD_STATE_WRONG_DISK ||
         s == DVD_STATE_RETRY || s == DVD_STATE_FATAL_ERROR;
}

void Note(const char* op) { FileErrorScreenRecord({op, "", 0, 0, 0, 0, 0}); }

// The screen draws only once the graphics driver runs; the text only once the
// font module has the error font and the viewport stack holds its matrix.
bool CanDraw() { return GlibIsActive() != 0; }
bool CanDrawText() { return CanDraw() && _FileErrorFont && FontIsActive() && _File_bMatrixPushed; }

// The plain 2D pass of the error screen.
void SetUp2D() {
  Mtx44 unit44 = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  Mtx unit = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXSetProjection(unit44, GX_ORTHOGRAPHIC);
  GXLoadPosMtxImm(unit, GX_PNMTX0);
  GXLoadNrmMtxImm(unit, GX_PNMTX0);
  GXLoadTexMtxImm(unit, GX_TEXMTX0, GX_MTX3x4);
  GXSetCurrentMtx(GX_PNMTX0);
  GXSetViewport(0.0f, 0.0f, 640.0f, 448.0f, 0.0f, 1.0f);
  GXSetCullMode(GX_CULL_NONE);
  GXSetCoPlanar(GX_FALSE);
  GXSetScissor(0, 0, 640, 448);
  const GXColor black = {0, 0, 0, 0}, white = {255, 255, 255, 255};
  GXSetNumChans(1);
  GXSetChanCtrl(GX_COLOR0A0, GX_DISABLE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanCtrl(GX_COLOR1A1, GX_DISABLE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
  GXSetChanAmbColor(GX_COLOR0A0, black);
  GXSetChanMatColor(GX_COLOR0A0, white);
  GXSetChanAmbColor(GX_COLOR1A1, black);
  GXSetChanMatColor(GX_COLOR1A1, white);
  GXClearVtxDesc();
  GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
  GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
  GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
  GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
  GXSetNumTexGens(0);
  GXSetNumTevStages(1);
}

}  // namespace

// ---- default drawing interface ----------------------------------------------
// Journals every call (for tests) and draws through the graphics driver and
// the built-in font.
void FileErrorScreenOps::DrawDone() {
  Note("DrawDone");
  if (CanDraw()) GlibSyncFrame();
}
void FileErrorScreenOps::StopMotors() { Note("StopMotors"); }
void FileErrorScreenOps::Begin2D() {
  Note("Begin2D");
  if (CanDraw()) {
    SetUp2D();
    GlibSetClear(1);
    _File_bSavedVIInt = GlibGetVIInt();
    GlibSetVIInt(0);
  }
  // The retrace work stops: no system time, no breakpoint release, no loading pictures.
  g_savedPre = VISetPreRetraceCallback(nullptr);
  g_savedPost = VISetPostRetraceCallback(nullptr);
  _File_bMatrixPushed = 0;
  if (VptIsActive() && MatGetStackPtrFromIndex(VptGetMatrixStack())) {
    MatSetStack(VptGetMatrixStack());
    MatPushUnit();
    MatScaleRow(1.0f / 680.0f, -1.0f / 448.0f, 1.0f);
    _File_bMatrixPushed = 1;
  }
}
void FileErrorScreenOps::CheckReset() {
  Note("CheckReset");
  SysCheckReset();
}
void FileErrorScreenOps::FontReset() {
  Note("FontReset");
  if (FontIsActive()) FontResetRenderState();
}
void FileErrorScreenOps::FontSetColor(const f32* rgba) {
  FileErrorScreenRecord({"FontSetColor", "", rgba[0], rgba[1], rgba[2], 0, 0});
  if (FontIsActive()) FontSetRenderColor(FONT_COLORTYPE_BASE, rgba);
}
void FileErrorScreenOps::FontBegin() {
  Note("FontBegin");
  if (CanDrawText()) FontLLRenderBegin();
}
void FileErrorScreenOps::FontDraw(const char* text, s32 flags, f32 x, f32 y, f32 z, s32 wrap) {
  FileErrorScreenRecord({"FontDraw", text, x, y, z, flags, wrap});
  if (!CanDrawText()) return;
  const Vec3_t pos = {x, y, z};
  FontLLRenderText(_FileErrorFont, text, flags, wrap, &pos);
}
void FileErrorScreenOps::Swap() {
  Note("Swap");
  if (CanDraw()) {
    GlibFinishRender();
    GlibSwapBuffers();  // waits for the retrace: interrupt handling is off
  } else {
    VIWaitForRetrace();
  }
}
void FileErrorScreenOps::End2D() {
  Note("End2D");
  if (_File_bMatrixPushed) {
    MatSetStack(VptGetMatrixStack());
    MatPop();
    _File_bMatrixPushed = 0;
  }
  VISetPreRetraceCallback(g_savedPre);
  VISetPostRetraceCallback(g_savedPost);
  if (CanDraw()) GlibSetVIInt(_File_bSavedVIInt);
}

FileErrorScreenOps* FileAsyncSetErrorScreenOps(FileErrorScreenOps* ops) {
  FileErrorScreenOps* old = g_ops;
  g_ops = ops ? ops : &g_defaultOps;
  return old == &g_defaultOps ? nullptr : old;
}

// The journal outlives every run's heaps: it lives in host memory.
void FileErrorScreenRecord(const FileErrorJournalEntry& entry) {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> g(g_journalLock);
  if (g_journal.size() >= 4096) g_journal.pop_front();
  g_journal.push_back(entry);
}

std::vector<FileErrorJournalEntry> FileErrorScreenJournal() {
  std::lock_guard<std::mutex> g(g_journalLock);
  return {g_journal.begin(), g_journal.end()};
}

void FileErrorScreenClearJournal() {
  plat::HostAllocScope host;
  std::lock_guard<std::mutex> g(g_journalLock);
  g_journal.clear();
}

// ---- the screen -----------------------------------------------------------------
void FileAsyncSetErrorColor(const f32* FontColor) {
  for (int i = 0; i < 4; ++i) _File_FontColor[i] = FontColor[i];
}

void FileAsyncSetErrorGameName(const char* pGameName) { _File_strGameName = pGameName; }

void FileAsyncSetLogFunc(void (*log)(const char* line)) { g_log = log; }

void FileInitErrorMessages(const char*, s32) {
  // Font 0 from the built-in image, once per start of the font module (the
  // heaps may be new since the last one).
  if (!FontIsActive()) return;
  if (Font_t* existing = FontCreateFont(0)) {
    FontDestroyFont(existing);
    if (_FileErrorFont) return;
  }
  _FileErrorFont = nullptr;
  // The graphics library reads texels from console memory only: a heap copy.
  void* image = MemAllocMem(kSystemFontSize, MEM_FLAG_ALIGN32, 0);
  if (!image) return;
  std::memcpy(image, _SystemFontData, kSystemFontSize);
  if (FontAddFontFromBuffer(nullptr, 0, image, kSystemFontSize) != 0) {
    MemFree(image);
    return;
  }
  _FileErrorFont = FontCreateFont(0);
  if (_FileErrorFont) FontUploadTextures(_FileErrorFont, 0);
  _bFileFontInitialized = _FileErrorFont ? 1 : 0;
}

void FileAsyncCheckError() {
  // The disc thread never shows the screen, and the screen never nests.
  if (tl_InErrorScreen || CDVD_onCompletionThread()) return;
  s32 state = DVDGetDriveStatus();
  if (!IsErrorState(state)) return;
  tl_InErrorScreen = true;

  u32 savedTime = SysGetSystemTime();
  FileErrorScreenOps& ops = *g_ops;
  ops.DrawDone();
  ops.StopMotors();
  ops.Begin2D();

  ErrorLines lines = LinesFor(state);
  const auto log = g_log.load();
  char text[320];
  if (log) {
    std::snprintf(text, sizeof text, "disc: the drive reports %s: the disc-error screen shows \"%s\" \"%s\" \"%s\"",
                  StateName(state), lines.line[0], lines.line[1], lines.line[2]);
    log(text);
  }
  const u32 firstRetrace = VIGetRetraceCount();
  const f32 ys[3] = {-40.0f, 0.0f, 40.0f};
  s32 status;
  do {
    // Reset works on every screen but the fatal one.
    if (state != DVD_STATE_FATAL_ERROR) ops.CheckReset();
    status = DVDGetDriveStatus();
    ops.FontReset();
    ops.FontSetColor(_File_FontColor);
    ops.FontBegin();
    for (int i = 0; i < 3; ++i) ops.FontDraw(lines.line[i], 1, 0.0f, ys[i], -0.4f, 0);
    ops.Swap();
    // The screen holds the frame until the drive recovers, so a stop asked
    // meanwhile (a signal, the window's close) cannot wait for the main
    // loop: it ends the run here with the stop's exit code.
    const PlatStopReason stop = PlatStopRequested();
    if (stop != PlatStopReason::kNone) {
      std::fprintf(stderr, "veltra: stop asked by %s while the disc-error screen shows; ending at once\n",
                   PlatStopReasonText(stop));
      std::fflush(nullptr);
      std::_Exit(PlatStopExitCode(stop));
    }
  } while (status == state);
  if (log) {
    std::snprintf(text, sizeof text, "disc: the drive reports %s: the disc-error screen is left after %u retraces",
                  StateName(status), unsigned(VIGetRetraceCount() - firstRetrace));
    log(text);
  }

  ops.FontReset();
  ops.FontSetColor(_File_FontColor);
  ops.FontBegin();
  ops.FontDraw("Loading...", 1, 0.0f, 0.0f, -0.4f, 0);
  ops.Swap();
  ops.End2D();
  SysSetSystemTime(savedTime);
  tl_InErrorScreen = false;
}
