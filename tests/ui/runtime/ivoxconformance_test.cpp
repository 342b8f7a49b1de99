// Conformance cases (conformance/*.case): a scene, scripts or assembly, the
// frames to run and timed inputs; the expected output is the trace lines and
// what reached the host (commands, extern reads and sets, movie and variable
// loads), compared line by line with a diff on failure.
//
// Sections of a case, each opened by its own line:
//   script: / script NAME:   script source (the main one unless named)
//   asm: / asm NAME:         assembler text instead of a script
//   scene:                   movie text; {{NAME}} stands for that code
//                            (default: frame 0's actions are the main code)
//   host:                    extern NAME VALUE | vars URL TEXT | movie NAME (one empty frame)
//   run:                     frames N | ms N | seed N | input FRAME CODE pressed|released
//   expect:                  trace lines; host lines start with '@'
// Lines starting with '#' outside the code and expect sections are comments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "runtime_fixture.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/Ivox_local.h"
#include "vmvc/vmvc.h"

namespace {

struct Case {
  std::string name;
  std::map<std::string, std::string> scripts, asms;
  std::string scene;
  std::vector<std::string> host, run, expected;
};

bool Starts(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

Case ReadCase(const std::filesystem::path& path) {
  Case c;
  c.name = path.filename().string();
  std::ifstream f(path);
  std::string line, *code = nullptr;
  std::vector<std::string>* lines = nullptr;
  bool expect = false;
  auto header = [&](const std::string& word, std::map<std::string, std::string>& into) {
    if (line == word + ":") {
      code = &into["main"];
      return true;
    }
    if (Starts(line, word + " ") && line.back() == ':') {
      code = &into[line.substr(word.size() + 1, line.size() - word.size() - 2)];
      return true;
    }
    return false;
  };
  while (std::getline(f, line)) {
    if (header("script", c.scripts) || header("asm", c.asms)) {
      lines = nullptr, expect = false;
    } else if (line == "scene:") {
      code = &c.scene, lines = nullptr, expect = false;
    } else if (line == "host:" || line == "run:" || line == "expect:") {
      code = nullptr;
      expect = line == "expect:";
      lines = line == "host:" ? &c.host : line == "run:" ? &c.run : &c.expected;
    } else if (code) {
      *code += line + "\n";
    } else if (lines && (expect || (!line.empty() && line[0] != '#'))) {
      lines->push_back(line);
    }
  }
  return c;
}

// A small longest-common-subsequence diff: "  " kept, "- " expected only,
// "+ " printed only.
std::string Diff(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;) l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
  std::string out;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[i] == b[j]) {
      out += "    " + a[i++] + "\n";
      ++j;
    } else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j])) {
      out += "  + " + b[j++] + "\n";
    } else {
      out += "  - " + a[i++] + "\n";
    }
  }
  return out;
}

// The journal lines a case compares, in the order they happened.
std::vector<std::string> Output(const std::vector<std::string>& journal) {
  static const std::pair<const char*, const char*> kHost[] = {
      {"Command ", "@command "},          {"SetExternVariable ", "@extern set "},
      {"GetExternVariable ", "@extern get "}, {"LoadAnimation ", "@load "},
      {"LoadAnimationCompleted ", "@loaded "}, {"LoadVariables ", "@vars "},
      {"SendVariables ", "@send "},
  };
  std::vector<std::string> out;
  for (const std::string& j : journal) {
    if (Starts(j, "DebugPrint IvoxTrace: ")) {
      out.push_back(j.substr(22));
    } else if (Starts(j, "DebugPrint ")) {
      out.push_back("@print " + j.substr(11));
    } else if (j == "LoadAnimation \"s\"" || Starts(j, "LoadAnimationCompleted \"s\" ")) {
      // the case's own movie
    } else if (j == "LoadVariablesNULL") {
      out.push_back("@vars");
    } else {
      for (const auto& [from, to] : kHost)
        if (Starts(j, from)) out.push_back(to + j.substr(std::char_traits<char>::length(from)));
    }
  }
  return out;
}

class IvoxConformance : public RuntimeTest {
 protected:
  // Runs one case; answers a failure text, empty when it passed.
  std::string RunCase(const Case& c) {
    std::string scene = c.scene.empty() ? "frame { actions {\n{{main}}\n} }\n" : c.scene;
    std::map<std::string, std::string> code = c.asms;
    for (const auto& [name, source] : c.scripts) {
      std::string assembly, error;
      if (!vmvc::CompileScript(source, &assembly, &error)) return "script " + name + ": " + error;
      code[name] = assembly;
    }
    for (size_t at = scene.find("{{"); at != std::string::npos; at = scene.find("{{", at)) {
      const size_t end = scene.find("}}", at);
      if (end == std::string::npos) return "scene: '}}' missing";
      const std::string name = scene.substr(at + 2, end - at - 2);
      auto it = code.find(name);
      if (it == code.end()) return "scene: no code named " + name;
      scene.replace(at, end + 2 - at, it->second);
      at += it->second.size();
    }
    for (const std::string& h : c.host) {
      std::istringstream in(h);
      std::string word, name;
      in >> word >> name;
      std::string rest;
      std::getline(in, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (word == "extern") {
        host->externVars[name] = rest;
      } else if (word == "vars") {
        host->loadVariables[name] = rest;
      } else if (word == "movie") {
        vmvc::Image movie;
        std::string error;
        if (!vmvc::Compile("movie \"" + name + "\"\nframe { nothing }\n", &movie, &error)) return "host: " + error;
        host->AddMovie(name, movie.movie, movie.constants);
      } else {
        return "host: unknown line '" + h + "'";
      }
    }
    int frames = 0;
    unsigned ms = 33;
    std::multimap<int, std::pair<int, IvoxInputState>> inputs;
    for (const std::string& r : c.run) {
      std::istringstream in(r);
      std::string word;
      in >> word;
      if (word == "frames") {
        in >> frames;
      } else if (word == "seed") {
        u32 seed = 0;
        in >> seed;
        IvoxSeedRand(seed);
      } else if (word == "ms") {
        in >> ms;
      } else if (word == "input") {
        int frame = 0, type = 0;
        std::string state;
        in >> frame >> type >> state;
        if (frame < 1 || (state != "pressed" && state != "released")) return "run: bad input line '" + r + "'";
        inputs.insert({frame, {type, state == "pressed" ? IvoxInputState_Pressed : IvoxInputState_Released}});
      } else {
        return "run: unknown line '" + r + "'";
      }
    }
    vmvc::Image img;
    std::string error;
    if (!vmvc::Compile("movie \"s\"\nms " + std::to_string(ms) + "\n" + scene, &img, &error))
      return "scene: " + error;
    host->AddMovie("s", img.movie, img.constants);
    IvoxLoadAnimation("s", "_level0");
    host->ClearJournal();
    IvoxUpdate(0);
    for (int f = 1; f <= frames; ++f) {
      for (auto [it, end] = inputs.equal_range(f); it != end; ++it)
        IvoxAddToInputQueue(IvoxInputType(it->second.first), it->second.second, IvoxInputController_Gamepad0);
      IvoxUpdate(ms);
    }
    std::string failure;
    const std::vector<std::string> actual = Output(host->journal);
    if (actual != c.expected) failure = "output differs (- expected, + printed):\n" + Diff(c.expected, actual);
    IvoxActionInterpreter& in = gIvoxActionInterpreter;
    if (in.StackCount() || in.LocalFrameCount())
      failure += "stacks left: " + std::to_string(in.StackCount()) + " values, " +
                 std::to_string(in.LocalFrameCount()) + " frames\n";
    if (in.withTop() || in.thisTop() || in.m_iMethodCallDepth)
      failure += "class scope left: a with or this entry, or method depth " + std::to_string(in.m_iMethodCallDepth) + "\n";
    return failure;
  }
};

TEST_F(IvoxConformance, Cases) {
  const std::string dir = std::string(VELTRA_SOURCE_DIR) + "/tests/ui/runtime/conformance";
  std::vector<std::filesystem::path> paths;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".case") paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& path : paths) {
    const Case c = ReadCase(path);
    SCOPED_TRACE(c.name);
    const std::string failure = RunCase(c);
    EXPECT_TRUE(failure.empty()) << c.name << ": " << failure;
    host.reset();  // every block back, no bad free
    SetUp();
  }
  EXPECT_GE(paths.size(), 6u);
}

// The runner itself: host lines are compared and a difference is shown.
TEST_F(IvoxConformance, TheRunnerComparesHostLinesAndShowsADiff) {
  Case c;
  c.asms["main"] = "Push \"FSCommand:quit\" \"now\"; GetUrl2\nPush 1; Trace\n";
  c.expected = {"@command \"quit\" \"now\"", "1"};
  EXPECT_EQ(RunCase(c), "");
  host.reset();
  SetUp();
  c.expected = {"1"};
  const std::string failure = RunCase(c);
  EXPECT_NE(failure.find("  + @command \"quit\" \"now\"\n    1\n"), std::string::npos) << failure;
}

}  // namespace
