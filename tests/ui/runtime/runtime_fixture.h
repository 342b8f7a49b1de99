// The runtime started on the recording host; the host's checks run when the
// fixture goes (every block back, no bad free).
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "support/ivoxhost.h"
#include "ui/runtime/ivox.h"

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<IvoxTestHost>();
    IvoxInitialize(nullptr);
  }
  void TearDown() override { host.reset(); }
  std::unique_ptr<IvoxTestHost> host;
};
