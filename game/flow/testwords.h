// The `test` script device: words for tests and benches that no screen has
// (a headless demo race, a lap count, an ordered stop, the computer at a
// player's wheel, a held view, reports of the modes' state). Owners of other
// rooms add their own words here instead of registering devices of their own.
#pragma once
#include <string>
#include <vector>

// What a word that takes frames did at the head of the queue.
enum TestWordFateE {
  TESTWORD_DONE,   // done; the next line may act in the same frame
  TESTWORD_ACTED,  // done; the next line waits for the next frame
  TESTWORD_STEP,   // acted, and stays at the head for its next step
  TESTWORD_WAIT,   // may fit later (said once in the log)
  TESTWORD_DROP,   // cannot fit where the flow rests (said, then dropped)
};

// Where the queue is processed from.
enum TestFrameE {
  TESTFRAME_FRONT_END,  // the front end's frame: every word may act
  TESTFRAME_OTHER,      // a race's or the movie player's frame: words with a step only
};

// args[0] is the word after "test". Check runs as the script is read and
// says why a line is refused. A word with no step is applied on the main
// thread at the first front-end frame after the line's retrace (the retrace
// itself may come while the game is between two database calls). A word with
// a step is stepped at each frame while its line is at the head, in any
// frame the queue is processed from, until it is done or dropped; `where`
// names the place for a dropped line's log.
struct TestWordT {
  const char* word;
  bool (*check)(const std::vector<std::string>& args, std::string* error);
  void (*apply)(const std::vector<std::string>& args);
  TestWordFateE (*step)(const std::vector<std::string>& args) = nullptr;
  std::string (*where)() = nullptr;
};

// Adds a word; false (and a log line) when the word is already taken or the
// entry has no check or neither an apply nor a step.
bool TestWordsAdd(const TestWordT& w);

// Registers the `test` device with the script reader.
void TestWordsRegisterScript();

// Takes a line as the script's `test` would (the words after "test"): false
// with the reason (when error is not null) for a line the script would refuse.
bool TestWordsSay(const char* words, std::string* error);
// The words of a line, split at spaces.
std::vector<std::string> TestWordsSplit(const char* words);

// For the device: the added word, or null when no room added it.
const TestWordT* TestWordsFind(const std::string& word);
// For the device: an added word's checked line, kept for TestWordsProcess.
void TestWordsQueue(const std::vector<std::string>& args);
// Acts on the kept lines in their order (main thread): lines keep their
// order across every word, so a line waits while the one before it waits.
void TestWordsProcess(TestFrameE frame = TESTFRAME_FRONT_END);
// Forgets the added words' lines not yet applied.
void TestWordsReset();

// A room whose words go on after their line is applied (a queue of its own,
// a job over frames) says when it is busy; `frame` (may be null) runs once
// a front-end frame before the kept lines. While a room is busy the later
// lines wait, so a script's words act in the order said. False when full.
bool TestWordsAddRoom(bool (*busy)(), void (*frame)());
// True while a kept line waits or a room is busy.
bool TestWordsBusy();
