// The movie compiler: scenes, the assembler and the listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "sndbank/sndbank.h"
#include "texfile/texfile.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/IvoxValidate.h"
#include "vmvc/vmvc.h"
#include "vmvdump/vmvdump.h"

using namespace ivoximg;

namespace {
// malloc(0) may return null, which would look like a failed allocation, so a request for no bytes
// asks for one.
void* Alloc(u32 n) { return std::malloc(n ? n : 1); }
void Free(void* p, u32) { std::free(p); }
}  // namespace

TEST(Vmvc, EverySampleCompilesValidatesAndLists) {
  for (const std::string& s : vmvc::SampleScenes()) {
    vmvc::Image img;
    std::string error;
    ASSERT_TRUE(vmvc::Compile(s, &img, &error)) << error;
    char why[200];
    bool canonical = false;
    // canonical starts out false, so the check below passes only if the validator sets it.
    EXPECT_TRUE(IvoxValidateImage(img.movie.data(), u32(img.movie.size()), img.constants.data(),
                                  u32(img.constants.size()), {Alloc, Free}, why, sizeof why, &canonical))
        << why;
    EXPECT_TRUE(canonical);
    std::string text;
    // A refused dump leaves its reason in text, so the same string serves as the failure message.
    EXPECT_TRUE(vmvdump::Dump(img.movie.data(), u32(img.movie.size()), img.constants.data(),
                              u32(img.constants.size()), &text))
        << text;
    std::vector<u8> file;
    ASSERT_TRUE(vmvc::WriteMovieFile(img, &file, &error)) << error;
    std::vector<u8> movie;
    // Entry 0 of the movie file is the movie image; writing and extracting must give back the same
    // bytes.
    ASSERT_TRUE(resfile::Extract(file, 0, movie));
    EXPECT_EQ(movie, img.movie);
  }
}

TEST(Vmvc, TheOpcodeSampleUsesEveryOpcodeAndListsEachByName) {
  vmvc::Image img;
  std::string error;
  // The sample is picked by its position, so reordering the sample scenes changes what this test
  // covers.
  ASSERT_TRUE(vmvc::Compile(vmvc::SampleScenes()[1], &img, &error)) << error;
  std::string text;
  ASSERT_TRUE(vmvdump::Dump(img.movie.data(), u32(img.movie.size()), img.constants.data(), u32(img.constants.size()),
                            &text))
      << text;
  for (int op = 1; op < kIvoxNumOpcodes; ++op) {
    const char* name = IvoxOpcode(u8(op)).name;
    // Opcode values without a name have nothing to look for in the listing.
    if (!name) continue;
    // The two leading spaces tie the match to the start of an instruction, so Pop is not found in
    // the tail of DictCallMethodPop.
    EXPECT_NE(text.find(std::string("  ") + name), std::string::npos) << name;
  }
  EXPECT_NE(text.find("DefineFunction \"f\" \"a\" \"b\""), std::string::npos);
  // One Push carries a text, an integer, a float (marked f), both booleans, undefined, a register
  // and a dictionary index, so the listing form of each operand kind is pinned.
  EXPECT_NE(text.find("Push \"x\" 1 2.5f true false undefined r1 d0"), std::string::npos);
}

TEST(Vmvc, ConstantsAreNumberedInWalkOrderOnePerItem) {
  vmvc::Image img;
  std::string error;
  // The first stream pushes "a" twice and the second pushes 7, so walking the streams in order
  // gives items 0 and 1 to the texts and item 2 to the number.
  ASSERT_TRUE(vmvc::Compile("frame { actions { Push \"a\" \"a\" } actions { Push 7 } }", &img, &error)) << error;
  const u32 n = (u32(img.constants.size()) - kConstHeaderSize) / kConstItemSize;
  // Equal values are not merged into one item: the two "a" count separately, which makes at least
  // three with the 7.
  EXPECT_GE(n, 3u);
  EXPECT_EQ(plat::be32(&img.constants[kConstHeaderSize + 16]), 7u);  // item 2: the integer 7
  // Items are eight bytes apart, so +4 and +12 are the same word of items 0 and 1. It matches
  // because the text itself is stored once.
  EXPECT_EQ(plat::be32(&img.constants[kConstHeaderSize + 4]), plat::be32(&img.constants[kConstHeaderSize + 12]))
      << "one text for both items";
}

TEST(Vmvc, ShapesBecomeRenderUnitsOfTriangles) {
  vmvc::Image img;
  std::string error;
  ASSERT_TRUE(vmvc::Compile("shape r rect 0 0 10 5 fill #80FF0000\nshape e ellipse 0 0 4 4\n"
                            "shape l polygon 0 0 10 0 10 10 5 3 0 10",
                            &img, &error))
      << error;
  ASSERT_EQ(img.assets.size(), 3u);
  const std::vector<u8>& r = img.assets[0].data;
  EXPECT_EQ(img.assets[0].id, 1u);
  EXPECT_EQ(img.assets[0].type, 0u);
  EXPECT_EQ(plat::be16(&r[0]), 1);  // chunks
  EXPECT_EQ(plat::be16(&r[2]), 1);  // styles
  // An outline of n corners splits into n - 2 triangles: 2 for the rectangle here, 3 for the
  // pentagon below. The ellipse's 30 is what 32 corners would give.
  EXPECT_EQ(plat::be16(&r[4]), 2);  // triangles
  EXPECT_EQ(plat::be32(&r[8]), 2u);  // solid
  // The scene writes the colour alpha first (#80FF0000), but the unit stores alpha last, so 0x80
  // moves from the front to byte 19.
  EXPECT_EQ(r[16], 0xFF);  // red, green, blue, alpha
  EXPECT_EQ(r[19], 0x80);
  // The two counts take 4 bytes, the single chunk and style 44 together, and each triangle 24: 4 +
  // 44 + 48 = 96.
  EXPECT_EQ(r.size(), 2u + 2 + 44 + 2 * 24);
  EXPECT_EQ(plat::be16(&img.assets[1].data[4]), 30);
  EXPECT_EQ(plat::be16(&img.assets[2].data[4]), 3);  // a concave pentagon
  std::vector<u8> file;
  ASSERT_TRUE(vmvc::WriteMovieFile(img, &file, &error));
  std::vector<u8> table;
  // Entry 2 is the asset table, which opens with the number of assets; the assets' own data starts
  // at entry 3, in the order of img.assets.
  ASSERT_TRUE(resfile::Extract(file, 2, table));
  EXPECT_EQ(plat::be32(&table[0]), 3u);
  std::vector<u8> unit;
  ASSERT_TRUE(resfile::Extract(file, 3, unit));
  EXPECT_EQ(unit, r);
}

TEST(Vmvc, ErrorsNameTheirLine) {
  struct Case {
    const char* source;
    const char* error;
  };
  const Case kCases[] = {
      {"shape a rect 0 0 1\n", "line 1: number expected"},
      {"shape a rect 0 0 1 1\nshape a rect 0 0 1 1", "line 2: character a defined twice"},
      {"frame {\n place nothing depth 1 }", "unknown character nothing"},
      {"frame { actions {\n Jump 3 } }", "line 2: unknown instruction 'Jump'"},
      {"frame { actions { BranchAlways nowhere } }", "line 1: unknown label nowhere"},
      {"shape p polygon 0 0 1 0 2 0 3 0", "polygon cannot be filled"},
      {"text t box 0 0 1 1 \"x", "line 1: unterminated text"},
      {"rate 0", "rate must be between"},
      {"shape b rect 0 0 1 1\ncontrol c \"fenraImage\" b {\n nLib 3 }", "line 3: a control property starts with '_'"},
      {"shape b rect 0 0 1 1\ncontrol c \"fenraImage\" b { _nLib three }", "number or text expected, found 'three'"},
      {"shape b rect 0 0 1 1\ncontrol c fenraImage b", "line 2: text expected"},
      {"control c \"fenraFmv\" nothing\nframe { place c depth 1 }", "unknown character nothing"},
  };
  for (const Case& c : kCases) {
    // Image and error are fresh for each case, so a message left by an earlier case cannot satisfy
    // the search.
    vmvc::Image img;
    std::string error;
    EXPECT_FALSE(vmvc::Compile(c.source, &img, &error)) << c.source;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.source << " gave " << error;
  }
}

TEST(Vmvc, PlacesCarryRotationColourOffsetsAndAMorphRatio) {
  vmvc::Image img;
  std::string error;
  ASSERT_TRUE(vmvc::Compile("shape a rect 0 0 10 10\nshape b rect 0 0 20 5\nmorph m a b\n"
                            "frame { place m depth 7 at 3 4 scale 2 rotate 90 color 1 0.5 1 1 add 0 0.2 0 0.5 "
                            "ratio 0.25 }",
                            &img, &error))
      << error;
  const std::vector<u8>& mv = img.movie;
  size_t rec = 0;
  // Finds the place record by its control type and, two words on, its depth; 7 is chosen as the
  // mark to look for. The i + 12 bound keeps that third word inside the image, and rec stays 0 if
  // nothing matches.
  for (size_t i = 0; i + 12 <= mv.size(); i += 4)
    if (plat::be32(&mv[i]) == kCtlPlace && plat::be32(&mv[i + 8]) == 7) rec = i;
  ASSERT_NE(rec, 0u);
  // The flags are compared whole: the ratio sets no flag of its own, though its value is stored in
  // the record.
  EXPECT_EQ(plat::be32(&mv[rec + kPlaceFlags]), kPlaceHasChar | kPlaceHasMatrix | kPlaceHasColour);
  const float want[6] = {0, 2, -2, 0, 3, 4};  // scale 2, then a quarter turn clockwise
  // The first four values are 2cos 90, 2sin 90, -2sin 90 and 2cos 90, and the last two are the
  // position. The tolerance is there because the cosine of a quarter turn need not come out as
  // exactly 0.
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(plat::bef32(&mv[rec + kPlaceMatrix + 4 * k]), want[k], 1e-5f) << k;
  // The scene gives red, green, blue, alpha, while the record puts alpha first. Fractions scale by
  // 255 and round: 0.5 gives 127.5, stored as 128, and 0.2 gives 51.
  const u8 colour[8] = {255, 255, 128, 255, 128, 0, 51, 0};  // alpha, red, green, blue; multiply then add
  for (int k = 0; k < 8; ++k) EXPECT_EQ(mv[rec + kPlaceColour + k], colour[k]) << k;
  // 0.25 is exact in binary, so plain equality holds here.
  EXPECT_EQ(plat::bef32(&mv[rec + kPlaceRatio]), 0.25f);

  EXPECT_FALSE(vmvc::Compile("shape a rect 0 0 1 1\nframe { place a depth 1 ratio 2 }", &img, &error));
  EXPECT_NE(error.find("a ratio runs from 0 to 1"), std::string::npos) << error;
}

TEST(Vmvc, TexturedShapesNameTheirImageAndWrapMode) {
  vmvc::Image img;
  std::string error;
  ASSERT_TRUE(vmvc::Compile("image pic\nshape c rect 0 0 8 8 texture pic clamped\n"
                            "shape w rect 0 0 8 8 fill #80FFFFFF texture pic wrapped\nshape s rect 0 0 8 8",
                            &img, &error))
      << error;
  // Four characters are defined but only the shapes yield assets: an image without a file carries
  // no data.
  ASSERT_EQ(img.assets.size(), 3u);
  struct Want {
    u32 type, texture;
    // The style type is 0 for clamped, 1 for wrapped and 2 for a plain fill. The image is defined
    // first, so its character index is 1; the plain shape has all bits set in place of an index.
    float a;
  } const kWant[3] = {{0, 1, 1.0f}, {1, 1, 1.0f}, {2, 0xFFFFFFFFu, 0.0f}};
  for (int i = 0; i < 3; ++i) {
    const std::vector<u8>& r = img.assets[size_t(i)].data;
    EXPECT_EQ(plat::be32(&r[8]), kWant[i].type) << i;
    EXPECT_EQ(plat::be32(&r[20]), kWant[i].texture) << i;
    EXPECT_EQ(plat::bef32(&r[24]), kWant[i].a) << i;  // texel per unit
  }
  EXPECT_FALSE(vmvc::Compile("image pic\nshape c rect 0 0 8 8 texture pic tiled", &img, &error));
  EXPECT_NE(error.find("clamped or wrapped expected"), std::string::npos) << error;
}

// An image read from a PNG file becomes the movie's texture asset: a texture
// library of one RGBA8 texture, type 1 under the image's character index.
TEST(Vmvc, PngImagesBecomeTextureLibraries) {
  const std::string dir = ::testing::TempDir() + "/vmvc_png";
  std::filesystem::create_directories(dir);
  texfile::Image px;
  px.Width = 2, px.Height = 2;
  // Four different texels, one of them half transparent, so a swapped channel, a swapped row or a
  // lost alpha would change the bytes.
  px.Rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
  std::vector<u8> png;
  ASSERT_TRUE(texfile::EncodePng(px, &png));
  std::ofstream(dir + "/pic.png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

  const std::string scene = "image pic png \"pic.png\"\nshape s rect 0 0 4 4 texture pic clamped\nframe { place s depth 1 }";
  vmvc::Image img;
  std::string error;
  // The scene names its file relative to the directory passed as the last argument.
  ASSERT_TRUE(vmvc::Compile(scene, &img, &error, &dir)) << error;
  const vmvc::Image::Asset* tex = nullptr;
  for (const auto& a : img.assets)
    if (a.type == 1) tex = &a;
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(tex->id, 1u) << "the image is character 1";
  texfile::Texture t;
  t.Name = "pic", t.Format = 6, t.Pixels = px;
  std::vector<u8> want;
  // The expected asset is built straight from the pixels, without the PNG, so equal bytes show
  // that decoding lost nothing.
  ASSERT_TRUE(texfile::BuildMaterialFile({t}, {}, &want, &error)) << error;
  EXPECT_EQ(tex->data, want);

  // The movie file's asset table lists it as a texture.
  std::vector<u8> file, table;
  ASSERT_TRUE(vmvc::WriteMovieFile(img, &file, &error)) << error;
  ASSERT_TRUE(resfile::Extract(file, 2, table));
  bool listed = false;
  for (u32 i = 0, n = plat::be32(&table[0]); i < n; ++i)
    listed |= plat::be32(&table[4 + i * 8]) == 1 && plat::be32(&table[8 + i * 8]) == 1;
  EXPECT_TRUE(listed);

  // Errors: a missing file with its line, and no files read without a directory.
  EXPECT_FALSE(vmvc::Compile("shape s rect 0 0 1 1\nimage p png \"none.png\"", &img, &error, &dir));
  // rfind with position 0 tests for a prefix: the message must begin with the scene's line and the
  // file name.
  EXPECT_EQ(error.rfind("line 2: none.png", 0), 0u) << error;
  EXPECT_FALSE(vmvc::Compile(scene, &img, &error));
  EXPECT_NE(error.find("image files need the scene's directory"), std::string::npos) << error;
}

// A sound from a sample-bank source becomes the movie's sound asset.
TEST(Vmvc, SoundBanksBecomeSoundAssets) {
  const std::string dir = ::testing::TempDir() + "/vmvc_bank";
  std::filesystem::create_directories(dir);
  const std::string source = "patch click\nlayer\ntone sine 440 20\n";
  std::ofstream(dir + "/click.bank") << source;
  vmvc::Image img;
  std::string error;
  ASSERT_TRUE(vmvc::Compile("sound click bank \"click.bank\"\nframe { startsound click }", &img, &error, &dir)) << error;
  ASSERT_EQ(img.assets.size(), 1u);
  EXPECT_EQ(img.assets[0].id, 1u);
  // Sound assets have type 2, next to 0 for shapes and 1 for textures.
  EXPECT_EQ(img.assets[0].type, 2u);
  sndbank::Bank bank;
  std::vector<u8> want;
  ASSERT_TRUE(sndbank::ParseSource(source, dir, &bank, &error)) << error;
  ASSERT_TRUE(sndbank::Build(bank, &want, &error)) << error;
  EXPECT_EQ(img.assets[0].data, want);

  std::ofstream(dir + "/bad.bank") << "layer\n";
  EXPECT_FALSE(vmvc::Compile("\nsound s bank \"bad.bank\"", &img, &error, &dir));
  EXPECT_EQ(error.rfind("line 2: bad.bank: ", 0), 0u) << error;
  EXPECT_FALSE(vmvc::Compile("sound s bank \"click.bank\"", &img, &error));
}

// Texts pushed more than once are named by dictionary index, in the fused
// dictionary forms where there is one; a text used once stays in place, and
// the value of x++ passes through a register. Pushes in a row become one.
TEST(Vmvc, RepeatedNamesGoIntoTheDictionary) {
  std::string assembly, error;
  ASSERT_TRUE(vmvc::CompileScript("var s = 0; for (var i = 0; i < 3; i++) s = s + i;\n"
                                  "var o = {x: 1}; o.x = o.x + 1; o.go(); r = o.go(o.x++); trace(\"once\");",
                                  &assembly, &error))
      << error;
  // Entries are ordered by use, not by first appearance: o occurs 6 times in the script, i and x 4
  // times, s 3 times and go twice, although s comes first in the source.
  EXPECT_EQ(assembly.rfind("DefineDictionary \"o\" \"i\" \"x\" \"s\" \"go\"\n", 0), 0u) << assembly;
  // The numbers index that dictionary: 1 is i, 2 is x, 3 is s, 4 is go. A call whose result is
  // dropped ends in Pop, the one assigned to r in SetVar. "Push r1 1" passes the saved old value
  // of o.x and the argument count; "Push d0 d2 1 1" covers o, x, the value 1 and the count of one
  // property.
  for (const char* fused : {"StringDictByteGetVar 1\n", "StringDictByteGetMember 2\n", "PushStringDictByte 3\n",
                            "DictCallMethodPop 4\n", "DictCallMethodSetVar 4\n", "StoreRegister 1\n", "Push r1 1\n",
                            "Push \"once\"\n", "Push d0 d2 1 1\n"})
    EXPECT_NE(assembly.find(fused), std::string::npos) << fused << assembly;
  EXPECT_EQ(assembly.find("Push \"s\""), std::string::npos) << assembly;
  vmvc::Code code;
  // The generated text must also be valid input for the assembler.
  EXPECT_TRUE(vmvc::Assemble(assembly, &code, &error)) << error;

  // Without a repeat there is no dictionary.
  ASSERT_TRUE(vmvc::CompileScript("trace(a);", &assembly, &error));
  EXPECT_EQ(assembly.find("DefineDictionary"), std::string::npos) << assembly;
}
