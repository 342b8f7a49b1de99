/*
 * Checks native extensions, the built-in objects and what shutdown leaves behind. The first
 * fixture registers a test extension named Msg, which its tests reach by dotted path, through the
 * global object and by direct member lookup, reading answers from a text buffer or from the list
 * of calls the extension records. The second fixture inherits that setup and drives class
 * registration through the interpreter's stack. The shutdown tests then expect an empty collector
 * list and no live blocks on the host.
 */
#include <string>

#include "runtime_fixture.h"
#include "support/ivoxtestext.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {
class IvoxExtensions : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    // The list of calls is static and shared by all tests, so entries from an earlier test would
    // otherwise show up in the comparison of recorded calls.
    IvoxTestExtension::calls.clear();
    ext = new IvoxTestExtension("Msg");
    IvoxRegisterExtension(ext);
  }
  static std::string Text(const IvoxValue* v) {
    KivStringC s;
    if (v) v->toString(s);
    // The returned string is built from s before s is destroyed, so no pointer into it escapes.
    return v ? s.c_str() : "null";
  }
  static IvoxValue* Level0() { return _IvoxGetAnimationAtLevel(0); }
  IvoxTestExtension* ext = nullptr;
};

TEST_F(IvoxExtensions, MethodsRunThroughCallsByPath) {
  char result[32];
  // The number before the texts says how many follow. They are variable arguments, so the count
  // has to match what is passed.
  IvoxCallFunction("Msg.Echo", result, nullptr, 1, "hello");
  EXPECT_STREQ(result, "hello");
  IvoxCallFunction("msg.count", result, nullptr, 3, "a", "b", "c");  // names are case-free
  EXPECT_STREQ(result, "3");
  IvoxCallFunction("_global.Msg.Echo", result, nullptr, 0);
  EXPECT_STREQ(result, "");
  IvoxCallFunction("extern.Msg.Count", result, nullptr, 0);
  EXPECT_STREQ(result, "0");
  // Calls from native code must leave the stack as they found it.
  EXPECT_EQ(gIvoxActionInterpreter.StackCount(), 0);
  // Four calls through different paths still initialize the extension just once.
  EXPECT_EQ(ext->initialized, 1);
}

TEST_F(IvoxExtensions, GetParamGivesNullForUndefinedAndPastTheArguments) {
  IvoxCallFunction("Msg.Peek", nullptr, nullptr, 1, "x");
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  in.push(IvoxString::Create("below"));  // an entry that is not an argument
  in.push(gpUndefinedValue);
  KivStringC peek("Peek");
  // The argument count is 1, so only the undefined value belongs to the call. A read of parameter
  // 1 must give null and not reach the "below" entry under it.
  in.callFunction(Level0(), ext->objectMemberLookup(nullptr, &peek), 1);
  in.pop();
  in.pop();
  EXPECT_EQ(IvoxTestExtension::calls, (std::vector<std::string>{"Peek 1: x null null", "Peek 1: null null null"}));
  EXPECT_EQ(IvoxExtObject::GetParam(0), nullptr);  // no call in progress
}

TEST_F(IvoxExtensions, ScriptsAddMembersButNeverReplaceOne) {
  KivStringC echo("Echo"), added("added");
  IvoxValue* method = ext->objectMemberLookup(nullptr, &echo);
  ASSERT_TRUE(method && method->isKind(IvoxVFT_NativeFunction));
  // The answer 1 does not mean the value was stored: the next lookup still finds the original
  // method.
  EXPECT_EQ(ext->objectMemberSet(nullptr, &echo, IvoxInteger::Create(5)), 1);
  EXPECT_EQ(ext->objectMemberLookup(nullptr, &echo), method);
  EXPECT_EQ(ext->objectMemberSet(nullptr, &added, IvoxInteger::Create(7)), 1);
  // The update between write and read shows that the added member outlasts the end of a frame.
  IvoxUpdate(0);
  EXPECT_EQ(Text(ext->objectMemberLookup(nullptr, &added)), "7");
  // A plain name looked up from level 0 does not search inside extensions, so only the dotted path
  // finds the 7.
  EXPECT_EQ(Text(IvoxExtObject::GetVariable(Level0(), &added)), "null");
  KivStringC path("Msg.added");
  EXPECT_EQ(Text(IvoxExtObject::GetVariable(Level0(), &path)), "7");
}

TEST_F(IvoxExtensions, GlobalWritesToAnExtensionNameAreSwallowed) {
  KivStringC name("MSG"), other("score");
  // The write reports 1 but leaves no entry in the hash, and the name keeps leading to the
  // extension. The match ignores case, since MSG is written and Msg was registered.
  EXPECT_EQ(gpGlobalGlobalObject->objectMemberSet(nullptr, &name, IvoxInteger::Create(5)), 1);
  EXPECT_EQ(gpGlobalGlobalObject->m_hash.Lookup(name), nullptr);
  EXPECT_EQ(gpGlobalGlobalObject->objectMemberLookup(nullptr, &name), ext);
  EXPECT_EQ(Level0()->findChild(&name, nullptr), ext);
  IvoxExtObject::SetVariable(gpGlobalGlobalObject, &other, IvoxInteger::Create(9));
  EXPECT_EQ(Text(gpGlobalGlobalObject->objectMemberLookup(nullptr, &other)), "9");
  EXPECT_EQ(Text(IvoxExtObject::GetVariable(Level0(), &other)), "9");  // plain names reach _global
}

TEST_F(IvoxExtensions, ObjectsAndFunctionsMadeForNativeCodeAreCollectable) {
  char result[32];
  IvoxCallFunction("Msg.MakeObject", result, nullptr, 0);
  EXPECT_STREQ(result, "[object]");
  IvoxUpdate(0);
  IvoxGC::GarbageCollection(false);  // nothing is left to sweep: the object went with the flush
  EXPECT_TRUE(host->Calls("DebugPrint Ivox-GC").empty());
  IvoxTestExtension* zero = new IvoxTestExtension("Zero", 0);
  // A second constructor argument of 0 still yields room for 2 members, and calling a method on
  // the extension works.
  EXPECT_EQ(zero->MemberCapacity(), 2);
  IvoxRegisterExtension(zero);
  IvoxCallFunction("Zero.Echo", result, nullptr, 1, "still works");
  EXPECT_STREQ(result, "still works");
}

// ---------------------------------------------------------------------------
// Built-in objects
// ---------------------------------------------------------------------------
class IvoxBuiltIns : public IvoxExtensions {
 protected:
  // registerClass(name, constructor): the name on top of the stack.
  std::string Register(IvoxValue* name, IvoxValue* constructor, int argc = 2) {
    IvoxActionInterpreter& in = gIvoxActionInterpreter;
    // The constructor goes in first so that the name ends up on top as argument 0.
    in.push(constructor);
    in.push(name);
    in.callFunction(Level0(), gpObjRegistrationFunc, argc);
    // The text is copied before the pop, after which the result may no longer exist. Clearing the
    // rest of the stack matters when argc is 1, because the constructor was pushed but not counted
    // as an argument.
    std::string r = Text(in.top());
    in.pop();
    while (in.StackCount()) in.pop();
    return r;
  }
  // Reads the hash directly, so a registered extension cannot shadow the entry.
  static IvoxValue* Global(const char* name) { return gpGlobalGlobalObject->m_hash.Lookup(KivStringC(name)); }
};

TEST_F(IvoxBuiltIns, RegisterClassSetsAndUnsets) {
  IvoxValue* ctor = IvoxExtObject::CreateNewIvoxFunction(_constructorObject);
  EXPECT_EQ(Register(IvoxString::Create("Car"), ctor), "true");
  ASSERT_NE(gpObjRegistrationHash, nullptr);
  EXPECT_EQ(gpObjRegistrationHash->Lookup(KivStringC("car")), ctor);
  // Passing undefined as the constructor removes the entry and still answers true.
  EXPECT_EQ(Register(IvoxString::Create("Car"), gpUndefinedValue), "true");
  EXPECT_EQ(gpObjRegistrationHash->Lookup(KivStringC("Car")), nullptr);
}

TEST_F(IvoxBuiltIns, RegisterClassWithANumberOrOneArgumentRegistersNothing) {
  IvoxValue* ctor = IvoxExtObject::CreateNewIvoxFunction(_constructorObject);
  EXPECT_EQ(Register(IvoxInteger::Create(4), ctor), "false");
  EXPECT_EQ(Register(IvoxString::Create("Car"), ctor, 1), "false");
  // The registration table is created by the first successful registration, so failed ones leave
  // the pointer null.
  EXPECT_EQ(gpObjRegistrationHash, nullptr);
}

TEST_F(IvoxBuiltIns, ConstructorsAnswerUndefinedAndCarryThePrototypes) {
  // The buffer starts with other text, so an empty result proves that the call wrote to it.
  char result[16] = "stale";
  IvoxCallFunction("Sound", result, nullptr, 0);
  EXPECT_STREQ(result, "");
  for (const char* name : kIvoxBuiltInConstructorNames) {
    IvoxValue* c = Global(name);
    ASSERT_TRUE(c && c->isKind(IvoxVFT_NativeFunction)) << name;
    EXPECT_EQ(c->getGCRoot(), 1);
    IvoxValue* p = c->getNativeHashVirtual()->GetPrototype();
    ASSERT_TRUE(p && p->isKind(IvoxVFT_Prototype)) << name;
    EXPECT_EQ(p->getGCRoot(), 1);
    EXPECT_EQ(p->getNativeHashVirtual()->GetProto(), nullptr) << name;
  }
  EXPECT_EQ(Global("Object")->getNativeHashVirtual()->GetPrototype(), gpGlobalObjectPrototype);
  EXPECT_EQ(Global("Object")->getNativeHashVirtual()->GetProto(), nullptr);
  IvoxNativeHash* mc = Global("MovieClip")->getNativeHashVirtual();
  // The MovieClip constructor links to the Object prototype, while the Object constructor checked
  // above has no link at all.
  EXPECT_EQ(mc->GetProto(), gpGlobalObjectPrototype);
  EXPECT_EQ(mc->GetPrototype(), gpGlobalMovieclipPrototype);
  EXPECT_TRUE(gpGlobalMovieclipPrototype->isMCInParentChain());
  // Keys share the fixed names.
  EXPECT_EQ(gpGlobalGlobalObject->m_hash.getFirstItem() != nullptr, true);
  // The singletons ignore their counts.
  for (IvoxValue* v : std::initializer_list<IvoxValue*>{gpGlobalMathObject, gpGlobalKeyObject, gpGlobalMouseObject,
                                                        gpGlobalGlobalObject, gpGlobalExtensionObject}) {
    v->Release();
    // The Release just before has no matching AddRef, yet the count still reads 4095.
    EXPECT_EQ(v->getRefCount(), 4095u);
    EXPECT_EQ(v->getGCRoot(), 1);
  }
  EXPECT_EQ(gpCBescape->getRefCount(), 100u);
  EXPECT_EQ(gIdentityMatrix.a, 1.0f);
  EXPECT_EQ(gIdentityCXForm.scale[3], 1.0f);
}

TEST_F(IvoxBuiltIns, ShutdownClearsTheGlobalFunctionPointersAndEmptiesTheList) {
  IvoxShutdown(0);
  for (IvoxNativeFunction* f : {gpCBsetInterval, gpCBclearInterval, gpCBisNaN, gpCBunescape, gpCBescape,
                                gpCBboolean, gpObjRegistrationFunc})
    EXPECT_EQ(f, nullptr);
  EXPECT_EQ(gpGlobalGlobalObject, nullptr);
  EXPECT_EQ(gpUndefinedValue, nullptr);
  EXPECT_EQ(IvoxGC::sFirstIvoxValue, nullptr);
  EXPECT_EQ(host->LiveBlocks(), 0u);
  // A second start after a shutdown builds everything afresh.
  IvoxInitialize(nullptr);
  EXPECT_NE(Global("Array"), nullptr);
}

TEST_F(IvoxBuiltIns, ScriptMembersOnBuiltInsDieAtShutdown) {
  IvoxObject* o = new IvoxObject();
  o->m_hash.Set(KivStringC("back"), gpGlobalGlobalObject);  // a cycle through _global
  // The test takes no reference of its own, so o is held by _global while o holds _global back.
  // Counting alone cannot free this pair, and shutdown has to break it.
  gpGlobalGlobalObject->m_hash.Set(KivStringC("o"), o);
  gpGlobalObjectPrototype->m_hash.Set(KivStringC("shared"), IvoxString::Create("text"));
  IvoxValue* reg = IvoxExtObject::CreateNewIvoxFunction(_constructorObject);
  // Leaves an entry in the registration table, so shutdown has that to free as well.
  Register(IvoxString::Create("Kept"), reg);
  IvoxShutdown(0);
  EXPECT_EQ(IvoxGC::sFirstIvoxValue, nullptr);
  EXPECT_EQ(host->LiveBlocks(), 0u);
}
}  // namespace
