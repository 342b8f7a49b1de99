/*
 * Tests the memory card manager against a simulated card slot. Each operation is started by an
 * Async call and then polled until it yields a result, with the card library's callbacks delivered
 * by draining interrupts between polls. The usual order is probe, mount, then file operations, and
 * the outcome is also read from the shared state in _MemCCard, _MemCOp and _MemCDevices. Faults,
 * ejections and game codes are set on the simulated platform to steer the results. The MemCTables
 * tests check the conversion helpers alone and need no card.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/MemoryCard/memcard_local.h"
#include "platform/card.h"
#include "platform/interrupt.h"
#include "platform/os.h"

namespace {

// calls adds up over a test, while ins and rem hold just the values of the latest callback.
struct DeviceReport {
  int calls = 0, ins = 0, rem = 0;
};
DeviceReport g_report;
void RecordDeviceChange(s32 ins, s32 rem) {
  ++g_report.calls;
  g_report.ins = ins;
  g_report.rem = rem;
}

class MemC : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatCardSetGameCode("GVLT", "9Z");
    // Slot 0 holds a card of capacity 16 and slot 1 stays empty, which the probe tests rely on.
    PlatCardInsertMemory(0, 16);
    PlatCardEject(1);
    PlatDrainInterrupts();  // an earlier mount's detach lands here, not inside the test
    MemCInit();
    // Cleared after start-up so that the counts cover only what the test itself causes.
    g_report = {};
    MemCSetDeviceChangeCallback(RecordDeviceChange);
  }
  void TearDown() override {
    MemCShutdown();
    // The fault and the game code belong to the simulated platform, not the manager, so they would
    // carry over into the next test.
    PlatCardSetFault(0, PlatCardFault::None);
    PlatCardSetGameCode("GVLT", "9Z");
  }
  // Polls the operation to its end; the card library's callbacks run on the
  // interrupt dispatcher, so each wait lets the raised ones land.
  static int Finish(int started = 0) {
    // A start call that returns nonzero is recorded as a failure, but polling still goes on.
    EXPECT_EQ(started, 0);
    int result = 12345;
    // The limit turns an operation that never completes into a test failure instead of a hang.
    for (int i = 0; i < 100000; ++i) {
      // Poll gives 1 when the operation is done and 0 while it runs. Anything else means there is
      // nothing to wait for, and 12345 is returned because no test expects that value.
      int p = MemCAsyncPoll(&result);
      if (p == 1) return result;
      EXPECT_EQ(p, 0);
      if (p != 0) return 12345;
      PlatDrainInterrupts();
    }
    ADD_FAILURE() << "operation never finished";
    return 12345;
  }
  static void Mount() {
    // The asserts end only this helper, so a test continues even if mounting failed.
    ASSERT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
    ASSERT_EQ(Finish(MemCAsyncMount(MEMC_PORT_1)), MEMC_FORMAT_VALID);
  }
  // Creates a file of this game (or of another game's codes) with a pattern.
  static int Create(const char* name, u32 size, u8 fill = 0x5A) {
    int h = Finish(MemCAsyncOpen(MEMC_PORT_1, name, 0, 1, size));
    EXPECT_GE(h, 0);
    // uSize is the size after rounding up to whole 8192-byte blocks, so a request for 20000 bytes
    // writes 24576.
    std::vector<u8> data(_MemCOp.uSize, fill);
    EXPECT_EQ(Finish(MemCAsyncWrite(h, data.data(), u32(data.size()))), int(data.size()));
    EXPECT_EQ(Finish(MemCAsyncClose(h)), 0);
    // The file is already closed, so the handle is good only for comparing.
    return h;
  }
};

TEST(MemCTables, CardTypeFromCapacityAndSectorSize) {
  struct Case {
    u32 capacity, sector;
    MemCTypeE type;
  } cases[] = {
      {4, 8192, MEMC_TYPE_NGC4},    {8, 8192, MEMC_TYPE_NGC8},     {16, 8192, MEMC_TYPE_NGC16},
      {32, 8192, MEMC_TYPE_NGC32},  {64, 8192, MEMC_TYPE_NGC64},   {128, 8192, MEMC_TYPE_NGC128},
      {12, 8192, MEMC_TYPE_INVALID}, {0, 8192, MEMC_TYPE_INVALID}, {16, 16384, MEMC_TYPE_NGCNON8},
  };
  // With 8192-byte sectors only the listed capacities are valid, so 12 and 0 are not. Any match on
  // capacity is dropped for the 16384-byte sector row, which gives MEMC_TYPE_NGCNON8 even at
  // capacity 16.
  for (const Case& c : cases)
    EXPECT_EQ(_MemCGetTypeFromCapacityAndSectorSize(c.capacity, c.sector), c.type) << c.capacity << " " << c.sector;
}

TEST(MemCTables, CardResultsMapToManagerErrors) {
  const int table[][2] = {
      {CARD_RESULT_BUSY, MEMC_ERROR_BUSY},         {CARD_RESULT_WRONGDEVICE, MEMC_ERROR_WRONGDEVICE},
      {CARD_RESULT_NOCARD, MEMC_ERROR_NOCARD},     {CARD_RESULT_NOFILE, MEMC_ERROR_NOFILE},
      {CARD_RESULT_IOERROR, MEMC_ERROR_DAMAGED},   {CARD_RESULT_BROKEN, MEMC_ERROR_UNKNOWN},
      {CARD_RESULT_EXIST, MEMC_ERROR_BADARG},      {CARD_RESULT_NOENT, MEMC_ERROR_NOENTRY},
      {CARD_RESULT_INSSPACE, MEMC_ERROR_NOSPACE},  {CARD_RESULT_NOPERM, MEMC_ERROR_NOPERM},
      {CARD_RESULT_LIMIT, MEMC_ERROR_BADARG},      {CARD_RESULT_NAMETOOLONG, MEMC_ERROR_BADARG},
      {CARD_RESULT_ENCODING, MEMC_ERROR_ENCODING}, {CARD_RESULT_CANCELED, MEMC_ERROR_UNKNOWN},
      {CARD_RESULT_FATAL_ERROR, MEMC_ERROR_DAMAGED}, {-77, -77},
  };
  // Several card results share one manager error; for example EXIST, LIMIT and NAMETOOLONG all
  // become BADARG. A code outside the table, such as -77, comes back unchanged.
  for (const auto& row : table) EXPECT_EQ(_MemCMapError(row[0]), row[1]) << row[0];
}

// Whole-number conversion: the last second of a day stays in that day.
TEST(MemCTables, FileTimesConvertExactly) {
  // t counts seconds from the start of 2000. For example, 320716800 is 3712 days: 3653 for the ten
  // years to 2010 and 59 for January and February, which gives 1 March. The last row has the top
  // bit set, so t must be handled as unsigned.
  struct Case {
    u32 t;
    u16 year;
    u8 month, day, hour, min, sec;
  } cases[] = {
      {0, 2000, 1, 1, 0, 0, 0},
      {31 * 86400 + 28 * 86400, 2000, 2, 29, 0, 0, 0},  // 2000 is a leap year
      {60 * 86400, 2000, 3, 1, 0, 0, 0},
      {366 * 86400 - 1, 2000, 12, 31, 23, 59, 59},
      {366 * 86400, 2001, 1, 1, 0, 0, 0},
      {320716800, 2010, 3, 1, 0, 0, 0},
      {320716800 + 86399, 2010, 3, 1, 23, 59, 59},
      {320716800 + 3599, 2010, 3, 1, 0, 59, 59},
      {0xFFFFFFFFu, 2136, 2, 7, 6, 28, 15},
  };
  for (const Case& c : cases) {
    MemCEntry_t e{};
    _MemCConvertFileTime(c.t, &e);
    EXPECT_EQ(e.ModifyTime.Year, c.year) << c.t;
    EXPECT_EQ(e.ModifyTime.Month, c.month) << c.t;
    EXPECT_EQ(e.ModifyTime.Day, c.day) << c.t;
    EXPECT_EQ(e.ModifyTime.Hour, c.hour) << c.t;
    EXPECT_EQ(e.ModifyTime.Min, c.min) << c.t;
    EXPECT_EQ(e.ModifyTime.Sec, c.sec) << c.t;
  }
}

TEST(MemCTables, NamePatterns) {
  // A trailing * matches any rest, even an empty one. Without it the lengths must agree too, so
  // neither a longer nor a shorter name passes.
  EXPECT_TRUE(_MemCNameMatches("GVLT-9Z*", "GVLT-9ZVeltra1"));
  EXPECT_TRUE(_MemCNameMatches("GVLT-9Z*", "GVLT-9Z"));
  EXPECT_FALSE(_MemCNameMatches("GVLT-9Z*", "GVLT-9"));
  EXPECT_FALSE(_MemCNameMatches("GVLT-9Z*", "XVLT-9ZVeltra1"));
  EXPECT_TRUE(_MemCNameMatches("abc", "abc"));
  EXPECT_FALSE(_MemCNameMatches("abc", "abcd"));
  EXPECT_FALSE(_MemCNameMatches("abcd", "abc"));
  EXPECT_TRUE(_MemCNameMatches("*", ""));
}

TEST(MemCTables, Texts) {
  char t[32];
  std::strcpy(t, "keep");
  MemCFormatCardType(MEMC_TYPE_INVALID, t, sizeof t);
  EXPECT_STREQ(t, "Memory Card");
  MemCFormatCardType(MEMC_TYPE_OTHER, t, sizeof t);
  EXPECT_STREQ(t, "other device");
  std::strcpy(t, "keep");
  // A type past the end of the table leaves the buffer as it was, whereas MEMC_TYPE_INVALID has a
  // text of its own.
  MemCFormatCardType(MEMC_NUM_TYPES, t, sizeof t);
  EXPECT_STREQ(t, "keep");
  MemCFormatPort(MEMC_PORT_2, t, sizeof t);
  EXPECT_STREQ(t, "Slot B");
  EXPECT_EQ(MemCGetPort(MEMC_PORT_1), 0);
  EXPECT_EQ(MemCGetPort(MEMC_PORT_2), 1);
  EXPECT_EQ(MemCGetPort(MemCPortE(2)), -1);
  EXPECT_EQ(MemCGetPort(MEMC_PORT_INVALID), -1);
}

TEST_F(MemC, PollWithNothingInProgress) {
  int result = 7;
  EXPECT_EQ(MemCAsyncPoll(&result), -1);
  // The result is overwritten with 0 even though no operation ran.
  EXPECT_EQ(result, 0);
  Mount();
  // Mount has already polled its operations to the end, and a finished result is handed out only
  // once.
  EXPECT_EQ(MemCAsyncPoll(&result), -1);
}

TEST_F(MemC, ProbeTracksInsertionsAndRemovals) {
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
  EXPECT_EQ(_MemCCard.uCapacity, 16u);
  EXPECT_EQ(g_report.calls, 1);
  EXPECT_EQ(g_report.ins, 1);
  EXPECT_EQ(MemCGetDevices(), 1);
  // The same card again: no second insertion.
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
  int ins = 0, rem = 0;
  // Reading the changes also clears them, so the second call below finds nothing.
  EXPECT_TRUE(MemCGetDeviceChanges(&ins, &rem));
  EXPECT_EQ(ins, 1);
  EXPECT_EQ(rem, 0);
  EXPECT_FALSE(MemCGetDeviceChanges(&ins, &rem));
  // Empty slot: no card, and a removal of the card known there.
  PlatCardEject(0);
  PlatDrainInterrupts();
  // A probe that fails with NOCARD still updates the records: the card type becomes NONE and the
  // removal is noted.
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_ERROR_NOCARD);
  EXPECT_EQ(_MemCCard.iType, MEMC_TYPE_NONE);
  EXPECT_TRUE(MemCGetDeviceChanges(&ins, &rem));
  EXPECT_EQ(ins, 0);
  EXPECT_EQ(rem, 1);
  EXPECT_EQ(MemCGetDevices(), 0);
  // An empty slot that was already empty reports nothing new.
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_2)), MEMC_ERROR_NOCARD);
  EXPECT_FALSE(MemCGetDeviceChanges(&ins, &rem));
  EXPECT_EQ(MemCGetDeviceChangesImmediate(&ins, &rem), 0);
  EXPECT_EQ(MemCGetDevicesImmediate(), 0);
}

TEST_F(MemC, OtherDeviceReplacesACard) {
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
  // Null outputs are accepted; the call is used here just to discard the recorded insertion.
  MemCGetDeviceChanges(nullptr, nullptr);
  PlatCardSetFault(0, PlatCardFault::WrongDevice);
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_OTHER);
  EXPECT_EQ(_MemCDevices.iOtherDevices, 1);
  EXPECT_EQ(_MemCDevices.iDevices, 0);
  // One callback reports the swap as both a removal and an insertion. The other device is counted
  // apart from cards, yet MemCGetDevices includes it.
  EXPECT_EQ(g_report.ins, 1);
  EXPECT_EQ(g_report.rem, 1);
  EXPECT_EQ(MemCGetDevices(), 1);
  // And a card back in its place.
  PlatCardSetFault(0, PlatCardFault::None);
  MemCGetDeviceChanges(nullptr, nullptr);
  EXPECT_EQ(Finish(MemCAsyncProbe(MEMC_PORT_1)), MEMC_TYPE_NGC16);
  EXPECT_EQ(_MemCDevices.iOtherDevices, 0);
  EXPECT_EQ(_MemCDevices.iDevices, 1);
  EXPECT_EQ(g_report.ins, 1);
  EXPECT_EQ(g_report.rem, 1);
}

TEST_F(MemC, MountAndCheckGiveCardStates) {
  Mount();
  EXPECT_EQ(_MemCCard.eFormat, MEMC_FORMAT_VALID);
  EXPECT_EQ(Finish(MemCAsyncCheck(MEMC_PORT_1)), MEMC_FORMAT_VALID);
  // Unlike MemCAsyncMount, this one finishes with 0 and not with a format state.
  EXPECT_EQ(Finish(MemCAsyncMountAlt(MEMC_PORT_1, nullptr)), 0);
  PlatCardSetFault(0, PlatCardFault::Broken);
  // The same fault reads differently by operation: mounting reports BROKEN, and the check then
  // settles on CORRUPTED and stores it in the card state.
  EXPECT_EQ(Finish(MemCAsyncMount(MEMC_PORT_1)), MEMC_FORMAT_BROKEN);
  EXPECT_EQ(Finish(MemCAsyncCheck(MEMC_PORT_1)), MEMC_FORMAT_CORRUPTED);
  EXPECT_EQ(_MemCCard.eFormat, MEMC_FORMAT_CORRUPTED);
  // The test does not clear the fault itself; formatting is what makes the next mount valid.
  EXPECT_EQ(Finish(MemCAsyncFormat(MEMC_PORT_1)), 0);
  EXPECT_EQ(Finish(MemCAsyncMount(MEMC_PORT_1)), MEMC_FORMAT_VALID);
  PlatCardSetFault(0, PlatCardFault::NoCard);
  EXPECT_EQ(Finish(MemCAsyncMount(MEMC_PORT_1)), MEMC_ERROR_NOCARD);
  // Unmounting succeeds even though the mount before it found no card.
  EXPECT_EQ(MemCUnMount(MEMC_PORT_1), MEMC_ERROR_NONE);
}

TEST_F(MemC, FreeSpaceAndEntries) {
  Mount();
  const int bytes = Finish(MemCAsyncGetFreeSpace(MEMC_PORT_1));
  EXPECT_GT(bytes, 0);
  EXPECT_EQ(bytes % 8192, 0);
  EXPECT_EQ(Finish(MemCAsyncGetFreeEntries(MEMC_PORT_1)), 127);
  Create("GVLT-9ZVeltra1", 20000);
  // 20000 bytes take three blocks of 8192, and the file uses one directory entry whatever its
  // size.
  EXPECT_EQ(Finish(MemCAsyncGetFreeSpace(MEMC_PORT_1)), bytes - 3 * 8192);
  EXPECT_EQ(Finish(MemCAsyncGetFreeEntries(MEMC_PORT_1)), 126);
  PlatCardSetFault(0, PlatCardFault::Full);
  EXPECT_EQ(Finish(MemCAsyncGetFreeSpace(MEMC_PORT_1)), 0);
}

TEST_F(MemC, OpenCreateReadWriteAndDelete) {
  Mount();
  // Without the create argument a missing file is an error and nothing is made.
  EXPECT_EQ(Finish(MemCAsyncOpen(MEMC_PORT_1, "GVLT-9ZVeltra1", 0, 0, 0)), MEMC_ERROR_NOFILE);
  int h = Finish(MemCAsyncOpen(MEMC_PORT_1, "GVLT-9ZVeltra1", 0, 1, 10000));
  ASSERT_GE(h, 0);
  // 10000 bytes round up to two blocks of 8192.
  EXPECT_EQ(_MemCOp.uSize, 16384u);
  // The new file's status is prepared for the save's comment and icon.
  EXPECT_EQ(_MemCOp.Stat.iconAddr, 64u);
  EXPECT_EQ(_MemCOp.Stat.commentAddr, 0u);
  EXPECT_EQ(CARDGetIconFormat(&_MemCOp.Stat, 0), CARD_STAT_ICON_RGB5A3);
  EXPECT_EQ(CARDGetIconSpeed(&_MemCOp.Stat, 0), CARD_STAT_SPEED_SLOW);
  EXPECT_EQ(CARDGetIconSpeed(&_MemCOp.Stat, 1), CARD_STAT_SPEED_END);
  MemCSysInfo_t sys{64, 0};
  EXPECT_EQ(Finish(MemCAsyncSetSysInfo(h, &sys)), 0);
  std::vector<u8> out(16384);
  for (size_t i = 0; i < out.size(); ++i) out[i] = u8(i * 13);
  EXPECT_EQ(Finish(MemCAsyncWrite(h, out.data(), u32(out.size()))), 16384);
  EXPECT_EQ(Finish(MemCAsyncFlush(h)), 0);
  EXPECT_EQ(Finish(MemCAsyncClose(h)), 0);

  // The same file gives the same handle again. Size 0 is passed here, so the 16384 below comes
  // from the card and not from the request.
  ASSERT_EQ(Finish(MemCAsyncOpen(MEMC_PORT_1, "GVLT-9ZVeltra1", 0, 0, 0)), h);
  EXPECT_EQ(_MemCOp.iFileSize, 16384);
  EXPECT_EQ(_MemCOp.Stat.iconAddr, 64u);
  std::vector<u8> in(16384);
  EXPECT_EQ(Finish(MemCAsyncRead(h, in.data(), u32(in.size()))), 16384);
  EXPECT_EQ(in, out);
  // Reading past the end completes with success and nothing read.
  std::vector<u8> big(16384 + 512, 0xEE);
  // The request is 512 bytes longer than the file, and it is not shortened to fit: the whole read
  // yields 0.
  EXPECT_EQ(Finish(MemCAsyncRead(h, big.data(), u32(big.size()))), 0);
  EXPECT_EQ(Finish(MemCAsyncClose(h)), 0);

  // Creating again replaces the old file with an empty one.
  h = Finish(MemCAsyncOpen(MEMC_PORT_1, "GVLT-9ZVeltra1", 0, 1, 8192));
  ASSERT_GE(h, 0);
  // Filled with 0xEE so that the comparison below looks at bytes the read delivered, not at
  // leftovers of the old contents.
  std::vector<u8> fresh(8192, 0xEE);
  EXPECT_EQ(Finish(MemCAsyncRead(h, fresh.data(), 8192)), 8192);
  EXPECT_NE(std::memcmp(fresh.data(), out.data(), 8192), 0);
  EXPECT_EQ(Finish(MemCAsyncClose(h)), 0);
  // Still 126, because the replacement took over the old file's entry instead of adding a second
  // one.
  EXPECT_EQ(Finish(MemCAsyncGetFreeEntries(MEMC_PORT_1)), 126);

  EXPECT_EQ(Finish(MemCAsyncDelete(MEMC_PORT_1, "GVLT-9ZVeltra1")), 0);
  EXPECT_EQ(Finish(MemCAsyncDelete(MEMC_PORT_1, "GVLT-9ZVeltra1")), MEMC_ERROR_NOFILE);
  EXPECT_EQ(Finish(MemCAsyncGetFreeEntries(MEMC_PORT_1)), 127);
}

TEST_F(MemC, FullCardCannotCreate) {
  Mount();
  PlatCardSetFault(0, PlatCardFault::Full);
  // The card was mounted before the fault was set, so the error comes from creating the file and
  // not from the mount.
  EXPECT_EQ(Finish(MemCAsyncOpen(MEMC_PORT_1, "GVLT-9ZVeltra1", 0, 1, 8192)), MEMC_ERROR_NOSPACE);
}

TEST_F(MemC, DirectoryFiltersByGameMakerAndName) {
  Mount();
  Create("GVLT-9ZVeltra1", 8192);
  Create("GVLT-9ZVeltra12", 8192);
  Create("GVLT-9Zother", 8192);
  Create("notours", 8192);
  // A file takes the codes in force when it is created, so changing them makes files of other
  // games and makers on the same card.
  PlatCardSetGameCode("GXYZ", "9Z");  // same maker, another game
  Create("GVLT-9ZVeltra3", 8192);
  Create("shared", 8192);
  PlatCardSetGameCode("GVLT", "01");  // same game letters, another maker
  Create("GVLT-9ZVeltra4", 8192);
  PlatCardSetGameCode("GVLT", "9Z");

  MemCEntry_t table[8] = {};
  // The pattern starts with game and maker codes, and these are checked against the file's own
  // codes as well as its name. Veltra3 and Veltra4 match by name but were made under other codes,
  // so three files remain.
  ASSERT_EQ(Finish(MemCAsyncGetDir(MEMC_PORT_1, "GVLT-9Z*", table, 8)), 3);
  EXPECT_STREQ(table[0].EntryName, "GVLT-9ZVeltra1");
  EXPECT_STREQ(table[1].EntryName, "GVLT-9ZVeltra12");
  EXPECT_STREQ(table[2].EntryName, "GVLT-9Zother");
  EXPECT_EQ(table[0].uFileSize, 8192u);
  EXPECT_EQ(table[0].ModifyTime.Year >= 2000, true);
  EXPECT_EQ(_MemCCard.uNumFiles, 3u);

  // At most max entries.
  std::memset(table, 0, sizeof table);
  ASSERT_EQ(Finish(MemCAsyncGetDir(MEMC_PORT_1, "GVLT-9Z*", table, 2)), 2);
  // The table was zeroed first, so an empty name here proves that nothing was written past the
  // limit of 2.
  EXPECT_EQ(table[2].EntryName[0], 0);

  // Without a game code the maker code alone decides, and the whole name must match.
  ASSERT_EQ(Finish(MemCAsyncGetDir(MEMC_PORT_1, "shared", table, 8)), 1);
  ASSERT_EQ(Finish(MemCAsyncGetDir(MEMC_PORT_1, "share", table, 8)), 0);
  // Of the seven files created, six have maker 9Z, whichever game made them; only Veltra4, made
  // under maker 01, is left out.
  ASSERT_EQ(Finish(MemCAsyncGetDir(MEMC_PORT_1, "*", table, 8)), 6);

  PlatCardEject(0);
  PlatDrainInterrupts();
  EXPECT_EQ(Finish(MemCAsyncGetDir(MEMC_PORT_1, "GVLT-9Z*", table, 8)), MEMC_ERROR_NOCARD);
}

TEST_F(MemC, OpenOnlyFindsThisMakersFile) {
  Mount();
  PlatCardSetGameCode("GVLT", "01");
  // The name and game code are the same as in the lookups below; only the maker differs.
  Create("GVLT-9ZVeltra1", 8192);
  PlatCardSetGameCode("GVLT", "9Z");
  // Another maker's file is reported as not found, not as a permission error.
  EXPECT_EQ(Finish(MemCAsyncOpen(MEMC_PORT_1, "GVLT-9ZVeltra1", 0, 0, 0)), MEMC_ERROR_NOFILE);
  EXPECT_EQ(Finish(MemCAsyncDelete(MEMC_PORT_1, "GVLT-9ZVeltra1")), MEMC_ERROR_NOFILE);
}

TEST_F(MemC, PulledCardIsRecordedByTheDetachCallback) {
  Mount();
  // Drops the insertion noted while mounting, so that what is read later comes from the ejection.
  MemCGetDeviceChanges(nullptr, nullptr);
  const int callsBefore = g_report.calls;
  PlatCardEject(0);
  PlatDrainInterrupts();  // the detach callback lands
  int ins = 0, rem = 0;
  // No probe has run since the ejection, so the callback alone must have recorded the removal and
  // reset the card type.
  EXPECT_TRUE(MemCGetDeviceChanges(&ins, &rem));
  EXPECT_EQ(rem, 1);
  EXPECT_EQ(MemCGetDevices(), 0);
  EXPECT_EQ(_MemCCard.iType, MEMC_TYPE_NONE);
  EXPECT_EQ(g_report.calls, callsBefore);  // no device-change callback here
}

}  // namespace
