// The bank writer: line sources, what the banks hold, and the sample disc's
// nsound.dat.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cli/cli.h"
#include "Source/Common/sndlib/sndaems.h"
#include "Source/Common/sndlib/sndlib.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "sndbank/contacts.h"
#include "sndbank/nsound.h"
#include "Source/Common/speech/spchdata.h"
#include "sndbank/sndbank.h"
#include "support/engine_state.h"

namespace {

TEST(SndBankTool, ASourceBecomesASoundBank) {
  const char* src =
      "# two patches and a gap\n"
      "patch split\n"
      "  layer\n"
      "    tone sine 440 50\n"
      "    set keyhigh 59 pan 100\n"
      "    envelope 5:127 -1:60\n"
      "  layer\n"
      "    rate 16000\n"
      "    noise 20 30 7\n"
      "    pcm16\n"
      "    loop 10\n"
      "    channels 2\n"
      "    set keylow 60\n"
      "    volmod 127 64\n"
      "    userdata 0a0b\n"
      "empty\n"
      "patch last\n"
      "  layer\n"
      "    tone square 100 10\n";
  sndbank::Bank bank;
  std::string error;
  ASSERT_TRUE(sndbank::ParseSource(src, "", &bank, &error)) << error;
  std::vector<u8> image;
  ASSERT_TRUE(sndbank::Build(bank, &image, &error)) << error;
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "BNKb");
  EXPECT_EQ(plat::be16(&image[6]), 3);
  EXPECT_EQ(plat::be32(&image[24]), 0u);  // the gap
  EXPECT_EQ(plat::be32(&image[8]) % 32, 0u);
  EXPECT_EQ(SNDBANKI_validate(image.data(), u32(image.size())), 0);
  u8* patch = SNDBANKI_getppatch(reinterpret_cast<BANKVER5*>(image.data()), 0);
  ASSERT_NE(patch, nullptr);
  const u8* p = patch + 4;
  SNDIPATCHHEADER h;
  ASSERT_EQ(SNDI_parsetimbre(&p, &h), 1);
  EXPECT_EQ(h.keyhigh, 59);
  EXPECT_EQ(h.pan, 100);
  EXPECT_EQ(h.samplerep, SND_REP_DSPADPCM);
  EXPECT_EQ(h.framecount, 1600u);
  EXPECT_EQ(h.envpoints, 2);
  EXPECT_EQ(h.envelope[1].Duration(), -1);
  EXPECT_EQ(h.envelope[1].Level(), 60);
  ASSERT_EQ(SNDI_parsetimbre(&p, &h), 0);
  EXPECT_EQ(h.channels, 2);
  EXPECT_EQ(h.samplerate, 16000);
  EXPECT_EQ(h.samplerep, SND_REP_PCM16);
  EXPECT_EQ(h.loopstart, 10);
  EXPECT_EQ(h.loopend, 319);
  EXPECT_EQ(h.volmod[1], 64);
  ASSERT_EQ(h.userdatacount, 1);
  EXPECT_EQ(h.userdatasize[0], 2);
  // The second layer's channels follow the first layer's data.
  const u32 resident = plat::be32(&image[8]);
  EXPECT_EQ(h.sampleoffsets[0], resident + (1600 + 13) / 14 * 8);
  EXPECT_EQ(h.sampleoffsets[1], h.sampleoffsets[0] + 640);
}

TEST(SndBankTool, MixerTimbresLieInTheResidentPart) {
  const char* src =
      "patch xa\n"
      "  layer\n"
      "    rate 24000\n"
      "    tone saw 300 50\n"
      "    rep 10\n"
      "    cpu\n"
      "    loop 100\n"
      "    channels 2\n"
      "patch old\n"
      "  layer\n"
      "    tone sine 300 20\n"
      "    rep 10\n"
      "    cpu\n"
      "    set version 2\n";
  sndbank::Bank bank;
  std::string error;
  ASSERT_TRUE(sndbank::ParseSource(src, "", &bank, &error)) << error;
  std::vector<u8> image;
  ASSERT_TRUE(sndbank::Build(bank, &image, &error)) << error;
  EXPECT_EQ(SNDBANKI_validate(image.data(), u32(image.size())), 0);
  EXPECT_EQ(plat::be32(&image[12]), 0u);  // nothing for aux RAM
  const u32 resident = plat::be32(&image[8]);
  EXPECT_EQ(image.size(), resident);
  const u8* p = SNDBANKI_getppatch(reinterpret_cast<BANKVER5*>(image.data()), 0) + 4;
  SNDIPATCHHEADER h;
  ASSERT_EQ(SNDI_parsetimbre(&p, &h), 0);
  EXPECT_EQ(h.rendermode, 0x4);
  EXPECT_EQ(h.platformver, 3);
  EXPECT_EQ(h.samplerep, 10);
  EXPECT_EQ(h.sampleaddr, nullptr);
  // Version 3: the data up to the loop start (four blocks), then each
  // channel's loop data, counted from channel 0's data.
  EXPECT_EQ(h.sampleoffsets[1], h.sampleoffsets[0] + 4 * 15);
  EXPECT_EQ(h.loopoffsets[0], 2u * 4 * 15);
  const u32 loopBytes = (1200 - 100 + 27) / 28 * 15;
  EXPECT_EQ(h.loopoffsets[1], h.loopoffsets[0] + loopBytes);
  EXPECT_LE(h.sampleoffsets[0] + h.loopoffsets[1] + loopBytes, resident);
  p = SNDBANKI_getppatch(reinterpret_cast<BANKVER5*>(image.data()), 1) + 4;
  ASSERT_EQ(SNDI_parsetimbre(&p, &h), 0);
  EXPECT_EQ(h.platformver, 2);
}

TEST(SndBankTool, BadSourcesNameTheLine) {
  const struct {
    const char* src;
    const char* error;
  } cases[] = {
      {"layer\n", "line 1: a layer belongs to a patch"},
      {"patch a\n  tone sine 1 1\n", "line 2: \"tone\" before the first layer"},
      {"patch a\nlayer\nset colour 3\n", "line 3: unknown setting \"colour\""},
      {"patch a\nlayer\ntone sine 440 10\nenvelope 5\n", "line 4: envelope TICKS:LEVEL ..."},
      {"patch a\nlayer\nchannels 2\n", "line 3: channels before the sample"},
      {"patch a\nlayer\nvolmod 300\n", "line 3: table values are -128..127"},
      {"patch a\nlayer\nwav missing.wav\n", "line 3: "},
      {"# nothing\n", "no patch"},
  };
  for (const auto& c : cases) {
    sndbank::Bank bank;
    std::string error;
    EXPECT_FALSE(sndbank::ParseSource(c.src, "", &bank, &error)) << c.src;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.src << " gave " << error;
  }
  sndbank::Bank bank;
  std::vector<u8> image;
  std::string error;
  ASSERT_TRUE(sndbank::ParseSource("patch a\nlayer\n", "", &bank, &error));
  EXPECT_FALSE(sndbank::Build(bank, &image, &error));
  EXPECT_EQ(error, "patch a layer 0 has no sample");
}

TEST(SndBankTool, TheSampleDiscHoldsThePatchBanks) {
  std::vector<u8> file;
  std::string error;
  ASSERT_TRUE(cli::ReadFile(std::string(TestDiscRoot()) + "/nsound.dat", &file, &error)) << error;
  resfile::Listing listing;
  ASSERT_TRUE(resfile::List(file, listing, &error)) << error;
  ASSERT_EQ(listing.Entries.size(), sndbank::kNsoundEntries);
  ASSERT_EQ(sndbank::kNsoundEntries, 93u);
  // The same bytes from every build of the writer (FNV-1a of the file).
  u64 hash = 0xcbf29ce484222325ull;
  for (u8 byte : file) hash = (hash ^ byte) * 0x100000001b3ull;
  EXPECT_EQ(hash, 0x77dfca579c19c356ull) << std::hex << "0x" << hash;
  ASSERT_EQ(sndbank::NsoundTable().size(), sndbank::kNsoundEntries);
  const std::set<u32> banks = {27, 28, 29, 35, 36, 37, 38, 39, 40};
  for (u32 i = 0; i < sndbank::kNsoundEntries; ++i) {
    std::vector<u8> entry;
    ASSERT_TRUE(resfile::Extract(file, i, entry, &error)) << i << error;
    if (i <= 26 && !banks.count(i)) {  // event modules: banks, ambiences, descriptors
      ASSERT_GE(entry.size(), 16u) << i;
      if (i == 4 || i == 16)
        EXPECT_EQ(std::string(entry.begin(), entry.begin() + 4), "SCHl") << i;
      else if (i == 5)
        EXPECT_EQ(SNDAEMSI_validatesystem(entry.data(), u32(entry.size())), 0);
      else if (i == 6)
        EXPECT_EQ(SNDAEMSI_validatecompat(entry.data(), u32(entry.size())), 0);
      else
        EXPECT_EQ(SNDAEMSI_validate(entry.data(), u32(entry.size())), 0) << i;
      continue;
    }
    if (i >= 44) {  // preview streams; celebration, victory-lane songs and themes
      ASSERT_GE(entry.size(), 8u) << i;
      EXPECT_EQ(std::string(entry.begin(), entry.begin() + 4), "SCHl") << i;
      continue;
    }
    if (i == 42 || i == 43) {  // speech: database, nested file of bank headers
      ASSERT_GE(entry.size(), 16u) << i;
      resfile::Listing nested;
      if (i == 42) {
        EXPECT_EQ(SPCH_ValidateEventDB(entry.data(), u32(entry.size())), 0);
      } else {
        EXPECT_TRUE(resfile::List(entry, nested, &error)) << error;
      }
      continue;
    }
    if (!banks.count(i)) {  // 30-34 and the custom effect record 41
      EXPECT_TRUE(entry.empty()) << i;
      EXPECT_STREQ(sndbank::NsoundTable()[i].writer, "") << i;
      continue;
    }
    ASSERT_GE(entry.size(), 20u) << i;
    EXPECT_EQ(std::string(entry.begin(), entry.begin() + 4), "BNKb") << i;
    EXPECT_GT(plat::be16(&entry[6]), 0) << i;
    EXPECT_EQ(SNDBANKI_validate(entry.data(), u32(entry.size())), 0) << i;
  }
  // The effects list's banks: 38 the countdown and speed-zone patches 0-7,
  // 35 the unrequested effects' patches 0-13.
  EXPECT_EQ(sndbank::EffectsBank().patches.size(), 8u);
  EXPECT_GE(sndbank::EffectsBank().patches[7].layers.at(0).loopStart, 0);
  EXPECT_EQ(sndbank::NightEffectsBank().patches.size(), 14u);
  EXPECT_GE(sndbank::NightEffectsBank().patches[13].layers.at(0).loopStart, 0);
}

// Each row names the tool that writes it; the rows run in resource order.
TEST(SndBankTool, TheTableNamesEachRowsWriter) {
  const std::vector<sndbank::NsoundRow>& t = sndbank::NsoundTable();
  ASSERT_EQ(t.size(), sndbank::kNsoundEntries);
  for (u32 i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].index, i);
  const std::pair<u32, const char*> writers[] = {
      {0, "aemsbank"},  {4, "aemsbank"}, {5, "vormsys"},   {6, "vormsys"},   {16, "aemsbank"}, {26, "aemsbank"},
      {27, "sndbank"},  {28, "sndbank"}, {29, "sndbank"},  {30, ""},         {40, "sndbank"},  {41, ""},
      {42, "spchdb"},   {43, "spchdb"},  {44, "sndstream"}, {48, "sndstream"}, {49, "sndstream"}, {92, "sndstream"}};
  for (auto [i, w] : writers) EXPECT_STREQ(t[i].writer, w) << i;
}

// The front-end banks: the interface's effects 0..10, draft sharing 43..45
// and the phone ring 46, nothing between.
TEST(SndBankTool, MenuBanksHoldTheFrontEndEffects) {
  const sndbank::Bank b = sndbank::MenuBank();
  ASSERT_EQ(b.patches.size(), 47u);
  const char* names[47] = {"Start", "LeftRight", "UpDown", "Select", "Cancel", "PlatesMove", "PlatesPage",
                           "PlatesNo", "PlatesBuy", "Help", "ListUpDown"};
  names[43] = "DraftLock";
  names[44] = "DraftUnlock";
  names[45] = "Intimidate";
  names[46] = "PhoneRing";
  for (u32 i = 0; i < 47; ++i) {
    EXPECT_EQ(b.patches[i].empty, names[i] == nullptr) << i;
    if (!names[i]) continue;
    EXPECT_EQ(b.patches[i].name, names[i]);
    ASSERT_EQ(b.patches[i].layers.size(), 1u) << i;
    const std::vector<s16>& s = b.patches[i].layers[0].channels[0];
    ASSERT_FALSE(s.empty()) << i;
    s32 peak = 0;
    for (s16 v : s) peak = std::max(peak, std::abs(s32(v)));
    EXPECT_GT(peak, 10000) << names[i];  // audible, not clipped to silence
  }
  std::vector<resfile::Entry> entries;
  std::string error;
  ASSERT_TRUE(sndbank::NsoundEntries(&entries, &error)) << error;
  EXPECT_EQ(entries[28].Data, entries[29].Data);  // the resident bank is the front-end bank's twin
}

// Bank 40, the autograph crowd: 0 the murmur loop, 1-8 cheers and applause,
// 10-18 groans, 9 empty; each one-shot audible and short.
TEST(SndBankTool, TheAutographBankHoldsTheCrowd) {
  const sndbank::Bank b = sndbank::AutographBank();
  ASSERT_EQ(b.patches.size(), 19u);
  for (u32 i = 0; i < 19; ++i) {
    EXPECT_EQ(b.patches[i].empty, i == 9) << i;
    if (i == 9) continue;
    ASSERT_EQ(b.patches[i].layers.size(), 1u) << i;
    const sndbank::Timbre& t = b.patches[i].layers[0];
    EXPECT_EQ(t.loopStart, i == 0 ? 0 : -1) << i;
    const std::vector<s16>& s = t.channels[0];
    s32 peak = 0;
    for (s16 v : s) peak = std::max(peak, std::abs(s32(v)));
    EXPECT_GT(peak, 10000) << i;
    EXPECT_LE(s.size(), size_t(t.rate) * 2) << i << ": a reaction lasts at most 2 s";
    if (i == 0) {
      // The loop's seam: its last sample leads into its first without a jump.
      EXPECT_LT(std::abs(s32(s.back()) - s32(s.front())), 6000);
    }
  }
  EXPECT_EQ(b.patches[1].name, "Cheer");
  EXPECT_EQ(b.patches[5].name, "Claps");
  EXPECT_EQ(b.patches[10].name, "Groan");
}

// The budgets of the sound layer's audio-RAM heaps and shared buffer.
TEST(SndBankTool, BankNeedsAgainstTheHeaps) {
  EXPECT_EQ(sndbank::kSharedSoundBufferBytes, 597000u);
  EXPECT_EQ(sndbank::kSwapResidentBytes, 3700u);
  std::vector<resfile::Entry> entries;
  std::string error;
  ASSERT_TRUE(sndbank::NsoundEntries(&entries, &error)) << error;
  const sndbank::BankNeed menu = sndbank::NeedOf(entries[29].Data, false);
  EXPECT_LE(menu.residentBytes, 3700u);
  EXPECT_GT(menu.auxBytes, 10000u);
  EXPECT_LE(menu.auxBytes, 149504u);  // fits heap 5 as bank 28
  EXPECT_EQ(sndbank::NeedOf(entries[41].Data, false).size, 0u);
  // A bank one byte over a budget is named.
  auto over = entries;
  over[28].Data.resize(over[28].Data.size() + 149504);
  const std::vector<std::string> p = sndbank::NsoundHeapProblems(over);
  EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](const std::string& s) { return s.find("patch bank 28") == 0; }));
  // Every bank of the disc fits its heap: the slot-1 banks hold only their
  // character's backfire pop and the slot-2 banks the crowd over its stream.
  for (const std::string& problem : sndbank::NsoundHeapProblems(entries)) ADD_FAILURE() << problem;
}

}  // namespace

namespace {

s32 TimbreVolume(const sndbank::Timbre& t) {
  s32 v = -1;
  for (const auto& [tag, value] : t.settings)
    if (tag == 14) v = value;
  return v;
}

// The race's banks leave the mix its headroom: every timbre plays at 32 of
// 127 (a volume it sets is scaled by the same factor), and the disc's race
// banks are written so; the menus' bank keeps its own levels.
TEST(SndBankTool, RaceBanksLeaveTheMixHeadroom) {
  EXPECT_EQ(sndbank::kRaceTimbreVolume, 32);
  sndbank::Bank b;
  b.patches.resize(2);
  b.patches[0].layers.resize(2);
  b.patches[1].layers.resize(1);
  b.patches[0].layers[1].Set(14, 80);
  b.patches[1].layers[0].Set(14, 127);
  sndbank::LeaveRaceHeadroom(&b);
  EXPECT_EQ(TimbreVolume(b.patches[0].layers[0]), 32);
  EXPECT_EQ(TimbreVolume(b.patches[0].layers[1]), 20);  // 80 x 32 / 127
  EXPECT_EQ(TimbreVolume(b.patches[1].layers[0]), 32);
  EXPECT_EQ(b.patches[0].layers[1].settings.size(), 1u) << "scaled, not set twice";

  std::vector<u8> file;
  std::string error;
  ASSERT_TRUE(cli::ReadFile(std::string(TestDiscRoot()) + "/nsound.dat", &file, &error)) << error;
  auto entry = [&](u32 i) {
    std::vector<u8> e;
    EXPECT_TRUE(resfile::Extract(file, i, e, &error)) << i << error;
    return e;
  };
  auto built = [&](sndbank::Bank bank, bool race) {
    if (race) sndbank::LeaveRaceHeadroom(&bank);
    std::vector<u8> out;
    EXPECT_TRUE(sndbank::Build(bank, &out, &error)) << error;
    return out;
  };
  EXPECT_EQ(entry(27), built(sndbank::PitRowBank(), true));
  EXPECT_NE(entry(27), built(sndbank::PitRowBank(), false));
  EXPECT_EQ(entry(37), built(sndbank::CrashHeavyBank(), true));
  EXPECT_EQ(entry(38), built(sndbank::EffectsBank(), true));
  EXPECT_EQ(entry(40), built(sndbank::AutographBank(), false));
}

}  // namespace
