// spchdb: speech event database and speech bank headers from a declarative
// source.
//
//   spchdb <source> <database-out> [<bank-prefix>]
//
// Source lines (key=value, '#' comments; numbers in C notation):
//   database project= dat= globals= filter= threshold=
//   event id= priority= expiry= probability= limit= parms= typemask=
//         flags=flen,fprio,keep,exact,follow,interrupt
//     registry name= system= interface=      (all events or none)
//     rule id= parm= kind=
//     context parm=
//     follow <event id>...
//     sentence weight= frequency= short= slots= required= care= mask= contexts=w,w
//       phrase bank= ref= parm=
//         parm allowed= source= rule= slot=
//   bank id= sub= cycle=<groups> parms= recent= unit= end= array=
//     sample start= values=v,v
// Banks are written to <bank-prefix>NN (one file each, in source order).
#include <cstdio>
#include <string>

#include "Source/Common/speech/spchdata.h"
#include "cli/cli.h"
#include "spchdb/spchdb.h"

namespace {

constexpr const char* kUsage =
    "usage: spchdb SOURCE DATABASE-OUT [BANK-PREFIX]\n"
    "Writes the speech event database that SOURCE describes to DATABASE-OUT and, with BANK-PREFIX,\n"
    "each bank to BANK-PREFIXNN (two digits, in source order).\n";

bool Write(const std::string& path, const std::vector<u8>& bytes) {
  std::string error;
  return cli::WriteFile(path, bytes, &error);
}

int Main(int argc, char** argv) {
  if (const char* o = cli::FirstOption(argc, argv)) return cli::RefuseOption(o);
  if (argc < 3 || argc > 4) return cli::Refuse();
  std::string text, error;
  if (!cli::ReadText(argv[1], &text, &error)) return cli::Fail(error);
  spchdb::Database db;
  std::vector<spchdb::Bank> banks;
  if (!spchdb::ParseSource(text, db, banks, error)) {
    std::fprintf(stderr, "spchdb: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  const std::vector<u8> image = spchdb::BuildDatabase(db);
  if (SPCH_ValidateEventDB(image.data(), u32(image.size())) != 0) {
    std::fprintf(stderr, "spchdb: the database does not pass its check (slots, globals, sizes)\n");
    return 1;
  }
  if (!Write(argv[2], image)) {
    std::fprintf(stderr, "spchdb: cannot write %s\n", argv[2]);
    return 1;
  }
  for (size_t i = 0; i < banks.size(); ++i) {
    const std::vector<u8> b = spchdb::BuildBank(banks[i]);
    if (SPCH_ValidateBank(b.data(), u32(b.size())) != 0) {
      std::fprintf(stderr, "spchdb: bank %zu does not pass its check\n", i);
      return 1;
    }
    if (argc < 4) continue;
    char name[32];
    std::snprintf(name, sizeof name, "%02zu", i);
    if (!Write(std::string(argv[3]) + name, b)) {
      std::fprintf(stderr, "spchdb: cannot write bank %zu\n", i);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return cli::Run("spchdb", kUsage, Main, argc, argv); }
