// Resource backends of database images: images appended to a resource file
// by the write backend read back through the entry backend; an entry backend
// writes a finished image back into its entry; mixed directions, short and
// missing entries, half-written images and closes give their errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "support/engine_state.h"
#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/system/sys.h"
#include "dbbuild/dbbuild.h"
#include "platform/dvd.h"
#include "platform/memmap.h"
#include "resfile/resfile.h"
#include "support/db_engine.h"

namespace {
// Table and database ids are four characters packed high byte first: 'D','B','_','A' are 0x44,
// 0x42, 0x5F, 0x41, which give 0x44425F41.
constexpr u32 kDbA = 0x44425F41;  // DB_A
constexpr u32 kDbB = 0x44425F42;  // DB_B

// The two tables matter to the file backend test, which asks for TABB alone and expects TABA to
// stay out of the database.
const char* const kSource = R"(
table TABA 8
col ALFA int 32
col NAME string 64
row 1 "one"
row 2 "two"
row -3 "three"
table TABB 4
col BETA float 32
row 2.5
)";

const std::string& Disc() { return TestTempFolder("qdbres"); }


// After SetUp the database DB_A holds the image built from kSource. Tests create DB_B as the
// target, pass the image through a backend and compare what the two databases save. A test that
// changes the engine's state has to leave it fit for TearDown.
class ResIO : public ::testing::Test {
 protected:
  // The order follows the dependencies: heap, database engine, disc folder, file module, resource
  // manager, then the image that is loaded into DB_A. A failed ASSERT here makes gtest skip the
  // test body, though TearDown still runs.
  void SetUp() override {
    // OverrideDivertsAllocationsAndASharedHeapOutlivesShutdown checks pointers against this same
    // range, 0x400000 bytes from kMainRamBase + 0x100000, so the two places must change together.
    static const MemHeapDef_t kMain = {"MAIN", MEM_HEAP_MAIN, plat::kMainRamBase + 0x100000, 0x400000, 32, 0};
    MemInitParms_t mp{};
    mp.pMainHeapDef = &kMain;
    MemInit(&mp);
    ASSERT_TRUE(TestDbEngineUp(0));
    PlatDvdSetRoot(Disc().c_str());
    ASSERT_EQ(TestFilesUp(16), 0u);
    ASSERT_EQ(ResInit(16), 0u);
    std::string error;
    ASSERT_TRUE(dbbuild::BuildImage(kSource, &image_, &error)) << error;
    ASSERT_EQ(QDbCreate(kDbA, 0), QDB_ERROR_NONE);
    ASSERT_EQ(QDbExtLoadFromMemory(kDbA, image_.data(), u32(image_.size()), QDB_LOADTYPE_REPLACE), QDB_ERROR_NONE);
  }
  // The resource manager goes before the file module it reads through, and the memory system goes
  // last because the others hold heap blocks until their own shutdown.
  void TearDown() override {
    ResShutdown();
    FileShutdown();
    QDbShutdown();
    QDbExtShutdown();
    MemShutdown();
  }
  // The image a database saves through the memory backend.
  static std::vector<u8> Saved(u32 dbRef, u32 size) {
    // The buffer starts as zeros and is returned even when the save fails, because gtest's ASSERT
    // macros cannot be used in a function that returns a value. A failed save therefore shows up
    // both here and in the caller's comparison.
    std::vector<u8> out(size);
    QDbIOMemSpecT where{out.data(), 0, size, 0};
    EXPECT_EQ(QDbSave(dbRef, &where, &qdbiomemCallback), QDB_ERROR_NONE);
    return out;
  }
  // An ASSERT in a void helper ends the helper and not the test, so after a failed write the test
  // goes on and fails at its next open.
  static void Put(const std::string& name, const std::vector<u8>& bytes) {
    ASSERT_TRUE(resfile::WriteFile(Disc() + "/" + name, bytes));
  }
  static void PutFile(const std::string& name, const std::vector<resfile::Entry>& entries) {
    std::vector<u8> file;
    std::string error;
    ASSERT_TRUE(resfile::Build(entries, resfile::Options{}, file, &error)) << error;
    Put(name, file);
  }
  std::vector<u8> image_;
  // Stream state for the tests that call a backend's function table directly instead of going
  // through QDbLoad or QDbSave. It is reused by one open after another, and a closed stream must
  // be recognisable from these bytes alone.
  alignas(8) u8 state_[128] = {};
};

TEST_F(ResIO, WriteBackendAppendsImagesThatTheEntryBackendLoads) {
  // DB_A saved through the memory backend is the reference, so the comparison below is between two
  // saves and does not depend on how dbbuild laid out its image.
  const std::vector<u8> expect = Saved(kDbA, u32(image_.size()));
  std::vector<u8> buf(16384);
  // The file announces two resources, aligned to 32 bytes, with HSH2 name hashes and a compression
  // table. The table is needed for the second image, which is saved with GCMP_LZH.
  ResFileT* w = ResCreateInBuffer("images.dat", buf.data(), u32(buf.size()), 2, 32, RES_HASHTYPE_HSH2, 1);
  ASSERT_NE(w, nullptr);
  QDbIOResWriteSpecT stored{w, GCMP_NONE, "stored"};
  QDbIOResWriteSpecT packed{w, GCMP_LZH, "packed"};
  EXPECT_EQ(QDbSave(kDbA, &stored, &qdbioreswriteCallback), QDB_ERROR_NONE);
  EXPECT_EQ(QDbSave(kDbA, &packed, &qdbioreswriteCallback), QDB_ERROR_NONE);
  ASSERT_EQ(ResClose(w), 0u);
  // The whole 16384-byte buffer goes to the disc, including what lies behind the finished resource
  // file; the reader has to cope with that tail.
  Put("images.dat", buf);

  ResFileT* f = ResOpenDevice("images.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  // Entry 0 is the stored image and entry 1 the packed one. DB_B is created and destroyed in each
  // pass, so the second comparison cannot succeed on data left from the first.
  for (u32 i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(QDbCreate(kDbB, 0), QDB_ERROR_NONE);
    QDbIOResSpecT where{f, i};
    EXPECT_EQ(QDbLoad(kDbB, &where, QDB_LOADTYPE_REPLACE, &qdbioresCallback), QDB_ERROR_NONE);
    EXPECT_EQ(Saved(kDbB, u32(expect.size())), expect);
    EXPECT_EQ(ResIsLoaded(f, i), 0u);  // the close unloads the entry
    QDbDestroy(kDbB);
  }
  ResClose(f);
}

TEST_F(ResIO, EntryBackendWritesAFinishedImageBackIntoItsEntry) {
  // A nested file held in memory, whose one entry has the image's size.
  std::vector<u8> inner;
  std::string error;
  // The slot is filled with zeros and is exactly as long as the image, since the entry backend
  // accepts an image only when the two sizes agree.
  ASSERT_TRUE(resfile::Build({{"slot", std::vector<u8>(image_.size(), 0), 0}}, resfile::Options{}, inner, &error));
  PutFile("nested.dat", {{"inner", inner, 0}});
  ResFileT* parent = ResOpenDevice("nested.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(parent, nullptr);
  // Index 0 here is the entry of nested.dat that holds the inner file, while index 0 in the
  // location below is the slot inside that inner file.
  ResFileT* f = ResOpenRam(parent, 0, MEM_HEAP_MAIN, 1);
  ASSERT_NE(f, nullptr);
  QDbIOResSpecT where{f, 0};
  EXPECT_EQ(QDbSave(kDbA, &where, &qdbioresCallback), QDB_ERROR_NONE);
  ASSERT_EQ(QDbCreate(kDbB, 0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbLoad(kDbB, &where, QDB_LOADTYPE_REPLACE, &qdbioresCallback), QDB_ERROR_NONE);
  EXPECT_EQ(Saved(kDbB, u32(image_.size())), Saved(kDbA, u32(image_.size())));

  // An entry of another size refuses the image at open.
  ResClose(f);
  ResClose(parent);
  // Four bytes more than the image is enough for a refusal: sizes must be equal, and a larger
  // entry is not filled in part.
  ASSERT_TRUE(resfile::Build({{"slot", std::vector<u8>(image_.size() + 4, 0), 0}}, resfile::Options{}, inner, &error));
  PutFile("nested2.dat", {{"inner", inner, 0}});
  parent = ResOpenDevice("nested2.dat", FILE_DEVICE_DEFAULT);
  f = ResOpenRam(parent, 0, MEM_HEAP_MAIN, 1);
  ASSERT_NE(f, nullptr);
  where = {f, 0};
  EXPECT_EQ(QDbSave(kDbA, &where, &qdbioresCallback), QDB_ERROR_IO_FAILED);
  ResClose(f);
  ResClose(parent);
}

TEST_F(ResIO, ShortMissingAndUnreadableEntriesGiveTheirErrors) {
  // The first half of the image still begins like a good one, so the load gets under way and fails
  // at a later read instead of at the open.
  std::vector<u8> cut(image_.begin(), image_.begin() + std::ptrdiff_t(image_.size() / 2));
  PutFile("modes.dat", {{"whole", image_, 0}, {"cut", cut, 0}});
  ResFileT* f = ResOpenDevice("modes.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  // The file has entries 0 and 1, which makes index 2 the first one out of range. A bad index and
  // a null file fail at the open with QDB_ERROR_IO_FAILED; the short entry opens and fails in a
  // read with QDB_ERROR_BADARGUMENT.
  struct Case {
    const char* what;
    ResFileT* file;
    u32 index;
    QDbErrorE expect;
  } cases[] = {
      {"whole", f, 0, QDB_ERROR_NONE},
      {"short entry: a read past its end", f, 1, QDB_ERROR_BADARGUMENT},
      {"index past the last entry", f, 2, QDB_ERROR_IO_FAILED},
      {"no file", nullptr, 0, QDB_ERROR_IO_FAILED},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(QDbCreate(kDbB, 0), QDB_ERROR_NONE);
    QDbIOResSpecT where{c.file, c.index};
    EXPECT_EQ(QDbLoad(kDbB, &where, QDB_LOADTYPE_REPLACE, &qdbioresCallback), c.expect) << c.what;
    if (c.file) {
      // Failed loads must let go of the entry just as good ones do, so neither entry may stay
      // loaded whatever the result was.
      EXPECT_EQ(ResIsLoaded(f, 0) + ResIsLoaded(f, 1), 0u) << c.what;
    }
    QDbDestroy(kDbB);
  }
  ASSERT_EQ(QDbCreate(kDbB, 0), QDB_ERROR_NONE);
  // A null location is an argument error, unlike the case above where a location is given and the
  // file inside it is null.
  EXPECT_EQ(QDbLoad(kDbB, nullptr, QDB_LOADTYPE_REPLACE, &qdbioresCallback), QDB_ERROR_BADARGUMENT);
  ResClose(f);
}

TEST_F(ResIO, EntryBackendFailsMixedDirectionsAndKeepsTheEntryOnAHalfWrite) {
  PutFile("raw.dat", {{"a", std::vector<u8>(64, 0x11), 0}});
  ResFileT* f = ResOpenDevice("raw.dat", FILE_DEVICE_DEFAULT);
  ASSERT_NE(f, nullptr);
  // The function table is called directly, because QDbLoad and QDbSave never mix reads and writes
  // on one stream.
  const QDbIOCallback_t& io = qdbioresCallback;
  QDbIOResSpecT where{f, 0};
  u8 bytes[16] = {};
  // Starts at a value no call below should report, so a call that leaves the count unset is
  // noticed.
  u32 done = 99;

  // Read, then write: the write fails and the stream stays failed.
  ASSERT_EQ(io.fOpen(state_, 0, &where, 1), QDB_ERROR_NONE);
  EXPECT_EQ(io.fRead(state_, bytes, 16, &done), QDB_ERROR_NONE);
  EXPECT_EQ(done, 16u);
  EXPECT_EQ(bytes[15], 0x11);
  EXPECT_EQ(ResIsLoaded(f, 0), 1u);
  EXPECT_EQ(io.fWrite(state_, bytes, 4, &done), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(io.fRead(state_, bytes, 4, &done), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_NONE);
  EXPECT_EQ(ResIsLoaded(f, 0), 0u);  // the failed stream still lets go of the entry

  // Bounds: past the end, and after a seek beyond it or before the start.
  ASSERT_EQ(io.fOpen(state_, 0, &where, 1), QDB_ERROR_NONE);
  // Position 60 plus 5 bytes is 65, past the 64-byte entry, so that read fails. It neither moves
  // the position nor fails the stream: 4 bytes from 60 end exactly at 64 and succeed.
  EXPECT_EQ(io.fSeek(state_, 60), QDB_ERROR_NONE);
  EXPECT_EQ(io.fRead(state_, bytes, 5, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fRead(state_, bytes, 4, &done), QDB_ERROR_NONE);  // a seek before the first read counts
  // Seeks are relative to the current position. From 64 this one leads to 74, where even a read of
  // no bytes is refused; the next one, by -200, leads to -126. The seeks themselves report no
  // error, the reads after them do.
  EXPECT_EQ(io.fSeek(state_, 10), QDB_ERROR_NONE);
  EXPECT_EQ(io.fRead(state_, bytes, 0, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fSeek(state_, -200), QDB_ERROR_NONE);
  EXPECT_EQ(io.fRead(state_, bytes, 1, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_NONE);

  // Write, then read; a write of fewer bytes than the entry is not stored.
  ASSERT_EQ(io.fOpen(state_, 64, &where, 0), QDB_ERROR_NONE);
  std::memset(bytes, 0x77, sizeof bytes);
  EXPECT_EQ(io.fWrite(state_, bytes, 16, &done), QDB_ERROR_NONE);
  EXPECT_EQ(io.fRead(state_, bytes, 4, &done), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_IO_FAILED);
  // The same short write again without the failing read, which shows that 16 of 64 bytes alone are
  // enough to make the close fail.
  ASSERT_EQ(io.fOpen(state_, 64, &where, 0), QDB_ERROR_NONE);
  EXPECT_EQ(io.fWrite(state_, bytes, 16, &done), QDB_ERROR_NONE);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_IO_FAILED);
  // The entry still begins with 0x11, so none of the 0x77 bytes from the two abandoned writes
  // reached it.
  u8* p = static_cast<u8*>(ResLoad(f, 0, MEM_HEAP_MAIN));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0x11);
  ResUnLoad(f, 0);

  EXPECT_EQ(io.fOpen(state_, 65, &where, 0), QDB_ERROR_IO_FAILED);  // entry and image sizes differ
  EXPECT_EQ(io.fOpen(nullptr, 0, &where, 1), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fClose(nullptr), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fSeek(nullptr, 1), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fPadding(1234), 0u);
  ResClose(f);
}

TEST_F(ResIO, WriteBackendRefusesReadsAndDropsAHalfWrittenImage) {
  const QDbIOCallback_t& io = qdbioreswriteCallback;
  std::vector<u8> buf(4096);
  // One resource is announced. That makes the close of the file report RES_ERR_MISSING if the
  // backend appends nothing.
  ResFileT* w = ResCreateInBuffer("half.dat", buf.data(), u32(buf.size()), 1, 32, RES_HASHTYPE_NONE, 0);
  ASSERT_NE(w, nullptr);
  QDbIOResWriteSpecT where{w, GCMP_NONE, "half"};
  u8 bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u32 done = 99;

  EXPECT_EQ(io.fOpen(state_, 16, &where, 1), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fOpen(state_, 16, nullptr, 0), QDB_ERROR_BADARGUMENT);
  ASSERT_EQ(io.fOpen(state_, 16, &where, 0), QDB_ERROR_NONE);
  // A refused read does not fail this stream, unlike the entry backend's: the write that follows
  // succeeds.
  EXPECT_EQ(io.fRead(state_, bytes, 1, &done), QDB_ERROR_IO_FAILED);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(io.fWrite(state_, bytes, 8, &done), QDB_ERROR_NONE);
  EXPECT_EQ(done, 8u);
  EXPECT_EQ(io.fWrite(state_, bytes, 9, &done), QDB_ERROR_BADARGUMENT);  // past the image size
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_IO_FAILED);                    // 8 of 16 bytes: dropped
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_BADARGUMENT);                  // already closed
  EXPECT_EQ(ResClose(w), RES_ERR_MISSING);                               // nothing was appended

  // A full image is appended and reads back.
  w = ResCreateInBuffer("full.dat", buf.data(), u32(buf.size()), 1, 32, RES_HASHTYPE_NONE, 0);
  where = {w, GCMP_NONE, "full"};
  ASSERT_EQ(io.fOpen(state_, 16, &where, 0), QDB_ERROR_NONE);
  EXPECT_EQ(io.fWrite(state_, bytes, 8, &done), QDB_ERROR_NONE);
  // Two writes of 8 bytes reach the announced image size of 16, which is what lets the close
  // append the image.
  EXPECT_EQ(io.fWrite(state_, bytes, 8, &done), QDB_ERROR_NONE);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_NONE);
  EXPECT_EQ(ResClose(w), 0u);
  std::vector<u8> entry;
  // Extract works on the buffer itself, so the appended bytes are checked without going through
  // the manager's reader.
  ASSERT_TRUE(resfile::Extract(buf, 0, entry));
  EXPECT_EQ(entry, std::vector<u8>({1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
}
// The file backend reads the tables it is asked for (a file's unread end is
// no error, unlike a memory buffer's) and refuses a stream without a handle.
TEST_F(ResIO, FileBackendLoadsChosenTablesAndRefusesAClosedStream) {
  Put("image.db", image_);
  // The file backend's location is the file name itself. It is a writable array because the
  // location parameter is not const, which a string literal could not be passed to.
  char name[] = "image.db";
  const u32 kTabB = 0x54414242;  // TABB
  u32 onlyB[] = {kTabB, QDB_REF_END};
  ASSERT_EQ(QDbCreate(kDbB, 0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbTblLoadMulti(kDbB, onlyB, name, QDB_LOADTYPE_TABLEAPPEND, &qdbiofioCallback), QDB_ERROR_NONE);
  u32 ids[4] = {};
  // Goes in as the room in ids and comes back as the number of tables, here 1.
  u32 n = 4;
  ASSERT_EQ(QDbTblEnum(kDbB, ids, &n), QDB_ERROR_NONE);
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(ids[0], kTabB);
  QDbDestroy(kDbB);
  ASSERT_EQ(QDbCreate(kDbB, 0), QDB_ERROR_NONE);
  EXPECT_EQ(QDbLoad(kDbB, name, QDB_LOADTYPE_REPLACE, &qdbiofioCallback), QDB_ERROR_NONE);
  EXPECT_EQ(Saved(kDbB, u32(image_.size())), image_);
  QDbDestroy(kDbB);
  char missing[] = "missing.db";
  EXPECT_EQ(QDbLoad(kDbA, missing, QDB_LOADTYPE_REPLACE, &qdbiofioCallback), QDB_ERROR_IO_FAILED);

  const QDbIOCallback_t& io = qdbiofioCallback;
  u8 bytes[4] = {};
  u32 done = 99;
  ASSERT_EQ(io.fOpen(state_, 0, name, 1), QDB_ERROR_NONE);
  EXPECT_EQ(io.fRead(state_, bytes, 4, &done), QDB_ERROR_NONE);
  EXPECT_EQ(done, 4u);
  EXPECT_EQ(bytes[0], 'D');
  EXPECT_EQ(io.fSeek(state_, 4), QDB_ERROR_NONE);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_NONE);
  // The close has to mark the state as unusable, since state_ still holds the bytes of the old
  // stream. Every further call on it, a second close included, reports a bad argument.
  EXPECT_EQ(io.fRead(state_, bytes, 4, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(io.fWrite(state_, bytes, 4, &done), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fSeek(state_, 1), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fClose(state_), QDB_ERROR_BADARGUMENT);
  EXPECT_EQ(io.fPadding(1234), 0u);
}

// The override diverts allocations but not reallocations; a heap that
// existed before the extension outlives its shutdown.
TEST_F(ResIO, OverrideDivertsAllocationsAndASharedHeapOutlivesShutdown) {
  // Tells by address which heap a block came from; the range is half open, so base + size is
  // already outside.
  auto in = [](const void* p, uintptr_t base, u32 size) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= base && a < base + size;
  };
  // The call returns the override that was in force before, 0 for none here and MEM_HEAP_MAIN when
  // it is cleared further down.
  EXPECT_EQ(QDbExtMemSetOverrideHeapID(MEM_HEAP_MAIN), 0u);
  void* p = nullptr;
  ASSERT_EQ(QDbExtMemAlloc(MEM_HEAP_DB, 64, &p), QDB_ERROR_NONE);
  EXPECT_TRUE(in(p, plat::kMainRamBase + 0x100000, 0x400000));
  void* grown = nullptr;
  // The block lies in the main heap because of the override, yet growing it for MEM_HEAP_DB yields
  // a block in the database heap. The later free therefore happens with the grown size and the
  // database heap's id.
  ASSERT_EQ(QDbExtMemRealloc(MEM_HEAP_DB, p, 64, 4096, &grown), QDB_ERROR_NONE);
  EXPECT_TRUE(in(grown, plat::kDbHeapAddr, 0xB4000));
  QDbExtMemFree(MEM_HEAP_DB, grown, 4096);
  EXPECT_EQ(QDbExtMemSetOverrideHeapID(0), u32(MEM_HEAP_MAIN));
  ASSERT_EQ(QDbExtMemAlloc(MEM_HEAP_DB, 64, &p), QDB_ERROR_NONE);
  EXPECT_TRUE(in(p, plat::kDbHeapAddr, 0xB4000));
  QDbExtMemFree(MEM_HEAP_DB, p, 64);

  // Both modules are shut down here and started again below, because TearDown shuts them down once
  // more and expects them to be running.
  QDbShutdown();
  QDbExtShutdown();
  EXPECT_EQ(MemHeapActive(MEM_HEAP_DB), 1u);
  QDbExtInit(nullptr);  // the same definition again, for the tear-down
  ASSERT_EQ(QDbInit(nullptr), QDB_ERROR_NONE);
}
}  // namespace
