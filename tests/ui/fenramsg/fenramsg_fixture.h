// The UI layer with the game's interface object (front-end mode) on the
// recording back end, the service registry up, a project of the sample test
// movies, and the runtime's trace lines collected.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/host/fenra.h"
#include "ui/host/fenraveltra.h"

namespace fenramsg {

class FenraMsg : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens a project of the sample test movies.
  void SampleProject();
  void Frame(u32 ms = 33);

  Fenra* fenra = nullptr;
  FenraVeltra* itf = nullptr;

 public:
  // Trace lines of the scripts, in order.
  static std::vector<std::string> trace;
};

// Only the memory module with the main heap (record and registry tests).
class MemoryOnly : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace fenramsg
