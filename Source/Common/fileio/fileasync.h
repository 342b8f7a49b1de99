// Disc-error screen: takes over the display while the drive reports no disc,
// an open cover, a wrong disc, a read retry or a fatal error, and hands it
// back once the drive's state changes.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

// Shows the error screen while the drive is in an error state; returns at
// once otherwise. Called once per frame, from every blocking wait and from
// the system's release-time service. Main thread only.
void FileAsyncCheckError();
// Receives a line when the screen comes up (the drive's state and the text)
// and when it is left (none by default).
void FileAsyncSetLogFunc(void (*log)(const char* line));
// Error text colour: four floats r, g, b, a (default white).
void FileAsyncSetErrorColor(const f32* FontColor);
// The game title shown on the insert-disc screen; kept, not copied.
void FileAsyncSetErrorGameName(const char* pGameName);
// Builds the error font once; both arguments are ignored.
void FileInitErrorMessages(const char* FileName, s32 FontNum);
// Checks reset and disc errors; 1 until a disc device was found at start-up.
u8 FileHostCheckActive();

// ---- drawing ---------------------------------------------------------------
// The screen draws through this interface: the graphics, pad and font modules
// sit behind it. The default one journals every call (FileErrorScreenJournal),
// checks reset through the system service and waits a retrace per swap.
class FileErrorScreenOps {
 public:
  virtual ~FileErrorScreenOps() = default;
  // Graphics pipe drained, rumble of all four ports stopped hard.
  virtual void DrawDone();
  virtual void StopMotors();
  // The plain 2D pass; frame clearing on; video interrupt handling and the
  // engine's retrace callback off; unit matrix scaled 1/680, -1/448, 1 pushed.
  virtual void Begin2D();
  virtual void CheckReset();
  virtual void FontReset();
  virtual void FontSetColor(const f32* rgba);
  virtual void FontBegin();
  virtual void FontDraw(const char* text, s32 flags, f32 x, f32 y, f32 z, s32 wrap);
  virtual void Swap();
  // Matrix popped, video interrupt handling and retrace callback back on.
  virtual void End2D();
};

struct FileErrorJournalEntry {
  std::string op;    // "DrawDone", "FontDraw", "Swap", ...
  std::string text;  // FontDraw's text
  f32 x, y, z;
  s32 flags;
  s32 wrap;
};

// Installs the drawing interface (null: the default). Returns the previous.
FileErrorScreenOps* FileAsyncSetErrorScreenOps(FileErrorScreenOps* ops);
// The default interface's journal (its last 4096 calls).
std::vector<FileErrorJournalEntry> FileErrorScreenJournal();
void FileErrorScreenClearJournal();
// Records a call in the journal; the default interface's methods use it.
void FileErrorScreenRecord(const FileErrorJournalEntry& entry);
