// The save of the sample database: every table the save list names exists,
// and the whole save fits 32 card blocks (the size is printed).
#include <gtest/gtest.h>

#include <cstdio>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/savefile.h"
#include "game/db/userfile.h"
#include "support/db_engine.h"
#include "support/engine_state.h"

namespace {
TEST(SaveSize, TheSampleSaveFitsThirtyTwoCardBlocks) {
  ASSERT_FALSE(TestSampleDbImage().empty());
  ASSERT_TRUE(TestGameDbUp(0x400000));
  ASSERT_TRUE(TestSampleDbLoad());
  const u32 size = DbUserFileGetSize();
  std::printf("save: %u bytes, %.1f card blocks\n", unsigned(size), double(size) / MEMCARD_BLOCK_SIZE);
  EXPECT_GT(size, 0u) << "a table of the save list is missing";
  EXPECT_LE(size, 32u * MEMCARD_BLOCK_SIZE);
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  TestFlowLeftoversDown();
  MemShutdown();
}
}  // namespace
