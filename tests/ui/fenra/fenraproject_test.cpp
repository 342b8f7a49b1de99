/*
 * Checks how a movie name leads to an open movie file. The name is hashed, the hash is searched in
 * the project table, and the entry found gives the group file and the resource inside it; loads
 * are then counted per movie and per group. Damaged tables must be refused before any lookup. The
 * remaining tests cover the asset table of a movie and the check of scene texts against the font
 * list.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "fenra_fixture.h"
#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "ui/host/fenra.h"
#include "vuiproj/vuiproj.h"

namespace {

// The 32-bit FNV-1 hash, which multiplies before the xor. It takes the text as it stands, so the
// expected strings below are already in lower case with backslashes. An empty string gives the
// start value.
u32 Fnv(const char* s) {
  u32 h = 0x811C9DC5u;
  for (; *s; ++s) h = (h * 16777619u) ^ u8(*s);
  return h;
}

// Only the last three components count, so a/b/c/d and x/b/c/d share one hash and could not be
// told apart in a project. A dot cuts the name as well: menu.xyz hashes as yz, with or without a
// folder in front.
TEST(FenraHash, HashesTheLastThreeComponentsWithoutCaseOrSlashKind) {
  struct Case {
    const char* name;
    const char* hashed;
  } cases[] = {
      {"Screens/Temp/CarDam", "screens\\temp\\cardam"},
      {"screens\\temp\\cardam", "screens\\temp\\cardam"},
      {"../../screens/temp/CarDam", "screens\\temp\\cardam"},
      {"a/b/c/d", "b\\c\\d"},
      {"x/b/c/d", "b\\c\\d"},
      {"../main", "main"},
      {"main", "main"},
      {"menu.xyz", "yz"},
      {"screens/menu.xyz", "yz"},
      {"", ""},
      {"tests/menu", "tests\\menu"},
  };
  for (const Case& c : cases) EXPECT_EQ(FenraProject::HashMovieName(c.name), Fnv(c.hashed)) << c.name;
  EXPECT_EQ(FenraProject::HashMovieName(""), 0x811C9DC5u);
}

// The movies have no data, since only the table is built. EXPECT is used because ASSERT cannot
// stand in a function that returns a value.
std::vector<u8> Table(const std::vector<std::string>& names) {
  vuiproj::Group g{"G.DAT", {}};
  for (const std::string& n : names) g.movies.push_back({n, {}});
  std::vector<u8> t;
  std::string error;
  EXPECT_TRUE(vuiproj::ProjectTable({g}, &t, &error)) << error;
  return t;
}

// Copies the bytes into a block of the engine's heap, so FenraTestEnv must have run. The block is
// at least 4 bytes long, but OpenTable is told the true size.
bool OpenBytes(FenraProject* p, const std::vector<u8>& t) {
  void* block = MemAllocMem(u32(t.size() ? t.size() : 4), 0, 0);
  if (!t.empty()) std::memcpy(block, t.data(), t.size());
  return p->OpenTable(block, u32(t.size()));
}

TEST(FenraProjectTable, BinarySearchFindsEveryMovieAndNothingElse) {
  FenraTestEnv();
  std::vector<std::string> names;
  for (int i = 0; i < 37; ++i) names.push_back("screens/m" + std::to_string(i));
  FenraProject p;
  ASSERT_TRUE(OpenBytes(&p, Table(names)));
  for (const std::string& n : names) {
    FenraProjMovieT* m = p.FindMovie(FenraProject::HashMovieName(n.c_str()));
    ASSERT_NE(m, nullptr) << n;
    EXPECT_EQ(m->uGroupIdx, 0);
    // The table is sorted by hash, not by name, so the resource index is what leads back to the
    // movie's place in its group.
    EXPECT_EQ(names[m->uResourceIdx], n);
  }
  // The smallest and the largest key drive the search to both ends of the table.
  EXPECT_EQ(p.FindMovie(0), nullptr);
  EXPECT_EQ(p.FindMovie(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(p.FindMovie(FenraProject::HashMovieName("screens/absent")), nullptr);
  EXPECT_STREQ(p.Table()->aGroups[0].strFileName, "G.DAT");

  // A table without movies is valid: it opens, and the search ends with nothing found.
  FenraProject empty;
  ASSERT_TRUE(OpenBytes(&empty, Table({})));
  EXPECT_EQ(empty.FindMovie(FenraProject::HashMovieName("a")), nullptr);
}

TEST(FenraProjectTable, DamagedTablesAreRefused) {
  FenraTestEnv();
  const std::vector<u8> good = Table({"a", "b", "c"});
  ASSERT_EQ(FenraProject::CheckTable(good.data(), u32(good.size())), nullptr);
  // The edits rely on the table's big-endian layout: group count at 0, movie count at 2, offsets
  // of the groups and movies at 4 and 8, and the first group's name offset at 12. A movie entry
  // takes 16 bytes, with its key first and its group index at +4. Index 1 is already too high, as
  // there is one group.
  struct Case {
    const char* what;
    void (*edit)(std::vector<u8>&);
  } cases[] = {
      {"short", [](std::vector<u8>& t) { t.resize(8); }},
      {"movies past the end", [](std::vector<u8>& t) { plat::put_be16(&t[2], 400); }},
      {"groups past the end", [](std::vector<u8>& t) { plat::put_be16(&t[0], 400); }},
      {"group offset huge", [](std::vector<u8>& t) { plat::put_be32(&t[4], 0xFFFFFFF0u); }},
      {"name outside", [](std::vector<u8>& t) { plat::put_be32(&t[12], 0x7FFFFFF0u); }},
      {"name unterminated", [](std::vector<u8>& t) { t.back() = 'x', t[t.size() - 2] = 'x', t[t.size() - 3] = 'x'; }},
      {"group index", [](std::vector<u8>& t) { plat::put_be16(&t[plat::be32(&t[8]) + 4], 1); }},
      {"keys unsorted",
       [](std::vector<u8>& t) {
         // Swaps the keys of the first two movies. Every offset stays valid, but the binary search
         // needs ascending keys and could miss a movie.
         const u32 mo = plat::be32(&t[8]);
         const u32 k0 = plat::be32(&t[mo]);
         plat::put_be32(&t[mo], plat::be32(&t[mo + 16]));
         plat::put_be32(&t[mo + 16], k0);
       }},
  };
  for (const Case& c : cases) {
    std::vector<u8> t = good;
    c.edit(t);
    // Pad names so the unterminated case has no NUL left.
    if (std::string(c.what) == "name unterminated")
      for (size_t i = plat::be32(&t[12]); i < t.size(); ++i) t[i] = 'x';
    EXPECT_NE(FenraProject::CheckTable(t.data(), u32(t.size())), nullptr) << c.what;
    FenraProject p;
    EXPECT_FALSE(OpenBytes(&p, t)) << c.what;
    EXPECT_FALSE(p.IsOpen());
  }
}

const char kSceneA[] = R"(movie "tests/a"
shape box rect 0 0 10 10 fill #FF0000
frame { place box depth 1 }
)";
// The two shapes become the two assets that the animation test counts; the first one's bounds and
// colour there come from this 20 x 20 green box.
const char kSceneB[] = R"(movie "tests/b"
shape box rect 0 0 20 20 fill #00FF00
shape dot ellipse 5 5 4 4 fill #800000FF
frame { place box depth 1; place dot depth 2 }
)";

// Each test writes the files again and opens a project of its own, so all reference counts start
// afresh.
class FenraProjectFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    FenraTestEnv();
    ASSERT_TRUE(FenraPutProject("UIGROUP0.DAT", {kSceneA, kSceneB}, "UI_PROJT.DAT"));
    ASSERT_TRUE(p.Open("UI_PROJT.DAT", MEM_HEAP_MAIN));
  }
  FenraProjMovieT* Movie(const char* name) { return p.FindMovie(FenraProject::HashMovieName(name)); }
  FenraProject p;
};

TEST_F(FenraProjectFiles, LoadsCountAndCloseFilesByReference) {
  FenraProjMovieT* a = Movie("tests/a");
  // Finds b only if the other spelling of tests/a led to the same entry; otherwise b is null and
  // the assert below fails.
  FenraProjMovieT* b = Movie("Tests\\A") == a ? Movie("tests/b") : nullptr;
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  u32 size = 0;
  ResFileT* f1 = p.LoadMovie("tests/a", &size);
  ASSERT_NE(f1, nullptr);
  EXPECT_GT(size, 0u);
  EXPECT_EQ(p.LoadMovie(a, nullptr), f1);  // opened once
  EXPECT_EQ(a->uRefCount, 2);
  EXPECT_EQ(p.Table()->aGroups[0].uRefCount, 3);  // open + two loads
  p.CloseGroup(0);                                // still used: nothing happens
  EXPECT_NE(p.GroupFile(0), nullptr);
  p.UnloadMovie(a);
  EXPECT_NE(p.MovieFile(a), nullptr);
  // The last unload closes the movie and also drops the group's opening count, so the group goes
  // from 3 to 0 without another CloseGroup.
  p.UnloadMovie(a);
  EXPECT_EQ(p.MovieFile(a), nullptr);
  EXPECT_EQ(p.GroupFile(0), nullptr);
  EXPECT_EQ(p.Table()->aGroups[0].uRefCount, 0);
  p.UnloadMovie(a);  // unmatched: the counts do not wrap
  EXPECT_EQ(a->uRefCount, 0);
  EXPECT_EQ(p.LoadMovie("tests/none", nullptr), nullptr);
}

TEST_F(FenraProjectFiles, PreloadKeepsTheMovieAndDropsOnlyItsAssets) {
  FenraProjMovieT* b = Movie("tests/b");
  p.PreloadGroup(0);
  EXPECT_EQ(b->uPreloadCount, 1);
  ResFileT* f = p.MovieFile(b);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(p.LoadMovie(b, nullptr), f);
  // Loads everything in the file, so that the checks after the unload show what was dropped and
  // what was kept.
  for (u32 i = 0; i < ResGetNumResources(f); ++i) ASSERT_NE(ResLoad(f, i, MEM_HEAP_MAIN), nullptr);
  p.UnloadMovie(b);
  EXPECT_EQ(p.MovieFile(b), f);
  // The preload still holds the movie, so its first three resources stay loaded. The assets start
  // at index 3 and are freed.
  EXPECT_TRUE(ResIsLoaded(f, 0) && ResIsLoaded(f, 1) && ResIsLoaded(f, 2));
  for (u32 i = 3; i < ResGetNumResources(f); ++i) EXPECT_FALSE(ResIsLoaded(f, i)) << i;
  p.ReleasePreloads();
  EXPECT_EQ(p.MovieFile(b), nullptr);
  EXPECT_EQ(p.GroupFile(0), nullptr);
}

TEST_F(FenraProjectFiles, AnimationLoadsItsTablesAndAssets) {
  FenraAnimation* a = FenraAnimation::Create(&p, "tests/b");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a->GetMovieData(), nullptr);
  EXPECT_NE(a->GetConstData(), nullptr);
  ASSERT_EQ(a->m_iNumAssets, 2);
  auto* u = static_cast<FenraRenderUnit*>(a->LoadAsset(s32(a->m_pAssets[0].m_uID)));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->m_eType, ASSET_TYPE_RENDER_UNIT);
  EXPECT_EQ(u->m_LocalBounds.m_fLeft, 0.0f);
  EXPECT_EQ(u->m_LocalBounds.m_fBottom, 20.0f);
  FenraRenderUnitColor c;
  u->GetStyleColor(0, 0, &c);
  EXPECT_EQ(c.m_uGreen, 255);
  EXPECT_EQ(c.m_uAlpha, 255);
  // The caller owns a loaded asset and deletes it itself, here before the animation it came from.
  FenraDelete(static_cast<FenraAsset*>(u));
  EXPECT_EQ(a->LoadAsset(999), nullptr);  // not in the table
  EXPECT_NE(std::string(FenraLastMessage()).find("999"), std::string::npos);
  // Deleting the animation gives up its load of the movie, which was the only one, so the file
  // closes.
  FenraDelete(a);
  EXPECT_EQ(p.MovieFile(Movie("tests/b")), nullptr);

  EXPECT_EQ(FenraAnimation::Create(&p, "tests/nothere"), nullptr);
  EXPECT_NE(std::string(FenraLastMessage()).find("not in the project"), std::string::npos);
}

TEST(FenraAssetTable, CountsAreCheckedAgainstTableAndFile) {
  // A 4-byte count followed by 8 bytes for each of two assets, 20 bytes in all.
  std::vector<u8> t(4 + 2 * 8, 0);
  plat::put_be32(&t[0], 2);
  // Assets follow the movie's three own resources, so two of them need a file of 3 + 2 = 5
  // resources.
  EXPECT_EQ(FenraCheckAssetTable(t.data(), u32(t.size()), 5), nullptr);
  EXPECT_NE(FenraCheckAssetTable(t.data(), u32(t.size()), 4), nullptr);   // file lacks asset 1
  EXPECT_NE(FenraCheckAssetTable(t.data(), u32(t.size()) - 1, 5), nullptr);
  // At 8 bytes an entry this count makes 0x100000000 bytes, which wraps to 0 in 32 bits. A check
  // that multiplied in 32 bits would let it pass.
  plat::put_be32(&t[0], 0x20000000u);
  EXPECT_NE(FenraCheckAssetTable(t.data(), u32(t.size()), 5), nullptr);
  plat::put_be32(&t[0], 1);
  plat::put_be32(&t[8], 7);  // unknown type
  EXPECT_NE(FenraCheckAssetTable(t.data(), u32(t.size()), 5), nullptr);
  EXPECT_NE(FenraCheckAssetTable(t.data(), 3, 5), nullptr);
}

}  // namespace

namespace {

// Every text of the front end's movies is in a font and size FONTS.DAT lists;
// a scene asking for another size or an unknown font is refused with its line.
TEST(VuiProjFonts, FrontEndTextsUseTheListedFontsOnly) {
  const std::vector<vuiproj::FontSize> fonts = {{"Velo Sans", 20}, {"Velo Sans Outline", 24}};
  std::string error;
  for (const auto& group : vuiproj::SampleGroups())
    for (const std::string& scene : group.second) EXPECT_TRUE(vuiproj::CheckFonts(scene, fonts, &error)) << error;
  const struct {
    const char* scene;
    const char* why;
  } kRefused[] = {
      {"movie \"a\"\nfont body \"Velo Sans\"\ntext t box 0 0 9 9 font body height 24\n",
       "a: line 3: text in \"Velo Sans\" at size 24, which FONTS.DAT lacks"},
      {"movie \"b\"\nfont body \"Other\"\ntext t box 0 0 9 9 font body height 20\n",
       "b: line 3: text in \"Other\" at size 20, which FONTS.DAT lacks"},
      {"movie \"c\"\ntext t box 0 0 9 9 font none height 20\n", "c: line 2: text in an unknown font \"none\""},
      {"movie \"d\"\nfont body \"Velo Sans\"\nstatictext s box 0 0 9 9 { run body height 20 at 0 0 glyphs 0:1 "
       "run body height 18 at 0 0 glyphs 0:1 }\n",
       "d: line 3: text in \"Velo Sans\" at size 18, which FONTS.DAT lacks"},
  };
  for (const auto& c : kRefused) {
    error.clear();
    EXPECT_FALSE(vuiproj::CheckFonts(c.scene, fonts, &error)) << c.scene;
    EXPECT_EQ(error, c.why);
  }
  // The list as FONTS.DAT holds it.
  std::vector<u8> list = {0, 2, 9, 'V', 'e', 'l', 'o', ' ', 'S', 'a', 'n', 's', 20, 1, 'X', 24};
  // A two-byte count, then for each font the length of its name, the name and the size: 9, Velo
  // Sans, 20 and 1, X, 24.
  resfile::Options opt;
  opt.Compress = false;
  std::vector<u8> image;
  ASSERT_TRUE(resfile::Build({{"fontlist", list, 0}}, opt, image, &error));
  std::vector<vuiproj::FontSize> read;
  ASSERT_TRUE(vuiproj::ReadFontList(image, &read, &error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].name, "Velo Sans");
  EXPECT_EQ(read[0].size, 20);
  EXPECT_EQ(read[1].name, "X");
  EXPECT_EQ(read[1].size, 24);
  // Cuts off the X and its size. The count still promises two fonts, and the second now ends after
  // its length byte, so reading must fail.
  list.resize(list.size() - 2);
  ASSERT_TRUE(resfile::Build({{"fontlist", list, 0}}, opt, image, &error));
  EXPECT_FALSE(vuiproj::ReadFontList(image, &read, &error));
}

}  // namespace
