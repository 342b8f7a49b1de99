// Resource manager console layer: the data-cache flush after a load. Host
// caches are coherent with the disc thread's writes, so nothing is flushed.
#include "Source/Common/Resource/res_local.h"

void _ResLLFlushRange(void* /*p*/, u32 /*size*/) {}
