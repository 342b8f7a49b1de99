// Where a stored resource lies, from the resource manager.
#include "Source/Common/stream/stream_local.h"

bool StreamResInfo(ResResourceFile_t*, s32, s32*, s32*, s32*) { return false; }
