// Memory dump hooks of the start-up sequence; they do nothing on this build.
#pragma once
#include "platform/types.h"

void MemDumpInit();
void MemDumpShutdown();
void MemDumpTrackLowPoints(u8 bTrack);
