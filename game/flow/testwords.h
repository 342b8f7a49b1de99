// The `test` script device: words for tests and benches that no screen has
// (a headless demo race, a lap count, an ordered stop, the computer at a
// player's wheel, reports of the modes' state). Owners of other rooms add
// their own words here instead of registering devices of their own.
#pragma once
#include <string>
#include <vector>

// args[0] is the word after "test". Check runs as the script is read and
// says why a line is refused; apply runs on the main thread at the first
// front-end frame after the line's retrace (the retrace itself may come
// while the game is between two database calls).
struct TestWordT {
  const char* word;
  bool (*check)(const std::vector<std::string>& args, std::string* error);
  void (*apply)(const std::vector<std::string>& args);
};

// Adds a word; false (and a log line) when the word is already taken.
bool TestWordsAdd(const TestWordT& w);

// Registers the `test` device with the script reader.
void TestWordsRegisterScript();

// For the device: the added word, or null when no room added it.
const TestWordT* TestWordsFind(const std::string& word);
// For the device: an added word's checked line, kept for TestWordsProcess.
void TestWordsQueue(const std::vector<std::string>& args);
// Applies the kept lines in their order (main thread, front-end frame).
void TestWordsProcess();
// Forgets the added words' lines not yet applied.
void TestWordsReset();

// A room whose words go on after their line is applied (a queue of its own,
// a job over frames) says when it is busy; `frame` (may be null) runs once
// a front-end frame before the kept lines. While a room is busy the later
// lines wait, so a script's words act in the order said. False when full.
bool TestWordsAddRoom(bool (*busy)(), void (*frame)());
// True while a kept line waits or a room is busy.
bool TestWordsBusy();
