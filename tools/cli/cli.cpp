// Shared command-line plumbing of the tools.
#include "cli/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

namespace cli {

// Checks command lines, moves whole files between disk and memory, and turns failures into
// messages and exit codes. Run and BenchArgs store the program's name and usage in two shared
// pointers that Refuse, RefuseOption and Fail print from, so one of them has to run first, with
// strings that outlive those calls. The file functions print nothing: they hand their reason back
// through *error and leave the exit code to the caller.
bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

// A lone "-" is not an option, but a negative number such as "-5" is.
bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

const char* FirstOption(int argc, char** argv, int from) {
  for (int i = from; i < argc; ++i)
    if (IsOption(argv[i])) return argv[i];
  return nullptr;
}

namespace {
// Reads text from index from on; *out is written only when every character was a digit and the
// value fits.
bool Digits(const std::string& text, size_t from, u64 base, u64 max, u64* out) {
  if (from >= text.size()) return false;
  u64 v = 0;
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    u64 d;
    if (c >= '0' && c <= '9') d = u64(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = u64(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = u64(c - 'A' + 10);
    else return false;
    // Tests the bound before multiplying, so v cannot overflow. With max 255 and base 10, v = 25
    // takes a 5 ((255 - 5) / 10 = 25) but refuses a 6 (249 / 10 = 24). Testing d > max first keeps
    // max - d from wrapping.
    if (d > max || v > (max - d) / base) return false;
    v = v * base + d;
  }
  *out = v;
  return true;
}
}  // namespace

bool ParseDecimal(const std::string& text, u64 max, u64* out) { return Digits(text, 0, 10, max, out); }

bool ParseNumber(const std::string& text, u64 max, u64* out) {
  // A bare "0x" is too short for this branch and fails as decimal at the x. A leading zero alone
  // does not mean octal: "010" is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return Digits(text, 2, 16, max, out);
  return ParseDecimal(text, max, out);
}

bool ReadFile(const std::string& path, std::vector<u8>* out, std::string* error) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = path + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = path + (S_ISDIR(st.st_mode) ? std::string(": is a folder") : ": " + std::string(std::strerror(errno)));
    close(fd);
    return false;
  }
  // Cleared only once the file is open and checked, so earlier failures leave *out alone; a later
  // read error leaves the bytes read so far.
  out->clear();
  u8 buf[65536];
  for (;;) {
    // Reads until end of file instead of relying on a size from fstat, so a file that grows
    // meanwhile is still followed to its end.
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": read error: " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    out->insert(out->end(), buf, buf + n);
  }
  close(fd);
  return true;
}

bool ReadText(const std::string& path, std::string* out, std::string* error) {
  std::vector<u8> bytes;
  if (!ReadFile(path, &bytes, error)) return false;
  out->assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteFile(const std::string& path, const std::vector<u8>& bytes, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = path + ": is a folder";
    return false;
  }
  // The temporary file sits beside the target, since rename cannot cross file systems.
  const std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  // write may take only part of the bytes, so done marks where the next call resumes. Empty input
  // skips the loop and still produces an empty file.
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (!ok) *error = path + ": write error: " + std::strerror(errno);
  // close can report a delayed write error, so it counts as a failure before the rename. It runs
  // even after a failed write, but then the first message is kept.
  if (close(fd) != 0 && ok) {
    *error = path + ": write error: " + std::strerror(errno);
    ok = false;
  }
  if (ok && rename(tmp.c_str(), path.c_str()) != 0) {
    *error = path + ": cannot write: " + std::strerror(errno);
    ok = false;
  }
  if (!ok) unlink(tmp.c_str());
  return ok;
}

bool MakeFolders(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // The second test covers a path that exists as something other than a folder, in case
  // create_directories reports no error for it.
  if (ec || !std::filesystem::is_directory(path)) {
    *error = path + ": cannot make the folder: " + (ec ? ec.message() : std::string("a file of that name exists"));
    return false;
  }
  return true;
}

namespace {
const char* g_tool = "tool";
const char* g_usage = "";
}  // namespace

int Run(const char* tool, const char* usage, int (*body)(int argc, char** argv), int argc, char** argv) {
  g_tool = tool;
  g_usage = usage;
  if (WantsHelp(argc, argv)) {
    std::fputs(usage, stdout);
    return 0;
  }
  return Guard(tool, body, argc, argv);
}

int Refuse(const std::string& what) {
  if (!what.empty()) std::fprintf(stderr, "%s: %s\n", g_tool, what.c_str());
  std::fputs(g_usage, stderr);
  return 2;
}

int RefuseOption(const std::string& word) { return Refuse("unknown option \"" + word + "\""); }

int Fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", g_tool, what.c_str());
  return 1;
}

bool BenchArgs(const char* program, const char* usage, const std::vector<BenchOption>& options, int argc,
               char** argv, std::map<std::string, std::string>* values, int* code) {
  g_tool = program;
  g_usage = usage;
  values->clear();
  if (WantsHelp(argc, argv)) {
    std::fputs(usage, stdout);
    *code = 0;
    return false;
  }
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // The benchmark library's arguments are passed over and stay in argv. Only the "=" forms
    // match: a bare "--v" is refused unless options lists it.
    if (a.rfind("--benchmark_", 0) == 0 || a.rfind("--v=", 0) == 0) continue;
    const BenchOption* o = nullptr;
    for (const BenchOption& c : options)
      if (a == c.name) o = &c;
    if (!o) {
      *code = IsOption(a) ? RefuseOption(a) : Refuse("unexpected argument \"" + a + "\"");
      return false;
    }
    if (i + 1 >= argc) {
      *code = Refuse(a + " needs a value");
      return false;
    }
    // Advancing i here keeps the value from being read as the next option. The text itself is
    // stored, not n, and a repeated option keeps its last value.
    const std::string v = argv[++i];
    u64 n = 0;
    // With max 0, any text passes unless it is empty or looks like an option, so "-3" is refused.
    if (o->max ? !ParseDecimal(v, o->max, &n) : v.empty() || IsOption(v)) {
      *code = Refuse(o->max ? a + " must be a whole decimal number from 0 to " + std::to_string(o->max) + ", not \"" +
                                  v + "\""
                            : a + " needs a value, not \"" + v + "\"");
      return false;
    }
    (*values)[a] = v;
  }
  return true;
}

int Guard(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unexpected failure\n", tool);
  }
  return 1;
}

}  // namespace cli
