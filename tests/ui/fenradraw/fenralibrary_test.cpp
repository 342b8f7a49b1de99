// The layer's asset libraries: one texture file per item, loaded at once or
// in the background, counted by reference, reported to the game.
#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "Source/Common/Resource/res.h"
#include "Source/Common/tmrender/tmrender.h"
#include "fenradraw_fixture.h"
#include "platform/dvd.h"
#include "platform/gx.h"
#include "resfile/resfile.h"
#include "resfile/uiart.h"
#include "resfile/uilibraries.h"
#include "support/engine_state.h"
#include "texfile/texfile.h"

namespace fenradraw {
namespace {


class FenraLibrary : public FenraDraw {};

TEST_F(FenraLibrary, ItemsLoadOncePerReferenceAndFreeAtTheLast) {
  PutLibrary("LIBSYNC.DAT", 3);
  fenra->SetLibrary(1, "LIBSYNC.DAT", FENRA_LIBTYPE_PREOPEN);
  FenraLibraryC* l = fenra->Library(1);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->m_uID, 1u);
  EXPECT_EQ(fenra->GetLibraryItem(1, 2), nullptr);
  fenra->LoadLibraryItem(1, 2);
  fenra->LoadLibraryItem(1, 2);
  TMTexLib_t* tex = fenra->GetLibraryItem(1, 2);
  ASSERT_NE(tex, nullptr);
  EXPECT_EQ(itf.libraryTextures, (std::vector<std::string>{"1 2"}));  // loaded once
  fenra->UnloadLibraryItem(1, 2);
  EXPECT_EQ(fenra->GetLibraryItem(1, 2), tex);
  fenra->UnloadLibraryItem(1, 2);
  EXPECT_EQ(fenra->GetLibraryItem(1, 2), nullptr);
  EXPECT_EQ(l->m_pItemData[2].eState, FenraLibraryC::FENRA_LIB_ITEM_STATE_UNLOADED);
  fenra->UnloadLibraryItem(1, 2);  // a third does nothing
  EXPECT_EQ(l->m_pItemData[2].uRefCount, 0u);
  // Items past the file and slots past the interface's are refused.
  fenra->LoadLibraryItem(1, 3);
  fenra->LoadLibraryItem(4, 0);
  EXPECT_NE(std::string(FenraLastMessage()).find("slot 4"), std::string::npos);
  EXPECT_EQ(fenra->Library(4), nullptr);
  // A library that holds references when the layer goes frees them.
  fenra->LoadLibraryItem(1, 0);
}

TEST_F(FenraLibrary, APreloadLibraryHoldsEveryItemAtOnce) {
  PutLibrary("LIBPRE.DAT", 3);
  fenra->SetLibrary(2, "LIBPRE.DAT", FENRA_LIBTYPE_PRELOAD);
  FenraLibraryC* l = fenra->Library(2);
  ASSERT_NE(l, nullptr);
  for (u16 i = 0; i < 3; ++i) {
    EXPECT_EQ(l->m_pItemData[i].uRefCount, 1u) << i;
    EXPECT_NE(fenra->GetLibraryItem(2, i), nullptr) << i;
  }
  EXPECT_EQ(itf.libraryTextures, (std::vector<std::string>{"2 2", "2 1", "2 0"}));  // last to first
  // A missing file leaves the slot empty with a message.
  fenra->SetLibrary(3, "NOLIB.DAT", FENRA_LIBTYPE_PRELOAD);
  EXPECT_NE(std::string(FenraLastMessage()).find("NOLIB.DAT"), std::string::npos);
  EXPECT_EQ(fenra->Library(3)->m_uNumItems, 0u);
}

// Background items turn into textures at the layer's frame after their read.
TEST_F(FenraLibrary, BackgroundItemsArriveAtTheNextFrame) {
  PutLibrary("LIBASYNC.DAT", 3);
  fenra->SetLibrary(0, "LIBASYNC.DAT", FENRA_LIBTYPE_ASYNC);
  FenraLibraryC* l = fenra->Library(0);
  ASSERT_NE(l, nullptr);
  fenra->LoadLibraryItem(0, 1);
  fenra->LoadLibraryItem(0, 1);  // one read
  fenra->LoadLibraryItem(0, 2);
  fenra->UnloadLibraryItem(0, 2);  // released before its read ends
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (fenra->GetLibraryItem(0, 1) == nullptr && std::chrono::steady_clock::now() < until) {
    fenra->Process(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_NE(fenra->GetLibraryItem(0, 1), nullptr);
  EXPECT_EQ(l->m_pItemData[1].uRefCount, 2u);
  for (int i = 0; i < 20; ++i) fenra->Process(0);
  EXPECT_EQ(fenra->GetLibraryItem(0, 2), nullptr);  // stays unloaded
  EXPECT_EQ(l->m_pItemData[2].eState, FenraLibraryC::FENRA_LIB_ITEM_STATE_UNLOADED);
  EXPECT_EQ(itf.libraryTextures, (std::vector<std::string>{"0 1"}));
  fenra->UnloadLibraryItem(0, 1);
  fenra->UnloadLibraryItem(0, 1);
  EXPECT_EQ(fenra->GetLibraryItem(0, 1), nullptr);
}

// Every library the interfaces open is on the sample disc and each of its
// items holds a texture of the art's size; the front end's pictures come in
// C8 with 16-bit palettes, C8 with a 32-bit palette and RGBA8.
TEST_F(FenraLibrary, TheSampleDiscHoldsEveryInterfaceLibrary) {
  PlatDvdSetRoot(TestDiscRoot());
  std::set<std::string> kinds;
  for (const resfile::UiLibrary& lib : resfile::UiLibraries()) {
    fenra->SetLibrary(0, lib.File, FENRA_LIBTYPE_PRELOAD);
    FenraLibraryC* l = fenra->Library(0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->m_uNumItems, lib.Items) << lib.File;
    EXPECT_EQ(std::string(FenraLastMessage()).find(lib.File), std::string::npos) << FenraLastMessage();
    for (u16 i = 0; i < l->m_uNumItems; ++i) {
      auto* t = static_cast<FenraTextureNGC*>(l->Get(i));
      ASSERT_NE(t, nullptr) << lib.File << " " << i;
      if (std::string(lib.File) == "DRIVSNUM.DAT") {
        EXPECT_EQ(t->Width(), 32u) << i;
      }
      texfile::Texture art;
      if (!resfile::FrontEndArt(lib.File, i, &art)) continue;
      EXPECT_EQ(t->Width(), art.Pixels.Width) << lib.File << " " << i;
      EXPECT_EQ(t->Height(), art.Pixels.Height) << lib.File << " " << i;
      const u32 format = GXGetTexObjFmt(&t->m_pTexture->TexObj);
      EXPECT_EQ(format, art.Format) << lib.File << " " << i;
      if (format == GX_TF_C8 && t->m_pClut) kinds.insert(t->m_pClut->Type == TMCLUTTYPE_CLUT16 ? "C8/16" : "C8/32");
      if (format == GX_TF_RGBA8) kinds.insert("RGBA8");
    }
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"C8/16", "C8/32", "RGBA8"}));
  // The numbers' count is the driver numbers', the track pictures' the
  // day pictures then the night ones from 39.
  EXPECT_EQ(resfile::FrontEndArtItems("DRIVNUMB.DAT"), 212u);
  EXPECT_EQ(resfile::FrontEndArtItems("TRCKPICT.DAT"), 39u + 3u);
  EXPECT_EQ(resfile::FrontEndArtItems("RACELOGO.DAT"), 164u);
  EXPECT_EQ(resfile::FrontEndArtItems("TROPHIES.DAT"), 125u);
  EXPECT_EQ(resfile::FrontEndArtItems("DRIVSNUM.DAT"), 0u) << "the in-race numbers are not the front end's";
}

// The in-race plates of the created cars' skins (207-211) are baked with the
// car's own number when they load: 8-bit indices the bake may clear whole,
// a 256-entry 16-bit palette it may rewrite, and the full 32-row cell; the
// other plates stay 4-bit.
TEST_F(FenraLibrary, CreatedCarPlatesTakeTheBakedNumber) {
  PlatDvdSetRoot(TestDiscRoot());
  fenra->SetLibrary(0, "DRIVSNUM.DAT", FENRA_LIBTYPE_PRELOAD);
  FenraLibraryC* l = fenra->Library(0);
  ASSERT_NE(l, nullptr);
  // 204-206 are the respect markers' white pictures, tinted in the race.
  for (u16 i : {204, 205, 206}) {
    auto* t = static_cast<FenraTextureNGC*>(l->Get(i));
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(GXGetTexObjFmt(&t->m_pTexture->TexObj), u32(GX_TF_RGB5A3)) << i;
  }
  for (u16 i : {203, 207, 209, 211}) {
    auto* t = static_cast<FenraTextureNGC*>(l->Get(i));
    ASSERT_NE(t, nullptr) << i;
    const bool custom = i >= 207;
    EXPECT_EQ(GXGetTexObjFmt(&t->m_pTexture->TexObj), u32(custom ? GX_TF_C8 : GX_TF_C4)) << i;
    if (!custom) continue;
    u32 w = 0, h = 0, size = 0;
    ASSERT_NE(TMTextureGetRawTexData(t->m_pTexture, &w, &h, &size), nullptr) << i;
    EXPECT_EQ(w, 32u) << i;
    EXPECT_EQ(h, 32u) << i;
    EXPECT_GE(size, w * h) << i;
    ASSERT_NE(t->m_pClut, nullptr) << i;
    u32 pal = 0;
    ASSERT_NE(TMTextureGetRawPalData(t->m_pClut, &pal), nullptr) << i;
    EXPECT_GE(pal, 256u * 2u) << i;
  }
}

}  // namespace
}  // namespace fenradraw
