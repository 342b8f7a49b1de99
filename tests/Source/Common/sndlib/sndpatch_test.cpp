// Tagged patches: the tag reader, the timbre parser, stream descriptions and
// the bounded check of a patch.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"
#include "sndbank/sndbank.h"

namespace {

using Bytes = std::vector<u8>;

TEST(SndTag, ReadsValuesLengthsAndMarks) {
  const Bytes a = {0xFC, 0xFC, 0x84, 0x01, 0x02, 0xFF};
  SNDTAGINFO t{};
  t.position = a.data();
  ASSERT_EQ(SNDI_gettag(&t), 1);
  EXPECT_EQ(t.tag, 132u);
  EXPECT_EQ(t.value, 2);
  EXPECT_EQ(t.length, 1u);
  EXPECT_EQ(SNDI_gettag(&t), 0);
  EXPECT_EQ(t.position, a.data() + 5);  // resting on the end mark
  EXPECT_EQ(SNDI_gettag(&t), 0);

  Bytes b = {0x90, 0xFF, 0x00, 0x00, 0x01, 0x00};
  b.resize(b.size() + 256, 0x11);
  b.push_back(0xFF);
  t = SNDTAGINFO{};
  t.position = b.data();
  t.value = 12345;
  ASSERT_EQ(SNDI_gettag(&t), 1);
  EXPECT_EQ(t.length, 256u);
  EXPECT_EQ(t.data, b.data() + 6);
  EXPECT_EQ(t.value, 12345);  // long data has no value
  EXPECT_EQ(SNDI_gettag(&t), 0);

  const struct {
    Bytes bytes;
    s32 value;
  } values[] = {
      {{0x10, 1, 0xF0, 0xFF}, -16},
      {{0x10, 2, 0xFF, 0xFE, 0xFF}, -2},
      {{0x10, 3, 0xFF, 0xFF, 0xFE, 0xFF}, -2},
      {{0x10, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF}, -2},
      {{0x10, 4, 0x7F, 0xFF, 0xFF, 0xFE, 0xFF}, 0x7FFFFFFE},
      {{0x10, 0, 0xFF}, 0},
  };
  for (const auto& v : values) {
    t = SNDTAGINFO{};
    t.position = v.bytes.data();
    ASSERT_EQ(SNDI_gettag(&t), 1);
    EXPECT_EQ(t.value, v.value);
  }
}

TEST(SndTimbre, TwoTimbresUnknownTagsAndDefaults) {
  // Tags 60 and 200 and the marker 0xFD are passed over.
  const Bytes p = {'P', 'T', 0, 0, 60, 1, 9, 0xFD, 200, 2, 1, 2, 0x84, 2, 0x3E, 0x80, 0xFE,
                   0x07, 1, 48, 0x0C, 1, 100, 0xFF};
  const u8* at = p.data() + 4;
  SNDIPATCHHEADER h;
  EXPECT_EQ(SNDI_parsetimbre(&at, &h), 1);
  EXPECT_EQ(h.samplerate, 16000);
  EXPECT_EQ(h.rootkey, 60);
  EXPECT_EQ(h.pan, 64);
  EXPECT_EQ(h.channels, 1);
  EXPECT_EQ(h.velocityhigh, 127);
  EXPECT_EQ(h.releasepoint, -1);
  EXPECT_EQ(h.samplerep, SND_REP_PCM16);
  EXPECT_EQ(h.rendermode, SND_RENDER_DSP);
  EXPECT_EQ(h.loopend, -1);
  EXPECT_EQ(h.envelope, SND_defaultenvelope);  // no tag 25
  EXPECT_EQ(h.timbrestart, p.data() + 4);
  EXPECT_EQ(SNDI_parsetimbre(&at, &h), 0);
  EXPECT_EQ(h.rootkey, 48);
  EXPECT_EQ(h.pan, 100);
  EXPECT_EQ(h.samplerate, 24000);
  EXPECT_EQ(*at, 0xFF);
}

TEST(SndTimbre, ReferencesChannelsAndCoefficients) {
  // An envelope reference 10 bytes past its data; four channels with a
  // coefficient block on channels 0..4 (the fifth beyond the count).
  Bytes p = {'P', 'T', 0, 0, 25, 1, 10};
  const size_t refData = 6;
  p.insert(p.end(), {130, 1, 4});
  for (u8 tag : {143, 144, 145, 171, 172}) {
    p.push_back(tag);
    p.push_back(40);
    p.resize(p.size() + 40, tag);
  }
  p.push_back(0xFF);
  const u8* at = p.data() + 4;
  SNDIPATCHHEADER h;
  EXPECT_EQ(SNDI_parsetimbre(&at, &h), 0);
  EXPECT_EQ(reinterpret_cast<const u8*>(h.envelope), p.data() + refData + 10);
  EXPECT_EQ(h.channels, 4);
  for (s32 k = 0; k < 4; ++k) EXPECT_NE(h.coefs[k], nullptr) << k;
  EXPECT_EQ(h.coefs[4], nullptr);

  // A channel count the six-entry voice lists cannot hold is refused.
  for (u8 n : {0, 7, 0x80}) {
    const Bytes q = {'P', 'T', 0, 0, 130, 1, n, 0xFF};
    at = q.data() + 4;
    SNDI_parsetimbre(&at, &h);
    EXPECT_EQ(h.channels, 0) << int(n);
  }
}

TEST(SndTimbre, GenericAndPatchDescriptions) {
  const Bytes empty = {'G', 'S', 'T', 'R', 0, 0, 0, 0, 0xFF};
  SNDSAMPLEFORMAT f;
  SNDSAMPLEATTR a;
  SNDSAMPLEDESC d;
  u8 generic = 9;
  SNDI_patchtohdr(nullptr, empty.data(), &f, &a, &d, &generic);
  EXPECT_EQ(generic, 1);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.samplerate, 48000);
  EXPECT_EQ(f.samplerep, 10);
  EXPECT_EQ(d.totalframes, 0u);
  EXPECT_EQ(a.rendermode, SND_RENDER_CPU);
  EXPECT_EQ(a.platformver, 3);

  const Bytes g = sndbank::GenericHeader(2, 22050, 777, 10);
  SNDI_patchtohdr(nullptr, g.data(), &f, &a, &d, &generic);
  EXPECT_EQ(f.channels, 2);
  EXPECT_EQ(f.samplerate, 22050);
  EXPECT_EQ(d.totalframes, 777u);

  // A CPU-mixer patch: samples count from the base; a later timbre's tag wins.
  const Bytes p = {'P', 'T', 0, 0, 140, 1, 4, 136, 2, 0x01, 0x00, 132, 2, 0x3E, 0x80, 0xFE, 133, 2, 0x03, 0xE8, 0xFF};
  const u8 base[1] = {};
  SNDI_patchtohdr(base, p.data(), &f, &a, &d, &generic);
  EXPECT_EQ(generic, 0);
  EXPECT_EQ(f.samplerate, 16000);
  EXPECT_EQ(d.totalframes, 1000u);
  EXPECT_EQ(d.psamples[0], base + 256);
}

// A good patch, then damaged copies: each must fail the bounded check.
TEST(SndTimbre, BoundedCheckRefusesDamage) {
  sndbank::Bank bank;
  sndbank::Timbre t;
  t.channels = {std::vector<s16>(100, 5)};
  t.rep = 7;
  t.envelope = {{5, 127}, {-1, 64}};
  bank.patches.push_back({"p", false, {t}});
  Bytes image;
  ASSERT_TRUE(sndbank::Build(bank, &image, nullptr));
  EXPECT_EQ(SNDBANKI_validate(image.data(), u32(image.size())), 0);
  const u32 resident = plat::be32(&image[8]);
  const u32 patch = 24 + plat::be32(&image[20]);
  auto find = [&](u8 tag) {
    SNDTAGINFO ti{};
    ti.position = image.data() + patch + 4;
    while (SNDI_gettag(&ti))
      if (ti.tag == tag) return size_t(ti.data - image.data());
    return size_t(0);
  };
  const size_t env = find(25), frames = find(133);
  ASSERT_TRUE(env && frames);
  const struct {
    const char* what;
    std::function<void(Bytes&, u32&)> damage;
  } cases[] = {
      {"short file", [](Bytes&, u32& size) { size -= 1; }},
      {"header only", [](Bytes&, u32& size) { size = 19; }},
      {"resident past the end", [&](Bytes& b, u32& size) { plat::put_be32(&b[8], size + 1); }},
      {"patch offset past the resident part", [&](Bytes& b, u32&) { plat::put_be32(&b[20], resident); }},
      {"patch offset wraps", [&](Bytes& b, u32&) { plat::put_be32(&b[20], 0xFFFFFFFC); }},
      {"no end mark", [&](Bytes& b, u32&) { std::fill(b.begin() + patch + 4, b.begin() + resident, 0xFC); }},
      {"envelope outside", [&](Bytes& b, u32&) { plat::put_be32(&b[env], resident); }},
      {"envelope before the bank", [&](Bytes& b, u32&) { plat::put_be32(&b[env], u32(-s32(env) - 1)); }},
      {"envelope level 128", [&](Bytes& b, u32&) { plat::put_be32(&b[env + plat::be32(&b[env]) + 12], 128); }},
      {"too many frames", [&](Bytes& b, u32&) { b[frames] = 0x7F; }},
      {"tag longer than the bank", [&](Bytes& b, u32&) { b[patch + 5] = 0xFE; }},
  };
  for (const auto& c : cases) {
    Bytes b = image;
    u32 size = u32(b.size());
    c.damage(b, size);
    EXPECT_EQ(SNDBANKI_validate(b.data(), size), SND_ERR_DEAD) << c.what;
  }
  // Registration writes DSP timbres' address fields, so patches may not
  // overlap: a patch starting inside the one before is refused, the same
  // patch twice in a row is not.
  bank.patches.push_back(bank.patches[0]);
  ASSERT_TRUE(sndbank::Build(bank, &image, nullptr));
  EXPECT_EQ(SNDBANKI_validate(image.data(), u32(image.size())), 0);
  const u32 first = 20 + plat::be32(&image[20]);
  for (const auto& [start, want] : std::vector<std::pair<u32, s32>>{{first, 0}, {first + 4, SND_ERR_DEAD}}) {
    Bytes b = image;
    plat::put_be32(&b[24], start - 24);
    EXPECT_EQ(SNDBANKI_validate(b.data(), u32(b.size())), want) << start - first;
  }
  bank.patches.pop_back();
  // A channel count of 7 in an otherwise sound bank.
  bank.patches[0].layers[0].raw.push_back({130, {7}});
  ASSERT_TRUE(sndbank::Build(bank, &image, nullptr));
  EXPECT_EQ(SNDBANKI_validate(image.data(), u32(image.size())), SND_ERR_DEAD);
}

}  // namespace
