// Swappable images: slots handed out and read once, the extern variables,
// the custom properties, library items loaded while shown and faded in.
#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/matrix/matrix.h"
#include "fenradraw_fixture.h"
#include "platform/byteorder.h"
#include "platform/gx.h"
#include "platform/mtx.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "ui/host/fenracontrols.h"
#include "ui/runtime/IvoxRender.h"

namespace fenradraw {
namespace {


class Swappable : public FenraDraw {
 protected:
  void SetUp() override {
    itf.m_uMaxSwappables = 2;
    FenraDraw::SetUp();
    PutLibrary("PICS.DAT", 3);
    fenra->SetLibrary(1, "PICS.DAT", FENRA_LIBTYPE_PREOPEN);
    const u8 white[4] = {255, 255, 255, 255};
    unit = MakeRect(10, 20, 110, 70, white);
    ASSERT_NE(unit, nullptr);
  }
  void TearDown() override {
    FenraDelete(unit);
    FenraDraw::TearDown();
  }
  static std::string Extern(const char* name) {
    char* v = gIvoxFuncs.pfnGetExternVariable(name);
    std::string out = v ? v : "(null)";
    gIvoxFuncs.pfnMemFree(v);
    return out;
  }
  void Draw(const char* props, const f32 colourMul[4] = nullptr) { DrawCustom("fenraImage", unit, props, colourMul); }
  FenraLibraryC* Pics() { return fenra->Library(1); }
  FenraRenderUnit* unit = nullptr;
};

TEST_F(Swappable, SlotsAreHandedOutLowestFirstAndTheirIdReadsOnce) {
  gIvoxFuncs.pfnCommand("fenraImage", "init");
  EXPECT_EQ(Extern("fenraImageID"), "0");
  gIvoxFuncs.pfnCommand("fenraImage", "init");
  EXPECT_EQ(Extern("fenraImageID"), "1");
  EXPECT_EQ(Extern("fenraImageID"), "-1");
  // Full: "init" hands out nothing and the id reads -1.
  gIvoxFuncs.pfnCommand("fenraImage", "init");
  EXPECT_EQ(Extern("fenraImageID"), "-1");
  EXPECT_NE(std::string(FenraLastMessage()).find("no free image slot"), std::string::npos);
  // Shutting slot 0 down makes it the next one handed out.
  gIvoxFuncs.pfnSetExternVariable("fenraImageID", "0");
  gIvoxFuncs.pfnCommand("fenraImage", "shutdown");
  EXPECT_FALSE(FenraSwappableC::GetInstance()->Slot(0)->IsUsed());
  gIvoxFuncs.pfnCommand("fenraImage", "init");
  EXPECT_EQ(Extern("fenraImageID"), "0");
  gIvoxFuncs.pfnCommand("fenraImage", "reset");  // unknown actions do nothing
  EXPECT_TRUE(itf.game.empty());
}

TEST_F(Swappable, VariablesAddressTheCurrentSlotAndCorner) {
  FenraSwappableC* c = FenraSwappableC::GetInstance();
  const struct {
    const char* name;
    const char* value;
    u32 id;
    u8 corner;
  } steps[] = {
      {"fenraImageID", "1", 1, 0},   {"fenraImageVtxId", "3", 1, 3}, {"fenraImageU", "0.25", 1, 3},
      {"fenraImageV", "0.75", 1, 3}, {"fenraImageVtxId", "4", 1, 3},  // a corner above 3 is refused
      {"fenraImageFadeFrames", "3", 1, 3},
      {"fenraImageID", "2", FenraSwappableC::kNone, 3},  // past the two slots: addresses nothing
      {"fenraImageU", "9", FenraSwappableC::kNone, 3},
  };
  for (const auto& s : steps) {
    gIvoxFuncs.pfnSetExternVariable(s.name, s.value);
    EXPECT_EQ(c->m_uUniqueID, s.id) << s.name << "=" << s.value;
    EXPECT_EQ(c->m_uCurrentVtx, s.corner) << s.name << "=" << s.value;
  }
  const FenraSwappableImageC* slot = c->Slot(1);
  EXPECT_FLOAT_EQ(slot->m_UVs[3].u, 0.25f);
  EXPECT_FLOAT_EQ(slot->m_UVs[3].v, 0.75f);
  EXPECT_FLOAT_EQ(slot->m_UVs[0].u, 0.0f);
  EXPECT_FLOAT_EQ(slot->m_UVs[1].u, 1.0f);
  EXPECT_FLOAT_EQ(slot->m_UVs[2].v, 1.0f);
  EXPECT_EQ(slot->m_uFadeFrames, 3u);
  EXPECT_TRUE(itf.game.empty());
  // Other suffixes are not taken: the game hears them.
  gIvoxFuncs.pfnSetExternVariable("fenraImageColour", "1");
  EXPECT_EQ(itf.game, (std::vector<std::string>{"set fenraImageColour"}));
}

TEST_F(Swappable, PropertiesAreReadInAnyOrderAndBadOnesRefused) {
  const struct {
    const char* props;
    bool ok;
    u32 id;
    u16 lib, item;
  } cases[] = {
      {"_nID=2&_nLib=5&_nItem=17", true, 2, 5, 17},
      {"_nItem=7&_nID=1&_nLib=2", true, 1, 2, 7},
      {"_nID=0&_nLib=65535&_nItem=0", true, 0, 0xFFFF, 0},
      {"_nID=0&_nLib=1&_nItem=123456789012345", true, 0, 1, u16(123456789012345ll)},  // 15 characters
      {"_nID=0&_nLib=1&_nItem=1234567890123456", false, 0, 0, 0},                       // 16
      {"_nID=0&_nLib&_nItem=1", false, 0, 0, 0},                                        // no '='
      {"_nID=0&_nLib=1", false, 0, 0, 0},                                               // a field missing
      {"", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    u32 id = 99;
    u16 lib = 99, item = 99;
    EXPECT_EQ(FenraSwappableC::ParseProperties(c.props, &id, &lib, &item), c.ok) << c.props;
    if (!c.ok) continue;
    EXPECT_EQ(id, c.id) << c.props;
    EXPECT_EQ(lib, c.lib) << c.props;
    EXPECT_EQ(item, c.item) << c.props;
  }
}

TEST_F(Swappable, TheShownItemLoadsOnceAndAChangeSwapsIt) {
  gIvoxFuncs.pfnCommand("fenraImage", "init");
  Extern("fenraImageID");
  FenraLibraryC* l = Pics();
  Draw("_nID=0&_nLib=1&_nItem=2");
  EXPECT_EQ(l->m_pItemData[2].uRefCount, 1u);
  Draw("_nID=0&_nLib=1&_nItem=2");  // the same item: no reload
  EXPECT_EQ(l->m_pItemData[2].uRefCount, 1u);
  EXPECT_EQ(itf.libraryTextures, (std::vector<std::string>{"1 2"}));
  const u32 before = FenraSwappableImageC::s_uDraws;
  Draw("_nItem=0&_nID=0&_nLib=1");
  EXPECT_EQ(l->m_pItemData[2].uRefCount, 0u);
  EXPECT_EQ(l->m_pItemData[0].uRefCount, 1u);
  EXPECT_EQ(FenraSwappableImageC::s_uDraws, before + 1);
  // The quad: four corners over the shape's bounds, corner texture
  // coordinates top-left, top-right, bottom-left, bottom-right.
  ASSERT_FALSE(Rec().draws.empty());
  const auto& d = Rec().draws.back();
  ASSERT_EQ(d.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(d.vertices[0].win[0], 10.0f);
  EXPECT_FLOAT_EQ(d.vertices[3].win[0], 110.0f);
  EXPECT_FLOAT_EQ(d.vertices[3].win[1], 70.0f);
  // Library 65535 or past the slots shows nothing and lets the item go.
  Draw("_nID=0&_nLib=65535&_nItem=0");
  EXPECT_EQ(l->m_pItemData[0].uRefCount, 0u);
  Draw("_nID=0&_nLib=4&_nItem=0");
  Draw("_nID=5&_nLib=1&_nItem=0");  // no such slot
  Draw("_nID=0&_nLib=1&_nItem=0&x");
  EXPECT_EQ(FenraSwappableImageC::s_uDraws, before + 1);
  EXPECT_EQ(l->m_pItemData[0].uRefCount, 0u);
  // Shutting the slot down returns its item.
  Draw("_nID=0&_nLib=1&_nItem=1");
  EXPECT_EQ(l->m_pItemData[1].uRefCount, 1u);
  gIvoxFuncs.pfnSetExternVariable("fenraImageID", "0");
  gIvoxFuncs.pfnCommand("fenraImage", "shutdown");
  EXPECT_EQ(l->m_pItemData[1].uRefCount, 0u);
}

// FadeFrames 3: the alpha scale is taken times 1/4, 2/4, 3/4, then 1; a new
// item fades in again.
TEST_F(Swappable, AnItemFadesInOverItsFadeFrames) {
  gIvoxFuncs.pfnCommand("fenraImage", "init");
  Extern("fenraImageID");
  gIvoxFuncs.pfnSetExternVariable("fenraImageID", "0");
  gIvoxFuncs.pfnSetExternVariable("fenraImageFadeFrames", "3");
  const f32 mul[4] = {0.8f, 1.0f, 0.5f, 1.0f};  // alpha, red, green, blue
  const f32 want[] = {0.2f, 0.4f, 0.6f, 0.8f, 0.8f};
  for (f32 w : want) {
    Draw("_nID=0&_nLib=1&_nItem=0", mul);
    EXPECT_FLOAT_EQ(FenraSwappableImageC::s_fLastScale[3], w);
    EXPECT_FLOAT_EQ(FenraSwappableImageC::s_fLastScale[1], 0.5f);
  }
  Draw("_nID=0&_nLib=1&_nItem=1", mul);
  EXPECT_FLOAT_EQ(FenraSwappableImageC::s_fLastScale[3], 0.2f);
  // The vertex colour follows: the shape's white under the transform.
  const auto& d = Rec().draws.back();
  EXPECT_EQ(d.vertices[0].color[0][1], 127);
  EXPECT_EQ(d.vertices[0].color[0][3], 51);
}

}  // namespace
}  // namespace fenradraw
