// Card image format: building and checking images. Images come from outside
// (files on the host), so every field is checked before anything follows it.
#include <cstring>

#include "platform/byteorder.h"
#include "platform/card.h"
#include "platform/src/card_local.h"

namespace platcard {

namespace {
constexpr char kMagic[8] = {'V', 'L', 'T', 'C', 'A', 'R', 'D', 0};
constexpr u32 kVersion = 1;
}  // namespace

u32 Crc32(const u8* p, size_t n, u32 crc) {
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

bool ValidSize(s32 mbits) {
  return mbits == 4 || mbits == 8 || mbits == 16 || mbits == 32 || mbits == 64 || mbits == 128;
}

u32 UserBlocksFor(s32 mbits) { return u32(mbits) * 16u - CARD_IMAGE_RESERVED_BLOCKS; }

u32 ImageChecksum(const std::vector<u8>& img) {
  u8 head[CARD_IMAGE_HEADER_SIZE];
  std::memcpy(head, img.data(), sizeof head);
  plat::put_be32(head + kHdrChecksum, 0);
  u32 crc = Crc32(head, sizeof head, 0);
  return Crc32(img.data() + CARD_IMAGE_HEADER_SIZE, 2 * CARD_SECTOR_SIZE - CARD_IMAGE_HEADER_SIZE, crc);
}

void SealImage(std::vector<u8>& img) { plat::put_be32(img.data() + kHdrChecksum, ImageChecksum(img)); }

}  // namespace platcard

using namespace platcard;

std::vector<u8> PlatCardFormatImage(s32 sizeMbits, u32 formatTime) {
  if (!ValidSize(sizeMbits)) sizeMbits = 16;
  u32 user = UserBlocksFor(sizeMbits);
  std::vector<u8> img(size_t(CARD_IMAGE_SYSTEM_BLOCKS + user) * CARD_SECTOR_SIZE, 0);
  std::memcpy(img.data(), kMagic, 8);
  plat::put_be32(img.data() + kHdrVersion, kVersion);
  plat::put_be16(img.data() + kHdrSizeMbits, u16(sizeMbits));
  plat::put_be16(img.data() + kHdrEncoding, 0);
  plat::put_be32(img.data() + kHdrSectorSize, CARD_SECTOR_SIZE);
  plat::put_be16(img.data() + kHdrUserBlocks, u16(user));
  plat::put_be32(img.data() + kHdrFormatTime, formatTime);
  for (s32 i = 0; i < CARD_MAX_FILE; ++i) std::memset(Dirent(img, i), 0xFF, CARD_IMAGE_DIRENT_SIZE);
  SealImage(img);
  return img;
}

s32 PlatCardValidateImage(std::vector<u8>& img, bool mend) {
  if (img.size() < size_t(CARD_IMAGE_SYSTEM_BLOCKS) * CARD_SECTOR_SIZE) return CARD_RESULT_BROKEN;
  if (std::memcmp(img.data(), kMagic, 8) != 0) return CARD_RESULT_BROKEN;
  if (plat::be32(img.data() + kHdrVersion) != kVersion) return CARD_RESULT_BROKEN;
  if (plat::be32(img.data() + kHdrSectorSize) != CARD_SECTOR_SIZE) return CARD_RESULT_BROKEN;
  s32 mbits = plat::be16(img.data() + kHdrSizeMbits);
  if (!ValidSize(mbits)) return CARD_RESULT_BROKEN;
  u32 user = plat::be16(img.data() + kHdrUserBlocks);
  if (user != UserBlocksFor(mbits)) return CARD_RESULT_BROKEN;
  if (img.size() != size_t(CARD_IMAGE_SYSTEM_BLOCKS + user) * CARD_SECTOR_SIZE) return CARD_RESULT_BROKEN;
  if (plat::be16(img.data() + kHdrEncoding) != 0) return CARD_RESULT_ENCODING;

  bool sumOk = plat::be32(img.data() + kHdrChecksum) == ImageChecksum(img);
  if (!sumOk && !mend) return CARD_RESULT_BROKEN;

  // Every used entry must own a well-formed chain of exactly its length, and
  // no block may belong to two files.
  std::vector<u8> owned(user, 0);
  for (s32 i = 0; i < CARD_MAX_FILE; ++i) {
    const u8* e = Dirent(img, i);
    if (e[kDeGame] == 0xFF) continue;
    u32 start = plat::be16(e + kDeStart);
    u32 len = plat::be16(e + kDeLength);
    if (len == 0 || len > user || start >= user) return CARD_RESULT_BROKEN;
    u32 b = start, count = 0;
    for (;;) {
      if (owned[b]) return CARD_RESULT_BROKEN;
      owned[b] = 1;
      ++count;
      u16 next = MapGet(img, b);
      if (next == 0) return CARD_RESULT_BROKEN;
      if (next == 0xFFFF) break;
      if (u32(next - 1) >= user || count >= len) return CARD_RESULT_BROKEN;
      b = next - 1u;
    }
    if (count != len) return CARD_RESULT_BROKEN;
  }
  bool lost = false;
  for (u32 b = 0; b < user; ++b)
    if (!owned[b] && MapGet(img, b) != 0) {
      if (!mend) return CARD_RESULT_BROKEN;
      MapSet(img, b, 0);
      lost = true;
    }
  if (lost || !sumOk) SealImage(img);
  return CARD_RESULT_READY;
}
