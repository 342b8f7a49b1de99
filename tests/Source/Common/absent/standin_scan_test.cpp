// Every stand-in answers from an absent table: no weak definition elsewhere in
// the program's rooms, and no call listed by two tables (the start-up listing
// counts each once).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"

namespace {

namespace fs = std::filesystem;

// The rooms whose code goes into the program and the tools.
constexpr const char* kRooms[] = {"platform", "Source", "ui", "game", "tools"};

// The comparison is case-sensitive and covers the final extension alone, so build scripts and data
// files in the same folders are left out.
bool IsSource(const fs::path& p) {
  const std::string e = p.extension().string();
  return e == ".cpp" || e == ".h" || e == ".cc" || e == ".hpp" || e == ".inc";
}
// The suffix "_absent.cpp" is 11 characters long. Requiring more than 11 keeps the start position
// from going below zero and also rejects a file named by the suffix alone. For "ui_absent.cpp", 13
// characters, the comparison starts at 2.
bool IsAbsentTable(const fs::path& p) {
  const std::string n = p.filename().string();
  return n.size() > 11 && n.compare(n.size() - 11, 11, "_absent.cpp") == 0;
}

// A line that makes a symbol weak, in any of the compiler's spellings.
bool MakesWeak(const std::string& line) {
  // A plain search is far cheaper than the expression below, which then runs just for lines
  // containing the word.
  if (line.find("weak") == std::string::npos) return false;  // most lines
  // Static, so the expression is compiled once and not for each line. The word boundaries accept
  // "weak" and "__weak__" but not a longer word such as "weakest".
  static const std::regex kForms(
      R"(__attribute__\s*\(\(.*\b_*weak_*\b)"        // GNU attribute, alone or in a list
      R"(|\[\[.*\b(gnu|__gnu__|clang)\s*::\s*_*weak_*\b)"  // standard attribute syntax
      R"(|^\s*#\s*pragma\s+weak\b)");                     // pragma
  return std::regex_search(line, kForms);
}

std::vector<fs::path> RoomFiles() {
  std::vector<fs::path> files;
  for (const char* room : kRooms) {
    const fs::path dir = fs::path(VELTRA_SOURCE_DIR) / room;
    // Iterating a folder that does not exist would throw, so an absent room adds no files.
    if (!fs::exists(dir)) continue;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && IsSource(e.path())) files.push_back(e.path());
  }
  return files;
}

std::string Relative(const fs::path& p) { return fs::relative(p, VELTRA_SOURCE_DIR).string(); }

TEST(StandIns, TheScanKnowsEveryWeakSpelling) {
  struct Case {
    const char* line;
    bool weak;
  };
  // The negative cases fail at different stages: "weakly_canonical", "weakest" and "weak_ptr" pass
  // the quick search and are turned down by the expression, while the "avx2" attribute lacks the
  // word altogether.
  const Case cases[] = {
      {"__attribute__((weak)) void F() {}", true},
      {"void __attribute__ ((weak)) F();", true},
      {"__attribute__((used, weak)) int G() { return 0; }", true},
      {"__attribute__((__weak__)) int H();", true},
      {"[[gnu::weak]] void F() {}", true},
      {"[[ gnu :: weak ]] void F() {}", true},
      {"[[__gnu__::__weak__]] void F() {}", true},
      {"[[nodiscard, gnu::weak]] int F();", true},
      {"#pragma weak F", true},
      {"  # pragma weak F = G", true},
      {"const auto c = std::filesystem::weakly_canonical(p);", false},
      {"// the weakest driver holds 200", false},
      {"__attribute__((target(\"avx2\"))) void F();", false},
      {"std::weak_ptr<T> p;", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MakesWeak(c.line), c.weak) << c.line;
}

TEST(StandIns, NoWeakDefinitionOutsideAnAbsentTable) {
  const std::vector<fs::path> files = RoomFiles();
  // With a wrong root the list would be empty and the scan would pass without reading anything, so
  // a minimum number of files is required first.
  ASSERT_GT(files.size(), 100u) << "the source tree is not at " << VELTRA_SOURCE_DIR;
  std::vector<std::string> found;
  for (const fs::path& f : files) {
    if (IsAbsentTable(f)) continue;
    std::ifstream in(f);
    std::string line;
    // Lines are counted from 1, as editors do, so a reported place can be opened directly.
    for (int n = 1; std::getline(in, line); ++n)
      if (MakesWeak(line)) found.push_back(Relative(f) + ":" + std::to_string(n) + ": " + line);
  }
  // Findings are gathered and reported in one failure, so a single run shows every place.
  std::ostringstream list;
  for (const std::string& s : found) list << "\n  " << s;
  EXPECT_TRUE(found.empty()) << "weak stand-ins bypass the absent tables (give them an entry in the "
                                "absent table of the subsystem that builds them):"
                             << list.str();
}

TEST(StandIns, EveryCallIsListedByOneAbsentTable) {
  // Captures the call name from an entry such as {"WidgetInit", ABSENT_INIT. The raw string needs
  // its own delimiter because the pattern contains a closing parenthesis followed by a quote,
  // which would end a plain one.
  static const std::regex kEntry(R"re(\{\s*"([^"]+)"\s*,\s*ABSENT_[A-Z_]+)re");
  std::map<std::string, std::vector<std::string>> where;
  unsigned tables = 0;
  for (const fs::path& f : RoomFiles()) {
    if (!IsAbsentTable(f)) continue;
    ++tables;
    std::ifstream in(f);
    std::stringstream text;
    text << in.rdbuf();
    // The whole file is matched at once so that an entry broken over several lines is still found.
    // The text needs a named variable because the iterators point into it.
    const std::string s = text.str();
    for (std::sregex_iterator m(s.begin(), s.end(), kEntry), end; m != end; ++m)
      where[(*m)[1].str()].push_back(Relative(f));
  }
  // Every subsystem is built: no absent table is left.
  EXPECT_EQ(tables, 0u);
  // Entries are collected from absent tables alone, so no tables means no calls, and the loop
  // below has work only once a table appears.
  EXPECT_TRUE(where.empty());
  for (const auto& [call, files] : where) {
    std::string list;
    for (const std::string& f : files) list += " " + f;
    // Each match adds a file name, so a call listed twice in the same table also counts as two.
    EXPECT_EQ(files.size(), 1u) << call << " is listed by" << list;
  }
}

}  // namespace
