/*
 * Tests the resource manager from name hashes and file layout through loading, writing, sharing
 * and closing to nested files, the fixed file table and shared buffers. Most tests build entries
 * in memory, write them to the test disc, open them through the manager and compare the loaded
 * bytes with the source. The manager is started and shut down around each Res test, while heaps
 * and disc folder last for the whole binary, so file names are chosen per test. Asynchronous loads
 * complete on the disc thread, and results are checked after ResSync has drained the requests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "Source/Common/GCmp/gcmp.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res_fixture.h"
#include "Source/Common/Resource/res_local.h"
#include "cargen/cargen.h"
#include "Source/Common/Resource/resman.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "platform/os.h"
#include "resfile/discfiles.h"

namespace {

using resfile::Entry;

class Res : public ::testing::Test {
 protected:
  // Clearing the count of forced read failures keeps a test that stopped early from spoiling the
  // reads of the next one.
  void SetUp() override {
    ResTestEnv();
    PlatDvdFailReads(0);
    ASSERT_EQ(ResInit(255), 0u);
  }
  // Shutdown must succeed, so a test that shuts the manager down itself has to start it again
  // before it ends.
  void TearDown() override { EXPECT_EQ(ResShutdown(), 0u); }

  static std::vector<u8> Bytes(const void* p, u32 n) {
    const u8* b = static_cast<const u8*>(p);
    return std::vector<u8>(b, b + n);
  }
  // Three entries: compressible, incompressible, empty.
  static std::vector<Entry> Trio(int codec) {
    // The codec is a request: beta does not shrink and ends up stored raw, and gamma is given no
    // codec at all because it has no data.
    return {{"alpha", ResPattern(3000, 1, true), codec}, {"beta", ResPattern(700, 2, false), codec}, {"gamma", {}, 0}};
  }
  // Leaves every entry loaded, so the caller has to unload or close. An empty entry must still
  // give a pointer, since null is how ResLoad reports failure.
  static void ExpectReads(ResFileT* f, const std::vector<Entry>& entries) {
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(ResGetNumResources(f), entries.size());
    for (u32 i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(ResGetSize(f, i), entries[i].Data.size()) << i;
      void* p = ResLoad(f, i, MEM_HEAP_MAIN);
      ASSERT_NE(p, nullptr) << i;
      EXPECT_EQ(Bytes(p, u32(entries[i].Data.size())), entries[i].Data) << i;
    }
  }
};

// ---- name hashes -----------------------------------------------------------------
TEST(ResHash, ExamplesOfBothHashes) {
  // Letters are folded to upper case and added up in the given radix: 'A','B','C' are 65, 66, 67,
  // and 65 * 100 + 66 * 10 + 67 is 7227. That is why the lower-case and upper-case names agree.
  EXPECT_EQ(HashString("abc", 10), 7227u);
  EXPECT_EQ(HashString("ABC", 10), 7227u);
  EXPECT_EQ(HashString("", 10), 0u);
  EXPECT_EQ(HashString("\x80", 10), u32(-128));  // bytes above 0x7F count negative
  EXPECT_EQ(ProcHashHSH2("abc", 3, nullptr), 62061u);
  EXPECT_EQ(ProcHashHSH2("", 0, nullptr), 0u);
  u8 radix[4];
  // The HSH1 hash takes its radix from the file's hash information, a big-endian word. With 10
  // stored there it must agree with HashString at radix 10.
  plat::put_be32(radix, 10);
  EXPECT_EQ(ProcHashHSH1("abc", 3, radix), 7227u);
}

TEST(ResHash, RadixCollisionAtTenResolvesAtEleven) {
  // A plain TEST has no fixture to set up the heaps, and the table builder allocates its
  // information block from them.
  ResTestEnv();
  const char* labels[] = {"A5", "B+"};  // 65*10+53 == 66*10+43
  ASSERT_EQ(HashString("A5", 10), HashString("B+", 10));
  u32 values[2];
  void* info = nullptr;
  u32 len = 0;
  ASSERT_EQ(ProcBuildHashTable(RES_HASHTYPE_HSH1, 2, labels, values, &info, &len), 1u);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(len, 4u);
  // Radix 10 gives 703 for both labels, so the builder goes on to 11, where they become 65 * 11 +
  // 53 = 768 and 66 * 11 + 43 = 769. The radix found is handed back as a four-byte block that the
  // caller must free.
  EXPECT_EQ(plat::be32(info), 11u);
  EXPECT_EQ(values[0], HashString("A5", 11));
  MemFree(info);

  // A single label cannot collide. Two equal labels collide at any radix and under either hash, so
  // the build has to give up; a null label and the unknown type 7 are refused as well.
  struct Case {
    u32 type;
    std::vector<const char*> labels;
    u32 ok;
  } cases[] = {
      {RES_HASHTYPE_HSH1, {"only"}, 1}, {RES_HASHTYPE_HSH2, {"only"}, 1},  {RES_HASHTYPE_HSH1, {"same", "same"}, 0},
      {RES_HASHTYPE_HSH2, {"same", "same"}, 0}, {RES_HASHTYPE_HSH2, {"a", nullptr}, 0}, {7, {"a", "b"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<u32> v(c.labels.size());
    void* d = nullptr;
    EXPECT_EQ(ProcBuildHashTable(c.type, u32(v.size()), c.labels.data(), v.data(), &d, &len), c.ok) << c.type;
    if (d) MemFree(d);
  }
}

// ---- format ------------------------------------------------------------------------
TEST_F(Res, BlockOrderPermutationsReadTheSame) {
  const auto entries = Trio(5);
  // The blocks may come in any of these orders, so the reader cannot rely on having seen the
  // directory, with its entry count, before the compression or hash block.
  const std::vector<std::vector<std::string>> orders = {
      {"DIR1", "COMP", "HSH", "DATA"}, {"COMP", "HSH", "DIR1", "DATA"}, {"DATA", "HSH", "COMP", "DIR1"}};
  for (size_t k = 0; k < orders.size(); ++k) {
    resfile::Options o;
    o.Order = orders[k];
    std::string name = "perm" + std::to_string(k) + ".dat";
    ResPutFile(name, entries, o);
    ResFileT* f = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
    ExpectReads(f, entries);
    EXPECT_EQ(ResGetHashType(f), RES_HASHTYPE_HSH2);
    EXPECT_EQ(ResGetHashValue(f, 0), ProcHashHSH2("alpha", 5, nullptr));
    ResClose(f);
  }
}

TEST_F(Res, SecondDirectoryAndDataBlocksAreSkipped) {
  const auto entries = Trio(0);
  resfile::Options o;
  // A trailing plus asks the builder for a second block of that kind. The reader must keep to the
  // first directory and the first data block, or the sizes and bytes compared below would change.
  o.Order = {"DIR1", "COMP", "HSH", "DATA", "DIR1+", "DATA+"};
  ResPutFile("twice.dat", entries, o);
  ResFileT* f = ResOpenDevice("twice.dat", FILE_DEVICE_DEFAULT);
  ExpectReads(f, entries);
  ResClose(f);
}

TEST_F(Res, MalformedFilesGiveTheFormatErrorAndStayClosed) {
  const auto entries = Trio(0);
  // The damaged images below start from this one and differ from it in a single field, so each
  // failure has one cause.
  std::vector<u8> good;
  resfile::Build(entries, resfile::Options{}, good);
  struct Case {
    const char* name;
    std::vector<u8> bytes;
  };
  std::vector<Case> cases;
  resfile::Options unknown;
  unknown.Order = {"DIR1", "ABCD", "COMP", "HSH", "DATA"};
  std::vector<u8> img;
  resfile::Build(entries, unknown, img);
  cases.push_back({"abcd.dat", img});
  resfile::Options nodir;
  nodir.Order = {"COMP", "HSH", "DATA"};
  resfile::Build(entries, nodir, img);
  cases.push_back({"nodir.dat", img});
  img = good;
  img[0] = 'X';
  cases.push_back({"noterf.dat", img});
  img = good;
  plat::put_be16(img.data() + 14, 60000);  // more entries than the directory holds
  cases.push_back({"count.dat", img});
  img = good;
  plat::put_be32(img.data() + 32 + 4, 4);  // a block shorter than its header
  cases.push_back({"short.dat", img});
  img = good;
  // The first block starts at 32 and has an 8-byte header, so byte 40 is the offset of the first
  // directory entry.
  plat::put_be32(img.data() + 32 + 8, 0x7FFFFF00);  // entry outside the data block
  cases.push_back({"offset.dat", img});
  for (const Case& c : cases) {
    ResPutBytes(c.name, c.bytes);
    EXPECT_EQ(ResOpenDevice(c.name, FILE_DEVICE_DEFAULT), nullptr) << c.name;
    EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_FILE) << c.name;
    // A refused open must leave nothing behind in the list of open files, or a later open of the
    // name would share a file that was never read properly.
    EXPECT_EQ(ResIsOpen(c.name), 0u) << c.name;
  }
}

TEST_F(Res, AlignmentPadsEveryResource) {
  for (u16 align : {u16(32), u16(0)}) {
    resfile::Options o;
    o.Align = align;
    std::vector<u8> img;
    resfile::Build({{"a", ResPattern(100, 1, false), 0}, {"b", ResPattern(10, 2, false), 0}}, o, img);
    resfile::Listing l;
    ASSERT_TRUE(resfile::List(img, l));
    const u32 gap = l.Entries[1].Offset - l.Entries[0].Offset;
    // With alignment 32 the 100 bytes of the first entry are rounded up to 128, and the 28 bytes
    // between are zero. With alignment 0 the second entry follows directly at 100.
    EXPECT_EQ(gap, align ? 128u : 100u);
    for (u32 i = 100; i < gap; ++i) EXPECT_EQ(img[l.Entries[0].Offset + i], 0) << i;
  }
}

TEST_F(Res, IncompressibleDataIsStoredRawWithTypeZero) {
  std::vector<u8> img;
  // Codec 5 is asked for both entries. The noise would not get smaller, so it keeps its 2000 bytes
  // and its entry says codec 0, which tells the reader to copy and not to expand.
  resfile::Build({{"noise", ResPattern(2000, 9, false), 5}, {"text", ResPattern(2000, 9, true), 5}}, resfile::Options{}, img);
  resfile::Listing l;
  ASSERT_TRUE(resfile::List(img, l));
  EXPECT_EQ(l.Entries[0].Codec, 0u);
  EXPECT_EQ(l.Entries[0].Stored, 2000u);
  EXPECT_EQ(l.Entries[1].Codec, 5u);
  EXPECT_LT(l.Entries[1].Stored, 2000u);
}

// ---- the engine's writer -------------------------------------------------------------
// The lister reads every file the engine reads: hash values of one byte, and
// a second hash block, which both skip.
TEST_F(Res, ListerReadsHashBlocksAsTheEngineDoes) {
  const auto entries = Trio(0);
  resfile::Options o;
  // The builder writes no hash block of its own, so the two appended below are the first and the
  // second in the file.
  o.HashType = 0;
  std::vector<u8> img;
  ASSERT_TRUE(resfile::Build(entries, o, img));
  // Builds a 28-byte block: id at 0, length at 4, hash type at 8, bytes per value at 16 and the
  // values from 20 on. The size is the same for one-byte and two-byte values, which the patching
  // at the end of the test relies on.
  auto hashBlock = [](u32 bytesPerValue, u8 first) {
    std::vector<u8> b(8 + 12 + 2 * 3 + 2, 0);  // the HSH2 base payload for three labels, padded
    std::memcpy(b.data(), "HSH2", 4);
    plat::put_be32(b.data() + 4, u32(b.size()));
    plat::put_be32(b.data() + 8, RES_HASHTYPE_HSH2);
    plat::put_be32(b.data() + 16, bytesPerValue);
    for (u32 i = 0; i < 3; ++i) {
      if (bytesPerValue == 1) b[20 + i] = u8(first + i);
      else plat::put_be16(b.data() + 20 + 2 * i, u16(first + i));
    }
    return b;
  };
  // The first block holds the one-byte values 7, 8, 9 and the second the two-byte values 40, 41,
  // 42. Reading 7 + i afterwards proves both that the narrow values are understood and that the
  // second block is ignored.
  for (const std::vector<u8>& extra : {hashBlock(1, 7), hashBlock(2, 40)}) img.insert(img.end(), extra.begin(), extra.end());
  resfile::Listing l;
  std::string error;
  ASSERT_TRUE(resfile::List(img, l, &error)) << error;
  ASSERT_EQ(l.Entries.size(), 3u);
  EXPECT_EQ(l.HashType, RES_HASHTYPE_HSH2);
  ResPutBytes("hash1.dat", img);
  ResFileT* f = ResOpenDevice("hash1.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(l.Entries[i].Hash, 7 + i);
    EXPECT_EQ(ResGetHashValue(f, i), l.Entries[i].Hash);
    std::vector<u8> out;
    ASSERT_TRUE(resfile::Extract(img, i, out));
    EXPECT_EQ(out, entries[i].Data);
  }
  ResClose(f);
  // Both skip a damaged second block and refuse a damaged first one.
  const size_t blockSize = hashBlock(2, 40).size();
  for (size_t back : {blockSize, 2 * blockSize}) {
    // Counted from the end of the image, 28 bytes back is the start of the second block and 56 the
    // start of the first. Offset 16 in the block is the value width, and 3 is neither of the
    // widths accepted.
    std::vector<u8> bad = img;
    plat::put_be32(bad.data() + bad.size() - back + 16, 3);  // three bytes a value
    ResPutBytes("hash3.dat", bad);
    ResFileT* g = ResOpenDevice("hash3.dat", FILE_DEVICE_DEFAULT);
    // The lister and the engine must come to the same verdict; the next check says which verdict,
    // that only the copy with the damaged second block opens.
    EXPECT_EQ(resfile::List(bad, l), g != nullptr) << back;
    EXPECT_EQ(g != nullptr, back == blockSize);
    if (g) ResClose(g);
  }
}

TEST_F(Res, EngineWriterOutputReadsBack) {
  const auto entries = Trio(3);
  // The fill value makes sure the writer sets each byte it depends on, padding included, instead
  // of finding zeros there by luck.
  std::vector<u8> buf(8192, 0xCC);
  ResFileT* w = ResCreateInBuffer("written.dat", buf.data(), u32(buf.size()), 3, 32, RES_HASHTYPE_HSH1, 1);
  ASSERT_NE(w, nullptr);
  // The return value is the stored size: below 3000 for the text that shrinks, exactly 700 for the
  // noise that is stored raw.
  EXPECT_LT(ResWriteResource(w, "alpha", entries[0].Data.data(), 3000, GCMP_LZM), 3000u);
  EXPECT_EQ(ResWriteResource(w, "beta", entries[1].Data.data(), 700, GCMP_LZM), 700u);  // does not shrink
  EXPECT_EQ(ResWriteResource(w, "gamma", nullptr, 0, 0), 0u);
  EXPECT_EQ(ResWriteResource(w, "extra", entries[1].Data.data(), 10, 0), 0u);  // all n written
  EXPECT_EQ(ResClose(w), 0u);
  EXPECT_EQ(std::memcmp(buf.data(), "TERF", 4), 0);  // ids in reading order
  resfile::Listing l;
  ASSERT_TRUE(resfile::List(buf, l));
  EXPECT_EQ(l.Entries[1].Codec, 0u);
  // The search for a radix starts at 10 and the three names do not collide there, so 10 is what
  // the file records.
  EXPECT_EQ(l.Radix, 10u);
  EXPECT_EQ(l.Entries[0].Hash, HashString("alpha", 10));
  ResPutBytes("written.dat", buf);
  ResFileT* f = ResOpenDevice("written.dat", FILE_DEVICE_DEFAULT);
  ExpectReads(f, entries);
  ResClose(f);
}

TEST_F(Res, EngineWriterReportsMissingResourcesAndCollisions) {
  std::vector<u8> buf(4096);
  ResFileT* w = ResCreateInBuffer("short.out", buf.data(), 4096, 2, 0, RES_HASHTYPE_NONE, 0);
  ASSERT_NE(w, nullptr);
  // A refused resource takes up no place in the file. The uncompressed write that follows is the
  // first of the two announced, and the close reports the missing second one.
  EXPECT_EQ(ResWriteResource(w, "a", "xy", 2, GCMP_RLE), 0u);  // no compression table
  ResWriteResource(w, "a", "xy", 2, 0);
  EXPECT_EQ(ResClose(w), RES_ERR_MISSING);
  w = ResCreateInBuffer("same.out", buf.data(), 4096, 2, 0, RES_HASHTYPE_HSH2, 0);
  ResWriteResource(w, "same", "xy", 2, 0);
  ResWriteResource(w, "same", "zw", 2, 0);
  // Equal names are accepted while writing and found at the close, where the hash table over all
  // the names is built.
  EXPECT_EQ(ResClose(w), RES_ERR_HASH);
  // The buffer size of 200 is the limit for the whole file, so a resource of 300 bytes cannot fit
  // whatever the headers take.
  w = ResCreateInBuffer("full.out", buf.data(), 200, 1, 32, RES_HASHTYPE_NONE, 0);
  ASSERT_NE(w, nullptr);
  std::vector<u8> big(300);
  EXPECT_EQ(ResWriteResource(w, "big", big.data(), 300, 0), 0u);  // over the size limit
  ResClose(w);
}

// ---- sharing and closing --------------------------------------------------------------
TEST_F(Res, SharingCountsOpensAndOneCloseWithoutKeepOpenEndsTheFile) {
  ResPutFile("shared.dat", Trio(0));
  ResFileT* a = ResOpenDevice("shared.dat", FILE_DEVICE_DEFAULT);
  ResFileT* b = ResOpenDevice("shared.dat", FILE_DEVICE_DEFAULT);
  ASSERT_EQ(a, b);
  EXPECT_EQ(ResGetOpenCount(a), 2u);
  ASSERT_NE(ResLoad(a, 0, MEM_HEAP_MAIN), nullptr);
  EXPECT_EQ(ResClose(a), 0u);  // no flags: closed for both users
  EXPECT_EQ(ResIsOpen("shared.dat"), 0u);
  // The other user's handle is refused, never read through.
  EXPECT_EQ(ResIsLoaded(b, 0), 0u);
  EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_FILE);
  EXPECT_EQ(ResClose(b), RES_ERR_BAD_FILE);

  ResFileT* c = ResOpenDevice("shared.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(c, nullptr);
  // With this flag a close by one of two openers just lowers the open count, and resource 0 stays
  // loaded for the other.
  ResSetFlags(c, RES_FILE_KEEP_OPEN);
  ResOpenDevice("shared.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(ResLoad(c, 0, MEM_HEAP_MAIN), nullptr);
  ResClose(c);
  EXPECT_EQ(ResIsLoaded(c, 0), 1u);
  // With this flag a close that leaves another opener keeps the file open but drops its loaded
  // resources. The count goes from 2 to 1 here, and the close after the checks brings it to 0 and
  // ends the file.
  ResSetFlags(c, RES_FILE_UNLOAD_ON_CLOSE);
  ResOpenDevice("shared.dat", FILE_DEVICE_DEFAULT);
  ResClose(c);
  EXPECT_EQ(ResIsOpen("shared.dat"), 1u);
  EXPECT_EQ(ResIsLoaded(c, 0), 0u);
  EXPECT_EQ(ResClose(c), 0u);
  EXPECT_EQ(ResIsOpen("shared.dat"), 0u);
  EXPECT_EQ(ResClose(c), RES_ERR_BAD_FILE);
}

TEST_F(Res, ClosedHandleStaysRefusedWhenAnotherFileTakesItsMemory) {
  ResPutFile("first.dat", Trio(0));
  ResPutFile("other.dat", Trio(0));
  ResFileT* a = ResOpenDevice("first.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(ResClose(a), 0u);
  // Opening the other file several times gives the allocator every chance to hand out the memory
  // of the closed one. The old handle must still differ from each new handle and be refused.
  for (int k = 0; k < 4; ++k) {
    ResFileT* o = ResOpenDevice("other.dat", FILE_DEVICE_DEFAULT);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o, a);
    EXPECT_EQ(ResLoad(a, 0, MEM_HEAP_MAIN), nullptr);
    EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_FILE);
    EXPECT_EQ(ResGetNumResources(a), 0u);
    EXPECT_EQ(ResUnLoadAll(a), RES_ERR_BAD_FILE);
    // Had the old handle been taken for the new file, the refused load above would have left
    // resource 0 loaded there.
    EXPECT_EQ(ResIsLoaded(o, 0), 0u);
    ResClose(o);
  }
}

// A handle kept past the manager's shutdown is answered "not active" by
// every call, without touching the manager's lock (gone with the manager);
// after a restart it is still refused as a file.
TEST_F(Res, StaleHandleAfterShutdownIsRefusedWithoutTheLock) {
  ResPutFile("stale.dat", Trio(0));
  ResFileT* f = ResOpenDevice("stale.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  ASSERT_NE(ResLoad(f, 0, MEM_HEAP_MAIN), nullptr);
  // The file is still open and has a loaded resource at this point, so the shutdown itself has to
  // end it and make the handle stale.
  ASSERT_EQ(ResShutdown(), 0u);
  u8 buf[4096];
  u32 size = 0, offset = 0;
  s32 file = 0;
  // The queries answer 0; those that report an error say "not active"
  // (ResGetFlags, ResGetOpenCount and ResIsOpen report none).
  constexpr u32 kNone = 0, kNotActive = RES_ERR_NOT_ACTIVE;
  struct Case {
    const char* call;
    std::function<u32()> run;
    u32 error;
  } const cases[] = {
      {"ResGetNumResources", [&] { return ResGetNumResources(f); }, kNotActive},
      {"ResGetAlignment", [&] { return ResGetAlignment(f); }, kNotActive},
      {"ResGetSize", [&] { return ResGetSize(f, 0); }, kNotActive},
      {"ResIsLoaded", [&] { return ResIsLoaded(f, 0); }, kNotActive},
      {"ResIsLoading", [&] { return ResIsLoading(f, 0); }, kNotActive},
      {"ResGetFlags", [&] { return u32(ResGetFlags(f, 0)); }, kNone},
      {"ResGetOpenCount", [&] { return ResGetOpenCount(f); }, kNone},
      {"ResLoad", [&] { return u32(ResLoad(f, 0, MEM_HEAP_MAIN) != nullptr); }, kNotActive},
      {"ResLoadToBuffer", [&] { return u32(ResLoadToBuffer(f, 0, buf) != nullptr); }, kNotActive},
      {"ResLoadAsync", [&] { return u32(ResLoadAsync(f, 0, MEM_HEAP_MAIN, 0, nullptr, nullptr) != nullptr); }, kNotActive},
      {"ResOpenRam", [&] { return u32(ResOpenRam(f, 0, MEM_HEAP_MAIN, 0) != nullptr); }, kNotActive},
      {"ResIsOpen", [&] { return ResIsOpen("stale.dat"); }, kNone},
  };
  for (const Case& c : cases) {
    // The last error is cleared before each call, so the code compared afterwards is the call's
    // own and not one left by the case before.
    SysSetLastErrorFunc(0);
    EXPECT_EQ(c.run(), 0u) << c.call;
    EXPECT_EQ(SysGetLastError(), c.error) << c.call;
  }
  // These calls return their error code directly, so there is no need to look at the last error.
  struct Coded {
    const char* call;
    std::function<u32()> run;
  } const coded[] = {
      {"ResClose", [&] { return ResClose(f); }},
      {"ResUnLoad", [&] { return ResUnLoad(f, 0); }},
      {"ResUnLoadAll", [&] { return ResUnLoadAll(f); }},
      {"ResLoadAll", [&] { return ResLoadAll(f, MEM_HEAP_MAIN, 1); }},
      {"ResCopyToBuffer", [&] { return ResCopyToBuffer(f, 0, buf); }},
      {"ResWriteFromBuffer", [&] { return ResWriteFromBuffer(f, 0, buf); }},
      {"ResGetStreamInfo", [&] { return ResGetStreamInfo(f, 0, &size, &offset, &file); }},
      {"ResSetFlags", [&] { return ResSetFlags(f, RES_FILE_KEEP_OPEN); }},
  };
  for (const Coded& c : coded) EXPECT_EQ(c.run(), u32(RES_ERR_NOT_ACTIVE)) << c.call;
  EXPECT_EQ(ResShutdown(), u32(RES_ERR_NOT_ACTIVE));
  // The restarted manager knows nothing of the old handle, which changes the answer from "not
  // active" to "bad file". TearDown also needs a running manager to shut down.
  ASSERT_EQ(ResInit(255), 0u);
  EXPECT_EQ(ResGetNumResources(f), 0u);
  EXPECT_EQ(SysGetLastError(), u32(RES_ERR_BAD_FILE));
}

TEST_F(Res, LoadingTwiceReturnsTheSamePointerWithoutASecondRead) {
  ResPutFile("twice2.dat", Trio(0));
  ResFileT* f = ResOpenDevice("twice2.dat", FILE_DEVICE_DEFAULT);
  // The log is emptied after the open, so the header reads are not counted with the reads of the
  // load.
  PlatDvdClearLogs();
  void* p = ResLoad(f, 1, MEM_HEAP_MAIN);
  const size_t reads = PlatDvdReadLog().size();
  EXPECT_GT(reads, 0u);
  EXPECT_EQ(ResLoad(f, 1, MEM_HEAP_MAIN), p);
  EXPECT_EQ(PlatDvdReadLog().size(), reads);
  EXPECT_EQ(ResGetFlags(f, 1), RES_STATE_OWNED | RES_STATE_LOADED | RES_STATE_REFERENCED);
  u8 buf[16];
  // The resource has 700 bytes and buf has 16: the manager answers with the copy it already holds,
  // and the last error tells the caller that his buffer was not used.
  EXPECT_EQ(ResLoadToBuffer(f, 1, buf), p);
  EXPECT_EQ(SysGetLastError(), RES_ERR_LOADED);
  // A single unload is enough after several loads, because the state is a flag and not a count of
  // users.
  EXPECT_EQ(ResUnLoad(f, 1), 0u);
  EXPECT_EQ(ResIsLoaded(f, 1), 0u);
  ResClose(f);
}

TEST_F(Res, IndexBoundsAndStreamInfo) {
  ResPutFile("bounds.dat", Trio(5));
  ResFileT* f = ResOpenDevice("bounds.dat", FILE_DEVICE_DEFAULT);
  u8 buf[16];
  // Three entries have the indexes 0 to 2, so 3 is the first that must be refused.
  EXPECT_EQ(ResLoad(f, 3, MEM_HEAP_MAIN), nullptr);
  EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_INDEX);
  EXPECT_EQ(ResLoadToBuffer(f, 3, buf), nullptr);
  EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_INDEX);
  EXPECT_EQ(ResCopyToBuffer(f, 3, buf), RES_ERR_BAD_INDEX);
  EXPECT_EQ(ResLoadAsync(f, 3, 1, 10, nullptr, nullptr), nullptr);
  EXPECT_EQ(ResLoad(nullptr, 0, MEM_HEAP_MAIN), nullptr);
  EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_FILE);
  u32 size = 0, off = 0;
  s32 stream = -1;
  // A stream is read straight from the disc file, which works for raw data alone. Entry 0 is
  // compressed and refused, while entry 1 did not shrink, was stored raw and reports its 700
  // bytes.
  EXPECT_EQ(ResGetStreamInfo(f, 0, &size, &off, &stream), RES_ERR_STREAM_PACKED);
  EXPECT_EQ(ResGetStreamInfo(f, 1, &size, &off, &stream), 0u);
  EXPECT_EQ(size, 700u);
  EXPECT_GE(stream, 0);
  ResClose(f);
}

TEST_F(Res, WriteBackRefusesLoadedAndCompressedResources) {
  const auto inner = Trio(5);  // 0 compressed, 1 stored raw
  std::vector<u8> image;
  resfile::Build(inner, resfile::Options{}, image);
  ResPutFile("wb.dat", {{"inner", image, 0}});
  ResFileT* parent = ResOpenDevice("wb.dat", FILE_DEVICE_DEFAULT);
  // The nested file is held in memory, so a write changes that image and leaves wb.dat on the disc
  // out of it.
  ResFileT* n = ResOpenRam(parent, 0, MEM_HEAP_MAIN, MEM_HEAP_MAIN);
  ASSERT_NE(n, nullptr);
  const std::vector<u8> fresh = ResPattern(700, 77, false);
  EXPECT_EQ(ResWriteFromBuffer(n, 0, fresh.data()), RES_ERR_WRITE_PACKED);
  ASSERT_NE(ResLoad(n, 1, MEM_HEAP_MAIN), nullptr);
  // While a resource is loaded its users hold a separate copy of the old bytes, so the write is
  // refused until it has been unloaded.
  EXPECT_EQ(ResWriteFromBuffer(n, 1, fresh.data()), RES_ERR_WRITE_LOADED);
  ResUnLoad(n, 1);
  // A file held in memory takes the bytes into its image.
  EXPECT_EQ(ResWriteFromBuffer(n, 1, fresh.data()), 0u);
  std::vector<u8> back(700);
  EXPECT_EQ(ResCopyToBuffer(n, 1, back.data()), 0u);
  EXPECT_EQ(back, fresh);
  EXPECT_EQ(ResWriteFromBuffer(n, 3, fresh.data()), RES_ERR_BAD_INDEX);
  ResClose(n);
  ResClose(parent);
}

// ---- loads -------------------------------------------------------------------------------
struct Done {
  // The disc thread fills this record and the main thread reads it. OnDone raises the count last,
  // so a reader that sees it raised also sees the plain buffer and thread members.
  std::atomic<int> calls{0};
  // Starts at a value that is not success, so a completion that never ran cannot pass for one
  // without error.
  std::atomic<u32> error{0xFFFFFFFF};
  void* buffer = nullptr;
  std::thread::id thread;
  ResFileT* file = nullptr;
  u32 sideIndex = 0;
  // OnDone stores the loaded state plus 10, so 0 means that the side call was not made, 10 that it
  // found the resource unloaded and 11 loaded.
  std::atomic<u32> sideLoaded{0};
};
void OnDone(ResFileT* f, u32, void* buf, u32 error, void* user) {
  Done* d = static_cast<Done*>(user);
  d->buffer = buf;
  d->thread = std::this_thread::get_id();
  d->error = error;
  // Completions may call the manager while the main thread waits in it.
  if (d->file) d->sideLoaded = ResIsLoaded(f, d->sideIndex) + 10;
  ++d->calls;
}

TEST_F(Res, EveryCodecLoadsSyncAsyncToBufferCopyAndWhole) {
  for (int codec : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(codec);
    auto entries = Trio(codec);
    entries.push_back({"delta", ResPattern(70000, 4, true), codec});  // several blocks
    const std::string name = "codec" + std::to_string(codec) + ".dat";
    ResPutFile(name, entries);
    ResFileT* f = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
    ExpectReads(f, entries);
    // ExpectReads leaves the entries loaded. Without this the asynchronous load below would be
    // answered from memory and never reach the disc thread.
    ResUnLoadAll(f);
    // Asynchronous: completes on the disc thread while the main thread waits.
    Done done;
    done.file = f;
    done.sideIndex = 1;
    void* p = ResLoadAsync(f, 3, MEM_HEAP_MAIN, 10, OnDone, &done);
    ASSERT_NE(p, nullptr);
    // The pointer from ResLoadAsync is given out before the data is there; the bytes may be looked
    // at once this wait is over.
    EXPECT_EQ(ResSync(0), 0u);
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.error, 0u);
    EXPECT_EQ(done.buffer, p);
    EXPECT_NE(done.thread, std::this_thread::get_id());
    EXPECT_EQ(done.sideLoaded, 10u);
    EXPECT_EQ(Bytes(p, 70000), entries[3].Data);
    EXPECT_EQ(ResLoad(f, 3, MEM_HEAP_MAIN), p);
    // Caller's buffers.
    std::vector<u8> buf(70000);
    EXPECT_EQ(ResCopyToBuffer(f, 0, buf.data()), 0u);
    EXPECT_EQ(Bytes(buf.data(), 3000), entries[0].Data);
    // A copy goes to the caller's buffer and leaves no trace in the manager, so the resource does
    // not count as loaded.
    EXPECT_EQ(ResIsLoaded(f, 0), 0u);
    std::vector<u8> own(3000);
    EXPECT_EQ(ResLoadToBuffer(f, 0, own.data()), own.data());
    EXPECT_EQ(own, entries[0].Data);
    // A load into the caller's buffer does register the resource, but without the owned flag,
    // since the manager must not free memory it did not allocate.
    EXPECT_EQ(ResGetFlags(f, 0), RES_STATE_LOADED | RES_STATE_REFERENCED);
    Done copy;
    std::vector<u8> cbuf(700);
    EXPECT_EQ(ResCopyAsyncToBuffer(f, 1, 1, cbuf.data(), 10, OnDone, &copy), cbuf.data());
    ResSync(0);
    EXPECT_EQ(copy.error, 0u);
    EXPECT_EQ(cbuf, entries[1].Data);
    EXPECT_EQ(ResIsLoaded(f, 1), 0u);
    Done again;
    // Entry 0 is still registered at own from the load above. The call returns that address and
    // leaves cbuf alone, which with its 700 bytes would be too small for the 3000 of the entry.
    EXPECT_EQ(ResLoadAsyncToBuffer(f, 0, 1, cbuf.data(), 10, OnDone, &again), own.data());
    EXPECT_EQ(again.calls, 1);  // at once
    EXPECT_EQ(again.error, RES_ERR_LOADED);
    // Whole file in one block.
    ResUnLoadAll(f);
    EXPECT_EQ(ResLoadAll(f, MEM_HEAP_MAIN, 1), 0u);
    for (u32 i = 0; i < entries.size(); ++i) {
      // After a block load no resource has been asked for by itself, so the referenced flag is
      // missing until ResLoad is called on it.
      EXPECT_EQ(ResGetFlags(f, i), RES_STATE_OWNED | RES_STATE_LOADED | RES_STATE_IN_BLOCK);
      void* q = ResLoad(f, i, MEM_HEAP_MAIN);
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(Bytes(q, u32(entries[i].Data.size())), entries[i].Data);
    }
    ResClose(f);
  }
}

TEST_F(Res, BlockLoadPlacesExpandedResourcesAtAlignedFullSizes) {
  std::vector<Entry> entries = {{"a", ResPattern(100, 1, true), 1}, {"b", ResPattern(200, 2, true), 1},
                                {"c", ResPattern(50, 3, true), 1}};
  ResPutFile("places.dat", entries);
  ResFileT* f = ResOpenDevice("places.dat", FILE_DEVICE_DEFAULT);
  PlatDvdClearLogs();
  ASSERT_EQ(ResLoadAll(f, MEM_HEAP_MAIN, 1), 0u);
  EXPECT_EQ(PlatDvdReadLog().size(), 1u);  // one read for the whole block
  u8* p0 = static_cast<u8*>(ResLoad(f, 0, MEM_HEAP_MAIN));
  u8* p1 = static_cast<u8*>(ResLoad(f, 1, MEM_HEAP_MAIN));
  u8* p2 = static_cast<u8*>(ResLoad(f, 2, MEM_HEAP_MAIN));
  // Places follow the expanded sizes rounded up to 32: 100 becomes 128 for the second resource,
  // and 128 + 200 = 328 becomes 352 for the third. The stored sizes are smaller and play no part
  // in this.
  EXPECT_EQ(p1 - p0, 128);
  EXPECT_EQ(p2 - p0, 352);
  EXPECT_EQ(Bytes(p2, 50), entries[2].Data);
  // ResLoad on a resource in the block adds the referenced flag to owned, loaded and in-block,
  // which makes up the four low bits.
  EXPECT_EQ(ResGetFlags(f, 0), 0x0F);
  ResClose(f);
}

TEST_F(Res, FailedAsyncLoadCallsBackWithAnError) {
  ResPutFile("fail.dat", Trio(0));
  ResFileT* f = ResOpenDevice("fail.dat", FILE_DEVICE_DEFAULT);
  Done done;
  // Armed after the open, so the one forced failure hits the read of the resource and not the
  // header.
  PlatDvdFailReads(1);
  void* p = ResLoadAsync(f, 1, MEM_HEAP_MAIN, 10, OnDone, &done);
  // The request was accepted and memory set aside, so a pointer comes back although the load is
  // going to fail. The caller learns of it from the callback, which gets a null buffer.
  ASSERT_NE(p, nullptr);
  ResSync(0);
  EXPECT_EQ(done.calls, 1);
  EXPECT_NE(done.error, 0u);
  EXPECT_EQ(done.buffer, nullptr);
  // All flags are clear again after the failure, and this is what allows the same resource to be
  // loaded by the next call.
  EXPECT_EQ(ResGetFlags(f, 1), 0);
  ExpectReads(f, Trio(0));  // the next load works
  ResClose(f);
}

TEST_F(Res, ConcurrentBlockCodecLoadsBothComplete) {
  std::vector<Entry> entries = {{"x", ResPattern(90000, 5, true), 5}, {"y", ResPattern(80000, 6, true), 5}};
  ResPutFile("lzh2.dat", entries);
  ResFileT* f = ResOpenDevice("lzh2.dat", FILE_DEVICE_DEFAULT);
  // The disc is held until both requests are queued, so the second load is already waiting when
  // the first one starts to expand. Decoder state shared between the two would mix up their bytes.
  PlatDvdHold(true);
  Done a, b;
  void* pa = ResLoadAsync(f, 0, MEM_HEAP_MAIN, 10, OnDone, &a);
  void* pb = ResLoadAsync(f, 1, MEM_HEAP_MAIN, 10, OnDone, &b);
  PlatDvdHold(false);
  ResSync(0);
  EXPECT_EQ(a.error, 0u);
  EXPECT_EQ(b.error, 0u);
  EXPECT_EQ(Bytes(pa, 90000), entries[0].Data);
  EXPECT_EQ(Bytes(pb, 80000), entries[1].Data);
  EXPECT_EQ(ResLoad(f, 0, MEM_HEAP_MAIN), pa);
  ResClose(f);
}

TEST_F(Res, BlockLoadMatchesSingleLoadsWithEmptyResourcesAnywhere) {
  const std::vector<u8> text(reinterpret_cast<const u8*>("a text resource, short and plain"),
                             reinterpret_cast<const u8*>("a text resource, short and plain") + 32);
  // The empty resources stand at the front, in the middle, at the end and in pairs. Such an entry
  // has the same data offset as its neighbour, so places worked out from offsets alone could go
  // wrong.
  const std::vector<std::vector<int>> layouts = {
      {-1, 1, 2}, {1, -1, 2}, {1, 2, -1}, {-1, -1, 1, -1, 2, -1}, {-1}};  // -1: an empty resource
  int file = 0;
  for (int codec : {0, 1, 2, 3, 5}) {
    for (u16 align : {0, 1, 4, 32, 2048}) {
      for (bool comp : {true, false}) {
        // Without a compression table there is nowhere to record a codec, so that variant runs for
        // codec 0 alone. This leaves 5 * 5 + 5 = 30 combinations, and with five layouts 150 files.
        if (!comp && codec) continue;
        for (const auto& layout : layouts) {
          std::vector<Entry> entries;
          for (size_t i = 0; i < layout.size(); ++i) {
            std::vector<u8> data;
            if (layout[i] == 1) data = ResPattern(1024, u32(i), false);
            if (layout[i] == 2) data = text;
            entries.push_back({"r" + std::to_string(i), data, codec});
          }
          resfile::Options o;
          o.Align = align;
          o.Compress = comp;
          const std::string name = "gap" + std::to_string(file++) + ".dat";
          ResPutFile(name, entries, o);
          ResFileT* f = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
          ASSERT_NE(f, nullptr) << name;
          ASSERT_EQ(ResLoadAll(f, MEM_HEAP_MAIN, 1), 0u) << name;
          for (u32 i = 0; i < entries.size(); ++i) {
            void* q = ResLoad(f, i, MEM_HEAP_MAIN);
            ASSERT_NE(q, nullptr);
            EXPECT_EQ(Bytes(q, u32(entries[i].Data.size())), entries[i].Data)
                << "codec " << codec << " align " << align << " comp " << comp << " resource " << i;
          }
          ResClose(f);
        }
      }
    }
  }
}

// ---- damaged full sizes ------------------------------------------------------------------
// Where resource index's full size lies in a writer-built image (its "COMP" entry).
size_t FullSizeField(const std::vector<u8>& img, u32 index) {
  size_t p = plat::be32(img.data() + 4);
  while (p + 8 <= img.size()) {
    const u32 len = plat::be32(img.data() + p + 4);
    if (plat::be32(img.data() + p) == RES_ID_COMP) return p + 8 + 8 * index + 4;
    // A length covers the block's own 8-byte header. A smaller one would move the walk by too
    // little, and 0 would keep it in place for good.
    if (len < 8) break;
    p += len;
  }
  std::abort();
}

// How a path refused a damaged file: at the open or at the load, with which
// code, and whether the log line named the file and the resource.
struct Refusal {
  bool opened = false;
  u32 code = 0;
  bool named = false;
  bool operator==(const Refusal&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Refusal& r) {
  return o << (r.opened ? "load" : "open") << " 0x" << std::hex << r.code << std::dec << (r.named ? " named" : "");
}

class ResDamaged : public Res {
 protected:
  // Text in runs, which every codec shrinks.
  static std::vector<u8> Runs(size_t n, u32 seed) {
    std::vector<u8> v(n);
    // Each letter is repeated six times, longer runs than ResPattern has, so that even a plain
    // run-length codec gains and the entry is not stored raw.
    for (size_t i = 0; i < n; ++i) v[i] = u8("resource data "[(i / 6 + seed) % 14]);
    return v;
  }
  // The damaged entry is the middle one, so the checks on the others cover a neighbour before it
  // and one after it.
  static constexpr u32 kDamaged = 1;
  std::vector<Entry> entries_;
  u32 largestFree_ = 0;

  // The heap's blocks and free tree are sound and everything was given back.
  void ExpectHeapWhole(const char* path) {
    EXPECT_EQ(MemCheckSentinelAll(MEM_HEAP_MAIN), 0u) << path;
    // Compares with the value taken before the file was opened. A block not given back would split
    // the free memory or shrink it, so this also catches leaks that the sentinels do not show.
    EXPECT_EQ(MemGetLargestFree(MEM_HEAP_MAIN), largestFree_) << path;
  }
  // Loads every resource but the damaged one and checks its bytes.
  void ExpectOthersRead(ResFileT* f) {
    for (u32 i = 0; i < entries_.size(); ++i) {
      if (i == kDamaged) continue;
      void* p = ResLoad(f, i, MEM_HEAP_MAIN);
      ASSERT_NE(p, nullptr) << i;
      EXPECT_EQ(Bytes(p, u32(entries_[i].Data.size())), entries_[i].Data) << i;
    }
  }
  static bool Names(const std::string& log, const std::string& file) {
    return log.find(file + ": resource " + std::to_string(kDamaged) + " refused") != std::string::npos;
  }
  // Opens the file and loads the damaged resource on its own. The refusal may come at the open or
  // at the load, and both ways have to reach the end of the function, where the log is collected
  // and the heap compared.
  Refusal Single(const std::string& name) {
    Refusal r;
    largestFree_ = MemGetLargestFree(MEM_HEAP_MAIN);
    // Standard error stays captured until GetCapturedStderr is called, and gtest does not allow
    // two captures at once. An early return between the two would therefore upset the next path.
    testing::internal::CaptureStderr();
    ResFileT* f = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
    r.opened = f != nullptr;
    if (f) {
      EXPECT_EQ(ResLoad(f, kDamaged, MEM_HEAP_MAIN), nullptr);
      r.code = SysGetLastError();
      EXPECT_EQ(ResGetFlags(f, kDamaged), 0u);
      ExpectOthersRead(f);
      ResClose(f);
    } else {
      r.code = SysGetLastError();
    }
    r.named = Names(testing::internal::GetCapturedStderr(), name);
    ExpectHeapWhole("single");
    return r;
  }
  Refusal Block(const std::string& name) {
    Refusal r;
    largestFree_ = MemGetLargestFree(MEM_HEAP_MAIN);
    testing::internal::CaptureStderr();
    ResFileT* f = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
    r.opened = f != nullptr;
    if (f) {
      r.code = ResLoadAll(f, MEM_HEAP_MAIN, 1);
      // The block load is all or nothing: when one resource is refused, the good ones in the same
      // block must not be left marked as loaded.
      for (u32 i = 0; i < entries_.size(); ++i) EXPECT_EQ(ResGetFlags(f, i), 0u) << i;
      ExpectOthersRead(f);  // one by one after the refused block
      ResClose(f);
    } else {
      r.code = SysGetLastError();
    }
    r.named = Names(testing::internal::GetCapturedStderr(), name);
    ExpectHeapWhole("block");
    return r;
  }
  // The damaged file as resource 0 of a parent, opened in memory.
  Refusal Nested(const std::string& parent, u32 auxHeap) {
    Refusal r;
    // Taken before the parent is opened, since the parent's own memory has to be back as well when
    // the heap is compared.
    largestFree_ = MemGetLargestFree(MEM_HEAP_MAIN);
    ResFileT* p = ResOpenDevice(parent.c_str(), FILE_DEVICE_DEFAULT);
    EXPECT_NE(p, nullptr);
    if (!p) return r;
    testing::internal::CaptureStderr();
    ResFileT* n = ResOpenRam(p, 0, MEM_HEAP_MAIN, auxHeap);
    r.opened = n != nullptr;
    if (n) {
      EXPECT_EQ(ResLoad(n, kDamaged, MEM_HEAP_MAIN), nullptr);
      r.code = SysGetLastError();
      ExpectOthersRead(n);
    } else {
      r.code = SysGetLastError();
    }
    // A nested file goes by its parent's name followed by the resource index, so the image in
    // dmp0.dat is logged as dmp0.dat0.
    r.named = Names(testing::internal::GetCapturedStderr(), parent.substr(0, 12) + "0");
    // Closing the parent also closes the nested file, which is why n has no close of its own
    // before the heap check.
    ResClose(p);
    ExpectHeapWhole(auxHeap == MEM_HEAP_MAIN ? "in memory" : "aux RAM");
    return r;
  }
};

// A damaged full size is refused alike by single loads, the whole-file block
// load and files held in memory, and the heap stays sound; the log names the
// file and the resource.
TEST_F(ResDamaged, FullSizesAreRefusedAlikeOnEveryPath) {
  int file = 0;
  for (int codec : {0, 1, 2, 3, 5}) {
    entries_ = {{"head", Runs(3000, 1), codec},
                {"body", Runs(70000, 2), codec},  // several block-load buffers
                {"tail", Runs(500, 3), codec}};
    for (u16 align : {u16(1), u16(32), u16(2048)}) {
      resfile::Options o;
      o.Align = align;
      std::vector<u8> good;
      ASSERT_TRUE(resfile::Build(entries_, o, good));
      resfile::Listing listing;
      ASSERT_TRUE(resfile::List(good, listing));
      // If the builder had stored the entry raw, the test would not be exercising this codec at
      // all.
      ASSERT_EQ(listing.Entries[kDamaged].Codec, u32(codec));
      const u32 full = u32(entries_[kDamaged].Data.size());
      // The last is larger than the heap.
      for (u32 damage : {0u, full - 1, 0xFFFFFFE1u, 0xFFFFFFFFu, 0xF00000u}) {
        SCOPED_TRACE("codec " + std::to_string(codec) + " align " + std::to_string(align) + " full size " +
                     std::to_string(damage));
        std::vector<u8> img = good;
        // Besides 0 and one byte too few there are sizes that overflow: 0xFFFFFFE1 + 31 is 2^32,
        // so rounding up to 32 in 32 bits gives 0. The size 0xF00000 does not overflow but exceeds
        // the main heap's 0xC00000 bytes.
        plat::put_be32(img.data() + FullSizeField(img, kDamaged), damage);
        const std::string name = "dmg" + std::to_string(file) + ".dat";
        const std::string parent = "dmp" + std::to_string(file++) + ".dat";
        ResPutBytes(name, img);
        ResPutFile(parent, {{"image", img, 0}}, o);
        const Refusal single = Single(name);
        EXPECT_NE(single.code, 0u);
        EXPECT_TRUE(single.named);
        // The whole record is compared, so the other paths must refuse at the same stage, with the
        // same code and with the resource named in the log as well.
        EXPECT_EQ(Block(name), single);
        EXPECT_EQ(Nested(parent, MEM_HEAP_MAIN), single);
        EXPECT_EQ(Nested(parent, MEM_HEAP_AUXRAM), single);
      }
    }
  }
}

// The sample disc's part file with the compressed resource's full size set
// just below 4 GiB.
TEST_F(ResDamaged, SampleDiscPartFileWithAHugeFullSize) {
  ASSERT_TRUE(resfile::WriteDiscFiles(ResTestDisc()));
  largestFree_ = MemGetLargestFree(MEM_HEAP_MAIN);
  std::vector<u8> img;
  ASSERT_TRUE(resfile::ReadFile(ResTestDisc() + "/carparts.dat", img));
  // The banner template is the file's compressed entry.
  resfile::Listing listing;
  ASSERT_TRUE(resfile::List(img, listing));
  ASSERT_GT(listing.Entries.size(), size_t(cargen::kBannerTemplate));
  ASSERT_NE(listing.Entries[cargen::kBannerTemplate].Codec, 0u);
  // Rounding this size up to a multiple of 32 in 32-bit arithmetic would wrap to 0 and ask for
  // hardly any memory, so it must be refused before such a sum is used.
  plat::put_be32(img.data() + FullSizeField(img, cargen::kBannerTemplate), 0xFFFFFFF8u);
  // This replaces the good part file on the shared test disc.
  // FixedResourceFilesOpenByIndexAndClear writes the disc files again before it opens them.
  ResPutBytes("carparts.dat", img);
  ResFileT* f = ResOpenDevice("carparts.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(ResLoadAll(f, MEM_HEAP_MAIN, 1), RES_ERR_BAD_FILE);
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "carparts.dat: resource " + std::to_string(cargen::kBannerTemplate) + " refused"),
            std::string::npos);
  EXPECT_EQ(MemCheckSentinelAll(MEM_HEAP_MAIN), 0u);
  // The refused block load leaves the file open and usable, so a sound resource can still be
  // loaded from it.
  EXPECT_NE(ResLoad(f, 0, MEM_HEAP_MAIN), nullptr);
  ResClose(f);
  ExpectHeapWhole("carparts");
}

// Completions of a file with timing parameters wait in a queue ordered by
// delivery tick until they are called for.
std::vector<u32> g_delivered;
void OnTimed(ResFileT*, u32 index, void* buf, u32 error, void*) {
  if (buf && !error) g_delivered.push_back(index);
}

TEST_F(Res, TimedDeliveryQueuesCompletionsByTick) {
  std::vector<Entry> entries;
  // Sizes repeat as 100, 200, 300, 400 with the index, so among resources 0 to 3 a higher index
  // means a larger size and a later delivery.
  for (u32 i = 0; i < 20; ++i) entries.push_back({"t" + std::to_string(i), ResPattern(100 + 100 * (i % 4), i, false), 0});
  ResPutFile("timed.dat", entries);
  ResFileT* f = ResOpenDevice("timed.dat", FILE_DEVICE_DEFAULT);
  // A 100-byte resource is delivered 2^20 ticks after its request and a 400-byte one after 2^24.
  // The sizes between are spread evenly, (16777216 - 1048576) / 3 = 5242880 ticks apart.
  ASSERT_EQ(_ResSetTimedDelivery(f, 1u << 20, 100, 1u << 24, 400), 0u);
  // Sizes 400, 300, 200, 100: the smaller, the sooner. Each delivery tick
  // counts from its own request on the real clock, so requests spread wider
  // than the smallest gap between delays (about 5.2M ticks), or a window
  // across the tick counter's wrap, cannot show the order: such a round is
  // delivered, unloaded and asked again. The wrap window lasts about 1.6 s,
  // longer than any number of quick rounds, so it is waited out.
  for (int round = 0;; ++round) {
    while (OSGetTick() >= 0xFFFFFFFFu - (1u << 26)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_delivered.clear();
    const u32 first = OSGetTick();
    // Requested from the largest to the smallest, the reverse of the order expected, so plain
    // first-in first-out delivery would fail the test.
    for (u32 i = 0; i < 4; ++i) ASSERT_NE(ResLoadAsync(f, 3 - i, MEM_HEAP_MAIN, 10, OnTimed, nullptr), nullptr);
    const u32 last = OSGetTick();
    while (ResSync(1) > 0) SysReleaseTimeFunc();
    // A round counts when its requests lie within 2^22 = 4194304 ticks, less than the 5242880
    // between two delays. After the fifth round the result is taken as it is, so the loop ends on
    // a slow machine too.
    if ((last - first < (1u << 22) && first < 0xFFFFFFFFu - (1u << 26)) || round == 4) break;
    ResCallTimedAsync(0xFFFFFFFFu);
    for (u32 i = 0; i < 4; ++i) ResUnLoad(f, i);
  }
  EXPECT_TRUE(g_delivered.empty());
  // The data is loaded before its completion is delivered; what waits in the queue is the notice
  // alone.
  EXPECT_EQ(ResIsLoaded(f, 0), 1u);
  ResCallTimedAsync(0);  // nothing is due at tick 0
  EXPECT_TRUE(g_delivered.empty());
  ResCallTimedAsync(0xFFFFFFFFu);
  EXPECT_EQ(g_delivered, (std::vector<u32>{0, 1, 2, 3}));
  // A full queue (16) delivers the next completion at once; closing delivers
  // what is left for the file.
  g_delivered.clear();
  // Resources 4 to 19 are 16 requests and fill the queue exactly, so none of them may be delivered
  // yet.
  for (u32 i = 4; i < 20; ++i) ASSERT_NE(ResLoadAsync(f, i, MEM_HEAP_MAIN, 10, OnTimed, nullptr), nullptr);
  while (ResSync(1) > 0) SysReleaseTimeFunc();
  EXPECT_TRUE(g_delivered.empty());
  // Resource 0 is still loaded from the first part. Unloading it makes the next request a real
  // load whose completion finds the queue full.
  ResUnLoad(f, 0);
  ASSERT_NE(ResLoadAsync(f, 0, MEM_HEAP_MAIN, 10, OnTimed, nullptr), nullptr);
  while (ResSync(1) > 0) SysReleaseTimeFunc();
  EXPECT_EQ(g_delivered, (std::vector<u32>{0}));
  ResClose(f);
  // One completion was delivered past the full queue and the 16 waiting ones are delivered by the
  // close, 17 together.
  EXPECT_EQ(g_delivered.size(), 17u);
}

// A completion that calls the manager while the main thread reads a file
// header through it: no lock-order inversion between the manager's lock and
// the file layer's request list.
std::atomic<int> g_sideCalls{0};
void OnDoneSlowly(ResFileT* f, u32, void*, u32, void*) {
  // The pause stretches each completion, so that the open on the other thread is very likely to be
  // under way when the callback asks for the manager's lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ResIsLoaded(f, 0);
  ++g_sideCalls;
}

TEST_F(Res, CompletionCallingTheManagerDuringAnOpenDoesNotDeadlock) {
  std::vector<Entry> many;
  for (u32 i = 0; i < 12; ++i) many.push_back({"m" + std::to_string(i), ResPattern(3000, i, false), 0});
  ResPutFile("busy.dat", many);
  for (u32 k = 0; k < 6; ++k) ResPutFile("hdr" + std::to_string(k) + ".dat", Trio(0));
  ResFileT* f = ResOpenDevice("busy.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  std::atomic<bool> finished{false};
  // The work runs on its own thread so that the main thread can watch the time; a deadlock would
  // otherwise hang the whole test run.
  std::thread worker([&] {
    g_sideCalls = 0;
    for (u32 k = 0; k < 6; ++k) {
      for (u32 i = 0; i < 12; ++i) ResLoadAsync(f, i, MEM_HEAP_MAIN, 10, OnDoneSlowly, nullptr);
      // Header reads queue behind the loads and wait while completions run.
      ResFileT* h = ResOpenDevice(("hdr" + std::to_string(k) + ".dat").c_str(), FILE_DEVICE_DEFAULT);
      EXPECT_NE(h, nullptr);
      // All twelve loads must have completed before the resources are unloaded and the next round
      // asks for them again.
      ResSync(0);
      ResClose(h);
      ResUnLoadAll(f);
    }
    finished = true;
  });
  // Waits up to 3000 * 10 ms, half a minute, and leaves the loop as soon as the worker is done.
  for (int t = 0; t < 3000 && !finished; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!finished) {
    ADD_FAILURE() << "deadlock between a completion and an open";
    // A stuck worker can be neither joined nor destroyed, as destroying a joinable std::thread
    // ends the program anyway. Leaving at once also skips destructors that might wait for the same
    // locks.
    std::_Exit(1);
  }
  worker.join();
  // Six rounds of twelve loads; a lower count would mean that a completion was lost.
  EXPECT_EQ(g_sideCalls, 72);
  ResClose(f);
}

// Completions for data already in memory run at once, as disc completions do
// without the manager's lock: one that reads through the file layer cannot
// hold the lock while it waits for the request list.
std::vector<s32> g_heldDepths;
// Records how deeply the manager's lock is held at the moment the callback runs; 0 means not at
// all.
void OnDoneRecordLock(ResFileT*, u32, void*, u32, void*) { g_heldDepths.push_back(SysCriticalSectionDepth(&_Res_CS)); }

TEST_F(Res, InMemoryCompletionsRunWithoutTheManagersLock) {
  ResPutFile("mem.dat", Trio(0));
  ResFileT* f = ResOpenDevice("mem.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  // Loading the resource first turns both requests below into answers from memory.
  ASSERT_NE(ResLoad(f, 0, MEM_HEAP_MAIN), nullptr);
  g_heldDepths.clear();
  // Loaded already: at once, by reference, and into a buffer.
  EXPECT_NE(ResLoadAsync(f, 0, MEM_HEAP_MAIN, 10, OnDoneRecordLock, nullptr), nullptr);
  std::vector<u8> buf(4096);
  ResLoadAsyncToBuffer(f, 0, MEM_HEAP_MAIN, buf.data(), 10, OnDoneRecordLock, nullptr);
  // There is no ResSync before this check, because such completions have to run before the request
  // returns.
  ASSERT_EQ(g_heldDepths.size(), 2u);
  for (s32 d : g_heldDepths) EXPECT_EQ(d, 0);
  ResClose(f);
}

// ---- nested files ------------------------------------------------------------------------
TEST_F(Res, NestedFilesInMainMemoryAndAuxRam) {
  for (int codec : {0, 2, 5}) {
    SCOPED_TRACE(codec);
    auto inner = Trio(codec);
    std::vector<u8> image;
    resfile::Build(inner, resfile::Options{}, image);
    const std::string name = "outer" + std::to_string(codec) + ".dat";
    // The inner file sits at index 1 behind a filler, and with codecs 2 and 5 it is itself packed.
    // The parent's entry then has to be expanded before the inner headers can be read.
    ResPutFile(name, {{"pad", ResPattern(64, 1, false), 0}, {"inner", image, codec}});
    ResFileT* parent = ResOpenDevice(name.c_str(), FILE_DEVICE_DEFAULT);
    // The heap given last decides where the nested file's data lives. From auxiliary RAM the bytes
    // must be brought to main memory before they can be compared, yet the results have to be the
    // same.
    for (u32 heap : {u32(MEM_HEAP_MAIN), u32(MEM_HEAP_AUXRAM)}) {
      ResFileT* n = ResOpenRam(parent, 1, MEM_HEAP_MAIN, heap);
      ASSERT_NE(n, nullptr);
      EXPECT_EQ(ResIsOpen((name + "1").c_str()), 1u);
      // The parent's entry counts as loaded for as long as the nested file is open, and closing
      // the nested file gives it back. The second round of this loop relies on that.
      EXPECT_EQ(ResIsLoaded(parent, 1), 1u);
      ExpectReads(n, inner);
      std::vector<u8> buf(3000);
      EXPECT_EQ(ResCopyToBuffer(n, 0, buf.data()), 0u);
      EXPECT_EQ(buf, inner[0].Data);
      EXPECT_EQ(ResClose(n), 0u);
      EXPECT_EQ(ResIsLoaded(parent, 1), 0u);
    }
    ResClose(parent);
  }
}

TEST_F(Res, NestedNamesOfDifferentParentsDoNotCollide) {
  const auto inner = Trio(0);
  std::vector<u8> image;
  resfile::Build(inner, resfile::Options{}, image);
  // The two parent names agree in their first 15 characters, so a nested name made from a
  // shortened parent name comes out the same for both. Telling the files apart then takes the
  // parent itself.
  ResPutFile("longparentname_a.dat", {{"in", image, 0}});
  std::vector<Entry> other = {{"x", ResPattern(40, 3, false), 0}, {"y", ResPattern(50, 4, false), 0}, {"z", {}, 0}};
  std::vector<u8> image2;
  resfile::Build(other, resfile::Options{}, image2);
  ResPutFile("longparentname_b.dat", {{"in", image2, 0}});
  ResFileT* a = ResOpenDevice("longparentname_a.dat", FILE_DEVICE_DEFAULT);
  ResFileT* b = ResOpenDevice("longparentname_b.dat", FILE_DEVICE_DEFAULT);
  ResFileT* na = ResOpenRam(a, 0, 1, 1);
  ResFileT* nb = ResOpenRam(b, 0, 1, 1);
  ASSERT_NE(na, nullptr);
  ASSERT_NE(nb, nullptr);
  EXPECT_NE(na, nb);
  // Opening the same entry again gives the handle already in use, where a different parent with
  // the same index got its own.
  EXPECT_EQ(ResOpenRam(a, 0, 1, 1), na);  // same parent and index: shared
  ExpectReads(na, inner);
  ExpectReads(nb, other);
  ResClose(na);
  ResClose(a);  // closes what it holds too
  ResClose(b);
  EXPECT_EQ(ResIsOpen("longparentn0"), 0u);
}

// ---- fixed resource files and shared buffers --------------------------------------------
TEST_F(Res, FixedResourceFilesOpenByIndexAndClear) {
  ASSERT_TRUE(resfile::WriteDiscFiles(ResTestDisc()));
  ResPutFile("effect.dat", Trio(0));  // the particle tool writes the real one
  // A car data file whose first entry is a resource file of its own.
  std::vector<u8> nestedImage;
  resfile::Build({{"body", ResPattern(2048, 11, false), 0}, {"wheel", ResPattern(512, 12, false), 0}},
                 resfile::Options{}, nestedImage);
  ResPutFile("cardata.dat", {{"car_models", nestedImage, 0}, {"car_physics", ResPattern(64, 5, false), 0}});
  // Starts the table with no file open, which the first check in the loop confirms for each index.
  ResManInit();
  for (u32 i = 0; i < RESMAN_NUM_FILES; ++i) {
    // Each table row must stand at its own index, since callers use the number both to open a file
    // and to find its row.
    EXPECT_EQ(ResFileLookupTable[i].File, i);
    EXPECT_EQ(ResManGetResource(i), nullptr);
    EXPECT_EQ(ResManOpenResource(i), 1u);
    ASSERT_NE(ResManGetResource(i), nullptr) << ResFileLookupTable[i].Name;
    EXPECT_EQ(ResIsOpen(ResFileLookupTable[i].Name), 1u);
  }
  // A second open of the same name shares the file and raises its count to 2. The loop below
  // closes each index once, and that single close ends the file for both openers.
  EXPECT_EQ(ResManOpenResource(2, "cardata.dat"), 1u);
  EXPECT_EQ(ResGetOpenCount(ResManGetResource(2)), 2u);
  ResFileT* nested = ResOpenRam(ResManGetResource(2), 0, 1, 1);
  EXPECT_NE(nested, nullptr);
  EXPECT_EQ(ResGetNumResources(nested), 2u);
  ResClose(nested);
  ResFileT* cardata = ResManGetResource(2);
  for (u32 i = 0; i < RESMAN_NUM_FILES; ++i) EXPECT_EQ(ResManCloseResource(i), 1u);
  // One close ends a file for every opener; the table keeps the old handle,
  // which the manager now refuses.
  EXPECT_EQ(ResIsOpen("cardata.dat"), 0u);
  EXPECT_EQ(ResManGetResource(2), cardata);
  EXPECT_EQ(ResGetNumResources(cardata), 0u);
  EXPECT_EQ(SysGetLastError(), RES_ERR_BAD_FILE);
  EXPECT_EQ(ResIsOpen("effect.dat"), 0u);
  EXPECT_EQ(ResManCloseResource(2), 1u);
  EXPECT_EQ(ResIsOpen("cardata.dat"), 0u);
  // A failed open is reported and leaves no handle.
  EXPECT_EQ(ResManOpenResource(3, "missing.dat"), 1u);
  EXPECT_NE(SysGetLastError(), 0u);
  EXPECT_EQ(ResManGetResource(3), nullptr);
}

int g_soundTurns = 0;
void SoundReleases() {
  // Stands in for the sound layer: it keeps the buffer for two turns and lets go on the third, so
  // the waiting lock has to call it repeatedly.
  if (++g_soundTurns == 3) SharedMemUnlockBuffer(0, SHAREDMEM_SYSTEM_SOUND);
}

TEST(SharedMem, LockRules) {
  ResTestEnv();
  SharedMemInit();
  ASSERT_NE(SharedMemInitMem(0, 597000), nullptr);
  EXPECT_EQ(SharedMemGetBufferSize(0), 597000u);
  // A successful lock returns the new sequence number and 0 means refused. This first lock gives
  // 1, and the two refused attempts after it leave the number unchanged.
  EXPECT_EQ(SharedMemLockBuffer(0, SHAREDMEM_SYSTEM_ANIM), 1u);
  EXPECT_EQ(SharedMemLockBuffer(0, SHAREDMEM_SYSTEM_ANIM), 0u);  // own system: no
  EXPECT_EQ(SharedMemLockBuffer(0, SHAREDMEM_SYSTEM_SOUND), 0u);  // held by animation: at once
  // An unlock by no system in particular releases whoever holds the buffer. It raises the sequence
  // to 2 and leaves the last owner on record, so ownership alone does not tell whether the buffer
  // is locked.
  SharedMemUnlockBuffer(0, SHAREDMEM_SYSTEM_NONE);
  EXPECT_EQ(SharedMemGetRecord(0)->LockSequence, 2u);
  EXPECT_EQ(SharedMemGetRecord(0)->Owner, SHAREDMEM_SYSTEM_ANIM);
  EXPECT_EQ(SharedMemBufferIsLocked(0), 0);
  // Animation waits for the sound layer's processing to let go.
  EXPECT_EQ(SharedMemLockBuffer(0, SHAREDMEM_SYSTEM_SOUND), 3u);
  g_soundTurns = 0;
  SharedMemSetSoundProcess(SoundReleases);
  // The lock calls the registered processing until sound lets go. That unlock makes the sequence
  // 4, so the lock for animation returns 5.
  EXPECT_EQ(SharedMemLockBuffer(0, SHAREDMEM_SYSTEM_ANIM), 5u);
  EXPECT_EQ(g_soundTurns, 3);
  SharedMemSetSoundProcess(nullptr);
  SharedMemUnlockBuffer(0, SHAREDMEM_SYSTEM_ANIM);
  // The sequence never becomes 0.
  const_cast<SharedMemBuffer_t*>(SharedMemGetRecord(0))->LockSequence = 0xFFFFFFFFu;
  // Adding 1 to 0xFFFFFFFF wraps to 0, which would look like a refused lock, so the counter moves
  // on to 1.
  EXPECT_EQ(SharedMemLockBuffer(0, SHAREDMEM_SYSTEM_ANIM), 1u);
  SharedMemShutdown();
  EXPECT_EQ(SharedMemGetBuffer(0), nullptr);
  EXPECT_EQ(SharedMemGetBufferSize(0), 0u);
}

}  // namespace
