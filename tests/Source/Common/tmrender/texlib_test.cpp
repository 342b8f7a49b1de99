// Texture libraries: textures, palettes and nodes made from texture files,
// filters and wraps, swapping, the library registry and damaged files.
#include <cstring>

#include "Source/Common/Texture/texture.h"
#include "platform/byteorder.h"
#include "texfile/texfile.h"
#include "tm_fixture.h"

namespace {

using namespace tmtest;

// Each byte is its index times 37 plus the seed, cut to eight bits: with seed 1 the first texel is
// 1, 38, 75, 112, and byte 7 wraps from 260 to 4. The picture only has to be repeatable, since no
// test here checks texel values made from it.
texfile::Image Pixels(u32 w, u32 h, u32 seed = 1) {
  texfile::Image img;
  img.Width = w, img.Height = h;
  img.Rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < img.Rgba.size(); ++i) img.Rgba[i] = u8(i * 37 + seed);
  return img;
}

// The palette format matters only for the colour-index formats. A direct-colour texture such as
// "body" passes 2 as well and still gets no palette. The default 2 is GX_TL_RGB5A3.
texfile::Texture Tex(const std::string& name, texfile::Image img, u32 format, u32 pal = 2, u32 mips = 1) {
  texfile::Texture t;
  t.Name = name;
  t.Pixels = std::move(img);
  t.Format = format, t.PalFormat = pal, t.Mips = mips;
  return t;
}

class TexLib : public TmTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it resets the heap and starts the model layer. TearDown
    // undoes the steps in reverse.
    TmTest::SetUp();
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
  }
  void TearDown() override {
    TMTexLibRegistryShutdown();
    TmTest::TearDown();
  }
  // Builds a file into the heap; its size in *size.
  u8* File(const std::vector<texfile::Texture>& t, u32* size, const texfile::FileOptions& opt = {}) {
    // The vector dies on return, so callers get a heap copy. A loaded library points into that
    // copy instead of duplicating its data, so the copy must outlive the library's use.
    std::vector<u8> bytes;
    std::string error;
    EXPECT_TRUE(texfile::BuildMaterialFile(t, opt, &bytes, &error)) << error;
    *size = u32(bytes.size());
    return InHeap(bytes);
  }
};

TEST_F(TexLib, LoadMakesNodesTexturesAndPalettes) {
  u32 size = 0;
  texfile::Texture two = Tex("decal", Pixels(16, 16), GX_TF_C4, GX_TL_RGB565);
  two.ExtraPalettes.push_back({0xFF0000FFu});
  u8* file = File({Tex("body", Pixels(48, 64), GX_TF_RGB5A3, 2, 3), two, Tex("sign", Pixels(32, 8), GX_TF_C8, 1)}, &size);
  TMTexLib_t lib{};
  TMTexLibLoad(&lib, file, size);
  ASSERT_EQ(lib.nTexNodes, 3);
  // Palettes are counted over the whole file: two for "decal", one for "sign" and none for the
  // direct-colour "body".
  ASSERT_EQ(lib.nCluts, 3);
  TMTexture_t* body = TMTexLibGetTexture(&lib, "body");
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->uWidth, 48);
  EXPECT_EQ(body->nMipmaps, 3);
  // 48 is not a power of two: clamped across, repeated down.
  EXPECT_EQ(body->TexObj.wrapS, GX_CLAMP);
  EXPECT_EQ(body->TexObj.wrapT, GX_REPEAT);
  EXPECT_EQ(body->TexObj.minFilter, GX_LIN_MIP_LIN);
  // The highest level of detail is the level count less one, here 3 - 1.
  EXPECT_FLOAT_EQ(body->TexObj.maxLod, 2);
  // The data is the file's, at its plain address.
  u32 w = 0, h = 0, bytes = 0;
  void* raw = TMTextureGetRawTexData(body, &w, &h, &bytes);
  auto* hdr = reinterpret_cast<TexMatTypeHdr_t*>(file);
  EXPECT_EQ(raw, TexGetTextureByIndex(hdr, 0)->pData.get());
  EXPECT_EQ(bytes, TexGetTextureByIndex(hdr, 0)->DataSize);
  // Colour-index textures never blend between levels.
  TMTexture_t* sign = TMTexLibGetTexture(&lib, "sign");
  EXPECT_EQ(sign->TexObj.minFilter, GX_LIN_MIP_NEAR);
  EXPECT_EQ(sign->TexObj.maxAniso, GX_ANISO_1);
  EXPECT_EQ(sign->TexObj.format, GX_TF_C8);
  // The limits on colour-index textures hold for a later explicit request too: the linear blend
  // between levels drops to nearest and the anisotropy goes back to 1.
  TMTextureSetFilter(sign, GX_NEAR_MIP_LIN, GX_NEAR, 0, 0, 0, GX_ANISO_4);
  EXPECT_EQ(sign->TexObj.minFilter, GX_NEAR_MIP_NEAR);
  EXPECT_EQ(sign->TexObj.maxAniso, GX_ANISO_1);
  // A 32-byte palette has 16 entries, a 512-byte one 256.
  TMClut_t* c4 = TMTexLibGetClut(&lib, "decal", 0);
  ASSERT_NE(c4, nullptr);
  EXPECT_EQ(c4->Type, TMCLUTTYPE_CLUT16);
  EXPECT_EQ(c4->Clut16Obj.numEntries, 16);
  EXPECT_EQ(c4->Clut16Obj.format, GX_TL_RGB565);
  EXPECT_EQ(TMTexLibGetClut(&lib, "sign", 0)->Clut16Obj.numEntries, 256);
  // Two palettes: indices 0 and 1, nothing at 2.
  EXPECT_NE(TMTexLibGetClut(&lib, "decal", 1), nullptr);
  EXPECT_EQ(TMTexLibGetClut(&lib, "decal", 2), nullptr);
  EXPECT_EQ(TMTexLibGetClut(&lib, "body", 0), nullptr);
  u32 palBytes = 0;
  // Palette 0 of the file is the first one of "decal", because "body" before it contributes none.
  EXPECT_EQ(TMTextureGetRawPalData(c4, &palBytes), TexGetPaletteByIndex(hdr, 0)->pData.get());
  EXPECT_EQ(palBytes, 32u);
  // An explicit wrap is taken as given. It mirrors "body" across although its width of 48 made the
  // load choose clamping.
  TMTexLibSetWrap(&lib, GX_MIRROR, GX_CLAMP);
  EXPECT_EQ(body->TexObj.wrapS, GX_MIRROR);
  TMTexLibUnload(&lib);
  EXPECT_EQ(lib.nTextures, 0);
}

TEST_F(TexLib, PaletteKinds) {
  struct Case {
    u32 format, entries, size;
    u32 type;
    // Read only for the 16-bit and split kinds, so the 0 in the CLUT32 row is a filler and not an
    // expected count.
    u16 numEntries;
  };
  const Case cases[] = {
      {GX_TL_IA8, 16, 64, TMCLUTTYPE_CLUT16, 16},
      {GX_TL_RGB5A3, 256, 512, TMCLUTTYPE_CLUT16, 256},
      {GX_TL_RGB565, 256, 100, TMCLUTTYPE_CLUT16, 50},  // never more entries than the data holds
      {6, 16, 64, TMCLUTTYPE_CLUT32, 0},
      {4, 256, 1024, TMCLUTTYPE_CLUT32_SPLIT, 256},
  };
  // Zero bytes are enough, as the checks look at kinds, counts and addresses and never at colours.
  alignas(32) static u8 data[1024];
  u8* heapData = InHeap(std::vector<u8>(data, data + 1024));
  for (const Case& c : cases) {
    TMClut_t clut;
    TMTextureClutNew(&clut, heapData, c.format, c.entries, c.size);
    EXPECT_EQ(clut.Type, c.type) << c.format;
    EXPECT_EQ(clut.uDataSize, c.size);
    if (c.type == TMCLUTTYPE_CLUT16) {
      EXPECT_EQ(clut.Clut16Obj.numEntries, c.numEntries) << c.format;
    }
    if (c.type == TMCLUTTYPE_CLUT32) {
      // Sixteen entries of four bytes fill the 64 bytes. They are kept as a texture four texels
      // wide, not as a lookup table.
      EXPECT_EQ(clut.Clut32Obj.width, 4) << c.format;
    }
    if (c.type == TMCLUTTYPE_CLUT32_SPLIT) {
      // The split kind holds two 16-bit tables one after the other. 256 entries of two bytes make
      // 512 bytes, so the blue-alpha table starts at byte 512, right behind the red-green one.
      EXPECT_EQ(clut.Split.ClutBA16Obj.lut, heapData + 512);
      EXPECT_EQ(clut.Split.ClutRG16Obj.numEntries, c.numEntries);
    }
  }
}

TEST_F(TexLib, NullFileAndOldFilesGiveEmptyLibraries) {
  TMTexLib_t lib{};
  // Loading nothing must still leave a library that can be searched: both lookups return null
  // instead of reading absent tables.
  TMTexLibLoad(&lib, nullptr, 0);
  EXPECT_EQ(lib.nTextures, 0);
  EXPECT_EQ(TMTexLibGetTexture(&lib, "anything"), nullptr);
  EXPECT_EQ(TMTexLibGetClut(&lib, "anything", 0), nullptr);
  u32 size = 0;
  texfile::FileOptions v1;
  v1.Version = 1;
  u8* old = File({Tex("t", Pixels(8, 8), GX_TF_RGB565)}, &size, v1);
  TMTexLibLoad(&lib, old, size);
  EXPECT_EQ(lib.nTextures, 0);
  EXPECT_EQ(lib.nTexNodes, 0);
  TMTexLibUnload(&lib);
}

TEST_F(TexLib, BareNamesSearchLibrariesInRegistrationOrder) {
  u32 sa = 0, sb = 0;
  u8* fa = File({Tex("tex", Pixels(8, 8), GX_TF_RGB565), Tex("onlya", Pixels(8, 8), GX_TF_I8)}, &sa);
  u8* fb = File({Tex("tex", Pixels(16, 16), GX_TF_RGB565), Tex("onlyb", Pixels(8, 8), GX_TF_I8)}, &sb);
  TMTexLib_t a{}, b{};
  TMTexLibLoad(&a, fa, sa);
  TMTexLibLoad(&b, fb, sb);
  TMTexLibRegister("trk", &a);
  TMTexLibRegister("car", &b);
  // Both libraries have a "tex"; the bare name finds the one in a, registered first. A name with
  // an alias in front goes straight to that library.
  EXPECT_EQ(TMTexLibGetTexture(nullptr, "tex"), &a.pTextures[0]);
  EXPECT_EQ(TMTexLibGetTexture(nullptr, "car/tex"), &b.pTextures[0]);
  EXPECT_EQ(TMTexLibGetTexture(nullptr, "onlyb"), &b.pTextures[1]);
  // An unknown alias gives null. The lookup doesn't fall back to searching for the bare "tex",
  // which both libraries hold.
  EXPECT_EQ(TMTexLibGetTexture(nullptr, "sky/tex"), nullptr);
  TMTexLibUnregister(&a);
  EXPECT_EQ(TMTexLibGetTexture(nullptr, "tex"), &b.pTextures[0]);
  TMTexLibRegister("car", &a);  // an alias already present takes the new library
  // Only a has "onlya", so finding it under "car" shows that the alias no longer leads to b.
  EXPECT_EQ(TMTexLibGetTexture(nullptr, "car/onlya"), &a.pTextures[1]);
  TMTexLibUnload(&a);
  TMTexLibUnload(&b);
}

TEST_F(TexLib, SwapNeedsTheSameLayout) {
  u32 s1 = 0, s2 = 0, s3 = 0;
  u8* f1 = File({Tex("a", Pixels(16, 16), GX_TF_RGB565), Tex("b", Pixels(8, 8), GX_TF_I8)}, &s1);
  u8* f2 = File({Tex("a", Pixels(12, 16), GX_TF_RGB565), Tex("b", Pixels(8, 8), GX_TF_I8)}, &s2);
  u8* f3 = File({Tex("a", Pixels(16, 16), GX_TF_RGB565)}, &s3);
  TMTexLib_t lib{};
  TMTexLibLoad(&lib, f1, s1);
  EXPECT_EQ(TMTexLibSwap(&lib, f3, s3), 0u);  // other counts: refused, nothing changed
  EXPECT_EQ(lib.pTextures[0].uWidth, 16);
  // The layout that must agree is the number of records, not their dimensions: f2 has two textures
  // like f1 and is accepted although its first is 12 wide instead of 16.
  EXPECT_EQ(TMTexLibSwap(&lib, f2, s2), 1u);
  EXPECT_EQ(lib.pTextures[0].uWidth, 12);
  EXPECT_EQ(lib.pTextures[0].TexObj.wrapS, GX_REPEAT);  // no power-of-two rule on a swap
  // After the swap the image pointers lead into f2, which must therefore stay in memory in place
  // of f1.
  EXPECT_EQ(TMTexLibGetTexture(&lib, "b")->TexObj.image, TexGetTextureByIndex(reinterpret_cast<TexMatTypeHdr_t*>(f2), 1)->pData.get());
  TMTexLibUnload(&lib);
}

TEST_F(TexLib, DamagedRecordsGiveTheDefaultTexture) {
  std::vector<u8> bytes;
  ASSERT_TRUE(texfile::BuildMaterialFile({Tex("a", Pixels(8, 8), GX_TF_RGB565), Tex("b", Pixels(8, 8), GX_TF_C8)},
                                          {}, &bytes, nullptr));
  // Header offsets are stored big-endian: byte 20 holds the place of the material records and byte
  // 32 that of the names. The damage is done before the copy to the heap, so the loader sees it
  // from the start.
  const u32 mats = plat::be32(&bytes[20]);
  plat::put_be16(&bytes[mats + 4], 7);        // material 0: a texture record the file lacks
  // Material records are 12 bytes long, so this is the field at byte 8 of the second one. The file
  // has a single palette, far short of index 40.
  plat::put_be16(&bytes[mats + 12 + 8], 40);  // material 1: palettes past the file's
  const u32 names = plat::be32(&bytes[32]);
  std::memset(&bytes[names], 'x', 16);        // a name without its end
  u8* file = InHeap(bytes);
  TMTexLib_t lib{};
  TMTexLibLoad(&lib, file, u32(bytes.size()));
  // Damaged records keep their slots, so the indices of the other textures don't shift.
  ASSERT_EQ(lib.nTextures, 2);
  EXPECT_EQ(lib.pTextures[0].TexObj.format, GX_TF_I8);  // the default white texture
  EXPECT_EQ(lib.pTextures[0].uWidth, 8);
  // Its white texels lie in an engine heap, where the graphics library reads,
  // and are the renderer's default texture's own.
  u32 dataSize = 0;
  const u8* white = static_cast<const u8*>(TMTextureGetRawTexData(&lib.pTextures[0], nullptr, nullptr, &dataSize));
  ASSERT_NE(white, nullptr);
  EXPECT_EQ(dataSize, 256u);
  EXPECT_GE(MemGetSizeByAddr(MEM_HEAP_DEFAULT, white), 256u);
  for (u32 i = 0; i < 256; ++i) ASSERT_EQ(white[i], 0xFF) << i;
  // The library was loaded before the renderer started, so the default texels must be available
  // without it. Starting it afterwards has to reuse the same address and not make a second copy.
  TMRenderInit();
  EXPECT_EQ(TMTextureGetRawTexData(TMRenderGetDefaultTexture(), nullptr, nullptr, nullptr), white);
  TMRenderShutdown();
  EXPECT_EQ(lib.pTexNodes[0].pName, nullptr);
  EXPECT_EQ(lib.pTexNodes[1].nCluts, 0);
  EXPECT_EQ(TMTexLibGetClut(&lib, "b", 0), nullptr);
  TMTexLibUnload(&lib);
}

}  // namespace
