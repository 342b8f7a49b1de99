// Where a stored resource lies, from the resource manager.
#include "Source/Common/Resource/res.h"
#include "Source/Common/stream/stream_local.h"

bool StreamResInfo(ResFileT* file, s32 index, s32* pSize, s32* pOffset, s32* pStream) {
  u32 size = 0, offset = 0;
  s32 stream = -1;
  if (!file || index < 0 || ResGetStreamInfo(file, u32(index), &size, &offset, &stream) != 0) return false;
  *pSize = s32(size);
  *pOffset = s32(offset);
  *pStream = stream;
  return true;
}
