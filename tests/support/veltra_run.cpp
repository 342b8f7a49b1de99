/*
 * Runs the program inside the test process with its log caught in memory, and gives tests ways to
 * check such logs. TestRunScriptFile settles disc, clock and frame count and hands the script's
 * text to TestRunVeltra, which does the run. TestInChild puts work in a process of its own, so
 * that its global state does not touch the caller's.
 */
#include "support/veltra_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "build_paths.h"
#include "support/engine_state.h"

std::string TestRunVeltra(VeltraOptionsT options, const std::string& script, int* rc) {
  char name[] = "/tmp/veltra-run.XXXXXX";
  if (!script.empty()) {
    // mkstemp is needed only for a unique name; the stream reopens the file by it. An empty script
    // leaves options.script as the caller set it.
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    std::ofstream(name) << script;
    options.script = name;
  }
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buf, &size);
  const int code = VeltraRun(options, f);
  if (rc) *rc = code;
  // buf and size are only settled once the stream is flushed or closed, so this comes before the
  // copy.
  std::fclose(f);
  std::string log(buf, size);
  std::free(buf);
  if (!script.empty()) std::remove(name);
  return log;
}

std::string TestRunScriptFile(VeltraOptionsT options, s64 frames, const std::string& script, int* rc) {
  std::ifstream in(std::string(VELTRA_SOURCE_DIR) + "/" + script);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing file and an empty one both end here.
  if (text.empty()) {
    *rc = -1;
    return script + ": cannot be read";
  }
  options.disc = TestDiscRoot();
  options.virtualClock = true;
  options.frames = frames;
  return TestRunVeltra(options, text, rc);
}

bool TestLogInOrder(const std::string& log, std::initializer_list<const char*> lines, std::string* missing) {
  size_t at = 0;
  for (const char* line : lines) {
    const size_t p = log.find(line, at);
    if (p == std::string::npos) {
      *missing = line;
      return false;
    }
    at = p;
  }
  return true;
}

std::string TestFirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l, m;
  for (int n = 1;; ++n) {
    const bool more = bool(std::getline(x, l)), moreToo = bool(std::getline(y, m));
    if (!more && !moreToo) return "";
    if (!more) l = "(end)";
    if (!moreToo) m = "(end)";
    // Comparing the flags as well tells a real line reading "(end)" from a text that has ended.
    if (more != moreToo || l != m) return "line " + std::to_string(n) + ": \"" + l + "\" vs \"" + m + "\"";
  }
}

bool TestInChild(const std::function<bool()>& work) {
  // Flushed before the fork, or the child could print the parent's buffered output again.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) _exit(work() ? 0 : 1);
  int status = -1;
  // A failed fork, a death by signal and a nonzero exit all give false.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
