// The fast bit-field reads and writes against the one-bit-at-a-time
// reference: every width and offset, signed and unsigned, on random rows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Source/Common/q7db/q7db_local.h"

TEST(QDbBitData, FastReadsAndWritesMatchReferenceAtEveryWidthAndOffset) {
  const u32 seed = 7130;
  std::mt19937 rng(seed);
  constexpr u32 kBytes = 12;
  for (u32 bits = 0; bits <= 32; ++bits) {
    for (u32 off = 0; off + bits <= kBytes * 8; ++off) {
      for (u32 round = 0; round < 4; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " bits " + std::to_string(bits) + " offset " +
                     std::to_string(off) + " round " + std::to_string(round));
        // Exact-size buffers so ASan catches any read or write beyond the bytes the field touches.
        u32 first = off / 8, end = bits ? (off + bits + 7) / 8 : first;
        std::vector<u8> row(kBytes);
        for (u8& b : row) b = u8(rng());
        for (u8 sign = 0; sign < 2; ++sign) {
          u32 fast = 0xDEADBEEF, ref = 0xDEADBEEF;
          std::vector<u8> window(row.begin() + first, row.begin() + end);
          u32 rel = off - first * 8;
          _QDbDataGetBitData(window.data(), rel, bits, &fast, sign);
          _QDbDataGetBitDataRef(row.data(), off, bits, &ref, sign);
          ASSERT_EQ(fast, ref) << "sign " << int(sign);
        }
        u32 value = rng();
        std::vector<u8> a(row.begin() + first, row.begin() + end);
        std::vector<u8> b = row;
        _QDbDataSetBitData(a.data(), off - first * 8, bits, &value);
        _QDbDataSetBitDataRef(b.data(), off, bits, &value);
        ASSERT_EQ(a, std::vector<u8>(b.begin() + first, b.begin() + end));
      }
    }
  }
}
