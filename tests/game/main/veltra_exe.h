// The built program for tests that run it as a user would: its path, whether
// it is built, and a shell command's output and exit code.
#pragma once
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "build_paths.h"

inline std::string Veltra() { return std::string(VELTRA_BINARY_DIR) + "/veltra"; }

inline bool Built(const std::string& exe) {
  struct stat st;
  return ::stat(exe.c_str(), &st) == 0;
}

// Runs a shell command line; its output (standard error too) and exit code.
inline std::string Shell(const std::string& command, int* rc) {
  std::string out;
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int status = p ? pclose(p) : -1;
  *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}
