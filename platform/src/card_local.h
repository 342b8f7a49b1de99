// Card image layout shared by the card library and its image checks.
#pragma once
#include <vector>

#include "platform/byteorder.h"
#include "platform/card.h"

namespace platcard {

// Header fields (byte offsets in block 0).
enum : u32 {
  kHdrVersion = 8,
  kHdrSizeMbits = 12,
  kHdrEncoding = 14,
  kHdrSectorSize = 16,
  kHdrUserBlocks = 20,
  kHdrFormatTime = 24,
  kHdrChecksum = 28,
  kHdrUpdate = 32,  // counts the seals, so the later of two sound copies wins
};
// Directory entry fields; a first game byte of 0xFF marks a free entry.
enum : u32 {
  kDeGame = 0,
  kDeCompany = 4,
  kDeBanner = 6,
  kDePermission = 7,
  kDeName = 8,
  kDeTime = 40,
  kDeIconAddr = 44,
  kDeIconFormat = 48,
  kDeIconSpeed = 50,
  kDeCommentAddr = 52,
  kDeStart = 56,
  kDeLength = 58,
};
inline constexpr u8 kPermPublic = 0x04;

inline u8* Dirent(std::vector<u8>& img, s32 i) {
  return img.data() + CARD_IMAGE_HEADER_SIZE + size_t(i) * CARD_IMAGE_DIRENT_SIZE;
}
inline u16 MapGet(const std::vector<u8>& img, u32 b) { return plat::be16(img.data() + CARD_SECTOR_SIZE + 2 * b); }
inline void MapSet(std::vector<u8>& img, u32 b, u16 v) { plat::put_be16(img.data() + CARD_SECTOR_SIZE + 2 * b, v); }
inline u8* Block(std::vector<u8>& img, u32 b) {
  return img.data() + size_t(CARD_IMAGE_SYSTEM_BLOCKS + b) * CARD_SECTOR_SIZE;
}
inline u32 UserBlocks(const std::vector<u8>& img) { return plat::be16(img.data() + kHdrUserBlocks); }

u32 Crc32(const u8* p, size_t n, u32 crc);
bool ValidSize(s32 mbits);
u32 UserBlocksFor(s32 mbits);
// Bytes of a whole image of sizeMbits.
size_t ImageBytesFor(s32 mbits);
// True when a copy of the system blocks starts with the image's magic.
bool HasMagic(const u8* sys);
// The card size a copy's header states (0 when the header is not sane).
s32 HeaderSizeMbits(const u8* sys);

enum class CopyState { Good, Bad };
// A copy is good when its header is sane, states the image's size and its
// checksum matches.
CopyState CheckCopy(const std::vector<u8>& img, int copy);
enum class CopyVerdict {
  Sound,   // both copies good and equal
  Stale,   // one copy to restore from *source
  Broken,  // neither copy good
};
CopyVerdict CheckCopies(const std::vector<u8>& img, int* source);
// Copies the system blocks of copy source over the other copy.
void RestoreCopies(std::vector<u8>& img, int source);
// Counts an update, seals copy 0 and copies it over copy 1.
void SealImage(std::vector<u8>& img);

}  // namespace platcard
