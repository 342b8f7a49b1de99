// Checksum service: checksum types reached through a table of functions, so
// the save system can be handed a type without knowing which one it is.
// The only type is the standard CRC-32 (reflected 0xEDB88320, initial and
// final value all ones; "123456789" gives 0xCBF43926).
#pragma once
#include "platform/types.h"

enum ChecksumErrorE : u32 {
  CHECKSUM_ERROR_NONE = 0,
  CHECKSUM_ERROR_OUTOFMEMORY = 1,
  CHECKSUM_ERROR_INVALIDPARAMETERS = 2,
  CHECKSUM_ERROR_STARTED = 3,
  CHECKSUM_ERROR_NOTSTARTED = 4,
  CHECKSUM_ERROR_INITIALIZED = 5,
  CHECKSUM_ERROR_NOTINITIALIZED = 6,
  CHECKSUM_ERROR_INTERNAL = 7,
};

// The checksum bytes of the last Stop, most significant byte first.
struct ChecksumResult_t {
  u32 uSize;
  u8* pChecksum;
};

// One checksum is Start, one or more Calculate, then Stop.
struct ChecksumType_t {
  ChecksumErrorE (*Init)(u32 memId);
  ChecksumErrorE (*Shutdown)();
  bool (*IsInitialized)();
  ChecksumErrorE (*Start)();
  ChecksumErrorE (*Calculate)(const u8* buffer, u32 length);
  // Hands out the module's result record; its bytes are overwritten by the
  // next Stop, so a caller that keeps them copies them.
  ChecksumErrorE (*Stop)(ChecksumResult_t** result);
  ChecksumErrorE (*GetSize)(u32* size);
};

// The CRC-32 function table.
const ChecksumType_t* ChecksumCRC32QueryType();

// Allocation hooks of the extension layer: the default heap, 32-byte aligned
// when alignment is 32; memId, size and alignment are not used by the free.
void* QilExtMemAlloc(u32 memId, u32 size, u32 alignment);
void QilExtMemFree(u32 memId, void* block, u32 size, u32 alignment);
