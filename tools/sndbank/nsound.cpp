// The sample disc's nsound.dat: one table in resource order. The patch banks
// hold generated blips, engine loops, crash and scrape bursts and a squeal;
// previews 44-48 are short stereo music streams; 42 and 43 are the speech
// event database and the nested file of speech bank headers; the event modules (banks,
// ambience streams, descriptors) come from aemsbank; every other index is an
// empty placeholder until its writer exists.
#include "sndbank/nsound.h"

#include "aemsbank/aemsbank.h"
#include "resfile/resfile.h"
#include "sndbank/sndbank.h"
#include "sndstream/sndstream.h"
#include "spchdb/spchdb.h"

namespace sndbank {
namespace {

enum Kind : u32 { kBlips = 0, kEngine = 1, kCrash = 2, kScrape = 3, kSqueal = 4 };

struct NsoundEntry {
  u32 index;
  const char* label;
  std::vector<u32> kinds;  // sample banks joined in order; empty: a placeholder
};

const NsoundEntry kPatchBanks[] = {
    {27, "bank_pitrow", {kEngine, kSqueal}},
    {28, "bank_resident_a", {kBlips}},
    {29, "bank_frontend", {kBlips}},
    {35, "bank_night_prerace", {kBlips, kEngine}},
    {36, "bank_resident_b", {kEngine, kSqueal}},
    {37, "bank_race", {kEngine, kSqueal, kScrape}},
    {38, "bank_crash", {kCrash, kScrape}},
    {39, "bank_passby", {kEngine}},
    {40, "bank_autograph", {kBlips}},
};

}  // namespace

bool NsoundEntries(std::vector<resfile::Entry>* out, std::string* error) {
  out->clear();
  for (u32 i = 0; i < kNsoundEntries; ++i) out->push_back({"nsound_" + std::to_string(i), {}, 0});
  for (const NsoundEntry& e : kPatchBanks) {
    Bank bank;
    for (u32 k : e.kinds) {
      const Bank part = SampleBank(k);
      bank.patches.insert(bank.patches.end(), part.patches.begin(), part.patches.end());
    }
    resfile::Entry& entry = (*out)[e.index];
    entry.Label = e.label;
    if (!Build(bank, &entry.Data, error)) return false;
  }
  std::vector<std::pair<u32, std::vector<u8>>> aems;  // event modules: banks, ambiences, descriptors
  if (!aemsbank::NsoundEntries(&aems, error)) return false;
  for (auto& [index, bytes] : aems) {
    (*out)[index].Label = "aems_" + std::to_string(index);
    (*out)[index].Data = std::move(bytes);
  }
  std::vector<u8> phrases;  // nspchdat.dat is written by mkdisc
  if (!spchdb::DiscSpeech(&(*out)[42].Data, &(*out)[43].Data, &phrases, error)) return false;
  (*out)[42].Label = "speech_events";
  (*out)[43].Label = "speech_banks";
  for (u32 i = 44; i <= 48; ++i) {  // preview streams
    (*out)[i].Label = "preview_" + std::to_string(i - 44);
    (*out)[i].Data = sndstream::PreviewStream(i - 44);
  }
  return true;
}

bool WriteNsound(const std::string& dir, std::string* error) {
  std::vector<resfile::Entry> entries;
  std::vector<u8> image;
  if (!NsoundEntries(&entries, error) || !resfile::Build(entries, resfile::Options(), image, error)) return false;
  if (!resfile::WriteFile(dir + "/nsound.dat", image)) {
    if (error) *error = "cannot write " + dir + "/nsound.dat";
    return false;
  }
  return true;
}

}  // namespace sndbank
