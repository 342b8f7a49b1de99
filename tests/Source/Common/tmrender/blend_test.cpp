// Blend shapes: scratch buffers, target lists, fixed-point accumulation of
// dense, sparse and interpolated targets, and damaged or oversized input.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "tm_fixture.h"

namespace {

using namespace tmtest;

// One channel in host order: raw records.
struct Chan {
  // Defaults describe packed s16 triples: 6 bytes a vector and 12 fraction bits. Make moves Flags
  // into the high nibble of FlagsDesc.
  u8 Type = 3, Stride = 6, Frac = 12, Flags = 0;
  u16 nVectors = 0;
  std::vector<u8> Bytes;
};
Chan Dense16(const std::vector<s16>& xyz, u8 frac = 12) {
  Chan c;
  c.Frac = frac;
  c.nVectors = u16(xyz.size() / 3);
  c.Bytes.resize(xyz.size() * 2);
  std::memcpy(c.Bytes.data(), xyz.data(), c.Bytes.size());
  return c;
}
// Records of (dx, dy, dz, iVector).
Chan Sparse16(const std::vector<std::array<s16, 4>>& recs, u8 frac = 12) {
  Chan c;
  // The fourth s16 names the vector a record adds to, hence 8 bytes instead of 6. nVectors counts
  // records here, not vectors of the base.
  c.Stride = 8, c.Frac = frac, c.nVectors = u16(recs.size());
  c.Bytes.resize(recs.size() * 8);
  std::memcpy(c.Bytes.data(), recs.data(), c.Bytes.size());
  return c;
}
Chan Dense8(const std::vector<s8>& xyz, u8 frac = 4) {
  Chan c;
  c.Type = 1, c.Stride = 3, c.Frac = frac, c.nVectors = u16(xyz.size() / 3);
  c.Bytes.assign(reinterpret_cast<const u8*>(xyz.data()), reinterpret_cast<const u8*>(xyz.data()) + xyz.size());
  return c;
}
// (vx, vy, vz, iWeight, iVector)
Chan Interp16(const std::vector<std::array<s16, 5>>& recs) {
  Chan c;
  // Flags 1 marks records that carry their own iWeight; Make turns it into FlagsDesc 0x13.
  c.Stride = 10, c.Flags = 1, c.nVectors = u16(recs.size());
  c.Bytes.resize(recs.size() * 10);
  std::memcpy(c.Bytes.data(), recs.data(), c.Bytes.size());
  return c;
}
Chan F32(const std::vector<f32>& xyz, u8 frac = 0) {
  Chan c;
  c.Type = 4, c.Stride = 12, c.Frac = frac, c.nVectors = u16(xyz.size() / 3);
  c.Bytes.resize(xyz.size() * 4);
  std::memcpy(c.Bytes.data(), xyz.data(), c.Bytes.size());
  return c;
}

// One geometry record. Targets is how many of the records directly after it are its blend shapes,
// so the order of the list given to Make matters.
struct G {
  std::vector<Chan> Channels;
  u8 Targets = 0;
};

class Blend : public TmTest {
 protected:
  // The blend state still refers to buf_ and model_, so it is ended before either is released.
  void TearDown() override {
    TMBlendEnd();
    TMBufferDelete(&buf_);
    TMModelFreeChannels(&model_);
    TmTest::TearDown();
  }
  u8* Heap(size_t n) {
    // A zero size is raised to one byte, and the memset below leaves the fields Make does not set
    // at zero.
    u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(std::max<size_t>(n, 1)), MEM_FLAG_ALIGN32, 0));
    std::memset(p, 0, std::max<size_t>(n, 1));
    return p;
  }
  // A geometry body of these records, bound to the model with overrides.
  void Make(const std::vector<G>& geoms) {
    u32 nCh = 0;
    for (const G& g : geoms) nCh += u32(g.Channels.size());
    auto* body = reinterpret_cast<TMGeometry_t*>(Heap(sizeof(TMGeometry_t)));
    auto* recs = reinterpret_cast<TMGeom_T*>(Heap(sizeof(TMGeom_T) * geoms.size()));
    auto* chans = reinterpret_cast<TMChannel_T*>(Heap(sizeof(TMChannel_T) * nCh));
    u32 ch = 0;
    for (size_t i = 0; i < geoms.size(); ++i) {
      // iChannel is the running start in the one channel table. Records with 1, 3, 3 and 1
      // channels start at 0, 1, 4 and 7, and the tests index ppChannelData by the same numbers.
      recs[i].iChannel = u16(ch);
      recs[i].nChannels = u8(geoms[i].Channels.size());
      recs[i].nTargets = geoms[i].Targets;
      recs[i].iMaterial = -1;
      for (const Chan& c : geoms[i].Channels) {
        TMChannel_T& t = chans[ch++];
        u8* d = Heap(c.Bytes.size());
        std::memcpy(d, c.Bytes.data(), c.Bytes.size());
        t.pData = d;
        t.nVectors = c.nVectors;
        t.Attr = GX_VA_POS, t.Stride = c.Stride, t.Cnt = 1, t.Type = c.Type, t.Frac = c.Frac;
        t.FlagsDesc = u8(c.Flags << 4 | GX_INDEX16);
      }
    }
    body->pGeom = recs;
    body->nGeom = u32(geoms.size());
    body->pChannels = chans;
    body->nChannels = nCh;
    model_ = {};
    model_.pGeometry = body;
    TMModelAllocChannels(&model_);
    TMBufferNew(&buf_, 8192, 32);
  }
  void Start(const std::vector<u16>& weights, u32 limit = 0) {
    // The member keeps the values alive after the caller's braced list is gone, since
    // TMBlendSetWeights is given a bare pointer. A limit of 0 drops no weighted target.
    weights_ = weights;
    TMBlendBegin(&buf_);
    TMBlendBindModel(&model_);
    TMBlendSetWeights(weights_.data(), u32(weights_.size()));
    TMBlendSetMaxActiveTargets(limit);
  }
  std::vector<s16> Out16(u32 iChannel, u32 n) {
    std::vector<s16> v(n * 3);
    const void* p = model_.ppChannelData[iChannel];
    // A channel without an override reads as zeros. n must not exceed the vectors in the channel.
    if (p) std::memcpy(v.data(), p, v.size() * 2);
    return v;
  }

  TMModel_T model_{};
  TMBuffer_T buf_{};
  std::vector<u16> weights_;
};

TEST(BlendBuffer, OpenCloseAlignAndFull) {
  gcmptool::Reset();
  TMBuffer_T b;
  // Sizes round up to 32: 100 becomes 128, and taking 10 moves Addr to 32. A request for 97 then
  // needs 128 of the 96 bytes left and fails without moving Addr, while 96 fits exactly.
  TMBufferNew(&b, 100, 32);
  EXPECT_EQ(b.Size, 128u);
  EXPECT_EQ(TMBufferGetFreeSpace(&b), 128u);
  u8* a = static_cast<u8*>(TMBufferAlloc(&b, 10));
  ASSERT_EQ(a, b.pData);
  EXPECT_EQ(b.Addr, 32u);
  EXPECT_EQ(TMBufferAlloc(&b, 97), nullptr);
  EXPECT_EQ(b.Addr, 32u);
  EXPECT_NE(TMBufferAlloc(&b, 96), nullptr);
  EXPECT_EQ(TMBufferGetFreeSpace(&b), 0u);
  EXPECT_EQ(TMBufferOpen(&b, 1), nullptr);
  TMBufferReset(&b);
  EXPECT_EQ(TMBufferOpen(&b, 1), b.pData);
  TMBufferDelete(&b);
  EXPECT_EQ(b.pData, nullptr);
  EXPECT_EQ(b.Size, 0u);
}

TEST_F(Blend, TargetListTable) {
  // Base with two channels, three targets, the last with one channel.
  const Chan base = Dense16({0, 0, 0});
  // The limit includes the base entry. With weights 50, 300 and 100 a limit of 2 drops the
  // one-channel record 3, yet the base entry still reports 1 channel: the smallest count is taken
  // over the weighted targets before the limit applies.
  Make({{{base, base}, 3}, {{base, base}}, {{base, base}}, {{base}}});
  struct Case {
    const char* what;
    std::vector<u16> weights;
    u32 limit, base;
    std::vector<s16> targets;  // iTarget of every entry
    s16 baseChannels;
  } cases[] = {
      {"every weight", {4096, 100, 200, 300}, 0, 0, {0, 1, 2, 3}, 1},
      {"zero weights are left out", {4096, 0, 200, 0}, 0, 0, {0, 2}, 2},
      {"fewer weights than records", {4096, 100}, 0, 0, {0, 1}, 2},
      {"limit 2 drops the smallest", {4096, 300, 100, 0}, 2, 0, {0, 1}, 2},
      {"limit 2 of three weighted", {4096, 50, 300, 100}, 2, 0, {0, 2}, 1},
      {"base record 1", {100, 4096, 200, 0}, 0, 1, {1, 0, 2}, 2},
  };
  for (const Case& c : cases) {
    Start(c.weights, c.limit);
    TMBlendSetBaseGeom(c.base);
    TMBlendTarget_T t[128];
    const u32 n = TMBlendBuildTargets(0, t);
    std::vector<s16> got;
    for (u32 i = 0; i < n; ++i) got.push_back(t[i].iTarget);
    std::vector<s16> want = c.targets;
    // Entry 0 must be the base, so it stays out of the sort; the order of the targets behind it is
    // not checked.
    std::sort(got.begin() + 1, got.end());
    std::sort(want.begin() + 1, want.end());
    EXPECT_EQ(got, want) << c.what;
    EXPECT_EQ(t[0].nChannels, c.baseChannels) << c.what;
  }
  // A record without targets has no list.
  Start({4096, 4096});
  TMBlendTarget_T t[128];
  EXPECT_EQ(TMBlendBuildTargets(1, t), 0u);
}

TEST_F(Blend, DenseSparseAndInterpolatedSums) {
  // Frac 12: 4096 is 1.0.
  const Chan base = Dense16({4096, 0, -4096, 100, 200, 300});
  // At weight 2048 the 8 adds 4, and the last component becomes 300.5, which the final right shift
  // takes down to 300.
  const Chan t1 = Dense16({4096, 8, 0, 0, 0, 1});
  const Chan t2 = Sparse16({{0, 0, 2048, 1}, {16, 0, 0, 0}});
  Make({{{base}, 2}, {{t1}}, {{t2}}, {{base}}});
  struct Case {
    const char* what;
    std::vector<u16> weights;
    std::vector<s16> out;
  } cases[] = {
      {"zero weights copy the base", {4096, 0, 0}, {4096, 0, -4096, 100, 200, 300}},
      {"4096 adds exactly", {4096, 4096, 0}, {8192, 8, -4096, 100, 200, 301}},
      {"half weight", {4096, 2048, 0}, {6144, 4, -4096, 100, 200, 300}},
      {"sparse records address their vector", {4096, 0, 4096}, {4112, 0, -4096, 100, 200, 2348}},
      {"the base weight is ignored", {1, 4096, 4096}, {8208, 8, -4096, 100, 200, 2349}},
  };
  for (const Case& c : cases) {
    // Overrides and buffer space of the previous case are dropped first, so a leftover pointer
    // cannot pass for a new result.
    TMModelResetChannels(&model_);
    TMBufferReset(&buf_);
    Start(c.weights);
    EXPECT_EQ(TMBlendGeomAll(), 1u) << c.what;
    EXPECT_EQ(Out16(0, 2), c.out) << c.what;
    EXPECT_EQ(model_.ppChannelData[1], nullptr);
  }
}

TEST_F(Blend, SaturationEightBitAndFloatChannels) {
  // 7.5 + 1.0 = 8.5 is past 32767/4096: saturates.
  const Chan base = Dense16({30720, -30720, 0});
  const Chan t = Dense16({4096, -4096, 4096});
  const Chan b8 = Dense8({100, -100, 3});
  const Chan t8 = Dense8({100, -100, 16});
  Make({{{base}, 1}, {{t}}, {{b8}, 1}, {{t8}}});
  // Weights count from the record being blended, so both bases use the same two entries: record 3
  // takes entry 1 as the first target of record 2.
  Start({4096, 4096});
  EXPECT_EQ(TMBlendGeomAll(), 2u);
  EXPECT_EQ(Out16(0, 1), (std::vector<s16>{32767, -32768, 4096}));
  const s8* o8 = static_cast<const s8*>(model_.ppChannelData[2]);
  ASSERT_NE(o8, nullptr);
  EXPECT_EQ(o8[0], 127);
  EXPECT_EQ(o8[1], -128);
  EXPECT_EQ(o8[2], 19);

  // A float base (no fraction bits) takes integer targets; its output stays float.
  const Chan fb = F32({1.5f, -2.0f, 0.25f});
  // The target is scaled by its own 12 fraction bits: 2048 is 0.5, so 1.5 becomes 2.0.
  const Chan ft = Dense16({2048, 4096, 0});
  Make({{{fb}, 1}, {{ft}}});
  Start({4096, 4096});
  EXPECT_EQ(TMBlendGeomAll(), 1u);
  const f32* of = static_cast<const f32*>(model_.ppChannelData[0]);
  ASSERT_NE(of, nullptr);
  EXPECT_EQ(of[0], 2.0f);
  EXPECT_EQ(of[1], -1.0f);
  EXPECT_EQ(of[2], 0.25f);
}

TEST_F(Blend, InterpolatedRecordsPullTowardAPosition) {
  // Frac 10 keeps p (component << 17) and the accumulator on one scale.
  Chan base = Dense16({1024, 2048, 0, 512, 0, 0}, 10);
  // Vector 1 pulled fully (iWeight 0) to (100, 0, 0) << 17 >> 17 = 100.
  Chan pull = Interp16({{100, 0, 0, 0, 1}, {0, 0, 0, 256, 0}});
  Make({{{base}, 1}, {{pull}}});
  // Weight 1 is enough to list the target and does not scale the pull. iWeight sets the strength:
  // 0 replaces 512 by 100 in vector 1, and 256 leaves vector 0 as it was.
  Start({4096, 1});
  EXPECT_EQ(TMBlendGeomAll(), 1u);
  EXPECT_EQ(Out16(0, 2), (std::vector<s16>{1024, 2048, 0, 100, 0, 0}));
}

TEST_F(Blend, OnlyTheFirstTwoChannelsAndNoTargets) {
  const Chan a = Dense16({4096, 0, 0}), t = Dense16({1, 1, 1});
  Make({{{a}}, {{a, a, a}, 1}, {{t, t, t}}, {{a}}});
  Start({4096, 4096});
  EXPECT_EQ(TMBlendGeom(0), 0u);  // no targets
  // The result counts blended channels, not records: record 1 alone has targets, and its third
  // channel gets no override.
  EXPECT_EQ(TMBlendGeomAll(), 2u);
  EXPECT_NE(model_.ppChannelData[1], nullptr);
  EXPECT_NE(model_.ppChannelData[2], nullptr);
  EXPECT_EQ(model_.ppChannelData[3], nullptr);
  EXPECT_EQ(Out16(1, 1), (std::vector<s16>{4097, 1, 1}));
  TMBlendEnd();
  EXPECT_EQ(TMBlendGeomAll(), 0u);  // nothing bound
}

TEST_F(Blend, OversizedDamagedAndFullLeaveTheChannelUnblended) {
  // 342 vectors do not fit the 4,096-byte accumulator.
  std::vector<s16> big(342 * 3, 7);
  // At four bytes a component, 342 vectors need 4104 bytes; 341 would need 4092 and fit.
  const Chan huge = Dense16(big), small = Dense16({1, 2, 3}), t = Dense16({1, 1, 1});
  const Chan far = Sparse16({{5, 5, 5, 1}, {1, 0, 0, 9000}});
  Make({{{huge, small}, 1}, {{Dense16(big), t}}, {{small}, 1}, {{far}}});
  Start({4096, 4096});
  // The oversized channel is left out of the count but does not stop the second one.
  EXPECT_EQ(TMBlendGeom(0), 1u);
  EXPECT_EQ(model_.ppChannelData[0], nullptr);
  EXPECT_EQ(Out16(1, 1), (std::vector<s16>{2, 3, 4}));
  // The record past the vectors is skipped, the other one applies.
  EXPECT_EQ(TMBlendGeom(2), 1u);
  // The base holds one vector, index 0, so indices 1 and 9000 both lie past it and the output
  // equals the base.
  EXPECT_EQ(Out16(4, 1), (std::vector<s16>{1, 2, 3}));

  // A full buffer: no output, no override.
  TMModelResetChannels(&model_);
  TMBufferAlloc(&buf_, TMBufferGetFreeSpace(&buf_));
  EXPECT_EQ(TMBlendGeomAll(), 0u);
  EXPECT_EQ(model_.ppChannelData[1], nullptr);
  // No buffer at all.
  TMBlendBegin(nullptr);
  // Model and weights are bound again so that the absent buffer alone accounts for the zero.
  TMBlendBindModel(&model_);
  TMBlendSetWeights(weights_.data(), u32(weights_.size()));
  EXPECT_EQ(TMBlendGeomAll(), 0u);
}

TEST_F(Blend, InputOverridesOfAnotherModel) {
  const Chan a = Dense16({0, 0, 0}), t = Dense16({10, 20, 30});
  Make({{{a}, 1}, {{t}}});
  TMModel_T in{};
  TMModelClone(&in, &model_);
  TMModelAllocChannels(&in);
  s16* moved = reinterpret_cast<s16*>(Heap(6));
  moved[0] = 1, moved[1] = 2, moved[2] = 3;
  in.ppChannelData[0] = moved;
  Start({4096, 4096});
  // Replaces the binding made by Start: base data comes from the override in the first model, and
  // the result goes to model_, giving 1 + 10 = 11. The input override is left in place.
  TMBlendBindModel2(&in, &model_);
  EXPECT_EQ(TMBlendGeomAll(), 1u);
  EXPECT_EQ(Out16(0, 1), (std::vector<s16>{11, 22, 33}));
  EXPECT_EQ(in.ppChannelData[0], moved);
  TMModelFreeChannels(&in);
}

}  // namespace

namespace {
using namespace tmtest;

// Long channels take the wide paths: the same sums, wraps and saturation as
// one component at a time.
TEST_F(Blend, LongChannelsMatchTheComponentFormula) {
  std::vector<s16> base, delta;
  for (int i = 0; i < 3 * 37; ++i) {
    base.push_back(s16(i * 523 % 60000 - 30000));
    delta.push_back(s16(i * 331 % 50000 - 25000));
  }
  // 37 vectors are 111 components, no multiple of 2, 4 or 8, so a wide loop has a remainder to
  // handle.
  Make({{{Dense16(base, 12)}, 1}, {{Dense16(delta, 12)}}});
  // Weight 0 must still yield a copied channel, 3000 produces fractions, and 40000 exceeds an s16,
  // so it has to be read as unsigned.
  for (u16 w : {u16(0), u16(3000), u16(4096), u16(40000)}) {
    TMModelResetChannels(&model_);
    TMBufferReset(&buf_);
    Start({4096, w});
    ASSERT_EQ(TMBlendGeomAll(), 1u);
    const std::vector<s16> out = Out16(0, 37);
    for (size_t i = 0; i < base.size(); ++i) {
      // The sum has 27 fraction bits: 12 + 15 for the base, 12 + 12 + 3 for delta times weight.
      // Adding as u32 lets it wrap: for i = 0 and w = 40000, -983040000 - 8000000000 wraps to
      // -393105408, and the shift gives -11997.
      const s32 acc = s32((u32(s32(base[i])) << 15) + (u32(s32(delta[i]) * s32(w)) << 3));
      // Saturation comes after the shift: for i = 0 and w = 4096, -30000 - 25000 = -55000 becomes
      // -32768.
      EXPECT_EQ(out[i], s16(std::clamp<s32>(acc >> 15, -32768, 32767))) << w << " " << i;
    }
  }
}
}  // namespace
