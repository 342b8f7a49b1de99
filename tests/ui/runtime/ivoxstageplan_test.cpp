// Frame jumps merged from a plan of the replay against jumps that replay the
// frames: generated movies (shapes, morphs, static texts and clips placed,
// moved and removed at a few depths, with colours, masks and names) run with
// jumps, and both ways must leave the same stage, the same handles and the
// same host calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "stage_fixture.h"
#include "ui/runtime/IvoxCharacter.h"

namespace {

// A linear congruential generator whose state wraps modulo 2^32. The same seed gives the same
// picks, which is what lets two runs make the same choices.
struct Rng {
  u32 s;
  // Returns 0 to n - 1; n must be above zero. The low 8 bits are dropped because the low bits of
  // such a generator repeat after short periods.
  int Pick(int n) {
    s = s * 1664525u + 1013904223u;
    return int((s >> 8) % u32(n));
  }
};

// Writes zero to three commands into each frame. The count in things cuts kThings from the end:
// with 4 the clip "c" is out of reach, so sprite c can be built without placing itself, while 5
// lets sprite d nest it.
std::string Timeline(Rng& r, int things, int frames) {
  std::string s;
  for (int f = 0; f < frames; ++f) {
    s += " frame {";
    for (int k = 0, nk = r.Pick(4); k < nk; ++k) {
      // Just five depths, so commands often meet a depth that is taken, and moves and removes may
      // name one that is free.
      const int depth = 1 + r.Pick(5);
      switch (r.Pick(5)) {
        case 0:
        case 1:
        case 2: {
          static const char* kThings[] = {"s0", "s1", "m", "t", "c"};
          s += std::string(" place ") + kThings[r.Pick(things)] + " depth " + std::to_string(depth) + " at " +
               std::to_string(r.Pick(40)) + " " + std::to_string(r.Pick(40));
          // The mask reaches from its own depth to two above: at depth 3 it ends at 3, 4 or 5.
          if (r.Pick(5) == 0) s += " clipdepth " + std::to_string(depth + r.Pick(3));
          if (r.Pick(4) == 0) s += " color 1 0.5 1 1";
          if (r.Pick(4) == 0) s += " ratio 0.25";
          // Only three names exist, so several instances can carry the same one.
          if (r.Pick(8) == 0) s += " name \"n" + std::to_string(r.Pick(3)) + "\"";
          s += ";";
          break;
        }
        case 3: s += " move depth " + std::to_string(depth) + " at " + std::to_string(r.Pick(9)) + " 2;"; break;
        default: s += " remove " + std::to_string(depth) + ";"; break;
      }
    }
    s += " }\n";
  }
  return s;
}

// The text depends on the seed alone, so a failing seed can be rebuilt. Sprite d is placed twice,
// which puts two instances of one definition on the stage, each open to its own jumps.
std::string Scene(u32 seed) {
  Rng r{seed};
  std::string s =
      "movie \"plan\"\nms 10\nshape s0 rect 0 0 8 8\nshape s1 rect 0 0 4 4\nmorph m s0 s1\n"
      "font f \"Body\" glyphs s0\nstatictext t box 0 0 9 9 { run f height 10 at 1 2 glyphs 0:10 }\n";
  s += "sprite c {" + Timeline(r, 4, 1 + r.Pick(4)) + "}\n";
  s += "sprite d {" + Timeline(r, 5, 1 + r.Pick(5)) + "}\n";
  s += " frame { place d depth 1; place d depth 2 at 50 0; place c depth 3 name \"k\"; }\n";
  return s;
}

class PlannedJumps : public StageTest {
 protected:
  void TearDown() override {
    // Restored here because a failed ASSERT leaves the test body early, and the global would
    // otherwise carry into the next test.
    gIvoxPlannedJumps = true;
    StageTest::TearDown();
  }
};

// Every handle met is held, so that ids stay apart for the whole run.
struct Ids {
  // Numbers are given in the order handles are first met, from 0. Addresses differ between runs,
  // but these numbers match as long as both runs meet the same handles in the same order.
  std::map<IvoxCIH*, int> ids;
  int Of(IvoxCIH* h) {
    auto it = ids.find(h);
    if (it != ids.end()) return it->second;
    // Without this hold a freed handle's address could be given to a new one, which would then
    // inherit the old number and hide a difference.
    h->AddRef();
    const int id = int(ids.size());
    ids[h] = id;
    return id;
  }
  void Drop() {
    for (auto& [h, id] : ids) h->Release();
    ids.clear();
  }
};

// Writes one line for the handle and then walks its display list, indenting by level. The
// character is written as its distance from the root's character, since a raw address would never
// compare equal across runs; -1 stands for no character and -2 for fields of a missing instance.
void Dump(IvoxCIH* h, const IvoxCharacter* root, Ids& ids, std::string* out, int level) {
  char line[256];
  const IvoxCharacterInst* inst = h->m_pInstance;
  const IvoxMatrix& m = h->m_matrix;
  const IvoxCXForm& x = h->m_cxform;
  std::snprintf(line, sizeof line, "%*s#%d d%d k%u def%d c%ld pf%d cd%d [%g %g %g %g %g %g] [%g %g] '%s'\n", level * 2,
                "", ids.Of(h), h->m_iDepth, h->getVtblIndex(), h->isDefined(),
                inst && inst->m_pCharacter ? long(reinterpret_cast<const u8*>(inst->m_pCharacter) -
                                                  reinterpret_cast<const u8*>(root))
                                           : -1L,
                inst ? inst->m_iPlacementFrame : -2, inst ? inst->m_iClipDepth : -2, m.a, m.b, m.c, m.d, m.tx, m.ty,
                x.scale[1], x.translate[0], h->m_name.c_str());
  *out += line;
  if (h->isKind(IvoxVFT_CharacterMorphInst)) *out += "  ratio " + std::to_string(static_cast<const IvoxCharacterMorphInst*>(inst)->m_fRatio) + "\n";
  if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(h)) {
    *out += "  frame " + std::to_string(s->m_iCurrentFrame) + "\n";
    // The walk starts behind Head(), which is not itself an entry.
    for (IvoxCIH* e = s->m_list.Head()->m_pNext; e; e = e->m_pNext) Dump(e, root, ids, out, level + 1);
  }
}

// Takes direct children only. The pointers are not held, so the list is built again before each
// jump.
std::vector<IvoxCIH*> Clips(IvoxCIH* root) {
  std::vector<IvoxCIH*> clips;
  if (IvoxCharacterSpriteInst* s = IvoxSpriteOf(root))
    for (IvoxCIH* e = s->m_list.Head()->m_pNext; e; e = e->m_pNext)
      if (IvoxSpriteOf(e)) clips.push_back(e);
  return clips;
}

TEST_F(PlannedJumps, LeaveTheStageAndTheHostCallsAsTheReplayDoes) {
  for (u32 seed = 1; seed <= 60; ++seed) {
    std::string runs[2];
    for (int way = 0; way < 2; ++way) {
      // The old host goes before the new one is built; the assignment alone would construct the
      // new one first.
      host.reset();
      host = std::make_unique<IvoxTestHost>();
      IvoxInitialize(nullptr);
      gIvoxPlannedJumps = way == 1;
      Add("plan", Scene(seed));
      IvoxLoadAnimation("plan", "_level0");
      IvoxUpdate(0);
      IvoxCIH* root = _IvoxGetAnimationAtLevel(0);
      ASSERT_TRUE(root->isKind(IvoxVFT_CharacterAnimationInst)) << seed;
      const IvoxCharacter* rootChar = root->m_pInstance->m_pCharacter;
      Ids ids;
      // Seeded alike for both ways, so the jumps agree while the clip lists agree; once the lists
      // part, the dumps differ as well.
      Rng r{seed * 7919u};
      std::string& out = runs[way];
      for (int frame = 0; frame < 30; ++frame) {
        std::vector<IvoxCIH*> clips = Clips(root);
        if (!clips.empty() && r.Pick(3) == 0) {
          IvoxCIH* c = clips[size_t(r.Pick(int(clips.size())))];
          // The frame number, 1 to 5, is handed over on the interpreter's stack and popped by the
          // test afterwards. Sprite c has at most four frames, so 5 also tries a jump past its
          // end.
          gIvoxActionInterpreter.push(IvoxInteger::Create(1 + r.Pick(5)));
          IvoxGotoAndX(c, 1, r.Pick(2) != 0);
          gIvoxActionInterpreter.pop();
        }
        IvoxUpdate(10);
        // Even frames render with flags 0 and odd ones with 4, so the host calls are compared
        // under both settings.
        gIvoxOptFlags = frame % 2 ? 4u : 0u;
        IvoxRender();
        out += "frame " + std::to_string(frame) + "\n";
        Dump(root, rootChar, ids, &out, 0);
      }
      gIvoxOptFlags = 0;
      for (const std::string& line : host->journal) out += line + "\n";
      for (const std::string& line : host->prints) out += line;
      // The holds must go before the next run replaces the host.
      ids.Drop();
    }
    ASSERT_EQ(runs[0], runs[1]) << "seed " << seed << "\n" << Scene(seed);
  }
}

// A placement at an occupied depth gives the instance there the new
// character but keeps its kind: a static text or morph that got a shape
// draws nothing instead of reading the shape as its own record.
TEST_F(PlannedJumps, AnInstanceGivenACharacterOfAnotherKindDrawsNothing) {
  // The second frame puts s1 on both occupied depths, and Stop keeps the timeline from wrapping
  // back to the first.
  Show("swap",
       "movie \"swap\"\nms 10\nshape s0 rect 0 0 8 8\nshape s1 rect 0 0 4 4\nmorph m s0 s1\n"
       "font f \"Body\" glyphs s0\nstatictext t box 0 0 9 9 { run f height 10 at 1 2 glyphs 0:10 }\n"
       "frame { place t depth 1; place m depth 2; }\nframe { place s1 depth 1; place s1 depth 2; actions { Stop } }\n");
  gIvoxOptFlags = 4;
  IvoxRender();
  EXPECT_EQ(host->Calls("DrawRenderingUnit").size(), 3u);  // the glyph, then both ends of the morph
  IvoxUpdate(10);
  // Forgets the three draws of the first frame, so that the check below sees the second render
  // alone.
  host->ClearJournal();
  IvoxRender();
  EXPECT_TRUE(host->Calls("DrawRenderingUnit").empty());
  gIvoxOptFlags = 0;
}

// A clip a script put above the timeline's depths steps on every frame, the
// frames where its parent's timeline wraps (planned or replayed) included.
TEST_F(PlannedJumps, AClipAboveTheTimelineStepsThroughItsParentsWraps) {
  for (const bool planned : {true, false}) {
    SCOPED_TRACE(planned ? "planned" : "replayed");
    gIvoxPlannedJumps = planned;
    IvoxCIH* level = Show(planned ? "wrapA" : "wrapB",
                          "movie \"wrap\"\nms 10\nshape box rect 0 0 8 8\n"
                          "sprite k { frame { } frame { } frame { } }\n"
                          "sprite w { frame { place box depth 1 } frame { move depth 1 at 2 2 } }\n"
                          "frame { place w depth 1; place k depth 2 }\n");
    IvoxCharacterSpriteInst* root = IvoxSpriteOf(level);
    ASSERT_NE(root, nullptr);
    IvoxCIH* w = root->m_list.Head()->m_pNext;
    ASSERT_TRUE(w && w->m_pNext && IvoxSpriteOf(w) && IvoxSpriteOf(w->m_pNext));
    KivStringC name("high");
    // Uses k's character at depth 16385 inside w, whose own timeline touches only depth 1.
    IvoxCIH* high = IvoxSpriteOf(w)->m_list.placeObject(nullptr, 16385, w->m_pNext->m_pInstance->m_pCharacter, &name,
                                                        w, false, -1, nullptr, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(high, nullptr);
    for (int u = 0; u < 6; ++u) {
      IvoxUpdate(10);
      // With u = 1, w has wrapped to frame 0 while the added clip goes on to frame 1; a wrap that
      // rebuilt or skipped the clip would break its count of three.
      EXPECT_EQ(IvoxSpriteOf(w)->m_iCurrentFrame, (u + 1) % 2) << "update " << u;
      ASSERT_NE(IvoxSpriteOf(high), nullptr);
      EXPECT_EQ(IvoxSpriteOf(high)->m_iCurrentFrame, u % 3) << "update " << u;
    }
    IvoxLoadAnimation("", "_level0");
    IvoxUpdate(0);
  }
}

}  // namespace
