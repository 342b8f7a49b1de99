// What a user types: bad command lines and bad files through `veltra` and
// every tool. Each must exit with the right code and say what went wrong, and
// no file may change unless the case allows it.
#include "build_paths.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/card.h"
#include "resfile/resfile.h"

namespace {

namespace fs = std::filesystem;

struct FileState {
  fs::file_type type;
  unsigned mode;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};

std::map<std::string, FileState> Snapshot(const fs::path& dir) {
  std::map<std::string, FileState> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    lstat(e.path().c_str(), &st);
    FileState f{e.symlink_status().type(), unsigned(st.st_mode & 07777), {}};
    if (f.type == fs::file_type::regular) {
      f.bytes.resize(size_t(st.st_size));
      if (std::FILE* in = std::fopen(e.path().c_str(), "rb")) {
        f.bytes.resize(std::fread(f.bytes.data(), 1, f.bytes.size(), in));
        std::fclose(in);
      }
    }
    out[fs::relative(e.path(), dir).string()] = f;
  }
  return out;
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class CommandLine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/veltra_cli_XXXXXX";
    dir_ = mkdtemp(tmpl);
    const fs::path d = dir_;
    fs::create_directory(d / "folder");
    WriteText(d / "in.txt", "some text that is no card, script or resource file\n");
    WriteText(d / "empty.txt", "");
    WriteText(d / "empty.img", "");
    WriteText(d / "text.img", std::string(600000, 'x'));
    WriteText(d / "good.script", "# answers the first card question\n20 popup 0\n");
    ASSERT_TRUE(PlatCardInsertFile(0, (d / "card.img").c_str(), 4));
    PlatCardEject(0);
    fs::copy_file(d / "card.img", d / "ro.img");
    chmod((d / "ro.img").c_str(), 0444);
    fs::copy_file(d / "card.img", d / "short.img");
    fs::resize_file(d / "short.img", fs::file_size(d / "card.img") - 8192);
    resfile::Entry e{"entry", std::vector<u8>(100, 7), 0};
    std::vector<u8> img;
    ASSERT_TRUE(resfile::Build({e}, resfile::Options{}, img));
    ASSERT_TRUE(resfile::WriteFile((d / "keep.res").string(), img));
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Runs a command in the fixture folder with the built programs first on PATH.
  static int Run(const std::string& cmd, std::string* output) {
    const std::string line =
        "cd '" + dir_ + "' && export PATH='" + std::string(VELTRA_BINARY_DIR) + "':\"$PATH\" && (" + cmd + ") 2>&1";
    std::FILE* p = popen(line.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    output->clear();
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static std::string dir_;
};
std::string CommandLine::dir_;

struct Case {
  const char* cmd;
  int code;
  std::vector<const char*> says;     // each must appear in the output
  std::vector<const char*> changes;  // files the command may make or change
};

void RunCases(const std::vector<Case>& cases, int (*run)(const std::string&, std::string*), const fs::path& dir) {
  for (const Case& c : cases) {
    const auto before = Snapshot(dir);
    std::string out;
    const int code = run(c.cmd, &out);
    EXPECT_EQ(code, c.code) << c.cmd << "\n" << out;
    for (const char* s : c.says) EXPECT_NE(out.find(s), std::string::npos) << c.cmd << ": no \"" << s << "\" in\n" << out;
    EXPECT_EQ(out.find("terminate called"), std::string::npos) << c.cmd << "\n" << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << c.cmd << "\n" << out;
    auto after = Snapshot(dir);
    for (const char* allowed : c.changes) {
      after.erase(allowed);
      auto b = before.find(allowed);
      if (b != before.end()) after[allowed] = b->second;
    }
    if (after != before) {
      std::string diff;
      for (auto& [name, st] : after)
        if (!before.count(name) || !(before.at(name) == st)) diff += " " + name;
      for (auto& [name, st] : before)
        if (!after.count(name)) diff += " -" + name;
      ADD_FAILURE() << c.cmd << " changed files:" << diff;
    }
  }
}

bool Built(const char* name) { return access((std::string(VELTRA_BINARY_DIR) + "/" + name).c_str(), X_OK) == 0; }

bool AllToolsBuilt() {
  for (const char* tool : {"gcmp", "resfile", "qkl", "chunkstream", "mkdisc", "dbbuild", "qdbstmt", "flowlist", "cardimage"})
    if (!Built(tool)) return false;
  return true;
}

TEST_F(CommandLine, VeltraRefusesBadOptions) {
  if (!Built("veltra")) GTEST_SKIP() << "veltra is not built";
  const std::vector<Case> cases = {
      {"veltra --help", 0, {"usage: veltra", "--card-a FILE", "--card-b FILE", "--script FILE", "--marketing", "--help"}, {}},
      {"veltra -h", 0, {"--frames N"}, {}},
      {"veltra --bogus", 2, {"unknown option \"--bogus\"", "usage: veltra", "[--card-a FILE] [--card-b FILE]"}, {}},
      {"veltra --frames", 2, {"--frames needs a value", "usage: veltra"}, {}},
      {"veltra --card-b", 2, {"--card-b needs a value"}, {}},
      {"veltra --frames ' 5'", 2, {"whole decimal number", "\" 5\""}, {}},
      {"veltra --frames +5", 2, {"whole decimal number"}, {}},
      {"veltra --frames 5x", 2, {"whole decimal number"}, {}},
      {"veltra --frames 0x10", 2, {"whole decimal number"}, {}},
      {"veltra --frames 99999999999999999999", 2, {"whole decimal number"}, {}},
      {"veltra --card-a ''", 2, {"--card-a needs a FILE, not an empty name"}, {}},
      {"veltra --disc ''", 2, {"--disc needs a DIR"}, {}},
      {"veltra --card-a --virtual", 2, {"not \"--virtual\""}, {}},
      {"veltra --script -x", 2, {"--script needs a FILE"}, {}},
      {"veltra --card-a card.img --card-b ./card.img", 2, {"the same file"}, {}},
      {"veltra --card-a new.img --card-b folder/../new.img", 2, {"the same file"}, {}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, VeltraRefusesBadScripts) {
  if (!Built("veltra")) GTEST_SKIP() << "veltra is not built";
  // A script past 8 MiB and 600,000 lines (comments, mostly) whose last line
  // is bad.
  std::string big = "5 reset up\n";
  big.reserve(10 << 20);
  for (int i = 1; i < 600000; ++i) big += "# padding line\n";
  big += "7 nosuchdevice\n";
  WriteText(fs::path(dir_) / "big.script", big);
  const std::vector<Case> cases = {
      {"veltra --virtual --frames 1 --script folder", 2, {"is a folder, not a script"}, {}},
      {"veltra --virtual --frames 1 --script missing.script", 2, {"cannot open script missing.script"}, {}},
      {"veltra --virtual --frames 1 --script big.script", 2, {"line 600001: unknown device 'nosuchdevice'"}, {}},
      {"veltra --virtual --frames 200", 0, {"popup 23", "popup buttons: [0]", "popup waits for an answer"}, {}},
      {"veltra --virtual --frames 200 --script good.script", 0, {"popup answered: button 0"}, {}},
  };
  RunCases(cases, Run, dir_);
  fs::remove(fs::path(dir_) / "big.script");
}

TEST_F(CommandLine, VeltraRefusesUnusableCards) {
  if (!Built("veltra")) GTEST_SKIP() << "veltra is not built";
  const std::vector<Case> cases = {
      {"veltra --virtual --frames 1 --card-a empty.img", 2, {"--card-a empty.img: empty file"}, {}},
      {"veltra --virtual --frames 1 --card-a text.img", 2, {"not a card image"}, {}},
      {"veltra --virtual --frames 1 --card-b short.img", 2, {"--card-b short.img: truncated card image"}, {}},
      {"veltra --virtual --frames 1 --card-a folder", 2, {"is a folder"}, {}},
      {"veltra --virtual --frames 1 --card-a nowhere/card.img", 2, {"no such folder nowhere"}, {}},
      {"veltra --virtual --frames 1 --card-a /dev/zero", 2, {"not a regular file"}, {}},
      {"veltra --virtual --frames 1 --disc nowhere", 2, {"no such folder"}, {}},
      {"veltra --virtual --frames 1 --card-a ro.img", 0, {"card A: ro.img is read-only"}, {}},
      {"veltra --virtual --frames 1 --card-a fresh.img", 0, {"card A: fresh.img: a new formatted card"}, {"fresh.img"}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, ToolsHaveHelp) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  const std::vector<Case> cases = {
      // Every tool has --help, on standard output, and makes no file of it.
      {"gcmp --help", 0, {"usage: gcmp"}, {}},
      {"resfile --help", 0, {"usage: resfile", "--align N"}, {}},
      {"qkl --help", 0, {"usage: qkl"}, {}},
      {"chunkstream --help", 0, {"usage: chunkstream"}, {}},
      {"mkdisc --help", 0, {"usage: mkdisc"}, {}},
      {"dbbuild --help", 0, {"usage: dbbuild"}, {}},
      {"qdbstmt --help", 0, {"usage: qdbstmt"}, {}},
      {"flowlist --help", 0, {"usage: flowlist"}, {}},
      {"cardimage -h", 0, {"usage: cardimage"}, {}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, GcmpChecksItsInput) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  const std::vector<Case> cases = {
      // gcmp
      {"gcmp", 2, {"usage: gcmp"}, {}},
      {"gcmp c zip in.txt out", 2, {"unknown codec \"zip\""}, {}},
      {"gcmp d lzh in.txt out abc", 2, {"SIZE must be a whole decimal number", "\"abc\""}, {}},
      {"gcmp d lzh in.txt out 0", 2, {"SIZE must be"}, {}},
      {"gcmp d lzh in.txt out 12", 1, {"decompression of in.txt failed"}, {}},
      {"gcmp c lzh folder out", 1, {"folder: is a folder"}, {}},
      {"gcmp c lzh missing out", 1, {"missing: cannot open"}, {}},
      {"gcmp c lzh in.txt nowhere/out", 1, {"nowhere/out: cannot write"}, {}},
      {"gcmp c lzh in.txt folder", 1, {"folder: is a folder"}, {}},
      {"gcmp c lzh in.txt packed && gcmp d lzh packed back && cmp in.txt back", 0, {}, {"packed", "back"}},
      // An output larger than the engine's heap needs no size.
      {"head -c 20000000 /dev/zero > zeros && gcmp c rle zeros zeros.rle && gcmp d rle zeros.rle zeros.back && "
       "cmp zeros zeros.back && rm zeros zeros.rle zeros.back",
       0, {}, {}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, ResfileChecksItsInput) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  const std::vector<Case> cases = {
      // resfile
      {"resfile build out --align 0 a=in.txt", 2, {"--align must be a power of two", "\"0\""}, {}},
      {"resfile build out --align 3 a=in.txt", 2, {"--align must be a power of two"}, {}},
      {"resfile build out --align abc a=in.txt", 2, {"--align must be a power of two"}, {}},
      {"resfile build out --align 7777777 a=in.txt", 2, {"--align must be a power of two"}, {}},
      {"resfile build out --align", 2, {"--align needs a value"}, {}},
      {"resfile build out --hash 7 a=in.txt", 2, {"--hash must be 0, 1 or 2"}, {}},
      {"resfile build out --codec zip a=in.txt", 2, {"unknown codec"}, {}},
      {"resfile build out --bogus a=in.txt", 2, {"unknown option \"--bogus\""}, {}},
      {"resfile build out a=missing", 1, {"missing: cannot open"}, {}},
      {"resfile build out nolabel", 2, {"expected LABEL=FILE"}, {}},
      {"resfile extract keep.res abc out", 2, {"INDEX must be a whole decimal number"}, {}},
      {"resfile extract keep.res 7 out", 1, {"no such entry"}, {}},
      {"resfile list in.txt", 1, {"resfile: in.txt: "}, {}},
      {"resfile list folder", 1, {"folder: is a folder"}, {}},
      {"resfile list keep.res", 0, {"1 entries"}, {}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, QklChecksItsInput) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  const std::vector<Case> cases = {
      // qkl
      {"qkl", 2, {"usage: qkl"}, {}},
      {"qkl out a=missing", 1, {"missing: cannot open"}, {}},
      {"qkl out a=in.txt", 1, {"is not a resource file"}, {}},
      {"qkl out a=folder", 1, {"folder: is a folder"}, {}},
      {"qkl out noequals", 2, {"expected NAME=FILE"}, {}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, ChunkstreamChecksItsInput) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  const std::vector<Case> cases = {
      // chunkstream
      {"chunkstream out", 2, {"usage: chunkstream"}, {}},
      {"chunkstream out 12x", 2, {"ENDTYPE must be a number"}, {}},
      {"chunkstream out 99999999999", 2, {"ENDTYPE must be a number"}, {}},
      {"chunkstream out 1 zz:in.txt", 2, {"TYPE must be a number", "\"zz\""}, {}},
      {"chunkstream out 1 -3:in.txt", 2, {"TYPE must be a number"}, {}},
      {"chunkstream out 1 2:missing", 1, {"missing: cannot open"}, {}},
      {"chunkstream out 0x10 2:in.txt", 0, {}, {"out"}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, DiscAndDatabaseToolsCheckTheirInput) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  const std::vector<Case> cases = {
      // mkdisc, dbbuild, qdbstmt, flowlist, cardimage
      {"mkdisc", 2, {"usage: mkdisc"}, {}},
      {"mkdisc in.txt", 1, {"in.txt: cannot make the folder"}, {}},
      {"dbbuild", 2, {"usage: dbbuild"}, {}},
      {"dbbuild nowhere/out.db", 1, {"nowhere/out.db: cannot write"}, {}},
      {"dbbuild out.db missing", 1, {"missing: cannot open"}, {}},
      {"dbbuild out.db folder", 1, {"folder: is a folder"}, {}},
      {"dbbuild out.db empty.txt", 1, {"no statements"}, {}},
      {"dbbuild out.db in.txt", 1, {"dbbuild: "}, {}},
      {"qdbstmt", 2, {"usage: qdbstmt"}, {}},
      {"qdbstmt folder", 1, {"folder: is a folder"}, {}},
      {"qdbstmt missing", 1, {"missing: cannot open"}, {}},
      {"flowlist extra", 2, {"usage: flowlist"}, {}},
      {"cardimage", 2, {"usage: cardimage"}, {}},
      {"cardimage in.txt", 1, {"in.txt: cannot make the folder"}, {}},
  };
  RunCases(cases, Run, dir_);
}

}  // namespace
