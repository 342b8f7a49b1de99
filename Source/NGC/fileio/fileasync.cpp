// Disc-error screen: modal, on the main thread, while the drive is in an
// error state. System time is frozen for as long as it shows.
#include "Source/Common/fileio/fileasync.h"

#include <deque>
#include <mutex>

#include "Source/Common/system/sys.h"
#include "Source/NGC/fileio/fs_cli.h"
#include "platform/dvd.h"
#include "platform/vi.h"

namespace {

f32 _File_FontColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const char* _File_strGameName = nullptr;
u8 _bFileFontInitialized = 0;

FileErrorScreenOps g_defaultOps;
FileErrorScreenOps* g_ops = &g_defaultOps;

std::mutex g_journalLock;
std::deque<FileErrorJournalEntry> g_journal;

VIRetraceCallback g_savedPre = nullptr;
VIRetraceCallback g_savedPost = nullptr;

thread_local bool tl_InErrorScreen = false;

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

}  // namespace

// ---- default drawing interface ----------------------------------------------
void FileErrorScreenOps::DrawDone() { Note("DrawDone"); }
void FileErrorScreenOps::StopMotors() { Note("StopMotors"); }
void FileErrorScreenOps::Begin2D() {
  Note("Begin2D");
  g_savedPre = VISetPreRetraceCallback(nullptr);
  g_savedPost = VISetPostRetraceCallback(nullptr);
}
void FileErrorScreenOps::CheckReset() {
  Note("CheckReset");
  SysCheckReset();
}
void FileErrorScreenOps::FontReset() { Note("FontReset"); }
void FileErrorScreenOps::FontSetColor(const f32* rgba) {
  FileErrorScreenRecord({"FontSetColor", "", rgba[0], rgba[1], rgba[2], 0, 0});
}
void FileErrorScreenOps::FontBegin() { Note("FontBegin"); }
void FileErrorScreenOps::FontDraw(const char* text, s32 flags, f32 x, f32 y, f32 z, s32 wrap) {
  FileErrorScreenRecord({"FontDraw", text, x, y, z, flags, wrap});
}
void FileErrorScreenOps::Swap() {
  Note("Swap");
  VIWaitForRetrace();
}
void FileErrorScreenOps::End2D() {
  Note("End2D");
  VISetPreRetraceCallback(g_savedPre);
  VISetPostRetraceCallback(g_savedPost);
}

FileErrorScreenOps* FileAsyncSetErrorScreenOps(FileErrorScreenOps* ops) {
  FileErrorScreenOps* old = g_ops;
  g_ops = ops ? ops : &g_defaultOps;
  return old == &g_defaultOps ? nullptr : old;
}

void FileErrorScreenRecord(const FileErrorJournalEntry& entry) {
  std::lock_guard<std::mutex> g(g_journalLock);
  if (g_journal.size() >= 4096) g_journal.pop_front();
  g_journal.push_back(entry);
}

std::vector<FileErrorJournalEntry> FileErrorScreenJournal() {
  std::lock_guard<std::mutex> g(g_journalLock);
  return {g_journal.begin(), g_journal.end()};
}

void FileErrorScreenClearJournal() {
  std::lock_guard<std::mutex> g(g_journalLock);
  g_journal.clear();
}

// ---- the screen -----------------------------------------------------------------
void FileAsyncSetErrorColor(const f32* FontColor) {
  for (int i = 0; i < 4; ++i) _File_FontColor[i] = FontColor[i];
}

void FileAsyncSetErrorGameName(const char* pGameName) { _File_strGameName = pGameName; }

void FileInitErrorMessages(const char*, s32) {
  // The error font comes from the font module, which is not built yet; the
  // screen draws through its interface either way.
  _bFileFontInitialized = 1;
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
  } while (status == state);

  ops.FontReset();
  ops.FontSetColor(_File_FontColor);
  ops.FontBegin();
  ops.FontDraw("Loading...", 1, 0.0f, 0.0f, -0.4f, 0);
  ops.Swap();
  ops.End2D();
  SysSetSystemTime(savedTime);
  tl_InErrorScreen = false;
}
