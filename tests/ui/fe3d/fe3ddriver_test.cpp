// The front-end driver figure: its state tables, what loads when, where its
// parts live in the database, the fallback figure, and the create-a-car
// screen's figure parts through the scene's object 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "animfile/fefigure.h"
#include "game/render/shaders.h"
#include "platform/dvd.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "support/figure_rig.h"
#include "support/tmrender_rig.h"
#include "ui/customcar/customcartex.h"
#include "ui/fe3d/fe3dscene.h"
#include "ui/fe3d/lluis3ddriver.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/createadriver.h"
#include "ui/screens/msghandlers.h"

namespace {

// Even states from 2 to 18 are one-shot clips that return to the loop numbered one lower, such as
// 16 to 15. State 0 leads into 1, while 19 and 21 to 24 lead into 20. -1 means the state has no
// successor and keeps looping.
TEST(FE3DDriverStates, FinishedClipsMoveOnAndLoopsStay) {
  const s32 next[kFE3DDriverStates] = {1,  -1, 1,  -1, 3,  -1, 5,  -1, 7,  -1, 9,  -1, 11,
                                       -1, 13, -1, 15, -1, 17, 20, -1, 20, 20, 20, 20};
  for (u32 s = 0; s < kFE3DDriverStates; ++s) EXPECT_EQ(FE3DDriverNextState(s), next[s]) << s;
  // 25 is the first number past the table and gets -1, the same answer as a loop.
  EXPECT_EQ(FE3DDriverNextState(25), -1);
}

// Request 1 picks the pose by level: 1 to 3 give 5, 7, 9 and -1 to -3 give 11, 13, 15, with 3 for
// level 0 and levels out of range. Requests 4 to 7 depend on the current state: 4 in 15 starts
// clip 16, and in 20 they start 21 to 24. A request that does not fit, such as 5 in 16 or an
// unknown 8, keeps the current state.
TEST(FE3DDriverStates, RequestsPoseByLevelFidgetAndCelebrate) {
  struct Case {
    s32 request;
    u32 current;
    s32 level;
    u32 want;
  } cases[] = {
      {0, 9, 0, 0},    {1, 0, 0, 3},    {1, 0, 1, 5},    {1, 0, 2, 7},    {1, 0, 3, 9},   {1, 0, -1, 11},
      {1, 0, -2, 13},  {1, 0, -3, 15},  {1, 0, 4, 3},    {1, 0, -4, 3},   {2, 5, 0, 17},  {3, 0, 0, 19},
      {3, 19, 0, 20},  {3, 20, 0, 19},  {4, 15, 0, 16},  {4, 0, 0, 1},    {5, 1, 0, 2},   {6, 17, 0, 18},
      {4, 19, 0, 20},  {4, 20, 0, 21},  {5, 20, 0, 22},  {6, 20, 0, 23},  {7, 20, 0, 24}, {7, 2, 0, 2},
      {5, 16, 0, 16},  {8, 3, 0, 3},    {-1, 3, 0, 3},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FE3DDriverRequestedState(c.request, c.current, c.level), c.want)
        << "request " << c.request << " in " << c.current << " at level " << c.level;
}

TEST(FE3DDriverStates, FigureResourcesByCreatedFlagAndIndex) {
  // An ordinary figure's four resources are consecutive. Sets lie five apart: the models of sets
  // 0, 1 and 2 are 783, 788 and 793.
  const LLUIS3DDriverRes_t r2 = LLUIS3DDriverResources(2, 0);
  EXPECT_EQ(r2.uSkeleton, 792u);
  EXPECT_EQ(r2.uModel, 793u);
  EXPECT_EQ(r2.uFace, 794u);
  EXPECT_EQ(r2.uSuit, 795u);
  EXPECT_EQ(LLUIS3DDriverResources(0, 0).uSuit, kLLUIS3DGenericSuit);
  // With the created flag set, the ids come from another range: skeleton 747 and model 758 are not
  // neighbours as in the ordinary sets.
  const LLUIS3DDriverRes_t c = LLUIS3DDriverResources(9, 1);
  EXPECT_EQ(c.uSkeleton, 747u);
  EXPECT_EQ(c.uModel, 758u);
}

// The created driver's records, two drivers with series-0 cars (figure sets
// 1 and 99, the latter not on the disc) and one without.
constexpr char kSource[] = R"(table TDAC 1
col YTIC string 160
col DITS int 32
col MANF string 128
col MANL string 128
col ADAC int 32
col DIRD int 32
col MNMT string 256
col WDAC uint 8
col SDAC uint 8
col FDAC uint 8
col SFDC uint 8
col BDAC uint 8
row "Lowmarsh" 1 "Casey" "Novak" 24 4321 "Novak Racing" 0 0 3 1 2
table GDAC 5
col SRES int 8
col CDAC uint 8
col THDC uint 8
col DHDC uint 8
col DDAC uint 8
col GSDC uint 8
row 0 0 2 0 5 1
row 3 0 1 0 7 2
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
row 30 77 -2 0
row 31 78 -2 0
table SRAC 8
col DIRC uint 16
col SRES int 8
col DOMV int 32
row 30 0 1
row 31 0 99
)";

// Tests get a database built from the rows above plus a scene able to load figures. New hands out
// driver objects and keeps them in objs_ for TearDown to delete, and Int reads one number back
// through SQL, so a test can compare what an object reports with what its row holds.
class FE3DDriver : public ::testing::Test, public tmrig::Rig {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestGameDbUp(0x1000000));
    ASSERT_TRUE(TestDbLoadSource(kSource));
    // A fatal check inside a called function returns from that function alone; this wrapper makes
    // SetUp stop as well. The database is loaded before it.
    ASSERT_NO_FATAL_FAILURE(tmrig::FigureSceneUp(*this));
    CreateADriverReset();
    // Series 0 selects the 'GDAC' row that the created driver's hat, suit and shades are read from
    // and saved to.
    CreateADriverSetSeries(0);
  }
  // The scene and the figures go first, while the resources, shaders, matrices and database are
  // still up; the systems beneath them are shut down afterwards, the database and its heap last.
  void TearDown() override {
    FE3DScene::Destroy();
    for (FE3DDriverObj* o : objs_) delete o;
    CreateADriverReset();
    ResShutdown();
    TestFlowLeftoversDown();
    TMClusterObjShutdown();
    TMRenderReset();
    MatShutdown();
    CommonShShutdown();
    CarShShutdown();
    TrackShShutdown();
    Down();
    QDbSQLShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdownHeap(MEM_HEAP_DB);
  }
  // The list owns the object. A test that deletes one itself must also take it out of objs_, or
  // TearDown would delete it twice.
  FE3DDriverObj* New() {
    objs_.push_back(new FE3DDriverObj());
    return objs_.back();
  }
  static s32 Int(const char* sql) {
    // A value that no row here holds, so a query that writes no result cannot pass for a stored 0.
    s32 v = -12345;
    QDbCompilePerformOp(nullptr, sql, &v);
    return v;
  }
  std::vector<FE3DDriverObj*> objs_;
};

TEST_F(FE3DDriver, TheCreatedDriverReloadsEachTimeAnotherDriverOnce) {
  FE3DDriverObj* me = New();
  me->StartLoadingModel(kFE3DCreatedDriverId);
  ASSERT_EQ(me->IsLoaded(), 1);
  EXPECT_EQ(me->GetFigure().Res.uModel, 758u);
  EXPECT_EQ(me->GetFigure().Res.uSkeleton, 747u);
  // Faces start at resource 15 and the created driver's row holds face 3.
  EXPECT_EQ(me->GetFigure().Res.uFace, 3u + 15u);
  // Suits start at resource 37. Res keeps the uniform asked for, 41, while uSuitLoaded names the
  // resource really loaded, 36.
  EXPECT_EQ(me->GetFigure().Res.uSuit, 4u + 37u);  // outside a career: uniform 4
  EXPECT_EQ(me->GetFigure().uSuitLoaded, 36u);     // built on the base
  me->StartLoadingModel(kFE3DCreatedDriverId);
  // The created driver's looks can change between loads under the same id, so the second request
  // loads again. Driver 77 below, asked for twice, loads once.
  EXPECT_EQ(me->GetLoads(), 2u);
  FE3DDriverObj* other = New();
  other->StartLoadingModel(77);
  other->StartLoadingModel(77);
  EXPECT_EQ(other->GetLoads(), 1u);
  EXPECT_EQ(other->IsCreatedDriver(), 0);
  // Driver 77 is 'DIRC' 30 in 'PMRC', and the series-0 'SRAC' row for 30 names figure 1.
  EXPECT_EQ(other->GetLoadedResourceId(), 1u);
  EXPECT_EQ(other->GetFigure().Res.uModel, 788u);
  // Both objects hold their own figure: deleting one leaves the other drawn.
  delete me;
  // Drops the deleted pointer, which was the first one made, so that TearDown does not delete it
  // again.
  objs_.erase(objs_.begin());
  EXPECT_EQ(other->GetFigure().bLoaded, 1);
  EXPECT_NE(other->GetFigure().Model.pInfo, nullptr);
}

TEST_F(FE3DDriver, MissingFigureResourcesLoadFigureZero) {
  FE3DDriverObj* a = New();
  a->StartLoadingModel(78);  // figure set 99 is not on the disc
  ASSERT_EQ(a->IsLoaded(), 1);
  // The object still reports the figure asked for, 99, although the model in use is 783, that of
  // figure 0. Compare the resources, not this id, to see which figure is drawn.
  EXPECT_EQ(a->GetLoadedResourceId(), 99u);
  EXPECT_EQ(a->GetFigure().Res.uModel, 783u);
  FE3DDriverObj* b = New();
  // Here the lookup itself finds no car, so the reported id is 0 too, unlike the case above.
  b->StartLoadingModel(12345);  // no car in series 0: figure 0
  EXPECT_EQ(b->GetLoadedResourceId(), 0u);
  EXPECT_EQ(b->GetFigure().Res.uModel, 783u);
  EXPECT_EQ(b->GetFigure().Res.uSuit, 785u);
}

TEST_F(FE3DDriver, WithoutTheCharacterFilesTheFigureStaysUnloadedAndDrawsNothing) {
  // The root is changed after SetUp and before the load, so the scene is up but the character
  // files cannot be found.
  PlatDvdSetRoot("/nonexistent");
  FE3DDriverObj* a = New();
  a->StartLoadingModel(kFE3DCreatedDriverId);
  EXPECT_EQ(a->GetFigure().bLoaded, 0);
  a->Update();
  a->Render();
  // The texture choice is recorded even without a figure to show it on, and the calls before it
  // must cope with an unloaded figure.
  a->SetTextureState(1, 3);
  EXPECT_EQ(a->GetTextureState(1), 3u);
}

TEST_F(FE3DDriver, NodesAfterALoadAndNodesOutsideTheFigureRefused) {
  FE3DDriverObj* me = New();
  me->StartLoadingModel(kFE3DCreatedDriverId);
  // Body 2, head 1 on nodes 2 and 3, hat 2 and shades 1 of series 0's row.
  const u32 created[11] = {2, 2, 1, 1, 1, 0, 0, 0, 3, 3, 255};
  // Traced from the rows: node 0 is 'BDAC' 2, node 1 'THDC' 2, nodes 2 and 3 both 'SFDC' 1, and
  // node 4 'GSDC' 1.
  for (u32 n = 0; n < 11; ++n) EXPECT_EQ(me->GetSwappablePartState(n), created[n]) << n;
  FE3DDriverObj* other = New();
  other->StartLoadingModel(77);
  const u32 crew[11] = {1, 3, 255, 255, 255, 0, 0, 0, 3, 3, 255};
  for (u32 n = 0; n < 11; ++n) EXPECT_EQ(other->GetSwappablePartState(n), crew[n]) << n;
  // Setting a node outside the figure is ignored and reading it gives 0, also for the largest
  // unsigned value, which would be -1 as a signed number.
  for (u32 bad : {12u, 1000u, 0xFFFFFFFFu}) {
    me->SetSwappablePartState(bad, 7);
    EXPECT_EQ(me->GetSwappablePartState(bad), 0u) << bad;
  }
  // Setting a part changes what the figure shows, not the stored choice: node 4 becomes 2 while
  // the byte read from the row remains 1. Saving takes the separate call used in the next test.
  me->SetSwappablePartState(4, 2);
  EXPECT_EQ(me->GetSwappablePartState(4), 2u);
  EXPECT_EQ(me->GetStoredPart(4), 1);  // the stored bytes stay
}

TEST_F(FE3DDriver, PartsAndTexturesLiveInTheirColumns) {
  FE3DDriverObj* me = New();
  EXPECT_EQ(me->GetStoredPart(0), 2);  // read at construction
  EXPECT_EQ(me->GetStoredPart(1), 2);
  // Before a load, the suit already holds the row's 'DDAC' of 5, but the face reads 0 although
  // 'FDAC' is 3.
  EXPECT_EQ(me->GetTextureState(1), 5u);
  EXPECT_EQ(me->GetTextureState(0), 0u);
  // Body, head and face are saved in the driver's 'TDAC' row, while hat, shades and suit go to the
  // 'GDAC' row of the current series. Part 5 and texture 2 have no column, so the 9s saved to them
  // are lost.
  me->SaveSwappablePartStateToDB(0, 1);
  me->SaveSwappablePartStateToDB(1, 3);
  me->SaveSwappablePartStateToDB(3, 2);
  me->SaveSwappablePartStateToDB(4, 2);
  me->SaveSwappablePartStateToDB(5, 9);
  me->SaveTextureStateToDB(0, 6);
  me->SaveTextureStateToDB(1, 8);
  me->SaveTextureStateToDB(2, 9);
  EXPECT_EQ(Int("select 'BDAC' into \x82 from 'TDAC'"), 1);
  EXPECT_EQ(Int("select 'THDC' into \x82 from 'GDAC' where 'SRES' = 0"), 3);
  // The row of series 3 keeps its hat 1, which shows that the save is limited to the current
  // series.
  EXPECT_EQ(Int("select 'THDC' into \x82 from 'GDAC' where 'SRES' = 3"), 1);
  EXPECT_EQ(Int("select 'SFDC' into \x82 from 'TDAC'"), 2);
  EXPECT_EQ(Int("select 'GSDC' into \x82 from 'GDAC' where 'SRES' = 0"), 2);
  EXPECT_EQ(Int("select 'FDAC' into \x82 from 'TDAC'"), 6);
  EXPECT_EQ(Int("select 'DDAC' into \x82 from 'GDAC' where 'SRES' = 0"), 8);
  // Saved through part 3 and read through part 2: both halves of the head share the 'SFDC' column.
  EXPECT_EQ(me->LoadSwappablePartStateFromDB(2), 2u);
  EXPECT_EQ(me->LoadSwappablePartStateFromDB(5), 0u);
  EXPECT_EQ(me->LoadTextureStateFromDB(1), 8u);
  EXPECT_EQ(me->LoadTextureStateFromDB(2), 0u);
  EXPECT_EQ(me->GetTextureState(7), 0u);
  // The driver of a figure: the series-0 car whose figure is the resource plus delta.
  me->StartLoadingModel(77);
  // Driver 77 wears figure 1. A shift of 98 gives figure 99 and so driver 78; a shift of 1 gives
  // figure 2, which no series-0 car uses, and the answer is 0.
  EXPECT_EQ(me->GetShiftedResourceId(0), 77);
  EXPECT_EQ(me->GetShiftedResourceId(98), 78);
  EXPECT_EQ(me->GetShiftedResourceId(1), 0);
}

// What one figure saves is what the next created driver's figure wears:
// the record it loads with is read again after each save.
TEST_F(FE3DDriver, SavedLooksReachTheNextCreatedFigure) {
  FE3DDriverObj* a = New();
  a->SaveSwappablePartStateToDB(0, 2);
  a->SaveSwappablePartStateToDB(1, 3);
  a->SaveSwappablePartStateToDB(2, 1);
  a->SaveSwappablePartStateToDB(4, 1);
  a->SaveTextureStateToDB(0, 4);
  // Made after the saves, because an object reads its stored parts when it is constructed.
  FE3DDriverObj* b = New();
  b->StartLoadingModel(kFE3DCreatedDriverId);
  ASSERT_TRUE(b->IsLoaded());
  const struct {
    // Part 3 was not saved by number. It is expected to be 1 because it shares its column with
    // part 2.
    u32 part, state;
  } kParts[] = {{0, 2}, {1, 3}, {2, 1}, {3, 1}, {4, 1}};
  for (const auto& c : kParts) {
    EXPECT_EQ(b->GetStoredPart(c.part), c.state) << c.part;
    EXPECT_EQ(b->GetSwappablePartState(c.part), c.state) << c.part;
  }
  // The face it wears is the face its texture state reports.
  EXPECT_EQ(b->GetTextureState(0), 4u);
  // Face 4 is resource 15 + 4 = 19; the state number and the loaded resource must agree.
  EXPECT_EQ(b->GetFigure().Res.uFace, kLLUIS3DFirstFace + 4);
}

TEST_F(FE3DDriver, RequestsBeforeALoadAreRecordedAndStartedByIt) {
  FE3DDriverObj* me = New();
  // With no figure loaded there is no clip to start, so just the state is kept. The load must then
  // begin in 19 and not reset it to 0.
  me->SelectNextAnimation(3);
  EXPECT_EQ(me->GetAnimationState(), 19);
  EXPECT_EQ(me->IsLoaded(), 0);
  me->StartLoadingModel(kFE3DCreatedDriverId);
  EXPECT_EQ(me->GetAnimationState(), 19);
  // Both low flag bits are set while a clip runs, and EndAnimation at the end of the test clears
  // them.
  EXPECT_EQ(me->GetMotionObject()->uObjFlags & 0x3u, 0x3u);
  me->SelectNextAnimation(3);
  EXPECT_EQ(me->GetAnimationState(), 20);
  me->SelectNextAnimation(7);
  // From 19 a repeated request 3 moves to 20, and request 7 is accepted in 20, giving 24. The
  // order of these calls matters.
  EXPECT_EQ(me->GetAnimationState(), 24);
  // The clip's end returns to 20 at the next update; 20 then loops.
  me->GetMotionObject()->Char.EventBits |= kFE3DDriverClipDone;
  me->Update();
  EXPECT_EQ(me->GetAnimationState(), 20);
  EXPECT_EQ(me->GetMotionObject()->Char.EventBits & kFE3DDriverClipDone, 0u);
  me->GetMotionObject()->Char.EventBits |= kFE3DDriverClipDone;
  me->Update();
  EXPECT_EQ(me->GetAnimationState(), 20);
  me->EndAnimation();
  EXPECT_EQ(me->GetMotionObject()->uObjFlags & 0x3u, 0u);
}

TEST_F(FE3DDriver, SuitAndFaceChangesReloadOnlyTheCreatedDriversTextures) {
  FE3DDriverObj* me = New();
  me->StartLoadingModel(kFE3DCreatedDriverId);
  // Texture 1 is the suit and texture 0 the face: state 2 gives 37 + 2 = 39, and state 4 further
  // down gives 15 + 4 = 19.
  me->SetTextureState(1, 2);
  EXPECT_EQ(me->GetFigure().Res.uSuit, 39u);
  EXPECT_NE(me->GetFigure().pSuitRes, nullptr);
  me->SetTextureState(0, 4);
  EXPECT_EQ(me->GetFigure().Res.uFace, 19u);
  EXPECT_NE(me->GetFigure().pFaceRes, nullptr);
  // A suit past the file: the base and overlay alone.
  me->SetTextureState(1, 200);
  // State 200 would be resource 237, which the file does not have. The figure still gets a suit,
  // built from base 36.
  EXPECT_EQ(me->GetFigure().uSuitLoaded, 36u);
  EXPECT_NE(me->GetFigure().pSuitRes, nullptr);
  FE3DDriverObj* other = New();
  other->StartLoadingModel(77);
  other->SetTextureState(1, 2);
  // Another driver's object records the new state but keeps its own suit, 790, so the state alone
  // does not tell what is worn.
  EXPECT_EQ(other->GetFigure().Res.uSuit, 790u);
  EXPECT_EQ(other->GetTextureState(1), 2u);
}

TEST_F(FE3DDriver, TheUniformIsBuiltOnTheBaseInTheDriversColours) {
  ResFileT* tex = ResOpenDevice("chartex.dat", kLLUIS3DDefaultDevice);
  ASSERT_NE(tex, nullptr);
  // Outside a career uniform 4 (resource 41); no car: the prologue's colours.
  u32 res = kLLUIS3DFirstSuit + CreateADriverGetUniformID();
  EXPECT_EQ(res, 41u);
  // The resource number is passed by pointer and rewritten from 41 to the base's 36. The unload
  // below must use the rewritten value, since that is the resource that was loaded.
  TexMatTypeHdr_t* base = CreateADriverUpdateUniform(tex, &res);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(res, 36u);
  ASSERT_EQ(base->NumTextures, 7u);
  TexTextureChunk_t* arm = TexGetTextureByIndex(base, 0);
  // The texel data is reordered in place first, so that the first four bytes can be read as one
  // texel: alpha, then three colours.
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(arm->pData.get(), arm->Width, arm->Height, 32, 0));
  // Texel (0, 0): ramp entry 16, the first colour, opaque (within the
  // palette's five bits a channel).
  const u8* p = arm->pData.get();
  EXPECT_EQ(p[0], 255);
  // Five bits a channel make steps of about 8 in 256, hence the tolerance.
  EXPECT_NEAR(p[1], 50, 8);
  EXPECT_NEAR(p[2], 130, 8);
  EXPECT_NEAR(p[3], 240, 8);
  ResUnLoad(tex, res);
  // A uniform past the file: the base (black) under the overlay.
  res = 999;
  base = CreateADriverUpdateUniform(tex, &res);
  ASSERT_NE(base, nullptr);
  // The texture is fetched again because the earlier one belonged to the resource unloaded above.
  arm = TexGetTextureByIndex(base, 0);
  ASSERT_TRUE(LLCustomCarTexSwizzleTexture(arm->pData.get(), arm->Width, arm->Height, 32, 0));
  EXPECT_EQ(arm->pData.get()[0], 255);
  EXPECT_EQ(arm->pData.get()[1], 0);
  ResUnLoad(tex, res);
  ResClose(tex);
}

TEST_F(FE3DDriver, CreateACarFigurePartsWrapThroughSceneObjectZero) {
  ASSERT_NE(FE3DScene::Create(2), nullptr);
  FE3DObject* o = FE3DScene::Current()->CreateObject(FE3D_DRIVER, 0, 0);
  ASSERT_NE(o, nullptr);
  o->StartLoadingModel(kFE3DCreatedDriverId);
  // Sends one message with a step and returns the label it answers with. A step of 0 reports the
  // current choice without changing it.
  auto step = [](u16 msg, int s) {
    FenraMessage in, out;
    in.AddInt(s);
    MsgCreateACar(msg, in, &out);
    return std::string(out.GetText(0));
  };
  EXPECT_EQ(step(21, 0), "Visor Helmet");
  // The hat starts at the stored 2. Two steps up pass the end of the list and arrive at 0, and one
  // step down from there wraps back to the cap.
  EXPECT_EQ(step(21, 1), "Baseball Cap");
  EXPECT_EQ(step(21, 1), "Small Helmet");
  EXPECT_EQ(Int("select 'THDC' into \x82 from 'GDAC' where 'SRES' = 0"), 0);
  EXPECT_EQ(step(21, -1), "Baseball Cap");
  // Shades start at the stored 1, and the label's number equals the stored value. "None" follows
  // 2, and stepping back from it returns to 2.
  EXPECT_EQ(step(23, 1), "Shades #2");
  EXPECT_EQ(step(23, 1), "None");
  EXPECT_EQ(step(23, -1), "Shades #2");
  EXPECT_EQ(Int("select 'GSDC' into \x82 from 'GDAC' where 'SRES' = 0"), 2);
  // Suit labels count from 1, so the stored 5 reads "#6". Four steps give 9, the last suit; one
  // more wraps to 0, and one back returns to 9.
  EXPECT_EQ(step(22, 0), "Suit #6");
  EXPECT_EQ(step(22, 4), "Suit #10");
  EXPECT_EQ(step(22, 1), "Suit #1");
  EXPECT_EQ(step(22, -1), "Suit #10");
  EXPECT_EQ(Int("select 'DDAC' into \x82 from 'GDAC' where 'SRES' = 0"), 9);
  // The scene's object must follow the message too, so the figure's suit state and the saved
  // column both end at 9.
  EXPECT_EQ(o->GetTextureState(1), 9u);
}

}  // namespace
