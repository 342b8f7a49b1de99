// Fuzzes the saved-input log text and byte forms: any bytes are dumped as a
// log and read as a text; a text that writes must dump back to a text that
// writes the same log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "silog/silog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<u8> bytes(data, data + size);
  std::string text, error;
  silog::Dump(bytes, &text, &error);
  std::vector<u8> log, again;
  if (!silog::Write(std::string(bytes.begin(), bytes.end()), &log, &error)) return 0;
  std::string back;
  if (!silog::Dump(log, &back, &error) || !silog::Write(back, &again, &error) || again != log) {
    std::fprintf(stderr, "fuzz_silog: a written log does not read back (%s)\n", error.c_str());
    std::abort();
  }
  return 0;
}
