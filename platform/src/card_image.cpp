// Card image format: building and checking images. Images come from outside
// (files on the host), so every field is checked before anything follows it.
//
// The system blocks (header and directory, block map) are kept twice, as
// cards do: copy 0 in blocks 0-1, copy 1 in blocks 2-3, each sealed by its own
// checksum and stamped with an update count. A copy whose checksum fails is
// never resealed: it is restored from the other copy, or the card is broken.
#include <cstring>

#include "platform/byteorder.h"
#include "platform/card.h"
#include "platform/src/card_local.h"

namespace platcard {

namespace {
constexpr char kMagic[8] = {'V', 'L', 'T', 'C', 'A', 'R', 'D', 0};
constexpr u32 kVersion = 2;
constexpr size_t kCopyBytes = size_t(2) * CARD_SECTOR_SIZE;

// CRC-32 (reflected 0xEDB88320) eight bytes at a time: every check of an
// image sums both copies of its system blocks.
struct CrcTables {
  u32 t[8][256];
};
constexpr CrcTables MakeCrcTables() {
  CrcTables x{};
  for (u32 i = 0; i < 256; ++i) {
    u32 c = i;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    x.t[0][i] = c;
  }
  for (u32 i = 0; i < 256; ++i)
    for (int k = 1; k < 8; ++k) x.t[k][i] = (x.t[k - 1][i] >> 8) ^ x.t[0][x.t[k - 1][i] & 0xFFu];
  return x;
}
constexpr CrcTables kCrcTables = MakeCrcTables();
constexpr const u32 (&kCrc)[8][256] = kCrcTables.t;

const u8* CopyAt(const std::vector<u8>& img, int copy) { return img.data() + size_t(copy) * kCopyBytes; }

u32 CopyChecksum(const u8* sys) {
  u8 head[CARD_IMAGE_HEADER_SIZE];
  std::memcpy(head, sys, sizeof head);
  plat::put_be32(head + kHdrChecksum, 0);
  u32 crc = Crc32(head, sizeof head, 0);
  return Crc32(sys + CARD_IMAGE_HEADER_SIZE, kCopyBytes - CARD_IMAGE_HEADER_SIZE, crc);
}

}  // namespace

// Every mount and check sums both copies of the system blocks (32 KiB); the
// sum stays quick in unoptimised builds too.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("O2")))
#endif
u32 Crc32(const u8* p, size_t n, u32 crc) {
  crc = ~crc;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const u32 lo = crc ^ (u32(p[i]) | u32(p[i + 1]) << 8 | u32(p[i + 2]) << 16 | u32(p[i + 3]) << 24);
    crc = kCrc[7][lo & 0xFFu] ^ kCrc[6][(lo >> 8) & 0xFFu] ^ kCrc[5][(lo >> 16) & 0xFFu] ^ kCrc[4][lo >> 24] ^
          kCrc[3][p[i + 4]] ^ kCrc[2][p[i + 5]] ^ kCrc[1][p[i + 6]] ^ kCrc[0][p[i + 7]];
  }
  for (; i < n; ++i) crc = (crc >> 8) ^ kCrc[0][(crc ^ p[i]) & 0xFFu];
  return ~crc;
}

bool ValidSize(s32 mbits) {
  return mbits == 4 || mbits == 8 || mbits == 16 || mbits == 32 || mbits == 64 || mbits == 128;
}

u32 UserBlocksFor(s32 mbits) { return u32(mbits) * 16u - CARD_IMAGE_RESERVED_BLOCKS; }

size_t ImageBytesFor(s32 mbits) { return size_t(CARD_IMAGE_SYSTEM_BLOCKS + UserBlocksFor(mbits)) * CARD_SECTOR_SIZE; }

bool HasMagic(const u8* sys) { return std::memcmp(sys, kMagic, 8) == 0; }

s32 HeaderSizeMbits(const u8* sys) {
  if (!HasMagic(sys) || plat::be32(sys + kHdrVersion) != kVersion) return 0;
  s32 mbits = plat::be16(sys + kHdrSizeMbits);
  if (!ValidSize(mbits) || plat::be16(sys + kHdrUserBlocks) != UserBlocksFor(mbits)) return 0;
  if (plat::be32(sys + kHdrSectorSize) != CARD_SECTOR_SIZE) return 0;
  return mbits;
}

CopyState CheckCopy(const std::vector<u8>& img, int copy) {
  if (img.size() < size_t(CARD_IMAGE_SYSTEM_BLOCKS) * CARD_SECTOR_SIZE) return CopyState::Bad;
  const u8* sys = CopyAt(img, copy);
  s32 mbits = HeaderSizeMbits(sys);
  if (!mbits || img.size() != ImageBytesFor(mbits)) return CopyState::Bad;
  if (plat::be32(sys + kHdrChecksum) != CopyChecksum(sys)) return CopyState::Bad;
  return CopyState::Good;
}

CopyVerdict CheckCopies(const std::vector<u8>& img, int* source) {
  const bool good0 = CheckCopy(img, 0) == CopyState::Good;
  // A good copy and its exact double: sound without summing the second.
  if (good0 && std::memcmp(CopyAt(img, 0), CopyAt(img, 1), kCopyBytes) == 0) {
    *source = 0;
    return CopyVerdict::Sound;
  }
  const bool good1 = CheckCopy(img, 1) == CopyState::Good;
  if (!good0 && !good1) return CopyVerdict::Broken;
  if (good0 && good1) {
    // Both sealed but different: the later update wins.
    *source = plat::be32(CopyAt(img, 1) + kHdrUpdate) > plat::be32(CopyAt(img, 0) + kHdrUpdate) ? 1 : 0;
    return CopyVerdict::Stale;
  }
  *source = good0 ? 0 : 1;
  return CopyVerdict::Stale;
}

void RestoreCopies(std::vector<u8>& img, int source) {
  std::memcpy(img.data() + size_t(1 - source) * kCopyBytes, CopyAt(img, source), kCopyBytes);
}

void SealImage(std::vector<u8>& img) {
  u8* sys = img.data();
  plat::put_be32(sys + kHdrUpdate, plat::be32(sys + kHdrUpdate) + 1u);
  plat::put_be32(sys + kHdrChecksum, CopyChecksum(sys));
  RestoreCopies(img, 0);
}

}  // namespace platcard

using namespace platcard;

std::vector<u8> PlatCardFormatImage(s32 sizeMbits, u32 formatTime) {
  if (!ValidSize(sizeMbits)) sizeMbits = 16;
  u32 user = UserBlocksFor(sizeMbits);
  std::vector<u8> img(ImageBytesFor(sizeMbits), 0);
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
  int source = 0;
  const CopyVerdict verdict = CheckCopies(img, &source);
  if (verdict == CopyVerdict::Broken || (verdict == CopyVerdict::Stale && !mend)) return CARD_RESULT_BROKEN;
  // Checked in place on the sound copy; the image changes only once all of
  // it checks.
  const u8* sys = CopyAt(img, source);
  if (plat::be16(sys + kHdrEncoding) != 0) return CARD_RESULT_ENCODING;
  const u32 user = plat::be16(sys + kHdrUserBlocks);
  auto map = [&](u32 b) { return plat::be16(sys + CARD_SECTOR_SIZE + 2 * b); };

  // Every used entry must own a well-formed chain of exactly its length, and
  // no block may belong to two files.
  std::vector<u8> owned(user, 0);
  for (s32 i = 0; i < CARD_MAX_FILE; ++i) {
    const u8* e = sys + CARD_IMAGE_HEADER_SIZE + size_t(i) * CARD_IMAGE_DIRENT_SIZE;
    if (e[kDeGame] == 0xFF) continue;
    u32 start = plat::be16(e + kDeStart);
    u32 len = plat::be16(e + kDeLength);
    if (len == 0 || len > user || start >= user) return CARD_RESULT_BROKEN;
    u32 b = start, count = 0;
    for (;;) {
      if (owned[b]) return CARD_RESULT_BROKEN;
      owned[b] = 1;
      ++count;
      u16 next = map(b);
      if (next == 0) return CARD_RESULT_BROKEN;
      if (next == 0xFFFF) break;
      if (u32(next - 1) >= user || count >= len) return CARD_RESULT_BROKEN;
      b = next - 1u;
    }
    if (count != len) return CARD_RESULT_BROKEN;
  }
  // Blocks marked used that no file owns are lost: a check frees them.
  bool lost = false;
  for (u32 b = 0; b < user && !lost; ++b) lost = !owned[b] && map(b) != 0;
  if (lost && !mend) return CARD_RESULT_BROKEN;
  if (verdict == CopyVerdict::Stale) RestoreCopies(img, source);
  if (lost) {
    for (u32 b = 0; b < user; ++b)
      if (!owned[b] && MapGet(img, b) != 0) MapSet(img, b, 0);
    SealImage(img);
  }
  return CARD_RESULT_READY;
}
