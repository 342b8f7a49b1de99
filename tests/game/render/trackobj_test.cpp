// Track objects: the speed stretch, the fade scales, the pit-stall prop
// switches on a generated track model, and texture transforms at load.
#include <cstring>
#include <set>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/q7db/q7db.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/render/geominst.h"
#include "game/render/light.h"
#include "game/render/trackshadow.h"
#include "game/render/trackobj.h"
#include "game/world/ptrack.h"
#include "game/world/track.h"
#include "platform/dvd.h"
#include "render_fixture.h"
#include "support/db_engine.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "trackgen/trackgen.h"
#include "trackgen/trackgen_render.h"

namespace {

using namespace rendertest;

// The factor runs in straight lines between momentum 10084 (1.0), 43264 (0.17) and 150000 (0.0),
// and is flat outside them. The midpoints pin this down: 26674 is halfway through the first span,
// so (1.0 + 0.17) / 2 = 0.585, and 96632 is halfway through the second, so 0.17 / 2 = 0.085.
TEST(TrackObjStretch, FactorFollowsMomentumOnChaseAndCockpitCameras) {
  struct Case {
    u8 on;
    s32 camera;
    f32 momentum, factor;
  };
  // The last three rows hold the momentum at 43264, where a stretching camera gives 0.17, so a
  // result of 1.0 can only come from the switch or the camera. The switch must be exactly 1: a
  // value of 2 counts as off.
  const Case cases[] = {
      {1, 0, 1000, 1.0f},   {1, 0, 2000, 1.0f},     {1, 0, 10084, 1.0f}, {1, 0, 43264, 0.17f},
      {1, 0, 150000, 0.0f}, {1, 0, 900000, 0.0f},   {1, 0, 26674, 0.585f}, {1, 0, 96632, 0.085f},
      {0, 0, 43264, 1.0f},  {1, 4, 43264, 1.0f},    {2, 0, 43264, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(TrkObjDynStretchFactor(c.on, c.camera, c.momentum), c.factor, 1e-5f) << c.momentum << " " << c.camera;
  // The cameras that stretch, and every other type that does not.
  const std::set<s32> stretch = {0, 1, 2, 3, 8, 9, 12, 14, 15, 16, 17, 18, 19, 21, 24};
  // Momentum 43264 gives 0.17 on a stretching camera and 1.0 on the rest, so testing for less than
  // 1 tells the two groups apart for types 0 to 25.
  for (s32 t = 0; t < 26; ++t)
    EXPECT_EQ(TrkObjDynStretchFactor(1, t, 43264) < 1.0f, stretch.count(t) == 1) << t;
}

// Only kinds 1 to 4 shorten the fade distance; a kind outside them, even one as far out as 99,
// falls back to the full scale of 1.0.
TEST(TrackObjStretch, FadeScalesByViewportKind) {
  const std::pair<u32, f32> cases[] = {{0, 1.0f}, {1, 0.6f}, {2, 0.45f}, {3, 0.45f}, {4, 0.45f}, {5, 1.0f}, {99, 1.0f}};
  for (const auto& [kind, scale] : cases) EXPECT_EQ(LLTrackObjGetFadeDistScale(kind), scale) << kind;
}

class TrackObj : public RenderTest {
 protected:
  // The track goes down before the base fixture does. Some tests have already shut it down or
  // never loaded it, so the shutdown has to accept having nothing to release.
  void TearDown() override {
    LLTrackObjShutdown();
    RenderTest::TearDown();
  }
  // The bytes are copied into main heap memory with 32-byte alignment, which a vector's own buffer
  // does not promise.
  void LoadBytes(const std::vector<u8>& bytes) {
    u8* img = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(bytes.size()), MEM_FLAG_ALIGN32, 0));
    ASSERT_NE(img, nullptr);
    std::memcpy(img, bytes.data(), bytes.size());
    LLTrackObjInitImage(img, u32(bytes.size()));
  }
  void LoadSample() {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(trackgen::BuildRenderEntry(trackgen::SampleTracks()[0], &bytes, &error)) << error;
    LoadBytes(bytes);
    // Refs and DefOfId read through the model pointer without checking it, so a sample that failed
    // to load has to be reported here.
    ASSERT_NE(LLTrackObjGetTrackModel(), nullptr);
  }
  // Matrix reference of every instance, by definition index.
  std::vector<s32> Refs() const {
    std::vector<s32> out;
    TMInstanceDefHeader_t* h = LLTrackObjGetTrackModel()->pInstances;
    for (u32 i = 0; i < GeomInstGetNumInstances(h); ++i) out.push_back(h->pDef.get()[i].idxMatrixRef);
    return out;
  }
  // Prop ids and definition indices are separate numberings. The id table translates the first
  // into the second, which is what indexes the list from Refs.
  s32 DefOfId(s32 id) const { return LLTrackObjGetTrackModel()->pInstances->pInstanceIDs->pInstanceDefRef.get()[id]; }
};

TEST_F(TrackObj, StallsFiveToSevenTouchExactlyTheirPropIds) {
  LoadSample();
  const std::vector<s32> before = Refs();
  // Prop ids come in four groups of 43, one id per stall 0 to 42, so stall s of group g is g * 43
  // + s. Stalls 5 to 7 are therefore ids 5-7, 48-50, 91-93 and 134-136.
  std::set<s32> expected;
  for (s32 g = 0; g < 4; ++g)
    for (s32 s = 5; s <= 7; ++s) expected.insert(DefOfId(g * 43 + s));
  LLTrackObj_TurnOffPits_Range(5, 7);
  const std::vector<s32> off = Refs();
  // A matrix reference of -2 marks an instance as switched off. The walk covers the whole
  // definition list, so a prop switched off by mistake shows up as well as one that was missed.
  for (u32 i = 0; i < off.size(); ++i) {
    if (expected.count(s32(i))) EXPECT_EQ(off[i], -2) << i;
    else EXPECT_EQ(off[i], before[i]) << i;
  }
  // The saved references are indexed by prop id, while the list taken before is indexed by
  // definition, hence the translation on one side only.
  for (s32 g = 0; g < 4; ++g)
    for (s32 s = 5; s <= 7; ++s) EXPECT_EQ(_LLTrack_aSavedXFormRef[g * 43 + s], before[DefOfId(g * 43 + s)]);
  // Off twice keeps what was saved; on restores it.
  LLTrackObj_TurnOffPits_Range(5, 7);
  // Had the second switch-off saved the -2 it found, this call would put -2 back and the
  // comparison with the first list would fail.
  LLTrackObj_TurnOnPits_Range(5, 7);
  EXPECT_EQ(Refs(), before);
}

TEST_F(TrackObj, OnWithoutOffAndStallsPast42ChangeNothing) {
  LoadSample();
  const std::vector<s32> before = Refs();
  // Nothing has been saved yet, so switching on must not write unsaved references over the model's
  // own.
  LLTrackObj_TurnOnPits_Range(0, 42);
  EXPECT_EQ(Refs(), before);
  // Stall 43 would name the next group's stall 0; ranges reaching it stop at 42.
  LLTrackObj_TurnOffPits_Range(43, 60);
  EXPECT_EQ(Refs(), before);
  // In group 0, stall 43 works out as id 43, which is stall 0 of group 1. Id 42 must go off and id
  // 43 must stay as it was.
  LLTrackObj_TurnOffPits_Range(42, 43);
  EXPECT_EQ(Refs()[DefOfId(42)], -2);
  EXPECT_EQ(Refs()[DefOfId(43)], before[DefOfId(43)]);
  LLTrackObj_TurnOffPits_Range(7, 5);  // first past last: nothing
  // Stall 42 is still off from the call before, so the whole list no longer equals the first one
  // and only stall 5 is compared.
  EXPECT_EQ(Refs()[DefOfId(5)], before[DefOfId(5)]);
}

TEST_F(TrackObj, EqualTransformsShareOneSlotAndTexturesPastTheRecordsKeepTheirFilter) {
  tmodel::Model m;
  m.FileId = 0x544D646C;
  m.HasGeometry = false;
  texfile::Image img;
  img.Width = img.Height = 8;
  // 256 bytes are 8 x 8 texels of four bytes each.
  img.Rgba.assign(256, 200);
  std::vector<texfile::Texture> tex(3);
  for (int i = 0; i < 3; ++i) tex[i].Name = std::string(1, char('a' + i)), tex[i].Pixels = img;
  std::string error;
  ASSERT_TRUE(texfile::BuildMaterialFile(tex, {}, &m.Texture, &error)) << error;
  tmodel::TexXform a;
  a.Name = "Static/a";
  // The bias is stored in steps of 1/1024: 512 here is expected as a level-of-detail bias of 0.5
  // on the loaded texture.
  a.Offset[0] = 0.5f, a.Scale[1] = 2.0f, a.MipBias = 512, a.MaxAniso = 2;
  // There are three textures but only two records, so texture c, at index 2, has none.
  tmodel::TexXform b = a;
  b.Name = "Static/b";
  m.TexXforms = {a, b};
  m.Materials = {{"ma", "stock/OnePass", {"Static/a"}, {}}, {"mb", "stock/OnePass", {"Static/b"}, {}}};
  std::vector<u8> bytes;
  ASSERT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
  LoadBytes(bytes);
  // Both materials name the first record: they differ only in name.
  TMMaterialList_t* list = LLTrackObjGetMaterialList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->nMaterials, 2u);
  // Reference 0 on both materials shows the sharing; separate slots would give the second material
  // another number.
  for (u32 i = 0; i < 2; ++i) {
    const TMMaterial_t* mat = list->ppMaterials[i];
    ASSERT_NE(mat, nullptr);
    ASSERT_GE(mat->iNumTexStates, 1);
    EXPECT_EQ(mat->TexState[0].TexMatRef, 0) << i;
  }
  TMTexture_t* ta = LLTrackObjGetTexture("a");
  TMTexture_t* tc = LLTrackObjGetTexture("c");
  ASSERT_NE(ta, nullptr);
  ASSERT_NE(tc, nullptr);
  EXPECT_EQ(ta->TexObj.lodBias, 0.5f);
  EXPECT_EQ(ta->TexObj.maxAniso, 2);
  EXPECT_EQ(ta->TexObj.edgeLod, 1);
  EXPECT_EQ(tc->TexObj.lodBias, 0.0f);  // third texture: no record of its own
  EXPECT_EQ(tc->TexObj.edgeLod, 0);
}

TEST_F(TrackObj, AnEntryThatIsNoModelLeavesTheTrackUndrawn) {
  LoadBytes(std::vector<u8>(64, 0x41));
  EXPECT_EQ(LLTrackObjGetTrackModel(), nullptr);
  // The journal is cleared so that the count below covers only the five render calls, which must
  // all cope with a null model.
  Rec().ClearJournal();
  LLTrackObjRenderBegin();
  LLTrackObjRenderSurface();
  LLTrackObjRenderObjects();
  LLTrackObjRenderAlpha();
  LLTrackObjRenderEnd();
  EXPECT_EQ(Count("GXCallDisplayList"), 0);
  LLTrackObj_TurnOffPits_Range(0, 42);  // no model: nothing to switch
}

// The sample tracks' database with the current-game table naming one of them.
std::string DbWithCurrentTrack(int track) {
  // The tracks are generated once, on the first call, and the text is kept; later calls differ
  // only in the row of the current-game table.
  static const std::string block = [] {
    std::vector<trackgen::Track> tracks;
    for (const trackgen::Params& p : trackgen::SampleTracks()) {
      trackgen::Track t;
      EXPECT_TRUE(trackgen::Generate(p, &t, nullptr));
      tracks.push_back(std::move(t));
    }
    return trackgen::DbSource(tracks);
  }();
  return block + "table FNIG 1\ncol DIRT uint 8\nrow " + std::to_string(track) + "\n";
}

// The environment map is the effects file's entry 54 by day and 55 on the
// track that races at night (the short oval), as the sample disc holds them.
TEST_F(TrackObj, EnvironmentMapIsEntry54ByDayAnd55AtNight) {
  ASSERT_TRUE(TestDbEngineUp(0xB4000));
  ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(8), 0u);
  ASSERT_EQ(ResInit(8), 0u);
  ResManInit();
  // The effects file stays open across all cases, so the loaded state of its entries can be asked
  // for before and after each track.
  ResManOpenResource(3);
  ResFileT* fx = ResManGetResource(3);
  ASSERT_NE(fx, nullptr) << "the sample disc's effect.dat";
  struct Case {
    int track;
    u32 night, entry;
  };
  for (const Case& c : {Case{0, 1, 55}, Case{1, 0, 54}, Case{2, 0, 54}}) {
    SCOPED_TRACE(c.track);
    // The order matters: the database names the current track, TrackInit takes day or night from
    // it, and loading the model then picks the map. The model is sample 0 in each case, so the
    // choice cannot come from the model.
    ASSERT_TRUE(TestDbLoadSource(DbWithCurrentTrack(c.track)));
    TrackInit();
    ASSERT_EQ(TrackIsNight(), c.night);
    LoadSample();
    EXPECT_EQ(ResIsLoaded(fx, c.entry), 1u);
    EXPECT_EQ(ResIsLoaded(fx, c.entry == 54 ? 55 : 54), 0u);
    ASSERT_NE(LLTrackObjGetEnvTexture(), nullptr);
    LLTrackObjShutdown();
    EXPECT_EQ(ResIsLoaded(fx, c.entry), 0u);  // unloading the track lets the map go
    EXPECT_EQ(LLTrackObjGetEnvTexture(), nullptr);
    TrackShutdown();
    // Each case loads its own database under the same handle, so the old one is destroyed first.
    QDbDestroy(DB_VRDB);
  }
  ResManCloseResource(3);
  ResShutdown();
  FileShutdown();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
}

// The stored statements read the generated track rows: specular settings
// without a light chunk, and the shadow values.
TEST_F(TrackObj, LightsAndShadowsReadTheTrackRow) {
  ASSERT_TRUE(TestDbEngineUp(0xB4000));
  ASSERT_EQ(QDbSQLInit(5, 1270, 400, 30, 150), QDB_ERROR_NONE);
  PlatDvdSetRoot(TestDiscRoot());
  ASSERT_EQ(TestFilesUp(8), 0u);
  ASSERT_EQ(ResInit(8), 0u);
  ASSERT_TRUE(TestDbLoadSource(DbWithCurrentTrack(1)));
  LightInit(nullptr);
  const u8* spec = Light_CurParms[0].Specular;
  EXPECT_EQ(spec[0], 200);
  EXPECT_EQ(spec[1], 190);
  EXPECT_EQ(spec[2], 170);
  EXPECT_EQ(Light_CurParms[0].SpecPower, 120.0f);  // 20 x 6
  EXPECT_EQ(Light_CurParms[1].SpecPower, 150.0f);  // the second set keeps the default
  EXPECT_EQ(Light_CurParms[0].Ambient[0], 60);
  TrackShadowInit();
  EXPECT_EQ(_TrackShadow_Constants.fBand, 40.0f);
  EXPECT_EQ(_TrackShadow_Constants.fReach, 25.0f);
  EXPECT_EQ(_TrackShadow_Constants.fHeight, 2.0f);
  EXPECT_EQ(_TrackShadow_Constants.fReachLimitSqr, 42.25f * 42.25f);
  TMTexture_t* empty = TrackShadowGetEmptyTexture();
  EXPECT_NE(empty, nullptr) << "entry 52 of the sample disc's shadow file";
  // Texture indices the track has no texture for, past the chunk's counts or
  // -1, and any index without a chunk, bind the empty shadow.
  TMTexState_T states[4] = {};
  TMMaterial_t mat{};
  mat.iNumTexStates = 4;
  mat.TexState = states;
  // Both slots are cleared before each bind, so a call that leaves its slot alone fails instead of
  // passing on the texture from the previous index.
  auto bound = [&](s32 index) {
    states[1].pTexture = states[2].pTexture = nullptr;
    LtkshadowMaterialBindQuadTex(&mat, index);
    LtkshadowMaterialBindCurveTex(&mat, index);
    return states[1].pTexture == empty && states[2].pTexture == empty;
  };
  for (s32 index : {-1, 0, 1, 200}) EXPECT_TRUE(bound(index)) << "no chunk, index " << index;
  TrackShadowShutdown();
  ptrack_t track;
  track.shadowOffset = 400;
  track.shadow.quads.resize(1);
  track.shadow.numQuads = 1;
  track.shadow.quadTexNames.push_back({'N', 'O', 'N', 'E', 0});
  // With one texture counted for each kind, index 0 is inside the counts but has no texture behind
  // it, 1 and 200 lie past them, and -1 lies before them.
  track.shadow.numQuadTex = 1;
  track.shadow.numCurveTex = 1;
  PtkSetModel(&track);
  ASSERT_NE(PtkGetShadowChunk(), nullptr);
  TrackShadowInit();
  // The lambda holds this variable by reference, so fetching the texture again after the restart
  // also updates what the binds are compared with.
  empty = TrackShadowGetEmptyTexture();
  ASSERT_NE(empty, nullptr);
  for (s32 index : {-1, 0, 1, 200}) EXPECT_TRUE(bound(index)) << "index " << index;
  TrackShadowShutdown();
  // The track is a local of this test, so the global model pointer is cleared before it goes out
  // of scope.
  PtkSetModel(nullptr);
  QDbDestroy(DB_VRDB);
  ResShutdown();
  FileShutdown();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
}

}  // namespace
