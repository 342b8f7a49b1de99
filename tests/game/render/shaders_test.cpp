// Shader sets: registration of the three libraries, the GX programmes their
// binds leave, the car unbinds, and the track material hooks with their pass
// counts, stretch and remap texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/shaders.h"
#include "platform/gx.h"
#include "platform/gx_backend.h"
#include "platform/memmap.h"

namespace {

// The recorder is shared by all tests, so what one test journals must be cleared before it ends.
plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

// Returns a snapshot: later GX calls do not change it, so a test takes a new one after each bind.
plat::gx::DrawState State() {
  plat::gx::DrawState s;
  plat::gx::ReadDrawState(&s);
  return s;
}

// Gives zeroed memory at the 32-byte alignment that GX needs for textures and the FIFO. Nothing is
// freed singly; the whole heap goes in TearDown, so no pointer may outlive the test.
u8* Heap(size_t n) {
  auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0));
  std::memset(p, 0, n);
  return p;
}

// Builds a small heap, GX and the model renderer afresh for each test, so that shader pools,
// registry and bound state start the same whatever ran before.
class Shaders : public ::testing::Test {
 protected:
  // The order matters: the heap comes first because the FIFO and the tests' objects are taken from
  // it, and the renderer and material pools are up before ShadersInit registers its libraries.
  void SetUp() override {
    MemInitParms_t mp{};
    MemInit(&mp);
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x600000, 128, 10};
    ASSERT_EQ(MemInitHeap(&kMain), 0u);
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    fifo_ = Heap(0x10000);
    GXInit(fifo_, 0x10000);
    TMModelInit(17);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(32);
    const u32 pools[9] = {0, 0, 0, 0, 32, 0, 0, 0, 4};
    TMMaterialInit(pools);
    ShadersInit();
    TMRenderBeginFrame();
  }
  // Journalling stops first so that the teardown's own GX calls are not recorded. The rest goes
  // down roughly in reverse, with the memory system last.
  void TearDown() override {
    Rec().journalCalls = false;
    Rec().ClearJournal();
    TMRenderReset();
    ShadersShutdown();
    TMMaterialShutdown();
    TMMaterialListShutdown();
    TMRenderShutdown();
    TMTexLibRegistryShutdown();
    TMModelShutdown();
    MemShutdown();
  }
  // Binds a shader by bare name after the null shader (whose unbind is none).
  TMShader_T* Bind(const char* name) {
    // An unknown name fails the EXPECT but does not stop the test; the null then binds no shader.
    // Binding also runs the unbind of the shader before it, which several tests use to check what
    // is put back.
    TMShader_T* s = TMShaderLibGetShader(name);
    EXPECT_NE(s, nullptr) << name;
    TMRenderBindShader(s);
    return s;
  }
  // A material of a track shader with n texture names; its states hold the
  // given textures (null: the renderer's default).
  struct Mat {
    // The material points at the def and states beside it, so a Mat must stay where it was made: a
    // copy would still point into the old one.
    TMMaterialDef_T def{};
    TMTexState_T states[4]{};
    TMMaterial_t m{};
  };
  // The texture name count is what the track hooks take as the pass count. It is independent of
  // the textures passed and of the four states, so tests can ask for 0, -3 or 9 passes without
  // reading past the array.
  Mat* MakeMat(const char* shader, s16 nTextures, std::vector<TMTexture_t*> tex = {}) {
    // Placement new runs the member initialisers on the heap block; the memory is left to the
    // heap's shutdown.
    auto* x = new (Heap(sizeof(Mat))) Mat;
    x->def.nTextureNames = nTextures;
    for (u32 i = 0; i < 4; ++i) x->states[i] = {i < tex.size() ? tex[i] : nullptr, nullptr, -1};
    x->m.pMaterialDef = &x->def;
    x->m.pShader = TMShaderLibGetShader(shader);
    x->m.TexState = x->states;
    x->m.iNumTexStates = 4;
    EXPECT_NE(x->m.pShader, nullptr) << shader;
    return x;
  }
  // A 4x4 RGBA8 texture of one colour in the heap.
  TMTexture_t* MakeTex(u8 r) {
    u8* texels = Heap(64);
    // An RGBA8 tile stores 16 alpha and red pairs first, then 16 green and blue pairs. Writing
    // only the first 32 of its 64 bytes gives opaque texels with the chosen red and no green or
    // blue.
    for (u32 i = 0; i < 16; ++i) texels[2 * i] = 255, texels[2 * i + 1] = r;
    auto* t = reinterpret_cast<TMTexture_t*>(Heap(sizeof(TMTexture_t)));
    TMTextureTexNew(t, texels, 4, 4, GX_TF_RGBA8, 0, 64, nullptr);
    return t;
  }
  // Counts the journalled calls that start with the prefix, so journalCalls must be on beforehand.
  // A short prefix also matches longer names: "GXSetTevColor" would count "GXSetTevColorIn" too.
  size_t CountCalls(const char* prefix) const {
    return size_t(std::count_if(Rec().calls.begin(), Rec().calls.end(),
                                [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
  u8* fifo_ = nullptr;
};

// ---- registration ----------------------------------------------------------------------------

const char* const kCommon[] = {"ComColorNL", "ComOnePassNL", "ComOnePassL", "ComOnePassSL", "ComOnePassVSL",
                               "ComTVC",     "ComT3L",       "ComT2L",      "ComOnePass",   "ComOnePassSLA"};
// The lengths of these lists are checked against the library counts at compile time, so a shader
// added to a library needs its name here as well.
const char* const kCar[] = {"CarUnivL",     "CarTireL",   "CarShadowNL", "CarFEDecal3L", "CarLowWinL",  "CarWinL",
                            "CarLowRVL",    "CarRVL",     "CarLowDecalL", "CarDecalL",   "CarNtLowWinL", "CarNtWinL",
                            "CarNtLowRVL",  "CarNtRVL",   "CarNtLowDecalL", "CarNtDecalL"};
const char* const kTrack[] = {"FL_BT",  "FL_LBT", "FL_VBT", "1P_BT",   "1P_LBT",    "1P_VBT", "1P_VBT_BF",
                              "1P_BTC", "MP_BT",  "MP_LBT", "MP_VBT",  "MP_VBT_BF", "MP_SBT", "MP_DBT",
                              "MP_DLBT", "MP_DVBT", "MP_DVBT_BF", "MP_DSBT", "MP_EBT"};

TEST_F(Shaders, ThreeLibrariesRegisterEveryShaderAndLeaveRoomForNine) {
  static_assert(std::size(kCommon) == kCommonShaders && std::size(kCar) == kCarShaders &&
                std::size(kTrack) == kTrackShaders);
  struct Lib {
    const char* alias;
    const char* const* names;
    size_t n;
  };
  for (const Lib& l : {Lib{"common", kCommon, 10}, Lib{"car", kCar, 16}, Lib{"trackshaders", kTrack, 19}})
    for (size_t i = 0; i < l.n; ++i) {
      // The alias limits the search to one library and the bare name searches them all. Both must
      // give the same pointer, which also shows that no earlier library hides the name.
      TMShader_T* s = TMShaderLibGetShader((std::string(l.alias) + "/" + l.names[i]).c_str());
      ASSERT_NE(s, nullptr) << l.names[i];
      EXPECT_EQ(s, TMShaderLibGetShader(l.names[i]));  // bare names search every library
      EXPECT_STREQ(s->pShaderDef->Name, l.names[i]);
    }
  // The 61 places are 7 stock shaders, 10 + 16 + 19 = 45 from the three libraries, and 9 spare.
  EXPECT_EQ(kShaderRegistryShaders, 61u);
  EXPECT_EQ(kShaderRegistryLibs, 4u);
  // The stock library holds seven: 7 + 45 of 61 leaves nine.
  TMShaderLib_T extra{};
  // Room for 16 here means that the tenth shader is refused by the shared registry, not by this
  // library's own size.
  TMShaderLibAlloc(&extra, 16);
  static const TMShaderDef_T def{"Extra", TMSHADERTYPE_PIXEL, nullptr, 0, nullptr};
  static char names[10][16];
  static TMShaderDef_T defs[10];
  u32 added = 0;
  for (u32 i = 0; i < 10; ++i) {
    std::snprintf(names[i], 16, "Extra%u", i);
    defs[i] = def;
    // Each def needs a name of its own; the whole 16-byte buffer is copied, terminating zero
    // included.
    std::memcpy(defs[i].Name, names[i], 16);
    if (TMShaderLibAddShader(&extra, &defs[i], nullptr)) ++added;
  }
  EXPECT_EQ(added, 9u);
  // Four libraries fill the registry: a fifth is not found.
  TMShaderLibRegister("extra", &extra);
  EXPECT_EQ(TMShaderLibGetShader("extra/Extra0"), nullptr);
  TMShaderLibFree(&extra);
}

// Texture parameters count 0, 1, 2 and so on among themselves, whatever other kinds of parameter
// stand between them. That number is both the state index and the address, so inserting a texture
// moves all those after it.
TEST_F(Shaders, TextureParametersSitAtTheirOwnPositions) {
  struct Case {
    const char* shader;
    std::vector<std::string> textures;
  };
  const Case cases[] = {
      {"ComColorNL", {}},
      {"ComOnePassNL", {"base"}},
      {"CarUnivL", {"base"}},
      {"CarLowWinL", {"base", "quadshadow", "specular", "envmap"}},
      {"CarWinL", {"base", "quadshadow", "curveshadow", "htshearindtex", "specular", "envmapwin", "envmap"}},
      {"CarLowRVL", {"base", "quadshadow"}},
      {"CarNtLowRVL", {"base", "quadshadow"}},
      {"CarRVL", {"base", "quadshadow", "curveshadow", "htshearindtex"}},
      {"CarNtRVL", {"base", "quadshadow", "curveshadow", "htshearindtex"}},
      {"CarLowDecalL", {"base", "quadshadow", "envmap"}},
      {"CarDecalL",
       {"base", "quadshadow", "curveshadow", "htshearindtex", "damage", "tiremark", "envmapwin", "envmap"}},
      {"CarNtDecalL",
       {"base", "quadshadow", "curveshadow", "htshearindtex", "damage", "tiremark", "envmapwin", "envmap"}},
      {"CarNtLowWinL", {"base", "quadshadow", "envmapwin"}},
      {"CarNtLowDecalL", {"base", "quadshadow", "envmapwin"}},
      {"CarNtWinL", {"base", "quadshadow", "curveshadow", "htshearindtex", "envmapwin", "envmap"}},
      {"FL_LBT", {}},
      {"1P_VBT_BF", {"Pass1"}},
      {"MP_DSBT", {"Pass1", "Pass2", "Pass3", "Pass4"}},
      {"MP_EBT", {"base", "env", "reflectance"}},
  };
  for (const Case& c : cases) {
    const TMShader_T* s = TMShaderLibGetShader(c.shader);
    ASSERT_NE(s, nullptr) << c.shader;
    std::vector<std::string> got;
    for (s32 i = 0; i < s->pShaderDef->nParms; ++i) {
      const TMShaderParm_T& p = s->pShaderDef->Parms[i];
      if (p.ParmType != TMSHADERPARM_TEXSTATE) continue;
      // got holds the textures seen so far, so its size is the number this one must have; the push
      // has to come after both checks.
      EXPECT_EQ(p.iState, got.size()) << c.shader << " " << p.Name;
      EXPECT_EQ(p.Address, got.size()) << c.shader << " " << p.Name;
      got.push_back(p.Name);
    }
    EXPECT_EQ(got, c.textures) << c.shader;
    EXPECT_EQ(s->nTexStates, s32(c.textures.size())) << c.shader;
  }
  // The specular common shaders load the material's specular colour into K0.
  for (const char* name : {"ComOnePassSL", "ComOnePassSLA", "ComOnePassVSL"}) {
    const TMShader_T* s = TMShaderLibGetShader(name);
    const TMShaderParm_T* p = TMShaderDefGetParmByName(s->pShaderDef, "specclr", 0);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->ParmType, TMSHADERPARM_KONST);
    EXPECT_EQ(p->iState, 0);
    EXPECT_EQ(p->Address, 0);
    EXPECT_EQ(s->nConstParms, 1);
  }
}

TEST_F(Shaders, ShutdownTakesEveryLibraryAwayAndInitComesBack) {
  ShadersShutdown();
  // "OnePass" is in none of the three name lists: the shutdown must take away the stock library as
  // well.
  for (const char* n : {"ComOnePassNL", "CarDecalL", "MP_VBT", "OnePass"}) EXPECT_EQ(TMShaderLibGetShader(n), nullptr) << n;
  // Four libraries fill the registry, so this second start works only if the shutdown gave their
  // places back. It also leaves the set that TearDown shuts down.
  ShadersInit();
  for (const char* n : {"ComOnePassNL", "CarDecalL", "MP_VBT", "OnePass"}) EXPECT_NE(TMShaderLibGetShader(n), nullptr) << n;
}

// ---- programmes --------------------------------------------------------------------------------

TEST_F(Shaders, EachBindLeavesItsStagesGeneratorsChannelsAndWarps) {
  // gens -1: the shader sets no generator (the 5 put there stays).
  struct Case {
    // Expected counts after the bind alone. For the MP_ shaders other than MP_EBT the 16 stages
    // are the value put there beforehand, while their four generators come from the bind.
    const char* shader;
    int stages, gens, chans, ind;
  };
  const Case cases[] = {
      {"ComColorNL", 1, -1, 1, 0},    {"ComOnePassNL", 1, -1, 1, 0},  {"ComOnePassL", 1, -1, 1, 0},
      {"ComOnePassSL", 2, -1, 1, 0},  {"ComOnePassVSL", 2, -1, 1, 0}, {"ComTVC", 2, -1, 1, 0},
      {"ComT3L", 1, -1, 1, 0},        {"ComT2L", 1, -1, 1, 0},        {"ComOnePass", 1, -1, 0, 0},
      {"ComOnePassSLA", 3, -1, 1, 0}, {"CarUnivL", 1, -1, 1, 0},      {"CarTireL", 1, -1, 1, 0},
      {"CarShadowNL", 1, -1, 1, 0},   {"CarFEDecal3L", 2, -1, 1, 0},  {"CarLowWinL", 4, 4, 1, 0},
      {"CarWinL", 7, 7, 1, 1},        {"CarLowRVL", 3, 2, 1, 0},      {"CarRVL", 5, 4, 1, 1},
      {"CarLowDecalL", 4, 3, 1, 0},   {"CarDecalL", 10, 8, 1, 1},     {"CarNtLowWinL", 3, 4, 1, 0},
      {"CarNtWinL", 6, 6, 1, 1},      {"CarNtLowRVL", 2, 2, 1, 0},    {"CarNtRVL", 5, 4, 1, 1},
      {"CarNtLowDecalL", 4, 3, 1, 0}, {"CarNtDecalL", 10, 8, 1, 1},   {"FL_BT", 1, -1, 1, 0},
      {"FL_LBT", 2, -1, 2, 0},        {"FL_VBT", 1, -1, 1, 0},        {"1P_BT", 3, 1, 1, 0},
      {"1P_LBT", 3, 1, 1, 0},         {"1P_VBT", 4, 1, 1, 0},         {"1P_VBT_BF", 6, 3, 2, 0},
      {"1P_BTC", 3, 1, 1, 0},         {"MP_EBT", 3, 1, 1, 0},         {"MP_BT", 16, 4, 1, 0},
      {"MP_VBT_BF", 16, 4, 2, 0},     {"MP_DSBT", 16, 4, 1, 0},
  };
  for (const Case& c : cases) {
    // Runs the previous shader's unbind now, before the starting values are set, so that it cannot
    // overwrite them.
    TMRenderBindShader(nullptr);
    GXSetNumTevStages(16);  // multi-pass shaders program no stage before their first material
    // No row expects 5 generators, so a 5 afterwards can only mean that the bind left them alone.
    GXSetNumTexGens(5);
    GXSetNumChans(0);  // "ComOnePass" leaves the channels to the caller
    Bind(c.shader);
    const plat::gx::DrawState s = State();
    EXPECT_EQ(s.frag.numTevStages, c.stages) << c.shader;
    EXPECT_EQ(s.numTexGens, c.gens < 0 ? 5 : c.gens) << c.shader;
    EXPECT_EQ(s.numChans, c.chans) << c.shader;
    EXPECT_EQ(s.frag.numIndStages, c.ind) << c.shader;
  }
}

TEST_F(Shaders, CarDecalWarpsStageSevenUntilTheNextShader) {
  Bind("CarDecalL");
  plat::gx::DrawState s = State();
  EXPECT_EQ(s.frag.numIndStages, 1);
  // The indirect stage reads map 3, the position of "htshearindtex" among this shader's textures,
  // through coordinate 5, and its result shifts the lookup of stage 7.
  EXPECT_EQ(s.frag.indOrderCoord[0], 5);
  EXPECT_EQ(s.frag.indOrderMap[0], 3);
  EXPECT_EQ(s.frag.stages[7].indMtx, GX_ITM_0);
  // With wrapping off, the stage's own coordinate is kept whole and the warp is added to it.
  EXPECT_EQ(s.frag.stages[7].indWrapS, GX_ITW_OFF);
  // The high-shear coordinate is projective, the others 2x4.
  EXPECT_EQ(s.texGen[5].func, GX_TG_MTX3x4);
  EXPECT_EQ(s.texGen[5].mtx, u32(GX_TEXMTX4));
  EXPECT_EQ(s.texGen[7].src, GX_TG_NRM);
  EXPECT_EQ(s.texGen[7].mtx, u32(GX_TEXMTX6));
  Bind("ComOnePass");
  s = State();
  EXPECT_EQ(s.frag.numIndStages, 0);
  EXPECT_EQ(s.frag.stages[7].indMtx, GX_ITM_OFF);
  // "ComOnePass" sets no generator itself, so this 1 is left by the unbind of "CarDecalL".
  EXPECT_EQ(s.numTexGens, 1);
  // Each warping shader's unbind puts its own stage back.
  for (auto [name, stage] : {std::pair{"CarWinL", 4}, {"CarNtWinL", 4}, {"CarRVL", 3}, {"CarNtRVL", 3}}) {
    Bind(name);
    EXPECT_EQ(State().frag.stages[stage].indMtx, GX_ITM_0) << name;
    Bind("ComOnePass");
    EXPECT_EQ(State().frag.stages[stage].indMtx, GX_ITM_OFF) << name;
    EXPECT_EQ(State().frag.numIndStages, 0) << name;
  }
}

TEST_F(Shaders, NightWindowsRestoreTheRedSwapTable) {
  for (auto [name, stage] : {std::pair{"CarNtWinL", 2}, {"CarNtLowWinL", 0}}) {
    Bind(name);
    plat::gx::DrawState s = State();
    // Red goes to all four channels, alpha included, so a single-channel image can serve as colour
    // and as alpha.
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(s.frag.swapTable[1][k], GX_CH_RED) << name;
    EXPECT_EQ(s.frag.stages[stage].texSwap, GX_TEV_SWAP1) << name;
    Bind("ComOnePass");
    s = State();
    // The resting table differs from the night one in its last entry alone: alpha reads alpha
    // again. Left unrestored, later users of table 1 would get red as their alpha.
    const u8 rrra[4] = {GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_ALPHA};
    EXPECT_EQ(std::memcmp(s.frag.swapTable[1], rrra, 4), 0) << name;
    EXPECT_EQ(s.frag.stages[stage].texSwap, GX_TEV_SWAP0) << name;
    EXPECT_EQ(s.frag.stages[stage].rasSwap, GX_TEV_SWAP0) << name;
  }
}

TEST_F(Shaders, CarDecalStagesReadTheirMapsAndKonsts) {
  Bind("CarDecalL");
  const plat::gx::DrawState s = State();
  // map, coordinate, konst colour selection (0xFF: not read) per stage
  struct Row {
    u8 map, coord;
  };
  // Map numbers are the texture positions: stage 2 reads "damage" at 4, stage 3 "tiremark" at 5,
  // and stages 1 and 4 both read "envmap" at 7 through different coordinates. Map 3 and coordinate
  // 5 are absent because the indirect stage uses them. The last two stages read no texture.
  const Row rows[10] = {{0, 0}, {7, 7}, {4, 1}, {5, 1}, {7, 2}, {6, 6}, {1, 3}, {2, 4}, {0xFF, 0xFF}, {0xFF, 0xFF}};
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(s.frag.stages[i].texMap, rows[i].map) << i;
    EXPECT_EQ(s.frag.stages[i].texCoord, rows[i].coord) << i;
  }
  EXPECT_EQ(s.frag.stages[1].kColorSel, GX_TEV_KCSEL_K2_R);
  EXPECT_EQ(s.frag.stages[2].kColorSel, GX_TEV_KCSEL_K1_R);
  EXPECT_EQ(s.frag.stages[2].colorOp, GX_TEV_SUB);
  // A compare operation, not the usual add or subtract: the stage passes its input on only where
  // the two red values are equal.
  EXPECT_EQ(s.frag.stages[7].colorOp, GX_TEV_COMP_R8_EQ);
  // Takes one half off the alpha, so values below the middle go towards zero.
  EXPECT_EQ(s.frag.stages[8].alphaBias, GX_TB_SUBHALF);
  EXPECT_EQ(s.frag.stages[9].kAlphaSel, GX_TEV_KASEL_K1_A);
  EXPECT_EQ(s.chan[2].attnFn, GX_AF_SPEC);  // alpha 0: the specular of light 0
  EXPECT_EQ(s.chan[2].lightMask, GX_LIGHT0);
  EXPECT_EQ(s.chan[0].lightMask, GX_LIGHT0 | GX_LIGHT1);
}

TEST_F(Shaders, RenderStateResetPutsTheQuadState) {
  // These calls set values that differ from the ones expected below, so a state that the reset
  // forgot would show.
  GXSetZMode(GX_FALSE, GX_ALWAYS, GX_FALSE);
  GXSetCullMode(GX_CULL_BACK);
  GXSetNumTexGens(4);
  GXSetAlphaCompare(GX_GREATER, 10, GX_AOP_AND, GX_LESS, 20);
  TMRenderSetBlendMode(TMRENDER_BLEND_ADD);
  RenderstReset();
  const plat::gx::DrawState s = State();
  EXPECT_EQ(s.frag.zEnable, 1);
  EXPECT_EQ(s.frag.zFunc, GX_LEQUAL);
  EXPECT_EQ(s.frag.zUpdate, 1);
  EXPECT_EQ(s.frag.cullMode, GX_CULL_NONE);
  EXPECT_EQ(s.numTexGens, 1);
  EXPECT_EQ(s.texGen[0].mtx, u32(GX_IDENTITY));
  EXPECT_EQ(s.texGen[0].src, GX_TG_TEX0);
  EXPECT_EQ(s.frag.alphaComp0, GX_ALWAYS);
  EXPECT_EQ(s.frag.alphaComp1, GX_ALWAYS);
  EXPECT_EQ(s.frag.alphaOp, GX_AOP_OR);
  // Testing depth before texturing is right only while the alpha compare rejects nothing, as the
  // two GX_ALWAYS above ensure; otherwise rejected pixels would still write depth.
  EXPECT_EQ(s.frag.zBeforeTex, 1);
  EXPECT_EQ(s.frag.blendType, GX_BM_BLEND);
  EXPECT_EQ(s.frag.blendSrc, GX_BL_SRCALPHA);
  EXPECT_EQ(s.frag.blendDst, GX_BL_INVSRCALPHA);
  EXPECT_EQ(s.currentPosMtx, u32(GX_PNMTX0));
}

// ---- track hooks -------------------------------------------------------------------------------

TEST_F(Shaders, MultiPassMaterialsProgramOnlyWhenTheirPassCountChanges) {
  // Has to be on before the first bind, since the test judges by counting journalled calls as well
  // as by the final state.
  Rec().journalCalls = true;
  Mat* a = MakeMat("MP_VBT", 2);
  Mat* b = MakeMat("MP_VBT", 2);
  Mat* c = MakeMat("MP_VBT", 3);
  Rec().ClearJournal();
  TMRenderBindMaterial(&a->m);
  // Two passes take 3 * 2 + 1 = 7 stages; the three of the third material take 10.
  EXPECT_EQ(State().frag.numTevStages, 7);
  EXPECT_EQ(State().numTexGens, 2);
  EXPECT_EQ(CountCalls("GXSetNumTevStages"), 1u);
  Rec().ClearJournal();
  TMRenderBindMaterial(&b->m);
  EXPECT_EQ(CountCalls("GXSetNumTevStages"), 0u);  // textures only
  EXPECT_EQ(CountCalls("GXSetTevColorIn"), 0u);
  Rec().ClearJournal();
  TMRenderBindMaterial(&c->m);
  EXPECT_EQ(CountCalls("GXSetNumTevStages"), 1u);
  EXPECT_EQ(State().frag.numTevStages, 10);
  // Another shader's bind programs the next material again, whatever its count.
  Mat* d = MakeMat("MP_LBT", 3);
  // This material has as many passes as the one before, so only the change of shader can cause the
  // new programming.
  Rec().ClearJournal();
  TMRenderBindMaterial(&d->m);
  EXPECT_EQ(CountCalls("GXSetNumTevStages"), 1u);
  // Stage 9 is the last of the ten.
  EXPECT_EQ(State().frag.stages[9].colorScale, GX_CS_SCALE_2);  // lit: the last colour stage doubles
}

TEST_F(Shaders, PassCountsGiveTheStageCountOfEachProgramme) {
  // Counts outside 1..4 are kept to them: no texture would start at stage -1,
  // five would run past stage 15.
  struct Case {
    const char* shader;
    s16 textures;
    int stages;
  };
  // With n kept to 1..4, the plain shaders use 3n + 1 stages, the SBT ones 3n + 2 and the _BF ones
  // 3n + 3. So "MP_DSBT" with 9 names counts as 4 and uses 14, and the largest programme uses 15
  // of the 16 stages.
  const Case cases[] = {
      {"MP_BT", 1, 4},  {"MP_VBT", 2, 7},  {"MP_VBT", 3, 10},  {"MP_LBT", 4, 13},    {"MP_BT", 0, 4},
      {"MP_BT", 5, 13}, {"MP_BT", -3, 4},  {"MP_SBT", 1, 5},   {"MP_SBT", 4, 14},    {"MP_DSBT", 9, 14},
      {"MP_VBT_BF", 1, 6}, {"MP_VBT_BF", 4, 15}, {"MP_DVBT_BF", 5, 15}, {"MP_DVBT_BF", 0, 6},
  };
  for (const Case& c : cases) {
    // Without this, two cases in a row with the same shader and pass count would skip the
    // programming, and the second would check the first one's stages.
    TMRenderBindMaterial(nullptr);
    Mat* m = MakeMat(c.shader, c.textures);
    TMRenderBindMaterial(&m->m);
    const plat::gx::DrawState s = State();
    EXPECT_EQ(s.frag.numTevStages, c.stages) << c.shader << " " << c.textures;
  }
}

// With n passes the base takes stages 0 and 1, each further pass three more, and the closing pair
// starts at 2 + 3(n - 1) = 3n - 1. Pass p reads maps p and p + 4 through coordinate p, which is
// why four passes fill all eight maps.
TEST_F(Shaders, MultiPassStagesLayEachPassOverTheBase) {
  Mat* m = MakeMat("MP_BT", 2);
  TMRenderBindMaterial(&m->m);
  const plat::gx::DrawState s = State();
  // Base pair into c2: first palette through swap table 1, second on map 4.
  EXPECT_EQ(s.frag.stages[0].texMap, 0);
  EXPECT_EQ(s.frag.stages[0].texSwap, GX_TEV_SWAP1);
  // The first half of the sum is not clamped, because stage 1 still adds to it; cutting it to
  // 0..255 here could change the final colour.
  EXPECT_EQ(s.frag.stages[0].colorClamp, 0);
  EXPECT_EQ(s.frag.stages[0].colorOut, GX_TEVREG2);
  EXPECT_EQ(s.frag.stages[1].texMap, 4);
  // Input d is added to the stage's result, so this carries stage 0's half from c2 into the sum.
  EXPECT_EQ(s.frag.stages[1].colorIn[3], GX_CC_C2);
  // Pass 1 at stages 2, 3 into prev, then the lerp into c2 at 4.
  EXPECT_EQ(s.frag.stages[2].texMap, 1);
  EXPECT_EQ(s.frag.stages[2].texCoord, 1);
  EXPECT_EQ(s.frag.stages[3].texMap, 5);
  EXPECT_EQ(s.frag.stages[3].colorOut, GX_TEVPREV);
  EXPECT_EQ(s.frag.stages[4].colorOut, GX_TEVREG2);
  // Input c is the blend factor: the pass's own alpha decides how much of it covers what c2
  // already holds.
  EXPECT_EQ(s.frag.stages[4].colorIn[2], GX_CC_APREV);
  // Closing pair at 3n - 1 = 5.
  EXPECT_EQ(s.frag.stages[5].channel, GX_COLOR0A0);
  EXPECT_EQ(s.frag.stages[6].kAlphaSel, GX_TEV_KASEL_K1_A);
  const u8 raaa[4] = {GX_CH_RED, GX_CH_ALPHA, GX_CH_ALPHA, GX_CH_ALPHA};
  EXPECT_EQ(std::memcmp(s.frag.swapTable[1], raaa, 4), 0);
  // The two registers are opposite masks, one with red and no blue, the other with blue and no
  // red.
  EXPECT_EQ(s.frag.tevRegs[1].r, 255);
  EXPECT_EQ(s.frag.tevRegs[1].b, 0);
  EXPECT_EQ(s.frag.tevRegs[2].b, 255);
  EXPECT_EQ(s.frag.tevRegs[2].r, 0);
  // The unbind puts the swap tables and every stage's selection back.
  Bind("ComOnePass");
  const plat::gx::DrawState u = State();
  // The resting tables are identity, then red, green and blue spread over the colour channels with
  // alpha kept. The loop starts at 1, so table 0 is not compared.
  const u8 tables[4][4] = {{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}};
  for (u32 t = 1; t < 4; ++t) EXPECT_EQ(std::memcmp(u.frag.swapTable[t], tables[t], 4), 0) << t;
  for (u32 i = 0; i < 16; ++i) EXPECT_EQ(u.frag.stages[i].texSwap, 0) << i;
}

TEST_F(Shaders, SpecularEndingMasksWithTheBaseTexture) {
  Mat* m = MakeMat("MP_SBT", 1);
  TMRenderBindMaterial(&m->m);
  const plat::gx::DrawState s = State();
  // One pass needs 3 * 1 + 2 = 5 stages. The checks below name stages by number, so a different
  // count makes them meaningless and the test stops here.
  ASSERT_EQ(s.frag.numTevStages, 5);
  EXPECT_EQ(s.frag.stages[2].kColorSel, GX_TEV_KCSEL_K0);
  EXPECT_EQ(s.frag.stages[2].colorIn[2], GX_CC_RASA);
  EXPECT_EQ(s.frag.stages[3].kColorSel, GX_TEV_KCSEL_K3);
  EXPECT_EQ(s.frag.kColors[3].r, 240);
  EXPECT_EQ(s.frag.kColors[3].a, 240);
  // The base texture is read a second time, in the last stage, after the specular colour has been
  // worked out.
  EXPECT_EQ(s.frag.stages[4].texMap, 0);
  EXPECT_EQ(s.chan[2].attnFn, GX_AF_SPEC);
  // GX specular attenuation takes the place of the diffuse term, so the diffuse function has to be
  // off.
  EXPECT_EQ(s.chan[2].diffFn, GX_DF_NONE);
}

TEST_F(Shaders, DynamicStretchScalesTheSecondPassAboutItsMiddle) {
  struct Case {
    f32 factor, k;
  };
  // The factor is kept to 0..1 and gives k = 2 + 30 * factor: 0.5 gives 17, while -1 and 3 give
  // the ends, 2 and 32. A NaN must count as 0, which a clamp made of plain comparisons can miss.
  const Case cases[] = {{-1.0f, 2.0f}, {0.0f, 2.0f},  {0.5f, 17.0f},
                       {1.0f, 32.0f}, {3.0f, 32.0f}, {std::numeric_limits<f32>::quiet_NaN(), 2.0f}};
  TMTexture_t* t0 = MakeTex(10);
  TMTexture_t* t1 = MakeTex(20);
  for (const Case& c : cases) {
    TrackShSetDynStretch(2, c.factor);
    // The mask selects viewport 2, whose stretch was just set; the material hook reads the stretch
    // of the viewport being drawn.
    TMRenderSetVptMask(1u << 2);
    TMRenderBindMaterial(nullptr);
    Mat* m = MakeMat("MP_DBT", 2, {t0, t1});
    TMRenderBindMaterial(&m->m);
    const plat::gx::DrawState s = State();
    EXPECT_EQ(s.texMtx[1][1][1], c.k) << c.factor;
    // Moving by half the scale fixes the middle: at t = 0.5 the result is k / 2 - k / 2 = 0 for
    // every k, so the stretch grows evenly both ways.
    EXPECT_EQ(s.texMtx[1][1][3], -c.k / 2.0f) << c.factor;
    EXPECT_EQ(s.texMtx[1][0][0], 1.0f) << c.factor;  // no transform: S unscaled
  }
  // A viewport past the four tiling values changes nothing.
  TrackShSetDynStretch(2, 0.5f);
  // A full stretch here would show as 32 in place of 17 if it landed on viewport 2.
  for (u32 v = 4; v < 6; ++v) TrackShSetDynStretch(v, 1.0f);
  TMRenderBindMaterial(nullptr);
  Mat* m = MakeMat("MP_DBT", 2, {t0, t1});
  TMRenderBindMaterial(&m->m);
  EXPECT_EQ(State().texMtx[1][1][1], 17.0f);
  // Viewport 0 keeps the resting stretch.
  TMRenderSetVptMask(1u);
  TMRenderBindMaterial(nullptr);
  m = MakeMat("MP_DBT", 2, {t0, t1});
  TMRenderBindMaterial(&m->m);
  EXPECT_EQ(State().texMtx[1][1][1], 2.0f);
}

// The shader declares three textures, and the material supplies all three, but its hook loads just
// the first; the other two must not reach any map.
TEST_F(Shaders, EnvironmentMaterialsBindOnlyTheirBase) {
  TMTexture_t* base = MakeTex(1);
  TMTexture_t* env = MakeTex(2);
  TMTexture_t* refl = MakeTex(3);
  Mat* m = MakeMat("MP_EBT", 3, {base, env, refl});
  TMRenderBindMaterial(&m->m);
  const plat::gx::DrawState s = State();
  // Compares image addresses, so this tells which texture is bound whatever its contents.
  EXPECT_EQ(s.mapImage[0], base->TexObj.image);
  for (u32 i = 1; i < 8; ++i) {
    EXPECT_NE(s.mapImage[i], env->TexObj.image) << i;
    EXPECT_NE(s.mapImage[i], refl->TexObj.image) << i;
  }
}

TEST_F(Shaders, RemapTextureRampsRedAcrossAndGreenDown) {
  Mat* m = MakeMat("1P_VBT_BF", 1);
  TMRenderBindMaterial(&m->m);
  const plat::gx::DrawState s = State();
  // Map 7 is not one of the material's textures: the shader has the single parameter "Pass1", and
  // the remap texture comes from the track shaders themselves.
  const plat::gx::Texture* t = s.frag.maps[7].texture;
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->width, 4u);
  ASSERT_EQ(t->height, 4u);
  for (u32 y = 0; y < 4; ++y)
    for (u32 x = 0; x < 4; ++x) {
      const u8* p = &t->rgba[(y * 4 + x) * 4];
      // Steps of 85 give 0, 85, 170 and 255, so four texels span the full range and the texture
      // returns its own coordinate as a colour.
      EXPECT_EQ(p[0], 85 * x);
      EXPECT_EQ(p[1], 85 * y);
      EXPECT_EQ(p[2], 0);
      EXPECT_EQ(p[3], 0);
    }
  EXPECT_EQ(t->format, u32(GX_TF_RGBA8));
  // Vertex colours 0 and 1 become coordinates 1 and 2.
  EXPECT_EQ(s.texGen[1].func, GX_TG_SRTG);
  EXPECT_EQ(s.texGen[1].src, GX_TG_COLOR0);
  EXPECT_EQ(s.texGen[2].src, GX_TG_COLOR1);
  // Table 2 keeps red and green in place and table 3 moves them to blue and alpha, so two lookups
  // can fill separate channel pairs of one register.
  const u8 rgbb[4] = {0, 1, 2, 2}, bbrg[4] = {2, 2, 0, 1};
  EXPECT_EQ(std::memcmp(s.frag.swapTable[2], rgbb, 4), 0);
  EXPECT_EQ(std::memcmp(s.frag.swapTable[3], bbrg, 4), 0);
  // A full vertex colour gives coordinate 1.0; with repeat it would wrap to the first texel and
  // read 0 where 255 is meant.
  EXPECT_EQ(s.frag.maps[7].wrapS, GX_CLAMP);
}

}  // namespace
