// The bake pipeline on a small disc of layer images and a small database:
// the factory's queue, front-end steps, the oven, layer loads and numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/res_local.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/modes/modesdb_local.h"
#include "game/modes/seasonmgr.h"
#include "platform/dvd.h"
#include "platform/os.h"
#include "resfile/resfile.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "ui/customcar/bakeable.h"
#include "ui/customcar/customcardb.h"
#include "ui/customcar/customcarmem.h"
#include "ui/customcar/customcartex.h"
#include "ui/host/carpartsres.h"
#include "ui/host/uiservices.h"
#include "resfile/carart.h"
#include "cargen/cargen.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"

namespace {
std::vector<std::string> g_reports;
void Capture(const char* line) { g_reports.push_back(line); }

// RGBA colour 0xRRGGBBAA.
constexpr u32 Rgba(u32 r, u32 g, u32 b, u32 a = 255) { return (r << 24) | (g << 16) | (b << 8) | a; }

// An 8-bit layer image stored row by row: index f(x, y), palette as given.
template <class F>
std::vector<u8> Layer(u32 w, u32 h, const texfile::Palette& pal, F f, u32 palFormat = 2) {
  texfile::Texture t;
  t.Name = "L";
  t.Pixels.Width = w, t.Pixels.Height = h;
  t.Pixels.Rgba.assign(size_t(w) * h * 4, 0);
  t.Format = 9;
  t.PalFormat = palFormat;
  t.Linear = true;
  t.GivenPalette = pal;
  t.Indices.resize(size_t(w) * h);
  for (u32 y = 0; y < h; ++y)
    for (u32 x = 0; x < w; ++x) t.Indices[size_t(y) * w + x] = u8(f(x, y));
  std::vector<u8> out;
  std::string why;
  EXPECT_TRUE(texfile::BuildMaterialFile({t}, {}, &out, &why)) << why;
  return out;
}
std::vector<u8> Target32(u32 w, u32 h) {
  texfile::Texture t;
  t.Name = "T";
  t.Pixels.Width = w, t.Pixels.Height = h;
  t.Pixels.Rgba.assign(size_t(w) * h * 4, 0x80);
  t.Format = 6;
  std::vector<u8> out;
  std::string why;
  EXPECT_TRUE(texfile::BuildMaterialFile({t}, {}, &out, &why)) << why;
  return out;
}

texfile::Palette SchemePalette() {
  texfile::Palette p(256);
  for (u32 i = 0; i < 256; ++i) p[i] = Rgba(i, 255 - i, 40);
  return p;
}
// A clear palette with index 1 opaque in the colour given.
texfile::Palette OneColour(u32 rgba) {
  texfile::Palette p(256, 0);
  p[1] = rgba;
  return p;
}

// Digit glyph g opaque in columns [2 + g % 3, w - 2) of its cell, all rows.
std::vector<u8> Font(u32 cw, u32 ch) {
  return Layer(cw * 11, ch, OneColour(Rgba(255, 255, 255)), [&](u32 x, u32 y) {
    (void)y;
    const u32 g = x / cw, c = x % cw;
    return g < 10 && c >= 2 + g % 3 && c + 2 < cw ? 1 : 0;
  });
}

constexpr u32 kSide = 384;

struct Disc {
  std::vector<resfile::Entry> parts, fe;
};

void Put(std::vector<resfile::Entry>& e, u32 id, std::vector<u8> data) {
  if (e.size() <= id) {
    const size_t old = e.size();
    e.resize(id + 1);
    for (size_t i = old; i < e.size(); ++i) e[i] = {"e" + std::to_string(i), {0}, 0};
  }
  e[id].Data = std::move(data);
}

Disc MakeDisc() {
  Disc d;
  // Series 0, model 0: schemes 20, 21; FE detail 15, oven detail 5; highlight 0; template 10.
  Put(d.parts, 20, Layer(kSide, kSide, SchemePalette(), [](u32 x, u32 y) { return x < 8 ? 3 : 16 + (y * 240) / kSide; }));
  Put(d.parts, 21, Layer(kSide, kSide, SchemePalette(), [](u32, u32) { return 200; }));
  texfile::Palette det(256, 0);
  det[1] = Rgba(128, 128, 128, 64);
  Put(d.parts, 15, Layer(kSide, kSide, det, [](u32 x, u32) { return x % 7 == 0 ? 1 : 0; }));
  Put(d.parts, 5, Layer(kSide, kSide, det, [](u32 x, u32) { return x % 7 == 0 ? 1 : 0; }));
  Put(d.parts, 0, Layer(kSide, kSide, texfile::Palette(256, 0), [](u32 x, u32) { return x % 256; }));
  texfile::Palette tp(256, 0);
  for (u32 i = 216; i < 256; ++i) tp[i] = Rgba(i, 10, 200 - i / 2);
  Put(d.parts, 10, Layer(kSide, kSide, tp, [](u32 x, u32 y) { return y < 12 && x < 40 ? 230 : 0; }));
  // Number fonts of style 1: large 190, UI 205, small 2943.
  Put(d.parts, 190, Font(kLargeCellW, kLargeCellH));
  Put(d.parts, 205, Font(kUICellW, kUICellH));
  Put(d.parts, 2943, Font(kSmallCellW, kSmallCellH));
  // Sponsor 3 (logo 2) in its three slots' layers 7, 8 and 9; stickers 0; stripes.
  for (u32 base : {224u, 321u, 418u})
    Put(d.parts, base + 2, Layer(32, 16, OneColour(Rgba(20, 200, 60)), [](u32, u32) { return 1; }));
  Put(d.parts, 157, Layer(24, 8, OneColour(Rgba(250, 250, 0)), [](u32, u32) { return 1; }));
  Put(d.parts, 173, Layer(24, 8, OneColour(Rgba(0, 250, 250)), [](u32, u32) { return 1; }));
  Put(d.parts, 219, Layer(256, 32, OneColour(Rgba(250, 120, 0)), [](u32, u32 y) { return y % 8 < 4 ? 1 : 0; }));
  // Pit banner of logo 2, the banner buffers.
  Put(d.parts, 2847, Layer(64, 32, OneColour(Rgba(200, 0, 0)), [](u32, u32) { return 1; }));
  Put(d.parts, kCustomCarPitBanner8, Layer(128, 32, texfile::Palette(256, 0), [](u32, u32) { return 0; }, 3));
  Put(d.parts, kCustomCarPitBanner32, Target32(128, 32));
  // Front-end targets and the oven's 8-bit result.
  for (u32 i = 0; i < 5; ++i) Put(d.fe, kCustomCarFirstTarget + i, Target32(kSide, kSide));
  Put(d.fe, kCustomCarResult8, Layer(kSide, kSide, texfile::Palette(256, 0), [](u32, u32) { return 0; }));
  for (u32 skin : {3u, 4u}) Put(d.fe, skin, Target32(8, 8));
  return d;
}

const char* kDb = R"(table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
row 251 351 0
row 252 352 1
row 10 110 2
table SRAC 8
col DIRC uint 16
col PYTC uint 8
col IDRO int 32
col DMNC string 32
col MUNC int 16
col LDMC int 8
col DIOP uint 16
col DISN int 16
row 251 3 351 "9" 9 0 0 0
row 252 3 352 "7" 7 0 0 0
row 10 0 110 "7" 7 0 0 0
row 11 0 111 "8" 8 0 0 0
table RACC 8
col DIRC uint 16
col OPSP int 32
col OPSS int 32
col OPSA int 32
col OPST int 32
col OPSD int 32
col MHCS int 8
col LDMC int 8
col DMNC string 40
col MUNC int 16
col YTSN int 8
col CITS int 8
col DISC int 8
col SRES int 8
col PYTC uint 8
col AVAI uint 8
row 251 3 3 -1 -1 -1 0 0 "10" 10 1 0 0 0 3 1
row 252 -1 -1 -1 -1 -1 1 0 "7" 7 1 0 1 0 3 1
table LAPC 32
col DIRC uint 16
col DIOC uint 8
col DERP uint 8
col NRGP uint 8
col ULBP uint 8
row 251 0 200 30 30
row 251 1 30 30 200
row 251 5 250 250 250
row 251 6 10 10 10
row 251 7 240 200 0
row 251 8 0 0 0
table SRCC 8
col DIKS int 32
col SRES int 8
col AVAI uint 8
col MHCS int 8
col TSCC uint 8
col MNCS string 256
row 1 0 1 0 1 "Twin Fade"
row 2 0 0 1 0 "Solid"
table NIPS 8
col DIPS int 32
col DISS int 16
col MANS string 256
col GLPS int 32
row 3 603 "Halvek Lubricants" 2
table TNOF 4
col DIOF int 8
col MNOF string 256
row 1 "Slab"
table TSRS 4
col SRES int 8
col TTSD int 8
row 0 1
table TDES 1
col RAEY uint 16
row 2004
table KSRC 8
col DIRC uint 16
col NXTC uint 8
col DITC int 16
col DISS int 16
col MANC string 256
col DIPS int 32
col DRPI uint 8
col NGPI uint 8
col LBPI uint 8
col DRSI uint 8
col NGSI uint 8
col LBSI uint 8
row 251 0 0 0 "" -1 0 0 0 0 0 0
row 252 0 0 0 "" -1 0 0 0 0 0 0
table RACD 8
col DIRC uint 16
col DRCD uint 16
row 10 251
table RVRD 8
col DIRD int 32
col MANF string 112
col MANL string 112
row 351 "A" "B"
row 352 "C" "D"
table TDAC 1
col MANF string 112
col MANL string 112
row "Rory" "Tallis"
table RACE 4
col LAVE int 8
col SIDE string 256
row 0 "Corvane"
)";

s32 g_groups = 0;
u8 Groups(int group) { return u8((g_groups >> group) & 1); }

class Bake : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool written = false;
    if (written) return;
    const Disc d = MakeDisc();
    const std::string dir = TestTempFolder("customcar");
    resfile::Options o;
    o.HashType = 0;
    o.Compress = false;
    for (const auto& [name, entries] : {std::pair{"carparts.dat", &d.parts}, std::pair{"carresFE.dat", &d.fe}}) {
      std::vector<u8> bytes;
      std::string why;
      ASSERT_TRUE(resfile::Build(*entries, o, bytes, &why)) << why;
      ASSERT_TRUE(resfile::WriteFile(dir + "/" + name, bytes));
    }
    written = true;
  }
  void SetUp() override { Up(TestTempFolder("customcar"), kDb); }
  void Up(const std::string& disc, const std::string& db) {
    ASSERT_TRUE(TestGameDbUp(0x1000000));
    ASSERT_TRUE(TestDbLoadSource(db.c_str()));
    PlatDvdSetRoot(disc.c_str());
    ASSERT_EQ(TestFilesUp(16), 0u);
    ResInit(8);
    ResManInit();
    ResManOpenResource(0, "carparts.dat");
    ResManOpenResource(1, "carresFE.dat");
    ASSERT_NE(ResManGetResource(0), nullptr);
    ASSERT_NE(ResManGetResource(1), nullptr);
    CarPartsResMgrInit();
    g_reports.clear();
    CustomCarSetLog(Capture);
    g_groups = 0;
    SeasonModesSetGroupQuery(Groups);
    BakeableCarC::SetSeriesAll(0);
  }
  void TearDown() override {
    BakeableBannerC::ShutdownBanners();
    BakeableCarC::ShutdownCars();
    BakingFactoryC::Shutdown();
    FECarSkinMgrC::Destroy();
    CarPartsResMgrShutdown();
    CustomCarSetLog(nullptr);
    SeasonModesSetGroupQuery(nullptr);
    ResManCloseResource(0);
    ResManCloseResource(1);
    ResShutdown();
    TestFlowLeftoversDown();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
    MemShutdown();
  }
  // Runs the factory until the car is done or the factory pauses; the frames taken.
  static s32 RunUntilPaused(s32 limit = 40) {
    for (s32 f = 1; f <= limit; ++f) {
      BakingFactoryC::Process();
      if (BakingFactoryC::GetStatus() == BakingFactoryC::PAUSED || BakingFactoryC::GetStatus() == BakingFactoryC::FINISHING)
        return f;
    }
    return -1;
  }
};

struct Loader : FE3DCarObj_LoadTexture {
  s32 calls = 0;
  u32 model = 99;
  TexMatTypeHdr_t* tex = nullptr;
  void SetCustomCarBakingDone(u32 m, TexMatTypeHdr_t* t) override {
    ++calls;
    model = m;
    tex = t;
  }
};

// A bakeable that counts what the factory asks of it and ends after `steps` calls.
struct Fake : IBakeable {
  s32 starts = 0, processes = 0, steps = 1;
  void Process() override {
    if (++processes >= steps) m_uBakeState = BAKE_DONE;
  }
  void Start() override {
    ++starts;
    m_uBakeState = BAKE_BAKING;
  }
  void Cancel() override { m_uBakeState = m_uBakeState == BAKE_BAKING ? BAKE_CANCELLED : BAKE_IDLE; }
  void QueueItem() override { BakingFactoryC::Add(this); }
  void SetQueueFlag() override { m_uBakeState = BAKE_QUEUED; }
};
}  // namespace

TEST_F(Bake, FactoryQueueMovesCancelsAndDrains) {
  BakingFactoryC::Init();
  Fake a, b, c;
  a.steps = 3;
  a.QueueItem();
  b.QueueItem();
  EXPECT_EQ(a.GetBakeState(), u32(BAKE_QUEUED));
  BakingFactoryC::Process();  // idle -> working, start a
  EXPECT_EQ(BakingFactoryC::GetStatus(), s32(BakingFactoryC::WORKING));
  EXPECT_EQ(a.GetBakeState(), u32(BAKE_BAKING));
  BakingFactoryC::Process();
  EXPECT_EQ(a.processes, 1);
  // Queued again while baking: cancelled, moved behind b, queued.
  a.QueueItem();
  EXPECT_EQ(BakingFactoryC::GetCount(), 2);
  EXPECT_EQ(BakingFactoryC::GetItem(0), &b);
  EXPECT_EQ(BakingFactoryC::GetItem(1), &a);
  EXPECT_EQ(a.GetBakeState(), u32(BAKE_QUEUED));
  BakingFactoryC::Process();  // b is queued: started
  EXPECT_EQ(b.starts, 1);
  BakingFactoryC::Process();  // b's one step
  EXPECT_EQ(b.GetBakeState(), u32(BAKE_DONE));
  BakingFactoryC::Process();  // b dequeued, a started again
  EXPECT_EQ(a.starts, 2);
  EXPECT_EQ(BakingFactoryC::GetCount(), 1);
  // Removing a queued item that is not baking makes it idle.
  c.QueueItem();
  BakingFactoryC::Remove(&c);
  EXPECT_EQ(c.GetBakeState(), u32(BAKE_IDLE));
  for (s32 i = 0; i < 3; ++i) BakingFactoryC::Process();
  EXPECT_EQ(BakingFactoryC::GetStatus(), s32(BakingFactoryC::FINISHING));
  BakingFactoryC::Process();
  EXPECT_EQ(BakingFactoryC::GetStatus(), s32(BakingFactoryC::IDLE));
  // Nine places; a tenth is refused rather than written past the queue.
  Fake many[10];
  for (Fake& f : many) f.QueueItem();
  EXPECT_EQ(BakingFactoryC::GetCount(), 9);
  EXPECT_EQ(many[9].GetBakeState(), u32(BAKE_IDLE));
  BakingFactoryC::Shutdown();
}

TEST_F(Bake, PlayersFindTheirCustomCarsAndAPlayerWithoutOneReadsNothing) {
  BakeableCarC::InitCars(BAKEMODE_FE, 1);
  BakeableCarC* p0 = BakeableCarC::GetByPlayerID(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(p0->GetCarID(), 251);
  EXPECT_EQ(p0->GetSponsor(0), 3);
  EXPECT_EQ(p0->GetSponsor(2), -1);
  EXPECT_EQ(p0->GetNumber(), 10);
  EXPECT_STREQ(p0->GetSpecs()->numberText, "10");
  EXPECT_EQ(p0->GetSpecs()->schemeTypeColors, 1u);
  EXPECT_EQ(p0->GetColor(1).blue, 200);
  EXPECT_STREQ(p0->GetSchemeName(), "Twin Fade");
  EXPECT_STREQ(p0->GetFontName(), "Slab");
  EXPECT_EQ(p0->SchemeIsAvailable(), 1);
  EXPECT_EQ(BakeableCarC::GetNumSchemes(0), 2);
  // Player 2 maps car 10, which is no custom car; player 3 maps none.
  for (s32 p : {2, 3}) {
    BakeableCarC* c = BakeableCarC::GetByPlayerID(p);
    EXPECT_EQ(c->GetCarID(), -1) << p;
    EXPECT_EQ(c->GetSponsor(0), 0) << p;  // never read: the description stays empty
  }
  EXPECT_EQ(BakeableCarC::GetByCarID(252), BakeableCarC::GetByPlayerID(1));
  EXPECT_EQ(BakeableCarC::GetByCarID(999), BakeableCarC::GetByPlayerID(0));
  EXPECT_EQ(BakeableCarC::GetSkinIDFromCarID(252), 1);
  EXPECT_EQ(BakeableCarC::GetCarBySkinID(1), BakeableCarC::GetByPlayerID(1));
  // Setters save into the tables; the number text is written from the number.
  p0->SetNumber(123, 1);
  p0->SetColor(4, {1, 2, 3}, 1);
  p0->SetCarID(251, 1);
  EXPECT_EQ(p0->GetNumber(), 123);
  EXPECT_STREQ(p0->GetSpecs()->numberText, "123");
  EXPECT_EQ(p0->GetColor(4).green, 2);
}

TEST_F(Bake, FrontEndBakeTakesItsStepsPausesAndWaitsForTheSwap) {
  BakingFactoryC::Init();
  BakeableCarC::InitCars(BAKEMODE_FE, 1);
  BakeableCarC* c0 = BakeableCarC::GetByPlayerID(0);
  BakeableCarC* c1 = BakeableCarC::GetByPlayerID(1);
  // Kerning of every style is built once: style 1 has its fonts.
  const CustomCarKern_t* k = CustomCarMemKerning(CCTEX_LARGE_FONT, 1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->k[7][10], 2 + 7 % 3);
  Loader l0;
  c0->SetCallbackFE3DCarObj(&l0);
  TexMatTypeHdr_t* shared = CustomCarMemBuffer32(4);
  TexMatTypeHdr_t* own = CustomCarMemBuffer32(0);
  ASSERT_TRUE(shared && own);
  c0->QueueItem();
  c1->QueueItem();
  // One frame to start, twelve of work, one to finish (which pauses).
  EXPECT_EQ(RunUntilPaused(), 14);
  EXPECT_EQ(l0.calls, 1);
  EXPECT_EQ(l0.tex, shared);
  EXPECT_EQ(c0->GetBakeState(), u32(BAKE_DONE));
  for (s32 i = 0; i < 5; ++i) BakingFactoryC::Process();
  EXPECT_EQ(c1->GetBakeState(), u32(BAKE_QUEUED));  // waits for the swap
  // The swap: the player's slot holds the bake, the shared slot the old texture.
  c0->SwapBuffers();
  EXPECT_EQ(CustomCarMemBuffer32(0), shared);
  EXPECT_EQ(CustomCarMemBuffer32(4), own);
  BakingFactoryC::Process();
  EXPECT_EQ(c1->GetBakeState(), u32(BAKE_BAKING));
  // Layers stay loaded between bakes, each once.
  const CustomCarLayerT* row = CustomCarMemLayers(0);
  EXPECT_EQ(row[CCTEX_SCHEME].resId, 20u);
  EXPECT_EQ(row[CCTEX_DETAIL].resId, 15u);  // the front end's detail map
  EXPECT_EQ(row[CCTEX_SPONSOR0].resId, 226u);
  EXPECT_EQ(CarPartsResMgrRefCount(20), 1u);
  CustomCarMemFELoadTex(0, CCTEX_SCHEME, 0, 0);
  EXPECT_EQ(CarPartsResMgrRefCount(20), 1u);
  // The finished texture is tiled: its first tile's (A, R) pairs come first.
  TexTextureChunk_t* t = TexGetTextureByIndex(shared, 0);
  const u8* px = t->pData.get();
  EXPECT_EQ(px[0], 255);  // alpha of texel (0, 0)
  EXPECT_EQ(px[2], 255);  // alpha of texel (1, 0)
}

TEST_F(Bake, RemovingThePausedFinishedHeadStartsTheNextInTheSameCall) {
  BakingFactoryC::Init();
  BakeableCarC::InitCars(BAKEMODE_FE, 1);
  BakeableCarC* c0 = BakeableCarC::GetByPlayerID(0);
  BakeableCarC* c1 = BakeableCarC::GetByPlayerID(1);
  Loader l0;
  c0->SetCallbackFE3DCarObj(&l0);
  c0->QueueItem();
  c1->QueueItem();
  ASSERT_EQ(RunUntilPaused(), 14);
  BakingFactoryC::Remove(c0);
  EXPECT_EQ(BakingFactoryC::GetStatus(), s32(BakingFactoryC::WORKING));
  EXPECT_EQ(BakingFactoryC::GetCount(), 1);
  EXPECT_EQ(c1->GetBakeState(), u32(BAKE_BAKING));
  EXPECT_EQ(c1->GetCurrentStep(), 0);
}

TEST_F(Bake, OvenResultEqualsTheFrontEndResultReduced) {
  // Front end: bake player 0's car without double buffering, untile, reduce.
  BakingFactoryC::Init();
  BakeableCarC::InitCars(BAKEMODE_FE, 0);
  BakeableCarC* c0 = BakeableCarC::GetByPlayerID(0);
  c0->QueueItem();
  ASSERT_GT(RunUntilPaused(), 0);
  TexMatTypeHdr_t* fe = CustomCarMemBuffer32(0);
  TexTextureChunk_t* ft = TexGetTextureByIndex(fe, 0);
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(ft->pData.get(), ft->Width, ft->Height, 32, 0));
  std::vector<u8> fe32(ft->pData.get(), ft->pData.get() + size_t(ft->Width) * ft->Height * 4);
  BakeableCarC::ShutdownCars();
  BakingFactoryC::Shutdown();
  // The oven bakes the same car in one call, 32-bit without the template first.
  BakeableCarC::InitCars(BAKEMODE_IG, 0);
  TexMatTypeHdr_t* ig32 = CustomCarMemIGBakeInOven(251, CCBAKE_OUTPUT_32BIT);
  ASSERT_NE(ig32, nullptr);
  TexTextureChunk_t* it = TexGetTextureByIndex(ig32, 0);
  // Windows differ only where the template is opaque (the front end draws none).
  size_t differ = 0;
  for (u32 y = 0; y < kSide; ++y)
    for (u32 x = 0; x < kSide; ++x) {
      const bool win = y < 12 && x < 40;
      const bool same = std::memcmp(&fe32[(size_t(y) * kSide + x) * 4], it->pData.get() + (size_t(y) * kSide + x) * 4, 4) == 0;
      if (!win && !same) ++differ;
    }
  EXPECT_EQ(differ, 0u);
  // The 8-bit result: template indices in the window, its 40 colours, nothing else above 215.
  TexMatTypeHdr_t* ig8 = CustomCarMemIGBakeInOven(251, CCBAKE_OUTPUT_8BIT);
  ASSERT_EQ(ig8, CustomCarMemBuffer8());
  const u8* px = TexGetTextureByIndex(ig8, 0)->pData.get();
  EXPECT_EQ(px[0], 230);
  EXPECT_LT(px[100 * kSide + 100], 216);
  // A car no player owns is refused, and a sponsor of -1 is never loaded.
  EXPECT_EQ(CustomCarMemIGBakeInOven(999, 0), nullptr);
  EXPECT_FALSE(g_reports.empty());
  for (s32 layer = 0; layer < CCTEX_COUNT; ++layer) EXPECT_EQ(CustomCarMemLayers(0)[layer].tex, nullptr) << layer;
}

TEST_F(Bake, ResourceNumbersAndRefusedRequests) {
  BakeableCarC::InitCars(BAKEMODE_FE, 1);
  struct Row {
    s32 layer, param, model, oven, series, want;
  } rows[] = {
      {0, 1, 0, 0, 0, 21},     {0, 1, 1, 0, 0, 23},      {1, 0, 2, 0, 2, 20},      {1, 0, 2, 1, 2, 10},
      {2, 0, 8, 1, 3, 4},      {3, 0, 1, 1, 1, 11},      {4, 14, -1, 0, 0, 203},   {5, 0, -1, 0, 0, 2942},
      {6, 3, -1, 0, 0, 207},   {7, 3, 0, 0, 2, 1099},    {15, 3, 0, 0, 3, 2748},   {7, 77, 0, 0, 0, 225},
      {16, 2, 0, 0, 3, 171},   {17, 0, 0, 0, 1, 177},    {18, 0, 4, 0, 2, 222},    {19, -1, -1, 1, 0, 2845},
      {19, 3, -1, 1, 0, 2847},
      // Refused: series 4, no body, number style 15, layer 20.
      {0, 0, 0, 0, 4, -1},     {0, 0, -1, 0, 0, -1},     {0, 0, 17, 0, 0, -1},     {2, 0, 3, 1, 0, -1},
      {4, 15, -1, 0, 0, -1},   {20, 0, 0, 0, 0, -1},
  };
  g_reports.clear();
  for (const Row& r : rows)
    EXPECT_EQ(_CustomCarMemConvertResId(r.layer, r.param, r.model, u8(r.oven), r.series), r.want)
        << r.layer << " " << r.param << " " << r.model << " " << r.series;
  EXPECT_EQ(g_reports.size(), 6u);
  // A refused load keeps the layer it had (the previous paint stays).
  CustomCarMemFELoadTex(0, CCTEX_SCHEME, 0, 0);
  EXPECT_EQ(CustomCarMemLayers(0)[CCTEX_SCHEME].resId, 20u);
  CustomCarMemFELoadTex(0, CCTEX_SCHEME, 1, 17);
  EXPECT_EQ(CustomCarMemLayers(0)[CCTEX_SCHEME].resId, 20u);
  // A layer whose resource is empty is not relocated; nothing is held.
  CustomCarMemFELoadTex(0, CCTEX_STICKERS_A, 3, 0);
  EXPECT_EQ(CustomCarMemLayers(0)[CCTEX_STICKERS_A].tex, nullptr);
  EXPECT_EQ(CarPartsResMgrRefCount(160), 0u);
}

TEST_F(Bake, PatchRefusesALargerBakeAndTilesAFittingOne) {
  BakeableCarC::InitCars(BAKEMODE_IG, 0);
  TexMatTypeHdr_t* src = CustomCarMemBuffer8();
  ASSERT_NE(src, nullptr);
  TexTextureChunk_t* s = TexGetTextureByIndex(src, 0);
  for (u32 i = 0; i < s->DataSize; ++i) s->pData.get()[i] = u8(i / kSide);
  // A smaller target keeps its texels.
  ResFileT* parts = ResManGetResource(0);
  TexMatTypeHdr_t* small = static_cast<TexMatTypeHdr_t*>(ResLoad(parts, kCustomCarPitBanner8, MEM_HEAP_MAIN));
  TexMipmapRelocate(small, ResGetSize(parts, kCustomCarPitBanner8));
  const u8 before = TexGetTextureByIndex(small, 0)->pData.get()[5];
  g_reports.clear();
  LLCustomCarTexPatchTex(src, small);
  EXPECT_EQ(TexGetTextureByIndex(small, 0)->pData.get()[5], before);
  EXPECT_EQ(g_reports.size(), 1u);
  // Into a copy of the same layout: tiled as 8-bit.
  const u32 n = ResGetSize(ResManGetResource(1), kCustomCarResult8);
  auto* copy = static_cast<TexMatTypeHdr_t*>(MemAllocMem(n, MEM_FLAG_ALIGN32, 0));
  TexMipmapDuplicate(copy, src, n);
  LLCustomCarTexPatchTex(src, copy);
  const u8* d = TexGetTextureByIndex(copy, 0)->pData.get();
  EXPECT_EQ(d[32 * 48], 4);  // tile row 1 starts at texel row 4
  MemFree(copy);
}

TEST_F(Bake, BannerAndUINumber) {
  BakeableCarC::InitCars(BAKEMODE_IG, 0);
  u32 size = 0;
  TexMatTypeHdr_t* banner = CustomCarMemIGBakeBannerInOven(251, &size);
  ASSERT_EQ(banner, CustomCarMemPitBuffer8());
  EXPECT_GT(size, 0u);
  TexPaletteChunk_t* p = TexGetPaletteByIndex(banner, 0);
  ASSERT_GE(p->DataSize, 1024u);
  // Split palette: some entry holds the sponsor's red (R in the first half's low byte).
  bool red = false;
  for (u32 i = 0; i < 256; ++i) red |= p->pData.get()[2 * i + 1] >= 192 && p->pData.get()[2 * i] < 16;
  EXPECT_TRUE(red);
  // The UI number: skin 0's car (player 0, number 10) into a 32 x 32 texture, small font.
  std::vector<u8> texels(32 * 32, 0xEE);
  u8 pal[512] = {};
  CustomCarInfoT s = *BakeableCarC::GetByCarID(251)->GetSpecs();
  ResFileT* parts = ResManGetResource(0);
  auto* font = static_cast<TexMatTypeHdr_t*>(ResLoad(parts, 2943, MEM_HEAP_MAIN));
  TexMipmapRelocate(font, ResGetSize(parts, 2943));
  CustomCarKern_t k;
  CustomCarTexKernFont(font, &k, kSmallCellW, kSmallCellH);
  _CustomCarTexDrawUINumber(&s, texels.data(), 32, 32, pal, font, &k, 1);
  s32 out[4];
  _CustomCarTexCalculateOffsets(out, 10, kSmallCellW, &k);
  // The UI number keeps the first glyph's left blank: its opaque columns start past it.
  const s32 x0 = (27 - out[3]) / 2 + out[0];
  EXPECT_EQ(texels[x0], 1);
  EXPECT_EQ(texels[x0 - 1], 0);
  EXPECT_EQ(pal[2], 0xFF);  // palette entry 1: the font's opaque white
  EXPECT_EQ(pal[3], 0xFF);
  ResUnLoad(parts, 2943);
}

TEST_F(Bake, RookieStripesFollowTheSeasonAndCareerYear) {
  struct Row {
    s32 groups, status;
    u16 year;
    bool want;
  } rows[] = {
      {0, 1, 2004, false},
      {1 << FG_CAREER, 1, 2004, true},
      {1 << FG_CAREER, 2, 2004, true},
      {1 << FG_CAREER, 1, 2005, false},
      {1 << FG_CAREER, 0, 2004, false},
  };
  for (const Row& r : rows) {
    g_groups = r.groups;
    char sql[96];
    std::snprintf(sql, sizeof sql, "update 'TSRS' set 'TTSD' = %d where 'SRES' = 0", r.status);
    ASSERT_EQ(QDbCompilePerformOp(nullptr, sql), QDB_ERROR_NONE);
    std::snprintf(sql, sizeof sql, "update 'TDES' set 'RAEY' = %u", unsigned(r.year));
    ASSERT_EQ(QDbCompilePerformOp(nullptr, sql), QDB_ERROR_NONE);
    EXPECT_EQ(CustomCarDBAreRookieStripesNeeded(0), r.want) << r.groups << " " << r.status << " " << r.year;
  }
  EXPECT_TRUE(CustomCarDBIsCustomCar(251));
  EXPECT_FALSE(CustomCarDBIsCustomCar(10));
}

TEST_F(Bake, SelectingACreatedCarWritesItsTeamNumberAndRelations) {
  BakeableCarC::InitCars(BAKEMODE_FE, 1);
  EXPECT_EQ(CustomCarDBSelectCar(252, 1), s32(QDB_ERROR_NONE));
  char name[64] = {};
  s32 dits = 0, same = 0;
  static constexpr auto kName = modesdb::Tokenise("select 'MANF' into \x88 from 'RVRD' where 'DIRD' = 352");
  static constexpr auto kSame = modesdb::Tokenise("select count(*) into \x82 from 'RACD' where 'DRCD' = 252");
  static constexpr auto kTeam = modesdb::Tokenise("select 'DITC' into \x82 and 'MANC' into \x88 from 'KSRC' where 'DIRC' = 251");
  ASSERT_EQ(QDbCompilePerformOp(nullptr, kName, name), QDB_ERROR_NONE);
  EXPECT_STREQ(name, "Rory");  // the car's driver takes the created driver's names
  ASSERT_EQ(QDbCompilePerformOp(nullptr, kSame, &same), QDB_ERROR_NONE);
  EXPECT_EQ(same, 1);  // car 10: the same number "7" and model, not a created car
  EXPECT_EQ(CustomCarDBGetCar(251, 0), s32(QDB_ERROR_NONE));
  ASSERT_EQ(QDbCompilePerformOp(nullptr, kTeam, &dits, name), QDB_ERROR_NONE);
  EXPECT_EQ(s16(dits), s16(~251));
  EXPECT_STREQ(name, "Halvek Lubricants Corvane");
  EXPECT_NE(CustomCarDBSelectCar(251, 4), s32(QDB_ERROR_NONE));  // player outside 0..3
}

namespace {
struct SkinCalls {
  s32 n[4] = {};
  TexMatTypeHdr_t* tex[4] = {};
  u16 skin[4] = {};
};
void OnSkin(u32 requester, u16 skin, TexMatTypeHdr_t* tex, void* user) {
  auto* c = static_cast<SkinCalls*>(user);
  ++c->n[requester];
  c->tex[requester] = tex;
  c->skin[requester] = skin;
}
// Lets the disc finish its loads and hands their completions over.
void SettleLoads() {
  ResSync(0);
  ResCallTimedAsync(0xFFFFFFFFu);
}
}  // namespace

TEST_F(Bake, SkinsAreSharedReleasedAndPruned) {
  FECarSkinMgrC::Create();
  FECarSkinMgrC* m = FECarSkinMgrC::GetInstance();
  ASSERT_NE(m, nullptr);
  SkinCalls calls;
  ResFileT* fe = ResManGetResource(1);
  // Two requesters, one skin: one load, one texture.
  EXPECT_TRUE(m->RequestSkin(0, 3, OnSkin, &calls));
  EXPECT_TRUE(m->RequestSkin(1, 3, OnSkin, &calls));
  EXPECT_NE(m->GetSkinState(3), u8(FECarSkinMgrC::NOT_LOADED));
  SettleLoads();
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  EXPECT_EQ(calls.n[0], 1);
  EXPECT_EQ(calls.n[1], 1);
  ASSERT_NE(calls.tex[0], nullptr);
  EXPECT_EQ(calls.tex[0], calls.tex[1]);
  EXPECT_EQ(m->GetRefCount(3), 2);
  // Asking again for the skin already asked for does nothing.
  EXPECT_TRUE(m->RequestSkin(0, 3, OnSkin, &calls));
  EXPECT_EQ(calls.n[0], 1);
  EXPECT_EQ(m->GetRefCount(3), 2);
  m->UseRequestedSkin(0);
  m->UseRequestedSkin(1);
  m->DoneRequestingSkins(0);
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::DELIVERED));  // still held by requester 1
  EXPECT_TRUE(ResIsLoaded(fe, 3));
  m->DoneRequestingSkins(1);
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::LOADED));
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::NOT_LOADED));
  EXPECT_FALSE(ResIsLoaded(fe, 3));
  // A request changed while the first load runs: the first skin is unloaded once it lands.
  EXPECT_TRUE(m->RequestSkin(2, 4, OnSkin, &calls));
  EXPECT_TRUE(m->RequestSkin(2, 3, OnSkin, &calls));
  SettleLoads();
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  EXPECT_EQ(calls.skin[2], 3);
  EXPECT_EQ(m->GetSkinState(4), u8(FECarSkinMgrC::NOT_LOADED));
  EXPECT_FALSE(ResIsLoaded(fe, 4));
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::DELIVERED));
  // Requesters outside 0..3 and skins outside 0..386 are refused.
  EXPECT_FALSE(m->RequestSkin(4, 3, OnSkin, &calls));
  EXPECT_FALSE(m->RequestSkin(0, 387, OnSkin, &calls));
  // A skin whose entry is no texture is never delivered and can be asked for again.
  EXPECT_TRUE(m->RequestSkin(3, 300, OnSkin, &calls));
  SettleLoads();
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  EXPECT_EQ(m->GetSkinState(300), u8(FECarSkinMgrC::NOT_LOADED));
  EXPECT_EQ(calls.n[3], 0);
  EXPECT_FALSE(ResIsLoaded(fe, 300));
  FECarSkinMgrC::Destroy();
  EXPECT_FALSE(ResIsLoaded(fe, 3));
}

namespace {
// Waits until the disc has read every load asked for: a completion held back
// is then queued, the others handed over. Says whether the resource is read.
bool ReadByDisc(ResFileT* f, u32 index) {
  while (ResSync(1) != 0) OSYieldThread();
  return ResIsLoaded(f, index) != 0;
}
}  // namespace

// Completions held back by the resource layer come after the manager gave
// their loads up: the one of a skin unloaded in flight is dropped (its data
// is freed) while the skin's next load is taken, and the manager is not
// destroyed under a completion still to come.
TEST_F(Bake, SkinLoadsGivenUpInFlightAreDroppedAndWaitedFor) {
  ResFileT* fe = ResManGetResource(1);
  ASSERT_EQ(_ResSetTimedDelivery(fe, 0xFFFFFFu, 0, 0xFFFFFFu, 1), 0u);
  FECarSkinMgrC::Create();
  FECarSkinMgrC* m = FECarSkinMgrC::GetInstance();
  SkinCalls calls;
  ASSERT_TRUE(m->RequestSkin(0, 3, OnSkin, &calls));
  ASSERT_TRUE(ReadByDisc(fe, 3));
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::LOADING));  // read, not handed over
  m->UnloadSkins();
  EXPECT_FALSE(ResIsLoaded(fe, 3));
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::NOT_LOADED));
  // Asked again: a second load; both completions come together.
  ASSERT_TRUE(m->RequestSkin(0, 3, OnSkin, &calls));
  ASSERT_TRUE(ReadByDisc(fe, 3));
  ResCallTimedAsync(0xFFFFFFFFu);
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  ASSERT_EQ(calls.n[0], 1);
  ASSERT_NE(calls.tex[0], nullptr);
  EXPECT_EQ(calls.tex[0]->NumTextures, 1);  // the live load, relocated
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::DELIVERED));
  // Destroyed with a load read but not handed over: it waits for it.
  ASSERT_TRUE(m->RequestSkin(1, 4, OnSkin, &calls));
  ASSERT_TRUE(ReadByDisc(fe, 4));
  FECarSkinMgrC::Destroy();
  ResCallTimedAsync(0xFFFFFFFFu);
  EXPECT_EQ(calls.n[1], 0);
  EXPECT_FALSE(ResIsLoaded(fe, 3));
  EXPECT_FALSE(ResIsLoaded(fe, 4));
  _ResSetTimedDelivery(fe, 0, 0, 0, 0);
}

// The completion of a load given up in flight comes after the completion of
// the skin's next load: it is dropped (its data is freed), and the skin keeps
// the next load's data.
TEST_F(Bake, AStaleSkinCompletionAfterTheLiveOneIsDropped) {
  ResFileT* fe = ResManGetResource(1);
  ASSERT_EQ(_ResSetTimedDelivery(fe, 0xFFFFFFu, 0, 0xFFFFFFu, 1), 0u);
  FECarSkinMgrC::Create();
  FECarSkinMgrC* m = FECarSkinMgrC::GetInstance();
  SkinCalls calls;
  ASSERT_TRUE(m->RequestSkin(0, 3, OnSkin, &calls));
  ASSERT_TRUE(ReadByDisc(fe, 3));  // held back
  m->UnloadSkins();
  EXPECT_FALSE(ResIsLoaded(fe, 3));
  // The next load is handed over as soon as it is read, ahead of the first.
  ASSERT_EQ(_ResSetTimedDelivery(fe, 0, 0, 0, 0), 0u);
  ASSERT_TRUE(m->RequestSkin(0, 3, OnSkin, &calls));
  ASSERT_TRUE(ReadByDisc(fe, 3));
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::LOADED));
  ResCallTimedAsync(0xFFFFFFFFu);  // the first, late
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::LOADED));
  FECarSkinMgrC::ProcessAndPruneLoadedSkins();
  ASSERT_EQ(calls.n[0], 1);
  ASSERT_NE(calls.tex[0], nullptr);
  EXPECT_EQ(calls.tex[0]->NumTextures, 1);  // live memory, relocated
  EXPECT_EQ(m->GetSkinState(3), u8(FECarSkinMgrC::DELIVERED));
  FECarSkinMgrC::Destroy();
  EXPECT_FALSE(ResIsLoaded(fe, 3));
}

namespace {
// The test database with the sample's scheme rows of series 0 and the
// sample's logo of sponsor 3; car 251 on the second body.
std::string ArtDb() {
  std::string db = kDb;
  auto swap = [&](const std::string& from, const std::string& to) {
    const size_t at = db.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) db.replace(at, from.size(), to);
  };
  swap("table SRCC 8\n", "table SRCC 16\n");
  swap("row 1 0 1 0 1 \"Twin Fade\"\nrow 2 0 0 1 0 \"Solid\"\n",
       "row 1 0 0 0 0 \"Classic Stripe\"\nrow 3 0 1 1 1 \"Twin Arrow\"\nrow 100 0 1 2 2 \"Sunburst\"\n"
       "row 101 0 1 3 3 \"Checker Fade\"\nrow 102 0 1 4 4 \"Lightning Bolt\"\nrow 103 0 1 5 5 \"Split Panel\"\n"
       "row 104 0 1 6 6 \"Flame Sweep\"\nrow 105 0 1 7 7 \"Shadow Band\"\nrow 106 0 1 8 1 \"Pinstripe\"\n"
       "row 107 0 1 9 2 \"Tri-Tone\"\n");
  swap("row 3 603 \"Halvek Lubricants\" 2", "row 3 603 \"Halvek Lubricants\" 3");
  swap("row 251 3 3 -1 -1 -1 0 0 \"10\"", "row 251 3 3 -1 -1 -1 0 1 \"10\"");
  return db;
}

// The bake on the car art the disc carries.
class ArtBake : public Bake {
 protected:
  static void SetUpTestSuite() {
    static bool written = false;
    if (written) return;
    std::string why;
    ASSERT_TRUE(carart::WriteDiscFiles(TestTempFolder("carart"), &why)) << why;
    written = true;
  }
  void SetUp() override { Up(TestTempFolder("carart"), ArtDb()); }
};

// The description of car 251 as the review takes it.
carart::Description Car251() {
  carart::Description d;
  d.Series = 0, d.Model = 1, d.Scheme = 0, d.Style = 1, d.Number = 10, d.Stickers = 0;
  const s32 sponsors[5] = {3, 3, -1, -1, -1};
  std::copy(sponsors, sponsors + 5, d.Sponsors);
  const u8 colours[9][3] = {{200, 30, 30}, {30, 30, 200}, {}, {}, {}, {250, 250, 250}, {10, 10, 10}, {240, 200, 0}, {}};
  std::memcpy(d.Colours, colours, sizeof colours);
  return d;
}

bool SameArgb(const u8* argb, const texfile::Image& img, size_t* differ) {
  *differ = 0;
  for (size_t i = 0; i < size_t(img.Width) * img.Height; ++i)
    if (argb[4 * i] != img.Rgba[4 * i + 3] || argb[4 * i + 1] != img.Rgba[4 * i] || argb[4 * i + 2] != img.Rgba[4 * i + 1] ||
        argb[4 * i + 3] != img.Rgba[4 * i + 2])
      ++*differ;
  return *differ == 0;
}
}  // namespace

// A front-end bake and the oven find every layer on the disc's car art and
// give what the review gives for the same description.
TEST_F(ArtBake, TheDiscsArtBakesAsTheReviewShowsIt) {
  carart::Baked want;
  std::string why;
  ASSERT_TRUE(carart::Bake(Car251(), &want, &why)) << why;
  BakingFactoryC::Init();
  BakeableCarC::InitCars(BAKEMODE_FE, 0);
  BakeableCarC::GetByPlayerID(0)->QueueItem();
  ASSERT_GT(RunUntilPaused(), 0);
  EXPECT_TRUE(g_reports.empty()) << g_reports.front();
  // The scheme of the second body, ten schemes into the series' row.
  EXPECT_EQ(CustomCarMemLayers(0)[CCTEX_SCHEME].resId, 30u);
  TexTextureChunk_t* ft = TexGetTextureByIndex(CustomCarMemBuffer32(0), 0);
  // The finished texture is tiled as the graphics library reads it.
  std::vector<u8> drawn(size_t(kSide) * kSide * 4);
  ASSERT_TRUE(plat::gx::DecodeTexels(ft->pData.get(), ft->DataSize, kSide, kSide, GX_TF_RGBA8, nullptr, 0, drawn.data()));
  EXPECT_TRUE(drawn == want.Steps.back().Rgba);
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(ft->pData.get(), ft->Width, ft->Height, 32, 0));
  size_t differ = 0;
  EXPECT_TRUE(SameArgb(ft->pData.get(), want.Steps.back(), &differ)) << differ << " texels differ";
  BakeableCarC::ShutdownCars();
  BakingFactoryC::Shutdown();
  // The oven's 8-bit result, through its palette, and the pit banner.
  BakeableCarC::InitCars(BAKEMODE_IG, 0);
  TexMatTypeHdr_t* ig8 = CustomCarMemIGBakeInOven(251, CCBAKE_OUTPUT_8BIT);
  ASSERT_NE(ig8, nullptr);
  EXPECT_TRUE(g_reports.empty()) << g_reports.front();
  const u8* px = TexGetTextureByIndex(ig8, 0)->pData.get();
  const u8* pal = TexGetPaletteByIndex(ig8, 0)->pData.get();
  std::vector<u8> argb(size_t(kSide) * kSide * 4);
  for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
    const u32 c = _CustomCarTexGetColor32(u16(pal[2 * px[i]] << 8 | pal[2 * px[i] + 1]));
    argb[4 * i] = u8(c >> 24), argb[4 * i + 1] = u8(c >> 16), argb[4 * i + 2] = u8(c >> 8), argb[4 * i + 3] = u8(c);
  }
  EXPECT_TRUE(SameArgb(argb.data(), want.Result8, &differ)) << differ << " texels differ";
  // The car data's template takes the result whole: tiled, with its palette.
  std::vector<u8> lib;
  ASSERT_TRUE(cargen::TemplateLibrary(cargen::Scheme{}, &lib, &why)) << why;
  auto* templ = static_cast<TexMatTypeHdr_t*>(MemAllocMem(u32(lib.size()), MEM_FLAG_ALIGN32, 0));
  ASSERT_NE(templ, nullptr);
  std::memcpy(templ, lib.data(), lib.size());
  TexMipmapRelocate(templ, u32(lib.size()));
  LLCustomCarTexPatchTex(ig8, templ);
  EXPECT_TRUE(g_reports.empty()) << g_reports.front();
  TexTextureChunk_t* tt = TexGetTextureByIndex(templ, 0);
  ASSERT_EQ(tt->Width, kSide);
  std::vector<u8> untiled(tt->pData.get(), tt->pData.get() + size_t(kSide) * kSide);
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(untiled.data(), kSide, kSide, 8, 0));
  EXPECT_EQ(std::memcmp(untiled.data(), px, untiled.size()), 0);
  // Read by the graphics library in the 8-bit tile layout (as intensities:
  // each texel's index), every index where the result has it.
  ASSERT_TRUE(plat::gx::DecodeTexels(tt->pData.get(), tt->DataSize, kSide, kSide, GX_TF_I8, nullptr, 0, drawn.data()));
  size_t misplaced = 0;
  for (size_t i = 0; i < size_t(kSide) * kSide; ++i) misplaced += drawn[4 * i] != px[i];
  EXPECT_EQ(misplaced, 0u);
  EXPECT_EQ(std::memcmp(TexGetPaletteByIndex(templ, 0)->pData.get(), pal, 512), 0);
  MemFree(templ);
  u32 size = 0;
  EXPECT_NE(CustomCarMemIGBakeBannerInOven(251, &size), nullptr);
  EXPECT_GT(size, 96u * 32);
  EXPECT_TRUE(g_reports.empty()) << g_reports.front();
}

// The preview's target gets its smaller levels from the baked first one:
// each texel of a level is the rounded mean of a 2x2 box of the one before,
// tiled like the first; no level is written past the data, and a side that
// does not halve into whole tiles ends the chain.
TEST(BakeMips, EachLevelIsTheBoxMeanOfTheOneBeforeTiledAndBoundedByTheData) {
  constexpr u32 kW = 16, kH = 8;
  const size_t l0 = kW * kH * 4, l1 = l0 / 4, l2 = l1 / 4;
  std::vector<u8> lin(l0);
  for (size_t i = 0; i < l0; ++i) lin[i] = u8((i * 37 + 11) & 0xFF);
  struct Case {
    size_t data;
    u32 levels;
  } cases[] = {{l0, 0}, {l0 + l1 - 1, 0}, {l0 + l1, 1}, {l0 + l1 + l2 + 64, 1}};
  for (const Case& c : cases) {
    std::vector<u8> tex(c.data + 16, 0xEE);
    std::memcpy(tex.data(), lin.data(), l0);
    EXPECT_EQ(CustomCarMemBuildMips(tex.data(), kW, kH, u32(c.data)), c.levels) << c.data;
    // The first level is left for the bake's own tiling.
    EXPECT_TRUE(std::equal(lin.begin(), lin.end(), tex.begin())) << c.data;
    const size_t end = l0 + (c.levels ? l1 : 0);
    for (size_t i = end; i < tex.size(); ++i) ASSERT_EQ(tex[i], 0xEE) << "written past level " << c.levels << " at " << i;
    if (!c.levels) continue;
    std::vector<u8> level(tex.begin() + l0, tex.begin() + l0 + l1);
    ASSERT_TRUE(LLCustomCarTexSwizzleTexture(level.data(), kW / 2, kH / 2, 32, 0));
    for (u32 y = 0; y < kH / 2; ++y)
      for (u32 x = 0; x < kW / 2; ++x)
        for (u32 k = 0; k < 4; ++k) {
          auto at = [&](u32 xx, u32 yy) { return u32(lin[(size_t(yy) * kW + xx) * 4 + k]); };
          const u32 mean = (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1) + 2) / 4;
          ASSERT_EQ(level[(size_t(y) * (kW / 2) + x) * 4 + k], mean) << x << "," << y << " channel " << k;
        }
  }
  // The sample disc's targets hold their smaller levels.
  EXPECT_GT(carart::kTargetMips, 1u);
}
