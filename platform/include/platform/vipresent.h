// Presenters: how the host shows the external frame buffer the display scans
// out. None by default; PNG files (--dump DIR) and an SDL2 window (--window)
// can be added. A frame is presented at the retrace after a display copy or
// a data-cache flush over the shown buffer wrote a picture, or when the shown
// buffer or blanking changed.
#pragma once
#include <string>

#include "platform/types.h"
#include "platform/vi.h"

// Picture size of a presented frame: the display, with black bands where the
// external buffer does not reach.
inline constexpr u32 kPresentWidth = 640;
inline constexpr u32 kPresentHeight = 480;

// Writes frame_<retrace>.png into dir for every presented frame; false with a
// message when the folder is not writable or PNG support is not built in.
bool PlatVideoDumpTo(const char* dir, std::string* error);
// Frames the dump could not write (the disc full, the folder gone); such a
// frame leaves no file.
u32 PlatVideoFramesNotWritten();
// Opens a window showing every presented frame; false with a message when
// there is no display or no SDL2 support.
bool PlatVideoOpenWindow(std::string* error);
// Stops every presenter (the window closes).
void PlatVideoStopPresenters();
// Frames presented so far.
u32 PlatVideoFramesPresented();

// Converts what the display shows into 640x480 RGB8.
void PlatVideoPicture(const VIRenderMode* mode, const void* xfb, bool black, u8* rgb);

// The command-line options of the presenters.
struct PlatVideoOptions {
  std::string dumpDir;  // --dump DIR
  bool window = false;  // --window
};
// Takes arg (and value, when it needs one) if it is a presenter option:
// returns 0 when not, 1 or 2 for the words used, -1 with *error when the
// value is missing.
int PlatVideoTakeOption(const char* arg, const char* value, PlatVideoOptions* out, std::string* error);
// Usage text of the options, e.g. for --help.
const char* PlatVideoOptionsUsage();
// Starts the presenters the options ask for; false with *error when one
// cannot start.
bool PlatVideoApplyOptions(const PlatVideoOptions& options, std::string* error);
