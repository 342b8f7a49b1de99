#include <string>

#include "runtime_fixture.h"
#include "ui/runtime/IvoxAnimation.h"
#include "ui/runtime/IvoxGC.h"
#include "ui/runtime/IvoxHash.h"
#include "ui/runtime/IvoxLoad.h"
#include "ui/runtime/IvoxObjects.h"

namespace {
// A sprite instance for the tests: a member table and a display list whose
// head node carries the head marker.
class TestSpriteInst : public IvoxCharacterInst {
 public:
  TestSpriteInst() : m_members(new IvoxHash(8)), m_head(new IvoxCIH(IvoxVFT_CharacterShapeInst, -1)) {
    m_head->m_pInstance = kIvoxHeadMarker;
    m_head->AddRef();
    ++alive;
  }
  // In a sweep the collectable values it holds may be gone already: the
  // sweep deletes them itself.
  ~TestSpriteInst() override {
    if (!IvoxGC::sSweeping) m_members->DestroyGCPointers();
    delete m_members;
    if (!IvoxGC::sSweeping) {
      // The head goes with the instance; children were unlinked by then.
      m_head->m_pInstance = nullptr;
      m_head->m_pNext = nullptr;
      m_head->Release();
    }
    --alive;
  }
  void PreDestroy() override { ++preDestroys; }
  void DestroyGCPointers() override { m_members->DestroyGCPointers(); }
  IvoxNativeHash* Members() override { return m_members; }
  IvoxCIH* DisplayListHead() const override { return m_head; }

  // Links child after the last node, holding the list's reference.
  void Place(IvoxCIH* owner, IvoxCIH* child) {
    IvoxCIH* n = m_head;
    while (n->m_pNext) n = n->m_pNext;
    n->m_pNext = child;
    child->AddRef();
    child->SetParent(owner);
  }

  IvoxHash* m_members;
  IvoxCIH* m_head;
  static int alive, preDestroys;
};
int TestSpriteInst::alive = 0;
int TestSpriteInst::preDestroys = 0;

class IvoxHandles : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    TestSpriteInst::alive = TestSpriteInst::preDestroys = 0;
  }
  // A sprite handle on the stage: in a level's list would need a movie, so
  // the test keeps it parentless with the list's one reference.
  static IvoxCIH* Sprite(TestSpriteInst** inst = nullptr) {
    IvoxCIH* h = new IvoxCIH(IvoxVFT_CharacterSpriteInst, 1);
    auto* i = new TestSpriteInst();
    h->m_pInstance = i;
    h->AddRef();
    if (inst) *inst = i;
    return h;
  }
};

TEST_F(IvoxHandles, ARemovedClipThatAVariableHoldsTurnsUndefined) {
  TestSpriteInst* inst;
  IvoxCIH* clip = Sprite(&inst);
  inst->m_members->Set(KivStringC("lap"), IvoxInteger::Create(2));
  EXPECT_EQ(clip->getNativeHash(), inst->m_members);
  IvoxObject* holder = new IvoxObject();
  holder->AddRef();
  holder->m_hash.Set(KivStringC("clip"), clip);
  clip->Remove();
  EXPECT_EQ(TestSpriteInst::alive, 0);
  EXPECT_EQ(TestSpriteInst::preDestroys, 1);
  IvoxValue* v = holder->m_hash.Lookup(KivStringC("clip"));
  ASSERT_EQ(v, clip);
  EXPECT_TRUE(v->isUndefined());
  EXPECT_FALSE(v->isMovieClipHandle());
  EXPECT_EQ(clip->getNativeHash(), nullptr);
  EXPECT_EQ(clip->ContainsNativeHashVirtual(), 0);
  KivStringC text("stale");
  v->toString(text);
  EXPECT_EQ(std::string(text.c_str()), "");
  clip->ClearCIH(true);  // an undefined handle is skipped
  const u32 blocks = host->LiveBlocks();
  holder->m_hash.Unset(KivStringC("clip"));  // the last holder: deleted at once
  EXPECT_LT(host->LiveBlocks(), blocks);
  holder->Release();
}

TEST_F(IvoxHandles, RemovingAClipNobodyHoldsDeletesItAtOnce) {
  IvoxCIH* clip = Sprite();
  const int values = IvoxGC::CountValues();
  clip->Remove();
  EXPECT_EQ(IvoxGC::CountValues(), values - 2);  // the handle and its list's head
  EXPECT_EQ(TestSpriteInst::alive, 0);
  EXPECT_EQ(gpValuesToRelease->Count(), 0);
}

TEST_F(IvoxHandles, ACollectionReachesEveryChildHandleAndTheMembers) {
  TestSpriteInst* inst;
  IvoxCIH* clip = Sprite(&inst);
  IvoxCIH* kids[3];
  for (int i = 0; i < 3; ++i) {
    kids[i] = new IvoxCIH(IvoxVFT_CharacterShapeInst, i);
    kids[i]->setGCRoot(0);
    inst->Place(clip, kids[i]);
  }
  inst->m_head->setGCRoot(0);
  IvoxObject* member = new IvoxObject();
  inst->m_members->Set(KivStringC("obj"), member);
  EXPECT_EQ(clip->GetNumGCPointers(), 1 + inst->m_members->GetNumGCPointers() + 4);
  EXPECT_EQ(clip->GetGCPointer(clip->GetNumGCPointers() - 1), kids[2]);
  EXPECT_EQ(kids[2]->GetGCPointer(0), clip);
  IvoxGC::GarbageCollection(false);
  EXPECT_TRUE(host->Calls("DebugPrint Ivox-GC").empty());
  for (IvoxCIH* k : kids) EXPECT_TRUE(k->getGCMark());
  EXPECT_TRUE(member->getGCMark());
  // Off the stage with its children: the children leave the list and die.
  for (IvoxCIH* k : kids) {
    clip->m_pInstance->DisplayListHead()->m_pNext = k->m_pNext;
    k->Release();
  }
  clip->Remove();
  EXPECT_EQ(TestSpriteInst::alive, 0);
}

TEST_F(IvoxHandles, AnUnreachableSpriteTreeIsSweptWithoutTouchingFreedHandles) {
  TestSpriteInst* inst;
  IvoxCIH* clip = Sprite(&inst);
  clip->setGCRoot(0);
  inst->m_head->setGCRoot(0);
  for (int i = 0; i < 3; ++i) {
    IvoxCIH* k = new IvoxCIH(IvoxVFT_CharacterShapeInst, i);
    k->setGCRoot(0);
    inst->Place(clip, k);
  }
  const int before = IvoxGC::CountValues();
  IvoxGC::GarbageCollection(false);
  EXPECT_EQ(IvoxGC::CountValues(), before - 5);
  EXPECT_EQ(TestSpriteInst::alive, 0);
}

TEST_F(IvoxHandles, TheFocusButtonRemovedIsNoLongerTheFocus) {
  IvoxCIH* button = new IvoxCIH(IvoxVFT_CharacterButtonInst, 3);
  button->AddRef();
  gpPool->SetFocus(button);
  EXPECT_EQ(button->getRefCount(), 2u);
  button->Remove();
  EXPECT_EQ(gpPool->Focus(), nullptr);
}

TEST_F(IvoxHandles, RemovingALevelCancelsItsLoadAndLeavesTheRootList) {
  host->loadMode = IvoxTestHost::kNeverComplete;
  IvoxCIH* five = _IvoxGetAnimationAtLevel(5);
  IvoxLoadAnimation("menu", "_level5");
  EXPECT_EQ(gpLinker->NumRequests(), 1);
  five->AddRef();  // a script variable
  five->Remove();
  EXPECT_EQ(gpLinker->NumRequests(), 0);
  EXPECT_TRUE(five->isUndefined());
  EXPECT_EQ(gpPool->NumLevels(), 1);  // level 0, made on the way
  five->Release();
}
}  // namespace
