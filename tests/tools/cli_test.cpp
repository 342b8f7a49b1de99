// What a user types: bad command lines and bad files through `veltra` and
// every tool. Each must exit with the right code and say what went wrong, and
// no file may change unless the case allows it.
#include "build_paths.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/card.h"
#include "resfile/resfile.h"

namespace {

namespace fs = std::filesystem;

// One entry as Snapshot saw it. The defaulted comparison lets two whole maps be compared with one
// operator. Times are not recorded, so a file rewritten with the same bytes and mode counts as
// unchanged.
struct FileState {
  fs::file_type type;
  unsigned mode;
  std::string bytes;
  bool operator==(const FileState&) const = default;
};

// Keys are paths relative to dir, so a case can name a file simply as "fresh.img". Folders are
// entries too, which is how a stray empty folder gets noticed.
std::map<std::string, FileState> Snapshot(const fs::path& dir) {
  std::map<std::string, FileState> out;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    // lstat describes a symbolic link itself, in step with symlink_status below; stat would report
    // the mode and size of its target.
    lstat(e.path().c_str(), &st);
    // The mask keeps the permission, set-id and sticky bits and drops the file type bits, which
    // the type field already covers.
    FileState f{e.symlink_status().type(), unsigned(st.st_mode & 07777), {}};
    if (f.type == fs::file_type::regular) {
      f.bytes.resize(size_t(st.st_size));
      if (std::FILE* in = std::fopen(e.path().c_str(), "rb")) {
        // Cutting the buffer to the count really read keeps a short read from leaving zero bytes
        // at the end. A file that cannot be opened keeps st_size zero bytes, so a change of its
        // size still shows.
        f.bytes.resize(std::fread(f.bytes.data(), 1, f.bytes.size(), in));
        std::fclose(in);
      }
    }
    out[fs::relative(e.path(), dir).string()] = f;
  }
  return out;
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and the next
// step can read the whole file.
void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// One folder serves the whole suite. A file that a case is allowed to make stays there for the
// cases and tests after it, so a command that makes scratch files must either remove them itself
// or list them in its changes.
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
    // Long enough not to be taken for an empty file: the case using it expects "not a card image",
    // while short.img below must be reported as truncated.
    WriteText(d / "text.img", std::string(600000, 'x'));
    WriteText(d / "good.script", "# answers the first card question\n20 popup 0\n");
    // The card image comes from the platform layer itself, so it has whatever layout that layer
    // writes. The read-only and the shortened card are both copies of it and have to be made after
    // this step.
    ASSERT_TRUE(PlatCardInsertFile(0, (d / "card.img").c_str(), 4));
    PlatCardEject(0);
    fs::copy_file(d / "card.img", d / "ro.img");
    // The mode is changed after the copy, on the copy alone; card.img keeps its own mode.
    chmod((d / "ro.img").c_str(), 0444);
    fs::copy_file(d / "card.img", d / "short.img");
    // Cuts 8192 bytes off the end and leaves the start as it was, so the refusal has to come from
    // the length. The sizes are unsigned: an image under 8192 bytes would wrap round to a huge
    // size here.
    fs::resize_file(d / "short.img", fs::file_size(d / "card.img") - 8192);
    // One entry of 100 bytes. The resfile cases depend on this count: listing must say "1
    // entries", and index 7 must be refused as no such entry.
    resfile::Entry e{"entry", std::vector<u8>(100, 7), 0};
    std::vector<u8> img;
    ASSERT_TRUE(resfile::Build({e}, resfile::Options{}, img));
    ASSERT_TRUE(resfile::WriteFile((d / "keep.res").string(), img));
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }

  // Runs a command in the fixture folder with the built programs first on PATH.
  static int Run(const std::string& cmd, std::string* output) {
    // The parentheses run the command in a subshell, so an "exit $r" inside a case ends just that
    // subshell, and 2>&1 covers each program of a compound command. The "$PATH" part is left for
    // the shell to expand, which keeps system programs such as cmp and head within reach.
    const std::string line =
        "cd '" + dir_ + "' && export PATH='" + std::string(VELTRA_BINARY_DIR) + "':\"$PATH\" && (" + cmd + ") 2>&1";
    std::FILE* p = popen(line.c_str(), "r");
    // No case expects -1, so a shell that could not be started shows up as a wrong exit code.
    if (!p) return -1;
    char buf[4096];
    output->clear();
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output->append(buf, n);
    // The pipe is read to its end first. Closing it earlier could kill a command that is still
    // writing, and its exit code would be lost.
    int status = pclose(p);
    // Death by a signal becomes 128 plus the signal number, as shells report it: signal 11 gives
    // 139. A crash therefore cannot pass for the 0, 1 or 2 that the cases expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  static std::string dir_;
};
std::string CommandLine::dir_;

// The strings are borrowed, not copied. Literals are fine; a case built at run time needs its
// strings to outlive the RunCases call.
struct Case {
  const char* cmd;
  int code;
  std::vector<const char*> says;     // each must appear in the output
  std::vector<const char*> changes;  // files the command may make or change
};

// The command runner comes in as a function pointer because Run is a protected member of the
// fixture: the tests can name it, this free function cannot.
void RunCases(const std::vector<Case>& cases, int (*run)(const std::string&, std::string*), const fs::path& dir) {
  for (const Case& c : cases) {
    // A new snapshot for each case pins a change on the command that made it, and takes files left
    // by earlier cases as given.
    const auto before = Snapshot(dir);
    std::string out;
    const int code = run(c.cmd, &out);
    EXPECT_EQ(code, c.code) << c.cmd << "\n" << out;
    for (const char* s : c.says) EXPECT_NE(out.find(s), std::string::npos) << c.cmd << ": no \"" << s << "\" in\n" << out;
    // A command can print one of these and still end with the expected code. "terminate called" is
    // what the GNU C++ library prints for an uncaught exception; "runtime error" marks a report of
    // the undefined behaviour sanitizer, which by default lets the program run on.
    EXPECT_EQ(out.find("terminate called"), std::string::npos) << c.cmd << "\n" << out;
    EXPECT_EQ(out.find("runtime error"), std::string::npos) << c.cmd << "\n" << out;
    auto after = Snapshot(dir);
    // Puts each allowed path back to its earlier state before comparing. A new "fresh.img" is
    // erased from after; a changed or deleted file gets its old entry again. This permits a change
    // but does not demand one: a command that makes no file passes here too.
    for (const char* allowed : c.changes) {
      after.erase(allowed);
      auto b = before.find(allowed);
      if (b != before.end()) after[allowed] = b->second;
    }
    if (after != before) {
      // New or altered names are listed plainly and vanished ones with a minus: a new out and a
      // lost in.txt read " out -in.txt".
      std::string diff;
      for (auto& [name, st] : after)
        if (!before.count(name) || !(before.at(name) == st)) diff += " " + name;
      for (auto& [name, st] : before)
        if (!after.count(name)) diff += " -" + name;
      ADD_FAILURE() << c.cmd << " changed files:" << diff;
    }
  }
}

// Lets a test skip itself when the build left its programs out, where each case would otherwise
// fail with the shell's "not found" code.
bool Built(const char* name) { return access((std::string(VELTRA_BINARY_DIR) + "/" + name).c_str(), X_OK) == 0; }

// Every tool: each folder under tools/ with a main.cpp is one.
std::vector<std::string> ToolNames() {
  std::vector<std::string> names;
  // The list comes from the source tree, not from the built programs, so a new tool is held to the
  // help rules as soon as its folder exists. Only direct subfolders are looked at.
  for (auto& e : fs::directory_iterator(fs::path(VELTRA_SOURCE_DIR) / "tools"))
    if (fs::exists(e.path() / "main.cpp")) names.push_back(e.path().filename().string());
  // Directory order is unspecified; sorting gives the cases the same order on each machine.
  std::sort(names.begin(), names.end());
  return names;
}

// One unbuilt tool is enough to skip a test. With no tool folders at all this returns true, a case
// the count check in ToolsHaveHelp catches.
bool AllToolsBuilt() {
  for (const std::string& tool : ToolNames())
    if (!Built(tool.c_str())) return false;
  return true;
}

TEST_F(CommandLine, VeltraRefusesBadOptions) {
  if (!Built("veltra")) GTEST_SKIP() << "veltra is not built";
  // The number cases rule out what strtol-like parsing lets through: a leading blank, a plus sign,
  // trailing letters, a hex prefix. The 20-digit value is above 18446744073709551615, the 64-bit
  // maximum, and has to be refused, not wrapped. The last two cases spell one file in two ways;
  // new.img does not exist, so the comparison must work on paths, and the refusal must come before
  // any card is made.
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
  // The script has 1 line before the loop and 599,999 from it, so the bad line is number 600001,
  // as the case below expects. At 15 bytes a padding line it comes to about 9.0 million bytes,
  // past the 8,388,608 of 8 MiB and within the space reserved.
  big.reserve(10 << 20);
  for (int i = 1; i < 600000; ++i) big += "# padding line\n";
  big += "7 nosuchdevice\n";
  // Written before RunCases takes its first snapshot, so the script itself does not count as a
  // change.
  WriteText(fs::path(dir_) / "big.script", big);
  // The last two cases are a pair: the same 200 frames leave the popup waiting without a script
  // and answer it with good.script. Both exit 0, so the output is what tells them apart.
  const std::vector<Case> cases = {
      {"veltra --virtual --frames 1 --script folder", 2, {"is a folder, not a script"}, {}},
      {"veltra --virtual --frames 1 --script missing.script", 2, {"cannot open script missing.script"}, {}},
      {"veltra --virtual --frames 1 --script big.script", 2, {"line 600001: unknown device 'nosuchdevice'"}, {}},
      {"veltra --virtual --frames 200", 0, {"popup 23", "popup buttons: [0]", "popup waits for an answer"}, {}},
      {"veltra --virtual --frames 200 --script good.script", 0, {"popup answered: button 0"}, {}},
  };
  RunCases(cases, Run, dir_);
  // Each snapshot reads every regular file in the folder, so leaving this one would slow all later
  // cases.
  fs::remove(fs::path(dir_) / "big.script");
}

TEST_F(CommandLine, VeltraRefusesUnusableCards) {
  if (!Built("veltra")) GTEST_SKIP() << "veltra is not built";
  // /dev/zero never ends, so it has to be turned down by its type before any attempt to read it
  // whole. A read-only card is accepted with a notice and must come out unchanged. fresh.img is
  // the one file a case here may create; a path in a folder that does not exist is refused and the
  // folder is not made.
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
  const std::vector<std::string> tools = ToolNames();
  // A floor, not an exact count: adding tools needs no edit here, while a wrong source path or a
  // lost folder fails.
  EXPECT_GE(tools.size(), 31u);
  // Every tool answers --help with its usage on standard output and exit 0,
  // refuses an option it does not know with a message and exit 2, and makes
  // no file of either (a folder named "--help" among them).
  std::vector<std::string> cmds, usages;
  for (const std::string& t : tools) {
    // Standard error is thrown away inside the command, before Run merges the two streams, so the
    // usage can be found only if it went to standard output.
    cmds.push_back(t + " --help 2>/dev/null");
    cmds.push_back(t + " --bogus");
    usages.push_back("usage: " + t);
  }
  std::vector<Case> cases;
  // Commands alternate, help at even places and the unknown option at odd ones, so i / 2 is the
  // tool: i = 5 is tools[2] with --bogus and exit 2. The cases hold c_str() pointers into cmds,
  // usages and tools, so those lists must be complete before this loop; a later push_back could
  // move the strings.
  for (size_t i = 0; i < cmds.size(); ++i) {
    const bool help = i % 2 == 0;
    const std::string& t = tools[i / 2];
    cases.push_back({cmds[i].c_str(), help ? 0 : 2, {help ? usages[i / 2].c_str() : t.c_str()}, {}});
    if (!help) cases.back().says.push_back("--bogus");
  }
  RunCases(cases, Run, dir_);
  // --help anywhere wins over everything else on the line.
  const std::vector<Case> anywhere = {
      {"saveseeds --help", 0, {"usage: saveseeds DIR"}, {}},
      {"saveseeds folder --help", 0, {"usage: saveseeds"}, {}},
      {"gcmp c lzh in.txt --help", 0, {"usage: gcmp"}, {}},
      {"cardimage -h", 0, {"usage: cardimage"}, {}},
  };
  // These lines also carry arguments the tools would otherwise act on. The empty change lists show
  // that help is answered before any of that work starts.
  RunCases(anywhere, Run, dir_);
}

TEST_F(CommandLine, ToolsRefuseBadArgumentsAndSayWhy) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  // Exit 2 means the command line itself is wrong; exit 1 means it was understood but the work
  // failed, as with an unreadable file or a description that has no art. Compound cases save the
  // tool's code with r=$? before rm, whose own 0 would otherwise be the result, and they delete
  // their scratch files so that the change list can stay empty.
  const std::vector<Case> cases = {
      // No folder or file is named after an option.
      {"saveseeds -x", 2, {"saveseeds: unknown option \"-x\"", "usage: saveseeds"}, {}},
      {"animfile seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"gcmp seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"resfile seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"resfile carart --x", 2, {"unknown option \"--x\""}, {}},
      {"resfile review out.png colour=1", 2, {"unknown key \"colour\""}, {}},
      {"resfile review out.png number=1000", 2, {"bad value \"1000\" of number"}, {}},
      {"resfile review out.png sponsors=1,x", 2, {"bad sponsors \"1,x\""}, {}},
      {"resfile review out.png series=3 model=1", 1, {"no art for that description"}, {}},
      {"texfile seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"sndstream seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"tmodel seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"trackgen --seeds --x", 2, {"unknown option \"--x\""}, {}},
      {"vmvc --image --x out", 2, {"unknown option \"--x\""}, {}},
      {"vuiproj out --x scene", 2, {"unknown option \"--x\""}, {}},
      {"kmvplay in.txt 0 --x", 2, {"unknown option \"--x\""}, {}},
      // Wrong counts and bad numbers.
      {"saveseeds a b", 2, {"usage: saveseeds DIR"}, {}},
      {"vmvdump a b c", 2, {"usage: vmvdump"}, {}},
      {"spchdb a b c d", 2, {"usage: spchdb"}, {}},
      {"kmvplay keep.res x out", 2, {"INDEX must be a whole decimal number", "\"x\""}, {}},
      {"kmvenc out 0 16x16", 2, {"kmvenc: bad FRAMES, size or QUANT", "usage: kmvenc"}, {}},
      {"racesim --race abc", 2, {"racesim: bad argument \"--race\""}, {}},
      {"flowlist --visited", 2, {"usage: flowlist"}, {}},
      // Files that cannot be read: a message and exit 1, never an abort.
      {"vmvdump folder", 1, {"vmvdump: folder: is a folder"}, {}},
      {"vmvdump missing", 1, {"vmvdump: missing: cannot open"}, {}},
      {"vmvdump in.txt", 1, {"vmvdump: in.txt: not a movie file"}, {}},
      {"vmvdump folder folder", 1, {"vmvdump: folder: is a folder"}, {}},
      {"flowlist --visited folder", 1, {"flowlist: folder: is a folder"}, {}},
      {"spchdb folder out", 1, {"spchdb: folder: is a folder"}, {}},
      {"vmvc folder out", 1, {"vmvc: folder: is a folder"}, {}},
      {"vmvc --asm missing", 1, {"vmvc: missing: cannot open"}, {}},
      {"vuiproj out G folder", 1, {"vuiproj: folder: is a folder"}, {}},
      {"kmvplay folder 0 out", 1, {"kmvplay: folder: is a folder"}, {}},
      // kmvplay makes its output folder, or says why it cannot.
      {"kmvenc mv.kmv 2 16x16 && resfile build movies.dat a=mv.kmv && kmvplay movies.dat 0 new/frames && "
       "test -s new/frames/frame_0001.png && rm -r mv.kmv movies.dat new",
       0, {"2 frames"}, {}},
      {"kmvenc mv.kmv 2 16x16 && resfile build movies.dat a=mv.kmv && kmvplay movies.dat 0 in.txt; r=$?; "
       "rm mv.kmv movies.dat; exit $r",
       1, {"kmvplay: in.txt: cannot make the folder"}, {}},
      // tmodel wants a material index and names the line that lacks one.
      {"printf 'material m stock/Flat\\ngeometry mat0\\nv 0 0 0\\n' > m.txt && tmodel build m.txt m.out; r=$?; "
       "rm m.txt; exit $r",
       1, {"tmodel: m.txt: line 2: \"geometry\" takes a material index", "\"mat0\""}, {}},
      {"printf 'material m stock/Flat\\ngeometry 3\\n' > m.txt && tmodel build m.txt m.out; r=$?; rm m.txt; exit $r",
       1, {"m.txt: line 2: no material 3 (1 materials)"}, {}},
  };
  RunCases(cases, Run, dir_);
}

TEST_F(CommandLine, GcmpChecksItsInput) {
  if (!AllToolsBuilt()) GTEST_SKIP() << "the tools are not built";
  // Because -1 starts with a dash it is reported as an unknown option, not as a bad SIZE. The
  // failing decodes name out with an empty change list, so a refused stream must not leave a
  // partial file behind. Round trips are judged by cmp, whose exit code ends up as the code of the
  // case. The large one removes its three files itself, which also keeps 20,000,000-byte files out
  // of later snapshots.
  const std::vector<Case> cases = {
      // gcmp
      {"gcmp", 2, {"usage: gcmp"}, {}},
      {"gcmp c zip in.txt out", 2, {"unknown codec \"zip\""}, {}},
      {"gcmp d lzh in.txt out abc", 2, {"SIZE must be a whole decimal number", "\"abc\""}, {}},
      {"gcmp d lzh in.txt out -1", 2, {"unknown option \"-1\""}, {}},
      {"gcmp d lzh in.txt out 1x", 2, {"SIZE must be a whole decimal number of bytes from 0"}, {}},
      // SIZE 0: an empty stream decodes to an empty file; anything else is refused.
      {"gcmp c lzh empty.txt e.lzh && gcmp d lzh e.lzh e.back 0 && test -f e.back && ! test -s e.back && "
       "rm e.lzh e.back",
       0, {}, {}},
      {"gcmp c lzh in.txt packed0 && gcmp d lzh packed0 out 0; r=$?; rm packed0; exit $r", 1,
       {"decompression of packed0 failed: damaged data, or the raw size is not SIZE"}, {}},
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
  // 0 gets its own case because the common test n & (n - 1) == 0 would accept it. An index that is
  // no number is a usage error with exit 2; index 7 is well formed but past the single entry of
  // keep.res, so it gives exit 1.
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
  // An argument without "=" is a usage error with exit 2. An input that is absent, a folder or no
  // resource file gives exit 1, and out must not appear in any of these cases.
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
  // 99999999999 does not fit in 32 bits and is refused, not cut down. Unlike the veltra --frames
  // option, the numbers here may be hexadecimal, as the 0x10 case shows. The file out from that
  // case stays in the folder, so later commands that name out must leave its bytes alone.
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
  // The espeak-ng case looks up the full path of mkdisc while PATH still holds the build folder,
  // then runs it with a PATH that leads nowhere. The speech program is thus not found even on a
  // machine that has it.
  const std::vector<Case> cases = {
      // mkdisc, dbbuild, qdbstmt, flowlist, cardimage
      {"mkdisc", 2, {"usage: mkdisc"}, {}},
      {"mkdisc in.txt", 1, {"in.txt: cannot make the folder"}, {}},
      {"mkdisc --speech words out", 2, {"--speech takes \"formant\" or \"program\""}, {}},
      // Asked to speak words without the program: a clear refusal, no babble disc.
      {"m=$(command -v mkdisc) && PATH=/nonexistent \"$m\" --speech program out", 1,
       {"espeak-ng is not installed"}, {}},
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

// The benchmark programs' own options, read beside the benchmark library's.
TEST(BenchArgs, HelpOptionsAndRefusals) {
  // Local to this test and separate from the Case above: here a function is called directly, with
  // no shell and no files.
  struct Case {
    std::vector<std::string> args;
    // The expected return value: true lets the benchmark run, false means stop with code.
    bool goesOn;
    int code;
    const char* says;  // on standard error (or standard output for --help)
    std::map<std::string, std::string> values;
  };
  // 65534 is 0xFFFE, the limit handed to BenchArgs below, and 65535 is the first value past it.
  // Options of the benchmark library, such as --benchmark_filter=BM_X and --v=1, are let through
  // but do not show up in values, while --bogus is refused.
  const std::vector<Case> cases = {
      {{}, true, 0, "", {}},
      {{"--race", "7", "--trace", "t.txt"}, true, 0, "", {{"--race", "7"}, {"--trace", "t.txt"}}},
      {{"--benchmark_filter=BM_X", "--race", "65534", "--v=1"}, true, 0, "", {{"--race", "65534"}}},
      {{"--help"}, false, 0, "usage: bench_x [--race ID]", {}},
      {{"--race", "3", "-h"}, false, 0, "usage: bench_x", {}},
      {{"--race"}, false, 2, "bench_x: --race needs a value", {}},
      {{"--race", "abc"}, false, 2, "--race must be a whole decimal number from 0 to 65534, not \"abc\"", {}},
      {{"--race", "65535"}, false, 2, "--race must be a whole decimal number", {}},
      {{"--race", "-3"}, false, 2, "--race must be a whole decimal number", {}},
      {{"--trace", "--race"}, false, 2, "--trace needs a value, not \"--race\"", {}},
      {{"--trace", ""}, false, 2, "--trace needs a value", {}},
      {{"--bogus"}, false, 2, "bench_x: unknown option \"--bogus\"", {}},
      {{"extra"}, false, 2, "bench_x: unexpected argument \"extra\"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"bench_x"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    // Pointers are taken once words is complete, since growing the vector could move the strings.
    // data() gives the writable characters that argv calls for.
    for (std::string& w : words) argv.push_back(w.data());
    std::map<std::string, std::string> values;
    // No case expects -1, so a refusal that forgets to set the code fails the comparison.
    int code = -1;
    // Both captures are closed again before the first check. Google Test allows one capture of a
    // stream at a time, and failure messages should reach the real output.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The number beside an option is its highest value; the 0 of --trace goes with free text, as
    // the accepted "t.txt" shows.
    const bool on = cli::BenchArgs("bench_x", "usage: bench_x [--race ID] [--trace FILE]\n",
                                   {{"--race", 0xFFFE}, {"--trace", 0}}, int(argv.size()), argv.data(), &values, &code);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(on, c.goesOn) << what;
    if (!on) {
      EXPECT_EQ(code, c.code) << what;
    }
    // Help is looked for on standard output; refusals, and anything said when the program goes on,
    // on standard error.
    EXPECT_NE((c.code == 0 && !on ? out : err).find(c.says), std::string::npos) << what << ": " << out << err;
    // A refusal has to show the usage along with its own message, so the user need not ask for
    // help separately.
    if (!on && c.code == 2) {
      EXPECT_NE(err.find("usage: bench_x"), std::string::npos) << what;
    }
    // The collected options count only when the program goes on; after a stop their contents are
    // left unchecked.
    if (on) {
      EXPECT_EQ(values, c.values) << what;
    }
  }
}

}  // namespace
