// The service registry, the UI-operation handler and the keyboard services.
#include <string>

#include "fenramsg_fixture.h"
#include "support/testkeyboards.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservice.h"

namespace fenramsg {
namespace {

// The keyboard handler is itself an entry in the service registry, so it is created after the
// registry and destroyed before it. Tests that put keyboards in the registry share this one pair
// of instances.
class UIServices : public MemoryOnly {
 protected:
  void SetUp() override {
    MemoryOnly::SetUp();
    Service::ManagerConcreteC::CreateInstance(200);
    Keyboard::USPIAbstractC::CreateInstance();
  }
  void TearDown() override {
    Keyboard::USPIAbstractC::DestroyInstance();
    Service::ManagerConcreteC::DestroyInstance();
    // Counted once the registry is gone, so a keyboard that outlives both its test and the
    // registry fails here.
    EXPECT_EQ(TestKeyboardsAlive(), 0);
    MemoryOnly::TearDown();
  }
  // Looked up on each call, never kept, because AFullRegistryAddsNothing replaces the instance
  // halfway through.
  static Service::ManagerConcreteC* Reg() { return Service::ManagerConcreteC::GetInstance(); }
  // One keyboard operation; its answer record (cleared by the caller).
  static u8 Op(u16 op, FenraMessage* in, FenraMessage* out) {
    return SCOpHandler::HandleFenraMessage(Keyboard::kModuleID, op, in, out);
  }
  Keyboard::DataT Data(u32 max) {
    return Keyboard::DataT{title, deflt, max, 2, Keyboard::CAPITAL_SENTENCE, Keyboard::ENTRYMODE_CONTINUED,
                           Keyboard::MODE_OFFLINE};
  }
  char title[8] = "Name";
  // Eleven characters: within the limit of 14 in the first test, over the 10 and 4 of the later
  // ones, which never read the text back.
  char deflt[32] = "Dale Varnum";
};

TEST_F(UIServices, KeyboardOperationsReachTheSelectedKeyboard) {
  const TestKeyboardDataC data(Data(14));
  Keyboard::Register(7, TestKeyboardNoDigitsCreate, &data);
  FenraMessage in, out;
  // Operation 0 stores the id it is given in m_uKeyboardID. The operations after it carry no id
  // and act on that keyboard.
  in.AddInt(7);
  EXPECT_EQ(Op(0, &in, &out), 1);
  EXPECT_EQ(Keyboard::USPIAbstractC::GetInstance()->m_uKeyboardID, 7u);
  EXPECT_EQ(Op(9, &in, &out), 0);  // no such operation
  EXPECT_EQ(out.GetNumFields(), 0u);
  // Answers are appended to whatever a record already holds, so both records are cleared by hand
  // between operations. Otherwise the fixed field numbers checked below would be off.
  in.Clear();
  EXPECT_EQ(Op(1, &in, &out), 1);
  ASSERT_EQ(out.GetNumFields(), 7u);
  EXPECT_STREQ(out.GetText(0), "Name");
  EXPECT_STREQ(out.GetText(1), "Dale Varnum");
  EXPECT_EQ(out.GetIntField(2), 14);
  EXPECT_EQ(out.GetIntField(3), 1);
  EXPECT_EQ(out.GetIntField(4), 1);
  EXPECT_EQ(out.GetIntField(5), 2);
  EXPECT_EQ(out.GetIntField(6), 2);
  out.Clear();
  // At most 14 characters are kept.
  in.AddStringCopy("Bartholomew Quince");
  // The 18 characters are cut after the 14th, the "u" of "Quince". Operation 3 adds no answer
  // field, so the text from operation 4 is at field 0 though out is not cleared in between.
  EXPECT_EQ(Op(3, &in, &out), 1);
  in.Clear();
  EXPECT_EQ(Op(4, &in, &out), 1);
  EXPECT_STREQ(out.GetText(0), "Bartholomew Qu");
  out.Clear();
  // "A1" on the digit-refusing keyboard: 'A' stays, '1' is marked.
  in.AddStringCopy("A1");
  in.AddInt(0);
  EXPECT_EQ(Op(6, &in, &out), 1);
  // The mark takes the place of the refused character, so the text keeps its length of two.
  EXPECT_EQ(std::string(out.GetText(0)), std::string("A\x18"));
  EXPECT_EQ(out.GetFieldType(0), FENRA_FIELD_OWNEDSTRING);
  out.Clear();
  in.Clear();
  in.AddStringCopy("5");
  in.AddInt(3);
  EXPECT_EQ(Op(2, &in, &out), 1);
  // The same keyboard refuses a digit here too, but answers with a bool instead of a marked text.
  EXPECT_EQ(out.GetBoolField(0), 0);
  out.Clear();
  in.Clear();
  // The incoming record is empty: operation 5 judges what the keyboard itself holds, not an
  // argument.
  EXPECT_EQ(Op(5, &in, &out), 1);
  ASSERT_EQ(out.GetNumFields(), 4u);
  EXPECT_EQ(out.GetIntField(0), 1);
  EXPECT_STREQ(out.GetText(1), "");
  out.Clear();
  // The keyboard goes while data, which it was registered with, is still in scope.
  Keyboard::Unregister(7);
}

// Operations without a keyboard under the selected id answer neutral fields
// in the usual order.
TEST_F(UIServices, OperationsWithoutAKeyboardAnswerNeutrally) {
  FenraMessage in, out;
  in.AddInt(99);
  // Selecting an id that nobody registered still answers 1; the lack of a keyboard shows only in
  // the fields that follow.
  EXPECT_EQ(Op(0, &in, &out), 1);
  in.Clear();
  // The answer record is not cleared in this loop, so the fields add up: operation 1 fills 0 to 6,
  // operation 2 field 7, operation 4 field 8, operation 5 fields 9 to 12 and operation 6 field 13.
  // Each round passes a text and a number, whether or not the operation needs them.
  for (u16 op = 1; op <= 6; ++op) {
    in.AddStringCopy("ab");
    in.AddInt(0);
    EXPECT_EQ(Op(op, &in, &out), 1) << op;
    in.Clear();
  }
  // 7 data fields, a bool, nothing for set, a text, 4 for validate, a copy.
  EXPECT_EQ(out.GetNumFields(), 7u + 1 + 1 + 4 + 1);
  EXPECT_STREQ(out.GetText(0), "");
  EXPECT_EQ(out.GetBoolField(7), 0);
  EXPECT_STREQ(out.GetText(13), "ab");
  out.Clear();
  // The failed lookups must leave no service current: id 0, a null object and not valid.
  EXPECT_EQ(Reg()->GetCurrentServiceID(), 0u);
  EXPECT_EQ(Reg()->GetCurrentService(), nullptr);
  EXPECT_EQ(Reg()->IsCurrentServiceValid(), 0);
}

// A second Register under a taken id ignores its create function but still counts, so the keyboard
// goes only with the second Unregister.
TEST_F(UIServices, ASecondRegistrationKeepsTheFirstObject) {
  const TestKeyboardDataC data(Data(10));
  Keyboard::Register(29099008, TestKeyboardNoACreate, &data);
  Keyboard::AbstractC* first = Keyboard::Get(29099008);
  ASSERT_NE(first, nullptr);
  Keyboard::Register(29099008, TestKeyboardNoDigitsCreate, &data);
  EXPECT_EQ(Keyboard::Get(29099008), first);
  EXPECT_EQ(TestKeyboardsAlive(), 1);
  Keyboard::Unregister(29099008);
  EXPECT_EQ(Keyboard::Get(29099008), first);
  Keyboard::Unregister(29099008);
  EXPECT_EQ(Keyboard::Get(29099008), nullptr);
  EXPECT_EQ(TestKeyboardsAlive(), 0);
  EXPECT_EQ(SCOpHandler::HandleFenraMessage(3, 0, nullptr, nullptr), 0) << "a module without a handler";
}

// The four name keyboards (module 0x01BC, type 4) walked in id order; other
// types are skipped.
TEST_F(UIServices, CurrentPositionWalksOneTypeInIdOrder) {
  const TestKeyboardDataC data(Data(10));
  // Registered out of order, so the walk below can only come from sorting by id. 29099008 is
  // 0x01BC0400: the module in the upper half, then the type 4 in the next byte.
  for (u32 id : {29099011u, 29099008u, 29099010u, 29099009u}) Keyboard::Register(id, TestKeyboardNoACreate, &data);
  // A step to the next needs a current service to start from, and none is set yet.
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_NEXT), Service::kPositionNotPerformed);
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_FIRST), Service::kPositionFound);
  EXPECT_EQ(Reg()->GetCurrentServiceID(), 29099008u);
  for (u32 want : {29099009u, 29099010u, 29099011u}) {
    EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_NEXT), Service::kPositionFound);
    EXPECT_EQ(Reg()->GetCurrentServiceID(), want);
  }
  // Walking past the last entry also drops the current one, so another step would have nowhere to
  // start.
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_NEXT), 0x40030181u);
  EXPECT_EQ(Reg()->IsCurrentServiceValid(), 0);
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_LAST), Service::kPositionFound);
  EXPECT_EQ(Reg()->GetCurrentServiceID(), 29099011u);
  // First while the first is current yields the second: the search skips it.
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_FIRST), Service::kPositionFound);
  // The first call moved from 29099011 to 29099008; this one skips 29099008 as the current one and
  // lands on 29099009.
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_FIRST), Service::kPositionFound);
  EXPECT_EQ(Reg()->GetCurrentServiceID(), 29099009u);
  EXPECT_EQ(Reg()->SetCurrentPosition(4, AccessList::POSITION_BOOKMARK), Service::kPositionNotPerformed);
  // The keyboard handler (type 3) is its own type.
  EXPECT_EQ(Reg()->SetCurrentPosition(3, AccessList::POSITION_FIRST), Service::kPositionFound);
  EXPECT_EQ(Reg()->GetCurrentServiceID(), SCOpHandler::ServiceID(Keyboard::kModuleID));
  // Drops the four keyboards in one call and leaves the handler, which belongs to another module.
  Reg()->UnregisterModule(0x01BC);
  EXPECT_EQ(Reg()->NumServices(), 1u);
  EXPECT_EQ(TestKeyboardsAlive(), 0);
}

// The handler is destroyed first, as it would take one of the two places. The third Register then
// fails quietly: no entry, and no keyboard left alive.
TEST_F(UIServices, AFullRegistryAddsNothing) {
  Keyboard::USPIAbstractC::DestroyInstance();
  Service::ManagerConcreteC::DestroyInstance();
  Service::ManagerConcreteC::CreateInstance(2);
  const TestKeyboardDataC data(Data(4));
  for (u32 id = 1; id <= 3; ++id) Keyboard::Register(id, TestKeyboardNoACreate, &data);
  EXPECT_EQ(Reg()->NumServices(), 2u);
  EXPECT_EQ(Keyboard::Get(3), nullptr);
  EXPECT_EQ(TestKeyboardsAlive(), 2);
  // The registry's end deletes what it created.
  Service::ManagerConcreteC::DestroyInstance();
  EXPECT_EQ(TestKeyboardsAlive(), 0);
  // Put back so that TearDown finds both instances to destroy.
  Service::ManagerConcreteC::CreateInstance(200);
  Keyboard::USPIAbstractC::CreateInstance();
}

}  // namespace
}  // namespace fenramsg
