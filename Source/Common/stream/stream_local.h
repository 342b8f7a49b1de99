// Stream reader internals shared by its files.
#pragma once
#include "Source/Common/stream/stream.h"

// Size, absolute offset and stream of a stored resource; false when the
// resource cannot be streamed (compressed, bad file or index).
bool StreamResInfo(ResFileT* file, s32 index, s32* pSize, s32* pOffset, s32* pStream);
