// Scripted input timeline: parsing, device registry and playback by retrace.
#include "platform/script.h"
#include "platform/hostalloc.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "os_local.h"
#include "platform/os.h"

namespace {

// ---- built-in devices ------------------------------------------------------------
bool ResetCheck(const std::vector<std::string>& args, std::string* error) {
  if (args.size() == 1 && (args[0] == "down" || args[0] == "up")) return true;
  *error = "expected 'down' or 'up'";
  return false;
}
void ResetApply(const std::vector<std::string>& args) { PlatSetResetButton(args[0] == "down"); }

// The mutex m guards the other three members. The entries of lines before next have been played or
// skipped, so next is the index of the first one still waiting.
struct Registry {
  std::mutex m;
  std::map<std::string, PlatScriptDevice, std::less<>> devices{{"reset", {ResetCheck, ResetApply}}};
  std::vector<PlatScriptLine> lines;  // sorted by retrace, file order kept
  size_t next = 0;
};
// Created on first use and never deleted, so the reference stays valid for as long as the process
// runs.
Registry& R() {
  static auto* r = plat::HostNew<Registry>();
  return *r;
}

// Quotes a word for a message, cut short so hostile input stays readable.
std::string Quote(std::string_view w) {
  std::string s = "'";
  // Bytes outside printable ASCII become '?', including those that are negative where char is
  // signed.
  for (char ch : w.substr(0, 32)) s += (ch >= 0x20 && ch < 0x7F) ? ch : '?';
  if (w.size() > 32) s += "...";
  return s + "'";
}

bool ParseRetrace(std::string_view w, u32* out) {
  // Ten digits is the length of 4294967295, the largest u32. The cap also keeps v below 10^10, so
  // the u64 sum cannot overflow; 4294967296 passes here and is refused by the range check after
  // the loop. Leading zeros count towards the length.
  if (w.empty() || w.size() > 10) return false;
  u64 v = 0;
  for (char ch : w) {
    if (ch < '0' || ch > '9') return false;
    v = v * 10 + u64(ch - '0');
  }
  if (v > 0xFFFFFFFFull) return false;
  *out = u32(v);
  return true;
}

}  // namespace

void PlatScriptRegisterDevice(const char* name, const PlatScriptDevice& device) {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(R().m);
  // An existing device of the same name is replaced. Loaded lines hold only the name, so they use
  // the new entry when they are played.
  R().devices[name] = device;
}

bool PlatScriptParse(std::string_view text, std::vector<PlatScriptLine>* out, std::string* error) {
  out->clear();
  std::map<std::string, PlatScriptDevice, std::less<>> devices;
  {
    plat::HostAllocScope hostScope;
    std::lock_guard<std::mutex> lk(R().m);
    // Working on a copy lets the check callbacks below run without the registry lock, which is not
    // recursive.
    devices = R().devices;
  }
  u32 lineNumber = 0;
  size_t pos = 0;
  // With <= an empty text or a trailing newline gives one last empty line, which is skipped for
  // having no words. Setting pos to end + 1 then ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNumber;
    // A '#' starts a comment even inside a word: "10 reset down#x" is read as "10 reset down".
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    if (words.empty()) continue;
    std::string where = "line " + std::to_string(lineNumber) + ": ";
    PlatScriptLine parsed{};
    parsed.lineNumber = lineNumber;
    if (!ParseRetrace(words[0], &parsed.retrace)) {
      *error = where + "bad retrace number " + Quote(words[0]);
      out->clear();
      return false;
    }
    if (words.size() < 2) {
      *error = where + "missing device after the retrace number";
      out->clear();
      return false;
    }
    auto dev = devices.find(words[1]);
    if (dev == devices.end()) {
      *error = where + "unknown device " + Quote(words[1]);
      out->clear();
      return false;
    }
    parsed.device = words[1];
    parsed.args.assign(words.begin() + 2, words.end());
    std::string why;
    // Arguments are checked only here. Playback calls apply directly, and ResetApply reads args[0]
    // without looking at the size.
    if (!dev->second.check(parsed.args, &why)) {
      *error = where + parsed.device + ": " + why;
      out->clear();
      return false;
    }
    out->push_back(std::move(parsed));
  }
  // Playback walks the list once from front to back, so it must be in retrace order. Lines for
  // retraces 20, 10, 10 become 10, 10, 20, with the two 10s still in file order.
  std::stable_sort(out->begin(), out->end(),
                   [](const PlatScriptLine& a, const PlatScriptLine& b) { return a.retrace < b.retrace; });
  return true;
}

bool PlatScriptLoad(std::string_view text, std::string* error) {
  // The installed lines outlive the game's heaps (a script loads after they
  // are up): they are parsed into host memory too.
  plat::HostAllocScope hostScope;
  // Parsing goes into a local list before the lock is taken, because PlatScriptParse locks the
  // same mutex. A script that fails leaves the installed timeline and its position as they were.
  std::vector<PlatScriptLine> lines;
  if (!PlatScriptParse(text, &lines, error)) return false;
  std::lock_guard<std::mutex> lk(R().m);
  R().lines = std::move(lines);
  R().next = 0;
  return true;
}

namespace {
// Opens a script file for reading: the descriptor, or -1 with the reason.
int OpenScript(const char* path, struct stat* st, std::string* error) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::string("cannot open script ") + path + ": " + std::strerror(errno);
    return -1;
  }
  // Opening a folder read-only succeeds, so it has to be recognised from its mode here.
  if (fstat(fd, st) != 0 || S_ISDIR(st->st_mode)) {
    *error = std::string(path) + (S_ISDIR(st->st_mode) ? std::string(": is a folder, not a script")
                                                         : std::string(": cannot read: ") + std::strerror(errno));
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

// Only opens the file and looks at its type. The text is not parsed, so syntax errors first appear
// on loading.
bool PlatScriptCheckFile(const char* path, std::string* error) {
  plat::HostAllocScope hostScope;
  struct stat st;
  const int fd = OpenScript(path, &st, error);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool PlatScriptLoadFile(const char* path, std::string* error) {
  // Host memory: a script of any length is read whole, whatever the game
  // heaps hold.
  plat::HostAllocScope hostScope;
  struct stat st;
  const int fd = OpenScript(path, &st, error);
  if (fd < 0) return false;
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    // A read interrupted by a signal is tried again; other failures end the load.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = std::string(path) + ": read error: " + std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, size_t(n));
  }
  close(fd);
  if (!PlatScriptLoad(text, error)) {
    *error = std::string(path) + ": " + *error;
    return false;
  }
  return true;
}

void PlatScriptClear() {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(R().m);
  R().lines.clear();
  R().next = 0;
}

namespace {
// Number of the script line whose apply is running, or 0 between lines. Script lines count from 1,
// so 0 is free to mean none.
std::atomic<u32> g_currentLine{0};
}  // namespace

u32 PlatScriptCurrentLine() { return g_currentLine.load(); }

void PlatScriptRunRetrace(u32 retrace) {
  // Each pass plays one line, until the next one lies in the future. With lines at 5, 5 and 9, a
  // call for retrace 7 plays both 5s and leaves the 9, so lines for retraces that were passed over
  // still run.
  for (;;) {
    PlatScriptLine line;
    PlatScriptDevice dev{};
    {
      plat::HostAllocScope hostScope;
      std::lock_guard<std::mutex> lk(R().m);
      Registry& r = R();
      if (r.next >= r.lines.size() || r.lines[r.next].retrace > retrace) return;
      // The line is copied and next moved on before the lock is released, so apply may load or
      // clear a script without pulling the line from under this loop.
      line = r.lines[r.next++];
      auto it = r.devices.find(line.device);
      // A line whose device is not found is used up without effect.
      if (it == r.devices.end()) continue;
      dev = it->second;
    }
    g_currentLine = line.lineNumber;
    dev.apply(line.args);  // outside the lock: a device may register others
    g_currentLine = 0;
  }
}

u32 PlatScriptPending() {
  plat::HostAllocScope hostScope;
  std::lock_guard<std::mutex> lk(R().m);
  // Cannot wrap below zero: next advances only while it is less than the size, and returns to 0
  // whenever lines is replaced or cleared.
  return u32(R().lines.size() - R().next);
}

namespace plat::internal {
void ScriptReset() { PlatScriptClear(); }
}  // namespace plat::internal
