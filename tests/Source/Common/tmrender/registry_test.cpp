// Models, registries and names: wildcards, path splitting and searching,
// compact removal, full tables, binding, clones and swappable parts.
#include <string>

#include "tm_fixture.h"

namespace {

using namespace tmtest;

// A star ends the comparison with a match once the text before it has agreed, and what follows it
// is ignored: "st*xyz" matches "stock". Without a star both names must end together, so "sto" does
// not match "stock".
TEST(TMName, WildcardComparison) {
  struct Case {
    const char* pattern;
    const char* name;
    u32 match;
  };
  const Case cases[] = {
      {"car*", "carbody", 1},  {"*", "", 1},           {"*", "anything", 1}, {"stock", "stock", 1},
      {"sto", "stock", 0},     {"stx", "stock", 0},    {"st*ck", "stuck", 1}, {"st*xyz", "stock", 1},
      {"stock", "sto", 0},     {"", "", 1},            {"", "a", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TMNameCompareWildcard(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST(TMName, PathSplitting) {
  struct Case {
    std::string path;
    u32 ok;
    const char* alias;
    const char* name;
  };
  // A path without a slash gets the alias "*", which as a pattern matches any library. A part of
  // 63 characters is accepted and one of 64 refuses the whole path, whichever side of the slash it
  // is on.
  const Case cases[] = {
      {"stock/OnePass", 1, "stock", "OnePass"},
      {"a/b/c", 1, "a", "b/c"},  // cut at the first slash
      {"OnePass", 1, "*", "OnePass"},
      {std::string(63, 'x') + "/n", 1, "", "n"},
      {std::string(64, 'x') + "/n", 0, "", ""},  // longer parts find nothing
      {"lib/" + std::string(64, 'n'), 0, "", ""},
  };
  for (const Case& c : cases) {
    char alias[TM_NAME_PART], name[TM_NAME_PART];
    EXPECT_EQ(TMNameSplitPath(c.path.c_str(), alias, name), c.ok) << c.path;
    // An empty alias in the table means that the alias is not compared, as in the 63-character
    // case.
    if (c.ok && c.alias[0]) {
      EXPECT_STREQ(alias, c.alias) << c.path;
    }
    if (c.ok) {
      EXPECT_STREQ(name, c.name) << c.path;
    }
  }
}

class Registry : public TmTest {};

TEST_F(Registry, CompactAddRemoveAndFull) {
  TMRegistry_T r{};
  // Three places; the 1 asks for compact storage, where the count starts at zero and grows with
  // each new name. With 0, as in the next test, the count is the size of the table from the start.
  TMRegistryAlloc(&r, 3, 1, 0);
  int a = 1, b = 2, c = 3, d = 4;
  EXPECT_EQ(TMRegistryAddEntry(&r, "a", &a), 1u);
  EXPECT_EQ(TMRegistryAddEntry(&r, "b", &b), 1u);
  EXPECT_EQ(TMRegistryAddEntry(&r, "c", &c), 1u);
  EXPECT_EQ(TMRegistryAddEntry(&r, "d", &d), 0u);  // full: refused
  EXPECT_EQ(TMRegistryGetNumEntries(&r), 3);
  EXPECT_EQ(TMRegistryAddEntry(&r, "b", &d), 1u);  // present: data replaced
  EXPECT_EQ(TMRegistryGetNumEntries(&r), 3);
  EXPECT_EQ(TMRegistryGetDataByName(&r, "b"), &d);
  TMRegistryRemoveEntryByIndex(&r, 0);
  EXPECT_EQ(TMRegistryGetNumEntries(&r), 2);
  // Removal moves the last entry, so indices kept by a caller can become stale: "c" went from 2 to
  // 0.
  EXPECT_EQ(TMRegistryGetDataByIndex(&r, 0), &c);  // the last entry fills the hole
  EXPECT_EQ(TMRegistryGetDataByIndex(&r, 2), nullptr);
  TMRegistryRemoveEntryByName(&r, "zz");  // absent: nothing happens
  // The entry "b" has held &d since its data was replaced, so this removes "b" and leaves "c"
  // alone at index 0.
  TMRegistryRemoveEntryByData(&r, &d);
  EXPECT_EQ(TMRegistryGetNumEntries(&r), 1);
  EXPECT_EQ(TMRegistryGetIndexByData(&r, &c), 0);
  // The encoded index for 5 is an index, not a name.
  EXPECT_EQ(TMRegistryGetIndexByName(&r, TMEncodeIndex(5)), 5);
  // A path search takes text; an encoded index finds nothing there.
  EXPECT_EQ(TMRegistrySearchPath(&r, TMEncodeIndex(5)), nullptr);
  TMRegistryFree(&r);
  EXPECT_EQ(r.MaxEntries, 0);
}

TEST_F(Registry, FixedSlotsRefuseOutsideTheTable) {
  TMRegistry_T r{};
  TMRegistryAlloc(&r, 2, 0, 0);
  int a = 1;
  // Fixed slots count as entries before anything is set, and valid indices are 0 and 1.
  EXPECT_EQ(TMRegistryGetNumEntries(&r), 2);
  EXPECT_EQ(TMRegistrySetEntry(&r, 1, "one", &a), 1u);
  EXPECT_EQ(TMRegistrySetEntry(&r, 2, "two", &a), 0u);
  EXPECT_EQ(TMRegistrySetEntry(&r, -1, "neg", &a), 0u);
  EXPECT_EQ(TMRegistryGetIndexByName(&r, "one"), 1);
  EXPECT_EQ(TMRegistryGetIndexByName(&r, "two"), -1);
  TMRegistryFree(&r);
}

TEST_F(Registry, PathSearchThroughLibraries) {
  TMRegistry_T libs{}, stock{}, car{};
  TMRegistryAlloc(&libs, 4, 1, 1);
  TMRegistryAlloc(&stock, 2, 1, 0);
  TMRegistryAlloc(&car, 2, 1, 0);
  int onePass = 1, carOnePass = 2, shiny = 3;
  TMRegistryAddEntry(&stock, "OnePass", &onePass);
  TMRegistryAddEntry(&car, "OnePass", &carOnePass);
  TMRegistryAddEntry(&car, "Shiny", &shiny);
  // "car" goes in before "stock", which decides that a bare "OnePass" gives the car's entry.
  TMRegistryAddEntry(&libs, "car", &car);
  TMRegistryAddEntry(&libs, "stock", &stock);
  struct Case {
    std::string path;
    void* want;
  };
  const Case cases[] = {
      {"stock/OnePass", &onePass},
      {"car/OnePass", &carOnePass},
      {"OnePass", &carOnePass},  // bare names search in registration order
      {"Shiny", &shiny},
      {"missing/Shiny", nullptr},  // an unknown alias finds nothing
      {"stock/Shiny", nullptr},
      {"st*/OnePass", &onePass},
      {std::string(70, 'c') + "/Shiny", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(TMRegistrySearchPath(&libs, c.path.c_str()), c.want) << c.path;
  // Freeing the outer registry does not free the registries it lists, so each is freed by itself.
  TMRegistryFree(&libs);
  TMRegistryFree(&stock);
  TMRegistryFree(&car);
}

TEST(TMMem, ArraysOfNothingAreNull) {
  gcmptool::Reset();
  EXPECT_EQ(TMMemAllocArray(0, 4), nullptr);
  EXPECT_EQ(TMMemAllocArray(4, 0), nullptr);
  // A negative count is treated like zero and must not turn into a huge unsigned size.
  EXPECT_EQ(TMMemAllocArray(-1, 4), nullptr);
  void* p = TMMemAllocArray(3, 8);
  EXPECT_NE(p, nullptr);
  TMMemFreeArray(p);
  TMMemFreeArray(nullptr);
}

class Models : public TmTest {};

// Geometry 0 uses material 1, "paint", and geometry 1 uses material 0, "glass". With swap, the
// part "hood" has a state of four references and one of none.
tmodel::Model WithSwap(bool swap) {
  tmodel::Model m;
  m.Info = "m";
  tmodel::Geometry g;
  g.Channels.push_back({GX_VA_POS, 1, GX_F32, 0, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0});
  g.Corners = {0, 1, 2};
  g.Material = 1;
  m.Geoms = {g, g};
  m.Geoms[1].Material = 0;
  m.Materials = {{"glass", "s", {}, {}}, {"paint", "s", {}, {}}};
  if (swap) m.Swaps.push_back({"hood", {{"clean", {0, 1, 1, 0}}, {"gone", {}}}});
  return m;
}

TEST_F(Models, BindingKeepsWhatANewImageLacks) {
  TMHeader_t* first = Load(WithSwap(true));
  TMHeader_t* second = Load(WithSwap(false));
  TMModel_T m{};
  TMModelBindModelRes(&m, first);
  TMSGHeader_t* swap = m.pSGHeader;
  ASSERT_NE(swap, nullptr);
  TMModelBindModelRes(&m, second);
  // The second image has no swap chunk, so the header from the first stays bound. The model then
  // points into both images, and both must outlive it.
  EXPECT_EQ(m.pSGHeader, swap);
  TMModelReset(&m);
  EXPECT_EQ(m.pSGHeader, nullptr);
  EXPECT_NE(m.pInfo, nullptr);  // kept by a reset
  // The result tells whether the image had the chunk: 0 for the missing swap header, 1 for the
  // geometry.
  EXPECT_EQ(TMModelBindModelChunk(&m, second, TMChunkId("Swap")), 0u);
  EXPECT_EQ(TMModelBindModelChunk(&m, second, TMChunkId("Geom")), 1u);
}

TEST_F(Models, ClonesHaveNoChannelOverrides) {
  TMModel_T m{}, clone{};
  TMModelBindModelRes(&m, Load(WithSwap(false)));
  TMModelAllocChannels(&m);
  ASSERT_NE(m.ppChannelData, nullptr);
  // Any pointer that is not null will do as an override here; it is not read.
  m.ppChannelData[0] = &m;
  TMModelClone(&clone, &m);
  // The clone shares the geometry but not the override table, which would otherwise have two
  // owners to free it.
  EXPECT_EQ(clone.ppChannelData, nullptr);
  EXPECT_EQ(clone.pGeometry, m.pGeometry);
  TMModelResetChannels(&m);
  // A reset clears the entries and keeps the table; freeing it also sets the pointer to null.
  EXPECT_EQ(m.ppChannelData[0], nullptr);
  TMModelFreeChannels(&m);
  EXPECT_EQ(m.ppChannelData, nullptr);
}

TEST_F(Models, RemapMaterialsByName) {
  TMModel_T m{};
  TMModelBindModelRes(&m, Load(WithSwap(false)));
  tmodel::Model other;
  other.Materials = {{"paint", "s", {}, {}}, {"chrome", "s", {}, {}}};
  TMModel_T o{};
  TMModelBindModelRes(&o, Load(other));
  // Geometry 0 goes from index 1 to 0, as "paint" comes first in the new list. A name the new list
  // lacks gives -1. The model then uses the new list, so its indices and list change together.
  TMModelRemapMaterials(&m, o.pMatDefList);
  EXPECT_EQ(m.pGeometry->pGeom.get()[0].iMaterial, 0);   // paint
  EXPECT_EQ(m.pGeometry->pGeom.get()[1].iMaterial, -1);  // glass is gone
  EXPECT_EQ(m.pMatDefList, o.pMatDefList);
}

TEST_F(Models, SwapPartsAndBoundedReferenceCopies) {
  TMModel_T m{};
  TMModelBindModelRes(&m, Load(WithSwap(true)));
  EXPECT_NE(TMSwapGetNode(m.pSGHeader, 0), nullptr);
  EXPECT_EQ(TMSwapGetNode(m.pSGHeader, 1), nullptr);
  EXPECT_EQ(TMSwapGetState(m.pSGHeader, 0, 2), nullptr);
  u16 refs[8] = {};
  EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, refs, 8, 0, 0), 4u);
  // The copy follows the stored order {0, 1, 1, 0} and keeps repeated references.
  EXPECT_EQ(refs[1], 1);
  u16 small[2] = {9, 9};
  EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, small, 2, 0, 0), 2u);  // never past the caller's room
  EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, refs, 8, 0, 1), 0u);
  EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, refs, 8, 3, 0), 0u);
  // A shortened list restores from the original count.
  TMSGState_t* s = TMSwapGetState(m.pSGHeader, 0, 0);
  // nGeomRefs decides how many references are copied, while nOrigGeomRefs keeps the number from
  // the file, so a part can be cut down and later restored.
  s->nGeomRefs = 1;
  EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, refs, 8, 0, 0), 1u);
  s->nGeomRefs = u16(s->nOrigGeomRefs);
  EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, refs, 8, 0, 0), 4u);
}

// A swap header whose reference list is gone (a damaged image relocates it
// to nothing) gives no references, whatever its states count.
TEST_F(Models, SwapStatesWithoutAReferenceListGiveNone) {
  TMModel_T m{};
  TMModelBindModelRes(&m, Load(WithSwap(true)));
  ASSERT_NE(m.pSGHeader, nullptr);
  m.pSGHeader->pSGGeomRefs = nullptr;
  // The sevens show whether anything is written to the caller's array. State 0 still counts four
  // references, so the missing list has to be checked as well as the count.
  u16 refs[4] = {7, 7, 7, 7};
  for (u32 s = 0; s < 2; ++s) EXPECT_EQ(TMSwapGetGeomRefs(m.pSGHeader, refs, 4, 0, s), 0u) << s;
  EXPECT_EQ(refs[0], 7);
}

}  // namespace
