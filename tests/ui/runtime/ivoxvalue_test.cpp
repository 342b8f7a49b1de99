/*
 * Checks how script values turn into text, integers and floats, and how long they live. A value
 * from Create waits in gpValuesToRelease without a holder; ReleaseValues frees it unless someone
 * took a reference, and dropping the last reference later queues it again. Freed integers and
 * booleans go to free lists from which the next Create takes its object. The lifetime tests
 * therefore depend on the exact order of Create, AddRef, Release and flush.
 */
#include <cmath>
#include <limits>
#include <string>

#include "runtime_fixture.h"
#include "ui/runtime/IvoxValue.h"
#include "ui/runtime/StringPool.h"

class IvoxValues : public RuntimeTest {
 protected:
  // Returns a std::string copy, so the text outlives the local KivStringC.
  static std::string Text(const IvoxValue* v) {
    KivStringC s;
    v->toString(s);
    return s.c_str();
  }
  // After this call a pointer from Create may be used only if a reference was taken.
  static void Flush() { gpValuesToRelease->ReleaseValues(); }
};

// Whole floats print without decimals and others with six. 1e10 is whole but beyond int, so it
// prints as the largest int; a NaN loses its sign while an infinity keeps it.
TEST_F(IvoxValues, TextOfNumbersAndBooleans) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    IvoxValue* v;
    const char* text;
  } cases[] = {
      {IvoxFloat::Create(3.0f), "3"},
      {IvoxFloat::Create(2.5f), "2.500000"},
      {IvoxFloat::Create(-0.5f), "-0.500000"},
      {IvoxFloat::Create(1.0f), "1"},
      {IvoxFloat::Create(1.5f), "1.500000"},
      {IvoxFloat::Create(nan), "nan"},
      {IvoxFloat::Create(-nan), "nan"},
      {IvoxFloat::Create(inf), "inf"},
      {IvoxFloat::Create(-inf), "-inf"},
      {IvoxFloat::Create(1e10f), "2147483647"},
      {IvoxInteger::Create(-7), "-7"},
      {IvoxBoolean::Create(true), "true"},
      {IvoxBoolean::Create(false), "false"},
      {IvoxString::Create("as is"), "as is"},
      {gpUndefinedValue, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.v), c.text);
  // Booleans share the fixed names; strings share their own text.
  KivStringC t;
  IvoxBoolean::Create(true)->toString(t);
  // Comparing Data() proves that the representation is shared; an equal copy would fail.
  EXPECT_EQ(t.Data(), StringPool::saConstant[166].Data());
  IvoxString* s = IvoxString::Create("shared");
  s->toString(t);
  EXPECT_EQ(t.Data(), s->str.Data());
  gpUndefinedValue->toString(t);
  EXPECT_TRUE(t.IsEmpty());
}

// Strings give their leading number and ignore the rest. In " 2.5e1x" the integer stops at the
// point and gives 2, while the float reads the exponent and gives 25. Floats are cut toward zero
// and clamped to the int range.
TEST_F(IvoxValues, IntegerAndFloatConversions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    IvoxValue* v;
    int i;
    float f;
  } cases[] = {
      {IvoxString::Create("12abc"), 12, 12.0f},
      {IvoxString::Create("abc"), 0, 0.0f},
      {IvoxString::Create(" 2.5e1x"), 2, 25.0f},
      {IvoxFloat::Create(-2.9f), -2, -2.9f},
      {IvoxFloat::Create(2.9f), 2, 2.9f},
      {IvoxFloat::Create(1e10f), 2147483647, 1e10f},
      {IvoxFloat::Create(-1e10f), -2147483647 - 1, -1e10f},
      {IvoxBoolean::Create(true), 1, 1.0f},
      {IvoxInteger::Create(-7), -7, -7.0f},
      {gpUndefinedValue, 0, 0.0f},
      {gpExternValue, 0, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.v->toInteger(), c.i) << Text(c.v);
    EXPECT_EQ(c.v->toFloat(), c.f) << Text(c.v);
  }
  // NaN stands apart from the table because it never equals itself, so EXPECT_EQ on toFloat would
  // fail. Its integer is the smallest int.
  IvoxValue* n = IvoxFloat::Create(nan);
  EXPECT_EQ(n->toInteger(), -2147483647 - 1);
  EXPECT_TRUE(std::isnan(n->toFloat()));
}

TEST_F(IvoxValues, KindPredicatesNeedTheDefinedBit) {
  IvoxString* s = IvoxString::Create("x");
  EXPECT_TRUE(s->isString());
  s->setIsDefined(0);
  EXPECT_FALSE(s->isString());
  EXPECT_TRUE(s->isUndefined());
  s->setIsDefined(1);
  EXPECT_TRUE(IvoxFloat::Create(1)->isFloat());
  EXPECT_FALSE(gpUndefinedValue->isString());
}

TEST_F(IvoxValues, FlushFreesWhatNobodyHoldsAndKeepsTheRest) {
  IvoxValue* temp = IvoxInteger::Create(1);
  IvoxValue* kept = IvoxInteger::Create(2);
  kept->AddRef();
  EXPECT_EQ(gpValuesToRelease->Count(), 2);
  Flush();
  EXPECT_EQ(gpValuesToRelease->Count(), 0);
  EXPECT_FALSE(kept->IsReleaseAtEnd());
  // Only temp was freed; kept has a holder and merely left the queue.
  EXPECT_EQ(IvoxIntegerBase::FreeCount(), 1u);  // temp went to the free list
  // The free list gives the same object back with the new datum.
  EXPECT_EQ(IvoxInteger::Create(9), temp);
  EXPECT_EQ(IvoxInteger::GetInt(temp), 9);
  EXPECT_TRUE(temp->IsReleaseAtEnd());
  // Dropping the last reference queues the kept value again.
  kept->Release();
  EXPECT_TRUE(kept->IsReleaseAtEnd());
  Flush();
  // Both integers are unheld by now: temp was queued by Create(9) and kept by its Release.
  EXPECT_EQ(IvoxIntegerBase::FreeCount(), 2u);
  IvoxIntegerBase::ClearPool();
  EXPECT_EQ(IvoxIntegerBase::FreeCount(), 0u);
  IvoxIntegerBase::ClearPool();  // an empty list: nothing happens
  IvoxBooleanBase* b = IvoxBoolean::Create(true);
  Flush();
  // The boolean comes back from its free list too, and must carry the new false rather than the
  // old true.
  EXPECT_EQ(IvoxBoolean::Create(false), b);
  EXPECT_FALSE(IvoxBoolean::GetBool(b));
}

// A value whose last reference goes while the vector is full dies at once; a
// fresh value is queued all the same (left out, nobody would ever free it).
TEST(IvoxValuesSized, AFullPendingVectorDeletesAtOnce) {
  // Declared first so that it outlives the runtime and can count the blocks left after shutdown.
  IvoxTestHost host;
  IvoxInitParmsT p = kIvoxDefaultInitParms;
  p.iDeferedVectorSize = 4;
  IvoxInitialize(&p);
  IvoxString* held = IvoxString::Create("held");
  held->AddRef();
  // Takes held out of the queue, so the four strings below fill all four places.
  gpValuesToRelease->ReleaseValues();
  for (int i = 0; i < 4; ++i) IvoxString::Create("queued");
  EXPECT_EQ(gpValuesToRelease->Count(), 4);
  const u32 spares = StringPool::FreeCount();
  held->Release();  // no room: deleted now, to the string free list
  EXPECT_EQ(StringPool::FreeCount(), spares + 1);
  IvoxString* fresh = IvoxString::Create(std::string(100, 'x').c_str());
  IvoxFloat::Create(1.5f);
  EXPECT_TRUE(fresh->IsReleaseAtEnd());
  // Four queued strings plus the two fresh values: the queue goes beyond its configured size for
  // new values.
  EXPECT_EQ(gpValuesToRelease->Count(), 6);
  gpValuesToRelease->ReleaseValues();
  EXPECT_EQ(gpValuesToRelease->Count(), 0);
  IvoxShutdown(0);
  // Also shows that the two values beyond the configured size were freed.
  EXPECT_EQ(host.LiveBlocks(), 0u);
}

// A 12-bit count wrapped after 4095 holders and freed a held value.
TEST_F(IvoxValues, ReferenceCountsDoNotWrap) {
  IvoxValue* v = IvoxString::Create("held 5000 times");
  for (int i = 0; i < 5000; ++i) v->AddRef();
  // One reference must remain. In 12 bits, 5000 would read as 904, and the count would reach zero
  // long before this loop ends.
  for (int i = 0; i < 4999; ++i) v->Release();
  Flush();
  EXPECT_EQ(v->getRefCount(), 1u);
  EXPECT_TRUE(v->isString());
  EXPECT_STREQ(static_cast<IvoxString*>(v)->str.c_str(), "held 5000 times");
  v->Release();
  Flush();
}

TEST_F(IvoxValues, ExternWritesGoToTheHostAsText) {
  KivStringC name("speed");
  EXPECT_EQ(gpExternValue->objectMemberSet(nullptr, &name, IvoxFloat::Create(2.5f)), 1);
  EXPECT_EQ(host->externVars["speed"], "2.500000");
  gpExternValue->AddRef();
  gpExternValue->Release();
  Flush();
  // The whole list is compared, so a second write to the host would fail too.
  EXPECT_EQ(host->Calls("SetExternVariable"), std::vector<std::string>{"SetExternVariable \"speed\" \"2.500000\""});
}
