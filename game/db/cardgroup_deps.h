// The card manager, save layer, user save file and checksum calls that the
// memory-card, boot and autosave groups make, in one place.
#pragma once
#include "platform/types.h"

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "game/db/dbutil.h"
#include "game/db/savefile.h"
#include "game/db/userfile.h"

// ---- save layer calls not in savefile.h (game/db/savefile_sys.cpp)
// Stores the icon and comment addresses of the open save file.
int LLmcWriteSys(int handle, u32 iconAddr, u32 commentAddr);
// A byte size as a block count text; a suffix follows " block(s) " when given.
void LLmcStringFormatSize(s32 bytes, char* text, u32 max, const char* suffix);
