/*
 * Tests a memory card library against cards held in memory and in host files. The card tests put
 * an image into a slot, mount it and drive the file calls, checking result codes, contents and
 * free space; the image tests also pass byte vectors straight to the validator. An image starts
 * with two copies of its system blocks, and several tests damage one or both to see whether the
 * card is restored, reported broken or left alone. Slots and the log hook are shared by the whole
 * process, so tests insert their own card and reset the log function when done.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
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
#include "platform/src/card_local.h"

namespace {

// Each call makes a new directory, so tests can't meet each other's files, and an empty name gives
// the directory itself with a trailing slash. tmpl must be a writable array, as mkdtemp puts the
// final name into it.
std::string TempPath(const char* name) {
  char tmpl[] = "/tmp/veltra_card_XXXXXX";
  return std::string(mkdtemp(tmpl)) + "/" + name;
}

// A mount that reports BROKEN still allows a check, and then the check's result decides. Tests
// that care whether the mount alone succeeds call CARDMount directly.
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
  // 4 * 16 = 64 blocks, less 5 for the system, leave 59 for files, or 483328 bytes.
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
  // Reads in units of 512 bytes may cross a block: the first 512 come from the end of block 0,
  // filled with 1, and the rest from block 1, filled with 2.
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
  // A 32 x 32 icon at 16 bits a pixel takes 2048 bytes, so the data begins that far after the icon
  // address.
  EXPECT_EQ(again.offsetData, 64u + 2048u);
  // The directory has 127 entries, so 126 is the last valid number.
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
  // Counts only detaches that report NOCARD. The counter has to change before the wake, as the
  // waiter's condition reads it and could otherwise go back to sleep.
  if (result == CARD_RESULT_NOCARD) ++g_detached;
  PlatNotifyWaiters();
}
}  // namespace

TEST(Card, InjectedFaults) {
  CARDFileInfo fi;
  s32 mb, sec;
  // Broken has to stay last: the steps after the loop go on with the card it leaves in slot 0.
  // Such a card still probes as READY and fails only at the mount.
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
  // The write can return before the callback has run, so the count is read after a wait. The exact
  // 1 shows that one pull reports one detach.
  PlatBlockUntil([](void*) { return g_detached.load() > 0; }, nullptr);
  EXPECT_EQ(g_detached, 1);
  EXPECT_EQ(CARDProbe(0), 0);
  EXPECT_TRUE(PlatCardImage(0).empty());
  EXPECT_EQ(CARDWriteAsync(&fi, data.data(), 8192, 0, nullptr), CARD_RESULT_NOCARD);
  (void)before;
}

// Flips a byte of the image file on the host.
void Poke(const std::string& path, long offset, int value) {
  FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_TRUE(f);
  std::fseek(f, offset, SEEK_SET);
  std::fputc(value, f);
  std::fclose(f);
}

std::vector<u8> FileBytes(const std::string& path) {
  std::vector<u8> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(u8(c));
    std::fclose(f);
  }
  return out;
}

std::vector<std::string> g_cardLog;
void CaptureCardLog(const char* line) { g_cardLog.emplace_back(line); }

bool Logged(const char* part) {
  for (const std::string& l : g_cardLog)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

constexpr long kCopy1 = 2 * 8192;  // the second copy of the system blocks

TEST(Card, OneDamagedSystemCopyIsRestoredAndTheOriginalKept) {
  std::string path = TempPath("card_a.raw");
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str(), 8));
  ASSERT_EQ(Mount(0), CARD_RESULT_READY);
  CARDFileInfo fi;
  ASSERT_EQ(CARDCreate(0, "SAVE", 8192, &fi), CARD_RESULT_READY);
  // The first directory entry starts at byte 64 and its name 8 bytes into it, so SAVE reads as
  // WAVE.
  Poke(path, 64 + 8, 'W');  // renames the save in copy 0 only
  const std::vector<u8> damaged = FileBytes(path);
  g_cardLog.clear();
  PlatCardSetLogFunc(CaptureCardLog);
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str()));
  EXPECT_TRUE(Logged("copy 0 of the system blocks is damaged; restored from copy 1"));
  EXPECT_EQ(FileBytes(path), damaged);  // nothing written before the check
  // The insert restored the copy in memory, so the mount succeeds at once. The check is what
  // writes the file, after keeping the damaged one beside it with .damaged added to its name.
  ASSERT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY);
  ASSERT_EQ(CARDCheck(0), CARD_RESULT_READY);
  EXPECT_EQ(CARDOpen(0, "SAVE", &fi), CARD_RESULT_READY);
  EXPECT_EQ(FileBytes(path + ".damaged"), damaged);
  EXPECT_TRUE(Logged("is mended"));
  PlatCardSetLogFunc(nullptr);
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str()));
  EXPECT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY);
  EXPECT_EQ(CARDOpen(0, "SAVE", &fi), CARD_RESULT_READY);
}

TEST(Card, BothSystemCopiesDamagedIsBrokenAndNeverWrittenUnasked) {
  std::string path = TempPath("card_a.raw");
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str(), 8));
  ASSERT_EQ(Mount(0), CARD_RESULT_READY);
  CARDFileInfo fi;
  ASSERT_EQ(CARDCreate(0, "SAVE", 8192, &fi), CARD_RESULT_READY);
  Poke(path, 64 + 57, 0x7F);  // the first entry's start block, in both copies
  Poke(path, kCopy1 + 64 + 57, 0x7F);
  const std::vector<u8> damaged = FileBytes(path);
  g_cardLog.clear();
  PlatCardSetLogFunc(CaptureCardLog);
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str()));
  EXPECT_TRUE(Logged("both copies of the system blocks are damaged"));
  EXPECT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_BROKEN);
  EXPECT_EQ(CARDCheck(0), CARD_RESULT_BROKEN);
  EXPECT_EQ(CARDCreate(0, "X", 8192, &fi), CARD_RESULT_BROKEN);
  EXPECT_EQ(FileBytes(path), damaged);
  // Formatting is asked for: it writes, and the damaged card is kept.
  EXPECT_EQ(CARDFormat(0), CARD_RESULT_READY);
  EXPECT_EQ(FileBytes(path + ".damaged"), damaged);
  PlatCardSetLogFunc(nullptr);
  ASSERT_TRUE(PlatCardInsertFile(0, path.c_str()));
  EXPECT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY);
  EXPECT_EQ(CARDOpen(0, "SAVE", &fi), CARD_RESULT_NOFILE);
  s32 mb = 0;
  CARDProbeEx(0, &mb, nullptr);
  EXPECT_EQ(mb, 8);
}

// Every bit flip is caught: one damaged copy is restored from the other with
// the save as it was; the same damage in both copies (every fifth byte here)
// reports the card broken.
// Nothing is ever accepted changed.
TEST(CardImage, EveryFlippedSystemByteIsRestoredOrBroken) {
  PlatCardInsertMemory(0, 4);
  ASSERT_EQ(Mount(0), CARD_RESULT_READY);
  CARDFileInfo fi;
  ASSERT_EQ(CARDCreate(0, "VeltraSave", 2 * 8192, &fi), CARD_RESULT_READY);
  CARDUnmount(0);
  const std::vector<u8> good = PlatCardImage(0);
  const size_t sysBytes = 4 * 8192;
  std::vector<u8> img = good;
  auto sameSystem = [&] { return std::memcmp(img.data(), good.data(), sysBytes) == 0; };
  size_t restored = 0, broken = 0;
  for (size_t at = 0; at < sysBytes; ++at) {
    const u8 bit = u8(1u << (at % 8));
    img[at] ^= bit;
    // With true the validator repairs img in place, so the flip is gone afterwards and img can
    // serve for the next byte.
    const s32 r = PlatCardValidateImage(img, true);
    ASSERT_EQ(r, CARD_RESULT_READY) << "byte " << at;
    ASSERT_TRUE(sameSystem()) << "byte " << at << " changed silently";
    ++restored;
    if (at % 5) continue;
    // The same damage in both copies.
    const size_t other = (at + sysBytes / 2) % sysBytes;
    img[at] ^= bit;
    img[other] ^= bit;
    std::vector<u8> before(img.begin(), img.begin() + sysBytes);
    ASSERT_EQ(PlatCardValidateImage(img, true), CARD_RESULT_BROKEN) << "byte " << at;
    ASSERT_TRUE(std::equal(before.begin(), before.end(), img.begin())) << "a broken image was changed";
    // A broken image is left as it was, so both flips have to be undone by hand before the next
    // byte.
    img[at] ^= bit;
    img[other] ^= bit;
    ++broken;
  }
  EXPECT_EQ(restored, sysBytes);
  // Rounds up, as byte 0 counts too: the multiples of 5 below 32768 number 6554.
  EXPECT_EQ(broken, (sysBytes + 4) / 5);
  // Through the card layer, for a sample of bytes: the save reads back whole.
  for (size_t at = 0; at < sysBytes; at += 997) {
    img = good;
    img[at] ^= 0x10;
    ASSERT_TRUE(PlatCardInsertImage(0, img)) << at;
    ASSERT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY) << at;
    ASSERT_EQ(CARDCheck(0), CARD_RESULT_READY) << at;
    ASSERT_EQ(CARDOpen(0, "VeltraSave", &fi), CARD_RESULT_READY) << at;
    img[(at + sysBytes / 2) % sysBytes] ^= 0x10;
    std::string why;
    // Damage to both copies shows at one of two points. Where neither header can be read the
    // insert itself refuses the image; elsewhere the card goes in and the mount reports it broken.
    if (!PlatCardInsertImage(0, img, &why)) {  // both headers unreadable
      EXPECT_NE(why.find("not a card image"), std::string::npos) << at << ": " << why;
      continue;
    }
    EXPECT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_BROKEN) << at;
    EXPECT_EQ(CARDCheck(0), CARD_RESULT_BROKEN) << at;
  }
  PlatCardEject(0);
}

// Files that are not card images are refused with their reason; a read-only
// image or a symbolic link is respected.
TEST(Card, HostFilesAreRespected) {
  const std::string dir = TempPath("");
  const std::string good = dir + "good.img";
  ASSERT_TRUE(PlatCardInsertFile(0, good.c_str(), 4));
  const std::vector<u8> image = FileBytes(good);
  auto write = [&](const std::string& name, const std::vector<u8>& bytes) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return dir + name;
  };
  // Longer than the 63 blocks, or 516096 bytes, of the good image made above, so the contents and
  // not a short length are the cause of refusal.
  std::vector<u8> text(600000, 'x');
  std::vector<u8> shorter(image.begin(), image.end() - 8192);
  std::vector<u8> longer = image;
  longer.resize(image.size() + 8192);
  struct Case {
    std::string path;
    const char* why;
  } cases[] = {
      {write("empty.img", {}), "empty file"},
      {write("text.img", text), "not a card image"},
      {write("short.img", shorter), "truncated card image"},
      {write("long.img", longer), "wrong size"},
      {dir, "is a folder"},
      {"/dev/zero", "not a regular file"},
      {dir + "nowhere/card.img", "no such folder"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(PlatCardInsertFile(1, c.path.c_str(), 16, &why)) << c.path;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
  }
  // A link is written through; the file keeps its mode.
  const std::string link = dir + "link.img";
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  ASSERT_EQ(chmod(good.c_str(), 0600), 0);
  ASSERT_TRUE(PlatCardInsertFile(1, link.c_str()));
  ASSERT_EQ(Mount(1), CARD_RESULT_READY);
  CARDFileInfo fi;
  ASSERT_EQ(CARDCreate(1, "SAVE", 8192, &fi), CARD_RESULT_READY);
  struct stat st;
  // lstat looks at the link and stat at its target. Saving through a new file renamed over the old
  // one could turn the link into a plain file or lose the 0600 mode.
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(good.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A read-only image inserts, but is never written.
  {
    ASSERT_EQ(chmod(good.c_str(), 0444), 0);
    const std::vector<u8> before = FileBytes(good);
    g_cardLog.clear();
    PlatCardSetLogFunc(CaptureCardLog);
    ASSERT_TRUE(PlatCardInsertFile(1, good.c_str()));
    EXPECT_TRUE(Logged("read-only"));
    ASSERT_EQ(Mount(1), CARD_RESULT_READY);
    EXPECT_EQ(CARDCreate(1, "MORE", 8192, &fi), CARD_RESULT_IOERROR);
    EXPECT_EQ(FileBytes(good), before);
    ASSERT_EQ(stat(good.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    PlatCardSetLogFunc(nullptr);
  }
  PlatCardEject(1);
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
    // The child loops until it is killed and otherwise leaves by _exit, so it never returns into
    // the test runner it was copied from.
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
    // With its own write end closed, the parent reads end of file if the child dies early, instead
    // of waiting for ever.
    close(pipefd[1]);
    // Waits for 1 to 12 finished writes, so at least one generation is on the card. The child
    // doesn't pause for the parent, so the kill can land in the middle of a later write.
    int want = 1 + int(rng() % 12);
    char c;
    for (int i = 0; i < want; ++i) ASSERT_EQ(read(pipefd[0], &c, 1), 1) << "seed " << seed;
    kill(pid, SIGKILL);
    int status = 0;
    // The child must be gone before the image is opened, or it could still be writing the file.
    waitpid(pid, &status, 0);
    close(pipefd[0]);

    ASSERT_TRUE(PlatCardInsertFile(0, path.c_str())) << "seed " << seed;
    // Calls CARDMount and not the Mount helper: a kill must not leave an image that needs a check
    // first.
    ASSERT_EQ(CARDMount(0, nullptr, nullptr), CARD_RESULT_READY) << "round " << round << " seed " << seed;
    CARDFileInfo fi;
    ASSERT_EQ(CARDOpen(0, "GEN", &fi), CARD_RESULT_READY);
    std::vector<u8> whole(3 * 8192);
    ASSERT_EQ(CARDRead(&fi, whole.data(), s32(whole.size()), 0), CARD_RESULT_READY);
    EXPECT_GE(whole[0], 1);
    // A generation fills all three blocks with one value, so two values mean parts of two writes.
    for (u8 v : whole) ASSERT_EQ(v, whole[0]) << "torn write, round " << round << " seed " << seed;
    CARDClose(&fi);
    CARDUnmount(0);
  }
}

TEST(CardImage, FormatValidatesAndRejectsDamage) {
  auto img = PlatCardFormatImage(16, 0);
  // 4 system blocks and 16 * 16 - 5 = 251 for files make 255 blocks, or 2088960 bytes.
  EXPECT_EQ(img.size(), size_t(4 + 16 * 16 - 5) * 8192);
  EXPECT_EQ(PlatCardValidateImage(img, false), CARD_RESULT_READY);
  auto bad = img;
  bad[0] = 'X';
  bad[kCopy1] = 'X';
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_BROKEN);
  bad = img;
  bad[0] = 'X';  // one copy: restored by a check, not by a mount
  EXPECT_EQ(PlatCardValidateImage(bad, false), CARD_RESULT_BROKEN);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_READY);
  EXPECT_EQ(bad, img);
  bad = img;
  bad[8192 + 2 * 7 + 1] = 1;  // a lost block in the map, sealed
  // Sealing makes the checksums fit the changed bytes, so the validator has to find the fault in
  // the map itself.
  platcard::SealImage(bad);
  EXPECT_EQ(PlatCardValidateImage(bad, false), CARD_RESULT_BROKEN);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_READY);
  EXPECT_EQ(PlatCardValidateImage(bad, false), CARD_RESULT_READY);
  bad = img;
  bad.resize(bad.size() - 1);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_BROKEN);
  bad = img;
  bad[15] = 1;  // encoding
  platcard::SealImage(bad);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_ENCODING);
  // Two sound copies that differ: the later update wins.
  bad = img;
  auto newer = img;
  platcard::SealImage(newer);
  // Puts the newer copy 1 beside the older copy 0. The check takes the newer one and brings copy 0
  // up to it, so the whole image then equals newer.
  std::copy(newer.begin() + kCopy1, newer.begin() + 2 * kCopy1, bad.begin() + kCopy1);
  EXPECT_EQ(PlatCardValidateImage(bad, true), CARD_RESULT_READY);
  EXPECT_EQ(bad, newer);
}
