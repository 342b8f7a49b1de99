// Development-host device: empty in this program; every call returns 0.
#pragma once
#include "platform/types.h"

void FileHostInit();
s32 FileHostOpen(const char* name, s32 mode);
s32 FileHostClose(s32 handle);
s32 FileHostSeek(s32 handle, s32 offset, s32 origin);
s32 FileHostRead(s32 handle, void* buffer, s32 size);
s32 FileHostWrite(s32 handle, const void* buffer, s32 size);
