// Disc client: opens disc files into slots and reads them through one bounce
// buffer, one read in flight, completing on the disc read-completion thread.
#pragma once
#include "platform/types.h"

inline constexpr s32 CDVD_BOUNCE_SIZE = 32768;
inline constexpr s32 CDVD_NAME_SIZE = 64;

// Returns the number of disc file slots.
s32 CDVD_init(s32 maxopen, s32 maxfiles, const char* directory, void (*cbfunc)(s32));
// Stops and joins the completion thread after the read in flight, closes the
// slots and frees the client's memory.
void CDVD_shutdown();
// Opens a disc file: 1 with *handle = slot + 1, or 0 with *handle = 0.
s32 CDVD_open(const char* filename, s32 mode, s32* handle);
s32 CDVD_close(s32 handle);
// Issues a read; returns the byte count issued (0 when nothing could be).
s32 CDVD_read(s32 handle, void* buf, s32 offset, s32 bytes);
// The file's length, also stored in *size; 0 for a bad handle.
s32 CDVD_getattrfromhandle(s32 handle, const char* name, s32* size);
// Writes the normalised disc name: one leading '/' dropped, '\' turned to
// '/', other characters upper-cased. 0 when it does not fit in 64 bytes.
s32 CDVD_normalise(const char* filename, char* out64);
// True on the disc read-completion thread.
bool CDVD_onCompletionThread();
