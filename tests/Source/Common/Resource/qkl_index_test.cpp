#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Resource/res_fixture.h"
#include "Source/Common/Resource/resqkl.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "platform/byteorder.h"
#include "platform/dvd.h"
#include "qkl/qkl.h"

namespace {

void Put(const std::string& name, const std::vector<u8>& bytes) { ResPutBytes(name, bytes); }

std::vector<u8> Pattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = u8((i * 37u + seed * 11u + (i >> 7)) & 0xFF);
  return v;
}

// A resource file image written by the resource writer.
std::vector<u8> MakeResFile(const char* name, const std::vector<std::vector<u8>>& res, u16 align) {
  size_t total = 4096;
  for (auto& r : res) total += r.size() + align + 64;
  std::vector<u8> buf(total);
  ResFileT* f = ResCreateInBuffer(name, buf.data(), u32(buf.size()), u16(res.size()), align, 0, 0);
  EXPECT_NE(f, nullptr);
  for (size_t i = 0; i < res.size(); ++i) ResWriteResource(f, nullptr, res[i].data(), u32(res[i].size()), 0);
  ResClose(f);
  return buf;
}

class Quickload : public ::testing::Test {
 protected:
  void SetUp() override {
    ResTestEnv();
    PlatDvdFailReads(0);
    ResInit(16);
    ResQuickloadInit(1);
    a = {Pattern(100, 1), Pattern(3000, 2), Pattern(0, 3), Pattern(70000, 4)};
    b = {Pattern(17, 5), Pattern(5000, 6)};
    imgA = MakeResFile("alpha.dat", a, 32);
    imgB = MakeResFile("beta.dat", b, 0);
    Put("alpha.dat", imgA);
    Put("beta.dat", imgB);
  }
  void TearDown() override {
    ResQuickloadShutdown();
    ResShutdown();
  }
  std::vector<std::vector<u8>> a, b;
  std::vector<u8> imgA, imgB;
};

// Every resource of a file, loaded and copied out.
std::vector<std::vector<u8>> LoadAll(const char* name, u32 n) {
  std::vector<std::vector<u8>> out;
  ResFileT* f = ResOpenDevice(name, FILE_DEVICE_DEFAULT);
  EXPECT_NE(f, nullptr);
  if (!f) return out;
  for (u32 i = 0; i < n; ++i) {
    u32 size = ResGetSize(f, i);
    u8* p = static_cast<u8*>(ResLoad(f, i, MEM_HEAP_MAIN));
    if (!p) ADD_FAILURE() << name << " " << i << " code " << std::hex << SysGetLastError();
    out.emplace_back(p, p + (p ? size : 0));
    ResUnLoad(f, i);
  }
  ResClose(f);
  return out;
}

}  // namespace

TEST_F(Quickload, LoadsThroughTheIndexMatchTheResourceFiles) {
  std::vector<std::vector<u8>> plainA = LoadAll("alpha.dat", 4);
  std::vector<std::vector<u8>> plainB = LoadAll("beta.dat", 2);
  EXPECT_EQ(plainA, a);
  EXPECT_EQ(plainB, b);

  qkl::Writer w;
  w.AddFile("alpha.dat", imgA);
  w.AddFile("beta.dat", imgB);
  ASSERT_TRUE(w.Add({0, "alpha.dat", 0}));
  for (u32 i = 0; i < 4; ++i) ASSERT_TRUE(w.Add({1, "alpha.dat", i}));
  ASSERT_TRUE(w.Add({0, "beta.dat", 0}));
  ASSERT_TRUE(w.Add({2, "beta.dat", 0}));
  std::vector<u8> index = w.Build();
  Put("fe.qkl", index);
  ASSERT_EQ(ResQuickloadOpenDevice("fe.qkl", FILE_DEVICE_DEFAULT), 1u);

  // The index answers for what it holds, at the copied bytes.
  s32 fid = -1;
  u32 off = 0;
  ASSERT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, "alpha.dat", 1, &fid, &off), 1u);
  EXPECT_EQ(std::memcmp(&index[off], a[1].data(), a[1].size()), 0);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, "beta.dat", 0, &fid, &off), 0u);  // only its block
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_DATA, "beta.dat", 0xFFFFFFFFu, &fid, &off), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, "gamma.dat", 0, &fid, &off), 0u);

  // Headers, resources and a block load through the index give the same bytes.
  EXPECT_EQ(LoadAll("alpha.dat", 4), a);
  EXPECT_EQ(LoadAll("beta.dat", 2), b);
  ResFileT* fb = ResOpenDevice("beta.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(fb, nullptr);
  ASSERT_EQ(ResLoadAll(fb, MEM_HEAP_MAIN, 1), 0u);
  for (u32 i = 0; i < 2; ++i) {
    u8* p = static_cast<u8*>(ResLoad(fb, i, MEM_HEAP_MAIN));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::vector<u8>(p, p + b[i].size()), b[i]);
  }
  ResClose(fb);
  EXPECT_EQ(ResQuickloadClose("fe.qkl"), 1u);
}

TEST_F(Quickload, HeaderAtTheIndexEndReadsTheRealFilesData) {
  // The header blocks end with the "DATA" header, whose length runs past the
  // index file: the data itself is in the real file.
  qkl::Writer w;
  w.AddFile("alpha.dat", imgA);
  ASSERT_TRUE(w.Add({0, "alpha.dat", 0}));
  Put("head.qkl", w.Build());
  ASSERT_EQ(ResQuickloadOpenDevice("head.qkl", FILE_DEVICE_DEFAULT), 1u);
  ASSERT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, "alpha.dat", 0, nullptr, nullptr), 1u);
  EXPECT_EQ(LoadAll("alpha.dat", 4), a);
  EXPECT_EQ(ResQuickloadClose("head.qkl"), 1u);
}

TEST_F(Quickload, DuplicateNearestTheStreamPositionIsTaken) {
  qkl::Writer w;
  w.AddFile("alpha.dat", imgA);
  ASSERT_TRUE(w.AddAt({1, "alpha.dat", 0}, 1000));
  ASSERT_TRUE(w.AddAt({1, "alpha.dat", 0}, 50000));
  ASSERT_TRUE(w.AddAt({1, "alpha.dat", 0}, 90000));
  ASSERT_TRUE(w.AddAt({1, "alpha.dat", 1}, 100000));
  std::vector<u8> index = w.Build();
  u32 dataOffset = plat::be32(&index[8]);
  Put("dup.qkl", index);
  ASSERT_EQ(ResQuickloadOpenDevice("dup.qkl", FILE_DEVICE_DEFAULT), 1u);
  s32 fid = -1;
  u32 off = 0;
  ASSERT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, "alpha.dat", 1, &fid, &off), 1u);
  struct Case {
    s32 pos;
    u32 want;
  } cases[] = {{85000, 90000}, {0, 1000}, {25000, 1000}, {26000, 50000}, {70001, 90000}, {200000, 90000}};
  for (const Case& c : cases) {
    FileSeek(fid, s32(dataOffset) + c.pos, FILE_SEEK_START);
    ASSERT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, "alpha.dat", 0, &fid, &off), 1u);
    EXPECT_EQ(off, dataOffset + c.want) << "stream at " << c.pos;
  }
  EXPECT_EQ(ResQuickloadClose("dup.qkl"), 1u);
}

TEST_F(Quickload, FullListAndClosingANameNotOpen) {
  qkl::Writer w;
  w.AddFile("alpha.dat", imgA);
  ASSERT_TRUE(w.Add({0, "alpha.dat", 0}));
  Put("one.qkl", w.Build());
  Put("two.qkl", w.Build());
  EXPECT_EQ(ResQuickloadClose("one.qkl"), 0u);
  ASSERT_EQ(ResQuickloadOpenDevice("one.qkl", FILE_DEVICE_DEFAULT), 1u);
  EXPECT_EQ(ResQuickloadOpenDevice("two.qkl", FILE_DEVICE_DEFAULT), 0u);  // list of one is full
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, "alpha.dat", 0, nullptr, nullptr), 1u);
  EXPECT_EQ(ResQuickloadClose("two.qkl"), 0u);
  EXPECT_EQ(ResQuickloadOpenDevice("missing.qkl", FILE_DEVICE_DEFAULT), 0u);
  EXPECT_EQ(ResQuickloadClose("one.qkl"), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, "alpha.dat", 0, nullptr, nullptr), 0u);
}

TEST_F(Quickload, DamagedIndexesAreAbsentOrIgnored) {
  qkl::Writer w;
  w.AddFile("alpha.dat", imgA);
  ASSERT_TRUE(w.Add({0, "alpha.dat", 0}));
  std::vector<u8> good = w.Build();
  // An index size past the file's end: the index read would come up short.
  std::vector<u8> shortRead = good;
  plat::put_be32(&shortRead[8], u32(good.size() + 100));
  Put("short.qkl", shortRead);
  EXPECT_EQ(ResQuickloadOpenDevice("short.qkl", FILE_DEVICE_DEFAULT), 0u);
  Put("tiny.qkl", std::vector<u8>(good.begin(), good.begin() + 6));
  EXPECT_EQ(ResQuickloadOpenDevice("tiny.qkl", FILE_DEVICE_DEFAULT), 0u);
  // A zero-length chunk ends the walk instead of holding it in place: the
  // lists after it are not seen, every lookup misses.
  std::vector<u8> zero = good;
  plat::put_be32(&zero[16], 0);  // "FILS" length
  Put("zero.qkl", zero);
  ASSERT_EQ(ResQuickloadOpenDevice("zero.qkl", FILE_DEVICE_DEFAULT), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, "alpha.dat", 0, nullptr, nullptr), 0u);
  EXPECT_EQ(ResQuickloadClose("zero.qkl"), 1u);
  // Entry counts larger than their chunk are not trusted.
  std::vector<u8> count = good;
  plat::put_be32(&count[20], 1000);  // "FILS" count
  Put("count.qkl", count);
  ASSERT_EQ(ResQuickloadOpenDevice("count.qkl", FILE_DEVICE_DEFAULT), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_HEADER, "alpha.dat", 0, nullptr, nullptr), 0u);
  EXPECT_EQ(ResQuickloadClose("count.qkl"), 1u);
  // An entry whose place, added to the data offset, would wrap round to the
  // index's own header: the resource is read from its file instead.
  qkl::Writer wr;
  wr.AddFile("alpha.dat", imgA);
  ASSERT_TRUE(wr.Add({1, "alpha.dat", 1}));
  std::vector<u8> wrap = wr.Build();
  size_t dtls = 0;
  while (dtls + 4 <= wrap.size() && std::memcmp(&wrap[dtls], "DTLS", 4) != 0) ++dtls;
  ASSERT_LT(dtls + 24, wrap.size());
  plat::put_be32(&wrap[dtls + 12 + 8], 0u - plat::be32(&wrap[8]) + 16);
  Put("wrap.qkl", wrap);
  ASSERT_EQ(ResQuickloadOpenDevice("wrap.qkl", FILE_DEVICE_DEFAULT), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, "alpha.dat", 1, nullptr, nullptr), 0u);
  EXPECT_EQ(LoadAll("alpha.dat", 4), a);
  EXPECT_EQ(ResQuickloadClose("wrap.qkl"), 1u);
}

// The name list holds 47 characters and a terminating zero: a longer name is
// refused rather than cut to one the game never opens.
TEST_F(Quickload, NamesThatDoNotFitAreRefused) {
  const std::string fits(47, 'n');
  const std::string cut(48, 'n');
  qkl::Writer w;
  EXPECT_FALSE(w.AddFile(cut, imgA));
  EXPECT_FALSE(w.AddFile("", imgA));
  EXPECT_FALSE(w.Add({0, cut, 0}));
  ASSERT_TRUE(w.AddFile(fits, imgA));
  ASSERT_TRUE(w.Add({0, fits, 0}));
  ASSERT_TRUE(w.Add({1, fits, 2}));
  Put("names.qkl", w.Build());
  ASSERT_EQ(ResQuickloadOpenDevice("names.qkl", FILE_DEVICE_DEFAULT), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, fits.c_str(), 2, nullptr, nullptr), 1u);
  EXPECT_EQ(ResQuickloadIsInFile(RES_QUICKLOAD_RESOURCE, cut.c_str(), 2, nullptr, nullptr), 0u);
  EXPECT_EQ(ResQuickloadClose("names.qkl"), 1u);
}
