// The script contract: every script path the game calls is in the one
// checked-in table (tests/data/script_contract.txt), and each root the
// table names for a path answers it with a function once the root runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "fenradraw_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxValue.h"
#include "vuiproj/vuiproj.h"

namespace fenradraw {
namespace {

// Call name ("PATH" or "THIS FUNCTION") -> the roots that must answer it.
std::map<std::string, std::set<std::string>> Contract() {
  std::ifstream f(std::string(VELTRA_SOURCE_DIR) + "/tests/data/script_contract.txt");
  std::map<std::string, std::set<std::string>> out;
  for (std::string line; std::getline(f, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::vector<std::string> w((std::istream_iterator<std::string>(in)), std::istream_iterator<std::string>());
    if (w.size() < 2) continue;
    const bool onObject = w.size() >= 3 && w[1] != "boot" && w[1] != "frontend" && w[1] != "ingame" &&
                          w[1] != "hud" && w[1] != "later";
    const std::string name = onObject ? w[0] + " " + w[1] : w[0];
    out[name].insert(w.begin() + (onObject ? 2 : 1), w.end());
  }
  return out;
}

// The path the runtime resolves: slashes as dots, the object before the function.
std::string DotPath(const std::string& call) {
  std::string p = call;
  if (!p.empty() && p[0] == '/') p.erase(0, 1);
  for (char& c : p)
    if (c == '/') c = '.';
  if (const size_t sp = p.find(' '); sp != std::string::npos) p[sp] = '.';
  return p;
}

// Every script call with a written path in the game's sources.
std::set<std::string> CallsInSources() {
  const std::regex call(R"re((IvoxCallFunction|CallScript)\(\s*"([^"]+)"(\s*,\s*[^,()]+\s*,\s*("([^"]*)"|nullptr|\w+))?)re");
  std::set<std::string> out;
  for (const char* dir : {"game", "ui/host", "ui/screens", "Source"}) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(VELTRA_SOURCE_DIR) + "/" + dir)) {
      if (e.path().extension() != ".cpp") continue;
      std::ifstream f(e.path());
      const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      // Only the lines that call: the expression is slow over whole files.
      std::string lines;
      for (size_t at = 0; (at = std::min(text.find("IvoxCallFunction(", at), text.find("CallScript(", at))) !=
                          std::string::npos;) {
        const size_t end = text.find(';', at);
        lines += text.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
        at = end == std::string::npos ? text.size() : end;
      }
      for (std::sregex_iterator m(lines.begin(), lines.end(), call), end; m != end; ++m) {
        const std::string self = (*m)[4].str();
        if (!self.empty() && self != "nullptr" && self[0] != '"') continue;  // an object named at run time
        out.insert((*m)[5].matched ? (*m)[5].str() + " " + (*m)[2].str() : (*m)[2].str());
      }
    }
  }
  return out;
}

TEST(ScriptContract, EveryPathTheGameCallsIsInTheTable) {
  const auto contract = Contract();
  ASSERT_GE(contract.size(), 20u);
  const std::set<std::string> calls = CallsInSources();
  EXPECT_GE(calls.size(), 20u);
  for (const std::string& c : calls) EXPECT_TRUE(contract.count(c)) << "\"" << c << "\" is called but not in the table";
  // And the table names nothing the game no longer calls.
  for (const auto& [name, roots] : contract) EXPECT_TRUE(calls.count(name)) << "\"" << name << "\" is never called";
}

// The front-end root's script is joined from pieces; a function or var two
// pieces define at the top level quietly keeps only the last one.
TEST(ScriptContract, TheFrontEndRootDefinesEachTopLevelNameOnce) {
  const std::string s = vuiproj::FrontEndRootScript();
  std::map<std::string, int> defined;
  int depth = 0;
  auto word = [&](size_t at) {
    size_t end = at;
    while (end < s.size() && (std::isalnum(static_cast<unsigned char>(s[end])) || s[end] == '_')) ++end;
    return s.substr(at, end - at);
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"' || c == '\'') {
      for (++i; i < s.size() && s[i] != c; ++i)
        if (s[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      i = s.find('\n', i);
      if (i == std::string::npos) break;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (depth == 0 && (i == 0 || !(std::isalnum(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '_'))) {
      const std::string w = word(i);
      if (w == "function" || w == "var") {
        size_t at = i + w.size();
        while (at < s.size() && s[at] == ' ') ++at;
        const std::string name = word(at);
        if (!name.empty()) ++defined[name];
      }
      if (!w.empty()) i += w.size() - 1;
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_GE(defined.size(), 150u);
  for (const auto& [name, count] : defined) EXPECT_EQ(count, 1) << name << " is defined " << count << " times";
  // The names the merged pieces once shared, each now defined once.
  for (const char* name : {"seasonCalendarRows", "calendarRows", "statusRows", "careerRows", "careerEventRows",
                           "eventRows"})
    EXPECT_EQ(defined[name], 1) << name;
}

class ScriptContractRoots : public FenraDraw {
 protected:
  // The boot loader, the front-end and in-game roots and the HUD in one
  // project.
  void SetUp() override {
    FenraDraw::SetUp();
    std::vector<std::string> sources;
    for (const auto& group : vuiproj::FrontEndGroups())
      for (const std::string& m : group.second)
        if (m.find("movie \"screens/boot/") == 0 || m.find("movie \"screens/temp/loader") == 0) sources.push_back(m);
    ASSERT_EQ(sources.size(), 8u);  // the boot loader, six roots and the demo's overlay
    for (const auto& group : vuiproj::InGameGroups())
      for (const std::string& m : group.second) sources.push_back(m);
    ASSERT_EQ(sources.size(), 14u);  // four in-game roots, the HUD and the menus
    Project(sources);
  }
  // Loads the movie as the level-0 root, lets it run its first frames, and
  // names the table's paths for `root` that do not answer with a function.
  std::string Missing(const std::string& movie, const std::string& root) {
    fenra->LoadAnimation(movie.c_str(), "_level0");
    for (int i = 0; i < 3; ++i) fenra->Process(33);
    std::string missing;
    int checked = 0;
    for (const auto& [name, roots] : Contract()) {
      if (!roots.count(root)) continue;
      ++checked;
      IvoxValue* v = gIvoxActionInterpreter.getVariable(_IvoxGetAnimationAtLevel(0), DotPath(name).c_str());
      const bool function =
          v && (v->getVtblIndex() == IvoxVFT_ScriptFunction || v->getVtblIndex() == IvoxVFT_NativeFunction);
      if (!function) missing += name + "; ";
    }
    EXPECT_GT(checked, 0) << root;
    return missing;
  }
};

TEST_F(ScriptContractRoots, TheBootLoaderAnswersItsPaths) {
  EXPECT_EQ(Missing("screens/boot/loaderboot", "boot"), "");
}

TEST_F(ScriptContractRoots, TheFrontEndRootAnswersItsPathsUnderEachName) {
  for (const char* name : {"screens/temp/loader", "screens/temp/loaderstory", "screens/temp/loaderseason",
                           "screens/temp/loaderlight", "screens/temp/loaderszone", "screens/temp/loaderstoryset"})
    EXPECT_EQ(Missing(name, "frontend"), "") << name;
}

TEST_F(ScriptContractRoots, TheInGameRootAnswersItsPathsUnderEachName) {
  for (const char* name : {"screens/temp/loaderig", "screens/temp/loaderiglight", "screens/temp/loaderigszone",
                           "screens/temp/loaderigprologue", "screens/temp/loaderdemo"})
    EXPECT_EQ(Missing(name, "ingame"), "") << name;
}

TEST_F(ScriptContractRoots, TheHudAnswersItsPaths) { EXPECT_EQ(Missing("screens/ig/gauges", "hud"), ""); }

TEST_F(ScriptContractRoots, TheMenusAnswerTheirPaths) { EXPECT_EQ(Missing("screens/ig/menus", "menus"), ""); }

}  // namespace
}  // namespace fenradraw
