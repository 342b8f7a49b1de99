// CRC-32 checksum type: a 256-entry table in the default heap, one running
// register and one result word; one checksum at a time, main thread only.
#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/Memory/mem.h"
#include "platform/byteorder.h"

namespace {
// Computes a CRC-32 over data fed in pieces and exposes it through a table of function pointers.
// Init builds the lookup table, Start seeds the running register, Calculate folds bytes into it
// and Stop writes out the complement. The table pointer doubles as the initialised flag, so Start,
// Calculate, Stop, GetSize and Shutdown refuse to run while it is null.
constexpr u32 kCRC32Poly = 0xEDB88320u;
constexpr u32 kTableBytes = 256 * sizeof(u32);

struct CheckSumCRC32Info_t {
  u32* pLookupTable;  // null while not initialised
  ChecksumResult_t Result;
  u32 uCRC;
  u32 uMemID;
};

CheckSumCRC32Info_t _CRC32Info{};
// The result bytes, most significant first as the console's native word
// stored them; the save file copies them verbatim.
u8 uCRCResult[4];

ChecksumErrorE _CRC32Init(u32 memId) {
  if (_CRC32Info.pLookupTable) return CHECKSUM_ERROR_INITIALIZED;
  u32* table = static_cast<u32*>(QilExtMemAlloc(memId, kTableBytes, 4));
  if (!table) return CHECKSUM_ERROR_OUTOFMEMORY;
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i;
    // Shifts one byte value through eight bit steps; 128 reaches 1 after seven plain shifts, so
    // its entry is the polynomial itself, 0xEDB88320.
    for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ kCRC32Poly : c >> 1;
    table[i] = c;
  }
  _CRC32Info.pLookupTable = table;
  _CRC32Info.Result = {4, nullptr};
  _CRC32Info.uCRC = 0xFFFFFFFFu;
  _CRC32Info.uMemID = memId;
  return CHECKSUM_ERROR_NONE;
}

ChecksumErrorE _CRC32Shutdown() {
  if (!_CRC32Info.pLookupTable) return CHECKSUM_ERROR_NOTINITIALIZED;
  QilExtMemFree(_CRC32Info.uMemID, _CRC32Info.pLookupTable, kTableBytes, 4);
  _CRC32Info.pLookupTable = nullptr;
  return CHECKSUM_ERROR_NONE;
}

bool _CRC32IsInitialized() { return _CRC32Info.pLookupTable != nullptr; }

ChecksumErrorE _CRC32Start() {
  if (!_CRC32Info.pLookupTable) return CHECKSUM_ERROR_NOTINITIALIZED;
  _CRC32Info.uCRC = 0xFFFFFFFFu;
  return CHECKSUM_ERROR_NONE;
}

ChecksumErrorE _CRC32Calculate(const u8* buffer, u32 length) {
  if (!_CRC32Info.pLookupTable) return CHECKSUM_ERROR_NOTINITIALIZED;
  if (!buffer) return CHECKSUM_ERROR_INVALIDPARAMETERS;
  const u32* table = _CRC32Info.pLookupTable;
  u32 crc = _CRC32Info.uCRC;
  // The register's low byte mixed with the input byte selects the entry. Because the register is
  // stored back afterwards, splitting data over several calls gives the same checksum as one call.
  for (u32 i = 0; i < length; ++i) crc = (crc >> 8) ^ table[(crc ^ buffer[i]) & 0xFFu];
  _CRC32Info.uCRC = crc;
  return CHECKSUM_ERROR_NONE;
}

ChecksumErrorE _CRC32Stop(ChecksumResult_t** result) {
  if (!_CRC32Info.pLookupTable) return CHECKSUM_ERROR_NOTINITIALIZED;
  if (!result) return CHECKSUM_ERROR_INVALIDPARAMETERS;
  // The register itself stays unchanged, so another Start is needed before new data. With no bytes
  // fed, the complement of 0xFFFFFFFF gives 0.
  plat::put_be32(uCRCResult, ~_CRC32Info.uCRC);
  _CRC32Info.Result = {4, uCRCResult};
  *result = &_CRC32Info.Result;
  return CHECKSUM_ERROR_NONE;
}

ChecksumErrorE _CRC32GetSize(u32* size) {
  if (!_CRC32Info.pLookupTable) return CHECKSUM_ERROR_NOTINITIALIZED;
  if (!size) return CHECKSUM_ERROR_INVALIDPARAMETERS;
  *size = 4;
  return CHECKSUM_ERROR_NONE;
}

constexpr ChecksumType_t _ChecksumCRC32Type = {
    _CRC32Init, _CRC32Shutdown, _CRC32IsInitialized, _CRC32Start, _CRC32Calculate, _CRC32Stop, _CRC32GetSize,
};
}  // namespace

const ChecksumType_t* ChecksumCRC32QueryType() { return &_ChecksumCRC32Type; }
