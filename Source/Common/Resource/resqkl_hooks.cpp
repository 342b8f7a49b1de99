// Loose-file override, resource cache and tracker: the hooks the resource
// manager calls on every open and load. This program never switches them on,
// so each answers as the switched-off service does.
#include "Source/Common/Resource/resqkl.h"

u32 ResLooseFileExists(ResFileT*, u32) { return 0; }
u32 ResLooseFileGetSize(ResFileT*, u32, u32*) { return 0; }
s32 ResLooseFileOpen(ResFileT*, u32) { return -1; }

void ResCacheSetDevice(s32) {}
u32 ResCacheOpen(ResFileT*, const char*) { return 0; }
void ResCacheClose(ResFileT*) {}
void ResCacheUpdateState(ResFileT*) {}
u32 ResCacheWrite(ResFileT*, u32, u32, const void*, u32) { return 0; }

void ResTrackResource(u32, const void*) {}
void ResTrackLabel(const char*) {}
