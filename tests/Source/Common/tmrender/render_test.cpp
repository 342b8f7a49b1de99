// Render state and geometry submission on the recording back end: redundant
// changes suppressed, material hooks, vertex descriptions, blend modes,
// texture and palette loading, base offsets and texture transforms.
#include <algorithm>
#include <cstring>

#include "platform/gx_backend.h"
#include "texfile/texfile.h"
#include "tm_fixture.h"

namespace {

using namespace tmtest;
// One recorder serves the whole test program, so its journal has to be cleared before the calls
// that a test wants to count.
plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

// Each geometry has positions and then texture coordinates, so geometry i owns channels 2i and 2i
// + 1. A material of -1 means none.
tmodel::Geometry Tri(s16 material, f32 x = 0) {
  tmodel::Geometry g;
  tmodel::Channel pos;
  pos.Attr = GX_VA_POS, pos.Type = GX_F32, pos.Values = {x, 0, 0, x + 1, 0, 0, x, 1, 0};
  tmodel::Channel tex;
  tex.Attr = GX_VA_TEX0, tex.Type = GX_F32, tex.Values = {0, 0, 1, 0, 0, 1};
  g.Channels = {pos, tex};
  g.Corners = {0, 1, 2};
  g.Material = material;
  return g;
}

// Brings up the graphics library, registries, stock shaders and materials for each test, and
// journals the calls made. A test binds a model with Bind and then compares journal lines.
class Render : public TmTest {
 protected:
  void SetUp() override {
    TmTest::SetUp();
    fifo_ = InHeap(std::vector<u8>(0x10000));
    GXInit(fifo_, 0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    TMMaterialListInit(32);
    const u32 pools[9] = {0, 0, 0, 0, 32, 0, 0, 0, 4};
    TMMaterialInit(pools);
    // Journaling starts after the set-up, whose own calls are of no interest to the tests.
    Rec().journalCalls = true;
    Rec().ClearJournal();
  }
  void TearDown() override {
    Rec().journalCalls = false;
    Rec().ClearJournal();
    // Lists and channels are freed while the renderer still runs, because freeing a material also
    // makes the render state forget it.
    TMMaterialListFree(&list_);
    TMModelFreeChannels(&model_);
    TMRenderShutdown();
    TMMaterialShutdown();
    TMMaterialListShutdown();
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    // Empty unless the test called Textures, so tests without textures have no library to take
    // out.
    if (lib_.pTextures) {
      TMTexLibUnregister(&lib_);
      TMTexLibUnload(&lib_);
    }
    TMTexLibRegistryShutdown();
    TmTest::TearDown();
  }
  // Textures "tex/a" (RGBA8), "tex/b" (C8, 16-bit palette), "tex/c" (C4,
  // 32-bit palette), "tex/d" (C8, split palette).
  void Textures() {
    texfile::Image img;
    img.Width = img.Height = 8;
    // 8 by 8 pixels of four bytes.
    img.Rgba.resize(256);
    for (size_t i = 0; i < img.Rgba.size(); ++i) img.Rgba[i] = u8(i * 13);
    std::vector<texfile::Texture> t(4);
    for (int i = 0; i < 4; ++i) t[i].Name = std::string(1, char('a' + i)), t[i].Pixels = img;
    t[1].Format = GX_TF_C8, t[1].PalFormat = GX_TL_RGB565;
    t[2].Format = GX_TF_C4, t[2].PalFormat = 6;
    t[3].Format = GX_TF_C8, t[3].PalFormat = 4;
    std::vector<u8> bytes;
    std::string error;
    // A failed ASSERT ends this helper but not the test that called it.
    ASSERT_TRUE(texfile::BuildMaterialFile(t, {}, &bytes, &error)) << error;
    u8* file = InHeap(bytes);
    TMTexLibLoad(&lib_, file, u32(bytes.size()));
    TMTexLibRegister("tex", &lib_);
  }
  void Bind(const tmodel::Model& m) {
    TMHeader_t* h = Load(m);
    ASSERT_NE(h, nullptr);
    // Drops the old model without freeing its channel table. A test that binds a second model has
    // to keep a copy of the first and free that itself.
    model_ = {};
    TMModelBindModelRes(&model_, h);
    TMModelAllocChannels(&model_);
    TMMaterialListFree(&list_);
    TMMaterialListAllocDefs(&list_, model_.pMatDefList);
    TMRenderBindModel(&model_);
    TMRenderBindMaterialList(&list_);
  }
  static std::vector<std::string> Calls(const char* prefix) {
    std::vector<std::string> out;
    for (const std::string& c : Rec().calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }
  static size_t Count(const char* prefix) { return Calls(prefix).size(); }
  // The first two materials share a shader and differ in texture, and the third has another shader
  // and a constant. This allows a change of material with and without a change of shader.
  tmodel::Model Sample() {
    tmodel::Model m;
    m.Materials = {{"m0", "stock/OnePass", {"tex/a"}, {}},
                   {"m1", "stock/OnePass", {"tex/b"}, {}},
                   {"m2", "stock/SpecularEnvMap", {"tex/a"}, {0x10203040u}}};
    return m;
  }

  u8* fifo_ = nullptr;
  TMTexLib_t lib_{};
  TMModel_T model_{};
  TMMaterialList_t list_{};
};

TEST_F(Render, MaterialsAndShadersAreSentOnlyWhenTheyChange) {
  Textures();
  tmodel::Model m = Sample();
  m.Geoms = {Tri(0), Tri(0), Tri(1), Tri(2)};
  Bind(m);
  TMRenderBeginFrame();
  TMMaterial_t* m0 = TMMaterialListGetMaterial(&list_, 0);
  ASSERT_NE(m0, nullptr);
  Rec().ClearJournal();
  TMRenderBindMaterial(m0);
  EXPECT_EQ(Count("GXSetNumTevStages"), 1u);
  EXPECT_EQ(Count("GXLoadTexObj 0"), 1u);
  Rec().ClearJournal();
  TMRenderBindMaterial(m0);
  // Binding the current material again sends nothing at all.
  EXPECT_TRUE(Rec().calls.empty());
  // Same shader, another material: textures again, no bind function.
  TMRenderBindMaterial(TMMaterialListGetMaterial(&list_, 1));
  EXPECT_EQ(Count("GXSetNumTevStages"), 0u);
  EXPECT_EQ(Count("GXLoadTlut 0"), 1u);
  EXPECT_EQ(Count("GXLoadTexObj 0"), 1u);
  // A constant: konst colour 0 from the material's word.
  TMMaterialSelect(TMMaterialListGetMaterial(&list_, 2));
  // Writes to the material selected just before, so the selection must come first.
  TMMaterialSetConst1u32("scale", 0x10203040u);
  Rec().ClearJournal();
  TMRenderBindMaterial(TMMaterialListGetMaterial(&list_, 2));
  // The space after the name keeps calls with longer names out of the result.
  EXPECT_EQ(Calls("GXSetTevKColor "), (std::vector<std::string>{"GXSetTevKColor 0 10203040"}));
  EXPECT_EQ(TMRender_State.pPixelShader, TMShaderLibGetShader("SpecularEnvMap"));
}

int g_hookCalls = 0;
void Hook(TMMaterial_t*) { ++g_hookCalls; }
// A shader change clears the hook before it runs the new shader's bind function. A hook installed
// from here therefore survives the change that installed it.
void BindInstallingHook(TMShader_T*) { TMRenderBindMaterialBindFunc(Hook); }

TEST_F(Render, MaterialHookLastsUntilTheShaderChanges) {
  TMShaderDef_T def{};
  std::strcpy(def.Name, "Hooked");
  TMShaderLib_T lib;
  TMShaderLibAlloc(&lib, 2);
  TMShader_T* hooked = TMShaderLibAddShader(&lib, &def, BindInstallingHook);
  TMMaterialList_t l;
  TMMaterialListAlloc(&l, 3);
  TMMaterialListSelect(&l, 0);
  TMMaterialBindShader(hooked);
  TMMaterialListSelect(&l, 1);
  TMMaterialBindShader(hooked);
  TMMaterialListSelect(&l, 2);
  TMMaterialBindShaderRef("OnePass");
  TMRenderBeginFrame();
  g_hookCalls = 0;
  // Set by hand, outside any bind function, so the next shader change must remove it.
  TMRenderBindMaterialBindFunc(Hook);
  TMRenderBindShader(TMShaderLibGetShader("OnePass"));
  EXPECT_EQ(TMRender_State.pMaterialBindFnc, nullptr);  // cleared by the change
  TMRenderBindMaterial(l.ppMaterials[0]);  // its bind function installs the hook
  EXPECT_EQ(g_hookCalls, 1);
  Rec().ClearJournal();
  TMRenderBindMaterial(l.ppMaterials[1]);
  // The shader did not change, so its bind function did not run again, but the hook still runs for
  // each new material.
  EXPECT_EQ(g_hookCalls, 2);
  // The hook takes the place of the normal texture loading. The material after it, with a stock
  // shader, loads map 0 again.
  EXPECT_EQ(Count("GXLoadTexObj"), 0u);
  TMRenderBindMaterial(l.ppMaterials[2]);
  EXPECT_EQ(TMRender_State.pMaterialBindFnc, nullptr);
  EXPECT_EQ(g_hookCalls, 2);
  EXPECT_EQ(Count("GXLoadTexObj 0"), 1u);
  // The materials refer to a shader in lib, so they go before it.
  TMMaterialListFree(&l);
  TMShaderLibFree(&lib);
}

TEST_F(Render, GeometryWithoutMaterialAndAfterFrameStart) {
  Textures();
  tmodel::Model m = Sample();
  m.Geoms = {Tri(-1), Tri(0), Tri(-1)};
  Bind(m);
  TMRenderBeginFrame();
  // Starting a frame has dropped the model and the list that Bind set, so both are bound again.
  TMRenderBindModel(&model_);
  TMRenderBindMaterialList(&list_);
  TMShader_T* onePass = TMShaderLibGetShader("OnePass");
  TMRenderBindShader(onePass);
  // Clears the material but leaves the shader, a state in which a geometry without material must
  // not touch the shader.
  TMRender_State.pMaterial = nullptr;
  Rec().ClearJournal();
  // No material current: a geometry without one leaves the shader.
  TMRenderGeomPtr(&model_.pGeometry->pGeom.get()[0]);
  EXPECT_EQ(TMRender_State.pPixelShader, onePass);
  EXPECT_EQ(Count("GXSetNumTevStages"), 0u);
  EXPECT_EQ(Count("GXCallDisplayList"), 1u);
  // After a material, it draws with the null shader.
  TMRenderGeomPtr(&model_.pGeometry->pGeom.get()[1]);
  EXPECT_EQ(TMRender_State.pMaterial, TMMaterialListGetMaterial(&list_, 0));
  TMRenderGeomPtr(&model_.pGeometry->pGeom.get()[2]);
  EXPECT_EQ(TMRender_State.pMaterial, nullptr);
  EXPECT_EQ(TMRender_State.pPixelShader, TMShaderLibGetShader(nullptr));
}

TEST_F(Render, VertexDescriptionsPerFormatClass) {
  tmodel::Model m;
  m.Geoms = {Tri(-1), Tri(-1), Tri(-1), Tri(-1), Tri(-1), Tri(-1)};
  Bind(m);
  // Classes as relocation would give them to differing formats.
  const u8 classes[6] = {3, 3, 0, 0, 4, 3};
  for (u32 i = 0; i < 6; ++i) model_.pGeometry->pGeom.get()[i].FmtAttribute = classes[i];
  TMRenderBeginFrame();
  TMRenderBindModel(&model_);
  Rec().ClearJournal();
  TMRenderGeomAll();
  // Class 3 once, class 0 twice, class 4 once, class 3 again after 4.
  EXPECT_EQ(Count("GXClearVtxDesc"), 5u);
  EXPECT_EQ(Count("GXCallDisplayList"), 6u);
  // Arrays are set for each geometry, even where the description is kept, since the data differs.
  // Attribute 9 is the position.
  EXPECT_EQ(Count("GXSetArray 9"), 6u);
  Rec().ClearJournal();
  TMRenderGeomAll();
  EXPECT_EQ(Count("GXClearVtxDesc"), 4u);  // class 3 is still the current one

  // Another model's geometry forces the full description.
  tmodel::Model other;
  other.Geoms = {Tri(-1)};
  // Bind clears model_ and frees list_, so the first model and its list are moved aside and freed
  // at the end.
  TMModel_T keep = model_;
  model_ = {};
  TMMaterialList_t keepList = list_;
  list_ = {};
  Bind(other);
  // Class numbers have a meaning within one model only. The same 3 may stand for another format
  // here and must not count as already sent.
  model_.pGeometry->pGeom.get()[0].FmtAttribute = 3;  // the class last sent
  Rec().ClearJournal();
  TMRenderGeomAll();
  EXPECT_EQ(Count("GXClearVtxDesc"), 1u);
  // The same model again keeps it.
  TMRenderBindModel(&model_);
  Rec().ClearJournal();
  TMRenderGeomAll();
  EXPECT_EQ(Count("GXClearVtxDesc"), 0u);
  TMModelFreeChannels(&keep);
  TMMaterialListFree(&keepList);
}

TEST_F(Render, BlendModesSendOnlyChanges) {
  TMRenderBeginFrame();
  EXPECT_EQ(TMRender_State.BlendMode, u32(TMRENDER_BLEND_NONE));
  Rec().ClearJournal();
  TMRenderSetBlendMode(TMRENDER_BLEND_NONE);
  EXPECT_TRUE(Rec().calls.empty());
  struct Case {
    u32 mode;
    const char* call;  // null: no call
  } cases[] = {{TMRENDER_BLEND_ALPHA, "GXSetBlendMode 1 4 5 5"},     {TMRENDER_BLEND_ALPHA, nullptr},
               {TMRENDER_BLEND_CUSTOM, nullptr},                     {TMRENDER_BLEND_COLORMULTIPLY, "GXSetBlendMode 1 0 2 5"},
               {TMRENDER_BLEND_ALPHAMULTIPLY, "GXSetBlendMode 1 0 4 5"}, {TMRENDER_BLEND_ADD, "GXSetBlendMode 1 1 1 5"},
               {TMRENDER_BLEND_ADDALPHA, "GXSetBlendMode 1 4 1 5"},   {TMRENDER_BLEND_SRC0DEST1, nullptr},
               {TMRENDER_BLEND_NONE, "GXSetBlendMode 0 4 5 5"}};
  // The rows build on each other, as each starts from the mode the one before it left. A mode
  // without a call is still recorded as current. The call's arguments are type, source factor,
  // destination factor and logic operation, so "1 4 5 5" blends by source alpha and its inverse.
  for (const Case& c : cases) {
    Rec().ClearJournal();
    TMRenderSetBlendMode(c.mode);
    EXPECT_EQ(TMRender_State.BlendMode, c.mode);
    if (c.call) {
      EXPECT_EQ(Calls("GXSetBlendMode"), (std::vector<std::string>{c.call})) << c.mode;
    } else {
      EXPECT_TRUE(Rec().calls.empty()) << c.mode;
    }
  }
}

TEST_F(Render, TexturesAndPalettesByKind) {
  Textures();
  struct Case {
    const char* path;
    u32 tluts, loads;
    const char* map0Format;
  } cases[] = {
      {"tex/a", 0, 1, "fmt 6"},  // a texture without palette loads only the texture
      {"tex/b", 1, 1, "fmt 9"},
      {"tex/c", 0, 1, "fmt 6"},  // 32-bit palette: decoded into RGBA8 by the host
      {"tex/d", 2, 2, "fmt 9"},
  };
  // Format 6 is RGBA8 and 9 is C8. A split palette needs two palettes and two maps, hence the
  // counts of 2 for "tex/d".
  for (const Case& c : cases) {
    Rec().ClearJournal();
    TMRenderBindTexture(0, TMTexLibGetTexture(nullptr, c.path), TMTexLibGetClut(nullptr, c.path, 0));
    EXPECT_EQ(Count("GXLoadTlut"), c.tluts) << c.path;
    EXPECT_EQ(Count("GXLoadTexObj"), c.loads) << c.path;
    const auto loads = Calls("GXLoadTexObj 0");
    ASSERT_EQ(loads.size(), 1u) << c.path;
    EXPECT_NE(loads[0].find(c.map0Format), std::string::npos) << c.path << ": " << loads[0];
  }
  // The split palette's second half goes to slot 8 and map 4.
  EXPECT_EQ(Count("GXLoadTlut 8"), 1u);
  EXPECT_EQ(Count("GXLoadTexObj 4"), 1u);
  // No texture: the default 8x8 I8 texture.
  Rec().ClearJournal();
  TMRenderBindTexture(2, nullptr, nullptr);
  ASSERT_EQ(Count("GXLoadTexObj 2"), 1u);
  EXPECT_NE(Calls("GXLoadTexObj 2")[0].find("8x8 fmt 1"), std::string::npos);
  // The 32-bit palette decode is kept: the same texels next time.
  TMTexture_t* c = TMTexLibGetTexture(nullptr, "tex/c");
  Rec().ClearJournal();
  TMRenderBindTexture(1, c, TMTexLibGetClut(nullptr, "tex/c", 0));
  // Kept as a copy, since clearing the journal removes the line.
  const std::string first = Calls("GXLoadTexObj 1")[0];
  Rec().ClearJournal();
  TMRenderBindTexture(1, c, TMTexLibGetClut(nullptr, "tex/c", 0));
  EXPECT_EQ(Calls("GXLoadTexObj 1")[0], first);
}

TEST_F(Render, BaseOffsetDrawsTheTargetsChannels) {
  tmodel::Model m;
  tmodel::Geometry base = Tri(-1), target = Tri(-1, 5);
  // The base and the one geometry after it form a group, so base offsets 0 and 1 are valid.
  base.Targets = 1;
  m.Geoms = {base, target};
  Bind(m);
  const TMChannel_T* ch = model_.pGeometry->pChannels.get();
  auto arrays = [&] {
    Rec().ClearJournal();
    TMRenderGeomPtr(&model_.pGeometry->pGeom.get()[0]);
    return Calls("GXSetArray 9");
  };
  char own[64], tgt[64];
  // Stride 12 is three floats. Channel 0 holds the base's positions and channel 2 the target's, as
  // each geometry has two channels.
  std::snprintf(own, sizeof own, "GXSetArray 9 %08x 12", u32(uintptr_t(ch[0].pData.get())));
  std::snprintf(tgt, sizeof tgt, "GXSetArray 9 %08x 12", u32(uintptr_t(ch[2].pData.get())));
  TMRenderBindModelBase(&model_, 1);
  EXPECT_EQ(arrays(), (std::vector<std::string>{tgt}));
  TMRenderBindModelBase(&model_, 2);  // past the group: its own channels
  EXPECT_EQ(arrays(), (std::vector<std::string>{own}));
  // The last geometry of the array claims a target it does not have.
  model_.pGeometry->pGeom.get()[1].nTargets = 1;
  // Offset 1 from the last geometry would lead to index 2 in an array of two, so it has to draw
  // its own channels.
  TMRenderBindModelBase(&model_, 1);
  Rec().ClearJournal();
  TMRenderGeomPtr(&model_.pGeometry->pGeom.get()[1]);
  char last[64];
  std::snprintf(last, sizeof last, "GXSetArray 9 %08x 12", u32(uintptr_t(ch[2].pData.get())));
  EXPECT_EQ(Calls("GXSetArray 9"), (std::vector<std::string>{last}));
  // Overrides replace the data; blend-shape positions are sent as floats.
  TMRenderBindModel(&model_);
  static f32 moved[9];
  model_.ppChannelData[0] = moved;
  EXPECT_EQ(arrays().size(), 1u);
}

TEST_F(Render, TextureTransformsByNameAndCache) {
  tmodel::Model m;
  m.TexXforms = {{"Spin", {0.5f, 0}, {2, 1}, 0, 0}, {"shine", {0, 0}, {1, 1}, 0, 0}, {"SPIN", {0.25f, 0}, {3, 1}, 0, 0}};
  m.Geoms = {Tri(-1)};
  Bind(m);
  TMTexXformSelect(model_.pTexXFormDefList);
  // Letter case is ignored, so "Spin" and "SPIN" are the same name, and index 2 wins over 0.
  EXPECT_EQ(TMTexXformFind("spin"), 2);  // the later of two names
  EXPECT_EQ(TMTexXformFind("shine"), 1);
  EXPECT_EQ(TMTexXformFind("none"), -1);
  TMTexXformSelect(nullptr);
  EXPECT_EQ(TMTexXformFind("spin"), -1);

  // The third value is the index of a transform, with -1 for none.
  TMTexState_T st[2] = {{nullptr, nullptr, 2}, {nullptr, nullptr, -1}};
  TMMaterial_t mat{};
  mat.TexState = st;
  mat.iNumTexStates = 2;
  Rec().ClearJournal();
  TMRenderBindTexXForm(&mat, 0);
  TMRenderBindTexXForm(&mat, 0);
  TMRenderBindTexXForm(&mat, 1);
  TMRenderBindTexXForm(&mat, 5);  // coordinates 0 to 3 only
  // Four calls give two loads: the repeat for coordinate 0 is already loaded, and coordinate 5 is
  // out of range. Texture matrices are numbered from 30 in steps of 3, so coordinate 1 uses 33. It
  // gets a matrix although its index is -1, so that an earlier one does not stay in effect.
  EXPECT_EQ(Calls("GXLoadTexMtxImm"), (std::vector<std::string>{"GXLoadTexMtxImm 30 1", "GXLoadTexMtxImm 33 1"}));
  TMRenderBindTexXformList(model_.pTexXFormDefList);  // forgets what was loaded
  Rec().ClearJournal();
  TMRenderBindTexXForm(&mat, 0);
  EXPECT_EQ(Count("GXLoadTexMtxImm"), 1u);
}

TEST_F(Render, FrameStartResetsAndFreedMaterialsAreForgotten) {
  Textures();
  tmodel::Model m = Sample();
  m.Geoms = {Tri(0)};
  Bind(m);
  TMRenderBeginFrame();
  EXPECT_EQ(TMRender_State.pGeometry, nullptr);
  EXPECT_EQ(TMRender_State.pMaterialList, nullptr);
  // No format class is current, so the first geometry of a frame sends its full vertex
  // description.
  EXPECT_EQ(TMRender_State.GeomFmtAttribute, -1);
  EXPECT_EQ(TMRender_State.pPixelShader, TMShaderLibGetShader(nullptr));
  TMRenderBindModel(&model_);
  TMRenderBindMaterialList(&list_);
  TMRenderGeomAll();
  ASSERT_NE(TMRender_State.pMaterial, nullptr);
  TMMaterialListFree(&list_);
  // The render state must not keep a pointer to freed memory, which a later bind would compare or
  // use.
  EXPECT_EQ(TMRender_State.pMaterial, nullptr);
  // The list's entries are gone, so the renderer is also told to let go of the list itself.
  TMRenderBindMaterialList(nullptr);
  TMRenderBindMaterialIndex(0);  // no list: nothing
  EXPECT_EQ(TMRender_State.pMaterial, nullptr);
}

}  // namespace
