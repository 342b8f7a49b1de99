// The table of words other rooms add to the `test` device, and the lines
// kept between the retrace that reads them and the frame that applies them.
// The kept lines live in host memory: the script reader made them there, and
// the game's heaps are laid anew with each run of the program in a process.
#include "game/flow/testwords.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "game/flow/gsflow.h"
#include "platform/hostalloc.h"

namespace {
constexpr size_t kMaxWords = 32;
constexpr size_t kMaxRooms = 8;

struct RoomT {
  bool (*busy)();
  void (*frame)();
};

struct TableT {
  std::mutex m;
  TestWordT words[kMaxWords] = {};
  size_t count = 0;
  std::deque<std::vector<std::string>> pending;
  RoomT rooms[kMaxRooms] = {};
  size_t roomCount = 0;
};

TableT& T() {
  static TableT t;
  return t;
}
}  // namespace

bool TestWordsAdd(const TestWordT& w) {
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  if (!w.word || !w.check || !w.apply) return false;
  for (size_t i = 0; i < t.count; ++i)
    if (std::strcmp(t.words[i].word, w.word) == 0) {
      GSLog("test: the word \"%s\" is already taken", w.word);
      return false;
    }
  if (t.count == kMaxWords) {
    GSLog("test: no room for the word \"%s\"", w.word);
    return false;
  }
  t.words[t.count++] = w;
  return true;
}

const TestWordT* TestWordsFind(const std::string& word) {
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  for (size_t i = 0; i < t.count; ++i)
    if (word == t.words[i].word) return &t.words[i];
  return nullptr;
}

void TestWordsQueue(const std::vector<std::string>& args) {
  plat::HostAllocScope host;
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  t.pending.push_back(args);
}

bool TestWordsAddRoom(bool (*busy)(), void (*frame)()) {
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  if (!busy) return false;
  for (size_t i = 0; i < t.roomCount; ++i)
    if (t.rooms[i].busy == busy) return true;
  if (t.roomCount == kMaxRooms) {
    GSLog("test: no place for another room of words that go on");
    return false;
  }
  t.rooms[t.roomCount++] = RoomT{busy, frame};
  return true;
}

namespace {
// The rooms as added (they are never removed, so a copy stays valid).
size_t Rooms(RoomT* out) {
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  for (size_t i = 0; i < t.roomCount; ++i) out[i] = t.rooms[i];
  return t.roomCount;
}

bool AnyRoomBusy() {
  RoomT rooms[kMaxRooms];
  const size_t n = Rooms(rooms);
  for (size_t i = 0; i < n; ++i)
    if (rooms[i].busy()) return true;
  return false;
}
}  // namespace

bool TestWordsBusy() {
  {
    TableT& t = T();
    std::lock_guard<std::mutex> lk(t.m);
    if (!t.pending.empty()) return true;
  }
  return AnyRoomBusy();
}

void TestWordsProcess() {
  {
    RoomT rooms[kMaxRooms];
    const size_t n = Rooms(rooms);
    for (size_t i = 0; i < n; ++i)
      if (rooms[i].frame) rooms[i].frame();
  }
  for (;;) {
    // A word still going on holds the lines said after it.
    if (AnyRoomBusy()) return;
    std::vector<std::string>* args = nullptr;
    {
      plat::HostAllocScope host;
      TableT& t = T();
      std::lock_guard<std::mutex> lk(t.m);
      if (t.pending.empty()) return;
      args = new std::vector<std::string>(std::move(t.pending.front()));
      t.pending.pop_front();
    }
    // Outside the lock: a word may look others up.
    if (const TestWordT* w = args->empty() ? nullptr : TestWordsFind((*args)[0])) w->apply(*args);
    plat::HostAllocScope host;
    delete args;
  }
}

void TestWordsReset() {
  plat::HostAllocScope host;
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  t.pending.clear();
}
