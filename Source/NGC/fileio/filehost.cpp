// Development-host device stubs.
#include "Source/NGC/fileio/filehost.h"

// Placeholder device that keeps no state: open yields handle 0 and transfers report 0 bytes.
void FileHostInit() {}
s32 FileHostOpen(const char*, s32) { return 0; }
s32 FileHostClose(s32) { return 0; }
s32 FileHostSeek(s32, s32, s32) { return 0; }
s32 FileHostRead(s32, void*, s32) { return 0; }
s32 FileHostWrite(s32, const void*, s32) { return 0; }
