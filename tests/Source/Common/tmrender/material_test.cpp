// Shaders, shader libraries and the stock set; materials, their pooled
// texture-state arrays and definitions; material lists.
#include <cstring>

#include "texfile/texfile.h"
#include "tm_fixture.h"

namespace {

using namespace tmtest;

TMShaderParm_T Parm(const char* name, u8 type, u8 address, u16 state) {
  TMShaderParm_T p{};
  // The struct starts zeroed and the copy stops one byte short, so a long name is cut but stays
  // terminated.
  std::strncpy(p.Name, name, sizeof p.Name - 1);
  p.ParmType = type, p.Address = address, p.iState = state;
  return p;
}
TMShaderDef_T Def(const char* name, const std::vector<TMShaderParm_T>& parms, u32 type = TMSHADERTYPE_PIXEL) {
  TMShaderDef_T d{};
  std::strncpy(d.Name, name, sizeof d.Name - 1);
  d.Type = type;
  d.nParms = s32(parms.size());
  // The definition borrows the vector's storage, so the vector must outlive it and must not grow
  // afterwards.
  d.Parms = parms.data();
  return d;
}

class Material : public TmTest {
 protected:
  // The shader library registry comes up before the stock shaders that register in it, and
  // materials come last. TearDown runs in the opposite order.
  void SetUp() override {
    TmTest::SetUp();
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    TMMaterialListInit(8);
    // The index is the capacity of a texture-state array and the value is how many exist: four
    // arrays of 4 states and two of 8. The pool counts in the tests below follow from this, as
    // does the total of 8 materials from the line above.
    const u32 pools[9] = {0, 0, 0, 0, 4, 0, 0, 0, 2};
    TMMaterialInit(pools);
  }
  void TearDown() override {
    TMMaterialShutdown();
    TMMaterialListShutdown();
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    TMTexLibRegistryShutdown();
    TmTest::TearDown();
  }
  // A texture library "tex" with textures a, b (palette) and c.
  void Textures() {
    texfile::Image img;
    img.Width = img.Height = 8;
    img.Rgba.assign(256, 0x80);
    std::vector<texfile::Texture> t(3);
    for (int i = 0; i < 3; ++i) t[i].Name = std::string(1, char('a' + i)), t[i].Pixels = img;
    // The palette format is what gives texture b a pClut when a material binds it; a keeps a null
    // one.
    t[1].Format = GX_TF_C8;
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(texfile::BuildMaterialFile(t, {}, &bytes, &error)) << error;
    u8* file = InHeap(bytes);
    TMTexLibLoad(&lib_, file, u32(bytes.size()));
    TMTexLibRegister("tex", &lib_);
  }
  // Selecting an empty slot creates its material, while an index outside the list or an exhausted
  // pool leaves nothing selected and returns null.
  TMMaterial_t* Fresh(TMMaterialList_t* l, s32 i) {
    TMMaterialListSelect(l, i);
    return TMMaterialGetSelected();
  }
  TMTexLib_t lib_{};
};

TEST_F(Material, ShaderConstructionCountsAndRefusals) {
  std::vector<TMShaderParm_T> p = {Parm("a", 1, 0, 0), Parm("col", 2, 1, 0), Parm("b", 1, 0, 2),
                                   Parm("k", 3, 2, 1), Parm("xf", 6, 0, 0)};
  TMShaderDef_T d = Def("Mixed", p);
  TMShader_T s;
  EXPECT_EQ(TMShaderNew(&s, &d), 1u);
  // The count is the highest state plus one, so the unused state 1 is included.
  EXPECT_EQ(s.nTexStates, 3);  // states 0 and 2
  EXPECT_EQ(s.nConstParms, 3);
  // Words are counted to the furthest end, not summed: k sits at address 2 and takes one word, so
  // 2 + 1 = 3.
  EXPECT_EQ(s.nData, 3);
  // Points at the first constant inside the definition's own array. The texture parameter b still
  // lies between the constants that follow.
  EXPECT_EQ(s.pConstParms, &d.Parms[1]);
  EXPECT_EQ(s.pData, nullptr);
  EXPECT_EQ(TMShaderGetSelected(), &s);
  TMShaderDelete(&s);

  TMShaderDef_T v = Def("Vtx", {Parm("c", 9, 0, 0)}, TMSHADERTYPE_VERTEX);
  std::vector<TMShaderParm_T> vp = {Parm("c", 9, 0, 0)};
  // The braced list passed to Def above is destroyed at the end of that statement, so Parms is
  // pointed at a vector that lives on.
  v.Parms = vp.data();
  EXPECT_EQ(TMShaderNew(&s, &v), 1u);
  EXPECT_EQ(s.nData, 4);
  // A vertex shader gets storage of its own for its 4 words, unlike the pixel shader above;
  // TMShaderDelete releases it and clears the pointer.
  EXPECT_NE(s.pData, nullptr);
  TMShaderDelete(&s);
  EXPECT_EQ(s.pData, nullptr);

  struct Case {
    const char* what;
    TMShaderParm_T parm;
  } refused[] = {
      {"type above 12", Parm("x", 13, 0, 0)},
      {"constant past four words", Parm("x", 9, 1, 0)},
      {"texture transform past four words", Parm("x", 6, 1, 0)},
      {"address far past", Parm("x", 2, 200, 0)},
      {"texture state 8", Parm("x", 1, 0, 8)},
  };
  TMShaderLib_T lib;
  TMShaderLibAlloc(&lib, 4);
  // Each entry breaks one limit. A type 9 constant takes four words, so at address 1 it would end
  // at 5, past the four available; states run from 0 to 7. A refusal must leave both counts at
  // zero and add nothing to the library.
  for (const Case& c : refused) {
    std::vector<TMShaderParm_T> one = {c.parm};
    TMShaderDef_T bad = Def("Bad", one);
    EXPECT_EQ(TMShaderNew(&s, &bad), 0u) << c.what;
    EXPECT_EQ(s.nTexStates, 0) << c.what;
    EXPECT_EQ(s.nConstParms, 0) << c.what;
    EXPECT_EQ(TMShaderLibAddShader(&lib, &bad, nullptr), nullptr) << c.what;
  }
  TMShaderLibFree(&lib);
}

TEST_F(Material, ParameterLookupAndSizes) {
  std::vector<TMShaderParm_T> p = {Parm("tint", 2, 0, 0), Parm("tint", 1, 0, 1), Parm("base", 1, 0, 0)};
  TMShaderDef_T d = Def("Lookup", p);
  // Filter 0 accepts any type, so the first parameter of that name wins; filter 1 skips the
  // constant and finds the texture entry.
  EXPECT_EQ(TMShaderDefGetParmByName(&d, "tint", 0), &d.Parms[0]);
  EXPECT_EQ(TMShaderDefGetParmByName(&d, "tint", 1), &d.Parms[1]);
  EXPECT_EQ(TMShaderDefGetParmByName(&d, "base", 2), nullptr);  // type 1 does not match a constant's filter
  EXPECT_EQ(TMShaderDefGetParmByName(&d, "Base", 0), nullptr);
  std::vector<TMShaderParm_T> q = {Parm("scale", 3, 0, 0)};
  TMShaderDef_T k = Def("K", q);
  EXPECT_EQ(TMShaderDefGetParmByName(&k, "scale", 1), nullptr);
  EXPECT_EQ(TMShaderDefGetParmByName(&k, "scale", 3), &k.Parms[0]);
  // Indexed by parameter type. Entry 13 lies past the highest accepted type, 12, and must give 0.
  const u32 sizes[14] = {0, 2, 1, 1, 1, 1, 1, 2, 3, 4, 1, 1, 0, 0};
  for (u32 t = 0; t < 14; ++t) EXPECT_EQ(TMShaderParmGetSize(t), sizes[t]) << t;
}

TEST_F(Material, LibrariesAndStockShaders) {
  // A null reference yields the NULL shader rather than a null pointer; a name that cannot be
  // found does give a null pointer.
  TMShader_T* null = TMShaderLibGetShader(nullptr);
  ASSERT_NE(null, nullptr);
  EXPECT_STREQ(null->pShaderDef->Name, "NULL");
  for (const char* n : {"NULL", "Flat", "OnePass", "TwoPass", "SpecularEnvMap", "Replace", "OnePassTX"}) {
    TMShader_T* s = TMShaderLibGetShader((std::string("stock/") + n).c_str());
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(TMShaderLibGetShader(n), s) << n;  // a bare name searches every library
    EXPECT_NE(s->pBindFunc, nullptr) << n;
  }
  EXPECT_NE(TMShaderLibGetShader("OnePassTX")->pUnbindFunc, nullptr);
  EXPECT_EQ(TMShaderLibGetShader("TwoPass")->nTexStates, 2);
  EXPECT_EQ(TMShaderLibGetShader("SpecularEnvMap")->nConstParms, 1);
  EXPECT_EQ(TMShaderLibGetShader("stock/Missing"), nullptr);
  // A path with a library name is not retried elsewhere, although OnePass exists in stock.
  EXPECT_EQ(TMShaderLibGetShader("other/OnePass"), nullptr);

  // A library of its own: an added name replaces, removal gives the node back.
  std::vector<TMShaderParm_T> p = {Parm("base", 1, 0, 3)};
  TMShaderDef_T d = Def("Four", p);
  TMShaderLib_T lib;
  TMShaderLibAlloc(&lib, 4);
  TMShader_T* four = TMShaderLibAddShader(&lib, &d, nullptr);
  ASSERT_NE(four, nullptr);
  TMShaderLibRegister("mine", &lib);
  EXPECT_EQ(TMShaderLibGetShader("mine/Four"), four);
  EXPECT_EQ(TMShaderLibRemoveShader(&lib, "Four"), four);
  EXPECT_EQ(TMShaderLibGetShader("mine/Four"), nullptr);
  // The library is a local, so it leaves the registry before its storage is freed.
  TMShaderLibUnregister("mine");
  TMShaderLibFree(&lib);
}

TEST_F(Material, TextureStateArraysFollowTheShader) {
  TMMaterialList_t l;
  TMMaterialListAlloc(&l, 2);
  TMMaterial_t* m = Fresh(&l, 0);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->RefCount, 1);
  EXPECT_EQ(m->pShader, TMShaderLibGetShader(nullptr));
  EXPECT_EQ(m->iNumTexStates, 0);
  EXPECT_EQ(m->TexState, nullptr);

  TMMaterialBindShaderRef("OnePass");
  // iNumTexStates holds the capacity of the array, not the number of states the shader uses.
  EXPECT_EQ(m->iNumTexStates, 4);
  EXPECT_EQ(TMMaterialTexStatePoolFree(4), 3u);
  TMTexture_t tex{};
  TMMaterialBindTextureClut("base", &tex, nullptr);
  TMTexState_T* first = m->TexState;
  EXPECT_EQ(first[0].pTexture, &tex);
  EXPECT_EQ(first[0].TexMatRef, -1);

  // Two states against a capacity of 4: a fresh array of pool 4.
  TMMaterialBindShaderRef("TwoPass");
  EXPECT_EQ(m->iNumTexStates, 4);
  // The array is kept when the shader's state count equals the capacity, and 2 is not 4. The new
  // array is taken while the old one is still held, so the pointers differ; the states are then
  // carried over and the old array goes back, leaving 3 free again.
  EXPECT_NE(m->TexState, first);
  EXPECT_EQ(m->TexState[0].pTexture, &tex);
  EXPECT_EQ(TMMaterialTexStatePoolFree(4), 3u);

  // Four states: the array stays.
  std::vector<TMShaderParm_T> p = {Parm("base", 1, 0, 3)};
  TMShaderDef_T d = Def("Four", p);
  TMShader_T four;
  TMShaderNew(&four, &d);
  TMShader_T* before = nullptr;
  TMTexState_T* kept = m->TexState;
  TMMaterialBindShader(&four);
  EXPECT_EQ(m->TexState, kept);
  TMMaterialBindShader(before);  // null changes nothing
  EXPECT_EQ(m->pShader, &four);

  // Six states: pool 8.
  std::vector<TMShaderParm_T> p6 = {Parm("x", 1, 0, 5)};
  // State 5 means six states, more than 4, so the next capacity, 8, is used.
  TMShaderDef_T d6 = Def("Six", p6);
  TMShader_T six;
  TMShaderNew(&six, &d6);
  TMMaterialBindShader(&six);
  EXPECT_EQ(m->iNumTexStates, 8);
  EXPECT_EQ(m->TexState[0].pTexture, &tex);
  EXPECT_EQ(TMMaterialTexStatePoolFree(4), 4u);
  EXPECT_EQ(TMMaterialTexStatePoolFree(8), 1u);

  // Copy: its own array for the shader, the states copied.
  TMMaterial_t* c = Fresh(&l, 1);
  // The copy takes the last array of 8, while its own reference count stays at 1.
  TMMaterialCopy(c, m);
  EXPECT_EQ(c->pShader, &six);
  EXPECT_NE(c->TexState, m->TexState);
  EXPECT_EQ(c->TexState[0].pTexture, &tex);
  EXPECT_EQ(c->RefCount, 1);
  EXPECT_EQ(TMMaterialTexStatePoolFree(8), 0u);

  // Encoded index references and constants.
  TMMaterialSelect(m);
  // An encoded index addresses a state directly, without a parameter name; 5 fits the capacity of
  // 8 and 9 does not.
  TMMaterialBindTextureClut(TMEncodeIndex(5), &tex, nullptr);
  EXPECT_EQ(m->TexState[5].pTexture, &tex);
  TMMaterialBindTextureClut(TMEncodeIndex(9), &tex, nullptr);  // past the array: nothing
  TMMaterialBindTextureClut("nothing", nullptr, nullptr);
  EXPECT_EQ(m->TexState[0].pTexture, &tex);
  TMMaterialBindShaderRef("SpecularEnvMap");
  TMMaterialSetConst1u32("scale", 0x11223344u);
  EXPECT_EQ(m->ConstData[0], 0x11223344u);
  // Returns the material to the null shader, which gives its array back and clears the constants.
  TMMaterialReset(m);
  EXPECT_EQ(m->ConstData[0], 0u);
  EXPECT_EQ(m->iNumTexStates, 0);

  TMMaterialListFree(&l);
  EXPECT_EQ(TMMaterialTexStatePoolFree(4), 4u);
  EXPECT_EQ(TMMaterialTexStatePoolFree(8), 2u);
  EXPECT_EQ(TMMaterialListPoolFree(), 8u);
  // The copied material still pointed at this shader's sibling until the list was freed, so both
  // shaders are deleted after it.
  TMShaderDelete(&four);
  TMShaderDelete(&six);
}

TEST_F(Material, DefinitionsBindShaderTexturesAndTransforms) {
  Textures();
  auto* xf = reinterpret_cast<TMTexXFormList_t*>(InHeap(std::vector<u8>(4 + 2 * sizeof(TMTextureXformsDef_t))));
  xf->nTextureXformsDefs = 2;
  xf->Defs[0].Name = const_cast<char*>(reinterpret_cast<const char*>(InHeap({'t', 'e', 'x', '/', 'c', 0})));
  xf->Defs[1].Name = xf->Defs[0].Name;
  TMTexXformSelect(xf);

  TMMaterialDef_T def{};
  std::vector<u8> names = {'t', 'e', 'x', '/', 'a', 0, 'b', 0, 't', 'e', 'x', '/', 'c', 0, 'n', 'o', 'n', 'e', 0};
  const char* s = reinterpret_cast<const char*>(InHeap(names));
  std::vector<u8> shader = {'s', 't', 'o', 'c', 'k', '/', 'T', 'w', 'o', 'P', 'a', 's', 's', 0};
  const char* sh = reinterpret_cast<const char*>(InHeap(shader));
  def.pShaderName = sh;
  def.nTextureNames = 8;  // the file claims eight; the array holds four
  // Offsets into the packed names: tex/a at 0, b at 6, tex/c at 8 and none at 14.
  def.pTextureNames[0] = s;
  def.pTextureNames[1] = s + 6;
  def.pTextureNames[2] = s + 8;
  def.pTextureNames[3] = s + 14;
  TMMaterialList_t l;
  TMMaterialListAlloc(&l, 1);
  TMMaterial_t* m = Fresh(&l, 0);
  // Acts on the material that Fresh has just selected.
  TMMaterialSetMatDef(&def);
  EXPECT_EQ(m->pShader, TMShaderLibGetShader("TwoPass"));
  EXPECT_EQ(m->pMaterialDef, &def);
  EXPECT_EQ(m->TexState[0].pTexture, TMTexLibGetTexture(nullptr, "tex/a"));
  EXPECT_EQ(m->TexState[0].pClut, nullptr);
  EXPECT_EQ(m->TexState[1].pTexture, TMTexLibGetTexture(nullptr, "tex/b"));  // a bare name
  EXPECT_NE(m->TexState[1].pClut, nullptr);
  // TwoPass uses two states, but filling runs to the capacity of 4, so the third name is applied
  // as well.
  EXPECT_EQ(m->TexState[2].TexMatRef, 1);  // the later of two equal names
  EXPECT_EQ(m->TexState[0].TexMatRef, -1);
  EXPECT_EQ(m->TexState[3].pTexture, nullptr);

  // An unresolved shader path keeps the shader and still fills the states.
  std::vector<u8> bad = {'s', 't', 'o', 'c', 'k', '/', 'N', 'o', 'p', 'e', 0};
  def.pShaderName = reinterpret_cast<const char*>(InHeap(bad));
  // State 0 moves from tex/a to tex/c, which shows that the states are filled even though the
  // shader path fails.
  def.pTextureNames[0] = s + 8;
  TMMaterialSetMatDef(&def);
  EXPECT_EQ(m->pShader, TMShaderLibGetShader("TwoPass"));
  EXPECT_EQ(m->TexState[0].pTexture, TMTexLibGetTexture(nullptr, "tex/c"));

  // The null shader has no array: nothing is written.
  TMMaterialReset(m);
  def.pShaderName = nullptr;
  TMMaterialSetMatDef(&def);
  EXPECT_EQ(m->TexState, nullptr);
  // Materials go first because their states point into the texture library, which is unregistered
  // before it is unloaded.
  TMMaterialListFree(&l);
  TMTexXformSelect(nullptr);
  TMTexLibUnregister(&lib_);
  TMTexLibUnload(&lib_);
}

TEST_F(Material, ListsSelectShareAndRelease) {
  TMMaterialList_t a, b;
  TMMaterialListAlloc(&a, 3);
  TMMaterialListAlloc(&b, 1);
  // Looking a slot up does not create its material; selecting it does.
  EXPECT_EQ(TMMaterialListGetMaterial(&a, 0), nullptr);
  TMMaterialListSelect(&a, 3);
  EXPECT_EQ(TMMaterialGetSelected(), nullptr);
  TMMaterialBindShaderRef("OnePass");  // nothing selected: nothing happens
  TMMaterialSetConst1u32("base", 5);
  TMMaterialListSelect(&a, -1);
  EXPECT_EQ(TMMaterialGetSelected(), nullptr);
  // The two failed selections took nothing from the pool.
  EXPECT_EQ(TMMaterialListPoolFree(), 8u);

  TMMaterial_t* shared = Fresh(&a, 1);
  EXPECT_EQ(TMMaterialListGetMaterial(&a, 1), shared);
  EXPECT_EQ(Fresh(&a, 1), shared);  // created once
  TMMaterialBindShaderRef("OnePass");
  b.ppMaterials[0] = shared;
  // A second list that holds the material needs its own reference. Freeing the first list then
  // lowers the count to 1 and keeps the state array; freeing the second returns both to their
  // pools.
  ++shared->RefCount;
  TMMaterialListFree(&a);
  EXPECT_EQ(a.nMaterials, 0u);
  EXPECT_EQ(a.ppMaterials, nullptr);
  EXPECT_EQ(TMMaterialListPoolFree(), 7u);
  EXPECT_EQ(shared->RefCount, 1);
  EXPECT_EQ(shared->iNumTexStates, 4);
  TMMaterialListFree(&b);
  EXPECT_EQ(TMMaterialListPoolFree(), 8u);
  EXPECT_EQ(TMMaterialTexStatePoolFree(4), 4u);

  // An exhausted pool selects nothing.
  TMMaterialList_t big;
  TMMaterialListAlloc(&big, 9);
  // Nine slots share a pool of 8, so the ninth selection finds no material and its slot stays
  // empty.
  for (s32 i = 0; i < 8; ++i) EXPECT_NE(Fresh(&big, i), nullptr);
  EXPECT_EQ(Fresh(&big, 8), nullptr);
  EXPECT_EQ(TMMaterialListGetMaterial(&big, 8), nullptr);
  TMMaterialListFree(&big);

  // Definitions: an empty list for none, the smaller count otherwise.
  TMMaterialList_t none;
  TMMaterialListAllocDefs(&none, nullptr);
  EXPECT_EQ(none.nMaterials, 0u);
  TMMaterialListFree(&none);
}

}  // namespace
