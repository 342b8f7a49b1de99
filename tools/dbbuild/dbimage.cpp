// Database image helpers: CRC repair for fixtures and fuzzing.
#include "dbbuild/dbimage.h"

#include "Source/Common/q7db/q7db_local.h"
#include "platform/byteorder.h"

namespace dbbuild {
// Reseals an edited image front to back: the header's CRC, the table list's, then two per table
// block.
bool FixImageCRCs(u8* img, size_t size) {
  if (size < 28) return false;
  plat::put_be32(&img[20], _QDbIOCRC32(img, 20, 0xFFFFFFFFu));
  u32 n = plat::be32(&img[16]);
  // Computed in 64 bits so that a huge table count cannot wrap and pass the size check.
  u64 listEnd = 24 + u64(n) * 8;
  if (listEnd + 4 > size) return false;
  plat::put_be32(&img[listEnd], _QDbIOCRC32(&img[24], u32(n * 8), 0xFFFFFFFFu));
  u64 area = listEnd + 4;
  for (u32 i = 0; i < n; ++i) {
    u64 start = area + plat::be32(&img[24 + 8 * i + 4]);
    u64 end = i + 1 < n ? area + plat::be32(&img[24 + 8 * (i + 1) + 4]) : size;
    // A block needs 40 bytes: 32 of record, its CRC, a possibly empty body and the body's CRC.
    // Smaller or out-of-range blocks stay untouched.
    if (start + 40 > end || end > size) continue;
    plat::put_be32(&img[start + 32], _QDbIOCRC32(&img[start], 32, 0xFFFFFFFFu));
    plat::put_be32(&img[end - 4], _QDbIOCRC32(&img[start + 36], u32(end - 4 - start - 36), 0xFFFFFFFFu));
  }
  return true;
}
}  // namespace dbbuild
