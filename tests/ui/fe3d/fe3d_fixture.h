// The front-end 3D tests' start: the sample database (trophy, skin and car
// rows) and a matrix stack; the scene and the renderer's journal put down.
#pragma once
#include <gtest/gtest.h>

#include "Source/Common/matrix/matrix.h"
#include "support/db_engine.h"
#include "ui/fe3d/fe3dscene.h"
#include "ui/fe3d/uiscarobj.h"

namespace fe3dtest {

class Fixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { TestSampleDbImage(); }
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0xC00000));
    ASSERT_TRUE(TestSampleDbLoad());
    ASSERT_EQ(MatInit(3), 0u);
    ASSERT_EQ(MatNewStack(MAT_NUM_RESERVED_STACKS, 16), 0u);
    MatSetStack(MAT_NUM_RESERVED_STACKS);
    MatResetStack();
  }
  void TearDown() override {
    FE3DScene::Destroy();
    UISCarObjSetJournal(nullptr);
    MatShutdown();
  }
};

}  // namespace fe3dtest
