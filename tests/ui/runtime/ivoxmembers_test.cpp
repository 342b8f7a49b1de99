/*
 * Checks how a name is resolved on a runtime value, and how members are written out as URL text.
 * Find passes a name and an optional second value to findChild, and the tests build small graphs
 * of handles, objects and prototype links and compare the pointer that comes back. Answers also
 * depend on shared state, namely the interpreter's this and with stacks, the global objects and
 * the registered extensions, so each push needs its matching pop. Objects from Obj carry one
 * reference that the test must give back, usually through Drop.
 */
#include <string>

#include "runtime_fixture.h"
#include "support/ivoxtestext.h"
#include "ui/runtime/IvoxActionInterpreter.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxObjects.h"
#include "ui/runtime/StringPool.h"

namespace {
class IvoxResolution : public RuntimeTest {
 protected:
  static IvoxValue* Find(IvoxValue* k, const char* name, IvoxValue* o = nullptr) {
    KivStringC n(name);
    return k->findChild(&n, o);
  }
  static std::string Text(const IvoxValue* v) {
    if (!v) return "null";
    KivStringC s;
    v->toString(s);
    return s.c_str();
  }
  // A plain object kept alive by the test.
  static IvoxObject* Obj() {
    IvoxObject* o = new IvoxObject();
    o->AddRef();
    return o;
  }
  static void Drop(std::initializer_list<IvoxValue*> vs) {
    for (IvoxValue* v : vs) {
      // Links are cut before the release, so objects that refer to each other are not held by
      // those links. The reference from Obj keeps a later value in the list alive until its own
      // turn.
      if (IvoxNativeHash* h = v->getNativeHashVirtual()) h->ClearData(), h->DestroyGCPointers();
      v->Release();
    }
  }
};

TEST_F(IvoxResolution, RootClimbsToTheTopHandleAndPlainObjectsHaveNone) {
  IvoxCIH* top = new IvoxCIH(IvoxVFT_CharacterSpriteInst, 0);
  IvoxCIH* mid = new IvoxCIH(IvoxVFT_CharacterSpriteInst, 1);
  IvoxCIH* leaf = new IvoxCIH(IvoxVFT_CharacterShapeInst, 2);
  for (IvoxCIH* h : {top, mid, leaf}) h->AddRef();
  mid->SetParent(top);
  leaf->SetParent(mid);
  EXPECT_EQ(Find(leaf, "_root"), top);
  EXPECT_EQ(Find(top, "_root"), top);
  EXPECT_EQ(Find(leaf, "_parent"), mid);
  EXPECT_EQ(Find(top, "_parent"), nullptr);
  IvoxObject* o = Obj();
  // A plain object has no parent chain, so these names give null when no second value is passed.
  EXPECT_EQ(Find(o, "_root"), nullptr);
  EXPECT_EQ(Find(o, "_parent"), nullptr);
  EXPECT_EQ(Find(o, "_target"), nullptr);
  // With leaf as the second value the climb runs from leaf through mid to top, although o alone
  // gives null.
  EXPECT_EQ(Find(o, "_root", leaf), top);  // the object, not the context, decides
  leaf->Release();
  mid->Release();
  top->Release();
  Drop({o});
}

TEST_F(IvoxResolution, SpecialNamesGiveTheBuiltInsAndLevels) {
  IvoxObject* o = Obj();
  EXPECT_EQ(gpPool->NumLevels(), 0);
  // Looking up a level name creates that level: the count goes from 0 to 1, so the lookup for 7
  // does not fill in 0 to 6.
  IvoxValue* seven = Find(o, "_level7");
  ASSERT_NE(seven, nullptr);
  EXPECT_TRUE(seven->isKind(IvoxVFT_CharacterLevelInst));
  EXPECT_EQ(static_cast<IvoxCIH*>(seven)->Depth(), 7);
  EXPECT_EQ(gpPool->NumLevels(), 1);
  EXPECT_EQ(Find(o, "_level24"), _IvoxGetAnimationAtLevel(24));
  EXPECT_EQ(Find(o, "_level25"), nullptr);  // an ordinary name then
  EXPECT_EQ(Find(o, "_global"), gpGlobalGlobalObject);
  EXPECT_EQ(Find(o, "extern"), gpExternValue);
  EXPECT_EQ(Find(o, "Key"), gpGlobalKeyObject);
  EXPECT_EQ(Find(o, "Math"), gpGlobalMathObject);
  EXPECT_EQ(Find(o, "Mouse"), gpGlobalMouseObject);
  IvoxValue* s = Find(o, "String");
  ASSERT_TRUE(s && s->isString());
  EXPECT_EQ(Text(s), "");
  Drop({o});
}

TEST_F(IvoxResolution, OrdinaryNamesClimbPrototypesThenExtensionsThenGlobal) {
  IvoxObject* proto = Obj();
  IvoxObject* inst = Obj();
  inst->m_hash.SetProtoGC(proto);
  proto->m_hash.Set(KivStringC("speed"), IvoxInteger::Create(180));
  gpGlobalGlobalObject->m_hash.Set(KivStringC("lap"), IvoxInteger::Create(3));
  // Msg is stored in _global first, so that the extension registered below has something to
  // shadow.
  gpGlobalGlobalObject->m_hash.Set(KivStringC("Msg"), IvoxInteger::Create(1));
  EXPECT_EQ(Text(Find(inst, "SPEED")), "180");
  EXPECT_EQ(Text(Find(inst, "lap")), "3");
  EXPECT_EQ(Text(Find(inst, "Msg")), "1");
  EXPECT_EQ(Find(inst, "prototype"), nullptr);
  EXPECT_EQ(Find(inst, "__proto__"), proto);
  auto* ext = new IvoxTestExtension("Msg");
  IvoxRegisterExtension(ext);
  EXPECT_EQ(Find(inst, "msg"), ext);  // an extension shadows _global
  // The object's own lap of 9 now wins over the 3 that _global still holds.
  inst->m_hash.Set(KivStringC("lap"), IvoxInteger::Create(9));
  EXPECT_EQ(Text(Find(inst, "lap")), "9");
  // The undefined value does not fall back to _global, where lap exists.
  EXPECT_EQ(Find(gpUndefinedValue, "lap"), nullptr);
  Drop({inst, proto});
}

TEST_F(IvoxResolution, ThisWithACapitalIsAnOrdinaryName) {
  IvoxObject* o = Obj();
  o->m_hash.Set(KivStringC("this"), IvoxString::Create("a member"));
  // The special name is matched with its case but members are not, so This skips the this rule and
  // finds the member stored as "this".
  EXPECT_EQ(Text(Find(o, "This")), "a member");
  gIvoxActionInterpreter.pushThis(o);
  EXPECT_EQ(Find(o, "this"), o);  // the this rule: the top of the this stack is the context
  IvoxObject* other = Obj();
  EXPECT_EQ(Find(other, "this"), o);
  gIvoxActionInterpreter.popThis();
  Drop({o, other});
}

TEST_F(IvoxResolution, ThisAndSuperFollowTheStacks) {
  IvoxObject* base = Obj();
  IvoxObject* proto = Obj();
  IvoxObject* inst = Obj();
  proto->m_hash.SetProtoGC(base);
  inst->m_hash.SetProtoGC(proto);
  IvoxActionInterpreter& in = gIvoxActionInterpreter;
  IvoxObject* t = Obj();
  in.pushThis(t);
  // O on K's chain gives K.
  EXPECT_EQ(Find(inst, "this", proto), inst);
  // Inside a method with a with-target whose chain holds O: the target.
  IvoxObject* w = Obj();
  w->m_hash.SetProtoGC(proto);
  in.pushWith(w);
  in.m_iMethodCallDepth = 1;
  EXPECT_EQ(Find(t, "this", proto), t);  // T is K
  // proto links up to base and not the reverse, so base does not have proto on its chain, but w
  // does. At depth 1 the with target therefore wins; at depth 0 the same lookup falls back to t,
  // the top of the this stack.
  EXPECT_EQ(Find(base, "this", proto), w);
  in.m_iMethodCallDepth = 0;
  EXPECT_EQ(Find(base, "this", proto), t);
  in.popWith();
  in.popThis();
  // super: T's prototype's prototype when T is the context.
  in.pushThis(inst);
  // Two links up from the top of the this stack: inst to proto, then proto to base.
  EXPECT_EQ(Find(inst, "super"), base);
  EXPECT_EQ(Find(t, "super"), base);  // inst is not a movie clip
  in.popThis();
  in.pushThis(t);
  EXPECT_EQ(Find(t, "super"), gpUndefinedValue);  // no prototype
  in.popThis();
  Drop({w, t, inst, proto, base});
}

TEST_F(IvoxResolution, AProtoCycleEndsEveryWalk) {
  IvoxObject* a = Obj();
  IvoxObject* b = Obj();
  a->m_hash.SetProtoGC(b);
  b->m_hash.SetProtoGC(a);
  EXPECT_EQ(Find(a, "nowhere"), nullptr);
  EXPECT_FALSE(a->isMCInParentChain());
  gIvoxActionInterpreter.pushThis(b);
  EXPECT_EQ(Find(a, "this", gpUndefinedValue), b);
  gIvoxActionInterpreter.popThis();
  // Collected as the cycle it is.
  a->Release();
  b->Release();
  // After both releases only the two prototype links refer to the objects, so reference counts
  // cannot free them. Drop would cut those links and leave the collector nothing to find.
  IvoxGC::GarbageCollection(false);
  EXPECT_EQ(host->Calls("DebugPrint Ivox-GC").size(), 1u);
}

TEST_F(IvoxResolution, MovieClipFamily) {
  IvoxObject* clipClass = Obj();
  clipClass->m_hash.SetProtoGC(gpGlobalMovieclipPrototype);
  IvoxObject* plain = Obj();
  plain->m_hash.SetProtoGC(gpGlobalObjectPrototype);
  IvoxObject* below = Obj();
  below->m_hash.SetProtoGC(clipClass);
  EXPECT_TRUE(clipClass->isMCInParentChain());
  EXPECT_TRUE(below->isMCInParentChain());
  EXPECT_FALSE(plain->isMCInParentChain());
  EXPECT_FALSE(gpUndefinedValue->isMCInParentChain());
  Drop({below, plain, clipClass});
}

TEST_F(IvoxResolution, UrlEncodings) {
  IvoxObject* o = Obj();
  EXPECT_EQ(std::string(o->urlEncode().c_str()), "");
  EXPECT_EQ(std::string(gpUndefinedValue->urlEncode().c_str()), "");
  o->m_hash.Set(KivStringC("a"), IvoxInteger::Create(1));
  o->m_hash.Set(KivStringC("b"), IvoxString::Create("x y&z"));
  o->m_hash.SetPrototypeGC(IvoxString::Create("hidden"));
  const std::string plain = o->urlEncode().c_str();
  // The order of members in the hash is not fixed, so both orders pass. Values go out unescaped,
  // with the space and the & kept, and the prototype is left out.
  EXPECT_TRUE(plain == "a=1&b=x y&z" || plain == "b=x y&z&a=1") << plain;
  IvoxObject* c = Obj();
  c->m_hash.Set(KivStringC("color"), IvoxString::Create("red"));
  c->m_hash.Set(KivStringC("_type"), IvoxString::Create("gauge"));
  c->m_hash.Set(KivStringC("_color"), IvoxString::Create("blue"));
  c->m_hash.Set(KivStringC("_fn"), IvoxExtObject::CreateNewIvoxFunction(_constructorObject));
  // Only one of four members qualifies: color lacks the leading underscore, _type is left out by
  // name, and _fn holds a function.
  EXPECT_EQ(std::string(c->urlEncodeCustomRender().c_str()), "_color=blue");
  Drop({c, o});
}
}  // namespace
