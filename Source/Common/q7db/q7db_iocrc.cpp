// The image checksum: CRC-32 with polynomial 0x04C11DB7, most significant
// bit first, no reflection and no final inversion.
#include "Source/Common/q7db/q7db_local.h"

namespace {
u32 g_crcTable[256];
bool g_crcReady = false;

void _QDbIOInitCRCTable() {
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i << 24;
    for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    g_crcTable[i] = c;
  }
  g_crcReady = true;
}
}  // namespace

u32 _QDbIOCRC32(const void* buffer, u32 length, u32 previous) {
  if (!g_crcReady) _QDbIOInitCRCTable();
  const u8* p = static_cast<const u8*>(buffer);
  u32 crc = previous;
  for (u32 i = 0; i < length; ++i) crc = (crc << 8) ^ g_crcTable[(crc >> 24) ^ p[i]];
  return crc;
}
