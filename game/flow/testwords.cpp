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

struct TableT {
  std::mutex m;
  TestWordT words[kMaxWords] = {};
  size_t count = 0;
  std::deque<std::vector<std::string>> pending;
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

void TestWordsProcess() {
  for (;;) {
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
