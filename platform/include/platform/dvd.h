// Host stand-in for the console's disc library: a host folder is the disc.
//
// Names are matched case-insensitively, one path component at a time. Reads
// are queued by priority (smaller first, first come first served among
// equals) and served one at a time by the drive thread; each completion runs
// as a disc interrupt (platform/interrupt.h). Drive states and read failures
// can be injected, and completions can be held and released, so tests and the
// script timeline can drive the disc-error screen.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

// Drive states reported by DVDGetDriveStatus.
enum : s32 {
  DVD_STATE_FATAL_ERROR = -1,
  DVD_STATE_END = 0,
  DVD_STATE_BUSY = 1,
  DVD_STATE_WAITING = 2,
  DVD_STATE_COVER_CLOSED = 3,
  DVD_STATE_NO_DISK = 4,
  DVD_STATE_COVER_OPEN = 5,
  DVD_STATE_WRONG_DISK = 6,
  DVD_STATE_MOTOR_STOPPED = 7,
  DVD_STATE_PAUSING = 8,
  DVD_STATE_IGNORED = 9,
  DVD_STATE_CANCELED = 10,
  DVD_STATE_RETRY = 11,
};

// Results handed to a read's completion.
enum : s32 {
  DVD_RESULT_GOOD = 0,
  DVD_RESULT_FATAL_ERROR = -1,
  DVD_RESULT_IGNORED = -2,
  DVD_RESULT_CANCELED = -3,
};

// Read priorities (smaller runs first).
enum : s32 { DVD_PRIO_HIGHEST = 0, DVD_PRIO_HIGH = 1, DVD_PRIO_MEDIUM = 2, DVD_PRIO_LOW = 3 };

struct DVDFileInfo;
// result: bytes read (0 or more) or a DVD_RESULT_* failure.
using DVDCallback = void (*)(s32 result, DVDFileInfo* fileInfo);

struct DVDFileInfo {
  u32 startAddr;     // host file id while open
  u32 length;        // file length in bytes; 0 while closed
  DVDCallback callback;
};

// Opens the named file (case-insensitive); fills length. 1 on success, 0 if the
// disc has no such file.
s32 DVDOpen(const char* fileName, DVDFileInfo* fileInfo);
s32 DVDClose(DVDFileInfo* fileInfo);
// Queues a read of length bytes at offset into addr. Reading beyond the file's
// end delivers zeroes (the disc holds data past every file). 1 if queued.
s32 DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* addr, s32 length, s32 offset, DVDCallback callback, s32 prio);
s32 DVDGetDriveStatus();

// ---- host control ----------------------------------------------------------

// Sets the folder that serves as the disc. Open files keep their handles.
// The drive starts: the host disc is a folder and needs nothing more.
void DVDInit();
void PlatDvdSetRoot(const char* dir);
const std::string& PlatDvdGetRoot();

// Injects a drive state (DVD_STATE_*). While it is one of no disc, cover open,
// wrong disc, retry or fatal error, no read is served; DVD_STATE_END clears it.
void PlatDvdSetDriveState(s32 state);
// Registers the script word `disc <state>`: ready, no-disc, cover-open,
// wrong-disc, retry or fatal.
void PlatDvdRegisterScript();

// The next n reads served fail with DVD_RESULT_FATAL_ERROR.
void PlatDvdFailReads(s32 n);

// Hold: queued reads wait until released. PlatDvdRelease(n) lets n more reads
// be served while held.
void PlatDvdHold(bool hold);
void PlatDvdRelease(s32 n);
// Reads queued and not yet served.
s32 PlatDvdQueuedReads();
// Blocks (yielding) until the drive thread has no read queued or being served.
void PlatDvdWaitIdle();

struct PlatDvdReadRecord {
  std::string name;  // the disc name the file was opened with
  s32 offset;
  s32 length;
  s32 prio;
};
// The drive's journal: the names asked of DVDOpen (found or not) and every
// read served, in order. Each keeps its last 4096 entries.
std::vector<std::string> PlatDvdOpenLog();
std::vector<PlatDvdReadRecord> PlatDvdReadLog();
void PlatDvdClearLogs();
