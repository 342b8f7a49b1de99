// Recorded line speeds: sample interpolation, node steps, stall lines, the
// end of a line and damaged blobs; the speed compensation's numbers.
#include <vector>

#include "ai_fixture.h"
#include "platform/byteorder.h"

namespace {

// A speeds blob: line (1, 0) with samples, line (2, 0) with a node ring,
// bypass line (11, 0) with samples.
struct Blob {
  // The header has 19 entries of 8 bytes, one for each line type. They start at zero, so a type
  // that Table never fills has a line count of 0.
  std::vector<u8> b = std::vector<u8>(19 * 8, 0);
  // Returns the offset of the new word, so a placeholder 0 can be patched once the data it points
  // to has been placed.
  u32 Put32(u32 v) {
    const u32 at = u32(b.size());
    b.resize(at + 4);
    plat::put_be32(&b[at], v);
    return at;
  }
  void Table(u32 type, u32 lines, u32 at) {
    plat::put_be32(&b[8 * type], lines);
    plat::put_be32(&b[8 * type + 4], at);
  }
};

std::vector<u8> MakeBlob(u32 segs, std::vector<u8> samples, std::vector<std::pair<f32, s32>> nodes, u8 bypass) {
  Blob x;
  // Each line header is two words, the offset of the node ring and then that of the samples. The
  // one left at 0 is the kind of data the line lacks.
  const u32 t1 = x.Put32(0);
  x.Put32(0);
  const u32 t2 = x.Put32(0);
  x.Put32(0);
  const u32 t11 = x.Put32(0);
  x.Put32(0);
  x.Table(1, 1, t1);
  x.Table(2, 1, t2);
  x.Table(11, 1, t11);
  // Pads to 31 samples a segment with the last one given, so {100} makes a flat line.
  samples.resize(31 * segs, samples.empty() ? 0 : samples.back());
  plat::put_be32(&x.b[t1 + 4], u32(x.b.size()));
  x.b.insert(x.b.end(), samples.begin(), samples.end());
  // The trailing sample repeats the last one, as the track generator writes.
  while (x.b.size() % 4) x.b.push_back(samples.back());
  plat::put_be32(&x.b[t11 + 4], u32(x.b.size()));
  // One segment of 31 samples and a trailing copy; 32 bytes also keep the nodes after them on a
  // word boundary.
  for (int k = 0; k < 32; ++k) x.b.push_back(bypass);
  const u32 first = u32(x.b.size());
  plat::put_be32(&x.b[t2], first);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const u32 at = u32(x.b.size());
    x.b.resize(at + 12);
    plat::put_bef32(&x.b[at], nodes[i].first);
    plat::put_be32(&x.b[at + 4], u32(nodes[i].second));
    // The last node links back to the first, which closes the ring.
    plat::put_be32(&x.b[at + 8], i + 1 < nodes.size() ? at + 12 : first);
  }
  return x.b;
}

class AISpeeds : public ::testing::Test {
 protected:
  void TearDown() override { AISpeedsUnloadBlob(); }
  std::vector<u8> blob;
};

TEST_F(AISpeeds, SamplesInterpolateWithinAndAcrossSegments) {
  std::vector<u8> s(62, 150);
  s[0] = 100;
  s[1] = 110;
  s[30] = 120;
  s[31] = 140;
  blob = MakeBlob(2, s, {{2.0f, 120}, {5.5f, 90}}, 55);
  ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
  // Halfway between samples 0 and 1: (100 + 110) / 2. The next check lies between the last sample
  // of segment 0 and the first of segment 1: (120 + 140) / 2.
  EXPECT_NEAR(AISpeedsGet(1, 0, 0, 0.5f / 31.0f), 105.0f, 1e-3f);
  EXPECT_NEAR(AISpeedsGet(1, 0, 0, 30.5f / 31.0f), 130.0f, 0.01f);
  EXPECT_FLOAT_EQ(AISpeedsGet(1, 0, 0, 0.0f), 100.0f);
}

TEST_F(AISpeeds, NodesGiveStepsAndWrapToTheFirst) {
  blob = MakeBlob(2, {100}, {{2.0f, 120}, {5.5f, 90}}, 55);
  ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
  // The speed is that of the next node ahead: position 1.3 takes the node at 2.0, and 5.75 is past
  // both, so it takes the first again.
  EXPECT_FLOAT_EQ(AISpeedsGet(2, 0, 1, 0.3f), 120.0f);
  EXPECT_FLOAT_EQ(AISpeedsGet(2, 0, 3, 0.0f), 90.0f);
  EXPECT_FLOAT_EQ(AISpeedsGet(2, 0, 5, 0.75f), 120.0f);
}

TEST_F(AISpeeds, StallLinesReadTheFirstBypassLine) {
  blob = MakeBlob(2, {100}, {{2.0f, 120}}, 55);
  ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
  for (s32 type : {9, 10}) EXPECT_FLOAT_EQ(AISpeedsGet(type, 30, 4, 0.7f), 55.0f) << type;
  EXPECT_FLOAT_EQ(AISpeedsGet(3, 0, 0, 0.5f), 0.0f);  // a line type without speeds
}

TEST_F(AISpeeds, TheEndOfTheLastSegmentStaysInsideTheLine) {
  std::vector<u8> s(62, 150);
  s[61] = 170;
  blob = MakeBlob(2, s, {{2.0f, 120}}, 255);
  ASSERT_TRUE(AISpeedsLoadBlob(blob.data(), u32(blob.size())));
  // The bypass samples (255) follow this line's in the blob and must not be read.
  const f32 v = AISpeedsGet(1, 0, 1, 1.0f);
  EXPECT_FLOAT_EQ(v, 170.0f);
  EXPECT_LE(AISpeedsGet(1, 0, 1, 0.9999f), 170.0f);
  EXPECT_LE(AISpeedsGet(1, 0, 7, 0.5f), 170.0f);  // a segment past the line
}

TEST_F(AISpeeds, DamagedBlobsAreRefused) {
  blob = MakeBlob(2, {100}, {{2.0f, 120}, {3.0f, 90}}, 55);
  std::vector<u8> open = blob;
  plat::put_be32(&open[open.size() - 4], 0);  // the ring never closes
  EXPECT_FALSE(AISpeedsLoadBlob(open.data(), u32(open.size())));
  std::vector<u8> far = blob;
  plat::put_be32(&far[8 * 1 + 4], 0x7FFFFFF0u);
  EXPECT_FALSE(AISpeedsLoadBlob(far.data(), u32(far.size())));
  // 40 bytes cannot hold even the 152-byte header.
  EXPECT_FALSE(AISpeedsLoadBlob(blob.data(), 40));
  // After the refusals no speeds are loaded, so a lookup gives 0.
  EXPECT_FLOAT_EQ(AISpeedsGet(1, 0, 0, 0.5f), 0.0f);
}

TEST(AISpeedComp, TargetPositionsAndTheSlowDown) {
  EXPECT_EQ(AISCCareerTargetPos(65.0f, 0), 11);
  EXPECT_EQ(AISCCareerTargetPos(20.0f, 0), 34);
  EXPECT_EQ(AISCCareerTargetPos(100.0f, 0), 0);
  EXPECT_NEAR(AISCFormula(10.0f, 1.5f * 5280.0f, 30.0f, 10.0f), -8.516f, 0.001f);  // "8.5"
  EXPECT_FLOAT_EQ(AISCFormula(100.0f, 1.5f * 5280.0f, 30.0f, 1.0f), -9.5f);
  // A negative first argument gives no slow-down at all.
  EXPECT_FLOAT_EQ(AISCFormula(-10.0f, 1.5f * 5280.0f, 30.0f, 10.0f), 0.0f);
}

}  // namespace
