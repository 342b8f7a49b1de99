// The save icon: resource 0 of icons.dat, loaded through the resource
// manager, lands at offset 64 of every save; without a usable one the save
// still works with a blank icon and the failure is reported.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/fileio/file.h"
#include "support/engine_state.h"
#include "Source/Common/system/sys.h"
#include "game/db/savefile.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "resfile/discfiles.h"
#include "resfile/resfile.h"
#include "save_fixture.h"

namespace {

// Checks which icon bytes a save ends up with by writing an icons.dat into a temporary disc
// folder, opening it through the engine and reading the icon area back out of a finished save. A
// case picks the disc with UseDisc or writes a file with PutIcons, calls LLmcOpenIconResource, and
// then lets SavedIcon build, checksum and cut up a save. The open icon, the save buffer and the
// last error are engine state outside the fixture, so the order of opening, saving and closing
// decides what a case sees. With no icon open, the area is expected to be all zeros.
const std::string& IconDisc() { return TestTempFolder("icon"); }

// Adds to the SaveDb fixture what loading a resource needs: a main heap, the file layer, the
// resource manager and the card layer.
class SaveIcon : public SaveDb {
 protected:
  // Brings the layers up from the bottom: heap, disc root, files, resources, card. A failed ASSERT
  // here ends the setup and googletest skips the test body, but TearDown still runs.
  void SetUp() override {
    SaveDb::SetUp();
    // Value-initialised, so the fields not set below are zero.
    MemHeapDef_t main{};
    // Five bytes: the four letters and the terminating null.
    std::memcpy(main.HeapName, "MAIN", 5);
    main.HeapID = MEM_HEAP_MAIN;
    main.HeapAddr = plat::kMainRamBase;
    // 2 MiB, starting at the base of main RAM.
    main.HeapSize = 0x200000;
    main.BlockAlign = 32;
    ASSERT_EQ(MemInitHeap(&main), 0u);
    // The heap has to exist before it can be made the default one.
    MemSetDefaultHeap(MEM_HEAP_MAIN);
    UseDisc(IconDisc());
    ASSERT_EQ(TestFilesUp(8), 0u);
    ASSERT_EQ(ResInit(8), 0u);
    // The checksum type is handed over here, before the tests call MemCardCalculateChecksum.
    MemCardInit(ChecksumCRC32QueryType());
  }
  // Undoes SetUp in reverse order, with the base fixture last.
  void TearDown() override {
    // Some tests end with the icon still open, so it is let go while the resource manager is still
    // up. Others have already closed it, so this call also runs with nothing held.
    LLmcCloseIconResource();
    MemCardShutdown();
    ResShutdown();
    FileShutdown();
    SaveDb::TearDown();
  }
  // Changes the root folder only; a test may call it after SetUp to move to another disc without
  // starting the file layer again.
  static void UseDisc(const std::string& dir) { PlatDvdSetRoot(dir.c_str()); }
  // Writes an icons.dat holding one resource, so its bytes become resource 0, and replaces any
  // earlier file. An empty vector gives a file that is present but whose resource has no bytes. A
  // failed ASSERT leaves this helper only; the calling test carries on.
  static void PutIcons(const std::vector<u8>& resource0) {
    std::vector<u8> img;
    ASSERT_TRUE(resfile::Build({{"memcard_icon", resource0, 0}}, resfile::Options{}, img));
    ASSERT_TRUE(resfile::WriteFile(IconDisc() + "/icons.dat", img));
  }
  // Builds a save in a fresh buffer and returns its icon area.
  static std::vector<u8> SavedIcon() {
    // EXPECT rather than ASSERT, because googletest's ASSERT macros return without a value and
    // this function returns a vector.
    EXPECT_TRUE(MemCardAllocateIOBuffer(0));
    // An array, so that the call gets writable characters and not a string literal.
    char desc[] = "VELTRA";
    EXPECT_TRUE(MemCardSaveToBuffer(desc));
    // Has to follow the save, since it works on the finished image, and come before the validation
    // below.
    MemCardCalculateChecksum();
    // Points into the shared save buffer and is good only until MemCardFreeIOBuffer.
    const u8* p = static_cast<const u8*>(_MemCardData.Buffer.pData);
    // Zero is the result for a matching checksum, so each call also shows that the whole file is
    // valid, with or without an icon.
    EXPECT_EQ(MemCardValidateChecksum(int(MemCardGetFileSize())), 0);
    // Copied out before the buffer is freed. With the icon at offset 64 and 2,048 bytes long, this
    // takes bytes 64 to 2111.
    std::vector<u8> icon(p + MEMCARD_ICON_OFFSET, p + MEMCARD_ICON_OFFSET + MEMCARD_ICON_SIZE);
    MemCardFreeIOBuffer();
    return icon;
  }
};

// Checks the sample icon itself, with no engine running, so that the later comparisons against it
// mean something: a blank or flat image could not be told from a failed load.
TEST(SaveIconImage, IsOneOpaque32By32Rgb5a3Icon) {
  const std::vector<u8> icon = resfile::SaveIconTexels();
  // 32 by 32 texels of two bytes make 2,048 bytes. ASSERT, as the loop below reads the texels in
  // pairs of bytes.
  ASSERT_EQ(icon.size(), MEMCARD_ICON_SIZE);
  // Counts changes from one texel to the next, not distinct colours: the run A A B A counts 3.
  u32 colours = 0;
  // An opaque texel is never 0, so the first one counts as a change.
  u16 last = 0;
  // Steps by one texel of two bytes; byte 10 is reported as texel 5.
  for (u32 i = 0; i < icon.size(); i += 2) {
    // Texels are stored high byte first: the bytes 80 1F read as 0x801F.
    const u16 t = plat::be16(&icon[i]);
    // In RGB5A3 a set top bit means an opaque texel with five bits a colour.
    EXPECT_NE(t & 0x8000, 0) << "texel " << i / 2;  // opaque
    if (t != last) ++colours;
    last = t;
  }
  // A plain one-colour icon would count 1; at least four changes are asked for.
  EXPECT_GT(colours, 3u);
}

// The sample disc's icons.dat gives the icon that every save carries.
TEST_F(SaveIcon, SaveCarriesTheSampleDiscIcon) {
  // Leaves the temporary folder for the real sample disc, so PutIcons plays no part in this test.
  UseDisc(TestDiscRoot());
  LLmcOpenIconResource();
  // The open keeps the file held, rather than reading it and closing it at once.
  EXPECT_EQ(ResIsOpen("icons.dat"), 1u);
  EXPECT_EQ(SavedIcon(), resfile::SaveIconTexels());
  // A second open shares the one already held; the close lets it go.
  LLmcOpenIconResource();
  // The second open must neither fail nor disturb the icon already there.
  EXPECT_EQ(SavedIcon(), resfile::SaveIconTexels());
  // One close answers both opens: the opens are not counted.
  LLmcCloseIconResource();
  EXPECT_EQ(ResIsOpen("icons.dat"), 0u);
  // After the close a new save is blank again, so neither the icon nor an old buffer's contents
  // linger.
  EXPECT_EQ(SavedIcon(), std::vector<u8>(MEMCARD_ICON_SIZE, 0));
}

// Runs the same open, save and close over a missing file and a row of damaged ones. Each damaged
// texture starts from a good one with a single thing changed, so a rejection can be put down to
// that change.
TEST_F(SaveIcon, WithoutAUsableIconTheSaveWorksBlankAndTheFailureIsReported) {
  const std::vector<u8> icon = resfile::SaveIconTexels();
  std::vector<u8> shortFile = resfile::MaterialTextureFile(icon, 32, 32, 5);
  // One byte short, so the last texel runs past the end of the data.
  shortFile.resize(shortFile.size() - 1);
  std::vector<u8> version1 = resfile::MaterialTextureFile(icon, 32, 32, 5);
  // Overwrites the 16-bit version at byte 4, high byte first.
  plat::put_be16(&version1[4], 1);
  std::vector<u8> packed = resfile::MaterialTextureFile(icon, 32, 32, 5);
  // Byte 58 holds the field that marks the texels as compressed.
  plat::put_be16(&packed[52 + 6], 3);
  std::vector<u8> farRecords = resfile::MaterialTextureFile(icon, 32, 32, 5);
  // An offset close to the top of 32 bits. Adding 8 to it wraps round to 0, so a bounds test that
  // adds before it compares would take it for a small offset.
  plat::put_be32(&farRecords[24], 0xFFFFFFF8u);
  struct Case {
    const char* what;
    // False leaves the disc without icons.dat, which differs from a file whose resource is empty.
    bool present;
    std::vector<u8> resource0;
    // The exact error expected, or 0 where any nonzero error will do.
    u32 error;
  } cases[] = {
      {"missing file", false, {}, 0},
      {"not a texture file", true, std::vector<u8>(4096, 0x41), RES_ERR_BAD_FILE},
      {"empty resource", true, {}, 0},
      {"small icon", true, resfile::MaterialTextureFile(std::vector<u8>(512, 0x80), 16, 16, 5), RES_ERR_BAD_FILE},
      {"other format", true, resfile::MaterialTextureFile(icon, 32, 32, 4), RES_ERR_BAD_FILE},
      {"texels past the end", true, shortFile, RES_ERR_BAD_FILE},
      {"unsupported version", true, version1, RES_ERR_BAD_FILE},
      {"compressed texels", true, packed, RES_ERR_BAD_FILE},
      {"records past the end", true, farRecords, RES_ERR_BAD_FILE},
  };
  // The cases share one disc folder and one engine, so each clears the file and the error before
  // it starts and closes the icon at the end.
  for (const Case& c : cases) {
    // Takes away the previous case's file, or the missing-file case could find one. The result is
    // ignored, as there may be nothing to remove.
    std::remove((IconDisc() + "/icons.dat").c_str());
    if (c.present) PutIcons(c.resource0);
    // Cleared so that the error read below comes from this open and not from an earlier case.
    SysSetLastErrorFunc(0);
    LLmcOpenIconResource();
    // Holds for all cases; the exact code is compared only where the row gives one.
    EXPECT_NE(SysGetLastError(), 0u) << c.what;
    if (c.error) {
      EXPECT_EQ(SysGetLastError(), c.error) << c.what;
    }
    EXPECT_EQ(ResIsOpen("icons.dat"), 0u) << c.what;  // nothing is held
    // A failed load must not stop the save: SavedIcon also checks the save calls and the checksum.
    EXPECT_EQ(SavedIcon(), std::vector<u8>(MEMCARD_ICON_SIZE, 0)) << c.what;
    // Also shows that a close is accepted after an open that failed.
    LLmcCloseIconResource();
  }
  // A good file afterwards is taken up.
  PutIcons(resfile::MaterialTextureFile(icon, 32, 32, 5));
  // Opens with the same engine that has just refused the damaged files, so a failure leaves
  // nothing behind that blocks a later good icon.
  LLmcOpenIconResource();
  EXPECT_EQ(SavedIcon(), icon);
}

// The icon is copied verbatim and changes nothing else of the file.
TEST_F(SaveIcon, IconLeavesTheHeaderAndImageWhereTheyWere) {
  // The first save is made before any icon is opened in this test, so its icon area is blank.
  ASSERT_TRUE(MemCardAllocateIOBuffer(0));
  char desc[] = "VELTRA";
  ASSERT_TRUE(MemCardSaveToBuffer(desc));
  MemCardCalculateChecksum();
  const u8* p = static_cast<const u8*>(_MemCardData.Buffer.pData);
  // A copy of the whole file, needed because the buffer is freed before the second save.
  const std::vector<u8> blank(p, p + MemCardGetFileSize());
  MemCardFreeIOBuffer();
  PutIcons(resfile::MaterialTextureFile(resfile::SaveIconTexels(), 32, 32, 5));
  LLmcOpenIconResource();
  // The same description and the same data as before, so the icon is the only input that differs.
  ASSERT_TRUE(MemCardAllocateIOBuffer(0));
  ASSERT_TRUE(MemCardSaveToBuffer(desc));
  MemCardCalculateChecksum();
  // Fetched again: the earlier pointer belonged to the buffer that was freed.
  p = static_cast<const u8*>(_MemCardData.Buffer.pData);
  // Not const, because its icon area is overwritten below.
  std::vector<u8> withIcon(p, p + MemCardGetFileSize());
  MemCardFreeIOBuffer();
  // ASSERT, since the copy and comparison below rely on equal lengths.
  ASSERT_EQ(withIcon.size(), blank.size());
  const std::vector<u8> icon = resfile::SaveIconTexels();
  // Checked before the copy below wipes the icon from this image.
  EXPECT_TRUE(std::equal(icon.begin(), icon.end(), withIcon.begin() + MEMCARD_ICON_OFFSET));
  // Puts the blank bytes back from the start of the icon up to, but not including, the header
  // checksum. The checksum is left as the second save wrote it.
  std::copy(blank.begin() + MEMCARD_ICON_OFFSET, blank.begin() + MEMCARD_HEADER_CRC_OFFSET,
            withIcon.begin() + MEMCARD_ICON_OFFSET);
  // The stored header checksum takes part in this comparison, so it has to be the same with and
  // without an icon: the icon's bytes do not enter it.
  EXPECT_EQ(withIcon, blank);
}

}  // namespace
