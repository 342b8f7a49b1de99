// Texture files: relocation of "MMAP" and "CMMP" files, generic images from
// "MMAP" and "RAW1" files, decompression, chunk walking and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/IFF/iff.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/system/sys.h"
#include "gcmp/gcmptool.h"
#include "platform/byteorder.h"
#include "platform/gx.h"
#include "texfile/texfile.h"

namespace {

using Bytes = std::vector<u8>;

// Each byte is i * 29 + seed * 7 cut to eight bits, so seed 1 starts with the pixel 7, 36, 65, 94.
// The colours repeat after 64 pixels, and seeds that differ by less than 256 give a different
// value at every byte, which lets a test tell one frame from another. Equal arguments give equal
// pixels, so tests rebuild the expected image instead of keeping it.
texfile::Image Pixels(u32 w, u32 h, u32 seed = 1) {
  texfile::Image img;
  img.Width = w, img.Height = h;
  img.Rgba.resize(size_t(w) * h * 4);
  for (size_t i = 0; i < img.Rgba.size(); ++i) img.Rgba[i] = u8(i * 29 + seed * 7);
  return img;
}

// Codec 0, the default, stores the data uncompressed; tests of decompression pass another value.
texfile::Texture Tex(const std::string& name, texfile::Image img, u32 format, u32 pal = 2, u32 codec = 0) {
  texfile::Texture t;
  t.Name = name;
  t.Pixels = std::move(img);
  t.Format = format, t.PalFormat = pal, t.Codec = codec;
  return t;
}

// Tests start with a running library and are followed by a shutdown whose result is ignored, so a
// test may stop the library itself without failing in TearDown.
class Texture : public ::testing::Test {
 protected:
  void SetUp() override {
    gcmptool::Reset();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a library
    // that did not start.
    ASSERT_EQ(TexInit(MEM_HEAP_MAIN, 1, 1), 0u);
  }
  void TearDown() override { TexShutdown(); }
  // Relocation rewrites a file in place, so it is given this heap copy and the built bytes keep
  // their file offsets. The 32 spare bytes also keep the request above zero for an empty vector.
  // Nothing here frees the block.
  static u8* InHeap(const Bytes& b) {
    u8* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(b.size() + 32), MEM_FLAG_ALIGN32, 0));
    std::memcpy(p, b.data(), b.size());
    return p;
  }
  // A writer failure is recorded with its message but does not stop the test; the caller then gets
  // whatever bytes were written, possibly none.
  static Bytes File(const std::vector<texfile::Texture>& t, const texfile::FileOptions& opt = {}) {
    Bytes b;
    std::string error;
    EXPECT_TRUE(texfile::BuildMaterialFile(t, opt, &b, &error)) << error;
    return b;
  }
  // The length comes from the image's own size and format, so comparing the result with an
  // expected vector checks the size as well as the bytes.
  static Bytes Data(const GlibTexture_t& g) { return Bytes(g.pTexData.get(), g.pTexData.get() + TexImageDataSize(&g)); }
};

TEST_F(Texture, StartAndStopReportTheirState) {
  EXPECT_EQ(TexInit(MEM_HEAP_MAIN, 1, 1), TEX_ERR_ACTIVE);
  EXPECT_EQ(SysGetLastError(), TEX_ERR_ACTIVE);
  EXPECT_EQ(TexShutdown(), 0u);
  EXPECT_EQ(TexShutdown(), TEX_ERR_NOT_ACTIVE);
  // Zero for both counts is still a valid start, and it leaves a running library for TearDown to
  // stop.
  EXPECT_EQ(TexInit(MEM_HEAP_MAIN, 0, 0), 0u);
  // Room for the two built-in types only: a third is refused.
  const TexConversionType_t extra = {{'X', 'T', 'R', 'A'}, nullptr, nullptr};
  EXPECT_EQ(TexAddConversionType(&extra), 0u);
}

TEST_F(Texture, RelocationOfEachLayout) {
  // v1 changes the version alone and keeps the default type, "MMAP"; cmmp changes the type alone
  // and keeps the default version, 2.
  texfile::FileOptions v1, v0, cmmp;
  v1.Version = 1;
  v0.Type = "CMMP", v0.Version = 0;
  cmmp.Type = "CMMP";
  struct Case {
    const char* what;
    Bytes file;
    u32 materials, textures;
    // False covers two situations: a file with no materials left, and a version 0 file that has a
    // material but no name for it. The name lookup gives null in both.
    bool names;
  };
  const Case cases[] = {
      {"MMAP version 2", File({Tex("a", Pixels(8, 8), GX_TF_RGB565), Tex("b", Pixels(8, 8), GX_TF_I4)}), 2, 2, true},
      {"MMAP version 1 is emptied", File({Tex("a", Pixels(8, 8), GX_TF_RGB565)}, v1), 0, 0, false},
      {"CMMP version 0 has no names", File({Tex("a", Pixels(8, 8), GX_TF_RGB565)}, v0), 1, 1, false},
      {"CMMP version 2", File({Tex("a", Pixels(8, 8), GX_TF_RGB565)}, cmmp), 1, 1, true},
  };
  for (const Case& c : cases) {
    u8* f = InHeap(c.file);
    auto* h = reinterpret_cast<TexMatTypeHdr_t*>(f);
    TexMipmapRelocate(h, u32(c.file.size()));
    // Bit 0 is expected even for the emptied version 1 file: it tells that relocation ran, not
    // that the file has content.
    EXPECT_EQ(h->Flags & 1, 1) << c.what;
    EXPECT_EQ(TexGetNumMaterials(h), c.materials) << c.what;
    EXPECT_EQ(h->NumTextures, c.textures) << c.what;
    EXPECT_EQ(TexGetMaterialNameByIndex(h, 0) != nullptr, c.names) << c.what;
    if (c.names) {
      EXPECT_STREQ(TexGetMaterialNameByIndex(h, 0)->Name, "a");
    }
    // The snapshot is taken after the first pass. If the second pass added the base address to the
    // pointers again, the comparison would differ.
    std::vector<u8> once(f, f + c.file.size());
    TexMipmapRelocate(h, u32(c.file.size()));
    EXPECT_EQ(std::memcmp(once.data(), f, once.size()), 0) << c.what << ": a second relocation changes nothing";
  }
}

TEST_F(Texture, BlockListsAreRelocated) {
  texfile::FileOptions opt;
  opt.Type = "CMMP";
  texfile::Texture t = Tex("tiles", Pixels(16, 12), GX_TF_RGB5A3);
  // Blocks of side 8 cut the 16 by 12 image into two columns and two rows, four blocks in all. The
  // last starts at (8, 8) and keeps the 12 - 8 = 4 rows that remain, so edge blocks are cut rather
  // than padded.
  t.BlockSide = 8;
  const Bytes b = File({t}, opt);
  u8* f = InHeap(b);
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(f);
  TexMipmapRelocate(h, u32(b.size()));
  TexTextureChunk_t* tc = TexGetTextureByIndex(h, 0);
  ASSERT_NE(tc, nullptr);
  // For a texture made of blocks the chunk's own data size is zero and pData leads to the block
  // list, so pData must not be read as pixels here.
  EXPECT_EQ(tc->DataSize, 0u);
  auto* ext = reinterpret_cast<TexTextureChunkExt_t*>(tc->pData.get());
  ASSERT_NE(ext, nullptr);
  ASSERT_EQ(ext->NumBlocks, 4u);
  const TexTexChunkBlock_t& last = ext->Blocks[3];
  EXPECT_EQ(last.PosX, 8u);
  EXPECT_EQ(last.PosY, 8u);
  EXPECT_EQ(last.Height, 4u);
  // The block's data is the encoding of that rectangle.
  texfile::Image part;
  part.Width = 8, part.Height = 4;
  const texfile::Image all = Pixels(16, 12);
  // Copies the right half of rows 8 to 11. Row 8 gives bytes (8 * 16 + 8) * 4 = 544 up to 576,
  // which is eight pixels of four bytes.
  for (u32 y = 8; y < 12; ++y) part.Rgba.insert(part.Rgba.end(), &all.Rgba[(y * 16 + 8) * 4], &all.Rgba[(y * 16 + 16) * 4]);
  const Bytes want = texfile::EncodeLevel(part, GX_TF_RGB5A3);
  ASSERT_EQ(last.DataSize, want.size());
  EXPECT_EQ(std::memcmp(last.pData.get(), want.data(), want.size()), 0);
  // No conversion type reads "CMMP": nothing is created.
  GlibTexture_t g{};
  // The result is 0 although no image exists, so success alone does not prove that there is pixel
  // data; the pointer has to be checked too.
  EXPECT_EQ(TexCreate(f, u32(b.size()), &g), 0u);
  EXPECT_EQ(g.pTexData.raw, 0u);
}

TEST_F(Texture, DuplicateRebasesTheCopy) {
  const Bytes b = File({Tex("p", Pixels(8, 8), GX_TF_C8, 1)});
  u8* f = InHeap(b);
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(f);
  TexMipmapRelocate(h, u32(b.size()));
  u8* copy = InHeap(Bytes(b.size()));
  auto* d = reinterpret_cast<TexMatTypeHdr_t*>(copy);
  // The source is relocated first and so holds absolute addresses. A plain byte copy would leave
  // the duplicate pointing into the source. Each pointer must keep its distance from the start
  // instead: data 96 bytes into f has to be found 96 bytes into copy.
  TexMipmapDuplicate(d, h, u32(b.size()));
  EXPECT_EQ(TexGetTextureByIndex(d, 0)->pData.get(), TexGetTextureByIndex(h, 0)->pData.get() - f + copy);
  EXPECT_EQ(TexGetPaletteByIndex(d, 0)->pData.get(), TexGetPaletteByIndex(h, 0)->pData.get() - f + copy);
  EXPECT_EQ(TexGetMaterialNameByIndex(d, 0), reinterpret_cast<TexMaterialName_t*>(copy + (reinterpret_cast<u8*>(TexGetMaterialNameByIndex(h, 0)) - f)));
}

// Every format and codec comes back from a generic image as the writer
// encoded it.
TEST_F(Texture, ImagesFromMaterialFilesRoundTrip) {
  struct Case {
    u32 format, pal, codec;
  };
  const Case cases[] = {
      {GX_TF_I4, 0, 0},     {GX_TF_I8, 0, 0},     {GX_TF_IA4, 0, 0},    {GX_TF_IA8, 0, 0},
      {GX_TF_RGB565, 0, 0}, {GX_TF_RGB5A3, 0, 0}, {GX_TF_RGBA8, 0, 0},  {GX_TF_CMPR, 0, 0},
      {GX_TF_C4, 0, 0},     {GX_TF_C4, 1, 0},     {GX_TF_C8, 2, 0},     {GX_TF_C8, 6, 0},
      {GX_TF_RGBA8, 0, 1},  {GX_TF_RGB5A3, 0, 2}, {GX_TF_I8, 0, 3},
      {GX_TF_C8, 2, 5},
  };
  for (const Case& c : cases) {
    // The format doubles as the seed, so cases of different formats do not share one picture.
    const texfile::Image img = Pixels(16, 8, c.format);
    const Bytes b = File({Tex("t", img, c.format, c.pal, c.codec)});
    GlibTexture_t g{};
    u8* f = InHeap(b);
    ASSERT_EQ(TexCreate(f, u32(b.size()), &g), 0u) << c.format << " codec " << c.codec;
    EXPECT_EQ(g.Width, 16);
    EXPECT_EQ(g.TexStorageType, c.format);
    Bytes want;
    if (c.format == GX_TF_C4 || c.format == GX_TF_C8) {
      std::vector<u8> idx;
      texfile::Palette pal;
      const u32 entries = c.format == GX_TF_C4 ? 16 : 256;
      // The expected indices and palette are derived again from the source image. Its 128 pixels
      // hold 64 distinct colours, which fit the 256 entries of C8 but must be reduced to 16 for
      // C4.
      texfile::Quantise(img, entries, &idx, &pal);
      want = texfile::EncodeIndices(idx, 16, 8, c.format);
      EXPECT_EQ(g.PalStorageType, c.pal);
      const Bytes palWant = texfile::EncodePalette(pal, entries, c.pal);
      // The sizes must agree before the comparison below, which reads palWant.size() bytes from
      // the image's palette; a mismatch ends the test here.
      ASSERT_EQ(TexImagePalSize(&g), palWant.size()) << c.format << " palette " << c.pal;
      EXPECT_EQ(std::memcmp(g.pPaletteData.get(), palWant.data(), palWant.size()), 0);
    } else {
      want = texfile::EncodeLevel(img, c.format);
      EXPECT_EQ(g.PalStorageType, GLIB_PALSTORAGETYPE_NONE);
    }
    EXPECT_EQ(Data(g), want) << c.format << " codec " << c.codec;
    EXPECT_EQ(TexUpdateFrame(f, u32(b.size()), &g, 1), TEX_ERR_MISSING);  // frame past the count
    EXPECT_EQ(g.Dirty, 1);
    TexDelete(&g);
    // Deleting also zeroes the data pointer, so a deleted image can be told from a live one.
    EXPECT_EQ(g.pTexData.raw, 0u);
  }
}

TEST_F(Texture, MaterialsAreFramesOfOneSize) {
  const Bytes b = File({Tex("f0", Pixels(8, 8, 1), GX_TF_RGB565), Tex("f1", Pixels(8, 8, 2), GX_TF_RGB565),
                        Tex("big", Pixels(16, 16, 3), GX_TF_RGB565)});
  u8* f = InHeap(b);
  GlibTexture_t g{};
  ASSERT_EQ(TexCreate(f, u32(b.size()), &g), 0u);
  // Cleared by hand so that the 1 checked after the update can come from that update alone and not
  // from the creation.
  g.Dirty = 0;
  EXPECT_EQ(TexUpdateFrame(f, u32(b.size()), &g, 1), 0u);
  EXPECT_EQ(g.Dirty, 1);
  EXPECT_EQ(Data(g), texfile::EncodeLevel(Pixels(8, 8, 2), GX_TF_RGB565));
  // A later frame larger than the image is refused and the image kept.
  EXPECT_EQ(TexUpdateFrame(f, u32(b.size()), &g, 2), TEX_ERR_MISSING);
  EXPECT_EQ(Data(g), texfile::EncodeLevel(Pixels(8, 8, 2), GX_TF_RGB565));
  // Three materials make frames 0 to 2 valid, so 3 is the first index past the end.
  EXPECT_EQ(TexUpdateFrame(f, u32(b.size()), &g, 3), TEX_ERR_MISSING);
  Bytes unknown = {'J', 'U', 'N', 'K'};
  EXPECT_EQ(TexUpdateFrame(InHeap(unknown), 4, &g, 0), TEX_ERR_NO_TYPE);
  TexDelete(&g);
}

// Data that cannot fill the image is a missing frame: reported, image cleared.
TEST_F(Texture, ShortOrDamagedDataIsReported) {
  struct Case {
    const char* what;
    u32 codec;
    // rec is the file offset of the first texture record. Within the record, the codec is the
    // 16-bit value at 6, the data size the 32-bit value at 8 and the data offset the 32-bit value
    // at 12.
    void (*damage)(Bytes& b, u32 rec);
  };
  // An 8 by 8 RGB565 image takes 128 bytes. The first case claims 16, so most of the image would
  // have no source data.
  const Case cases[] = {
      {"short uncompressed data", 0, [](Bytes& b, u32 rec) { plat::put_be32(&b[rec + 8], 16); }},
      {"codec 4 is not present", 0, [](Bytes& b, u32 rec) { plat::put_be16(&b[rec + 6], 4); }},
      {"damaged compressed data", 3, [](Bytes& b, u32 rec) {
         const u32 at = plat::be32(&b[rec + 12]);
         for (u32 i = 0; i < 8; ++i) b[at + i] = 0xFF;
       }},
      {"compressed data cut short", 5, [](Bytes& b, u32 rec) { plat::put_be32(&b[rec + 8], 6); }},
      {"an unknown codec", 0, [](Bytes& b, u32 rec) { plat::put_be16(&b[rec + 6], 9); }},
  };
  for (const Case& c : cases) {
    Bytes b = File({Tex("t", Pixels(8, 8), GX_TF_RGB565, 2, c.codec), Tex("u", Pixels(8, 8, 5), GX_TF_RGB565)});
    // Read from the built bytes, where the field is still a big-endian file offset. The damage is
    // done there as well, before the heap copy is made and relocated.
    const u32 rec = plat::be32(&b[24]);
    GlibTexture_t g{};
    // Frame 1 fills the image, then frame 0 (damaged) must clear it.
    c.damage(b, rec);
    u8* f = InHeap(b);
    const u32 r = TexCreate(f, u32(b.size()), &g);
    EXPECT_EQ(r, TEX_ERR_MISSING) << c.what;
    // A failed creation still leaves an allocated image, filled with zeros, so the caller has
    // something to delete even after TEX_ERR_MISSING.
    ASSERT_NE(g.pTexData.raw, 0u) << c.what;
    EXPECT_EQ(Data(g), Bytes(TexImageDataSize(&g), 0)) << c.what;
    if (g.TexStorageType == GLIB_TEXSTORAGETYPE_S3TC) continue;  // codec 4 sized the image for itself
    EXPECT_EQ(TexUpdateFrame(f, u32(b.size()), &g, 1), 0u) << c.what;
    EXPECT_NE(Data(g), Bytes(128, 0)) << c.what;
    // Going back to the damaged frame after a good one shows that the old pixels are wiped:
    // without the clearing, frame 1 would still be visible.
    EXPECT_EQ(TexUpdateFrame(f, u32(b.size()), &g, 0), TEX_ERR_MISSING) << c.what;
    EXPECT_EQ(Data(g), Bytes(128, 0)) << c.what;
    TexDelete(&g);
  }
  // The decompressor allocates when given no buffer.
  const Bytes b = File({Tex("t", Pixels(8, 8), GX_TF_RGB565, 2, 2)});
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(InHeap(b));
  TexMipmapRelocate(h, u32(b.size()));
  void* out = TexDecompressTexture(TexGetTextureByIndex(h, 0), nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::memcmp(out, texfile::EncodeLevel(Pixels(8, 8), GX_TF_RGB565).data(), 128), 0);
  // The buffer allocated by the decompressor belongs to the caller.
  MemFree(out);
}

TEST_F(Texture, RawFilesAndTheirFrames) {
  std::vector<u8> idx(32);
  for (u32 i = 0; i < 32; ++i) idx[i] = u8(i);
  // One C8 tile is 8 by 4 pixels of one byte each, so the 32 indices fill the image exactly.
  const Bytes t0 = texfile::EncodeIndices(idx, 8, 4, GX_TF_C8);
  const Bytes t1(32, 7);
  const Bytes p0 = texfile::EncodePalette({0x102030FFu}, 256, 2), p1 = texfile::EncodePalette({0x405060FFu}, 256, 2);
  const Bytes raw = texfile::BuildRaw(8, 4, GX_TF_C8, 2, {{t0, p0}, {t1, p1}});
  u8* f = InHeap(raw);
  GlibTexture_t g{};
  ASSERT_EQ(TexCreate(f, u32(raw.size()), &g), 0u);
  EXPECT_EQ(g.ChannelOrder[3], 3);
  EXPECT_EQ(Data(g), t0);
  EXPECT_EQ(std::memcmp(g.pPaletteData.get(), p0.data(), p0.size()), 0);
  EXPECT_EQ(TexUpdateFrame(f, u32(raw.size()), &g, 1), 0u);
  // Changing the frame replaces indices and palette together; new indices with the old palette
  // would show wrong colours.
  EXPECT_EQ(Data(g), t1);
  EXPECT_EQ(std::memcmp(g.pPaletteData.get(), p1.data(), p1.size()), 0);
  EXPECT_EQ(TexUpdateFrame(f, u32(raw.size()), &g, 2), TEX_ERR_MISSING);
  // A payload larger than the image is refused.
  const Bytes big = texfile::BuildRaw(8, 4, GX_TF_I8, 3, {{Bytes(32, 1), {}}, {Bytes(64, 2), {}}});
  u8* fb = InHeap(big);
  GlibTexture_t h{};
  ASSERT_EQ(TexCreate(fb, u32(big.size()), &h), 0u);
  // The image was sized at 32 bytes by its first frame and the second brings 64. The refusal
  // leaves the first frame in place, unlike the clearing done for damaged material files.
  EXPECT_EQ(TexUpdateFrame(fb, u32(big.size()), &h, 1), TEX_ERR_MISSING);
  EXPECT_EQ(Data(h), Bytes(32, 1));
  // Without its palette chunk a paletted frame is missing.
  const Bytes noClut = texfile::BuildRaw(8, 4, GX_TF_C8, 2, {{t0, {}}});
  GlibTexture_t k{};
  EXPECT_EQ(TexCreate(InHeap(noClut), u32(noClut.size()), &k), TEX_ERR_MISSING);
  TexDelete(&g);
  TexDelete(&h);
  TexDelete(&k);
}

// Tables that reach into the header, or a file cut inside its header, are
// not read.
TEST_F(Texture, DamagedFilesAreEmptied) {
  Bytes b = File({Tex("a", Pixels(8, 8), GX_TF_RGB565), Tex("b", Pixels(8, 8), GX_TF_RGB565)});
  plat::put_be32(&b[20], 24);  // materials over the header's own fields
  u8* f = InHeap(b);
  auto* h = reinterpret_cast<TexMatTypeHdr_t*>(f);
  TexMipmapRelocate(h, u32(b.size()));
  EXPECT_EQ(TexGetNumMaterials(h), 0u);
  EXPECT_EQ(TexGetMaterialByIndex(h, 0), nullptr);
  GlibTexture_t g{};
  // The file is already relocated and emptied at this point, so creation finds no material for
  // frame 0.
  EXPECT_EQ(TexCreate(f, u32(b.size()), &g), TEX_ERR_MISSING);
  const Bytes whole = File({Tex("a", Pixels(8, 8), GX_TF_RGB565)});
  GlibTexture_t k{};
  // The heap block holds the whole file; the stated size of 36 alone marks it as cut, so the
  // library has to go by the size it is given.
  EXPECT_EQ(TexCreate(InHeap(whole), 36, &k), TEX_ERR_MISSING);
  EXPECT_EQ(k.pTexData.raw, 0u);
}

TEST(Iff, ChunkWalking) {
  // The length field and the real payload are set separately so that damaged chunks can be built.
  // A correct length counts the 8 header bytes: a payload of 4 goes with 12.
  auto chunk = [](Bytes& b, const char* id, u32 len, u32 payload) {
    const size_t at = b.size();
    b.resize(at + 8 + payload);
    std::memcpy(&b[at], id, 4);
    plat::put_be32(&b[at + 4], len);
  };
  // The chunks start at 0, 12, 20, 28 and 36, and the sequence is 44 bytes long.
  Bytes seq;
  chunk(seq, "IMGD", 12, 4);
  chunk(seq, "CLUT", 8, 0);
  chunk(seq, "IMGD", 8, 0);
  chunk(seq, "ENDD", 8, 0);
  chunk(seq, "IMGD", 8, 0);
  const u8* end = seq.data() + seq.size();
  const u32 IMGD = plat::be32("IMGD"), ENDD = plat::be32("ENDD");
  // Index 1 is the second chunk with the wanted tag. The "CLUT" at 12 is stepped over and not
  // counted, which leads to offset 20.
  EXPECT_EQ(reinterpret_cast<const u8*>(IffGetChunk(seq.data(), end, IMGD, ENDD, 1)), seq.data() + 20);
  EXPECT_EQ(IffGetChunk(seq.data(), end, IMGD, ENDD, 2), nullptr);  // past the end marker
  EXPECT_EQ(IffGetChunk(seq.data() + 28, end, IMGD, ENDD, 0), nullptr);  // the end marker first
  struct Case {
    const char* what;
    u32 len;
  };
  const Case cases[] = {{"a length below 8", 4}, {"a length past the file", 400}};
  for (const Case& c : cases) {
    // A well-formed "IMGD" follows at offset 8 in both cases. The walk must stop at the bad length
    // rather than search on and find it.
    Bytes bad;
    chunk(bad, "CLUT", c.len, 0);
    chunk(bad, "IMGD", 8, 0);
    EXPECT_EQ(IffGetChunk(bad.data(), bad.data() + bad.size(), IMGD, ENDD, 0), nullptr) << c.what;
  }
  // The four bytes in range do match the wanted tag, but the length that belongs to it lies beyond
  // the end.
  EXPECT_EQ(IffGetChunk(seq.data(), seq.data() + 4, IMGD, ENDD, 0), nullptr);  // no whole header
}

}  // namespace
