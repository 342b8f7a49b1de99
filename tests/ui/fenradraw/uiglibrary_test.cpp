// The typed library table: entries on files (and on resources of RAM-based
// files), per-item references, unloading one, all or everything, background
// loads, and the texture nodes built from items.
#include <chrono>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "fenradraw_fixture.h"
#include "platform/gx.h"
#include "platform/vi.h"
#include "resfile/resfile.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"
#include "ui/host/uiglibrary.h"

namespace fenradraw {
namespace {

// A texture file of one w x h RGBA8 texture of one grey level.
std::vector<u8> TextureFile(u32 w, u32 h, u8 level) {
  texfile::Texture t;
  t.Format = GX_TF_RGBA8;
  t.Pixels.Width = w, t.Pixels.Height = h;
  t.Pixels.Rgba.assign(size_t(w) * h * 4, level);
  std::vector<u8> out;
  std::string error;
  EXPECT_TRUE(texfile::BuildMaterialFile({t}, {}, &out, &error)) << error;
  return out;
}

std::vector<u8> LibraryFile(const std::vector<std::vector<u8>>& items) {
  std::vector<resfile::Entry> entries;
  for (size_t i = 0; i < items.size(); ++i) entries.push_back({"item" + std::to_string(i), items[i]});
  std::vector<u8> file;
  EXPECT_TRUE(resfile::Build(entries, resfile::Options{}, file));
  return file;
}

void Put(const std::string& name, const std::vector<u8>& bytes) {
  ASSERT_TRUE(resfile::WriteFile(TestTempFolder("fenradraw") + "/" + name, bytes));
}

class UIGLibrary : public FenraDraw {
 protected:
  void SetUp() override {
    FenraDraw::SetUp();
    ASSERT_EQ(TexInit(MEM_HEAP_MAIN, 1, 1), 0u);
    const UIGLibrariesInitParms_t p = {3, 4, MEM_HEAP_MAIN};
    t = UIGLibraryInit(&p);
    ASSERT_NE(t, nullptr);
  }
  void TearDown() override {
    UIGLibraryShutdown(t);
    TexShutdown();
    FenraDraw::TearDown();
  }
  UIGLibraryInfo_t* t = nullptr;
};

TEST(UIGTexNode, PowerOfTwoRounding) {
  const struct { u32 v, want; } cases[] = {{320, 512}, {256, 256}, {1, 1}, {0, 0}, {3, 4}, {240, 256},
                                            {0x80000000u, 0x80000000u}, {0x80000001u, 0}};
  for (auto& c : cases) EXPECT_EQ(LLUIGTexNodeRoundToPowerOf2(c.v), c.want) << c.v;
}

TEST_F(UIGLibrary, TheTableHoldsRamBasedEntriesFirst) {
  EXPECT_EQ(t->uiMaxLibrary, 3u);
  EXPECT_EQ(t->uiMaxRamBased, 4u);
  EXPECT_EQ(t->pRamEntries + 4, t->pEntries);
  EXPECT_EQ(UIGLibraryLoadItem(t, 0, 0), nullptr);  // unset
  EXPECT_EQ(UIGLibraryLoadItem(t, 3, 0), nullptr);  // past the table
  EXPECT_NE(std::string(FenraLastMessage()).find("library 3"), std::string::npos);
  const UIGLibrariesInitParms_t none = {0, 0, MEM_HEAP_MAIN};
  UIGLibraryInfo_t* empty = UIGLibraryInit(&none);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->pRamEntries, nullptr);
  UIGLibraryShutdown(empty);
}

TEST_F(UIGLibrary, TextureNodesScaleToPowersOfTwo) {
  Put("TEXLIB.DAT", LibraryFile({TextureFile(320, 8, 10), TextureFile(16, 240, 20), {}}));
  UIGLibrarySet(t, 1, "TEXLIB.DAT", MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 1, 0), 0);  // opens the library
  EXPECT_EQ(t->pEntries[1].nItems, 3);
  ASSERT_NE(UIGLibraryLoadItem(t, 1, 0), nullptr);
  auto* a = static_cast<UIGTexNode_t*>(UIGLibraryIsItemDataAvailable(t, 1, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Texture.Width, 320u);
  EXPECT_FLOAT_EQ(a->ScaleU, 1.6f);
  EXPECT_FLOAT_EQ(a->ScaleV, 1.0f);
  UIGLibraryLoadItem(t, 1, 1);
  auto* b = static_cast<UIGTexNode_t*>(UIGLibraryGetItemData(t, 1, 1));
  ASSERT_NE(b, nullptr);
  EXPECT_FLOAT_EQ(b->ScaleU, 1.0f);
  EXPECT_FLOAT_EQ(b->ScaleV, 256.0f / 240.0f);
  // An empty item is counted but builds nothing.
  EXPECT_EQ(UIGLibraryLoadItem(t, 1, 2), nullptr);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 1, 2), 1);
  EXPECT_EQ(UIGLibraryGetItemData(t, 1, 2), nullptr);
  // Items past the file are refused.
  EXPECT_EQ(UIGLibraryLoadItem(t, 1, 3), nullptr);
}

// A library named by a RAM reference reads a resource of a RAM-based
// entry's file: entry 3, resource 5.
TEST_F(UIGLibrary, RamReferencesNameAResourceOfARamBasedFile) {
  std::vector<std::vector<u8>> inner;
  for (u8 i = 0; i < 6; ++i) inner.push_back(LibraryFile({TextureFile(8, 8, u8(10 * i)), TextureFile(4, 4, 1)}));
  inner[5] = LibraryFile({TextureFile(32, 8, 50)});  // one item, 32 wide
  Put("RAMPACK.DAT", LibraryFile(inner));
  ASSERT_TRUE(UIGLibrarySetRamBased(t, 3, "RAMPACK.DAT", MEM_HEAP_MAIN, MEM_HEAP_MAIN));
  UIGLibrarySetRamReference(t, 0, 3, 5, MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE);
  const UIGLibraryEntry_t& e = t->pEntries[0];
  EXPECT_EQ(e.RamBasedIndex, 3u);
  EXPECT_EQ(e.Item, 5u);
  EXPECT_EQ(e.eType, UIGLIBRARY_TEXTURE | UIGLIBRARY_RAMREFERENCE);
  EXPECT_EQ(UIGLibraryGetType(t, 0), u32(UIGLIBRARY_TEXTURE));
  EXPECT_EQ(UIGLibraryGetFilename(t, 0), nullptr);
  UIGLibraryLoadItem(t, 0, 0);
  auto* n = static_cast<UIGTexNode_t*>(UIGLibraryGetItemData(t, 0, 0));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Texture.Width, 32u);
  EXPECT_EQ(e.nItems, 1);
  // A RAM-based index past the table is refused; a resource past the file
  // opens nothing.
  UIGLibrarySetRamReference(t, 1, 4, 0, MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE);
  EXPECT_EQ(t->pEntries[1].eType, 0u);
  UIGLibrarySetRamReference(t, 1, 3, 6, MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE);
  EXPECT_EQ(UIGLibraryLoadItem(t, 1, 0), nullptr);
  EXPECT_NE(std::string(FenraLastMessage()).find("resource 6"), std::string::npos);
  // A plain name is always a file name, whatever its bytes.
  UIGLibrarySet(t, 2, "B\x42" "AD.DAT", MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE);
  EXPECT_EQ(t->pEntries[2].eType & UIGLIBRARY_RAMREFERENCE, 0u);
}

TEST_F(UIGLibrary, UnloadingAllReleasesOneReferenceAndKeepsHeldLibrariesOpen) {
  Put("TEXLIB.DAT", LibraryFile({TextureFile(8, 8, 1), TextureFile(8, 8, 2), TextureFile(8, 8, 3)}));
  UIGLibrarySet(t, 0, "TEXLIB.DAT", MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE | UIGLIBRARY_PREOPEN);
  EXPECT_EQ(t->pEntries[0].iRefs, 1u);  // opened at once
  UIGLibraryLoadItem(t, 0, 0);
  UIGLibraryLoadItem(t, 0, 0);
  UIGLibraryLoadItem(t, 0, 1);
  UIGLibraryUnLoadItem(t, 0, -1);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 0, 0), 1);
  EXPECT_NE(UIGLibraryGetItemData(t, 0, 0), nullptr);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 0, 1), 0);
  EXPECT_EQ(UIGLibraryGetItemData(t, 0, 1), nullptr);
  EXPECT_EQ(t->pEntries[0].iRefs, 1u);
  // The last reference going closes the library; its type stays set.
  UIGLibraryUnLoadItem(t, 0, -1);
  EXPECT_EQ(t->pEntries[0].iRefs, 0u);
  EXPECT_EQ(t->pEntries[0].pItems, nullptr);
  EXPECT_EQ(UIGLibraryGetType(t, 0), u32(UIGLIBRARY_TEXTURE | UIGLIBRARY_PREOPEN));
  // One item unloaded once too often stays at 0.
  UIGLibraryLoadItem(t, 0, 2);
  UIGLibraryUnLoadItem(t, 0, 2);
  UIGLibraryUnLoadItem(t, 0, 2);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 0, 2), 0);
}

TEST_F(UIGLibrary, ForcedUnloadReleasesEverythingAndUnsetsTheEntry) {
  Put("TEXLIB.DAT", LibraryFile({TextureFile(8, 8, 1), TextureFile(8, 8, 2)}));
  UIGLibrarySet(t, 2, "TEXLIB.DAT", MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE);
  for (int i = 0; i < 3; ++i) UIGLibraryLoadItem(t, 2, 0);
  UIGLibraryLoadItem(t, 2, 1);
  UIGLibraryUnLoadItem(t, 2, -2);
  EXPECT_EQ(t->pEntries[2].eType, 0u);
  EXPECT_EQ(t->pEntries[2].iRefs, 0u);
  EXPECT_EQ(t->pEntries[2].ResFile, nullptr);
  EXPECT_EQ(UIGLibraryLoadItem(t, 2, 0), nullptr);  // unset now
}

TEST_F(UIGLibrary, PreloadsKeepRawResourcesOfUnloadCopyItems) {
  Put("TEXLIB.DAT", LibraryFile({TextureFile(8, 8, 1), TextureFile(8, 8, 2)}));
  UIGLibrarySet(t, 0, "TEXLIB.DAT", MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE | UIGLIBRARY_UNLOADCOPY);
  UIGLibraryPreloadItem(t, 0, 1);
  ResFileT* f = UIGLibraryGetResFile(t, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(t->pEntries[0].pItems[1].iPreLoadedRefs, 1);
  EXPECT_TRUE(ResIsLoaded(f, 1));
  UIGLibraryLoadItem(t, 0, 0);
  UIGLibraryLoadItem(t, 0, 1);
  EXPECT_NE(UIGLibraryGetItemData(t, 0, 0), nullptr);
  EXPECT_FALSE(ResIsLoaded(f, 0));  // the copy goes once the node is built
  EXPECT_TRUE(ResIsLoaded(f, 1));   // a preloaded one stays
  // A second load of a built item only counts.
  void* node = UIGLibraryGetItemData(t, 0, 0);
  EXPECT_EQ(UIGLibraryLoadItem(t, 0, 0), node);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 0, 0), 2);
}

// A background load returns nothing until the read is done; the node is
// built when the main thread next asks.
TEST_F(UIGLibrary, BackgroundItemsAreBuiltWhenAskedAfterTheRead) {
  Put("TEXLIB.DAT", LibraryFile({TextureFile(8, 8, 1), TextureFile(8, 8, 2)}));
  UIGLibrarySet(t, 0, "TEXLIB.DAT", MEM_HEAP_MAIN, 0, UIGLIBRARY_TEXTURE | UIGLIBRARY_ASYNC);
  EXPECT_EQ(UIGLibraryLoadItem(t, 0, 1), nullptr);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  void* node = nullptr;
  while (!(node = UIGLibraryIsItemDataAvailable(t, 0, 1)) && std::chrono::steady_clock::now() < until) {
    VIWaitForRetrace();
  }
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(t->pEntries[0].pItems[1].AsycnInProgress.load(), 0);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 0, 1), 1);
  UIGLibraryUnLoadItem(t, 0, 1);
  EXPECT_EQ(UIGLibraryGetItemData(t, 0, 1), nullptr);
  // Unloaded below zero in a background library: reset to 0.
  UIGLibraryUnLoadItem(t, 0, 1);
  EXPECT_EQ(UIGLibraryReferenceCount(t, 0, 1), 0);
}

TEST_F(UIGLibrary, GlobalSlots) {
  EXPECT_EQ(UIGLibraryGetGlobal(UIGLIBRARY_GLOBAL_ITEMS), nullptr);
  UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, t);
  EXPECT_EQ(UIGLibraryGetGlobal(1), t);
  EXPECT_EQ(UIGLibraryGetGlobal(2), nullptr);
  EXPECT_EQ(UIGLibraryGetGlobal(-1), nullptr);
  UIGLibrarySetGlobal(UIGLIBRARY_GLOBAL_ITEMS, nullptr);
}

}  // namespace
}  // namespace fenradraw
