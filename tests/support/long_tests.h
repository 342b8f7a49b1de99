// Whole races and seasons that take minutes under the sanitizers run only when
// asked for, as the benches do (VELTRA_LONG_TESTS=1, or scripts/long-tests.sh);
// the every-run suite keeps a shorter race or one case of each.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace veltra_test {

inline bool LongTestsWanted() {
  const char* v = std::getenv("VELTRA_LONG_TESTS");
  return v != nullptr && *v != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace veltra_test

// First statement of a long test's body.
#define VELTRA_LONG_TEST()                                 \
  do {                                                     \
    if (!veltra_test::LongTestsWanted())                   \
      GTEST_SKIP() << "a long race: VELTRA_LONG_TESTS=1"; \
  } while (0)
