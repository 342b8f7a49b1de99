// The game's animation primitives: bit streams, channel arithmetic and the
// compression-table fix-up of animation files.
#include <gtest/gtest.h>

#include <functional>

#include "Source/Common/Anim/anim_fixture.h"
#include "game/render/animintf.h"
#include "platform/byteorder.h"

namespace {

// Checks three layers of the animation code: reading bit fields, blending and unpacking 16-bit
// channels, and relocating a loaded file's compression tables. The bit tests read arrays of 64-bit
// words that Words lays out high byte first. The relocation tests build a file image in memory,
// copy it to the heap, and run the file relocator with the game's own extension hooked in. They
// then look at the relocated structures, or damage single fields of the image and expect a
// non-zero result.
std::vector<u8> Words(std::initializer_list<u64> words) {
  std::vector<u8> b;
  for (u64 w : words)
    for (s32 k = 7; k >= 0; --k) b.push_back(u8(w >> (k * 8)));
  return b;
}

TEST(AnimIntfBits, ReadsFieldsWholeStraddlingAndAtWordEnds) {
  const std::vector<u8> data = Words({0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xFFFFFFFFFFFFFFFFull});
  struct Case {
    const char* name;
    std::vector<u32> skip;  // fields read first
    u32 n;
    u64 want;
    u32 wordAfter;
    s32 posAfter;
  } cases[] = {
      {"64 bits at bit 63: one word, next word after", {}, 64, 0x0123456789ABCDEFull, 1, 63},
      {"4 bits from the top", {}, 4, 0x0, 0, 59},
      {"straddle: 8 of word 0 then 8 of word 1", {56}, 16, 0xEFFEull, 1, 55},
      {"straddle of 64 bits", {4}, 64, 0x123456789ABCDEFFull, 1, 59},
      {"exactly to the word's end", {60}, 4, 0xF, 1, 63},
      {"one bit", {1}, 1, 0, 0, 61},
      {"second word's first 12 bits", {64}, 12, 0xFED, 1, 51},
  };
  // BitPos names the next bit to read and counts down from 63, the top bit. Skipping 56 bits and
  // reading 16 takes EF from the end of word 0 and FE from the start of word 1, giving 0xEFFE with
  // 8 bits of word 1 used, so BitPos is 55. A read that ends exactly on a word's last bit already
  // moves on to the next word at 63.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BitStream_t s;
    OpenBitStream(&s, data.data(), BITSTREAM_READ);
    for (u32 k : c.skip) ReadBitStream(&s, k);
    EXPECT_EQ(ReadBitStream(&s, c.n), c.want);
    EXPECT_EQ(s.WordIndex, c.wordAfter);
    EXPECT_EQ(s.BitPos, c.posAfter);
  }
}

TEST(AnimIntfBits, WidthsOutsideOneToSixtyFourReadNothing) {
  const std::vector<u8> data = Words({~0ull, ~0ull});
  BitStream_t s;
  OpenBitStream(&s, data.data(), BITSTREAM_READ);
  EXPECT_EQ(ReadBitStream(&s, 0), 0u);
  EXPECT_EQ(ReadBitStream(&s, 65), 0u);
  // A refused width must not move the stream, so the next 3 bits are still the first ones.
  EXPECT_EQ(s.BitPos, 63);
  EXPECT_EQ(ReadBitStream(&s, 3), 7u);
}

TEST(AnimIntfBits, ABoundedStreamReadsZerosPastItsEnd) {
  const std::vector<u8> data = Words({~0ull, ~0ull});
  BitStream_t s;
  // The data holds 16 bytes of ones but the limit is 8, so zeros can come only from the bound and
  // not from the memory behind it.
  OpenBitStream(&s, data.data(), BITSTREAM_READ, 8);
  EXPECT_EQ(ReadBitStream(&s, 60), (1ull << 60) - 1);
  EXPECT_EQ(ReadBitStream(&s, 8), 0xF0u);  // four bits left, then nothing
  EXPECT_EQ(ReadBitStream(&s, 64), 0u);
}

TEST(AnimIntfBits, CloseCountsWholeWordsStarted) {
  const std::vector<u8> data = Words({0, 0, 0});
  struct Case {
    std::vector<u32> reads;
    u32 bytes;
  } cases[] = {{{}, 0}, {{1}, 8}, {{64}, 8}, {{64, 1}, 16}, {{32, 32}, 8}, {{63}, 8}, {{60, 10}, 16}};
  // A word counts once one of its bits has been read. 60 + 10 bits touch two words and give 16
  // bytes, while exactly 64 bits give 8 although the stream already stands at word 1.
  for (const Case& c : cases) {
    BitStream_t s;
    OpenBitStream(&s, data.data(), BITSTREAM_READ);
    u32 total = 0;
    for (u32 n : c.reads) ReadBitStream(&s, n), total += n;
    SCOPED_TRACE(total);
    EXPECT_EQ(CloseBitStream(&s), c.bytes);
    EXPECT_EQ(s.Mode, BITSTREAM_CLOSED);
  }
}

TEST(AnimIntfChannels, BlendAndDecompressTable) {
  struct Case {
    const char* name;
    s16 a, b;
    s32 t;
    s16 want;
  } cases[] = {
      {"short way through 0", 0x0010, s16(0xFFF0), 2048, 0},
      {"short way through the half turn", s16(0x8010), 0x7FF0, 2048, s16(0x8000)},
      {"t 0 keeps b", 1000, -1000, 0, -1000},
      {"t 4095 is a to within one", 1000, -1000, 4095, 999},
      {"quarter", 400, 0, 1024, 100},
      {"negative step", -400, 0, 1024, -100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s16 out = 0;
    // The result is b + (a - b) * t / 4096, with the difference wrapped to 16 bits so that angles
    // turn the short way. For 0x8010 and 0x7FF0 the wrapped difference is 32, half of it is 16,
    // and 0x7FF0 + 16 is 0x8000. With t 4095 the step is 2000 * 4095 / 4096, cut to 1999, so the
    // result is 999 and not quite a.
    RlerpFrame(&out, &c.a, &c.b, c.t, 1);
    EXPECT_EQ(out, c.want);
  }
  // Decompression: ((v * scale) >> 15) + bias, arithmetic shift, 16-bit result.
  const s16 src[4] = {16384, -16384, 32767, -32768};
  const s16 scale[4] = {1000, 1000, 32767, 32767};
  const s16 bias[4] = {5, 5, 0, 32767};
  s16 dst[4];
  // First value: 16384 * 1000 >> 15 is 500, plus the bias 5 makes 505. The last pair takes both
  // inputs to their extremes, where the product still has to fit before the shift.
  DecompFrame(dst, src, 4, bias, scale);
  EXPECT_EQ(dst[0], 505);
  EXPECT_EQ(dst[1], -495);
  EXPECT_EQ(dst[2], 32766);
  EXPECT_EQ(dst[3], 0);  // -32767 + 32767
  // The compressed blend decompresses a first.
  const s16 a = 16384, b = 0;
  s16 out;
  // Only a goes through the table. If b were unpacked too it would become 5 and the result 255;
  // 505 * 2048 / 4096 gives 252.
  RlerpCmpFrame(&out, &a, &b, 2048, 1, &bias[0], &scale[0]);
  EXPECT_EQ(out, 252);  // 505 halfway from 0
}

// ---- relocation ---------------------------------------------------------------------
class AnimIntfReloc : public animtest::AnimTest {
 protected:
  // A file of three 6-joint-channel frames, compressed by the table when given.
  static animfile::File Motion(bool compressed, u16 format) {
    animfile::File f;
    f.FileNum = 7;
    f.FileFormat = format;
    f.Anims = {animtest::Anim({0, 1, 2, 0x8000})};
    f.States = {animtest::StateOf(1, {0})};
    std::vector<animfile::Pose> poses(3);
    // Channels 0 and 4 change from frame to frame and the other four stay constant, so the fitted
    // table covers both moving and still channels.
    for (u32 i = 0; i < 3; ++i) poses[i].Angles = {s16(i * 100), s16(-300), 4000, 0, s16(i * 1000), 2};
    // The table is fitted for raw files too; the flag decides just how the frames are encoded.
    f.Cmp = animfile::FitCmpTable(poses, 8);
    for (const animfile::Pose& p : poses)
      f.Frames.push_back(compressed ? animfile::EncodeCmpFrame(p, f.Cmp) : animfile::EncodeRawFrame(p));
    return f;
  }
  // Returns the relocator's result, 0 for an accepted file. The heap copy is held until TearDown,
  // because the pointer handed out through out and the addresses written into the file refer to
  // it.
  u32 Reloc(std::vector<u8> bytes, AnimFileFormat_t** out = nullptr) {
    u8* p = animtest::InHeap(bytes);
    m_aHeld.push_back(p);
    auto* f = reinterpret_cast<AnimFileFormat_t*>(p);
    if (out) *out = f;
    return AnimFileRelocate(f, u32(bytes.size()));
  }
  void SetUp() override {
    AnimTest::SetUp();
    // AnimFileRelocate reaches the game's compression fix-up through this hook, so it must be set
    // before any Reloc and is cleared again in TearDown.
    AnimFileSetCustomRelocateFunc(AnimExtnRelocateFile);
  }
  void TearDown() override {
    AnimFileSetCustomRelocateFunc(nullptr);
    for (u8* p : m_aHeld) MemFree(p);
    AnimTest::TearDown();
  }
  std::vector<u8*> m_aHeld;
};

TEST_F(AnimIntfReloc, GlobalTableBecomesAddressesAndHostOrder) {
  const animfile::File src = Motion(true, 0x8 | 0x1);
  AnimFileFormat_t* f = nullptr;
  ASSERT_EQ(Reloc(animfile::Build(src), &f), 0u);
  // The field held a file offset and now holds an address as a plain 32-bit number, hence the cast
  // through uintptr_t.
  auto* t = reinterpret_cast<AnimCmpInfo_t*>(uintptr_t(f->pCompressInfo));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->NumChannels, 6u);
  for (u32 i = 0; i < 6; ++i) {
    EXPECT_EQ(t->pBias.get()[i], src.Cmp.Bias[i]);
    EXPECT_EQ(t->pScale.get()[i], src.Cmp.Scale[i]);
    // The bit table has two bytes per channel, and the width is the second of them.
    EXPECT_EQ(t->pBits.get()[i * 2 + 1], src.Cmp.Widths[i]);
  }
  EXPECT_EQ(t->pUnused3.get(), nullptr);
}

TEST_F(AnimIntfReloc, WithoutFlagOneTheOffsetsStayAsStored) {
  animfile::File src = Motion(false, 0x8);
  std::vector<u8> bytes = animfile::Build(src);
  plat::put_be32(&bytes[20], 0x1234);  // a stray offset nobody reads
  AnimFileFormat_t* f = nullptr;
  ASSERT_EQ(Reloc(bytes, &f), 0u);
  // Read as big-endian because an untouched field is still in file order.
  EXPECT_EQ(plat::be32(&f->pCompressInfo), 0x1234u);
}

TEST_F(AnimIntfReloc, PerStateListsEachTakeTheirOwnTableOrNone) {
  animfile::File src = Motion(true, 0x8 | 0x4 | 0x1);
  animfile::FrameGroup packed, raw;
  packed.Compressed = true;
  packed.Cmp = src.Cmp;
  packed.Frames = src.Frames;
  animfile::Pose p;
  p.Angles = {1, 2, 3, 4, 5, 6};
  raw.Frames = {animfile::EncodeRawFrame(p)};
  // State list 0 carries its own table and list 1 is raw, so after relocation the first must have
  // an address and the second 0.
  src.Groups = {packed, raw};
  src.Frames.clear();
  std::vector<u8> bytes = animfile::Build(src);
  plat::put_be32(&bytes[20], 0x40);  // the global offset is dropped in this layout
  AnimFileFormat_t* f = nullptr;
  ASSERT_EQ(Reloc(bytes, &f), 0u);
  EXPECT_EQ(f->pCompressInfo, 0u);
  const AnimFileCompressPerStateFrames_t* g = f->pCompressPerStateList.get();
  ASSERT_NE(g, nullptr);
  auto* t = reinterpret_cast<AnimCmpInfo_t*>(uintptr_t(g[0].pCompressInfo));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->NumChannels, 6u);
  EXPECT_EQ(g[1].pCompressInfo, 0u);
}

// The global table is dropped here as well: with flag 4 set but not 8, both pointers end up null
// even though flag 1 is present.
TEST_F(AnimIntfReloc, FlagFourWithoutEightHasNoPerStateLists) {
  const animfile::File src = Motion(true, 0x4 | 0x1);
  AnimFileFormat_t* f = nullptr;
  ASSERT_EQ(Reloc(animfile::Build(src), &f), 0u);
  EXPECT_EQ(f->pCompressPerStateList.get(), nullptr);
  EXPECT_EQ(f->pCompressInfo, 0u);
}

// Damaged files: each is refused instead of being read outside itself.
TEST_F(AnimIntfReloc, UnsoundTablesAndFramesRefuseTheFile) {
  const std::vector<u8> good = animfile::Build(Motion(true, 0x8 | 0x1));
  // Offsets are read from the unrelocated image, where they are still big-endian. The header has
  // the frame list at 16 and the table at 20; the table starts with its channel count, then bias
  // at +4, scale at +8 and bits at +20.
  const u32 table = plat::be32(&good[20]);
  const u32 bits = plat::be32(&good[table + 20]);
  const u32 frames = plat::be32(&good[16]);
  // The damage is chosen to break one check at a time. A bias table 2 bytes before the end has
  // room for one of its six values, and bits + 1 and bits + 3 are the widths of channels 0 and 1.
  // A scale table 2 bytes after the bias table shares all but one entry with it, so turning both
  // arrays would swap the shared entries twice.
  struct Case {
    const char* name;
    std::function<void(std::vector<u8>&)> damage;
  } cases[] = {
      {"table past the end", [&](std::vector<u8>& b) { plat::put_be32(&b[20], u32(b.size()) - 8); }},
      {"table inside the header", [&](std::vector<u8>& b) { plat::put_be32(&b[20], 8); }},
      {"no channels", [&](std::vector<u8>& b) { plat::put_be32(&b[table], 0); }},
      {"193 channels", [&](std::vector<u8>& b) { plat::put_be32(&b[table], 193); }},
      {"width 0", [&](std::vector<u8>& b) { b[bits + 3] = 0; }},
      {"width 17", [&](std::vector<u8>& b) { b[bits + 1] = 17; }},
      {"bias table past the end", [&](std::vector<u8>& b) { plat::put_be32(&b[table + 4], u32(b.size()) - 2); }},
      {"frame whose bits run past the end",
       [&](std::vector<u8>& b) { plat::put_be32(&b[frames + 8], u32(b.size()) - 12); }},
      // Turning an array to host order must not change what was checked.
      {"bias table laid over the bit table", [&](std::vector<u8>& b) { plat::put_be32(&b[table + 4], bits); }},
      {"scale table laid over the table's own words",
       [&](std::vector<u8>& b) { plat::put_be32(&b[table + 8], table + 4); }},
      {"bias table laid over a frame",
       [&](std::vector<u8>& b) { plat::put_be32(&b[table + 4], plat::be32(&b[frames + 4])); }},
      {"scale table laid over the frame list", [&](std::vector<u8>& b) { plat::put_be32(&b[table + 8], frames); }},
      {"bias and scale half over each other",
       [&](std::vector<u8>& b) { plat::put_be32(&b[table + 8], plat::be32(&b[table + 4]) + 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so one kind of damage cannot hide behind another.
    std::vector<u8> bytes = good;
    c.damage(bytes);
    EXPECT_NE(Reloc(bytes), 0u);
  }
  // The undamaged file must still pass, which ties the refusals above to the damage.
  EXPECT_EQ(Reloc(good), 0u);
  std::vector<u8> shared = good;  // one array for bias and scale is turned once
  // Complete overlap is accepted where the partial overlap above is refused.
  plat::put_be32(&shared[table + 8], plat::be32(&shared[table + 4]));
  EXPECT_EQ(Reloc(shared), 0u);
}

TEST_F(AnimIntfReloc, RawFramesMustHoldTheirJoints) {
  animfile::File src = Motion(false, 0x8);
  std::vector<u8> bytes = animfile::Build(src);
  // Follows the frame list at header offset 16 to its third 4-byte entry, which is the last frame
  // of Motion.
  const u32 last = plat::be32(&bytes[plat::be32(&bytes[16]) + 8]);
  // The frame's first byte is its joint count; 63 joints of three 16-bit angles make the 378
  // bytes.
  bytes[last] = 63;  // claims 63 joints: 378 bytes past its header
  EXPECT_NE(Reloc(bytes), 0u);
}

}  // namespace
