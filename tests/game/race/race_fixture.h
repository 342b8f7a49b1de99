// Shared set-up of the race-control tests: the main heap as the default heap,
// a clean absent journal, and the journal read back as call names.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/journal_args.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/absent/absent.h"
#include "game/flow/gamemanager.h"
#include "game/world/ptrack.h"
#include "platform/memmap.h"
#include "support/engine_state.h"
#include "trackgen/trackgen.h"

class RaceHeapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TestMainHeapUp();
  }
  static void TearDownTestSuite() { MemShutdown(); }
  void SetUp() override {
    AbsentResetAll();
    AbsentClearAnswers();
    GaugesMgr_Reset();
    // Each test sets the race set-up it needs on a cleared record.
    _gmData = GameManagerData_t{};
    GameSetGameMode(GAMEMODE_NONE);
  }
};

// The journaled calls, oldest first (the journal keeps the last 1024).
inline std::vector<std::string> JournalCalls() {
  static AbsentJournalEntryT j[1024];
  const u32 n = AbsentGetJournal(j, 1024);
  std::vector<std::string> out;
  for (u32 i = 0; i < n; ++i) out.push_back(j[i].pCall);
  // The HUD is built: its hints follow as "Hint.NAME".
  for (const std::string& l : HudHintLines()) out.push_back("Hint." + l.substr(0, l.find(' ')));
  return out;
}


inline int CountCalls(const std::vector<std::string>& calls, const std::string& name) {
  int n = 0;
  for (const std::string& c : calls) n += c == name ? 1 : 0;
  return n;
}

// Makes the first sample track of the track generator the loaded track model
// (built once per process); returns its reference-line length in feet.
inline ::testing::AssertionResult LoadSampleTrack() {
  static ptrack_t model;
  static bool built = false;
  if (!built) {
    std::vector<u8> speeds;
    trackgen::Track info;
    std::string error;
    ptrack_t generated;
    if (!trackgen::BuildModel(trackgen::SampleTracks()[0], &generated, &speeds, &info, &error))
      return ::testing::AssertionFailure() << "sample track: " << error;
    // Through the file form, as the game loads it: the reader links the
    // range lists into their rings.
    const std::vector<u8> blob = PtkSerialiseBlob(generated);
    if (PtkParseBlob(blob.data(), u32(blob.size()), &model, &error) != 0 || PtkProcessModel(&model, &error) != 0)
      return ::testing::AssertionFailure() << "sample track: " << error;
    built = true;
  }
  PtkSetModel(&model);
  return ::testing::AssertionSuccess();
}
