// Events reported through the audio-core registry; subscriptions withdrawn
// when the database is unbound.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Source/Common/speech/spch.h"
#include "Source/Common/sndlib/sndlib.h"
#include "platform/memmap.h"
#include "spchdb/spchdb.h"
#include "vormsys/vormsys.h"

namespace {

// Backs the library's allocations with malloc and free; the two unnamed arguments of Allocate are
// ignored.
struct Heap : SPCHAllocator {
  void* Allocate(u32 size, u32, s32) override { return std::malloc(size); }
  void Deallocate(void* p) override { std::free(p); }
} g_heap;

// The two blocks start 0x100000 bytes apart in main RAM, so the system image must stay below that
// size or it would run into the database.
constexpr u32 kSystemAt = plat::kMainRamBase + 0x01400000u;
constexpr u32 kDbAt = plat::kMainRamBase + 0x01500000u;

TEST(SpchRegistry, EventsArriveUntilUnbound) {
  plat::MemMapInit();
  Vorm::System::Init();
  const std::vector<u8> sys = vormsys::SystemDescriptor();
  u8* system = static_cast<u8*>(plat::MemMapPtr(kSystemAt));
  std::memcpy(system, sys.data(), sys.size());
  ASSERT_EQ(Vorm::System::Subscribe(system), 0);
  u32 row = 0;
  while (!vormsys::kClasses[row].triplet) ++row;
  // The loop above stops at the first row with a triplet. The name and id taken from it go both
  // into the database's registry and into the function handle, and that match is what carries the
  // call to the database.
  const std::string fn = std::string(vormsys::kClasses[row].name) + "_MemberData";
  const u16 fnId = vormsys::TripletFunctionId(row, 1);

  spchdb::Database d;
  d.project = 2;
  spchdb::Event e;
  e.id = 5;
  e.numParms = 2;
  e.sentences.resize(1);
  d.events = {e};
  d.registry = {{fn, u16(vormsys::kSystemId), fnId}};
  const std::vector<u8> image = spchdb::BuildDatabase(d);
  ASSERT_EQ(SPCH_ValidateEventDB(image.data(), u32(image.size())), 0);
  u8* db = static_cast<u8*>(plat::MemMapPtr(kDbAt));
  std::memcpy(db, image.data(), image.size());

  SPCH_SetAllocator(&g_heap);
  ASSERT_EQ(SPCH_Init(nullptr, 0, 13714), 1);
  ASSERT_EQ(SPCH_AddEventDB(db, 3), 1);
  // Byte 11 of the image is the bound mark: binding writes 1 there and unbinding puts 0 back, so
  // the block must be writable.
  EXPECT_EQ(db[11], 1);
  Vorm::FunctionHandle h;
  ASSERT_EQ(h.Set({fn.c_str(), vormsys::kSystemId, s16(fnId)}), 0);
  s32 words[2] = {7, 8};
  Vorm::Function::CallFast(h, words);
  EXPECT_EQ(iSPCH_ChannelEventCount(3), 1);
  // Emptied here so that the count of 0 further down shows the later call queued nothing.
  SPCH_ClearEventQueue();
  SPCH_Deinit();  // unbinds: the subscription goes with it
  EXPECT_EQ(db[11], 0);
  Vorm::Function::CallFast(h, words);
  EXPECT_EQ(iSPCH_ChannelEventCount(3), 0);
  // A subscription that still pointed into the image would read 0xCD bytes in the next call.
  std::memset(db, 0xCD, image.size());  // the owner may reuse the block now
  Vorm::Function::CallFast(h, words);
  EXPECT_EQ(Vorm::System::Unsubscribe(system), 0);
}

}  // namespace
