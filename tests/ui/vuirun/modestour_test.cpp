// The modes tour (tours/modes), by pad from boot on the sample database: the
// season hub's screens, a new career's hub and career-status screens, the
// lightning browser and a briefing, the speed zone's levels, the reward cards
// and a rank's style tasks. Two runs log the same and present the same
// pictures; the screens' traces and the career and modes subsystem's absent
// calls match the checked-in journal (rewritten with
// VELTRA_REGEN_TOUR_JOURNAL=1; review the difference).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Source/Common/absent/absent.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "build_paths.h"
#include "platform/hostalloc.h"
#include "support/engine_state.h"
#include "support/picture_hashes.h"
#include "support/veltra_run.h"

namespace {

constexpr s64 kFrames = 1960;
// The career's hub is up: the new career's schedule is written.
constexpr s64 kCareerUp = 1034;
constexpr char kModesSubsystem[] = "Career, season and game modes";

std::string ReadFile(const std::string& path) {
  std::ifstream s(path);
  return std::string((std::istreambuf_iterator<char>(s)), std::istreambuf_iterator<char>());
}

// Per run, in host memory: a hash of every presented picture, the modes'
// absent calls as they come, and the schedule's rows when the career's hub
// is up.
struct RecordT {
  TestPictureHashesT pictures;
  std::string journal;
  u64 lastSerial = 0;
  s32 appointments = -1, customAppointments = -1;
};
RecordT* g_record = nullptr;

void RecordFrame(s64 frame) {
  s32 appointments = -1, custom = -1;
  if (frame == kCareerUp) {
    u32 n = 0, c = 0;
    QDbCompilePerformOp(nullptr, "select count(*) into \x85 from 'DHCS'", &n);
    QDbCompilePerformOp(nullptr, "select count(*) into \x85 from 'DHCS' where 'SCAR' = 51 or 'SCAR' = 55", &c);
    appointments = s32(n), custom = s32(c);
  }
  static AbsentJournalEntryT entries[4096];
  const u32 count = AbsentGetJournal(entries, 4096);
  std::string journal;
  for (u32 i = 0; i < count; ++i)
    if (entries[i].uSerial > g_record->lastSerial && std::string(entries[i].pSubsystem) == kModesSubsystem)
      journal += std::string("absent: ") + entries[i].pCall + " " + entries[i].aArg + "\n";
  plat::HostAllocScope host;
  if (count) g_record->lastSerial = entries[count - 1].uSerial;
  g_record->journal += journal;
  if (frame == kCareerUp) g_record->appointments = appointments, g_record->customAppointments = custom;
  g_record->pictures.Take();
}

struct RunT {
  std::string log;
  int rc = -1;
  RecordT record;
};

// A run in a process of its own (the screens keep module state between
// visits), its record handed back through a file.
RunT RunTour(const char* tag) {
  const std::string file = TestTempFolder("modestour") + "/" + tag + ".txt";
  std::remove(file.c_str());
  TestInChild([&] {
    AbsentResetAll();
    RunT run;
    g_record = &run.record;
    const std::string card = TestTempFolder("modestour") + "/card_a.img";
    std::remove(card.c_str());
    VeltraOptionsT o;
    o.disc = TestDiscRoot();
    o.virtualClock = true;
    o.frames = kFrames;
    o.cardA = card;
    o.frameHook = RecordFrame;
    const std::string script = ReadFile(std::string(VELTRA_SOURCE_DIR) + "/tours/modes");
    if (script.empty()) return false;
    run.log = TestRunVeltra(o, script, &run.rc);
    g_record = nullptr;
    std::ofstream out(file);
    out << run.rc << " " << run.record.appointments << " " << run.record.customAppointments << " "
        << run.record.pictures.hashes.size();
    for (u64 h : run.record.pictures.hashes) out << " " << h;
    out << "\n" << run.record.journal.size() << "\n" << run.record.journal << run.log;
    return true;
  });
  RunT r;
  std::ifstream in(file);
  size_t pictures = 0, journal = 0;
  in >> r.rc >> r.record.appointments >> r.record.customAppointments >> pictures;
  r.record.pictures.hashes.resize(pictures);
  for (u64& h : r.record.pictures.hashes) in >> h;
  in >> journal;
  in.get();
  r.record.journal.resize(journal);
  in.read(r.record.journal.data(), std::streamsize(journal));
  r.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// The screens' traces and the modes' absent calls, one a line.
std::string Journal(const RunT& r) {
  std::istringstream in(r.log);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("vui: trace ", 0) == 0) out += line + "\n";
  return out + r.record.journal;
}

TEST(ModesTour, EveryModeScreenByPadMatchesItsJournalAndRepeatsOverTwoRuns) {
  const RunT a = RunTour("first");
  ASSERT_EQ(a.rc, 0) << a.log;
  EXPECT_EQ(a.log.find("vui: expect at line"), std::string::npos) << a.log;
  std::string missing;
  EXPECT_TRUE(TestLogInOrder(
      a.log,
      {"vui: trace screen standings", "vui: trace schedule set, 2 races", "vui: trace screen simulation",
       "vui: trace choose main Career", "vui: trace screen calendar", "vui: trace screen event",
       "vui: trace screen contracts", "vui: trace screen sponsors", "vui: trace screen phone",
       "vui: trace screen merch", "vui: trace screen pitcrew", "vui: trace screen tuneup", "vui: trace screen revenue",
       "vui: trace screen allstar", "vui: trace screen gamestatus", "vui: trace screen trophywall",
       "vui: trace screen raceshop", "vui: trace screen silly", "vui: trace screen careerstats",
       "vui: trace screen rivals", "vui: trace choose main Speed Zone", "vui: trace screen szlevels",
       "vui: trace screen plates", "vui: trace screen tasks", "vui: trace choose main Lightning",
       "vui: trace lightning tier 1 ", "vui: trace screen briefing", "vui: trace screen main"},
      &missing))
      << missing << "\n"
      << a.log;
  const std::string path = std::string(VELTRA_SOURCE_DIR) + "/tests/data/tours/modes.journal";
  const std::string journal = Journal(a);
  if (std::getenv("VELTRA_REGEN_TOUR_JOURNAL")) std::ofstream(path) << journal;
  EXPECT_EQ(journal, ReadFile(path));
  // The season's custom schedule stays out of the new career: its calendar
  // holds only the career's own series.
  EXPECT_GT(a.record.appointments, 0);
  EXPECT_EQ(a.record.customAppointments, 0);
  EXPECT_GT(a.record.pictures.hashes.size(), 400u);

  const RunT b = RunTour("second");
  EXPECT_EQ(a.log, b.log);
  EXPECT_EQ(journal, Journal(b));
  EXPECT_TRUE(a.record.pictures.hashes == b.record.pictures.hashes) << "the presented pictures differ";
}

}  // namespace
