// Sequence files: relocation and lookups.
#include <gtest/gtest.h>

#include <cstring>

#include "Source/Common/Anim/anim_fixture.h"
#include "Source/Common/animsequencer/animsequencer.h"

namespace {
using animtest::InHeap;

// Both variants carry the key player's values and the same two ordinary players; HasKey alone
// differs. The ordinary players get a height of 7 and the key player 5, so a test can see whose
// height survives relocation.
animfile::Sequence Scene(bool key) {
  animfile::Sequence s;
  s.HasKey = key;
  s.Key.IFF = 0x4B455921;
  s.Key.Y = 5.0f;
  s.Key.Attach = {{1.5f, 1}};
  for (u32 i = 0; i < 2; ++i) {
    animfile::Player p;
    p.IFF = 100 + i;
    p.Y = 7.0f;
    p.X = f32(i);
    s.Players.push_back(p);
  }
  s.Statics.push_back({});
  s.Locators.push_back({3, {1, 2, 3}, {-4, 5}});
  animfile::CamGroup g;
  g.Id = 1;
  animfile::SubGroup sub;
  sub.Id = 0;
  animfile::Camera cam;
  cam.Pivot[1] = 2.0f;
  // Six values make up this curve, the first being the 9 that is read back as Value. The second
  // list has type 1 and eleven equal values, read back through the other curve type.
  cam.Lists[0].Curves.push_back({0, 0, {9.0f, 1, 2, 3, 4, 5}});
  cam.Lists[1].Type = 1;
  cam.Lists[1].Curves.push_back({1, 0, std::vector<f32>(11, 0.5f)});
  // Two identical cameras make 0 and 1 the valid indices and 2 the first one past the end.
  sub.Cameras = {cam, cam};
  g.Subs.push_back(sub);
  s.Groups.push_back(g);
  return s;
}

class Seq : public ::testing::Test {
 protected:
  // The environment and the animation library come up before the sequencer, and TearDown stops the
  // two libraries in reverse order. The second start must report that the sequencer is already
  // active.
  void SetUp() override {
    animtest::Env();
    AnimInit(ANIMFILE_SEQVERSION_2_CAMINSEQ);
    ASSERT_EQ(AnimSequencerInit(60), 0u);
    EXPECT_EQ(AnimSequencerInit(60), ANIMSEQ_ERROR_ACTIVE);
  }
  void TearDown() override {
    EXPECT_EQ(AnimSequencerShutdown(), 0u);
    EXPECT_EQ(AnimSequencerShutdown(), ANIMSEQ_ERROR_INACTIVE);
    AnimShutdown();
  }
  // Relocates twice on purpose: a file that is already relocated has to be accepted again. The
  // checks are EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
  SeqFileFormat_t* Load(const std::vector<animfile::Sequence>& seqs) {
    const std::vector<u8> b = animfile::BuildSeq(1, seqs, true);
    auto* f = reinterpret_cast<SeqFileFormat_t*>(InHeap(b));
    EXPECT_EQ(AnimSeqncrRelocateSeqFile(f, u32(b.size())), 0u);
    EXPECT_EQ(AnimSeqncrRelocateSeqFile(f, u32(b.size())), 0u) << "once";
    return f;
  }
};

TEST_F(Seq, PlayersCountTheKeyPlayerFirstAndStandOnTheGround) {
  SeqFileFormat_t* f = Load({Scene(true), Scene(false)});
  ASSERT_EQ(f->NumSequences, 2u);
  SeqncrSequence_t* a = f->pSequenceList[0];
  // One key player and two ordinary ones give 3. The key player takes index 0, so index 2 is the
  // second ordinary player, whose tag is 100 + 1.
  EXPECT_EQ(a->NumPlayers, 3u);
  // The lookup returns an untyped pointer, and the caller must pick the type by index: the key
  // player's record at 0 here, an ordinary player's record after it.
  auto* key = static_cast<SeqKeyPlayer_t*>(AnimSeqncrGetPlayerPtr(a, 0));
  ASSERT_EQ(key, a->pKeyPlayer.get());
  EXPECT_EQ(key->Player.PosY, 5.0f) << "the key player keeps its height";
  EXPECT_EQ(key->Player.pAttachList->Time, 1.5f);
  auto* p2 = static_cast<SeqPlayer_t*>(AnimSeqncrGetPlayerPtr(a, 2));
  EXPECT_EQ(p2->PlayerIFF, 101u);
  // The file was built with 7, so relocation puts ordinary players at height zero.
  EXPECT_EQ(p2->PosY, 0.0f);
  EXPECT_EQ(AnimSeqncrGetPlayerPtr(a, 3), nullptr);
  SeqncrSequence_t* b = f->pSequenceList[1];
  // Without a key player the count is 0, even though the scene was built with two players.
  EXPECT_EQ(b->NumPlayers, 0u);
  EXPECT_EQ(b->pKeyPlayer.get(), nullptr);
  EXPECT_EQ(AnimSeqncrGetStaticPtr(a, 0), a->pStaticList.get());
  EXPECT_EQ(a->pLocatorList->pBlindData.get()[0], -4);
}

TEST_F(Seq, CamerasAreFoundByGroupSubGroupAndIndex) {
  SeqFileFormat_t* f = Load({Scene(true)});
  SeqncrSequence_t* s = f->pSequenceList[0];
  EXPECT_NE(AnimSeqCamFindGroup(s, 1), nullptr);
  EXPECT_EQ(AnimSeqCamFindGroup(s, 2), nullptr);
  // The group and subgroup are matched by their ids, 1 and 0, and the last argument is a position
  // within the subgroup.
  SeqCamera_t* c = AnimSeqCamFindCamera(s, 1, 0, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PivotPtY, 2.0f);
  EXPECT_EQ(static_cast<SeqHermiteCurve_t*>(c->TransX.pCurves.get())->Value, 9.0f);
  EXPECT_EQ(static_cast<SeqBezierCurve_t*>(c->TransY.pCurves.get())->D2, 0.5f);
  EXPECT_EQ(AnimSeqCamFindCamera(s, 1, 0, 2), nullptr) << "index = camera count";
  EXPECT_EQ(AnimSeqCamFindCamera(s, 1, 1, 0), nullptr);
}

// An image that looks relocated here is taken as it is only when every
// pointer in it passes the relocation's own checks.
TEST_F(Seq, AnImageThatLooksRelocatedIsCheckedAsTheRelocationWould) {
  // Version, one sequence, and its entry as an address 11 bytes into a
  // 16-byte image: a 40-byte record there would end past the image.
  std::vector<u8> raw(16, 0);
  auto* f = reinterpret_cast<SeqFileFormat_t*>(InHeap(raw));
  f->NumSequences = 1;
  // The entry has to look like an address inside the image and not a file offset, so that the call
  // takes the path for relocated files.
  f->pSequenceList[0].raw = u32(reinterpret_cast<uintptr_t>(f)) + 11;
  EXPECT_EQ(AnimSeqncrRelocateSeqFile(f, 16), ANIMSEQ_ERROR_BADFILE);

  // A relocated file whose player list was pointed past the end afterwards.
  const std::vector<u8> b = animfile::BuildSeq(1, {Scene(true)}, true);
  f = reinterpret_cast<SeqFileFormat_t*>(InHeap(b));
  ASSERT_EQ(AnimSeqncrRelocateSeqFile(f, u32(b.size())), 0u);
  SeqncrSequence_t* s = f->pSequenceList[0];
  // Changed after the first relocation, so the second call meets it as a ready address. It lies
  // inside the image, but just 8 bytes remain for a list of two players; checking the start alone
  // would let it through.
  s->pPlayerList.raw = u32(reinterpret_cast<uintptr_t>(f)) + u32(b.size()) - 8;
  EXPECT_EQ(AnimSeqncrRelocateSeqFile(f, u32(b.size())), ANIMSEQ_ERROR_BADFILE);

  // Relocated and untouched, with and without a key player: accepted as it is.
  for (bool key : {true, false}) {
    const std::vector<u8> c = animfile::BuildSeq(1, {Scene(key)}, true);
    f = reinterpret_cast<SeqFileFormat_t*>(InHeap(c));
    ASSERT_EQ(AnimSeqncrRelocateSeqFile(f, u32(c.size())), 0u);
    // The copy holds the relocated state, so the comparison shows that a repeated call neither
    // moves pointers nor touches other fields.
    std::vector<u8> before(reinterpret_cast<u8*>(f), reinterpret_cast<u8*>(f) + c.size());
    EXPECT_EQ(AnimSeqncrRelocateSeqFile(f, u32(c.size())), 0u);
    EXPECT_EQ(std::memcmp(before.data(), f, c.size()), 0) << "nothing written";
  }
}

TEST_F(Seq, FilesPointingOutsideThemselvesAreRefused) {
  std::vector<u8> b = animfile::BuildSeq(1, {Scene(true)}, true);
  // The last 8 bytes are dropped while the offsets stay as built, so something in the file now
  // reaches past the stated size and the whole file is refused.
  b.resize(b.size() - 8);
  auto* f = reinterpret_cast<SeqFileFormat_t*>(InHeap(b));
  EXPECT_EQ(AnimSeqncrRelocateSeqFile(f, u32(b.size())), ANIMSEQ_ERROR_BADFILE);
}

}  // namespace
