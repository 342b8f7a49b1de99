/*
 * Drives the save layer from file names and sizes up to a full trip through a card image. Most
 * tests work on the global _MemCardData: Listed fakes its directory, Alloc gives it a buffer, and
 * the save, checksum and validate calls then act on that buffer in this order. Header tests copy
 * the front of a saved buffer into HdrBuffer, as if it had been read from a card. The last test
 * writes a real file, starts the database anew and loads the tables back through the asynchronous
 * card calls.
 */
#include <cstdio>
#include <string>

#include "Source/Common/Checksum/checksum.h"
#include "Source/Common/MemoryCard/memcard.h"
#include "game/db/dbutil.h"
#include "game/db/memcardgroup.h"
#include "game/db/savefile.h"
#include "platform/byteorder.h"
#include "platform/card.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "save_fixture.h"

namespace {

// Adds a main heap and the card layer to the small database of SaveDb. The helpers are static
// because the card layer keeps its state in one global, which every test here must set up for
// itself.
class SaveFile : public SaveDb {
 protected:
  // The base runs first because it calls MemInit, and a heap can only be added to a running memory
  // system. MemCardInit then fixes CRC32 as the checksum for the saves.
  void SetUp() override {
    SaveDb::SetUp();
    MemHeapDef_t main{};
    // Five bytes, so the terminator is copied along with the name.
    std::memcpy(main.HeapName, "MAIN", 5);
    main.HeapID = 1;
    main.HeapAddr = plat::kMainRamBase;
    main.HeapSize = 0x100000;
    main.BlockAlign = 32;
    ASSERT_EQ(MemInitHeap(&main), 0u);
    MemCardInit(ChecksumCRC32QueryType());
    // Saves are numbered after the memory-card group's chosen slot, which
    // outlives the group: the card tests leave theirs.
    MemoryCardSetFileName(nullptr, nullptr, 0);
  }
  // Takes things down in reverse: the card layer goes while the heaps still exist, since
  // SaveDb::TearDown ends with MemShutdown.
  void TearDown() override {
    MemSetDefaultHeap(1);
    MemCardShutdown();
    SaveDb::TearDown();
  }
  // The main heap is the default only around the save layer's allocations.
  static bool Alloc() {
    MemSetDefaultHeap(1);
    bool ok = MemCardAllocateIOBuffer(0);
    return ok;
  }
  static u8* Buf() { return static_cast<u8*>(_MemCardData.Buffer.pData); }
  // Size of the whole file: the reserved front part, the table image, then the padding up to a
  // full block. The image's checksum directly follows the image, so it lies within uPad.
  static u32 Total() { return MEMCARD_RESERVED_SIZE + _MemCardData.Buffer.uSize + _MemCardData.Buffer.uPad; }
  // Builds a directory as a card would report it and sorts it into slots. Clearing all entries
  // first keeps names and sizes of an earlier call from showing through, so a test that needs
  // uFileSize must set it after this call.
  static void Listed(std::vector<const char*> names) {
    std::memset(_MemCardData.Dir, 0, sizeof _MemCardData.Dir);
    for (size_t i = 0; i < names.size(); ++i) std::snprintf(_MemCardData.Dir[i].EntryName, 32, "%s", names[i]);
    MemCardSortFileList(int(names.size()));
  }
};

// The number in a name is the slot plus one, from 1 to 99 and without a leading zero: "12" gives
// slot 11, while "0", "100", "01" and "1a" all give -1.
TEST(SaveFileNames, SlotsFromNames) {
  char name[32];
  MemCardGenerateUniqueName(nullptr, 0, name, sizeof name);
  EXPECT_STREQ(name, "GVLT-9ZVeltra1");
  struct Case {
    const char* name;
    int slot;
  } cases[] = {
      {"GVLT-9ZVeltra1", 0},   {"GVLT-9ZVeltra12", 11}, {"GVLT-9ZVeltra99", 98}, {"GVLT-9ZVeltra0", -1},
      {"GVLT-9ZVeltra100", -1}, {"GVLT-9ZVeltraX", -1},  {"GVLT-9ZVeltra", -1},   {"GVLT-9ZVeltra1a", -1},
      {"GVLT-9ZVeltra01", -1},  {"GVLT-9ZVeltra-1", -1}, {"GVLT-9ZOther1", -1},   {"XXXX-9ZVeltra1", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(MemCardSlotFromName(c.name), c.slot) << c.name;
}

TEST(SaveFileNames, SizesUseOneFormula) {
  // The image grows by 2132 bytes and is rounded up to blocks of 8192: 100000 + 2132 = 102132,
  // which needs 13 blocks, or 106496 bytes.
  EXPECT_EQ(MemCardFileSizeForImage(100000), 106496u);
  // The edge of the rounding: this image fills one block exactly, and the next line's image, one
  // byte longer, takes a second block.
  EXPECT_EQ(MemCardFileSizeForImage(8192 - 2132), 8192u);
  EXPECT_EQ(MemCardFileSizeForImage(8192 - 2131), 16384u);
  EXPECT_EQ(MemCardGetGenericType(MEMC_TYPE_NGC16), 1);
  EXPECT_EQ(MemCardGetGenericType(MEMC_TYPE_NGCNON8), -3);
  EXPECT_EQ(MemCardGetGenericType(MEMC_TYPE_OTHER), -2);
  EXPECT_EQ(MemCardGetGenericType(MEMC_TYPE_INVALID), 0);
  char t[16];
  MemCardStringFormatCorrupted(t, sizeof t);
  EXPECT_STREQ(t, "CORRUPT");
}

TEST_F(SaveFile, DisplayOrderAndFirstFreeSlot) {
  // Names 6, 1 and 3 are slots 5, 0 and 2. Display order goes by slot and not by directory
  // position, hence 0, 2, 5 below.
  Listed({"GVLT-9ZVeltra6", "GVLT-9ZVeltra1", "GVLT-9ZVeltra3"});
  EXPECT_EQ(MemCardGetNumFiles(), 3);
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(0), 0);
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(1), 2);
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(2), 5);
  // 99 is the answer for a display index past the last file; real slots end at 98.
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(3), 99);
  // The lowest gap counts, not the slot after the highest file: 0, 2 and 5 are taken, so 1 is
  // free.
  EXPECT_EQ(MemCardGetFirstAvailableSlot(), 1);
  Listed({"GVLT-9ZVeltra2", "GVLT-9ZVeltra3", "GVLT-9ZVeltra1"});
  EXPECT_EQ(MemCardGetFirstAvailableSlot(), 3);
  Listed({});
  EXPECT_EQ(MemCardGetFirstAvailableSlot(), 0);
  EXPECT_EQ(MemCardGetNumFiles(), 0);
}

// Hand-edited names: out of range, letters and duplicates are left out and
// nothing outside the arrays is written.
TEST_F(SaveFile, BadNamesAreIgnored) {
  // No name below stands for slot 0, so sorting must leave this header byte for byte as it was.
  const MemCardHeaderT guard = _MemCardData.Headers[0];
  Listed({"GVLT-9ZVeltra0", "GVLT-9ZVeltra100", "GVLT-9ZVeltraAB", "GVLT-9ZVeltra2", "GVLT-9ZVeltra2",
          "GVLT-9ZVeltra99"});
  EXPECT_EQ(MemCardGetNumFiles(), 2);
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(0), 1);
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(1), 98);
  EXPECT_EQ(MemCardGetFileIndexByDisplayIndex(2), 99);
  // Entries 3 and 4 carry the same name; the first one keeps the slot.
  EXPECT_EQ(_MemCardData.Files[1].dirIndex, 3);
  EXPECT_EQ(std::memcmp(&guard, &_MemCardData.Headers[0], sizeof guard), 0);
  EXPECT_EQ(MemCardGetFileInfo(-1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(MemCardGetFileInfo(99, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(MemCardGetHdr(99), nullptr);
  EXPECT_EQ(MemCardGetHdr(-1), nullptr);
}

TEST_F(SaveFile, LayoutSaveValidateAndLoad) {
  ASSERT_TRUE(Alloc());
  const u32 n = _MemCardData.Buffer.uSize;
  ASSERT_GT(n, 0u);
  EXPECT_EQ(Total(), MemCardFileSizeForImage(n));
  EXPECT_EQ(Total() % 8192, 0u);
  EXPECT_EQ(MemCardGetFileSize(), Total());
  EXPECT_EQ(LLmcGetFileSize(), Total());
  char desc[] = "VELTRA";
  ASSERT_TRUE(MemCardSaveToBuffer(desc));
  MemCardCalculateChecksum();
  // The description starts at offset 32, and the save layer adds the file's number to the text it
  // was given.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Buf() + 32)), "VELTRA 1");
  EXPECT_EQ(MemCardValidateChecksum(int(Total())), 0);
  // The image in the buffer loads back over the running tables.
  SetAll(kCrcTable, 55);
  ASSERT_TRUE(MemCardLoadFromBuffer());
  DbUserFileFlagSaved(0);
  EXPECT_EQ(DbUserFileSaved(), 1);
  // Nothing changed since the flag was set, so computing the CRC again must not turn the state
  // back to unsaved.
  DbUserFileCalculateCRC(DbUserFileGetFile(), 0);
  EXPECT_EQ(DbUserFileSaved(), 1);
}

// The header carries the favourite driver as stored (all ones once cleared,
// 0 when it cannot be read); the listing takes it back when the header's CRC
// holds.
TEST_F(SaveFile, HeaderCarriesTheFavouriteDriver) {
  // Saves, then reads the header back the way a listing does, and returns the driver stored in it.
  // It can run repeatedly because it allocates and frees the buffer itself.
  auto header = []() {
    EXPECT_TRUE(Alloc());
    char desc[] = "VELTRA";
    EXPECT_TRUE(MemCardSaveToBuffer(desc));
    // Taken from the raw file bytes, which are big-endian, so the parsed header is checked against
    // the file and not against itself.
    const u32 driver = plat::be32(Buf() + MEMCARD_HEADER_OFFSET);
    Listed({"GVLT-9ZVeltra1"});
    // The size check comes before the header check, so without the right size the entry would
    // count as corrupt.
    _MemCardData.Dir[0].uFileSize = LLmcGetFileSize();
    std::memcpy(_MemCardData.HdrBuffer, Buf(), MEMCARD_HDR_READ_SIZE);
    MemCardValidateSys(0, 0);
    MemCardValidateHdr(0, 0);
    EXPECT_EQ(MemCardGetHdr(0)->favouriteDriver, driver);
    MemCardFreeIOBuffer();
    return driver;
  };
  EXPECT_EQ(header(), 0u);  // no favourite-driver table
  QDbColDef_t cdvf[] = {{QDB_COLTYPE_INT, ~0u, Ref4("DIRD"), 32},
                        {QDB_COLTYPE_INT, ~0u, Ref4("SRES"), 8},
                        {QDB_COLTYPE_UINT, ~0u, Ref4("CLES"), 8},
                        {QDB_COLTYPE_INT, ~0u, QDB_REF_END, 0}};
  ASSERT_EQ(_QDbTblCreate(_QDbFindDb(kDb), Ref4("CDVF"), cdvf, 1, 0), QDB_ERROR_NONE);
  // Changes the existing row and does not add one: no condition is passed, and the table holds a
  // single row.
  auto favourite = [](s32 driver, u32 chosen) {
    QDbColLiteral_t l[3] = {};
    l[0].uData.intData = driver;
    l[0].colRef = Ref4("DIRD");
    l[1].uData.uintData = chosen;
    l[1].colRef = Ref4("CLES");
    l[2].colRef = QDB_REF_END;
    l[0].tableRef = l[1].tableRef = Ref4("CDVF");
    QDbJoinExpr_t j[2] = {{Ref4("CDVF"), QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
    ASSERT_EQ(QDbQrySetRow(kDb, j, nullptr, l, nullptr, nullptr), QDB_ERROR_NONE);
  };
  QDbColLiteral_t row[2] = {};
  row[0].colRef = Ref4("DIRD");
  row[1].colRef = QDB_REF_END;
  ASSERT_EQ(QDbInsertRow(kDb, Ref4("CDVF"), row, nullptr, nullptr), QDB_ERROR_NONE);
  ASSERT_EQ(QDbTblDefaultDbPush(kDb, nullptr, nullptr), QDB_ERROR_NONE);
  favourite(12, 1);
  EXPECT_EQ(header(), 12u);
  favourite(-1, 0);  // cleared
  EXPECT_EQ(header(), 0xFFFFFFFFu);
}

TEST_F(SaveFile, RejectionTable) {
  ASSERT_TRUE(Alloc());
  char desc[] = "VELTRA";
  ASSERT_TRUE(MemCardSaveToBuffer(desc));
  MemCardCalculateChecksum();
  const u32 n = _MemCardData.Buffer.uSize;
  // A sound copy taken after the checksum was written. Each case starts from it, so one flipped
  // byte never carries over into the next case.
  const std::vector<u8> good(Buf(), Buf() + Total());
  struct Case {
    const char* what;
    int bytes;
    u32 flip;  // offset to flip, or ~0
    u8 expect;
  } cases[] = {
      {"sound", int(Total()), ~0u, 0},
      {"short read", int(Total()) - 512, ~0u, 1},
      {"long read", int(Total()) + 8192, ~0u, 1},
      {"negative", -1, ~0u, 1},
      {"image byte", int(Total()), MEMCARD_RESERVED_SIZE + n / 2, 1},
      {"crc byte", int(Total()), MEMCARD_RESERVED_SIZE + n, 1},
      {"icon byte", int(Total()), 100, 0},
      {"description byte", int(Total()), 40, 0},
  };
  for (const Case& c : cases) {
    std::memcpy(Buf(), good.data(), good.size());
    if (c.flip != ~0u) Buf()[c.flip] ^= 0x40;
    EXPECT_EQ(MemCardValidateChecksum(c.bytes), c.expect) << c.what;
  }
  // A zero checksum is never accepted, even when it matches.
  std::memcpy(Buf(), good.data(), good.size());
  std::memset(Buf() + MEMCARD_RESERVED_SIZE + n, 0, 4);
  EXPECT_EQ(MemCardValidateChecksum(int(Total())), 1);
}

TEST_F(SaveFile, HeaderCrcMarksCorruptButIconAndDescriptionDoNot) {
  ASSERT_TRUE(Alloc());
  char desc[] = "VELTRA";
  ASSERT_TRUE(MemCardSaveToBuffer(desc));
  // MemCardCalculateChecksum is not needed here: the header has its own CRC, already in place
  // after MemCardSaveToBuffer.
  const std::vector<u8> good(Buf(), Buf() + MEMCARD_HDR_READ_SIZE);
  // Offsets from 2112 on belong to the header and must be caught; 33, 64 and 2000 lie in the
  // description and icon before it. ~0 is the untouched control case.
  for (u32 flip : {~0u, 64u, 2000u, 33u, 2116u, 2120u, 2127u, 2112u}) {
    Listed({"GVLT-9ZVeltra3"});
    _MemCardData.Dir[0].uFileSize = LLmcGetFileSize();
    std::memcpy(_MemCardData.HdrBuffer, good.data(), good.size());
    if (flip != ~0u) _MemCardData.HdrBuffer[flip] ^= 1;
    MemCardValidateSys(0, 0);
    MemCardValidateHdr(0, 0);
    // Neither 0 nor 1, so an output that was never written fails the comparison.
    u8 corrupt = 9;
    char text[16] = {};
    ASSERT_EQ(MemCardGetFileInfo(2, text, sizeof text, nullptr, 0, nullptr, 0, nullptr, nullptr, &corrupt), 1);
    const bool header = flip != ~0u && flip >= 2112;
    EXPECT_EQ(corrupt, header ? 1 : 0) << flip;
    EXPECT_STREQ(text, header ? "CORRUPT" : "") << flip;
  }
  // A wrong file size is corrupt before the header is looked at.
  Listed({"GVLT-9ZVeltra3"});
  _MemCardData.Dir[0].uFileSize = LLmcGetFileSize() + 8192;
  MemCardValidateSys(0, 0);
  MemCardValidateHdr(0, 0);
  u8 corrupt = 0;
  MemCardGetFileInfo(2, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, &corrupt);
  EXPECT_EQ(corrupt, 1);
}

TEST_F(SaveFile, FileInfoTexts) {
  Listed({"GVLT-9ZVeltra5"});
  auto& t = _MemCardData.Dir[0].ModifyTime;
  t.Year = 2010;
  t.Month = 3;
  t.Day = 1;
  // Hour 0 must print as 12 AM and minute 7 with two digits, whereas month and day get no leading
  // zero.
  t.Hour = 0;
  t.Min = 7;
  char date[16], time[16];
  s8 slot = -5;
  MemCardGetFileInfo(4, nullptr, 0, date, sizeof date, time, sizeof time, nullptr, &slot, nullptr);
  EXPECT_STREQ(date, "3/1/2010");
  EXPECT_STREQ(time, "12:07 AM");
  EXPECT_EQ(slot, 4);
  t.Hour = 13;
  MemCardGetFileInfo(4, nullptr, 0, nullptr, 0, time, sizeof time, nullptr, nullptr, nullptr);
  EXPECT_STREQ(time, "1:07 PM");
}

// Save the persistent tables to a card image file, start the database anew,
// load the save from the card: every persistent table is as saved.
TEST_F(SaveFile, EndToEndThroughACardImageFile) {
  const std::string path = ::testing::TempDir() + "save_e2e_card.raw";
  // A file left by an earlier run would still hold its save, and the directory count of 1 further
  // down would prove nothing.
  std::remove(path.c_str());
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str(), 16));
  PlatDrainInterrupts();
  MemCInit();
  // Waits for one card operation and returns its result. The argument is what the start call
  // returned, 0 when it was accepted; calls that return nothing pass a plain 0. Interrupts are
  // drained between polls so that completions can arrive. 12345 means it never finished, a value
  // no check here expects.
  auto finish = [](int started) {
    EXPECT_EQ(started, 0);
    int r = 12345;
    for (int i = 0; i < 100000; ++i) {
      int p = MemCAsyncPoll(&r);
      if (p == 1) return r;
      PlatDrainInterrupts();
    }
    return 12345;
  };
  ASSERT_EQ(finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
  ASSERT_EQ(finish(MemCAsyncMount(MEMC_PORT_1)), MEMC_FORMAT_VALID);
  // Two values that differ from each other and from the 100 that Build inserts, so a table that
  // was not loaded, or was mixed up with the other, shows.
  SetAll(kCrcTable, 4242);
  SetAll(kPlainTable, 77);
  ASSERT_TRUE(Alloc());
  char desc[] = "VELTRA";
  ASSERT_TRUE(MemCardSaveToBuffer(desc));
  MemCardCalculateChecksum();
  char name[32];
  MemCardGenerateUniqueName(nullptr, 0, name, sizeof name);
  int h = finish(MemCAsyncOpen(MEMC_PORT_1, name, 0, 1, MemCardGetFileSize()));
  ASSERT_GE(h, 0);
  MemCardSaveWrite(h, nullptr);
  // The write reports the bytes written, which must be the whole file including its padding.
  ASSERT_EQ(finish(0), int(Total()));
  ASSERT_EQ(finish(MemCAsyncClose(h)), 0);
  MemCardFreeIOBuffer();
  MemCShutdown();
  PlatCardEject(0);
  PlatDrainInterrupts();

  // Restart: the database from scratch, the card from its file.
  QDbShutdown();
  QDbInitParms_t p;
  QDbSetDefaultInitParms(&p);
  p.uMaxMem = 0xB4000;
  ASSERT_EQ(QDbInit(&p), QDB_ERROR_NONE);
  // Puts 100 back into every value table, so 4242 and 77 can afterwards only come from the card.
  Build();
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str(), 16));
  PlatDrainInterrupts();
  MemCInit();
  ASSERT_EQ(finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
  ASSERT_EQ(finish(MemCAsyncMount(MEMC_PORT_1)), MEMC_FORMAT_VALID);
  MemCardAsyncGetDir(MEMC_PORT_1, nullptr);
  // The directory read ends with the number of files found, which is the count the sort needs.
  const int found = finish(0);
  ASSERT_EQ(found, 1);
  MemCardSortFileList(found);
  ASSERT_EQ(MemCardGetFileIndexByDisplayIndex(0), 0);
  // The read needs a buffer of its own, as the one used for saving was freed before the restart.
  ASSERT_TRUE(Alloc());
  h = finish(MemCAsyncOpen(MEMC_PORT_1, name, 0, 0, 0));
  ASSERT_GE(h, 0);
  MemCardLoadRead(h);
  // The count read goes straight into validation, which refuses a partial read. Only then may the
  // buffer replace the tables.
  const int got = finish(0);
  ASSERT_EQ(MemCardValidateChecksum(got), 0);
  ASSERT_TRUE(MemCardLoadFromBuffer());
  finish(MemCAsyncClose(h));
  MemCShutdown();
  PlatCardEject(0);
  PlatDrainInterrupts();

  // Reads the value column of a table's only row; the literal names the column going in and holds
  // the value coming out.
  auto value = [](u32 table) {
    QDbColLiteral_t l[2] = {};
    l[0].tableRef = table;
    l[0].colRef = kVal;
    l[1].colRef = QDB_REF_END;
    QDbJoinExpr_t j[2] = {{table, QDB_JOINTYPE_INNER, nullptr}, {QDB_REF_END, QDB_JOINTYPE_INNER, nullptr}};
    EXPECT_EQ(QDbQryGetSingleRow(kDb, j, nullptr, l), QDB_ERROR_NONE);
    return l[0].uData.uintData;
  };
  EXPECT_EQ(value(kCrcTable), 4242u);
  EXPECT_EQ(value(kPlainTable), 77u);
  EXPECT_EQ(value(kOther), 100u);  // not in the save
  std::remove(path.c_str());
}

}  // namespace
