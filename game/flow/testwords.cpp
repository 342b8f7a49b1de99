// The table of words other rooms add to the `test` device, the script device
// itself, and the lines kept between the retrace that reads them and the
// frame that acts on them. The kept lines live in host memory: the script
// reader made them there, and the game's heaps are laid anew with each run of
// the program in a process.
#include "game/flow/testwords.h"

#include <cstring>
#include <deque>
#include <mutex>

#include "game/flow/fggroups.h"
#include "game/flow/gsflow.h"
#include "platform/hostalloc.h"
#include "platform/script.h"

namespace {
constexpr size_t kMaxWords = 32;
constexpr size_t kMaxRooms = 8;

struct RoomT {
  bool (*busy)();
  void (*frame)();
};

struct LineT {
  std::vector<std::string> args;
  unsigned long serial = 0;  // the line's place in the run, for its wait line
};

struct TableT {
  std::mutex m;
  TestWordT words[kMaxWords] = {};
  size_t count = 0;
  std::deque<LineT> pending;
  unsigned long serial = 0;
  unsigned long waitLogged = 0;  // the line whose wait the log has told
  RoomT rooms[kMaxRooms] = {};
  size_t roomCount = 0;
};

TableT& T() {
  static TableT t;
  return t;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
  return text;
}

// The head line (copied), or false when none waits.
bool Head(LineT* out) {
  plat::HostAllocScope host;
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  if (t.pending.empty()) return false;
  *out = t.pending.front();
  return true;
}

void Pop(unsigned long serial) {
  plat::HostAllocScope host;
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  if (!t.pending.empty() && t.pending.front().serial == serial) t.pending.pop_front();
  t.waitLogged = 0;
}

std::string WordList() {
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  std::string list;
  for (size_t i = 0; i < t.count; ++i) list += (list.empty() ? "" : ", ") + std::string(t.words[i].word);
  return list;
}

bool CheckLine(const std::vector<std::string>& args, std::string* error) {
  if (args.empty()) {
    *error = "test needs a word: " + WordList();
    return false;
  }
  if (const TestWordT* w = TestWordsFind(args[0])) return w->check(args, error);
  *error = "test does not know \"" + args[0] + "\" (its words: " + WordList() + ")";
  return false;
}
}  // namespace

bool TestWordsAdd(const TestWordT& w) {
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  if (!w.word || !w.check || (!w.apply && !w.step)) return false;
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

void TestWordsRegisterScript() { PlatScriptRegisterDevice("test", PlatScriptDevice{CheckLine, TestWordsQueue}); }

std::vector<std::string> TestWordsSplit(const char* words) {
  std::vector<std::string> args;
  std::string w;
  for (const char* p = words;; ++p) {
    if (*p == ' ' || *p == '\0') {
      if (!w.empty()) args.push_back(w);
      w.clear();
      if (!*p) break;
    } else {
      w += *p;
    }
  }
  return args;
}

bool TestWordsSay(const char* words, std::string* error) {
  const std::vector<std::string> args = TestWordsSplit(words);
  std::string why;
  if (!CheckLine(args, &why)) {
    if (error) *error = why;
    return false;
  }
  TestWordsQueue(args);
  return true;
}

void TestWordsQueue(const std::vector<std::string>& args) {
  plat::HostAllocScope host;
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  t.pending.push_back(LineT{args, ++t.serial});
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

void TestWordsProcess(TestFrameE frame) {
  // The rooms' jobs over frames go on in the front end's frames.
  if (frame == TESTFRAME_FRONT_END) {
    RoomT rooms[kMaxRooms];
    const size_t n = Rooms(rooms);
    for (size_t i = 0; i < n; ++i)
      if (rooms[i].frame) rooms[i].frame();
  }
  LineT* line = nullptr;
  {
    plat::HostAllocScope host;
    line = new LineT;
  }
  for (;;) {
    // A word still going on holds the lines said after it.
    if (AnyRoomBusy() || !Head(line)) break;
    // Outside the lock: a word may look others up.
    const TestWordT* w = line->args.empty() ? nullptr : TestWordsFind(line->args[0]);
    if (!w) {
      Pop(line->serial);
      continue;
    }
    if (!w->step) {
      // Words with no step act on the front end's frame only.
      if (frame != TESTFRAME_FRONT_END) break;
      w->apply(line->args);
      Pop(line->serial);
      continue;
    }
    const TestWordFateE fate = w->step(line->args);
    TableT& t = T();
    if (fate == TESTWORD_WAIT) {
      // Said once per line, so a run's log shows what it waits for.
      bool say = false;
      {
        std::lock_guard<std::mutex> lk(t.m);
        say = t.waitLogged != line->serial;
        t.waitLogged = line->serial;
      }
      if (say)
        GSLog("test: %s waits (race stage %d, interface stage %d)", Joined(line->args).c_str(), GSStageOf(FG_RACE),
              GSStageOf(FG_INTERFACE));
    } else if (fate == TESTWORD_STEP) {
      std::lock_guard<std::mutex> lk(t.m);
      t.waitLogged = 0;
    } else {
      if (fate == TESTWORD_DROP)
        GSLog("test: %s cannot apply %s; dropped", Joined(line->args).c_str(),
              w->where ? w->where().c_str() : "here");
      Pop(line->serial);
    }
    if (fate != TESTWORD_DONE) break;
  }
  plat::HostAllocScope host;
  delete line;
}

void TestWordsReset() {
  plat::HostAllocScope host;
  TableT& t = T();
  std::lock_guard<std::mutex> lk(t.m);
  t.pending.clear();
  t.waitLogged = 0;
}
