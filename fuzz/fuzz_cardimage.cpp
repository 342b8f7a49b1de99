// Card images come from files on the host: checking, mending and using any
// byte string as a card must never read or write out of bounds.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/card.h"
#include "platform/src/card_local.h"

namespace {

// A sound image is put in a slot and every file on it is read whole.
void UseImage(const std::vector<u8>& img) {
  // In memory where the system offers it: the card is read from a file.
  static const std::string path =
      std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/fuzz_cardimage_" + std::to_string(getpid()) + ".img";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(img.data(), 1, img.size(), f);
  std::fclose(f);
  if (!PlatCardInsertFile(0, path.c_str(), 4)) return;
  if (CARDMount(0, nullptr, nullptr) != CARD_RESULT_READY) __builtin_trap();  // validated, so it mounts
  std::vector<u8> sector(CARD_SECTOR_SIZE);
  for (s32 i = 0; i < CARD_MAX_FILE; ++i) {
    CARDStat st;
    if (CARDGetStatus(0, i, &st) != CARD_RESULT_READY) continue;
    CARDFileInfo fi;
    if (CARDFastOpen(0, i, &fi) != CARD_RESULT_READY) continue;
    for (u32 off = 0; off < st.length; off += CARD_SECTOR_SIZE)
      CARDRead(&fi, sector.data(), s32(CARD_SECTOR_SIZE), s32(off));
    CARDClose(&fi);
  }
  s32 bytes = 0, files = 0;
  CARDFreeBlocks(0, &bytes, &files);
  CARDUnmount(0);
  PlatCardEject(0);
  std::remove(path.c_str());
}

// The input is the front of a card: its system blocks and first files. The
// rest of the card, which no check reads, comes from a blank card of the size
// the header names, so the fuzzer spends its mutations where they matter
// instead of on half a megabyte of file data.
constexpr size_t kFrontBytes = (CARD_IMAGE_RESERVED_BLOCKS + 3) * CARD_SECTOR_SIZE;

// Built in place in one buffer that lives across inputs: no half-megabyte
// allocation per input.
std::vector<u8>& ImageFromFront(const uint8_t* data, size_t size) {
  static const std::vector<u8> blank4 = PlatCardFormatImage(4, 0), blank8 = PlatCardFormatImage(8, 0),
                                blank16 = PlatCardFormatImage(16, 0);
  static std::vector<u8> img;
  s32 mbits = 4;
  if (size >= 64) {
    const s32 named = s32(plat::be16(data + platcard::kHdrSizeMbits));
    if (named == 8 || named == 16) mbits = named;  // larger cards only slow the search
  }
  const std::vector<u8>& blank = mbits == 4 ? blank4 : mbits == 8 ? blank8 : blank16;
  img.resize(size < 64 ? size : blank.size());  // too short for a header: the check must refuse it
  const size_t n = std::min({size, kFrontBytes, img.size()});
  std::copy(data, data + n, img.begin());
  std::copy(blank.begin() + std::ptrdiff_t(n), blank.begin() + std::ptrdiff_t(img.size()), img.begin() + std::ptrdiff_t(n));
  return img;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<u8>& img = ImageFromFront(data, size);
  // A check without mending changes nothing, so it runs on the image itself.
  const s32 plain = PlatCardValidateImage(img, false);
  if (PlatCardValidateImage(img, true) != CARD_RESULT_READY) {
    if (plain == CARD_RESULT_READY) __builtin_trap();  // mending never breaks a sound image
    return 0;
  }
  // A sound image must stay sound when checked again without mending.
  if (PlatCardValidateImage(img, false) != CARD_RESULT_READY) __builtin_trap();
  UseImage(img);
  return 0;
}
