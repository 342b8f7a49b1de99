#include "sndstream/sndstream.h"
#include "spchdb/spchdb.h"

#include <cmath>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Source/Common/speech/spch.h"
#include "Source/Common/speech/spchdata.h"
#include "resfile/resfile.h"
#include "build_paths.h"

namespace {

std::string ReadText(const char* path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Heap : SPCHAllocator {
  void* Allocate(u32 size, u32, s32) override { return ::operator new(size); }
  void Deallocate(void* p) override { ::operator delete(p); }
} g_heap;
std::vector<SPCHType_SampleRequestData> g_req;
void OnRequest(SPCHType_SampleRequestData* r) { g_req.push_back(*r); }

TEST(SpchdbSource, SpotterSourceBuildsAndSpeaks) {
  spchdb::Database db;
  std::vector<spchdb::Bank> banks;
  std::string error;
  ASSERT_TRUE(spchdb::ParseSource(ReadText(VELTRA_SOURCE_DIR "/tests/data/speech/spotter.spch"), db, banks, error))
      << error;
  ASSERT_EQ(db.events.size(), 2u);
  ASSERT_EQ(banks.size(), 3u);
  std::vector<u8> image = spchdb::BuildDatabase(db);
  ASSERT_EQ(SPCH_ValidateEventDB(image.data(), u32(image.size())), 0);
  std::vector<std::vector<u8>> bankImages;
  for (const spchdb::Bank& b : banks) bankImages.push_back(spchdb::BuildBank(b));

  SPCH_SetAllocator(&g_heap);
  ASSERT_EQ(SPCH_Init(OnRequest, 0, 13714), 1);
  std::vector<SPCHBankEntry> table(8);
  SPCH_InitBankMem(8, table.data());
  for (auto& b : bankImages) {
    ASSERT_EQ(SPCH_ValidateBank(b.data(), u32(b.size())), 0);
    ASSERT_GE(SPCH_AddBank(b.data()), 0);
  }
  ASSERT_EQ(SPCH_AddEventDB(image.data(), 0), 1);
  // The caution interrupts: spoken inside the add; its first phrase leaves
  // its value in global match parameter 0.
  g_req.clear();
  EXPECT_EQ(SPCH_AddEventV(SPCH_MakeEventSpec(1, 0, 2), 1, 0), 1);
  ASSERT_EQ(g_req.size(), 2u);
  EXPECT_EQ(g_req[0].interruptFlag, 1);
  EXPECT_EQ(g_req[1].interruptFlag, 0);
  EXPECT_LE(iSPCH_GlobalMatchParms(image.data())[0], 1);
  // A pass call: phrase 2's sample carries the value phrase 1 posted.
  g_req.clear();
  EXPECT_EQ(SPCH_AddEventV(SPCH_MakeEventSpec(1, 0, 1), 2, 1, 0), 1);
  EXPECT_GE(SPCH_Play(0), 1);
  EXPECT_FALSE(g_req.empty());
  SPCH_ClearEventQueue();
  SPCH_Deinit();
}

TEST(SpchdbSource, FaultsNameTheLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"event id=1\n", "line 1: an event before the database"},
      {"database\nevent id=1 flags=loud\n", "line 2: unknown event flag"},
      {"database\nsentence\n", "line 2: sentence outside an event or past 104"},
      {"bank id=1\nsample start=0 values=40\n", "line 2: sample value outside 0..31"},
      {"database\nwhatever\n", "line 2: unknown line 'whatever'"},
      {"database project=300\n", "line 1: bad value of project"},
  };
  for (const Case& c : cases) {
    spchdb::Database db;
    std::vector<spchdb::Bank> banks;
    std::string error;
    EXPECT_FALSE(spchdb::ParseSource(c.text, db, banks, error)) << c.text;
    EXPECT_EQ(error, c.message);
  }
}

}  // namespace

namespace {

// The sample disc's speech: a database that passes its check, one header
// per bank in the nested file, and one phrase per sample (and per sub-bank of
// an array bank), bank after bank; the same bytes every time. (The phrase
// file itself is written by mkdisc; a few of its phrases are coded here.)
TEST(SpchDbDisc, BanksAndPhrasesLineUp) {
  std::vector<u8> db, bankFile;
  std::string error;
  ASSERT_TRUE(spchdb::DiscSpeech(&db, &bankFile, nullptr, &error)) << error;
  EXPECT_EQ(SPCH_ValidateEventDB(db.data(), u32(db.size())), 0);
  spchdb::Database source;
  std::vector<spchdb::Bank> sourceBanks;
  std::vector<std::string> texts;
  std::vector<u8> speakers;
  ASSERT_TRUE(spchdb::DiscSpeechSource(&source, &sourceBanks, &texts, &speakers));
  ASSERT_EQ(texts.size(), speakers.size());
  resfile::Listing banks;
  ASSERT_TRUE(resfile::List(bankFile, banks, &error)) << error;
  ASSERT_EQ(banks.Entries.size(), sourceBanks.size());
  u32 expected = 0;
  for (u32 k = 0; k < banks.Entries.size(); ++k) {
    std::vector<u8> header;
    ASSERT_TRUE(resfile::Extract(bankFile, k, header, &error)) << error;
    ASSERT_EQ(SPCH_ValidateBank(header.data(), u32(header.size())), 0) << k;
    SPCHBankView v;
    SPCH_BankView(header.data(), v);
    EXPECT_EQ(v.unitSize, 256u);
    EXPECT_EQ(v.end, v.numSamples) << k;  // unit i is sample i
    expected += u32(v.end) * (v.arrayCount == 0xFFFF ? 1u : v.arrayCount);
  }
  EXPECT_EQ(texts.size(), expected);
  for (size_t k = 0; k < texts.size(); k += 97) {
    sndstream::Spec spec;
    spec.rep = 10;
    spec.rate = 24000;
    spec.generic = true;
    const std::vector<u8> stream = sndstream::Encode({spchdb::SpeakPhrase(texts[k], speakers[k], false)}, spec);
    ASSERT_GT(stream.size(), 2000u) << texts[k];  // a phrase of a few syllables
    EXPECT_EQ(std::string(stream.begin(), stream.begin() + 4), "SCHl") << texts[k];
  }
  std::vector<u8> db2, bankFile2;
  ASSERT_TRUE(spchdb::DiscSpeech(&db2, &bankFile2, nullptr, &error));
  EXPECT_EQ(db2, db);
  EXPECT_EQ(bankFile2, bankFile);
}

// Phrases of the text-to-speech program (when installed) and of the formant
// voice: the same samples every time, 0.2 to 6 s long, peaks at -3 dBFS.
TEST(SpchDbDisc, SpokenPhrasesRepeatWithSaneLengthsAndPeaks) {
  std::vector<bool> voices = {false};
  if (spchdb::SpeechProgramPresent()) voices.push_back(true);
  for (bool program : voices) {
    for (const auto& [text, speaker] : std::vector<std::pair<std::string, u8>>{
             {"Green flag, go go go.", 1}, {"Four tires.", 2}, {"Welcome to the speedway.", 0}, {"You're clear.", 1}}) {
      const std::vector<s16> a = spchdb::SpeakPhrase(text, speaker, program);
      EXPECT_EQ(a, spchdb::SpeakPhrase(text, speaker, program)) << text;
      const f64 seconds = f64(a.size()) / 24000.0;
      EXPECT_GE(seconds, 0.2) << text;
      EXPECT_LE(seconds, 6.0) << text;
      s32 peak = 0;
      for (s16 v : a) peak = std::max(peak, std::abs(s32(v)));
      const f64 db = 20.0 * std::log10(f64(peak) / 32767.0);
      EXPECT_NEAR(db, -3.0, 0.5) << text << (program ? " (program)" : " (formant)");
    }
  }
}

// Every fuzz seed passes its loader's check, so the fuzzers start past it
// (a seed the check refuses would only exercise the refusal).
TEST(SpchDbSeeds, EverySeedPassesItsCheck) {
  const std::string root = std::string(VELTRA_SOURCE_DIR) + "/fuzz/corpus/";
  for (const char* target : {"fuzz_spchdb", "fuzz_spchbank"}) {
    u32 seeds = 0;
    for (const auto& e : std::filesystem::directory_iterator(root + target)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::vector<u8> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const bool db = std::string(target) == "fuzz_spchdb";
      EXPECT_EQ(db ? SPCH_ValidateEventDB(b.data(), u32(b.size())) : SPCH_ValidateBank(b.data(), u32(b.size())), 0)
          << e.path();
      ++seeds;
    }
    EXPECT_GE(seeds, 3u) << target;
  }
}

}  // namespace
