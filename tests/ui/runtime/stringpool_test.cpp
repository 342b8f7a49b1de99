/*
 * Checks the runtime's shared strings: equal texts give one counted value, texts that differ in
 * case give two, and released strings go to a free list for reuse. Taking and removing a string
 * changes its count of pool uses, while the value itself goes when gpValuesToRelease is drained,
 * so the tests call ReleaseValues between steps.
 */
#include "runtime_fixture.h"
#include "ui/runtime/StringPool.h"

class StringPoolTest : public RuntimeTest {};

TEST_F(StringPoolTest, EqualTextsShareOneValueUntilTheLastUse) {
  IvoxString* a = StringPool::GetFromPool("Hello");
  IvoxString* b = StringPool::GetFromPool("Hello");
  EXPECT_EQ(a, b);
  EXPECT_EQ(StringPool::PoolUses(a), 2);
  gpValuesToRelease->ReleaseValues();
  // The uses go from two to one, so draining must leave the value alive. The lookup below makes
  // them two again, which is why two more removals follow.
  StringPool::RemoveFromPool(a);
  gpValuesToRelease->ReleaseValues();
  EXPECT_TRUE(a->isString());
  EXPECT_EQ(StringPool::GetFromPool("Hello"), a);  // still pooled
  StringPool::RemoveFromPool(a);
  const u32 spares = StringPool::FreeCount();
  StringPool::RemoveFromPool(a);
  gpValuesToRelease->ReleaseValues();
  EXPECT_EQ(StringPool::FreeCount(), spares + 1);  // unpooled and released
}

TEST_F(StringPoolTest, CaseVariantsShareABucketButNotAValue) {
  EXPECT_EQ(StringPool::BucketOf("Hello"), StringPool::BucketOf("HELLO"));
  IvoxString* lower = StringPool::GetFromPool("Hello");
  IvoxString* upper = StringPool::GetFromPool("HELLO");
  EXPECT_NE(lower, upper);
  EXPECT_STREQ(upper->str.c_str(), "HELLO");
  EXPECT_EQ(StringPool::GetFromPool("HELLO"), upper);
}

TEST_F(StringPoolTest, TwoHundredFiftyFiveUsesPinTheString) {
  IvoxString* s = nullptr;
  for (int i = 0; i < 300; ++i) s = StringPool::GetFromPool("pinned");
  EXPECT_EQ(StringPool::PoolUses(s), 255);
  // The count stopped at 255, and from there removals no longer lower it: 300 of them leave the
  // string pooled.
  for (int i = 0; i < 300; ++i) StringPool::RemoveFromPool(s);
  gpValuesToRelease->ReleaseValues();
  EXPECT_EQ(StringPool::GetFromPool("pinned"), s);
  EXPECT_EQ(StringPool::PoolUses(s), 255);
}

TEST_F(StringPoolTest, ASpareStringKeepsItsSmallBufferAndDropsALargeOne) {
  IvoxString* small = IvoxString::Create("short text");
  const auto* buffer = small->str.Data();
  IvoxString* large = IvoxString::Create(std::string(100, 'x').c_str());
  gpValuesToRelease->ReleaseValues();
  EXPECT_TRUE(large->str.IsEmpty());
  // The free list is last in, first out.
  IvoxString* again = IvoxString::CreateSpare();
  EXPECT_EQ(again, small);
  EXPECT_EQ(again->str.Size(), 0u);
  EXPECT_EQ(again->str.Data(), buffer);
  again->str.Append("reuse", 5);
  EXPECT_EQ(again->str.Data(), buffer);
  EXPECT_STREQ(again->str.c_str(), "reuse");
  // The pool draws on the same free list, so after small is taken it gets large.
  IvoxString* next = StringPool::GetFromPool("from the pool");
  EXPECT_EQ(next, large);
}

TEST_F(StringPoolTest, FixedNamesLiveFromStartUpToTeardown) {
  struct Case {
    int index;
    const char* text;
  } cases[] = {{0, "__proto__"}, {51, "false"}, {93, "movieclip"}, {99, "object"}, {115, "onUnload"},
               {166, "true"},    {175, "yMin"}};
  for (const Case& c : cases) EXPECT_STREQ(StringPool::saConstant[c.index].c_str(), c.text);
  // Empties the fixed table: entry 166 read "true" just before.
  IvoxShutdown(0);
  EXPECT_TRUE(StringPool::saConstant[166].IsEmpty());
}
