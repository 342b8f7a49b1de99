// Card images come from files on the host: checking, mending and using any
// byte string as a card must never read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/card.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<u8> img(data, data + size);
  std::vector<u8> copy = img;
  PlatCardValidateImage(copy, false);
  if (PlatCardValidateImage(img, true) != CARD_RESULT_READY) return 0;
  // A sound image must stay sound when checked again without mending.
  if (PlatCardValidateImage(img, false) != CARD_RESULT_READY) __builtin_trap();
  return 0;
}
