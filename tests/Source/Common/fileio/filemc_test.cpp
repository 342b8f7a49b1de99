/*
 * Checks the memory card file device, both directly and through the general stream calls, against
 * a simulated card whose journal lists the sector reads and writes it received. The device keeps
 * one current file and one 8192-byte sector buffer. Reads fill that buffer, writes change it, and
 * a seek, a sector boundary or a close sends changes to the card. Tests therefore clear the
 * journal just before the step they measure and compare its exact entries afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/fileio/file.h"
#include "Source/Common/fileio/file_fixture.h"
#include "Source/Common/system/sys.h"
#include "Source/NGC/fileio/filemc.h"
#include "platform/card.h"
#include "platform/interrupt.h"

namespace {

// Each test begins with a card inserted in port 0. A port of 0 or more in the current info marks a
// file still open, so TearDown closes it even when an assertion ended the test early.
class CardFile : public ::testing::Test {
 protected:
  void SetUp() override {
    FileTestEnv();
    PlatCardInsertMemory(0, 16);
    PlatDrainInterrupts();  // an earlier mount's detach lands here, not inside the test
  }
  void TearDown() override {
    if (FileMCCurrentInfo().Port >= 0) FileMCClose(FileMCCurrentInfo().FileInfo.fileNo);
  }
  // Creates NAME of size bytes filled with a pattern; returns the handle.
  s32 Make(const char* name, u32 size) {
    // The data is sized by the length the card gave the file, not by the size asked for, so the
    // file is filled to its last sector. It stays open with the position at its end, so callers
    // seek first.
    s32 h = FileMCOpen(0, 0, name, 3, 1, size);
    EXPECT_GE(h, 0);
    auto data = TestPattern(FileMCCurrentInfo().Stat.length, 3);
    EXPECT_EQ(FileMCWrite(h, data.data(), s32(data.size())), s32(data.size()));
    return h;
  }
  std::vector<std::string> Journal() { return PlatCardJournal(0); }
};

}  // namespace

// 10000 bytes need two sectors of 8192, hence 16384. The second open doesn't create, so the status
// it shows has come back from the card.
TEST_F(CardFile, CreateRoundsUpToWholeSectors) {
  s32 h = FileMCOpen(0, 0, "ROUND", 3, 1, 10000);
  ASSERT_GE(h, 0);
  EXPECT_EQ(FileMCCurrentInfo().Stat.length, 16384u);
  EXPECT_EQ(FileMCClose(h), 0);
  // Status set up at creation reaches the card at close.
  s32 again = FileMCOpen(0, 0, "ROUND", 3, 0, 0);
  ASSERT_GE(again, 0);
  const CARDStat& st = FileMCCurrentInfo().Stat;
  EXPECT_EQ(st.iconAddr, 64u);
  EXPECT_EQ(st.commentAddr, 0u);
  EXPECT_EQ(CARDGetIconFormat(&st, 0), u32(CARD_STAT_ICON_RGB5A3));
  EXPECT_EQ(CARDGetIconSpeed(&st, 0), u32(CARD_STAT_SPEED_SLOW));
  EXPECT_EQ(CARDGetIconSpeed(&st, 1), u32(CARD_STAT_SPEED_END));
}

TEST_F(CardFile, ReadsGoThroughTheSectorCache) {
  s32 h = Make("SECTORS", 3 * 8192);
  auto want = TestPattern(3 * 8192, 3);
  ASSERT_EQ(FileMCSeek(h, 8000, FILE_SEEK_START), 0);
  // Cleared after the seek, so that whatever the seek sends to the card isn't counted with the
  // reads.
  PlatCardClearJournal(0);
  std::vector<u8> buf(10000);
  EXPECT_EQ(FileMCRead(h, buf.data(), 10000), 10000);
  EXPECT_EQ(0, std::memcmp(buf.data(), want.data() + 8000, 10000));
  // 192 bytes from the first sector, all of the second, 1616 of the third.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"read 0 8192", "read 8192 8192", "read 16384 8192"}));
  EXPECT_EQ(FileMCCurrentInfo().NextOffset, 18000u);

  // A read that reaches the end stops there.
  FileMCSeek(h, 100, FILE_SEEK_END);
  EXPECT_EQ(FileMCRead(h, buf.data(), 1000), 100);
}

// A seek flushes even if it doesn't move: the write at 50 to 149 stays in the buffer until the
// zero-distance seek sends sector 0.
TEST_F(CardFile, WriteStaysBufferedUntilSeekBoundaryOrClose) {
  s32 h = Make("BUFFER", 2 * 8192);
  std::vector<u8> mine(100, 0x5A);
  FileMCSeek(h, 50, FILE_SEEK_START);
  PlatCardClearJournal(0);
  EXPECT_EQ(FileMCWrite(h, mine.data(), 100), 100);
  // Loading the sector before changing part of it may leave a read in the journal, so the check is
  // that the last entry isn't a write.
  EXPECT_TRUE(Journal().empty() || Journal().back().rfind("write", 0) != 0);
  FileMCSeek(h, 0, FILE_SEEK_CURRENT);  // flushes
  EXPECT_EQ(Journal().back(), "write 0 8192");

  PlatCardClearJournal(0);
  // From 8150, 42 of the 100 bytes fit in sector 0 and 58 go into sector 1. Crossing 8192 writes
  // sector 0; sector 1 waits for the close.
  FileMCSeek(h, 8150, FILE_SEEK_START);
  EXPECT_EQ(FileMCWrite(h, mine.data(), 100), 100);
  std::vector<std::string> writes;
  for (auto& l : Journal())
    if (l.rfind("write", 0) == 0) writes.push_back(l);
  EXPECT_EQ(writes, (std::vector<std::string>{"write 0 8192"}));  // the boundary flushed sector 0

  PlatCardClearJournal(0);
  EXPECT_EQ(FileMCClose(h), 0);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"write 8192 8192"}));
}

TEST_F(CardFile, ReadAfterWriteInSameSectorReturnsWrittenBytes) {
  s32 h = Make("RAW", 8192);
  std::vector<u8> mine(100, 0xA5), back(100);
  FileMCSeek(h, 1000, FILE_SEEK_START);
  FileMCWrite(h, mine.data(), 100);
  FileMCSeek(h, 0, FILE_SEEK_START);
  // Write and read without a seek between them, inside one sector.
  FileMCWrite(h, mine.data(), 10);
  std::vector<u8> rest(90);
  EXPECT_EQ(FileMCRead(h, rest.data(), 90), 90);
  FileMCSeek(h, 1000, FILE_SEEK_START);
  EXPECT_EQ(FileMCRead(h, back.data(), 100), 100);
  EXPECT_EQ(back, mine);
}

// The length itself is a valid position, one byte more is not: seeking to 8193 fails but still
// moves the position to 8192.
TEST_F(CardFile, SeekPastEndFailsAndStaysAtLength) {
  s32 h = Make("SEEK", 8192);
  EXPECT_EQ(FileMCSeek(h, 8193, FILE_SEEK_START), -1);
  EXPECT_EQ(SysGetLastError(), FILE_ERR_SEEK);
  EXPECT_EQ(FileMCCurrentInfo().NextOffset, 8192u);
  EXPECT_EQ(FileMCSeek(h, 0, FILE_SEEK_END), 0);
  EXPECT_EQ(FileMCSeek(h, 7, 99), 0);  // an unknown origin leaves the position
  EXPECT_EQ(FileMCCurrentInfo().NextOffset, 8192u);
  EXPECT_EQ(FileMCSeek(h + 1, 0, FILE_SEEK_START), -1);  // not the open file
}

TEST_F(CardFile, OpenFailuresNeverDeleteAnExistingSave) {
  s32 h = Make("SAVE", 8192);
  FileMCClose(h);
  // Taken after the close, when the save has reached the card. Comparing whole images catches a
  // deleted or altered file as well as a new one.
  auto before = PlatCardImage(0);
  PlatCardSetFault(0, PlatCardFault::Broken);
  EXPECT_EQ(FileOpenFileDevice("SAVE", FILE_DEVICE_MEMORYCARD), -1);
  EXPECT_EQ(SysGetLastError(), FILE_ERR_OPEN);
  PlatCardSetFault(0, PlatCardFault::None);
  EXPECT_EQ(PlatCardImage(0), before);

  // A missing file is not conjured up either: the fallback's empty file fails.
  EXPECT_EQ(FileOpenFileDevice("NOPE", FILE_DEVICE_MEMORYCARD), -1);
  EXPECT_EQ(PlatCardImage(0), before);

  // The stream path reads what the device wrote.
  s32 s = FileOpenFileDevice("SAVE", FILE_DEVICE_MEMORYCARD);
  ASSERT_GE(s, 0);
  EXPECT_EQ(FileGetLength(s), 8192);
  std::vector<u8> buf(8192);
  EXPECT_EQ(FileReadCallback(s, buf.data(), 8192, nullptr), 8192);
  EXPECT_EQ(buf, TestPattern(8192, 3));
  std::vector<u8> mine(300, 0x11);
  // Changes bytes 10 to 309, inside one sector. The close has to flush them, and reading through a
  // fresh open shows that they reached the card.
  FileSeek(s, 10, FILE_SEEK_START);
  EXPECT_EQ(FileWriteCallback(s, mine.data(), 300, nullptr), 300);
  EXPECT_EQ(FileClose(s), 0u);
  s = FileOpenFileDevice("SAVE", FILE_DEVICE_MEMORYCARD);
  ASSERT_GE(s, 0);
  FileSeek(s, 10, FILE_SEEK_START);
  std::vector<u8> back(300);
  EXPECT_EQ(FileReadCallback(s, back.data(), 300, nullptr), 300);
  EXPECT_EQ(back, mine);
  FileClose(s);
}

// The opens ask for creation, so a missing file can't be the reason they fail. Port 5 is refused
// even with the card working again. The memory card device maps to port 0 and the hard drive cache
// to port 1; the disc has neither port nor slot.
TEST_F(CardFile, NoCardOrWrongDeviceFailsOpen) {
  for (PlatCardFault f : {PlatCardFault::NoCard, PlatCardFault::WrongDevice}) {
    PlatCardSetFault(0, f);
    EXPECT_EQ(FileMCOpen(0, 0, "ANY", 3, 1, 8192), -1);
  }
  PlatCardSetFault(0, PlatCardFault::None);
  EXPECT_EQ(FileMCOpen(5, 0, "ANY", 3, 1, 8192), -1);
  EXPECT_EQ(FileMCGetPort(FILE_DEVICE_MEMORYCARD), 0);
  EXPECT_EQ(FileMCGetPort(FILE_DEVICE_HARDDRIVECACHE), 1);
  EXPECT_EQ(FileMCGetPort(FILE_DEVICE_CD), -1);
  EXPECT_EQ(FileMCGetSlot(FILE_DEVICE_CD), -1);
}
