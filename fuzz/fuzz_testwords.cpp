// Fuzzes the words of the `test` device as a script line gives them (the
// words after "test"): each line is checked and, when taken, queued; a
// refused line says why. The queue is emptied after each input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/flow/testwords.h"
#include "game/flow/testwords_run.h"
#include "game/modes/careertestwords.h"
#include "game/modes/seasontestwords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool added = [] {
    TestRunWordsAdd();
    SeasonTestWordsRegister();
    CareerTestWordsAdd();
    return true;
  }();
  (void)added;
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // A script line holds no NUL: the words end at one.
    line = line.substr(0, line.find('\0'));
    std::string error;
    if (!TestWordsSay(line.c_str(), &error) && error.empty()) __builtin_trap();
    start = end + 1;
  }
  TestWordsReset();
  return 0;
}
