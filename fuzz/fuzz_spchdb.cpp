// Fuzzes speech event databases: a block that passes the check is bound,
// fixed banks are added, and events drawn from the input (ids of the
// database's events, random parameters) are queued and spoken.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Source/Common/speech/spch.h"
#include "platform/byteorder.h"
#include "spchdb/spchdb.h"

namespace {

struct Heap : SPCHAllocator {
  void* Allocate(u32 size, u32, s32) override { return std::malloc(size); }
  void Deallocate(void* p) override { std::free(p); }
} g_heap;

// Time moves only when the event loop adds to it, so timing does not depend on the host's clock.
s32 g_tick = 0;
s32 Tick() { return g_tick; }
void Request(SPCHType_SampleRequestData*) {}
// Gives -1, 0 or 1: id 2 with value 3 makes 5 % 3 - 1 = 1. The sum is unsigned so that large
// values wrap instead of overflowing.
s32 Rule(EventSpec, s32 id, s32 value, s32) { return s32((u32(id) + u32(value)) % 3) - 1; }
void SetRule(EventSpec, s32, s32, s32) {}

// The six banks differ by id to cover several layouts: bank 2 cycles, bank 3 has an array count of
// 3, and bank 5 has two parameters. Offsets step by 3, so seven samples end at 21.
std::vector<std::vector<u8>> Banks() {
  std::vector<std::vector<u8>> out;
  for (u16 id = 0; id < 6; ++id) {
    spchdb::Bank b;
    b.id = id;
    b.sub = id % 2;
    b.numParms = u8(id % 3);
    b.recentLen = u8(id % 4);
    b.cycle = id == 2;
    b.cycleGroups = 2;
    b.arrayCount = id == 3 ? 3 : 0xFFFF;
    for (u8 i = 0; i < 7; ++i) b.samples.push_back({u16(i * 3), {u8(i), u8(i * 5 % 32)}});
    b.end = 21;
    out.push_back(spchdb::BuildBank(b));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x40000) return 0;
  std::vector<u8> db(data, data + size);
  if (SPCH_ValidateEventDB(db.data(), u32(db.size())) != 0) return 0;
  SPCH_SetAllocator(&g_heap);
  SPCH_Init(Request, s32(size % 5), 13714);
  SPCH_GetExtVecs()->spchGetTick = Tick;
  SPCH_InitRuleCallbacks(Rule, SetRule);
  std::vector<SPCHBankEntry> table(8);
  SPCH_InitBankMem(8, table.data());
  std::vector<std::vector<u8>> banks = Banks();
  for (auto& b : banks) SPCH_AddBank(b.data());
  // A database that passed the check must also load; anything else traps.
  if (SPCH_AddEventDB(db.data(), 0) != 1) __builtin_trap();
  const u32 events = plat::be16(db.data() + 16);
  // Seeded from every byte of the database, so the draws repeat for the same input.
  u32 rng = 0x9E3779B9u;
  for (u8 c : db) rng = rng * 31 + c;
  auto draw = [&] { return rng = rng * 1664525u + 1013904223u; };
  for (int i = 0; i < 64 && events > 0; ++i) {
    g_tick += s32(draw() % 4);
    // The table at byte 24 holds 16-bit offsets in units of four bytes: an entry of 16 means byte
    // 64. The loop's test of events keeps the remainder from dividing by zero.
    const u8* ev = db.data() + 4u * plat::be16(db.data() + 24 + 2 * (draw() % events));
    const s32 parms[4] = {s32(draw()), s32(1u << (draw() % 32)), s32(draw() % 8), -1};
    SPCH_AddEventWords(SPCH_MakeEventSpec(db[8], db[9], plat::be16(ev)), s32(draw() % 5), parms);
    // Played on about one draw in three, so several events can wait in the queue together.
    if (draw() % 3 == 0) SPCH_Play(0);
  }
  SPCH_Play(0);
  SPCH_ClearEventQueue();
  SPCH_Deinit();
  return 0;
}
