// The README as a new user reads it: the first command shows what the README
// says it shows, and every example script in it runs to an end by itself
// (an orderly stop or the reset it asks for), never to the frame limit.
#include "build_paths.h"
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/engine_state.h"
#include "veltra_exe.h"

namespace {

// The README's indented blocks whose every line is a script line
// ("<retrace> <word> ..." or a comment).
std::vector<std::string> ReadmeScripts() {
  std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/README.md");
  const std::regex scriptLine(R"(^    (\d+ [a-z]+.*|#.*)$)");
  std::vector<std::string> scripts;
  std::string block;
  bool allScript = true;
  std::string line;
  auto flush = [&] {
    if (!block.empty() && allScript) scripts.push_back(block);
    block.clear();
    allScript = true;
  };
  while (std::getline(in, line)) {
    if (line.rfind("    ", 0) != 0) {
      flush();
      continue;
    }
    if (!std::regex_match(line, scriptLine)) allScript = false;
    block += line.substr(4) + "\n";
  }
  flush();
  return scripts;
}

TEST(Readme, TheFirstCommandShowsTheStartUpBriefly) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  int rc = -1;
  const std::string out = Shell(exe + " --virtual --frames 300 --wav /dev/null", &rc);
  EXPECT_EQ(rc, 0) << out;
  // One absent line per subsystem, with its count, and no names.
  const std::regex absent(R"(^absent: subsystem \d+ [^:]+: \d+ functions?$)");
  std::istringstream lines(out);
  std::string line;
  int absentLines = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("absent: ", 0) != 0) continue;
    ++absentLines;
    EXPECT_TRUE(std::regex_match(line, absent)) << line;
  }
  (void)absentLines;  // none once every stand-in is gone
  EXPECT_NE(out.find("popup 23: No Memory Card found in Slot A"), std::string::npos) << out;
  EXPECT_NE(out.find("veltra: orderly shutdown after 300 frames"), std::string::npos) << out;
  EXPECT_LT(out.size(), 8000u) << "the first command should be short to read";
}

TEST(Readme, EveryExampleScriptEndsByItself) {
  const std::string exe = Veltra();
  if (!Built(exe)) GTEST_SKIP() << exe << " is not built";
  const std::vector<std::string> scripts = ReadmeScripts();
  ASSERT_GE(scripts.size(), 4u) << "the README's example scripts were not found";
  const std::string dir = TestTempFolder("readme");
  constexpr long kLimit = 150000;
  int promises = 0;
  for (size_t k = 0; k < scripts.size(); ++k) {
    SCOPED_TRACE(scripts[k]);
    const std::string path = dir + "/example" + std::to_string(k) + ".script";
    std::ofstream(path) << scripts[k];
    int rc = -1;
    const std::string out =
        Shell(exe + " --virtual --wav /dev/null --frames " + std::to_string(kLimit) + " --script " + path, &rc);
    EXPECT_EQ(rc, 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    const bool orderly = out.find("veltra: orderly shutdown after") != std::string::npos;
    const bool reset = out.find("veltra: system reset") != std::string::npos;
    EXPECT_TRUE(orderly || reset) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
    EXPECT_EQ(out.find("orderly shutdown after " + std::to_string(kLimit) + " frames"), std::string::npos)
        << "ran to the frame limit";
    EXPECT_EQ(out.find("; dropped"), std::string::npos) << "a README word that cannot apply";
    // A script whose comment promises a lap count races that many laps.
    std::smatch promised;
    if (std::regex_search(scripts[k], promised, std::regex(R"(# [^\n]*: (\d+) laps)"))) {
      std::smatch raced;
      ASSERT_TRUE(std::regex_search(out, raced, std::regex(R"(results: race \d+ \(race type \d+\), (\d+) laps)")))
          << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
      EXPECT_EQ(raced[1].str(), promised[1].str());
      ++promises;
    }
  }
  EXPECT_GE(promises, 2) << "the demo examples say how many laps they race";
}

}  // namespace
