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

bool WantsHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

namespace {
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
    if (d > max || v > (max - d) / base) return false;
    v = v * base + d;
  }
  *out = v;
  return true;
}
}  // namespace

bool ParseDecimal(const std::string& text, u64 max, u64* out) { return Digits(text, 0, 10, max, out); }

bool ParseNumber(const std::string& text, u64 max, u64* out) {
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
  out->clear();
  u8 buf[65536];
  for (;;) {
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
  const std::string tmp = path + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  if (!ok) *error = path + ": write error: " + std::strerror(errno);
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
  if (ec || !std::filesystem::is_directory(path)) {
    *error = path + ": cannot make the folder: " + (ec ? ec.message() : std::string("a file of that name exists"));
    return false;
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
