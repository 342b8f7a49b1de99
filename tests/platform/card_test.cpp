#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/card.h"
#include "platform/interrupt.h"

namespace {

std::string TempPath(const char* name) {
  char tmpl[] = "/tmp/veltra_card_XXXXXX";
  return std::string(mkdtemp(tmpl)) + "/" + name;
}

s32 Mount(s32 chan) {
  s32 r = CARDMount(chan, nullptr, nullptr);
  if (r == CARD_RESULT_BROKEN) r = CARDCheck(chan);
  return r;
}

std::vector<u8> Fill(u8 v) { return std::vector<u8>(CARD_SECTOR_SIZE, v); }

}  // namespace

TEST(Card, FilesRoundTripAndSpaceIsAccounted) {
  PlatCardInsertMemory(1, 4);
  s32 mb = 0, sector = 0;
  ASSERT_EQ(CARDProbeEx(1, &mb, &sector), CARD_RESULT_READY);
  EXPECT_EQ(mb, 4);
  EXPECT_EQ(sector, 8192);
  ASSERT_EQ(Mount(1), CARD_RESULT_READY);
  s32 bytes = 0, files = 0;
  CARDFreeBlocks(1, &bytes, &files);
  EXPECT_EQ(bytes, (4 * 16 - 5) * 8192);
  EXPECT_EQ(files, 127);

  CARDFileInfo fi;
  ASSERT_EQ(CARDCreate(1, "VeltraSave", 2 * 8192, &fi), CARD_RESULT_READY);
  EXPECT_EQ(CARDCreate(1, "VeltraSave", 8192, &fi), CARD_RESULT_EXIST);
  EXPECT_EQ(CARDCreate(1, "Odd", 100, &fi), CARD_RESULT_FATAL_ERROR);
  EXPECT_EQ(CARDCreate(1, std::string(33, 'n').c_str(), 8192, &fi), CARD_RESULT_NAMETOOLONG);
  auto a = Fill(1), b = Fill(2);
  EXPECT_EQ(CARDWrite(&fi, a.data(), 8192, 0), CARD_RESULT_READY);
  EXPECT_EQ(CARDWrite(&fi, b.data(), 8192, 8192), CARD_RESULT_READY);
  EXPECT_EQ(CARDWrite(&fi, b.data(), 8192, 16384), CARD_RESULT_LIMIT);
  std::vector<u8> back(1024);
  EXPECT_EQ(CARDRead(&fi, back.data(), 1024, 8192 - 512), CARD_RESULT_READY);
  EXPECT_EQ(back[0], 1);
  EXPECT_EQ(back[1023], 2);
  EXPECT_EQ(CARDRead(&fi, back.data(), 100, 0), CARD_RESULT_FATAL_ERROR);  // not whole units
  EXPECT_EQ(CARDRead(&fi, back.data(), 1024, 16384), CARD_RESULT_LIMIT);

  CARDStat st;
  ASSERT_EQ(CARDGetStatus(1, fi.fileNo, &st), CARD_RESULT_READY);
  EXPECT_STREQ(st.fileName, "VeltraSave");
  EXPECT_EQ(st.length, 16384u);
  EXPECT_EQ(0, std::memcmp(st.gameName, "GVLT", 4));
  EXPECT_EQ(0, std::memcmp(st.company, "9Z", 2));
  CARDSetIconAddress(&st, 64);
  CARDSetIconFormat(&st, 0, CARD_STAT_ICON_RGB5A3);
  CARDSetIconSpeed(&st, 0, CARD_STAT_SPEED_SLOW);
  CARDSetCommentAddress(&st, 0);
  EXPECT_EQ(CARDSetStatus(1, fi.fileNo, &st), CARD_RESULT_READY);
  CARDStat again;
  CARDGetStatus(1, fi.fileNo, &again);
  EXPECT_EQ(again.iconAddr, 64u);
  EXPECT_EQ(again.offsetIcon[0], 64u);
  EXPECT_EQ(again.offsetData, 64u + 2048u);
  EXPECT_EQ(CARDGetStatus(1, 127, &again), CARD_RESULT_NOFILE);
  EXPECT_EQ(CARDGetStatus(1, -1, &again), CARD_RESULT_NOFILE);
  CARDClose(&fi);

  CARDFreeBlocks(1, &bytes, &files);
  EXPECT_EQ(bytes, (4 * 16 - 5 - 2) * 8192);
  EXPECT_EQ(CARDDelete(1, "VeltraSave"), CARD_RESULT_READY);
  EXPECT_EQ(CARDOpen(1, "VeltraSave", &fi), CARD_RESULT_NOFILE);
  CARDFreeBlocks(1, &bytes, &files);
  EXPECT_EQ(bytes, (4 * 16 - 5) * 8192);
  EXPECT_EQ(CARDCreate(1, "Big", 60 * 8192, &fi), CARD_RESULT_INSSPACE);
  EXPECT_EQ(CARDUnmount(1), CARD_RESULT_READY);
  EXPECT_EQ(CARDCreate(1, "X", 8192, &fi), CARD_RESULT_NOCARD);  // not mounted
}

namespace {
// The detach callback is an interrupt: the test waits for it to run.
std::atomic<int> g_detached{0};
void OnDetach(s32, s32 result) {
  if (result == CARD_RESULT_NOCARD) ++g_detached;
  PlatNotifyWaiters();
}
}  // namespace

TEST(Card, InjectedFaults) {
  CARDFileInfo fi;
  s32 mb, sec;
  struct Case {
    PlatCardFault fault;
    s32 probe, mount;
  } cases[] = {
      {PlatCardFault::NoCard, CARD_RESULT_NOCARD, CARD_RESULT_NOCARD},
      {PlatCardFault::WrongDevice, CARD_RESULT_WRONGDEVICE, CARD_RESULT_WRONGDEVICE},
      {PlatCardFault::Broken, CARD_RESULT_READY, CARD_RESULT_BROKEN},
  };
  for (const Case& c : cases) {
    PlatCardInsertMemory(0);
    PlatCardSetFault(0, c.fault);
    EXPECT_EQ(CARDProbeEx(0, &mb, &sec), c.probe);
    EXPECT_EQ(CARDMount(0, nullptr, nullptr), c.mount);
  }
  // A broken card stays broken through check and is mended by a format.
  EXPECT_EQ(CARDCheck(0), CARD_RESULT_BROKEN);
  EXPECT_EQ(CARDCreate(0, "A", 8192, &fi), CARD_RESULT_BROKEN);
  EXPECT_EQ(CARDFormat(0), CARD_RESULT_READY);
  EXPECT_EQ(CARDCreate(0, "A", 8192, &fi), CARD_RESULT_READY);

  PlatCardSetFault(0, PlatCardFault::Full);
  EXPECT_EQ(CARDCreate(0, "B", 8192, &fi), CARD_RESULT_INSSPACE);
  s32 bytes = -1, files = -1;
  CARDFreeBlocks(0, &bytes, &files);
  EXPECT_EQ(bytes, 0);

  // Pulled in the middle of a write: the card is gone, its image untouched.
  PlatCardSetFault(0, PlatCardFault::None);
  ASSERT_EQ(CARDMount(0, nullptr, OnDetach), CARD_RESULT_READY);
  ASSERT_EQ(CARDOpen(0, "A", &fi), CARD_RESULT_READY);
  auto before = PlatCardImage(0);
  PlatCardSetFault(0, PlatCardFault::PullMidOperation);
  PlatDrainInterrupts();  // no earlier detach lands inside the count
  g_detached = 0;
  auto data = Fill(9);
  EXPECT_EQ(CARDWrite(&fi, data.data(), 8192, 0), CARD_RESULT_NOCARD);
  PlatBlockUntil([](void*) { return g_detached.load() > 0; }, nullptr);
  EXPECT_EQ(g_detached, 1);
  EXPECT_EQ(CARDProbe(0), 0);
  EXPECT_TRUE(PlatCardImage(0).empty());
  EXPECT_EQ(CARDWriteAsync(&fi, data.data(), 8192, 0, nullptr), CARD_RESULT_NOCARD);
  (void)before;
}

TEST(Card, DamagedImageFileMountsBrokenAndFormats) {
  std::string path = TempPath("card_a.raw");
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str(), 8));
  ASSERT_EQ(Mount(0), CARD_RESULT_READY);
  CARDFileInfo fi;
  ASSERT_EQ(CARDCreate(0, "SAVE", 8192, &fi), CARD_RESULT_READY);
  // Flip a directory byte on the host: the checksum no longer matches.
  {
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    std::fseek(f, 64 + 57, SEEK_SET);  // the first entry's start block
    std::fputc(0x7F, f);
    std::fclose(f);
  }
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str()));
  EXPECT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_BROKEN);
  EXPECT_EQ(CARDCheck(0), CARD_RESULT_BROKEN);  // the chain is wrong, not just the sum
  EXPECT_EQ(CARDFormat(0), CARD_RESULT_READY);
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str()));
  EXPECT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY);
  EXPECT_EQ(CARDOpen(0, "SAVE", &fi), CARD_RESULT_NOFILE);
}

// A child writes a save over and over; it is killed at random moments. The
// image left behind must always mount and hold one whole generation.
TEST(Card, ImageSurvivesProcessKilledBetweenOperations) {
  const unsigned seed = 20240611;
  std::mt19937 rng(seed);
  std::string path = TempPath("card_b.raw");
  for (int round = 0; round < 6; ++round) {
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipefd[0]);
      if (!PlatCardInsertFile(0, path.c_str(), 4) || Mount(0) != CARD_RESULT_READY) _exit(2);
      CARDFileInfo fi;
      if (CARDOpen(0, "GEN", &fi) != CARD_RESULT_READY && CARDCreate(0, "GEN", 3 * 8192, &fi) != CARD_RESULT_READY)
        _exit(3);
      for (int gen = 1;; ++gen) {
        std::vector<u8> whole(3 * 8192, u8(gen));
        if (CARDWrite(&fi, whole.data(), s32(whole.size()), 0) != CARD_RESULT_READY) _exit(4);
        char c = 1;
        if (write(pipefd[1], &c, 1) != 1) _exit(5);
        if (gen % 3 == 0) {  // churn the directory too
          CARDFileInfo tmp;
          CARDCreate(0, "TMP", 8192, &tmp);
          CARDDelete(0, "TMP");
        }
      }
    }
    close(pipefd[1]);
    int want = 1 + int(rng() % 12);
    char c;
    for (int i = 0; i < want; ++i) ASSERT_EQ(read(pipefd[0], &c, 1), 1) << "seed " << seed;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipefd[0]);

    ASSERT_TRUE(PlatCardInsertFile(0, path.c_str())) << "seed " << seed;
    ASSERT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY) << "round " << round << " seed " << seed;
    CARDFileInfo fi;
    ASSERT_EQ(CARDOpen(0, "GEN", &fi), CARD_RESULT_READY);
    std::vector<u8> whole(3 * 8192);
    ASSERT_EQ(CARDRead(&fi, whole.data(), s32(whole.size()), 0), CARD_RESULT_READY);
    EXPECT_GE(whole[0], 1);
    for (u8 v : whole) ASSERT_EQ(v, whole[0]) << "torn write, round " << round << " seed " << seed;
    CARDClose(&fi);
    CARDUnmount(0);
  }
}

TEST(CardImage, FormatValidatesAndRejectsDamage) {
  auto img = PlatCardFormatImage(16, 0);
  EXPECT_EQ(img.size(), size_t(2 + 16 * 16 - 5) * 8192);
  EXPECT_EQ(PlatCardValidateImage(img, false), CARD_RESULT_READY);
  auto bad = img;
  bad[0] = 'X';
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_BROKEN);
  bad = img;
  bad[8192 + 2 * 7 + 1] = 1;  // a lost block in the map
  EXPECT_EQ(PlatCardValidateImage(bad, false), CARD_RESULT_BROKEN);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_READY);
  EXPECT_EQ(PlatCardValidateImage(bad, false), CARD_RESULT_READY);
  bad = img;
  bad.resize(bad.size() - 1);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_BROKEN);
  bad = img;
  bad[15] = 1;  // encoding
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_ENCODING);
}
